// Source PDF files: document information and page sizes. Each command prints its result and
// then its in-out values, separated by " | ".
#include "script.h"

using dwscript::Args;
using dwscript::ScriptDocwright;
using dwscript::Str;

namespace {

// A text value as printed: the text between double quotes.
std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace

DWSCRIPT_COMMANDS {
    auto& c = dwscript::Commands();
    // GetInfo Filename [PDFTitle PDFSubject PDFAuthor PDFEncrypted PDFa]: the optional
    // arguments are the in-out values' starting contents.
    c["GetInfo"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        std::string title = a.Text(1), subject = a.Text(2), author = a.Text(3);
        bool encrypted = a.Bool(4), pdfa = a.Bool(5);
        const std::int32_t pages = d.GetInfo(a.Text(0), title, subject, author, encrypted, pdfa);
        return Str(pages) + " | PDFTitle=" + Quoted(title) + " PDFSubject=" + Quoted(subject) +
               " PDFAuthor=" + Quoted(author) + " PDFEncrypted=" + Str(encrypted) +
               " PDFa=" + Str(pdfa);
    };
    // GetInfoPage Filename PageNumber [Width Height Rotate]
    c["GetInfoPage"] = [](ScriptDocwright& d, const Args& a) -> std::optional<std::string> {
        float width = a.Float(2), height = a.Float(3);
        auto rotate = static_cast<std::int16_t>(a.Int(4));
        const bool found = d.GetInfoPage(a.Text(0), a.Int(1), width, height, rotate);
        return Str(found) + " | Width=" + Str(width) + " Height=" + Str(height) +
               " Rotate=" + Str(static_cast<std::int32_t>(rotate));
    };
}
