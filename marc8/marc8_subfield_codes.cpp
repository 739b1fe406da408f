// The codes of a field on its way between sets (subfield_code.h): a code is one character, never
// the start of its text. Into UTF-8, the field reader reads the field with a stand-in in place of
// each code that it could read with the octets around it; each such code is then read alone in
// the basic sets and written as subfield_code::Shown shows it. (Kept out of the reader's file,
// whose inlining the reader's speed depends on.) Into "M", "O" or "V", a code is the one octet the
// basic sets of the set read as its character, or kEightBitStandIn.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/iso2709.h"
#include "marc/record/subfield_code.h"
#include "marc8/marc8_tables.h"

namespace subfield_code {

namespace {

// A letter the reader reads as itself and no later pass over the field looks for.
constexpr char kCodeStandIn = 'a';

// Walks the codes of a field's text as the split finds them: each delimiter's next octet is its
// code, never a delimiter of its own. visit(subfield, position of the code) for each code.
template <class Visit>
void EachCode(std::string_view sText, Visit visit) {
    std::size_t subfield = 0;
    for (std::size_t p = sText.find(iso2709::kSubfieldDelimiter); p != std::string_view::npos && p + 1 < sText.size();
         p = sText.find(iso2709::kSubfieldDelimiter, p + 2))
        visit(subfield++, p + 1);
}

}  // namespace

void SetMarc8CodesApart(std::string& sField, const std::array<bool, 128>& plain, std::string& sCodes) {
    if (sField.find(iso2709::kSubfieldDelimiter) == std::string::npos) return;
    EachCode(sField, [&](std::size_t subfield, std::size_t at) {
        const auto octet = static_cast<unsigned char>(sField[at]);
        if (octet < 0x80 && plain[octet] && octet != '&') return;
        sCodes += static_cast<char>(subfield >> 8);
        sCodes += static_cast<char>(subfield & 0xFF);
        sCodes += sField[at];
        sField[at] = kCodeStandIn;
    });
}

namespace {

// The subfield (counted from 0) of entry k of a list of codes read apart.
std::size_t SubfieldOf(const std::string& sCodes, std::size_t k) {
    return static_cast<std::size_t>(static_cast<unsigned char>(sCodes[k]) << 8 |
                                    static_cast<unsigned char>(sCodes[k + 1]));
}

}  // namespace

void RestoreMarc8Codes(const std::string& sCodes, std::string& sField) noexcept {
    std::size_t next = 0;  // the entry of sCodes to put back next
    EachCode(sField, [&](std::size_t subfield, std::size_t at) {
        if (next < sCodes.size() && SubfieldOf(sCodes, next) == subfield) {
            sField[at] = sCodes[next + 2];
            next += 3;
        }
    });
}

bool PutMarc8CodesBack(bool bSetV, const std::string& sCodes, std::string& sField, std::string& sOut, bool& bError) {
    // One table reads both halves of the basic sets.
    const marc8::SetTable& latin = marc8::SetTableOf(marc8::Marc8Set::Latin, bSetV);
    const auto subfieldOf = [&sCodes](std::size_t k) { return SubfieldOf(sCodes, k); };
    RestoreMarc8Codes(sCodes, sField);
    std::string sText;
    std::size_t copied = 0;
    std::size_t next = 0;
    bool bStandIn = false;
    EachCode(sOut, [&](std::size_t subfield, std::size_t at) {
        if (next >= sCodes.size() || subfieldOf(next) != subfield || sOut[at] != kCodeStandIn) return;
        const char32_t cp = latin[static_cast<unsigned char>(sCodes[next + 2])];
        char utf8[3];
        const std::string_view read(utf8, cp == 0 ? 0 : marc8::EncodeUtf8(cp, utf8));
        const std::string_view shown = Shown(read);
        if (shown != read) bStandIn = true;
        sText.append(sOut, copied, at - copied);
        sText += shown;
        copied = at + 1;
        next += 3;
    });
    sText.append(sOut, copied);
    sOut = std::move(sText);
    if (bStandIn) bError = true;
    return bStandIn;
}

namespace {

const marc8::SetTable& BasicSetsOf(char cSet) { return marc8::SetTableOf(marc8::Marc8Set::Latin, cSet == 'V'); }

// Whether a character of a basic set shows as itself as a code.
bool ShowsAsItself(char32_t cp) {
    if (cp == 0) return false;
    char utf8[3];
    const std::string_view read(utf8, marc8::EncodeUtf8(cp, utf8));
    return Shown(read) == read;
}

// The code octets from 0x80 of one set, by character (ascending): the octet the set's basic sets
// read as it, or the writer's own octet where the writer writes one there (script small l reads at
// 0xBE and 0xC1 alike in "M" and "O": "M" writes 0xC1, "O" 0xBE).
using CodeOctets = std::vector<std::pair<char32_t, char>>;

CodeOctets MakeCodeOctets(char cSet) {
    const marc8::SetTable& table = BasicSetsOf(cSet);
    const std::string sSet(1, cSet);
    CodeOctets octets;
    for (unsigned octet = 0x80; octet <= 0xFF; ++octet) {
        const char32_t cp = table[octet];
        if (!ShowsAsItself(cp)) continue;
        char utf8[3];
        const std::string_view read(utf8, marc8::EncodeUtf8(cp, utf8));
        char cOctet = static_cast<char>(octet);
        const marc8::Utf82MarcEntry* written = marc8::FindUtf82Marc(read, sSet);
        if (written && written->code == '1' && table[written->octet] == cp) cOctet = static_cast<char>(written->octet);
        octets.emplace_back(cp, cOctet);
    }
    std::stable_sort(octets.begin(), octets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    octets.erase(std::unique(octets.begin(), octets.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 octets.end());
    return octets;
}

const CodeOctets& CodeOctetsOf(char cSet) {
    static const CodeOctets m = MakeCodeOctets('M'), o = MakeCodeOctets('O'), v = MakeCodeOctets('V');
    return cSet == 'V' ? v : cSet == 'O' ? o : m;
}

// The octet of set cSet for a character that shows as itself.
char OctetOfCharacter(char32_t cp, char cSet) {
    if (cp < 0x80) return BasicSetsOf(cSet)[cp] == cp ? static_cast<char>(cp) : kEightBitStandIn;
    const CodeOctets& octets = CodeOctetsOf(cSet);
    const auto it = std::lower_bound(octets.begin(), octets.end(), cp,
                                     [](const auto& entry, char32_t wanted) { return entry.first < wanted; });
    return it != octets.end() && it->first == cp ? it->second : kEightBitStandIn;
}

}  // namespace

char EightBitCodeOfUtf8(std::string_view sCode, char cSet) {
    // The delimiter and the terminators, which a move into UTF-8 keeps as they are, stay.
    if (sCode.size() == 1 && sCode[0] >= iso2709::kRecordTerminator && sCode[0] <= iso2709::kSubfieldDelimiter)
        return sCode[0];
    if (Shown(sCode) != sCode) return kEightBitStandIn;
    char32_t cp = 0;
    if (marc8::WellFormedCharacter(sCode, 0, cp) != sCode.size()) return kEightBitStandIn;
    return OctetOfCharacter(cp, cSet);
}

char EightBitCodeOfEightBit(char cCode, char cFrom, char cTo) {
    const auto octet = static_cast<unsigned char>(cCode);
    const char32_t cp = BasicSetsOf(cFrom)[octet];
    if (ShowsAsItself(cp)) return OctetOfCharacter(cp, cTo);
    return BasicSetsOf(cTo)[octet] == cp ? cCode : kEightBitStandIn;
}

}  // namespace subfield_code
