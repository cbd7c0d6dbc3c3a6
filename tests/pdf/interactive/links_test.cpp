// Named destinations, links and page swapping, read back from the written documents.
#include <gtest/gtest.h>

#include "interactive_support.h"
#include "pdf/core/text_utils.h"
#include "pdf/interactive/script_text.h"
#include "platform/text.h"
#include "tests/support/ci_skip.h"

namespace {

using namespace interactivetest;

class LinksTest : public doctest::DocTest {};

TEST_F(LinksTest, DefineRefStoresTheViewOfTheOpenPage) {
    struct Case {
        const char* name;
        std::int32_t code;
        float x, y, w, h, zoom;
        const char* view;
    };
    // A4 (842 high), the current point 10 points from the left and 20 from the top.
    const Case cases[] = {
        {"Top", 4, 0, 0, 0, 0, 150, "/XYZ 10 822 1.5"},
        {"Fit", 0, 5, 5, 0, 0, 0, "/FitB"},
        {"Width", 1, 30, 0, 0, 0, 0, "/FitV 30"},
        {"Height", 2, 0, 40, 0, 0, 0, "/FitH 802"},
        {"Box", 3, 10, 20, 100, 50, 0, "/FitR 10 772 110 822"},
        {"None", 9, 10, 20, 0, 0, 0, ""},
    };
    Doc d;
    d.BeginDoc(Path("refs.pdf"));
    for (int i = 0; i < 3; ++i) d.BeginPage();
    d.SetXY(10, 20);
    for (const Case& c : cases) d.DefineRef(c.name, c.code, c.x, c.y, c.w, c.h, c.zoom);
    ASSERT_EQ(d.inter_.DestinationCount, static_cast<std::int32_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& dest = d.inter_.Destinations[i + 1];
        EXPECT_EQ(dest.Name, "/" + d.Prefix() + "REF_" + cases[i].name);
        EXPECT_EQ(dest.PageNumber, 3);
        EXPECT_EQ(dest.Destination, cases[i].view) << cases[i].name;
        EXPECT_TRUE(dest.Target.empty());
    }
    // Positions are user units: one inch is 72 points.
    d.SetScale(1);
    d.DefineRef("Inch", 3, 1, 1, 1, 0.5f);
    EXPECT_EQ(d.inter_.Destinations[7].Destination, "/FitR 72 734 144 770");
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(Path("refs.pdf")));
    // A destination without a view keeps the viewer's, so the array stays a valid destination.
    const std::string refs = ReadFile(Path("refs.pdf"));
    const std::size_t none = refs.find("REF_None [");
    ASSERT_NE(none, std::string::npos);
    EXPECT_NE(refs.substr(none, refs.find(']', none) - none).find(" 0 R /XYZ null null null"),
              std::string::npos)
        << refs.substr(none, 40);
    const auto pages = DestinationPages(Path("refs.pdf"), d.Prefix());
    EXPECT_EQ(pages.size(), 7u);
    EXPECT_EQ(pages.at("REF_None"), 3);
}

TEST_F(LinksTest, DestinationNamesAreEscapedAndLinksFindThem) {
    Doc d;
    const std::string path = Path("names.pdf");
    d.BeginDoc(path);
    d.DefineRef("Early");  // before the first page: the first page
    d.BeginPage();
    d.EndPage();
    d.BeginPage();
    d.DefineRef("a b/c#(x)");
    d.DefineRef("Plain42");
    d.SetLastBox(10, 10, 50, 30);
    d.LinkTo("ref:a b/c#(x)");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    const std::string escaped = "/" + d.Prefix() + "REF_a#20b#2Fc#23#28x#29";
    EXPECT_EQ(Count(pdf, escaped + " ["), 1u);   // in the destinations
    EXPECT_EQ(Count(pdf, "/Dest " + escaped), 1u);  // in the link
    EXPECT_EQ(Count(pdf, "/" + d.Prefix() + "REF_Plain42 ["), 1u);
    const auto pages = DestinationPages(path, d.Prefix());
    EXPECT_EQ(pages.at("REF_a b/c#(x)"), 2);
    EXPECT_EQ(pages.at("REF_Plain42"), 2);
    EXPECT_EQ(pages.at("REF_Early"), 1);
}

TEST_F(LinksTest, EveryKindOfLinkIsWrittenOverTheLastBox) {
    Doc d;
    const std::string path = Path("links.pdf");
    d.BeginDoc(path);
    for (int i = 0; i < 4; ++i) {
        d.BeginPage();
        d.EndPage();
    }
    const std::string bookmark = d.AddBookmark("Capitolo", 1, 2, 100);  // on page 4
    d.BeginPage(2);  // inserted: five pages, this one at position 2
    d.SetLastBox(10, 20, 110, 40);
    d.LinkTo("page:3", 2, 9, 4, 10, 20, 0, 0, 200);
    d.LinkTo("page:#next");
    d.LinkTo("page:#PREV");
    d.LinkTo("page:+2");
    d.LinkTo("page:-7");
    d.LinkTo("page:#LAST");
    d.LinkTo("bookmark:" + bookmark);
    d.LinkTo("http://example.org/a?b=1");
    d.LinkTo("mailto:paghe@example.org");
    d.LinkTo("file:..\\archivio\\altro.pdf");
    d.LinkTo("script:app.alert('ok');");
    d.LinkTo("layer:ON(a, b) OFF(z)");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);

    const auto links = ObjectsWith(pdf, "/Subtype /Link");
    ASSERT_EQ(links.size(), 12u);
    for (const auto& l : links) EXPECT_NE(l.find("/Rect [10 20 110 40]"), std::string::npos) << l;
    // Internal links are numbered in call order and land on their pages.
    for (int n = 1; n <= 7; ++n)
        EXPECT_NE(links[n - 1].find("/Dest /" + d.Prefix() + "LINK_" + std::to_string(n) + " >>"),
                  std::string::npos)
            << links[n - 1];
    const auto pages = DestinationPages(path, d.Prefix());
    const std::map<std::string, int> expected = {{"LINK_1", 3}, {"LINK_2", 3}, {"LINK_3", 1},
                                                 {"LINK_4", 4}, {"LINK_5", 1}, {"LINK_6", 5},
                                                 {"LINK_7", 4}};
    EXPECT_EQ(pages, expected);
    EXPECT_NE(pdf.find("LINK_1 [" + std::to_string(d.pages_.Pages[d.pages_.PageOrder[3]]
                                                        .ObjectNumber) +
                       " 0 R  /XYZ 10 822 2] "),
              std::string::npos);
    // The bookmark's view comes along with its page.
    EXPECT_NE(pdf.find("LINK_7 [" + std::to_string(d.pages_.Pages[d.pages_.PageOrder[4]]
                                                        .ObjectNumber) +
                       " 0 R /FitH 742] "),
              std::string::npos);
    EXPECT_NE(links[7].find("/A << /S /URI /URI (http://example.org/a?b=1) >> "),
              std::string::npos);
    EXPECT_NE(links[8].find("/URI (mailto:paghe@example.org)"), std::string::npos);
    // Another file opens at its first page.
    EXPECT_NE(links[9].find("/S /GoToR /F (..\\\\archivio\\\\altro.pdf) /D [0 /XYZ 0 0 0] >> "),
              std::string::npos)
        << links[9];
    const std::string js = RunTool("pdfinfo -js '" + path + "' 2>&1");
    EXPECT_NE(js.find("app.alert('ok');"), std::string::npos) << js;
    EXPECT_NE(js.find("if (ocgName == 'Z') { ocgArray[i].state = false; };"), std::string::npos)
        << js;
    // Every link is listed on its page.
    const std::string annots = RunTool("mutool show '" + path + "' 'pages/2/Annots' 2>&1");
    EXPECT_EQ(Count(annots, "0 R"), 12u) << annots;
}

TEST_F(LinksTest, BorderAndHighlight) {
    struct Case {
        std::int16_t border;
        std::int32_t highlight;
        const char* text;
    };
    const Case cases[] = {
        {2, 9, "]\r/Border [ 0 0 2]\r/Dest"},   {0, 0, "]\r/Border [ 0 0 0]  /H /N\r/Dest"},
        {1, 1, "/Border [ 0 0 1]\r /H /I\r/Dest"}, {0, 2, "/Border [ 0 0 0]  /H /O\r/Dest"},
        {3, 3, "/Border [ 0 0 3]\r /H /P\r/Dest"}, {0, -1, "/Border [ 0 0 0] /Dest"},
    };
    Doc d;
    d.BeginDoc(Path("border.pdf"));
    d.BeginPage();
    for (const Case& c : cases) d.LinkTo("page:1", c.border, c.highlight);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(Path("border.pdf")));
    const auto links = ObjectsWith(ReadFile(Path("border.pdf")), "/Subtype /Link");
    ASSERT_EQ(links.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(links[i].find(cases[i].text), std::string::npos) << i << ": " << links[i];
}

TEST_F(LinksTest, UnreachableTargetsWriteNoLinkAndRecordAnError) {
    struct Case {
        const char* destination;
        std::int32_t error;  // 0: silently nothing
    };
    const Case cases[] = {
        {"page:abc", 13},  {"page:", 13},          {"page:3x", 13},      {"page:+x", 13},
        {"page:-", 13},    {"page:99999999999", 6}, {"bookmark:@99", 9}, {"bookmark:@0", 9},
        {"bookmark:@", 13}, {"bookmark:@x", 13},    {"bookmark:2", 0},   {"Page:1", 0},
        {"www.example.org", 0}, {"", 0},
    };
    Doc d;
    d.BeginDoc(Path("bad.pdf"));
    d.BeginPage();
    d.AddBookmark("Uno", 1);
    for (const Case& c : cases) {
        const std::int32_t objects = d.out_.MaxObject, dests = d.inter_.DestinationCount;
        const std::string annots = d.pages_.PageAnnots;
        d.err_.LastErrNumber = 0;
        d.LinkTo(c.destination);
        EXPECT_EQ(d.out_.MaxObject, objects) << c.destination;
        EXPECT_EQ(d.inter_.DestinationCount, dests) << c.destination;
        EXPECT_EQ(d.pages_.PageAnnots, annots) << c.destination;
        EXPECT_EQ(d.ErrNumber(), c.error) << c.destination;
        if (c.error != 0) {
            EXPECT_EQ(d.ErrSource(), "Docwright.LinkTo");
            EXPECT_NE(d.ErrDescription().find(std::string(" - ") + c.destination),
                      std::string::npos);
        }
    }
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(Path("bad.pdf")));
}

TEST_F(LinksTest, NoScriptLinksUnderPdfA) {
    Doc d;
    d.SetPDFa(true);
    d.BeginDoc(Path("pdfa.pdf"));
    d.BeginPage();
    d.LinkTo("script:app.alert(1);");
    d.LinkTo("layer:ON(a)");
    d.LinkTo("http://example.org");
    d.LinkTo("page:1");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(Path("pdfa.pdf")));
    const std::string pdf = ReadFile(Path("pdfa.pdf"));
    EXPECT_EQ(pdf.find("JavaScript"), std::string::npos);
    EXPECT_EQ(ObjectsWith(pdf, "/Subtype /Link").size(), 2u);
}

TEST_F(LinksTest, ScriptTexts) {
    EXPECT_EQ(dw::ScriptStringBody("Layer1"), "Layer1");
    EXPECT_EQ(dw::ScriptStringBody("a'b\"c\\d\re\x01"), "a\\'b\\\"c\\\\d\\x0De\\x01");
    // Beyond ASCII, the characters' Unicode values: the script's bytes read alike in every
    // reader. An undefined code stands for the C1 control, as in the document's text strings.
    EXPECT_EQ(dw::ScriptStringBody("caff\xE8 \x8A\x9C\x80\xFF\x81"),
              "caff\\u00E8 \\u0160\\u0153\\u20AC\\u00FF\\u0081");

    const std::string head = "var ocgArray = this.getOCGs();for (var i=0; i < ocgArray.length; i++) {\r";
    const std::string fold =
        "var ocgName = "
        "ocgArray[i].name.replace(/[a-z\\u00E0-\\u00F6\\u00F8-\\u00FF\\u0153\\u0161\\u017E]/g, "
        "function (c) { return c.toUpperCase(); });\r";
    auto line = [](const char* name, const char* state) {
        return std::string("if (ocgName == '") + name + "') { ocgArray[i].state = " + state +
               "; };\r";
    };
    EXPECT_EQ(dw::LayerSwitchScript("ON(a, b)OFF(z)"),
              head + fold + line("A", "true") + line("B", "true") + line("Z", "false") + "}");
    // Lists come in the order ON, OFF, TOGGLE whatever the text's order; a list runs to the end
    // when its ")" is missing.
    EXPECT_EQ(dw::LayerSwitchScript("TOGGLE(t)OFF(o)ON(n"),
              head + fold + line("N", "true") + line("O", "false") +
                  line("T", "!ocgArray[i].state") + "}");
    EXPECT_EQ(dw::LayerSwitchScript("on(a)"), head + "}");
    // Names in the code page's capitals (sharp s and micro sign have none), escaped.
    EXPECT_EQ(dw::LayerSwitchScript("ON(citt\xE0 \x9A, gro\xDFhandel, \xB5m, \xFF)"),
              head + fold + line("CITT\\u00C0\\u0160", "true") + line("GRO\\u00DFHANDEL", "true") +
                  line("\\u00B5M", "true") + line("\\u0178", "true") + "}");
    EXPECT_EQ(dw::LayerSwitchScript("ON()OFF(,x,)"), head + fold + line("X", "false") + "}");
    // A name cannot end the string literal early.
    EXPECT_EQ(dw::LayerSwitchScript("ON(a'+b)"), head + fold + line("A\\'+B", "true") + "}");
}

// The JSON text of a list of Windows-1252 names, as the layer script runner prints it.
std::string JsonNames(const std::vector<std::string>& names) {
    std::string out = "[";
    for (const std::string& name : names) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : platform::AnsiToUtf8(name)) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

// Layers named with letters whose capitals the code page and JavaScript see differently (sharp
// s and micro sign have none in the code page; s, z with caron, oe and y with diaeresis sit where
// other readings of the bytes put other characters) are switched by the links that name them in
// any case, and only they. MuPDF decodes the layers' names as a reader does; the scripts run in
// MuJS, MuPDF's own engine, and in node (V8, where "\u00DF".toUpperCase() is "SS").
TEST_F(LinksTest, LayerLinksSwitchLayersNamedWithCodePageLetters) {
    if (RunTool("mutool -v >/dev/null 2>&1 && node --version >/dev/null 2>&1 && echo ok") != "ok\n")
        QORM_SKIP_UNLESS_CI("mupdf-tools or nodejs is not installed");
    const std::string sharp = "Gro\xDFhandel", micro = "\xB5m", scaron = "\x8Amid",
                      ydiaeresis = "\xFFpsilon", oe = "\x8Cuvre", zcaron = "\x9Eivot",
                      agrave = "citt\xE0", quoted = "l'a\\b\"";
    const std::vector<std::string> layers = {sharp, "GROSSHANDEL", scaron, micro, ydiaeresis,
                                             oe,    zcaron,        agrave, quoted};
    struct Case {
        std::string link;
        std::vector<std::string> on, off;  // switched on from off, off from on
    };
    const Case cases[] = {
        {"layer:ON(GRO\xDFHANDEL)", {sharp}, {}},
        {"layer:ON(grosshandel)", {"GROSSHANDEL"}, {}},
        {"layer:OFF(\x9Amid)", {}, {scaron}},
        {"layer:TOGGLE(\xB5M, \x9FPSILON)", {micro, ydiaeresis}, {micro, ydiaeresis}},
        {"layer:ON(\x9CUVRE,\x8EIVOT,CITT\xC0)", {oe, zcaron, agrave}, {}},
        {"layer:ON(L'A\\B\")", {quoted}, {}},
        {"layer:ON(MIDI)", {}, {}},
    };
    Doc d;
    const std::string path = Path("layers.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    for (const std::string& name : layers) {
        d.BeginLayer(name);
        d.EndLayer();
    }
    d.SetLastBox(10, 20, 110, 40);
    for (const Case& c : cases) d.LinkTo(c.link);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));

    std::string want;
    for (const Case& c : cases) want += JsonNames(c.on) + " " + JsonNames(c.off) + "\n";
    const std::string runner = QORM_SOURCE_DIR "/tests/pdf/interactive/layer_links.js";
    EXPECT_EQ(RunTool("mutool run '" + runner + "' '" + path + "' 2>&1"), want) << "MuJS";
    const std::string found = Path("found.json");
    ASSERT_EQ(std::system(
                  ("mutool run '" + runner + "' '" + path + "' --json > '" + found + "'").c_str()),
              0);
    EXPECT_EQ(RunTool("node '" + runner + "' < '" + found + "' 2>&1"), want) << "node";
}

// A JSON string holding a Windows-1252 text as its Unicode characters, escaped.
std::string JsonUnicode(std::string_view ansi) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : ansi) {
        const auto u = static_cast<std::uint32_t>(dw::AnsiToUnicode(static_cast<unsigned char>(c)));
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
    }
    return out + "\"";
}

// A link naming one character of the code page switches exactly the layers whose names the
// engine takes for the same name (BeginLayer's folding), whatever node's own case rules say.
TEST_F(LinksTest, LayerScriptsFoldEveryCodePageCharacterAsTheEngineDoes) {
    if (RunTool("node --version >/dev/null 2>&1 && echo ok") != "ok\n")
        QORM_SKIP_UNLESS_CI("nodejs is not installed");
    // Every character but the blank and the list's delimiters; the five undefined codes are no
    // letters.
    std::vector<std::string> names;
    for (int c = 0x21; c <= 0xFF; ++c) {
        const bool defined =
            c < 0x80 || c >= 0xA0 || dw::AnsiToUnicode(static_cast<unsigned char>(c)) != c;
        if (defined && c != ',' && c != ')' && c != 0x7F)
            names.emplace_back(1, static_cast<char>(c));
    }
    std::string input = "{\"names\": [";
    std::vector<std::string> want;
    for (const std::string& name : names) input += JsonUnicode(name) + ",";
    input.back() = ']';
    input += ", \"scripts\": [";
    for (const std::string& name : names) {
        input += '"';
        for (char c : dw::LayerSwitchScript("ON(" + name + ")")) {
            if (c == '\r') {
                input += "\\r";
                continue;
            }
            if (c == '"' || c == '\\') input += '\\';
            input += c;
        }
        input += "\",";
        std::vector<std::string> same;
        for (const std::string& other : names)
            if (platform::UpperAnsi(other) == platform::UpperAnsi(name)) same.push_back(other);
        want.push_back(JsonNames(same) + " []");
    }
    input.back() = ']';
    input += "}";
    const std::string found = Path("found.json");
    std::ofstream(found, std::ios::binary) << input;
    const std::string runner = QORM_SOURCE_DIR "/tests/pdf/interactive/layer_links.js";
    const std::vector<std::string> got =
        dw::SplitText(RunTool("node '" + runner + "' < '" + found + "' 2>&1"), "\n");
    ASSERT_EQ(got.size(), want.size() + 1) << got.front();  // the last line ends with "\n"
    int wrong = 0;
    for (std::size_t k = 0; k < want.size(); ++k)
        if (got[k] != want[k] && ++wrong <= 5)
            ADD_FAILURE() << "code " << std::hex
                          << static_cast<int>(static_cast<unsigned char>(names[k][0]))
                          << " switches " << got[k] << ", not " << want[k];
    EXPECT_EQ(wrong, 0);
}

TEST_F(LinksTest, SwappedPagesTakeTheirDestinationsAndBookmarks) {
    Doc d;
    const std::string path = Path("swap.pdf");
    d.BeginDoc(path);
    d.SetFont("Arial", 20);
    for (const char* text : {"uno", "due", "tre"}) {
        d.BeginPage();
        d.DrawText(50, 50, text);
        if (std::string(text) == "uno") {
            d.DefineRef("Uno");
            d.AddBookmark("Uno", 1);
        }
        d.LinkTo("page:#NEXT");
        d.EndPage();
    }
    d.SwapPages(1, 3);
    // Outside the page count, or one page with itself: nothing changes.
    d.SwapPages(1, 4);
    d.SwapPages(0, 2);
    d.SwapPages(2, 2);
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const auto pages = DestinationPages(path, d.Prefix());
    EXPECT_EQ(pages.at("REF_Uno"), 3);
    // "Next" from the page that moved to the end stays on the last page; from "tre", now first,
    // it is "due". The links are entries 2 to 4, after the reference.
    EXPECT_EQ(pages.at("LINK_2"), 3);
    EXPECT_EQ(pages.at("LINK_3"), 3);
    EXPECT_EQ(pages.at("LINK_4"), 2);
    EXPECT_EQ(RunTool("pdftotext -f 1 -l 1 '" + path + "' - 2>&1").find("tre"), 0u);
    EXPECT_EQ(RunTool("pdftotext -f 3 -l 3 '" + path + "' - 2>&1").find("uno"), 0u);
    const std::string outline = RunTool("qpdf --json --json-key=outlines '" + path + "' 2>&1");
    EXPECT_NE(outline.find("\"destpageposfrom1\": 3"), std::string::npos) << outline;
}

TEST_F(LinksTest, SwappingTheOpenPageMovesIt) {
    Doc d;
    const std::string path = Path("open.pdf");
    d.BeginDoc(path);
    d.SetFont("Arial", 20);
    for (const char* text : {"uno", "due", "tre"}) {
        d.BeginPage();
        d.DrawText(50, 50, text);
    }
    d.SwapPages(3, 1);  // "tre" is still open
    EXPECT_EQ(d.GetPage(), 1);
    d.DefineRef("Aperta");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    EXPECT_EQ(RunTool("pdfinfo '" + path + "'").find("Pages:           3") != std::string::npos,
              true);
    for (const auto& [page, text] : {std::pair{1, "tre"}, {2, "due"}, {3, "uno"}})
        EXPECT_EQ(RunTool("pdftotext -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " '" + path + "' - 2>&1")
                      .find(text),
                  0u)
            << page;
    EXPECT_EQ(DestinationPages(path, d.Prefix()).at("REF_Aperta"), 1);
}

}  // namespace

namespace {

using namespace interactivetest;

TEST_F(LinksTest, NoScriptBookmarksUnderPdfA) {
    for (bool pdfA : {false, true}) {
        Doc d;
        const std::string path = Path(pdfA ? "bm-pdfa.pdf" : "bm.pdf");
        if (pdfA) d.SetPDFa(true);
        d.BeginDoc(path);
        d.BeginPage();
        d.AddBookmark("avviso", 1, 5, 0, 0, 0, 0, "script:app.alert(1);");
        d.AddBookmark("sito", 1, 5, 0, 0, 0, 0, "http://example.org");
        d.EndDoc();
        ASSERT_TRUE(QpdfClean(path));
        const std::string pdf = ReadFile(path);
        EXPECT_EQ(pdf.find("JavaScript") == std::string::npos, pdfA);
        EXPECT_NE(pdf.find("/URI (http://example.org)"), std::string::npos);
    }
}

}  // namespace
