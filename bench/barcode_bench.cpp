// Barcodes: 100,000 symbols of each kind encoded and drawn by DrawBarCode, against zint encoding
// the same data in the same run. Prints the times and zint's time over ours (above 1: ours is
// faster). Usage: barcode_bench [symbols] [rounds] [bars]
// ("bars" draws without the human-readable text)
#include <zint.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"
#include "pdf/images/barcodes.h"

namespace {

// Drawing goes into the page's content buffer, which is emptied now and then so the run measures
// encoding and drawing, not memory growth or file output.
class BenchDocwright : public Docwright {
public:
    // Resets the page content, which every DrawBarCode call appends to. It is called after every
    // 512 drawings and at the end of each round, so the buffer never holds more than 512 symbols.
    void DropContent() { content_.PageContent.Reset(); }
};

// One row of the table: the same data drawn by DrawBarCode under `type` and encoded by zint under
// `symbology`. `check` goes to both sides, as DrawBarCode's last argument and as zint's option_2
// (1 or 0).
struct Kind {
    const char* name;
    int type;        // DrawBarCode's type
    int symbology;   // zint's
    bool check;
    // These are filled in main and are equal for every kind but POSTNET. For POSTNET, ours get
    // "12345-6789" while zint gets the nine digits unbroken.
    std::vector<std::string> ours, zints;  // the data as each side takes it
};

// Zero-padded decimal of v in exactly `width` characters; digits above the width are dropped.
// Examples: Digits(42, 5) is "00042", and Digits(123456, 3) is "456". The loop stops once v
// reaches 0, leaving the pre-filled zeros in front.
std::string Digits(unsigned long long v, int width) {
    std::string s(static_cast<std::size_t>(width), '0');
    for (int i = width - 1; i >= 0 && v; --i, v /= 10) s[static_cast<std::size_t>(i)] = static_cast<char>('0' + v % 10);
    return s;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const bool showCode = !(argc > 3 && std::string(argv[3]) == "bars");

    // The loops below address kinds by position (0 to 5), and the first five share their data with
    // zint. Reordering these rows breaks that. Each `type` must also match a case of `encode`.
    std::vector<Kind> kinds = {
        {"Code 128", 4, BARCODE_CODE128, false, {}, {}},
        {"Code 39", 1, BARCODE_CODE39, true, {}, {}},
        {"EAN-13", 0, BARCODE_EANX, false, {}, {}},
        {"EAN-8", 5, BARCODE_EANX, false, {}, {}},
        {"Interleaved 2 of 5", 2, BARCODE_C25INTER, false, {}, {}},
        {"POSTNET", 3, BARCODE_POSTNET, false, {}, {}},
    };
    // A xorshift generator with a fixed seed, so every run encodes the same data.
    unsigned long long seed = 88172645463325252ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    for (int i = 0; i < count; ++i) {
        const unsigned long long r = next();
        // One random value feeds every kind at once. Each kind gets a fixed width: 12 digits for
        // EAN-13, 7 for EAN-8, 10 (an even count) for Interleaved 2 of 5.
        const std::string item = "Item " + std::to_string(r % 100000) + "/" + Digits(r % 1000000, 6);
        kinds[0].ours.push_back(item);
        kinds[1].ours.push_back("ORD-" + Digits(r % 100000000, 8));
        kinds[2].ours.push_back(Digits(r % 1000000000000ull, 12));
        kinds[3].ours.push_back(Digits(r % 10000000, 7));
        kinds[4].ours.push_back(Digits(r % 10000000000ull, 10));
        const std::string zip = Digits(r % 1000000000, 9);
        kinds[5].ours.push_back(zip.substr(0, 5) + "-" + zip.substr(5));
        kinds[5].zints.push_back(zip);
    }
    // Only the first five kinds are copied; POSTNET's zint data was already set above without the
    // hyphen.
    for (std::size_t k = 0; k < 5; ++k) kinds[k].zints = kinds[k].ours;

    BenchDocwright d;
    d.BeginDoc("/dev/null");
    d.BeginPage();
    d.SetColorFill("Black");
    zint_symbol* z = ZBarcode_Create();

    // Our encoder alone, for the like-for-like comparison with zint's.
    auto encode = [](const Kind& kind, const std::string& data) -> std::size_t {
        switch (kind.type) {
            case 0: return dw::EncodeEan13(data).elements.size();
            case 1: return dw::EncodeCode39(data, kind.check)->elements.size();
            case 2: return dw::EncodeInterleaved2of5(data, kind.check).elements.size();
            case 3: return dw::EncodePostnet(data).elements.size();
            case 4: return dw::EncodeCode128(data)->elements.size();
            default: return dw::EncodeEan8(data).elements.size();
        }
    };

    std::printf("%-20s %10s %10s %10s %8s %8s\n", "symbology", "encode", "and draw", "zint",
                "ratio", "ratio");
    std::printf("%-20s %10s %10s %10s %8s %8s\n", "", "ours (s)", "ours (s)", "(s)", "encode",
                "drawn");
    // Starts high so the first std::min takes the first real ratio.
    double worst = 1e9, worstEncode = 1e9;
    for (const Kind& kind : kinds) {
        // Each time is the best (smallest) over all rounds.
        double ours = 1e9, theirs = 1e9, encoded = 1e9;
        std::size_t elements = 0;
        float sink = 0;
        int failures = 0;
        for (int round = 0; round < rounds; ++round) {
            auto te = std::chrono::steady_clock::now();
            // `elements` accumulates so the encoding cannot be dropped; it is checked after the
            // rounds.
            for (int i = 0; i < count; ++i) elements += encode(kind, kind.ours[static_cast<std::size_t>(i)]);
            auto t0 = std::chrono::steady_clock::now();
            encoded = std::min(encoded, Seconds(t0 - te));
            for (int i = 0; i < count; ++i) {
                sink += d.DrawBarCode(kind.type, kind.ours[static_cast<std::size_t>(i)], 20,
                                      20, showCode, 1, 0, kind.check);
                if (i % 512 == 511) d.DropContent();
            }
            d.DropContent();
            auto t1 = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                // One zint symbol is reused across all encodes. It is cleared and given its
                // symbology and check option before each encode.
                ZBarcode_Clear(z);
                z->symbology = kind.symbology;
                z->option_2 = kind.check ? 1 : 0;
                const std::string& data = kind.zints[static_cast<std::size_t>(i)];
                // Only results at or above ZINT_ERROR count as refusals; warnings below it count
                // as encoded.
                if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(data.data()),
                                    static_cast<int>(data.size())) >= ZINT_ERROR)
                    ++failures;
            }
            auto t2 = std::chrono::steady_clock::now();
            ours = std::min(ours, Seconds(t1 - t0));
            theirs = std::min(theirs, Seconds(t2 - t1));
        }
        // Zint's time over ours, so above 1 means ours is faster. For example, zint 0.30 s over
        // ours 0.20 s gives 1.50.
        const double ratio = theirs / ours, encodeRatio = theirs / encoded;
        worst = std::min(worst, ratio);
        worstEncode = std::min(worstEncode, encodeRatio);
        std::printf("%-20s %10.4f %10.4f %10.4f %8.2f %8.2f%s\n", kind.name, encoded, ours, theirs,
                    encodeRatio, ratio, failures ? "  (zint refused some data)" : "");
        // Prints only if no elements were counted or the summed widths went negative; reading both
        // keeps their work observable.
        if (sink < 0 || elements == 0) std::printf("?\n");
    }
    ZBarcode_Delete(z);
    d.EndDoc();
    std::printf("smallest ratio (zint / ours): encoding %.2f, encoding and drawing %.2f\n",
                worstEncode, worst);
    return 0;
}
