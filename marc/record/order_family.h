#pragma once
// The order family of a format code, shared by the order-rule files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace order_rules {

// "A" authority, "B" bibliographic ("B", "D", "F", "M", "P", "S", "U"), "H"
// holdings, "O" every other format.
inline char OrderFamily(const std::string& sMarcFormat) {
    if (sMarcFormat.size() != 1) return 'O';
    switch (sMarcFormat[0]) {
        case 'A': return 'A';
        case 'H': return 'H';
        case 'B': case 'D': case 'F': case 'M': case 'P': case 'S': case 'U': return 'B';
        default: return 'O';
    }
}

// The place of a family among the four: "A" 0, "B" 1, "H" 2, "O" 3.
inline size_t OrderFamilyIndex(char family) {
    switch (family) {
        case 'A': return 0;
        case 'B': return 1;
        case 'H': return 2;
        default: return 3;
    }
}

// A family's bit in a set of families, and the set of all four.
inline uint8_t OrderFamilyBit(char family) { return static_cast<uint8_t>(1u << OrderFamilyIndex(family)); }
inline constexpr uint8_t kAllOrderFamilies = 0x0F;

// Every subfield code, in the order of the final "any order" group.
inline constexpr const char* kAllSubfieldCodes = "abcdefghijklmnopqrstuvwxyz0123456789";

}  // namespace order_rules
