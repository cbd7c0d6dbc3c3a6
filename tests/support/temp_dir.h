// A private folder for a test under the temporary folder (TMPDIR, else /tmp), named with the
// process id so that parallel runs and other checkouts never meet, removed with what it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

// A folder under which every account may search its way by path: the temporary folder when each
// folder on its path lets others search it, else /tmp. A CI run keeps its temporary folder
// private, and a test in which another account reaches the drives root by its path, or walks up
// from a folder to it, needs the folders above to be searchable.
inline std::filesystem::path SearchableTempBase() {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    for (std::filesystem::path p = tmp;; p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return "/tmp";
        if (p == p.parent_path()) return tmp;
    }
}

class TempDir {
  public:
    explicit TempDir(const std::string& tag,
                     const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string tmpl = (base /
                            ("qorm-" + tag + "-" + std::to_string(::getpid()) + "-XXXXXX"))
                               .string();
        if (mkdtemp(tmpl.data()) == nullptr)
            throw std::filesystem::filesystem_error("cannot make a temporary folder", tmpl,
                                                    std::error_code(errno, std::generic_category()));
        path_ = tmpl;
    }
    // Never throws: a folder that cannot be removed fails the test that left it, by name.
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
