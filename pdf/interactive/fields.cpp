// Form fields and their script events, and the scripts of the document and its pages.
#include <algorithm>
#include <utility>

#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/table_growth.h"
#include "platform/text.h"

namespace {

std::string Components(const std::string& spec) {
    if (spec.empty() || (spec[0] != '#' && spec[0] != '@' && spec[0] != '%')) return {};
    return spec.substr(1);
}

// A whole number given as text, blanks around it allowed; an empty text is 0. Anything else is a
// type mismatch.
std::int64_t NumberParam(const std::string& text) {
    // For example, "  42 " gives 42 and "-7" gives -7. A lone "+" or "-", or "4a", is a type
    // mismatch.
    std::size_t i = 0, end = text.size();
    while (i < end && text[i] == ' ') ++i;
    while (end > i && text[end - 1] == ' ') --end;
    if (i == end) return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == end)
        throw platform::RunError(platform::kErrTypeMismatch,
                                 platform::ErrorDescription(platform::kErrTypeMismatch));
    std::int64_t v = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw platform::RunError(platform::kErrTypeMismatch,
                                     platform::ErrorDescription(platform::kErrTypeMismatch));
        // Values saturate at 2147483647, so "99999999999" gives 2147483647 and its negative gives
        // -2147483647. Digits after the cap are still checked but add nothing.
        if (v < 2147483647LL) v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 2147483647LL);
    }
    return negative ? -v : v;
}

// The first of the option bits that is set selects its text; none selects the fallback.
struct OptionText {
    std::int32_t bit;
    const char* text;
};
template <std::size_t N>
const char* FirstSet(std::int32_t options, const OptionText (&table)[N], const char* fallback) {
    // The table's order sets the priority when several bits are set.
    for (const OptionText& o : table)
        if (options & o.bit) return o.text;
    return fallback;
}

}  // namespace

// Nothing is written here: the widget is queued in the pending fields as its dictionary pieces, to
// be completed later with any events `OnFieldEvent` adds.
void Docwright::DrawField(const std::string& FieldName, std::int32_t FieldType, float X, float Y,
                          float xDim, float YDim, const std::string& Value,
                          const std::string& Param, const std::string& Tooltip,
                          std::int32_t Options) {
    // The rectangle in points first: a field beyond the float range adds nothing.
    const float x = ToPoints(X), y = dw::Finite(geo_.PageHeight - ToPoints(Y));
    const float x2 = dw::Finite(x + ToPoints(xDim)), y2 = dw::Finite(y - ToPoints(YDim));
    // Parameters are checked before the field is added: a bad one adds nothing.
    std::int64_t number = 0;
    // Only text fields (0) and the choice fields (2, 3) read `Param` as a number. It is parsed
    // before any state changes, so a bad number throws with nothing queued.
    if (FieldType == 0 || FieldType == 2 || FieldType == 3) number = NumberParam(Param);

    // Option bit 1 hides the field, and the field is printed unless bit 2 is set. For example,
    // Options 0 gives 4 and Options 3 gives 2.
    std::int32_t annotFlags = ((Options & 1) ? 2 : 0) | ((Options & 2) ? 0 : 4);
    std::int32_t ff = 0;
    static constexpr std::pair<std::int32_t, std::int32_t> kFieldFlags[] = {
        {0x8, 1},          {0x10, 4096},      {0x20, 8192},      {0x80, 2097152},
        {0x100, 4194304},  {0x200, 8388608},  {0x400, 16777216}};
    // The field flags are the sum of the mapped bits. For example, Options 0x18 gives 1 + 4096 =
    // 4097.
    for (const auto& [bit, flag] : kFieldFlags)
        if (Options & bit) ff += flag;
    if (Options & 0x300) RequireVersion(1);
    if (Options & 0x400) RequireVersion(2);

    std::string dict = "<< /Type /Annot /Subtype /Widget \r /Rect [ " + FormatNumber(x) + " " +
                       FormatNumber(y) + " " + FormatNumber(x2) + " " + FormatNumber(y2) + "]";
    if (annotFlags != 0) dict += " /F " + std::to_string(annotFlags) + " ";

    std::string mk;
    // Option bit 4, no fill or a pattern fill leaves out the background colour.
    if (!(Options & 4) && !gfx_.NoFill && !Components(gfx_.FillColor).empty())
        mk = " /BG [ " + Components(gfx_.FillColor) + " ] ";
    // A border colour is written only for an RGB line colour, when stroking is on and bit 0x4000
    // is clear. `/BC` is placed before any `/BG` already built.
    if (!gfx_.LineColor.empty() && gfx_.LineColor[0] == '#' && !(Options & 0x4000) &&
        !gfx_.NoStroke) {
        // Width bit 0x8000 wins over 0x10000. The style bits are tried in the order dashed, inset,
        // beveled, underline; with none set the border is solid.
        static constexpr OptionText kWidth[] = {{0x8000, "2"}, {0x10000, "3"}};
        static constexpr OptionText kStyle[] = {{0x20000, "/S /D /D [ 1 1 ]"},
                                                {0x80000, "/S /I"},
                                                {0x40000, "/S /B"},
                                                {0x100000, "/S /U"}};
        dict += "\r/BS << /Type /Border /W " + std::string(FirstSet(Options, kWidth, "1")) + " " +
                FirstSet(Options, kStyle, "/S /S") + ">>";
        mk = " /BC [ " + Components(gfx_.LineColor) + " ] " + mk;
    }
    static constexpr OptionText kRotation[] = {
        {0x4000000, "/R 90 "}, {0x8000000, "/R 180 "}, {0x10000000, "/R 270 "}};
    mk += FirstSet(Options, kRotation, "");

    // The count is raised before the table grows, because the table is used from index 1. The slot
    // is reset, since it may hold an earlier field.
    pages_.PendingFieldCount += 1;
    dw::GrowTable(pages_.PendingFields, pages_.PendingFieldCount, out_.MemoryUsage);
    FieldWidget& f = pages_.PendingFields[static_cast<std::size_t>(pages_.PendingFieldCount)];
    f = FieldWidget{};

    switch (FieldType) {
        case 0: {
            dict += " /FT /Tx /Ff " + std::to_string(ff) + " ";
            static constexpr OptionText kAlign[] = {{0x800, "\r/Q 2 "}, {0x1000, "\r/Q 1 "}};
            dict += FirstSet(Options, kAlign, "");
            // A maximum length is set only for a positive number; 0 or a negative one sets none.
            if (number > 0) dict += " /MaxLen " + std::to_string(number) + " ";
            f.Value = Value;
            break;
        }
        case 1:
        case 4: {
            if (FieldType == 1) {
                static constexpr OptionText kCheck[] = {{0x400000, "5"},
                                                        {0x800000, "F"},
                                                        {0x200000, "l"},
                                                        {0x1000000, "H"},
                                                        {0x2000000, "n"}};
                f.CheckStyle = FirstSet(Options, kCheck, "4");
            } else {
                // Type 4 adds radio (32768) and no-toggle-to-off (16384) to the button flags.
                ff += 32768 + 16384;
                f.CheckStyle = "l";
            }
            // The on state is "S#EC" for the value and the default alike.
            dict += " /FT /Btn /Ff " + std::to_string(ff) +
                    (platform::UpperAscii(Value) == "TRUE" ? " /V /S#EC /DV /S#EC " : " ");
            break;
        }
        case 2:
        case 3:
            // Type 3 adds the combo flag (131072), making a drop-down; type 2 stays a list. A
            // count below 1 leaves the option count unset, and a larger one is capped at 32767 to
            // fit 16 bits.
            if (FieldType == 3) ff += 131072;
            dict += " /FT /Ch /Ff " + std::to_string(ff) + " ";
            f.Value = Value;
            if (number >= 1) f.OptionCount = static_cast<std::int16_t>(std::min<std::int64_t>(number, 32767));
            break;
        case 5:
            // Push button flag 65536. Any script is written now as its own stream object and
            // referred to by number.
            dict += " /FT /Btn /Ff " + std::to_string(ff + 65536);
            f.CheckStyle = Value;
            // No JavaScript under PDF/A.
            if (!Param.empty() && !info_.PdfA) {
                const std::int32_t n = WriteStreamObject(Param);
                f.Action = " /A << /S /JavaScript /JS " + std::to_string(n) + " 0 R >> ";
            }
            break;
        default:
            break;
    }

    std::string da = "/" + ResourcePrefix + dw::PdfName(fonts_.FontName) + " " +
                     FormatNumber((Options & 0x2000) ? 0.0f : fonts_.FontSize) + " Tf ";
    if (const std::string c = Components(gfx_.TextColor); !c.empty())
        da += c + (gfx_.TextColor[0] == '#' ? " rg " : gfx_.TextColor[0] == '@' ? " k " : " g ");
    f.FieldDict = std::move(dict);
    f.DefaultAppearance = std::move(da);
    f.Appearance = std::move(mk);
    f.Tooltip = Tooltip;
    f.FieldType = FieldType;
    f.FieldName = FieldName;
}

void Docwright::OnFieldEvent(std::int32_t OnEvent, const std::string& FieldName,
                             const std::string& Action) {
    // Under PDF/A, with an empty script or with no queued field, nothing is done.
    if (info_.PdfA || Action.empty() || pages_.PendingFieldCount < 1) return;
    // The script object is written before matching, so it exists even when no field matches.
    const std::int32_t n = WriteStreamObject(Action);
    const std::string action = "<< /S /JavaScript /JS " + std::to_string(n) + " 0 R >> ";
    static constexpr const char* kEventKeys[] = {nullptr, " /D ", " /E ", " /X ", " /Fo ",
                                                 " /Bl ",  " /K ", " /V ", " /C ", " /F "};
    // The loop is bounded by both the count and the table's size.
    const std::int32_t count = std::min<std::int32_t>(
        pages_.PendingFieldCount, static_cast<std::int32_t>(pages_.PendingFields.size()) - 1);
    for (std::int32_t i = count; i >= 1; --i) {
        FieldWidget& f = pages_.PendingFields[static_cast<std::size_t>(i)];
        // A name matches itself and its dotted children. For example, "addr" matches "addr" and
        // "addr.city", but not "address".
        const bool match = f.FieldName == FieldName ||
                           (f.FieldName.size() > FieldName.size() &&
                            f.FieldName.compare(0, FieldName.size(), FieldName) == 0 &&
                            f.FieldName[FieldName.size()] == '.');
        if (!match) continue;
        // Event 0 replaces the field's action. Events 1 to 9 append an additional action under
        // their key, and event 8 (`/C`) also marks the field as calculated. Other values do
        // nothing.
        if (OnEvent == 0) {
            f.Action = " /A " + action;
        } else if (OnEvent >= 1 && OnEvent <= 9) {
            f.AdditionalActions += kEventKeys[OnEvent] + action;
            if (OnEvent == 8) f.Calculated = true;
        }
    }
}

void Docwright::OnDocEvent(std::int32_t EventType, const std::string& Script, bool ResetScript) {
    // Event types 0 to 8 select, in order, page open, page close, document open, will close, will
    // print, will save, did print, did save and the document-level script. Types 3 to 7 raise the
    // required version to 1.
    if (info_.PdfA || EventType < 0 || EventType > 8) return;
    auto& it = inter_;
    std::string* const members[] = {&it.JsPageOpen,  &it.JsPageClose, &it.JsDocOpen,
                                    &it.JsWillClose, &it.JsWillPrint, &it.JsWillSave,
                                    &it.JsDidPrint,  &it.JsDidSave,   &it.JsDocument};
    if (EventType >= 3 && EventType <= 7) RequireVersion(1);
    std::string& member = *members[EventType];
    // With `ResetScript` the script replaces the stored one; otherwise it is appended to it.
    if (ResetScript)
        member = Script;
    else
        member += Script;
}
