// The codes of a MARC-8 field on its way into UTF-8 (subfield_code.h): a code is one character,
// never the start of its text. The field reader reads the field with a stand-in in place of each
// code that it could read with the octets around it; each such code is then read alone in the
// basic sets and written as subfield_code::Shown shows it. (Kept out of the reader's file, whose
// inlining the reader's speed depends on.)
#include <string>
#include <string_view>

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

void PutMarc8CodesBack(bool bSetV, const std::string& sCodes, std::string& sField, std::string& sOut, bool& bError) {
    // One table reads both halves of the basic sets.
    const marc8::SetTable& latin = marc8::SetTableOf(marc8::Marc8Set::Latin, bSetV);
    const auto subfieldOf = [&sCodes](std::size_t k) { return SubfieldOf(sCodes, k); };
    RestoreMarc8Codes(sCodes, sField);
    std::string sText;
    std::size_t copied = 0;
    std::size_t next = 0;
    EachCode(sOut, [&](std::size_t subfield, std::size_t at) {
        if (next >= sCodes.size() || subfieldOf(next) != subfield || sOut[at] != kCodeStandIn) return;
        const char32_t cp = latin[static_cast<unsigned char>(sCodes[next + 2])];
        char utf8[3];
        const std::string_view read(utf8, cp == 0 ? 0 : marc8::EncodeUtf8(cp, utf8));
        const std::string_view shown = Shown(read);
        if (shown != read) bError = true;
        sText.append(sOut, copied, at - copied);
        sText += shown;
        copied = at + 1;
        next += 3;
    });
    sText.append(sOut, copied);
    sOut = std::move(sText);
}

}  // namespace subfield_code
