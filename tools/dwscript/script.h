// dwscript: runs calls of the Docwright interface read one per line, on one object.
// Each subsystem registers its commands in a file of its own with DWSCRIPT_COMMANDS.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pdf/core/docwright.h"

namespace dwscript {

// Gives tools access to the engine's internals where a command needs them.
class ScriptDocwright : public Docwright {
public:
    using Docwright::AppendContent;
    using Docwright::FormatCoord;
    using Docwright::FormatNumber;
    using Docwright::NewObj;
    using Docwright::TextString;
    using Docwright::WriteLine;
};

class Args {
public:
    explicit Args(std::vector<std::string> v) : v_(std::move(v)) {}
    std::size_t size() const { return v_.size(); }
    bool Has(std::size_t i) const { return i < v_.size(); }
    // Text arguments arrive in the ANSI code page.
    std::string Text(std::size_t i, const std::string& def = {}) const;
    float Float(std::size_t i, float def = 0) const;
    std::int32_t Int(std::size_t i, std::int32_t def = 0) const;
    bool Bool(std::size_t i, bool def = false) const;

private:
    std::vector<std::string> v_;
};

// A command returns the line it prints (ANSI), or nothing.
using Command = std::function<std::optional<std::string>(ScriptDocwright&, const Args&)>;

std::map<std::string, Command>& Commands();
std::map<std::string, std::function<std::string(ScriptDocwright&)>>& Properties();

struct Registrar {
    explicit Registrar(void (*fn)()) { fn(); }
};

std::string Str(float v);
std::string Str(std::int32_t v);
std::string Str(bool v);

}  // namespace dwscript

#define DWSCRIPT_CAT2(a, b) a##b
#define DWSCRIPT_CAT(a, b) DWSCRIPT_CAT2(a, b)
#define DWSCRIPT_COMMANDS                                                          \
    static void DWSCRIPT_CAT(RegisterCommands_, __LINE__)();                        \
    static ::dwscript::Registrar DWSCRIPT_CAT(registrar_, __LINE__)(                \
        &DWSCRIPT_CAT(RegisterCommands_, __LINE__));                                \
    static void DWSCRIPT_CAT(RegisterCommands_, __LINE__)()
