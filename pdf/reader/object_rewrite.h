// Rewriting the text of a source object for the output: indirect references renumbered, strings
// optionally re-encoded, the stream length made direct. The text is scanned token by token, so
// names and strings that look like references or keywords are left alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pdf/reader/byte_buffer.h"

namespace dw {

struct RewriteHooks {
    // Number of the output object that stands for source reference "number generation R";
    // 0 writes null in its place (a reference to nothing).
    std::function<std::int32_t(std::int64_t number, std::int64_t generation)> Reference;
    // When set, the bytes of every literal and hex string pass through it and are written back
    // as a literal string.
    std::function<std::string(const std::string&)> Strings;
    // When not negative, the value of /Length in the outermost dictionary becomes this number.
    std::int64_t Length = -1;
};

std::string RewriteObjectText(std::string_view text, const RewriteHooks& hooks);

// The exact bytes of a literal string body (without its parentheses).
std::string LiteralStringBytes(std::string_view body);
// The bytes of a hex string body (without its angle brackets); an odd last digit counts as if
// followed by 0, white space is skipped, anything else is invalid data.
std::string HexStringBytes(std::string_view body);

// Decodes stream data by a /Filter value (a name, an array of names, or empty) and its
// /DecodeParms value. Only FlateDecode without a predictor is known; anything else is invalid
// data, so undecodable content is never passed on as if it were plain. No stage's output may
// exceed `maxOutput` bytes (invalid data, saying the size passed). The ceiling bounds the
// decoded content of one imported page: far beyond a real page, and what a document pays for
// each page of a hostile source.
inline constexpr std::size_t kDecodeCeiling = std::size_t{32} << 20;
ByteBuffer DecodeFilters(const std::string& data, const std::string& filter,
                          const std::string& decodeParms, std::size_t maxOutput = kDecodeCeiling);

// The four numbers of a rectangle "[x1 y1 x2 y2]", ordered so that the first corner is the
// lower left one. Anything but four numbers is a type mismatch.
std::array<double, 4> RectangleNumbers(std::string_view text);

}  // namespace dw
