// Attached files, page labels and page transitions: what the catalogue and the pages carry.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "interactive_support.h"
#include "platform/settings.h"

namespace {

using namespace interactivetest;

// Builds small documents through the engine, then checks the written file both as text and through
// qpdf, pdfdetach and pdfinfo, covering embedded files, page labels and page transitions. Each
// test opens a document with BeginDoc, adds pages between BeginPage and EndPage, and reads results
// only after EndDoc has written the file. The attachment and label tests run twice, once plain and
// once protected with a user password, which every tool then needs in order to open the file.
// Failing calls are checked through the engine's last error number, source and description, and
// through the highest object number, which must not move.
class DocumentPartsTest : public doctest::DocTest {
  protected:
    // Writes the bytes in binary mode, so no newline is translated, to a file under the test's
    // Path and returns that path; the temporary stream closes at the end of the statement, so the
    // file is complete before anyone reads it.
    std::string File(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
};

// The /Names array of the embedded files as written in the catalogue.
std::string EmbeddedNames(const std::string& pdf) {
    // Captures the text between the brackets of the first /EmbeddedFiles names array, or returns
    // empty when there is none; the lazy match stops at the first " ] >>" it meets.
    std::smatch m;
    if (!std::regex_search(pdf, m, std::regex("/EmbeddedFiles << /Names \\[ (.*?) \\] >>")))
        return {};
    return m[1];
}

TEST_F(DocumentPartsTest, AttachmentsComeBackByteForByteInNameOrder) {
    std::string binary;
    // 4096 bytes that run through every byte value several times, zeros and bytes above 127
    // included, so an exact round trip rules out any text conversion.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7) & 255);
    const std::string zeta = File("zeta.txt", "ultimo\n");
    const std::string alfa = File("alfa.bin", binary);
    // A zero-length file, to show that an empty attachment is still stored and extracted.
    const std::string beta = File("beta.txt", "");
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        Doc d;
        const std::string path = Path(protect ? "protected.pdf" : "plain.pdf");
        d.BeginDoc(path);
        if (protect) d.SetProtection(4, "owner", "user");
        d.SetCompression(0, 0, 2);
        d.BeginPage();
        std::string name;
        // The name is passed empty, so the engine fills it with the file's own name.
        EXPECT_TRUE(d.AddAttach(zeta, name, "Il file z"));
        EXPECT_EQ(name, "zeta.txt");
        name = "Allegato A.bin";  // a given name is used as it is
        EXPECT_TRUE(d.AddAttach(alfa, name));
        EXPECT_EQ(name, "Allegato A.bin");
        // An attachment raises the version step to 1.
        EXPECT_TRUE(d.AddAttach(beta));
        EXPECT_EQ(d.out_.VersionStep, 1);
        // Event 8 adds a document-level script, which must sit beside the embedded files in the
        // same names dictionary.
        d.OnDocEvent(8, "var globale = 1;");
        d.EndPage();
        d.EndDoc();
        const std::string pw = protect ? " --password=user" : "";
        // The file must pass qpdf's check; in the protected run qpdf opens it with the user
        // password.
        ASSERT_NE(RunTool("qpdf" + pw + " --check '" + path + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        // Each run extracts into its own directory, so the files of the two runs cannot mix.
        const std::string dir = Path(protect ? "out-p" : "out");
        std::filesystem::create_directories(dir);
        const std::string upw = protect ? " -upw user" : "";
        RunTool("pdfdetach" + upw + " -saveall -o '" + dir + "' '" + path + "' 2>&1");
        EXPECT_EQ(ReadFile(dir + "/zeta.txt"), "ultimo\n");
        EXPECT_EQ(ReadFile(dir + "/Allegato A.bin"), binary);
        EXPECT_TRUE(std::filesystem::exists(dir + "/beta.txt"));
        EXPECT_EQ(ReadFile(dir + "/beta.txt"), "");
        // Listed in ascending order of their names, whatever the order they were added.
        const std::string list = RunTool("pdfdetach" + upw + " -list '" + path + "' 2>&1");
        EXPECT_NE(list.find("1: Allegato A.bin\n2: beta.txt\n3: zeta.txt"), std::string::npos)
            << list;
        const std::string json =
            RunTool("qpdf" + pw + " --json --json-key=attachments '" + path + "' 2>&1");
        EXPECT_NE(json.find("\"description\": \"Il file z\""), std::string::npos) << json;
        // The script's name tree stands beside the files' in one names dictionary.
        const std::string js = RunTool("pdfinfo" + upw + " -js '" + path + "' 2>&1");
        EXPECT_NE(js.find("var globale = 1;"), std::string::npos) << js;
        // Only the plain file is searched as text, because in the protected one the name strings
        // are encrypted.
        if (!protect) {
            const std::string names = EmbeddedNames(ReadFile(path));
            EXPECT_LT(names.find("(Allegato A.bin)"), names.find("(beta.txt)")) << names;
            EXPECT_LT(names.find("(beta.txt)"), names.find("(zeta.txt)")) << names;
        }
    }
}

TEST_F(DocumentPartsTest, AnUnreadableAttachmentWritesNothing) {
    Doc d;
    const std::string path = Path("missing.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    // The highest object number before the failing calls; it must stay the same, so a failed
    // attachment allocates no object.
    const std::int32_t objects = d.out_.MaxObject;
    const std::string missing = Path("non-esiste.txt");
    std::string name;
    EXPECT_FALSE(d.AddAttach(missing, name));
    EXPECT_EQ(d.ErrNumber(), 53);
    EXPECT_EQ(d.ErrSource(), "Docwright.AddAttach");
    EXPECT_EQ(d.ErrDescription(), "File not found - " + missing);
    EXPECT_TRUE(name.empty());
    // A directory exists on disk but is no readable file, and it is refused with the same error
    // number.
    std::filesystem::create_directories(Path("cartella"));
    EXPECT_FALSE(d.AddAttach(Path("cartella")));
    EXPECT_EQ(d.ErrNumber(), 53);
    // Neither failure writes an object or records a name.
    EXPECT_EQ(d.out_.MaxObject, objects);
    EXPECT_TRUE(d.inter_.EmbeddedFileNames.empty());
    d.EndPage();
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    EXPECT_EQ(ReadFile(path).find("EmbeddedFile"), std::string::npos);

    // Under PDF/A nothing is attached and nothing is recorded.
    Doc a;
    a.SetPDFa(true);
    a.BeginDoc(Path("pdfa.pdf"));
    // Under PDF/A the call returns false but sets no error.
    EXPECT_FALSE(a.AddAttach(File("x.txt", "x")));
    EXPECT_EQ(a.ErrNumber(), 0);
    a.EndDoc();
}

// Attached files are named as every input file: ANSI names of files whose names on disk are
// UTF-8, and drive paths matched in the code page's letter case and kept inside the drives root.
TEST_F(DocumentPartsTest, AttachedFilesAreNamedInTheCodePageAndByDrivePaths) {
    namespace fs = std::filesystem;
    // Under the drives root, folder "c" stands for drive C:. It holds a folder whose name is
    // written in UTF-8 and a symlink "fuori" that leads out of the root.
    const fs::path drives = fs::path(Path("drives"));
    fs::create_directories(drives / "c" / "Societ\xC3\xA0");
    fs::create_directories(Path("fuori"));
    fs::create_directory_symlink(Path("fuori"), drives / "c" / "fuori");
    File("citt\xC3\xA0.txt", "locale");
    std::ofstream(drives / "c" / "Societ\xC3\xA0" / "Bilancio.txt", std::ios::binary) << "dentro";
    std::ofstream(Path("fuori/bilancio.txt"), std::ios::binary) << "fuori";
    // The drives root comes from the settings, and Reload makes the new environment value take
    // effect.
    setenv("QORM_DRIVES", drives.c_str(), 1);
    platform::Settings::Reload();
    Doc d;
    const std::string path = Path("allegati.pdf");
    d.BeginDoc(path);
    d.BeginPage();
    // Each name is given in the code page, with its expected error number; 0 means success.
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {Path("citt\xE0.txt"), 0},
        {"C:\\SOCIET\xC0\\BILANCIO.TXT", 0},
        {"C:\\FUORI\\BILANCIO.TXT", 64},
        {"C:\\SOCIET\xC0\\MANCA.TXT", 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name is tried twice: once through AddAttach and once as the file of a placeholder,
        // whose text carries the name before "|".
        for (const bool pin : {false, true}) {
            const std::int32_t objects = d.out_.MaxObject;
            if (pin) {
                d.DrawPlaceHolder(c.name + "|un allegato", 512, 10, 10);
            } else {
                std::string shown;
                EXPECT_EQ(d.AddAttach(c.name, shown), c.error == 0);
            }
            EXPECT_EQ(d.ErrNumber(), c.error) << d.ErrDescription();
            // An object is written exactly when the call succeeds.
            EXPECT_EQ(d.out_.MaxObject > objects, c.error == 0);
            // Clears the last error, so the next check sees only the error of the next call.
            d.err_.LastErrNumber = 0;
        }
    }
    // Restores the environment and the settings, so later tests see the default drives.
    unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
    d.EndPage();
    d.EndDoc();
    const std::string pdf = RunTool("qpdf --stream-data=uncompress '" + path + "' - 2>&1");
    EXPECT_NE(pdf.find("locale"), std::string::npos);
    EXPECT_NE(pdf.find("dentro"), std::string::npos);
    // No content reached through the symlink is in the file.
    EXPECT_EQ(pdf.find("fuori"), std::string::npos);
}

TEST_F(DocumentPartsTest, PageLabelsAreSortedAndTheLastCallForAPageWins) {
    for (bool protect : {false, true}) {
        SCOPED_TRACE(protect);
        Doc d;
        const std::string path = Path(protect ? "labels-p.pdf" : "labels.pdf");
        d.BeginDoc(path);
        if (protect) d.SetProtection(4, "owner", "user");
        // Style 2 before any page becomes the /R entry at index 0.
        d.SetLabel(2);  // before the first page: index 0
        for (int i = 1; i <= 8; ++i) {
            d.BeginPage();
            // Page i is index i - 1, so the labels set on pages 3 and 6 land at indexes 2 and 5.
            if (i == 6) d.SetLabel(1, "Allegato ", 10);
            if (i == 3) d.SetLabel(3);
            if (i == 3) d.SetLabel(4, "", 2);  // the same page again: this one counts
            d.EndPage();
            if (i == 7) d.SetLabel(5, "x-");  // between pages: the next one
        }
        // Both calls come after the last page, and neither adds an entry to the array below.
        d.SetLabel(0, "nulla");
        d.SetLabel(6, "nulla");
        d.EndDoc();
        const std::string pw = protect ? " --password=user" : "";
        ASSERT_NE(RunTool("qpdf" + pw + " --check '" + path + "' 2>&1").find("No syntax or stream"),
                  std::string::npos);
        if (!protect) {
            // Styles 2, 4, 1 and 5 appear as /R, /A, /D and /a, sorted by index, and style 3 from
            // page 3 is gone.
            EXPECT_NE(ReadFile(path).find("/PageLabels << /Nums [ 0 <<  /S /R >> 2 <<  /S /A /St 2 >> "
                                          "5 <<  /S /D /P (Allegato ) /St 10 >> 7 <<  /S /a /P (x-) >>  ] >>"),
                      std::string::npos);
        }
        const std::string json =
            RunTool("qpdf" + pw + " --json --json-key=pagelabels '" + path + "' 2>&1");
        for (const char* s : {"\"index\": 0", "\"index\": 2", "\"index\": 5", "\"index\": 7",
                              "\"/P\": \"u:Allegato \"", "\"/P\": \"u:x-\""})
            EXPECT_NE(json.find(s), std::string::npos) << s << "\n" << json;
    }
}

TEST_F(DocumentPartsTest, TransitionsForEveryPageOrOne) {
    Doc d;
    const std::string path = Path("trans.pdf");
    d.BeginDoc(path);
    // Set before any page, a transition applies to every page: 13 is written as /Dissolve with
    // /Dur 5 and /D 1.
    d.SetPageTransition(13, 5, 1);
    d.SetPageTransition(18, 2, 2);  // outside the table: ignored
    // -1 is ignored as well, since page 1 still carries the values of type 13.
    d.SetPageTransition(-1, 2, 2);
    for (int i = 1; i <= 3; ++i) {
        d.BeginPage();
        // 0 on page 2 removes the transition from that page only.
        if (i == 2) d.SetPageTransition(0);
        // Fractional values are written as 2.5 and 0.5.
        if (i == 3) d.SetPageTransition(6, 2.5f, 0.5f);
        d.EndPage();
    }
    d.EndDoc();
    ASSERT_TRUE(QpdfClean(path));
    const std::string pdf = ReadFile(path);
    // The page objects in file order, one per page drawn.
    const auto pages = ObjectsWith(pdf, "/Type /Page ");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("\r/Dur 5 /Trans << /Type /Trans /D 1 /S /Dissolve >> >>"),
              std::string::npos)
        << pages[0];
    EXPECT_EQ(pages[1].find("/Dur"), std::string::npos) << pages[1];
    EXPECT_NE(pages[2].find("\r/Dur 2.5 /Trans << /Type /Trans /D 0.5 /S /Wipe /Di 0 >> >>"),
              std::string::npos)
        << pages[2];
}

}  // namespace
