// Page geometry, user units and the pages: BeginPage, EndPage and the automatic placement of
// form objects.
#include <algorithm>

#include "pdf/core/codecs.h"
#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/table_growth.h"
#include "pdf/core/text_utils.h"

namespace {

// Width and height in points, stored into the page geometry without conversion.
struct PaperSize {
    float width, height;
};

// Codes -8 to 17: A0 to A7, Letter, Tabloid, Legal, Statement, Executive; odd codes landscape.
constexpr PaperSize kPaper[] = {
    {2384, 3371}, {3371, 2384}, {1685, 2384}, {2384, 1685}, {1192, 1685}, {1685, 1192}, {842, 1192},
    {1192, 842},  {596, 842},   {842, 596},   {421, 596},   {596, 421},   {298, 421},   {421, 298},
    {210, 298},   {298, 210},   {612, 792},   {792, 612},   {792, 1224},  {1224, 792},  {612, 1008},
    {1008, 612},  {396, 612},   {612, 396},   {522, 756},   {756, 522}};

}  // namespace

// ---- Geometry ----

void Docwright::SetPaperSize(std::int32_t paperSize, float userWidth, float userHeight) {
    // Code c reads kPaper[c + 8], so -8 is entry 0 and 17 is the last of the 26 entries. Codes
    // outside this range, other than 255, leave the size as it was.
    if (paperSize >= -8 && paperSize <= 17) {
        geo_.PageWidth = kPaper[paperSize + 8].width;
        geo_.PageHeight = kPaper[paperSize + 8].height;
    } else if (paperSize == 255) {
        // Both sides are converted before either is stored, so if ToPoints throws, the old size
        // stays whole.
        const float width = ToPoints(userWidth), height = ToPoints(userHeight);
        geo_.PageWidth = width;
        geo_.PageHeight = height;
    }
}

// Codes 0 to 3 select fixed factors, and 255 takes userFactor as given, unchecked. Any other code
// keeps the current factor.
void Docwright::SetScale(std::int32_t scaleMode, float userFactor) {
    switch (scaleMode) {
        case 0:
            geo_.ScaleFactor = 1.0f;
            break;
        case 1:
            geo_.ScaleFactor = 72.0f;
            break;
        case 2:
            geo_.ScaleFactor = 2.8346455f;
            break;
        case 3:
            geo_.ScaleFactor = 28.346457f;
            break;
        case 255:
            geo_.ScaleFactor = userFactor;
            break;
        default:
            break;
    }
}

void Docwright::SetMargins(float left, float right, float top, float bottom, bool clipPage) {
    // All four converted before any is kept: one that overflows changes nothing.
    const float l = ToPoints(left), r = ToPoints(right), t = ToPoints(top), b = ToPoints(bottom);
    geo_.MarginLeft = l;
    geo_.MarginRight = r;
    geo_.MarginTop = t;
    geo_.MarginBottom = b;
    geo_.ClipToMargins = clipPage;
}

// While a page is open, only that page is turned. Otherwise the default is set, and each BeginPage
// copies it into PageRotation.
void Docwright::SetPageView(std::int32_t viewMode) {
    if (content_.PageOpen)
        geo_.PageRotation = viewMode;
    else
        geo_.DefaultRotation = viewMode;
}

// Both are converted before either is stored, as in SetMargins.
void Docwright::SetXY(float x, float y) {
    const float px = ToPoints(x), py = ToPoints(y);
    geo_.CurrentX = px;
    geo_.CurrentY = py;
}

// The getters divide points by the scale factor: a factor of 0 raises 11 (division by zero), and
// an answer beyond the float range (a factor too small for the value) raises 6 (overflow), never
// an infinite length.
float Docwright::GetX() const {
    return dw::Quotient(geo_.CurrentX, geo_.ScaleFactor);
}
float Docwright::GetY() const {
    return dw::Quotient(geo_.CurrentY, geo_.ScaleFactor);
}

// The margins' sum is formed whether it is taken or not.
float Docwright::GetPageWidth(bool keepMargins) const {
    const float margins = dw::Finite(geo_.MarginLeft + geo_.MarginRight);
    // With keepMargins, this is the usable width: the page width less both margins. For example,
    // 595 - (50 + 50) = 495 points, which a factor of 1 returns as 495.
    const float width = keepMargins ? dw::Finite(geo_.PageWidth - margins) : geo_.PageWidth;
    return dw::Quotient(width, geo_.ScaleFactor);
}

float Docwright::GetPageHeight(bool keepMargins) const {
    const float margins = dw::Finite(geo_.MarginTop + geo_.MarginBottom);
    const float height = keepMargins ? dw::Finite(geo_.PageHeight - margins) : geo_.PageHeight;
    return dw::Quotient(height, geo_.ScaleFactor);
}

// ---- Pages ----

std::int32_t Docwright::BeginPage(std::int32_t& pageNumber) {
    // An open page is ended first, so at most one page is open at a time.
    if (content_.PageOpen) EndPage();
    auto& pg = pages_;
    // Pages are numbered from 1: the count grows first, and the two tables are then grown to
    // PageCount.
    ++pg.PageCount;
    // 0 (or a negative number) appends; a number beyond the page count + 1 would leave positions
    // without a page, so it appends too.
    if (pageNumber <= 0 || pageNumber > pg.PageCount) pageNumber = pg.PageCount;
    dw::GrowTable(pg.Pages, pg.PageCount, out_.MemoryUsage);
    dw::GrowTable(pg.PageOrder, pg.PageCount, out_.MemoryUsage);
    // The first page of a document drops the page dictionaries, their index and the extras left by
    // an earlier document.
    if (pg.PageCount == 1) {
        pg.Dictionaries.clear();
        pg.DictionaryIndex.clear();
        pg.Extras.clear();
    }
    // To insert a page, the positions from pageNumber onward move up one, and the new slot is
    // marked 0 until EndPage stores this page there. For example, with 3 pages and pageNumber 2,
    // PageCount becomes 4, [3] moves to [4], [2] moves to [3], and [2] becomes 0.
    if (pageNumber < pg.PageCount) {
        for (std::int32_t i = pg.PageCount - 1; i >= pageNumber; --i)
            pg.PageOrder[static_cast<std::size_t>(i) + 1] =
                pg.PageOrder[static_cast<std::size_t>(i)];
        pg.PageOrder[static_cast<std::size_t>(pageNumber)] = 0;
    }
    pg.CurrentPage = pageNumber;
    pg.PageAnnots.clear();
    inter_.JsPageOpen.clear();
    inter_.JsPageClose.clear();
    content_.PageContent.Reset();
    content_.PageOpen = true;
    // Form objects meant for the start of a page are painted before anything the caller draws.
    if (res_.FormObjectCount > 0) DrawOnPageObjects(false);
    // The per-page settings go back to their defaults: rotation, position, text spacing and
    // scaling, line spacing, transition and duration.
    geo_.PageRotation = geo_.DefaultRotation;
    geo_.CurrentX = geo_.CurrentY = 0;
    text_.CharSpacing = text_.WordSpacing = 0;
    text_.HorizontalScaling = 100;
    text_.LineSpacing = 1;
    inter_.PageTransition = inter_.DefaultTransition;
    pg.PendingFieldCount = 0;
    inter_.PageDuration = inter_.DefaultDuration;
    return pg.CurrentPage;
}

// Paints the form objects chosen by their Options bits. Bit 16 selects the pass (set for EndPage,
// clear for BeginPage), 1 selects page 1, 2 even pages and 4 odd pages, and all three together
// select every page. An Options value of 0 is skipped.
void Docwright::DrawOnPageObjects(bool endPass) {
    const std::int32_t p = pages_.CurrentPage;
    // FormObjects is read from index 1, so the count is capped at size - 1 to stay inside the
    // table.
    const std::int32_t count = std::min<std::int32_t>(
        res_.FormObjectCount, static_cast<std::int32_t>(res_.FormObjects.size()) - 1);
    for (std::int32_t i = 1; i <= count; ++i) {
        const FormObject& f = res_.FormObjects[static_cast<std::size_t>(i)];
        const std::int32_t o = f.Options;
        // A recording replaced by a later one of its alias stays on the pages it was painted on.
        if (o == 0 || f.Replaced || ((o & 16) != 0) != endPass) continue;
        bool paint;
        // With bit 8 set, page 1 is never painted here, because the test asks for an even page and
        // 1 is odd.
        if (p == 1 && (o & 8)) {
            paint = (o & 2) && p % 2 == 0;
        } else {
            paint = (o & 7) == 7 || ((o & 2) && p % 2 == 0) || ((o & 4) && p % 2 == 1) ||
                    ((o & 1) && p == 1);
        }
        if (!paint) continue;
        // An object without a resource name is drawn under the name derived from its alias. Each
        // painted object also adds its annotation references to the page.
        const std::string name =
            f.ResourceName.empty() ? AliasResourceName(dw::PdfName(f.Alias), 1) : f.ResourceName;
        if (content_.Target()) NameResource(name);
        AppendContent("q /" + name + " Do Q");
        pages_.PageAnnots += f.AnnotRefs;
    }
}

// Writes the page's JavaScript streams, pending form fields, content stream and dictionary, in
// that order.
void Docwright::EndPage() {
    if (!content_.PageOpen) return;
    // A reopened page is closed as itself, never as a second ending of the newest page.
    if (pages_.Reopened) {
        EndOnPage();
        return;
    }
    auto& pg = pages_;
    if (res_.FormObjectCount > 0) DrawOnPageObjects(true);
    content_.PageOpen = false;

    // The content is drawn with y growing downward from the top-left margin corner: the matrix
    // flips y and moves the origin there. For example, a height of 842, a top margin of 36 and a
    // left margin of 50 give "1 0 0 -1 50 806 cm".
    std::string head = "1 0 0 -1 " + FormatNumber(geo_.MarginLeft) + " " +
                       FormatNumber(geo_.PageHeight - geo_.MarginTop) + " cm \r";
    // The clip rectangle starts at the moved origin and spans the area inside all four margins.
    if (geo_.ClipToMargins) {
        head += "0 0 " + FormatNumber(geo_.PageWidth - geo_.MarginRight - geo_.MarginLeft) + " " +
                FormatNumber(geo_.PageHeight - geo_.MarginBottom - geo_.MarginTop) + " re W n\r";
    }

    // No JavaScript under PDF/A.
    std::int32_t openScript = 0, closeScript = 0;
    if (!inter_.JsPageOpen.empty() && !info_.PdfA)
        openScript = WriteStreamObject(inter_.JsPageOpen);
    if (!inter_.JsPageClose.empty() && !info_.PdfA)
        closeScript = WriteStreamObject(inter_.JsPageClose);

    // PendingFields is read from index 1 like FormObjects, hence the cap at size - 1.
    if (pg.PendingFieldCount > 0) {
        const std::int32_t count = std::min<std::int32_t>(
            pg.PendingFieldCount, static_cast<std::int32_t>(pg.PendingFields.size()) - 1);
        // The page object's number is reckoned before the fields are written: it is the number
        // after the count field objects. This is the number later given as streamNumber - 1,
        // provided each NewObj takes the next number.
        const std::int32_t pageObject = out_.MaxObject + count + 1;
        for (std::int32_t i = 1; i <= count; ++i) {
            FieldWidget& f = pg.PendingFields[static_cast<std::size_t>(i)];
            const std::int32_t g = NewObj();
            std::string add =
                " /DA " + ByteString(f.DefaultAppearance) + " /T " + TextString(f.FieldName);
            if (!f.Tooltip.empty()) add += " /TU " + TextString(f.Tooltip);
            switch (f.FieldType) {
                case 0:
                    add += " /MK <<" + f.Appearance + ">> \r /V " + TextString(f.Value) + " /DV " +
                           TextString(f.Value) + " ";
                    break;
                case 1:
                case 4:
                case 5:
                    add += " /MK << /CA " + TextString(f.CheckStyle) + " " + f.Appearance + ">> ";
                    break;
                case 2:
                case 3: {
                    add += " /MK <<" + f.Appearance + ">> /Opt [ ";
                    const auto options = dw::SplitText(f.Value, "|");
                    for (const auto& o : options) add += TextString(o);
                    add += " ] ";
                    // A default beyond the options names none: no default is written.
                    if (f.OptionCount >= 1 &&
                        static_cast<std::size_t>(f.OptionCount) <= options.size()) {
                        // The default is a 1-based option index. For example, Value "a|b|c" with
                        // OptionCount 2 sets both /DV and /V to b.
                        const std::string& k = options[static_cast<std::size_t>(f.OptionCount) - 1];
                        add += " /DV " + TextString(k) + " /V " + TextString(k);
                    }
                    break;
                }
                default:
                    break;
            }
            if (!f.AdditionalActions.empty()) {
                add += " /AA << " + f.AdditionalActions + " >> ";
                // Only a field with additional actions enters the calculation order, even when
                // Calculated is set.
                if (f.Calculated) pg.FieldOrderRefs += std::to_string(g) + " 0 R ";
            }
            if (!f.Action.empty()) add += f.Action;
            f.FieldDict += add;
            WriteLine(f.FieldDict + " /P " + std::to_string(pageObject) + " 0 R >>");
            pg.FieldRefs += std::to_string(g) + " 0 R ";
            CloseObj();
            // While drawing into an object, the widget is still written and listed in FieldRefs
            // but is not added to this page's annotations.
            if (!content_.InObject) pg.PageAnnots += std::to_string(g) + " 0 R ";
        }
    }

    // The stream takes the number two past MaxObject, and the page object takes the one before it,
    // stored below as ObjectNumber.
    std::int32_t streamNumber = out_.MaxObject + 2;
    NewObj(streamNumber);
    PageEntry& entry = pg.Pages[static_cast<std::size_t>(pg.PageCount)];
    entry = PageEntry{};
    // The entry and its extras are reset before they are filled, so nothing from an earlier use of
    // this slot remains.
    pg.Extras.erase(pg.PageCount);
    entry.ObjectNumber = streamNumber - 1;
    // The position chosen in BeginPage now points at this page's slot, replacing the 0 left there
    // on insertion.
    pg.PageOrder[static_cast<std::size_t>(pg.CurrentPage)] = pg.PageCount;
    WriteLine("<<");
    const std::string& body = content_.PageContent.Content();
    const int stages = dw::kRunLength | dw::kFlate | dw::kLzw | dw::kAscii85 | dw::kAsciiHex;
    if (!(comp_.TextFilters & stages) && !sec_.EncryptionOn) {
        // Nothing to encode: the head and the page's buffer are written as they are, without
        // joining them into a copy of the whole content first.
        WriteLine("/Length " + std::to_string(head.size() + body.size()) + " >>\rstream");
        out_.File.Write(head);
        WriteLine(body);
        WriteLine("endstream");
    } else {
        std::string content = head + body;
        WriteStream(content, 0, {}, 0, 0);
    }
    CloseObj();

    const std::string w = FormatNumber(geo_.PageWidth), h = FormatNumber(geo_.PageHeight);
    std::string d = "/Parent 1 0 R \r";
    // Rotations 1 to 3 turn the page by 270, 180 and 90 degrees. Any other value adds no /Rotate.
    switch (geo_.PageRotation) {
        case 1:
            d += "/Rotate 270\r";
            break;
        case 2:
            d += "/Rotate 180\r";
            break;
        case 3:
            d += "/Rotate 90\r";
            break;
        default:
            break;
    }
    // The media, crop and bleed boxes all span the whole page.
    for (const char* box : {"/MediaBox", "/CropBox", "/BleedBox"})
        d += std::string(box) + " [0 0 " + w + " " + h + "]\r";
    d += "/Resources 2 0 R";
    if (!inter_.PageTransition.empty())
        d += "\r/Dur " + FormatNumber(inter_.PageDuration) + " /Trans " + inter_.PageTransition;
    if (openScript || closeScript) {
        d += "\n/AA <<";
        if (openScript)
            d += " /O << /Type /Action /S /JavaScript /JS " + std::to_string(openScript) +
                 " 0 R >>\r";
        if (closeScript)
            d += " /C << /Type /Action /S /JavaScript /JS " + std::to_string(closeScript) +
                 " 0 R >>\r";
        d += ">> ";
    }
    d += ">>";
    // Identical dictionaries are stored once: try_emplace keeps the first index for a given text.
    // A new text gets the next index, the size of Dictionaries before it is appended.
    const auto [at, added] =
        pg.DictionaryIndex.try_emplace(std::move(d), static_cast<std::int32_t>(pg.Dictionaries.size()));
    if (added) pg.Dictionaries.push_back(at->first);
    entry.Dictionary = at->second;
    // Only pages with annotations get extras. HasPlaceholders marks annotation text that contains
    // "##".
    if (!pg.PageAnnots.empty()) {
        PageExtras& extras = pg.Extras[pg.PageCount];
        extras.Annots = pg.PageAnnots;
        extras.HasPlaceholders = pg.PageAnnots.find("##") != std::string::npos;
    }
}
