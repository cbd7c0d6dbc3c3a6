// Entry points shared by the libFuzzer harnesses and the regression test that replays every
// input that once failed. Each returns normally for any input; a fault aborts.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <string>

#include "pdf/content/truetype_reader.h"
#include "pdf/core/docwright.h"
#include "pdf/metrics/metrics.h"
#include "pdf/reader/inflate.h"
#include "platform/messages.h"

namespace fuzzentry {

// Beyond the decoder's workspace, so that outputs that grow the pages they are decoded into are
// compared as well.
constexpr std::size_t kInflateCap = std::size_t{3} << 20;

// zlib's raw inflate, for comparison; false when zlib rejects the data or exceeds the cap.
inline bool ZlibInflateRaw(const std::uint8_t* data, std::size_t size, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out.assign(1 << 16, '\0');
    int rc = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        rc = inflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END) break;
        if ((rc != Z_BUF_ERROR && rc != Z_OK) || (z.avail_in == 0 && z.avail_out != 0)) break;
        if (out.size() >= kInflateCap) break;
        out.resize(std::min(out.size() * 2, kInflateCap));
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// Our decoder and zlib must agree on every input: both succeed with the same bytes, or both fail.
inline void Inflate(const std::uint8_t* data, std::size_t size) {
    dw::ByteBuffer ours;
    const auto st =
        dw::Inflate(std::string_view(reinterpret_cast<const char*>(data), size), ours, kInflateCap);
    if (ours.size() > kInflateCap) std::abort();
    // Storage of its size, whether copied out of the workspace or kept in the pages it grew.
    if (ours.capacity() - ours.size() > dw::InflateSpare(ours.size())) std::abort();
    std::string theirs;
    const bool zlibOk = ZlibInflateRaw(data, size, theirs);
    if (zlibOk && theirs.size() < kInflateCap) {
        if (st != dw::InflateStatus::Ok || ours != theirs) std::abort();
    }
    if (st == dw::InflateStatus::Ok && !zlibOk && theirs.size() < kInflateCap) std::abort();
    // A known size only says where the output is written (here into a string, as image rows
    // are): right, short, long or beyond what the input can give, the result is the same.
    const std::size_t sizes[] = {theirs.size(), theirs.size() / 2 + 1,
                                 theirs.size() + 1 + size % 5000, std::size_t{1} << 40};
    std::string known;
    const auto knownSt = dw::Inflate(std::string_view(reinterpret_cast<const char*>(data), size),
                                     known, kInflateCap, sizes[size > 0 ? data[size - 1] % 4 : 0]);
    if (knownSt != st || known != ours) std::abort();
    if (known.capacity() - known.size() > dw::InflateSpare(known.size())) std::abort();
}

// Answers every box with its default button and keeps nothing, however long the run.
class SilentMessages : public platform::MessageBackend {
  public:
    int Show(const platform::MessageBox& box) override {
        return platform::DefaultAnswer(box.style);
    }
};

// Files of this process in the temporary folder ("<stem>-<pid><ending>" for each ending given),
// removed when the process ends: a replay in the test suite leaves nothing behind.
class ScratchFiles {
  public:
    explicit ScratchFiles(const std::string& stem)
        : base_((std::filesystem::temp_directory_path() /
                 (stem + "-" + std::to_string(::getpid())))
                    .string()) {}
    ~ScratchFiles() {
        for (const char* ending : {".pdf", "-out.pdf"}) std::remove((base_ + ending).c_str());
    }
    ScratchFiles(const ScratchFiles&) = delete;
    ScratchFiles& operator=(const ScratchFiles&) = delete;
    const std::string& base() const { return base_; }

  private:
    std::string base_;
};

// GetInfo and every GetInfoPage of the bytes as a file; errors are recorded or raised, never
// undefined behaviour.
inline void GetInfo(const std::uint8_t* data, std::size_t size) {
    platform::SetMessageBackend(std::make_shared<SilentMessages>());
    static const ScratchFiles scratch("dw-fuzz");
    const std::string path = scratch.base() + ".pdf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Docwright d;
    const std::int32_t pages = d.GetInfo(path);
    for (std::int32_t p = 1; p <= pages && p <= 64; ++p) {
        float w = 0, h = 0;
        std::int16_t r = 0;
        try {
            d.GetInfoPage(path, p, w, h, r);
        } catch (const platform::RunError&) {
        }
    }
}

// ImportPage of the first two pages of the bytes as a file, twice each, into a protected
// document: copying, decoding and encrypting must fail cleanly or succeed.
inline void ImportPage(const std::uint8_t* data, std::size_t size) {
    platform::SetMessageBackend(std::make_shared<SilentMessages>());
    static const ScratchFiles scratch("dw-fuzz-import");
    const std::string base = scratch.base();
    {
        std::ofstream out(base + ".pdf", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Docwright d;
    d.BeginDoc(base + "-out.pdf");
    d.SetProtection(4096 + 4, "owner", "user");
    d.BeginPage();
    for (int round = 0; round < 2; ++round)
        for (std::int32_t p = 1; p <= 2; ++p) d.ImportPage(base + ".pdf", p, 10, 10, 0, 100);
    d.EndPage();
    try {
        d.EndDoc();
    } catch (const platform::RunError&) {
    }
}

// Splits harness input into caller texts: each text ends at a NUL byte; its first byte (when
// present) selects the call and its parameters, the rest is the text handed to the engine.
class Pieces {
  public:
    Pieces(const std::uint8_t* data, std::size_t size)
        : p_(reinterpret_cast<const char*>(data)), end_(p_ + size) {}
    bool Next(std::uint8_t& control, std::string& text) {
        if (p_ >= end_) return false;
        const char* stop = p_;
        while (stop < end_ && *stop != '\0') ++stop;
        control = static_cast<std::uint8_t>(*p_);
        text.assign(p_ + 1 > stop ? stop : p_ + 1, stop);
        p_ = stop < end_ ? stop + 1 : stop;
        return true;
    }

  private:
    const char* p_;
    const char* end_;
};

// A document drawn from caller texts: fonts and charsets, DrawText of arbitrary bytes, colours
// and dash patterns parsed from arbitrary strings, bookmarks, optionally under protection; EndDoc
// must finish the file or raise, never undefined behaviour.
inline void Draw(const std::uint8_t* data, std::size_t size) {
    platform::SetMessageBackend(std::make_shared<SilentMessages>());
    static const ScratchFiles scratch("dw-fuzz-draw");
    const std::string path = scratch.base() + ".pdf";
    static constexpr std::int32_t kCharsets[] = {0, 2, 161, 162, 186, 204, 238, 1, 77, 255};
    static const char* const kFamilies[] = {"Arial", "Times New Roman", "Courier New", "Symbol",
                                            "ZapfDingbats"};
    Pieces in(data, size);
    std::uint8_t c = 0;
    std::string text;
    Docwright d;
    d.BeginDoc(path);
    // Odd first byte: protected, with permission bits and, from bit 6, the longer key.
    if (in.Next(c, text) && (c & 1)) d.SetProtection((c & 0x3C) + (c & 0x40 ? 4096 : 0), text, {});
    d.BeginPage();
    int calls = 0;
    while (in.Next(c, text) && ++calls <= 64) {
        const float a = static_cast<float>(static_cast<std::int8_t>(c)) * 7.5f;
        try {
            switch (c % 12) {
                case 0:
                    d.SetFont(text, static_cast<float>(c >> 4), (c >> 4) & 7,
                              kCharsets[(c >> 4) % 10]);
                    break;
                case 1:
                    d.SetFont(kFamilies[(c >> 4) % 5], 0, (c >> 4) & 7, kCharsets[(c >> 5) % 10]);
                    break;
                case 2:
                    d.DrawText(a, 300 - a, text, 1 + ((c >> 4) % 5));
                    break;
                case 3:
                    d.SetColorFill(text);
                    break;
                case 4:
                    d.SetColorLine(text);
                    break;
                case 5:
                    d.SetColorText(text);
                    break;
                case 6:
                    d.SetDash(text, a);
                    break;
                case 7:
                    d.SetDocProperty(text, text, text);
                    break;
                case 8:
                    d.EndPage();
                    d.BeginPage();
                    break;
                case 9:
                    d.SetFontSize(a);
                    break;
                case 10:
                    d.SetPrecision((c >> 4) - 4);
                    break;
                case 11:
                    d.AddBookmark(text, static_cast<std::int16_t>(c >> 5), 0, 0, 0, 0, 0, {}, text,
                                  (c >> 4) & 3);
                    break;
            }
        } catch (const platform::RunError&) {
        }
    }
    try {
        d.EndPage();
        d.EndDoc();
    } catch (const platform::RunError&) {
    }
}

// The font reader on the bytes as a font file: read or refused, never undefined behaviour.
inline void TrueType(const std::uint8_t* data, std::size_t size) {
    static const dw::CodePageMap western = dw::CodePageToUnicode(0);
    try {
        dw::ReadTrueTypeMetrics({data, size}, western);
    } catch (const platform::RunError&) {
    }
}

// The number of a parameter taken from one byte of a piece's text: mostly small values, and at
// the ends of the byte range the values that stress the writers (huge, infinite, not a number).
inline float GraphicsParameter(const std::string& text, std::size_t i) {
    if (i >= text.size()) return 0;
    const auto b = static_cast<std::uint8_t>(text[i]);
    switch (b) {
        case 0xFF: return std::numeric_limits<float>::quiet_NaN();
        case 0xFE: return std::numeric_limits<float>::infinity();
        case 0xFD: return -std::numeric_limits<float>::infinity();
        case 0xFC: return 3e38f;
        case 0xFB: return 16777216.0f;
        default: return static_cast<float>(static_cast<std::int8_t>(b)) * 4.5f;
    }
}

// A document of shapes, paths, opacity, form objects, patterns, gradients, layers and reopened
// pages, with aliases, layer names and colours from arbitrary bytes and numbers at their limits;
// EndDoc must finish the file or raise, never hang or misbehave.
inline void Graphics(const std::uint8_t* data, std::size_t size) {
    static const ScratchFiles scratch("dw-fuzz-graphics");
    const std::string path = scratch.base() + ".pdf";
    Pieces in(data, size);
    std::uint8_t c = 0;
    std::string text;
    Docwright d;
    d.BeginDoc(path);
    if (in.Next(c, text) && (c & 1)) d.SetProtection(c & 0x3C, text, {});
    d.BeginPage();
    int calls = 0;
    while (in.Next(c, text) && ++calls <= 64) {
        auto p = [&](std::size_t i) { return GraphicsParameter(text, i); };
        // Whole-number parameters straight from the bytes.
        auto n = [&](std::size_t i) -> int {
            return i < text.size() ? static_cast<std::int8_t>(text[i]) : 0;
        };
        const std::int32_t options = (c >> 5) | ((c & 0x80) ? 128 : 0);
        try {
            switch (c % 21) {
                case 0: d.DrawLine(p(0), p(1), p(2), p(3), options); break;
                case 1: d.MoveTo(p(0), p(1)); break;
                case 2: d.DrawLineTo(p(0), p(1), options); break;
                case 3:
                    d.DrawCurve(static_cast<std::int16_t>(c >> 5), p(0), p(1), p(2), p(3), p(4),
                                p(5), options);
                    break;
                case 4:
                    d.DrawPolygon(p(0), p(1), p(2), static_cast<std::int16_t>(n(3)), options);
                    break;
                case 5: {
                    std::vector<dw::PolylineValue> points;
                    for (std::size_t i = 0; i < text.size(); ++i)
                        points.emplace_back(i % 3 ? dw::PolylineValue(p(i))
                                                  : dw::PolylineValue(text.substr(i, 4)));
                    d.DrawPolyline(points, options);
                    break;
                }
                case 6:
                    d.DrawRect(p(0), p(1), p(2), p(3), options,
                               text.size() > 4 ? static_cast<std::uint8_t>(text[4]) : 255, p(5));
                    break;
                case 7: d.DrawEllipse(p(0), p(1), p(2), p(3), options); break;
                case 8:
                    d.DrawArc(p(0), p(1), p(2), p(3), p(4), p(5), (c & 32) != 0,
                              static_cast<std::int16_t>(n(6)), options);
                    break;
                case 9: d.SetAlpha(static_cast<std::int16_t>(n(0) * 3)); break;
                case 10: d.SetBlend(n(0)); break;
                case 11: d.BeginObject(text, c >> 3); break;
                case 12: d.EndObject(); break;
                case 13: d.DrawObject(text); break;
                case 14:
                    d.BeginTiling(text, p(0), p(1), p(2), p(3), p(4), p(5), (c >> 5) % 3);
                    break;
                case 15: d.EndTiling(); break;
                case 16: {
                    const auto bar = text.find('|');
                    d.AddGradient(text, c >> 7, text.substr(0, bar),
                                  bar == std::string::npos ? "Red" : text.substr(bar + 1), p(0),
                                  p(1), p(2), p(3), p(4), p(5), c & 32, c & 64);
                    break;
                }
                case 17:
                    if (c & 32)
                        d.BeginLayer(text, c & 64, c & 128, text.substr(text.size() / 2));
                    else
                        d.BeginConditionalLayer(text, c >> 6);
                    break;
                case 18:
                    if (c & 32)
                        d.EndLayer();
                    else
                        d.EndConditionalLayer();
                    break;
                case 19: d.BeginOnPage(static_cast<std::int32_t>(c >> 5) - 1); break;
                case 20:
                    if (c & 32)
                        d.EndOnPage();
                    else
                        d.BeginPage();
                    break;
            }
        } catch (const platform::RunError&) {
        }
    }
    try {
        d.EndDoc();
    } catch (const platform::RunError&) {
    }
}

}  // namespace fuzzentry
