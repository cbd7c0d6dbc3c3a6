// Named destinations and links: DefineRef, LinkTo and page swapping.
#include <algorithm>

#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/table_growth.h"
#include "pdf/interactive/script_text.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    // A text shorter than the prefix is compared as a whole and so never matches.
    return text.substr(0, prefix.size()) == prefix;
}

platform::RunError Failure(int number) {
    return platform::RunError(number, platform::ErrorDescription(number));
}

// A whole number, optionally signed, with blanks around it; a text holding anything else is a
// type mismatch and a number beyond 32 bits an overflow.
std::int32_t WholeNumber(std::string_view text) {
    // For example, " -2147483648 " is accepted, while "2147483648" is an overflow. The check
    // inside the loop stops long digit strings before the 64-bit value can overflow, and lets
    // through exactly the one value that only a minus sign makes valid.
    std::size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) throw Failure(platform::kErrTypeMismatch);
    std::int64_t v = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') throw Failure(platform::kErrTypeMismatch);
        v = v * 10 + (text[i] - '0');
        if (v > 2147483648LL) throw Failure(platform::kErrOverflow);
    }
    if (negative) v = -v;
    if (v > 2147483647LL) throw Failure(platform::kErrOverflow);
    return static_cast<std::int32_t>(v);
}

}  // namespace

// Code 3 spans from (x, y - h) to (x + w, y). Code 4 takes the zoom as a percentage, so 150 gives
// 1.5. Any other code gives an empty view.
std::string Docwright::ViewText(std::int32_t code, float x, float y, float w, float h,
                                float zoom) const {
    switch (code) {
        case 0:
            return "/FitB";
        case 1:
            return "/FitV " + FormatNumber(x);
        case 2:
            return "/FitH " + FormatNumber(y);
        case 3:
            return "/FitR " + FormatNumber(x) + " " + FormatNumber(dw::Finite(y - h)) + " " +
                   FormatNumber(dw::Finite(x + w)) + " " + FormatNumber(y);
        case 4:
            return "/XYZ " + FormatNumber(x) + " " + FormatNumber(y) + " " +
                   FormatNumber(zoom / 100.0f);
        default:
            return {};
    }
}

// Destinations are stored from index 1, and the returned index is the new entry's. An unnamed one
// is named "LINK_" plus that index after the prefix, which is how `LinkTo` refers back to it.
std::int32_t Docwright::AddDestination(std::string name, std::int32_t pageNumber,
                                       std::string view, std::string target) {
    auto& it = inter_;
    ++it.DestinationCount;
    dw::GrowTable(it.Destinations, it.DestinationCount, out_.MemoryUsage);
    NamedDestination& d = it.Destinations[static_cast<std::size_t>(it.DestinationCount)];
    if (name.empty()) name = "/" + ResourcePrefix + "LINK_" + std::to_string(it.DestinationCount);
    d.Name = std::move(name);
    d.PageNumber = pageNumber;
    d.Destination = std::move(view);
    d.Target = std::move(target);
    return it.DestinationCount;
}

void Docwright::DefineRef(const std::string& RefName, std::int32_t TypeOfBookmark, float X,
                          float Y, float Width, float Height, float Zoom) {
    // The view in points before the destination is added: one beyond the float range adds none.
    const float x = X == 0 ? geo_.CurrentX : ToPoints(X);
    const float y = dw::Finite(geo_.PageHeight - (Y == 0 ? geo_.CurrentY : ToPoints(Y)));
    std::string view = ViewText(TypeOfBookmark, x, y, ToPoints(Width), ToPoints(Height), Zoom);
    // The name matches the one a "ref:" link builds, so links may refer to it before or after it
    // is defined.
    AddDestination("/" + ResourcePrefix + "REF_" + dw::PdfName(RefName), pages_.CurrentPage,
                   std::move(view), {});
}

void Docwright::LinkTo(const std::string& Destination, std::int16_t BorderWidth,
                       std::int32_t OnMouseDown, std::int32_t TypeOfLink, float X, float Y,
                       float Width, float Height, float Zoom) {
    const std::string_view dest = Destination;
    const bool web = StartsWith(dest, "http:") || StartsWith(dest, "mailto:");
    const bool file = StartsWith(dest, "file:");
    const bool ref = StartsWith(dest, "ref:");
    const bool script = StartsWith(dest, "script:");
    const bool layer = StartsWith(dest, "layer:");
    const bool page = StartsWith(dest, "page:");
    const bool bookmark = StartsWith(dest, "bookmark:@");
    // A destination without one of these prefixes makes no link.
    if (!(web || file || ref || script || layer || page || bookmark)) return;
    // PDF/A forbids scripts: a script link would do nothing, so none is made.
    if ((script || layer) && info_.PdfA) return;

    // The link covers the last box drawn, not the position and size passed in, which only shape a
    // page link's view.
    const Box& b = gfx_.LastBox;
    const std::string rect = FormatNumber(b.X1) + " " + FormatNumber(b.Y1) + " " +
                             FormatNumber(b.X2) + " " + FormatNumber(b.Y2);
    std::string border = BorderWidth != 0
                             ? "/Border [ 0 0 " + std::to_string(BorderWidth) + "]\r"
                             : std::string("/Border [ 0 0 0] ");
    static constexpr const char* kHighlight[] = {" /H /N\r", " /H /I\r", " /H /O\r", " /H /P\r"};
    // Highlight codes 0 to 3 select none, invert, outline or push; any other code leaves the key
    // out.
    if (OnMouseDown >= 0 && OnMouseDown <= 3) border += kHighlight[OnMouseDown];
    // PDF/A wants every annotation printed.
    if (info_.PdfA) border += "/F 4 ";

    if (page || bookmark) {
        std::int32_t pageNumber = 0;
        std::string view, target;
        // The view of a page link in points, outside what the call records: an overflow reaches
        // the caller, as a coordinate's does everywhere, and makes no link.
        if (page) {
            view =
                " " + ViewText(TypeOfLink, ToPoints(X), dw::Finite(geo_.PageHeight - ToPoints(Y)),
                               ToPoints(Width), ToPoints(Height), Zoom);
            // An unknown view code leaves the view empty.
            if (view == " ") view.clear();
        }
        try {
            if (page) {
                const std::string_view rest = dest.substr(5);
                // For example, "page:+2" or "page:#..." is kept as a target for later resolution,
                // filed under the current page. Only the "+" and "-" forms are checked as numbers
                // here.
                if (!rest.empty() && (rest[0] == '#' || rest[0] == '+' || rest[0] == '-')) {
                    // A relative page is resolved by EndDoc; its number must be one already.
                    if (rest[0] != '#') WholeNumber(rest);
                    pageNumber = pages_.CurrentPage;
                    target = std::string(rest);
                } else {
                    pageNumber = WholeNumber(rest);
                }
            } else {
                // For example, "bookmark:@3" links to outline item 3. An item outside the outline
                // or its table is a subscript error.
                const std::int32_t item = WholeNumber(dest.substr(10));
                if (item < 1 || item > outline_.OutlineCount ||
                    static_cast<std::size_t>(item) >= outline_.Outlines.size())
                    throw Failure(platform::kErrSubscript);
                const OutlineItem& o = outline_.Outlines[static_cast<std::size_t>(item)];
                // For an item of type 5, its `Destination` holds the action text, which is copied
                // into the link unchanged.
                if (o.TypeOfBookmark == 5) {
                    // An outline item that runs an action: the link runs the same action.
                    if (o.Destination.empty()) throw Failure(platform::kErrSubscript);
                    WriteAnnotation("<< /Type /Annot\r/Subtype /Link /Rect [" + rect + "]\r" +
                                        border + "\r" + o.Destination,
                                    {}, {}, {}, {});
                    return;
                }
                pageNumber = o.PageNumber;
                view = o.Destination;
            }
        } catch (const platform::RunError& e) {
            RecordError("LinkTo", Destination, e);
            return;
        }
        // The unnamed destination gets index `n`, and the link's `/Dest` names it by that same
        // index.
        const std::int32_t n = AddDestination({}, pageNumber, std::move(view), std::move(target));
        WriteAnnotation("<< /Type /Annot\r/Subtype /Link\r/Rect [" + rect + "]\r" + border +
                            "/Dest /" + ResourcePrefix + "LINK_" + std::to_string(n),
                        {}, {}, {}, {});
        return;
    }

    std::string text = "<< /Type /Annot\r/Subtype /Link /Rect [" + rect + "]\r" + border + "\r";
    if (web || file) {
        // `WriteAnnotation` turns "file:" into a remote go-to and "http:" or "mailto:" into a URI.
        WriteAnnotation(text, {}, {}, {}, Destination);
        return;
    }
    if (ref) {
        text += "/Dest /" + ResourcePrefix + "REF_" + dw::PdfName(dest.substr(4));
    } else if (script) {
        const std::int32_t n = WriteStreamObject(dest.substr(7));
        text += "/A << /S /JavaScript /JS " + std::to_string(n) + " 0 R >>";
    } else {
        // A "layer:" link runs a generated script on the text after the prefix.
        const std::int32_t n = WriteStreamObject(dw::LayerSwitchScript(dest.substr(6)));
        text += "/A << /S /JavaScript /JS " + std::to_string(n) + " 0 R >> ";
    }
    WriteAnnotation(text, {}, {}, {}, {});
}

// Swaps the two entries in the page order, then renumbers every reference to either page. For
// example, swapping 2 and 5 moves a destination on page 5 to page 2 and one on page 2 to page 5.
// Invalid or equal page numbers change nothing.
void Docwright::SwapPages(std::int32_t FirstPage, std::int32_t SecondPage) {
    auto& pg = pages_;
    if (FirstPage < 1 || SecondPage < 1 || FirstPage > pg.PageCount ||
        SecondPage > pg.PageCount || FirstPage == SecondPage)
        return;
    if (static_cast<std::size_t>(std::max(FirstPage, SecondPage)) >= pg.PageOrder.size()) return;
    auto other = [&](std::int32_t& position) {
        if (position == FirstPage)
            position = SecondPage;
        else if (position == SecondPage)
            position = FirstPage;
    };
    std::swap(pg.PageOrder[static_cast<std::size_t>(FirstPage)],
              pg.PageOrder[static_cast<std::size_t>(SecondPage)]);
    // The open page has no record yet: EndPage files it under CurrentPage, which must follow it.
    if (content_.PageOpen) other(pg.CurrentPage);
    const std::int32_t dests = std::min<std::int32_t>(
        inter_.DestinationCount, static_cast<std::int32_t>(inter_.Destinations.size()) - 1);
    // Destinations and outline items follow their pages, so links keep pointing at the same
    // content.
    for (std::int32_t i = 1; i <= dests; ++i)
        other(inter_.Destinations[static_cast<std::size_t>(i)].PageNumber);
    if (outline_.OutlineCount >= 2) {
        const std::int32_t items = std::min<std::int32_t>(
            outline_.OutlineCount, static_cast<std::int32_t>(outline_.Outlines.size()) - 1);
        for (std::int32_t i = 1; i <= items; ++i)
            other(outline_.Outlines[static_cast<std::size_t>(i)].PageNumber);
    }
}
