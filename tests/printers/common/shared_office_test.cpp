// The documents and folders of an office shared by group, printed by the built printers as the
// office's accounts, each with its own umask: a document printed again keeps the access the
// administrator gave it, its ACL too, a new one and the COPIEPDF folder are the group's, and a
// COPIEPDF left shut to the group is opened by its owner's or root's next print and named to
// everyone else. And a program folder whose name the code page cannot hold.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/acl.h"
#include "tests/support/ci_skip.h"
#include "tests/support/other_user.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/support/umask_setting.h"

namespace {

namespace fs = std::filesystem;

constexpr gid_t kOffice = 4100;
constexpr gid_t kPayroll = 4200;

struct Account {
    const char* name;
    uid_t uid;  // 0: root, as the administrator
    mode_t umask;
    std::vector<gid_t> groups;
};

const Account kRoot{"root", 0, 022, {}};
const Account kA{"A", 4101, 027, {kOffice, kPayroll}};
const Account kB{"B", 4102, 022, {kOffice}};
const Account kC{"C", 4103, 077, {kOffice}};

struct Printer {
    const char* program;
    const char* document;  // in the program folder
};

// Every printer, with the document it prints from the sample office's records.
const Printer kPrinters[] = {
    {"lulforms", "COPIEPDF/Lul Caff\xC3\xA8 Lung .pdf"},
    {"contribforms", "DM10 Caff\xC3\xA8 Lung.pdf"},
    {"allowforms", "COPIEPDF/Detrazioni Caff\xC3\xA8 Lung .pdf"},
    {"severforms", "TFR Caff\xC3\xA8 Lung .pdf"},
    {"noticeforms", "PRIVACY C .pdf"},
};

struct Outcome {
    int status;       // the exit status; -1 when it did not exit
    std::string err;  // standard error, the viewer's too
};

struct Access {
    mode_t mode;
    uid_t uid;
    gid_t gid;
    bool operator==(const Access&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Access& a) {
    return out << std::oct << a.mode << std::dec << " " << a.uid << ":" << a.gid;
}

std::string AccountName(uid_t uid) {
    const passwd* p = ::getpwuid(uid);
    return p ? p->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g ? g->gr_name : std::to_string(gid);
}

class SharedOffice : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to print as the office's accounts";
        if (testsupport::RunCommand("command -v python3 >/dev/null 2>&1").status != 0)
            QORM_SKIP_UNLESS_CI("python3 is not installed");
        const testsupport::UmaskSetting usual(022);
        dir_.emplace("office", testsupport::SearchableTempBase());
        root_ = dir_->str();
        ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
        // The sample office's records and templates on drive C, readable by every account.
        const std::string qorm = root_ + "/drives/c/qorm";
        const std::string samples = std::string(QORM_SOURCE_DIR) + "/samples";
        fs::create_directories(qorm + "/formbank");
        for (const char* name : {"cedn.tmp", "lulf.tmp"})
            fs::copy_file(samples + "/qorm/" + name, qorm + "/" + name);
        for (const auto& entry : fs::directory_iterator(samples))
            if (entry.path().extension() == ".pdf")
                fs::copy_file(entry.path(), qorm + "/formbank/" + entry.path().filename().string());
        const auto made = testsupport::RunCommand("python3 '" + samples +
                                                  "/make_form_records.py' '" + qorm + "' 2>&1");
        ASSERT_EQ(made.status, 0) << made.output;
        std::ofstream(root_ + "/drives/c/disco.ute", std::ios::binary) << "C:\r\n";
        std::ofstream(root_ + "/viewer.sh")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << root_ << "/viewed'\n";
        ASSERT_EQ(::chmod((root_ + "/viewer.sh").c_str(), 0755), 0);
        UseProgramFolder("office");
    }

    // Makes the program folder, as the administrator shares it: 2775, group office.
    void UseProgramFolder(const std::string& name) {
        office_ = root_ + "/" + name;
        fs::create_directories(office_);
        ASSERT_EQ(::chown(office_.c_str(), 0, kOffice), 0);
        ASSERT_EQ(::chmod(office_.c_str(), 02775), 0);
        std::ofstream(root_ + "/settings.conf")
            << "program_dir = " << office_ << "\ndecimal_separator = ,\n";
    }

    // Runs a printer of the build as an account, with its umask and groups and without any
    // capability, from a process of its own; the viewer is "none" unless one is given.
    Outcome Print(const Account& who, const std::string& program,
                  const std::string& viewer = "none") const {
        const std::string binary = std::string(QORM_BIN_DIR) + "/" + program;
        std::vector<std::string> env = {
            "QORM_DRIVES=" + root_ + "/drives", "QORM_SETTINGS=" + root_ + "/settings.conf",
            "QORM_VIEWER=" + viewer, "PATH=/usr/bin:/bin", "HOME=" + root_};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) return {-1, "pipe"};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(devnull, STDIN_FILENO);
            ::dup2(fds[1], STDERR_FILENO);
            ::umask(who.umask);
            if (who.uid != 0 && !testsupport::BecomeUser(who.uid, who.uid, who.groups))
                ::_exit(120);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execve(binary.c_str(), argv, envp.data());
            ::_exit(121);
        }
        ::close(fds[1]);
        // Read to the end: the viewer, started detached, holds standard error until it ends.
        std::string err;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) != 0)
            if (n > 0)
                err.append(buf, static_cast<std::size_t>(n));
            else if (errno != EINTR)
                break;
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
    }

    static Access AccessOf(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return {0, 0, 0};
        return {st.st_mode & 07777, st.st_uid, st.st_gid};
    }

    // Names in a folder that are not documents: temporary files left behind.
    static std::vector<std::string> Leftovers(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".~dw", 0) == 0) names.push_back(name);
        }
        return names;
    }

    std::string Doc(const Printer& p) const { return office_ + "/" + p.document; }

    std::string root_;
    std::string office_;

  private:
    std::optional<testsupport::TempDir> dir_;
};

// Each printer in turn: A, whose umask shuts the group out (027), prints first; B (022) and C
// (077) print the same document again, after the administrator has changed its mode or group by
// hand. A new document and COPIEPDF are the group's, others getting what A's umask gives; a
// document printed again keeps its mode and group, whoever prints it; a group the printing
// account is not in cannot be kept, and then the group gets no more than others have.
TEST_F(SharedOffice, EveryPrinterKeepsAReprintedDocumentsAccessAndMakesNewOnesTheGroups) {
    const struct Step {
        const char* what;
        const Account* who;
        mode_t chmod;  // the administrator's change of the document before the run (0: none)
        gid_t chgrp;   // (0: none)
        Access expected;
    } steps[] = {
        {"A prints first", &kA, 0, 0, {0660, 4101, kOffice}},
        {"B prints it again", &kB, 0, 0, {0660, 4102, kOffice}},
        {"made 664 by hand, C prints it", &kC, 0664, 0, {0664, 4103, kOffice}},
        {"made 600 by hand, B prints it", &kB, 0600, 0, {0600, 4102, kOffice}},
        {"given to payroll, A prints it", &kA, 0640, kPayroll, {0640, 4101, kPayroll}},
        {"B is not of payroll", &kB, 0, 0, {0600, 4102, kOffice}},
    };
    for (const Printer& printer : kPrinters) {
        SCOPED_TRACE(printer.program);
        fs::remove_all(office_);
        UseProgramFolder("office");
        const std::string copies = office_ + "/COPIEPDF";
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            if (step.chmod != 0) {
                ASSERT_EQ(::chmod(Doc(printer).c_str(), step.chmod), 0);
            }
            if (step.chgrp != 0) {
                ASSERT_EQ(::chown(Doc(printer).c_str(), -1, step.chgrp), 0);
            }
            const Outcome run = Print(*step.who, printer.program);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(AccessOf(Doc(printer)), step.expected);
            EXPECT_EQ(Leftovers(fs::path(Doc(printer)).parent_path()), std::vector<std::string>{});
        }
        // Made by A's first run, under 027, in every printer that makes it.
        if (std::string(printer.program) != "severforms" &&
            std::string(printer.program) != "noticeforms") {
            EXPECT_EQ(AccessOf(copies), (Access{02770, 4101, kOffice}));
        }
    }
}

// The administrator shares the program folder by ACL too (a default entry for the office), and
// gives each printer's document, made root's and 0660, to the office and read access to payroll
// with setfacl -m. B (umask 022) and C (077) print it again in turn: each keeps every entry, the
// owning group (the folder's, which root's group could not stay) with no more than others.
TEST_F(SharedOffice, EveryPrinterKeepsTheAclOfADocumentSharedByAcl) {
    if (!testsupport::HasSetfacl()) QORM_SKIP_UNLESS_CI("setfacl is not installed");
    for (const Printer& printer : kPrinters) {
        SCOPED_TRACE(printer.program);
        fs::remove_all(office_);
        UseProgramFolder("office");
        ASSERT_EQ(testsupport::Setfacl("-d -m g:4100:rw", office_), "");
        const Outcome first = Print(kA, printer.program);
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(::chown(Doc(printer).c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(Doc(printer).c_str(), 0660), 0);
        ASSERT_EQ(testsupport::Setfacl("-b -m g:4100:rw,g:4200:r", Doc(printer)), "");
        for (const Account* who : {&kB, &kC}) {
            SCOPED_TRACE(who->name);
            const Outcome run = Print(*who, printer.program);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(testsupport::AclOf(Doc(printer)),
                      "u::rw-,g::---,g:4100:rw-,g:4200:r--,m::rw-,o::---");
            EXPECT_EQ(AccessOf(Doc(printer)), (Access{0660, who->uid, kOffice}));
            EXPECT_EQ(Leftovers(fs::path(Doc(printer)).parent_path()), std::vector<std::string>{});
        }
    }
}

// COPIEPDF as an earlier run under umask 022 left it: 2755, A's. B's payslips and deductions
// declarations are refused, and the line says who can open the folder; the folder stays as it
// was. The next print of its owner, or of root, opens it to the group (the setgid bit kept, the
// owner too), and B prints.
TEST_F(SharedOffice, ACopiePdfShutToTheGroupIsOpenedByItsOwnersOrRootsPrint) {
    const struct {
        const char* program;
        const char* document;  // refused to B; none for a printer whose document goes elsewhere
        const Account* opener;
    } cases[] = {
        {"lulforms", kPrinters[0].document, &kA},
        {"allowforms", kPrinters[2].document, &kRoot},
        // The DM10 return goes to the program folder, but its printer makes COPIEPDF too.
        {"contribforms", nullptr, &kA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        fs::remove_all(office_);
        UseProgramFolder("office");
        const std::string copies = office_ + "/COPIEPDF";
        ASSERT_EQ(::mkdir(copies.c_str(), 0755), 0);
        ASSERT_EQ(::chown(copies.c_str(), 4101, kOffice), 0);
        ASSERT_EQ(::chmod(copies.c_str(), 02755), 0);
        const bool payslips = std::string(c.program) == "lulforms";
        if (c.document != nullptr) {
            const Outcome refused = Print(kB, c.program);
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.err,
                      std::string(c.program) + ": Impossibile scrivere il documento " + office_ +
                          "/" + c.document + ": Permission denied. La cartella " + copies +
                          " non \xC3\xA8 aperta alla scrittura del gruppo " + GroupName(kOffice) +
                          ": pu\xC3\xB2 aprirla il suo proprietario, l'utente del "
                          "sistema " +
                          AccountName(4101) + ", o l'amministratore\n");
            EXPECT_EQ(AccessOf(copies), (Access{02755, 4101, kOffice}));
            EXPECT_EQ(Leftovers(copies), std::vector<std::string>{});
        }
        const Outcome opened = Print(*c.opener, c.program);
        EXPECT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(AccessOf(copies), (Access{02775, 4101, kOffice}));
        const Outcome member = Print(kB, payslips ? "lulforms" : "allowforms");
        EXPECT_EQ(member.status, 0) << member.err;
        EXPECT_EQ(member.err, "");
    }
}

// B, who may write the program folder, puts a link at COPIEPDF that leads to a folder of root's.
// Root's payslips and deductions declarations are refused with one line that names the link:
// nothing is written where it leads, that folder keeps its mode, and the link stays. The DM10
// return, which goes to the program folder, is printed and leaves both alone.
TEST_F(SharedOffice, ALinkAtCopiePdfIsNeverFollowed) {
    const std::string target = root_ + "/root-only";
    const struct {
        const Printer* printer;
        bool refused;
    } cases[] = {{&kPrinters[0], true}, {&kPrinters[2], true}, {&kPrinters[1], false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer->program);
        fs::remove_all(office_);
        UseProgramFolder("office");
        fs::remove_all(target);
        fs::create_directory(target);
        ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
        const std::string copies = office_ + "/COPIEPDF";
        const pid_t member = ::fork();
        if (member == 0) {
            ::_exit(testsupport::BecomeUser(kB.uid, kB.uid, kB.groups) &&
                            ::symlink(target.c_str(), copies.c_str()) == 0
                        ? 0
                        : 1);
        }
        int status = 0;
        ::waitpid(member, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "B's link";
        const Outcome run = Print(kRoot, c.printer->program);
        if (c.refused) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string(c.printer->program) +
                                   ": Impossibile scrivere il documento " + Doc(*c.printer) +
                                   ": " + copies +
                                   " \xC3\xA8 un collegamento simbolico, non una cartella: la "
                                   "stampa non lo segue\n");
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(fs::is_regular_file(Doc(*c.printer)));
        }
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_EQ(AccessOf(target), (Access{0755, 0, 0}));
        EXPECT_EQ(fs::read_symlink(copies), target);
    }
}

// A program folder named with a letter the code page lacks: every printer prints there, the
// viewer gets the document's path as it is on disk, and nothing is left beside it. A document
// that cannot be written there is named readably, the letter shown as '?'.
TEST_F(SharedOffice, EveryPrinterPrintsIntoAProgramFolderOfAnyName) {
    const std::string folder = "\xCE\xA9mega ufficio";  // "Ωmega ufficio"
    UseProgramFolder(folder);
    for (const Printer& printer : kPrinters) {
        SCOPED_TRACE(printer.program);
        // The viewer runs as the clerk, who may write only this file of the test's folder.
        std::ofstream(root_ + "/viewed").close();
        ASSERT_EQ(::chmod((root_ + "/viewed").c_str(), 0666), 0);
        const Outcome run = Print(kB, printer.program, root_ + "/viewer.sh");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(AccessOf(Doc(printer)).mode, 0664u);
        std::ifstream viewed(root_ + "/viewed");
        std::stringstream given;
        given << viewed.rdbuf();
        EXPECT_EQ(given.str(), Doc(printer) + "\n");
        EXPECT_EQ(Leftovers(fs::path(Doc(printer)).parent_path()), std::vector<std::string>{});
    }
    // A folder in the document's place.
    fs::remove(Doc(kPrinters[3]));
    fs::create_directory(Doc(kPrinters[3]));
    const Outcome refused = Print(kB, "severforms");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "severforms: Impossibile scrivere il documento " + root_ +
                  "/?mega ufficio/TFR Caff\xC3\xA8 Lung .pdf: Path/File access error\n");
}

}  // namespace
