// The field table: adding a field and placing it by its order key, the two
// insertions next to the current field, the rewrite of the current field in
// place or by a move, deletion, shifts, the accessors of the current field,
// the change of 008 values, and the order switches that placement reads.
//
// FldAdd prepares a field, appends it at the tail and places it by walking
// the list once from the head: linked fields by key and linkage, a paired 880
// after its partner's key, every other field before the first live greater
// key. It allocates nothing beyond the entry's strings and the one new slot.
// Fields of equal key and linkage keep the order they came in ("after c"
// means after c and the fields that follow c with its key and c's or the new
// suffix), so load, output, load is a fixpoint and sets no
// MarcRecordModified. While the keys stand in list order
// (FldKeysSortedLast/FldKeysSortedCount, kept by every relink and rekey), the
// walk starts at the run of keys at the end not smaller than the new one,
// found from the tail: fields added in key order, or all with one key, cost
// no walk. Placement that moves a field into order sets FldOrderChanged with
// MarcRecordModified.
//
// The insertions, FldReplace (behind FldChange, FldReset and the FldText,
// FldTag and FldInd* lets) and the shifts relink entries; nothing is removed,
// so a moving rewrite leaves the old entry deleted. A rewrite to a non-empty
// tag that is not three digits changes nothing (but a loaded field keeps its
// own tag and kind); an empty tag rewrites the field with its own tag,
// indicators and text; the carried leading numeric subfields are the live
// ones. Every add, insertion and rewrite counts the subfields of its text
// before it changes anything (FldRaiseIfTooManySubfields, error 6; the load's
// add is told instead, and refuses the record). A caller's text of a control
// field is one subfield's text, refused with error 5 when it holds a
// delimiter or a terminator (the add and the insertions drop a leading
// delimiter and code first, the rewrite does not); a data field's text is
// read as subfields at its delimiters and refused when it holds a terminator
// (FldRaiseIfNotOneField). Indicators a caller gives the rewrite (FldChange,
// FldReset, the FldInd* lets) for a data field are refused with error 5 when
// either holds the delimiter or a terminator, which no output could write;
// FldAdd blanks them, as every indicator outside blank and digits. The
// library's own rewrites of a record's text (the
// moves between sets, decomposition, the rules) go through FldReplace and
// FldTextTo without the check: a loaded field is moved as it stands.
//
// FldAdd brings an 008 to 40 characters (32 for "H"; "Q" and "W" are padded
// to 15 and 14 and never cut). FldDelete of the 008 and an in-place retag of
// it clear Fld008Pointer; Change008Value writes only up to the end of the
// 008's text and gives an 008 without a live subfield one, and refuses a
// value holding a delimiter or a terminator with error 5. The checks of a
// caller's code and leader value (RaiseIfHoldsATerminator) stand here, out of
// the subfield table's unit, whose split the load runs.
// FldChangedClearAll walks the list without making each field current.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/iso2709.h"
#include "common/raised_error.h"
#include "common/runtime.h"
#include "marc/record/change_guard.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/marc_record.h"
#include "marc/record/order_family.h"
#include "marc/record/subfield_code.h"
#include "marc/record/subfield_walk.h"
#include "platform/events.h"

namespace {

using iso2709::kSubfieldDelimiter;

bool IsControlTag(const std::string& sTag) { return sTag.size() >= 2 && sTag[0] == '0' && sTag[1] == '0'; }

// A caller's text of a control field without the delimiter and code it may
// begin with, which the add and the insertions drop: the field's one text. A
// data field's text is taken whole.
std::string_view ControlTextOf(const std::string& sTag, const std::string& sText) {
    std::string_view s = sText;
    if (IsControlTag(sTag) && !s.empty() && s[0] == kSubfieldDelimiter) s.remove_prefix(std::min<size_t>(2, s.size()));
    return s;
}

bool IsIndicator(char c) { return c == ' ' || rt::IsAsciiDigit(c); }

// Indicators, as the rewrite stores them (the first two characters), holding
// the delimiter or a terminator.
bool IndicatorsEndAField(const std::string& sIndicators) {
    for (size_t i = 0; i < std::min<size_t>(2, sIndicators.size()); ++i) {
        const char c = sIndicators[i];
        if (c == kSubfieldDelimiter || c == iso2709::kFieldTerminator || c == iso2709::kRecordTerminator) return true;
    }
    return false;
}

// A control field reads no indicators, whatever it holds.
bool ReadsNoIndicators(const FieldEntry& field) { return IsControlTag(field.Tag) || field.IsControl; }

// A tag tested in place: a library compare per test costs more than the test.
bool TagIs(const std::string& sTag, const char (&sWanted)[4]) {
    return sTag.size() == 3 && sTag[0] == sWanted[0] && sTag[1] == sWanted[1] && sTag[2] == sWanted[2];
}

// Two order keys compared as compare does. Keys of different rules differ
// in their first octets, and a key of one octet ("*") is common: those are
// told apart in place.
int CompareOrderKeys(const std::string& a, const std::string& b) {
    if (!a.empty() && !b.empty()) {
        const auto x = static_cast<unsigned char>(a[0]);
        const auto y = static_cast<unsigned char>(b[0]);
        if (x != y) return x < y ? -1 : 1;
        if (a.size() == 1 && b.size() == 1) return 0;
    }
    return a.compare(b);
}

// The position of the first "$6" of a text, as find would give it. Eight
// pairs of octets are tested at once (a block is read at i and at i + 1, and
// a pair matches where both reads give a zero octet after the exclusive or);
// the first block with a match, and the octets after the last whole block,
// are read one by one.
size_t FindSubfield6(const std::string& sText) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    const char* const p = sText.data();
    const size_t n = sText.size();
    size_t i = 0;
    for (; i + 9 <= n; i += 8) {
        uint64_t first, second;
        std::memcpy(&first, p + i, 8);
        std::memcpy(&second, p + i + 1, 8);
        const uint64_t both = (first ^ (kOnes * static_cast<unsigned char>(kSubfieldDelimiter))) | (second ^ (kOnes * '6'));
        if (((both - kOnes) & ~both & kHighs) != 0) break;
    }
    for (; i + 1 < n; ++i)
        if (p[i] == kSubfieldDelimiter && p[i + 1] == '6') return i;
    return std::string::npos;
}

// The length of a format's 008: padded up to it, and cut down to it except
// where the format's 008 may run longer.
struct Length008 {
    size_t Length;
    bool Cut;
};

Length008 Length008Of(const std::string& sFormat) {
    switch (sFormat.size() == 1 ? sFormat[0] : '\0') {
        case 'H': return {32, true};
        case 'Q': return {15, false};
        case 'W': return {14, false};
        default: return {40, true};
    }
}

}  // namespace

// ---- order switches and results ----

bool Utf8MarcRecordClass::TestFieldOrder() const { return m.TestFieldOrder; }
void Utf8MarcRecordClass::TestFieldOrder(bool vNewValue) { m.TestFieldOrder = vNewValue; }
bool Utf8MarcRecordClass::MakeNoChange() const { return m.MakeNoChange; }
void Utf8MarcRecordClass::MakeNoChange(bool vNewValue) { m.MakeNoChange = vNewValue; }
bool Utf8MarcRecordClass::PreserveLeadingNumericSubfields() const { return m.PreserveLeadingNumericSubfields; }
void Utf8MarcRecordClass::PreserveLeadingNumericSubfields(bool vNewValue) {
    m.PreserveLeadingNumericSubfields = vNewValue;
}
bool Utf8MarcRecordClass::FldsOutOfOrder() const { return m.FldsOutOfOrder; }
bool Utf8MarcRecordClass::MarcRecordModified() const { return m.MarcRecordModified; }

// ---- adding and placing ----

namespace {

// The order key split at the first $6 marker into key and suffix.
// (sKey is the caller's working copy: it is taken.)
void SplitOrderKey(std::string& sKey, const std::string& sMarker, std::string& sOrderKey,
                   std::string& sOrderKeySuffix) {
    // (Most keys are a few octets without the marker's first: looked at in line.)
    const bool bMayHold =
        sMarker.empty() || std::any_of(sKey.begin(), sKey.end(), [&](char c) { return c == sMarker[0]; });
    const size_t at = bMayHold ? sKey.find(sMarker) : std::string::npos;
    if (at == std::string::npos) {
        sOrderKey = std::move(sKey);
        sOrderKeySuffix.clear();
    } else {
        sOrderKeySuffix.assign(sKey, at);
        sKey.resize(at);
        sOrderKey = std::move(sKey);
    }
}

}  // namespace

void Utf8MarcRecordClass::FldAdd(const std::string& sNewTag, const std::string& sNewIndicators,
                                 const std::string& sNewFieldText, bool bForceToFirstPosition) {
    FldRaiseIfNotOneField(IsControlTag(sNewTag), ControlTextOf(sNewTag, sNewFieldText));
    std::string sTag = sNewTag, sIndicators = sNewIndicators, sText = sNewFieldText;
    // The first field of a record neither loaded nor made by NewRecord (a new
    // object, or one a load of nothing emptied) is placed as on a record of
    // its family loaded first: the family's rules are made ready where they
    // wait, and put back when the add fails.
    std::optional<KeptOrderRules> keptRules = m.FldCount == 0 ? InstallPendingOrderRules() : std::nullopt;
    try {
        FldAddOfKind(sTag, sIndicators, sText, bForceToFirstPosition, FieldKind::ByTag);
    } catch (...) {
        if (keptRules) PutBackOrderRules(*keptRules);
        throw;
    }
}

void Utf8MarcRecordClass::FldAddOfKind(std::string& sTag, std::string& sIndicators, std::string& sText,
                                       bool bForceToFirstPosition, FieldKind kind, bool* pTooManySubfields) {
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);

    // A linked copy given under its partner's tag is an 880; a control field
    // of known kind (a local tag's text held as read) has no linkage.
    if (kind != FieldKind::Control && !TagIs(sTag, "880")) {
        const size_t at = FindSubfield6(sText);
        if (at != std::string::npos && sText.compare(at + 2, 3, sTag) == 0) sTag = "880";
    }
    const bool bPairing = TagIs(sTag, "880") && FldOrderPairedOf(order_rules::OrderFamily(m.MarcRecordFormat));
    // A caller's tag is three digits and a second 008 changes the first; a
    // field of known kind keeps its tag, and a second 008 is a field of its own.
    if (kind == FieldKind::ByTag) {
        if (TagIs(sTag, "008") && m.Fld008Pointer >= 0) {
            Change008Value(0, sText);
            return;
        }
        if (!IsDigitTag(sTag)) return;
    } else if (!IsLoadableTag(sTag)) {
        return;
    }
    const bool bControl = kind == FieldKind::ByTag ? IsControlTag(sTag) : kind == FieldKind::Control;
    // A data field's text that does not begin with a subfield gets "$a" in
    // front; the key is made of the text as given.
    std::string sPrefixed;
    const bool bPrefix = !bControl && !sText.empty() && sText[0] != kSubfieldDelimiter;
    if (bPrefix) {
        sPrefixed.reserve(sText.size() + 2);
        sPrefixed += kSubfieldDelimiter;
        sPrefixed += 'a';
        sPrefixed += sText;
    }
    // A text that needs more subfields than a field can hold adds nothing
    // (counted on the text as it will be split).
    if (!bControl && FldHasTooManySubfields(sTag, bPrefix ? sPrefixed : sText)) {
        if (!pTooManySubfields) RaiseRuntimeError(ErrorNumber::Overflow);
        *pTooManySubfields = true;
        return;
    }

    // The key loads the tag's subfield-order rule; only the yield of the
    // other formats' keys (or a key of the tests) may run code after that.
    const bool bKeyMayYield = KeyMayRunCode();
    std::string sKey = FldOrderKey(sTag, sIndicators, sText);
    if (bKeyMayYield) SfdOrderLoad(sTag);
    const bool bTextGiven = !sText.empty();

    if (bControl) {
        sIndicators.clear();
        // A caller's control text loses a leading delimiter and code; a field
        // of known kind keeps its text as read.
        if (kind == FieldKind::ByTag && !sText.empty() && sText[0] == kSubfieldDelimiter)
            sText.erase(0, std::min<size_t>(2, sText.size()));
        if (TagIs(sTag, "008")) {
            const Length008 length = Length008Of(m.MarcRecordFormat);
            if (sText.size() < length.Length) sText.append(length.Length - sText.size(), ' ');
            else if (length.Cut) sText.resize(length.Length);
        }
    } else {
        if (sIndicators.size() != 2) sIndicators.resize(2, ' ');
        for (char& c : sIndicators)
            if (!IsIndicator(c)) c = ' ';
        if (bPrefix) sText = std::move(sPrefixed);
    }

    const bool bKeysSorted = FldKeysSorted();
    const int16_t n = NewFieldSlot();
    FieldEntry& entry = m.Fields[static_cast<size_t>(n)];
    AssignShortText(entry.Tag, sTag);
    AssignShortText(entry.Indicators, sIndicators);
    entry.IsControl = bControl;
    entry.Changed = true;
    SplitOrderKey(sKey, m.Subfield6Marker, entry.OrderKey, entry.OrderKeySuffix);

    // The cursor on the new field, as FldPointer leaves it; the key loaded
    // the tag's rule, which only code the key ran could have changed since.
    if (bKeyMayYield) {
        FldPointer(n);
    } else {
        m.FldPointer = n;
        m.FldWasFound = true;
        m.SfdPointer = -1;
        m.SfdWasFound = false;
    }
    if (TagIs(sTag, "008") && m.Fld008Pointer < 0) m.Fld008Pointer = n;

    if (m.FldCount == 1) {
        m.FldFirst = n;
        m.FldLast = n;
        FldKeysSortedAround(n, true);
    } else {
        ChangeGuard::KeepFieldLinks(m, m.FldLast);
        entry.PrevField = m.FldLast;
        m.Fields[static_cast<size_t>(m.FldLast)].NextField = n;
        m.FldLast = n;
        FldPlace(n, sTag, bPairing, bForceToFirstPosition, bKeysSorted);
        FldKeysSortedAround(n, bKeysSorted);
    }
    // A load's text (and a rewrite's own copy) is of no further use to the
    // caller: a field that keeps it takes the buffer.
    if (bTextGiven) FldSplitText(n, sText, kind == FieldKind::ByTag ? nullptr : &sText);
}

void Utf8MarcRecordClass::FldAddGeneric(const std::string& sNewTag, const std::string& sNewIndicators,
                                        const std::string& sNewFieldText, int16_t /*iForceTagLength*/) {
    FldAdd(sNewTag, sNewIndicators, sNewFieldText, false);
}

bool Utf8MarcRecordClass::FldKeysSorted() const {
    return m.FldKeysSortedCount == m.FldCount && m.FldKeysSortedLast == m.FldLast;
}

void Utf8MarcRecordClass::FldKeysSortedAround(int16_t n, bool bWasSorted) {
    const FieldEntry& entry = m.Fields[static_cast<size_t>(n)];
    const auto keyOf = [this](int16_t i) -> const std::string& { return m.Fields[static_cast<size_t>(i)].OrderKey; };
    const bool bSorted = bWasSorted &&
                         (entry.PrevField < 0 || CompareOrderKeys(keyOf(entry.PrevField), entry.OrderKey) <= 0) &&
                         (entry.NextField < 0 || CompareOrderKeys(entry.OrderKey, keyOf(entry.NextField)) <= 0);
    m.FldKeysSortedLast = m.FldLast;
    m.FldKeysSortedCount = bSorted ? m.FldCount : int16_t{-1};
}

int16_t Utf8MarcRecordClass::FldPlaceStart(int16_t n, bool bKeysSorted, bool bEqualToo) const {
    if (!bKeysSorted) return m.FldFirst;
    const std::string& sKey = m.Fields[static_cast<size_t>(n)].OrderKey;
    int16_t start = -1;
    for (int16_t c = m.Fields[static_cast<size_t>(n)].PrevField; c >= 0;) {
        const FieldEntry& field = m.Fields[static_cast<size_t>(c)];
        const int iCompare = CompareOrderKeys(field.OrderKey, sKey);
        if (iCompare < 0 || (iCompare == 0 && !bEqualToo)) break;
        start = c;
        c = field.PrevField;
    }
    return start;
}

void Utf8MarcRecordClass::FldPlace(int16_t n, const std::string& sTag, bool bPairing, bool bForceToFirstPosition,
                                   bool bKeysSorted) {
    const std::string& sKey = m.Fields[static_cast<size_t>(n)].OrderKey;
    const std::string& sSuffix = m.Fields[static_cast<size_t>(n)].OrderKeySuffix;
    // Entries with a smaller key go on in every case below, so the walks may
    // start where such entries end.

    if (!sSuffix.empty()) {
        // A linked field: by key, then by the linkage of its suffix; an 880
        // goes right after its partner, and after the fields of an equal
        // linkage that are already there.
        for (int16_t c = FldPlaceStart(n, bKeysSorted, true); c >= 0 && c != n;
             c = m.Fields[static_cast<size_t>(c)].NextField) {
            const FieldEntry& field = m.Fields[static_cast<size_t>(c)];
            if (field.OrderKey == sKey) {
                if (field.OrderKeySuffix == sSuffix) continue;
                if (!field.OrderKeySuffix.empty() && sSuffix.compare(0, field.OrderKeySuffix.size(),
                                                                     field.OrderKeySuffix) == 0) {
                    FldLinkAfter(n, c);
                    return;
                }
                if (!field.OrderKeySuffix.empty() && field.OrderKeySuffix > sSuffix) {
                    FldMoveBefore(n, c);
                    m.MarcRecordModified = true;
                    m.FldOrderChanged = true;
                    return;
                }
            } else if (field.OrderKey > sKey) {
                FldMoveBefore(n, c);
                m.MarcRecordModified = true;
                m.FldOrderChanged = true;
                return;
            }
        }
        return;
    }

    if (bPairing && TagIs(sTag, "880")) {
        // A paired 880 without linkage follows the first live unlinked field
        // of its key, and the fields of that key after it.
        for (int16_t c = FldPlaceStart(n, bKeysSorted, true); c >= 0 && c != n;
             c = m.Fields[static_cast<size_t>(c)].NextField) {
            const FieldEntry& field = m.Fields[static_cast<size_t>(c)];
            if (field.OrderKey == sKey && !field.Deleted && field.OrderKeySuffix.empty()) {
                FldLinkAfter(n, c);
                return;
            }
        }
        return;
    }

    for (int16_t c = FldPlaceStart(n, bKeysSorted, bForceToFirstPosition); c >= 0 && c != n;
         c = m.Fields[static_cast<size_t>(c)].NextField) {
        const FieldEntry& field = m.Fields[static_cast<size_t>(c)];
        if ((sKey < field.OrderKey && !field.Deleted) || (bForceToFirstPosition && sKey == field.OrderKey)) {
            if (m.TestFieldOrder && !m.MakeNoChange) {
                FldMoveBefore(n, c);
                m.MarcRecordModified = true;
                m.FldOrderChanged = true;
            } else {
                m.FldsOutOfOrder = true;
            }
            return;
        }
    }
}

void Utf8MarcRecordClass::FldMoveBefore(int16_t n, int16_t c) {
    ++m.LinksOutOfSlotOrder;
    FieldEntry& entry = m.Fields[static_cast<size_t>(n)];
    ChangeGuard::KeepFieldLinks(m, entry.PrevField);
    ChangeGuard::KeepFieldLinks(m, c);
    ChangeGuard::KeepFieldLinks(m, m.Fields[static_cast<size_t>(c)].PrevField);
    // Off the tail.
    m.FldLast = entry.PrevField;
    m.Fields[static_cast<size_t>(m.FldLast)].NextField = -1;
    // Between c's predecessor and c.
    FieldEntry& before = m.Fields[static_cast<size_t>(c)];
    entry.PrevField = before.PrevField;
    entry.NextField = c;
    if (before.PrevField >= 0) m.Fields[static_cast<size_t>(before.PrevField)].NextField = n;
    else m.FldFirst = n;
    before.PrevField = n;
}

void Utf8MarcRecordClass::FldLinkAfter(int16_t n, int16_t c) {
    FieldEntry& entry = m.Fields[static_cast<size_t>(n)];
    // Fields of an equal key and linkage keep the order they came in.
    const FieldEntry& partner = m.Fields[static_cast<size_t>(c)];
    for (int16_t e = partner.NextField; e >= 0 && e != n; e = m.Fields[static_cast<size_t>(e)].NextField) {
        const FieldEntry& field = m.Fields[static_cast<size_t>(e)];
        if (field.OrderKey != entry.OrderKey ||
            (field.OrderKeySuffix != partner.OrderKeySuffix && field.OrderKeySuffix != entry.OrderKeySuffix))
            break;
        c = e;
    }
    if (entry.PrevField == c) return;
    ++m.LinksOutOfSlotOrder;
    ChangeGuard::KeepFieldLinks(m, entry.PrevField);
    ChangeGuard::KeepFieldLinks(m, c);
    ChangeGuard::KeepFieldLinks(m, m.Fields[static_cast<size_t>(c)].NextField);
    m.FldLast = entry.PrevField;
    m.Fields[static_cast<size_t>(m.FldLast)].NextField = -1;
    FieldEntry& after = m.Fields[static_cast<size_t>(c)];
    entry.PrevField = c;
    entry.NextField = after.NextField;
    if (after.NextField >= 0) m.Fields[static_cast<size_t>(after.NextField)].PrevField = n;
    else m.FldLast = n;
    after.NextField = n;
}

// ---- insertions ----

void Utf8MarcRecordClass::FldInsert(const std::string& sNewTag, const std::string& sNewInd,
                                    const std::string& sNewFieldText, bool bBefore) {
    FldRaiseIfNotOneField(IsControlTag(sNewTag), ControlTextOf(sNewTag, sNewFieldText));
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    if (m.FldCount == 0 || (sNewTag == "880" && FindSubfield6(sNewFieldText) != std::string::npos)) {
        FldAdd(sNewTag, sNewInd, sNewFieldText, false);
        return;
    }
    if (sNewTag == "008" && m.Fld008Pointer >= 0) {
        Change008Value(0, sNewFieldText);
        return;
    }
    if (!IsDigitTag(sNewTag)) return;
    ++m.LinksOutOfSlotOrder;

    std::string sInd = sNewInd;
    std::string sText = sNewFieldText;
    const bool bControl = IsControlTag(sNewTag);
    if (bControl) {
        sInd.clear();
        if (!sText.empty() && sText[0] == kSubfieldDelimiter) sText.erase(0, std::min<size_t>(2, sText.size()));
    } else {
        if (!sInd.empty() && (sInd.size() != 2 || !IsIndicator(sInd[0]) || !IsIndicator(sInd[1]))) return;
        if (!sText.empty() && sText[0] != kSubfieldDelimiter) sText = std::string(1, kSubfieldDelimiter) + "a" + sText;
        FldRaiseIfTooManySubfields(sNewTag, sText);
    }

    if (CurrentField() < 0) FldMoveLast(true);
    const int16_t c = CurrentField();
    if (c < 0) {
        // Every field is deleted: nothing to stand next to.
        FldAdd(sNewTag, sInd, sText, false);
        return;
    }

    std::string sKey = FldOrderKey(sNewTag, sInd, sText);
    const bool bKeysSorted = FldKeysSorted();
    const int16_t n = NewFieldSlot();
    FieldEntry& entry = m.Fields[static_cast<size_t>(n)];
    entry.Tag = sNewTag;
    entry.Indicators = sInd;
    entry.IsControl = bControl;
    SplitOrderKey(sKey, m.Subfield6Marker, entry.OrderKey, entry.OrderKeySuffix);
    if (sNewTag == "008") m.Fld008Pointer = n;

    const FieldEntry& current = m.Fields[static_cast<size_t>(c)];
    const std::string& k = entry.OrderKey;
    bool bFits;
    int16_t prev, next;
    if (bBefore) {
        prev = current.PrevField;
        next = c;
        bFits = (prev < 0 || m.Fields[static_cast<size_t>(prev)].OrderKey <= k) && k <= current.OrderKey;
    } else {
        prev = c;
        next = current.NextField;
        bFits = current.OrderKey <= k && (next < 0 || k <= m.Fields[static_cast<size_t>(next)].OrderKey);
    }

    if (!bFits) {
        // Give the entry up and add the field in order instead.
        m.FldCount = static_cast<int16_t>(m.FldCount - 1);
        m.Fields.resize(static_cast<size_t>(m.FldCount) + 1);
        m.Fields[static_cast<size_t>(m.FldCount)].Recycle();
        if (bKeysSorted) m.FldKeysSortedCount = m.FldCount;
        if (sNewTag == "008") m.Fld008Pointer = -1;
        FldAdd(sNewTag, sInd, sText, false);
        return;
    }

    ChangeGuard::KeepFieldLinks(m, prev);
    ChangeGuard::KeepFieldLinks(m, next);
    entry.PrevField = prev;
    entry.NextField = next;
    if (prev >= 0) m.Fields[static_cast<size_t>(prev)].NextField = n;
    else m.FldFirst = n;
    if (next >= 0) m.Fields[static_cast<size_t>(next)].PrevField = n;
    else m.FldLast = n;
    FldKeysSortedAround(n, bKeysSorted);
    FldPointer(n);
    if (!sText.empty()) FldSplitText(n, sText);
}

void Utf8MarcRecordClass::FldInsertBefore(const std::string& sNewTag, const std::string& sNewInd,
                                          const std::string& sNewFieldText) {
    FldInsert(sNewTag, sNewInd, sNewFieldText, true);
}

void Utf8MarcRecordClass::FldInsertAfter(const std::string& sNewTag, const std::string& sNewInd,
                                         const std::string& sNewFieldText) {
    FldInsert(sNewTag, sNewInd, sNewFieldText, false);
}

// ---- the rewrite ----

void Utf8MarcRecordClass::FldReplace(const std::string& sNewTag, const std::string& sNewIndicators,
                                     const std::string& sNewFieldText, bool bCallersText) {
    const int16_t fld = CurrentField();
    if (fld < 0) return;
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    // A tag that is not three digits changes nothing, in place or by a move,
    // unless the field carries it already (a loaded field keeps its tag).
    const std::string& sCurrentTag = m.Fields[static_cast<size_t>(fld)].Tag;
    if (!sNewTag.empty() && !IsDigitTag(sNewTag) && sNewTag != sCurrentTag) return;
    // An empty tag keeps tag, indicators and text; key, rule and carried
    // subfields are then formed from those, so nothing is carried twice.
    const bool bKeep = sNewTag.empty();
    const std::string sTag = bKeep ? FldTag() : sNewTag;
    const std::string sIndicators = bKeep ? FldInd() : sNewIndicators;
    // The caller's text is read where it stands; a copy is made only when
    // the text must change (a kept text, a leading subfield, carried ones).
    std::string sOwnText;
    const std::string* pText = &sNewFieldText;
    if (bKeep) {
        sOwnText = FldText();
        pText = &sOwnText;
    }
    // A digit tag says whether the field is a control field; any other tag
    // keeps the kind the field has.
    const bool bControl = IsDigitTag(sTag) ? IsControlTag(sTag) : m.Fields[static_cast<size_t>(fld)].IsControl;
    if (bCallersText && !bKeep) FldRaiseIfNotOneField(bControl, sNewFieldText);
    if (!bControl && !bKeep && IndicatorsEndAField(sIndicators)) RaiseRuntimeError(ErrorNumber::InvalidProcedureCall);
    // A data field's text begins with a subfield, as FldAdd makes it.
    if (!bControl && !pText->empty() && (*pText)[0] != kSubfieldDelimiter) {
        if (pText != &sOwnText) sOwnText = *pText;
        sOwnText.insert(sOwnText.begin(), {kSubfieldDelimiter, 'a'});
        pText = &sOwnText;
    }

    const int16_t iSfdPointer = m.SfdPointer;
    std::string sCarried;
    if (m.PreserveLeadingNumericSubfields) {
        // The live numeric subfields at the head of the field that the new
        // text lacks are carried to its end.
        SfdMoveTop();
        while (SfdMoveNext()) {
            const std::string sCode = SfdCode();
            if (sCode > "9") break;
            if (sCode.size() == 1 && rt::IsAsciiDigit(sCode[0]) && !SfdDeleted() &&
                pText->find(std::string(1, kSubfieldDelimiter) + sCode) == std::string::npos)
                sCarried += std::string(1, kSubfieldDelimiter) + sCode + SfdText();
        }
        SfdPointer(iSfdPointer);
    }
    // A text that needs more subfields than a field can hold changes nothing.
    if (!bControl) {
        if (sCarried.empty()) FldRaiseIfTooManySubfields(sTag, *pText);
        else FldRaiseIfTooManySubfields(sTag, *pText + sCarried);
    }

    std::string sProbeKey;
    std::string sProbeSuffix;
    // As in FldAddOfKind: the key loads the tag's rule.
    const bool bKeyMayYield = KeyMayRunCode();
    std::string sProbeWhole = FldOrderKey(sTag, sIndicators, *pText);
    SplitOrderKey(sProbeWhole, m.Subfield6Marker, sProbeKey, sProbeSuffix);
    if (bKeyMayYield) SfdOrderLoad(sTag);
    FldChanged(true);
    if (!sCarried.empty()) {
        if (pText != &sOwnText) sOwnText = *pText;
        sOwnText += sCarried;
        pText = &sOwnText;
    }
    const std::string& sText = *pText;

    FieldEntry& entry = m.Fields[static_cast<size_t>(fld)];
    bool bInPlace;
    const bool bLinked = FindSubfield6(sText) != std::string::npos;
    if (bLinked) {
        bInPlace = true;
    } else if (sProbeKey == entry.OrderKey && sProbeSuffix == entry.OrderKeySuffix) {
        bInPlace = true;
    } else {
        const bool bSuffixes = sProbeSuffix == entry.OrderKeySuffix || sProbeSuffix.empty() ||
                               entry.OrderKeySuffix.empty();
        const int16_t prev = FldPrevPointer();
        const int16_t next = FldNextPointer();
        const bool bFits = (prev < 0 || m.Fields[static_cast<size_t>(prev)].OrderKey <= sProbeKey) &&
                           (next < 0 || sProbeKey <= m.Fields[static_cast<size_t>(next)].OrderKey);
        bInPlace = bSuffixes && bFits;
    }

    if (bInPlace) {
        // The old subfields go aside for a change that raises, and the tag,
        // indicators and keys too where the rewrite changes them.
        ChangeGuard::KeepForRewrite(m, fld);
        const auto indicator = [&sIndicators](size_t i) { return i < sIndicators.size() ? sIndicators[i] : ' '; };
        const bool bSameIndicators = bControl ? entry.Indicators.empty()
                                              : entry.Indicators.size() == 2 && entry.Indicators[0] == indicator(0) &&
                                                    entry.Indicators[1] == indicator(1);
        const bool bSameTexts = (!bLinked || entry.OrderKeySuffix == sProbeSuffix) && entry.Tag == sTag &&
                                entry.OrderKey == sProbeKey && bSameIndicators;
        if (!bSameTexts) ChangeGuard::KeepRewriteTexts(m, fld);
        if (bLinked) entry.OrderKeySuffix = sProbeSuffix;
        entry.FirstSubfield = -1;
        entry.LastSubfield = -1;
        entry.SubfieldTop = -1;
        if (fld == m.Fld008Pointer && sTag != "008") m.Fld008Pointer = -1;
        const bool bKeysSorted = FldKeysSorted();
        if (!bSameTexts) {
            entry.Tag = sTag;
            entry.OrderKey = sProbeKey;
            if (bControl) entry.Indicators.clear();
            else entry.Indicators = {indicator(0), indicator(1)};
        }
        FldKeysSortedAround(fld, bKeysSorted);
        entry.IsControl = bControl;
        FldSplitText(fld, sText);
        if (sTag == "008") m.Fld008Pointer = fld;
    } else {
        const bool bWasControl = entry.IsControl;
        FldDelete();
        const FieldKind kind = IsDigitTag(sTag) ? FieldKind::ByTag : bControl ? FieldKind::Control : FieldKind::Data;
        // (The add works on a text of its own.)
        if (pText != &sOwnText) sOwnText = sText;
        std::string sTagCopy = sTag, sIndicatorCopy = bWasControl ? std::string() : sIndicators;
        FldAddOfKind(sTagCopy, sIndicatorCopy, sOwnText, false, kind);
    }
    SfdPointer(iSfdPointer);
}

void Utf8MarcRecordClass::FldChange(const std::string& sTag, const std::string& sIndicators,
                                    const std::string& sField) {
    if (CurrentField() >= 0) FldReplace(sTag, sIndicators, sField, true);
}

void Utf8MarcRecordClass::FldReset(const std::string& sTag, const std::string& sIndicators,
                                   const std::string& sField) {
    FldChange(sTag, sIndicators, sField);
}

// ---- the current field's text ----

namespace {

// The field's first subfield in list order, or none.
const SubfieldEntry* FirstSubfieldOf(const FieldEntry& field) {
    const int16_t i = field.FirstSubfield;
    if (i < 0 || i > field.SubfieldTop || static_cast<size_t>(i) >= field.Subfields().size()) return nullptr;
    return &field.Subfields()[static_cast<size_t>(i)];
}

// Delimiter, code and text of every live subfield in list order whose code
// passes the test; a broken link gives "".
template <class KeepCode>
std::string JoinSubfields(const FieldEntry& field, KeepCode keep) {
    // One allocation: the length of every live subfield the links reach.
    size_t iLength = 0;
    const SubfieldWalk end = WalkLiveSubfields(field, [&](const SubfieldEntry& sfd) {
        iLength += 1 + sfd.Code.size() + sfd.Text.size();
        return true;
    });
    if (end == SubfieldWalk::Broken) return "";
    std::string sText;
    sText.reserve(iLength);
    WalkLiveSubfields(field, [&](const SubfieldEntry& sfd) {
        if (keep(sfd.Code)) {
            sText += kSubfieldDelimiter;
            sText += sfd.Code;
            sText += sfd.Text;
        }
        return true;
    });
    return sText;
}

}  // namespace

std::string Utf8MarcRecordClass::FldText() const {
    const int16_t fld = CurrentField();
    if (fld < 0) return "";
    const FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    // A field a load keeps as its text reads as that text, its slots unfilled.
    if (field.SubfieldsPending()) return field.PendingText();
    if (field.IsControl) {
        // A control field whose subfield was deleted reads empty, as a data
        // field does.
        const SubfieldEntry* sfd = FirstSubfieldOf(field);
        return sfd == nullptr || sfd->Deleted ? std::string() : sfd->Text;
    }
    return JoinSubfields(field, [](const std::string&) { return true; });
}

void Utf8MarcRecordClass::FldText(const std::string& vNewValue) { FldTextTo(vNewValue, true); }

void Utf8MarcRecordClass::FldTextTo(const std::string& vNewValue, bool bCallersText) {
    if (CurrentField() < 0) return;
    if (vNewValue.empty()) {
        // (A text is rewritten under the rewrite's own guard.)
        const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
        SfdMoveFirst();
        do {
            SfdDelete(true);
        } while (SfdMoveNext());
        return;
    }
    // The field's own tag and indicators are handed over where they stand:
    // the rewrite copies both before it changes anything.
    static const std::string kNoIndicators;
    const FieldEntry& field = m.Fields[static_cast<size_t>(CurrentField())];
    const std::string& sIndicators = ReadsNoIndicators(field) ? kNoIndicators : field.Indicators;
    if (vNewValue[0] != kSubfieldDelimiter && !field.IsControl)
        FldReplace(field.Tag, sIndicators, std::string(1, kSubfieldDelimiter) + "a" + vNewValue, bCallersText);
    else
        FldReplace(field.Tag, sIndicators, vNewValue, bCallersText);
}

std::string Utf8MarcRecordClass::FldTextWithOnlyCertainSubfields(const std::string& sSubfieldsToInclude,
                                                                 const std::string& sSubfieldsToExclude) const {
    const std::string sInclude =
        sSubfieldsToInclude.empty() ? "0123456789abcdefghijklmnopqrstuvwxyz" : sSubfieldsToInclude;
    return FldTextWithoutCertainSubfields(sSubfieldsToExclude, &sInclude);
}

std::string Utf8MarcRecordClass::FldTextWithoutCertainSubfields(const std::string& sSubfieldsToExclude,
                                                                const std::string* pInclude) const {
    const int16_t fld = CurrentField();
    if (fld < 0) return "";
    const FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    if (field.IsControl) {
        const SubfieldEntry* sfd = FirstSubfieldOf(field);
        return sfd == nullptr ? std::string() : sfd->Text;
    }
    if (pInclude == nullptr && sSubfieldsToExclude.empty())
        return JoinSubfields(field, [](const std::string&) { return true; });
    return JoinSubfields(field, [&](const std::string& sCode) {
        // Each list is read as characters of the record's set (subfield_code::Listed).
        return (pInclude == nullptr || subfield_code::Listed(*pInclude, sCode, m.RecordIsUtf8)) &&
               !subfield_code::Listed(sSubfieldsToExclude, sCode, m.RecordIsUtf8);
    });
}

// ---- tag, indicators and flags ----

std::string Utf8MarcRecordClass::FldTag() const {
    const int16_t fld = CurrentField();
    return fld < 0 ? std::string() : m.Fields[static_cast<size_t>(fld)].Tag;
}

void Utf8MarcRecordClass::FldTag(const std::string& vNewValue) {
    if (CurrentField() >= 0) FldReplace(vNewValue, FldInd(), FldText());
}

std::string Utf8MarcRecordClass::FldInd() const {
    const int16_t fld = CurrentField();
    if (fld < 0) return "";
    const FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    if (ReadsNoIndicators(field)) return "";
    return field.Indicators;
}

void Utf8MarcRecordClass::FldInd(const std::string& vNewValue) {
    const int16_t fld = CurrentField();
    if (fld < 0) return;
    FldReplace(FldTag(), m.Fields[static_cast<size_t>(fld)].IsControl ? std::string() : vNewValue, FldText());
}

std::string Utf8MarcRecordClass::FldInd1() const { return rt::Left(FldInd(), 1); }

std::string Utf8MarcRecordClass::FldInd2() const { return rt::Mid(FldInd(), 2, 1); }

namespace {

// The first character of a value, a blank for an empty one.
std::string IndicatorOf(const std::string& s) { return s.empty() ? std::string(" ") : s.substr(0, 1); }

}  // namespace

void Utf8MarcRecordClass::FldInd1(const std::string& vNewValue) {
    const int16_t fld = CurrentField();
    if (fld < 0) return;
    if (m.Fields[static_cast<size_t>(fld)].IsControl) FldReplace(FldTag(), "", FldText());
    else FldReplace(FldTag(), IndicatorOf(vNewValue) + IndicatorOf(FldInd2()), FldText());
}

void Utf8MarcRecordClass::FldInd2(const std::string& vNewValue) {
    const int16_t fld = CurrentField();
    if (fld < 0) return;
    // The first indicator stays first also when the field holds none.
    if (m.Fields[static_cast<size_t>(fld)].IsControl) FldReplace(FldTag(), "", FldText());
    else FldReplace(FldTag(), IndicatorOf(FldInd1()) + IndicatorOf(vNewValue), FldText());
}

bool Utf8MarcRecordClass::FldIsControl() const {
    const int16_t fld = CurrentField();
    return fld >= 0 && m.Fields[static_cast<size_t>(fld)].IsControl;
}

bool Utf8MarcRecordClass::FldDeleted() const {
    const int16_t fld = CurrentField();
    return fld >= 0 && m.Fields[static_cast<size_t>(fld)].Deleted;
}

bool Utf8MarcRecordClass::FldChanged() const {
    const int16_t fld = CurrentField();
    return fld >= 0 && m.Fields[static_cast<size_t>(fld)].Changed;
}

void Utf8MarcRecordClass::FldChanged(bool vNewValue) {
    const int16_t fld = CurrentField();
    if (fld >= 0) ChangeGuard::SetFieldChanged(m, fld, vNewValue);
}

bool Utf8MarcRecordClass::FldBoolean1() const {
    const int16_t fld = CurrentField();
    return fld >= 0 && m.Fields[static_cast<size_t>(fld)].Boolean1;
}

void Utf8MarcRecordClass::FldBoolean1(bool vNewValue) {
    const int16_t fld = CurrentField();
    if (fld >= 0) m.Fields[static_cast<size_t>(fld)].Boolean1 = vNewValue;
}

bool Utf8MarcRecordClass::FldBoolean2() const {
    const int16_t fld = CurrentField();
    return fld >= 0 && m.Fields[static_cast<size_t>(fld)].Boolean2;
}

void Utf8MarcRecordClass::FldBoolean2(bool vNewValue) {
    const int16_t fld = CurrentField();
    if (fld >= 0) m.Fields[static_cast<size_t>(fld)].Boolean2 = vNewValue;
}

void Utf8MarcRecordClass::FldLoadInfo(std::string& sTag, std::string& sIndicators, std::string& sField) {
    sTag = FldTag();
    sIndicators = FldInd();
    sField = FldText();
}

void Utf8MarcRecordClass::FldGetInfo(std::string& sTag, std::string& sIndicators, std::string& sField) {
    FldLoadInfo(sTag, sIndicators, sField);
}

// ---- deletion, shifts, flags of all fields ----

void Utf8MarcRecordClass::FldDelete() {
    const int16_t fld = CurrentField();
    if (fld < 0) return;
    if (!m.Fields[static_cast<size_t>(fld)].Deleted) ChangeGuard::KeepFieldLinks(m, fld);
    m.Fields[static_cast<size_t>(fld)].Deleted = true;
    // A later 008 is then added as a live field.
    if (fld == m.Fld008Pointer) m.Fld008Pointer = -1;
}

void Utf8MarcRecordClass::FldUndelete() {}

void Utf8MarcRecordClass::FldShiftUp() {
    const int16_t c = CurrentField();
    if (c >= 0) FldShiftUpAt(c);
}

void Utf8MarcRecordClass::FldShiftUpAt(int16_t c) {
    const int16_t p = m.Fields[static_cast<size_t>(c)].PrevField;
    if (p < 0 || p >= m.FldCount) return;
    FieldEntry& current = m.Fields[static_cast<size_t>(c)];
    FieldEntry& previous = m.Fields[static_cast<size_t>(p)];
    if (previous.OrderKey != current.OrderKey) return;
    ++m.LinksOutOfSlotOrder;
    const bool bKeysSorted = FldKeysSorted();
    const int16_t before = previous.PrevField;
    const int16_t after = current.NextField;
    for (const int16_t i : {c, p, before, after}) ChangeGuard::KeepFieldLinks(m, i);
    current.PrevField = before;
    current.NextField = p;
    previous.PrevField = c;
    previous.NextField = after;
    if (before >= 0) m.Fields[static_cast<size_t>(before)].NextField = c;
    else m.FldFirst = c;
    if (after >= 0) m.Fields[static_cast<size_t>(after)].PrevField = p;
    else m.FldLast = p;
    FldKeysSortedAround(c, bKeysSorted);
}

void Utf8MarcRecordClass::FldShiftDown() {
    if (CurrentField() < 0 || FldNextPointer() < 0) return;
    // The move to the next live field and back, which may fail (a yield, a
    // rule load), ends before the shift, which cannot: a refused shift
    // changes nothing, and needs no change guard.
    int16_t next = -1;
    {
        const CursorGuard cursor(*this, CursorGuard::Scope::Field);
        FldMoveNext(true);
        next = CurrentField();
    }
    if (next >= 0) FldShiftUpAt(next);
}

void Utf8MarcRecordClass::FldChangedClearAll() {
    // The live fields flagged changed as the walk reaches them: the first in
    // list order, and how many.
    int16_t iFirstChanged = -1;
    int32_t lChanged = 0;
    {
        // The field of the call is made current again on every way out.
        const CursorGuard cursor(*this, CursorGuard::Scope::Field);
        const int16_t iPointer = m.FldPointer;
        // The walk over the list that FldMoveTop and FldMoveNext would make,
        // with a yield per field; only the last field it reaches is made
        // current, as the walk leaves the cursor, then no field, then the one
        // of the call.
        int16_t iLast = -1;
        for (int16_t i = m.FldFirst; i >= 0 && i < m.FldCount; i = m.Fields[static_cast<size_t>(i)].NextField) {
            FieldEntry& field = m.Fields[static_cast<size_t>(i)];
            if (!field.Deleted && field.Changed) {
                // A load clears the flags as it walks: one that raises
                // empties the record.
                if (m.LoadingRecord) field.Changed = false;
                else if (lChanged++ == 0) iFirstChanged = i;
            }
            iLast = i;
            platform::DoEvents();
        }
        // When the field of the call is one of the table's, making it current
        // again sets all that making the last field current would set.
        const bool bRestored = iPointer >= 0 && iPointer < m.FldCount;
        if (iLast >= 0 && !bRestored) FldPointer(iLast);
        FldPointer(-1);
        m.FldAtTop = false;
        m.FldAtBottom = false;
        m.SfdAtTop = false;
        m.SfdAtBottom = false;
    }
    // The flags change once the walk and the cursor, which may fail (a
    // yield, a rule load), are done: a refused call changes no flag, and
    // needs no change guard.
    for (int16_t i = iFirstChanged; lChanged > 0 && i >= 0 && i < m.FldCount;
         i = m.Fields[static_cast<size_t>(i)].NextField) {
        const FieldEntry& field = m.Fields[static_cast<size_t>(i)];
        if (field.Deleted || !field.Changed) continue;
        ChangeGuard::SetFieldChanged(m, i, false);
        --lChanged;
    }
}

void Utf8MarcRecordClass::DisplayWithStack() {}

int32_t Utf8MarcRecordClass::CountWithStack() { return 0; }

// ---- a caller's value ----

// A caller's value that ends up in the record as it is (a data field's text,
// a subfield code, the leader) must hold no field or record terminator: it
// would end the field, or the record, when the record is written.
void Utf8MarcRecordClass::RaiseIfHoldsATerminator(std::string_view sValue) {
    if (std::memchr(sValue.data(), iso2709::kFieldTerminator, sValue.size()) != nullptr ||
        std::memchr(sValue.data(), iso2709::kRecordTerminator, sValue.size()) != nullptr)
        RaiseRuntimeError(ErrorNumber::InvalidProcedureCall);
}

// A caller's subfield: its code, and its text as one subfield's.
void Utf8MarcRecordClass::SfdRaiseIfNotCallersSubfield(std::string_view sCode, std::string_view sText) {
    RaiseIfHoldsATerminator(sCode);
    SfdRaiseIfNotOneSubfield(sText);
}

// ---- 008 values ----

void Utf8MarcRecordClass::Change008Value(int16_t iStartingPosition, const std::string& sNew008Value) {
    // A control field's text is one subfield's.
    SfdRaiseIfNotOneSubfield(sNew008Value);
    const int32_t n = static_cast<int32_t>(sNew008Value.size());
    const int16_t p = rt::ToInt16(int32_t{iStartingPosition} + 1);
    const int16_t fld = m.Fld008Pointer;
    // A negative position would put the value in front of the text.
    if (fld < 0 || fld >= m.FldCount || n == 0 || p > 40 || p + n > 41 || iStartingPosition < 0) return;
    FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    const int16_t first = field.FirstSubfield;
    const bool bLive = first >= 0 && first <= field.SubfieldTop && !field.Subfields()[static_cast<size_t>(first)].Deleted;
    // The value starts inside the text or right after its end.
    const size_t length = bLive ? field.Subfields()[static_cast<size_t>(first)].Text.size() : 0;
    if (static_cast<size_t>(iStartingPosition) > length) return;
    if (bLive) {
        // The new text is made, and under another member's guard the old one
        // and the field's flags kept, before anything changes; then two
        // changes that cannot fail, so the value needs no guard of its own.
        SubfieldEntry& sfd = field.Subfields()[static_cast<size_t>(first)];
        SfdFormsReady(sfd, field.Tag);
        std::string sText = SafeStuff(sfd.Text, p, static_cast<int16_t>(n), sNew008Value);
        ChangeGuard::KeepSubfieldText(m, fld, first);
        ChangeGuard::SetFieldChanged(m, fld);
        sfd.Text = std::move(sText);
        return;
    }
    // An 008 without a live subfield gets one, the field kept whole.
    const ChangeGuard change(*this, ChangeGuard::Scope::Fields);
    ChangeGuard::Keep(m, fld);
    GiveLiveControlSubfield(fld);
    SubfieldEntry& sfd = field.Subfields()[static_cast<size_t>(field.FirstSubfield)];
    SfdFormsReady(sfd, field.Tag);
    sfd.Text = SafeStuff(sfd.Text, p, static_cast<int16_t>(n), sNew008Value);
    ChangeGuard::SetFieldChanged(m, fld);
}
