#pragma once
// A change that raises changes nothing: every member that changes the record
// holds a ChangeGuard, and when it ends by an error (an allocation failure,
// an error from the event pump, a text the record refuses) the record is put
// back as the guard found it: its fields and subfields, the leader, the sets
// and their letters, the cursor with its found and edge flags, and the order
// results. A normal end keeps everything the member did.
//
// Guards nest; only the outermost keeps and puts back. What it keeps is what
// its member can change:
//  - Scope::Fields (an edit): the record's own values, every field's links
//    and flags, and a whole copy of each field that the edit changes in place
//    (Keep, asked by the code that changes it, once per field). A field the
//    edit adds is dropped again by the field count.
//  - Scope::Table (a move between sets, which rewrites every field): the whole
//    field table.
// Copies go into tables of RecordChangeUndo that keep their memory, and are
// put back by swaps, which cannot fail. A load builds its own record and
// empties it when it fails, so no guard keeps anything while one runs.
#include "marc/record/marc_record.h"

class Utf8MarcRecordClass::ChangeGuard {
public:
    enum class Scope { Fields, Table };

    ChangeGuard(Utf8MarcRecordClass& record, Scope scope) : st_(record.m) {
        // (The load's adds pass here for every field: only this test is inline.)
        if (!st_.LoadingRecord) Begin(scope);
    }

    ~ChangeGuard() {
        if (nested_ || active_) End();
    }

    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;

    // Field iField is about to change in place: an edit keeps a copy of it
    // first (once; a field added since the guard began needs none).
    static void Keep(Utf8MarcRecordState& st, int16_t iField);
    // Field iField is about to get a subfield (an add or an insertion, which
    // takes a slot above the top and relinks the slots in use): only its
    // subfield links are kept, a few octets a subfield.
    static void KeepLinks(Utf8MarcRecordState& st, int16_t iField);
    // Field iField is about to be rewritten whole (its subfields split anew):
    // its subfield table goes aside, and the field takes a spare one as large,
    // with the caller's flags of each slot, so that nothing is copied but the
    // field's own short values. Where no guard keeps, nothing happens.
    static void KeepForRewrite(Utf8MarcRecordState& st, int16_t iField);

private:
    void Begin(Scope scope);
    void End() noexcept;
    // Swaps only: nothing here allocates or raises.
    void PutBack() noexcept;

    Utf8MarcRecordState& st_;
    int errorsOnEntry_ = 0;
    bool active_ = false;
    bool nested_ = false;
};
