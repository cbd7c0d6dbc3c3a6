// Inflate: decoder for raw Deflate data (RFC 1951). Knows nothing of PDF; the callers strip any
// zlib wrapper. Every fault in the data is reported, never skipped over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

enum class InflateStatus {
    Ok = 0,
    ReservedBlockType,  // block type 3
    BadStoredLength,    // NLEN is not the ones' complement of LEN
    Truncated,          // the data end before the final block does
    InvalidCode,        // over-subscribed or incomplete code, or a symbol that has no code
    BadDistance,        // a copy reaching before the first output byte
    OutputLimit,        // the output would grow beyond the caller's cap
};

// Short English text of a status, for error descriptions.
const char* InflateStatusText(InflateStatus status);

// Heap that each decoding thread keeps: output is decoded there first, and a stream that ends
// within it is copied out at its exact size, so it needs no memory beyond its output.
inline constexpr std::size_t kInflateWorkspace = std::size_t{1} << 20;

// Unused capacity an output of `size` bytes may keep. A stream longer than the workspace moves
// once to storage of its own, of its exact size: a pass that only reads the codes of the rest
// counts it first, so no estimate can fall short, no stream is decoded twice, and the output
// never needs more than its size beside the workspace. Storage of a size the caller expected
// that proves too large is kept when it overshot by at most a sixteenth: copying it out would
// cost a pass over the output and, for that moment, memory for two.
inline constexpr std::size_t kInflateSpare = 4096;
constexpr std::size_t InflateSpare(std::size_t size) {
    return size / 16 > kInflateSpare ? size / 16 : kInflateSpare;
}

// Decodes `input` (raw Deflate, no zlib header) into `output`, which is replaced. Stops after
// the final block; bytes after it are ignored. On failure `output` holds what was decoded
// before the fault. The output never exceeds `maxOutput` bytes, and its capacity exceeds its
// size by at most InflateSpare(size). A caller that knows the decoded size (an image's rows)
// passes it as `expected`: the output is then decoded straight into storage of that size,
// without the workspace; a stream that turns out longer or shorter is still decoded whole.
// Where `consumed` is given, it receives the bytes of `input` read up to the end of the final
// block (the last byte counted whole), so a caller can find what follows the data.
InflateStatus Inflate(std::string_view input, std::string& output,
                      std::size_t maxOutput = std::size_t{1} << 30, std::size_t expected = 0,
                      std::size_t* consumed = nullptr);

// Decodes zlib data as PDF's FlateDecode stores it: the two header bytes are skipped without
// examination and the Adler-32 trailer is never read. Throws platform::RunError (invalid data)
// on any fault.
std::string InflateZlibOrThrow(std::string_view input, std::size_t maxOutput);

}  // namespace dw
