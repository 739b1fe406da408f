// Diacritic labels: record text with the characters of the label table
// written as "<-", a label name and "->", and the way back.
//
// Both walks go from the last octet to the first. The writer prepends each
// character's label or octets to a text built backwards, so no label is ever
// examined again. The reader keeps the text from the current position on as
// a stack (last octet at the bottom), with the positions of every "->" in it,
// so that the search for the "->" that closes a "<-" costs nothing and a
// replacement pops the label and pushes its character.
//
// The writer reads the 69 getters of the MARC repertoire once per call. In a
// UTF-8 record it labels only whole well-formed characters. A record held in
// an 8-bit set gets its own text back, so that the reader turns the labels
// into its octets again: in "M", "O" and "V" the writer labels, by the 62
// entries with an 8-bit form in the output set in force, only the octets the
// field reader reads as one-octet basic Latin or ANSEL characters
// (ReadMarc8Units; a text with no escape and no reference octet is labelled
// octet by octet without it); in "L" each Windows-1252 octet by its
// character's entry, and the reader writes a label's character as its
// Windows-1252 octet and keeps a label whose character the set lacks. Hebrew
// and Arabic labels are read in UTF-8 records only. Field form 11 runs the
// writer on the text read into UTF-8, so it labels what it labels in the
// record loaded into UTF-8.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/runtime.h"
#include "marc/display/diacritic_label_table.h"
#include "marc/display/display_text.h"
#include "marc/record/marc_record.h"
#include "marc8/escape_designation.h"
#include "marc8/read_units.h"

namespace {

using diacritic_labels::DiacriticLabelEntry;
using diacritic_labels::DiacriticLabelTable;
using display_text::BackwardText;
using display_text::OctetAt;

std::string Label(std::string_view name) {
    std::string s;
    s.reserve(name.size() + 4);
    s += "<-";
    s += name;
    s += "->";
    return s;
}

// The label of a Hebrew or Arabic character given by its UcsHex, or the
// character's own octets. Only a 4-digit form in [first, last] matches.
std::string ScriptLabel(const Utf8CharClass& ch, uint32_t first, uint32_t last) {
    const std::string hex = ch.UcsHex();
    if (hex.size() == 4) {
        uint32_t code = 0;
        for (char c : hex) code = code * 16 + static_cast<uint32_t>(rt::HexDigitValue(c));
        if (code >= first && code <= last)
            if (const DiacriticLabelEntry* e = diacritic_labels::FindScriptLabel(code)) return Label(e->Name);
    }
    return ch.Utf8Char();
}

// The entry that labels each octet of a text, -1 for none.
using EntryOfOctet = std::array<int16_t, 256>;

// Windows-1252 text: an octet is labelled as its character in the chart,
// the same entry that labels that character in a UTF-8 record.
const EntryOfOctet& Windows1252Entries() {
    static const EntryOfOctet table = [] {
        EntryOfOctet t;
        t.fill(-1);
        for (unsigned v = 0; v < 256; ++v) {
            const uint32_t code = v < 0x80 ? v : display_text::Windows1252CodePoint(v);
            for (int i = 0; i < diacritic_labels::kMarcLabelCount && code != 0; ++i)
                if (DiacriticLabelTable[i].Code == code) {
                    t[v] = static_cast<int16_t>(i);
                    break;
                }
        }
        return t;
    }();
    return table;
}

// The octets of an 8-bit text labelled by entryOf, each by itself: every
// octet, or in MARC-8 text only those that `units`, the field reader's
// reading of it, gives as one-octet basic Latin or ANSEL characters. In an
// East Asian G0 run, which is read three octets at a time from its start, an
// ANSEL octet between codes passes too: its label would move the octets
// after it onto other codes, and the writer run over its own output would
// label those. The basic Latin octets that end such a run are labelled, for
// nothing of the run follows them.
std::string LabelOctets(std::string_view sText, const EntryOfOctet& entryOf,
                        const std::vector<marc8::ReadUnit>* units = nullptr) {
    std::string out;
    out.reserve(sText.size() * 2);
    auto put = [&](std::size_t i) {
        const unsigned v = OctetAt(sText, i);
        if (entryOf[v] < 0) out += sText[i];
        else out += Label(DiacriticLabelTable[entryOf[v]].Name);
    };
    if (!units) {
        for (size_t i = 0; i < sText.size(); ++i) put(i);
        return out;
    }
    for (const marc8::ReadUnit& unit : *units) {
        if (unit.as == marc8::ReadAs::Latin && !(unit.eastAsianG0 && OctetAt(sText, unit.at) >= 0x80)) put(unit.at);
        else out += sText.substr(unit.at, unit.size);
    }
    return out;
}

// The Windows-1252 octet of a code point, -1 where the set lacks it.
int Windows1252Octet(uint32_t code) {
    if (code < 0x80) return static_cast<int>(code);
    for (unsigned v = 0x80; v < 0x100; ++v)
        if (display_text::Windows1252CodePoint(v) == code) return static_cast<int>(v);
    return -1;
}

// A code point of the basic plane as its 4-digit UcsHexString.
std::string FourDigitHex(uint32_t code) {
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(code >> 12) & 0xF], digits[(code >> 8) & 0xF], digits[(code >> 4) & 0xF], digits[code & 0xF]};
}

}  // namespace

std::string Utf8MarcRecordClass::TranslateDiacriticsIntoLabels_OneHebrewCharacter(
    const Utf8CharClass& LocalCharacterObject) {
    return ScriptLabel(LocalCharacterObject, 0x0590, 0x05FF);
}

std::string Utf8MarcRecordClass::TranslateDiacriticsIntoLabels_OneArabicCharacter(
    const Utf8CharClass& LocalCharacterObject) {
    return ScriptLabel(LocalCharacterObject, 0x0600, 0x06FF);
}

std::string Utf8MarcRecordClass::TranslateDiacriticsIntoLabels(const std::string& sText) {
    using diacritic_labels::kMarcLabelCount;
    using diacritic_labels::kEightBitLabelCount;
    if (sText.empty()) return sText;
    // A record held in an 8-bit set labels its own octets and gives its own
    // text back, so that the labels read back to it; a Windows-1252 octet is
    // labelled as its character, never as the MARC-8 character of its value.
    if (RecordHeldInWindows1252()) return LabelOctets(sText, Windows1252Entries());

    // The characters of the MARC repertoire in this record's encoding now.
    std::array<std::string, kMarcLabelCount> forms;
    for (int i = 0; i < kMarcLabelCount; ++i) {
        const DiacriticLabelEntry& e = DiacriticLabelTable[i];
        forms[i] = e.Getter ? (this->*e.Getter)() : std::string(1, static_cast<char>(e.Marc8));
    }

    if (!m.RecordIsUtf8) {
        // The octets of the output set in force; the first entry of a value wins.
        EntryOfOctet entryOf;
        entryOf.fill(-1);
        for (int i = kEightBitLabelCount - 1; i >= 0; --i)
            if (forms[i].size() == 1) entryOf[OctetAt(forms[i], 0)] = static_cast<int16_t>(i);
        // Only the octets the field reader reads as basic Latin or ANSEL
        // characters are labelled; escape sequences, the octets of any other
        // set (a Cyrillic, Greek, Hebrew or Arabic run, a companion G1 set,
        // superscripts) and every octet of an East Asian code, whichever of
        // G0 and G1 holds the set, pass as they are. Without an escape the
        // reader reads every octet so but those of references, which no
        // entry labels: the octets are labelled as they stand.
        constexpr std::string_view kReferenceOctets = "&#xX;0123456789abcdefABCDEF";
        if (sText.find(marc8::kEscape) == std::string::npos &&
            std::none_of(kReferenceOctets.begin(), kReferenceOctets.end(),
                         [&entryOf](char c) { return entryOf[static_cast<unsigned char>(c)] >= 0; }))
            return LabelOctets(sText, entryOf);
        std::vector<marc8::ReadUnit> units;
        ReadMarc8Units(sText, units);
        return LabelOctets(sText, entryOf, &units);
    }

    Utf8CharClass& ch = SharedChar();
    BackwardText out(sText.size() * 2);
    const std::string_view text(sText);
    int32_t p = static_cast<int32_t>(sText.size());
    while (p >= 1) {
        const int32_t s = ch.Utf8CharFindFirstOctet(sText, p);
        const size_t start = static_cast<size_t>(s - 1);
        const size_t n = display_text::CharacterStartingAt(text, start);
        if (n == 0 || start + n > static_cast<size_t>(p)) {
            // A lead octet without the continuation octets it announces, or
            // continuation octets without a lead: no character, left as it is.
            out.Prepend(text.substr(start, static_cast<size_t>(p) - start));
        } else {
            // Continuation octets beyond the character stay behind its label.
            out.Prepend(text.substr(start + n, static_cast<size_t>(p) - start - n));
            const std::string_view octets = text.substr(start, n);
            ch.Utf8Char(std::string(octets));
            int found = -1;
            for (int i = 0; i < kMarcLabelCount && found < 0; ++i)
                if (forms[i] == octets) found = i;
            if (found >= 0) {
                out.Prepend(Label(DiacriticLabelTable[found].Name));
            } else {
                const std::string hex = ch.UcsHex();
                if (hex >= "0590" && hex <= "05FF") out.Prepend(TranslateDiacriticsIntoLabels_OneHebrewCharacter(ch));
                else if (hex >= "0600" && hex <= "06FF") out.Prepend(TranslateDiacriticsIntoLabels_OneArabicCharacter(ch));
                else out.Prepend(octets);
            }
        }
        p = s - 1;
    }
    return out.Text();
}

std::string Utf8MarcRecordClass::TranslateLabelsIntoDiacritics(std::string sText) {
    // The text from the current position on, last octet first; arrows holds
    // the index in it of the ">" of every "->", the frontmost last.
    std::string rest;
    rest.reserve(sText.size());
    std::vector<size_t> arrows;
    const bool bWindows1252 = RecordHeldInWindows1252();
    auto push = [&rest, &arrows](char c) {
        if (c == '-' && !rest.empty() && rest.back() == '>') arrows.push_back(rest.size() - 1);
        rest.push_back(c);
    };

    for (size_t i = sText.size(); i-- > 0;) {
        const char c = sText[i];
        if (c == '<' && !rest.empty() && rest.back() == '-' && !arrows.empty()) {
            // The candidate runs from this "<-" to the first "->" after it.
            const size_t close = arrows.back(), size = rest.size();
            if (size - close >= 4) {
                std::string name(rest.rbegin() + 1, rest.rend() - static_cast<std::ptrdiff_t>(close) - 2);
                const DiacriticLabelEntry* e = diacritic_labels::FindLabelByName(name);
                // A Windows-1252 record writes the label's character as its
                // octet of that set; a character the set lacks keeps its label.
                const int cp1252 = e && bWindows1252 ? Windows1252Octet(e->Code) : -1;
                if (e && !(diacritic_labels::IsScriptLabel(*e) && !m.RecordIsUtf8) && (!bWindows1252 || cp1252 >= 0)) {
                    std::string replacement;
                    if (bWindows1252) replacement = std::string(1, static_cast<char>(cp1252));
                    else if (e->Getter) replacement = (this->*e->Getter)();
                    else if (e->Code < 0x80) replacement = std::string(1, static_cast<char>(e->Code));
                    else replacement = SharedChar().UcsHex2Utf8(FourDigitHex(e->Code));
                    rest.resize(close);
                    while (!arrows.empty() && arrows.back() >= close) arrows.pop_back();
                    for (size_t k = replacement.size(); k-- > 0;) push(replacement[k]);
                    continue;
                }
            }
        }
        push(c);
    }
    return std::string(rest.rbegin(), rest.rend());
}
