#include "platform/settings.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace platform {
namespace {

std::unique_ptr<Settings>& Current() {
    static std::unique_ptr<Settings> s;
    return s;
}

std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string HomeDir() {
    const char* h = std::getenv("HOME");
    return h && *h ? h : "/tmp";
}

}  // namespace

std::string ConfigHome() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    return x && *x ? std::string(x) : HomeDir() + "/.config";
}

std::string DataHome() {
    const char* x = std::getenv("XDG_DATA_HOME");
    return x && *x ? std::string(x) : HomeDir() + "/.local/share";
}

std::string Settings::FilePath() {
    const char* f = std::getenv("QORM_SETTINGS");
    if (f && *f) return f;
    return ConfigHome() + "/qorm/settings.conf";
}

Settings Settings::Parse(const std::string& text) {
    Settings s;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // "key =" with nothing after it leaves the key unset: an empty folder setting must not
        // stand for the file-system root.
        const std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
        if (value.empty())
            s.values_.erase(key);
        else
            s.values_[key] = value;
    }
    return s;
}

const Settings& Settings::Get() {
    if (!Current()) Reload();
    return *Current();
}

void Settings::Reload() {
    std::ifstream f(FilePath(), std::ios::binary);
    std::stringstream buf;
    if (f) buf << f.rdbuf();
    Settings s = Parse(buf.str());
    if (const char* d = std::getenv("QORM_DRIVES"); d && *d) s.values_["drives_root"] = d;
    if (const char* v = std::getenv("QORM_VIEWER"); v && *v) s.values_["viewer"] = v;
    Current() = std::make_unique<Settings>(std::move(s));
}

std::optional<std::string> Settings::Value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string Settings::Value(const std::string& key, const std::string& fallback) const {
    auto v = Value(key);
    return v ? *v : fallback;
}

}  // namespace platform
