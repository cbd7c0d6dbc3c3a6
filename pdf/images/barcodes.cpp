// Barcode encoders: the symbol tables of the published standards and the rules that turn a
// text into elements.
#include "pdf/images/barcodes.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/error.h"

namespace dw {
namespace {

// ---- Code 128 ----

// Bar and space widths of symbol values 0 to 105, alternating from a bar.
constexpr std::array<const char*, 106> kCode128Widths = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232"};
// The stop pattern with its final bar.
constexpr const char* kCode128Stop = "1100011101011";
// Symbol values that are not data: 99 switches from set B to set C and 100 from set C to set B.
// 104 and 105 start the symbol in set B or set C. 106 is past the 106-entry width table, so
// EncodeCode128 writes it from kCode128Stop.
constexpr int kCodeC = 99, kCodeB = 100, kStartB = 104, kStartC = 105, kStop = 106;

using Modules11 = std::array<char, 11>;

// Expands each six-digit width string into 11 module letters at compile time; even element indexes
// are bars ('1'), odd ones spaces ('0'). For example, "212222" gives 11 0 11 00 11 00, which is
// "11011001100". Each width string must sum to 11, or k runs past the 11-letter array.
constexpr std::array<Modules11, 106> MakeCode128Modules() {
    std::array<Modules11, 106> out{};
    for (std::size_t v = 0; v < kCode128Widths.size(); ++v) {
        std::size_t k = 0;
        for (int e = 0; e < 6; ++e)
            for (int n = 0; n < kCode128Widths[v][e] - '0'; ++n) out[v][k++] = e % 2 ? '0' : '1';
    }
    return out;
}
constexpr std::array<Modules11, 106> kCode128Modules = MakeCode128Modules();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Non-digits map to 0, so the EAN, I2/5 and POSTNET encoders never index their 10-entry tables out
// of range for a stray letter.
int DigitValue(char c) { return IsDigit(c) ? c - '0' : 0; }

// ---- Code 39 ----

constexpr std::string_view kCode39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
// Index 43 of the alphabet is '*', the character whose pattern frames every symbol.
constexpr int kCode39StartStop = 43;
constexpr std::array<const char*, 44> kCode39Patterns = {
    "bwbWBwBwb", "BwbWbwbwB", "bwBWbwbwB", "BwBWbwbwb", "bwbWBwbwB", "BwbWBwbwb", "bwBWBwbwb",
    "bwbWbwBwB", "BwbWbwBwb", "bwBWbwBwb", "BwbwbWbwB", "bwBwbWbwB", "BwBwbWbwb", "bwbwBWbwB",
    "BwbwBWbwb", "bwBwBWbwb", "bwbwbWBwB", "BwbwbWBwb", "bwBwbWBwb", "bwbwBWBwb", "BwbwbwbWB",
    "bwBwbwbWB", "BwBwbwbWb", "bwbwBwbWB", "BwbwBwbWb", "bwBwBwbWb", "bwbwbwBWB", "BwbwbwBWb",
    "bwBwbwBWb", "bwbwBwBWb", "BWbwbwbwB", "bWBwbwbwB", "BWBwbwbwb", "bWbwBwbwB", "BWbwBwbwb",
    "bWBwBwbwb", "bWbwbwBwB", "BWbwbwBwb", "bWBwbwBwb", "bWbWbWbwb", "bWbWbwbWb", "bWbwbWbWb",
    "bwbWbWbWb", "bWbwBwBwb"};

// The Full ASCII pair of a character outside the 43, as two alphabet characters; empty for a
// character of the 43 and for codes above 127.
std::string_view Code39FullAscii(unsigned char c) {
    // The table is built once, on first call. A zero first letter marks a code with no pair.
    static const std::array<std::array<char, 2>, 128> pairs = [] {
        std::array<std::array<char, 2>, 128> t{};
        // Maps a run of codes to one shift letter plus consecutive letters. For example, set(1,
        // 26, '$', 'A') gives code 3 the pair "$C".
        auto set = [&t](int from, int to, char shift, char first) {
            for (int code = from; code <= to; ++code)
                t[static_cast<std::size_t>(code)] = {shift, static_cast<char>(first + code - from)};
        };
        set(0, 0, '%', 'U');
        set(1, 26, '$', 'A');
        set(27, 31, '%', 'A');
        set(33, 44, '/', 'A');
        set(58, 58, '/', 'Z');
        set(59, 63, '%', 'F');
        set(64, 64, '%', 'V');
        set(91, 95, '%', 'K');
        set(96, 96, '%', 'W');
        set(97, 122, '+', 'A');
        set(123, 127, '%', 'P');
        return t;
    }();
    // Codes 128 to 255 fail the size test, so they yield an empty view, which EncodeCode39 treats
    // as a refusal.
    if (c >= pairs.size() || pairs[c][0] == 0) return {};
    return {pairs[c].data(), 2};
}

// The value of a character of the 43 (and "*"), or -1.
int Code39Value(unsigned char c) {
    // Covers all 256 byte values, so any unsigned char indexes it; every byte outside the
    // 44-character alphabet stays -1.
    static const std::array<signed char, 256> values = [] {
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (std::size_t i = 0; i < kCode39Alphabet.size(); ++i)
            t[static_cast<unsigned char>(kCode39Alphabet[i])] = static_cast<signed char>(i);
        return t;
    }();
    return values[c];
}

// ---- EAN ----

constexpr std::array<const char*, 10> kEanSetA = {"0001101", "0011001", "0010011", "0111101",
                                                  "0100011", "0110001", "0101111", "0111011",
                                                  "0110111", "0001011"};
constexpr std::array<const char*, 10> kEanSetB = {"0100111", "0110011", "0011011", "0100001",
                                                  "0011101", "0111001", "0000101", "0010001",
                                                  "0001001", "0010111"};
constexpr std::array<const char*, 10> kEan13Parity = {"AAAAAA", "AABABB", "AABBAB", "AABBBA",
                                                      "ABAABB", "ABBAAB", "ABBBAA", "ABABAB",
                                                      "ABABBA", "ABBABA"};

// The digit at 1-based position p, 0 when missing or not a digit.
int DigitAt(std::string_view text, std::size_t p) {
    // Out-of-range positions give 0 instead of throwing, so short or empty texts still encode as
    // if padded with zeros.
    return p >= 1 && p <= text.size() ? DigitValue(text[p - 1]) : 0;
}

// Mid(text, start, count) with a 1-based start; empty when the start is beyond the text.
std::string Mid(std::string_view text, std::size_t start, std::size_t count) {
    // The count is clamped by substr, so Mid("1234567890", 8, 5) yields "890".
    if (start > text.size()) return {};
    return std::string(text.substr(start - 1, count));
}

// Only bar positions of the guards get 'G'; the guard spaces stay '0' from the initial fill.
void PutGuard(std::string& modules, std::size_t at) { modules[at] = 'G'; }

// Writes a digit's 7 modules at a module position; right-hand digits are set B read backwards.
void PutDigit(std::string& modules, std::size_t at, int digit, char set) {
    // Set 'C' is set B reversed, which is why it shares the B table and is read from p[6] down at
    // the next line.
    const char* p = set == 'B' || set == 'C' ? kEanSetB[static_cast<std::size_t>(digit)]
                                             : kEanSetA[static_cast<std::size_t>(digit)];
    for (std::size_t j = 0; j < 7; ++j) modules[at + j] = set == 'C' ? p[6 - j] : p[j];
}

// ---- Interleaved 2 of 5 and POSTNET ----

constexpr std::array<const char*, 10> kI25Patterns = {"nnwwn", "wnnnw", "nwnnw", "wwnnn",
                                                      "nnwnw", "wnwnn", "nwwnn", "nnnww",
                                                      "wnnwn", "nwnwn"};
constexpr std::array<const char*, 10> kPostnetPatterns = {"11000", "00011", "00101", "00110",
                                                          "01001", "01010", "01100", "10001",
                                                          "10010", "10100"};

// The text room at zoom 1, in points.
constexpr double kTextRoomPoints = 4.68;

// A length in points at zoom z, in user units.
float Scaled(float z, double points, float k) {
    // Computed in double and narrowed once, so zoom 1.5, 4.68 points and k 1 give 7.02.
    return static_cast<float>(static_cast<double>(z) * points / static_cast<double>(k));
}

}  // namespace

BarcodeGeometry SymbolGeometry(float zoom, double modulePoints, double nominalHeightPoints,
                               bool showCode, float height, float k) {
    // Written as a negated comparison so that NaN, which fails every comparison, is also clamped
    // to 0.8.
    if (!(zoom >= 0.8f)) zoom = 0.8f;
    if (zoom > 2) zoom = 2;
    // Checked before any division in Scaled. Zoom clamping has already happened, so the thrown
    // error is the only way out for a zero k.
    if (k == 0) throw platform::RunError(platform::kErrDivisionByZero, "Division by zero");
    BarcodeGeometry g;
    g.Zoom = zoom;
    g.Module = Scaled(zoom, modulePoints, k);
    g.TextRoom = showCode ? Scaled(zoom, kTextRoomPoints, k) : 0;
    // With zoom 1.5, k 1, a text and height 20, TextRoom is 7.02 and the bars get 12.98.
    g.Height = height != 0 ? height - g.TextRoom : Scaled(zoom, nominalHeightPoints, k);
    // Also catches a NaN result and a height no larger than the text room.
    if (!(g.Height > 0)) g.Height = g.Module;
    return g;
}

std::optional<std::vector<int>> Code128Values(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Code 198 passes the original character check, but set B would give it a value past the
    // symbol table: it is refused with every other code outside 32..126.
    for (char c : text) {
        // Going through unsigned char keeps bytes above 127 from comparing as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) return std::nullopt;
    }
    const std::size_t length = text.size();
    std::vector<int> values;
    values.reserve(length + 4);
    std::int64_t sum = 0;
    // Each value after the start counts with its place as weight.
    auto put = [&values, &sum](int value) {
        // The start value enters the sum with weight 1. Every later value is weighted by its index
        // in `values`. For "12": 105 + 12·1 = 117, and 117 % 103 gives the check 14.
        sum += values.empty() ? value : static_cast<std::int64_t>(value) *
                                            static_cast<std::int64_t>(values.size());
        values.push_back(value);
    };
    // Callers guarantee from + count - 1 ≤ length before calling, so text[k - 1] stays inside the
    // text.
    auto digits = [&text](std::size_t from, std::size_t count) {  // 1-based, within the text
        for (std::size_t k = from; k < from + count; ++k)
            if (!IsDigit(text[k - 1])) return false;
        return true;
    };

    bool setC = false;
    std::size_t i = 1;
    while (i <= length) {
        if (!setC) {
            // Set C pays off for four digits at either end of the text, six in its middle.
            const std::size_t run = (i == 1 || i + 3 == length) ? 4 : 6;
            // For "AB1234", at i = 3 the check i + 3 == 6 holds. The run is 4 and all four are
            // digits, so the symbol switches to set C for "12" and "34".
            if (i + run - 1 <= length && digits(i, run)) {
                setC = true;
                // At the first character a set-C run chooses the start value itself; later it
                // costs a switch value.
                put(i == 1 ? kStartC : kCodeC);
            } else if (i == 1) {
                put(kStartB);
            }
        }
        if (setC) {
            // Set C encodes two digits per value (for "07", 0·10 + 7). A lone or non-digit
            // character drops back to set B, where the branch below encodes it in the same pass.
            if (i + 1 <= length && IsDigit(text[i - 1]) && IsDigit(text[i])) {
                put((text[i - 1] - '0') * 10 + (text[i] - '0'));
                i += 2;
            } else {
                put(kCodeB);
                setC = false;
            }
        }
        if (!setC) {
            // Printable codes 32 to 126 become set-B values 0 to 94.
            put(static_cast<unsigned char>(text[i - 1]) - 32);
            ++i;
        }
    }
    // The check and stop bypass `put`, so neither adds to the weighted sum.
    values.push_back(static_cast<int>(sum % 103));
    values.push_back(kStop);
    return values;
}

std::optional<BarcodeSymbol> EncodeCode128(std::string_view text) {
    const auto values = Code128Values(text);
    if (!values) return std::nullopt;
    std::string modules;
    // Eleven modules per value, plus two because the stop pattern is 13 modules long.
    modules.reserve(values->size() * 11 + 2);
    for (int v : *values) {
        if (v == kStop) {
            modules += kCode128Stop;
        } else {
            const Modules11& m = kCode128Modules[static_cast<std::size_t>(v)];
            modules.append(m.data(), m.size());
        }
    }
    return BarcodeSymbol{std::move(modules), {std::string(text)}};
}

std::optional<BarcodeSymbol> EncodeCode39(std::string_view text, bool addCheck) {
    std::string elements;
    elements.reserve((text.size() * 2 + 3) * 10 + 2);
    int sum = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        std::string_view encoding;
        const char self = static_cast<char>(c);
        // Alphabet characters, including '$', '%', '+' and '*', are encoded as themselves before
        // any Full ASCII pair is looked up.
        if (Code39Value(c) >= 0) {
            encoding = std::string_view(&self, 1);
        } else {
            encoding = Code39FullAscii(c);
            if (encoding.empty()) return std::nullopt;
        }
        const bool lastCharacter = k + 1 == text.size();
        // The start pattern and its gap are written only when a first character exists, which is
        // why an empty text gives an empty string.
        if (k == 0) {
            elements += kCode39Patterns[kCode39StartStop];
            elements += 'w';
        }
        for (std::size_t e = 0; e < encoding.size(); ++e) {
            const int v = Code39Value(static_cast<unsigned char>(encoding[e]));
            // A '*' in the text is encoded but adds nothing to the check sum. Both letters of a
            // Full ASCII pair do add to it.
            if (v != kCode39StartStop) sum += v;
            elements += kCode39Patterns[static_cast<std::size_t>(v)];
            // Check and stop follow the last letter of the last character's encoding, so a pair at
            // the end still gets both of its letters first.
            if (lastCharacter && e + 1 == encoding.size()) {
                if (addCheck) {
                    elements += "ww";
                    elements += kCode39Patterns[static_cast<std::size_t>(sum % 43)];
                }
                elements += "ww";
                elements += kCode39Patterns[kCode39StartStop];
            }
            elements += 'w';
        }
    }
    return BarcodeSymbol{std::move(elements), {std::string(text)}};
}

BarcodeSymbol EncodeEan13(std::string_view text) {
    int sum = 0;
    // Odd positions weigh 1 and even ones 3. The outer % 10 below turns a sum ending in 0 into
    // check 0 rather than 10; a sum of 87 gives 3.
    for (std::size_t p = 1; p <= 12; ++p) sum += DigitAt(text, p) * (p % 2 ? 1 : 3);
    const int check = (10 - sum % 10) % 10;

    std::string modules(95, '0');
    // The left guard is 0 to 2, the centre 45 to 49 and the right 92 to 94. The six left digits
    // fill 3 to 44 and the six right ones 50 to 91.
    for (std::size_t g : {0, 2, 46, 48, 92, 94}) PutGuard(modules, g);
    // The first digit is not drawn; it only picks set A or B for each of the six left digits.
    const char* parity = kEan13Parity[static_cast<std::size_t>(DigitAt(text, 1))];
    for (std::size_t i = 1; i <= 6; ++i) {
        PutDigit(modules, 3 + 7 * (i - 1), DigitAt(text, i + 1), parity[i - 1]);
        // Right-hand digits are text positions 8 to 12, then the computed check, which takes the
        // place of any 13th character.
        const int right = i < 6 ? DigitAt(text, i + 7) : check;
        PutDigit(modules, 50 + 7 * (i - 1), right, 'C');
    }
    const char checkChar = static_cast<char>('0' + check);
    return BarcodeSymbol{std::move(modules),
                         {Mid(text, 1, 1), Mid(text, 2, 6), Mid(text, 8, 5) + checkChar}};
}

BarcodeSymbol EncodeEan8(std::string_view text) {
    int sum = 0;
    // EAN-8 weighs odd positions 3 and even ones 1, the reverse of EAN-13's first-position
    // weighting.
    for (std::size_t p = 1; p <= 7; ++p) sum += DigitAt(text, p) * (p % 2 ? 3 : 1);
    const int check = (10 - sum % 10) % 10;

    std::string modules(67, '0');
    // The layout is 3 guard, 28 left, 5 centre, 28 right and 3 guard modules, making 67.
    for (std::size_t g : {0, 2, 32, 34, 64, 66}) PutGuard(modules, g);
    for (std::size_t i = 1; i <= 4; ++i) {
        PutDigit(modules, 3 + 7 * (i - 1), DigitAt(text, i), 'A');
        const int right = i < 4 ? DigitAt(text, i + 4) : check;
        PutDigit(modules, 36 + 7 * (i - 1), right, 'C');
    }
    const char checkChar = static_cast<char>('0' + check);
    return BarcodeSymbol{std::move(modules), {Mid(text, 1, 4), Mid(text, 5, 3) + checkChar}};
}

BarcodeSymbol EncodeInterleaved2of5(std::string_view text, bool addCheck) {
    std::string data(text);
    if (addCheck) {
        int sum = 0;
        // Weights run from the rightmost digit, starting at 3. "123" gives 3·3 + 2·1 + 1·3 = 14,
        // so the check is 6.
        for (std::size_t place = 1; place <= data.size(); ++place)
            sum += DigitValue(data[data.size() - place]) * (place % 2 ? 3 : 1);
        data += static_cast<char>('0' + (10 - sum % 10) % 10);
    }
    // Digits are drawn in pairs, so a padding zero goes in front; the printed text stays the
    // caller's text without check or padding.
    if (data.size() % 2) data.insert(data.begin(), '0');

    std::string elements;
    elements.reserve(data.size() * 5 + 8);
    elements += "bwbw";
    for (std::size_t k = 0; k + 1 < data.size(); k += 2) {
        const char* first = kI25Patterns[static_cast<std::size_t>(DigitValue(data[k]))];
        const char* second = kI25Patterns[static_cast<std::size_t>(DigitValue(data[k + 1]))];
        for (int j = 0; j < 5; ++j) {
            // In each pair, the first digit's widths go to the bars and the second digit's to the
            // spaces that follow them.
            elements += first[j] == 'w' ? 'B' : 'b';
            elements += second[j] == 'w' ? 'W' : 'w';
        }
    }
    elements += "Bwbw";
    return BarcodeSymbol{std::move(elements), {std::string(text)}};
}

BarcodeSymbol EncodePostnet(std::string_view text) {
    const bool zipPlus4 = text.size() == 10;
    std::string bars = "F";
    // One frame bar, five bars for each of the 5 or 9 digits and the check digit, and a closing
    // frame bar give 32 or 52.
    bars.reserve(zipPlus4 ? 52 : 32);
    int sum = 0;
    auto put = [&bars](int digit) {
        for (const char* p = kPostnetPatterns[static_cast<std::size_t>(digit)]; *p; ++p)
            bars += *p == '1' ? 'F' : 'h';
    };
    for (std::size_t p = 1; p <= 10; ++p) {
        // Character 6 is skipped, which is the separator of a ten-character ZIP+4 text. Positions
        // above 5 are used only for ZIP+4.
        if (p == 6 || (p > 6 && !zipPlus4)) continue;
        const int d = DigitAt(text, p);
        sum += d;
        put(d);
    }
    // The check digit makes the digit sum a multiple of 10. For a sum of 23 it is 7, and for a sum
    // of 30 it is 0.
    put(sum % 10 == 0 ? 0 : 10 - sum % 10);
    bars += 'F';
    return BarcodeSymbol{std::move(bars), {std::string(text)}};
}

}  // namespace dw
