// Text boxes: 0.1, 1, 3 and 10 MB of text flowed through one box per page until all of it is
// drawn, left, right, centred and justified, by ours (the rest handed back in its own buffer, and
// copied from a const text) and by libHaru's text box (HPDF_Page_TextRect) on the same text and
// box, the three timed back to back in each repetition; and rich text laid out in full and drawn
// as far as the box holds. After the run it prints, for each alignment and size, each side's CPU
// time and the ratios of ours to libHaru's over the triples (median and range), and for each
// alignment how each side's time grows with the length of the text (the exponent of a power law
// fitted over the sizes: 1 is linear).
#include <benchmark/benchmark.h>
#include <hpdf.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "bench/interleaved.h"
#include "pdf/core/docwright.h"

namespace {

// The box, in points from the top-left corner of an A4 page.
constexpr float kLeft = 40, kTop = 40, kWidth = 515, kHeight = 760;
// A page of the box holds about 8.8 KB of the benchmark's text. libHaru's text box takes at most
// 65,535 bytes and its time grows with the length it is handed, so it gets a window just longer
// than a page.
constexpr std::size_t kWindow = 10'000;

constexpr std::int64_t kSizes[] = {100'000, 1'000'000, 3'000'000, 10'000'000};

struct Alignment {
    const char* Name;
    std::int32_t Ours;  // the Align word of DrawTextBox
    HPDF_TextAlignment Haru;
};
constexpr Alignment kAlignments[] = {{"left", 1, HPDF_TALIGN_LEFT},
                                     {"right", 2, HPDF_TALIGN_RIGHT},
                                     {"centre", 4, HPDF_TALIGN_CENTER},
                                     {"justified", 64, HPDF_TALIGN_JUSTIFY}};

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

// The untagged texts, made once for every run of every alignment.
const std::string& PlainText(std::size_t size) {
    static std::map<std::size_t, std::string> texts;
    auto it = texts.find(size);
    if (it == texts.end()) it = texts.emplace(size, Text(size, false)).first;
    return it->second;
}

std::string OutputPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(getpid()) + ".pdf"))
        .string();
}

void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    // Running out of room in a text box is how the flow learns to turn the page.
    if (error == HPDF_PAGE_INSUFFICIENT_SPACE) return;
    std::fprintf(stderr, "libHaru error %04X %u\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
}

// Flows the text through one box per page until all of it is drawn; returns the pages. The
// rest is handed back in its own buffer (moved), or copied by the box that takes a const text.
int DocwrightFlow(const std::string& text, const Alignment& align, const std::string& path,
                  bool moveRest) {
    Docwright d;
    d.BeginDoc(path);
    d.SetFont("Times New Roman", 10);
    d.BeginPage();
    int pages = 1;
    std::string rest = d.DrawTextBox(kLeft, kTop, kWidth, kHeight, text, align.Ours);
    while (!rest.empty()) {
        d.BeginPage();
        ++pages;
        if (moveRest)
            rest = d.DrawTextBox(kLeft, kTop, kWidth, kHeight, std::move(rest), align.Ours);
        else
            rest = d.DrawTextBox(kLeft, kTop, kWidth, kHeight, rest, align.Ours);
    }
    d.EndDoc();
    return pages;
}

// The same with libHaru; returns the pages, or 0 when a window did not fill a page.
int HaruFlow(const std::string& text, const Alignment& align, const std::string& path) {
    HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
    HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
    HPDF_Font font = HPDF_GetFont(pdf, "Times-Roman", nullptr);
    std::size_t at = 0;
    std::string window;
    int pages = 0;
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
                           window.c_str(), align.Haru, &len);
        HPDF_Page_EndText(page);
        HPDF_ResetError(pdf);
        if (len == 0) break;
        if (len + 1 >= window.size() && end < text.size()) {
            pages = 0;
            break;
        }
        at += len;
        while (at < text.size() && text[at] == ' ') ++at;
    }
    HPDF_SaveToFile(pdf, path.c_str());
    HPDF_Free(pdf);
    return pages;
}

double ThreadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration flows the text with ours (rest moved, then rest copied) and with libHaru back
// to back and times each side's CPU, so all see the same load of a shared machine; the reporter
// takes the ratios of every triple.
void BM_TextBoxPair(benchmark::State& state) {
    const std::string& text = PlainText(static_cast<std::size_t>(state.range(0)));
    const Alignment& align = kAlignments[state.range(1)];
    state.SetLabel(align.Name);
    const std::string ourPath = OutputPath("dw-textbox-bench");
    const std::string haruPath = OutputPath("haru-textbox-bench");
    int ourPages = 0, haruPages = 0;
    double seconds[3] = {};  // ours moved, ours copied, libHaru
    // Which side goes first turns round from one iteration to the next, across repetitions too
    // (each has one iteration).
    static int first = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int side = (first + k) % 3;
            const double t0 = ThreadSeconds();
            if (side == 2)
                haruPages = HaruFlow(text, align, haruPath);
            else
                ourPages = DocwrightFlow(text, align, ourPath, side == 0);
            seconds[side] = ThreadSeconds() - t0;
        }
        first = (first + 1) % 3;
        if (haruPages == 0) {
            state.SkipWithError("a libHaru window did not fill a page");
            break;
        }
    }
    // With one iteration a repetition, these are the times of the last (only) triple.
    state.counters["ours_ms"] = seconds[0] * 1e3;
    state.counters["copy_ms"] = seconds[1] * 1e3;
    state.counters["haru_ms"] = seconds[2] * 1e3;
    state.counters["pages"] = ourPages;
    state.counters["haru_pages"] = haruPages;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(ourPath));
    std::filesystem::remove(ourPath);
    std::filesystem::remove(haruPath);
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

void BoxArgs(benchmark::internal::Benchmark* b) {
    for (std::int64_t a = 0; a < static_cast<std::int64_t>(std::size(kAlignments)); ++a)
        for (std::int64_t size : kSizes) b->Args({size, a});
}

BENCHMARK(BM_TextBoxPair)->Apply(BoxArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocwrightTextRich)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

struct Spread {
    double Median = 0, Min = 0, Max = 0;
};

Spread SpreadOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    const double median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {median, v.front(), v.back()};
}

// Prints as the console reporter does and keeps every side's CPU times of every triple.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            if (r.run_name.function_name != "BM_TextBoxPair") continue;
            auto moved = r.counters.find("ours_ms"), copied = r.counters.find("copy_ms"),
                 haru = r.counters.find("haru_ms");
            if (moved == r.counters.end() || copied == r.counters.end() || haru == r.counters.end())
                continue;
            Triples& t = triples_[r.run_name.args];
            t.Moved.push_back(moved->second.value);
            t.Copied.push_back(copied->second.value);
            t.Haru.push_back(haru->second.value);
            t.MovedRatio.push_back(moved->second.value / haru->second.value);
            t.CopiedRatio.push_back(copied->second.value / haru->second.value);
        }
    }

    void PrintRatios() const {
        std::printf(
            "\nText boxes, CPU ms of each side and ours over libHaru's of each triple: median "
            "[min-max]; ours with the rest moved back (rest = DrawTextBox(..., std::move(rest)))"
            " and copied (a const text)\n");
        std::printf("%-10s %5s %23s %23s %23s %19s %19s\n", "align", "MB", "ours moved",
                    "ours copied", "libHaru", "moved/libHaru", "copied/libHaru");
        for (std::size_t a = 0; a < std::size(kAlignments); ++a) {
            std::vector<std::pair<double, double>> moved, copied, haru;  // (size, median)
            for (std::int64_t size : kSizes) {
                auto it = triples_.find(std::to_string(size) + "/" + std::to_string(a));
                if (it == triples_.end()) continue;
                const Triples& t = it->second;
                const Spread sm = SpreadOf(t.Moved), sc = SpreadOf(t.Copied), sh = SpreadOf(t.Haru),
                             rm = SpreadOf(t.MovedRatio), rc = SpreadOf(t.CopiedRatio);
                std::printf("%-10s %5.1f", kAlignments[a].Name, static_cast<double>(size) / 1e6);
                for (const Spread* ms : {&sm, &sc, &sh})
                    std::printf(" %6.1f [%6.1f-%6.1f]", ms->Median, ms->Min, ms->Max);
                for (const Spread* r : {&rm, &rc})
                    std::printf(" %5.3f [%5.3f-%5.3f]", r->Median, r->Min, r->Max);
                std::printf("\n");
                moved.emplace_back(static_cast<double>(size), sm.Median);
                copied.emplace_back(static_cast<double>(size), sc.Median);
                haru.emplace_back(static_cast<double>(size), sh.Median);
            }
            if (moved.size() >= 2)
                std::printf(
                    "%-10s growth exponent over the sizes: ours moved %.2f, ours copied %.2f, "
                    "libHaru %.2f\n",
                    kAlignments[a].Name, Exponent(moved), Exponent(copied), Exponent(haru));
        }
    }

  private:
    struct Triples {
        std::vector<double> Moved, Copied, Haru, MovedRatio, CopiedRatio;
    };

    // The slope of log time over log size, fitted by least squares.
    static double Exponent(const std::vector<std::pair<double, double>>& points) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto& [size, time] : points) {
            const double x = std::log(size), y = std::log(time);
            sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double n = static_cast<double>(points.size());
        return (n * sxy - sx * sy) / (n * sxx - sx * sx);
    }

    std::map<std::string, Triples> triples_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitialiseInterleaved(argc, argv, 9)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
