// Random field texts of records held in "M", "O" and "V", hostile ones
// among them, through the label pair, the Windows-1252 display, the subfield
// trims and the reading of references and blanks, each judged by the
// record's own MARC-8 field reader (eight_bit_text_checks.h). The seed is
// fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "marc/display/display_flavours.h"
#include "marc/display/display_test_text.h"
#include "marc/display/eight_bit_text_checks.h"
#include "marc/record/marc_record.h"
#include "marc8/marc8_tables.h"

namespace {

using display_test::Hex;
using eight_bit_text::MergedLetter;

constexpr uint32_t kSeed = 20240601;
constexpr int kFieldsPerSet = 2500;
const char* const kSets[] = {"M", "O", "V"};

// One subfield of a made field: its code and text, and the letter with one
// mark of its own that ends it, followed by `strays` marks with no letter
// after them (none when letter is null).
struct MadeSubfield {
    char code;
    std::string text;
    const MergedLetter* letter = nullptr;
    int strays = 0;
};

struct MadeField {
    std::vector<MadeSubfield> subfields;
    std::string Text() const {
        std::string s;
        for (const MadeSubfield& sub : subfields) s += std::string("\x1F") + sub.code + sub.text;
        return s;
    }
};

// Field texts of every kind the MARC-8 reader meets, malformed ones
// included: marks on letters, on blanks and with no letter after them,
// escapes of every set (and of sets the reader does not know), left open
// across delimiters, cut, or ended by a blank, East Asian runs
// in G0, in G1 and in G0 with ANSEL as G1 (blanks inside their characters,
// punctuation and blanks short of a character at their end), octets no set
// holds, references (to marks after blanks, ended by blanks, and without ";"
// where another ends them), blanks in runs of the symbol sets and under a
// raising designation, marks before a final blank under a set the reader
// does not know. No text holds "<" or "|", which the checks use.
class FieldMaker {
public:
    FieldMaker(uint32_t seed, const std::vector<MergedLetter>& letters) : rng_(seed), letters_(letters) {}

    MadeField Next() {
        MadeField field;
        std::string codes = "abcdefghknpvxyz";
        for (int i = static_cast<int>(codes.size()) - 1; i > 0; --i)
            std::swap(codes[static_cast<size_t>(i)], codes[static_cast<size_t>(Below(i + 1))]);
        const int n = 1 + Below(5);
        for (int k = 0; k < n; ++k) {
            MadeSubfield sub;
            sub.code = codes[static_cast<size_t>(k)];
            switch (Below(13)) {
                case 0: case 1: case 2: MarkedLetterAtEnd(sub); break;
                case 3: case 4: sub.text = EastAsianEndingInBlank(); break;
                case 5: sub.text = EastAsianRun(); break;
                case 6: sub.text = BlankBeforeAMark(); break;
                case 7: sub.text = ReferenceEndedByABlank(); break;
                case 8: sub.text = MarksBeforeAFinalBlank(); break;
                default: sub.text = Junk(); break;
            }
            if (!sub.letter && Below(3) == 0) sub.text += Blanks();
            if (Below(3) == 0) sub.text = Blanks() + sub.text;
            field.subfields.push_back(sub);
        }
        return field;
    }

private:
    // The same numbers from every standard library.
    int Below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
    char OneOf(const std::string& s) { return s[static_cast<size_t>(Below(static_cast<int>(s.size())))]; }
    // An octet of a range, never "<" or "|".
    char Octet(unsigned first, unsigned last) {
        const char c = static_cast<char>(first + static_cast<unsigned>(Below(static_cast<int>(last - first + 1))));
        return c == '<' || c == '|' ? '=' : c;
    }
    std::string Blanks() { return std::string(static_cast<size_t>(1 + Below(3)), ' '); }

    // The ANSEL combining marks.
    static const std::string& Marks() {
        static const std::string marks = [] {
            std::string s;
            for (unsigned v = 0xE0; v <= 0xFB; ++v) s += static_cast<char>(v);
            return s + "\xFE";
        }();
        return marks;
    }
    std::string SomeMarks(int most) {
        std::string s;
        for (int i = 1 + Below(most); i > 0; --i) s += OneOf(Marks());
        return s;
    }

    // A piece of basic Latin and ANSEL text; with bClosed every escape run
    // it holds returns to the basic sets and no escape is cut.
    std::string LatinToken(bool bClosed) {
        static const std::string plain = "abcdefghijklmnopqrstuvwxyzAEINOUYZ0123456789 .,;:-()[]'\"/?!*+=%#";
        static const std::string bases = "aeiouyncsAEIOUNCSZz";
        static const std::string specials =
            "\x88\x89\x8D\x8E\x90\x91\x92\x93\x94\x95\x96\xA0\xA1\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xAA\xAB\xAC\xAD\xAE"
            "\xAF\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8";
        static const std::string unknown = "\x01\x7F\x80\x87\x8F\x9F\xDE\xDF\xFC\xFD\xFF";
        static const char* const references[] = {"&#x0301;", "&#x00e9;", "&#X41;", "&#x3000;", "&#x;",
                                                 "&#x20ac",  "&#xD800;", "&#x1F;", "&#x0000005F;", "&#x5f;"};
        switch (Below(13)) {
            case 11: return ReferenceThenReference();
            case 12: return SymbolRunWithBlanks(bClosed);
            case 0: case 1: {
                std::string s;
                for (int i = 1 + Below(4); i > 0; --i) s += OneOf(plain);
                return s;
            }
            case 2: return std::string(1, OneOf("_^~"));
            case 3: return SomeMarks(3) + OneOf(bases);
            case 4: return SomeMarks(2) + " ";
            case 5: return std::string(1, OneOf(specials));
            case 6: return std::string(1, OneOf(unknown));
            case 7: return references[Below(10)];
            case 8: return bClosed || Below(2) ? EscapeRun(true) : CutEscape();
            case 9: return bClosed ? EastAsianRun(true) : EscapeRun(false);
            default: return SomeMarks(2) + OneOf(bases) + OneOf(plain);
        }
    }

    // A reference without ";" that a reference ends, in either case of x:
    // the character the second gives is no digit of the first.
    std::string ReferenceThenReference() {
        static const std::string hex = "0123456789abcdefABCDEF";
        static const char* const second[] = {"&#x42;", "&#x31;", "&#X39;", "&#x3b;", "&#x26;", "&#x0301;", "&#x20;"};
        std::string digits;
        for (int i = 1 + Below(4); i > 0; --i) digits += OneOf(hex);
        // Never a reference to "<" or "|".
        if (const unsigned long value = std::stoul(digits, nullptr, 16); value == '<' || value == '|') digits = "41";
        std::string s = (Below(4) ? "&#x" : "&#X") + digits;
        s += second[Below(static_cast<int>(std::size(second)))];
        if (Below(2)) s += OneOf(hex);
        return s;
    }

    // A run of superscripts, subscripts or Greek symbols, or one under ESC
    // "(!E", with blanks between its characters.
    std::string SymbolRunWithBlanks(bool bClosed) {
        static const char* const designations[] = {"p", "b", "g", "(!E"};
        const int which = Below(4);
        std::string s = std::string("\x1B") + designations[which];
        for (int i = 1 + Below(4); i > 0; --i) {
            s += which == 2 ? OneOf("abc") : which == 3 ? Octet(0x21, 0x7E) : OneOf("0123456789+-()");
            s += std::string(static_cast<size_t>(Below(3)), ' ');
        }
        if (bClosed || Below(2)) s += Below(2) ? "\x1Bs" : "\x1B(B";
        return s;
    }

    // An escape that a following octet may complete, or that a delimiter or
    // the text's end cuts, or one that a blank ends.
    std::string CutEscape() {
        static const char* const cut[] = {"\x1B", "\x1B(", "\x1B$", "\x1B$)", "\x1B(!", "\x1B)"};
        return cut[Below(6)] + std::string(Below(4) == 0 ? " " : "");
    }

    // A run of a single-octet set; closed, it returns to the basic sets.
    std::string EscapeRun(bool bClosed) {
        struct Run {
            const char* designation;
            unsigned first, last;
            bool g1;
        };
        static const Run runs[] = {
            {"(N", 0x21, 0x7E, false}, {"(2", 0x21, 0x7E, false}, {"(3", 0x21, 0x7E, false},
            {"(S", 0x21, 0x7E, false}, {"g", 0x61, 0x63, false},  {"b", 0x28, 0x39, false},
            {"p", 0x28, 0x39, false},  {"(!E", 0x21, 0x7E, false}, {"(Z", 0x21, 0x7E, false},
            {"(B", 0x21, 0x7E, false}, {"s", 0x21, 0x7E, false},  {")Q", 0xC0, 0xEF, true},
            {")4", 0xA1, 0xFE, true},  {")N", 0xC0, 0xFE, true},  {")!E", 0xA1, 0xFE, true},
            {")B", 0xA1, 0xFE, true},  {"(4", 0x21, 0x7E, false}, {"(E", 0x21, 0x7E, false},
            {"$A", 0x21, 0x7E, false}, {",Z", 0x21, 0x7E, false},
        };
        const Run& run = runs[Below(static_cast<int>(std::size(runs)))];
        std::string s = std::string("\x1B") + run.designation;
        for (int i = 1 + Below(5); i > 0; --i) {
            switch (Below(6)) {
                case 0: s += OneOf("_^~ "); break;
                case 1: s += OneOf(Marks()); break;
                default: s += Octet(run.first, run.last); break;
            }
        }
        if (bClosed) s += run.g1 ? (Below(2) ? "\x1B)B" : "\x1B)!E") : (Below(2) ? "\x1B(B" : "\x1Bs");
        return s;
    }

    // One East Asian character: a code of the table, the ideographic space
    // (whose last octet is 0x20), a code with a blank inside, or three
    // octets no code has ("<" and "|" made "="). In G1 the octets other than
    // blanks are raised.
    std::string EastAsianCharacter(bool bG1) {
        std::string c;
        switch (Below(5)) {
            case 0: case 1: {
                const int entry = Below(static_cast<int>(marc8::kEaccEntryCount));
                const uint32_t code = marc8::EaccTable[static_cast<size_t>(entry)].eacc;
                c = {static_cast<char>(code >> 16), static_cast<char>((code >> 8) & 0xFF),
                     static_cast<char>(code & 0xFF)};
                break;
            }
            case 2: c = "!# "; break;
            case 3: c = {Octet(0x21, 0x7E), ' ', Below(2) ? ' ' : OneOf("_^~")}; break;
            default: c = {Octet(0x21, 0x7E), Octet(0x21, 0x7E), Octet(0x21, 0x7E)}; break;
        }
        for (char& o : c) {
            if (o == '<' || o == '|') o = '=';
            if (bG1 && o != ' ') o = static_cast<char>(o | 0x80);
        }
        return c;
    }

    // An East Asian run: in G0 (ESC "$1"), in G1 (ESC "$)1", "$-1") between
    // basic Latin octets, or in G0 with ANSEL back as G1 (ESC ")B"), where a
    // character may take octets from 0x80 and octets from 0x80 alone are
    // ANSEL; blanks between characters, and basic punctuation short of a
    // character at its end. Closed, it returns to the basic sets.
    std::string EastAsianRun(bool bClosed = false) {
        std::string s;
        const int kind = Below(3);
        if (kind == 1) {
            s = Below(2) ? "\x1B$)1" : "\x1B$-1";
            for (int i = 1 + Below(3); i > 0; --i) {
                // A character, basic Latin, or an octet from 0x80 that
                // starts a character of the basic Latin octets after it.
                switch (Below(4)) {
                    case 0: s += OneOf("x_ ^"); break;
                    case 1: s += std::string(1, OneOf(Marks())) + OneOf(" _^~") + OneOf("_^~ x"); break;
                    default: s += EastAsianCharacter(true); break;
                }
            }
        } else {
            s = Below(2) ? "\x1B$1" : "\x1B$,1";
            if (kind == 2) s += "\x1B)B";
            for (int i = 1 + Below(3); i > 0; --i) {
                if (Below(4) == 0) s += ' ';
                if (kind == 2 && Below(3) == 0) {
                    if (Below(2)) s += OneOf(Marks());
                    else s += std::string("v") + OneOf(Marks() + "\xA5\xB5\xC0") + OneOf(" _");
                }
                s += EastAsianCharacter(false);
            }
            // Basic punctuation short of a character, blanks after some.
            static const char* const tails[] = {"_", "^~", ".", ":", ",", "=", ".  ", ":  ", "= ", "_  "};
            if (Below(3) == 0) s += tails[Below(static_cast<int>(std::size(tails)))];
        }
        if (bClosed) s += kind == 1 ? "\x1B)B" : "\x1B(B";
        else if (Below(4) == 0) s += kind == 1 ? "\x1B)!E" : "\x1Bs";
        return s;
    }

    // A subfield that ends inside an East Asian run in a character whose
    // last octet is a blank: the ideographic space in G0 or G1, a code with
    // blanks inside, or one of octets from 0x80 under ESC ")B".
    std::string EastAsianEndingInBlank() {
        std::string s = Below(2) ? LatinToken(true) : "";
        switch (Below(4)) {
            case 0: s += "\x1B$1" + EastAsianCharacter(false) + "!# "; break;
            case 1: s += "x\x1B$)1" + EastAsianCharacter(true) + "\xA1\xA3 "; break;
            case 2: s += "\x1B$-1\xA1\xA3 "; break;
            default: s += "\x1B$1\x1B)Bv\xEC "; break;
        }
        return s;
    }

    // Blanks, then a mark that the field reader reads after the last of
    // them: a reference to a mark, of either case, with or without ";", or
    // ANSEL marks that no letter follows; some text after it.
    std::string BlankBeforeAMark() {
        static const char* const marks[] = {"&#x0311;", "&#x0301;", "&#X0311;", "&#x311;", "&#x0311 ", "&#x0311",
                                            "&#x20dd;", "&#x05b8;", "\xE2",     "\xE2\xF0"};
        std::string s = Blanks() + marks[Below(static_cast<int>(std::size(marks)))];
        if (Below(2)) s += LatinToken(true);
        return s;
    }

    // Marks, then a blank that carries them, under a G0 set the reader does
    // not know or after an escape that a blank ends (whose blank is the
    // escape's own): marks before the escape, after it, or after an octet of
    // the set; a letter or a blank before, some blanks after.
    std::string MarksBeforeAFinalBlank() {
        static const char* const escapes[] = {"\x1B(Z", "\x1B(E", "\x1B$A", "\x1B,Z", "\x1B" "9",
                                              "\x1B( ", "\x1B$ ", "\x1B "};
        std::string s = Below(2) ? std::string(1, OneOf(" xR")) : "";
        const std::string escape = escapes[Below(static_cast<int>(std::size(escapes)))];
        switch (Below(3)) {
            case 0: s += SomeMarks(2) + escape; break;
            case 1: s += escape + SomeMarks(2); break;
            default: s += escape + Octet(0x21, 0x7E) + SomeMarks(2); break;
        }
        return s + Blanks();
    }

    // Text that ends in a reference written without ";", then blanks: the
    // first blank ends the reference, which the subfield's end would not.
    std::string ReferenceEndedByABlank() {
        static const char* const references[] = {"&#x20ac", "&#X20AC", "&#x41", "&#x3000", "&#x0311",
                                                 "&#x1F",   "&#x0",    "&#x12345"};
        std::string s = Below(2) ? LatinToken(true) : "";
        return s + references[Below(static_cast<int>(std::size(references)))] + Blanks();
    }

    std::string Junk() {
        std::string s;
        for (int i = 1 + Below(6); i > 0; --i) s += LatinToken(false);
        return s;
    }

    // Basic Latin text, a blank or a letter, a letter with one mark of its
    // own that Windows-1252 merges, then stray marks: ANSEL marks, or a
    // Greek mark in a Greek run left open or closed.
    void MarkedLetterAtEnd(MadeSubfield& sub) {
        for (int i = Below(4); i > 0; --i) sub.text += LatinToken(true);
        sub.text += OneOf(" xk");
        sub.letter = &letters_[static_cast<size_t>(Below(static_cast<int>(letters_.size())))];
        sub.text += sub.letter->Marc8;
        sub.strays = Below(4);
        for (int i = 0; i < sub.strays; ++i) {
            if (Below(4) == 0) {
                sub.text += std::string("\x1B(S") + Octet(0x21, 0x27);
                if (Below(2)) sub.text += Below(2) ? "\x1B(B" : "\x1Bs";
            } else {
                sub.text += OneOf(Marks());
            }
        }
    }

    std::mt19937 rng_;
    const std::vector<MergedLetter>& letters_;
};

// Runs check(record, field) over the random fields in each set;
// check gives "" or what went wrong. The first failures are shown.
template <class Check>
void ForEachRandomField(Check check) {
    int failures = 0;
    std::string shown;
    for (const char* set : kSets) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut(set);
        const std::vector<MergedLetter> letters = eight_bit_text::MergedLetters(record);
        ASSERT_EQ(letters.size(), 58u) << set;
        FieldMaker maker(kSeed, letters);
        for (int i = 0; i < kFieldsPerSet; ++i) {
            const MadeField field = maker.Next();
            const std::string fault = check(record, field);
            if (fault.empty()) continue;
            if (++failures <= 12) shown += std::string("\n  in ") + set + ": " + Hex(field.Text()) + "\n    " + fault;
        }
    }
    EXPECT_EQ(failures, 0) << shown;
}

// The label pair gives every text back octet for octet, and no label stands
// for an octet that the field reader reads in another set than basic Latin
// or ANSEL (inside an East Asian character, whichever of G0 and G1 holds
// the set, or in any other set's run).
TEST(EightBitTextProperties, LabelsComeBackAndStandOnlyForBasicLatinAndAnselOctets) {
    ForEachRandomField([](Utf8MarcRecordClass& record, const MadeField& field) -> std::string {
        const std::string text = field.Text();
        const std::string labelled = record.TranslateDiacriticsIntoLabels(text);
        if (record.TranslateLabelsIntoDiacritics(labelled) != text) return "does not come back: " + Hex(labelled);
        const size_t at = eight_bit_text::LabelOutsideBasicSets(record, text);
        if (at == text.size()) return "";
        const size_t subfield = text.rfind('\x1F', at);
        return "labels the last octet of " + Hex(text.substr(subfield, at + 1 - subfield));
    });
}

// A letter with one mark of its own that Windows-1252 holds merged, with
// stray marks after it at its subfield's end, shows merged with that mark in
// every flavour, followed in the flavours with bullets by one replacement for
// each stray mark; MsoftAscii2Marc of every flavour gives it back with that
// mark.
TEST(EightBitTextProperties, ALetterWithOneMarkShowsMergedWhateverStrayMarksFollow) {
    ForEachRandomField([](Utf8MarcRecordClass& record, const MadeField& field) -> std::string {
        const std::string text = field.Text();
        for (const display_flavours::DisplayFlavour& row : display_flavours::kTable) {
            const int32_t flavour = row.Number;
            const std::string shown = record.Marc2MsoftAscii(text, flavour);
            const std::vector<std::string> pieces = eight_bit_text::ShownSubfields(shown);
            const std::vector<std::string> back = eight_bit_text::ShownSubfields(record.MsoftAscii2Marc(shown));
            if (pieces.size() != field.subfields.size() + 1 || back.size() != pieces.size())
                return "flavour " + std::to_string(flavour) + " shows the delimiters otherwise: " + Hex(shown);
            for (size_t k = 0; k < field.subfields.size(); ++k) {
                const MadeSubfield& sub = field.subfields[k];
                if (!sub.letter) continue;
                const size_t replacements = row.Bullets ? static_cast<size_t>(sub.strays) : 0;
                const std::string end = sub.letter->Cp1252 + std::string(replacements, '\x95');
                if (!eight_bit_text::EndsWith(pieces[k + 1], end))
                    return "flavour " + std::to_string(flavour) + " shows $" + sub.code + " as " + Hex(pieces[k + 1]) +
                           ", not ending in " + Hex(end);
                if (!eight_bit_text::EndsWith(back[k + 1], sub.letter->Marc8))
                    return "flavour " + std::to_string(flavour) + " comes back as " + Hex(back[k + 1]) +
                           ", not ending in " + Hex(sub.letter->Marc8);
            }
        }
        return "";
    });
}

// Runs a check that gives the first octet of a text that the field reader
// reads otherwise than it should (the text's size when there is none) over
// the random fields; `what` names what such an octet starts.
void ForEachRandomFieldReadAt(size_t (*firstReadOtherwise)(Utf8MarcRecordClass&, const std::string&),
                              const std::string& what) {
    ForEachRandomField([&](Utf8MarcRecordClass& record, const MadeField& field) -> std::string {
        const std::string text = field.Text();
        const size_t at = firstReadOtherwise(record, text);
        if (at == text.size()) return "";
        return "reads the " + what + " at " + std::to_string(at) +
               " otherwise: " + Hex(eight_bit_text::ReadAsUtf8(record, text));
    });
}

// Each reference is read from the text as written: the character a
// reference gives is never read again as part of another reference, and it
// ends a reference without ";" before it.
TEST(EightBitTextProperties, EachReferenceIsReadAsWritten) {
    ForEachRandomFieldReadAt(eight_bit_text::ReferenceReadAgain, "reference");
}

// A blank read in a single-octet G0 set other than basic Latin (the
// superscripts, the subscripts, the Greek symbols, a raising designation,
// the scripts, a set the reader does not know) is the space.
TEST(EightBitTextProperties, ABlankInASingleOctetSetIsTheSpace) {
    ForEachRandomFieldReadAt(eight_bit_text::BlankReadOtherwise, "blank");
}

// The subfield trims of the split (FldAdd), the load, SfdAdd and SfdChange
// keep every octet that the field reader reads as part of a character and
// change nothing of how the rest reads: a blank they drop at a subfield's
// end is never the last octet of an East Asian character (in G0 or G1) or
// of an escape sequence, never ends a reference or carries marks, and one
// they drop at its start carries no mark, a referenced one included; a
// final blank that only completes octets that are no character goes.
TEST(EightBitTextProperties, SubfieldTrimsKeepEveryOctetOfACharacter) {
    ForEachRandomField([](Utf8MarcRecordClass& record, const MadeField& field) -> std::string {
        const std::string text = field.Text();
        // Each subfield of the current field against its given text; a
        // later subfield of blanks only is dropped.
        const auto compare = [&](Utf8MarcRecordClass& held, const char* how) -> std::string {
            for (size_t k = 0; k < field.subfields.size(); ++k) {
                const MadeSubfield& sub = field.subfields[k];
                const bool bKept = k == 0 || sub.text.find_first_not_of(' ') != std::string::npos;
                const std::string code(1, sub.code);
                if (held.SfdFindFirst(code, "") != bKept) return std::string(how) + " drops or keeps $" + code;
                if (bKept && !eight_bit_text::TrimKeepsCharacters(record, sub.text, held.SfdText()))
                    return std::string(how) + " holds $" + code + " as " + Hex(held.SfdText());
            }
            return "";
        };
        record.NewRecord("a", "m");
        record.FldAdd("500", "  ", text, false);
        if (std::string fault = compare(record, "FldAdd"); !fault.empty()) return fault;

        for (const MadeSubfield& sub : field.subfields) {
            if (sub.text.find_first_not_of(' ') == std::string::npos) continue;
            const std::string code(1, sub.code);
            record.SfdFindFirst(code, "");
            record.SfdChange(code, sub.text);
            record.SfdFindFirst(code, "");
            if (!eight_bit_text::TrimKeepsCharacters(record, sub.text, record.SfdText()))
                return "SfdChange holds $" + code + " as " + Hex(record.SfdText());
        }
        record.NewRecord("a", "m");
        record.FldAdd("500", "  ", "\x1F" "wx", false);
        for (const MadeSubfield& sub : field.subfields) {
            if (sub.text.find_first_not_of(' ') == std::string::npos) continue;
            const std::string code(1, sub.code);
            record.SfdAdd(code, sub.text);
            record.SfdFindFirst(code, "");
            if (!eight_bit_text::TrimKeepsCharacters(record, sub.text, record.SfdText()))
                return "SfdAdd holds $" + code + " as " + Hex(record.SfdText());
        }

        // The record loads a record held in its own set.
        record.CharacterSetIn(record.CharacterSetOut());
        record.MarcRecordIn(eight_bit_text::RecordWithA500(text));
        if (!record.FldFindFirst("500", "")) return "the load keeps no 500";
        return compare(record, "the load");
    });
}

// Every way of putting a subfield in a record held in "M", "O" or "V" holds
// the same text (the load, FldAdd, FldChange and the FldText let with the
// subfield last and with another after it, SfdAdd, SfdInsertAfter,
// SfdChange, the SfdText let), and so does the made field added whole;
// loaded into UTF-8, as given and as held, each mark of the subfield stands
// on the character that the field reader reads it on before any trim.
TEST(EightBitTextProperties, EveryWayOfPuttingASubfieldInHoldsTheSameText) {
    Utf8MarcRecordClass utf8;
    ForEachRandomField([&utf8](Utf8MarcRecordClass& record, const MadeField& field) -> std::string {
        std::vector<std::string> whole;
        record.NewRecord("a", "m");
        record.FldAdd("500", "  ", field.Text(), false);
        for (const MadeSubfield& sub : field.subfields)
            whole.push_back(record.SfdFindFirst(std::string(1, sub.code), "") ? record.SfdText() : "(none)");
        for (size_t k = 0; k < field.subfields.size(); ++k) {
            const MadeSubfield& sub = field.subfields[k];
            if (sub.text.find_first_not_of(' ') == std::string::npos) continue;
            const std::string code(1, sub.code);
            const std::vector<eight_bit_text::HeldSubfield> paths = eight_bit_text::HeldOnEveryPath(record, sub.text);
            const std::string other = eight_bit_text::PathHoldingOtherwise(paths);
            for (const eight_bit_text::HeldSubfield& path : paths)
                if (path.path == other)
                    return "$" + code + ": " + other + " holds " + Hex(path.text) + ", " + paths.front().path +
                           " holds " + Hex(paths.front().text);
            if (whole[k] != paths.front().text)
                return "$" + code + ": the field added whole holds " + Hex(whole[k]) + ", alone it is " +
                       Hex(paths.front().text);
            if (!eight_bit_text::MarksStayOnTheirCharactersInUtf8(record, utf8, sub.text))
                return "$" + code + ": loaded into UTF-8, a mark stands on another character than in " +
                       Hex(eight_bit_text::ReadAsUtf8(record, "\x1F" "a" + sub.text));
        }
        return "";
    });
}

}  // namespace
