// Text boxes: 100 KB and 1 MB of text flowed through one box per page until all of it is drawn,
// against libHaru's text box (HPDF_Page_TextRect) on the same text and box in the same run; and
// rich text on the same sizes, laid out in full and drawn as far as the box holds.
// Compare the 1 MB and 100 KB times of each: the work follows the length of the text.
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "pdf/core/docwright.h"

namespace {

// The box, in points from the top-left corner of an A4 page.
constexpr float kLeft = 40, kTop = 40, kWidth = 515, kHeight = 760;
// A page of the box holds about 8.8 KB of the benchmark's text. libHaru's text box takes at most
// 65,535 bytes and its time grows with the length it is handed, so it gets a window just longer
// than a page.
constexpr std::size_t kWindow = 10'000;

// Words of varied length in one long paragraph, of about `size` bytes.
std::string Text(std::size_t size, bool tagged) {
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor",
                                        "incididunt", "ut", "labore", "et", "dolore", "magna"};
    std::string t;
    t.reserve(size + 32);
    unsigned n = 0;
    while (t.size() < size) {
        const char* w = words[(n * 7 + n / 5) % (sizeof words / sizeof *words)];
        if (tagged && n % 11 == 3)
            t.append("<b>").append(w).append("</b>");
        else if (tagged && n % 13 == 5)
            t.append("<i>").append(w).append(" <b>").append(w).append("</b></i>");
        else
            t.append(w);
        t += ' ';
        ++n;
    }
    return t;
}

std::string OutputPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(getpid()) + ".pdf"))
        .string();
}

void BM_DocwrightTextBoxes(benchmark::State& state) {
    const std::string text = Text(static_cast<std::size_t>(state.range(0)), false);
    const std::string path = OutputPath("dw-textbox-bench");
    int pages = 0;
    for (auto _ : state) {
        Docwright d;
        d.BeginDoc(path);
        d.SetFont("Times New Roman", 10);
        std::string rest = text;
        pages = 0;
        while (!rest.empty()) {
            d.BeginPage();
            ++pages;
            rest = d.DrawTextBox(kLeft, kTop, kWidth, kHeight, rest);
        }
        d.EndDoc();
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    // Running out of room in a text box is how the flow learns to turn the page.
    if (error == HPDF_PAGE_INSUFFICIENT_SPACE) return;
    std::fprintf(stderr, "libHaru error %04X %u\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
}

void BM_LibHaruTextRect(benchmark::State& state) {
    const std::string text = Text(static_cast<std::size_t>(state.range(0)), false);
    const std::string path = OutputPath("haru-textbox-bench");
    int pages = 0;
    for (auto _ : state) {
        HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
        HPDF_Font font = HPDF_GetFont(pdf, "Times-Roman", nullptr);
        std::size_t at = 0;
        std::string window;
        pages = 0;
        while (at < text.size()) {
            HPDF_Page page = HPDF_AddPage(pdf);
            ++pages;
            HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
            const float height = HPDF_Page_GetHeight(page);
            HPDF_Page_SetFontAndSize(page, font, 10);
            HPDF_Page_BeginText(page);
            // The window is cut after a blank, so the page is filled as from the whole text.
            std::size_t end = std::min(text.size(), at + kWindow);
            if (end < text.size()) end = text.rfind(' ', end) + 1;
            window.assign(text, at, end - at);
            HPDF_UINT len = 0;
            HPDF_Page_TextRect(page, kLeft, height - kTop, kLeft + kWidth, height - kTop - kHeight,
                               window.c_str(), HPDF_TALIGN_LEFT, &len);
            HPDF_Page_EndText(page);
            HPDF_ResetError(pdf);
            if (len == 0) break;
            if (len + 1 >= window.size() && end < text.size()) {
                state.SkipWithError("the window did not fill a page");
                break;
            }
            at += len;
            while (at < text.size() && text[at] == ' ') ++at;
        }
        HPDF_SaveToFile(pdf, path.c_str());
        HPDF_Free(pdf);
    }
    state.counters["pages"] = pages;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

void BM_DocwrightTextRich(benchmark::State& state) {
    const std::string text = Text(static_cast<std::size_t>(state.range(0)), true);
    const std::string path = OutputPath("dw-rich-bench");
    for (auto _ : state) {
        Docwright d;
        d.BeginDoc(path);
        d.SetTextTag("b", "", 0, 1);
        d.SetTextTag("i", "", 0, 2, 0, "Navy");
        d.SetFont("Times New Roman", 10);
        d.BeginPage();
        d.DrawTextRich(kLeft, kTop, kWidth, kHeight, text);
        d.EndDoc();
    }
    std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_DocwrightTextBoxes)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibHaruTextRect)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocwrightTextRich)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
