// Inflate: decoder for raw Deflate data (RFC 1951). Knows nothing of PDF; the callers strip any
// zlib wrapper. Every fault in the data is reported, never skipped over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/reader/byte_buffer.h"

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

// Pages that each decoding thread keeps (OutputPages): output is decoded there, and they grow in
// place as it does. An output under OutputPages::kOwnPages bytes is copied out at its exact
// size; a longer one keeps the pages it was decoded into. No stream is decoded twice or moved
// as it grows, and the output never needs more than its size beside the workspace.
inline constexpr std::size_t kInflateWorkspace = OutputPages::kWorkspace;

// Unused capacity an output of `size` bytes may keep. Storage of a size the caller expected
// that proves too large is kept when it overshot by at most a sixteenth: copying it out would
// cost a pass over the output and, for that moment, memory for two.
inline constexpr std::size_t kInflateSpare = 4096;
constexpr std::size_t InflateSpare(std::size_t size) {
    return size / 16 > kInflateSpare ? size / 16 : kInflateSpare;
}

// Decodes `input` (raw Deflate, no zlib header) into `output`, which is replaced. Stops after
// the final block; bytes after it are ignored. On failure `output` holds what was decoded
// before the fault. The output never exceeds `maxOutput` bytes, and its capacity exceeds its
// size by at most InflateSpare(size). `expected`, where the caller knows the decoded size,
// only says how much room to open at the start (never more than the input can decode to): a
// stream that turns out longer or shorter is still decoded whole. Where `consumed` is given,
// it receives the bytes of `input` read up to the end of the final block (the last byte
// counted whole), so a caller can find what follows the data.
InflateStatus Inflate(std::string_view input, ByteBuffer& output,
                      std::size_t maxOutput = std::size_t{1} << 30, std::size_t expected = 0,
                      std::size_t* consumed = nullptr);

// The same into a string. A caller that knows the decoded size (an image's rows) passes it as
// `expected`: the output is then decoded straight into a string of that size, without the
// workspace, and moves to pages only if the stream proves longer. Without a size, the output
// is copied from the pages into the string: a long stream is better decoded into a ByteBuffer,
// which keeps them.
InflateStatus Inflate(std::string_view input, std::string& output,
                      std::size_t maxOutput = std::size_t{1} << 30, std::size_t expected = 0,
                      std::size_t* consumed = nullptr);

// Decodes zlib data as PDF's FlateDecode stores it: the two header bytes are skipped without
// examination and the Adler-32 trailer is never read. Throws platform::RunError (invalid data)
// on any fault.
ByteBuffer InflateZlibOrThrow(std::string_view input, std::size_t maxOutput);

}  // namespace dw
