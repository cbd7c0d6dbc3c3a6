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
};

inline std::filesystem::path MakeTempDir(const std::string& tag) {
    auto d = std::filesystem::temp_directory_path() /
             ("qorm-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
