#pragma once
// The octet that the MARC-8 field reader puts, when asked, before a run of combining marks that no
// base character follows (a subfield's end, a cut escape or the field's end). The reader hangs
// such marks on the character before them, behind that character's own marks; no UTF-8 text
// holds the octet, so a display of the reading can tell the two kinds of mark apart.

#include <cstddef>
#include <string_view>

#include "marc8/combining_mark_ranges.h"
#include "marc8/well_formed_utf8.h"

namespace marc8 {

inline constexpr char kBaselessMarksAhead = '\xFF';

// Where a reading ends with marks that no base character follows: the place of the octet before
// them; the reading's size when it ends otherwise.
inline std::size_t BaselessMarksAtEnd(std::string_view sRead) {
    const std::size_t at = sRead.rfind(kBaselessMarksAhead);
    if (at == std::string_view::npos) return sRead.size();
    for (std::size_t i = at + 1; i < sRead.size();) {
        char32_t cp = 0;
        const std::size_t n = WellFormedCharacter(sRead, i, cp);
        if (n < 2 || !IsCombiningMark(cp)) return sRead.size();
        i += n;
    }
    return at;
}

}  // namespace marc8
