#pragma once
// Tables of numbered rows (the display flavours, the text forms): the row of
// a number, with the numbers of no row shown as one row that the table names.

#include <cstddef>
#include <cstdint>

namespace numbered_rows {

// The row that names the number, else the row that names unknownShowsAs.
template <class Row, size_t N>
constexpr const Row& Of(const Row (&table)[N], int32_t number, int32_t unknownShowsAs) {
    if (number >= 0 && static_cast<size_t>(number) < N && table[number].Number == number) return table[number];
    for (const Row& row : table)
        if (row.Number == number) return row;
    for (const Row& row : table)
        if (row.Number == unknownShowsAs) return row;
    return table[0];
}

// Whether every row has a number of its own and the number that unknown
// numbers show as has a row.
template <class Row, size_t N>
constexpr bool IsWellNumbered(const Row (&table)[N], int32_t unknownShowsAs) {
    bool bNamed = false;
    for (size_t a = 0; a < N; ++a) {
        bNamed = bNamed || table[a].Number == unknownShowsAs;
        for (size_t b = a + 1; b < N; ++b)
            if (table[a].Number == table[b].Number) return false;
    }
    return bNamed;
}

}  // namespace numbered_rows
