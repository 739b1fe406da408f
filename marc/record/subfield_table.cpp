// The subfield table of a field: splitting a field's text into subfields,
// adding and inserting subfields with their two normal forms and their place
// under the tag's subfield-order rule, change, deletion, the shifts and the
// small accessors of the current subfield.
//
// FldSplitText reads a field's text once (SubfieldReader) and hands each
// subfield to the add as a view of the field text, with no copy; before
// anything changes it counts the slots the split will take and raises error 6
// past 32,767 (counted only on a text longer than the limit). Unless the
// field is left pending (below), its first subfield is stored directly, with its normal form under scheme
// "V" and its NACO form under "P"; every later one goes through
// SfdInsertAfter, which trims (not in 010, nor an authority record's $0),
// stores both forms under the scheme in force and runs the order loop. A
// later piece of a one-octet code with text is appended by SfdSplitAppend,
// and a first piece of a one-octet code taken by SfdSplitFirst, which leave
// out the checks of a caller's add that cannot apply in a split and end in
// the same state; what every piece of a field shares (the blanks it keeps,
// the OCLC test of an 035, how its forms are deferred) is read once for the
// field (SfdSplitPlan). A split places a subfield at once where the
// loop would shift it (SfdSplitPlace, by rank); the loop takes over for the
// rest of the field when a repeated code follows a $t, a switch keeps
// subfields in place, or the rule changed. The shifts exchange list links
// only; slots never move.
//
// Pending fields. A field a load adds whose split would only lay out its
// subfields one after the other as its text gives them (SfdSplitPending: each
// a one-octet ASCII code and text without an edge blank, ranks not falling,
// no repeated code after a $t, no OCLC 035 $a, a first $a that loses no
// nonfiling characters, forms deferred; a control field's text without a
// delimiter in UTF-8) stores no subfield: it is left pending, holding its
// text (FieldEntry::PendingSplit, taking the load's buffer) with the counts,
// ends, cursor and split notes the split would leave, and its slots are
// filled as the split would have filled them when first asked for
// (FillPendingSubfields, the growth of the table included; a fill that
// raises leaves the field pending). A load leaves no field pending under
// TestSubfieldOrder(false), IgnoreSfdOrder or MakeNoChange. The output,
// FldText, the decomposition's first test and the reordering walk read a
// pending field's text without filling its slots.
//
// The rule for every member: move the cursor through the FldPointer let,
// which fills the field it lands on (a fill that fails leaves the cursor
// where it was); read another field's slots through FieldEntry::Subfields(),
// which fills them; FieldEntry::FilledSubfields() (no test; a sanitized build
// traps on a pending field) only on the current field. So outside a load the
// current field is never pending. A load's own steps are the exceptions: the
// field it has just added is current until its next step, and the
// decomposition walk (marc8/decompose_on_load.cpp) sets the index on each
// field whose text it reads, making current through the let only a field it
// rewrites. A member that moves the cursor over fields holds a guard, so
// that a fill that raises leaves the record as it stood: a ChangeGuard (every
// change), a FindStep (the field finds and tests), or a CursorGuard, which on
// an error puts back the saved searches and the rule in force with the cursor.
//
// A split leaves the two forms to be made on first read (SfdFormsReady: from
// SfdNorm, SfdNormNaco, the filtered finds, and before Change008Value
// rewrites the text), under the tag, format and 8-bit output
// set of the moment the subfield was stored, so a MARC-8 load that the
// translation into UTF-8 rewrites never makes its 8-bit forms. UTF-8 text
// with a delimiter, another 8-bit set and another scheme get them at once.
// Forms that a move left in the set it left (those of the subfields it did
// not store anew) are made again on first read, as the record stands then.
// 8-bit text long enough to overflow its forms is held whole on every path
// (load, rewrite, move, add), its forms deferred; forms that raise when made
// late stay to be made, so only a read of them raises. The forms of a
// first $a come from RemoveNonfilingCharacters, called (on copies) only when
// NonfilingChangesText says the removal takes something away.
//
// A caller's text (SfdAdd, the insertions, SfdChange, the SfdText let) that
// holds a delimiter or a terminator is refused with error 5 before anything
// changes (SfdRaiseIfNotOneSubfield; a field's text: FldRaiseIfNotOneField), as a code that is not one character of
// the record is by the members that set a code, and a caller's code that holds
// a terminator (RaiseIfHoldsATerminator); a split's pieces, and a part
// of a subfield's own text or its own code given back (SfdCutText, the $h
// punctuation, the SfdText let of a text alone), are taken as they are.
//
// Every trim of a subfield's text (the split, the insertions, SfdChange) goes
// through SfdTrimBlanks, which drops no blank whose loss changes how the
// field reader reads the rest: at the start the last blank before a mark that
// follows its base; at the end, in "M", "O" and "V", a blank the reader reads
// with the octets before it into a character or an escape sequence, or one
// that changes its reading of the text before it (carries marks, ends a
// reference written without ";", or is read as another character). A final
// blank that only completes octets read as no character goes. The reader is
// asked only where an escape, an octet from 0x80 or "&#x" makes it matter.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "common/flag_guard.h"
#include "common/iso2709.h"
#include "common/raised_error.h"
#include "common/runtime.h"
#include "common/scope_exit.h"
#include "marc/record/change_guard.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/marc_record.h"
#include "marc/record/subfield_code.h"
#include "marc8/baseless_marks.h"
#include "marc8/combining_mark_ranges.h"
#include "marc8/escape_designation.h"
#include "marc8/well_formed_utf8.h"

namespace {

using iso2709::kSubfieldDelimiter;

// A code given to a member that sets it must be one character of the record
// (subfield_code::IsOneCharacter); any other would be split off the text the
// next time the field is read, so the call is refused before anything changes.
void RaiseIfNotOneCode(std::string_view sSubfieldCode, bool bUtf8) {
    if (!subfield_code::IsOneCharacter(sSubfieldCode, bUtf8)) RaiseRuntimeError(ErrorNumber::InvalidProcedureCall);
}

// The 8-bit forms overflow past 32,767 codes (their 16-bit count) between the
// two octet maps, and no octet gives more than two: a text up to here cannot
// overflow.
constexpr size_t kLongestDeferredEightBitText = INT16_MAX / 2;

std::string_view TrimView(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Walks a data field's text subfield by subfield as the split reads it: the
// text before the first delimiter is dropped, a delimiter's next character is
// the code (subfield_code::LengthAt: in UTF-8 text the whole character), and
// with trimming the code, the text and the rest are trimmed
// (trim(text, code, bBack) takes the blanks from the start of a text that
// follows the code, and from its end with bBack). Positions are plain
// offsets, so texts of any length split whole.
template <class Trim>
class SubfieldReader {
public:
    SubfieldReader(std::string_view sText, bool bTrim, bool bUtf8, Trim trim)
        : trim_(bTrim), utf8_(bUtf8), trimmer_(trim) {
        const size_t first = sText.find(kSubfieldDelimiter);
        if (first == std::string_view::npos) return;
        started_ = true;
        const size_t n = subfield_code::LengthAt(sText, first + 1, utf8_);
        code_ = sText.substr(first + 1, n);  // the first code is never trimmed
        rest_ = sText.substr(std::min(sText.size(), first + 1 + n));
        if (trim_) rest_ = trimmer_(rest_, code_, true);
    }

    // The next code and text; false when the text is used up.
    bool Next(std::string_view& sCode, std::string_view& sText) {
        if (!started_ || done_) return false;
        sCode = code_;
        const size_t next = rest_.find(kSubfieldDelimiter);
        if (next == std::string_view::npos) {
            sText = rest_;
            rest_ = {};
        } else {
            sText = rest_.substr(0, next);
            const size_t n = subfield_code::LengthAt(rest_, next + 1, utf8_);
            code_ = rest_.substr(next + 1, n);
            rest_ = rest_.substr(std::min(rest_.size(), next + 1 + n));
            if (trim_) {
                sText = trimmer_(sText, sCode, true);
                code_ = TrimView(code_);
                // The rest's end is the field's, trimmed when the walk began.
                rest_ = trimmer_(rest_, code_, false);
            }
        }
        done_ = rest_.empty();
        return true;
    }

private:
    bool trim_;
    bool utf8_;
    Trim trimmer_;
    bool started_ = false;
    bool done_ = false;
    std::string_view code_;
    std::string_view rest_;
};

// Whether a text is the one character c, and a tag the three characters of
// sTag (the comparisons of every subfield, made without a call).
constexpr bool IsChar(std::string_view s, char c) { return s.size() == 1 && s[0] == c; }

// The set a subfield's forms are made in: 0 for UTF-8 text, 'V', 'M' for "M" and "O" (whose
// forms are the same), 'L' for any other (whose forms are empty).
char FormsSetOf(const Utf8MarcRecordState& st) {
    if (st.RecordIsUtf8) return 0;
    if (IsChar(st.CharacterSetOut, 'V')) return 'V';
    return IsChar(st.CharacterSetOut, 'M') || IsChar(st.CharacterSetOut, 'O') ? 'M' : 'L';
}

bool IsTag(std::string_view s, const char (&sTag)[4]) {
    return s.size() == 3 && s[0] == sTag[0] && s[1] == sTag[1] && s[2] == sTag[2];
}

// A tag at or after "011", as the comparison of the two texts orders them.
bool TagFrom011(std::string_view sTag) {
    constexpr std::string_view k011 = "011";
    for (size_t i = 0; i < k011.size(); ++i) {
        if (i == sTag.size()) return false;
        const auto c = static_cast<unsigned char>(sTag[i]), d = static_cast<unsigned char>(k011[i]);
        if (c != d) return c > d;
    }
    return true;
}

// A subfield's code written over the last one of its slot; a one-octet code
// over a one-octet code is written in place.
void StoreCode(std::string& sStored, std::string_view sCode) {
    if (sStored.size() == 1 && sCode.size() == 1) sStored[0] = sCode[0];
    else sStored.assign(sCode);
}

// The code that SfdAdd stores for a given code.
std::string_view StoredCode(std::string_view sCode) {
    return (sCode == " " || sCode.size() != 1) ? std::string_view("9") : sCode;
}

}  // namespace

// ---------------------------------------------------------------- blanks at a subfield's ends

namespace {

// Whether a text has a blank to trim at its start, or at its end with bBack:
// most have none, and they need no closer look.
inline bool HasEdgeBlank(std::string_view sText, bool bBack) {
    return !sText.empty() && (sText.front() == ' ' || (bBack && sText.back() == ' '));
}

}  // namespace

std::string_view Utf8MarcRecordClass::SfdTrimBlanks(std::string_view sText, std::string_view sCode,
                                                    const std::string& sTag, bool bBack) {
    size_t first = 0;
    while (first < sText.size() && sText[first] == ' ') ++first;
    // The last blank before a mark that follows its base is that mark's base.
    if (first > 0 && first < sText.size() && SfdMarkFollowsBlank(sText.substr(first - 1), sTag)) --first;
    size_t last = sText.size();
    if (bBack) {
        while (last > first && sText[last - 1] == ' ') --last;
        if (last < sText.size() && last > first) last = SfdMarc8TrimEnd(sText, sCode, last, sTag);
    }
    return sText.substr(first, last - first);
}

bool Utf8MarcRecordClass::SfdMarkFollowsBlank(std::string_view sFromBlank, const std::string& sTag) {
    char32_t cp = 0;
    // In UTF-8 every mark follows its base.
    if (m.RecordIsUtf8) return marc8::WellFormedCharacter(sFromBlank, 1, cp) > 1 && marc8::IsCombiningMark(cp);
    if (m.CharacterSetOut == "L") return false;
    // In MARC-8 a mark precedes its base, but the field reader puts a
    // reference to a mark where it stands, and marks with no base where the
    // subfield ends: it says whether a mark follows the blank. Basic Latin
    // holds no mark and starts no reference but with "&". The subfield is
    // read up to the next delimiter, or as if one followed it: a reference
    // ended by the delimiter is read wherever the subfield stands.
    if (sFromBlank.size() < 2) return false;
    const auto next = static_cast<unsigned char>(sFromBlank[1]);
    if (next < 0x80 && next != '&' && next != static_cast<unsigned char>(marc8::kEscape)) return false;
    const size_t delimiter = sFromBlank.find(kSubfieldDelimiter);
    std::string sSubfield(sFromBlank.substr(0, delimiter));
    sSubfield += kSubfieldDelimiter;
    const std::string sRead = SfdReadAsUtf8(sSubfield, sTag, false);
    return sRead.size() > 1 && sRead[0] == ' ' && marc8::WellFormedCharacter(sRead, 1, cp) > 1 &&
           marc8::IsCombiningMark(cp);
}

size_t Utf8MarcRecordClass::SfdMarc8TrimEnd(std::string_view sText, std::string_view sCode, size_t last,
                                             const std::string& sTag) {
    if (m.RecordIsUtf8 || m.CharacterSetOut == "L") return last;
    // The subfield the blanks end, as the field reader reads it: from the
    // text's last delimiter, else the code and the text. Without an escape
    // it is read in the basic sets, where no character but a reference has
    // several octets, and no reference ends in a blank.
    const size_t delimiter = sText.rfind(kSubfieldDelimiter, last);
    const size_t from = delimiter == std::string_view::npos ? 0 : delimiter;
    const std::string_view sCodeRead = delimiter == std::string_view::npos ? sCode : std::string_view();
    std::string sCodeAndText;
    std::vector<marc8::ReadUnit> units;
    if (sCodeRead.find(marc8::kEscape) != std::string_view::npos ||
        sText.substr(from, last - from).find(marc8::kEscape) != std::string_view::npos) {
        std::string_view sRead = sText.substr(from);
        if (!sCodeRead.empty()) sRead = sCodeAndText.assign(sCodeRead).append(sText);
        ReadMarc8Units(sRead, units);
    }
    // The blanks from `last` on go from the first that the reader reads as
    // a blank of its own, or as no character.
    size_t unit = 0;
    while (last < sText.size()) {
        const size_t blank = sCodeRead.size() + last - from;  // the first blank to go, as units count
        while (unit < units.size() && units[unit].at + units[unit].size <= blank) ++unit;
        if (unit < units.size() && units[unit].at < blank) {
            // A blank that the reader takes with the octets before it into a
            // character (an East Asian code that its table holds) or into an
            // escape sequence stays, with the blanks that unit takes. A blank
            // that would only complete a code the table lacks, or East Asian
            // octets short of a code, goes: the octets before it are then
            // read as they read alone (basic punctuation as basic Latin).
            const marc8::ReadUnit& taken = units[unit];
            if (taken.as != marc8::ReadAs::Several && taken.as != marc8::ReadAs::Escape) return last;
            last += taken.at + taken.size - blank;
            continue;
        }
        // Any other blank stays where it changes how the field reader reads
        // the text: it carries the marks before it, ends a reference written
        // without ";", or is read as another character.
        if (!SfdBlankChangesMarc8Reading(sText.substr(0, last + 1), sTag)) return last;
        ++last;
    }
    return last;
}

std::string Utf8MarcRecordClass::SfdReadAsUtf8(std::string sSubfield, const std::string& sTag,
                                               bool bBaselessMarksShown) {
    std::string sIndicators = "  ";
    bool bChanged = false;
    bool bError = false;
    ReadMarc8Field(m.MarcRecordFormat, sTag, sIndicators, sSubfield, bChanged, bError, bBaselessMarksShown);
    return sSubfield;
}

bool Utf8MarcRecordClass::SfdBlankChangesMarc8Reading(std::string_view sThroughBlank, const std::string& sTag) {
    // The subfield the blank ends: after the text's last delimiter and its code.
    const size_t delimiter = sThroughBlank.rfind(kSubfieldDelimiter);
    if (delimiter != std::string_view::npos)
        sThroughBlank.remove_prefix(std::min(sThroughBlank.size() - 1, delimiter + 2));
    const size_t n = sThroughBlank.size();
    // In basic Latin and ANSEL, without an escape, a blank is a character of
    // its own, unless marks precede it (an octet from 0x80, before any
    // control octets and DEL, which take no mark), which it then carries, or
    // it ends a reference written without ";" (hex digits after "&#x" of
    // either case), which without it would end the text and read as text.
    const auto takesNoMark = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; };
    size_t before = n - 1;
    while (before > 0 && takesNoMark(sThroughBlank[before - 1])) --before;
    if (sThroughBlank.find(marc8::kEscape) == std::string_view::npos &&
        (before == 0 || static_cast<unsigned char>(sThroughBlank[before - 1]) < 0x80)) {
        size_t digits = n - 1;
        while (digits > 0 && rt::HexDigitValue(sThroughBlank[digits - 1]) >= 0) --digits;
        if (digits == n - 1 || digits < 3 || sThroughBlank.compare(digits - 3, 2, "&#") != 0 ||
            (sThroughBlank[digits - 1] != 'x' && sThroughBlank[digits - 1] != 'X'))
            return false;
    }
    // The field reader decides: the blank changes nothing when the text
    // reads as before with a blank after it (every G0 set, one the reader
    // does not know too, reads 0x20 as the blank). Marks that no character
    // takes end both readings alike (behind marc8::kBaselessMarksAhead),
    // whatever stands before them.
    std::string sBefore = SfdReadAsUtf8(std::string(sThroughBlank.substr(0, n - 1)), sTag, true);
    std::string sThrough = SfdReadAsUtf8(std::string(sThroughBlank), sTag, true);
    const size_t marks = sBefore.size() - marc8::BaselessMarksAtEnd(sBefore);
    if (sThrough.size() < marks || sThrough.compare(sThrough.size() - marks, marks, sBefore, sBefore.size() - marks) != 0)
        return true;
    sBefore.resize(sBefore.size() - marks);
    sThrough.resize(sThrough.size() - marks);
    return sThrough != sBefore + ' ';
}

// ---------------------------------------------------------------- a caller's subfield

// A caller's text of one subfield must hold none of the octets that give a
// record its structure (0x1D to 0x1F): it would open a subfield, or end the
// field, the next time the field is read or written, so the call is refused
// before anything changes.
void Utf8MarcRecordClass::SfdRaiseIfNotOneSubfield(std::string_view sText) {
    static_assert(iso2709::kRecordTerminator + 2 == iso2709::kSubfieldDelimiter &&
                  iso2709::kFieldTerminator + 1 == iso2709::kSubfieldDelimiter);
    // An octet o is one of the three when o ^ 0x1F is below 3. Eight octets
    // are tested at once: a block x holds an octet below 3 exactly when
    // (x - 0x0303...) & ~x & 0x8080... is not zero. A text of eight octets
    // or more ends with the block of its last eight.
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const auto holds = [&](size_t at) {
        uint64_t block;
        std::memcpy(&block, sText.data() + at, 8);
        const uint64_t x = block ^ (kOnes * static_cast<unsigned char>(iso2709::kSubfieldDelimiter));
        return ((x - kOnes * 3) & ~x & kHighs) != 0;
    };
    const size_t n = sText.size();
    bool bStructure = false;
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n && !bStructure; i += 8) bStructure = holds(i);
        bStructure = bStructure || holds(n - 8);
    } else {
        for (const char c : sText) bStructure |= static_cast<unsigned char>(c ^ iso2709::kSubfieldDelimiter) < 3;
    }
    if (bStructure) RaiseRuntimeError(ErrorNumber::InvalidProcedureCall);
}

// A caller's field text: a control field's is one subfield's; a data field's
// delimiters open its subfields, but a field or record terminator in it would
// end the field when it is written, so the call is refused.
void Utf8MarcRecordClass::FldRaiseIfNotOneField(bool bControl, std::string_view sText) {
    if (bControl) SfdRaiseIfNotOneSubfield(sText);
    else RaiseIfHoldsATerminator(sText);
}

// ---------------------------------------------------------------- splitting

void Utf8MarcRecordClass::SfdRaiseIfFieldFull(const FieldEntry& field) const {
    if (!field.IsControl && int32_t{field.SubfieldTop} + 1 >= static_cast<int32_t>(kMostSubfieldsInField))
        RaiseRuntimeError(ErrorNumber::Overflow);
}

void Utf8MarcRecordClass::FldRaiseIfTooManySubfields(const std::string& sTag, const std::string& sFieldText) const {
    if (FldHasTooManySubfields(sTag, sFieldText)) RaiseRuntimeError(ErrorNumber::Overflow);
}

bool Utf8MarcRecordClass::FldCountsTooManySubfields(const std::string& sTag, const std::string& sFieldText) const {
    // Count the subfields that will take a slot: the first always, a later
    // one when it has text (or is 853 $a). Text in fields below 011 (the 010)
    // keeps its blanks.
    // A text trims to nothing exactly when it is all blanks, whether or not
    // blanks that carry marks are kept, so the plain trim counts the same.
    SubfieldReader counter(sFieldText, TagFrom011(sTag), m.RecordIsUtf8,
                           [](std::string_view s, std::string_view, bool) { return TrimView(s); });
    std::string_view sCode, sText;
    int32_t lSlots = 0;
    while (counter.Next(sCode, sText))
        if (lSlots == 0 || !sText.empty() || (StoredCode(sCode) == "a" && sTag == "853")) ++lSlots;
    return static_cast<size_t>(lSlots) > kMostSubfieldsInField;
}

namespace {

// A subfield's order step under a rule: step iStep, or none (-1).
inline void PlaceAtStep(SubfieldEntry& entry, const CompiledSubfieldOrderRule& rule, int16_t iStep) {
    if (iStep < 0) {
        entry.OrderPosition = 1;
        entry.OrderStepType = 2;
        if (!entry.OrderStepCodes.empty()) entry.OrderStepCodes.clear();
        return;
    }
    const SubfieldOrderStep& step = rule.Rule.Steps[static_cast<size_t>(iStep)];
    entry.OrderPosition = iStep;
    entry.OrderStepType = step.StepType;
    AssignText(entry.OrderStepCodes, step.Codes);
}

}  // namespace

// (Inline: every subfield a split adds comes here.)
inline void Utf8MarcRecordClass::SfdOrderPositionOf(SubfieldEntry& entry, const SubfieldOrderCode& code,
                                             bool bTitleSeen) const {
    // A repeated code after a $t belongs to a title step.
    const int16_t iStep = m.IgnoreSfdOrder                ? int16_t{-1}
                          : bTitleSeen && code.Repeated ? code.TitlePosition
                                                        : code.Position;
    PlaceAtStep(entry, *m.SfdOrderCurrent, iStep);
}

inline void Utf8MarcRecordClass::SfdSplitPlaced(const FieldEntry& field, int16_t iSlot, bool bPlacedDirectly) {
    m.SfdSplitCount = static_cast<int16_t>(m.SfdSplitCount + 1);
    if (IsChar(field.Subfields()[static_cast<size_t>(iSlot)].Code, 't')) m.SfdSplitTitle = true;
    // The loop may have left the subfields in an order of its own.
    if (!bPlacedDirectly) m.SfdSplitSorted = false;
}

void Utf8MarcRecordClass::FldSplitText(int16_t iFieldPointer, const std::string& sFieldText, std::string* pTake) {
    if (iFieldPointer < 0 || iFieldPointer >= m.FldCount) return;
    const FieldEntry& field = m.Fields[static_cast<size_t>(iFieldPointer)];
    // Text in fields below 011 (the 010) keeps its blanks.
    const bool bTrim = TagFrom011(field.Tag);
    const bool bControl = field.IsControl;

    // Nothing changes before the count.
    if (!bControl) FldRaiseIfTooManySubfields(field.Tag, sFieldText);

    FieldEntry& entry = m.Fields[static_cast<size_t>(iFieldPointer)];
    entry.FirstSubfield = -1;
    entry.LastSubfield = -1;
    entry.SubfieldTop = -1;
    // A field split while it is current takes its pieces the short way
    // wherever it can (SfdSplitFirst, SfdSplitAppend), any other piece
    // through SfdAddText; a load's field whose subfields the split would
    // only lay out as the text gives them is left pending instead.
    const SfdSplitPlan plan = SfdSplitPlanOf(entry, m.FldPointer == iFieldPointer);
    if ((plan.bCurrent || (bControl && m.FldPointer == iFieldPointer)) &&
        SfdSplitPending(entry, sFieldText, plan, pTake))
        return;

    // The slots that the adds of the split take into use are recycled as
    // they are taken; at the end those that no subfield took are recycled.
    const int16_t iFreshFieldBefore = m.SfdSplitFreshField;
    const int16_t iFreshFromBefore = m.SfdSplitFreshFrom;
    m.SfdSplitFreshField = iFieldPointer;
    m.SfdSplitFreshFrom = -1;
    const ScopeExit fresh([this, iFieldPointer, iFreshFieldBefore, iFreshFromBefore] {
        if (iFieldPointer < m.FldCount)
            m.Fields[static_cast<size_t>(iFieldPointer)].RecycleFreshSlots(m.SfdSplitFreshFrom);
        m.SfdSplitFreshField = iFreshFieldBefore;
        m.SfdSplitFreshFrom = iFreshFromBefore;
    });

    if (bControl) {
        FlagGuard splitting(m.SplittingField);
        SfdAdd("", sFieldText);
        return;
    }
    // The split adds subfields to this field, never fields, so its tag stays put.
    const std::string& sTag = field.Tag;
    SubfieldReader reader(sFieldText, bTrim, m.RecordIsUtf8,
                          [this, &sTag](std::string_view s, std::string_view sCode, bool bBack) {
        return HasEdgeBlank(s, bBack) ? SfdTrimBlanks(s, sCode, sTag, bBack) : s;
    });
    std::string_view sCode, sText;
    while (reader.Next(sCode, sText)) {
        FlagGuard splitting(m.SplittingField);
        if (plan.bCurrent && (entry.SubfieldTop < 0 ? SfdSplitFirst(entry, sCode, sText, plan)
                                                    : SfdSplitAppend(entry, sCode, sText, plan)))
            continue;
        SfdAddText(sCode, sText, true);
    }
}

Utf8MarcRecordClass::SfdSplitPlan Utf8MarcRecordClass::SfdSplitPlanOf(const FieldEntry& field, bool bCurrent) const {
    SfdSplitPlan plan;
    plan.bCurrent = bCurrent && !field.IsControl;
    plan.bKeepBlanks = IsTag(field.Tag, "010");
    plan.bFormatA = IsChar(m.MarcRecordFormat, 'A');
    plan.bOclc035 = m.RemoveDuplicateOclcNumbers && IsTag(field.Tag, "035");
    // As SfdStoreOrDeferForms decides for a piece (which holds no
    // delimiter): deferred under a valid scheme, in UTF-8 or an 8-bit set
    // whose forms are made, while tag and format fit the slot.
    const char cSet = FormsSetOf(m) == 'L' ? 0 : FormsSetOf(m);
    plan.bDeferForms = (IsChar(m.NormalizationScheme, 'V') || IsChar(m.NormalizationScheme, 'P')) &&
                       (m.RecordIsUtf8 || cSet != 0) && field.Tag.size() <= sizeof SubfieldEntry::FormsTag &&
                       m.MarcRecordFormat.size() <= 1;
    plan.cFormsSet = cSet;
    return plan;
}

namespace {

// The forms of a subfield marked to be made on first use, under the tag and
// format given, in set cSet; pFormText: the text they are made from where it
// is not the subfield's.
void DeferForms(SubfieldEntry& entry, char cSet, std::string_view sTag, std::string_view sFormat,
                const std::string* pFormText) {
    if (entry.FormsWritten) {
        if (!entry.Norm.empty()) entry.Norm.clear();
        if (!entry.NormNaco.empty()) entry.NormNaco.clear();
    }
    entry.FormsPending = true;
    entry.FormsSet = cSet;
    entry.FormsTextSeparate = pFormText != nullptr;
    if (pFormText) {
        entry.FormsWritten = true;
        entry.FormsText = *pFormText;
    }
    // (Both fit, as the callers tested: copied octet by octet.)
    entry.FormsTagLength = static_cast<uint8_t>(sTag.size());
    for (size_t i = 0; i < sTag.size(); ++i) entry.FormsTag[i] = sTag[i];
    entry.FormsFormatLength = static_cast<uint8_t>(sFormat.size());
    if (!sFormat.empty()) entry.FormsFormat = sFormat[0];
}

}  // namespace

// (Inline: every subfield a split appends comes here.)
inline void Utf8MarcRecordClass::SfdFillSlot(SubfieldEntry& entry, const std::string& sTag, std::string_view sCode,
                                             std::string_view sText, bool bKeepBlanks, bool bPiece,
                                             const SfdSplitPlan* pPlan) {
    entry.Deleted = false;
    StoreCode(entry.Code, sCode);
    AssignText(entry.Text, bKeepBlanks || !HasEdgeBlank(sText, true) ? sText : SfdTrimBlanks(sText, sCode, sTag, true));
    if (pPlan && pPlan->bDeferForms) DeferForms(entry, pPlan->cFormsSet, sTag, m.MarcRecordFormat, nullptr);
    else SfdStoreOrDeferForms(entry, nullptr, false, bPiece);
}

bool Utf8MarcRecordClass::SfdSplitAppend(FieldEntry& field, std::string_view sCode, std::string_view sText,
                                         const SfdSplitPlan& plan) {
    // Only a later subfield of a one-octet code other than the blank, with
    // text, in a field whose placed subfields are tracked; any other piece
    // (and an OCLC number in 035 $a) takes the whole add. Nothing is changed
    // before that is known.
    if (sText.empty() || sCode.size() != 1 || sCode[0] == ' ') return false;
    const char code = sCode[0];
    const int16_t iAnchor = field.LastSubfield;
    if (iAnchor < 0 || iAnchor > field.SubfieldTop) return false;
    if (code == 'a' && plan.bOclc035) return false;
    // (Where it answers false it has changed nothing; past the second
    // subfield the test is read in place.)
    const bool bTracked = field.SubfieldTop == 0 && field.FirstSubfield == 0
                              ? SfdSplitTracked(field)
                              : m.SfdSplitField == m.FldPointer && m.SfdSplitCount == int32_t{field.SubfieldTop} + 1;
    if (!bTracked) return false;

    // As the add leaves it: the cursor on the new subfield.
    ChangeGuard::SetFieldChanged(m, m.FldPointer);
    m.SfdWasFound = true;
    m.SfdAtTop = false;
    m.SfdAtBottom = false;
    const bool bKeepBlanks = plan.bKeepBlanks || (code == '0' && plan.bFormatA);
    const SubfieldOrderCode& answers = m.SfdOrderCurrent->Code(code);
    const bool bTitleSeen = m.SfdSplitTitle && !m.IgnoreSfdOrder && answers.Repeated;

    const int16_t iSlot = field.NewSubfieldSlot(&m.SfdSplitFreshFrom);
    field.SubfieldTop = iSlot;
    m.SfdPointer = iSlot;

    SubfieldEntry& entry = field.Subfields()[static_cast<size_t>(iSlot)];
    SfdOrderPositionOf(entry, answers, bTitleSeen);
    SfdFillSlot(entry, field.Tag, sCode, sText, bKeepBlanks, true, &plan);
    SubfieldEntry& anchor = field.Subfields()[static_cast<size_t>(iAnchor)];
    entry.PrevSubfield = iAnchor;
    entry.NextSubfield = anchor.NextSubfield;
    if (anchor.NextSubfield >= 0) field.Subfields()[static_cast<size_t>(anchor.NextSubfield)].PrevSubfield = iSlot;
    else field.LastSubfield = iSlot;
    anchor.NextSubfield = iSlot;

    const bool bPlacedDirectly = SfdSplitPlaceBy(field, iSlot, answers);
    if (!bPlacedDirectly) SfdOrderLoop(true);
    SfdSplitPlaced(field, iSlot, bPlacedDirectly);
    return true;
}

// ---------------------------------------------------------------- normal forms

void Utf8MarcRecordClass::SfdStoreForms(SubfieldEntry& entry, const std::string& sText, bool bSwitchSchemes) {
    // Only the first subfield added to a field switches schemes: its normal
    // form under "V", its NACO form under "P". Elsewhere the scheme in force
    // serves both.
    if (bSwitchSchemes) NormalizationScheme("V");
    entry.FormsPending = false;
    entry.FormsWritten = true;
    entry.FormsSet = FormsSetOf(m);
    entry.Norm = NormString(sText, true, "V");
    if (bSwitchSchemes) NormalizationScheme("P");
    SfdMakeNacoForm(entry, sText, CurrentTag(), m.MarcRecordFormat);
}

void Utf8MarcRecordClass::SfdMakeForms(SubfieldEntry& entry, const std::string& sText, const std::string& sTag,
                                       const std::string& sFormat) {
    entry.FormsWritten = true;
    entry.Norm = NormString(sText, true, "V");
    SfdMakeNacoForm(entry, sText, sTag, sFormat);
}

void Utf8MarcRecordClass::SfdStoreOrDeferForms(SubfieldEntry& entry, const std::string* pFormText,
                                               bool bSwitchSchemes, bool bPiece) {
    const std::string& sText = pFormText ? *pFormText : entry.Text;
    // The forms of UTF-8 text depend on the scheme only through a delimiter
    // in it; a valid scheme in force comes back after the add as it was.
    // Those of 8-bit text depend on the output set alone (no tag, format or
    // scheme); a text they may overflow on is not deferred.
    static const std::string kNoTag;
    const FieldEntry* field = CurrentFieldEntry();
    const std::string& sTag = field ? field->Tag : kNoTag;
    const char cSet = FormsSetOf(m) == 'L' ? 0 : FormsSetOf(m);
    // 8-bit text too long for its forms is held whole, its forms deferred, on
    // every path: only a read of them raises.
    const bool bLongEightBit = cSet != 0 && sText.size() > kLongestDeferredEightBitText;
    const bool bDefer =
        (bLongEightBit ||
         ((m.SplittingField || !bSwitchSchemes) &&
          (IsChar(m.NormalizationScheme, 'V') || IsChar(m.NormalizationScheme, 'P')) &&
          (m.RecordIsUtf8 ? (bPiece && !pFormText) || sText.find(kSubfieldDelimiter) == std::string::npos
                          : cSet != 0))) &&
        sTag.size() <= sizeof entry.FormsTag && m.MarcRecordFormat.size() <= 1;
    // The text the forms are made from is kept apart where it is not the subfield's: a move into
    // another set makes them again from it.
    if (!bDefer) {
        entry.FormsTextSeparate = pFormText != nullptr;
        if (pFormText) {
            entry.FormsWritten = true;
            entry.FormsText = *pFormText;
        }
        SfdStoreForms(entry, sText, bSwitchSchemes);
        return;
    }
    DeferForms(entry, cSet, sTag, m.MarcRecordFormat, pFormText);
}

void Utf8MarcRecordClass::SfdFormsReady(const SubfieldEntry& entry, const std::string& sTag) const {
    // Forms made or deferred in another set than the one the record is held in were left so by a
    // move (every store makes them in the set of the moment): they are made again in this one.
    // (A move reads none of them while it runs.)
    if (!entry.FormsPending) {
        if (!entry.FormsWritten || m.RecordMoveRunning || entry.FormsSet == FormsSetOf(m)) return;
        SfdFormsRedo(entry, sTag);
        return;
    }
    // Forms deferred before a move are made as the record stands now, as
    // SfdFormsRedo makes again those made before it: they do not depend on
    // whether anything read them before the move.
    const bool bMovedSince = !m.RecordMoveRunning && entry.FormsSet != FormsSetOf(m);
    if (bMovedSince) const_cast<SubfieldEntry&>(entry).FormsSet = FormsSetOf(m);
    // The forms are part of the stored subfield; making them late changes
    // nothing else that can be seen. Without a move since, they are made
    // under the tag and format of the add.
    auto& self = const_cast<Utf8MarcRecordClass&>(*this);
    auto& ready = const_cast<SubfieldEntry&>(entry);
    ready.FormsPending = false;
    const bool bUtf8 = self.m.RecordIsUtf8;
    std::string sOut;  // the set out, while another one stands in for it
    bool bSwapped = false;
    bool bMade = false;
    // Forms that could not be made (8-bit text past their limit) stay to be
    // made, so that every read raises, not only the first.
    const ScopeExit restore([&] {
        self.m.RecordIsUtf8 = bUtf8;
        if (bSwapped) self.m.CharacterSetOut.swap(sOut);
        if (!bMade) ready.FormsPending = true;
    });
    // A subfield held in UTF-8 has the forms of UTF-8 text, whatever set it
    // was stored in: a move into UTF-8 leaves the octets of a field it does
    // not rewrite as they were, read as UTF-8 from then on.
    const bool bAsUtf8 = ready.FormsSet == 0 || (bUtf8 && !self.m.Marc8ToUtf8RecordRun);
    self.m.RecordIsUtf8 = bAsUtf8;
    if (!bAsUtf8) {
        sOut.assign(1, ready.FormsSet);
        self.m.CharacterSetOut.swap(sOut);
        bSwapped = true;
    }
    self.SfdMakeForms(ready, ready.FormsTextSeparate ? ready.FormsText : ready.Text,
                      bMovedSince ? sTag : std::string(ready.FormsTag, ready.FormsTagLength),
                      bMovedSince ? m.MarcRecordFormat : std::string(&ready.FormsFormat, ready.FormsFormatLength));
    bMade = true;
    if (bAsUtf8) ready.FormsSet = 0;
}

void Utf8MarcRecordClass::SfdFormsRedo(const SubfieldEntry& entry, const std::string& sTag) const {
    // Made as the record stands now: in its set, under the field's tag and the record's format,
    // from the text the forms were made from. Where making them raises, they stay to be made.
    auto& self = const_cast<Utf8MarcRecordClass&>(*this);
    auto& stale = const_cast<SubfieldEntry&>(entry);
    SubfieldEntry forms;
    forms.Code = stale.Code;
    self.SfdMakeForms(forms, stale.FormsTextSeparate ? stale.FormsText : stale.Text, sTag, m.MarcRecordFormat);
    stale.Norm.swap(forms.Norm);
    stale.NormNaco.swap(forms.NormNaco);
    stale.FormsSet = FormsSetOf(m);
}

void Utf8MarcRecordClass::SfdMakeNacoForm(SubfieldEntry& entry, const std::string& sText, const std::string& sTag,
                                          const std::string& sFormat) {
    entry.FormsWritten = true;
    const size_t comma = sText.find(',');
    if (entry.Code != "a") {
        entry.NormNaco = NormStringNaco(sText, true, "P", sFormat, sTag, entry.Code);
    } else if (comma == std::string::npos || comma + 1 == sText.size()) {
        entry.NormNaco = NormString(sText, true, "P");
    } else {
        // A name's first comma stays between the forms of its two halves.
        std::string sNaco = NormString(sText.substr(0, comma), true, "V");
        sNaco += ", ";
        sNaco += NormString(sText.substr(comma + 1), true, "P");
        entry.NormNaco = std::move(sNaco);
    }
}

// ---------------------------------------------------------------- adding

void Utf8MarcRecordClass::SfdAdd(const std::string& sSubfieldCode, const std::string& sSubfieldText) {
    if (m.SplittingField) {
        SfdAddText(sSubfieldCode, sSubfieldText, false);
        return;
    }
    if (!CurrentFieldEntry()) return;
    SfdRaiseIfNotCallersSubfield(sSubfieldCode, sSubfieldText);
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    // A control field's text and a $6's key are changed in place; any other
    // add only takes a slot and links it (kept where it is taken).
    if (CurrentFieldEntry()->IsControl || sSubfieldCode == "6") ChangeGuard::Keep(m, m.FldPointer);
    // A split hands over texts of its own; any other caller's text is copied,
    // for it may live in the table that this add changes.
    const std::string sCodeCopy = sSubfieldCode;
    const std::string sTextCopy = sSubfieldText;
    SfdAddText(sCodeCopy, sTextCopy, false);
}

void Utf8MarcRecordClass::SfdAddText(std::string_view sSubfieldCode, std::string_view sGivenText, bool bPiece) {
    if (!CurrentFieldEntry()) return;
    std::string_view sCode = sSubfieldCode;

    // An OCLC number in 035 $a takes its normal form, and another 035 whose
    // $a holds the same number makes this field a duplicate: it is deleted,
    // and still gets the subfield.
    std::string sNormalized;
    const bool bOclcNumber = IsTag(CurrentFieldEntry()->Tag, "035") && IsChar(sCode, 'a') &&
                             m.RemoveDuplicateOclcNumbers &&
                             IsOclcNumber(std::string(sGivenText), sNormalized);
    const std::string_view sText = bOclcNumber ? std::string_view(sNormalized) : sGivenText;
    if (bOclcNumber) bPiece = false;
    if (bOclcNumber) {
        SfdDeleteIfDuplicateOclcNumber(sText);
        if (!CurrentFieldEntry()) return;
    }

    // A $6 added while editing goes first and gives the field its linkage.
    if (IsChar(sCode, '6') && !m.SplittingField) {
        const std::string sTag = CurrentFieldEntry()->Tag;
        const std::string sKey =
            FldOrderKey(sTag, FldInd(), std::string(1, kSubfieldDelimiter) + "6" + std::string(sText) + FldText());
        const int32_t lMarker = rt::InStr(sKey, m.Subfield6Marker);
        if (lMarker > 0 && CurrentFieldEntry()) CurrentFieldEntry()->OrderKeySuffix = rt::Mid(sKey, lMarker);
        SfdMoveFirst();
        SfdInsert("6", sText, false);
        return;
    }

    // Code check: a blank, empty or longer code is stored as "9"; a UTF-8
    // record keeps a code of one whole character.
    if (IsChar(sCode, ' ') || !subfield_code::IsOneCharacter(sCode, m.RecordIsUtf8)) {
        sCode = "9";
        if (!CurrentFieldEntry()->IsControl) m.MarcRecordModified = true;
    }

    FieldEntry& field = *CurrentFieldEntry();
    const std::string& sTag = field.Tag;

    // An authority record's local $5 under a rule of method 4 (local $5
    // first). The rule number is read from the order key; a key that names no
    // rule of the table ("*", a non-number, 0, past the count) is no such case.
    bool bLocal5 = false;
    if (IsChar(m.MarcRecordFormat, 'A') && IsChar(sCode, '5')) {
        const double dRule = rt::Val(rt::Left(field.OrderKey, 3));
        if (dRule >= 1 && dRule <= m.FldOrderAuthCount && dRule == static_cast<int16_t>(dRule)) {
            const size_t iRule = static_cast<size_t>(dRule);
            bLocal5 = iRule < m.FldOrderAuth.size() && m.FldOrderAuth[iRule].Method == 4;
        }
    }
    // A control field that has its subfield: the text is replaced.
    if (field.IsControl && field.SubfieldTop >= 0) {
        ChangeGuard::SetFieldChanged(m, m.FldPointer);
        const int16_t iOnly = field.FirstSubfield >= 0 ? field.FirstSubfield : field.SubfieldTop;
        SubfieldEntry& only = field.Subfields()[static_cast<size_t>(iOnly)];
        only.FormsPending = false;
        only.FormsWritten = true;
        only.FormsSet = FormsSetOf(m);
        only.FormsTextSeparate = false;
        only.Text = sText;
        only.NormNaco = NormStringNaco(only.Text, true, "P", m.MarcRecordFormat, sTag, std::string(sCode));
        only.Norm = NormString(only.Text, true, "V");
        return;
    }

    // The first subfield of a field.
    if (field.SubfieldTop == -1) {
        SfdAddFirst(field, sCode, sText, bPiece, nullptr);
        return;
    }

    // Any further subfield goes after the last one.
    ChangeGuard::SetFieldChanged(m, m.FldPointer);
    SfdMoveLast();
    SfdInsert(sCode, sText, true, bPiece);

    // A $5 of one of our own institutions places the field anew by its new
    // order key.
    if (bLocal5 && !m.SplittingField && !m.Nuc.empty()) {
        std::string sInstitution(sText);
        const size_t iDelimiter = sInstitution.find(kSubfieldDelimiter);
        if (iDelimiter != std::string::npos) sInstitution = rt::Trim(sInstitution.substr(0, iDelimiter));
        if (rt::InStr(m.Nuc, "(" + sInstitution) > 0 ||
            rt::InStr(m.NucSubfield5List, std::string(1, kSubfieldDelimiter) + "5" + sInstitution) > 0) {
            std::string sFieldTag, sIndicators, sField;
            FldLoadInfo(sFieldTag, sIndicators, sField);
            FldDelete();
            // (The field's own text, added as the record holds it.)
            FldAddOfKind(sFieldTag, sIndicators, sField, false, FieldKind::ByTag);
        }
    }
}

void Utf8MarcRecordClass::SfdDeleteIfDuplicateOclcNumber(std::string_view sNumber) {
    // The field of the call is made current again on every way out.
    const CursorGuard cursor(*this, CursorGuard::Scope::Field);
    const int16_t iField = m.FldPointer;
    FldMoveTop();
    while (FldFindNext("035", "")) {
        if (m.FldPointer == iField) continue;
        std::string sOther;
        if (SfdFindFirst("a", "") && IsOclcNumber(SfdText(), sOther) && sOther == sNumber) {
            FldPointer(iField);
            FldDelete();
            return;
        }
    }
}

// Compiled into SfdAddText, its one caller: as a call of its own it made every
// load a few per cent slower.
[[gnu::always_inline]] inline void Utf8MarcRecordClass::SfdAddFirst(FieldEntry& field, std::string_view sCode,
                                                                   std::string_view sText, bool bPiece,
                                                                   const SfdSplitPlan* pPlan) {
    const std::string& sTag = field.Tag;
    const char cSchemeFound = SchemeInForce();
    const ScopeExit restore([this, cSchemeFound] { PutSchemeBack(cSchemeFound); });

    if (!m.SplittingField) ChangeGuard::KeepSubfieldList(m, m.FldPointer);
    const int16_t iSlot = field.NewSubfieldSlot(SfdSplitFreshSlots());
    field.SubfieldTop = iSlot;
    SubfieldEntry& slot = field.Subfields()[static_cast<size_t>(iSlot)];
    SfdOrderPositionInto(slot, sCode, false);
    slot.Deleted = false;
    StoreCode(slot.Code, sCode);
    AssignText(slot.Text, sText);

    // The forms of a $a leave its nonfiling characters out; the field's
    // indicators stay as they are.
    // (Only a text that loses something is copied.)
    std::string sWithoutNonfiling;
    bool bWithoutNonfiling = false;
    if (IsChar(sCode, 'a')) {
        static const std::string kAuthority = "A", kBibliographic = "B";
        const std::string& sKind = m.Leader.size() >= 7 && m.Leader[6] == 'z' ? kAuthority : kBibliographic;
        if (NonfilingChangesText(sKind, sTag, field.Indicators, slot.Text)) {
            // Copies, for the removal may yield to other work.
            const std::string sTagCopy = sTag;
            const std::string sTextCopy = slot.Text;
            std::string sIndicators = field.Indicators;
            sWithoutNonfiling = RemoveNonfilingCharacters(sKind, sTagCopy, sIndicators, sTextCopy, true);
            bWithoutNonfiling = true;
        }
    }
    // The slot stays where it is whatever happened to the field table.
    FieldEntry& entry = *CurrentFieldEntry();
    // A split's forms are deferred as its plan says, those of a text without
    // nonfiling characters where that text too holds no delimiter.
    if (pPlan && pPlan->bDeferForms &&
        (!bWithoutNonfiling || !m.RecordIsUtf8 || sWithoutNonfiling.find(kSubfieldDelimiter) == std::string::npos))
        DeferForms(slot, pPlan->cFormsSet, sTag, m.MarcRecordFormat, bWithoutNonfiling ? &sWithoutNonfiling : nullptr);
    else
        SfdStoreOrDeferForms(slot, bWithoutNonfiling ? &sWithoutNonfiling : nullptr, true, bPiece);
    slot.NextSubfield = -1;
    slot.PrevSubfield = -1;
    entry.FirstSubfield = iSlot;
    entry.LastSubfield = iSlot;
    SfdPointer(iSlot);
}

char Utf8MarcRecordClass::SchemeInForce() const {
    // The scheme in force is a letter, as the setter keeps it (one that is
    // not could not be set again, so nothing is put back then).
    return m.NormalizationScheme.size() == 1 ? m.NormalizationScheme[0] : '\0';
}

void Utf8MarcRecordClass::PutSchemeBack(char cSchemeFound) {
    // Setting the scheme in force again would change nothing.
    if (cSchemeFound == '\0' || (IsChar(m.NormalizationScheme, cSchemeFound) && m.MyUtf8Char &&
                                  IsChar(m.MyUtf8Char->NormalizationScheme(), cSchemeFound)))
        return;
    try {
        NormalizationScheme(std::string(1, cSchemeFound));
    } catch (...) {  // the scheme found was valid; nothing to report
    }
}

bool Utf8MarcRecordClass::SfdSplitPending(FieldEntry& field, const std::string& sFieldText,
                                          const SfdSplitPlan& plan, std::string* pTake) {
    // Only a field a load adds to the table, whose forms the split defers,
    // under a rule that places every subfield by rank without the switches.
    if (!m.LoadingRecord || !plan.bDeferForms || field.SubfieldSlots != 0 || field.SubfieldsPending() ||
        !field.Subfields().empty() || m.IgnoreSfdOrder || m.MakeNoChange || !m.TestSubfieldOrder ||
        m.SplitEveryLoadedFieldForTests)
        return false;
    const std::string_view sText(sFieldText);
    int32_t lCount = 1;
    bool bTitle = false;
    auto& ranks = m.SfdPendingLastOfRank;
    if (field.IsControl) {
        // A control field's text is its one subfield, of code "9", whose
        // forms are deferred unless it is UTF-8 text holding a delimiter.
        if (sText.empty() || (m.RecordIsUtf8 && sText.find(kSubfieldDelimiter) != std::string_view::npos))
            return false;
    } else {
        if (sText.size() < 3 || sText[0] != kSubfieldDelimiter) return false;
        const CompiledSubfieldOrderRule& rule = *m.SfdOrderCurrent;

        // Every subfield: a delimiter, a one-octet code of ASCII other than
        // the blank, and text without a blank at either end (none to trim),
        // its rank not below the one before it and no repeated code after a
        // $t (so the split appends each where it stands), no OCLC number of
        // an 035 $a. The ranks and the last slot of each are noted as the
        // split notes them.
        ranks.clear();
        lCount = 0;
        size_t iFirstLength = 0;  // of the first subfield's text
        const char* const end = sText.data() + sText.size();
        for (const char* at = sText.data(); at != end; ++lCount) {
            // at: a delimiter
            const char* const start = at + 2;
            if (end - at < 3) return false;
            const char code = at[1];
            if (code <= ' ' || code > '~') return false;
            const auto* found =
                static_cast<const char*>(std::memchr(start, kSubfieldDelimiter, static_cast<size_t>(end - start)));
            const char* const next = found ? found : end;
            if (next == start || *start == ' ' || next[-1] == ' ') return false;
            if (code == 'a' && plan.bOclc035) return false;
            const SubfieldOrderCode& answers = rule.Code(code);
            if (bTitle && answers.Repeated) return false;
            const int64_t lRank = SfdOrderRankOf(answers);
            if (!ranks.empty() && lRank < ranks.back().first) return false;
            if (!ranks.empty() && ranks.back().first == lRank) ranks.back().second = static_cast<int16_t>(lCount);
            else ranks.emplace_back(lRank, static_cast<int16_t>(lCount));
            if (code == 't') bTitle = true;
            if (lCount == 0) iFirstLength = static_cast<size_t>(next - start);
            at = next;
        }
        // The first $a's forms leave its nonfiling characters out: only a
        // text that loses none is laid out as it stands.
        if (sText[1] == 'a') {
            static const std::string kAuthority = "A", kBibliographic = "B";
            const std::string& sKind = m.Leader.size() >= 7 && m.Leader[6] == 'z' ? kAuthority : kBibliographic;
            if (NonfilingChangesText(sKind, field.Tag, field.Indicators,
                                     std::string_view(sText.data() + 2, iFirstLength)))
                return false;
        }
    }

    // What the split leaves in the field and the record, its slots aside
    // (the tag and format fit, as the plan found).
    const auto iCount = static_cast<int16_t>(lCount);
    field.HoldPendingSplit(sText, m.SfdOrderCurrent, iCount, plan.cFormsSet, field.Tag, m.MarcRecordFormat, pTake);
    // (sText no longer views the field's text: it is not read again.)
    // The first piece's add puts back the scheme it found.
    PutSchemeBack(SchemeInForce());

    const auto iLast = static_cast<int16_t>(lCount - 1);
    field.SubfieldSlots = FieldEntry::SlotsForSplit(iCount);
    field.FirstSubfield = 0;
    field.LastSubfield = iLast;
    field.SubfieldTop = iLast;
    m.SfdPointer = iLast;
    m.SfdWasFound = true;
    if (lCount == 1) return true;

    // As the appends leave the record: the cursor's edges, and what the
    // split keeps of the field it placed (its ranks and their last slots).
    ChangeGuard::SetFieldChanged(m, m.FldPointer);
    m.SfdAtTop = false;
    m.SfdAtBottom = false;
    m.SfdSplitField = m.FldPointer;
    m.SfdSplitCount = lCount;
    m.SfdSplitTitle = bTitle;
    m.SfdSplitSorted = true;
    m.SfdSplitRuleGeneration = m.SfdOrderCurrentGeneration;
    m.SfdSplitLastOfRank.swap(ranks);
    return true;
}

void FieldEntry::FillPendingSubfields() const {
    const PendingSplit& split = pendingSplit_;
    // The table grows as the adds of the split grew it.
    const int16_t iSlotsAtEnd = SlotsForSplit(split.Count);
    for (int32_t lSlots = 5;; lSlots = std::min<int32_t>(lSlots + 5, INT16_MAX)) {
        slots_.resize_as_they_are(static_cast<size_t>(lSlots) + 1);
        if (lSlots >= iSlotsAtEnd) break;
    }
    const std::string_view sText(split.Text);
    const std::string_view sTag(split.FormsTag, split.FormsTagLength);
    const std::string_view sFormat(&split.FormsFormat, split.FormsFormatLength);
    // Each subfield: its code and text (a control field's text whole, under "9").
    const auto fill = [&](int16_t i, std::string_view sCode, std::string_view sSubfieldText) {
        SubfieldEntry& entry = slots_[static_cast<size_t>(i)];
        entry.RecycleForAdd();
        entry.Written = true;
        PlaceAtStep(entry, *split.Rule, split.Rule->Code(sCode[0]).Position);
        entry.Deleted = false;
        StoreCode(entry.Code, sCode);
        AssignText(entry.Text, sSubfieldText);
        DeferForms(entry, split.FormsSet, sTag, sFormat, nullptr);
        entry.PrevSubfield = static_cast<int16_t>(i - 1);
        entry.NextSubfield = i + 1 < split.Count ? static_cast<int16_t>(i + 1) : int16_t{-1};
    };
    if (split.Control) {
        fill(0, "9", sText);
    } else {
        size_t at = 0;
        for (int16_t i = 0; i < split.Count; ++i) {
            const size_t next = std::min(sText.find(kSubfieldDelimiter, at + 2), sText.size());
            fill(i, sText.substr(at + 1, 1), sText.substr(at + 2, next - at - 2));
            at = next;
        }
    }
    for (size_t i = static_cast<size_t>(split.Count); i < slots_.size(); ++i) slots_[i].Recycle();
    pending_ = false;
    pendingSplit_.Text.clear();
}

bool Utf8MarcRecordClass::SfdSplitFirst(FieldEntry& field, std::string_view sCode, std::string_view sText,
                                        const SfdSplitPlan& plan) {
    // A code of one octet other than the blank, and no OCLC number of an
    // 035 $a: SfdAddText would take it straight to SfdAddFirst.
    if (sCode.size() != 1 || sCode[0] == ' ' || (sCode[0] == 'a' && plan.bOclc035)) return false;
    SfdAddFirst(field, sCode, sText, true, &plan);
    return true;
}

// ---------------------------------------------------------------- insertion

void Utf8MarcRecordClass::SfdInsertBefore(const std::string& sSubfieldCode, const std::string& sSubfieldText) {
    if (CurrentFieldEntry()) SfdRaiseIfNotCallersSubfield(sSubfieldCode, sSubfieldText);
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    SfdInsert(sSubfieldCode, sSubfieldText, false);
}

void Utf8MarcRecordClass::SfdInsertAfter(const std::string& sSubfieldCode, const std::string& sSubfieldText) {
    if (CurrentFieldEntry()) SfdRaiseIfNotCallersSubfield(sSubfieldCode, sSubfieldText);
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    SfdInsert(sSubfieldCode, sSubfieldText, true);
}

void Utf8MarcRecordClass::SfdInsert(std::string_view sSubfieldCode, std::string_view sSubfieldText, bool bAfter,
                                    bool bPiece) {
    FieldEntry* field = CurrentFieldEntry();
    if (!field || field->IsControl) return;
    if (sSubfieldCode.empty()) return;
    // (The text is a caller's, asked about by SfdAdd and the insertions, or
    // a piece of the field's own that a split read at its delimiters.)
    RaiseIfNotOneCode(sSubfieldCode, m.RecordIsUtf8);
    if (sSubfieldText.empty() && !(bAfter && IsChar(sSubfieldCode, 'a') && IsTag(field->Tag, "853"))) return;
    SfdRaiseIfFieldFull(*field);
    ++m.LinksOutOfSlotOrder;
    const bool bKeepBlanks =
        IsTag(field->Tag, "010") || (IsChar(m.MarcRecordFormat, 'A') && IsChar(sSubfieldCode, '0'));

    // The anchor: the current subfield, else the last (after) or the first
    // (before) subfield of a field that has some.
    int16_t iAnchor = CurrentSubfieldEntry() ? m.SfdPointer : int16_t{-1};
    if (iAnchor < 0) iAnchor = bAfter ? field->LastSubfield : field->FirstSubfield;
    ChangeGuard::SetFieldChanged(m, m.FldPointer);

    // Title seen: a $t (deleted or not) up to and including the anchor
    // (after), or before it (before). Only a repeated code of the rule asks
    // for it, so the walk is left out for every other code; a split that
    // appends knows the answer without it.
    const bool bSplitTracked = m.SplittingField && bAfter && iAnchor >= 0 && iAnchor == field->LastSubfield &&
                               SfdSplitTracked(*field);
    const bool bTitleMatters =
        !m.IgnoreSfdOrder && m.SfdOrderCurrent->With(sSubfieldCode, [](const SubfieldOrderCode& c) { return c.Repeated; });
    bool bTitleSeen = bSplitTracked && bTitleMatters && m.SfdSplitTitle;
    for (int16_t i = bTitleMatters && !bSplitTracked ? field->FirstSubfield : int16_t{-1}; i >= 0;) {
        const SubfieldEntry& walked = field->Subfields()[static_cast<size_t>(i)];
        if (i == iAnchor && !bAfter) break;
        if (IsChar(walked.Code, 't')) bTitleSeen = true;
        if (i == iAnchor) break;
        i = walked.NextSubfield;
    }
    m.SfdAtTop = false;
    m.SfdAtBottom = false;

    // Kept first: the list's ends and top, the anchor's links and those of
    // its neighbour on the side the new slot goes (a split's field is new
    // or put aside whole).
    if (!m.SplittingField) {
        ChangeGuard::KeepSubfieldList(m, m.FldPointer);
        if (iAnchor >= 0) {
            const SubfieldEntry& anchor = field->Subfields()[static_cast<size_t>(iAnchor)];
            ChangeGuard::KeepSubfield(m, m.FldPointer, iAnchor);
            ChangeGuard::KeepSubfield(m, m.FldPointer, bAfter ? anchor.NextSubfield : anchor.PrevSubfield);
        }
    }
    const int16_t iSlot = field->NewSubfieldSlot(SfdSplitFreshSlots());
    field->SubfieldTop = iSlot;
    SfdPointer(iSlot);

    SubfieldEntry& entry = field->Subfields()[static_cast<size_t>(iSlot)];
    SfdOrderPositionInto(entry, sSubfieldCode, bTitleSeen);
    SfdFillSlot(entry, field->Tag, sSubfieldCode, sSubfieldText, bKeepBlanks, bPiece, nullptr);
    entry.NextSubfield = -1;
    entry.PrevSubfield = -1;

    if (field->SubfieldTop == 0 || iAnchor < 0) {
        field->FirstSubfield = iSlot;
        field->LastSubfield = iSlot;
        return;
    }
    SubfieldEntry& anchor = field->Subfields()[static_cast<size_t>(iAnchor)];
    if (bAfter) {
        entry.PrevSubfield = iAnchor;
        entry.NextSubfield = anchor.NextSubfield;
        if (anchor.NextSubfield >= 0) {
            field->Subfields()[static_cast<size_t>(anchor.NextSubfield)].PrevSubfield = iSlot;
        } else {
            field->LastSubfield = iSlot;
        }
        anchor.NextSubfield = iSlot;
    } else {
        entry.NextSubfield = iAnchor;
        entry.PrevSubfield = anchor.PrevSubfield;
        if (anchor.PrevSubfield >= 0) {
            field->Subfields()[static_cast<size_t>(anchor.PrevSubfield)].NextSubfield = iSlot;
        } else {
            field->FirstSubfield = iSlot;
        }
        anchor.PrevSubfield = iSlot;
    }
    if (!bSplitTracked) {
        SfdOrderLoop(bAfter);
        return;
    }
    const bool bPlacedDirectly = SfdSplitPlace(*field, iSlot);
    if (!bPlacedDirectly) SfdOrderLoop(bAfter);
    SfdSplitPlaced(*field, iSlot, bPlacedDirectly);
}

// ---------------------------------------------------------------- order

namespace {

// The tests of one shifting run keep what they learnt of the $t before the
// subfield; any other edit between two runs starts afresh.
struct SfdTitleRun {
    Utf8MarcRecordState& state;
    explicit SfdTitleRun(Utf8MarcRecordState& s) : state(s) {
        if (state.SfdTitleRunDepth++ == 0) state.SfdTitleCacheValid = false;
    }
    ~SfdTitleRun() {
        if (--state.SfdTitleRunDepth == 0) state.SfdTitleCacheValid = false;
    }
    SfdTitleRun(const SfdTitleRun&) = delete;
    SfdTitleRun& operator=(const SfdTitleRun&) = delete;
};

}  // namespace

namespace {

// The step that SfdOrderPosition gives for a code under a rule, null for
// none, and its match count.
const SubfieldOrderStep* OrderStepOf(const CompiledSubfieldOrderRule& rule, std::string_view sCode, bool bTitleSeen,
                                     int16_t& iPosition, int16_t& iMatchCount) {
    rule.With(sCode, [&](const SubfieldOrderCode& code) {
        // A repeated code after a $t belongs to a title step.
        const bool bTitle = bTitleSeen && code.Repeated;
        iMatchCount = bTitle ? code.TitleMatchCount : code.MatchCount;
        iPosition = bTitle ? code.TitlePosition : code.Position;
    });
    return iPosition >= 0 ? &rule.Rule.Steps[static_cast<size_t>(iPosition)] : nullptr;
}

}  // namespace

void Utf8MarcRecordClass::SfdOrderPosition(const std::string& sCode, bool bTitleSeen, int16_t& iPosition,
                                           int16_t& iStepType, std::string& sStepCodes, int16_t& iMatchCount) {
    iPosition = 1;
    iStepType = 2;
    iMatchCount = 0;
    if (m.IgnoreSfdOrder) return;
    int16_t iStep = -1;
    const SubfieldOrderStep* step = OrderStepOf(*m.SfdOrderCurrent, sCode, bTitleSeen, iStep, iMatchCount);
    if (!step) return;
    iPosition = iStep;
    iStepType = step->StepType;
    sStepCodes = step->Codes;
}

void Utf8MarcRecordClass::SfdOrderPositionInto(SubfieldEntry& entry, std::string_view sCode, bool bTitleSeen) {
    m.SfdOrderCurrent->With(sCode, [&](const SubfieldOrderCode& code) { SfdOrderPositionOf(entry, code, bTitleSeen); });
}

// Shifts the new subfield (the current one) into order, or reports it where
// the switches keep it in place. One insertion shifts at most twice the
// field's subfield count, so a rule that sends a subfield back and forth
// cannot hold it for ever; past that it is reported where it stands.
void Utf8MarcRecordClass::SfdOrderLoop(bool bAfter) {
    FieldEntry* field = CurrentFieldEntry();
    if (!field || !CurrentSubfieldEntry()) return;
    const SfdTitleRun run(m);
    const int16_t iSlot = m.SfdPointer;
    const std::string sTag = field->Tag;
    const bool bRecorded = !IsChar(field->Subfields()[static_cast<size_t>(iSlot)].Code, 'w');
    const int32_t lMostShifts = 2 * (int32_t{field->SubfieldTop} + 1);
    const bool bOnlyReport = m.MakeNoChange || !m.TestSubfieldOrder;

    auto addTag = [&](bool bTrimList) { SfdOrderNoteTag(sTag, bTrimList); };
    auto report = [&](bool bTrimList) {
        if (!bRecorded) return;
        m.SubfieldsOutOfOrder = true;
        addTag(bTrimList);
    };

    for (int32_t lShifts = 0;; ++lShifts) {
        FieldEntry& current = m.Fields[static_cast<size_t>(m.FldPointer)];
        const SubfieldEntry& subfield = current.Subfields()[static_cast<size_t>(iSlot)];
        const int16_t iVerdict = SfdOrderTest(current.Subfields(), iSlot);
        if (iVerdict == 0) return;
        // Only SfdInsertAfter trims the list, and only when moving left.
        const bool bTrimList = bAfter && iVerdict < 0;
        if (iVerdict < 0 && subfield.PrevSubfield < 0) return;
        if (iVerdict > 0 && subfield.NextSubfield < 0) return;
        if (bOnlyReport || lShifts >= lMostShifts) {
            report(bTrimList);
            return;
        }
        if (iVerdict < 0) {
            SfdShiftLeft();
            if (bRecorded) m.SfdOrderChanged = true;
            if (bRecorded) addTag(bTrimList);
        } else {
            if (bRecorded) m.SfdOrderChanged = true;
            if (bRecorded) addTag(bTrimList);
            SfdShiftRight();
        }
    }
}

void Utf8MarcRecordClass::SfdOrderNoteTag(const std::string& sTag, bool bTrimList) {
    if (rt::InStr(m.FldsWithSfdsOutOfOrder, sTag) > 0) return;
    ChangeGuard::KeepValues(m, RecordChangeUndo::OrderNotes);
    m.FldsWithSfdsOutOfOrder += " " + sTag;
    if (bTrimList) m.FldsWithSfdsOutOfOrder = rt::Trim(m.FldsWithSfdsOutOfOrder);
}

// A split appends each subfield and the order loop shifts it left one place
// at a time, which costs the field's length for every subfield that belongs
// near its front. Without the $t switch the test is a comparison of ranks,
// so the subfields placed so far stand sorted by rank, and the loop's shifts
// end right after the last subfield whose rank is not greater than the new
// one's (at the front without one): the split puts it there at once.

bool Utf8MarcRecordClass::SfdSplitTracked(const FieldEntry& field) {
    if (field.SubfieldTop == 0 && field.FirstSubfield == 0) {
        // The second subfield: the first one stands alone.
        // (The ranks first: the note names the field only once they are whole.)
        const std::string& sCode = field.Subfields()[0].Code;
        m.SfdSplitLastOfRank.assign(1, {SfdOrderRank(sCode), int16_t{0}});
        m.SfdSplitField = m.FldPointer;
        m.SfdSplitCount = 1;
        m.SfdSplitTitle = IsChar(sCode, 't');
        m.SfdSplitSorted = true;
        m.SfdSplitRuleGeneration = m.SfdOrderCurrentGeneration;
        return true;
    }
    return m.SfdSplitField == m.FldPointer && m.SfdSplitCount == int32_t{field.SubfieldTop} + 1;
}

bool Utf8MarcRecordClass::SfdSplitPlace(FieldEntry& field, int16_t iSlot) {
    return m.SfdOrderCurrent->With(field.Subfields()[static_cast<size_t>(iSlot)].Code,
                                   [&](const SubfieldOrderCode& code) { return SfdSplitPlaceBy(field, iSlot, code); });
}

bool Utf8MarcRecordClass::SfdSplitPlaceBy(FieldEntry& field, int16_t iSlot, const SubfieldOrderCode& code) {
    SubfieldEntry& entry = field.Subfields()[static_cast<size_t>(iSlot)];
    const bool bTitleSwitch = m.SfdSplitTitle && code.Repeated;
    if (!m.SfdSplitSorted || m.SfdSplitRuleGeneration != m.SfdOrderCurrentGeneration || m.IgnoreSfdOrder ||
        m.MakeNoChange || !m.TestSubfieldOrder || bTitleSwitch || entry.NextSubfield >= 0)
        return false;

    const int64_t lRank = SfdOrderRankOf(code);
    auto& ranks = m.SfdSplitLastOfRank;
    // (A subfield of a rank not below the last one's, the most common, ends the list.)
    auto above = !ranks.empty() && lRank >= ranks.back().first
                     ? ranks.end()
                     : std::upper_bound(ranks.begin(), ranks.end(), lRank,
                                        [](int64_t l, const std::pair<int64_t, int16_t>& r) { return l < r.first; });
    const int16_t iAfter = above == ranks.begin() ? int16_t{-1} : std::prev(above)->second;
    if (iAfter != entry.PrevSubfield) {
        ++m.LinksOutOfSlotOrder;
        // Off the end of the list, then after iAfter or to the front.
        auto at = [&](int16_t i) -> SubfieldEntry& { return field.Subfields()[static_cast<size_t>(i)]; };
        field.LastSubfield = entry.PrevSubfield;
        at(entry.PrevSubfield).NextSubfield = -1;
        const int16_t iBefore = iAfter >= 0 ? at(iAfter).NextSubfield : field.FirstSubfield;
        entry.PrevSubfield = iAfter;
        entry.NextSubfield = iBefore;
        at(iBefore).PrevSubfield = iSlot;
        if (iAfter >= 0) at(iAfter).NextSubfield = iSlot;
        else field.FirstSubfield = iSlot;
        if (!IsChar(entry.Code, 'w')) {
            m.SfdOrderChanged = true;
            SfdOrderNoteTag(field.Tag, true);
        }
    }
    if (above != ranks.begin() && std::prev(above)->first == lRank) std::prev(above)->second = iSlot;
    else ranks.insert(above, {lRank, iSlot});
    return true;
}

// ---------------------------------------------------------------- shifts

// A shift exchanges links and reads the rule's tables (InStr over views),
// neither of which can fail: it holds no guard of its own, and under another
// member's guard each exchange is kept as a step.
void Utf8MarcRecordClass::SfdShiftLeft() { SfdShift(true); }

void Utf8MarcRecordClass::SfdShiftRight() { SfdShift(false); }

void Utf8MarcRecordClass::SfdShift(bool bLeft) {
    FieldEntry* field = CurrentFieldEntry();
    if (!field || !CurrentSubfieldEntry()) return;
    const int16_t iMoved = m.SfdPointer;
    // (The current field: filled.)
    auto at = [&](int16_t i) -> SubfieldEntry& { return field->FilledSubfields()[static_cast<size_t>(i)]; };
    const int16_t iOther = bLeft ? at(iMoved).PrevSubfield : at(iMoved).NextSubfield;
    if (iOther < 0) return;
    ++m.LinksOutOfSlotOrder;

    // Exchange the two neighbours in list order; the slots stay.
    const int16_t iFirst = bLeft ? iOther : iMoved;   // the one in front
    const int16_t iSecond = bLeft ? iMoved : iOther;  // the one behind it
    const int16_t iBefore = at(iFirst).PrevSubfield;
    const int16_t iAfter = at(iSecond).NextSubfield;
    // The four slots' links, and the list's ends where one of them ends it,
    // are kept first (a split's field is new or put aside whole).
    if (!m.SplittingField) {
        const int16_t iField = m.FldPointer;
        for (const int16_t i : {iFirst, iSecond, iBefore, iAfter}) ChangeGuard::KeepSubfield(m, iField, i);
        if (iBefore < 0 || iAfter < 0) ChangeGuard::KeepSubfieldList(m, iField);
    }
    at(iSecond).PrevSubfield = iBefore;
    at(iSecond).NextSubfield = iFirst;
    at(iFirst).PrevSubfield = iSecond;
    at(iFirst).NextSubfield = iAfter;
    if (iBefore >= 0) {
        at(iBefore).NextSubfield = iSecond;
    } else {
        field->FirstSubfield = iSecond;
    }
    if (iAfter >= 0) {
        at(iAfter).PrevSubfield = iFirst;
    } else {
        field->LastSubfield = iFirst;
    }

    const SfdTitleRun run(m);
    // A nested shift only exchanges.
    if (m.SfdShiftInProgress) {
        m.SfdShiftInProgress = false;
        return;
    }
    // A shift that breaks the rule is undone; a subfield that belongs further
    // on keeps moving. The nested shift clears the flag once it has
    // exchanged; where it raises before that (the journal of a change
    // growing), the flag's guard clears it, so that no later shift of the
    // object only exchanges.
    for (;;) {
        const int16_t iVerdict = SfdOrderTest(field->FilledSubfields(), iMoved);
        const bool bBack = bLeft ? iVerdict == 1 : iVerdict == -1;
        const bool bOn = bLeft ? iVerdict == -1 : iVerdict == 1;
        const bool bHasBack = bLeft ? at(iMoved).NextSubfield >= 0 : at(iMoved).PrevSubfield >= 0;
        const bool bHasOn = bLeft ? at(iMoved).PrevSubfield >= 0 : at(iMoved).NextSubfield >= 0;
        if (bOn && bHasOn) {
            const FlagGuard nested(m.SfdShiftInProgress);
            SfdShift(bLeft);
            continue;
        }
        if (bBack && bHasBack) {
            const FlagGuard nested(m.SfdShiftInProgress);
            SfdShift(!bLeft);
        }
        return;
    }
}

// ---------------------------------------------------------------- change and deletion

void Utf8MarcRecordClass::SfdChange(const std::string& sSubfieldCode, const std::string& sSubfieldText) {
    SfdChangeTo(sSubfieldCode, sSubfieldText, true, true);
}

void Utf8MarcRecordClass::SfdCutText(size_t keep) {
    if (!CurrentSubfieldEntry()) return;
    SfdChangeTo(SfdCode(), SfdText().substr(0, keep), false, false);
}

void Utf8MarcRecordClass::SfdChangeTo(const std::string& sSubfieldCode, const std::string& sSubfieldText,
                                      bool bCallersCode, bool bCallersText) {
    FieldEntry* field = CurrentFieldEntry();
    SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!field || !subfield || field->IsControl) return;
    RaiseIfNotOneCode(sSubfieldCode, m.RecordIsUtf8);
    if (bCallersCode) RaiseIfHoldsATerminator(sSubfieldCode);
    if (bCallersText) SfdRaiseIfNotOneSubfield(sSubfieldText);
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    // The rewrite below makes every subfield's forms anew (those of a long
    // 8-bit subfield deferred again), so none is made from the old text.
    ChangeGuard::Keep(m, m.FldPointer);
    subfield->Code = sSubfieldCode;
    const bool bAuthority = m.MarcRecordFormat == "A";
    const bool bKeepBlanks = field->Tag == "010" && (!bAuthority || sSubfieldCode == "0");
    subfield->Text =
        bKeepBlanks ? sSubfieldText : std::string(SfdTrimBlanks(sSubfieldText, sSubfieldCode, field->Tag, true));
    std::string sField;
    for (int16_t i = field->FirstSubfield; i >= 0;) {
        const SubfieldEntry& walked = field->Subfields()[static_cast<size_t>(i)];
        if (!walked.Deleted) {
            sField += kSubfieldDelimiter;
            sField += walked.Code;
            sField += walked.Text;
        }
        i = walked.NextSubfield;
    }
    FldReplace(field->Tag, field->Indicators, sField);
}

void Utf8MarcRecordClass::SfdDelete(bool bConsider245HPunctuation) {
    SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!subfield) return;
    FieldEntry* field = CurrentFieldEntry();  // (a current subfield has one)
    // The punctuation after the last "]" of a 245 or 8XX $h goes to the
    // subfield before it.
    const bool bPunctuation = bConsider245HPunctuation &&
                              (field->Tag == "245" || (!field->Tag.empty() && field->Tag[0] == '8')) &&
                              subfield->Code == "h" && subfield->Text.find(']') != std::string::npos;
    if (!bPunctuation) {
        // Two flags set, which cannot fail: an outer guard keeps the step.
        ChangeGuard::KeepSubfield(m, m.FldPointer, m.SfdPointer);
        ChangeGuard::SetFieldChanged(m, m.FldPointer);
        subfield->Deleted = true;
        return;
    }
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    const std::string sPunctuation = rt::Mid(subfield->Text, Rat(subfield->Text, "]") + 1);
    subfield = CurrentSubfieldEntry();  // Rat yields
    field = CurrentFieldEntry();
    if (!field || !subfield) return;
    ChangeGuard::KeepSubfield(m, m.FldPointer, m.SfdPointer);
    ChangeGuard::SetFieldChanged(m, m.FldPointer);
    subfield->Deleted = true;
    if (sPunctuation.empty()) return;

    // A deleted subfield before it takes nothing: its text is gone from the
    // field, and the rewrite would renumber the slots under a caller that is
    // deleting every subfield (FldText let "").
    const int16_t iRemembered = m.SfdPointer;
    if (SfdMovePrev() && !SfdDeleted()) {
        const std::string sPrevious = SfdText();
        if (sPrevious.size() < sPunctuation.size() ||
            sPrevious.compare(sPrevious.size() - sPunctuation.size(), sPunctuation.size(), sPunctuation) != 0)
            SfdChangeTo(SfdCode(), sPrevious + sPunctuation, false, false);
    }
    SfdPointer(iRemembered);
}

void Utf8MarcRecordClass::SfdUndelete() {
    SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!subfield) return;
    ChangeGuard::KeepSubfield(m, m.FldPointer, m.SfdPointer);
    ChangeGuard::SetFieldChanged(m, m.FldPointer);
    subfield->Deleted = false;
}

// ---------------------------------------------------------------- small members

std::string Utf8MarcRecordClass::CurrentTag() const {
    const FieldEntry* field = CurrentFieldEntry();
    return field ? field->Tag : std::string();
}

std::string Utf8MarcRecordClass::SfdCode() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    return subfield && !m.SfdAtTop ? subfield->Code : std::string();
}

void Utf8MarcRecordClass::SfdCode(const std::string& vNewValue) {
    if (!CurrentSubfieldEntry()) return;
    SfdChangeTo(vNewValue, SfdText(), true, false);
}

std::string Utf8MarcRecordClass::SfdText() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    return subfield && !m.SfdAtTop ? subfield->Text : std::string();
}

void Utf8MarcRecordClass::SfdText(const std::string& vNewValue) {
    if (!CurrentSubfieldEntry()) return;
    if (!vNewValue.empty() && vNewValue[0] == kSubfieldDelimiter) {
        // The code is the whole character after the delimiter (none when the
        // value is the delimiter alone, which SfdChange refuses).
        const size_t n = subfield_code::LengthAt(vNewValue, 1, m.RecordIsUtf8);
        SfdChange(vNewValue.substr(1, n), vNewValue.substr(1 + n));
    } else {
        SfdChangeTo(SfdCode(), vNewValue, false, true);
    }
}

std::string Utf8MarcRecordClass::SfdNorm() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!subfield) return std::string();
    SfdFormsReady(*subfield, CurrentFieldEntry()->Tag);
    return subfield->Norm;
}

std::string Utf8MarcRecordClass::SfdNormNaco() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    if (!subfield) return std::string();
    SfdFormsReady(*subfield, CurrentFieldEntry()->Tag);
    return subfield->NormNaco;
}

bool Utf8MarcRecordClass::SfdDeleted() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    return subfield ? subfield->Deleted : true;
}

bool Utf8MarcRecordClass::SfdBoolean1() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    return subfield && subfield->Boolean1;
}

void Utf8MarcRecordClass::SfdBoolean1(bool vNewValue) {
    if (SubfieldEntry* subfield = CurrentSubfieldEntry()) subfield->Boolean1 = vNewValue;
}

bool Utf8MarcRecordClass::Sfdboolean2() const {
    const SubfieldEntry* subfield = CurrentSubfieldEntry();
    return subfield && subfield->Boolean2;
}

void Utf8MarcRecordClass::Sfdboolean2(bool vNewValue) {
    if (SubfieldEntry* subfield = CurrentSubfieldEntry()) subfield->Boolean2 = vNewValue;
}

std::string Utf8MarcRecordClass::SfdDelim(const std::string& sSubfieldCode) {
    return std::string(1, kSubfieldDelimiter) + rt::Left(sSubfieldCode, 1);
}

std::string Utf8MarcRecordClass::SfdMake(std::string& sSubfieldCode, std::string& sSubfieldText) {
    sSubfieldCode = rt::Trim(sSubfieldCode);
    if (sSubfieldCode.empty()) return "";
    if (sSubfieldCode.size() > 1)
        sSubfieldCode = sSubfieldCode[0] == kSubfieldDelimiter ? rt::Mid(sSubfieldCode, 2, 1) : rt::Left(sSubfieldCode, 1);
    if (sSubfieldText.empty()) return "";
    return std::string(1, kSubfieldDelimiter) + sSubfieldCode + sSubfieldText;
}

int16_t Utf8MarcRecordClass::SfdMax() const { return m.SfdOrderBibCount; }

bool Utf8MarcRecordClass::TestSubfieldOrder() const { return m.TestSubfieldOrder; }
void Utf8MarcRecordClass::TestSubfieldOrder(bool vNewValue) { m.TestSubfieldOrder = vNewValue; }
bool Utf8MarcRecordClass::IgnoreSfdOrder() const { return m.IgnoreSfdOrder; }
void Utf8MarcRecordClass::IgnoreSfdOrder(bool vNewValue) { m.IgnoreSfdOrder = vNewValue; }
bool Utf8MarcRecordClass::SubfieldsOutOfOrder() const { return m.SubfieldsOutOfOrder; }
bool Utf8MarcRecordClass::SfdOrderChanged() const { return m.SfdOrderChanged; }
std::string Utf8MarcRecordClass::FldsWithSfdsOutOfOrder() const { return m.FldsWithSfdsOutOfOrder; }
