// Font selection and the font dictionaries of registered fonts.
#include <string>

#include "pdf/content/font_family.h"
#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/table_growth.h"
#include "pdf/metrics/metrics.h"
#include "platform/text.h"

// Finds or registers the built-in font for the family, style and charset, and makes it the current
// font. A size of 0 keeps the current size, falling back to 10 when none was set.
void Docwright::SetFont(const std::string& fontFamily, float size, std::int32_t style,
                        std::int32_t encoding) {
    dw::CheckFontSize(size);
    auto& f = fonts_;
    f.FontFamily = fontFamily;
    f.FontStyle = style;
    f.FontEncoding = encoding;
    if (size != 0) f.FontSize = size;
    if (f.FontSize == 0) f.FontSize = 10;

    const dw::FontFamilyChoice choice = dw::ChooseFontFamily(fontFamily);
    const std::string name = dw::FontRequestName(choice, style, encoding);
    // Lookup needs both the upper-cased name and the same charset, because unstyled families such
    // as Symbol leave the charset out of their name.
    const std::string key = platform::UpperAnsi(name);

    std::int32_t index = 0;
    const std::int32_t count = RegisteredFontCount();
    // Entries start at index 1; index 0 is left unused and stands for not found.
    for (std::int32_t i = 1; i <= count; ++i) {
        const dw::FontEntry& e = f.Fonts[static_cast<std::size_t>(i)];
        if (e.Charset == encoding && e.Key == key) {
            index = i;
            break;
        }
    }

    if (index == 0) {
        index = AppendFontEntry();
        dw::FontEntry& e = f.Fonts[static_cast<std::size_t>(index)];
        e.Charset = encoding;
        const bool symbolic = choice.Metrics == dw::FontMetricsKind::kSymbol ||
                              choice.Metrics == dw::FontMetricsKind::kZapfDingbats;
        // Symbolic fonts get no charset differences. For other families a non-zero charset fills
        // the Differences that WriteFont puts in the encoding.
        if (encoding != 0 && !symbolic) e.Differences = dw::CharsetDifferences(encoding);
        switch (choice.Metrics) {
            case dw::FontMetricsKind::kTimesNewRoman:
                dw::LoadTimesNewRomanMetrics(e, style);
                break;
            case dw::FontMetricsKind::kCourierNew:
                dw::LoadCourierNewMetrics(e, style);
                break;
            case dw::FontMetricsKind::kSymbol:
                dw::LoadSymbolMetrics(e);
                break;
            case dw::FontMetricsKind::kZapfDingbats:
                dw::LoadZapfDingbatsMetrics(e);
                break;
            case dw::FontMetricsKind::kArial:
                dw::LoadArialMetrics(e, style);
                break;
        }
        e.Key = key;
        // Families whose names carry no style or charset can meet an earlier registration under
        // the same name; each font object gets a resource name of its own.
        const std::string resourceName = UniqueFontResourceName(name, encoding);
        f.FontResourceNames[static_cast<std::size_t>(index)] = resourceName;
        // WriteFont can append to FontResources and then fail, so the length is kept to cut that
        // text back off.
        const std::size_t listed = res_.FontResources.size();
        try {
            WriteFont(resourceName, {}, 0, {});
        } catch (...) {
            // Without its object the entry must be neither found again nor listed.
            --f.FontCount;
            res_.FontResources.resize(listed);
            throw;
        }
    }

    // The registered entry's name, not the caller's spelling: the resource must exist.
    f.FontName = f.FontResourceNames[static_cast<std::size_t>(index)];
    f.FontIndex = index;
    // The operand is the resource prefix and the escaped name, matching the /Name that WriteFont
    // gives the font dictionary.
    f.FontOperand = "/" + ResourcePrefix + dw::PdfName(f.FontName);
}

// Changes only the size; the current font entry and its operand stay as they are.
void Docwright::SetFontSize(float points) {
    dw::CheckFontSize(points);
    fonts_.FontSize = points;
}

// Caps FontCount at the last index the table can hold, so loops over 1..count never read past
// Fonts.
std::int32_t Docwright::RegisteredFontCount() const {
    const auto room = static_cast<std::int32_t>(fonts_.Fonts.size()) - 1;
    return fonts_.FontCount < room ? fonts_.FontCount : room;
}

std::int32_t Docwright::AppendFontEntry() {
    auto& f = fonts_;
    ++f.FontCount;
    dw::GrowTable(f.Fonts, f.FontCount, out_.MemoryUsage);
    dw::GrowTable(f.FontResourceNames, f.FontCount, out_.MemoryUsage);
    // FontResourceNames is padded to the length of Fonts, so any index valid for one is valid for
    // the other.
    if (f.FontResourceNames.size() < f.Fonts.size()) f.FontResourceNames.resize(f.Fonts.size());
    f.Fonts[static_cast<std::size_t>(f.FontCount)] = dw::FontEntry{};
    f.FontResourceNames[static_cast<std::size_t>(f.FontCount)].clear();
    return f.FontCount;
}

// Matches the key only, whatever the charset, unlike the lookup in SetFont.
bool Docwright::FontKeyTaken(const std::string& key) const {
    const std::int32_t count = RegisteredFontCount();
    for (std::int32_t i = 1; i <= count; ++i)
        if (fonts_.Fonts[static_cast<std::size_t>(i)].Key == key) return true;
    return false;
}

std::string Docwright::UniqueFontResourceName(const std::string& name, std::int32_t charset) const {
    const std::int32_t last = RegisteredFontCount() - 1;  // the entries before the newest
    auto taken = [&](const std::string& candidate) {
        for (std::int32_t i = 1; i <= last; ++i)
            if (fonts_.FontResourceNames[static_cast<std::size_t>(i)] == candidate) return true;
        return false;
    };
    // Symbol with charset 0 registers as "Symbol". Symbol with charset 2 then finds that name
    // taken and gets "Symbol-2", or "Symbol-2.2" if that is taken too.
    if (!taken(name)) return name;
    const std::string base = name + "-" + std::to_string(charset);
    std::string candidate = base;
    for (int n = 2; taken(candidate); ++n) candidate = base + "." + std::to_string(n);
    return candidate;
}

std::int32_t Docwright::WriteFont(const std::string& fontName, std::string fontFile,
                                  std::int32_t fileLength, const std::string& descriptorEntries,
                                  bool symbolic) {
    // Always describes the newest entry, so it must follow AppendFontEntry; a count outside
    // 1..RegisteredFontCount throws.
    if (fonts_.FontCount < 1 || fonts_.FontCount > RegisteredFontCount())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    const dw::FontEntry& e = fonts_.Fonts[static_cast<std::size_t>(fonts_.FontCount)];
    const std::string resource = ResourcePrefix + dw::PdfName(fontName);
    const std::int32_t n = NewObj();
    res_.FontResources += "/" + resource + " " + std::to_string(n) + " 0 R ";
    const std::string baseFont = dw::PdfName(e.Name);
    WriteLine(std::string("<< /Type /Font /Subtype /") +
              (e.IsTrueType != dw::kFontFlagFalse ? "TrueType" : "Type1") + " /Name /" + resource +
              " /BaseFont /" + baseFont + " /FirstChar 32 /LastChar 255");
    const std::string upper = platform::UpperAscii(e.Name);
    // PDF/A with an embedded TrueType file gets WinAnsi unless symbolic; otherwise every font but
    // Symbol and ZapfDingbats gets WinAnsi with any charset Differences.
    if (info_.PdfA && e.IsTrueType != dw::kFontFlagFalse && fileLength != 0) {
        // PDF/A-1 wants a named encoding for a non-symbolic TrueType font (its widths are
        // measured in Windows-1252 already) and none for a symbolic one.
        if (!symbolic) WriteLine("/Encoding /WinAnsiEncoding");
    } else if (upper != "SYMBOL" && upper != "ZAPFDINGBATS") {
        const std::string d = e.Differences.empty() ? "" : "/Differences " + e.Differences;
        WriteLine("/Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding " + d + " >>");
    }
    // Type1 fonts end with the dictionary: no widths, descriptor or file.
    if (e.IsTrueType == dw::kFontFlagFalse) {
        WriteLine(" >>");
        CloseObj();
        return n;
    }

    // The descriptor is referenced as n + 1 before it exists, so the next NewObj must give that
    // number. The 224 widths for codes 32 to 255 break after every 16th code, making 14 rows.
    std::string dict = "/FontDescriptor " + std::to_string(n + 1) + " 0 R\r/Widths [";
    for (int code = 32; code <= 255; ++code) {
        dict += std::to_string(e.Widths[static_cast<std::size_t>(code)]);
        dict += ' ';
        if ((code + 1) % 16 == 0) dict += '\r';
    }
    dict += "]\r>>";
    WriteLine(dict);
    CloseObj();

    const std::int32_t d = NewObj();
    WriteLine("<< /Type /FontDescriptor /FontName /" + baseFont + " " + descriptorEntries + " ");
    // A font without an embedded file stops at the descriptor.
    if (fileLength == 0) {
        WriteLine(" >>");
        CloseObj();
        return n;
    }
    // The font file stream is likewise taken to be object d + 1, the next one made.
    WriteLine("/FontFile2 " + std::to_string(d + 1) + " 0 R >>");
    CloseObj();
    NewObj();
    WriteLine("<<");
    WriteStream(fontFile, 0, {}, fileLength, 2);
    CloseObj();
    return n;
}
