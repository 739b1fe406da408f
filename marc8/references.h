#pragma once
// The references the MARC-8 field reader reads in a piece of one-octet text (marc8_field_to_utf8.cpp),
// for the members that must leave as a reference only what the reader takes for one.

#include <cstddef>
#include <string_view>

namespace marc8 {

// The length of the reference at `at` ("&#x", 1 to 6 hex digits of a scalar value or the 8 digits
// of a surrogate pair, ";"; never NUL, ESC, the delimiter or a terminator), else 0: text that only
// looks like one is read octet by octet in the set in force.
std::size_t ReferenceLengthAt(std::string_view text, std::size_t at);

}  // namespace marc8
