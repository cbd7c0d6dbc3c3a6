// Entry point of the user-file harness and its seed replay: the bytes as c:\wqorm\user.dat on a
// private drives root, looked at and loaded as the desktop does when it starts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/messages.h"
#include "platform/settings.h"
#include "records/users.h"

namespace usersfuzz {

class SilentMessages : public platform::MessageBackend {
  public:
    int Show(const platform::MessageBox& box) override {
        return platform::DefaultAnswer(box.style);
    }
};

// The private drives root, removed when the process ends. The settings come from the
// environment alone.
inline const std::string& UserFilePath() {
    static const struct Root {
        std::string root = (std::filesystem::temp_directory_path() /
                            ("qorm-users-fuzz-" + std::to_string(::getpid())))
                               .string();
        std::string file = root + "/drives/c/wqorm/user.dat";
        Root() {
            std::filesystem::create_directories(root + "/drives/c/wqorm");
            setenv("QORM_DRIVES", (root + "/drives").c_str(), 1);
            setenv("QORM_SETTINGS", (root + "/settings.conf").c_str(), 1);
            platform::Settings::Reload();
        }
        ~Root() {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } root;
    return root.file;
}

// The start's look and the load agree on whether the file can be used; a file that loads holds
// only what the desktop writes: known levels, no character that a form refuses.
inline void UserFile(const std::uint8_t* data, std::size_t size) {
    platform::SetMessageBackend(std::make_shared<SilentMessages>());
    const std::string& path = UserFilePath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const records::UserFileState state = records::CheckUserFile();
    records::RecordFiles files;
    records::UserTable users;
    records::LoadUsers(files, users);
    if ((state.kind == records::UserFileState::kUnusable) != users.damaged) std::abort();
    if (users.damaged) return;
    auto writable = [](const std::string& text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        return true;
    };
    if (!writable(users.DataPath)) std::abort();
    for (int i = 0; i < records::kUserCount; ++i) {
        const std::string& level = users.UserLevel[static_cast<std::size_t>(i)];
        if (!writable(users.UserName[static_cast<std::size_t>(i)]) ||
            !(level.empty() || level == " " || level == "A" || level == "B" || level == "C"))
            std::abort();
    }
}

}  // namespace usersfuzz
