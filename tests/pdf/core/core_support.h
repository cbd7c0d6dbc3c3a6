// Shared helpers for engine tests: a Docwright with its internals exposed, temp folders, files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"

class TestDocwright : public Docwright {
public:
    using Docwright::AppendContent;
    using Docwright::CloseObj;
    using Docwright::FormatCoord;
    using Docwright::FormatNumber;
    using Docwright::NewObj;
    using Docwright::RequireVersion;
    using Docwright::TextString;
    using Docwright::WriteLine;
    using Docwright::content_;
    using Docwright::info_;
    using Docwright::out_;
    using Docwright::ResourcePrefix;

    // What the open document holds so far (it lives under a temporary name until EndDoc).
    std::string WrittenSoFar() {
        out_.File.Flush();
        std::ifstream f(out_.File.TemporaryPath(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    explicit TempDir(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() /
                ("qorm-" + tag + "-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
