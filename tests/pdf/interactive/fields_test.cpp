// Form fields, their script events and the scripts of the document and its pages.
#include <gtest/gtest.h>

#include "interactive_support.h"

namespace {

using namespace interactivetest;

// Draws form fields and attaches field, page and document scripts through the engine, then
// inspects the written widget annotations as text and through qpdf's acroform JSON, pdfinfo -js
// and mutool. DrawField takes a name, a type number, a position and size, a value, a Param, a
// tooltip and option bits, and the tests pin down which dictionary entries each type and option
// produces. OnFieldEvent and OnDocEvent are called while a page is open, and calls made before the
// page or the fields exist leave no trace. A PDF/A run checks that every script is dropped while
// the fields are still written.
class FieldsTest : public doctest::DocTest {};

// The written widget objects of a document, in file order.
std::vector<std::string> Widgets(const std::string& pdf) {
    // Every widget annotation object, in file order, so index i is the i-th field drawn.
    return ObjectsWith(pdf, "/Subtype /Widget");
}

TEST_F(FieldsTest, OptionsBecomeFlagsBordersAndStyles) {
    // One field per case, with the substrings its widget must contain and must not contain.
    struct Case {
        std::int32_t type, options;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {0, 0,
         {" /F 4 ", "\r/BS << /Type /Border /W 1 /S /S>>", "/MK << /BC [ 0 0 0 ]  /BG [ 1 1 1 ] >>",
          " /FT /Tx /Ff 0 "},
         {"/Q ", "/MaxLen"}},
        {0, 3, {" /F 2 "}, {}},
        {0, 2, {}, {"/F "}},
        {0, 4 | 0x4000, {"/MK <<>>"}, {"/BS", "/BG", "/BC"}},
        {0, 8 | 0x10 | 0x20, {" /Ff 12289 "}, {}},
        {0, 0x800 | 0x1000, {"\r/Q 2 "}, {"/Q 1"}},
        {0, 0x1000, {"\r/Q 1 "}, {}},
        {0, 0x8000 | 0x10000 | 0x20000 | 0x80000, {"/W 2 /S /D /D [ 1 1 ]>>"}, {}},
        {0, 0x10000 | 0x40000, {"/W 3 /S /B>>"}, {}},
        {0, 0x80000 | 0x100000, {"/W 1 /S /I>>"}, {}},
        {0, 0x100000, {"/W 1 /S /U>>"}, {}},
        {0, 0x4000000 | 0x8000000, {"/BG [ 1 1 1 ] /R 90 >>"}, {"/R 180"}},
        {0, 0x10000000, {"/R 270 >>"}, {}},
        {0, 0x2000, {"/DA (/PREFIXArial 0 Tf 1 0 0 rg )"}, {}},
        {1, 0, {" /FT /Btn /Ff 0  /DA", "/MK << /CA (4) "}, {"/V "}},
        {1, 0x400000 | 0x800000, {"/MK << /CA (5) "}, {}},
        {1, 0x800000, {"/MK << /CA (F) "}, {}},
        {1, 0x200000, {"/MK << /CA (l) "}, {}},
        {1, 0x1000000, {"/MK << /CA (H) "}, {}},
        {1, 0x2000000, {"/MK << /CA (n) "}, {}},
        {4, 8, {" /FT /Btn /Ff 49153 ", "/MK << /CA (l) "}, {}},
        {2, 0x80, {" /FT /Ch /Ff 2097152 ", "/Opt [ (a)(b) ] "}, {}},
        {3, 0, {" /FT /Ch /Ff 131072 "}, {}},
        {5, 0, {" /FT /Btn /Ff 65536 /DA", "/MK << /CA (a|b) "}, {"/A <<"}},
        {9, 0, {" /F 4 \r/BS"}, {"/FT", "/MK"}},
    };
    Doc d;
    const std::string path = Path("options.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.SetFont("Arial", 10);
    d.SetColorText("Red");
    // Every field is drawn in the same rectangle with value "a|b", an empty Param and no tooltip.
    for (const Case& c : cases) d.DrawField("f", c.type, 10, 20, 100, 15, "a|b", "", "", c.options);
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const auto widgets = Widgets(ReadFile(path));
    ASSERT_EQ(widgets.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string& w = widgets[i];
        SCOPED_TRACE(std::to_string(cases[i].type) + " " + std::to_string(cases[i].options));
        // The y values count down from the page top: the top edge at 20 becomes 822 and the bottom
        // edge at 35 becomes 807.
        EXPECT_NE(w.find("<< /Type /Annot /Subtype /Widget \r /Rect [ 10 822 110 807]"),
                  std::string::npos)
            << w;
        for (std::string p : cases[i].present) {
            // The resource prefix is known only at run time, so "PREFIX" is replaced by it before
            // the search.
            if (auto at = p.find("PREFIX"); at != std::string::npos) p.replace(at, 6, d.Prefix());
            EXPECT_NE(w.find(p), std::string::npos) << p << "\n" << w;
        }
        for (const auto& a : cases[i].absent) EXPECT_EQ(w.find(a), std::string::npos) << a << "\n" << w;
    }
}

TEST_F(FieldsTest, ValuesOptionsAndDefaultsAsReadersSeeThem) {
    Doc d;
    const std::string path = Path("values.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    d.SetFont("Arial", 10);
    // For a text field, Param "20" becomes /MaxLen 20, and the tooltip becomes the alternative
    // name.
    d.DrawField("nome", 0, 10, 10, 100, 15, "Mario Rossi", "20", "Il nome");
    d.DrawField("note", 0, 10, 30, 100, 45, "", "0", "", 0x10);
    // "TRUE" turns the check box on; "no" leaves it without a value.
    d.DrawField("privacy", 1, 10, 80, 12, 12, "TRUE");
    d.DrawField("copia", 1, 30, 80, 12, 12, "no");
    // Param "2" picks the second option, febbraio, as both /DV and /V, so options are counted from
    // 1.
    d.DrawField("mese", 3, 10, 100, 100, 15, "gennaio|febbraio|marzo", "2");
    // An empty Param gives the list no default.
    d.DrawField("anni", 2, 10, 120, 100, 45, "2023|2024", "");
    d.DrawField("tipo", 4, 10, 170, 12, 12, "True");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    const auto widgets = Widgets(pdf);
    ASSERT_EQ(widgets.size(), 7u);
    EXPECT_NE(widgets[0].find(" /MaxLen 20 "), std::string::npos);
    // A check box that is on has the same on state as value and default.
    EXPECT_NE(widgets[2].find(" /V /S#EC /DV /S#EC "), std::string::npos) << widgets[2];
    EXPECT_EQ(widgets[3].find("/V "), std::string::npos) << widgets[3];
    EXPECT_NE(widgets[4].find("/Opt [ (gennaio)(febbraio)(marzo) ]  /DV (febbraio) /V (febbraio)"),
              std::string::npos)
        << widgets[4];
    EXPECT_EQ(widgets[5].find("/DV"), std::string::npos) << widgets[5];

    const std::string json = RunTool("qpdf --json --json-key=acroform '" + path + "' 2>&1");
    // The reader's view of the same fields: names, field types, values, options, tooltip and
    // flags.
    for (const char* expected :
         {"\"fullname\": \"nome\"", "\"fieldtype\": \"/Tx\"", "\"value\": \"u:Mario Rossi\"",
          "\"alternativename\": \"Il nome\"", "\"fullname\": \"privacy\"",
          "\"ischeckbox\": true", "\"isradiobutton\": true", "\"fieldflags\": 49152",
          "\"fullname\": \"mese\"", "\"ischoice\": true", "\"fieldflags\": 131072",
          "\"value\": \"u:febbraio\"", "\"gennaio\"", "\"marzo\"", "\"fieldflags\": 4096"})
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
}

TEST_F(FieldsTest, ANumberParamThatIsNoNumberAddsNoField) {
    Doc d;
    d.BeginDoc(Path("param.pdf"));
    d.BeginPage();
    // Types 0, 2 and 3 read Param as a number, and "dieci" is none, so each call must throw error
    // 13.
    for (std::int32_t type : {0, 2, 3}) {
        try {
            d.DrawField("x", type, 0, 0, 10, 10, "a", "dieci");
            // Reached only when the call did not throw.
            ADD_FAILURE() << type;
        } catch (const DocwrightError& e) {
            EXPECT_EQ(e.number(), 13);
        }
    }
    // A throwing call leaves no pending field behind.
    EXPECT_EQ(d.pages_.PendingFieldCount, 0);
    // A push button's Param is its script, any text.
    d.DrawField("x", 5, 0, 0, 10, 10, "Invia", "this.submitForm('x');");
    EXPECT_EQ(d.pages_.PendingFieldCount, 1);
    // The newest object is the button's script, so /A must reference this number.
    const std::int32_t script = d.out_.MaxObject;
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(Path("param.pdf")));
    // The script action ends in a blank of its own before the page reference.
    EXPECT_NE(ReadFile(Path("param.pdf"))
                  .find(" /A << /S /JavaScript /JS " + std::to_string(script) + " 0 R >>  /P "),
              std::string::npos);
}

TEST_F(FieldsTest, FieldEventsReachTheNamedFieldsAndTheirChildren) {
    Doc d;
    const std::string path = Path("events.pdf");
    d.BeginDoc(path);
    d.OnFieldEvent(1, "A", "persa();");  // no page: nothing
    d.BeginPage();
    d.SetFont("Arial", 10);
    d.OnFieldEvent(1, "A", "persa();");  // no fields yet: nothing
    // Events for "A" must reach "A" and its child "A.B", but not "AB", which only shares the
    // prefix, nor "B".
    for (const char* name : {"A", "A.B", "AB", "B"}) d.DrawField(name, 0, 10, 10, 50, 10, "");
    d.DrawField("P", 5, 10, 40, 50, 10, "Premi", "clic();");
    const std::int32_t before = d.out_.MaxObject;
    // keys[e] is the additional-action key expected for event e; slot 0 stays empty because event
    // 0 replaces the button's own action instead.
    const char* keys[] = {"", " /D ", " /E ", " /X ", " /Fo ", " /Bl ", " /K ", " /V ", " /C ", " /F "};
    // The scripts get consecutive object numbers in call order, before + 1 to before + 9.
    for (std::int32_t e = 1; e <= 9; ++e) d.OnFieldEvent(e, "A", "ev" + std::to_string(e) + "();");
    d.OnFieldEvent(0, "P", "sostituito();");
    // Event 10 and an empty script both leave widget B without /AA, as checked below.
    d.OnFieldEvent(10, "B", "nulla();");
    d.OnFieldEvent(3, "B", "");
    EXPECT_EQ(d.out_.MaxObject, before + 11);  // one object per script given
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    const auto widgets = Widgets(pdf);
    ASSERT_EQ(widgets.size(), 5u);
    for (int w : {0, 1}) {
        std::string aa = " /AA << ";
        for (std::int32_t e = 1; e <= 9; ++e)
            aa += std::string(keys[e]) + "<< /S /JavaScript /JS " + std::to_string(before + e) +
                  " 0 R >> ";
        // Both matching widgets carry all nine actions in event order.
        EXPECT_NE(widgets[w].find(aa + " >> "), std::string::npos) << widgets[w];
    }
    for (int w : {2, 3}) EXPECT_EQ(widgets[w].find("/AA"), std::string::npos) << widgets[w];
    // Mouse up replaces the push button's own script.
    EXPECT_NE(widgets[4].find(" /A << /S /JavaScript /JS " + std::to_string(before + 10) + " 0 R >> "),
              std::string::npos)
        << widgets[4];
    // The calculated fields join the calculation order.
    std::smatch m;
    // The calculation-order array of the form.
    ASSERT_TRUE(std::regex_search(pdf, m, std::regex("/CO \\[([^\\]]*)\\]")));
    // Two entries: "A" and "A.B", both of which received the event-9 script under /C.
    EXPECT_EQ(Count(m[1], " 0 R"), 2u) << m[1];
    const std::string js = RunTool("pdfinfo -js '" + path + "' 2>&1");
    for (const char* s : {"ev1();", "ev9();", "sostituito();"})
        EXPECT_NE(js.find(s), std::string::npos) << s << "\n" << js;
    // The button's replaced script is no longer reported.
    EXPECT_EQ(js.find("clic();"), std::string::npos) << js;
}

TEST_F(FieldsTest, DocumentAndPageScripts) {
    Doc d;
    const std::string path = Path("scripts.pdf");
    d.BeginDoc(path);
    d.OnDocEvent(0, "perso();");  // before the page: lost when it begins
    d.BeginPage();
    d.OnDocEvent(0, "apri();");
    d.OnDocEvent(1, "chiudi();");
    d.OnDocEvent(2, "uno();");
    // A second event-2 call appends to the first, so the open script becomes "uno();due();".
    d.OnDocEvent(2, "due();");
    d.OnDocEvent(8, "function f() {}");
    // Events 9 and -1 are dropped.
    d.OnDocEvent(9, "ignoto();");
    d.OnDocEvent(-1, "ignoto();");
    EXPECT_EQ(d.inter_.JsDocOpen, "uno();due();");
    // Only event 3 raises the version step.
    EXPECT_EQ(d.out_.VersionStep, 0);
    d.OnDocEvent(3, "x();");
    EXPECT_EQ(d.out_.VersionStep, 1);
    // Passing true replaces the earlier event-3 script: "x();" is gone and "chiusura();" remains.
    d.OnDocEvent(3, "chiusura();", true);
    d.OnDocEvent(4, "stampa();");
    d.OnDocEvent(5, "salva();");
    d.OnDocEvent(6, "stampato();");
    d.OnDocEvent(7, "salvato();");
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string js = RunTool("pdfinfo -js '" + path + "' 2>&1");
    // The document's open action runs the two scripts joined.
    const std::string open = RunTool("mutool show '" + path + "' trailer/Root/OpenAction/JS 2>&1");
    EXPECT_NE(open.find("uno();due();"), std::string::npos) << open;
    for (const char* s : {"apri();", "chiudi();", "function f() {}", "chiusura();",
                          "stampa();", "salva();", "stampato();", "salvato();"})
        EXPECT_NE(js.find(s), std::string::npos) << s << "\n" << js;
    for (const char* s : {"perso();", "ignoto();", "x();"})
        EXPECT_EQ(js.find(s), std::string::npos) << s << "\n" << js;
}

TEST_F(FieldsTest, NoJavaScriptUnderPdfAWhileTheFieldsRemain) {
    for (bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA);
        Doc d;
        const std::string path = Path(pdfA ? "pdfa.pdf" : "plain.pdf");
        // PDF/A is set before the document begins.
        if (pdfA) d.SetPDFa(true);
        d.BeginDoc(path);
        d.BeginPage();
        d.SetFont("Arial", 10);
        d.DrawField("invia", 5, 10, 10, 60, 20, "Invia", "invia();");
        d.DrawField("nome", 0, 10, 40, 60, 20, "x");
        d.OnFieldEvent(7, "nome", "valida();");
        d.OnDocEvent(0, "pagina();");
        d.OnDocEvent(2, "apri();");
        d.OnDocEvent(8, "globale();");
        // A link with a "script:" target is one more source of JavaScript.
        d.LinkTo("script:link();");
        d.EndPage();
        d.EndDoc();
        ASSERT_TRUE(QpdfClean(path));
        const std::string pdf = ReadFile(path);
        // The word JavaScript appears in the file exactly when PDF/A is off.
        EXPECT_EQ(pdf.find("JavaScript") == std::string::npos, pdfA);
        // Both widgets are written in either mode.
        EXPECT_EQ(Widgets(pdf).size(), 2u);
        const std::string json = RunTool("qpdf --json --json-key=acroform '" + path + "' 2>&1");
        EXPECT_NE(json.find("\"fullname\": \"invia\""), std::string::npos);
        EXPECT_NE(json.find("\"fullname\": \"nome\""), std::string::npos);
    }
}

}  // namespace
