// 1,000 JPEG and 1,000 PNG files placed one per page, with ours and with libHaru
// (HPDF_LoadJpegImageFromFile, HPDF_LoadPngImageFromFile) in the same run; the ratios are
// printed at the end (above 1: the peer takes longer). The PNG files are a small palette
// picture and a chart of 600 x 400 RGB pixels that compresses well, whose rows (720 KB) cost
// more to check than their data cost to read. The JPEG files are also drawn by drive path, the
// data folder in capitals as the desktop keeps it ("C:\SOCIETÀ\LOGHI\photo1.jpg" for the
// folder "Società/Loghi"), and with the whole name in capitals, which reads the folder of 1,000
// files for every image.
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/docwright.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImages = 1000;

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    const std::string body = type + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Be32(static_cast<std::uint32_t>(data.size())) + body +
           Be32(static_cast<std::uint32_t>(crc));
}

// A bar chart of 600 x 400 RGB pixels: flat bars on white with a grid, as reports draw them.
std::string ChartPng() {
    constexpr std::uint32_t w = 600, h = 400;
    static const unsigned char kBars[][3] = {{31, 119, 180}, {255, 127, 14}, {44, 160, 44},
                                             {214, 39, 40},  {148, 103, 189}};
    std::string rows;
    for (std::uint32_t y = 0; y < h; ++y) {
        rows += '\0';
        for (std::uint32_t x = 0; x < w; ++x) {
            const unsigned char* c = nullptr;
            const std::uint32_t bar = x / 100, top = 60 + bar * 57 % 250;
            if (x % 100 >= 20 && x % 100 < 80 && y >= top) c = kBars[bar % 5];
            const unsigned char grey = y % 50 == 0 ? 200 : 255;
            for (int k = 0; k < 3; ++k) rows += static_cast<char>(c ? c[k] : grey);
        }
    }
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size,
              reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 6);
    z.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           Chunk("IHDR", Be32(w) + Be32(h) + std::string("\x08\x02\0\0\0", 5)) +
           Chunk("IDAT", z) + Chunk("IEND", "");
}

// kImages copies of a fixture under distinct names, so that every file is read.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("dw_images_bench_" + std::to_string(getpid()));
    std::vector<std::string> jpeg, png, rgbPng, jpegByDrive, jpegInCapitals;
    Files() {
        const fs::path loghi = dir / "drives" / "c" / "Societ\xC3\xA0" / "Loghi";
        fs::create_directories(loghi);
        setenv("QORM_DRIVES", (dir / "drives").c_str(), 1);
        platform::Settings::Reload();
        const fs::path fixtures = fs::path(QORM_SOURCE_DIR) / "tests/fixtures/images";
        const std::string chart = ChartPng();
        for (int i = 0; i < kImages; ++i) {
            jpeg.push_back((dir / ("photo" + std::to_string(i) + ".jpg")).string());
            png.push_back((dir / ("chart" + std::to_string(i) + ".png")).string());
            rgbPng.push_back((dir / ("bars" + std::to_string(i) + ".png")).string());
            fs::copy_file(fixtures / "rgb.jpg", jpeg.back());
            const std::string name = "photo" + std::to_string(i);
            fs::create_hard_link(jpeg.back(), loghi / (name + ".jpg"));
            jpegByDrive.push_back("C:\\SOCIET\xC0\\LOGHI\\" + name + ".jpg");
            jpegInCapitals.push_back("C:\\SOCIET\xC0\\LOGHI\\PHOTO" + std::to_string(i) + ".JPG");
            fs::copy_file(fixtures / "palette8.png", png.back());
            std::ofstream(rgbPng.back(), std::ios::binary) << chart;
        }
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void Ours(const std::vector<std::string>& files) {
    const std::string out = (TheFiles().dir / "ours.pdf").string();
    Docwright d;
    d.BeginDoc(out);
    for (const std::string& f : files) {
        d.BeginPage();
        d.DrawImage(f, 50, 50);
        d.EndPage();
    }
    d.EndDoc();
}

void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    std::fprintf(stderr, "libHaru error %04X (%u)\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
}

void Haru(const std::vector<std::string>& files, bool jpeg) {
    const std::string out = (TheFiles().dir / "haru.pdf").string();
    HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
    for (const std::string& f : files) {
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Image img = jpeg ? HPDF_LoadJpegImageFromFile(pdf, f.c_str())
                              : HPDF_LoadPngImageFromFile(pdf, f.c_str());
        HPDF_Page_DrawImage(page, img, 50, 50, HPDF_Image_GetWidth(img),
                            HPDF_Image_GetHeight(img));
    }
    HPDF_SaveToFile(pdf, out.c_str());
    HPDF_Free(pdf);
}

void BM_OursJpeg(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().jpeg);
}
void BM_OursJpegByDrive(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().jpegByDrive);
}
void BM_OursJpegInCapitals(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().jpegInCapitals);
}
void BM_HaruJpeg(benchmark::State& s) {
    for (auto _ : s) Haru(TheFiles().jpeg, true);
}
void BM_OursPng(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().png);
}
void BM_HaruPng(benchmark::State& s) {
    for (auto _ : s) Haru(TheFiles().png, false);
}
void BM_OursRgbPng(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().rgbPng);
}
void BM_HaruRgbPng(benchmark::State& s) {
    for (auto _ : s) Haru(TheFiles().rgbPng, false);
}

// Seconds per run, the best of a few runs taken in turn with the peer's.
double Best(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    return best;
}

void PrintRatios() {
    const double oj = Best([] { Ours(TheFiles().jpeg); });
    const double hj = Best([] { Haru(TheFiles().jpeg, true); });
    const double op = Best([] { Ours(TheFiles().png); });
    const double hp = Best([] { Haru(TheFiles().png, false); });
    const double orgb = Best([] { Ours(TheFiles().rgbPng); });
    const double hrgb = Best([] { Haru(TheFiles().rgbPng, false); });
    std::printf("1,000 JPEG: ours %.1f ms, libHaru %.1f ms, ratio %.2f\n", oj * 1e3, hj * 1e3,
                hj / oj);
    std::printf("1,000 PNG: ours %.1f ms, libHaru %.1f ms, ratio %.2f\n", op * 1e3, hp * 1e3,
                hp / op);
    std::printf("1,000 RGB PNG: ours %.1f ms, libHaru %.1f ms, ratio %.2f\n", orgb * 1e3,
                hrgb * 1e3, hrgb / orgb);
    const double od = Best([] { Ours(TheFiles().jpegByDrive); });
    const double oc = Best([] { Ours(TheFiles().jpegInCapitals); });
    std::printf(
        "1,000 JPEG by drive path: %.1f ms (%.2f of the local path), all in capitals "
        "%.1f ms (%.2f)\n",
        od * 1e3, od / oj, oc * 1e3, oc / oj);
}

}  // namespace

BENCHMARK(BM_OursJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJpegByDrive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursJpegInCapitals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaruJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaruPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursRgbPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaruRgbPng)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A filter asks for some of the cases alone: the ratios, which run every case, are left out.
    bool filtered = false;
    for (int i = 1; i < argc; ++i)
        filtered = filtered || std::string_view(argv[i]).starts_with("--benchmark_filter=");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!filtered) PrintRatios();
    return 0;
}
