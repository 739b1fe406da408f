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
// change them asks, KeepValues), the links and flags of each field the code is about to
// relink, delete or mark (KeepFieldLinks), and what the code
// that changes a field in place asks for, once per field: the field's
// subfield table put aside for a rewrite that splits it anew
// (KeepForRewrite, no copy), only the subfield links for an add or an
// insertion (KeepLinks), a whole copy otherwise (Keep). A field added since
// is dropped again by the field count. The tables of RecordChangeUndo keep
// their memory from one change to the next; putting back only swaps, which
// cannot fail. A load builds its own record and empties it when it fails, so
// no guard keeps anything while one runs.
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
    // Field iField is about to get a subfield (an add or an insertion, which
    // takes a slot above the top and relinks the slots in use): only its
    // subfield links are kept, a few octets a subfield.
    static void KeepLinks(Utf8MarcRecordState& st, int16_t iField);
    // Field iField is about to be rewritten in place (its subfields split
    // anew): its subfield table goes aside, and the field takes a spare one
    // as large, with the caller's flags of each slot; only the field's own
    // short values are copied.
    static void KeepForRewrite(Utf8MarcRecordState& st, int16_t iField);
    // The rewrite of field iField (KeepForRewrite) is about to change its
    // tag, indicators or keys: they are copied first.
    static void KeepRewriteTexts(Utf8MarcRecordState& st, int16_t iField);

private:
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
