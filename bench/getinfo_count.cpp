// getinfo_count FILE [--pages]: one GetInfo of FILE in a process of its own, as a caller that
// only counts pages makes it, and with --pages every page's size asked for after it; prints the
// count, and fails when there is none or a page is missing. The reader benchmark runs it beside
// pdfinfo, whole process against whole process.
#include <cstdio>
#include <cstring>

#include "pdf/core/docwright.h"
#include "platform/error.h"

int main(int argc, char** argv) {
    const bool everyPage = argc == 3 && std::strcmp(argv[2], "--pages") == 0;
    if (argc != 2 && !everyPage) {
        std::fprintf(stderr, "usage: getinfo_count FILE [--pages]\n");
        return 2;
    }
    Docwright d;
    const std::int32_t pages = d.GetInfo(argv[1]);
    std::printf("%d\n", static_cast<int>(pages));
    for (std::int32_t p = 1; everyPage && p <= pages; ++p) {
        float w = 0, h = 0;
        // GetInfoPage passes some errors of a page to its caller: that page is missing too.
        try {
            if (!d.GetInfoPage(argv[1], p, w, h)) return 1;
        } catch (const platform::RunError& e) {
            std::fprintf(stderr, "page %d: %s\n", static_cast<int>(p), e.description().c_str());
            return 1;
        }
    }
    return pages > 0 ? 0 : 1;
}
