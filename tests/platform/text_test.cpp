#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Text, TrimsBlanksOrTheCharactersGiven) {
    struct Case {
        std::string in;
        std::string_view chars;
        std::string trimmed;
        std::string trimmedRight;
    };
    const Case cases[] = {
        {"  ab c  ", " ", "ab c", "  ab c"},
        {"abc", " ", "abc", "abc"},
        {"", " ", "", ""},
        {"    ", " ", "", ""},
        // By default a tab, a line end or a no-break space (0xA0) is text, not filling; so is a
        // NUL byte.
        {"\tab \r\n", " ", "\tab \r\n", "\tab \r\n"},
        {" \xA0x\xA0 ", " ", "\xA0x\xA0", " \xA0x\xA0"},
        {" a\0b\0 "s, " ", "a\0b\0"s, " a\0b\0"s},
        {" \tkey = a b\r\n", platform::kWhiteSpace, "key = a b", " \tkey = a b"},
        {"\r\n\t ", platform::kWhiteSpace, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Trim(c.in, c.chars), c.trimmed) << '"' << c.in << '"';
        EXPECT_EQ(platform::TrimRight(c.in, c.chars), c.trimmedRight) << '"' << c.in << '"';
    }
}

}  // namespace
