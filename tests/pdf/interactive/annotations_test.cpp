// Notes, stamps, text notes and file-attachment pins, read back from the written documents.
#include <gtest/gtest.h>

#include <fstream>

#include "interactive_support.h"

namespace {

using namespace interactivetest;

class AnnotationsTest : public doctest::DocTest {
  protected:
    // A file of the given bytes in the test folder.
    std::string File(const std::string& name, const std::string& bytes) {
        // The file is written in binary mode, so CR, LF and NUL bytes reach the disk unchanged.
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
};

// Each case pairs an alignment and a border style with text that must, or must not, appear in that
// note's dictionary. Alignment 2 gives /Q 2 and 4 gives /Q 1, while 0 and 1 write no /Q. Borders 0
// to 4 give the styles /S, /D, /B, /I and /U.
TEST_F(AnnotationsTest, NotesCarryAlignmentColoursAndBorder) {
    struct Case {
        std::int32_t align, border;
        bool noStroke;
        std::vector<std::string> present, absent;
    };
    // The dash [3 1.5] in the second case comes from the 3 and 1.5f passed to every DrawNote. Only
    // the last case sets NoStroke, and that drops both the border style and the rg colour.
    const Case cases[] = {
        {1, 0, false, {"/BS << /Type /Border /W 2/S /S>>\r", " 0 0 1 rg "}, {"/Q"}},
        {2, 1, false, {"\r/Q 2", "/S /D /D [3 1.5]>>"}, {}},
        {4, 2, false, {"\r/Q 1", "/S /B>>"}, {}},
        {0, 3, false, {"/S /I>>"}, {"/Q"}},
        {0, 4, false, {"/S /U>>"}, {}},
        {0, 7, true, {"/BS << /Type /Border /W 2>>\r"}, {" rg ", "/S /"}},
    };
    // Doc is used here instead of Docwright so the test can reach gfx_, out_ and pages_ directly.
    Doc d;
    const std::string path = Path("notes.pdf");
    d.BeginDoc(path);
    // The third property becomes each note's /T, as checked below.
    d.SetDocProperty("", "", "Ufficio paghe");
    d.BeginPage();
    d.SetFont("Arial", 11);
    d.SetLineWidth(2);
    d.SetColorLine("Blue");
    d.SetColorFill("#FFFF00");
    // All six notes share one box. Only NoStroke changes between calls, so any difference in the
    // output comes from the case's own arguments.
    for (const Case& c : cases) {
        d.gfx_.NoStroke = c.noStroke;
        d.DrawNote("Nota (uno)", 100, 50, 200, 40, c.align, c.border, 3, 1.5f, 4);
    }
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    // The loop below pairs notes[i] with cases[i], so it relies on ObjectsWith returning the notes
    // in the order they were drawn.
    const auto notes = ObjectsWith(pdf, "/Subtype /FreeText");
    ASSERT_EQ(notes.size(), std::size(cases));
    const std::string font = "/DA (/" + d.Prefix() + "Arial 11 Tf";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& n = notes[i];
        // The rectangle turns y downward from the top at 842. x 100 with width 200 ends at 300,
        // and y 50 with height 40 gives 842 - 50 = 792 and 792 - 40 = 752. The last DrawNote
        // argument becomes /F 4.
        EXPECT_NE(n.find("/Rect [100 792 300 752]\r /F 4"), std::string::npos) << n;
        EXPECT_NE(n.find(font), std::string::npos) << n;
        EXPECT_NE(n.find("\r/C [1 1 0]"), std::string::npos) << n;
        // The parentheses in the contents must be escaped with backslashes to keep the literal
        // string balanced.
        EXPECT_NE(n.find(" /T (Ufficio paghe) /Contents (Nota \\(uno\\))"), std::string::npos) << n;
        for (const auto& p : cases[i].present) EXPECT_NE(n.find(p), std::string::npos) << i << n;
        for (const auto& a : cases[i].absent) EXPECT_EQ(n.find(a), std::string::npos) << i << n;
    }
    // mutool reaches the note through the page's /Annots array, so this checks that the page links
    // it, not just that the object exists.
    const std::string shown = RunTool("mutool show '" + path + "' pages/1/Annots/1 2>&1");
    EXPECT_NE(shown.find("/Subtype /FreeText"), std::string::npos) << shown;
}

TEST_F(AnnotationsTest, PlaceHolderIconsAndKinds) {
    struct Case {
        std::int32_t code;
        const char* subtype;
        const char* icon;  // empty: no /Name
    };
    // Codes 7, -1, 270 and 511 fall outside both icon ranges, and each gives a text note with no
    // /Name.
    std::vector<Case> cases = {{0, "Text", "Note"},       {6, "Text", "NewParagraph"},
                               {7, "Text", ""},           {-1, "Text", ""},
                               {270, "Text", ""},         {511, "Text", ""},
                               {256, "Stamp", "Approved"}, {260, "Stamp", "Draft"},
                               {269, "Stamp", "TopSecret"}};
    const char* stamps[] = {"Approved",   "AsIs",          "Confidential", "Departmental",
                            "Draft",      "Experimental",  "Expired",      "Final",
                            "ForComment", "ForPublicRelease", "NotApproved",
                            "NotForPublicRelease", "Sold", "TopSecret"};
    const char* notes[] = {"Note", "Comment", "Help", "Insert", "Key", "Paragraph", "NewParagraph"};
    // Stamp codes run from 256 upward in the order of this list. For example, 256 + 13 = 269 is
    // TopSecret.
    for (int i = 0; i < 14; ++i) cases.push_back({256 + i, "Stamp", stamps[i]});
    for (int i = 0; i < 7; ++i) cases.push_back({i, "Text", notes[i]});
    Doc d;
    const std::string path = Path("icons.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    // A fill of "%50" is written as the one-component colour /C [0.5].
    d.SetColorFill("%50");
    for (const Case& c : cases) d.DrawPlaceHolder("testo", c.code, 10, 20, 100, 30);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    const auto annots = ObjectsWith(pdf, "/Type /Annot");
    ASSERT_EQ(annots.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string& a = annots[i];
        SCOPED_TRACE(cases[i].code);
        // Comparing with the position of the first "<< " checks that the dictionary opens with
        // exactly these entries, in this order.
        EXPECT_EQ(a.find("<< /Type /Annot\r/F 4\r/C [0.5]\r/Subtype /" + std::string(cases[i].subtype)),
                  a.find("<< "))
            << a;
        if (*cases[i].icon)
            EXPECT_NE(a.find("\r /Name /" + std::string(cases[i].icon) + " /T "), std::string::npos)
                << a;
        else
            EXPECT_EQ(a.find("/Name"), std::string::npos) << a;
        // Stamps span their box; text notes are a point where the viewer puts the icon.
        EXPECT_NE(a.find(std::string(cases[i].subtype) == "Stamp" ? "/Rect [10 822 110 792]"
                                                                  : "/Rect [10 822 10 822]"),
                  std::string::npos)
            << a;
        EXPECT_NE(a.find("/Contents (testo)"), std::string::npos);
    }
}

TEST_F(AnnotationsTest, AttachmentPinsEmbedTheirFile) {
    // The CRLF, the lone LF and all 256 byte values make any line-end conversion or cut at NUL
    // show up in the extracted file.
    std::string bytes = "riga uno\r\nriga due\n";
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const std::string file = File("allegato.bin", bytes);
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        Doc d;
        const std::string path = Path(protect ? "pin-protected.pdf" : "pin.pdf");
        d.BeginDoc(path);
        if (protect) d.SetProtection(4, "owner", "user");
        d.SetCompression(0, 0, 2);  // Flate for embedded files
        d.BeginPage();
        std::string content = file + "|Cedolino di gennaio";
        // With code 514, the text after "|" becomes /Contents, and the content string is cut back
        // to the file path in place.
        d.DrawPlaceHolder(content, 514, 50, 60);
        EXPECT_EQ(content, file);
        std::string second = file;
        // Code 600 with a bare path gives a pin with neither /Name nor /Contents.
        d.DrawPlaceHolder(second, 600, 80, 60);
        d.EndPage();
        d.EndDoc();
        EXPECT_EQ(d.ErrNumber(), 0);
        const std::string pw = protect ? " --password=user" : "";
        ASSERT_TRUE(RunTool("qpdf" + pw + " --check '" + path + "' 2>&1").find("No syntax or stream") !=
                    std::string::npos);
        if (!protect) {
            const std::string pdf = ReadFile(path);
            const auto pins = ObjectsWith(pdf, "/Subtype /FileAttachment");
            ASSERT_EQ(pins.size(), 2u);
            // The pin's /Rect is a single point: y 60 from the top of 842 gives 782.
            EXPECT_NE(pins[0].find("\r/Rect [50 782 50 782]\r /Name /Paperclip"), std::string::npos)
                << pins[0];
            EXPECT_NE(pins[0].find("/Contents (Cedolino di gennaio)"), std::string::npos);
            EXPECT_NE(pins[0].find("/FS << /Type /Filespec /F (allegato.bin) /EF << /F "),
                      std::string::npos);
            EXPECT_EQ(pins[1].find("/Name"), std::string::npos) << pins[1];
            EXPECT_EQ(pins[1].find("/Contents"), std::string::npos) << pins[1];
        }
        // The embedded stream gives back the file's bytes.
        const std::string dir = Path(protect ? "out-protected" : "out");
        std::filesystem::create_directories(dir);
        const std::string upw = protect ? " -upw user" : "";
        RunTool("pdfdetach" + upw + " -saveall -o '" + dir + "' '" + path + "' 2>&1");
        EXPECT_EQ(ReadFile(dir + "/allegato.bin"), bytes);
        const std::string list = RunTool("pdfdetach" + upw + " -list '" + path + "' 2>&1");
        // Both pins embed the same file, so pdfdetach lists its name twice.
        EXPECT_EQ(Count(list, "allegato.bin"), 2u) << list;
    }
}

TEST_F(AnnotationsTest, AnUnreadablePinWritesNothing) {
    Doc d;
    const std::string path = Path("missing.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    std::filesystem::create_directories(Path("cartella"));
    // The first target does not exist and the second is a folder. Both must give error 53 without
    // adding any object or any page annotation.
    for (const std::string& target : {Path("manca.txt"), Path("cartella")}) {
        const std::int32_t objects = d.out_.MaxObject;
        std::string content = target + "|descrizione";
        d.DrawPlaceHolder(content, 512, 10, 10);
        EXPECT_EQ(content, target);
        EXPECT_EQ(d.out_.MaxObject, objects);
        EXPECT_TRUE(d.pages_.PageAnnots.empty());
        EXPECT_EQ(d.ErrNumber(), 53);
        EXPECT_EQ(d.ErrSource(), "Docwright.DrawPlaceHolder");
        // The document is still closed normally below and must pass qpdf, so a failed pin leaves
        // the page usable.
        EXPECT_EQ(d.ErrDescription(), "File not found - " + target);
    }
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(path));
}

TEST_F(AnnotationsTest, PdfAPrintsEveryAnnotationAndLeavesPinsOut) {
    // Each annotation's flags without and with PDF/A: printed, never hidden (1, 2, 32), text
    // notes neither zoomed nor rotated (8, 16).
    struct Case {
        const char* what;
        std::int32_t code;  // -1 a free-text note, -2 a link
        std::int32_t flag;
        const char *plain, *pdfA;
    };
    // Under PDF/A the print flag 4 is set, and hidden (2) and invisible (1) are cleared. Text
    // notes also get NoZoom 8 and NoRotate 16. For example, 96 = 32 + 64 loses 32 and gains 4 + 8
    // + 16, giving 92.
    const Case cases[] = {
        {"hidden note", -1, 2, "/F 2", "/F 4"},
        {"invisible stamp", 256, 1, "/F 1", "/F 4"},
        {"text note without view", 1, 32 + 64, "/F 96", "/F 92"},
        {"printed text note", 0, 4, "/F 4", "/F 28"},
        {"link", -2, 0, "/H /I\r\r", "/H /I\r/F 4 \r"},
    };
    const std::string attachment = File("allegato.txt", "allegato");
    for (const bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA);
        Doc d;
        const std::string path = Path("flags.pdf");
        d.SetPDFa(pdfA);
        d.BeginDoc(path);
        d.BeginPage();
        d.SetFont("Arial", 11);
        for (const Case& c : cases) {
            std::string content = c.what;
            if (c.code == -1) d.DrawNote(content, 100, 50, 200, 40, 1, 0, 0, 0, c.flag);
            if (c.code >= 0) d.DrawPlaceHolder(content, c.code, 100, 100, 50, 20, c.flag);
            if (c.code == -2) {
                d.DrawText(100, 200, "collegamento");
                // LinkTo's link is the one annotation drawn here through something other than
                // DrawNote or DrawPlaceHolder.
                d.LinkTo("http://example.invalid/", 0, 1);
            }
        }
        const std::int32_t objects = d.out_.MaxObject;
        std::string pin = attachment + "|descrizione";
        d.DrawPlaceHolder(pin, 512, 10, 10);
        // Under PDF/A the pin writes no object, and its content string keeps the "|descrizione"
        // part that is otherwise cut off.
        EXPECT_EQ(d.out_.MaxObject != objects, !pdfA);
        EXPECT_EQ(pin, pdfA ? attachment + "|descrizione" : attachment);
        d.EndPage();
        d.EndDoc();
        const std::string pdf = ReadFile(path);
        const auto annotations = ObjectsWith(pdf, "/Type /Annot");
        // Without PDF/A the pin is the extra annotation, after the cases, so the indices in the
        // loop still match cases.
        ASSERT_EQ(annotations.size(), std::size(cases) + (pdfA ? 0 : 1));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const std::string flags = pdfA ? cases[i].pdfA : cases[i].plain;
            EXPECT_NE(annotations[i].find(flags), std::string::npos)
                << cases[i].what << ": " << annotations[i];
        }
    }
}

TEST_F(AnnotationsTest, AnnotationsOfAFormObjectWaitForItsPlacement) {
    Doc d;
    const std::string path = Path("object.pdf");
    d.BeginDoc(path);
    d.BeginObject("Timbro");
    // Code 263 is stamp index 7, /Name /Final.
    d.DrawPlaceHolder("dentro", 263, 10, 10, 50, 20);
    d.EndObject();
    d.BeginPage();
    // An annotation drawn inside a form object is held back: the page has none until the object is
    // placed.
    EXPECT_TRUE(d.pages_.PageAnnots.empty());
    d.DrawObject("Timbro");
    d.EndPage();
    d.BeginPage();
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    EXPECT_NE(RunTool("mutool show '" + path + "' pages/1/Annots/1 2>&1").find("/Name /Final"),
              std::string::npos);
    // The second page never draws the object, so it must have no annotation references.
    EXPECT_EQ(RunTool("mutool show '" + path + "' pages/2/Annots 2>&1").find("0 R"),
              std::string::npos);
}

}  // namespace
