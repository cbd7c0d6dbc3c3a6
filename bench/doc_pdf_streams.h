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
#include <type_traits>
#include <vector>

namespace bench {

// Calls `take` with the bytes between each "stream" line end and the next "endstream", file by
// file in name order; a `take` that accepts two views also gets the object's text before the
// stream (its dictionary). Files reached through symbolic links (the R manuals, which their
// package links into /usr/share/doc) are read only when `linked` is set.
template <class Take>
void ForEachDocPdfStream(Take take, bool linked = false) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it("/usr/share/doc", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!linked && it->is_symlink(ec)) continue;
        if (it->is_regular_file(ec) && it->path().extension() == ".pdf") files.push_back(*it);
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string d((std::istreambuf_iterator<char>(in)), {});
        std::size_t objectAt = 0;
        for (std::size_t at = d.find("stream"); at != std::string::npos;
             at = d.find("stream", at + 6)) {
            std::size_t start = at + 6;
            if (start < d.size() && d[start] == '\r') ++start;
            if (start >= d.size() || d[start] != '\n') continue;
            ++start;
            const std::size_t end = d.find("endstream", start);
            if (end == std::string::npos) break;
            const std::string_view body = std::string_view(d).substr(start, end - start);
            if constexpr (std::is_invocable_v<Take, std::string_view, std::string_view>) {
                const std::size_t obj = d.rfind(" obj", at);
                if (obj != std::string::npos && obj >= objectAt) objectAt = obj;
                take(body, std::string_view(d).substr(objectAt, at - objectAt));
            } else {
                take(body);
            }
            at = end;
            objectAt = end;
        }
    }
}

}  // namespace bench
