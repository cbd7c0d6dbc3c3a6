// Cross-reference reading, object loading and the page tree on hand-made files.
#include "pdf/reader/source_document.h"

#include <gtest/gtest.h>

#include <memory>

#include "pdf_builder.h"
#include "platform/error.h"
#include "platform/messages.h"

namespace {

using namespace std::string_literals;
using readertest::PdfBuilder;
using readertest::XrefRow;

// Holds one parsed source with the root and info object numbers that ReadXref fills in. Both stay
// 0 when the trailer names none, as the classic-table test expects for info. The document sits
// behind a unique_ptr, so a Read can be moved out of ReadAll whatever SourceDocument's own copy
// and move rules are.
struct Read {
    std::unique_ptr<dw::SourceDocument> doc = std::make_unique<dw::SourceDocument>();
    std::int32_t root = 0, info = 0;
};

// Runs the steps every cross-reference test needs, in the order they must come: open the bytes,
// find the startxref offset, then read the chain of sections from it. The catalogue is not read
// here; tests call ReadCatalogue themselves when they need pages.
Read ReadAll(const std::string& bytes) {
    Read r;
    r.doc->OpenBytes(bytes);
    r.doc->ReadXref(r.doc->FindStartXref(), r.root, r.info);
    return r;
}

// Five entries in a classic table: entry 0 is free and each of objects 1 to 4 is in use at the
// offset where the builder wrote it.
TEST(SourceXref, ClassicTableRecordsOffsetsAndLeavesFreeEntriesAbsent) {
    PdfBuilder b;
    readertest::AddSimpleDocument(b, 2);
    const auto x = b.ClassicAll("<< /Size 5 /Root 1 0 R >>");
    b.StartXref(x);
    Read r = ReadAll(b.bytes);
    EXPECT_EQ(r.root, 1);
    EXPECT_EQ(r.info, 0);
    ASSERT_EQ(r.doc->SourceXref.size(), 5u);
    EXPECT_EQ(r.doc->SourceXref[0].EntryKind, 0);  // free: absent, not offset 0
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(r.doc->SourceXref[n].EntryKind, 1);
        EXPECT_EQ(r.doc->SourceXref[n].ByteOffset, b.at[n]);
    }
    // Page numbers start at 1: with two pages, page 1 is object 3 and page 2 is object 4.
    r.doc->ReadCatalogue(r.root);
    ASSERT_EQ(r.doc->SourcePageCount(), 2);
    EXPECT_EQ(r.doc->Page(1)->PageObject, 3);
    EXPECT_EQ(r.doc->Page(2)->PageObject, 4);
}

// An updated file: the original section lists Info 5 with the old title, the update lists
// it with the new one and deletes object 6. Every mix of tables and streams keeps the update.
TEST(SourceXref, NewerSectionAlwaysWins) {
    // All four pairings of a classic table or a cross-reference stream for the original section
    // and the update.
    for (bool oldStream : {false, true}) {
        for (bool newStream : {false, true}) {
            PdfBuilder b;
            readertest::AddSimpleDocument(b, 1);
            // Obj returns the offset where the object starts. Object 5 is written again further
            // on, so the file holds two bodies for it, and the distinct offsets show which one the
            // reader used.
            const auto oldInfo = b.Obj(5, "<< /Title (Old) >>");
            b.Obj(6, "<< /Gone true >>");
            std::int64_t x1;
            if (oldStream) {
                // Rows read as object number, entry kind, then two fields whose meaning depends on
                // the kind. Here they are an offset and a generation, with entry 0 free at
                // generation 65535.
                std::vector<XrefRow> rows{{0, 0, 0, 65535}};
                for (int n = 1; n <= 6; ++n) rows.push_back({n, 1, b.at[n], 0});
                // Object 7 is the stream itself, so /Size 8 covers objects 0 to 7.
                x1 = b.XrefStream(7, rows, "/Size 8 /Root 1 0 R /Info 5 0 R");
            } else {
                x1 = b.ClassicAll("<< /Size 7 /Root 1 0 R /Info 5 0 R >>");
            }
            const auto newInfo = b.Obj(5, "<< /Title (New) >>");
            ASSERT_NE(oldInfo, newInfo);
            std::int64_t x2;
            if (newStream) {
                // The update puts object 5 at its new body and marks 6 as kind 0 with generation
                // 1. /Prev links this section back to the original one.
                x2 = b.XrefStream(8, {{5, 1, newInfo, 0}, {6, 0, 0, 1}},
                                  "/Size 9 /Root 1 0 R /Info 5 0 R /Prev " + std::to_string(x1));
            } else {
                // Object 6 is given offset -1, which comes out as a free entry, as the check on
                // its kind below shows.
                x2 =
                    b.Classic({{5, newInfo}, {6, -1}}, "<< /Size 8 /Root 1 0 R /Info 5 0 R /Prev " +
                                                           std::to_string(x1) + " >>");
            }
            b.StartXref(x2);
            Read r = ReadAll(b.bytes);
            const std::string mix = std::string(oldStream ? "stream" : "table") + " then " +
                                    (newStream ? "stream" : "table");
            // The title can only be "New" if object 5's offset came from the update rather than
            // the original section.
            r.doc->ReadInfo(r.info);
            EXPECT_EQ(r.doc->InfoTitle, "New") << mix;
            EXPECT_EQ(r.doc->SourceXref[6].EntryKind, 0) << mix;
            // A deleted object yields empty text, not the body still present in the file.
            EXPECT_EQ(r.doc->ObjectText(6), "") << mix;
            r.doc->ReadCatalogue(r.root);
            EXPECT_EQ(r.doc->SourcePageCount(), 1) << mix;
        }
    }
}

// Offsets 1, 2 and 3 past the table's start land inside the "xref" keyword, and the reader still
// finds the table there.
TEST(SourceXref, StartOffsetInsideTheKeywordAndBadStarts) {
    PdfBuilder b;
    readertest::AddSimpleDocument(b, 1);
    const auto x = b.ClassicAll("<< /Size 4 /Root 1 0 R >>");
    for (int skip : {1, 2, 3}) {  // "ref", "ef", "f"
        // Each skip works on a copy, so every offset is applied to the same unshifted bytes.
        PdfBuilder c = b;
        c.StartXref(x + skip);
        Read r = ReadAll(c.bytes);
        EXPECT_EQ(r.root, 1) << skip;
        EXPECT_EQ(r.doc->SourceXref[3].ByteOffset, b.at[3]) << skip;
    }
    // Scripted messages record each box shown, so the count and the text of the error can be
    // checked.
    auto messages = std::make_shared<platform::ScriptedMessages>();
    platform::SetMessageBackend(messages);
    PdfBuilder c = b;
    // Inserting one blank at the table's start moves the table by a byte and leaves the objects
    // before it where they were.
    c.bytes.insert(static_cast<std::size_t>(x), " ");  // offset now points at a blank
    c.StartXref(x);
    // A table that cannot be found shows one message and leaves root at 0 rather than throwing.
    Read r = ReadAll(c.bytes);
    EXPECT_EQ(r.root, 0);
    ASSERT_EQ(messages->shown.size(), 1u);
    EXPECT_EQ(messages->shown[0].text, "Parsing XRef error");
    // Puts a headless backend back, so later tests do not record into this one.
    platform::SetMessageBackend(std::make_shared<platform::HeadlessMessages>());
}

TEST(SourceXref, StreamWithPngPredictorIndexAndOwnEntry) {
    // The filter written as a name, inside arrays with and without blanks, and left out with the
    // data not compressed.
    for (const std::string filter : {"/FlateDecode", "[/FlateDecode]", "[ /FlateDecode ]", ""}) {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 1);
        std::vector<XrefRow> rows{{0, 0, 0, 65535}};
        for (int n = 1; n <= 3; ++n) rows.push_back({n, 1, b.at[n], 0});
        // An entry of kind 2: object 9 lives in object stream 12 at index 3. It is only recorded
        // here and never loaded.
        rows.push_back({9, 2, 12, 3});
        const auto x = b.XrefStream(7, rows, "/Size 10 /Root 1 0 R", filter, true);
        b.StartXref(x);
        Read r = ReadAll(b.bytes);
        EXPECT_EQ(r.root, 1) << filter;
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(r.doc->SourceXref[n].ByteOffset, b.at[n]) << filter;
        EXPECT_EQ(r.doc->SourceXref[9].EntryKind, 2);
        EXPECT_EQ(r.doc->SourceXref[9].ContainerStream, 12);
        EXPECT_EQ(r.doc->SourceXref[9].StreamIndex, 3);
        EXPECT_EQ(r.doc->SourceXref[7].EntryKind, 1);  // the stream's own object
        EXPECT_EQ(r.doc->SourceXref[7].ByteOffset, x);
    }
}

// Keys and the names the reader compares may be written with escapes, in trailers and
// cross-reference streams as anywhere else.
TEST(SourceXref, EscapedNamesAreTheNamesTheySpell) {
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 2);
        b.Obj(5, "<< /Title (T) >>");
        // Name escapes are hex bytes: #7A spells z, #6F o and #49 I, so the keys are /Size, /Root
        // and /Info.
        b.StartXref(b.ClassicAll("<< /Si#7Ae 9 /R#6Fot 1 0 R /#49nfo 5 0 R >>"));
        Read r = ReadAll(b.bytes);
        EXPECT_EQ(r.root, 1);
        EXPECT_EQ(r.info, 5);
        // /Size 9 sets the table's length even though the file holds only objects 1 to 5.
        EXPECT_EQ(r.doc->SourceXref.size(), 9u);
    }
    PdfBuilder b;
    readertest::AddSimpleDocument(b, 1);
    std::vector<XrefRow> rows{{0, 0, 0, 65535}};
    for (int n = 1; n <= 3; ++n) rows.push_back({n, 1, b.at[n], 0});
    const auto x = b.XrefStream(7, rows, "/Size 8 /Root 1 0 R");
    // The tail from the stream's start is rewritten with escaped keys and names. The stream still
    // begins at x, and its data bytes are unchanged.
    std::string dict = b.bytes.substr(static_cast<std::size_t>(x));
    for (const auto& [plain, escaped] : {std::pair{"/Type /XRef", "/Ty#70e /XR#65f"},
                                         {"/W ", "/#57 "},
                                         {"/Index", "/In#64ex"},
                                         {"/Root", "/Roo#74"},
                                         {"/Filter /FlateDecode", "/Fi#6Cter /Fl#61teDecode"},
                                         {"/Length", "/L#65ngth"}})
        dict.replace(dict.find(plain), std::string(plain).size(), escaped);
    b.bytes = b.bytes.substr(0, static_cast<std::size_t>(x)) + dict;
    b.StartXref(x);
    Read r = ReadAll(b.bytes);
    EXPECT_EQ(r.root, 1);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(r.doc->SourceXref[n].ByteOffset, b.at[n]);
    r.doc->ReadCatalogue(r.root);
    EXPECT_EQ(r.doc->SourcePageCount(), 1);
}

// A string that never closes holds no object's end: each object is read at most up to the next
// object listed, so many such objects cost what the file is long, not its square.
TEST(SourceObjects, StringsNeverClosedAreReadNoFurtherThanTheNextObject) {
    // Three thousand page objects, each with a string that never closes.
    PdfBuilder b;
    const int pages = 3000;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(3 + i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] >>");
    for (int i = 0; i < pages; ++i) b.Obj(3 + i, "<< /Type /Page /T (never closed");
    b.StartXref(b.ClassicAll("<< /Size " + std::to_string(3 + pages) + " /Root 1 0 R >>"));
    Read r = ReadAll(b.bytes);
    r.doc->ReadCatalogue(r.root);
    EXPECT_EQ(r.doc->SourcePageCount(), pages);
    // Reading each object to the end of the file would cost about 3000 times half the file.
    // Stopping at the next listed object keeps the total under four times the file's size.
    EXPECT_LT(r.doc->TextBytesRead(), 4 * static_cast<std::int64_t>(b.bytes.size()));
}

TEST(SourceXref, HostileFilesEndWithAnError) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 1);
        // The table will start at the file's current size, so a /Prev of that same offset points
        // the section back at itself.
        const auto x = static_cast<std::int64_t>(b.bytes.size());
        b.ClassicAll("<< /Size 4 /Root 1 0 R /Prev " + std::to_string(x) + " >>");
        b.StartXref(x);
        cases.push_back({"/Prev pointing at itself", b.bytes});
    }
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 1);
        b.StartXref(b.ClassicAll("<< /Size 99999999 /Root 1 0 R >>"));
        cases.push_back({"huge /Size", b.bytes});
    }
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 1);
        // A second subsection that starts at object 2000000000.
        b.StartXref(b.Classic({{0, -1}, {2000000000, 10}}, "<< /Root 1 0 R >>"));
        cases.push_back({"subsection far beyond the file", b.bytes});
    }
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 1);
        std::string s = b.bytes;
        b.StartXref(b.XrefStream(7, {{1, 1, b.at[1], 0}}, "/Size 8 /Root 1 0 R"));
        std::string bad = b.bytes;
        // Each edit has the same length as the text it replaces, so no offset after it moves.
        // Widths 1 9 2 no longer match the stored rows.
        bad.replace(bad.find("/W [1 4 2]"), 10, "/W [1 9 2]");
        cases.push_back({"bad /W", bad});
        std::string noW = b.bytes;
        noW.replace(noW.find("/W [1 4 2]"), 10, "          ");
        cases.push_back({"no /W", noW});
        std::string longIndex = b.bytes;
        // /Index claims nine rows where the stream holds one.
        longIndex.replace(longIndex.find("/Index [1 1 ]"), 13, "/Index [1 9 ]");
        cases.push_back({"/Index longer than the rows", longIndex});
    }
    {
        PdfBuilder b;
        readertest::AddSimpleDocument(b, 3);
        const auto x = b.ClassicAll("<< /Size 6 /Root 1 0 R >>");
        b.StartXref(x);
        cases.push_back(
            {"table cut short", b.bytes.substr(0, x + 40) + b.bytes.substr(b.bytes.size() - 70)});
    }
    for (const auto& c : cases) {
        Read r;
        r.doc->OpenBytes(c.bytes);
        // Each hostile file has to end with a RunError from ReadXref; none of them may hang or
        // crash.
        EXPECT_THROW(r.doc->ReadXref(r.doc->FindStartXref(), r.root, r.info), platform::RunError)
            << c.name;
    }
}

TEST(SourceXref, LoopingTreesEndWithAnError) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Pages node 4 lists node 2 as its kid, so walking from 2 comes back to 2.
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] >>");
    b.Obj(3, "<< /Type /Page /Parent 4 0 R >>");
    b.Obj(4, "<< /Type /Pages /Kids [2 0 R] /Parent 3 0 R >>");
    b.StartXref(b.ClassicAll("<< /Size 5 /Root 1 0 R >>"));
    Read r = ReadAll(b.bytes);
    EXPECT_THROW(r.doc->ReadCatalogue(r.root), platform::RunError);
    // Page 3 is reached before the loop closes, so it stays counted after the throw.
    EXPECT_EQ(r.doc->SourcePageCount(), 1);  // the page found before the loop stays
    // /Size 5 makes object 99 lie beyond the table.
    EXPECT_THROW(r.doc->ObjectText(99), platform::RunError);  // beyond the table
}

// Counts that add up at the root but not below it: the root's count stands, the pages are those
// the walk finds, and the number beyond them names no page, whatever is asked first.
TEST(SourcePages, CountsThatDoNotLeadToAPageNameNoPageThere) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The root counts three pages, yet node 3 counts two while holding only page 4, so the walk
    // finds just objects 4 and 5.
    b.Obj(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 3 >>");
    b.Obj(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 2 >>");
    b.Obj(4, "<< /Type /Page /Parent 3 0 R >>");
    b.Obj(5, "<< /Type /Page /Parent 2 0 R >>");
    b.StartXref(b.ClassicAll("<< /Size 6 /Root 1 0 R >>"));
    Read r = ReadAll(b.bytes);
    r.doc->ReadCatalogue(r.root);
    EXPECT_EQ(r.doc->SourcePageCount(), 3);  // as the root says
    // Page 3 is asked for before pages 1 and 2, and again after them, to show the answer does not
    // depend on the order of calls.
    EXPECT_EQ(r.doc->Page(3), nullptr);
    ASSERT_NE(r.doc->Page(2), nullptr);
    EXPECT_EQ(r.doc->Page(2)->PageObject, 5);
    ASSERT_NE(r.doc->Page(1), nullptr);
    EXPECT_EQ(r.doc->Page(1)->PageObject, 4);
    EXPECT_EQ(r.doc->SourcePageCount(), 3);
    EXPECT_EQ(r.doc->Page(3), nullptr);
}

TEST(SourceObjects, LoadObjectFromTheFile) {
    struct Case {
        const char* name;
        std::string object;
        std::string dictionary;
        bool hasStream;
        std::string data;
    };
    // A dictionary far longer than one read buffer.
    const std::string big(5000, 'x');
    const Case cases[] = {
        {"stream with CR LF",
         "12 0 obj\r\n<< /Length 5 >>\r\nstream\r\nHELLO\r\nendstream\r\nendobj\r\n",
         "<< /Length 5 >>", true, "HELLO"},
        {"array", "7 0 obj\n[0 0 595 842]\nendobj\n", "[0 0 595 842] ", false, ""},
        {"/Length1 before /Length",
         "8 0 obj\n<< /Length1 200 /Length 3 >>\nstream\nabc\nendstream\nendobj\n",
         "<< /Length1 200 /Length 3 >> ", true, "abc"},
        {"/Length at a line end", "8 0 obj\n<< /Length\n3 >>\nstream\nabc\nendstream\nendobj\n",
         "<< /Length 3 >> ", true, "abc"},
        {"endobj and a blank", "9 0 obj\n(a)endobj 10 0 obj\n(b)\nendobj\n", "(a)", false, ""},
        {"long dictionary",
         "11 0 obj\n<< /P (" + big + ") /Length 2 >>\nstream\nzz\nendstream\nendobj\n",
         "<< /P (" + big + ") /Length 2 >> ", true, "zz"},
        // Inside a string only line ends change, to LF; a parenthesis in a comment opens none.
        {"string bytes", "3 0 obj\n<< /T (a\r\nb\rc\0d  \n(e)) % (\n/U  1 >>\nendobj\n"s,
         "<< /T (a\nb\nc\0d  \n(e))  /U 1 >> "s, false, ""},
        // A /Length that does not end at endstream: the data run up to the keyword.
        {"short /Length", "4 0 obj\n<< /Length 2 >>\nstream\nabcd\r\nendstream\nendobj\n",
         "<< /Length 2 >> ", true, "abcd"},
        {"long /Length", "4 0 obj\n<< /Length 99 >>\nstream\nabcd\nendstream\nendobj\n",
         "<< /Length 99 >> ", true, "abcd"},
        {"/Length to a blank before endstream",
         "4 0 obj\n<< /Length 4 >>\nstream\nabcd endstream\nendobj\n", "<< /Length 4 >> ", true,
         "abcd"},
        {"stream inside the dictionary",
         "5 0 obj\n<< /A << /L 2 >>\nstream\nxy\nendstream\n/Length 3 >>\nstream\nabc\nendstream\n"
         "endobj\n",
         "<< /A << /L 2 >> stream xy endstream /Length 3 >> ", true, "abc"},
        // Keywords in strings and comments are no keywords; a string never closed is damage,
        // and the object ends at the first keyword after all.
        {"endobj in a string", "5 0 obj\n<< /T (a endobj\nb) /U 1 >>\nendobj\n",
         "<< /T (a endobj\nb) /U 1 >> ", false, ""},
        {"endobj in a stream's string",
         "5 0 obj\n<< /T (endobj\n) /Length 3 >>\nstream\nabc\nendstream\nendobj\n",
         "<< /T (endobj\n) /Length 3 >> ", true, "abc"},
        {"endobj in a string of an array", "5 0 obj\n[(endobj\n) 1]\nendobj\n", "[(endobj\n) 1] ",
         false, ""},
        {"endobj in a comment", "5 0 obj\n<< /A 1 % endobj\n/B 2 >>\nendobj\n", "<< /A 1  /B 2 >> ",
         false, ""},
        {"string never closed", "5 0 obj\n<< /T (abc endobj\n6 0 obj\n(x)\nendobj\n", "<< /T (abc ",
         false, ""},
        {"escaped /Length", "4 0 obj\n<< /L#65ngth 4 >>\nstream\nabcd\nendstream\nendobj\n",
         "<< /L#65ngth 4 >> ", true, "abcd"},
    };
    // Each case is loaded from a fresh document. The header is 9 bytes, the same 9 passed as the
    // last argument; the cases without a header pass 0.
    for (const auto& c : cases) {
        dw::SourceDocument d;
        d.OpenBytes("%PDF-1.4\n" + c.object);
        const dw::LoadedObject o = d.LoadObject(0, true, 9);
        // Compared through == and shown cut to 80 bytes, because one case holds 5000 x's and
        // another a NUL byte.
        EXPECT_TRUE(o.Dictionary == c.dictionary) << c.name << ": " << o.Dictionary.substr(0, 80);
        EXPECT_EQ(o.HasStream, c.hasStream) << c.name;
        EXPECT_EQ(o.StreamData, c.data) << c.name;
    }
}

// The head takes 9 bytes and the ") and newline" 2, so "endobj" starts at byte shift. For example,
// shift 4093 puts it at bytes 4093 to 4098, across 4096, and the range moves it from wholly before
// that byte to starting on it.
TEST(SourceObjects, KeywordsAcrossA4096ByteBoundaryAreFound) {
    // Place "endobj" and "stream" so that they straddle byte 4096 of the object.
    for (int shift = 4085; shift <= 4096; ++shift) {
        const std::string head = "5 0 obj\n(";
        const std::string filler(static_cast<std::size_t>(shift) - head.size() - 2, 'a');
        std::string obj = head + filler + ")\nendobj\n6 0 obj\n(next)\nendobj\n";
        dw::SourceDocument d;
        d.OpenBytes(obj);
        EXPECT_EQ(d.LoadObject(0, false, 0).Dictionary, "(" + filler + ") ") << shift;
        std::string s =
            "5 0 obj\n<< /Length 2 /P (" + filler + ") >>\nstream\nzz\nendstream\nendobj\n";
        // The same document is opened again on new bytes.
        d.OpenBytes(s);
        const auto o = d.LoadObject(0, true, 0);
        EXPECT_EQ(o.StreamData, "zz") << shift;
    }
}

TEST(SourceObjects, ObjectStreamsAreDecodedAsTheirFilterSays) {
    for (const std::string filter : {"/FlateDecode", "[/FlateDecode]", ""}) {
        PdfBuilder b;
        const std::string o1 = "<< /Type /Catalog /Pages 2 0 R >> ",
                          o2 = "<< /Type /Pages /Kids [3 0 R] >> ",
                          o3 = "<< /Type /Page /MediaBox [0 0 10 20] >>";
        const std::string objs = o1 + o2 + o3;
        // Offsets of the three objects inside the decoded text.
        const std::string header = "1 0 2 " + std::to_string(o1.size()) + " 3 " +
                                   std::to_string(o1.size() + o2.size()) + " ";
        std::string data = header + objs;
        std::string dict = "/Type /ObjStm /N 3 /First " + std::to_string(header.size());
        if (!filter.empty()) {
            dict += " /Filter " + filter;
            data = readertest::Zlib(data);
        }
        b.Stream(4, dict, data);
        // Objects 1 to 3 are kind 2 in stream 4 at indexes 0 to 2. Stream 4 itself is an ordinary
        // entry at its offset.
        const auto x =
            b.XrefStream(5, {{1, 2, 4, 0}, {2, 2, 4, 1}, {3, 2, 4, 2}, {4, 1, b.at[4], 0}},
                         "/Size 6 /Root 1 0 R");
        b.StartXref(x);
        Read r = ReadAll(b.bytes);
        EXPECT_EQ(r.doc->ObjectText(2), "<< /Type /Pages /Kids [3 0 R] >> ") << filter;
        r.doc->ReadCatalogue(r.root);
        EXPECT_EQ(r.doc->SourcePageCount(), 1) << filter;
        const dw::SourcePage* page = r.doc->Page(1);
        ASSERT_NE(page, nullptr);
        // MediaBox is read from the page object's own text inside the decoded stream.
        EXPECT_EQ(r.doc->PageValue(*page, r.doc->PageText(*page), "MediaBox"), "[0 0 10 20]");
    }
    // A stream of one object whose entry names index 2 serves that object; unknown filters fail.
    PdfBuilder b;
    // "1 0 " is four bytes, so /First 4 starts the one object right after its header pair.
    b.Stream(4, "/Type /ObjStm /N 1 /First 4", "1 0 << /Type /Catalog >>");
    b.Stream(6, "/Type /ObjStm /N 1 /First 4 /Filter /LZWDecode", "junk");
    // Object 1's entry names index 2 in a stream that holds one object. Object 3 sits in stream 6,
    // whose filter the reader does not decode.
    b.StartXref(b.XrefStream(5,
                             {{1, 2, 4, 2}, {4, 1, b.at[4], 0}, {3, 2, 6, 0}, {6, 1, b.at[6], 0}},
                             "/Size 7 /Root 1 0 R"));
    Read r = ReadAll(b.bytes);
    EXPECT_EQ(r.doc->ObjectText(1), "<< /Type /Catalog >>");
    EXPECT_THROW(r.doc->ObjectText(3), platform::RunError);
}

TEST(SourceObjects, IndirectLengthAndNesting) {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Obj(12, "3");
    // Written by hand with an indirect /Length, so its offset is recorded separately for the
    // table.
    b.bytes += "13 0 obj\n<< /Length 12 0 R >>\nstream\nabc\nendstream\nendobj\n";
    b.at[13] = b.bytes.find("13 0 obj");
    b.StartXref(b.ClassicAll("<< /Size 14 /Root 1 0 R >>"));
    Read r = ReadAll(b.bytes);
    // The length 3 comes from object 12, found through the table; a direct number is never given.
    const auto o = r.doc->LoadObject(13, true);
    EXPECT_TRUE(o.HasStream);
    EXPECT_EQ(o.StreamData, "abc");
}

}  // namespace
