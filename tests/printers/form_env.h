// The office of a form printer under test: the sample templates on drive C, a data-drive file,
// a viewer that only notes what it was given, record files built in the test, and the PDF tools
// that read the document back.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>

#include "pdf/core/number_format.h"
#include "records/binary_record_file.h"
#include "printer_env.h"
#include "tests/support/run_command.h"

// A fixed-length record of blanks that a test fills at 1-based positions, in the ANSI code page.
class TestRecord {
  public:
    explicit TestRecord(std::size_t length, char mark = ' ') : bytes_(length, ' ') {
        bytes_[0] = mark;
    }
    TestRecord& Put(int position, const std::string& text) {
        bytes_.replace(static_cast<std::size_t>(position - 1), text.size(), text);
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

class FormEnv : public PrinterEnv {
  public:
    void SetUp() override {
        PrinterEnv::SetUp();
        Write(root_ + "/drives/c/disco.ute", "C:\r\n");
        RecordViewer();
    }

    // Copies sample templates into C:\qorm\formbank.
    void Templates(std::initializer_list<const char*> names) {
        for (const char* name : names)
            std::filesystem::copy_file(std::string(QORM_SOURCE_DIR) + "/samples/" + name,
                                       Qorm(std::string("formbank/") + name),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // Writes a record file of C:\qorm from its records.
    void Records(const std::string& name, const std::vector<TestRecord>& records) {
        std::string bytes;
        for (const auto& r : records) bytes += r.bytes();
        Write(Qorm(name), bytes);
    }
    // Blanks the "$" that marks a record of C:\qorm\<name> in use (records numbered from 1).
    void UnmarkRecord(const std::string& name, int record, std::size_t recordLength) {
        std::string bytes = Read(Qorm(name));
        bytes[recordLength * static_cast<std::size_t>(record - 1)] = ' ';
        Write(Qorm(name), bytes);
    }

    std::string Prog(const std::string& rel) const { return root_ + "/prog/" + rel; }

    // Standard output of a command.
    static std::string Capture(const std::string& command) {
        return testsupport::RunCommand(command).output;
    }
    static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

    static int Pages(const std::string& pdf) {
        const std::string info = Capture("pdfinfo " + Quoted(pdf) + " 2>/dev/null");
        const auto at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
    }
    static bool QpdfClean(const std::string& pdf) {
        return std::system(("qpdf --check " + Quoted(pdf) + " >/dev/null 2>&1").c_str()) == 0;
    }
    static std::string Text(const std::string& pdf) {
        return Capture("pdftotext -layout " + Quoted(pdf) + " - 2>/dev/null");
    }
    static int Occurrences(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    struct Word {
        int page;
        double xMin, yMin, xMax, yMax;
        std::string text;
    };
    // Words with their boxes in points from the top-left corner, by pdftotext -bbox (UTF-8).
    static std::vector<Word> Words(const std::string& pdf) {
        const std::string html = Capture("pdftotext -bbox " + Quoted(pdf) + " - 2>/dev/null");
        std::vector<Word> words;
        int page = 0;
        const std::regex word(
            R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
        std::istringstream lines(html);
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (line.find("<page ") != std::string::npos) ++page;
            if (std::regex_search(line, m, word))
                words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                                 std::stod(m[4]), Unescape(m[5])});
        }
        return words;
    }
    // The words of a page whose base line lies at y cm, left to right, joined by one blank.
    static std::string LineAt(const std::vector<Word>& words, int page, double yCm) {
        std::vector<const Word*> on;
        for (const Word& w : words)
            if (w.page == page && w.yMin < yCm * kCm && w.yMax > yCm * kCm &&
                w.yMax - yCm * kCm < 4)
                on.push_back(&w);
        std::sort(on.begin(), on.end(), [](auto a, auto b) { return a->xMin < b->xMin; });
        std::string s;
        for (const Word* w : on) s += (s.empty() ? "" : " ") + w->text;
        return s;
    }
    // The first word at or right of x cm on the base line y cm: its text must start the field.
    static const Word* WordAt(const std::vector<Word>& words, int page, double xCm, double yCm) {
        const Word* best = nullptr;
        for (const Word& w : words)
            if (w.page == page && w.yMin < yCm * kCm && w.yMax > yCm * kCm &&
                w.yMax - yCm * kCm < 4 && std::abs(w.xMin - xCm * kCm) <= 0.5)
                best = &w;
        return best;
    }

    // The files of a folder.
    static std::vector<std::string> Files(const std::string& dir) {
        std::vector<std::string> names;
        if (!std::filesystem::is_directory(dir)) return names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs a printer executable of the build with this office; returns the exit status and
    // keeps standard error.
    int RunProgram(const std::string& name, std::string& err) const {
        const std::string env = "QORM_DRIVES=" + Quoted(root_ + "/drives") +
                                " QORM_SETTINGS=" + Quoted(root_ + "/settings.conf") +
                                " QORM_VIEWER=none ";
        const int status = std::system(
            (env + QORM_BIN_DIR + "/" + name + " </dev/null 2>" + Quoted(root_ + "/err")).c_str());
        err = Read(root_ + "/err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs a printer over a previous document while another program cuts its data file to keep
    // bytes as the run reads record atRecord: the run fails, starts no viewer, and the previous
    // document stays with nothing beside it.
    template <class Run>
    void ExpectCutWhilePrintingKeepsThePrevious(Run run, const std::string& dataName,
                                                double atRecord, std::size_t keep,
                                                const std::string& output) {
        const std::string data = Read(Qorm(dataName));
        std::filesystem::create_directories(std::filesystem::path(output).parent_path());
        Write(output, "previous document");
        messages_->shown.clear();
        records::SetBinaryReadHook([&](const std::string& path, double record) {
            if (path == "C:\\qorm\\" + dataName && record == atRecord)
                std::filesystem::resize_file(Qorm(dataName), keep);
        });
        const auto result = run();
        records::SetBinaryReadHook({});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_FALSE(result.written);
        EXPECT_FALSE(result.viewerStarted);
        EXPECT_EQ(Read(output), "previous document");
        // One line for the record that could not be read, and the closing one.
        ASSERT_EQ(Messages().size(), 2u) << ::testing::PrintToString(Messages());
        EXPECT_NE(Messages()[0].find(" al record  " + std::to_string(static_cast<int>(atRecord))),
                  std::string::npos)
            << Messages()[0];
        EXPECT_NE(Messages()[1].find("documento non scritto"), std::string::npos) << Messages()[1];
        EXPECT_EQ(Viewed(), "");
        int beside = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(output).parent_path()))
            beside += entry.path().filename().string().rfind(".~dw", 0) == 0;
        EXPECT_EQ(beside, 0);
        Write(Qorm(dataName), data);
    }

    static constexpr double kCm = 28.346457;

    // A coordinate in centimetres as the document writes it in points.
    static std::string Pt(double cm) {
        return dw::FormatNumber(static_cast<float>(cm) * 28.346457f, 3);
    }

  private:
    static std::string Unescape(std::string s) {
        const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"},  {"&lt;", "<"},
                                                                {"&gt;", ">"},   {"&quot;", "\""},
                                                                {"&apos;", "'"}, {"&#39;", "'"}};
        for (const auto& [from, to] : entities)
            for (auto at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
                s.replace(at, std::strlen(from), to);
        return s;
    }
};
