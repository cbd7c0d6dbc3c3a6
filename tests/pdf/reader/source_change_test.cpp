// Sources that change under the reader: another process cuts and rewrites the file in place while
// GetInfo or a loop of imports reads it, or the file is replaced between two calls. Every call
// answers from one whole file or records an error; none dies of a signal or mixes two files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf_builder.h"
#include "tests/support/temp_dir.h"

namespace {

using readertest::PdfBuilder;

class ChangeDocwright : public Docwright {
  public:
    void ClearError() { err_.LastErrNumber = 0; }
};

// A source of `pages` pages, each with a content stream of its own and a shared font, about
// 700 bytes a page; `mark` goes into every page's content.
std::string LargeSource(int pages, const std::string& mark = "Pagina") {
    PdfBuilder b;
    b.Obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    b.Obj(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                 " /MediaBox [0 0 595 842] >>");
    b.Obj(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int i = 0; i < pages; ++i) {
        b.Obj(4 + 2 * i, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * i) +
                             " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        std::string content;
        for (int line = 0; line < 12; ++line)
            content += "BT /F1 9 Tf 40 " + std::to_string(700 - 20 * line) + " Td (" + mark + " " +
                       std::to_string(i + 1) + ") Tj ET\n";
        b.Stream(5 + 2 * i, "", content);
    }
    b.StartXref(b.ClassicAll("<< /Size " + std::to_string(4 + 2 * pages) + " /Root 1 0 R >>"));
    return b.bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A process that rewrites `path` in place with `bytes` over and over, as "cp new.pdf old.pdf"
// does: cut to nothing, then written again in pieces, then left whole for a few milliseconds.
// It stops when the test closes the pipe.
class Rewriter {
  public:
    Rewriter(const std::string& path, const std::string& bytes) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[1]);
            pollfd stop{fds[0], POLLIN, 0};
            while (::poll(&stop, 1, 3) == 0) {
                const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
                if (fd < 0) ::_exit(2);
                for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024) {
                    const std::size_t n = std::min<std::size_t>(64 * 1024, bytes.size() - at);
                    if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) ::_exit(3);
                }
                ::close(fd);
            }
            ::_exit(0);
        }
        ::close(fds[0]);
        stop_ = fds[1];
    }
    // Stops the process; true when it ran without fault.
    bool Stop() {
        ::close(stop_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

// Runs `body` in a child process and says how it ended: "" when it exited with 0, else the
// signal that killed it or the status it exited with.
template <class F>
std::string InChild(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return std::string("killed by ") + ::strsignal(WTERMSIG(status));
    if (WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
    return "";
}

bool TimeLeft(std::chrono::steady_clock::time_point start) {
    return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400);
}

// GetInfo again and again, and the pages of a source imported one by one, while another
// process cuts and rewrites the file: the whole count or a recorded error, every page placed or
// its failure recorded, and never a signal.
TEST(SourceChange, ASourceCutWhileItIsReadGivesAnErrorNeverASignal) {
    const testsupport::TempDir dir("source-change");
    const int pages = 3000;
    const std::string bytes = LargeSource(pages);
    const std::string path = (dir / "template.pdf").string();
    WriteFile(path, bytes);

    Rewriter rewriter(path, bytes);
    const std::string counting = InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int round = 0; round < 300 && TimeLeft(start); ++round) {
            ChangeDocwright d;
            const std::int32_t n = d.GetInfo(path);
            if (!(n == pages || (n == 0 && d.ErrNumber() != 0))) return 10;
        }
        return 0;
    });
    const std::string importing = InChild([&] {
        const auto start = std::chrono::steady_clock::now();
        ChangeDocwright d;
        d.BeginDoc((dir / "out.pdf").string());
        // The file is read when it is whole; its pages are then imported while it is cut.
        std::int32_t n = 0;
        while (TimeLeft(start) && (n = d.GetInfo(path)) == 0) {
            if (d.ErrNumber() == 0) return 10;
            d.Abort();
            d.BeginDoc((dir / "out.pdf").string());
        }
        if (n != 0 && n != pages) return 10;
        for (int p = 1; p <= n && TimeLeft(start); ++p) {
            d.BeginPage();
            d.ClearError();
            d.ImportPage(path, p, 0, 0);
            if (d.ErrNumber() != 0 && d.ErrSource() != "Docwright.ImportPage") return 11;
            d.EndPage();
        }
        d.EndDoc();
        return d.ErrNumber() == 0 || d.ErrSource() != "Docwright.EndDoc" ? 0 : 12;
    });
    EXPECT_TRUE(rewriter.Stop());
    EXPECT_EQ(counting, "") << "GetInfo";
    EXPECT_EQ(importing, "") << "ImportPage";
}

// A source read by GetInfo and then replaced by another file: pages are read from the file as it
// was while the source keeps its bytes; once another source took its place, the file is read
// again and must be the same, or the pages not yet read fail, never mixing the two files.
TEST(SourceChange, AFileReplacedBetweenCallsIsNeverMixedWithWhatWasReadOfIt) {
    const testsupport::TempDir dir("source-replaced");
    const std::string first = LargeSource(3, "Pagina"), second = LargeSource(3, "Cambiata");
    const std::string a = (dir / "a.pdf").string(), b = (dir / "b.pdf").string();
    WriteFile(a, first);
    WriteFile(b, second);
    const std::string out = (dir / "out.pdf").string();

    ChangeDocwright d;
    d.BeginDoc(out);
    ASSERT_EQ(d.GetInfo(a), 3);
    WriteFile(a, second);
    d.BeginPage();
    d.ImportPage(a, 1, 0, 0);  // still the file GetInfo read
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    ASSERT_EQ(d.GetInfo(b), 3);  // b in use: a gives up its bytes
    d.ImportPage(a, 2, 0, 0);
    EXPECT_EQ(d.ErrNumber(), platform::kErrDeviceIO);
    EXPECT_EQ(d.ErrDescription(), "Device I/O error: the file changed since it was first read - " + a);
    EXPECT_THROW(d.GetInfoPage(a, 3), platform::RunError);
    EXPECT_EQ(d.GetInfo(a), 3);
    // The same bytes again serve again.
    WriteFile(a, first);
    d.ClearError();
    d.ImportPage(a, 2, 0, 0);
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    d.EndPage();
    d.EndDoc();
    std::ifstream in(out, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(pdf.find("(Pagina 1)"), std::string::npos);
    EXPECT_NE(pdf.find("(Pagina 2)"), std::string::npos);
    EXPECT_EQ(pdf.find("Cambiata"), std::string::npos);
}

}  // namespace
