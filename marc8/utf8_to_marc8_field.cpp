// UTF-8 to MARC-8 of fields and records: the subfield writer (escape sequences at every change of
// code table, marks before their base character, numeric references for what MARC-8 lacks), the
// joining of digits and punctuation into the script runs of 880 fields, the script codes of $6
// and 066, and the whole-record walk.
//
// The writer walks each subfield forward once and appends, producing in linear time the octets
// that a walk from the end of the subfield, prepending, would give.
//
// Each base character collects the marks and references that follow it; the cluster is written
// as its marks (ascending class, one class in text order, each in its own set, as yaz writes
// them), the escape of the base's table when it changes, the base, then the references. Mark or
// base is decided by the general category of current Unicode data (combining_mark_ranges.cpp);
// Utf8CharCategory keeps its Unicode 3.0 table. A character MARC-8 lacks is a base of its own,
// its reference taking the marks that follow it; a mark it lacks follows its base as a
// reference, and so does a held mark after a referenced mark of its class or of class 0, so that
// marks of one class read back in their order. Only where a reference would be written, a
// character MARC-8 holds decomposed is written as its canonical decomposition (not the CJK
// compatibility ideographs, whose reference keeps their identity), and a mark that composes with
// the base before it into a character MARC-8 holds makes that base the composite
// (canonical_forms.cpp). Every piece starts in the basic set; the delimiter and code are copied;
// empty subfields stay. Malformed UTF-8 (no overlongs, no surrogates) gives "&#xfffd;" per octet;
// ESC and the other controls are written as references; both set bError.
//
// In 880 fields digits and punctuation join a Hebrew, Cyrillic or Arabic run only where every
// octet means the same in the script set. The record walk takes every field but 005-008, control
// fields as the move into "U" takes them, so that their text comes back in the 8-bit set; of
// 005-008 it names those holding octets outside ASCII. It writes back the changed fields (a field
// whose octets stay the same only takes its changed mark), rebuilds 066 and blanks leader/09.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chars/utf8_char.h"
#include "common/iso2709.h"
#include "common/runtime.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/marc_record.h"
#include "marc/record/subfield_code.h"
#include "marc8/canonical_forms.h"
#include "marc8/combining_mark_ranges.h"
#include "marc8/escape_designation.h"
#include "marc8/marc8_tables.h"
#include "marc8/move_notes.h"
#include "marc8/well_formed_utf8.h"
#include "normalize/latin_letters.h"
#include "platform/events.h"

namespace {

using iso2709::kSubfieldDelimiter;
constexpr char kEsc = marc8::kEscape;

unsigned char OctetAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

void AppendHex4(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// "&#x" and the lower-case hex of the character, four digits, or the two UTF-16 code units run
// together beyond U+FFFF, and ";".
void AppendReference(std::string& out, char32_t cp) {
    out += "&#x";
    if (cp > 0xFFFF) {
        const char32_t v = cp - 0x10000;
        AppendHex4(out, static_cast<unsigned>(0xD800 + (v >> 10)));
        AppendHex4(out, static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
    } else {
        AppendHex4(out, static_cast<unsigned>(cp));
    }
    out += ';';
}

// ASCII that MARC-8 holds as itself in table "1", unchanged. ESC is not among them: written as
// itself it would start an escape sequence.
bool PlainAscii(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || c == iso2709::kRecordTerminator || c == iso2709::kFieldTerminator || c == iso2709::kSubfieldDelimiter; }

// The G1 sets that a run designates away from extended Latin: the companions G1 of other sets, by
// table code (asked at every switch and at the end of every piece).
const std::array<bool, 256> kExtendedG1 = [] {
    std::array<bool, 256> extended{};
    for (const marc8::SetRow& row : marc8::SetRows())
        extended[static_cast<unsigned char>(row.tableCode)] = marc8::SetWithCompanionG1(row.set) != nullptr;
    return extended;
}();
bool ExtendedG1(char code) { return kExtendedG1[static_cast<unsigned char>(code)]; }

// Whether the text switches to a set that takes basic Latin runs in: ESC and its designation.
bool SwitchesToJoiningSet(std::string_view text) {
    const auto rows = marc8::SetRows();
    for (std::size_t at = text.find(kEsc); at != std::string_view::npos; at = text.find(kEsc, at + 1)) {
        const std::string_view after = text.substr(at + 1);
        if (std::any_of(rows.begin(), rows.end(), [after](const marc8::SetRow& row) {
                return row.latinRuns != marc8::LatinRuns::Apart && after.starts_with(row.designation);
            }))
            return true;
    }
    return false;
}

// How the runs of the set of designation d take basic Latin runs between them.
marc8::LatinRuns LatinRunsOf(std::string_view d) {
    const marc8::SetRow* row = marc8::RowOfDesignation(d);
    return row ? row->latinRuns : marc8::LatinRuns::Apart;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Whether every octet of the text means the same character in the script set of designation d
// as in the basic set (Hebrew 0x22 is gershayim, basic Arabic 0x2C the Arabic comma ...).
bool SameInScriptSet(std::string_view d, std::string_view text) {
    const auto designation = marc8::FindDesignation(d);
    if (!designation) return false;
    const marc8::SetTable& table = marc8::SetTableOf(designation->set);
    return std::all_of(text.begin(), text.end(), [&table](char c) {
        const auto octet = static_cast<unsigned char>(c);
        return table[octet] == octet;
    });
}

// Whether the designation of the set is its script code in 066 and $6: of every set but Latin
// that the writer designates as G0 by an intermediate. The one-octet escapes go with Latin, and a
// companion G1 set with its G0 set, whose code names the script.
bool NamesScript(const marc8::SetRow& row) {
    return row.set != marc8::Marc8Set::Latin && row.designation.size() > 1 &&
           (row.designation[0] == '(' || row.designation[0] == '$');
}

// The field's text with the precomposed Latin letters of its texts decomposed into sOut (false
// where the field has none); each code after a delimiter stays as it is.
bool DecomposeTexts(const std::string& sText, std::string& sOut) {
    // (Precomposed letters and codes from 0x80 are rare: one pass over the whole field serves
    // every field without both.)
    if (!latin_letters::Decompose(sText, sOut)) return false;
    bool bWideCode = false;
    for (std::size_t at = sText.find(kSubfieldDelimiter); at != std::string::npos && at + 1 < sText.size();
         at = sText.find(kSubfieldDelimiter, at + 2)) {
        if (OctetAt(sText, at + 1) >= 0x80) {
            bWideCode = true;
            break;
        }
    }
    if (!bWideCode) return true;
    // Again text by text, each code left as it is.
    std::string sPart;
    std::string sWhole;
    std::size_t at = 0;
    while (at < sText.size()) {
        std::size_t textAt = at;
        if (sText[at] == kSubfieldDelimiter) textAt = at + 1 + subfield_code::LengthAt(sText, at + 1, true);
        textAt = std::min(textAt, sText.size());
        const std::size_t next = textAt >= sText.size() ? std::string::npos : sText.find(kSubfieldDelimiter, textAt);
        const std::size_t end = next == std::string::npos ? sText.size() : next;
        sWhole.append(sText, at, textAt - at);
        const std::string_view text = std::string_view(sText).substr(textAt, end - textAt);
        if (latin_letters::Decompose(text, sPart)) {
            sWhole += sPart;
        } else {
            sWhole.append(text);
        }
        at = end;
    }
    sOut = std::move(sWhole);
    return true;
}

// One run of a translated piece: its designation (the octets after ESC) and its text.
struct EscapeRun {
    std::string_view designation;
    std::string_view text;
};

}  // namespace

// ---------------------------------------------------------------- the subfield writer

namespace {

// One combining mark of a cluster: its octet, the table that holds it, its combining class and
// its code point.
struct PendingMark {
    char cOctet;
    char cTable;
    int iClass;
    char32_t cp;
};

// What the writer has read of one base character and what follows it up to the next base: the
// marks (in text order) go before it, the references after it.
struct PendingCluster {
    bool bHasBase = false;
    std::string sBase;
    char cTable = '1';
    char32_t cpBase = 0;
    bool bBaseReferenced = false;
    bool bReplacementAfterBase = false;  // a malformed octet stands between the base and what follows
    std::vector<PendingMark> marks;
    std::string sReferences;  // basic-Latin text
    // The combining classes of the marks written as references, in text order.
    std::vector<int> referencedClasses;
    void Clear() {
        bHasBase = false;
        sBase.clear();
        cTable = '1';
        bBaseReferenced = false;
        bReplacementAfterBase = false;
        marks.clear();
        sReferences.clear();
        referencedClasses.clear();
    }
    // Whether a mark of class iClass must follow the marks written as references: one of its own
    // class, or one of class 0, came before it, and the reader puts the marks before the letter
    // ahead of every reference.
    bool FollowsReferencedMark(int iClass) const {
        return std::any_of(referencedClasses.begin(), referencedClasses.end(),
                           [iClass](int c) { return c == iClass || c == 0; });
    }
    // Whether a mark of class iClass reaches the base as composition does: no mark before it is
    // of its class or of class 0 (marks of other classes it passes).
    bool MarkReachesBase(int iClass) const {
        return !FollowsReferencedMark(iClass) &&
               std::none_of(marks.begin(), marks.end(), [iClass](const PendingMark& mark) {
                   const int c = marc8::CanonicalCombiningClass(mark.cp);
                   return c == iClass || c == 0;
               });
    }
};

// The class of a one-octet result that is a combining mark: of the basic table, the marks of the
// list of classes (the octet and its three digits; extended Cyrillic and Arabic letters share the
// octets 0xE0 and up, so only results of the basic table are ANSEL marks); of the other tables,
// the set's own marks. -1 for a base character.
int MarkClassOf(std::string_view sClassList, char cTable, const std::string& sMarc8) {
    if (sMarc8.size() != 1) return -1;
    const auto octet = static_cast<unsigned char>(sMarc8[0]);
    const marc8::SetRow* row = marc8::RowOfTableCode(cTable);
    if (row == nullptr) return -1;
    if (row->set == marc8::Marc8Set::Latin) {
        const std::size_t at = octet < 0x80 ? std::string_view::npos : sClassList.find(sMarc8[0]);
        if (at == std::string_view::npos) return -1;
        return static_cast<int>(rt::Digits(sClassList.substr(at + 1, 3), rt::DigitSkip::Nothing));
    }
    return row->MarkClass(octet);
}

}  // namespace

void Utf8MarcRecordClass::TranslateUtf82MarcPiece(std::string sTag, std::string sPiece, std::string& sResult,
                                                  bool& bChanged, bool& bError,
                                                  std::string& sMarc8CharacterSetCodes, std::string& sCodeList) {
    const bool b880 = sTag == "880";
    Utf8CharClass& chars = *m.MyUtf8Char;
    std::string out;
    out.reserve(sPiece.size() + 16);

    // The delimiter and its code, one octet of the set's basic sets (or the stand-in), never a base
    // character; the code is the whole character after the delimiter, as the split reads it.
    std::size_t i = 0;
    if (!sPiece.empty() && sPiece[0] == kSubfieldDelimiter) {
        // (A printable ASCII code, the usual one, is itself in every set.)
        const unsigned char lead = sPiece.size() > 1 ? OctetAt(sPiece, 1) : 0;
        if (lead >= 0x20 && lead < 0x7F) {
            out.append(sPiece, 0, 2);
            i = 2;
        } else {
            i = 1 + subfield_code::LengthAt(sPiece, 1, true);
            out += kSubfieldDelimiter;
            if (i > 1) {
                const char cCode = subfield_code::EightBitCodeOfUtf8(std::string_view(sPiece).substr(1, i - 1),
                                                                     m.CharacterSetOut.empty() ? 'M' : m.CharacterSetOut[0]);
                out += cCode;
                if (i != 2 || cCode != sPiece[1]) {
                    bChanged = true;
                    if (cCode == subfield_code::kEightBitStandIn) NoteCodeStandIn(sTag);
                }
            }
        }
    }

    // Every piece starts in the basic set; a switch writes ESC and the designation, and leaving
    // an extended G1 set designates extended Latin back into G1.
    char cInForce = '1';
    auto switchTo = [&](char cTable) {
        if (cTable == cInForce) return;
        if (ExtendedG1(cInForce)) out += "\x1B)!E";
        out += kEsc;
        out += TranslateUtf82MarcShortCodeToLong(std::string(1, cTable));
        cInForce = cTable;
    };

    std::vector<char> baseCodes;  // 880 fields: the table of every base character, in text order
    PendingCluster cluster;
    auto writeCluster = [&](bool bBaseFollows) {
        if (!cluster.bHasBase && bBaseFollows && !cluster.marks.empty()) {
            // Marks that open the text, which no character comes before, ahead of a character:
            // written as themselves they would take it, so they are references, in text order.
            std::string sOpening;
            for (const PendingMark& mark : cluster.marks) AppendReference(sOpening, mark.cp);
            cluster.sReferences.insert(0, sOpening);
            cluster.marks.clear();
        }
        if (!cluster.marks.empty()) {
            // In ascending class, marks of one class in text order; each in its own set, so a
            // mark of the Greek, Hebrew or Arabic set stands directly before its letter.
            if (cluster.marks.size() > 1)
                std::stable_sort(cluster.marks.begin(), cluster.marks.end(),
                                 [](const PendingMark& a, const PendingMark& b) { return a.iClass < b.iClass; });
            for (const PendingMark& mark : cluster.marks) {
                switchTo(mark.cTable);
                out += mark.cOctet;
            }
        }
        if (cluster.bHasBase) {
            switchTo(cluster.cTable);
            out += cluster.sBase;
            // A base written as a reference (unless a mark after it composed it into a character
            // MARC-8 holds).
            if (cluster.bBaseReferenced) bError = true;
        }
        if (!cluster.sReferences.empty()) {
            switchTo('1');
            out += cluster.sReferences;
        }
        cluster.Clear();
    };

    std::string sCharacter;
    std::string sMarc8;
    std::string sTable;
    std::string sSetOut = m.CharacterSetOut;

    // A character MARC-8 holds, translated to sMarc8 in table cTable: a directional mark, a mark
    // of the cluster, or the next base.
    auto takeHeld = [&](char32_t cp, char cTable) {
        // The directional marks give nothing and count as marks.
        if (sMarc8.empty()) {
            bChanged = true;
            return;
        }
        const int iClass = MarkClassOf(m.Marc8DiacriticClasses, cTable, sMarc8);
        if (iClass >= 0) {
            bChanged = true;
            if (!cluster.referencedClasses.empty()) {
                const int iUnicodeClass = marc8::CanonicalCombiningClass(cp);
                if (cluster.FollowsReferencedMark(iUnicodeClass)) {
                    // Written before the letter it would read back ahead of the reference.
                    AppendReference(cluster.sReferences, cp);
                    cluster.referencedClasses.push_back(iUnicodeClass);
                    return;
                }
            }
            cluster.marks.push_back({sMarc8[0], cTable, iClass, cp});
            return;
        }
        if (cluster.bHasBase || !cluster.marks.empty() || !cluster.sReferences.empty()) writeCluster(true);
        cluster.bHasBase = true;
        cluster.sBase = sMarc8;
        cluster.cTable = cTable;
        cluster.cpBase = cp;
        if (b880) baseCodes.push_back(cTable);
    };

    // Translates the character in sCharacter into sMarc8 and its table; false when MARC-8 lacks it.
    auto translateHeld = [&](char& cTable) {
        bool bOneChanged = false;
        bool bCharacterError = false;
        chars.TranslateUtf82MarcOneCharacter(sSetOut, sTable, sCharacter, sMarc8, bOneChanged, bCharacterError);
        cTable = sTable.empty() ? '1' : sTable[0];
        return !bCharacterError;
    };

    // A character MARC-8 lacks whose every piece of its canonical decomposition it holds is
    // written as those pieces.
    auto takeDecomposition = [&](char32_t cp) {
        const char* sDecomposition = marc8::Marc8Decomposition(cp);
        if (sDecomposition == nullptr) return false;
        const std::string_view pieces(sDecomposition);
        for (std::size_t at = 0; at < pieces.size();) {
            char32_t piece = 0;
            const std::size_t k = marc8::WellFormedCharacter(pieces, at, piece);
            if (k == 0) break;
            sCharacter.assign(pieces.substr(at, k));
            at += k;
            char cTable = '1';
            if (translateHeld(cTable)) takeHeld(piece, cTable);
        }
        return true;
    };

    // A mark MARC-8 lacks that composes with the base before it into a character MARC-8 holds
    // becomes that character, where composition reaches the base.
    auto composeWithBase = [&](char32_t cp) {
        if (!cluster.bHasBase || cluster.bReplacementAfterBase) return false;
        const char32_t composite = marc8::Marc8Composition(cluster.cpBase, cp);
        if (composite == 0 || !cluster.MarkReachesBase(marc8::CanonicalCombiningClass(cp))) return false;
        sCharacter = chars.UcsNumericToUtf8(static_cast<int32_t>(composite));
        char cTable = '1';
        if (!translateHeld(cTable)) return false;
        cluster.sBase = sMarc8;
        cluster.cTable = cTable;
        cluster.cpBase = composite;
        if (b880) {
            if (cluster.bBaseReferenced) {
                baseCodes.push_back(cTable);
            } else if (!baseCodes.empty()) {
                baseCodes.back() = cTable;
            }
        }
        cluster.bBaseReferenced = false;
        return true;
    };

    const std::size_t n = sPiece.size();
    while (i < n) {
        const unsigned char lead = OctetAt(sPiece, i);
        if (PlainAscii(lead)) {
            // The common case, as the one-character translator gives it: itself, table "1". In a
            // run of them each but the last is a whole cluster, written at once; the last waits
            // for marks that may follow it.
            if (cluster.bHasBase || !cluster.marks.empty() || !cluster.sReferences.empty()) writeCluster(true);
            std::size_t last = i;
            while (last + 1 < n && PlainAscii(OctetAt(sPiece, last + 1))) ++last;
            if (last > i) {
                switchTo('1');
                out.append(sPiece, i, last - i);
            }
            cluster.bHasBase = true;
            cluster.sBase.assign(1, sPiece[last]);
            cluster.cTable = '1';
            cluster.cpBase = OctetAt(sPiece, last);
            if (b880) baseCodes.insert(baseCodes.end(), last - i + 1, '1');
            i = last + 1;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = marc8::WellFormedCharacter(sPiece, i, cp);
        if (len == 0) {
            // A malformed octet stands alone as the replacement character.
            bError = true;
            bChanged = true;
            AppendReference(cluster.sReferences, 0xFFFD);
            cluster.bReplacementAfterBase = true;
            ++i;
            continue;
        }
        sCharacter.assign(sPiece, i, len);
        i += len;
        bool bOneChanged = false;
        bool bCharacterError = false;
        chars.TranslateUtf82MarcOneCharacter(sSetOut, sTable, sCharacter, sMarc8, bOneChanged, bCharacterError);
        // ESC is written as a reference, as the other controls are.
        if (cp == 0x1B) bCharacterError = true;
        if (bOneChanged) bChanged = true;
        if (bCharacterError) {
            bChanged = true;
            // A character MARC-8 holds in another normal form is written in that form: its
            // decomposition, or the letter before it composed with it.
            if (takeDecomposition(cp) || composeWithBase(cp)) continue;
            if (marc8::IsCombiningMark(cp)) {
                bError = true;
                // A mark MARC-8 lacks follows its base as a reference.
                AppendReference(cluster.sReferences, cp);
                cluster.referencedClasses.push_back(marc8::CanonicalCombiningClass(cp));
                continue;
            }
            // Any other character is a base of its own: the marks that follow it stand before
            // its reference.
            if (cluster.bHasBase || !cluster.marks.empty() || !cluster.sReferences.empty()) writeCluster(true);
            cluster.bHasBase = true;
            AppendReference(cluster.sBase, cp);
            cluster.cTable = '1';
            cluster.cpBase = cp;
            cluster.bBaseReferenced = true;
            continue;
        }
        takeHeld(cp, sTable.empty() ? '1' : sTable[0]);
    }
    writeCluster(false);
    if (ExtendedG1(cInForce)) out += "\x1B)!E";

    // The subfield ends in the basic set.
    // (A forward search first: most pieces hold no escape, and it finds that fastest.)
    const std::size_t lastEscape = out.find(kEsc) == std::string::npos ? std::string::npos : out.rfind(kEsc);
    if (lastEscape != std::string::npos) {
        const std::string_view after = std::string_view(out).substr(lastEscape + 1);
        const bool bEndsBasic = after.substr(0, 2) == "(B";
        if (!b880 && out.find("\x1B(") == std::string::npos && out.find("\x1B$") == std::string::npos) {
            if (after.substr(0, 1) != "s") out += "\x1Bs";
        } else if (!bEndsBasic) {
            out += "\x1B(B";
        }
    }

    if (b880 && !baseCodes.empty()) {
        // The set list takes each code once, in the order a walk from the end of the piece meets it.
        for (auto it = baseCodes.rbegin(); it != baseCodes.rend(); ++it) {
            const std::string sEntry = std::string(" ") + *it + " ";
            if (sMarc8CharacterSetCodes.find(sEntry) == std::string::npos) sMarc8CharacterSetCodes += sEntry;
        }
        std::string sList;
        sList.reserve(baseCodes.size() * 3 + sCodeList.size());
        for (char c : baseCodes) {
            sList += ' ';
            sList += c;
            sList += ' ';
        }
        sCodeList = sList + sCodeList;
    }
    sResult = std::move(out);
}

// ---------------------------------------------------------------- 880 runs

void Utf8MarcRecordClass::TidyVernacularEscapes(std::string& sPiece, std::string& sScratch) {
    if (!SwitchesToJoiningSet(sPiece)) return;
    const std::string_view piece(sPiece);
    const std::size_t first = piece.find(kEsc);
    std::vector<EscapeRun> runs;
    for (std::size_t at = first; at != std::string_view::npos;) {
        const marc8::EscapeSequence seq = marc8::ReadEscape(piece, at);
        const std::size_t textAt = std::min(piece.size(), at + seq.Length());
        const std::size_t next = piece.find(kEsc, textAt);
        runs.push_back({seq.designation, piece.substr(textAt, next == std::string_view::npos ? std::string_view::npos
                                                                                              : next - textAt)});
        at = next;
    }

    std::string& out = sScratch;
    out.clear();
    out.reserve(sPiece.size());
    out.append(piece.substr(0, first));
    auto writeRun = [&out](std::string_view d, std::string_view text) {
        out += kEsc;
        out.append(d);
        out.append(text);
    };
    std::string_view sPrevious;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const EscapeRun& run = runs[r];
        const bool bLast = r + 1 == runs.size();
        const std::string_view d = sPrevious;
        const marc8::LatinRuns joins = LatinRunsOf(d);
        const bool bCandidate = run.designation == "(B" && joins != marc8::LatinRuns::Apart &&
                                (bLast || runs[r + 1].designation == d);
        bool b20 = false, b30 = false, bOther = false;
        if (bCandidate) ClassifyTextOctets(std::string(run.text), b20, b30, bOther);
        if (!bCandidate || bOther) {
            writeRun(run.designation, run.text);
            sPrevious = run.designation;
            continue;
        }
        // Only octets that mean the same character in the script set are joined into its run.
        bool bJoin = false;
        bool bSplit = false;
        if (joins == marc8::LatinRuns::AroundDigits) {
            bool bDigit = false;
            for (char c : run.text) bDigit = bDigit || IsAsciiDigit(c);
            if (!b20) {
                bJoin = false;
            } else if (!b30 || !bDigit) {
                bJoin = SameInScriptSet(d, run.text);
            } else {
                bSplit = true;
            }
        } else {
            bJoin = (b20 || b30) && SameInScriptSet(d, run.text);
        }
        if (bJoin) {
            out.append(run.text);
            if (bLast) {
                out += "\x1B(B";
            } else {
                out.append(runs[r + 1].text);
                ++r;
            }
            sPrevious = d;
            continue;
        }
        if (bSplit) {
            // The digits and what lies between them stay a basic-set run; the piece before the
            // first digit joins the Arabic run before, the piece after the last digit the one
            // after, each only when the Arabic set reads it as the basic set does.
            std::size_t from = run.text.find_first_of("0123456789");
            std::size_t to = run.text.find_last_of("0123456789") + 1;
            if (!SameInScriptSet(d, run.text.substr(0, from))) from = 0;
            if (!bLast && !SameInScriptSet(d, run.text.substr(to))) to = run.text.size();
            out.append(run.text.substr(0, from));
            writeRun("(B", run.text.substr(from, to - from));
            const std::string_view after = run.text.substr(to);
            if (bLast) {
                out.append(after);
            } else {
                // Written right after the escape of the following Arabic run.
                writeRun(runs[r + 1].designation, after);
                out.append(runs[r + 1].text);
                ++r;
                sPrevious = runs[r].designation;
                continue;
            }
            sPrevious = run.designation;
            continue;
        }
        writeRun(run.designation, run.text);
        sPrevious = run.designation;
    }
    sPiece.swap(out);
    out.clear();
}

// ---------------------------------------------------------------- script codes

std::string Utf8MarcRecordClass::ScriptCodesFromTableCodes(std::string sCodes, std::string sSeparator) {
    // The words between blanks, as splitting off the first word again and again gives them (an
    // empty word between two blanks, none after a last blank), in one pass.
    std::string sResult;
    std::string sCode;
    for (std::size_t at = 0; at < sCodes.size();) {
        platform::DoEvents();
        const std::size_t blank = std::min(sCodes.find(' ', at), sCodes.size());
        sCode.assign(sCodes, at, blank - at);
        at = blank + 1;
        if (sCode.size() == 1) {
            const marc8::SetRow* row = marc8::RowOfTableCode(sCode[0]);
            if (row && NamesScript(*row)) sResult += sSeparator + std::string(row->designation);
        } else if (sCode.size() == 2) {
            sResult += sSeparator + sCode;
        }
    }
    return sResult;
}

// ---------------------------------------------------------------- one field

void Utf8MarcRecordClass::TranslateUtf82MarcOneField(std::string& sMarc8CharacterSetCodes, std::string& sTag,
                                                     std::string& sText, bool& bChanged, bool& bError) {
    m.CombiningMarkCount = 0;
    const bool b880 = sTag == "880";
    std::string sNew;
    sNew.reserve(sText.size() + 16);
    std::string sFieldCodes;
    std::string sPieceCodes;
    std::string sResult;
    std::string sScratch;
    bool bPieceChanged = false;
    // A precomposed Latin letter of a text is written as its base letter and marks, which MARC-8
    // holds; a code stays the character it is.
    std::string sDecomposed;
    const std::string& sSource = DecomposeTexts(sText, sDecomposed) ? sDecomposed : sText;
    std::size_t at = 0;
    const std::size_t n = sSource.size();
    while (at < n) {
        // A piece runs from a delimiter (or the start) up to the next delimiter after its code; an
        // empty subfield is a piece of its own.
        const std::size_t from =
            sSource[at] == kSubfieldDelimiter ? at + 1 + subfield_code::LengthAt(sSource, at + 1, true) : at + 1;
        const std::size_t next = from >= n ? std::string::npos : sSource.find(kSubfieldDelimiter, from);
        const std::size_t end = next == std::string::npos ? n : next;
        sPieceCodes.clear();
        TranslateUtf82MarcPiece(sTag, sSource.substr(at, end - at), sResult, bPieceChanged, bError,
                                sMarc8CharacterSetCodes, sPieceCodes);
        if (b880) TidyVernacularEscapes(sResult, sScratch);
        sNew += sResult;
        sFieldCodes += sPieceCodes;
        at = end;
    }

    if (b880) {
        const std::string sScripts = ScriptCodesFromTableCodes(sFieldCodes, "/");
        const std::size_t six = sNew.find(iso2709::kSubfieldMark<'6'>);
        if (!sScripts.empty() && six != std::string::npos) {
            std::string sCode = sScripts.substr(1);
            sCode = sCode.substr(0, sCode.find('/'));
            const std::size_t textAt = six + 2;
            const std::size_t textEnd = std::min(sNew.find(kSubfieldDelimiter, textAt), sNew.size());
            std::string s6 = sNew.substr(textAt, textEnd - textAt);
            s6 = s6.substr(0, s6.find('/'));
            s6 += "/" + sCode;
            const marc8::SetRow* row = marc8::RowOfDesignation(sCode);
            if (row && row->rightToLeft) s6 += "/r";
            sNew.replace(textAt, textEnd - textAt, s6);
        }
    }
    if (bPieceChanged || sNew != sText) bChanged = true;
    sText = std::move(sNew);
}

// ---------------------------------------------------------------- the record

void Utf8MarcRecordClass::TranslateRecordUtf8ToMarc8() {
    // The field cursor comes back on every way out.
    const CursorGuard cursor(*this, CursorGuard::Scope::Field);
    const int16_t iCount = m.FldCount;
    std::string sSetList;
    bool bChanged = false;
    bool bError = false;
    std::string sTag;
    std::string sIndicators;
    std::string sField;
    FldMoveTop();
    while (FldMoveNext(true)) {
        const int16_t iField = m.FldPointer;
        if (iField >= iCount) continue;
        FldLoadInfo(sTag, sIndicators, sField);
        if (move_notes::LeftByMoves(sTag)) {
            // Taken as they stand, as the move into "U" left them.
            move_notes::NoteLeftField(m, sTag, sField);
            continue;
        }
        // The changed flag is cleared once for the walk: from the first changed field on,
        // every later data field is written back.
        std::string sNew = sField;
        TranslateUtf82MarcOneField(sSetList, sTag, sNew, bChanged, bError);
        if (bChanged) {
            if (sNew == sField) {
                // The same octets: the field only takes its changed mark.
                FldChanged(true);
            } else {
                FldTextTo(sNew, false);
            }
            m.MarcRecordTranslated = true;
        }
        FldPointer(iField);
    }
    FldDeleteEvery066();

    std::string sCodes = rt::Trim(sSetList);
    sCodes = RemoveRepeatedCharacters(sCodes, " ");
    const std::string sScripts = ScriptCodesFromTableCodes(sCodes, iso2709::kSubfieldMark<'c'>);
    if (!sScripts.empty()) FldAddGeneric("066", "  ", sScripts, 3);
    m.Leader = SafeStuff(m.Leader, 10, 1, " ");
}

// ---------------------------------------------------------------- tests of text

bool Utf8MarcRecordClass::Utf8TextContainsOnlyMarc8Characters(std::string sIn) {
    Utf8CharClass& chars = *m.MyUtf8Char;
    std::size_t at = 0;
    while (at < sIn.size()) {
        chars.Utf8Char(sIn.substr(at, 4));
        const std::string sCode = chars.Utf8CharCategoryMarc8();
        if (sCode != "1" && sCode != "3") return false;
        const int16_t len = chars.Utf8CharOctets(sIn.substr(at, 4));
        at += static_cast<std::size_t>(len > 0 ? len : 1);
    }
    return true;
}

void Utf8MarcRecordClass::TranslateUtf8Text2Marc(std::string& X, std::string& Y) {
    (void)X;
    (void)Y;
}
