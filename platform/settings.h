// The suite's few machine settings, in one small "key = value" file under the user's
// configuration folder ($XDG_CONFIG_HOME/qorm/settings.conf, or ~/.config/qorm/settings.conf).
// Environment variables override it for tests and installs: QORM_SETTINGS names another file,
// QORM_DRIVES the drives root, QORM_VIEWER the PDF viewer, QORM_PRINTER_MESSAGES how the printers
// tell their failures (platform/failure_boxes.h). A key with an empty value is unset.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    // The settings of this process, read once.
    static const Settings& Get();
    // Re-reads the file and the environment (tests change them).
    static void Reload();

    std::optional<std::string> Value(const std::string& key) const;
    std::string Value(const std::string& key, const std::string& fallback) const;

    static std::string FilePath();
    static Settings Parse(const std::string& text);

private:
    std::map<std::string, std::string> values_;
};

// $XDG_CONFIG_HOME or ~/.config; $XDG_DATA_HOME or ~/.local/share.
std::string ConfigHome();
std::string DataHome();

}  // namespace platform
