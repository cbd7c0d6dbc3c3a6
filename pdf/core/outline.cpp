// The document outline: bookmarks below the root item, written by EndDoc.
#include <array>
#include <vector>

#include "pdf/core/color.h"
#include "pdf/core/docwright.h"
#include "pdf/core/table_growth.h"
#include "pdf/core/text_buffer.h"

void Docwright::ParseColor(std::string& color, std::string& alternate) const {
    dw::ParseColor(color, alternate, Precision);
}

// Items live in Outlines from index 1. The first item added becomes the root at level 0, whatever
// level is passed. The function returns "@" and the item's index.
std::string Docwright::AddBookmark(const std::string& caption, std::int16_t level,
                                   std::int32_t typeOfBookmark, float param1, float param2,
                                   float param3, float param4, const std::string& linkParam,
                                   const std::string& color, std::int32_t fontStyle) {
    auto& ol = outline_;
    std::int32_t lv = 0;
    if (ol.OutlineCount > 0) {
        const std::int32_t last = ol.Outlines[static_cast<std::size_t>(ol.OutlineCount)].Level;
        // -1 nests one level deeper than the previous item, and 0 repeats its level. Any other
        // value is capped at one deeper, so after level 2 a request for 5 gives 3.
        if (level == -1)
            lv = last + 1;
        else if (level == 0)
            lv = last;
        else
            lv = level > last + 1 ? last + 1 : level;
        // Every item of a caller hangs below the root item.
        if (lv < 1) lv = 1;
    }
    // At level 255 or above nothing is added or written and an empty string is returned.
    if (lv >= 255) return {};

    // The view in points before the item is added: one beyond the float range adds no item.
    const float h = geo_.PageHeight;
    // Vertical positions are the page height minus the point value, since PDF measures from the
    // bottom edge.
    std::string destination;
    switch (typeOfBookmark) {
        case 0:
            destination = "/FitB";
            break;
        case 1:
            destination = "/FitV " + FormatNumber(ToPoints(param1));
            break;
        case 2:
            destination = "/FitH " + FormatNumber(dw::Finite(h - ToPoints(param1)));
            break;
        case 3: {
            const float x1 = ToPoints(param1), y1 = dw::Finite(h - ToPoints(param2));
            // The rectangle's second corner is the first plus the width and minus the height, and
            // each sum is checked for overflow.
            const float x2 = dw::Finite(x1 + ToPoints(param3)),
                        y2 = dw::Finite(y1 - ToPoints(param4));
            destination = "/FitR " + FormatNumber(x1) + " " + FormatNumber(y1) + " " +
                          FormatNumber(x2) + " " + FormatNumber(y2);
            break;
        }
        // param3 is a percentage: 150 gives a zoom of 1.5.
        case 4:
            destination = "/XYZ " + FormatNumber(ToPoints(param1)) + " " +
                          FormatNumber(dw::Finite(h - ToPoints(param2))) + " " +
                          FormatNumber(param3 / 100.0f);
            break;
        default:
            break;
    }

    ++ol.OutlineCount;
    dw::GrowTable(ol.Outlines, ol.OutlineCount, out_.MemoryUsage);
    OutlineItem& item = ol.Outlines[static_cast<std::size_t>(ol.OutlineCount)];
    item = OutlineItem{};
    item.TypeOfBookmark = typeOfBookmark;
    item.Caption = caption;
    item.Level = static_cast<std::int16_t>(lv);
    // Items added before any page point at page 1.
    item.PageNumber = pages_.CurrentPage < 1 ? 1 : pages_.CurrentPage;

    item.Destination = std::move(destination);
    // Link items swap the view for an action: a URI action for "http:" and "mailto:", a remote
    // go-to for "file:" with the prefix removed, or a JavaScript stream. Any other link leaves
    // Destination empty, so the item gets no action.
    switch (typeOfBookmark) {
        case 5:
            if (linkParam.compare(0, 5, "http:") == 0 || linkParam.compare(0, 7, "mailto:") == 0) {
                // The action object is written now, while the bookmark itself is written later by
                // WriteOutlines.
                const std::int32_t n = NewObj();
                WriteLine("<< /S /URI /URI " + ByteString(linkParam) + " >> ");
                CloseObj();
                item.Destination = "/A " + std::to_string(n) + " 0 R ";
            } else if (linkParam.compare(0, 5, "file:") == 0) {
                const std::int32_t n = NewObj();
                // Page 0 is the other file's first page.
                WriteLine("<< /Type /Action /S /GoToR /F " + ByteString(linkParam.substr(5)) +
                          " /D [0 /XYZ 0 0 0] >> ");
                CloseObj();
                item.Destination = "/A " + std::to_string(n) + " 0 R ";
            } else if (linkParam.compare(0, 7, "script:") == 0 && !info_.PdfA) {
                // No JavaScript under PDF/A: the item then shows no page and runs nothing.
                const std::int32_t n = WriteStreamObject(std::string_view(linkParam).substr(7));
                item.Destination = "/A << /S /JavaScript /JS " + std::to_string(n) + " 0 R >>";
            }
            break;
        default:
            break;
    }

    if (!color.empty()) {
        std::string spec = color, alternate;
        ParseColor(spec, alternate);
        // Keeps the parsed color without its first character; an empty parse leaves no color.
        item.Color = spec.empty() ? std::string() : spec.substr(1);
        RequireVersion(1);
    }
    if (fontStyle != 0) {
        // Bit 2 of fontStyle maps to flag 1 and bit 1 to flag 2: fontStyle 1 gives 2, and
        // fontStyle 3 gives 3.
        item.Flags =
            static_cast<std::int16_t>(((fontStyle & 2) ? 1 : 0) + ((fontStyle & 1) ? 2 : 0));
        RequireVersion(1);
    }
    return "@" + std::to_string(ol.OutlineCount);
}

// Writes nothing and returns 0 unless there are at least two items, the root and one more.
// Otherwise the outline dictionary takes the next free number a, item i takes a + i, and a is
// returned.
std::int32_t Docwright::WriteOutlines() {
    auto& ol = outline_;
    const std::int32_t n = ol.OutlineCount;
    if (n < 2) return 0;
    auto& items = ol.Outlines;
    const std::int32_t a = out_.MaxObject + 1;
    auto at = [&](std::int32_t i) -> OutlineItem& { return items[static_cast<std::size_t>(i)]; };

    for (std::int32_t i = 1; i <= n; ++i) {
        OutlineItem& it = at(i);
        it.ObjectNumber = a + i;
        it.Parent = it.First = it.Last = it.Next = it.Prev = 0;
    }
    // The root item's parent is the outline dictionary itself.
    at(1).Parent = a;

    // parentAt[l]: the latest item of level l; lastAt[l]: the latest item of level l not yet
    // followed by an item of a lower level (its next sibling, if any, is still to come).
    std::array<std::int32_t, 256> parentAt{}, lastAt{};
    parentAt[0] = 1;
    std::int32_t rootChildren = 0, deepest = 0;
    // Children of each item: an item with children is shown closed, its count negative.
    std::vector<std::int32_t> children(static_cast<std::size_t>(n) + 1, 0);
    for (std::int32_t i = 2; i <= n; ++i) {
        OutlineItem& it = at(i);
        // Levels are clamped to 1 to 254, so l + 1 stays inside the 256-entry arrays.
        const int l = it.Level < 1 ? 1 : (it.Level > 254 ? 254 : it.Level);
        parentAt[static_cast<std::size_t>(l)] = i;
        // A later item at level l + 2 then finds no parent at l + 1 and falls back to the root
        // instead of joining an older subtree.
        parentAt[static_cast<std::size_t>(l) + 1] = 0;
        std::int32_t p = parentAt[static_cast<std::size_t>(l) - 1];
        if (p == 0) p = 1;
        OutlineItem& parent = at(p);
        it.Parent = parent.ObjectNumber;
        if (parent.First == 0) parent.First = it.ObjectNumber;
        parent.Last = it.ObjectNumber;
        if (l == 1) ++rootChildren;
        ++children[static_cast<std::size_t>(p)];
        // Sibling links: with the levels root, 1, 2, 2, 1, item 4 gets item 3 as Prev and item 5
        // gets item 2.
        if (std::int32_t s = lastAt[static_cast<std::size_t>(l)]; s != 0) {
            at(s).Next = it.ObjectNumber;
            it.Prev = at(s).ObjectNumber;
        }
        lastAt[static_cast<std::size_t>(l)] = i;
        // A shallower item ends the deeper runs, so a level-2 item after item 5 starts a new
        // sibling chain instead of following item 4.
        for (int d = l + 1; d <= deepest; ++d) lastAt[static_cast<std::size_t>(d)] = 0;
        if (l > deepest) deepest = l;
    }

    // The dictionary counts one visible child, the root item, which is both its First and its
    // Last.
    std::int32_t dict = a;
    NewObj(dict);
    WriteLine("<< /Count 1 /First " + std::to_string(a + 1) + " 0 R /Last " +
              std::to_string(a + 1) + " 0 R >>");
    CloseObj();

    const std::int32_t pageCount = pages_.PageCount;
    for (std::int32_t i = 1; i <= n; ++i) {
        OutlineItem& it = at(i);
        std::int32_t number = it.ObjectNumber;
        // NewObj sets CurrentObject before TextString runs, so an encrypted caption uses this
        // item's object key.
        NewObj(number);
        dw::TextBuffer b;
        b.Append("<< /Title " + TextString(it.Caption) + "\r");
        b.Append("/Parent " + std::to_string(it.Parent) + " 0 R\r");
        if (it.First > 0) b.Append("/First " + std::to_string(it.First) + " 0 R\r");
        if (it.Last > 0) b.Append("/Last " + std::to_string(it.Last) + " 0 R\r");
        if (it.Prev > 0) b.Append("/Prev " + std::to_string(it.Prev) + " 0 R\r");
        if (it.Next > 0) b.Append("/Next " + std::to_string(it.Next) + " 0 R\r");
        // The root's count is positive, so the root opens showing its direct children.
        if (i == 1 && rootChildren > 0) b.Append("/Count " + std::to_string(rootChildren) + "\r");
        if (i > 1 && children[static_cast<std::size_t>(i)] > 0)
            b.Append("/Count -" + std::to_string(children[static_cast<std::size_t>(i)]) + "\r");
        if (!it.Destination.empty()) {
            // Link items already hold a full /A entry. Other views need a page and are dropped
            // when the document has no pages.
            if (it.TypeOfBookmark == 5) {
                b.Append(it.Destination + "\r");
            } else if (pageCount >= 1) {
                // A position beyond the document (pages moved or never made) shows the nearest
                // page.
                std::int32_t pos = it.PageNumber < 1 ? 1 : std::min(it.PageNumber, pageCount);
                b.Append("/Dest [" + std::to_string(PageObjectAt(pos)) + " 0 R " + it.Destination +
                         "]\r");
            }
        }
        if (!it.Color.empty()) b.Append("/C [" + it.Color + "]\r");
        if (it.Flags != 0) b.Append("/F " + std::to_string(it.Flags) + "\r");
        b.Append(">>");
        WriteLine(b.Content());
        CloseObj();
    }
    return a;
}
