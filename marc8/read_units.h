#pragma once
// The stretches in which the MARC-8 field reader takes the octets of a field: each escape
// sequence, each one-octet character with the set it is read in, and each character of several
// octets (an East Asian code, a reference), so that the members that work on MARC-8 text octet by
// octet see the characters the reader sees.

#include <cstddef>
#include <cstdint>

namespace marc8 {

enum class ReadAs : uint8_t {
    Escape,    // an escape sequence, whole or cut
    Latin,     // one octet read in basic Latin (below 0x80) or ANSEL (from 0x80)
    OtherSet,  // one octet read in any other set
    Several,   // octets read together as one character: an East Asian code, a reference
    Unknown,   // octets read together as no character (one marker): an East Asian code that the
               // table lacks, or East Asian octets short of a code
};

struct ReadUnit {
    std::size_t at = 0;
    std::size_t size = 0;
    ReadAs as = ReadAs::Latin;
    // Read in a piece whose G0 set is East Asian: such a piece is read three octets at a time from
    // its start, so what an octet is there depends on every octet before it in the piece.
    bool eastAsianG0 = false;
};

}  // namespace marc8
