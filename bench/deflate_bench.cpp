// Our Deflate encoder at levels 1 and 5 against zlib at levels 1, 6 and 9 and libdeflate at level
// 6, on single large streams and on sets of page-sized streams: synthetic page content, and the
// content streams of the PDF files that documentation packages install under /usr/share/doc.
// The contenders run one after another in every round, in an order that rotates, so a change of
// machine load touches all of them alike; the table gives each one's median time per set with
// its spread, and our time and size over each peer's, as the median of the per-round ratios.
// With --benchmark_filter the same work also runs as Google Benchmark cases.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/doc_pdf_streams.h"
#include "bench/interleaved.h"
#include "pdf/core/deflate.h"

namespace {

namespace fs = std::filesystem;

// Page content as the form printers draw it: text placed at varying positions, rules, boxes.
std::string ContentStream(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    static const char* kTexts[] = {"ROSSI MARIO", "Imponibile INPS", "Retribuzione lorda",
                                   "Trattenute",  "Netto in busta",  "Matricola",
                                   "Qualifica"};
    while (s.size() < size) {
        const double x = 28.35 + rng() % 5000 / 10.0, y = 40 + rng() % 7600 / 10.0;
        switch (rng() % 4) {
            case 0:
            case 1:
                std::snprintf(line, sizeof line, "BT /F%u %u Tf %.3f %.3f Td (%s) Tj ET\n",
                              static_cast<unsigned>(rng() % 3 + 1),
                              static_cast<unsigned>(rng() % 4 + 8), x, y, kTexts[rng() % 7]);
                break;
            case 2:
                std::snprintf(line, sizeof line, "BT /F1 9 Tf %.3f %.3f Td (%lu,%02lu) Tj ET\n", x,
                              y, static_cast<unsigned long>(rng() % 100000),
                              static_cast<unsigned long>(rng() % 100));
                break;
            default:
                std::snprintf(line, sizeof line, "0.5 w %.3f %.3f m %.3f %.3f l S\n", x, y,
                              x + rng() % 200, y);
        }
        s += line;
    }
    s.resize(size);
    return s;
}

// zlib's decoding of the zlib stream at the start of data; false unless it reaches the end.
bool ZlibDecode(std::string_view data, std::string& out) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    char buf[65536];
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < (std::size_t{64} << 20)) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

// A decoded stream that reads as page content: text of printable bytes with painting or text
// operators (fonts, images, object streams and cross-reference streams drop out).
bool LooksLikeContent(const std::string& s) {
    if (s.size() < 64) return false;
    std::size_t printable = 0;
    for (unsigned char c : s) printable += (c >= 32 && c < 127) || c == '\n' || c == '\r';
    if (printable * 100 < s.size() * 97) return false;
    return s.find(" Tj") != std::string::npos || s.find(" TJ") != std::string::npos ||
           s.find(" re") != std::string::npos || s.find(" l\n") != std::string::npos;
}

// Every content stream of the PDF files under /usr/share/doc (the setup installs a few).
std::vector<std::string> RealContentStreams() {
    std::vector<std::string> streams;
    bench::ForEachDocPdfStream([&](std::string_view body) {
        std::string plain;
        if (ZlibDecode(body, plain) && LooksLikeContent(plain)) streams.push_back(std::move(plain));
    });
    if (streams.empty()) {
        std::fprintf(stderr, "no PDF files under /usr/share/doc: run scripts/setup.sh\n");
        std::exit(1);
    }
    return streams;
}

struct InputSet {
    std::string name;
    std::vector<std::string> streams;
    std::size_t bytes = 0;
};

const std::vector<InputSet>& Sets() {
    static const std::vector<InputSet> sets = [] {
        std::vector<InputSet> v;
        {
            InputSet s{"synthetic pages (256 x 3 KB)", {}};
            for (unsigned i = 0; i < 256; ++i) s.streams.push_back(ContentStream(3000, 100 + i));
            v.push_back(std::move(s));
        }
        std::vector<std::string> real = RealContentStreams();
        {
            // Every real stream but the largest, which stands alone below.
            auto largest = std::max_element(real.begin(), real.end(),
                                            [](auto& a, auto& b) { return a.size() < b.size(); });
            std::string big = std::move(*largest);
            real.erase(largest);
            v.push_back({"real content streams (" + std::to_string(real.size()) + ")", real});
            v.push_back({"largest real stream (" + std::to_string(big.size() >> 10) + " KB)",
                         {std::move(big)}});
        }
        v.push_back({"synthetic 10 MB", {ContentStream(10u << 20, 7)}});
        {
            // A tenth of noise, as embedded images and fonts bring.
            std::string s = ContentStream(10u << 20, 7);
            std::mt19937 rng(8);
            for (std::size_t i = 0; i < s.size(); i += 4096)
                if (rng() % 10 == 0)
                    for (std::size_t k = i; k < i + 4096 && k < s.size(); ++k)
                        s[k] = static_cast<char>(rng());
            v.push_back({"synthetic 10 MB, a tenth noise", {std::move(s)}});
        }
        for (auto& s : v)
            for (const auto& x : s.streams) s.bytes += x.size();
        return v;
    }();
    return sets;
}

// One contender: compresses a stream and hands back the size of its zlib stream.
struct Contender {
    const char* name;
    std::function<std::size_t(const std::string&)> encode;
};

std::vector<Bytef>& Scratch(std::size_t size) {
    static std::vector<Bytef> out;
    if (out.size() < size) out.resize(size);
    return out;
}

// zlib at its best: one z_stream per level, reset between streams rather than set up again.
std::size_t ZlibEncode(const std::string& in, int level) {
    static z_stream streams[10];
    static bool ready[10] = {};
    z_stream& z = streams[level];
    if (!ready[level]) {
        deflateInit(&z, level);
        ready[level] = true;
    } else {
        deflateReset(&z);
    }
    std::vector<Bytef>& out = Scratch(deflateBound(&z, in.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    return z.total_out;
}

std::size_t LibdeflateEncode(const std::string& in, int level) {
    static libdeflate_compressor* compressors[13] = {};
    if (!compressors[level]) compressors[level] = libdeflate_alloc_compressor(level);
    std::vector<Bytef>& out = Scratch(libdeflate_zlib_compress_bound(nullptr, in.size()));
    const std::size_t n =
        libdeflate_zlib_compress(compressors[level], in.data(), in.size(), out.data(), out.size());
    if (n == 0) std::abort();
    return n;
}

std::size_t OursEncode(const std::string& in, int level) {
    static dw::DeflateEncoder encoder;  // one per document, as the writer keeps it
    return encoder.Encode(in, level).size();
}

const std::vector<Contender>& Contenders() {
    static const std::vector<Contender> c = {
        {"ours 1", [](const std::string& s) { return OursEncode(s, 1); }},
        {"ours 5", [](const std::string& s) { return OursEncode(s, 5); }},
        {"zlib 1", [](const std::string& s) { return ZlibEncode(s, 1); }},
        {"zlib 6", [](const std::string& s) { return ZlibEncode(s, 6); }},
        {"zlib 9", [](const std::string& s) { return ZlibEncode(s, 9); }},
        {"libdeflate 6", [](const std::string& s) { return LibdeflateEncode(s, 6); }},
    };
    return c;
}
constexpr int kOurs = 2;  // the first two contenders are ours

std::size_t RunSet(const Contender& c, const InputSet& set) {
    std::size_t out = 0;
    for (const auto& s : set.streams) out += c.encode(s);
    return out;
}

void BM_Set(benchmark::State& state) {
    const InputSet& set = Sets()[state.range(0)];
    const Contender& c = Contenders()[state.range(1)];
    std::size_t out = 0;
    for (auto _ : state) out = RunSet(c, set);
    state.SetLabel(set.name + ", " + c.name);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * set.bytes));
    state.counters["bytes_out"] = static_cast<double>(out);
}
BENCHMARK(BM_Set)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounds per set: enough for a median on the large streams, more for the quick sets.
void PrintTable(int largeRounds) {
    const auto& contenders = Contenders();
    const std::size_t k = contenders.size();
    for (const InputSet& set : Sets()) {
        // Each round: every contender once, so that the work of one round lasts long enough.
        const int rounds = set.bytes >= (4u << 20) ? largeRounds : 3 * largeRounds;
        const int repeat =
            std::max<int>(1, static_cast<int>((2u << 20) / std::max<std::size_t>(set.bytes, 1)));
        std::vector<std::vector<double>> times(k);
        std::vector<std::size_t> sizes(k);
        for (std::size_t c = 0; c < k; ++c) sizes[c] = RunSet(contenders[c], set);  // warm-up
        for (int r = 0; r < rounds; ++r) {
            for (std::size_t i = 0; i < k; ++i) {
                const std::size_t c = (i + r) % k;
                const auto start = std::chrono::steady_clock::now();
                for (int x = 0; x < repeat; ++x) RunSet(contenders[c], set);
                times[c].push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count() /
                    repeat);
            }
        }
        std::printf("\n%s: %zu bytes in %zu streams, %d rounds\n", set.name.c_str(), set.bytes,
                    set.streams.size(), rounds);
        for (std::size_t c = 0; c < k; ++c) {
            const auto [lo, hi] = std::minmax_element(times[c].begin(), times[c].end());
            std::printf("  %-13s %9.3f ms (%.3f-%.3f)  %10zu bytes  %6.1f MB/s\n",
                        contenders[c].name, Median(times[c]) * 1e3, *lo * 1e3, *hi * 1e3, sizes[c],
                        set.bytes / Median(times[c]) / 1e6);
        }
        for (int o = 0; o < kOurs; ++o) {
            for (std::size_t p = kOurs; p < k; ++p) {
                std::vector<double> ratio;
                for (int r = 0; r < rounds; ++r) ratio.push_back(times[o][r] / times[p][r]);
                const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
                std::printf("  %s / %-13s time %.3f (%.3f-%.3f)  size %.4f\n", contenders[o].name,
                            contenders[p].name, Median(ratio), *lo, *hi,
                            static_cast<double>(sizes[o]) / sizes[p]);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // zlib and libdeflate keep their state between streams (as our encoder does); a warm heap
    // keeps page faults on fresh memory out of every contender's time alike.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    const bench::TableRun run = bench::InitialiseTable(argc, argv, 7);
    if (!run.ok) return 1;
    if (run.filtered) {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    PrintTable(run.rounds);
    return 0;
}
