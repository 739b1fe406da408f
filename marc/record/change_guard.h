#pragma once
// A change that raises changes nothing: every member that changes the record
// holds a ChangeGuard, and when it ends by an error (an allocation failure,
// an error from the event pump, a text the record refuses) the record is put
// back as the guard found it: its fields and subfields, the leader, the sets
// and their letters, the cursor with its found and edge flags, and the order
// results. A normal end keeps everything the member did.
//
// Guards nest; only the outermost keeps and puts back. It keeps the
// record's short values (with Scope::Move, a move between sets, the leader,
// the format and the sets too; the longer ones only when the code about to
// change them asks, KeepValues), the links and flags of each field the code
// is about to relink, delete or mark (KeepFieldLinks), and a journal of
// what the code that changes a field in place is about to overwrite, put
// back in reverse: a subfield slot's links and deletion flag (KeepSubfield),
// its text (KeepSubfieldText), the ends, top and slot count of a field's
// subfield list (KeepSubfieldList), so that an edit keeps a few octets
// whatever the length of its field and a walk over a field stays linear;
// a field's subfield table put aside for a rewrite that splits it anew
// (KeepForRewrite, no copy); a whole copy of the field for the rare edits
// that change more (Keep). A field added since the guard began is dropped
// again by the field count, and keeps nothing. The tables of
// RecordChangeUndo keep their memory from one change to the next; putting
// back only swaps and writes, which cannot fail. A load builds its own
// record and empties it when it fails, so no guard keeps anything while one
// runs.
#include "marc/record/marc_record.h"

class Utf8MarcRecordClass::ChangeGuard {
public:
    enum class Scope { Fields, Move };

    ChangeGuard(Utf8MarcRecordClass& record, Scope scope) : st_(record.m) {
        // (The load's adds pass here for every field: only this test is inline.)
        if (!st_.LoadingRecord) Begin(scope);
    }

    ~ChangeGuard() {
        if (nested_ || active_) End();
    }

    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

    // Values of the groups given (RecordChangeUndo::Group) are about to
    // change: they are kept first, once, where a guard is held.
    static void KeepValues(Utf8MarcRecordState& st, uint8_t groups) {
        const RecordChangeUndo& undo = st.ChangeUndo;
        if (undo.Depth > 0 && (undo.KeptGroups & groups) != groups) KeepValuesNow(st, groups);
    }
    // The links (next, previous) or the flags (deleted, changed) of field
    // iField are about to change: they are kept first, once (a field added
    // since the guard began needs nothing).
    static void KeepFieldLinks(Utf8MarcRecordState& st, int16_t iField) {
        const RecordChangeUndo& undo = st.ChangeUndo;
        if (undo.Depth > 0 && iField >= 0 && iField < undo.Kept.FldCount &&
            !(static_cast<size_t>(iField) < undo.LinkStamps.size() &&
              undo.LinkStamps[static_cast<size_t>(iField)] == undo.Generation))
            KeepFieldLinksNow(st, iField);
    }
    // Sets the changed flag of field iField, kept first where it changes.
    static void SetFieldChanged(Utf8MarcRecordState& st, int16_t iField, bool bChanged = true) {
        FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
        if (field.Changed == bChanged) return;
        KeepFieldLinks(st, iField);
        field.Changed = bChanged;
    }
    // Field iField is about to change in place: an edit keeps a copy of it
    // first (once; a field added since the guard began needs none).
    static void Keep(Utf8MarcRecordState& st, int16_t iField);
    // The links or the deletion flag of subfield slot iSlot of field iField
    // are about to change: they are kept first.
    static void KeepSubfield(Utf8MarcRecordState& st, int16_t iField, int16_t iSlot) {
        if (KeepsSteps(st, iField) && iSlot >= 0) KeepStep(st, iField, iSlot, RecordChangeUndo::SlotLinks);
    }
    // The text of subfield slot iSlot of field iField is about to change: it
    // is kept first.
    static void KeepSubfieldText(Utf8MarcRecordState& st, int16_t iField, int16_t iSlot);
    // The ends, top slot or slot count of field iField's subfield list are
    // about to change (an add takes a slot above the top): they are kept
    // first, and the slots taken since are out of use again when they are
    // put back.
    static void KeepSubfieldList(Utf8MarcRecordState& st, int16_t iField) {
        if (KeepsSteps(st, iField)) KeepStep(st, iField, -1, RecordChangeUndo::ListEnds);
    }
    // The record is about to be replaced (its field table emptied, its
    // loaded text cleared): both are put aside whole, by swaps.
    static void KeepRecord(Utf8MarcRecordState& st);
    // Field iField is about to be rewritten in place (its subfields split
    // anew): its subfield table goes aside, and the field takes a spare one
    // as large, with the caller's flags of each slot; only the field's own
    // short values are copied.
    static void KeepForRewrite(Utf8MarcRecordState& st, int16_t iField);
    // The rewrite of field iField (KeepForRewrite) is about to change its
    // tag, indicators or keys: they are copied first.
    static void KeepRewriteTexts(Utf8MarcRecordState& st, int16_t iField);

private:
    // A guard is held and field iField was in the table when it began.
    static bool KeepsSteps(const Utf8MarcRecordState& st, int16_t iField) {
        const RecordChangeUndo& undo = st.ChangeUndo;
        return undo.Depth > 0 && iField >= 0 && iField < undo.Kept.FldCount && !undo.RecordKept;
    }
    static void KeepStep(Utf8MarcRecordState& st, int16_t iField, int16_t iSlot, RecordChangeUndo::StepKind kind);
    [[gnu::noinline]] static void KeepValuesNow(Utf8MarcRecordState& st, uint8_t groups);
    static void KeepFieldLinksNow(Utf8MarcRecordState& st, int16_t iField);
    void Begin(Scope scope);
    void End() noexcept;
    // Swaps only: nothing here allocates or raises.
    void PutBack() noexcept;

    Utf8MarcRecordState& st_;
    int errorsOnEntry_ = 0;
    bool active_ = false;
    bool nested_ = false;
};
