#pragma once
// The record's cursor, put back when a step that moves it ends, however it
// ends: the one guard for every walk that must leave the cursor as it found it.
// A step ended by an error gets the found, top and bottom flags back too,
// whatever the scope, so that an error from the event pump inside a walk
// leaves the cursor as the caller had it; a normal end keeps the flags the
// scope names.
//
// A guard held around a step (not OnError, a move's one step) also keeps the
// saved searches and the rule in force: a step ended by an error (a pending
// field failing to fill as a find or a move steps onto it, the event pump)
// gets them back as they were, by swaps, so that it leaves the record as it
// stood whatever the walk's finds saved on its way. (Not where the step
// says it changes none, nor in a load's own steps.)
//
// A step ended by an error whose field rule is the one in force when it
// began (no rule was made current since, or the guard put it back) gets the
// cursor back as it was, without the lets, which cannot fail then. Otherwise
// putting the cursor back can fail (the subfield-order rule it loads runs
// out of memory). The cursor is then on no field with the flags as the
// caller had them, and the failure is raised, unless another error is
// already ending the step: that one, the first, is the one the caller gets. Because the guard may raise, it is never
// held where a destructor must not (std::optional).
//
// The field finds hold a FindStep instead (below): it keeps the cursor as the
// guard does, holds the search a find replaces rather than a copy of every
// search, and is put back by the find's own error path.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "marc/record/marc_record.h"

class Utf8MarcRecordClass::CursorGuard {
public:
    // What is put back.
    enum class Scope {
        // The field index, through its let (which puts the subfield index on
        // the field's first subfield).
        Field,
        // The field index, then the subfield index, through their lets.
        FieldAndSubfield,
        // Both through their lets, then the found, top and bottom flags as
        // the caller had them (a found flag only where its index names one).
        FieldAndSubfieldWithFlags,
    };

    // (bStepSearches false: the step runs no find, no yield and no load of
    // a rule, so there are no searches to keep. A load's own steps keep none
    // either: a load that fails empties the record whatever they changed.)
    CursorGuard(Utf8MarcRecordClass& record, Scope scope, bool bStepSearches = true)
        : record_(record), scope_(scope), saved_(record.m), errorsOnEntry_(std::uncaught_exceptions()) {
        if (bStepSearches && !record.m.LoadingRecord) searches_.emplace(record.m);
    }

    ~CursorGuard() noexcept(false) {
        const bool bErrorOnItsWay = std::uncaught_exceptions() > errorsOnEntry_;
        if (bErrorOnItsWay && searches_) searches_->PutBack(record_.m);
        std::exception_ptr failure = saved_.PutBack(record_, scope_, bErrorOnItsWay, bErrorOnItsWay);
        if (failure && !bErrorOnItsWay) std::rethrow_exception(failure);
    }

    // Runs `body`, a step that moves the cursor, and puts the cursor back
    // with its flags only when the step ends by an error (which then goes on
    // to the caller); a normal end leaves the cursor where the step put it.
    template <class Body>
    static void OnError(Utf8MarcRecordClass& record, Body&& body) {
        const Saved saved(record.m);
        try {
            body();
        } catch (...) {
            saved.PutBack(record, Scope::FieldAndSubfieldWithFlags, true, false);
            throw;
        }
    }

    // Runs `body`, a step that moves the cursor, and gives its result once
    // the cursor is back. A walk that returns a value uses it in place of a
    // guard beside its return: a failure raised while the cursor is put back
    // after the return value is made would leave that value undestroyed.
    template <class Body>
    static auto Around(Utf8MarcRecordClass& record, Scope scope, Body&& body) {
        std::optional<decltype(body())> result;
        {
            const CursorGuard guard(record, scope);
            result.emplace(body());
        }
        return std::move(*result);
    }

    CursorGuard(const CursorGuard&) = delete;
    CursorGuard& operator=(const CursorGuard&) = delete;

private:
    friend class FindStep;
    // The cursor as the step found it, and how it is put back: through the
    // lets, then the flags where the scope or an error asks; a failure of the
    // lets leaves no field current and is given back.
    struct Saved {
        // (The record's short values are copied whole: one block, where the
        // cursor's alone would be nine copies.)
        explicit Saved(const Utf8MarcRecordState& st) : ruleGeneration(st.SfdOrderCurrentGeneration), was(st) {}

        // (bRuleAsItWas: the rule in force is the one the step found, put
        // back by the guard.)
        std::exception_ptr PutBack(Utf8MarcRecordClass& record, Scope scope, bool bErrorOnItsWay,
                                   bool bRuleAsItWas) const noexcept {
            bool bFlags = scope == Scope::FieldAndSubfieldWithFlags || bErrorOnItsWay;
            Utf8MarcRecordState& st = record.m;
            if (bErrorOnItsWay && (bRuleAsItWas || st.SfdOrderCurrentGeneration == ruleGeneration) &&
                HeldStill(st)) {
                // The rule in force is the one the cursor had: the cursor as it was.
                st.FldPointer = was.FldPointer;
                st.SfdPointer = was.SfdPointer;
                st.FldWasFound = was.FldWasFound;
                st.SfdWasFound = was.SfdWasFound;
                st.FldAtTop = was.FldAtTop;
                st.FldAtBottom = was.FldAtBottom;
                st.SfdAtTop = was.SfdAtTop;
                st.SfdAtBottom = was.SfdAtBottom;
                return nullptr;
            }
            std::exception_ptr failure;
            try {
                record.FldPointer(was.FldPointer);
                if (scope != Scope::Field) {
                    if (was.FldPointer >= 0) {
                        record.SfdPointer(was.SfdPointer);
                    } else {
                        // No field current: the subfield index as it stood
                        // (the let, with no field, would clear it).
                        st.SfdPointer = was.SfdPointer;
                        st.SfdWasFound = was.SfdWasFound;
                    }
                }
            } catch (...) {
                // The let may have set the index before the rule failed to load:
                // no field is current rather than one under another's rule.
                st.FldPointer = -1;
                st.SfdPointer = -1;
                bFlags = true;
                failure = std::current_exception();
            }
            if (bFlags) {
                st.FldWasFound = was.FldWasFound && st.FldPointer >= 0;
                st.SfdWasFound = was.SfdWasFound && st.SfdPointer >= 0;
                st.FldAtTop = was.FldAtTop;
                st.FldAtBottom = was.FldAtBottom;
                st.SfdAtTop = was.SfdAtTop;
                st.SfdAtBottom = was.SfdAtBottom;
            }
            return failure;
        }

        // The field and subfield saved are still in the table (or none).
        bool HeldStill(const Utf8MarcRecordState& st) const {
            if (was.FldPointer < 0) return was.SfdPointer < 0;
            if (was.FldPointer >= st.FldCount) return false;
            // (A field a load left pending since is filled by the let.)
            const FieldEntry& field = st.Fields[static_cast<size_t>(was.FldPointer)];
            if (field.SubfieldsPending()) return false;
            return was.SfdPointer < 0 || was.SfdPointer <= field.SubfieldTop;
        }

        const uint32_t ruleGeneration;
        const RecordShortValues was;
    };

    // The saved searches and the rule in force as the step found them, put
    // back by swaps (a copy that fails raises before the step begins).
    struct Searches {
        explicit Searches(const Utf8MarcRecordState& st)
            : fldTags(st.FldSearchTags), fldText(st.FldSearchText), sfdCodes(st.SfdSearchCodes),
              sfdText(st.SfdSearchText), rule(st.SfdOrderCurrent) {}

        void PutBack(Utf8MarcRecordState& st) noexcept {
            st.FldSearchTags.swap(fldTags);
            st.FldSearchText.swap(fldText);
            st.SfdSearchCodes.swap(sfdCodes);
            st.SfdSearchText.swap(sfdText);
            if (st.SfdOrderCurrent != rule) {
                st.SfdOrderCurrent.swap(rule);
                // The look-up that named the rule left is forgotten with it.
                st.SfdOrderLastTable = nullptr;
                ++st.SfdOrderCurrentGeneration;
            }
        }

        std::string fldTags, fldText, sfdCodes, sfdText;
        std::shared_ptr<const CompiledSubfieldOrderRule> rule;
    };

    Utf8MarcRecordClass& record_;
    const Scope scope_;
    const Saved saved_;
    std::optional<Searches> searches_;
    // Errors in flight when the step began: more at its end means one ends it.
    const int errorsOnEntry_;
};

// What a field find changes, put back when it raises (a pending field failing
// to fill as the find steps onto it, a comparison form, the event pump): the
// cursor with its found and edge flags, the saved tags and text, and the rule
// in force. The search the find saves is made here first (text, tags), then
// swapped in, the one before held in its place; nothing is copied. A test
// puts back the tags and the cursor itself once the find is done.
class Utf8MarcRecordClass::FindStep {
public:
    explicit FindStep(Utf8MarcRecordClass& record)
        : record_(record), saved_(record.m), rule_(record.m.SfdOrderCurrent) {}

    FindStep(const FindStep&) = delete;
    FindStep& operator=(const FindStep&) = delete;

    // The new search, made before the find changes anything; once taken, the
    // text or tags it replaced.
    std::string text, tags;
    void TakeText() noexcept {
        record_.m.FldSearchText.swap(text);
        textTaken_ = true;
    }
    void TakeTags() noexcept {
        record_.m.FldSearchTags.swap(tags);
        tagsTaken_ = true;
    }

    // The find raised: everything as it found it (swaps and writes; the
    // cursor through its lets only where its field is no longer held).
    void PutBack() noexcept {
        PutBackTags();
        if (textTaken_) record_.m.FldSearchText.swap(text);
        textTaken_ = false;
        Utf8MarcRecordState& st = record_.m;
        if (st.SfdOrderCurrent != rule_) {
            st.SfdOrderCurrent.swap(rule_);
            // The look-up that named the rule left is forgotten with it.
            st.SfdOrderLastTable = nullptr;
            ++st.SfdOrderCurrentGeneration;
        }
        saved_.PutBack(record_, CursorGuard::Scope::FieldAndSubfieldWithFlags, true, true);
    }
    // A test's end: the cursor back on its field through its let; a let that
    // fails leaves no field current, the flags as they stood, and is given back.
    std::exception_ptr PutBackCursor() noexcept {
        return saved_.PutBack(record_, CursorGuard::Scope::Field, false, false);
    }
    void PutBackTags() noexcept {
        if (tagsTaken_) record_.m.FldSearchTags.swap(tags);
        tagsTaken_ = false;
    }
    bool FoundBefore() const { return saved_.was.FldWasFound; }

private:
    Utf8MarcRecordClass& record_;
    const CursorGuard::Saved saved_;
    std::shared_ptr<const CompiledSubfieldOrderRule> rule_;
    bool textTaken_ = false;
    bool tagsTaken_ = false;
};
