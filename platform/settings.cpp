#include "platform/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string_view>

#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/failure_boxes.h"
#include "platform/text.h"

namespace platform {
namespace {

std::unique_ptr<Settings>& Current() {
    static std::unique_ptr<Settings> s;
    return s;
}

// Far more than any settings file holds; /dev/zero or a huge file must not fill the memory.
constexpr std::int64_t kMaxSettingsSize = 1 << 20;
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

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
    // An editor's UTF-8 byte-order mark is not part of the first key.
    std::istringstream in(text.compare(0, kUtf8Mark.size(), kUtf8Mark) == 0
                              ? text.substr(kUtf8Mark.size())
                              : text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = Trim(line, kWhiteSpace);
        if (t.empty() || t[0] == '#') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        // "key =" with nothing after it leaves the key unset: an empty folder setting must not
        // stand for the file-system root.
        const std::string key = Trim(t.substr(0, eq), kWhiteSpace),
                          value = Trim(t.substr(eq + 1), kWhiteSpace);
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
    // Read as every input is read: a regular file of a sane size, never waiting on a FIFO. A
    // missing file leaves every setting at its default; an unusable one says so and does too.
    const std::string path = FilePath();
    std::string text;
    try {
        text = OpenInputFile(path, kMaxSettingsSize).ReadAll();
    } catch (const RunError& e) {
        if (e.number() != kErrFileNotFound && e.number() != kErrPathNotFound)
            std::fprintf(stderr, "Impostazioni ignorate, il file %s non si puo' leggere: %s\n",
                         path.c_str(), e.description().c_str());
    }
    Settings s = Parse(text);
    if (const char* d = std::getenv("QORM_DRIVES"); d && *d) s.values_["drives_root"] = d;
    if (const char* v = std::getenv("QORM_VIEWER"); v && *v) s.values_["viewer"] = v;
    if (const char* m = std::getenv(kPrinterMessagesVariable); m && *m)
        s.values_[kPrinterMessagesKey] = m;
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
