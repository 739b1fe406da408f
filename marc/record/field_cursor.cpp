// The field cursor: assignment, the moves in list order (optionally passing
// deleted fields), the top and bottom positions, the finds by tag list and
// comparison-form prefix with their saved search, the tests, and TagCompare.
// The moves, finds and tests share one move (FldMoveFrom) and one find walk
// (FldFindWalk). A find fills each pending field it steps onto (FldPointer);
// one that raises (a fill, a comparison form, the event pump) leaves the
// cursor, its flags, the saved search and the rule in force as they stood
// (FindStep, which swaps the new search in and allocates nothing of its
// own). FldNextPointer and FldPrevPointer answer -1 for a cursor or link
// outside the table, so a yield that rebuilds the table under a move ends it
// on no field.
#include <exception>
#include <string>
#include <utility>

#include "common/runtime.h"
#include "common/utli_misc_non_utf8.h"
#include "marc/record/change_guard.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/marc_record.h"
#include "platform/events.h"

int16_t Utf8MarcRecordClass::CurrentField() const {
    return m.FldPointer >= 0 && m.FldPointer < m.FldCount ? m.FldPointer : int16_t{-1};
}

int16_t Utf8MarcRecordClass::FldPointer() const { return m.FldPointer; }

void Utf8MarcRecordClass::FldPointer(int16_t vNewValue) {
    // A pending field is filled as the cursor lands on it
    // (a failure leaves the cursor where it was).
    if (vNewValue >= 0 && vNewValue < m.FldCount) m.Fields[static_cast<size_t>(vNewValue)].FillSubfields();
    m.FldPointer = vNewValue;
    if (vNewValue < 0 || vNewValue >= m.FldCount) {
        m.FldPointer = -1;
        m.FldWasFound = false;
        return;
    }
    m.FldWasFound = true;
    const FieldEntry& field = m.Fields[static_cast<size_t>(vNewValue)];
    SfdPointer(field.FirstSubfield);
    SfdOrderLoad(field.Tag);
}

bool Utf8MarcRecordClass::FldWasFound() const { return m.FldWasFound; }

int16_t Utf8MarcRecordClass::FldNextPointer() const {
    const int16_t fld = CurrentField();
    if (fld < 0) return -1;
    const int16_t next = m.Fields[static_cast<size_t>(fld)].NextField;
    return next >= 0 && next < m.FldCount ? next : int16_t{-1};
}

int16_t Utf8MarcRecordClass::FldPrevPointer() const {
    const int16_t fld = CurrentField();
    if (fld < 0) return -1;
    const int16_t prev = m.Fields[static_cast<size_t>(fld)].PrevField;
    return prev >= 0 && prev < m.FldCount ? prev : int16_t{-1};
}

bool Utf8MarcRecordClass::FldMoveFrom(int16_t iFirst, bool bForward, const bool& bSkipDeletedFields) {
    const auto onDeleted = [this] {
        return CurrentField() >= 0 && m.Fields[static_cast<size_t>(m.FldPointer)].Deleted;
    };
    if (!bSkipDeletedFields) {
        FldPointer(iFirst);
    } else {
        // With skipping, one step further in the same direction for every
        // deleted field landed on, yielding before each; an error on the way
        // (from the event pump) leaves the cursor where the move found it.
        CursorGuard::OnError(*this, [&] {
            FldPointer(iFirst);
            while (onDeleted()) {
                platform::DoEvents();
                FldPointer(bForward ? FldNextPointer() : FldPrevPointer());
            }
        });
    }
    m.FldAtTop = false;
    m.FldAtBottom = false;
    m.SfdAtTop = false;
    m.SfdAtBottom = false;
    return m.FldWasFound;
}

bool Utf8MarcRecordClass::FldMoveFirst(const bool& bSkipDeletedFields) {
    return FldMoveFrom(m.FldFirst, true, bSkipDeletedFields);
}

bool Utf8MarcRecordClass::FldMoveNext(const bool& bSkipDeletedFields) {
    return FldMoveFrom(m.FldAtTop ? m.FldFirst : FldNextPointer(), true, bSkipDeletedFields);
}

bool Utf8MarcRecordClass::FldMovePrev(const bool& bSkipDeletedFields) {
    return FldMoveFrom(m.FldAtBottom ? m.FldLast : FldPrevPointer(), false, bSkipDeletedFields);
}

bool Utf8MarcRecordClass::FldMoveLast(const bool& bSkipDeletedFields) {
    return FldMoveFrom(m.FldLast, false, bSkipDeletedFields);
}

bool Utf8MarcRecordClass::FldMoveTop() {
    const bool bFound = FldMoveFirst(true);
    m.FldAtTop = bFound;
    m.FldAtBottom = false;
    m.SfdAtTop = false;
    m.SfdAtBottom = false;
    return bFound;
}

bool Utf8MarcRecordClass::FldMoveBottom() {
    const bool bFound = FldMoveLast(true);
    m.FldAtBottom = bFound;
    m.FldAtTop = false;
    m.SfdAtTop = false;
    m.SfdAtBottom = false;
    return bFound;
}

void Utf8MarcRecordClass::FldTakeSearchTags(const std::string& sTagToFind) {
    ChangeGuard::KeepValues(m, RecordChangeUndo::Search);
    const std::string sTags = rt::UCase(RemoveRepeatedCharacters(sTagToFind, " "));
    if (!sTags.empty()) m.FldSearchTags = sTags;
}

bool Utf8MarcRecordClass::FldMatchesSearch(bool bTextTest) {
    const int16_t fld = CurrentField();
    if (fld < 0) return false;
    const FieldEntry& field = m.Fields[static_cast<size_t>(fld)];
    if (field.Deleted || !TagCompare(m.FldSearchTags, field.Tag)) return false;
    if (!bTextTest) return true;
    const std::string sNorm = FldNorm();
    return sNorm.size() >= m.FldSearchText.size() && sNorm.compare(0, m.FldSearchText.size(), m.FldSearchText) == 0;
}

bool Utf8MarcRecordClass::FldFindWalk(bool bFromEnd, bool bForward, bool bTextTest) {
    const bool skip = true;
    bool bOn = bFromEnd ? (bForward ? FldMoveFirst(skip) : FldMoveLast(skip))
                        : (bForward ? FldMoveNext(skip) : FldMovePrev(skip));
    for (; bOn; bOn = bForward ? FldMoveNext(skip) : FldMovePrev(skip))
        if (FldMatchesSearch(bTextTest)) return true;
    FldPointer(-1);
    return false;
}

bool Utf8MarcRecordClass::FldFind(FindStep& step, FindFrom from, const std::string& sTagToFind,
                                  const std::string& sNormalizedFieldText) {
    ChangeGuard::KeepValues(m, RecordChangeUndo::Search);
    if (from == FindFrom::First) platform::DoEvents();
    // The search saved: FldFindFirst's text always, the others' only when
    // given; the tags, reduced and upper-cased, when given.
    const bool bNewText = from == FindFrom::First || !sNormalizedFieldText.empty();
    if (bNewText) step.text = NormString(sNormalizedFieldText, true, "V");
    if (!sTagToFind.empty()) step.tags = rt::UCase(RemoveRepeatedCharacters(sTagToFind, " "));

    const bool bWasAtTop = m.FldAtTop;
    const bool bWasAtBottom = m.FldAtBottom;
    m.FldAtTop = m.FldAtBottom = m.SfdAtTop = m.SfdAtBottom = false;
    // (A search the same as the one saved is left in place.)
    if (bNewText && step.text != m.FldSearchText) step.TakeText();
    if (!step.tags.empty() && step.tags != m.FldSearchTags) step.TakeTags();
    // FldFindLast tests the text only when it is given one.
    const bool bTextTest = !m.FldSearchText.empty() && (from != FindFrom::Last || bNewText);
    switch (from) {
        case FindFrom::First:
        case FindFrom::Last:
            if (m.FldSearchTags.empty()) {
                FldPointer(-1);
                return false;
            }
            return FldFindWalk(true, from == FindFrom::First, bTextTest);
        case FindFrom::Next:
            if (m.FldSearchTags.empty() || !m.FldWasFound) return false;
            return FldFindWalk(bWasAtTop, true, bTextTest);
        case FindFrom::Prev:
            if (m.FldSearchTags.empty() || !(m.FldWasFound || bWasAtBottom)) return false;
            return FldFindWalk(bWasAtBottom, false, bTextTest);
    }
    return false;
}

bool Utf8MarcRecordClass::FldFindAsStep(FindFrom from, const std::string& sTagToFind,
                                        const std::string& sNormalizedFieldText) {
    FindStep step(*this);
    try {
        return FldFind(step, from, sTagToFind, sNormalizedFieldText);
    } catch (...) {
        step.PutBack();
        throw;
    }
}

bool Utf8MarcRecordClass::FldFindFirst(const std::string& sTagToFind, const std::string& sNormalizedFieldText) {
    return FldFindAsStep(FindFrom::First, sTagToFind, sNormalizedFieldText);
}

bool Utf8MarcRecordClass::FldFindLast(const std::string& sTagToFind, const std::string& sNormalizedFieldText) {
    return FldFindAsStep(FindFrom::Last, sTagToFind, sNormalizedFieldText);
}

bool Utf8MarcRecordClass::FldFindNext(const std::string& sTagToFind, const std::string& sNormalizedFieldText) {
    return FldFindAsStep(FindFrom::Next, sTagToFind, sNormalizedFieldText);
}

bool Utf8MarcRecordClass::FldFindPrev(const std::string& sTagToFind, const std::string& sNormalizedFieldText) {
    return FldFindAsStep(FindFrom::Prev, sTagToFind, sNormalizedFieldText);
}

// The tests run the find with an empty text and put back the cursor (through
// its assignment), the saved tags and FldWasFound; the edge flags and the
// saved text stay as the find left them. A find that raises puts back
// everything; an assignment that fails leaves no field current.
bool Utf8MarcRecordClass::FldTest(FindFrom from, const std::string& sTag) {
    FindStep step(*this);
    bool bFound = false;
    try {
        FldFind(step, from, sTag, "");
        bFound = m.FldWasFound;
    } catch (...) {
        step.PutBack();
        throw;
    }
    const std::exception_ptr failure = step.PutBackCursor();
    step.PutBackTags();
    m.FldWasFound = step.FoundBefore() && m.FldPointer >= 0;
    if (failure) std::rethrow_exception(failure);
    return bFound;
}

bool Utf8MarcRecordClass::FldTestFirst(const std::string& sTag) { return FldTest(FindFrom::First, sTag); }
bool Utf8MarcRecordClass::FldTestNext(const std::string& sTag) { return FldTest(FindFrom::Next, sTag); }
bool Utf8MarcRecordClass::FldTestPrev(const std::string& sTag) { return FldTest(FindFrom::Prev, sTag); }
bool Utf8MarcRecordClass::FldTestLast(const std::string& sTag) { return FldTest(FindFrom::Last, sTag); }

std::string Utf8MarcRecordClass::FldNextTag() const {
    const int16_t next = FldNextPointer();
    return next < 0 ? std::string() : m.Fields[static_cast<size_t>(next)].Tag;
}

std::string Utf8MarcRecordClass::FldPrevTag() const {
    const int16_t prev = FldPrevPointer();
    return prev < 0 ? std::string() : m.Fields[static_cast<size_t>(prev)].Tag;
}

bool Utf8MarcRecordClass::TagCompare(const std::string& sTagWantedOrListOfTags, const std::string& sComparisonTag,
                                     int16_t /*iTagWantedLength*/) const {
    std::string sList = sTagWantedOrListOfTags;
    do {
        std::string sWord;
        UtliMiscNonUtf8::SplitOffFirst(sList, sWord, " ");
        sList = rt::Trim(sList);
        // Position by position over the word; "X" on either side matches any
        // character, and a position past the tag's end only an "X".
        bool bMatch = !sWord.empty();
        for (size_t i = 0; bMatch && i < sWord.size(); ++i) {
            const char w = sWord[i];
            bMatch = w == 'X' || (i < sComparisonTag.size() && (sComparisonTag[i] == w || sComparisonTag[i] == 'X'));
        }
        if (bMatch) return true;
    } while (!sList.empty());
    return false;
}
