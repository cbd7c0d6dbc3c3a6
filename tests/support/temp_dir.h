// A private folder for a test under the temporary folder (TMPDIR, else /tmp), named with the
// process id so that parallel runs and other checkouts never meet, removed with what it holds.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testsupport {

class TempDir {
  public:
    explicit TempDir(const std::string& tag) {
        std::string tmpl = (std::filesystem::temp_directory_path() /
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
