#pragma once
// Properties of the text of a record held in "M", "O" or "V" that hold for
// any text, checked by the display tests and the display fuzz target. The
// judge of which octets make which character is the record's own MARC-8 field
// reader (TranslateMarc2Utf8OneField), never a reader of the checks' own:
// - the diacritic labels stand only for octets that the reader reads as
//   basic Latin or ANSEL characters;
// - a letter with one mark of its own that Windows-1252 holds merged shows
//   merged in Marc2MsoftAscii whatever stray marks follow it, and
//   MsoftAscii2Marc gives it back with that mark;
// - the subfield trims drop only blanks at the ends of a subfield that are
//   characters of their own and carry no mark, never a blank that the
//   reader reads with the octets before it into a character, an escape
//   sequence or a reference; a final blank that only completes octets that
//   are no character goes;
// - each reference is read from the text as written: what a reference gives
//   is never read again as part of another;
// - a blank read in a single-octet G0 set other than basic Latin, one the
//   reader does not know included, is the space;
// - every way of putting a subfield in a record holds the same text, and
//   loaded into UTF-8 each mark stands on the character the reader reads it
//   on in the subfield before any trim.
#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "common/iso2709.h"
#include "common/runtime.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"
#include "marc8/baseless_marks.h"
#include "marc8/combining_mark_ranges.h"
#include "marc8/escape_designation.h"
#include "marc8/read_units.h"
#include "marc8/well_formed_utf8.h"

namespace eight_bit_text {

// The text as the field reader of the record reads it into UTF-8, as the
// text of a 500 field.
inline std::string ReadAsUtf8(Utf8MarcRecordClass& record, std::string text) {
    std::string indicators = "  ";
    bool bChanged = false;
    bool bError = false;
    record.TranslateMarc2Utf8OneField(record.MarcRecordFormat(), "500", indicators, text, bChanged, bError);
    return text;
}

inline size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Whether the field reader reads octet i of the text as a character of basic
// Latin (an octet below 0x80) or of ANSEL (from 0x80); `read` is the text as
// the reader reads it. The octet is replaced by a probe of another value
// that those sets read as a character no other set gives, and that keeps
// what the reader asks of the octet (below 0x80 or not, a blank, basic
// punctuation, an ANSEL mark): "|" for an octet below 0x80; for a mark the
// hook above 0xE0 (the macron 0xE5 for 0xE0 itself); thorn 0xA4 (D with
// stroke 0xA3 for 0xA4 itself) for any other octet. The octet is read there
// in those sets exactly when the probe's character appears once more in the
// text read.
inline bool ReadInBasicSets(Utf8MarcRecordClass& record, const std::string& text, const std::string& read, size_t i) {
    struct Probe {
        char octet;
        const char* read;
    };
    static constexpr Probe kLatin = {'|', "|"};
    static constexpr Probe kMarks[] = {{'\xE0', "\xCC\x89"}, {'\xE5', "\xCC\x84"}};    // U+0309, U+0304
    static constexpr Probe kLetters[] = {{'\xA4', "\xC3\x9E"}, {'\xA3', "\xC4\x90"}};  // U+00DE, U+0110
    const auto octet = static_cast<unsigned char>(text[i]);
    const Probe* probes = octet >= 0xE0 ? kMarks : kLetters;
    const Probe& probe = octet < 0x80 ? kLatin : probes[probes[0].octet == text[i] ? 1 : 0];
    std::string probed = text;
    probed[i] = probe.octet;
    return Occurrences(ReadAsUtf8(record, probed), probe.read) == Occurrences(read, probe.read) + 1;
}

// The positions of the octets of a text (which holds no "<") that the label
// writer's output replaced by labels; false when the output is not the text
// with some of its octets so replaced.
inline bool LabelledOctets(const std::string& text, const std::string& labelled, std::vector<size_t>& positions) {
    positions.clear();
    size_t j = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (labelled.compare(j, 2, "<-") == 0) {
            const size_t close = labelled.find("->", j + 2);
            if (close == std::string::npos) return false;
            positions.push_back(i);
            j = close + 2;
        } else if (j < labelled.size() && labelled[j] == text[i]) {
            ++j;
        } else {
            return false;
        }
    }
    return j == labelled.size();
}

// Which octets of a text are subfield codes: each delimiter's next octet, as
// the split walks them (a delimiter that is a code starts nothing).
inline std::vector<bool> CodePlaces(const std::string& text) {
    std::vector<bool> code(text.size(), false);
    for (size_t p = text.find('\x1F'); p != std::string::npos && p + 1 < text.size(); p = text.find('\x1F', p + 2))
        code[p + 1] = true;
    return code;
}

// The first octet of a text (which holds no "<") that the label writer
// labels although the field reader reads it in another set than basic Latin
// or ANSEL; text.size() when there is none, and also when the writer's output
// is no labelling of the text (the caller checks the pair).
// A subfield code (the octet after a delimiter, as the split walks them) is
// read apart as a code, never as text, so it is passed over.
inline size_t LabelOutsideBasicSets(Utf8MarcRecordClass& record, const std::string& text) {
    std::vector<size_t> positions;
    if (!LabelledOctets(text, record.TranslateDiacriticsIntoLabels(text), positions)) return text.size();
    const std::vector<bool> code = CodePlaces(text);
    const std::string read = positions.empty() ? std::string() : ReadAsUtf8(record, text);
    for (size_t i : positions)
        if (!code[i] && !ReadInBasicSets(record, text, read, i)) return i;
    return text.size();
}

// A letter that Windows-1252 holds merged with one mark: its Windows-1252
// octet and the record's octets for it, the mark before the letter.
struct MergedLetter {
    char Cp1252;
    std::string Marc8;
};

// Every such letter, as the record's MsoftAscii2Marc writes them.
inline std::vector<MergedLetter> MergedLetters(Utf8MarcRecordClass& record) {
    std::vector<MergedLetter> letters;
    for (unsigned v = 0x80; v <= 0xFF; ++v) {
        const std::string c(1, static_cast<char>(v));
        const std::string held = record.MsoftAscii2Marc(c);
        if (held.size() == 2 && static_cast<unsigned char>(held[0]) >= 0xE0 && rt::IsAsciiLetter(held[1]))
            letters.push_back({c[0], held});
    }
    return letters;
}

// The pieces of a Windows-1252 display of field text between the "|" that
// show its delimiters, each without the blanks that end it: piece k (from 1)
// shows the subfield after the k-th delimiter when no subfield shows a "|"
// of its own.
inline std::vector<std::string> ShownSubfields(const std::string& shown) {
    std::vector<std::string> pieces(1);
    for (char c : shown) {
        if (c == '|') pieces.emplace_back();
        else pieces.back() += c;
    }
    for (std::string& piece : pieces)
        while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    return pieces;
}

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a text read into UTF-8 begins with a combining mark.
inline bool BeginsWithMark(const std::string& read) {
    char32_t cp = 0;
    return marc8::WellFormedCharacter(read, 0, cp) > 1 && marc8::IsCombiningMark(cp);
}

// A text as the field reader reads it into UTF-8, without the marks that no
// base character follows at its end: where the reader puts those does not
// depend on what stands before them.
inline std::string ReadWithoutBaselessMarksAtEnd(Utf8MarcRecordClass& record, const std::string& text) {
    std::string read = RecordTestAccess::ReadWithBaselessMarksShown(record, text);
    read.resize(marc8::BaselessMarksAtEnd(read));
    return read;
}

// Whether the blank that ends a text changes how the field reader reads the
// text: it does not read as the text without it, followed by a blank.
inline bool BlankChangesReading(Utf8MarcRecordClass& record, const std::string& text) {
    const std::string before = ReadWithoutBaselessMarksAtEnd(record, text.substr(0, text.size() - 1));
    const std::string through = ReadWithoutBaselessMarksAtEnd(record, text);
    return through != before + ' ';
}

// Whether a text ends in octets that the field reader reads together as no
// character (at least two, "[MARC+", hex digits, "]"), the last a blank.
inline bool EndsInBlankOfNoCharacter(Utf8MarcRecordClass& record, const std::string& text) {
    const std::string read = ReadWithoutBaselessMarksAtEnd(record, text);
    const size_t marker = read.rfind("[MARC+");
    return marker != std::string::npos && EndsWith(read, "20]") && read.find(']', marker) + 1 == read.size() &&
           read.size() - marker >= 11;
}

// The first blank that a trim of the given text dropped at the end (the
// text held is the given text, less `dropped` blanks at its start and blanks
// at its end) whose loss changes how the field reader reads the text before
// it: its end in the given text; 0 when there is none.
inline size_t DroppedBlankThatChangesReading(Utf8MarcRecordClass& record, const std::string& given, size_t dropped,
                                             const std::string& held) {
    for (size_t end = dropped + held.size() + 1; end <= given.size(); ++end)
        if (BlankChangesReading(record, given.substr(dropped, end - dropped))) return end;
    return 0;
}

// The blanks at the start of the given text that a trim which made the text
// held dropped.
inline size_t BlanksDroppedAtTheStart(const std::string& given, const std::string& held) {
    const size_t lead = given.find_first_not_of(' ');
    return lead == std::string::npos ? given.size() : lead - std::min(lead, held.find_first_not_of(' '));
}

// Whether a subfield text that the record holds, made by a trim of the given
// text, keeps what the trims promise, the field reader judging:
// - it is the given text less blanks at its ends;
// - a blank dropped at the start carried no mark: what follows it does not
//   read as a mark;
// - the blanks dropped at the end change nothing of how the text before
//   them reads, up to one that only completes octets that are no character
//   (an East Asian code the table lacks, or octets short of one), after
//   which the rest read nothing of the text held;
// - a blank kept at the end is needed: without it the text reads otherwise
//   (it ends an East Asian character, an escape sequence or a reference, or
//   carries marks), and it does not complete octets that are no character.
inline bool TrimKeepsCharacters(Utf8MarcRecordClass& record, const std::string& given, const std::string& held) {
    const size_t lead = given.find_first_not_of(' ');
    if (lead == std::string::npos) return held.empty();
    const size_t dropped = BlanksDroppedAtTheStart(given, held);
    if (given.compare(dropped, held.size(), held) != 0 ||
        given.find_first_not_of(' ', dropped + held.size()) != std::string::npos)
        return false;
    const std::string rest = given.substr(dropped);
    if (dropped > 0 && BeginsWithMark(ReadAsUtf8(record, rest))) return false;
    if (const size_t end = DroppedBlankThatChangesReading(record, given, dropped, held);
        end > 0 && !EndsInBlankOfNoCharacter(record, given.substr(dropped, end - dropped)))
        return false;
    if (held.size() <= lead - dropped || held.back() != ' ') return true;
    return BlankChangesReading(record, held) && !EndsInBlankOfNoCharacter(record, held);
}

// The first reference of a text ("&#x" or "&#X" and hex digits) that the
// field reader does not read where it stands as its own character: with its
// digits replaced by those of U+2603, a character the text's reading lacks,
// the text reads as before with U+2603 in the place of the character the
// reference gives alone. So the character a reference gives is never read
// again as part of another reference, and ends a reference without ";" as
// any character that is no hex digit does. References the reader leaves as
// text pass. text.size() when every reference passes.
inline size_t ReferenceReadAgain(Utf8MarcRecordClass& record, const std::string& text) {
    static const std::string kProbe = "\xE2\x98\x83";
    const std::string read = ReadAsUtf8(record, text);
    if (read.find(kProbe) != std::string::npos) return text.size();
    const std::vector<bool> code = CodePlaces(text);  // an "&" that is a code begins no reference
    for (size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 1)) {
        if (code[at] || at + 3 >= text.size() || (text[at + 2] | 0x20) != 'x') continue;
        size_t end = at + 3;
        while (end < text.size() && std::isxdigit(static_cast<unsigned char>(text[end]))) ++end;
        const size_t digits = end - (at + 3);
        if (digits == 0 || digits > 6) continue;
        const std::string alone = ReadAsUtf8(record, "&#x" + text.substr(at + 3, digits) + ";");
        if (alone.compare(0, 2, "&#") == 0) continue;
        // As many digits as the reference has, so that a reader that counts
        // them takes the probe as it takes the reference.
        std::string probed = text;
        probed.replace(at + 3, digits, std::string(digits > 4 ? digits - 4 : 0, '0') + "2603");
        const std::string probedRead = ReadAsUtf8(record, probed);
        const size_t p = probedRead.find(kProbe);
        if (p == std::string::npos || probedRead.find(kProbe, p + 1) != std::string::npos) continue;
        if (probedRead.substr(0, p) + alone + probedRead.substr(p + kProbe.size()) != read) return at;
    }
    return text.size();
}

// The first blank of a text (which holds no "&#") that the field reader
// reads as a one-octet character of a G0 set other than basic Latin (a set
// it does not know included) but not as the space: the text does not read
// with one space more than with 0x7F, which no G0 set holds, in the
// blank's place. text.size() when there is none.
inline size_t BlankReadOtherwise(Utf8MarcRecordClass& record, const std::string& text) {
    if (text.find("&#") != std::string::npos) return text.size();
    std::vector<marc8::ReadUnit> units;
    RecordTestAccess::ReadMarc8Units(record, text, units);
    std::string read;
    for (const marc8::ReadUnit& unit : units) {
        if (unit.size != 1 || unit.as != marc8::ReadAs::OtherSet || text[unit.at] != ' ') continue;
        std::string probed = text;
        probed[unit.at] = '\x7F';
        if (read.empty()) read = ReadAsUtf8(record, text);
        if (Occurrences(read, " ") != Occurrences(ReadAsUtf8(record, probed), " ") + 1) return unit.at;
    }
    return text.size();
}

// A record with a 500 field of the given text (after the indicators), which
// a 245 makes long enough to load (a record of fewer than 50 octets is
// refused).
inline std::string RecordWithA500(const std::string& text) {
    const std::string title = std::string("00") + iso2709::kSubfieldMark<'a'> + "A title long enough";
    return record_test::Iso2709("00000nam  2200000 a 4500", {{"245", title}, {"500", "  " + text}});
}

// One way of putting a subfield in a record, and the text the record then
// holds.
struct HeldSubfield {
    std::string path;
    std::string text;
};

// A subfield text (with no delimiter or terminator, and not blanks only)
// put as $a of a 500 field into a record held in the set of `held` in every
// way there is: the load, FldAdd, FldChange and the FldText let, with the
// subfield last and with another after it (FldAdd also alone), and SfdAdd,
// SfdInsertAfter, SfdChange and the SfdText let; the text each holds.
inline std::vector<HeldSubfield> HeldOnEveryPath(Utf8MarcRecordClass& held, const std::string& sub) {
    const std::string other = iso2709::kSubfieldMark<'z'> + std::string("q");
    const std::string last = other + iso2709::kSubfieldMark<'a'> + sub;
    const std::string first = iso2709::kSubfieldMark<'a'> + sub + other;
    const std::string before = iso2709::kSubfieldMark<'a'> + std::string("q") + other;  // $a before it changes
    std::vector<HeldSubfield> paths;
    const auto note = [&](std::string path) {
        const bool found = held.FldFindFirst("500", "") && held.SfdFindFirst("a", "");
        paths.push_back({std::move(path), found ? held.SfdText() : "(no $a)"});
    };
    const auto fresh = [&](const std::string& text) {
        held.NewRecord("a", "m");
        held.FldAdd("500", "  ", text, false);
    };
    held.CharacterSetIn(held.CharacterSetOut());
    for (const auto& [where, text] : {std::pair{"last", last}, std::pair{"first", first}}) {
        held.MarcRecordIn(RecordWithA500(text));
        note(std::string("the load, ") + where);
        fresh(text);
        note(std::string("FldAdd, ") + where);
        fresh(other);
        held.FldChange("500", "  ", text);
        note(std::string("FldChange, ") + where);
        fresh(other);
        held.FldText(text);
        note(std::string("the FldText let, ") + where);
    }
    fresh(iso2709::kSubfieldMark<'a'> + sub);
    note("FldAdd, alone");
    fresh(other);
    held.SfdAdd("a", sub);
    note("SfdAdd");
    fresh(other);
    held.SfdFindFirst("z", "");
    held.SfdInsertAfter("a", sub);
    note("SfdInsertAfter");
    fresh(before);
    held.SfdFindFirst("a", "");
    held.SfdChange("a", sub);
    note("SfdChange");
    fresh(before);
    held.SfdFindFirst("a", "");
    held.SfdText(sub);
    note("the SfdText let");
    return paths;
}

// The first way of putting the subfield in the record that holds another
// text than the load with the subfield last: "" when they all agree.
inline std::string PathHoldingOtherwise(const std::vector<HeldSubfield>& paths) {
    for (const HeldSubfield& p : paths)
        if (p.text != paths.front().text) return p.path;
    return "";
}

// The combining marks of a UTF-8 text in order, each with the character it
// stands on: the last character before it that is no mark, "" for a mark
// that begins the text.
inline std::vector<std::pair<std::string, std::string>> MarksOnTheirCharacters(const std::string& utf8) {
    std::vector<std::pair<std::string, std::string>> marks;
    std::string base;
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = std::max<size_t>(1, marc8::WellFormedCharacter(utf8, i, cp));
        const std::string character = utf8.substr(i, n);
        if (n > 1 && marc8::IsCombiningMark(cp)) marks.emplace_back(base, character);
        else base = character;
        i += n;
    }
    return marks;
}

// Whether a subfield text, as $a of a 500 field loaded into UTF-8 by `utf8`
// (from the record as given, and from that record loaded into the set of
// `held` and written out), has each mark on the character that the field
// reader of that set reads it on in the subfield as given, before any trim.
// Where the load drops a final blank that only completes octets that are no
// character, the octets before it read as they read alone: the subfield is
// then read up to that blank.
inline bool MarksStayOnTheirCharactersInUtf8(Utf8MarcRecordClass& held, Utf8MarcRecordClass& utf8,
                                             const std::string& sub) {
    const std::string source = RecordWithA500(iso2709::kSubfieldMark<'a'> + sub);
    held.CharacterSetIn(held.CharacterSetOut());
    held.MarcRecordIn(source);
    if (!held.FldFindFirst("500", "") || !held.SfdFindFirst("a", "")) return false;
    const std::string text = held.SfdText();
    const size_t end = DroppedBlankThatChangesReading(held, sub, BlanksDroppedAtTheStart(sub, text), text);
    const std::string given = sub.substr(0, end > 0 ? end - 1 : sub.size());
    const auto expected = MarksOnTheirCharacters(ReadAsUtf8(held, iso2709::kSubfieldMark<'a'> + given).substr(2));
    utf8.CharacterSetIn(held.CharacterSetOut());
    utf8.CharacterSetOut("U");
    for (const std::string& record : {source, held.MarcRecordOut()}) {
        utf8.MarcRecordIn(record);
        if (!utf8.FldFindFirst("500", "") || !utf8.SfdFindFirst("a", "")) return false;
        if (MarksOnTheirCharacters(utf8.SfdText()) != expected) return false;
    }
    return true;
}

}  // namespace eight_bit_text
