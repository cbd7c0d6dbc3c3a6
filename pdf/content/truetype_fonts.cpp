// AddFont: a TrueType font file registered in the font table and embedded whole.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/content/truetype_reader.h"
#include "pdf/core/docwright.h"
#include "pdf/metrics/metrics.h"
#include "platform/confined_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// The whole of a regular file at a local path, kept inside the drives root when confined (a file
// named by a drive path). Anything else (a missing file, a folder, a pipe or a device) counts as
// no file; one larger than kMaxFontFileBytes is refused before it is read.
std::string ReadFontFile(const std::string& path, bool confined) {
    platform::ConfinedFile file;
    try {
        file = platform::OpenInputFile(path, platform::kNoSizeLimit, confined);
    } catch (const platform::RunError& e) {
        if (e.number() == platform::kErrBadFileName) throw;
        throw platform::RunError(platform::kErrFileNotFound,
                                 platform::ErrorDescription(platform::kErrFileNotFound));
    }
    if (file.Size() > dw::kMaxFontFileBytes)
        throw platform::RunError(platform::kErrInvalidData,
                                 platform::ErrorDescription(platform::kErrInvalidData) +
                                     ": font file larger than " +
                                     std::to_string(dw::kMaxFontFileBytes) + " bytes");
    return file.ReadAll();
}

// A name for a font whose name table gives none: the file's name without folder and extension,
// kept to the characters that stand in a PDF name as themselves (no blank, which SetFont drops,
// and no comma, which starts the style suffix).
std::string NameFromFile(const std::string& path) {
    std::string base = path.substr(path.find_last_of("/\\") + 1);
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);
    std::string name;
    for (const char c : base) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7F &&
            std::string_view("()<>[]{}/%#,").find(c) == std::string_view::npos)
            name += c;
    }
    return name.empty() ? "TrueType" : name;
}

std::string DescriptorEntries(const dw::TrueTypeMetrics& m, const std::string& italicAngle) {
    const bool italic = m.ItalicAngle != 0;
    const int flags = (italic ? 64 : 0) + (m.FixedPitch ? 1 : 0) + (m.Symbolic ? 4 : 32);
    const auto& box = m.BoundingBox;
    auto n = [](long v) { return std::to_string(v); };
    return "/Flags " + n(flags) + " /FontBBox [" + n(box[0]) + " " + n(box[1]) + " " + n(box[2]) +
           " " + n(box[3]) + "] /MissingWidth " + n(m.MissingWidth) + " /StemV " +
           (m.WeightClass <= 500 ? "70" : "120") + " /ItalicAngle " + italicAngle + " /CapHeight " +
           n(m.Ascent) + " /XHeight " + n(std::lround(std::nearbyint(m.Ascent / 2.0))) +
           " /Ascent " + n(m.Ascent) + " /Descent " + n(m.Descent) + " /MaxWidth " + n(m.MaxWidth) +
           " /AvgWidth " + n(m.AvgWidth);
}

}  // namespace

std::string Docwright::AddFont(const std::string& TTFFile, const std::string& FontAlias,
                               bool /*Embedded*/, std::int32_t /*Encoding*/) {
    auto failed = [&](const platform::RunError& e) {
        RecordError("AddFont", TTFFile, e);
        return std::string();
    };
    std::string data, path;
    dw::TrueTypeMetrics m;
    try {
        path = platform::ResolvePath(TTFFile);
        data = ReadFontFile(path, platform::IsWindowsPath(TTFFile));
        m = dw::ReadTrueTypeMetrics(
            {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()},
            dw::CodePageToUnicode(0));
    } catch (const platform::RunError& e) {
        return failed(e);
    } catch (const std::bad_alloc&) {
        return failed(platform::RunError(7, "Out of memory"));
    }

    std::string fileNamedKey;
    if (m.FullName.empty()) {
        m.FullName = NameFromFile(TTFFile);
        // A font named after its file is selected by that name: another file of the same name
        // (in another folder) gets a numeric suffix; the same file keeps its name.
        for (std::int32_t k = 1; FontAlias.empty(); ++k) {
            const std::string name = k == 1 ? m.FullName : m.FullName + std::to_string(k);
            const std::string key = platform::UpperAnsi(name);
            const auto owner = fonts_.FileNamedFonts.find(key);
            if (owner == fonts_.FileNamedFonts.end() ? !FontKeyTaken(key) : owner->second == path) {
                m.FullName = name;
                fileNamedKey = key;
                break;
            }
        }
    }
    const std::string alias = FontAlias.empty() ? m.FullName : FontAlias;
    std::string suffix = m.WeightClass > 500 ? "Bold" : "";
    if (m.ItalicAngle != 0) suffix += "Italic";

    const std::int32_t index = AppendFontEntry();
    dw::FontEntry& e = fonts_.Fonts[static_cast<std::size_t>(index)];
    e.Key = platform::UpperAnsi(alias);
    e.IsTrueType = dw::kFontFlagTrue;
    e.Name = suffix.empty() ? m.FullName : m.FullName + "," + suffix;
    e.Height = static_cast<std::int16_t>(m.Ascent - m.Descent);  // the reader keeps it in range
    e.Descent = m.Descent;
    e.Widths = m.Widths;
    e.Charset = 0;
    // A second font under the same alias gets a resource name of its own.
    const std::string resourceName = UniqueFontResourceName(alias, 0);
    fonts_.FontResourceNames[static_cast<std::size_t>(index)] = resourceName;
    const std::size_t listed = res_.FontResources.size();
    const auto length = static_cast<std::int32_t>(data.size());
    try {
        WriteFont(resourceName, std::move(data), length,
                  DescriptorEntries(m, FormatNumber(m.ItalicAngle)), m.Symbolic);
    } catch (const platform::RunError& err) {
        // Without its objects the font must be neither found nor listed.
        --fonts_.FontCount;
        res_.FontResources.resize(listed);
        return failed(err);
    }
    if (!fileNamedKey.empty()) fonts_.FileNamedFonts[fileNamedKey] = path;
    return alias;
}
