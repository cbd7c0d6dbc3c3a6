// Text output: 1,000 pages of 300 short texts each, written without compression, against
// libHaru drawing the same texts at the same places in the same run.
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"

namespace {

// Times two PDF writers as each produces a 1,000-page document of short placed strings, and
// records the size of the file each one writes. Both benchmarks share one lazily built table of
// texts and a temporary path that is unique per process. Each timed iteration creates, fills,
// saves and releases a whole document. The file left by the last iteration is measured and then
// deleted.
constexpr int kPages = 1000;
constexpr int kTextsPerPage = 300;

struct Placed {
    float x, y;
    std::string text;
};

// 300 short texts in 30 rows of 10 columns, points from the top-left corner.
const std::vector<Placed>& Texts() {
    static const std::vector<Placed> texts = [] {
        std::vector<Placed> t;
        for (int i = 0; i < kTextsPerPage; ++i) {
            char buf[32];
            // Each string is built from its index: i=12 gives "V012 444,12", and i=30 gives "V030
            // 110,30" because 30*37 wraps at 1000.
            std::snprintf(buf, sizeof buf, "V%03d %d,%02d", i, i * 37 % 1000, i % 100);
            // The x and y positions follow i: i=12 lands at (132, 66), and the last text, i=299,
            // lands at (524, 794).
            t.push_back({20.0f + static_cast<float>(i % 10) * 56, 40.0f + static_cast<float>(i / 10) * 26, buf});
        }
        return t;
    }();
    return texts;
}

// Adding the process id keeps two concurrent runs from writing the same file.
std::string OutputPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(getpid()) + ".pdf"))
        .string();
}

void BM_DocwrightText(benchmark::State& state) {
    const auto& texts = Texts();
    const std::string path = OutputPath("dw-text-bench");
    for (auto _ : state) {
        Docwright d;
        d.BeginDoc(path);
        d.SetFont("CourierNew", 9);
        for (int p = 0; p < kPages; ++p) {
            d.BeginPage();
            for (const auto& t : texts) d.DrawText(t.x, t.y, t.text);
        }
        d.EndDoc();
    }
    // The size is read after the loop, so it comes from the last iteration's file.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

// The handler only reports the error code and its detail; it does not stop the run.
void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    std::fprintf(stderr, "libHaru error %04X %u\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
}

void BM_LibHaruText(benchmark::State& state) {
    const auto& texts = Texts();
    const std::string path = OutputPath("haru-text-bench");
    for (auto _ : state) {
        HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
        HPDF_Font font = HPDF_GetFont(pdf, "Courier-Bold", nullptr);
        for (int p = 0; p < kPages; ++p) {
            HPDF_Page page = HPDF_AddPage(pdf);
            HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
            // libHaru measures y from the bottom edge, so y is flipped against the page height
            // below.
            const float height = HPDF_Page_GetHeight(page);
            HPDF_Page_SetFontAndSize(page, font, 9);
            for (const auto& t : texts) {
                // Each string is written inside its own text object.
                HPDF_Page_BeginText(page);
                HPDF_Page_TextOut(page, t.x, height - t.y, t.text.c_str());
                HPDF_Page_EndText(page);
            }
        }
        HPDF_SaveToFile(pdf, path.c_str());
        HPDF_Free(pdf);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

}  // namespace

// Each benchmark keeps running for at least two seconds.
BENCHMARK(BM_DocwrightText)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibHaruText)->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
