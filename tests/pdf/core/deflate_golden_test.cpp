// Every level's exact output on a fixed set of inputs, as digests: the encoder may get faster,
// never different. A changed digest means changed bytes in every document written since.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "file_streams.h"
#include "pdf/core/codecs.h"
#include "pdf/core/deflate.h"
#include "pdf/core/md5.h"

namespace {

// The file itself, then each of its streams.
std::vector<std::string> FileAndStreams(const std::string& name) {
    // The fixture under QORM_FIXTURES/deflate is the first input, and its streams follow in the
    // order StreamsOf returns them. The digests therefore also fix that order.
    const std::string file =
        testsupport::FileBytes(std::string(QORM_FIXTURES) + "/deflate/" + name);
    std::vector<std::string> out{file};
    for (auto& s : testsupport::StreamsOf(file, 1 << 20)) out.push_back(std::move(s));
    return out;
}

// Builds exactly `size` bytes from the seed alone. Lines are appended until the string is at least
// `size` long, then the string is cut back, so size 0 gives an empty string and the last line is
// usually truncated.
std::string ContentStream(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    static const char* kTexts[] = {"ROSSI MARIO", "Imponibile INPS", "Retribuzione lorda",
                                   "Trattenute",  "Netto in busta",  "Matricola"};
    while (s.size() < size) {
        // Every line kind prints these two draws. In case 0, x is shown as x/10 and x%10, so x =
        // 1234 prints as "123.4".
        const unsigned x = rng() % 5000, y = rng() % 7600;
        // The draws are named one by one, last argument first: the order of the inputs the
        // digests were made from, whatever order a compiler evaluates arguments in.
        switch (rng() % 4) {
            case 0:
            case 1: {
                const char* text = kTexts[rng() % 6];
                // This `size` is the font size, 8 to 11. It hides the parameter only inside this
                // case block; the resize below uses the parameter.
                const auto size = static_cast<unsigned>(rng() % 4 + 8);
                const auto font = static_cast<unsigned>(rng() % 3 + 1);
                std::snprintf(line, sizeof line, "BT /F%u %u Tf %u.%u %u.%u Td (%s) Tj ET\n", font,
                              size, x / 10, x % 10, y / 10, y % 10, text);
                break;
            }
            case 2: {
                const auto cents = static_cast<unsigned>(rng() % 100);
                const auto units = static_cast<unsigned>(rng() % 100000);
                // Prints the units, a comma and two-digit cents: units 1234 with cents 5 gives
                // "(1234,05)".
                std::snprintf(line, sizeof line, "BT /F1 9 Tf %u %u Td (%u,%02u) Tj ET\n", x, y,
                              units, cents);
                break;
            }
            default:
                // A horizontal rule from x to a point up to 199 units to its right, at the same y.
                std::snprintf(line, sizeof line, "0.5 w %u %u m %u %u l S\n", x, y,
                              static_cast<unsigned>(x + rng() % 200), y);
        }
        s += line;
    }
    s.resize(size);
    return s;
}

// Below 256, the bytes are letters from 'a' on, so alphabet 2 gives only 'a' and 'b'. At 256 or
// more, the first pass still runs and advances the generator by `size` draws before the second
// pass writes raw bytes. Those raw bytes therefore depend on the first pass, and dropping it would
// change the "random" and "mixed"-style digests.
std::string RandomBytes(std::size_t size, unsigned seed, unsigned alphabet) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>('a' + rng() % alphabet);
    if (alphabet >= 256)
        for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// One named group of inputs, matched to one row of kDigests.
struct InputSet {
    const char* name;
    std::vector<std::string> inputs;
};

// The sets are pushed in the row order of kDigests; the test pairs set i with row i.
std::vector<InputSet> Inputs() {
    std::vector<InputSet> sets;
    {
        // Both fixtures go into one set, each as its whole file followed by its streams.
        InputSet s{"sample files", FileAndStreams("sample_form.pdf")};
        for (auto& x : FileAndStreams("text_page.pdf")) s.inputs.push_back(x);
        sets.push_back(std::move(s));
    }
    {
        InputSet s{"small", {}};
        // Each size is also its own seed. The sizes cover the tiniest inputs and the region around
        // 258, the longest match length the model file's match finder counts to.
        for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 9, 17, 100, 258, 259, 262, 1000, 4096})
            s.inputs.push_back(ContentStream(n, static_cast<unsigned>(n)));
        // A thousand equal bytes make one long run; the next input is 300 bytes drawn only from
        // 'a' and 'b'.
        s.inputs.push_back(std::string(1000, 'a'));
        s.inputs.push_back(RandomBytes(300, 1, 2));
        sets.push_back(std::move(s));
    }
    {
        InputSet s{"page streams", {}};
        // Streams of 500, 1400, … up to 500 + 900 × 23 = 21200 bytes, each with its index as seed.
        for (unsigned i = 0; i < 24; ++i) s.inputs.push_back(ContentStream(500 + 900 * i, i));
        sets.push_back(std::move(s));
    }
    // 3 MiB of content text in one input.
    sets.push_back({"large text", {ContentStream(3u << 20, 7)}});
    {
        // Text with a tenth of noise, as embedded images and fonts bring.
        std::string m = ContentStream(1u << 20, 8);
        // A separate generator decides, once per 4096-byte block, whether the block becomes raw
        // bytes (a one-in-ten draw). The fill bytes come from the same generator, so the choice of
        // later blocks depends on how many blocks were filled before.
        std::mt19937 rng(9);
        for (std::size_t i = 0; i < m.size(); i += 4096)
            if (rng() % 10 == 0)
                for (std::size_t k = i; k < i + 4096 && k < m.size(); ++k)
                    m[k] = static_cast<char>(rng());
        sets.push_back({"mixed", {m}});
    }
    // An alphabet of 256 selects the raw-byte pass in RandomBytes.
    sets.push_back({"random", {RandomBytes(200000, 3, 256), RandomBytes(70000, 4, 256)}});
    {
        // Small alphabets make long chains of candidates with long common prefixes.
        InputSet s{"deep chains", {RandomBytes(400000, 5, 2), RandomBytes(300000, 6, 4)}};
        std::string xref;
        char line[32];
        for (int i = 0; i < 20000; ++i) {
            // Each line is exactly 20 bytes. For i = 2 the offset is 15 + 194 + 2 = 211, giving
            // "0000000211 00000 n\r\n". The 20000 lines make 400000 bytes.
            std::snprintf(line, sizeof line, "%010d 00000 n\r\n", 15 + i * 97 + i % 13);
            xref += line;
        }
        s.inputs.push_back(xref);
        std::string rows;
        // Builds 320000 bytes of eight-byte rows. Rows whose index is a multiple of 7 are all 'a';
        // the others end in 'b'.
        for (int i = 0; i < 40000; ++i) rows += (i % 7 ? "aaaaaaab" : "aaaaaaaa");
        s.inputs.push_back(rows);
        sets.push_back(std::move(s));
    }
    return sets;
}

// Digests of every output of a set, concatenated in order, one encoder reused over the set.
const char* const kDigests[][6] = {
    /* sample files */
    {"B9FDBCA57C4CEDBE1C9ACAEAF5704486", "C09A6DC2E9129C53176554144C8E2C6E",
     "43118ED3EB4B364A4BDF87849F2AC225", "DF2402708212877056145E231B450FEC",
     "59AF4E604ECE44280736662732DB2D28", "94182DC3B35C98E1B11CF53347338894"},
    /* small */
    {"BAB0CE4FE31C7B0B53A5743D4090EB1A", "B05CFEB12B397768CEDB254790CC1ECC",
     "A88C31577E39FE233F36A9A2B1498670", "6338BA1F7E9C3BDA36A18D127CF6DBF1",
     "6338BA1F7E9C3BDA36A18D127CF6DBF1", "6338BA1F7E9C3BDA36A18D127CF6DBF1"},
    /* page streams */
    {"E2FD25A5FA051831AA2EF093C34721DB", "4ECAE03B2294C4455ED962FE07194ED5",
     "1A0D734FE94FD9D8C04E35C69B90FEB0", "B9A65EDCEDE918D0878100EBFF00474F",
     "83D52F3EE8A9B8FE72160AC280EFBD28", "83D52F3EE8A9B8FE72160AC280EFBD28"},
    /* large text */
    {"5BAC005A0A20DFCCE530139AD11A20A1", "1CCA65470822AC6F31368FB9E64BBA78",
     "505597B854DB6C92AC6E20CADA9C9B49", "6AC081AAE0FC541D551DC86B31E8084E",
     "C85FB0976F62B3C8D98B76D5F07F928F", "C85FB0976F62B3C8D98B76D5F07F928F"},
    /* mixed */
    {"172CE71E0DCB1B9F9E9AEB976B3C6754", "EAD74271E3730E27014D903477C0FB0E",
     "DF7F08155CA191DDBCA1002BABFD5093", "11347620B2EE9EE083E50F8C937EAFA9",
     "C210D8D7D8075783D2207815D1D25194", "C210D8D7D8075783D2207815D1D25194"},
    /* random */
    {"D79ADCB8B439069ED3209196AFFAFAF3", "D79ADCB8B439069ED3209196AFFAFAF3",
     "D79ADCB8B439069ED3209196AFFAFAF3", "D79ADCB8B439069ED3209196AFFAFAF3",
     "D79ADCB8B439069ED3209196AFFAFAF3", "D79ADCB8B439069ED3209196AFFAFAF3"},
    /* deep chains */
    {"8FB9D81F2EE6D4933053BA0296462F62", "4EA86F6B53BF263DB4DB7370AC1E7848",
     "178994A41141BC0C43698E769D553218", "066925D8153D1BDF9DC30F23FD2BC65B",
     "ACABFA8E792860D9B728A679A55B0802", "F0A7972361690CF45F58EB249CD0398E"},
};

// For each set and each level 0 to 5, the set's inputs are encoded in order and the outputs
// concatenated. The MD5 of the whole is taken as hex and compared with the row.
TEST(DeflateGolden, EveryLevelKeepsItsBytes) {
    const auto sets = Inputs();
    // Catches a set added or removed without a matching digest row.
    ASSERT_EQ(sets.size(), std::size(kDigests));
    // The set holds both files and their streams. Fewer than seven inputs means some fixture
    // content was not found, and the digests would be taken over different bytes.
    ASSERT_GE(sets[0].inputs.size(), 7u) << "sample files missing";
    std::string table;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        table += std::string("    /* ") + sets[i].name + " */ {";
        for (int level = 0; level <= 5; ++level) {
            // The encoder is new for each level but reused across the set's inputs, so each digest
            // also covers any state carried from one input to the next.
            dw::DeflateEncoder e;
            std::string all;
            for (const auto& in : sets[i].inputs) all += e.Encode(in, level);
            const std::string digest = dw::EncodeAsciiHex(dw::Md5(all));
            EXPECT_EQ(digest, kDigests[i][level]) << sets[i].name << ", level " << level;
            table += std::string(level ? ", " : "") + "\"" + digest + "\"";
        }
        table += "},\n";
    }
    // After any mismatch, prints every computed digest in the same layout as kDigests, one row per
    // set.
    if (HasFailure()) std::printf("%s", table.c_str());
}

}  // namespace
