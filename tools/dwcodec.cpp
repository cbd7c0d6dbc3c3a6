// Runs one codec of the engine from standard input to standard output:
//   dwcodec NAME [-l LEVEL] [-k HEXKEY] < input > output
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "pdf/core/codecs.h"
#include "pdf/core/deflate.h"
#include "pdf/core/md5.h"
#include "pdf/core/rc4.h"
#include "pdf/core/text_utils.h"
#include "pdf/reader/inflate.h"
#include "platform/error.h"

namespace {

// Command-line tool that picks one entry from a table of named codecs by its first argument,
// parses the -l and -k options for it, then runs all of standard input through that codec and
// writes the result to standard output. Each Codec entry says whether it accepts a level or a key.
// main refuses an option the chosen codec does not take, and refuses a missing key when the codec
// needs one. Options carries the parsed level and key bytes into the codec's function. Misuse
// exits with status 2 after printing the usage text; read, codec and write failures exit with 1.
struct Options {
    int level = 0;
    std::string key;  // raw bytes
};

struct Codec {
    const char* name;
    const char* description;
    bool takesLevel;
    bool takesKey;
    std::string (*run)(std::string_view data, const Options& o);
};

// Decoded output beyond this is refused: a small stream can expand without bound.
constexpr std::size_t kInflateCap = std::size_t{1} << 30;

// The names are distinct, so the lookup in main matches at most one entry, and that entry's flags
// decide which options main accepts.
const Codec kCodecs[] = {
    {"deflate", "zlib stream (Deflate), level 0-5", true, false,
     [](std::string_view d, const Options& o) {
         dw::DeflateEncoder encoder;
         encoder.PrepareTables();
         return encoder.Encode(d, o.level);
     }},
    {"lzw", "LZW with early change, level 0-3", true, false,
     [](std::string_view d, const Options& o) { return dw::EncodeLzw(d, o.level); }},
    {"rl", "RunLength", false, false,
     [](std::string_view d, const Options&) { return dw::EncodeRunLength(d); }},
    {"a85", "ASCII base-85", false, false,
     [](std::string_view d, const Options&) { return dw::EncodeAscii85(d); }},
    {"ahex", "ASCII hexadecimal", false, false,
     [](std::string_view d, const Options&) { return dw::EncodeAsciiHex(d); }},
    {"inflate", "zlib stream decoder (output capped at 1 GiB)", false, false,
     [](std::string_view d, const Options&) {
         return std::string(dw::InflateZlibOrThrow(d, kInflateCap).view());
     }},
    {"md5", "MD5 digest, as lower-case hexadecimal and a line end", false, false,
     [](std::string_view d, const Options&) {
         std::string hex = dw::EncodeAsciiHex(dw::Md5(d));
         // Upper-case hex letters become lower case by adding 32, the ASCII distance from 'A' (65)
         // to 'a' (97).
         for (char& c : hex)
             if (c >= 'A' && c <= 'F') c = static_cast<char>(c + 32);
         return hex + "\n";
     }},
    {"rc4", "RC4 with the key given by -k in hexadecimal", false, true,
     [](std::string_view d, const Options& o) {
         dw::Rc4Cipher cipher(o.key);
         return cipher.Process(d);
     }},
};

// Prints the problem, if there is one, then the usage line and each codec with its description,
// all to standard error. Returns 2, the status for misuse.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "dwcodec: %s\n", problem);
    std::fprintf(stderr, "usage: dwcodec CODEC [-l LEVEL] [-k HEXKEY] < input > output\ncodecs:\n");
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

    Options options;
    bool haveKey = false;
    // A repeated -l or -k replaces the earlier value, so the last one given wins.
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-k")) {
            if (!codec->takesKey) return Usage("this codec takes no key");
            if (i + 1 >= argc) return Usage("-k needs a key");
            const std::string hex = argv[++i];
            // An odd length or any non-hex character is refused before conversion, so every pair
            // becomes one key byte; "0a1" fails on its length alone.
            if (hex.empty() || hex.size() % 2 != 0 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return Usage("the key must be pairs of hexadecimal digits");
            const auto bytes = dw::HexToBytes(hex);
            options.key.assign(bytes.begin(), bytes.end());
            haveKey = true;
            continue;
        }
        if (std::strcmp(argv[i], "-l") != 0)
            return Usage((std::string("unexpected argument \"") + argv[i] + "\"").c_str());
        if (!codec->takesLevel) return Usage("this codec takes no level");
        if (i + 1 >= argc) return Usage("-l needs a level");
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        // strtol must consume the whole argument. For "3x" it leaves end on 'x', and for an empty
        // argument it leaves end at the start, so both are refused.
        if (*argv[i] == '\0' || *end != '\0' || value < 0 || value > 255)
            return Usage("the level must be a whole number from 0 to 255");
        options.level = static_cast<int>(value);
    }
    if (codec->takesKey && !haveKey) return Usage("this codec needs a key (-k)");

    // The extra parentheses around the first iterator keep this a variable definition rather than
    // a function declaration. The whole input is read into memory before the codec runs.
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) {
        std::fprintf(stderr, "dwcodec: cannot read standard input\n");
        return 1;
    }
    std::string output;
    try {
        output = codec->run(input, options);
    } catch (const platform::RunError& e) {
        std::fprintf(stderr, "dwcodec: %s: %s\n", codec->name, e.description().c_str());
        return 1;
    }
    // fflush is checked as well, since a write error on buffered output may only appear when the
    // buffer is flushed.
    if (std::fwrite(output.data(), 1, output.size(), stdout) != output.size() ||
        std::fflush(stdout) != 0) {
        std::fprintf(stderr, "dwcodec: cannot write standard output\n");
        return 1;
    }
    return 0;
}
