// Vector graphics: 1,000 pages of 200 lines, 100 rectangles and 50 circles each, stroked one by
// one, written without compression by us and by libHaru, and by Cairo's PDF surface (which always
// compresses its content streams), in the same run. Prints the time ratios and the heap held per
// page while the document is being written (malloc's in-use bytes at the last page, less those
// at the start, over the page count).
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <hpdf.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"

namespace {

// Pages are drawn the same for all three writers, so the per-page heap figure divides by this
// count.
constexpr int kPages = 1000;
// Shapes are given from the top; libHaru's origin is the bottom-left corner, so its calls subtract
// y from this height, while Cairo takes the top-left coordinates as they are.
constexpr float kPageHeight = 842;

struct Shapes {
    struct Line {
        float x1, y1, x2, y2;
    };
    struct Rect {
        float x, y, w, h;
    };
    struct Circle {
        float x, y, r;
    };
    std::vector<Line> lines;
    std::vector<Rect> rects;
    std::vector<Circle> circles;
};

// One page's shapes, points from the top-left corner, with fractional coordinates.
const Shapes& PageShapes() {
    // Built once on first call and shared by every benchmark, so all writers stroke identical
    // coordinates and building them is left out of the timing.
    static const Shapes shapes = [] {
        Shapes s;
        for (int i = 0; i < 200; ++i) {
            // The last line, i = 199, sits at y = 816.5 and ends at 818, inside the 842-point
            // page.
            const float y = 20.5f + static_cast<float>(i) * 4.0f;
            s.lines.push_back({20.25f + static_cast<float>(i % 7) * 3.5f, y,
                               300.75f + static_cast<float>(i % 11) * 2.25f, y + 1.5f});
        }
        for (int i = 0; i < 100; ++i)
            s.rects.push_back({320.5f + static_cast<float>(i % 10) * 25.0f,
                               20.25f + static_cast<float>(i / 10) * 40.0f, 20.5f, 30.75f});
        for (int i = 0; i < 50; ++i)
            s.circles.push_back({330.0f + static_cast<float>(i % 10) * 25.0f,
                                 440.5f + static_cast<float>(i / 10) * 60.0f,
                                 8.25f + static_cast<float>(i % 3)});
        return s;
    }();
    return shapes;
}

std::string OutputPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(getpid()) + ".pdf"))
        .string();
}

// uordblks is the bytes malloc has handed out and not yet freed, so differences of it show the
// heap a writer holds.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Heap held per page at the last page, by benchmark name.
std::map<std::string, double>& HeapPerPage() {
    static std::map<std::string, double> m;
    return m;
}

// Only the last iteration's heap figure and file reach the counters and the table Finalize prints;
// the file is removed afterwards, so each benchmark leaves nothing behind.
void Finish(benchmark::State& state, const char* name, const std::string& path,
            double heapPerPage) {
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["heap_per_page"] = heapPerPage;
    HeapPerPage()[name] = heapPerPage;
    std::filesystem::remove(path);
}

void BM_Docwright(benchmark::State& state) {
    const Shapes& s = PageShapes();
    const std::string path = OutputPath("dw-graphics-bench");
    double heap = 0;
    for (auto _ : state) {
        const std::size_t start = HeapInUse();
        // A new writer in every iteration, so no iteration starts with state from the one before.
        Docwright d;
        d.BeginDoc(path);
        for (int p = 0; p < kPages; ++p) {
            d.BeginPage();
            for (const auto& l : s.lines) d.DrawLine(l.x1, l.y1, l.x2, l.y2);
            for (const auto& r : s.rects) d.DrawRect(r.x, r.y, r.w, r.h);
            for (const auto& c : s.circles) d.DrawCircle(c.x, c.y, c.r);
        }
        // Taken before EndDoc, so it counts what the writer holds for all 1,000 pages before they
        // are written out: 5,000,000 bytes more than at the start gives 5,000 per page.
        heap = static_cast<double>(HeapInUse() - start) / kPages;
        d.EndDoc();
    }
    Finish(state, "ours", path, heap);
}

void HaruError(HPDF_STATUS error, HPDF_STATUS detail, void*) {
    std::fprintf(stderr, "libHaru error %04X %u\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
}

void BM_LibHaru(benchmark::State& state) {
    const Shapes& s = PageShapes();
    const std::string path = OutputPath("haru-graphics-bench");
    double heap = 0;
    for (auto _ : state) {
        const std::size_t start = HeapInUse();
        HPDF_Doc pdf = HPDF_New(HaruError, nullptr);
        HPDF_SetCompressionMode(pdf, HPDF_COMP_NONE);
        for (int p = 0; p < kPages; ++p) {
            HPDF_Page page = HPDF_AddPage(pdf);
            HPDF_Page_SetSize(page, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
            for (const auto& l : s.lines) {
                // Flipped into libHaru's bottom-up space: y1 = 20.5 becomes 821.5.
                HPDF_Page_MoveTo(page, l.x1, kPageHeight - l.y1);
                HPDF_Page_LineTo(page, l.x2, kPageHeight - l.y2);
                HPDF_Page_Stroke(page);
            }
            for (const auto& r : s.rects) {
                // libHaru's rectangle starts at its lower-left corner, hence the extra h: y =
                // 20.25 and h = 30.75 give 842 - 20.25 - 30.75 = 791.
                HPDF_Page_Rectangle(page, r.x, kPageHeight - r.y - r.h, r.w, r.h);
                HPDF_Page_Stroke(page);
            }
            for (const auto& c : s.circles) {
                HPDF_Page_Circle(page, c.x, kPageHeight - c.y, c.r);
                HPDF_Page_Stroke(page);
            }
        }
        heap = static_cast<double>(HeapInUse() - start) / kPages;
        HPDF_SaveToFile(pdf, path.c_str());
        HPDF_Free(pdf);
    }
    Finish(state, "libHaru", path, heap);
}

void BM_Cairo(benchmark::State& state) {
    const Shapes& s = PageShapes();
    const std::string path = OutputPath("cairo-graphics-bench");
    double heap = 0;
    for (auto _ : state) {
        const std::size_t start = HeapInUse();
        // 596 by 842 points, about A4, matching the size given to libHaru.
        cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 596, kPageHeight);
        cairo_t* cr = cairo_create(surface);
        for (int p = 0; p < kPages; ++p) {
            for (const auto& l : s.lines) {
                cairo_move_to(cr, l.x1, l.y1);
                cairo_line_to(cr, l.x2, l.y2);
                cairo_stroke(cr);
            }
            for (const auto& r : s.rects) {
                cairo_rectangle(cr, r.x, r.y, r.w, r.h);
                cairo_stroke(cr);
            }
            for (const auto& c : s.circles) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, c.x, c.y, c.r, 0, 2 * M_PI);
                cairo_stroke(cr);
            }
            cairo_show_page(cr);
        }
        // Read before the surface is finished, like the other two, so the figure is heap held
        // during writing, not after.
        heap = static_cast<double>(HeapInUse() - start) / kPages;
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }
    Finish(state, "Cairo", path, heap);
}

// Prints the usual table, then each peer's time over ours.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Only plain iteration runs are kept; aggregates are skipped, and a later run with the same
    // name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The name Google Benchmark gives BM_Docwright under MinTime(2); if it changes, this
        // lookup fails and neither ratios nor heap lines are printed.
        const auto ours = times_.find("BM_Docwright/min_time:2.000");
        if (ours == times_.end()) return;
        for (const auto& [name, t] : times_) {
            if (name == ours->first) continue;
            // Peer time over ours, both wall and CPU: 2.00x means the peer took twice as long.
            std::printf("%-32s wall %.2fx  cpu %.2fx ours\n", name.c_str(),
                        t.first / ours->second.first, t.second / ours->second.second);
        }
        for (const auto& [name, heap] : HeapPerPage())
            std::printf("%-32s heap held per page %.0f bytes\n", name.c_str(), heap);
    }

  private:
    // Adjusted real and CPU time per benchmark name, in the unit the run reports.
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

// The MinTime of 2 seconds produces the "min_time:2.000" suffix that Finalize looks for.
BENCHMARK(BM_Docwright)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_LibHaru)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Cairo)->Unit(benchmark::kMillisecond)->MinTime(2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
