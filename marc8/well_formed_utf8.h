#pragma once
// One well-formed UTF-8 character read from a text, with its code point, and one written.

#include <cstddef>
#include <string_view>

namespace marc8 {

// The length of the well-formed UTF-8 character at `at`, and its code point; 0 when the octet
// there does not start one (a stray continuation octet, an overlong or surrogate form, a lead
// octet cut short).
inline std::size_t WellFormedCharacter(std::string_view s, std::size_t at, char32_t& cp) {
    const auto octetAt = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = octetAt(at);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + len > s.size()) return 0;
    const unsigned char second = octetAt(at + 1);
    if (second < lo || second > hi) return 0;
    cp = lead & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char c = octetAt(at + k);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return len;
}

// The UTF-8 of a character below U+10000 (those of the single-octet tables) into `out`; its length.
inline std::size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

}  // namespace marc8
