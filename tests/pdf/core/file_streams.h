// A PDF file's streams as the codec tests take them: each decoded when it is zlib data that
// fits maxDecoded bytes, else as stored.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Reads the whole file as bytes; a path that cannot be opened gives an empty string.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Finds each "stream" keyword, skips the one inside "endstream", steps over an optional CR and LF,
// and takes the bytes up to the next "endstream".
inline std::vector<std::string> StreamsOf(const std::string& file, std::size_t maxDecoded) {
    std::vector<std::string> out;
    for (std::size_t at = file.find("stream"); at != std::string::npos;
         at = file.find("stream", at + 6)) {
        if (at >= 3 && file.compare(at - 3, 3, "end") == 0) continue;
        std::size_t begin = at + 6;
        if (begin < file.size() && file[begin] == '\r') ++begin;
        if (begin < file.size() && file[begin] == '\n') ++begin;
        const std::size_t end = file.find("endstream", begin);
        // A stream without a closing "endstream" stops the scan, and earlier streams are still
        // returned.
        if (end == std::string::npos) break;
        std::string raw = file.substr(begin, end - begin);
        // uncompress fails when the output would exceed maxDecoded bytes or the data is not zlib,
        // and the stored bytes are kept instead.
        std::string plain(maxDecoded, '\0');
        uLongf size = plain.size();
        if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                       reinterpret_cast<const Bytef*>(raw.data()), raw.size()) == Z_OK) {
            plain.resize(size);
            out.push_back(std::move(plain));
        } else {
            out.push_back(std::move(raw));
        }
    }
    return out;
}

}  // namespace testsupport
