// The text scanner: keys, values, strings, references.
#include "pdf/reader/parse_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/error.h"

namespace {

using dw::ParseCursor;

TEST(ParseCursor, FindKeyThenReadValue) {
    struct Case {
        const char* text;
        const char* key;
        bool found;
        const char* value;  // ReadValue without following references
    };
    const Case cases[] = {
        {"<< /Type /Page /Parent 3 0 R >>", "Type", true, "/Page"},
        {"<< /Type /Page /Parent 3 0 R >>", "Parent", true, "3 0 R"},
        // Whole names only, at the dictionary's own level, the last of a repeated key.
        {"<< /Subtype /Type1 /Type /Font >>", "Type", true, "/Font"},
        {"<< /Type1 /X /Type /Font >>", "Type", true, "/Font"},
        {"<< /A << /Type /X >> /Type /Y >>", "Type", true, "/Y"},
        {"<< /A << /B << /C 1 >> /Type /X >> /Type /Y >>", "Type", true, "/Y"},
        {"<< /A [<< /Type /X >>] /S /Type /Type /Y >>", "Type", true, "/Y"},
        {"<< /P 3 0 R /Type /Y /Type /Z >>", "Type", true, "/Z"},
        {"<< /T (/Type /X) /Type /Y >>", "Type", true, "/Y"},
        {"<< /A 1 % /Type /X\n/Type /Y >>", "Type", true, "/Y"},
        {"<< /A << /Type /X >> >>", "Type", false, ""},
        {"<< /Rotate -90 >>", "Rotate", true, ""},
        {"<< /Count 7 /Kids [] >>", "Count", true, "7"},
        {"<< /Kids [1 0 R\n\n 2 0 R] >>", "Kids", true, "[1 0 R 2 0 R]"},
        {"<< /M [ 1 2 [3 4] ] >>", "M", true, "[ 1 2 [3 4] ]"},
        {"<< /N [/PDF] >>", "N", true, "[/PDF]"},
        {"<< /D << /A 1\r\n/B 2 >> >>", "D", true, "<< /A 1 /B 2 >>"},
        {"<< /T (a\\(b\\)c) >>", "T", true, "a(b)c"},
        {"<< /T (a(b)c) >>", "T", true, "a(b)c"},
        {"<< /T (\\101\\102) >>", "T", true, "AB"},
        {"<< /T (\\1A) >>", "T", true,
         "\x01"
         "A"},
        {"<< /T (x\\ny) >>", "T", true, "x\ny"},
        {"<< /T (a\\Cb\\t\\r\\b\\f) >>", "T", true, "aCb\t\r\b\f"},
        {"<< /T (a\\\r\nb\\\nc) >>", "T", true, "abc"},
        {"<< /T (\\376\\377\\000A\\000\\350\\004\\026) >>", "T", true, "A\xE8?"},
        {"<< /T <FE FF 00 43 00 E0 D8 3D DE 00> >>", "T", true, "C\xE0?"},
        {"<< /T (\\376\\377\\000T) >>", "T", true, "T"},
        {"<< /T <48656C6C6F> >>", "T", true, "Hello"},
        {"<< /T <FEFF0041> >>", "T", true, "A"},
        {"<< /T <4142F> >>", "T", true, "AB"},
        {"<< /T null >>", "T", true, ""},
        // A name is the name its escapes spell; a "#" without two hex digits stands for itself.
        {"<< /K#69ds [1 0 R] >>", "Kids", true, "[1 0 R]"},
        {"<< /#4B#69#64#73 [2 0 R] /Kids#20 3 >>", "Kids", true, "[2 0 R]"},
        {"<< /Kids#20 3 >>", "Kids", false, ""},
        {"<< /A#2 1 /B# 2 >>", "A#2", true, "1"},
        {"<< /A 1 >>", "B", false, ""},
        {"no dictionary /A 1", "A", false, ""},
    };
    for (const auto& c : cases) {
        ParseCursor cur(c.text);
        ASSERT_EQ(cur.FindKey(c.key, 1), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(cur.ReadValue(), c.value) << c.text;
        } else {
            EXPECT_EQ(cur.GetPos(), 1) << c.text;
        }
    }
}

TEST(ParseCursor, CommentsBecomeWhiteSpaceOutsideStrings) {
    EXPECT_EQ(dw::StripComments("<< /A (50%) % note /B 2\n/C <25> >>"), "<< /A (50%)  \n/C <25> >>");
    EXPECT_EQ(dw::StripComments("%only"), " ");
    // A backslash at a line end inside a string joins the lines.
    EXPECT_EQ(dw::StripComments("(a\\\r\nb\\\nc\\)d) e"), "(abc\\)d) e");
}

// A comment ends at the first CR or LF, whatever its length: what it holds (keys, an "endobj")
// is no object's, and what follows its line end is read again, by the key search, the object's
// end search and the comment stripper alike. One that no line end closes runs to the text's end.
TEST(ParseCursor, CommentsOfAnyLengthEndAtTheirLineEnd) {
    for (const std::size_t length : {1, 255, 256, 257, 700}) {
        std::string comment = "%";
        while (comment.size() < length) comment += " /K 1 endobj\n"[comment.size() % 12];
        comment.resize(length);
        // A line end inside the comment would end it early.
        std::replace(comment.begin(), comment.end(), '\n', '.');
        for (const std::string lineEnd : {"\r", "\n", "\r\n", ""}) {
            SCOPED_TRACE(std::to_string(length) + " bytes, line end " +
                         std::to_string(lineEnd.size()));
            const bool ended = !lineEnd.empty();
            const std::string dict = "<< /A 1 " + comment + lineEnd + "/B 2 >>";
            EXPECT_EQ(dw::StripComments(dict),
                      "<< /A 1  " + (ended ? lineEnd + "/B 2 >>" : std::string()));
            ParseCursor cur(dict);
            EXPECT_FALSE(cur.FindKey("K", 1));
            EXPECT_EQ(cur.FindKey("B", 1), ended);
            // The object's own line end closes a comment that had none.
            const std::string file = "1 0 obj\n" + dict + "\nendobj\n";
            EXPECT_EQ(dw::FindObjectEnd(file, 8, file.size()).End, file.rfind("endobj"));
        }
    }
}

TEST(ParseCursor, NameStopsAtItsDelimitersOnly) {
    ParseCursor cur("[/PDF]");
    cur.Advance(1);
    EXPECT_EQ(cur.ReadValue(), "/PDF]");
    ParseCursor dict("<< /Count 7 /Kids [] >>");
    ASSERT_TRUE(dict.FindKey("Count", 1));
    EXPECT_EQ(dict.ReadValue(), "7");
    EXPECT_EQ(dict.Peek(1), "K");
}

TEST(ParseCursor, FollowedReferencesGiveTheObjectText) {
    ParseCursor::ObjectTextFn objects = [](std::int32_t n) {
        return n == 12 ? std::string("<< /X\r\n1 >>") : std::string("?");
    };
    for (auto [text, want] :
         {std::pair{"12 0 R", "<< /X 1 >>"}, {"12 /X", "12"}, {"12 0 obj", ""}}) {
        ParseCursor cur(text);
        EXPECT_EQ(cur.ReadValue(&objects), want) << text;
    }
}

TEST(ParseCursor, NumbersAndReferences) {
    ParseCursor cur("  12.5 R");
    EXPECT_FLOAT_EQ(cur.ReadNumber(), 12.5f);
    EXPECT_EQ(cur.Peek(1), "R");
    ParseCursor name("/X");
    EXPECT_EQ(name.ReadNumber(), 0);
    EXPECT_EQ(name.GetPos(), 1);
    for (const char* bad : {"-", ".", "1-2"}) {
        ParseCursor b(bad);
        EXPECT_THROW(b.ReadNumber(), platform::RunError) << bad;
    }
    EXPECT_EQ(dw::RoundToLong(0.5), 0);
    EXPECT_EQ(dw::RoundToLong(1.5), 2);
    EXPECT_EQ(dw::RoundToLong(2.5), 2);
    EXPECT_THROW(dw::RoundToLong(3e9), platform::RunError);
    ParseCursor ref("3 0 R");
    EXPECT_EQ(ref.ReadReference(), 3);
    ParseCursor noRef("3 0 obj");
    EXPECT_EQ(noRef.ReadReference(), 0);
}

TEST(ParseCursor, ReferenceLists) {
    struct Case {
        const char* text;
        std::vector<std::int32_t> want;
    };
    const std::vector<std::int32_t> before{99};
    const Case cases[] = {
        {"[1 0 R 2 0 R]", {1, 2}},
        {"[]", before},
        {"[/Foo]", before},
        {"5 0 R", {5}},
        {"[1 0 R null /X 2 0 R 3 0 R]",
         {1, 2, 3}},  // tokens that are no reference are stepped over
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> list = before;
        ParseCursor cur(c.text);
        cur.ReadReferenceList(list);
        EXPECT_EQ(list, c.want) << c.text;
    }
    std::vector<std::int32_t> list = before;
    dw::ReadReferenceArray("5 0 R", list);  // no single-reference form
    EXPECT_EQ(list, before);
    dw::ReadReferenceArray(" [7 0 R]", list);
    EXPECT_EQ(list, std::vector<std::int32_t>{7});
}

TEST(ParseCursor, MalformedValuesRaiseOrEndAtTheText) {
    ParseCursor hex("<41");
    EXPECT_THROW(hex.ReadValue(), platform::RunError);
    ParseCursor badHex("<4G>");
    EXPECT_THROW(badHex.ReadValue(), platform::RunError);
    ParseCursor longName("/" + std::string(40000, 'a'));
    EXPECT_THROW(longName.ReadValue(), platform::RunError);
    ParseCursor open("[1 2");
    EXPECT_EQ(open.ReadValue(), "[1 2");
    ParseCursor openDict("<< /A 1");
    EXPECT_EQ(openDict.ReadValue(), "<< /A 1");
    ParseCursor openString("(abc");
    EXPECT_EQ(openString.ReadValue(), "abc");
    // Unclosed strings whose last character is a nested or escaped ")" keep it.
    ParseCursor openNested("(a(b)");
    EXPECT_EQ(openNested.ReadValue(), "a(b)");
    ParseCursor openEscaped("(a\\)");
    EXPECT_EQ(openEscaped.ReadValue(), "a)");
    EXPECT_EQ(openEscaped.GetPos(), openEscaped.Length() + 1);
    // A hex string's ">" and the dictionary's first ">" are taken as its end.
    ParseCursor early("<</A <41>>>");
    EXPECT_EQ(early.ReadValue(), "<</A <41>>");
}

}  // namespace
