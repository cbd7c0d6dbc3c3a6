// The stream bodies of the PDF files that documentation packages install under /usr/share/doc
// (the setup installs a few): real producers' page content, fonts, images and object streams, for
// benchmarks that measure codecs on real data.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace bench {

// Calls `take` with the bytes between each "stream" line end and the next "endstream", file by
// file in name order.
template <class Take>
void ForEachDocPdfStream(Take take) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it("/usr/share/doc", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".pdf") files.push_back(*it);
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string d((std::istreambuf_iterator<char>(in)), {});
        for (std::size_t at = d.find("stream"); at != std::string::npos;
             at = d.find("stream", at + 6)) {
            std::size_t start = at + 6;
            if (start < d.size() && d[start] == '\r') ++start;
            if (start >= d.size() || d[start] != '\n') continue;
            ++start;
            const std::size_t end = d.find("endstream", start);
            if (end == std::string::npos) break;
            take(std::string_view(d).substr(start, end - start));
            at = end;
        }
    }
}

}  // namespace bench
