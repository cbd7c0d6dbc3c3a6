// The image table: images brought in as files or bytes, written once as image XObjects, and
// placed on the active content stream as often as they are drawn.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "pdf/core/codecs.h"
#include "pdf/core/color.h"
#include "pdf/core/docwright.h"
#include "pdf/core/table_growth.h"
#include "pdf/images/bmp_reader.h"
#include "pdf/images/gif_reader.h"
#include "pdf/images/image_file.h"
#include "pdf/images/jpeg_reader.h"
#include "pdf/images/png_reader.h"
#include "pdf/images/raw_pixels.h"
#include "pdf/images/tga_reader.h"
#include "platform/confined_file.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace dw {

std::string ReadImageFile(const std::string& name) {
    const std::string path = name.empty() ? std::string() : platform::ResolvePath(name);
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        throw platform::RunError(platform::kErrFileNotFound,
                                 platform::ErrorDescription(platform::kErrFileNotFound));
    // Never waits on a FIFO or a device, never reads more than an image can sensibly be, and
    // keeps a file named by a Windows path inside the drives root, as every input file.
    return platform::OpenInputFile(path, kMaxImageFileBytes, platform::IsWindowsPath(name))
        .ReadAll();
}

}  // namespace dw

namespace {

// The last n characters of a text (all of it when shorter).
std::string_view Ending(std::string_view s, std::size_t n) {
    return s.size() >= n ? s.substr(s.size() - n) : s;
}


std::string_view View(const std::vector<std::uint8_t>& v) {
    return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// The transparent colour of a colour mask given in the user colour syntax: an RGB colour or a
// grey. Parsed at the document's precision, as fills are, so that a mask keys out the colour that
// a fill of the same text paints; a colour that has no RGB value (CMYK, a pattern alias) gives
// none.
std::optional<dw::ColorKey> MaskKey(const std::string& colorMask, int precision) {
    if (colorMask.empty()) return std::nullopt;
    std::string color = colorMask, alternate;
    dw::ParseColor(color, alternate, precision);
    if (color.size() < 2 || (color[0] != '#' && color[0] != '%')) return std::nullopt;
    std::vector<double> parts;
    for (std::size_t p = 1; p < color.size() && parts.size() < 3;) {
        const std::size_t e = std::min(color.find(' ', p), color.size());
        parts.push_back(std::strtod(color.substr(p, e - p).c_str(), nullptr));
        p = e + 1;
    }
    if (color[0] == '%' && parts.size() == 1) parts.assign(3, parts[0]);
    if (parts.size() != 3) return std::nullopt;
    const auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0));
    };
    return dw::ColorKey{byte(parts[0]), byte(parts[1]), byte(parts[2])};
}

}  // namespace

std::int32_t Docwright::AppendImageEntry() {
    if (res_.ImageCount == INT32_MAX)
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    ++res_.ImageCount;
    dw::GrowTable(res_.Images, res_.ImageCount, out_.MemoryUsage);
    res_.Images[static_cast<std::size_t>(res_.ImageCount)] = ImageEntry{};
    return res_.ImageCount;
}

void Docwright::ReadImage(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                          std::int16_t frame,
                          const std::function<dw::RasterImage(std::string_view bytes)>& decode,
                          const ImageAdmission& admit) {
    const std::int32_t n = res_.ImageCount;
    try {
        std::string file;
        std::string_view bytes = View(ImgSample);
        if (!FilePath.empty()) bytes = file = dw::ReadImageFile(FilePath);
        if (bytes.size() <= 1)
            throw platform::RunError(platform::kErrFileNotFound,
                                     platform::ErrorDescription(platform::kErrFileNotFound));
        dw::RasterImage image = decode(bytes);
        if (admit && !admit(image)) return;
        file.clear();
        file.shrink_to_fit();
        const std::string name = "/" + ResourcePrefix + "IMG_" + std::to_string(n);
        const std::int32_t object = WriteImage(image, name);
        ImageEntry& e = res_.Images[static_cast<std::size_t>(n)];
        e.Key = FilePath;
        e.PixelHeight = image.Height;
        e.PixelWidth = image.Width;
        e.ImageKind = image.Kind;
        e.Frame = frame;
        e.ObjectNumber = object;
        res_.XObjectResources += name + " " + std::to_string(object) + " 0 R ";
        if (image.CutShort)
            RecordError("DrawImage", FilePath,
                        platform::RunError(platform::kErrSubscript,
                                           platform::ErrorDescription(platform::kErrSubscript)));
    } catch (const platform::RunError& e) {
        RecordError("DrawImage", FilePath, e);
    } catch (const std::bad_alloc&) {
        RecordError("DrawImage", FilePath, platform::RunError(7, "Out of memory"));
    }
}

void Docwright::ReadBmp(const std::string& FilePath, const std::string& ColorMask,
                        const std::vector<std::uint8_t>& ImgSample, const ImageAdmission& admit) {
    const std::optional<dw::ColorKey> key = MaskKey(ColorMask, Precision);
    ReadImage(
        FilePath, ImgSample, 1,
        [&](std::string_view b) { return dw::ReadBmp(b, key ? &*key : nullptr); }, admit);
    // A mask colour without an RGB value is not applied, and the caller learns it.
    if (!ColorMask.empty() && !key &&
        res_.Images[static_cast<std::size_t>(res_.ImageCount)].ObjectNumber != 0)
        RecordError("DrawImage", FilePath,
                    platform::RunError(platform::kErrInvalidCall,
                                       platform::ErrorDescription(platform::kErrInvalidCall) +
                                           " (mask colour without an RGB value)"));
}

void Docwright::ReadGif(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                        std::int16_t FrameNumber, const ImageAdmission& admit) {
    ReadImage(
        FilePath, ImgSample, FrameNumber,
        [&](std::string_view b) { return dw::ReadGif(b, FrameNumber); }, admit);
}

void Docwright::ReadJpeg(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                         const ImageAdmission& admit) {
    ReadImage(
        FilePath, ImgSample, 1, [](std::string_view b) { return dw::ReadJpeg(b); }, admit);
}

void Docwright::ReadPng(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                        const ImageAdmission& admit) {
    ReadImage(
        FilePath, ImgSample, 1, [](std::string_view b) { return dw::ReadPng(b); }, admit);
}

void Docwright::ReadTga(const std::string& FilePath, const std::vector<std::uint8_t>& ImgSample,
                        const ImageAdmission& admit) {
    ReadImage(
        FilePath, ImgSample, 1, [](std::string_view b) { return dw::ReadTga(b); }, admit);
}

std::string Docwright::AddImage(const std::string& Alias,
                                const std::vector<std::uint8_t>& ImgSample,
                                std::int16_t FrameNumber, const std::string& ColorMask) {
    const std::int32_t n = AppendImageEntry();
    const std::string upper = platform::UpperAnsi(Alias);
    const std::string_view ext = Ending(upper, 4);
    if (ext == ".GIF")
        ReadGif({}, ImgSample, FrameNumber);
    else if (ext == ".BMP")
        ReadBmp({}, ColorMask, ImgSample);
    else if (ext == ".JPG")
        ReadJpeg({}, ImgSample);
    else if (ext == ".PNG")
        ReadPng({}, ImgSample);
    else if (ext == ".TGA")
        ReadTga({}, ImgSample);
    else
        return {};
    ImageEntry& e = res_.Images[static_cast<std::size_t>(n)];
    if (e.ObjectNumber == 0) return {};
    e.Key = upper;
    return Alias;
}

std::string Docwright::AddImagePattern(const std::string& Alias, std::int32_t ImgWidth,
                                       std::int32_t ImgHeight,
                                       const std::vector<std::uint8_t>& ImgSample,
                                       const std::vector<std::uint8_t>& ImgPalette,
                                       const std::string& ColorMask) {
    try {
        const std::int32_t n = AppendImageEntry();
        const std::optional<dw::ColorKey> key = MaskKey(ColorMask, Precision);
        dw::RasterImage image = dw::RawPixelImage(ImgWidth, ImgHeight, View(ImgSample),
                                                  View(ImgPalette), key ? &*key : nullptr);
        const std::string name = "/" + ResourcePrefix + "IMG_" + std::to_string(n);
        const std::int32_t object = WriteImage(image, name);
        ImageEntry& e = res_.Images[static_cast<std::size_t>(n)];
        e.Key = platform::UpperAnsi(Alias);
        e.Frame = 1;
        e.PixelHeight = ImgHeight;
        e.PixelWidth = ImgWidth;
        e.ImageKind = dw::kImageRaw;
        e.ObjectNumber = object;
        res_.XObjectResources += name + " " + std::to_string(object) + " 0 R ";
        // A mask colour without an RGB value is not applied, and the caller learns it.
        if (!ColorMask.empty() && !key)
            RecordError("AddImagePattern", Alias,
                        platform::RunError(platform::kErrInvalidCall,
                                           platform::ErrorDescription(platform::kErrInvalidCall) +
                                               " (mask colour without an RGB value)"));
        return Alias;
    } catch (const platform::RunError& e) {
        RecordError("AddImagePattern", Alias, e);
    } catch (const std::bad_alloc&) {
        RecordError("AddImagePattern", Alias, platform::RunError(7, "Out of memory"));
    }
    return {};
}

void Docwright::DrawImage(const std::string& Filename, float DestX, float DestY, float ImgWidth,
                          float ImgHeight, std::int16_t FrameNumber, const std::string& ColorMask) {
    const std::string upper = platform::UpperAnsi(Filename);
    if (Ending(upper, 3) == ".AI" || Ending(upper, 4) == ".EPS") {
        DrawEps(Filename, DestX, DestY, ImgWidth, ImgHeight);
        return;
    }
    if (Ending(upper, 4) == ".WMF") {
        DrawWmf(Filename, DestX, DestY, ImgWidth, ImgHeight);
        return;
    }
    try {
        // The placed box in points, y counted upwards from the bottom of the page.
        const auto placed = [&](float width, float height) {
            const float x = ToPoints(DestX), top = geo_.PageHeight - ToPoints(DestY);
            ToPoints(DestY + height);
            return FiniteBox(x, top, x + ToPoints(width), top - ToPoints(height));
        };
        // The caller's numbers before a file is read: a placement beyond the float range
        // registers no image. A size of 0 stands for one that the picture gives.
        placed(ImgWidth, ImgHeight);
        // Image b's operators and box for a picture of that many pixels, worked out before
        // anything is written or moved. Its own size is one pixel to the point. A size given at
        // a negative scale factor is a negative length in points, which turns the picture half a
        // turn (mirrored on both axes); at its own size the picture stays upright.
        struct Placement {
            std::string operators;
            Box box;
        };
        const auto place = [&](std::int32_t b, std::int32_t pixelWidth, std::int32_t pixelHeight,
                               std::uint8_t kind) {
            float width = ImgWidth, height = ImgHeight;
            DeriveSize(width, height, static_cast<float>(pixelWidth),
                       static_cast<float>(pixelHeight), geo_.ScaleFactor);
            const std::string tail =
                " cm /" + ResourcePrefix + "IMG_" + std::to_string(b) + " Do Q";
            std::string operators =
                dw::TopRowFirst(kind)
                    ? "q " + FormatCoord(width) + " 0 0 " + FormatCoord(-height) + " " +
                          FormatCoord(DestX) + " " + FormatCoord(DestY + height) + tail
                    : "q " + FormatCoord(width) + " 0 0 " + FormatCoord(height) + " " +
                          FormatCoord(DestX) + " " + FormatCoord(DestY) + tail;
            return Placement{std::move(operators), placed(width, height)};
        };
        // An entry whose reader failed holds no image: the file is read again.
        std::int32_t b = 0;
        for (std::int32_t i = 1; i <= res_.ImageCount; ++i) {
            const ImageEntry& e = res_.Images[static_cast<std::size_t>(i)];
            if (e.ObjectNumber != 0 && e.Frame == FrameNumber && e.Key == upper) {
                b = i;
                break;
            }
        }
        std::optional<Placement> placement;
        if (b == 0) {
            b = AppendImageEntry();
            // The picture is placed before it is written: a placement that fails writes nothing.
            std::optional<platform::RunError> refused;
            const ImageAdmission admit = [&](const dw::RasterImage& image) {
                try {
                    placement = place(b, image.Width, image.Height, image.Kind);
                    return true;
                } catch (const platform::RunError& e) {
                    refused = e;
                    return false;
                }
            };
            const std::string_view ext = Ending(upper, 4);
            // The file is opened under the name as given; the key is the name in upper case.
            if (ext == ".GIF")
                ReadGif(Filename, {}, FrameNumber, admit);
            else if (ext == ".BMP")
                ReadBmp(Filename, ColorMask, {}, admit);
            else if (ext == ".PNG")
                ReadPng(Filename, {}, admit);
            else if (ext == ".TGA")
                ReadTga(Filename, {}, admit);
            else if (ext == ".JPG")
                ReadJpeg(Filename, {}, admit);
            else
                throw platform::RunError(
                    platform::kErrInvalidPicture,
                    platform::ErrorDescription(platform::kErrInvalidPicture) + " (unknown kind)");
            if (refused) {
                // Not even the entry stays: the next image takes its number.
                --res_.ImageCount;
                throw *refused;
            }
            ImageEntry& e = res_.Images[static_cast<std::size_t>(b)];
            e.Key = upper;
            if (e.ObjectNumber == 0) return;  // the reader recorded why
        } else {
            const ImageEntry& e = res_.Images[static_cast<std::size_t>(b)];
            placement = place(b, e.PixelWidth, e.PixelHeight, e.ImageKind);
        }
        SetXY(DestX, DestY);
        gfx_.LastBox = placement->box;
        AppendContent(placement->operators);
    } catch (const platform::RunError& e) {
        RecordError("DrawImage", Filename, e);
    } catch (const std::bad_alloc&) {
        RecordError("DrawImage", Filename, platform::RunError(7, "Out of memory"));
    }
}

std::int32_t Docwright::WriteImage(dw::RasterImage& image, const std::string& imageName) {
    const bool indexed = image.PaletteEntries > 0;
    const std::int32_t object = NewObj();
    const std::string bits = std::to_string(image.Bits);
    WriteLine("<< /Type /XObject /Subtype /Image /Name " + imageName + " /Width " +
              std::to_string(image.Width) + " /Height " + std::to_string(image.Height));
    if (!image.Mask.empty()) WriteLine("/Mask [" + image.Mask + "]");
    if (indexed)
        WriteLine("/BitsPerComponent " + bits + " /ColorSpace [/Indexed /DeviceRGB " +
                  std::to_string(image.PaletteEntries - 1) + " " + std::to_string(object + 1) +
                  " 0 R]");
    else
        WriteLine("/BitsPerComponent " + bits + " /ColorSpace /" + image.ColorSpace);
    if (!image.Decode.empty()) WriteLine("/Decode [" + image.Decode + "]");
    if (image.PredictorColors > 0) {
        std::string parms = "<</Predictor 15 /Colors " + std::to_string(image.PredictorColors) +
                            " /BitsPerComponent " + bits + " /Columns " +
                            std::to_string(image.Width) + ">>";
        // The ASCII stages for images go in front of the image's own filter: each gets a null.
        const int ascii = std::popcount(static_cast<unsigned>(comp_.ImageFilters) &
                                        (dw::kAscii85 | dw::kAsciiHex));
        if (ascii > 0) {
            std::string nulls;
            for (int i = 0; i < ascii; ++i) nulls += "null ";
            parms = "[" + nulls + parms + "]";
        }
        WriteLine("/DecodeParms " + parms);
    }
    WriteStream(image.Samples, 0, image.Filter, 0, 1);
    CloseObj();
    if (indexed) {
        std::int32_t palette = object + 1;
        NewObj(palette);
        WriteLine("<<");
        image.Palette.resize(static_cast<std::size_t>(image.PaletteEntries) * 3, '\0');
        WriteStream(image.Palette, 0, {}, 0, 1);
        CloseObj();
    }
    return object;
}
