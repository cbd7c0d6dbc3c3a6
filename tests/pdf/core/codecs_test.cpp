/*
 * Tests the PDF stream encoders: run-length, ASCII85, ASCII hex, LZW, and EncodeStages, which
 * chains them. Each encoder is checked against fixed byte vectors and against an independent
 * decoder. LZW output is read back by the local DecodeLzw, so a round trip checks both the data
 * and the presence of the end code. EncodeStages is checked for the filter names it returns and
 * for whether it touched the data. QpdfDecode wraps each encoded stream in a minimal PDF so the
 * external qpdf tool undoes the whole filter list. SampleText and RandomBytes use fixed seeds, so
 * every run sees the same inputs.
 */
#include "pdf/core/codecs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "pdf/core/deflate.h"

namespace {

// Each int is narrowed to char, so vectors can spell bytes of 0x80 and above without escape
// sequences.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Comparing hex forms keeps gtest failure messages readable when the data is binary.
std::string Hex(const std::string& s) {
    return dw::EncodeAsciiHex(s);
}

// A plain LZWDecode reader (early change 1, codes high-order bit first), as PDF readers have it.
std::string DecodeLzw(const std::string& in, bool* ok) {
    *ok = false;
    // Entry i holds the bytes that code i stands for.
    std::vector<std::string> table;
    // The 258 slots put the first new entry at code 258. Slots 256 (clear) and 257 (end) stay
    // empty, so the empty() test below rejects them as data codes.
    auto reset = [&table] {
        table.assign(258, std::string());
        for (int i = 0; i < 256; ++i) table[i] = std::string(1, static_cast<char>(i));
    };
    reset();
    std::string out, previous;
    std::size_t bitPos = 0;
    int width = 9;
    const std::size_t totalBits = in.size() * 8;
    // The loop stops when fewer than width bits remain, so trailing pad bits are ignored, and *ok
    // stays false if no end code was met.
    while (bitPos + width <= totalBits) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bitPos)
            code = (code << 1) |
                   ((static_cast<unsigned char>(in[bitPos / 8]) >> (7 - bitPos % 8)) & 1);
        // After a clear code, previous is empty, so the next code adds no table entry.
        if (code == 256) {
            reset();
            width = 9;
            previous.clear();
            continue;
        }
        if (code == 257) {
            *ok = true;
            return out;
        }
        std::string entry;
        if (code < static_cast<int>(table.size()) && !table[code].empty()) {
            entry = table[code];
        } else if (code == static_cast<int>(table.size()) && !previous.empty()) {
            entry = previous + previous[0];
        } else {
            return out;  // invalid code
        }
        out += entry;
        if (!previous.empty()) table.push_back(previous + entry[0]);
        previous = entry;
        // This is the early change. When entries 0..510 exist, table.size() is 511, 511+1 reaches
        // 1<<9, and the next code is read in 10 bits even though code 511 would still fit in 9.
        // Width stops at 12.
        if (table.size() + 1 >= (1u << width) && width < 12) ++width;
        // More than 4096 entries means a malformed stream, so the function returns with ok still
        // false.
        if (table.size() > 4096) return out;
    }
    return out;
}

// The same seed always gives the same text, and resize cuts the last word so the length is exact.
std::string SampleText(std::size_t size, unsigned seed) {
    static const char* kWords[] = {"BT", "ET",      "/F1", "12",  "Tf", "72.5", "720",
                                   "Td", "(Rossi)", "Tj",  "0.5", "w",  "re",   "S",
                                   "q",  "Q",       "1",   "0",   "cm", "\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < size) {
        s += kWords[rng() % 20];
        s += ' ';
    }
    s.resize(size);
    return s;
}

std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// A length byte 0..127 is followed by length+1 literal bytes, 129..255 repeats the next byte
// 257-length times, and 0x80 ends the data. For 300 'A': 0x81 gives 128 copies, twice, then 0xD5
// gives 257-213 = 44, and 128+128+44 = 300.
TEST(RunLength, Vectors) {
    std::string distinct;
    // Here 129 distinct bytes exceed one literal run, so the expected output is 0x7F with 128
    // bytes, then 0x00 with the last byte.
    for (int i = 0; i < 129; ++i) distinct.push_back(static_cast<char>(i));
    struct Case {
        std::string in, out;
    } cases[] = {
        {Bytes({0x41, 0x41, 0x42}), Bytes({0xFF, 0x41, 0x00, 0x42, 0x80})},
        {std::string(300, 'A'), Bytes({0x81, 0x41, 0x81, 0x41, 0xD5, 0x41, 0x80})},
        {std::string(129, 'A'), Bytes({0x81, 0x41, 0x00, 0x41, 0x80})},
        {"b", Bytes({0x00, 'b', 0x80})},
        {distinct, "\x7F" + distinct.substr(0, 128) + Bytes({0x00, 128, 0x80})},
        // A literal run stops before two equal bytes, which start a repeat run.
        {"xyzz", Bytes({0x01, 'x', 'y', 0xFF, 'z', 0x80})},
        {"", Bytes({0x80})},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(dw::EncodeRunLength(c.in)), Hex(c.out)) << Hex(c.in);
}

TEST(Ascii, Vectors) {
    EXPECT_EQ(dw::EncodeAscii85(Bytes({0x4D, 0x61, 0x6E, 0x20})), "9jqo^~>");
    // The first full group of zeros is "z", and the two leftover bytes give three characters,
    // since n bytes encode as n+1 characters.
    EXPECT_EQ(dw::EncodeAscii85(std::string(6, '\0')), "z!!!~>");
    // A short final group of zeros is never "z"; the maximum group is "s8W-!".
    EXPECT_EQ(dw::EncodeAscii85(std::string(5, '\0')), "z!!~>");
    EXPECT_EQ(dw::EncodeAscii85(std::string(4, '\xFF')), "s8W-!~>");
    EXPECT_EQ(dw::EncodeAscii85(""), "~>");
    // Hex output is two uppercase digits per byte with no end marker, so empty input gives "".
    EXPECT_EQ(dw::EncodeAsciiHex(Bytes({0x00, 0xAB, 0x0F})), "00AB0F");
    EXPECT_EQ(dw::EncodeAsciiHex(""), "");
}

// Every level must give the same bytes for these short inputs. Each expected stream starts with
// the 9-bit clear code 256, which is 0x80 followed by a zero bit.
TEST(Lzw, VectorsAtEveryLevel) {
    for (int level = 0; level <= 3; ++level) {
        EXPECT_EQ(Hex(dw::EncodeLzw(
                      Bytes({0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x41, 0x2D, 0x2D, 0x2D, 0x42}), level)),
                  "800B6050220C0C8501")
            << level;
        EXPECT_EQ(Hex(dw::EncodeLzw("AB", level)), "8010485010") << level;
    }
}

// The inputs are text, noise, one repeated byte (long runs of next-code cases) and a single byte.
// Each is checked for both content and the end code.
TEST(Lzw, RoundTripsThroughTableRestarts) {
    // Long enough to fill and restart every table size several times.
    const std::string inputs[] = {SampleText(60000, 1), RandomBytes(30000, 2),
                                  std::string(70000, 'z'), "q"};
    for (const auto& in : inputs) {
        for (int level : {0, 1, 2, 3}) {
            bool ok = false;
            EXPECT_EQ(DecodeLzw(dw::EncodeLzw(in, level), &ok), in) << level;
            EXPECT_TRUE(ok) << "no end code at level " << level;
        }
    }
}

// Each size is checked for its decoded bytes and for the end code separately.
TEST(Lzw, EndsCleanlyAroundATableRestart) {
    // Inputs that end just before, at and after the step that fills the level-0 table.
    std::string distinct;
    for (int i = 0; distinct.size() < 600; ++i)
        distinct.push_back(static_cast<char>(i * 7 + i / 256));
    for (std::size_t size = 250; size <= 262; ++size) {
        bool ok = false;
        const std::string in = distinct.substr(0, size);
        EXPECT_EQ(DecodeLzw(dw::EncodeLzw(in, 0), &ok), in) << size;
        EXPECT_TRUE(ok) << size;
    }
}

TEST(Lzw, LevelZeroClearCodeIsTenBitsWide) {
    // Distinct pairs make one entry per input byte: the step that makes entry 511 is the 254th
    // (entries start at 258), and the clear code comes right after the code written in that step.
    std::string in;
    for (int i = 0; in.size() < 300; ++i) in.push_back(static_cast<char>(i * 7));
    const std::string out = dw::EncodeLzw(in, 0);
    // 1 clear code + 254 codes of 9 bits, then the clear code 256 in 10 bits.
    const std::size_t bit = 9 * 255;
    int code = 0;
    // These 10 bits are read high-order first at that offset, the same order DecodeLzw uses.
    for (std::size_t i = bit; i < bit + 10; ++i)
        code = (code << 1) | ((static_cast<unsigned char>(out[i / 8]) >> (7 - i % 8)) & 1);
    EXPECT_EQ(code, 256);
    bool ok = false;
    EXPECT_EQ(DecodeLzw(out, &ok), in);
}

TEST(Lzw, LevelsAboveTheTablesAreClamped) {
    // Above level 3 the hash would index past its slots and the table could never fill.
    const std::string in = SampleText(50000, 3) + RandomBytes(20000, 4);
    const std::string top = dw::EncodeLzw(in, 3);
    for (int level : {4, 5, 15, 255}) EXPECT_EQ(dw::EncodeLzw(in, level), top) << level;
    // A negative level must behave exactly like level 0.
    EXPECT_EQ(dw::EncodeLzw(in, -1), dw::EncodeLzw(in, 0));
}

// From the cases: 1 is ASCII85, 2 Flate, 4 LZW, 8 RunLength and 16 ASCIIHex, and higher bits add
// nothing. Names come out in decode order and are placed before the caller's list. The cases
// expect no stage with the caller "none", no Flate again after "/FlateDecode", only hex in front
// of "/DCTDecode", and no LZW under PDF/A.
TEST(FilterChain, StagesAndNames) {
    dw::DeflateEncoder deflate;
    deflate.PrepareTables();
    struct Case {
        int bits;
        std::string caller;
        bool pdfA;
        std::string list;
    } cases[] = {
        {0, "", false, ""},
        {2, "", false, "/FlateDecode "},
        {1 + 2 + 8, "", false, "/ASCII85Decode /FlateDecode /RunLengthDecode "},
        {31, "", false, "/ASCIIHexDecode /ASCII85Decode /LZWDecode /FlateDecode /RunLengthDecode "},
        {2, "/FlateDecode", false, "/FlateDecode"},
        {0, "/DCTDecode ", false, "/DCTDecode "},
        {16, "/DCTDecode ", false, "/ASCIIHexDecode /DCTDecode "},
        {1 + 2 + 4, "/DCTDecode ", false, "/DCTDecode "},
        {2, "none", false, "none"},
        {8 + 16, "none", false, "none"},
        {4, "", true, ""},
        {4 + 16, "", true, "/ASCIIHexDecode "},
        {32 + 64 + 128, "", false, ""},
    };
    const std::string content = SampleText(500, 5);
    for (const auto& c : cases) {
        std::string data = content;
        EXPECT_EQ(dw::EncodeStages(data, c.bits, 5, c.caller, c.pdfA, deflate), c.list) << c.bits;
        // A returned list equal to the caller's means no stage ran, so the data must be untouched;
        // otherwise some stage must have changed it.
        if (c.list == c.caller) {
            EXPECT_EQ(data, content) << "no stage should have run: " << c.bits;
        } else {
            EXPECT_NE(data, content) << c.bits;
        }
    }
    // Empty data passes no stage.
    std::string empty;
    // Even with every stage bit set, empty data gets no filter names and stays empty.
    EXPECT_EQ(dw::EncodeStages(empty, 31, 5, "", false, deflate), "");
    EXPECT_EQ(empty, "");
}

// Writes a one-page-free PDF holding one stream object and lets qpdf undo its filters.
std::string QpdfDecode(const std::string& encoded, const std::string& filterList,
                       const std::string& name) {
    std::string pdf = "%PDF-1.4\n";
    // The byte offset of each object is recorded before its text is appended, for the xref table.
    std::vector<std::size_t> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    offsets.push_back(pdf.size());
    // /Length counts only the encoded bytes; the newline before endstream lies outside it.
    pdf += "3 0 obj\n<< /Filter [" + filterList + "] /Length " + std::to_string(encoded.size()) +
           " >>\nstream\n" + encoded + "\nendstream\nendobj\n";
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        // Each xref entry is exactly 20 bytes: 10 digits, a space, 5 digits, a space, "n", a space
        // and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const auto dir = std::filesystem::temp_directory_path();
    // The process id plus a per-call name keep parallel test runs and repeated calls from sharing
    // temporary files.
    const std::string stem = "codecs_" + std::to_string(::getpid()) + "_" + name;
    const auto in = dir / (stem + ".pdf");
    const auto out = dir / (stem + ".out");
    std::ofstream(in, std::ios::binary) << pdf;
    const std::string cmd = "qpdf --show-object=3 --filtered-stream-data '" + in.string() +
                            "' > '" + out.string() + "' 2>/dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream f(out, std::ios::binary);
    std::string result((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    // A nonzero exit returns a fixed message, so a failed qpdf run shows up as a mismatch.
    return rc == 0 ? result : "qpdf failed";
}

TEST(FilterChain, QpdfUndoesEveryStageCombination) {
    dw::DeflateEncoder deflate;
    deflate.PrepareTables();
    const std::string inputs[] = {SampleText(9000, 6),
                                  RandomBytes(3000, 7) + std::string(500, '\0')};
    int k = 0;
    for (const auto& in : inputs) {
        // The bit sets cover each stage alone, all five together and two mixes. k gives every
        // QpdfDecode call its own file name.
        for (int bits : {1, 2, 4, 8, 16, 31, 1 + 4 + 16, 2 + 8}) {
            for (int level : {0, 5}) {
                std::string data = in;
                const std::string list = dw::EncodeStages(data, bits, level, "", false, deflate);
                EXPECT_EQ(QpdfDecode(data, list, std::to_string(k++)), in)
                    << "bits " << bits << " level " << level;
            }
        }
    }
}

}  // namespace
