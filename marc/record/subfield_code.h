#pragma once
// A subfield code is one character. In a UTF-8 record the code after a delimiter is the whole
// well-formed character there (an octet that begins none is a code of one octet); in an 8-bit
// record it is one octet. Where a code shows as UTF-8 text (the move of a record from MARC-8 to
// UTF-8, every XML document) it shows as Shown gives: itself when it is one whole character that
// XML 1.0 allows and no combining mark, else U+FFFD. A MARC-8 code octet is read alone in the
// basic sets first (0xC3 is the copyright sign; an octet those sets do not define, such as 0x14,
// 0x80 or ESC, becomes U+FFFD).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/iso2709.h"
#include "marc8/combining_mark_ranges.h"
#include "marc8/well_formed_utf8.h"

namespace subfield_code {

inline constexpr std::string_view kUnreadable = "\xEF\xBF\xBD";  // U+FFFD
// The same stand-in in the displays that have no U+FFFD: the bullet of Windows-1252 (U+0095 in
// the Latin-1 form of UTF-8 text), "?" in plain ASCII text.
inline constexpr std::string_view kUnreadableInWindows1252 = "\x95";
inline constexpr std::string_view kUnreadableInLatin1 = "\xC2\x95";
inline constexpr char kUnreadableInAscii = '?';

// The octets of a code that begins with an octet from 0x80 in UTF-8 text: the length of the
// well-formed character there, else 1. (Out of line: the split of every field asks LengthAt, and
// such codes are rare.)
[[gnu::noinline]] inline std::size_t Utf8LengthAt(std::string_view sText, std::size_t at) {
    char32_t cp = 0;
    const std::size_t n = marc8::WellFormedCharacter(sText, at, cp);
    return n == 0 ? 1 : n;
}

// The octets of the code at `at` of a field's text (just behind a delimiter): 0 at the end of the
// text, else 1, or in UTF-8 text the length of the well-formed character there.
inline std::size_t LengthAt(std::string_view sText, std::size_t at, bool bUtf8) {
    if (at >= sText.size()) return 0;
    if (!bUtf8 || static_cast<unsigned char>(sText[at]) < 0x80) return 1;
    return Utf8LengthAt(sText, at);
}

// Whether a code is one whole UTF-8 character of more than one octet.
inline bool IsWholeCharacter(std::string_view sCode) {
    return sCode.size() > 1 && LengthAt(sCode, 0, true) == sCode.size();
}

// Whether a code is one character of a record: one octet in an 8-bit record, one octet or one
// whole UTF-8 character in a UTF-8 record.
inline bool IsOneCharacter(std::string_view sCode, bool bUtf8) {
    return sCode.size() == 1 || (bUtf8 && IsWholeCharacter(sCode));
}

// Whether a code list (a caller's text of codes) holds the code, read character by character as
// the split reads codes: in a UTF-8 record "é" is one code of the list and a lone octet another,
// so a code matches only the same character. As a substring test, the empty code is in every
// list but the empty one. (Out of line: the finds ask Listed, and such codes are rare.)
[[gnu::noinline]] inline bool ListedAsCharacter(std::string_view sList, std::string_view sCode, bool bUtf8) {
    if (sCode.empty()) return !sList.empty();
    for (std::size_t at = 0; at < sList.size();) {
        const std::size_t k = LengthAt(sList, at, bUtf8);
        if (sList.substr(at, k) == sCode) return true;
        at += k;
    }
    return false;
}

// The same; a code of one octet that no character of the list can hold as part of a longer one
// (any octet in an 8-bit record, one below 0x80 in a UTF-8 record) is looked for as it is.
inline bool Listed(std::string_view sList, std::string_view sCode, bool bUtf8) {
    if (sCode.size() == 1 && (!bUtf8 || static_cast<unsigned char>(sCode[0]) < 0x80))
        return sList.find(sCode[0]) != std::string_view::npos;
    return ListedAsCharacter(sList, sCode, bUtf8);
}

// The code as it shows in UTF-8 text.
inline std::string_view Shown(std::string_view sCode) {
    if (sCode.size() == 1) {
        // One octet: a character of its own only below 0x80, and no control but TAB, LF and CR.
        const auto octet = static_cast<unsigned char>(sCode[0]);
        const bool bShown = octet < 0x80 && (octet >= 0x20 || octet == 0x09 || octet == 0x0A || octet == 0x0D);
        return bShown ? sCode : kUnreadable;
    }
    char32_t cp = 0;
    if (sCode.empty() || marc8::WellFormedCharacter(sCode, 0, cp) != sCode.size()) return kUnreadable;
    const bool bXmlCharacter = cp == 0x09 || cp == 0x0A || cp == 0x0D || (cp >= 0x20 && cp <= 0xD7FF) ||
                               (cp >= 0xE000 && cp <= 0xFFFD) || cp >= 0x10000;
    return bXmlCharacter && !marc8::IsCombiningMark(cp) ? sCode : kUnreadable;
}

// Writes every code of UTF-8 field text from the delimiter at d on as Shown shows it. (Out of
// line: codes that show otherwise are rare.)
[[gnu::noinline]] inline void ShowCodesFrom(std::string& sText, std::size_t d) {
    for (; d != std::string::npos && d + 1 < sText.size();) {
        const std::size_t k = LengthAt(sText, d + 1, true);
        const std::string_view code(sText.data() + d + 1, k);
        const std::string_view shown = Shown(code);
        std::size_t next = d + 1 + k;
        if (shown.data() != code.data()) {
            sText.replace(d + 1, k, shown);
            next = d + 1 + shown.size();
        }
        d = sText.find(iso2709::kSubfieldDelimiter, next);
    }
}

// Writes every code of UTF-8 field text as Shown shows it (the code after each delimiter, as the
// split reads it), so that a display shows each code as the one character that MARCXML shows.
inline void ShowCodes(std::string& sText) {
    for (std::size_t d = sText.find(iso2709::kSubfieldDelimiter); d != std::string::npos && d + 1 < sText.size();
         d = sText.find(iso2709::kSubfieldDelimiter, d + 2)) {
        // A printable ASCII code is one octet shown as itself.
        const auto octet = static_cast<unsigned char>(sText[d + 1]);
        if (octet >= 0x20 && octet < 0x80) continue;
        ShowCodesFrom(sText, d);
        return;
    }
}

// ---- the move from MARC-8 to UTF-8 (marc8/marc8_subfield_codes.cpp)

// Puts a stand-in, which the reader reads as itself, in place of every code of a MARC-8 field that
// is not read as itself wherever it stands (ESC, "&", which may begin a reference, an octet from
// 0x80 or one the basic sets lack; `plain` holds the octets below 0x80 that basic Latin reads as
// themselves), and lists them in sCodes: for each, its subfield (counted from 0) in two octets and
// its octet.
void SetMarc8CodesApart(std::string& sField, const std::array<bool, 128>& plain, std::string& sCodes);

// Gives the field its codes back (nothing else; it allocates nothing, so it serves a read that
// raises too).
void RestoreMarc8Codes(const std::string& sCodes, std::string& sField) noexcept;

// Gives the field its codes back and writes each in its UTF-8 reading sOut in place of its
// stand-in: the octet read alone in the basic sets (of set "V" when bSetV), as Shown shows it; a
// fault (U+FFFD) sets bError, and the result tells whether there was one. The reader keeps every
// delimiter and its code's place, so the codes of the UTF-8 text are those of the field's, one
// for one.
bool PutMarc8CodesBack(bool bSetV, const std::string& sCodes, std::string& sField, std::string& sOut, bool& bError);

// ---- the moves into and between the 8-bit sets (marc8/marc8_subfield_codes.cpp)

// The one octet a code stands as in "M", "O" or "V" where the set holds no character of one octet
// for it: a code that shows as kUnreadable, or a character the set writes only as an escape run,
// a reference or not at all. SUB, which the basic sets read as no character, so that it shows as
// kUnreadable again in UTF-8 and nothing reads it as text or structure.
inline constexpr char kEightBitStandIn = '\x1A';

// The code octet of an 8-bit set (cSet 'M', 'O' or 'V') for a code of UTF-8 text: the octet the
// set's basic sets read as the code's character (the one the writer of text uses where it writes
// one there), else kEightBitStandIn. The delimiter and the terminators, which every set and the
// move into UTF-8 hold as themselves, stay.
char EightBitCodeOfUtf8(std::string_view sCode, char cSet);

// The code octet of set cTo for the code octet of set cFrom: for a code that shows as a character,
// the octet of cTo for that character (else kEightBitStandIn); for one that shows as kUnreadable,
// the octet itself where cTo reads it alike, else kEightBitStandIn.
char EightBitCodeOfEightBit(char cCode, char cFrom, char cTo);

// The same, where the octets below 0x80 take no call: every 8-bit set reads them alike, so they stay.
inline char EightBitCodeMoved(char cCode, char cFrom, char cTo) {
    const auto octet = static_cast<unsigned char>(cCode);
    return octet < 0x80 ? cCode : EightBitCodeOfEightBit(cCode, cFrom, cTo);
}

}  // namespace subfield_code
