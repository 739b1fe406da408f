#pragma once
// Tables of numbered rows (numbered_rows.h) as tests go over them: the numbers
// of the rows that have a property, and a few numbers that no row names.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

namespace numbered_rows_test {

// A few numbers that no row of the table names: the first free one from 0,
// one past the largest, -1 and the ends of the int32_t range.
template <class Row, size_t N>
std::vector<int32_t> UnknownNumbers(const Row (&table)[N]) {
    const auto named = [&table](int32_t n) {
        return std::any_of(std::begin(table), std::end(table), [n](const Row& row) { return row.Number == n; });
    };
    int32_t free = 0;
    while (named(free)) ++free;
    int32_t largest = free;
    for (const Row& row : table) largest = std::max(largest, row.Number);
    std::vector<int32_t> unknown;
    for (int32_t n : {free, largest + 1, int32_t{-1}, std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max()})
        if (!named(n) && std::find(unknown.begin(), unknown.end(), n) == unknown.end()) unknown.push_back(n);
    return unknown;
}

// The numbers of the rows for which holds(row) is true, and UnknownNumbers
// as well where it is true for the row that unknown numbers show as.
template <class Row, size_t N, class Holds>
std::vector<int32_t> NumbersWhere(const Row (&table)[N], const Row& unknownRow, Holds holds) {
    std::vector<int32_t> numbers;
    for (const Row& row : table)
        if (holds(row)) numbers.push_back(row.Number);
    if (holds(unknownRow))
        for (int32_t n : UnknownNumbers(table)) numbers.push_back(n);
    return numbers;
}

}  // namespace numbered_rows_test
