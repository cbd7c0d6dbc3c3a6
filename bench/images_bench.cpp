// 1,000 JPEG and 1,000 PNG files placed one per page, with ours and with libHaru
// (HPDF_LoadJpegImageFromFile, HPDF_LoadPngImageFromFile) in the same run; the ratios are
// printed at the end (above 1: the peer takes longer).
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"

namespace {

namespace fs = std::filesystem;

constexpr int kImages = 1000;

// kImages copies of a fixture under distinct names, so that every file is read.
struct Files {
    fs::path dir = fs::temp_directory_path() / ("dw_images_bench_" + std::to_string(getpid()));
    std::vector<std::string> jpeg, png;
    Files() {
        fs::create_directories(dir);
        const fs::path fixtures = fs::path(QORM_SOURCE_DIR) / "tests/fixtures/images";
        for (int i = 0; i < kImages; ++i) {
            jpeg.push_back((dir / ("photo" + std::to_string(i) + ".jpg")).string());
            png.push_back((dir / ("chart" + std::to_string(i) + ".png")).string());
            fs::copy_file(fixtures / "rgb.jpg", jpeg.back());
            fs::copy_file(fixtures / "palette8.png", png.back());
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
void BM_HaruJpeg(benchmark::State& s) {
    for (auto _ : s) Haru(TheFiles().jpeg, true);
}
void BM_OursPng(benchmark::State& s) {
    for (auto _ : s) Ours(TheFiles().png);
}
void BM_HaruPng(benchmark::State& s) {
    for (auto _ : s) Haru(TheFiles().png, false);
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
    std::printf("1,000 JPEG: ours %.1f ms, libHaru %.1f ms, ratio %.2f\n", oj * 1e3, hj * 1e3,
                hj / oj);
    std::printf("1,000 PNG: ours %.1f ms, libHaru %.1f ms, ratio %.2f\n", op * 1e3, hp * 1e3,
                hp / op);
}

}  // namespace

BENCHMARK(BM_OursJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaruJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaruPng)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
