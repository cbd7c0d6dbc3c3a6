// Shared helpers for engine tests: a Docwright with its internals exposed, temp folders, files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"
#include "tests/support/temp_dir.h"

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

using testsupport::TempDir;

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
