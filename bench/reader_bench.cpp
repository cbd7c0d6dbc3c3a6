// Reader speed: Inflate against zlib's uncompress and libdeflate on the same streams, and GetInfo
// as a whole process beside pdfinfo on page trees of four shapes, a made manual and the installed
// manuals, counting and reading every page, in CPU time. The last lines print the ratios,
// measured in interleaved rounds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/doc_pdf_streams.h"
#include "pdf/core/docwright.h"
#include "pdf/reader/inflate.h"
#include "tests/support/heap_peak.h"
#include "tests/support/resident_peak.h"

namespace {

namespace fs = std::filesystem;

// Page content as the printers draw it: text placed at varying positions, rules and numbers.
std::string PageContent(std::size_t size, std::mt19937& rng) {
    static const char* kTexts[] = {"ROSSI MARIO", "Imponibile INPS", "Retribuzione lorda",
                                   "Trattenute",  "Netto in busta",  "Matricola"};
    std::string s;
    char line[160];
    while (s.size() < size) {
        const unsigned x = rng() % 5000, y = rng() % 7600;
        switch (rng() % 4) {
            case 0:
            case 1:
                std::snprintf(line, sizeof line, "BT /F%u %u Tf %u.%u %u.%u Td (%s) Tj ET\n",
                              static_cast<unsigned>(rng() % 3 + 1),
                              static_cast<unsigned>(rng() % 4 + 8), x / 10, x % 10, y / 10, y % 10,
                              kTexts[rng() % 6]);
                break;
            case 2:
                std::snprintf(line, sizeof line, "BT /F1 9 Tf %u %u Td (%u,%02u) Tj ET\n", x, y,
                              static_cast<unsigned>(rng() % 100000),
                              static_cast<unsigned>(rng() % 100));
                break;
            default:
                std::snprintf(line, sizeof line, "0.5 w %u %u m %u %u l S\n", x, y,
                              static_cast<unsigned>(x + rng() % 200), y);
        }
        s += line;
    }
    return s;
}

std::string Compress(const std::string& plain, int level) {
    std::string z(compressBound(plain.size()), '\0');
    uLongf len = z.size();
    compress2(reinterpret_cast<Bytef*>(z.data()), &len,
              reinterpret_cast<const Bytef*>(plain.data()), plain.size(), level);
    z.resize(len);
    return z;
}

// zlib's decoding of the zlib stream at the start of `data`: true when it reaches the stream's
// end; `used` tells how many bytes the stream took.
bool ZlibDecode(std::string_view data, std::string& out, std::size_t& used) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    used = static_cast<std::size_t>(z.total_in);
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// What a real stream holds, as its dictionary tells.
enum class Holds { Other, ObjectStream, Font };

// Every Flate stream of the PDF files that documentation packages install under /usr/share/doc
// (the setup installs a few, and the R manuals, a 2,415-page reference among them): page
// content, fonts, images and object streams as real producers write them. A stream is kept when
// zlib decodes it to its end.
void RealStreams(std::vector<std::string>& zlib, std::vector<std::string>& plain,
                 std::vector<Holds>& holds) {
    bench::ForEachDocPdfStream(
        [&](std::string_view body, std::string_view dictionary) {
            std::string out;
            std::size_t used = 0;
            if (ZlibDecode(body, out, used)) {
                zlib.emplace_back(body.substr(0, used));
                plain.push_back(std::move(out));
                holds.push_back(
                    dictionary.find("/ObjStm") != std::string_view::npos    ? Holds::ObjectStream
                    : dictionary.find("/Length1") != std::string_view::npos ? Holds::Font
                                                                            : Holds::Other);
            }
        },
        true);
    if (zlib.empty()) {
        std::fprintf(stderr, "no PDF files under /usr/share/doc: run scripts/setup.sh\n");
        std::exit(1);
    }
}

// The cap the reader gives a stream of this size.
std::size_t ReaderCap(std::size_t packed) {
    return std::min(std::size_t{256} << 20, packed * 1032 + 1024);
}

// Samples: 0 page-content text (4 MB), 1 bytes of a grey image with gradients (4 MB), 2 a
// thousand page content streams of 1 to 12 KB, 3 a 10 MB stream of text with a tenth of noise,
// 5 a thousand page streams of 3.3 KB, 6 the rows of a scanned page (8.7 MB), 7 a megabyte of
// noise followed by a 6 MB run. Kind 4, the real streams, is read compressed.
std::vector<std::string> Sample(int kind) {
    std::mt19937 rng(11);
    std::vector<std::string> v;
    if (kind == 5) {
        for (int i = 0; i < 1000; ++i) v.push_back(PageContent(3300, rng));
    } else if (kind == 0) {
        std::string s;
        while (s.size() < (4u << 20)) {
            s += "BT /F1 " + std::to_string(8 + rng() % 6) + " Tf " + std::to_string(rng() % 600) +
                 " " + std::to_string(rng() % 800) + " Td (Dipendente " +
                 std::to_string(rng() % 100000) + " netto EUR " + std::to_string(rng() % 5000) +
                 ",00) Tj ET\n";
        }
        v.push_back(s);
    } else if (kind == 1) {
        std::string s(4u << 20, '\0');
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char>((i % 1024) / 4 + (rng() % 8));
        v.push_back(s);
    } else if (kind == 6) {
        // 2,480 x 3,508 grey rows with a filter byte each, white but for a mark now and then.
        std::string s;
        for (int row = 0; row < 3508; ++row) {
            std::string r(2481, '\xFF');
            r[0] = 0;
            if (rng() % 40 == 0)
                for (unsigned x = rng() % 2000, k = 0; k < 60; ++k) r[1 + x + k] = 0;
            s += r;
        }
        v.push_back(s);
    } else if (kind == 7) {
        std::string s(std::size_t{1} << 20, '\0');
        for (auto& c : s) c = static_cast<char>(rng());
        v.push_back(s + std::string(std::size_t{6} << 20, 'a'));
    } else if (kind == 2) {
        for (int i = 0; i < 1000; ++i) v.push_back(PageContent(1000 + rng() % 11000, rng));
    } else {
        std::string s = PageContent(10u << 20, rng);
        s.resize(10u << 20);
        for (std::size_t i = 0; i < s.size(); i += 4096)
            if (rng() % 10 == 0)
                for (std::size_t k = i; k < i + 4096 && k < s.size(); ++k)
                    s[k] = static_cast<char>(rng());
        v.push_back(s);
    }
    return v;
}

struct Packed {
    std::vector<std::string> plain, zlib;
    std::size_t bytes = 0;
    std::vector<Holds> holds;  // of the real streams
};

const Packed& Stream(int kind, int level) {
    static std::map<std::pair<int, int>, Packed> cache;
    auto& p = cache[{kind, level}];
    if (p.plain.empty()) {
        if (kind == 4) {
            RealStreams(p.zlib, p.plain, p.holds);
        } else {
            p.plain = Sample(kind);
            for (const auto& s : p.plain) p.zlib.push_back(Compress(s, level));
        }
        // Every stream must come out as zlib decodes it, or the timings compare nothing.
        for (std::size_t i = 0; i < p.plain.size(); ++i) {
            p.bytes += p.plain[i].size();
            if (dw::InflateZlibOrThrow(p.zlib[i], ReaderCap(p.zlib[i].size())) != p.plain[i]) {
                std::fprintf(stderr, "stream %zu of sample %d decodes differently from zlib\n", i,
                             kind);
                std::exit(1);
            }
        }
    }
    return p;
}

void InflateOurs(const Packed& p) {
    for (const auto& z : p.zlib) {
        const dw::ByteBuffer out = dw::InflateZlibOrThrow(z, ReaderCap(z.size()));
        benchmark::DoNotOptimize(out.data());
    }
}

// Ours told the decoded size, as the PNG reader is told an image's rows (and libdeflate always
// is here).
void InflateOursKnownSize(const Packed& p) {
    for (std::size_t i = 0; i < p.zlib.size(); ++i) {
        std::string out;
        const std::string_view z(p.zlib[i]);
        if (dw::Inflate(z.substr(2), out, ReaderCap(z.size()), p.plain[i].size()) !=
            dw::InflateStatus::Ok)
            std::abort();
        benchmark::DoNotOptimize(out.data());
    }
}

void InflateZlib(const Packed& p) {
    for (std::size_t i = 0; i < p.zlib.size(); ++i) {
        // uncompress needs its output buffer up front; sizing it is part of the work.
        std::string out(p.plain[i].size(), '\0');
        uLongf len = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(p.zlib[i].data()), p.zlib[i].size());
        benchmark::DoNotOptimize(out.data());
    }
}

// libdeflate is told the exact size and writes into fresh storage that is not zeroed. It
// decodes the raw Deflate data between the zlib header and the check value, as ours does: its
// zlib entry would also compute the Adler-32 of the output, which ours never reads, and on
// streams that shrink thirty times and more that sum costs about as much as the decoding.
void InflateLibdeflate(const Packed& p) {
    static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (std::size_t i = 0; i < p.zlib.size(); ++i) {
        const std::size_t size = p.plain[i].size();
        auto out = std::make_unique_for_overwrite<char[]>(size);
        std::size_t got = 0;
        const std::string_view raw = std::string_view(p.zlib[i]).substr(2, p.zlib[i].size() - 6);
        if (libdeflate_deflate_decompress(d, raw.data(), raw.size(), out.get(), size, &got) !=
                LIBDEFLATE_SUCCESS ||
            got != size)
            std::abort();
        benchmark::DoNotOptimize(out.get());
    }
}

template <void (*F)(const Packed&)>
void BM_Inflate(benchmark::State& state) {
    const Packed& p = Stream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) F(p);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.bytes));
}

// Arguments: sample kind, zlib level.
#define INFLATE_ARGS   \
    ->Args({0, 1})     \
        ->Args({0, 6}) \
        ->Args({0, 9}) \
        ->Args({1, 6}) \
        ->Args({2, 6}) \
        ->Args({3, 6}) \
        ->Args({4, 6}) \
        ->Args({5, 6}) \
        ->Args({6, 6}) \
        ->Args({7, 6}) \
        ->Unit(benchmark::kMillisecond)
BENCHMARK_TEMPLATE(BM_Inflate, InflateOurs) INFLATE_ARGS;
BENCHMARK_TEMPLATE(BM_Inflate, InflateZlib) INFLATE_ARGS;
BENCHMARK_TEMPLATE(BM_Inflate, InflateLibdeflate) INFLATE_ARGS;

fs::path BenchDir() {
    static const fs::path dir =
        fs::temp_directory_path() / ("dw-reader-bench-" + std::to_string(::getpid()));
    return dir;
}

// Writes objects 1 to n (bodies[n], bodies[0] unused) with a classic table; object 1 is the
// catalogue, and the last the document information when `info` is set.
void WriteFile(const std::vector<std::string>& bodies, const fs::path& path, bool info) {
    std::string b = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> at(bodies.size());
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        at[n] = b.size();
        b += std::to_string(n) + " 0 obj\n" + bodies[n] + "\nendobj\n";
    }
    const std::size_t xref = b.size();
    b += "xref\n0 " + std::to_string(bodies.size()) + "\n0000000000 65535 f\r\n";
    char line[32];
    for (std::size_t n = 1; n < bodies.size(); ++n) {
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", at[n]);
        b += line;
    }
    b += "trailer\n<< /Size " + std::to_string(bodies.size()) + " /Root 1 0 R" +
         (info ? " /Info " + std::to_string(bodies.size() - 1) + " 0 R" : std::string()) +
         " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << b;
}

// The same file rewritten by qpdf with object streams, as modern writers store their objects.
std::string WithObjectStreams(const std::string& plain, const std::string& name) {
    const std::string out = (BenchDir() / name).string();
    const std::string cmd = "qpdf --object-streams=generate '" + plain + "' '" + out + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "qpdf failed on %s\n", plain.c_str());
    return out;
}

std::string OneLinePage(int page) {
    const std::string content =
        "BT /F1 12 Tf 72 720 Td (Pagina " + std::to_string(page) + ") Tj ET";
    return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

// The page-tree shapes GetInfo is timed on, 10,000 pages each with a one-line content stream:
// every page in the root's /Kids, listed out of its object order (flat), or 100 nodes of 100
// pages under the root (nested); each as written directly and as qpdf rewrites it with object
// streams, which spreads the nodes among the streams of their pages.
enum Shape { kFlat, kFlatObjStm, kNested, kNestedObjStm };
constexpr int kShapePages = 10000;
const char* const kShapeNames[] = {"flat", "flat, object streams", "nested",
                                   "nested, object streams"};

const std::string& ShapeFile(Shape shape) {
    static std::string files[4];
    std::string& file = files[shape];
    if (!file.empty()) return file;
    const bool flat = shape == kFlat || shape == kFlatObjStm;
    if (shape == kFlatObjStm || shape == kNestedObjStm) {
        file = WithObjectStreams(ShapeFile(flat ? kFlat : kNested),
                                 flat ? "flat-objstm.pdf" : "nested-objstm.pdf");
        return file;
    }
    const int nodes = flat ? 0 : 100, per = kShapePages / 100;
    const int firstPage = 3 + nodes;
    std::vector<std::string> bodies(static_cast<std::size_t>(firstPage + 2 * kShapePages));
    bodies[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    std::string kids;
    if (flat) {
        std::vector<int> order(kShapePages);
        for (int i = 0; i < kShapePages; ++i) order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        for (const int i : order) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    } else {
        for (int n = 0; n < nodes; ++n) {
            std::string own;
            for (int p = 0; p < per; ++p)
                own += std::to_string(firstPage + 2 * (n * per + p)) + " 0 R ";
            bodies[static_cast<std::size_t>(3 + n)] = "<< /Type /Pages /Parent 2 0 R /Kids [" +
                                                      own + "] /Count " + std::to_string(per) +
                                                      " >>";
            kids += std::to_string(3 + n) + " 0 R ";
        }
    }
    bodies[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kShapePages) +
                " /MediaBox [0 0 595 842] >>";
    for (int i = 0; i < kShapePages; ++i) {
        const auto at = static_cast<std::size_t>(firstPage + 2 * i);
        bodies[at] = "<< /Type /Page /Parent " + std::to_string(flat ? 2 : 3 + i / per) +
                     " 0 R /Contents " + std::to_string(at + 1) + " 0 R >>";
        bodies[at + 1] = OneLinePage(i + 1);
    }
    bodies.push_back("<< /Title (Diecimila pagine) >>");
    file = (BenchDir() / (flat ? "flat.pdf" : "nested.pdf")).string();
    WriteFile(bodies, file, true);
    return file;
}

// A 2,415-page manual as document writers lay it out: a balanced page tree of nodes of six
// kids, each page with a one-line content stream; as written (kind 0) and with object streams
// (kind 1).
const std::string& ManualFile(int kind) {
    static std::string files[2];
    if (!files[kind].empty()) return files[kind];
    if (kind == 1) return files[1] = WithObjectStreams(ManualFile(0), "manual-objstm.pdf");
    constexpr int kPages = 2415, kFanOut = 6;
    std::vector<std::string> bodies(2);  // 0 unused, 1 the catalogue
    bodies[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    // Builds the node holding pages [first, first + count) as object `self`, filling bodies as
    // numbers are taken.
    std::function<void(int, int, int, int)> node = [&](int self, int parent, int first, int count) {
        std::string kids;
        if (count <= kFanOut) {
            for (int p = first; p < first + count; ++p) {
                const int page = static_cast<int>(bodies.size());
                bodies.push_back("<< /Type /Page /Parent " + std::to_string(self) +
                                 " 0 R /Contents " + std::to_string(page + 1) + " 0 R >>");
                bodies.push_back(OneLinePage(p + 1));
                kids += std::to_string(page) + " 0 R ";
            }
        } else {
            const int per = (count + kFanOut - 1) / kFanOut;
            for (int f = first; f < first + count; f += per) {
                const int child = static_cast<int>(bodies.size());
                bodies.emplace_back();
                node(child, self, f, std::min(per, first + count - f));
                kids += std::to_string(child) + " 0 R ";
            }
        }
        bodies[static_cast<std::size_t>(self)] =
            "<< /Type /Pages " +
            (parent ? "/Parent " + std::to_string(parent) + " 0 R " : std::string()) + "/Kids [" +
            kids + "] /Count " + std::to_string(count) +
            (parent ? "" : " /MediaBox [0 0 595 842]") + " >>";
    };
    bodies.emplace_back();
    node(2, 0, 0, kPages);
    files[0] = (BenchDir() / "manual.pdf").string();
    WriteFile(bodies, files[0], false);
    return files[0];
}

// The largest documentation PDFs that packages install under /usr/share/doc (the setup installs
// the gnuplot and asymptote manuals): real producers' page trees and object streams.
std::vector<std::string> DocManuals() {
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it("/usr/share/doc", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".pdf" &&
            it->file_size(ec) >= (std::size_t{1} << 20))
            files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no manuals under /usr/share/doc: run scripts/setup.sh\n");
        std::exit(1);
    }
    return files;
}

// Every page's size asked for in turn after the count, as a caller reading the file page by
// page does; false when a page is missing or has another size.
bool OurEveryPage(const std::string& file, int pages) {
    Docwright d;
    if (d.GetInfo(file) != pages) return false;
    for (int p = 1; p <= pages; ++p) {
        float w = 0, h = 0;
        if (!d.GetInfoPage(file, p, w, h) || w != 595) return false;
    }
    return true;
}

// Runs a program as its own process, output discarded, without a shell in between, and gives the
// CPU time it used (user and system), or a negative number when it failed, and the page faults
// it took. The child is spawned, sharing this process's memory until it runs the program: a
// fork would copy this process's page tables, and the child would pay for tearing them down as
// it starts the program, a cost of the benchmark (milliseconds on some systems) that would be
// added alike to both sides of a comparison and make the smaller side look larger.
double RunCpu(std::vector<std::string> argv, long* faults = nullptr) {
    std::fflush(stdout);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (faults) *faults = usage.ru_minflt + usage.ru_majflt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// In-process timings of GetInfo alone (argument: the shape), and of every page's size after it
// on the flat shapes, for profiling; the comparison with pdfinfo is made by whole processes
// (PrintGetInfoProcesses).
void BM_GetInfo(benchmark::State& state) {
    const std::string& file = ShapeFile(static_cast<Shape>(state.range(0)));
    for (auto _ : state) {
        Docwright d;  // a fresh cache: the file is read every time
        if (d.GetInfo(file) != kShapePages) state.SkipWithError("wrong page count");
    }
}
void BM_GetInfoEveryPage(benchmark::State& state) {
    const std::string& file = ShapeFile(static_cast<Shape>(state.range(0)));
    for (auto _ : state)
        if (!OurEveryPage(file, kShapePages)) state.SkipWithError("wrong page");
}
BENCHMARK(BM_GetInfo)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetInfoEveryPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

double Seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Median seconds of one call over rounds in which each contestant runs once, in turn, so that
// all see the same machine load. In-process work is timed on the thread's CPU clock, which a
// busy machine disturbs less; work in other processes on the wall clock.
template <std::size_t N>
std::array<double, N> Medians(const std::array<std::function<void()>, N>& fs, int rounds,
                              clockid_t clock) {
    std::array<std::vector<double>, N> t;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t i = 0; i < N; ++i) {
            const double start = Seconds(clock);
            fs[i]();
            t[i].push_back(Seconds(clock) - start);
        }
    }
    std::array<double, N> m{};
    for (std::size_t i = 0; i < N; ++i) {
        std::sort(t[i].begin(), t[i].end());
        m[i] = t[i][t[i].size() / 2];
    }
    return m;
}

// Bytes of physical memory the process holds at its highest while `work` runs, beyond what it
// held before. Memory kept for reuse goes back first, on both sides (the allocator's free heap,
// the pages of freed buffers), so that reusing it counts as well.
std::size_t PeakResident(const std::function<void()>& work) {
    malloc_trim(0);
    dw::ReleaseSparePages();
    const testsupport::ResidentPeak peak;
    work();
    return peak.Bytes();
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Heap bytes live at most while `work` runs, beyond those live before (every allocation through
// operator new is counted, as the allocator rounds it: tests/support/heap_peak.cpp).
std::size_t PeakHeap(const std::function<void()>& work) {
    testsupport::HeapPeak peak;
    work();
    return peak.Bytes();
}

// Real font programs joined to `size` bytes, then, when `then` is given, object streams'
// contents up to `then` bytes more: a large embedded font, and one whose ratio rises after its
// first megabyte.
std::string JoinedRealStreams(const Packed& real, std::size_t size, std::size_t then) {
    std::string s;
    for (Holds want : {Holds::Font, Holds::ObjectStream}) {
        const std::size_t to = want == Holds::Font ? size : size + then;
        for (std::size_t i = 0; i < real.plain.size() && s.size() < to; ++i)
            if (real.holds[i] == want) s += real.plain[i];
        s.resize(std::min(s.size(), to));
    }
    return s;
}

// Inflate against libdeflate on the real streams grouped by decoded size, by compression ratio
// and by what they hold, and on large streams made from real ones or whose ratio is far from
// the mix's: time and the memory each side needs.
// libdeflate is told each stream's decoded size, which a reader never is: ours, as a reader
// calls it, decodes into its workspace, whose pages grow in place and which an output from
// 64 KiB keeps (a shorter one is copied out), so "ours" against libdeflate is what a reader pays
// against a lower bound no reader can reach. Ours told the size too ("told"), as the PNG reader
// is told an image's rows, decodes straight into a string of that size as libdeflate does:
// that pair compares the decoders alike.
// The time ratios are libdeflate's time over ours in each round: the median and the quartiles.
// The three run in every round, in each of the six orders in turn. Each side frees its output
// before the next runs: libdeflate and ours told reuse the freed heap, ours as a reader calls it
// reuses the pages of its freed output, so none faults pages in once warm; neither side fills
// its storage before decoding into it.
// Memory, per stream, the worst in the set, for ours as a reader calls it: for a stream under
// 64 KiB, the heap peak over libdeflate's (which holds only its output; ours has the thread's
// workspace besides, made once); from 64 KiB, where ours keeps pages rather than heap, the
// resident peak over the output rounded up to whole pages. Only the rows whose name contains
// `only` are timed.
void PrintInflateBySize(std::string_view only) {
    const Packed& real = Stream(4, 6);
    auto size = [&](std::size_t i) { return real.plain[i].size(); };
    auto ratio = [&](std::size_t i) {
        return static_cast<double>(real.plain[i].size()) / static_cast<double>(real.zlib[i].size());
    };
    struct Class {
        const char* name;
        std::function<bool(std::size_t)> in;
    };
    constexpr std::size_t KB = 1024, MB = KB * KB;
    const Class classes[] = {
        {"under 4 KB", [&](std::size_t i) { return size(i) < 4 * KB; }},
        {"4-64 KB", [&](std::size_t i) { return size(i) >= 4 * KB && size(i) < 64 * KB; }},
        {"64 KB-1 MB", [&](std::size_t i) { return size(i) >= 64 * KB && size(i) < MB; }},
        {"over 1 MB", [&](std::size_t i) { return size(i) >= MB; }},
        {"ratio under 2", [&](std::size_t i) { return ratio(i) < 2; }},
        {"ratio 2-4", [&](std::size_t i) { return ratio(i) >= 2 && ratio(i) < 4; }},
        {"ratio 4-8", [&](std::size_t i) { return ratio(i) >= 4 && ratio(i) < 8; }},
        {"ratio 8-32", [&](std::size_t i) { return ratio(i) >= 8 && ratio(i) < 32; }},
        {"ratio 32 and over", [&](std::size_t i) { return ratio(i) >= 32; }},
        {"object streams", [&](std::size_t i) { return real.holds[i] == Holds::ObjectStream; }},
        {"fonts", [&](std::size_t i) { return real.holds[i] == Holds::Font; }},
        {"all", [](std::size_t) { return true; }}};
    std::vector<std::pair<std::string, Packed>> sets;
    for (const Class& c : classes) {
        Packed sub;
        std::size_t packed = 0;
        for (std::size_t i = 0; i < real.plain.size(); ++i) {
            if (!c.in(i)) continue;
            sub.plain.push_back(real.plain[i]);
            sub.zlib.push_back(real.zlib[i]);
            sub.bytes += real.plain[i].size();
            packed += real.zlib[i].size();
        }
        char name[96];
        std::snprintf(
            name, sizeof name, "%-17s %4zu streams %6.2f MB ratio %5.1f", c.name, sub.plain.size(),
            static_cast<double>(sub.bytes) / 1e6,
            static_cast<double>(sub.bytes) / static_cast<double>(std::max<std::size_t>(packed, 1)));
        sets.emplace_back(name, std::move(sub));
    }
    // Single large streams: real fonts joined into one stream of 1.79 MB, and a megabyte of
    // them followed by object streams, whose ratio rises after the first megabyte; a scanned
    // page as image rows, white with a few marks, shrinking more than 220 times; a stream whose
    // first megabyte barely shrinks while the rest is a run; and 10 MB of page content with a
    // tenth of noise.
    const std::pair<const char*, std::string> made[] = {
        {"fonts joined", JoinedRealStreams(real, 1790000, 0)},
        {"fonts, then objects", JoinedRealStreams(real, MB, 800000)},
        {"scanned page rows", Sample(6).front()},
        {"noise, then a run", Sample(7).front()},
        {"page text with noise", Sample(3).front()},
    };
    for (const auto& [what, plain] : made) {
        Packed big;
        big.plain.push_back(plain);
        big.zlib.push_back(Compress(plain, 6));
        big.bytes = plain.size();
        if (dw::InflateZlibOrThrow(big.zlib.back(), ReaderCap(big.zlib.back().size())) != plain)
            std::exit(1);
        char name[96];
        std::snprintf(name, sizeof name, "%-28s %6.2f MB ratio %5.1f", what,
                      static_cast<double>(big.bytes) / 1e6,
                      static_cast<double>(big.bytes) / static_cast<double>(big.zlib.back().size()));
        sets.emplace_back(name, std::move(big));
    }
    std::printf(
        "\nInflate by decoded size, compression ratio and content, libdeflate time / ours, ours "
        "as a reader calls it and ours told the size (median, quartiles; CPU time, rounds in "
        "every order); page faults per run, ours and libdeflate; worst stream's heap peak, ours / "
        "libdeflate's under 64 KB (and the most bytes above it), and resident peak / output from "
        "64 KB, ours and libdeflate:\n");
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1},
                                          {2, 1, 0}, {0, 2, 1}, {1, 0, 2}};
    constexpr int kRounds = 42;
    for (const auto& [name, p] : sets) {
        if (p.plain.empty() || name.find(only) == std::string::npos) continue;
        // Page faults are counted on each side: both must pay for fresh memory alike.
        long faults[3] = {};
        const std::function<void()> runs[3] = {[&] { InflateOurs(p); },
                                               [&] { InflateOursKnownSize(p); },
                                               [&] { InflateLibdeflate(p); }};
        // A round untimed first: each side's first run may grow the heap for the others.
        for (const auto& run : runs) run();
        std::vector<double> ratios, toldRatios;
        double oursTime = 0;
        for (int r = 0; r < kRounds; ++r) {
            double t[3] = {};
            for (const int k : kOrders[r % 6]) {
                const long before = MinorFaults();
                const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
                runs[k]();
                t[k] = Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
                faults[k] += MinorFaults() - before;
            }
            ratios.push_back(t[2] / t[0]);
            toldRatios.push_back(t[2] / t[1]);
            oursTime += t[0];
        }
        std::sort(ratios.begin(), ratios.end());
        std::sort(toldRatios.begin(), toldRatios.end());
        const auto median = [](const std::vector<double>& v) {
            return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        };
        double heap = 0, residentOurs = 0, residentPeer = 0;
        long heapExcess = 0;
        for (std::size_t i = 0; i < p.plain.size(); ++i) {
            const Packed one{{p.plain[i]}, {p.zlib[i]}, p.plain[i].size(), {}};
            const auto oursOne = [&] { InflateOurs(one); };
            const auto peerOne = [&] { InflateLibdeflate(one); };
            // Below sixteen pages the resident figure is a page or two of anything the run
            // touches (alike on both sides); the heap figure covers those streams.
            if (p.plain[i].size() < dw::OutputPages::kOwnPages) {
                const auto heapOurs = static_cast<double>(PeakHeap(oursOne));
                const auto heapPeer = static_cast<double>(PeakHeap(peerOne));
                heap = std::max(heap, heapOurs / heapPeer);
                heapExcess = std::max(heapExcess, static_cast<long>(heapOurs - heapPeer));
                continue;
            }
            const double pages = static_cast<double>((p.plain[i].size() + 4095) / 4096 * 4096);
            residentOurs = std::max(residentOurs, PeakResident(oursOne) / pages);
            residentPeer = std::max(residentPeer, PeakResident(peerOne) / pages);
        }
        char resident[48] = "-", heapText[48] = "-";
        if (residentOurs > 0)
            std::snprintf(resident, sizeof resident, "%.3f, %.3f", residentOurs, residentPeer);
        if (heap > 0) std::snprintf(heapText, sizeof heapText, "%.3f (%+ld B)", heap, heapExcess);
        std::printf(
            "%-42s %7.2f ms  %.3f (%.3f-%.3f)  told %.3f (%.3f-%.3f)  faults %.0f, %.0f  "
            "heap %s  resident %s\n",
            name.c_str(), oursTime / kRounds * 1e3, median(ratios), ratios[kRounds / 4],
            ratios[kRounds * 3 / 4], median(toldRatios), toldRatios[kRounds / 4],
            toldRatios[kRounds * 3 / 4], static_cast<double>(faults[0]) / kRounds,
            static_cast<double>(faults[2]) / kRounds, heapText, resident);
        std::fflush(stdout);
    }
}

// The first line a command prints (through a shell: only the benchmark's own files and the
// installed manuals are named), for checking answers before they are timed.
std::string FirstLine(const std::string& command) {
    std::string out;
    if (FILE* f = ::popen(command.c_str(), "r")) {
        char buf[256];
        if (std::fgets(buf, sizeof buf, f)) out = buf;
        ::pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// GetInfo as whole processes beside pdfinfo, in CPU time (user and system) of each process as
// the kernel accounts it, start-up included on both sides: bench/getinfo_count, a small program
// that opens the file and calls GetInfo, and pdfinfo on the same file, in interleaved rounds
// whose order alternates. Each side's median with its lowest and highest round; the ratio ours /
// pdfinfo (below 1 when we are faster) of each round, pairs taken together so that a change of
// load touches both alike: its median and middle half; and each side's median of page faults,
// each of which costs as much as thousands of instructions. "every page" asks each page's size
// after the count, against pdfinfo listing them all.
void PrintGetInfoProcesses() {
    const std::string tool =
        (fs::read_symlink("/proc/self/exe").parent_path() / "getinfo_count").string();
    struct File {
        std::string name, path;
        bool everyPage;
    };
    std::vector<File> files;
    for (const Shape shape : {kFlat, kFlatObjStm, kNested, kNestedObjStm})
        files.push_back(
            {std::string("10,000 pages, ") + kShapeNames[shape], ShapeFile(shape), true});
    files.push_back({"2,415-page manual", ManualFile(0), false});
    files.push_back({"2,415-page manual, object streams", ManualFile(1), false});
    for (const std::string& manual : DocManuals())
        files.push_back({fs::path(manual).filename().string(), manual, false});
    std::printf(
        "\nGetInfo as whole processes, CPU time: ours (getinfo_count) and pdfinfo, median "
        "(lowest-highest) of interleaved rounds; ours / pdfinfo of each round, median "
        "(middle half); page faults of each, median:\n");
    for (const bool every : {false, true}) {
        for (const File& f : files) {
            if (every && !f.everyPage) continue;
            const std::string pages =
                FirstLine("pdfinfo '" + f.path + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
            const std::string counted = FirstLine("'" + tool + "' '" + f.path + "'");
            if (counted != pages) {
                std::printf("%-40s ours counts %s pages, pdfinfo %s\n", f.name.c_str(),
                            counted.c_str(), pages.c_str());
                continue;
            }
            std::vector<std::string> oursArgs = {tool, f.path}, peerArgs = {"pdfinfo", f.path};
            if (every) {
                oursArgs.push_back("--pages");
                peerArgs = {"pdfinfo", "-f", "1", "-l", pages, f.path};
            }
            const int rounds = every ? 11 : 41;
            std::vector<double> ours, peer, ratios;
            std::vector<long> oursFaults, peerFaults;
            for (int r = 0; r < rounds; ++r) {
                double o, p;
                long of = 0, pf = 0;
                if (r % 2) {
                    p = RunCpu(peerArgs, &pf);
                    o = RunCpu(oursArgs, &of);
                } else {
                    o = RunCpu(oursArgs, &of);
                    p = RunCpu(peerArgs, &pf);
                }
                oursFaults.push_back(of);
                peerFaults.push_back(pf);
                if (o < 0 || p < 0) {
                    std::printf("%-40s failed\n", f.name.c_str());
                    break;
                }
                ours.push_back(o);
                peer.push_back(p);
                if (p > 0) ratios.push_back(o / p);
            }
            if (ours.size() != static_cast<std::size_t>(rounds) || ratios.empty()) continue;
            std::sort(ours.begin(), ours.end());
            std::sort(peer.begin(), peer.end());
            std::sort(ratios.begin(), ratios.end());
            std::sort(oursFaults.begin(), oursFaults.end());
            std::sort(peerFaults.begin(), peerFaults.end());
            const double o = ours[ours.size() / 2], p = peer[peer.size() / 2];
            std::printf(
                "%-40s %-10s ours %6.2f ms (%.2f-%.2f)  pdfinfo %6.2f ms (%.2f-%.2f)  "
                "ours/pdfinfo %.2f (%.2f-%.2f)  faults %ld, %ld\n",
                f.name.c_str(), every ? "every page" : "count", o * 1e3, ours.front() * 1e3,
                ours.back() * 1e3, p * 1e3, peer.front() * 1e3, peer.back() * 1e3,
                ratios[ratios.size() / 2], ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4],
                oursFaults[oursFaults.size() / 2], peerFaults[peerFaults.size() / 2]);
        }
    }
}

void PrintRatios() {
    std::printf(
        "\nspeed ratios, peer time / our time (medians of interleaved rounds; Inflate in CPU "
        "time):\n");
    const char* kInflateNames[] = {"text 4 MB",      "image bytes 4 MB",
                                   "1000 page streams", "10 MB text and noise",
                                   "real PDF streams", "1000 page streams 3.3 KB"};
    for (int kind : {4, 5, 2, 3, 0, 1}) {
        const Packed& p = Stream(kind, 6);
        const auto m = Medians<3>(
            {[&] { InflateOurs(p); }, [&] { InflateZlib(p); }, [&] { InflateLibdeflate(p); }},
            kind == 3 ? 15 : 31, CLOCK_THREAD_CPUTIME_ID);
        std::printf("Inflate %-24s ours %7.2f ms  zlib %.3f  libdeflate %.3f\n",
                    kInflateNames[kind], m[0] * 1e3, m[1] / m[0], m[2] / m[0]);
    }
}

}  // namespace

// --ratios prints only the ratios, --inflate-sizes only Inflate by size, ratio and content
// (--inflate-sizes=TEXT only its rows whose name holds TEXT), --getinfo only GetInfo beside
// pdfinfo; a run for chosen benchmarks (--benchmark_filter) skips them.
int main(int argc, char** argv) {
    bool ratios = true, only = false, sizesOnly = false;
    std::string_view sizesRows;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a(argv[i]);
        if (a == "--ratios") {
            only = true;
            continue;
        }
        if (a == "--inflate-sizes" || a.starts_with("--inflate-sizes=")) {
            sizesOnly = true;
            if (a.size() > 15) sizesRows = a.substr(16);
            continue;
        }
        if (a == "--getinfo") {
            PrintGetInfoProcesses();
            std::error_code ec;
            fs::remove_all(BenchDir(), ec);
            return 0;
        }
        if (a.starts_with("--benchmark_filter")) ratios = false;
        argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (sizesOnly) {
        PrintInflateBySize(sizesRows);
        return 0;
    }
    if (!only) benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ratios || only) {
        PrintInflateBySize({});
        PrintRatios();
        PrintGetInfoProcesses();
    }
    std::error_code ec;
    fs::remove_all(BenchDir(), ec);
    return 0;
}
