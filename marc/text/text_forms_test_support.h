#pragma once
// The text forms as tests go over them: the numbers of the forms that have a
// property, and a few numbers that no row names.

#include <cstdint>
#include <vector>

#include "common/numbered_rows_test_support.h"
#include "marc/text/text_forms.h"

namespace text_forms_test {

inline std::vector<int32_t> UnknownForms() { return numbered_rows_test::UnknownNumbers(text_forms::kTable); }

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
std::vector<int32_t> FormsWhere(Holds holds) {
    return numbered_rows_test::NumbersWhere(text_forms::kTable, text_forms::Of(text_forms::kUnknownShowsAs), holds);
}

}  // namespace text_forms_test
