#pragma once
// The octet that the MARC-8 field reader puts, when asked, before a run of combining marks that no
// base character follows (a subfield's end, a cut escape or the field's end). The reader hangs
// such marks on the character before them, behind that character's own marks; no UTF-8 text
// holds the octet, so a display of the reading can tell the two kinds of mark apart.

namespace marc8 {

inline constexpr char kBaselessMarksAhead = '\xFF';

}  // namespace marc8
