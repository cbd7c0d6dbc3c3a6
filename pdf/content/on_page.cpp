// Drawing on finished pages: a reopened page gets a further content stream of its own, listed
// after its earlier ones when the document is written.
#include "pdf/core/docwright.h"

void Docwright::BeginOnPage(std::int32_t pageNumber) {
    // A position without a page is refused before anything is ended or written.
    if (pageNumber < 1 || pageNumber > pages_.PageCount)
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    if (content_.PageOpen) EndPage();
    pages_.CurrentPage = pageNumber;
    content_.PageContent.Reset();
    content_.PageOpen = true;
    pages_.Reopened = true;
    SetColorFill("Black");
    SetColorLine("Black");
    SetColorText("Black");
    text_.CharSpacing = text_.WordSpacing = 0;
    text_.HorizontalScaling = 100;
    geo_.CurrentX = geo_.CurrentY = 0;
    text_.LineSpacing = 1;
    pages_.PageAnnots.clear();
}

void Docwright::EndOnPage() {
    // Only a reopened page is ended here; an ordinary open page is left to EndPage.
    if (!content_.PageOpen || !pages_.Reopened) return;
    content_.PageOpen = false;
    pages_.Reopened = false;
    std::string data = std::move(content_.PageContent.Text);
    content_.PageContent.Reset();
    const std::int32_t n = NewObj();
    WriteLine("<<");
    WriteStream(data, n, {}, 0, 0);
    CloseObj();
    const auto position = static_cast<std::size_t>(pages_.CurrentPage);
    const std::int32_t record =
        position < pages_.PageOrder.size() ? pages_.PageOrder[position] : 0;
    if (record < 1 || static_cast<std::size_t>(record) >= pages_.Pages.size())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    PageExtras& page = pages_.Extras[record];
    page.Annots += pages_.PageAnnots;
    if (pages_.PageAnnots.find("##") != std::string::npos) page.HasPlaceholders = true;
    page.ExtraContents += std::to_string(n) + " 0 R ";
}
