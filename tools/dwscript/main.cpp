// dwscript [--time yyyymmddhhmmss] [--seed N] [file]
// Reads "Method arg arg ..." lines (double quotes around an argument with blanks; inside quotes
// \" \\ \r \n \t and \xHH escapes) and "? Property" lines; prints each result on its own line.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/clock.h"
#include "platform/text.h"
#include "script.h"

namespace dwscript {

std::map<std::string, Command>& Commands() {
    // The map is built on the first call, so it already exists whenever any registration block
    // first adds to it.
    static std::map<std::string, Command> m;
    return m;
}

std::map<std::string, std::function<std::string(ScriptDocwright&)>>& Properties() {
    static std::map<std::string, std::function<std::string(ScriptDocwright&)>> m;
    return m;
}

std::string Args::Text(std::size_t i, const std::string& def) const {
    // A present argument, even an empty one, is converted from UTF-8 with platform::Utf8ToAnsi;
    // only an absent index gives def.
    return Has(i) ? platform::Utf8ToAnsi(v_[i]) : def;
}
float Args::Float(std::size_t i, float def) const {
    // An empty argument counts as absent; strtof ignores trailing text, so "2.5mm" reads 2.5, and
    // text it cannot parse gives 0.
    return Has(i) && !v_[i].empty() ? std::strtof(v_[i].c_str(), nullptr) : def;
}
std::int32_t Args::Int(std::size_t i, std::int32_t def) const {
    // Base 0 makes "0x10" read 16 and "010" read 8; the long from strtol is then cast to 32 bits.
    return Has(i) && !v_[i].empty() ? static_cast<std::int32_t>(std::strtol(v_[i].c_str(), nullptr, 0))
                                    : def;
}
bool Args::Bool(std::size_t i, bool def) const {
    if (!Has(i) || v_[i].empty()) return def;
    const std::string u = platform::UpperAscii(v_[i]);
    // Any other text, "false" and "no" included, reads as false.
    return u == "TRUE" || u == "1" || u == "-1" || u == "YES";
}

std::string Str(float v) {
    char b[32];
    // %g keeps six significant digits and drops trailing zeros, so 2.5 prints 2.5 and 1234567
    // prints 1.23457e+06.
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}
std::string Str(std::int32_t v) { return std::to_string(v); }
std::string Str(bool v) { return v ? "True" : "False"; }

}  // namespace dwscript

namespace {

// Blanks, tabs and commas all separate tokens, so "1,2" and "1 2" give the same two tokens; a
// quoted token may hold separators or be empty, and an unclosed quote returns false with err set.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& err) {
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
        if (i >= line.size()) break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    char e = line[i++];
                    // Any other escaped character, a quote or backslash among them, is added as it
                    // stands by the default case.
                    switch (e) {
                        case 'n': tok += '\n'; break;
                        case 'r': tok += '\r'; break;
                        case 't': tok += '\t'; break;
                        case 'x':
                            // \x always consumes two characters and strtol stops at a non-hex one,
                            // so "\x4g" adds the character with code 4; with fewer than two
                            // characters left the escape adds nothing.
                            if (i + 2 <= line.size()) {
                                tok += static_cast<char>(std::strtol(line.substr(i, 2).c_str(), nullptr, 16));
                                i += 2;
                            }
                            break;
                        default: tok += e;
                    }
                } else {
                    tok += c;
                }
            }
            if (!closed) {
                err = "unclosed quote";
                return false;
            }
        } else {
            // A bare token runs to the next separator, and a quote inside it is kept as an
            // ordinary character.
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',')
                tok += line[i++];
        }
        out.push_back(tok);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A --time or --seed given last, with nothing after it, matches no branch with a value and
        // falls through to be taken as the file name.
        if (a == "--time" && i + 1 < argc) {
            std::string t = argv[++i];
            if (t.size() != 14) {
                std::cerr << "dwscript: --time wants yyyymmddhhmmss\n";
                return 2;
            }
            // Only the length is checked: the text is cut into widths 4, 2, 2, 2, 2, 2, and atoi
            // turns any non-digit slice into 0.
            auto n = [&](int p, int l) { return std::atoi(t.substr(p, l).c_str()); };
            platform::FixClock(platform::LocalTime{n(0, 4), n(4, 2), n(6, 2), n(8, 2), n(10, 2), n(12, 2)});
        } else if (a == "--seed" && i + 1 < argc) {
            platform::FixRandomSeed(std::strtoull(argv[++i], nullptr, 10));
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: dwscript [--time yyyymmddhhmmss] [--seed N] [file]\n";
            return 0;
        } else {
            // Any other argument is the script file; if several are given, the last one is used.
            file = a;
        }
    }
    std::ifstream f;
    if (!file.empty()) {
        f.open(file);
        if (!f) {
            std::cerr << "dwscript: cannot open " << file << "\n";
            return 2;
        }
    }
    // With no file named, the script is read from standard input.
    std::istream& in = file.empty() ? std::cin : f;

    dwscript::ScriptDocwright doc;
    std::string line;
    int lineNo = 0, status = 0;
    // A property or method that raises prints the error and the script goes on.
    auto report = [&](const platform::RunError& e) {
        std::cerr << "dwscript: line " << lineNo << ": error " << e.number() << ": "
                  << platform::AnsiToUtf8(e.description()) << "\n";
        status = 1;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        // A trailing CR is dropped so that CRLF files tokenize the same way as LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> toks;
        std::string err;
        if (!Tokenize(line, toks, err)) {
            std::cerr << "dwscript: line " << lineNo << ": " << err << "\n";
            status = 1;
            continue;
        }
        // A blank line, or one whose first token starts with #, is skipped; a # later in the line
        // is an ordinary argument.
        if (toks.empty() || toks[0][0] == '#') continue;
        if (toks[0] == "?") {
            // A lone "?" is skipped without an error.
            if (toks.size() < 2) continue;
            auto it = dwscript::Properties().find(toks[1]);
            if (it == dwscript::Properties().end()) {
                std::cerr << "dwscript: line " << lineNo << ": unknown property " << toks[1] << "\n";
                status = 1;
                continue;
            }
            try {
                // Property and command results are converted back to UTF-8 before printing.
                std::cout << platform::AnsiToUtf8(it->second(doc)) << "\n";
            } catch (const platform::RunError& e) {
                report(e);
            }
            continue;
        }
        auto it = dwscript::Commands().find(toks[0]);
        if (it == dwscript::Commands().end()) {
            std::cerr << "dwscript: line " << lineNo << ": unknown method " << toks[0] << "\n";
            status = 1;
            continue;
        }
        try {
            // The tokens after the first become the Args; a nullopt result prints no line.
            auto r = it->second(doc, dwscript::Args({toks.begin() + 1, toks.end()}));
            if (r) std::cout << platform::AnsiToUtf8(*r) << "\n";
        } catch (const platform::RunError& e) {
            report(e);
        }
    }
    // Returns 0 if every line succeeded and 1 if any failed, while a bad --time or a file that
    // cannot be opened returned 2 earlier.
    return status;
}
