#include <array>
#include <cstdint>

#include "pdf/core/codecs.h"

namespace dw {

namespace {

constexpr int kClearCode = 256;
constexpr int kEndCode = 257;
constexpr int kFirstFree = 258;
constexpr int kSlots = 5021;  // prime, above the largest table of 4095 codes
constexpr int kMaxLevel = 3;

class BitWriter {
  public:
    explicit BitWriter(std::string& out) : out_(out) {}
    // Codes are packed high-order bit first.
    void Put(int code, int width) {
        buffer_ = (buffer_ << width) | static_cast<std::uint32_t>(code);
        count_ += width;
        while (count_ >= 8) {
            count_ -= 8;
            out_.push_back(static_cast<char>((buffer_ >> count_) & 0xFF));
        }
    }
    void Flush() {
        if (count_ > 0) out_.push_back(static_cast<char>((buffer_ << (8 - count_)) & 0xFF));
        count_ = 0;
    }

  private:
    std::string& out_;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
};

struct Slot {
    std::int16_t codePlusOne;  // 0 marks an empty slot
    std::int16_t prefix;
    std::uint8_t byte;
};

}  // namespace

// LZW with early change. The level picks the table limit 2^(9 + level) - 1; levels beyond the
// largest table are clamped to it, since a bigger table would outgrow the hash (and the 12-bit
// code width readers accept).
std::string EncodeLzw(std::string_view data, int level) {
    if (level < 0) level = 0;
    if (level > kMaxLevel) level = kMaxLevel;
    const int limit = (1 << (9 + level)) - 1;

    std::string out;
    out.reserve(data.size() / 2 + 16);
    BitWriter bits(out);
    std::array<Slot, kSlots> table{};
    int width = 9;
    int nextCode = kFirstFree;
    bits.Put(kClearCode, width);
    if (data.empty()) {
        bits.Put(kEndCode, width);
        bits.Flush();
        return out;
    }

    // Counts a new entry, widening the code after entries 511, 1023 and 2047.
    auto makeEntry = [&]() {
        const int made = nextCode++;
        if (made == 511 || made == 1023 || made == 2047) ++width;
    };
    auto restartIfFull = [&]() {
        if (nextCode - 1 != limit) return;
        bits.Put(kClearCode, width);
        table.fill(Slot{});
        width = 9;
        nextCode = kFirstFree;
    };

    int current = static_cast<unsigned char>(data[0]);
    for (std::size_t i = 1; i < data.size(); ++i) {
        restartIfFull();
        const int byte = static_cast<unsigned char>(data[i]);
        int slot = (byte << (level + 1)) ^ current;
        const int step = slot == 0 ? 1 : kSlots - slot;
        bool found = false;
        while (table[slot].codePlusOne != 0) {
            if (table[slot].prefix == current && table[slot].byte == byte) {
                found = true;
                break;
            }
            slot -= step;
            if (slot < 0) slot += kSlots;
        }
        if (found) {
            current = table[slot].codePlusOne - 1;
            continue;
        }
        table[slot] = Slot{static_cast<std::int16_t>(nextCode + 1),
                           static_cast<std::int16_t>(current), static_cast<std::uint8_t>(byte)};
        const int w = width;
        makeEntry();
        bits.Put(current, w);
        current = byte;
    }
    restartIfFull();
    const int w = width;
    makeEntry();
    bits.Put(current, w);
    bits.Put(kEndCode, width);
    bits.Flush();
    return out;
}

}  // namespace dw
