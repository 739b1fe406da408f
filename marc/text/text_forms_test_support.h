#pragma once
// The display flavours and the text forms as tests go over them: the numbers
// of the rows that have a property, and a few numbers that no row names.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "marc/display/display_flavours.h"
#include "marc/text/text_forms.h"

namespace text_forms_test {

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

inline std::vector<int32_t> UnknownFlavours() { return UnknownNumbers(display_flavours::kTable); }
inline std::vector<int32_t> UnknownForms() { return UnknownNumbers(text_forms::kTable); }

// Whether a form's text is the record's text as read: not its octets as
// held (hex, raw, and by tag), nor the normalized forms the record stores.
inline bool ShowsTextRead(const text_forms::Shaping& shaping) {
    switch (shaping.encoder) {
        case text_forms::Encoder::Hex:
        case text_forms::Encoder::Raw:
        case text_forms::Encoder::ByTag:
        case text_forms::Encoder::NacoWalk:
        case text_forms::Encoder::NormWalk: return false;
        default: return true;
    }
}

template <class Holds>
std::vector<int32_t> FlavoursWhere(Holds holds) {
    return NumbersWhere(display_flavours::kTable, display_flavours::Of(display_flavours::kUnknownShowsAs), holds);
}

template <class Holds>
std::vector<int32_t> FormsWhere(Holds holds) {
    return NumbersWhere(text_forms::kTable, text_forms::Of(text_forms::kUnknownShowsAs), holds);
}

}  // namespace text_forms_test
