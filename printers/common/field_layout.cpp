#include "printers/common/field_layout.h"

#include "printers/common/conversions.h"

namespace printers {

FieldTable CutFields(std::string_view record, std::span<const FieldSpot> spots, int lastField) {
    FieldTable table(static_cast<std::size_t>(lastField + 1));
    for (const FieldSpot& s : spots)
        if (s.field >= 1 && s.field <= lastField)
            table[static_cast<std::size_t>(s.field)] = CutField(record, s.position, s.length);
    return table;
}

void DrawFields(FormCanvas& canvas, std::span<const TextSpot> spots, const FieldTable& table) {
    for (const TextSpot& s : spots)
        canvas.DrawText(s.x, s.y, table.at(static_cast<std::size_t>(s.field)), 1);
}

std::string TrimRight(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

std::string UpperAnsi(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
            c = static_cast<char>(u - 0x20);
        else if (u == 0x9A || u == 0x9C || u == 0x9E)  // s, oe, z with their marks
            c = static_cast<char>(u - 0x10);
        else if (u == 0xFF)  // y with diaeresis
            c = static_cast<char>(0x9F);
    }
    return out;
}

}  // namespace printers
