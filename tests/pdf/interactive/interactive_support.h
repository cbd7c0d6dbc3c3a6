// Helpers for the tests of interactive elements: documents written with the engine and read
// back as text and through the oracles.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/pdf/core/doc_test_support.h"

namespace interactivetest {

using doctest::Count;
using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

// The engine with the internals these tests read.
class Doc : public doctest::TestDocwright {
  public:
    using Docwright::err_;
    using Docwright::gfx_;
    using Docwright::SetLastBox;
    using Docwright::WriteAnnotation;
    const std::string& Prefix() const { return ResourcePrefix; }
};

// The text of object n as written ("n 0 obj" up to "endobj").
inline std::string ObjectText(const std::string& pdf, std::int32_t n) {
    const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    const auto b = pdf.find(head);
    if (b == std::string::npos) return {};
    const auto e = pdf.find("endobj", b);
    return pdf.substr(b + 1, e - b - 1);
}

// The objects whose text holds what, in file order.
inline std::vector<std::string> ObjectsWith(const std::string& pdf, const std::string& what) {
    std::vector<std::string> found;
    static const std::regex head("\n(\\d+) 0 obj\n");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), head); it != std::sregex_iterator();
         ++it) {
        const std::string text = ObjectText(pdf, std::stoi((*it)[1]));
        if (text.find(what) != std::string::npos) found.push_back(text);
    }
    return found;
}

inline std::string Catalog(const std::string& pdf) {
    const auto p = pdf.find("/Type /Catalog");
    if (p == std::string::npos) return {};
    return pdf.substr(p, pdf.find("endobj", p) - p);
}

// pdfinfo -dests: destination name (without the resource prefix) -> page.
inline std::map<std::string, int> DestinationPages(const std::string& path,
                                                   const std::string& prefix,
                                                   const std::string& password = {}) {
    const std::string pw = password.empty() ? "" : " -upw '" + password + "'";
    const std::string out = RunTool("pdfinfo" + pw + " -dests '" + path + "' 2>&1");
    std::map<std::string, int> pages;
    static const std::regex line("\\s*(\\d+) \\[[^\\]]*\\] \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
         ++it) {
        std::string name = (*it)[2];
        if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
        pages[name] = std::stoi((*it)[1]);
    }
    return pages;
}

}  // namespace interactivetest
