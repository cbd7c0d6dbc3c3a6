/*
 * Checks what EndDoc writes by building documents with TestDocwright in the per-test folder that
 * DocTest supplies, with the clock and random seed fixed. Each test either goes through the public
 * setters or fills internal fields such as inter_, res_ and sec_ directly, then calls EndDoc and
 * reads the result back as raw bytes and through external checkers (qpdf, pdfinfo, mutool,
 * xmllint). ObjectText and Catalog cut one object's text, or the catalogue's, out of the file so
 * that assertions see only that part. A second fixture runs a sample script through the dwscript
 * binary and checks the document it produces.
 */
#include <gtest/gtest.h>

#include "tests/support/ci_skip.h"

#include <regex>

#include "doc_test_support.h"
#include "platform/error.h"

namespace {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;
using doctest::TestDocwright;

// Adds nothing to DocTest; it only groups the EndDoc tests under one suite name.
class EndDocTest : public doctest::DocTest {};

// The text of object n as written ("n 0 obj" to "endobj").
std::string ObjectText(const std::string& pdf, std::int32_t n) {
    // The leading newline stops "3 0 obj" from matching inside "13 0 obj". The result starts at
    // the object number (b + 1) and ends just before "endobj", so it keeps the newline that
    // precedes that keyword.
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    const auto b = pdf.find(head);
    // An object that is not in the file gives an empty string.
    if (b == std::string::npos) return {};
    const auto e = pdf.find("endobj", b);
    return pdf.substr(b + 1, e - b - 1);
}

// Returns the text from the first "/Type /Catalog" up to the next "endobj", so only the catalogue
// dictionary is searched; if "endobj" is missing, npos minus p still exceeds the remaining length
// and substr takes the rest of the file.
std::string Catalog(const std::string& pdf) {
    const auto p = pdf.find("/Type /Catalog");
    if (p == std::string::npos) return {};
    return pdf.substr(p, pdf.find("endobj", p) - p);
}

// With nothing set before BeginDoc and no page added, EndDoc still yields one 596 x 842 page at
// version 1.3, carrying the default information strings.
TEST_F(EndDocTest, NewObjectGivesOneA4PageWithDefaultInformation) {
    TestDocwright d;
    const std::string path = Path("empty.pdf");
    EXPECT_EQ(d.BeginDoc(path), path);
    d.EndDoc();
    EXPECT_EQ(d.ErrNumber(), 0);
    ASSERT_TRUE(QpdfClean(path));

    const std::string info = RunTool("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       596 x 842 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("PDF version:     1.3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           (senza titolo)"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Tevlin Orsk"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Workbench 6.0"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Docwright Library 2017.1a"), std::string::npos) << info;

    const std::string pdf = ReadFile(path);
    // FileSize reports exactly the bytes on disk once EndDoc has finished.
    EXPECT_EQ(d.FileSize(), static_cast<std::int32_t>(pdf.size()));
    // The header is 15 bytes: "%PDF-1.3\n" (9), "%" (1), four 0xFF bytes (4) and "\n" (1).
    EXPECT_EQ(pdf.substr(0, 15), std::string("%PDF-1.3\n%\xFF\xFF\xFF\xFF\n", 15));
    // Every entry of the table is 20 bytes and /Size counts them.
    const std::string size = "/Size " + std::to_string(d.out_.MaxObject + 1) + " ";
    // /Size is MaxObject + 1 because entry 0 of the cross-reference table is the free-list head
    // "0000000000 65535 f", checked next.
    EXPECT_NE(pdf.find(size), std::string::npos);
    EXPECT_NE(
        pdf.find("xref\n0 " + std::to_string(d.out_.MaxObject + 1) + "\n0000000000 65535 f\r\n"),
        std::string::npos);
    // The identifier: two digits per character of the 23-character creation date, twice.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/ID \\[<([0-9A-F]+)><([0-9A-F]+)>\\] ")));
    EXPECT_EQ(m[1].str().size(), 46u);
    EXPECT_EQ(m[1].str(), m[2].str());
    EXPECT_EQ(m[1].str().substr(0, 4), "443A");  // "D:"
    // The default preferences: an empty dictionary, no layout and no mode.
    const std::string cat = Catalog(pdf);
    EXPECT_NE(cat.find("/ViewerPreferences <<  >>"), std::string::npos) << cat;
    EXPECT_EQ(cat.find("/PageLayout"), std::string::npos);
    EXPECT_EQ(cat.find("/PageMode"), std::string::npos);
    EXPECT_EQ(cat.find("/Outlines"), std::string::npos);
    // Objects 2 and 3 hold the same entries without patterns.
    EXPECT_EQ(ObjectText(pdf, 2).substr(8), ObjectText(pdf, 3).substr(8));
    EXPECT_NE(ObjectText(pdf, 3).find("/ProcSet [/PDF /Text]"), std::string::npos);
}

// Each case starts a new Docwright and overwrites prefs.pdf, so the file that is checked belongs
// to that case alone. In the table, 8 raises the header to 1.5, 16 to 1.6 and 256 to 1.4. Mode 2
// alone writes no /PageMode because there is no bookmark. -32768 writes TwoColumnLeft while 32768
// writes no layout. The PDF/A case with 16 + 8192 stays at 1.4 and drops /PageMode.
TEST_F(EndDocTest, ViewerPreferencesRaiseTheVersion) {
    struct Case {
        std::int32_t mode;
        bool pdfA;
        const char* header;
        const char* present;  // a catalogue text that must be there, or ""
        const char* absent;   // a catalogue text that must not be there, or ""
    };
    const Case cases[] = {
        {8, false, "%PDF-1.5", "/PageMode /UseOC", ""},
        {16, false, "%PDF-1.6", "/PageMode /UseAttachments", ""},
        {256, false, "%PDF-1.4", "/ViewerPreferences << /DisplayDocTitle true  >>", ""},
        {2, false, "%PDF-1.3", "", "/PageMode"},
        {1 + 32 + 64 + 128 + 512 + 4096, false, "%PDF-1.3", "/PageMode /FullScreen", ""},
        {-32768, false, "%PDF-1.3", "/PageLayout /TwoColumnLeft", ""},
        {32768, false, "%PDF-1.3", "", "/PageLayout"},
        {16384, false, "%PDF-1.3", "/PageLayout /OneColumn", ""},
        {65536 + 4, false, "%PDF-1.3", "/PageLayout /TwoColumnRight\n/PageMode /UseThumbs", ""},
        {16 + 8192, true, "%PDF-1.4",
         "/ViewerPreferences << /HideMenubar true /HideToolbar true /HideWindowUI true "
         "/DisplayDocTitle true /FitWindow true  >>",
         "/PageMode"},
    };
    for (const auto& c : cases) {
        TestDocwright d;
        const std::string path = Path("prefs.pdf");
        d.BeginDoc(path);
        if (c.pdfA) d.SetPDFa(true);
        d.SetViewerPreferences(c.mode);
        d.EndDoc();
        const std::string pdf = ReadFile(path);
        EXPECT_EQ(pdf.substr(0, 8), c.header) << c.mode;
        const std::string cat = Catalog(pdf);
        // An empty present or absent text means that side is not checked; dereferencing tests for
        // the empty C string.
        if (*c.present) {
            EXPECT_NE(cat.find(c.present), std::string::npos) << c.mode << "\n" << cat;
        }
        if (*c.absent) {
            EXPECT_EQ(cat.find(c.absent), std::string::npos) << c.mode << "\n" << cat;
        }
        EXPECT_TRUE(QpdfClean(path)) << c.mode;
    }
}

// The same mode 2 that writes no /PageMode when no bookmark exists writes /UseOutlines once one
// bookmark is added.
TEST_F(EndDocTest, UseOutlinesNeedsABookmark) {
    TestDocwright d;
    d.BeginDoc(Path("a.pdf"));
    d.SetViewerPreferences(2);
    d.AddBookmark("Uno", 1);
    d.EndDoc();
    EXPECT_NE(Catalog(ReadFile(Path("a.pdf"))).find("/PageMode /UseOutlines"), std::string::npos);
}

// The title mixes XML-special characters with the single byte 0xE0. The XMP packet must escape the
// special characters and carry that byte as the two UTF-8 bytes C3 A0, while the information
// dictionary keeps the original byte.
TEST_F(EndDocTest, XmpPacketIsWellFormedUtf8) {
    TestDocwright d;
    const std::string path = Path("xmp.pdf");
    // The keywords literal is split after "\x01" because "\x01b" would be read as one hex escape;
    // the control byte becomes a space in the packet ("a b").
    d.SetDocProperty("Q&A <bozza> \xE0 'x' \"y\"", "", "Tevlin Orsk", "", "",
                     "a\x01"
                     "b");
    d.BeginDoc(path);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    int status = -1;
    // In the pipe, the exit status is xmllint's, so 0 means the metadata pdfinfo extracted parses
    // as well-formed XML.
    RunTool("pdfinfo -meta '" + path + "' | xmllint --noout - 2>&1", &status);
    EXPECT_EQ(status, 0);
    const std::string meta = RunTool("pdfinfo -meta '" + path + "'");
    EXPECT_NE(meta.find("Q&amp;A &lt;bozza&gt; \xC3\xA0 &apos;x&apos; &quot;y&quot;"),
              std::string::npos)
        << meta;
    EXPECT_NE(meta.find("<pdf:Keywords>a b</pdf:Keywords>"), std::string::npos);
    // The information dictionary keeps the ANSI byte.
    EXPECT_NE(ReadFile(path).find("/Title (Q&A <bozza> \xE0 'x' \"y\")"), std::string::npos);
}

// Lines in the packet are separated by CR, so the CR count plus one is the line count. The 30-byte
// tail is "</rdf:RDF>" (10), "\r" (1) and "<?xpacket end='r'?>" (19). The CreateDate comes from
// the fixed clock with a +01:00 offset.
TEST_F(EndDocTest, XmpPacketLines) {
    TestDocwright d;
    std::string packet = d.BuildXmpMetadata();
    EXPECT_EQ(Count(packet, "\r") + 1, 18u);
    EXPECT_EQ(packet.substr(packet.size() - 30), "</rdf:RDF>\r<?xpacket end='r'?>");
    EXPECT_NE(packet.find("<xap:CreateDate>2024-08-15T09:05:03+01:00</xap:CreateDate>"),
              std::string::npos);
    EXPECT_NE(packet.find("\r     <dc:creator><rdf:Seq><rdf:li>Tevlin Orsk</rdf:li>"),
              std::string::npos);
    d.SetPDFa(true);
    packet = d.BuildXmpMetadata();
    // PDF/A: the identification, and the RDF inside x:xmpmeta.
    EXPECT_EQ(Count(packet, "\r") + 1, 24u);
    EXPECT_NE(packet.find("\r    <pdfaid:conformance>B</pdfaid:conformance>\r"), std::string::npos);
    EXPECT_NE(packet.find("?>\r<x:xmpmeta xmlns:x='adobe:ns:meta/'>\r<rdf:RDF "),
              std::string::npos);
    EXPECT_EQ(packet.substr(packet.size() - 43), "</rdf:RDF>\r</x:xmpmeta>\r<?xpacket end='r'?>");
}

// Loops over both orders, so each call is tried both as the first setting and as the refused
// second one.
TEST_F(EndDocTest, PdfAAndEncryptionExcludeEachOther) {
    // Whichever comes second is refused with a recorded error; the document is what the first
    // asked for.
    for (const bool pdfAFirst : {true, false}) {
        SCOPED_TRACE(pdfAFirst);
        TestDocwright d;
        const std::string path = Path("both.pdf");
        d.SetCompression(2 + 8);  // Flate and ASCII85 for text streams
        if (pdfAFirst) d.SetPDFa(true);
        d.BeginDoc(path);
        d.SetProtection(0, "segreto", "utente");
        if (!pdfAFirst) d.SetPDFa(true);
        // Error number 5 is recorded instead of thrown; EndDoc still runs.
        EXPECT_EQ(d.ErrNumber(), 5);
        EXPECT_EQ(d.ErrSource(), pdfAFirst ? "Docwright.SetProtection" : "Docwright.SetPDFa");
        d.EndDoc();
        const std::string pdf = ReadFile(path);
        // /Encrypt appears only when encryption came first, and /OutputIntents only when PDF/A
        // came first.
        EXPECT_EQ(pdf.find("/Encrypt") != std::string::npos, !pdfAFirst);
        EXPECT_EQ(pdf.find("/OutputIntents") != std::string::npos, pdfAFirst);
        // The metadata stream of a PDF/A document is neither compressed nor encrypted.
        if (pdfAFirst) {
            EXPECT_NE(pdf.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos);
        }
    }
}

// Expects the ICC profile stream to be written as the object right after the output intent, which
// is why intent + 1 is looked up.
TEST_F(EndDocTest, PdfAWritesOutputIntentAndProfile) {
    TestDocwright d;
    const std::string path = Path("pdfa.pdf");
    d.SetPDFa(true);
    d.BeginDoc(path);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.4");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/OutputIntents \\[(\\d+) 0 R\\]")));
    const int intent = std::stoi(m[1]);
    EXPECT_NE(
        ObjectText(pdf, intent).find("/DestOutputProfile " + std::to_string(intent + 1) + " 0 R"),
        std::string::npos);
    const std::string profile = ObjectText(pdf, intent + 1);
    // The profile stream is stored with /N 3 and a length of 560 bytes, with no filter.
    EXPECT_NE(profile.find("<</N 3 \n/Length 560 >>\rstream\n"), std::string::npos);
    // The profile's own header: size 560, "acsp" signature.
    EXPECT_NE(profile.find(std::string("\x00\x00\x02\x30", 4)), std::string::npos);
    EXPECT_NE(profile.find("acsp"), std::string::npos);

    // Switched off again: no intent, but the version stays raised.
    TestDocwright e;
    e.SetPDFa(true);
    e.SetPDFa(false);
    e.BeginDoc(Path("b.pdf"));
    e.EndDoc();
    const std::string b = ReadFile(Path("b.pdf"));
    EXPECT_EQ(b.substr(0, 8), "%PDF-1.4");
    EXPECT_EQ(b.find("/OutputIntents"), std::string::npos);
    EXPECT_EQ(b.find("pdfaid"), std::string::npos);
}

// Builds an embedded file and its file specification by hand with NewObj, WriteLine, WriteStream
// and CloseObj, then registers the specification in inter_.EmbeddedFileNames next to a document
// script. A page is added first.
TEST_F(EndDocTest, AttachmentsAndDocumentScriptShareOneNamesEntry) {
    TestDocwright d;
    const std::string path = Path("names.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.EndPage();
    // An embedded file and its specification, as attachments write them.
    std::int32_t file = d.NewObj();
    d.WriteLine("<< /Type /EmbeddedFile");
    std::string data = "ciao";
    d.WriteStream(data, 0, {}, 0, 2);
    d.CloseObj();
    std::int32_t spec = d.NewObj();
    d.WriteLine("<< /Type /Filespec /F (a.txt) /EF << /F " + std::to_string(file) + " 0 R >> >>");
    d.CloseObj();
    d.inter_.EmbeddedFileNames = {{"a.txt", spec}};
    d.inter_.JsDocument = "function f() {}";
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string cat = Catalog(ReadFile(path));
    // The catalogue must hold exactly one /Names key at the start of a line, with both name trees
    // nested in its one inline dictionary; the inner "/Names [" arrays follow a space, so they are
    // not counted here.
    EXPECT_EQ(Count(cat, "/Names <<"), 1u) << cat;
    EXPECT_EQ(Count(cat, "\n/Names "), 1u) << cat;
    EXPECT_NE(cat.find("/EmbeddedFiles << /Names [ (a.txt) "), std::string::npos) << cat;
    EXPECT_NE(cat.find("/JavaScript << /Names [ (globalscript) << /S /JavaScript /JS "),
              std::string::npos)
        << cat;
    // A reader finds both trees under the one entry.
    EXPECT_NE(RunTool("mutool show '" + path + "' trailer/Root/Names/JavaScript/Names 2>&1")
                  .find("globalscript"),
              std::string::npos);
    EXPECT_NE(RunTool("mutool show '" + path + "' trailer/Root/Names/EmbeddedFiles/Names 2>&1")
                  .find("a.txt"),
              std::string::npos);

    // The script alone keeps its names object.
    TestDocwright e;
    e.BeginDoc(Path("js.pdf"));
    e.inter_.JsDocument = "var x = 1;";
    e.EndDoc();
    ASSERT_TRUE(QpdfClean(Path("js.pdf")));
    std::smatch m;
    const std::string js = ReadFile(Path("js.pdf"));
    ASSERT_TRUE(std::regex_search(js, m, std::regex("\n/Names (\\d+) 0 R\n")));
    EXPECT_NE(ObjectText(js, std::stoi(m[1])).find("(globalscript)"), std::string::npos);
}

// Resolves each case's target against four pages. Expected results: #FIRST gives 1 and #last gives
// 4, regardless of case; #NEXT on page 4 and #PREV on page 1 stay put; "+2" from 3 gives 4. An
// empty target clamps the page into 1..4 (9 gives 4, 0 gives 1). An unknown word, a non-numeric
// offset, a bare "+" and an offset too large for the number type all leave the page as given.
TEST_F(EndDocTest, DestinationsResolveTheirPages) {
    struct Case {
        std::int32_t page;
        const char* target;
        std::int32_t resolved;
    };
    // Four pages.
    const Case cases[] = {
        {2, "#FIRST", 1}, {2, "#last", 4},        {4, "#NEXT", 4},
        {1, "#PREV", 1},  {3, "+2", 4},           {3, "+1", 4},
        {1, "+1", 2},     {2, "-3", 4},           {2, "-2", 1},
        {2, "-9", 1},     {2, "#FOO", 2},         {9, "", 4},
        {0, "", 1},       {2, "+x", 2},           {3, "-abc", 3},
        {2, "+", 2},      {2, "+99999999999", 2},
    };
    TestDocwright d;
    const std::string path = Path("dests.pdf");
    d.BeginDoc(path);
    for (int i = 0; i < 4; ++i) {
        d.BeginPage();
        d.EndPage();
    }
    // Destinations are indexed from 1, so slot 0 stays empty and the vector needs one more entry
    // than the count.
    d.inter_.Destinations.resize(std::size(cases) + 1);
    d.inter_.DestinationCount = static_cast<std::int32_t>(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto& dest = d.inter_.Destinations[i + 1];
        // Names carry the instance's ResourcePrefix, in the form the library gives its own links.
        dest.Name = "/" + d.ResourcePrefixForTest() + "LINK_" + std::to_string(i + 1);
        dest.PageNumber = cases[i].page;
        dest.Destination = "/FitB";
        dest.Target = cases[i].target;
    }
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(d.inter_.Destinations[i + 1].PageNumber, cases[i].resolved)
            << cases[i].page << " " << cases[i].target;
    EXPECT_NE(Catalog(ReadFile(path)).find("/Dests "), std::string::npos);
}

// Layer slot 0 and group slot 0 stay empty, because the library indexes from 1.
TEST_F(EndDocTest, LayersAreOrderedAndRaiseTheVersion) {
    TestDocwright d;
    const std::string path = Path("layers.pdf");
    d.BeginDoc(path);
    auto layer = [](const char* name, const char* parent, bool show, bool on) {
        TestDocwright::LayerEntry e;
        e.Name = name;
        e.Parent = parent;
        e.ShowInList = show;
        e.StartState = on;
        return e;
    };
    // Layer indices are 1 A, 2 B, 3 C (child of A), 4 SCREEN, 5 PRINTER and 6 X (its own parent).
    d.res_.Layers = {{},
                     layer("A", "", true, true),
                     layer("B", "", true, false),
                     layer("C", "A", false, true),
                     layer("SCREEN", "", true, false),
                     layer("PRINTER", "", false, true),
                     layer("X", "X", true, true)};
    d.res_.LayerCount = 6;
    d.res_.LayerGroups = {{}, {2, "a, b ,nobody"}, {0, ""}};
    d.res_.LayerGroupCount = 2;
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    EXPECT_EQ(pdf.substr(0, 8), "%PDF-1.5");
    auto num = [&](int i) {
        return std::to_string(d.res_.Layers[static_cast<std::size_t>(i)].ObjectNumber);
    };
    const std::string cat = Catalog(pdf);
    // Expected /Order: the title, then A with C nested in its own array, then B and SCREEN.
    // PRINTER, which is hidden from the list, and X, which is its own parent, are left out.
    EXPECT_NE(cat.find("/Order [(\\(senza titolo\\)) " + num(1) + " 0 R [" + num(3) + " 0 R ] " +
                       num(2) + " 0 R " + num(4) + " 0 R ]>>  >>"),
              std::string::npos)
        << cat;
    // SCREEN is on and PRINTER off, whatever start states they were given; both are listed for the
    // print event, PRINTER first.
    EXPECT_NE(cat.find("/ON [" + num(1) + " 0 R " + num(3) + " 0 R " + num(4) + " 0 R " + num(6) +
                       " 0 R ] "),
              std::string::npos)
        << cat;
    EXPECT_NE(cat.find("/OFF [" + num(2) + " 0 R " + num(5) + " 0 R ] "), std::string::npos) << cat;
    EXPECT_NE(cat.find("<</Event /Print /OCGs [" + num(5) + " 0 R " + num(4) +
                       " 0 R ] /Category [/Print]>> "),
              std::string::npos)
        << cat;
    // Group 1 (type 2, names "a, b ,nobody") matches A and B ignoring case and spaces, drops the
    // unknown name, and gets /P /AllOn.
    EXPECT_NE(pdf.find("/OCGs [" + num(1) + " 0 R " + num(2) + " 0 R ]\n/P /AllOn\n"),
              std::string::npos);
    // The group without members gets a dictionary too, so its marked content names a property.
    EXPECT_EQ(Count(pdf, "/Type /OCMD"), 2u);
    // Group 2 (type 0, no names) gets an empty /OCGs and /P /AnyOn.
    EXPECT_NE(pdf.find("/OCGs []\n/P /AnyOn\n"), std::string::npos);
    // Both groups appear as GRLAY_ properties in the resources of object 3.
    EXPECT_NE(ObjectText(pdf, 3).find("/Properties <</"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 3).find("GRLAY_1 "), std::string::npos);
    EXPECT_NE(ObjectText(pdf, 3).find("GRLAY_2 "), std::string::npos);
}

// Object 3 is the resource dictionary without patterns and object 2 the one with them. Graphics
// states go to both, patterns only to object 2 after its gray pattern colour space, and ImageCount
// 1 adds the image procsets.
TEST_F(EndDocTest, ResourceListsReachBothDictionaries) {
    TestDocwright d;
    const std::string path = Path("res.pdf");
    d.BeginDoc(path);
    std::int32_t gs = d.NewObj();
    d.WriteLine("<< /Type /ExtGState /ca 0.5 >>");
    d.CloseObj();
    d.res_.ExtGStateResources = "/GS_50 " + std::to_string(gs) + " 0 R ";
    d.res_.PatternResources = "/P1 " + std::to_string(gs) + " 0 R \r";
    d.res_.ImageCount = 1;
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    const std::string o3 = ObjectText(pdf, 3), o2 = ObjectText(pdf, 2);
    EXPECT_NE(o3.find("/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]\r"), std::string::npos);
    EXPECT_NE(o3.find("/ExtGState << /GS_50 "), std::string::npos);
    EXPECT_EQ(o3.find("/Pattern"), std::string::npos);
    EXPECT_NE(o2.find("/CS-GRAY [ /Pattern /DeviceGray ] >> \r/Pattern <<\r/P1 "),
              std::string::npos);
}

// Key lengths of 10 and 16 bytes select /V 1 /R 2, or /V 2 /R 3 with /Length 128 (16 × 8 bits).
TEST_F(EndDocTest, EncryptionDictionaryAndTrailerEntry) {
    for (std::uint8_t keyLength : {std::uint8_t{10}, std::uint8_t{16}}) {
        TestDocwright d;
        const std::string path = Path("enc.pdf");
        d.BeginDoc(path);
        d.sec_.EncryptionOn = true;
        d.sec_.OwnerEntry = std::string("o(\\)\r", 5);
        d.sec_.UserEntry = "u";
        d.sec_.Permissions = -44;
        d.sec_.ObjectKeyLength = keyLength;
        d.EndDoc();
        const std::string pdf = ReadFile(path);
        std::smatch m;
        // The encryption reference must be the last trailer entry, right before startxref.
        ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/Encrypt (\\d+) 0 R \n>>\nstartxref")));
        EXPECT_EQ(ObjectText(pdf, std::stoi(m[1])),
                  std::to_string(std::stoi(m[1])) +
                      " 0 obj\n<< /Filter /Standard \r/O (o\\(\\\\\\)\\r)\r/U (u)\r/P -44\r" +
                      (keyLength == 10 ? "/V 1 /R 2 >>" : "/V 2 /R 3 /Length 128 >>") + "\n");
        // An encrypted document still needs /ID, which is built from the creation date as in the
        // default test.
        EXPECT_NE(pdf.find("/ID [<443A"), std::string::npos);
    }
}

// Writes to /dev/full fail with "no space left", but opening it works; the test is skipped where
// the device is missing, unless it runs in CI.
TEST_F(EndDocTest, FullDiskIsAnErrorNotATruncatedFile) {
    if (!std::filesystem::exists("/dev/full")) QORM_SKIP_UNLESS_CI("no /dev/full");
    TestDocwright d;
    d.BeginDoc("/dev/full");
    // BeginDoc reports no error because the header has not reached the device yet; the failure
    // surfaces only when EndDoc flushes.
    EXPECT_EQ(d.ErrNumber(), 0);  // the header is still buffered
    d.BeginPage();
    try {
        d.EndDoc();
        FAIL() << "EndDoc reported success on a full disk";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrDiskFull);
    }
    // A failed EndDoc leaves FileSize at 0 rather than reporting a partial length, and Abort keeps
    // it there.
    EXPECT_EQ(d.FileSize(), 0);
    d.Abort();
    EXPECT_EQ(d.FileSize(), 0);
}

// Without BeginDoc there is no open file, so EndDoc throws bad-file-number instead of recording an
// error.
TEST_F(EndDocTest, WithoutBeginDocTheFirstWriteFails) {
    TestDocwright d;
    try {
        d.EndDoc();
        FAIL() << "no error";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrBadFileNumber);
    }
    // A second EndDoc after a finished one fails the same way.
    TestDocwright e;
    e.BeginDoc(Path("twice.pdf"));
    e.EndDoc();
    const auto size = e.FileSize();
    // A second EndDoc on a finished document throws and leaves the written file at its original
    // size.
    EXPECT_THROW(e.EndDoc(), platform::RunError);
    EXPECT_EQ(ReadFile(Path("twice.pdf")).size(), static_cast<std::size_t>(size));
}

}  // namespace

namespace {

// Runs the dwscript binary from the build tree on the outline sample from the source tree, with
// the test folder as the working directory.
class SampleTest : public doctest::DocTest {};

TEST_F(SampleTest, OutlineSampleMakesAnOutlinedDocument) {
    // The sample writes into out/, which must exist before the script runs.
    std::filesystem::create_directories(dir_ / "out");
    int status = -1;
    const std::string out =
        doctest::RunTool("cd '" + dir_.string() + "' && '" + QORM_BIN_DIR + "/dwscript' '" +
                             QORM_SOURCE_DIR + "/samples/outline.dws' 2>&1",
                         &status);
    ASSERT_EQ(status, 0) << out;
    const std::string path = Path("out/outline.pdf");
    ASSERT_TRUE(doctest::QpdfClean(path));
    const std::string info = doctest::RunTool("pdfinfo '" + path + "'");
    EXPECT_NE(info.find("Pages:           3"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Cedolini di prova"), std::string::npos) << info;
    const std::string outline = doctest::RunTool("mutool show '" + path + "' outline");
    // mutool lists each outline entry as its quoted title, a tab and its page target.
    EXPECT_NE(outline.find("\"Marzo\"\t#page=3"), std::string::npos) << outline;
}

}  // namespace
