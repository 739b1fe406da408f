// Translation among the 8-bit sets "M", "O" and "V" with a table of 256 cells, the walk that
// applies it to every field of the record (880 fields with escapes piece by piece), and the
// record translations from Windows-1252 text ("L") to an 8-bit set and to UTF-8.
//
// Only octets read in the Latin sets are rewritten: the walkers follow the escape sequences, and
// an octet from 0x80 read while G1 holds another set (extended Cyrillic or Arabic, EACC) is a
// letter of that set and stays. "M" and "O" to "V" turn the Greek, superscript and subscript
// runs into single octets and drop the escapes around them; runs of the scripts that "V" cannot
// hold are copied with their escapes and with the escape that leaves them.
//
// SetUpTranslation builds the table of a mode ("M2O" ... "V2O") once. The walk keeps the codes
// of the text read and of the text written; where they part (a dropped escape, a converted run)
// it writes the escape that makes the written text read as the text read. A cut escape (at the
// end, or before a delimiter, a terminator or ESC) is copied as it stands and changes no set; an
// escape that cuts one is copied as it stands too, never dropped nor turned into octets of "V",
// which would leave the cut one to take the octet after it. Octets the reader takes together
// (an East Asian code, or octets short of one, below and from 0x80 alike; a reference) go out as
// they stand, no escape written inside them; while an East Asian set is written no escape that
// ends a piece is dropped, and under an East Asian G1 set a Greek, superscript or subscript run
// stays a run. Under extended Latin as G0 ("(!E") the octets below 0x80 are read raised into
// the Latin table and moved as its octets are.
// "V" lacks the sharp s and the euro sign: "M" and "O" to "V" write them as "&#x00df;" and
// "&#x20ac;". The runs of the scripts "V" cannot hold go from "M" to "V" and back unchanged.
// An octet that reads as no character in the set left but as one in "V" (0x90, 0x92-0x96 and
// 0xA0 of "M" and "O"; an octet a Greek, superscript or subscript run does not hold) is written
// as the stand-in 0x1A, which no set reads as a character, and the field is named in the load's
// warning: read in "U" the record then shows a marker where the direct move shows one.
//
// The record walks translate each field but 005-008 that existed when they began, once, control
// fields as the moves into and out of "U" take them (move_notes.h); of 005-008 they name those
// holding octets outside ASCII, which the set moved into may read otherwise. "L" to "M"
// reads each text with MsoftAscii2Marc (880 fields piece by piece). "L" to "U" reads every field
// but 005-008 by the Windows-1252 chart (display_text::Windows1252ToUtf8; not the typing
// conventions of MsoftAscii2Marc), then deletes the 066 fields, writes leader/09 "a" and puts the
// cursor back.
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/iso2709.h"
#include "common/scope_exit.h"
#include "marc/display/display_text.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/marc_record.h"
#include "marc/record/subfield_code.h"
#include "marc8/escape_designation.h"
#include "marc8/marc8_tables.h"
#include "marc8/move_notes.h"
#include "marc8/references.h"
#include "marc8/well_formed_utf8.h"

namespace {

using marc8::kEscape;

using iso2709::kSubfieldDelimiter;

constexpr std::array<std::string_view, 6> kModes = {"M2O", "M2V", "O2M", "O2V", "V2M", "V2O"};

unsigned OctetAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }

std::string Octet(unsigned v) { return std::string(1, static_cast<char>(v)); }

// Whether 0x20 reads as the blank under a G0 code: in every single-octet set.
bool ReadsBlank(const std::string& sCode0) {
    const auto designation = marc8::FindDesignation(sCode0);
    return designation && designation->set != marc8::Marc8Set::Eacc &&
           marc8::SetTableOf(designation->set)[marc8::ShiftedOctet(designation->shift, 0x20)] == 0x20;
}

// ESC, the set letter, the character, ESC "s".
std::string EscapeRun(char set, char c) { return std::string{kEscape, set, c, kEscape, 's'}; }

// A table of 256 cells, made whole, put in place under its mode's name: the name is made first
// and the two are swapped in, so the name never stands over another table.
void PutTranslationTable(Utf8MarcRecordState& m, std::string_view sMode, std::vector<TranslationCell>& table) {
    std::string sName(sMode);
    m.TranslationTable.swap(table);
    m.TranslationTableTop = 255;
    m.TranslationTableName.swap(sName);
}

}  // namespace

// ---------------------------------------------------------------- tables

void Utf8MarcRecordClass::SetUpTranslation(int32_t& Translation) {
    if (Translation < 0 || Translation > 5) return;
    const std::string sMode(kModes[static_cast<size_t>(Translation)]);
    if (m.TranslationTableName == sMode) return;

    // Made aside and put in place whole, the name last (PutTranslationTable).
    std::vector<TranslationCell> table(256);
    auto row = [&table](unsigned octet, const std::string& sReplacement) {
        table[octet] = TranslationCell{true, sReplacement};
    };
    // The symbols of 0xC0 and 0xC2-0xC6 in "M" and "O" and their octets in "V".
    constexpr unsigned kSymbolsV[] = {0x90, 0, 0x92, 0x93, 0x94, 0x95, 0x96};
    if (sMode == "M2V" || sMode == "O2V") {
        for (unsigned n = 0; n < 7; ++n)
            if (kSymbolsV[n] != 0) row(0xC0 + n, Octet(kSymbolsV[n]));
        // "M" and "O" both read 0xBE and 0xC1 as the script small l, which "V" holds at 0xA0.
        row(0xBE, Octet(0xA0));
        row(0xC1, Octet(0xA0));
        // "V" holds superscripts where MARC-8 has the sharp s and the euro sign: they become
        // references, which read back as the same characters.
        row(0xC7, "&#x00df;");
        row(0xC8, "&#x20ac;");
        // An octet "M" and "O" read as no character would read as one in "V" (0x93 as the
        // copyright sign): it becomes the stand-in, which "V" reads as no character either.
        const marc8::SetTable& fromSet = marc8::SetTableOf(marc8::Marc8Set::Latin, false);
        const marc8::SetTable& setV = marc8::SetTableOf(marc8::Marc8Set::Latin, true);
        for (unsigned octet = 0x80; octet <= 0xFF; ++octet)
            if (fromSet[octet] == 0 && setV[octet] != 0) row(octet, std::string(1, subfield_code::kEightBitStandIn));
    } else if (sMode == "M2O") {
        row(0xC1, m.TranslationLScriptO);
    } else if (sMode == "O2M") {
        // The script small l of "M" itself, whatever set the record is going to.
        row(0xBE, m.TranslationLScriptM);
    } else {  // "V2M", "V2O"
        row(0x90, m.TranslationDegree);
        row(0x92, m.TranslationPressing);
        row(0x93, m.TranslationCopyright);
        row(0x94, m.TranslationSharp);
        row(0x95, m.TranslationQuestionInverted);
        row(0x96, m.TranslationExclamationInverted);
        row(0xA0, sMode == "V2M" ? m.TranslationLScriptM : m.TranslationLScriptO);
        constexpr std::string_view kGreek = "abc", kDigits = "0123456789+-()";
        for (size_t n = 0; n < kGreek.size(); ++n) row(OctetAt(m.GreekCodesV, n), EscapeRun('g', kGreek[n]));
        for (size_t n = 0; n < kDigits.size(); ++n) {
            row(OctetAt(m.SuperscriptCodesV, n), EscapeRun('p', kDigits[n]));
            row(OctetAt(m.SubscriptCodesV, n), EscapeRun('b', kDigits[n]));
        }
    }
    PutTranslationTable(m, sMode, table);
}

// ---------------------------------------------------------------- one text

void Utf8MarcRecordClass::ApplyTranslation(std::string& sText, bool& bChanged) {
    const std::string& sMode = m.TranslationTableName;
    if (sMode.empty() || m.TranslationTable.size() < 256) return;
    if (sMode == "L2M") {
        const std::string sResult = MsoftAscii2Marc(sText);
        if (sResult != sText) {
            sText = sResult;
            bChanged = true;
        }
        return;
    }
    TranslateFollowingEscapes(sText, bChanged, false);
}

void Utf8MarcRecordClass::TranslateFollowingEscapes(std::string& sText, bool& bChanged, bool bKeepEscapes) {
    // Two sets of codes are kept as the field reader keeps them: those of the text read and those
    // of the text written. They part where an escape is dropped or a run becomes octets of "V";
    // before an octet is written, the written text is brought to codes that read it as the text
    // read does (ESC and the designation of the code that differs).
    const bool bRunsToV = !bKeepEscapes && (m.TranslationTableName == "M2V" || m.TranslationTableName == "O2V");
    // The sets of the mode ("M2V": "M" and "V").
    const bool bSetPair = m.TranslationTableName.size() == 3 && m.TranslationTableName[0] != 'L';
    const char cFrom = bSetPair ? m.TranslationTableName[0] : '\0';
    const char cTo = m.TranslationTableName.size() == 3 ? m.TranslationTableName[2] : '\0';
    std::string in0 = "s", in1 = "s";
    std::string out0 = "s", out1 = "s";
    std::string sOut;
    sOut.reserve(sText.size() + 8);
    auto writeEscape = [&](std::string_view d) {
        sOut += kEscape;
        sOut += d;
        marc8::FollowEscape(d, out0, out1);
    };
    auto syncG0 = [&](const std::string& target) {
        if (out0 != target) writeEscape(target);
    };
    auto syncG1 = [&](const std::string& target) {
        if (out1 == target || (marc8::IsLatinCodeG1(out1) && marc8::IsLatinCodeG1(target))) return;
        writeEscape(marc8::IsLatinCodeG1(target) ? std::string_view(")!E") : std::string_view(target));
    };
    // Octets of the Latin G1 set; they go out under a Latin G1 set, which for the octets of a
    // converted run may come with basic Latin in G0.
    auto toLatinG1 = [&](bool bMayLeaveG0) {
        if (marc8::IsLatinCodeG1(out1)) return;
        writeEscape(bMayLeaveG0 && out0 != "s" ? std::string_view("s") : std::string_view(")!E"));
    };

    // Octets that read as no character and would read as one in the set written go out as the
    // stand-in, in basic Latin (no wide set takes it as part of a character); the move names them.
    bool bStandInNoted = false;
    auto writeStandIn = [&] {
        syncG0("s");
        sOut += subfield_code::kEightBitStandIn;
        if (!bStandInNoted) move_notes::NoteField(m, move_notes::Note::TextStandIn, CurrentTag());
        bStandInNoted = true;
    };
    // The replacement of an octet read in the Latin sets whose cell is changed.
    auto writeCell = [&](const TranslationCell& cell) {
        const std::string& rep = cell.Replacement;
        if (!rep.empty() && rep[0] == kEscape) {
            // A Greek, superscript or subscript run, which returns to the G0 set in force.
            writeEscape(std::string_view(rep).substr(1, 1));
            sOut += rep[2];
            writeEscape(in0);
        } else if (rep.size() == 1 && rep[0] == subfield_code::kEightBitStandIn) {
            writeStandIn();
        } else if (!rep.empty() && static_cast<unsigned char>(rep[0]) < 0x80) {
            // A reference, basic Latin text.
            syncG0("s");
            sOut += rep;
        } else {
            toLatinG1(false);
            sOut += rep;
        }
        bChanged = true;
    };
    // An octet from 0x80 read in the G1 set in force, as that set reads it.
    auto writeG1 = [&](unsigned v) {
        const TranslationCell& cell = m.TranslationTable[v];
        if (!marc8::IsLatinCodeG1(in1) || !cell.Changed) {
            syncG1(in1);
            sOut += static_cast<char>(v);
            return;
        }
        writeCell(cell);
    };
    // Where the reader takes several octets together the walk asks it what it takes: under an
    // East Asian set three for a code (or fewer short of one at a piece's end), octets below and
    // from 0x80 alike, in step from the piece's start; under extended Latin as G0 ("(!E"), which
    // reads an octet below 0x80 (but the blank) raised by 0x80 in the Latin table, a reference.
    // Such a unit goes out as it stands, under the codes it is read in, and no escape the walk
    // writes falls inside it; a raised octet is moved as the Latin octet it reads as. An escape
    // that ends a piece while an East Asian set is written is never dropped, for the octets
    // after it would join the codes before it, and a Greek, superscript or subscript run under
    // an East Asian G1 set stays a run. The reader is asked for the text of a subfield (which
    // starts in the basic sets) when one of these sets is designated in it; the pieces read
    // under them are walked apart (walkPieceAsRead), the other octets one by one.
    const auto wideCode = [](const std::string& code) {
        return marc8::SameCode(code, "$1") || marc8::SameCode(code, "$)1");
    };
    std::vector<marc8::ReadUnit> units;
    size_t segment = 0;   // where the text of the subfield walked starts
    bool bUnits = false;  // the units of that subfield are read
    size_t u = 0;
    const std::string_view text(sText);
    // The octets from i to the next escape or delimiter, read under the codes in force; where
    // they end. (The main walk's position is not captured: it stays in a register.)
    auto walkPieceAsRead = [&](size_t i) {
        if (!bUnits) {
            const size_t end = std::min(text.find(kSubfieldDelimiter, segment), text.size());
            ReadMarc8Units(text.substr(segment, end - segment), units);
            bUnits = true;
            u = 0;
        }
        const bool bRaisedLatin = marc8::SameCode(in0, "(!E");
        while (i < text.size() && text[i] != kEscape && text[i] != kSubfieldDelimiter) {
            const unsigned v = OctetAt(text, i);
            while (u < units.size() && segment + units[u].at < i) ++u;
            if (u < units.size() && segment + units[u].at == i && units[u].size > 1) {
                // Read in the set of its first octet's half.
                if (v < 0x80) syncG0(in0);
                else syncG1(in1);
                sOut += text.substr(i, units[u].size);
                i += units[u].size;
                continue;
            }
            const TranslationCell& raised = m.TranslationTable[v | 0x80];
            if (v >= 0x80) {
                writeG1(v);
            } else if (bRaisedLatin && raised.Changed && v != 0x20 &&
                       v != static_cast<unsigned char>(iso2709::kFieldTerminator) &&
                       v != static_cast<unsigned char>(iso2709::kRecordTerminator)) {
                writeCell(raised);
            } else {
                syncG0(in0);
                sOut += static_cast<char>(v);
            }
            ++i;
        }
        return i;
    };
    // The codes in force read pieces apart.
    auto readApart = [&] { return wideCode(in0) || wideCode(in1) || marc8::SameCode(in0, "(!E"); };

    // The escape just copied was cut by the ESC at i.
    bool bCutByEscape = false;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned v = OctetAt(text, i);
        if (v == static_cast<unsigned char>(kSubfieldDelimiter)) {
            // Every subfield starts in the basic sets; its code is the octet after the delimiter,
            // whatever it is, moved alone (subfield_code.h).
            sOut += kSubfieldDelimiter;
            in0 = in1 = out0 = out1 = "s";
            ++i;
            if (i < text.size() && cFrom != 0) {
                const char cCode = subfield_code::EightBitCodeMoved(text[i], cFrom, cTo);
                sOut += cCode;
                if (cCode != text[i]) {
                    bChanged = true;
                    if (cCode == subfield_code::kEightBitStandIn) NoteCodeStandIn(CurrentTag());
                }
                ++i;
            }
            segment = i;
            bUnits = false;
            continue;
        }
        if (v != static_cast<unsigned char>(kEscape)) {
            if (v < 0x80) {
                syncG0(in0);
                sOut += static_cast<char>(v);
            } else {
                writeG1(v);
            }
            ++i;
            continue;
        }

        const marc8::EscapeSequence esc = marc8::ReadEscape(text, i);
        const size_t next = i + esc.Length();
        if (!esc.complete) {
            // A cut escape (at the end, or before a delimiter, a terminator or ESC) stays as it
            // stands and changes no set; the octet that cut it is read next.
            sOut += text.substr(i, esc.Length());
            i = next;
            bCutByEscape = i < text.size() && text[i] == kEscape;
            if (readApart()) i = walkPieceAsRead(i);
            continue;
        }
        const std::string_view d = esc.designation;
        marc8::FollowEscape(d, in0, in1);
        const bool bWideWritten = wideCode(out0) || wideCode(out1);
        // An escape that cut the one before it stays where it is, as it is.
        const bool bCutOne = std::exchange(bCutByEscape, false);
        const bool bMayGo = bRunsToV && !bCutOne;

        if (bMayGo && !wideCode(in1) && (d == "g" || d == "b" || d == "p")) {
            // The run up to the next escape, or to the first delimiter before it, becomes the
            // octets of "V"; its escape goes, its blanks stay blanks (in basic Latin where the G0
            // set written might read 0x20 otherwise), its references stay, its octets from 0x80
            // are read in the G1 set as anywhere, and its other octets, which the run's set reads
            // as no character, become the stand-in.
            if (bWideWritten) writeEscape("s");
            const std::string_view list = d == "g" ? std::string_view("abc") : std::string_view("0123456789+-()");
            const std::string& codes = d == "g" ? m.GreekCodesV : d == "b" ? m.SubscriptCodesV : m.SuperscriptCodesV;
            size_t end = text.find(kEscape, next);
            if (end == std::string_view::npos) end = text.size();
            const size_t delimiter = text.substr(0, end).find(kSubfieldDelimiter, next);
            if (delimiter != std::string_view::npos) end = delimiter;
            for (size_t q = next; q < end; ++q) {
                if (text[q] == ' ') {
                    if (!ReadsBlank(out0)) writeEscape("s");
                    sOut += ' ';
                    continue;
                }
                const size_t at = list.find(text[q]);
                if (at != std::string_view::npos && at < codes.size()) {
                    toLatinG1(true);
                    sOut += codes[at];
                } else if (const size_t n = marc8::ReferenceLengthAt(text.substr(0, end), q); n > 0) {
                    // A reference the reader reads as its character in any set goes on in basic
                    // Latin.
                    syncG0("s");
                    sOut += text.substr(q, n);
                    q += n - 1;
                } else if (OctetAt(text, q) >= 0x80) {
                    writeG1(OctetAt(text, q));
                } else {
                    writeStandIn();
                }
            }
            bChanged = true;
            i = end;
            continue;
        }
        // Back to basic Latin: in "V" text only where the text written is in another G0 set.
        if (!(bMayGo && marc8::IsLatinG0(d) && out0 == "s" && !bWideWritten)) {
            sOut += text.substr(i, esc.Length());
            marc8::FollowEscape(d, out0, out1);
        }
        i = next;
        if (readApart()) i = walkPieceAsRead(i);
    }
    if (sOut != sText) sText = std::move(sOut);
}

void Utf8MarcRecordClass::Translate880FieldTranslateThePiece(std::string& sPiece, bool& bChanged) {
    ApplyTranslation(sPiece, bChanged);
}

void Utf8MarcRecordClass::Translate880FieldText(std::string& sText, bool& bChanged) {
    const size_t first = sText.find(kEscape);
    if (first == std::string::npos) {
        ApplyTranslation(sText, bChanged);
        return;
    }
    std::string sResult = sText;
    if (m.TranslationTableName != "L2M") {
        // The escapes stay; the octets read in the Latin sets are translated where they stand.
        TranslateFollowingEscapes(sResult, bChanged, true);
    } else {
        // Windows-1252 text piece by piece: the pieces after a Latin designation.
        const std::string_view text(sText);
        std::string sPiece(text.substr(0, first));
        Translate880FieldTranslateThePiece(sPiece, bChanged);
        sResult = sPiece;
        bool bG1Latin = true;
        bool bLatin = true;
        size_t i = first;
        while (i < text.size()) {
            const marc8::EscapeSequence esc = marc8::ReadEscape(text, i);
            const std::string_view d = esc.designation;
            // A cut escape changes no set: its piece is read as the piece before it.
            if (esc.complete) {
                if (marc8::IsLatinG1(d)) bG1Latin = true;
                else if (marc8::DesignatesG1(d)) bG1Latin = false;
                bLatin = d == "p" || d == "s" || d == "g" || d == "b" || marc8::IsLatinG0(d) || marc8::IsLatinG1(d);
            }
            const size_t start = i + esc.Length();
            size_t end = text.find(kEscape, start);
            if (end == std::string_view::npos) end = text.size();
            sPiece.assign(text.substr(start, end - start));
            if (bLatin && bG1Latin) Translate880FieldTranslateThePiece(sPiece, bChanged);
            sResult += text.substr(i, esc.Length());
            sResult += sPiece;
            i = end;
        }
    }
    if (sResult != sText) {
        sText = std::move(sResult);
        bChanged = true;
    }
}

void Utf8MarcRecordClass::ReplaceAllOccurrences(std::string& sText, const std::string& sFind,
                                                const std::string& sReplacement, bool& bChanged) {
    // Searching again from the start would never end when the replacement
    // brings the search text back.
    if (sFind.empty() || sReplacement.find(sFind) != std::string::npos) return;
    for (size_t at = sText.find(sFind); at != std::string::npos; at = sText.find(sFind)) {
        sText.replace(at, sFind.size(), sReplacement);
        bChanged = true;
    }
}

// ---------------------------------------------------------------- the record

namespace {

// The code octet of 8-bit set cTo ('M', 'O' or 'V') for a code octet of Windows-1252 text: the
// octet the set's basic sets read as its character, else the stand-in; the octets below 0x80 stay.
char EightBitCodeOfWindows1252(char cCode, char cTo) {
    const auto octet = static_cast<unsigned char>(cCode);
    if (octet < 0x80) return cCode;
    const char32_t cp = display_text::Windows1252CodePoint(octet);
    if (cp == 0) return subfield_code::kEightBitStandIn;
    char utf8[4];
    return subfield_code::EightBitCodeOfUtf8(std::string_view(utf8, marc8::EncodeUtf8(cp, utf8)), cTo);
}

}  // namespace

void Utf8MarcRecordClass::TranslateCurrentField() {
    // An 880 without escapes goes through the table whole all the same.
    bool bChanged = false;
    std::string sText = FldText();
    // Out of Windows-1252 a code is one character, moved alone: the codes from 0x80 are set apart
    // while the text is translated (subfield_code::SetMarc8CodesApart), then written back moved.
    std::string sCodes;
    if (m.TranslationTableName == "L2M") {
        static constexpr auto kAllPlain = [] {
            std::array<bool, 128> plain{};
            plain.fill(true);
            return plain;
        }();
        subfield_code::SetMarc8CodesApart(sText, kAllPlain, sCodes);
    }
    if (FldTag() == "880") Translate880FieldText(sText, bChanged);
    else ApplyTranslation(sText, bChanged);
    if (!sCodes.empty()) {
        const char cTo = m.CharacterSetOut.empty() ? 'M' : m.CharacterSetOut[0];
        for (size_t k = 2; k < sCodes.size(); k += 3) {
            const char cCode = EightBitCodeOfWindows1252(sCodes[k], cTo);
            if (cCode == sCodes[k]) continue;
            sCodes[k] = cCode;
            bChanged = true;
            if (cCode == subfield_code::kEightBitStandIn) NoteCodeStandIn(CurrentTag());
        }
        subfield_code::RestoreMarc8Codes(sCodes, sText);
    }
    if (bChanged) {
        FldReplace(FldTag(), FldInd(), sText);
        m.MarcRecordTranslated = true;
    }
}

void Utf8MarcRecordClass::TranslateRecordFields() {
    FldMoveTop();
    const int16_t iExisting = m.FldCount;
    while (FldMoveNext(true)) {
        const int16_t iField = m.FldPointer;
        if (iField >= iExisting || FldDeleted()) continue;
        if (move_notes::LeftByMoves(FldTag())) {
            move_notes::NoteLeftField(m, FldTag(), FldText());
            continue;
        }
        TranslateCurrentField();
        FldPointer(iField);
    }
}

namespace {
int32_t ModeNumber(std::string_view sMode) {
    for (size_t n = 0; n < kModes.size(); ++n)
        if (kModes[n] == sMode) return static_cast<int32_t>(n);
    return -1;
}
}  // namespace

#define EXITDESK_RECORD_TRANSLATION(FROM_TO)                 \
    void Utf8MarcRecordClass::TranslateRecord##FROM_TO() {   \
        int32_t iMode = ModeNumber(#FROM_TO);                \
        SetUpTranslation(iMode);                             \
        TranslateRecordFields();                             \
    }
EXITDESK_RECORD_TRANSLATION(M2O)
EXITDESK_RECORD_TRANSLATION(M2V)
EXITDESK_RECORD_TRANSLATION(O2M)
EXITDESK_RECORD_TRANSLATION(O2V)
EXITDESK_RECORD_TRANSLATION(V2M)
EXITDESK_RECORD_TRANSLATION(V2O)
#undef EXITDESK_RECORD_TRANSLATION

void Utf8MarcRecordClass::TranslateRecordL2M() {
    if (m.TranslationTableName != "L2M") {
        std::vector<TranslationCell> table(256);
        PutTranslationTable(m, "L2M", table);
    }
    TranslateRecordFields();
}

void Utf8MarcRecordClass::TranslateRecordL2U() {
    // The record's text is read by the Windows-1252 chart: every character
    // stays itself (not the typing conventions of MsoftAscii2Marc, which
    // hold a sharp s as a Greek beta).
    const bool bWasUtf8 = m.RecordIsUtf8;
    const ScopeExit restore([this, bWasUtf8] { m.RecordIsUtf8 = bWasUtf8; });
    // The field cursor comes back on every way out, while the text still
    // reads as UTF-8 (the guards end in reverse order).
    const CursorGuard cursor(*this, CursorGuard::Scope::Field);
    m.RecordIsUtf8 = true;

    // Each field that existed when the walk began is read once: a rewrite that
    // stores a field anew must not have its UTF-8 read as Windows-1252 again.
    FldMoveTop();
    const int16_t iExisting = m.FldCount;
    while (FldMoveNext(true)) {
        const int16_t iField = m.FldPointer;
        std::string sTag, sIndicators, sField;
        FldLoadInfo(sTag, sIndicators, sField);
        if (iField >= iExisting || move_notes::LeftByMoves(sTag)) continue;
        const std::string sNew = display_text::Windows1252ToUtf8(sField);
        if (sNew != sField) {
            FldReplace(sTag, sIndicators, sNew);
            m.MarcRecordTranslated = true;
        }
        FldPointer(iField);
    }
    while (FldFindFirst("066", "")) FldDelete();
    if (m.Leader.size() >= 10) m.Leader[9] = 'a';
}

// ---------------------------------------------------------------- walks that nothing calls

void Utf8MarcRecordClass::TranslateEscapedFields() {
    FldMoveTop();
    while (FldMoveNext(true)) {
        if (FldIsControl() || FldText().find(kEscape) == std::string::npos) continue;
        const int16_t iField = m.FldPointer;
        TranslateCurrentField();
        FldPointer(iField);
    }
}

void Utf8MarcRecordClass::TranslateFieldsByLinks() {
    // Along the stored links, deleted entries included, each entry at most once.
    const int16_t iExisting = m.FldCount;
    int16_t iField = m.FldFirst;
    for (int16_t iSteps = 0; iField >= 0 && iField < iExisting && iSteps < iExisting; ++iSteps) {
        try {
            FldPointer(iField);
            if (!FldIsControl()) TranslateCurrentField();
        } catch (const std::exception&) {
            // A field that cannot be rewritten is left as it was; the walk goes on.
        }
        if (iField >= static_cast<int16_t>(m.Fields.size())) break;
        iField = m.Fields[static_cast<size_t>(iField)].NextField;
    }
    FldPointer(-1);
}
