#pragma once
// The display flavours as tests go over them: the numbers of the flavours
// that have a property, and a few numbers that no row names.

#include <cstdint>
#include <vector>

#include "common/numbered_rows_test_support.h"
#include "marc/display/display_flavours.h"

namespace display_flavours_test {

inline std::vector<int32_t> UnknownFlavours() { return numbered_rows_test::UnknownNumbers(display_flavours::kTable); }

template <class Holds>
std::vector<int32_t> FlavoursWhere(Holds holds) {
    return numbered_rows_test::NumbersWhere(display_flavours::kTable,
                                            display_flavours::Of(display_flavours::kUnknownShowsAs), holds);
}

}  // namespace display_flavours_test
