// What hostile inputs cost: each case prints its time and the most heap memory live at once
// (peak_MB, beyond the input held by the benchmark). Inputs that are large but draw little stay
// flat in memory; the time and memory of what is drawn grow linearly with it (BigO lines).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/images/bmp_reader.h"
#include "pdf/images/eps_drawing.h"
#include "pdf/images/wmf_drawing.h"
#include "platform/error.h"
#include "tests/pdf/reader/pdf_builder.h"
#include "tests/support/heap_peak.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A file in the temporary folder, removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() /
                ("costs_bench_" + std::to_string(::getpid()) + "_" + name))
                   .string()) {}
    ~TempFile() { std::remove(path.c_str()); }
    void Write(const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
};

// Runs `work` for every iteration and reports the highest heap peak of them.
template <class F>
void Measure(benchmark::State& state, std::int64_t n, F work) {
    std::size_t peak = 0;
    for (auto _ : state) {
        const testsupport::HeapPeak heap;
        work();
        peak = std::max(peak, heap.Bytes());
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / kMiB;
    state.SetComplexityN(n);
}

const dw::DrawingPlace kPlace{0, 0, 200, 100, 1, 3};

std::string EpsAround(const std::string& body) {
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 100\n%%EndProlog\n" + body +
           "\n0 0 m\n1 1 l\nS\nshowpage\n";
}

// Megabytes of empty lines: nothing drawn.
void BM_EpsEmptyLines(benchmark::State& state) {
    const std::string file = EpsAround(std::string(state.range(0) * kMiB, '\n'));
    Measure(state, state.range(0), [&] { benchmark::DoNotOptimize(dw::ConvertEps(file, kPlace)); });
}
BENCHMARK(BM_EpsEmptyLines)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One line of megabytes of operands: dropped.
void BM_EpsOneLine(benchmark::State& state) {
    std::string line;
    line.reserve(state.range(0) * kMiB + 2);
    while (line.size() < state.range(0) * kMiB) line += "1 ";
    const std::string file = EpsAround(line + "l");
    Measure(state, state.range(0), [&] { benchmark::DoNotOptimize(dw::ConvertEps(file, kPlace)); });
}
BENCHMARK(BM_EpsOneLine)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Thousands of lines drawn: the output follows them.
void BM_EpsDrawnLines(benchmark::State& state) {
    std::string body = "0 0 m";
    for (std::int64_t i = 0; i < state.range(0) * 1000; ++i) body += "\n1 1 l";
    const std::string file = EpsAround(body + "\nS");
    Measure(state, state.range(0), [&] { benchmark::DoNotOptimize(dw::ConvertEps(file, kPlace)); });
}
BENCHMARK(BM_EpsDrawnLines)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

std::string WmfRecord(std::uint16_t function, std::uint16_t param, bool withParam) {
    std::string r(withParam ? 8 : 6, '\0');
    r[0] = static_cast<char>(withParam ? 4 : 3);
    r[4] = static_cast<char>(function & 0xFF);
    r[5] = static_cast<char>(function >> 8);
    if (withParam) {
        r[6] = static_cast<char>(param & 0xFF);
        r[7] = static_cast<char>(param >> 8);
    }
    return r;
}

// Megabytes of records that create objects, a few of them deleted and taken again.
void BM_WmfObjectRecords(benchmark::State& state) {
    std::string file(18, '\x01');
    const std::size_t size = state.range(0) * kMiB;
    for (std::uint16_t i = 0; file.size() < size; ++i) {
        file += WmfRecord(0x00F7, 0, false);
        if (i % 64 == 63) file += WmfRecord(0x01F0, static_cast<std::uint16_t>(i / 2), true);
    }
    file += WmfRecord(0, 0, false);
    Measure(state, state.range(0), [&] { benchmark::DoNotOptimize(dw::ConvertWmf(file, kPlace)); });
}
BENCHMARK(BM_WmfObjectRecords)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A source whose pages all name one Flate bomb (a few kilobytes inflating to `decoded` bytes)
// and a small stream.
std::string SharedBombSource(int pages, std::size_t decoded) {
    readertest::PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(10 + i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    for (int i = 0; i < pages; ++i)
        b.Obj(10 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents [4 0 R "
                      "5 0 R] >>");
    b.Stream(4, "/Filter [/FlateDecode /FlateDecode]",
             readertest::Zlib(readertest::ZlibSpaces(decoded)));
    b.Stream(5, "", "0 0 m 10 10 l S");
    b.StartXref(b.ClassicAll("<< /Size " + std::to_string(10 + pages) + " /Root 1 0 R >>"));
    return b.bytes;
}

void ImportAll(const std::string& source, int pages) {
    const TempFile out("import.pdf");
    Docwright d;
    d.BeginDoc(out.path);
    d.BeginPage();
    for (int p = 1; p <= pages; ++p) d.ImportPage(source, p, 0, 0, 10, 10);
    d.EndPage();
    d.EndDoc();
}

// Pages that share a bomb: below the ceiling (8 MiB) it is decoded once and each page's form
// holds its contents; past it (255 MiB) each page fails, and the stream is still decoded once.
void BM_ImportSharedBomb(benchmark::State& state, std::size_t decoded) {
    const int pages = static_cast<int>(state.range(0));
    const TempFile src("shared.pdf");
    src.Write(SharedBombSource(pages, decoded));
    Measure(state, pages, [&] { ImportAll(src.path, pages); });
}
BENCHMARK_CAPTURE(BM_ImportSharedBomb, decoded_8MiB, 8 * kMiB)->Arg(1)->Arg(2)->Arg(8)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ImportSharedBomb, past_ceiling, 255 * kMiB)->Arg(1)->Arg(4)->Arg(16)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// zlib data of `head` followed by `mebibytes` MiB of blanks. After full flushes each further
// mebibyte compresses to the same bytes, so they are written once and repeated; the Adler-32
// trailer, which the reader never reads, is left out.
std::string BlankBomb(const std::string& head, int mebibytes) {
    z_stream z{};
    deflateInit(&z, 9);
    const auto pump = [&](const std::string& in, int flush) {
        std::string out;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        char buf[1 << 16];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
        return out;
    };
    const std::string mebibyte(kMiB, ' ');
    std::string out = pump(head + mebibyte, Z_FULL_FLUSH);
    const std::string again = pump(mebibyte, Z_FULL_FLUSH);
    std::string end = pump("", Z_FINISH);
    deflateEnd(&z);
    end.resize(end.size() - 4);
    for (int i = 1; i < mebibytes; ++i) out += again;
    return out + end;
}

// A source of `pages` pages, each alone in an object stream that holds 255 MiB of blanks after
// it: under a megabyte for three pages.
std::string ObjectStreamBombSource(int pages) {
    readertest::PdfBuilder b;
    b.bytes = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(10 + i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                 " /MediaBox [0 0 595 842] >>");
    std::vector<readertest::XrefRow> rows = {{0, 0, 0, 0}, {1, 1, b.at[1], 0}, {2, 1, b.at[2], 0}};
    for (int i = 0; i < pages; ++i) {
        const std::string head = std::to_string(10 + i) + " 0 ";
        const std::string data = BlankBomb(head + "<< /Type /Page /Parent 2 0 R >>", 255);
        const int stream = 100 + i;
        b.Stream(stream, "/Type /ObjStm /N 1 /First " + std::to_string(head.size()) +
                             " /Filter /FlateDecode", data);
        rows.push_back({stream, 1, b.at[stream], 0});
        rows.push_back({10 + i, 2, stream, 0});
    }
    const int xref = 100 + pages;
    rows.push_back({xref, 1, static_cast<std::int64_t>(b.bytes.size()), 0});
    b.StartXref(b.XrefStream(xref, rows, "/Size " + std::to_string(xref + 1) + " /Root 1 0 R", ""));
    return b.bytes;
}

// Object streams of a 780 KB file that inflate to 255 MiB each: refused within the allowance
// that the file's size gives (under 30 MiB here), in GetInfo, in GetInfoPage and in ImportPage
// as a form printer makes it, page after page. The bound: under 2 s and 512 MB each.
void BM_ObjectStreamBomb(benchmark::State& state) {
    const int calls = static_cast<int>(state.range(0));
    const TempFile src("objstm-bomb.pdf");
    const std::string bytes = ObjectStreamBombSource(3);
    src.Write(bytes);
    const TempFile out("objstm-bomb-out.pdf");
    Measure(state, calls, [&] {
        Docwright d;
        benchmark::DoNotOptimize(d.GetInfo(src.path));
        float w = 0;
        // GetInfoPage passes the page's error to its caller.
        try {
            benchmark::DoNotOptimize(d.GetInfoPage(src.path, 1, w));
        } catch (const platform::RunError&) {
        }
        d.BeginDoc(out.path);
        for (int p = 0; p < calls; ++p) {
            d.BeginPage();
            d.ImportPage(src.path, 1, 0, 0);
            d.EndPage();
        }
        d.EndDoc();
    });
    state.counters["file_KB"] = static_cast<double>(bytes.size()) / 1024;
}
BENCHMARK(BM_ObjectStreamBomb)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

// A font file of 2 GiB (sparse): refused before it is read.
void BM_AddFontPastCap(benchmark::State& state) {
    const TempFile font("huge.ttf");
    font.Write("\x00\x01\x00\x00");
    std::filesystem::resize_file(font.path, std::uintmax_t{2} << 30);
    const TempFile out("font.pdf");
    Measure(state, 1, [&] {
        Docwright d;
        d.BeginDoc(out.path);
        benchmark::DoNotOptimize(d.AddFont(font.path, "Huge"));
        d.Abort();
    });
}
BENCHMARK(BM_AddFontPastCap)->Unit(benchmark::kMillisecond);

std::string BmpHeader(std::int32_t side, std::size_t pixelBytes) {
    std::string s(54, '\0');
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    };
    s[0] = 'B';
    s[1] = 'M';
    put(2, static_cast<std::uint32_t>(54 + pixelBytes));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(side));
    put(22, static_cast<std::uint32_t>(side));
    s[26] = 1;
    s[28] = 24;
    return s;
}

// A 54-byte bitmap declaring 8192 x 8192: refused.
void BM_BmpDeclaredPastData(benchmark::State& state) {
    const std::string file = BmpHeader(8192, 0);
    Measure(state, 1, [&] {
        try {
            benchmark::DoNotOptimize(dw::ReadBmp(file, nullptr));
        } catch (const platform::RunError&) {
        }
    });
}
BENCHMARK(BM_BmpDeclaredPastData)->Unit(benchmark::kMillisecond);

// Bitmaps whose pixels are present: the cost follows the pixels (side x side).
void BM_BmpPresent(benchmark::State& state) {
    const auto side = static_cast<std::int32_t>(state.range(0));
    const std::size_t bytes = std::size_t(side) * side * 3;
    const std::string file = BmpHeader(side, bytes) + std::string(bytes, '\x40');
    Measure(state, std::int64_t{side} * side,
            [&] { benchmark::DoNotOptimize(dw::ReadBmp(file, nullptr)); });
}
BENCHMARK(BM_BmpPresent)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
