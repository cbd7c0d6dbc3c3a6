// A template page imported on every page of a long document with 60 texts drawn over it, against
// the same document made with qpdf's library (the page as a form XObject placed on each page).
// Counters: heap in use after the pages, to show that it stays flat as the page count grows.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

#include "pdf/core/docwright.h"

namespace {

namespace fs = std::filesystem;

// A folder of sources made by the fixture script, removed when the program ends.
struct Sources {
    fs::path dir = fs::temp_directory_path() / ("dw_import_bench_" + std::to_string(getpid()));
    Sources() {
        fs::create_directories(dir);
        const std::string cmd = std::string("sh '") + QORM_SOURCE_DIR +
                                "/tests/fixtures/import/make.sh' '" + dir.string() +
                                "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "fixture script failed\n");
    }
    ~Sources() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

const fs::path& WorkDir() {
    // The function-local static runs the fixture script once, on first use, and its destructor
    // removes the folder when the program exits.
    static const Sources sources;
    return sources.dir;
}

std::string Template() {
    return (WorkDir() / "embedded.pdf").string();
}

std::size_t HeapInUse() {
    // glibc's count of bytes in chunks that have been handed out and not yet freed.
    return mallinfo2().uordblks;
}

// The peer's 60 texts of one page, as our DrawText places them: a font, a position, a string.
std::string Texts(int page, int count) {
    std::string s;
    char line[128];
    for (int i = 0; i < count; ++i) {
        // Ours takes y from the top of the page and the peer's content stream from the bottom, so
        // y is flipped against the 842-point page height. For example, i = 4 gives x = 40 + 1 *
        // 180 = 220 and y = 842 - (120 + 1 * 34) = 688.
        const int x = 40 + (i % 3) * 180, y = 842 - (120 + (i / 3) * 34);
        std::snprintf(line, sizeof line,
                      "\rBT /F1 9 Tf %d %d Td (Voce %02d pagina %d: 1.234,56) Tj ET", x, y, i,
                      page);
        s += line;
    }
    return s;
}

void BM_ImportPageOurs(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const int texts = static_cast<int>(state.range(1));
    const std::string source = Template();
    const std::string out = (WorkDir() / "ours.pdf").string();
    std::size_t heapAfterFirst = 0, heapAfterLast = 0;
    for (auto _ : state) {
        Docwright d;
        d.BeginDoc(out);
        d.SetPaperSize(255, 595, 842);
        char text[64];
        for (int p = 1; p <= pages; ++p) {
            d.BeginPage();
            d.ImportPage(source, 1, 0, 0);
            d.SetFont("Arial", 9);
            for (int i = 0; i < texts; ++i) {
                std::snprintf(text, sizeof text, "Voce %02d pagina %d: 1.234,56", i, p);
                d.DrawText(static_cast<float>(40 + (i % 3) * 180),
                           static_cast<float>(120 + (i / 3) * 34), text);
            }
            d.EndPage();
            // The heap is sampled after page 100, once start-up allocations have settled, so the
            // counter measures only pages 101 to N (900 pages for the 1000-page case).
            if (p == 100) heapAfterFirst = HeapInUse();
        }
        // The heap is read before EndDoc, so the final write of the file is left out of the growth
        // figure.
        heapAfterLast = HeapInUse();
        d.EndDoc();
        // A failed document marks the whole benchmark as failed instead of reporting its time.
        if (d.ErrNumber() != 0) state.SkipWithError(d.ErrDescription().c_str());
    }
    // These counters are set once, after the loop, so they show the heap figures of the last
    // iteration only.
    state.counters["pages"] = pages;
    state.counters["heap_growth_kB_after_page_100"] =
        (static_cast<double>(heapAfterLast) - static_cast<double>(heapAfterFirst)) / 1024;
}

void BM_ImportPageQpdf(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const int texts = static_cast<int>(state.range(1));
    const std::string source = Template();
    const std::string out = (WorkDir() / "peer.pdf").string();
    std::size_t heapAfterFirst = 0, heapAfterLast = 0;
    for (auto _ : state) {
        QPDF src;
        src.processFile(source.c_str());
        QPDF doc;
        doc.emptyPDF();
        // The source is opened again in every iteration, so parsing the template is part of the
        // timed work, as ImportPage's reading of the file is for ours.
        QPDFPageObjectHelper first = QPDFPageDocumentHelper(src).getAllPages().at(0);
        // The template's first page becomes a form XObject, and copyForeignObject copies it, with
        // the objects it refers to, into the new document once.
        QPDFObjectHandle form = doc.copyForeignObject(first.getFormXObjectForPage());
        QPDFObjectHandle font = doc.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        resources.getKey("/XObject").replaceKey("/Fx1", form);
        resources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        resources.getKey("/Font").replaceKey("/F1", font);
        // One indirect resources dictionary is referenced by every page, so the form and the font
        // are stored once and not once per page.
        resources = doc.makeIndirectObject(resources);
        QPDFPageDocumentHelper helper(doc);
        for (int p = 1; p <= pages; ++p) {
            QPDFObjectHandle page =
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>");
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                             &doc, "q 1 0 0 1 0 0 cm /Fx1 Do Q" + Texts(p, texts)));
            // The false argument appends each page at the end of the document.
            helper.addPage(QPDFPageObjectHelper(doc.makeIndirectObject(page)), false);
            if (p == 100) heapAfterFirst = HeapInUse();
        }
        heapAfterLast = HeapInUse();
        QPDFWriter w(doc, out.c_str());
        w.setCompressStreams(false);
        w.write();
    }
    state.counters["pages"] = pages;
    state.counters["heap_growth_kB_after_page_100"] =
        (static_cast<double>(heapAfterLast) - static_cast<double>(heapAfterFirst)) / 1024;
}

}  // namespace

// Arguments: pages, texts per page (0 shows the import and placement alone).
BENCHMARK(BM_ImportPageOurs)
    ->Args({1000, 60})
    ->Args({4000, 60})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);
// The peer runs with the same page and text counts as ours, so each pair of rows compares the same
// document.
BENCHMARK(BM_ImportPageQpdf)
    ->Args({1000, 60})
    ->Args({4000, 60})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
