/*
 * Tests TestDocwright's object-level writing. NewObj numbers objects and records each one's byte
 * offset for the cross-reference table. TextString escapes a literal string, or switches it to
 * UTF-16BE. RequireVersion can only raise the version step. AppendContent sends content to one
 * buffer or another depending on the page, tiling and object flags.
 */
#include <gtest/gtest.h>

#include "core_support.h"

TEST(Objects, NumberingAndCrossReferenceOffsets) {
    TempDir dir("objects");
    TestDocwright d;
    d.BeginDoc((dir / "o.pdf").string());
    // Everything BeginDoc writes comes before the first object, so the first object's offset
    // equals this size.
    const std::int64_t headerLen = d.FileSize();
    EXPECT_EQ(d.NewObj(), 4);
    EXPECT_EQ(d.out_.XrefOffsets[4], headerLen);
    d.CloseObj();
    std::int32_t seven = 7;
    // A positive argument is used as the object number as given, and MaxObject follows the highest
    // number used so far.
    EXPECT_EQ(d.NewObj(seven), 7);
    EXPECT_EQ(d.out_.MaxObject, 7);
    std::int32_t next = 0;
    // A zero argument takes MaxObject + 1 (7 + 1 = 8) and writes that number back into the
    // variable.
    EXPECT_EQ(d.NewObj(next), 8);
    EXPECT_EQ(next, 8);
    const std::int64_t at = d.FileSize();
    std::int32_t two = 2;
    // A number below MaxObject (2 < 8) is used again without lowering MaxObject, and its offset is
    // still recorded.
    d.NewObj(two);
    EXPECT_EQ(d.out_.MaxObject, 8);
    EXPECT_EQ(d.out_.XrefOffsets[2], at);
    // Only object 4 has an endobj, since it is the only one passed to CloseObj.
    EXPECT_EQ(d.WrittenSoFar().substr(headerLen),
              "4 0 obj\nendobj\n7 0 obj\n8 0 obj\n2 0 obj\n");
}

TEST(Objects, LiteralStringEscapes) {
    TestDocwright d;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "()"},
        {"plain", "(plain)"},
        {"a\\b(c)d", "(a\\\\b\\(c\\)d)"},
        {"\\(", "(\\\\\\()"},  // the backslash is escaped before the parenthesis
        {"x\ry\nz", "(x\\ry\\nz)"},
        {std::string("<%\xE0\t", 4), std::string("(<%\xE0\t)", 6)},  // nothing else escaped
        // A control code other than tab, LF and CR has no PDFDocEncoding code: UTF-16BE.
        {std::string("\x01\xE0\t", 3), std::string("(\xFE\xFF\0\x01\0\xE0\0\t)", 10)},
        {"a\x7F", std::string("(\xFE\xFF\0a\0\x7F)", 8)},
    };
    for (const auto& c : cases) EXPECT_EQ(d.TextString(c.in), c.out) << c.in;
}

TEST(Objects, VersionStepOnlyRises) {
    TestDocwright d;
    // A negative step leaves VersionStep at 0.
    d.RequireVersion(-1);
    EXPECT_EQ(d.out_.VersionStep, 0);
    d.RequireVersion(3);
    d.RequireVersion(2);
    EXPECT_EQ(d.out_.VersionStep, 3);
}

TEST(Objects, ContentGoesToTheActiveBuffer) {
    TestDocwright d;
    // No page is open, so the text is discarded.
    d.AppendContent("dropped");
    EXPECT_TRUE(d.content_.PageContent.Content().empty());
    d.content_.PageOpen = true;
    d.AppendContent("q");
    d.AppendContent("Q");
    // Each call puts a carriage return before its text.
    EXPECT_EQ(d.content_.PageContent.Content(), "\rq\rQ");
    d.content_.InTiling = true;
    d.content_.InObject = true;
    // With both flags set, InObject wins: the text goes to ObjectContent, and the tiling and page
    // buffers stay as they were.
    d.AppendContent("1 w");
    EXPECT_EQ(d.content_.ObjectContent.Content(), "\r1 w");
    EXPECT_TRUE(d.content_.TilingContent.Content().empty());
    EXPECT_EQ(d.content_.PageContent.Content(), "\rq\rQ");
}
