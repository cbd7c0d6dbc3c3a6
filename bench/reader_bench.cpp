// Reader speed: Inflate against zlib's uncompress on the same streams, and GetInfo of a
// 10,000-page file against running pdfinfo on it.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/reader/inflate.h"

namespace {

namespace fs = std::filesystem;

// Page-content-like text, and bytes of a grey image with gradients.
std::string Sample(int kind) {
    std::string s;
    std::mt19937 rng(11);
    if (kind == 0) {
        while (s.size() < (4u << 20)) {
            s += "BT /F1 " + std::to_string(8 + rng() % 6) + " Tf " + std::to_string(rng() % 600) +
                 " " + std::to_string(rng() % 800) + " Td (Dipendente " +
                 std::to_string(rng() % 100000) + " netto EUR " + std::to_string(rng() % 5000) +
                 ",00) Tj ET\n";
        }
    } else {
        s.resize(4u << 20);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char>((i % 1024) / 4 + (rng() % 8));
    }
    return s;
}

struct Packed {
    std::string plain, zlib;
};

const Packed& Stream(int kind, int level) {
    static std::map<std::pair<int, int>, Packed> cache;
    auto& p = cache[{kind, level}];
    if (p.plain.empty()) {
        p.plain = Sample(kind);
        p.zlib.resize(compressBound(p.plain.size()));
        uLongf len = p.zlib.size();
        compress2(reinterpret_cast<Bytef*>(p.zlib.data()), &len,
                  reinterpret_cast<const Bytef*>(p.plain.data()), p.plain.size(), level);
        p.zlib.resize(len);
    }
    return p;
}

void BM_InflateOurs(benchmark::State& state) {
    const Packed& p = Stream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        std::string out = dw::InflateZlibOrThrow(p.zlib, std::size_t{1} << 30);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.plain.size()));
}

void BM_InflateZlibUncompress(benchmark::State& state) {
    const Packed& p = Stream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        // uncompress needs its output buffer up front; sizing it is part of the work.
        std::string out(p.plain.size(), '\0');
        uLongf len = out.size();
        uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                   reinterpret_cast<const Bytef*>(p.zlib.data()), p.zlib.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.plain.size()));
}

// Arguments: sample kind (0 text, 1 image bytes), zlib level.
BENCHMARK(BM_InflateOurs)
    ->Args({0, 1})
    ->Args({0, 6})
    ->Args({0, 9})
    ->Args({1, 6})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateZlibUncompress)
    ->Args({0, 1})
    ->Args({0, 6})
    ->Args({0, 9})
    ->Args({1, 6})
    ->Unit(benchmark::kMillisecond);

// A 10,000-page file written directly: a page tree of 100 nodes of 100 pages, each page with
// its own small content stream; and the same file with object streams made by qpdf.
const std::string& BigFile(bool objectStreams) {
    static std::string plain, packed;
    if (plain.empty()) {
        const fs::path dir =
            fs::temp_directory_path() / ("dw-reader-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        plain = (dir / "pages.pdf").string();
        packed = (dir / "pages-objstm.pdf").string();
        std::string b = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> at;
        auto obj = [&](const std::string& body) {
            at.push_back(b.size());
            b += std::to_string(at.size()) + " 0 obj\n" + body + "\nendobj\n";
        };
        const int nodes = 100, per = 100;
        obj("<< /Type /Catalog /Pages 2 0 R >>");
        std::string kids;
        for (int n = 0; n < nodes; ++n) kids += std::to_string(3 + n) + " 0 R ";
        obj("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(nodes * per) +
            " /MediaBox [0 0 595 842] >>");
        const int firstPage = 3 + nodes;
        for (int n = 0; n < nodes; ++n) {
            std::string k;
            for (int p = 0; p < per; ++p)
                k += std::to_string(firstPage + 2 * (n * per + p)) + " 0 R ";
            obj("<< /Type /Pages /Parent 2 0 R /Kids [" + k + "] /Count " + std::to_string(per) +
                " >>");
        }
        for (int i = 0; i < nodes * per; ++i) {
            obj("<< /Type /Page /Parent " + std::to_string(3 + i / per) + " 0 R /Contents " +
                std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
            const std::string content =
                "BT /F1 12 Tf 72 720 Td (Pagina " + std::to_string(i + 1) + ") Tj ET";
            obj("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                "\nendstream");
        }
        obj("<< /Title (Diecimila pagine) >>");
        const std::size_t xref = b.size();
        b += "xref\n0 " + std::to_string(at.size() + 1) + "\n0000000000 65535 f\r\n";
        char line[32];
        for (std::size_t off : at) {
            std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
            b += line;
        }
        b += "trailer\n<< /Size " + std::to_string(at.size() + 1) + " /Root 1 0 R /Info " +
             std::to_string(at.size()) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
             "\n%%EOF\n";
        std::ofstream(plain, std::ios::binary) << b;
        const std::string cmd = "qpdf --object-streams=generate '" + plain + "' '" + packed + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "qpdf failed\n");
    }
    return objectStreams ? packed : plain;
}

void BM_GetInfo10000Pages(benchmark::State& state) {
    const std::string& file = BigFile(state.range(0) != 0);
    for (auto _ : state) {
        Docwright d;  // a fresh cache: the file is read every time
        const std::int32_t pages = d.GetInfo(file);
        float w = 0, h = 0;
        d.GetInfoPage(file, 1, w, h);
        if (pages != 10000 || w != 595) state.SkipWithError("wrong page count or size");
    }
}

void BM_PdfInfo10000Pages(benchmark::State& state) {
    const std::string cmd = "pdfinfo '" + BigFile(state.range(0) != 0) + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("pdfinfo failed");
    }
}

// Argument: 0 classic table, 1 object streams.
BENCHMARK(BM_GetInfo10000Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfInfo10000Pages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
