// Runs one stream encoder from standard input to standard output:
//   dwcodec NAME [-l LEVEL] < input > output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "pdf/core/codecs.h"
#include "pdf/core/deflate.h"

namespace {

struct Codec {
    const char* name;
    const char* description;
    bool takesLevel;
    std::string (*run)(std::string_view data, int level);
};

const Codec kCodecs[] = {
    {"deflate", "zlib stream (Deflate), level 0-5", true,
     [](std::string_view d, int level) {
         dw::DeflateEncoder encoder;
         encoder.PrepareTables();
         return encoder.Encode(d, level);
     }},
    {"lzw", "LZW with early change, level 0-3", true,
     [](std::string_view d, int level) { return dw::EncodeLzw(d, level); }},
    {"rl", "RunLength", false, [](std::string_view d, int) { return dw::EncodeRunLength(d); }},
    {"a85", "ASCII base-85", false, [](std::string_view d, int) { return dw::EncodeAscii85(d); }},
    {"ahex", "ASCII hexadecimal", false,
     [](std::string_view d, int) { return dw::EncodeAsciiHex(d); }},
};

int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "dwcodec: %s\n", problem);
    std::fprintf(stderr, "usage: dwcodec CODEC [-l LEVEL] < input > output\ncodecs:\n");
    for (const Codec& c : kCodecs) std::fprintf(stderr, "  %-8s %s\n", c.name, c.description);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no codec named");
    if (!std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
        Usage(nullptr);
        return 0;
    }
    const Codec* codec = nullptr;
    for (const Codec& c : kCodecs)
        if (!std::strcmp(c.name, argv[1])) codec = &c;
    if (!codec) return Usage((std::string("unknown codec \"") + argv[1] + "\"").c_str());

    int level = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-l") != 0)
            return Usage((std::string("unexpected argument \"") + argv[i] + "\"").c_str());
        if (!codec->takesLevel) return Usage("this codec takes no level");
        if (i + 1 >= argc) return Usage("-l needs a level");
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 255)
            return Usage("the level must be a whole number from 0 to 255");
        level = static_cast<int>(value);
    }

    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        std::fprintf(stderr, "dwcodec: cannot read standard input\n");
        return 1;
    }
    const std::string output = codec->run(input, level);
    if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dwcodec: cannot write standard output\n");
        return 1;
    }
    return 0;
}
