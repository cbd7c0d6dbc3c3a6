// Entries of a resource dictionary kept as text, "/name n 0 R " each (a CR may follow). A
// dictionary cannot hold a key twice, so a name listed again takes the place of its older entry.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

// Where the entry for name starts in the list, npos when it is not listed.
inline std::size_t FindResource(std::string_view list, std::string_view name) {
    for (std::size_t at = list.find(name); at != std::string_view::npos;
         at = list.find(name, at + 1)) {
        const bool starts = at == 0 || list[at - 1] == ' ' || list[at - 1] == '\r';
        const std::size_t end = at + name.size();
        if (starts && end < list.size() && list[end] == ' ') return at;
    }
    return std::string_view::npos;
}

// Lists object n under name, "name n 0 R " & CR, in the place of an older entry for the name.
inline void ListResource(std::string& list, std::string_view name, std::int32_t n) {
    const std::string entry = std::string(name) + " " + std::to_string(n) + " 0 R \r";
    const std::size_t at = FindResource(list, name);
    if (at == std::string::npos) {
        list += entry;
        return;
    }
    std::size_t end = list.find(" 0 R ", at + name.size());
    end = end == std::string::npos ? list.size() : end + 5;
    if (end < list.size() && list[end] == '\r') ++end;
    list.replace(at, end - at, entry);
}

}  // namespace dw
