// Decoded bytes held without copies: on the heap, or in the pages they were written into.
#include "pdf/reader/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {

using dw::ByteBuffer;
using dw::OutputPages;

// Pages written with `size` bytes of a pattern and handed over.
ByteBuffer Written(std::size_t size) {
    OutputPages pages;
    EXPECT_TRUE(pages.Grow(0, size));
    for (std::size_t i = 0; i < size; ++i) pages.data()[i] = static_cast<char>('a' + i % 23);
    return pages.Finish(size);
}

std::string Pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

// On the heap or in pages, a buffer moves and loses a prefix without its bytes moving, and keeps
// its storage until it goes.
TEST(ByteBuffer, MovesAndDropsAPrefixWithoutCopying) {
    const std::string text = Pattern(200000);
    struct Case {
        const char* name;
        ByteBuffer buffer;
    };
    Case cases[] = {{"heap", ByteBuffer(text.substr(0, 3000))},
                    {"short output", Written(3000)},
                    {"pages", Written(text.size())}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = text.substr(0, c.buffer.size());
        ASSERT_TRUE(c.buffer == plain);
        EXPECT_LE(c.buffer.capacity() - c.buffer.size(), std::size_t{4095});
        const char* at = c.buffer.data();
        const std::size_t held = c.buffer.capacity();
        ByteBuffer moved(std::move(c.buffer));
        EXPECT_TRUE(c.buffer.empty());
        EXPECT_EQ(c.buffer.capacity(), 0u);
        EXPECT_EQ(moved.data(), at);
        moved.RemovePrefix(7);
        EXPECT_EQ(moved.data(), at + 7);
        EXPECT_EQ(moved.view(), std::string_view(plain).substr(7));
        EXPECT_EQ(moved.capacity(), held);
        ByteBuffer other(std::string_view("replaced"));
        other = std::move(moved);
        EXPECT_EQ(other.data(), at + 7);
        other.RemovePrefix(plain.size());
        EXPECT_TRUE(other.empty());
        EXPECT_TRUE(other == "");
    }
}

// Room grows where the bytes are; an output from kOwnPages bytes is the pages it was written
// into, and the workspace goes on after it; once the output is freed, the next use takes its
// pages back.
TEST(OutputPages, GrowInPlaceAndHandOverTheirPages) {
    const char* first = nullptr;
    {
        OutputPages pages;
        first = pages.data();
        ASSERT_GE(pages.room(), OutputPages::kWorkspace);
        std::memset(pages.data(), 'x', pages.room());
        const std::size_t used = pages.room();
        ASSERT_TRUE(pages.Grow(used, 5 * used + 1));
        EXPECT_EQ(pages.data(), first);
        EXPECT_GE(pages.room(), 5 * used + 1);
        EXPECT_EQ(std::string_view(pages.data(), used), std::string(used, 'x'));
    }
    const std::size_t size = OutputPages::kOwnPages + 100;
    ByteBuffer out;
    {
        OutputPages pages;
        ASSERT_EQ(pages.data(), first);
        std::memset(pages.data(), 'y', size);
        out = pages.Finish(size);
        EXPECT_EQ(out.data(), first);
        EXPECT_EQ(out.view(), std::string(size, 'y'));
    }
    {
        OutputPages next;
        EXPECT_GE(next.data(), first + size);
    }
    out = ByteBuffer();
    OutputPages again;
    EXPECT_EQ(again.data(), first);
}

}  // namespace
