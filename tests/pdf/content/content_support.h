// Helpers for the page-content tests: a Docwright with the content internals exposed and a
// document with one open page whose content the tests read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/doc_test_support.h"
#include "pdf/core/docwright.h"

namespace contenttest {

class ContentDocwright : public Docwright {
  public:
    using Docwright::AppendContent;
    using Docwright::box_;
    using Docwright::CloseObj;
    using Docwright::content_;
    using Docwright::DrawTextLine;
    using Docwright::FillColorOp;
    using Docwright::fonts_;
    using Docwright::FormatNumber;
    using Docwright::geo_;
    using Docwright::PageExtras;
    using Docwright::gfx_;
    using Docwright::info_;
    using Docwright::NewObj;
    using Docwright::out_;
    using Docwright::pages_;
    using Docwright::PopState;
    using Docwright::PushState;
    using Docwright::res_;
    using Docwright::rich_;
    using Docwright::StrokeColorOp;
    using Docwright::tags_;
    using Docwright::text_;
    using Docwright::TextRunWidth;
    using Docwright::WriteLine;
    using Docwright::WriteFont;
    const std::string& Prefix() const { return ResourcePrefix; }
    // The page content written so far, and the part after a mark.
    const std::string& Content() const { return content_.PageContent.Content(); }
    std::size_t Mark() const { return Content().size(); }
    std::string Since(std::size_t mark) const { return Content().substr(mark); }
};

// A document open on a file in the test folder with one page begun.
class ContentTest : public doctest::DocTest {
  protected:
    void SetUp() override {
        DocTest::SetUp();
        pdf_ = Path("t.pdf");
        dw_.BeginDoc(pdf_);
        dw_.BeginPage();
    }
    // Everything written to the output file so far.
    std::string Output() { return doctest::ReadFile(pdf_); }

    ContentDocwright dw_;
    std::string pdf_;
};

// The CR-separated items of a content text (the empty item before the first CR dropped).
inline std::vector<std::string> Items(const std::string& content) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t cr = content.find('\r', start);
        if (cr == std::string::npos) cr = content.size();
        out.push_back(content.substr(start, cr - start));
        start = cr + 1;
    }
    if (!out.empty() && out.front().empty()) out.erase(out.begin());
    return out;
}

}  // namespace contenttest
