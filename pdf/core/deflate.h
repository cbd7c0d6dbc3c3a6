// The Deflate encoder: zlib streams (RFC 1950 around RFC 1951 data). One encoder serves a whole
// document and keeps its tables and work buffers between streams, so a stream costs no large
// allocation beyond its own output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

class DeflateEncoder {
  public:
    // Fills the fixed tables; called when a Flate filter is chosen. Encode fills them itself when
    // nobody did.
    void PrepareTables();
    // Compresses data at a level from 0 (fastest) to 5 (smallest); other levels are clamped to
    // that range.
    std::string Encode(std::string_view data, int level);

    // What the last Encode produced on the way, for inspection.
    enum class Block { Stored, Fixed, Dynamic };
    Block LastBlock() const { return lastBlock_; }
    // The token stream of the last Encode: literal runs (count 1-127, then the bytes), matches
    // (128, distance high and low byte, length - 3) and the end byte 0.
    std::string_view LastTokens() const {
        return {reinterpret_cast<const char*>(tokens_.data()), tokenCount_};
    }

    struct HuffCode {
        std::uint16_t length = 0;
        std::uint16_t code = 0;      // most significant bit first, as RFC 1951 gives it
        std::uint16_t reversed = 0;  // the same bits in sending order
    };
    // Length-limited Huffman code lengths and canonical codes for the symbols 0 to last; false
    // when no symbol has a frequency. Trees of any depth are limited to bitLimit. Frequencies
    // must stay below 2^54.
    static bool BuildCodeLengths(std::vector<HuffCode>& codes,
                                 const std::vector<std::uint64_t>& frequencies, int last,
                                 int bitLimit);

  private:
    static constexpr int kMaxSymbols = 288;
    static bool BuildCodes(HuffCode* codes, const std::uint64_t* frequencies, int last,
                           int bitLimit);
    void FirstPass(const std::uint8_t* data, std::size_t n, int level);

    bool prepared_ = false;
    std::array<std::uint8_t, 259> lengthCode_{};  // match length -> length code 0-28
    std::array<std::uint8_t, 512> distanceCode_{};
    std::array<HuffCode, 288> fixedLiteral_{};
    std::array<HuffCode, 30> fixedDistance_{};

    // Prefix index: chains of earlier positions per hash of three bytes, newest first. Heads hold
    // base_ + position, so entries of earlier streams (below base_) read as absent and the table
    // needs no clearing between streams; the ring holds the distance back to the previous
    // position of the same hash (0 ends the chain: nothing older is within reach).
    static constexpr int kHashBits = 15;

  public:
    static constexpr std::size_t kRingSize = 32768;

  private:
    std::vector<std::uint32_t> head_;
    std::vector<std::uint16_t> previous_;
    // The same for four bytes: a search that needs more than three matching bytes walks only
    // these, which are the positions of the three-byte chain that can match that far, in the
    // same order.
    std::vector<std::uint32_t> head4_;
    std::vector<std::uint16_t> previous4_;
    std::vector<std::uint16_t> rank3_;  // per ring position, for the counted searches
    // The chain of eight-byte prefixes, walked by a counted search once eight bytes must match.
    std::vector<std::uint32_t> head8_;
    std::vector<std::uint16_t> previous8_;
    // And by their first sixteen bytes, at the levels with long chains.
    std::vector<std::uint32_t> head16_;
    std::vector<std::uint16_t> previous16_;
    std::uint32_t base_ = kRingSize;  // a window above the empty stamp 0

    std::vector<std::uint8_t> tokens_;  // grows, never shrinks
    std::size_t tokenCount_ = 0;
    std::array<std::uint64_t, 288> literalFreq_{};
    std::array<std::uint64_t, 30> distanceFreq_{};
    Block lastBlock_ = Block::Fixed;
};

}  // namespace dw
