// The growth rule of the object's tables: element 0 is never used; the table is made afresh with
// 10 x memoryUsage + 1 elements when its count becomes 1, and otherwise, when the count passes the
// upper index, grows to count + 10 + count x memoryUsage / 5 (halves to even), keeping elements.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace dw {

template <typename T>
void GrowTable(std::vector<T>& table, std::int32_t count, int memoryUsage) {
    if (count == 1) {
        table.assign(static_cast<std::size_t>(10 * memoryUsage) + 1, T{});
        return;
    }
    if (count < 1 || static_cast<std::size_t>(count) < table.size()) return;
    const double extra = std::nearbyint(static_cast<double>(count) * memoryUsage / 5.0);
    table.resize(static_cast<std::size_t>(count) + 10 + static_cast<std::size_t>(extra) + 1);
}

}  // namespace dw
