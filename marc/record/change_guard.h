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
#include <algorithm>
#include <exception>
#include <utility>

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
    static void Keep(Utf8MarcRecordState& st, int16_t iField) {
        RecordChangeUndo& undo = st.ChangeUndo;
        if (undo.Depth == 0 || undo.WholeTable || iField < 0 || iField >= undo.Kept.FldCount) return;
        for (size_t i = 0; i < undo.KeptCount; ++i)
            if (undo.KeptIndex[i] == iField) return;
        // (An edit that keeps a field's links changes nothing else of it.)
        if (undo.LinksField == iField) return;
        if (undo.KeptFields.size() <= undo.KeptCount) {
            undo.KeptFields.resize(undo.KeptCount + 1);
            undo.KeptIndex.resize(undo.KeptCount + 1);
        }
        undo.KeptFields[undo.KeptCount] = st.Fields[static_cast<size_t>(iField)];
        undo.KeptIndex[undo.KeptCount] = iField;
        ++undo.KeptCount;
    }

    // Field iField is about to get a subfield (an add or an insertion, which
    // takes a slot above the top and relinks the slots in use): only its
    // subfield links are kept, a few octets a subfield.
    static void KeepLinks(Utf8MarcRecordState& st, int16_t iField) {
        RecordChangeUndo& undo = st.ChangeUndo;
        if (undo.Depth == 0 || undo.WholeTable || iField < 0 || iField >= undo.Kept.FldCount) return;
        if (undo.LinksField == iField) return;
        for (size_t i = 0; i < undo.KeptCount; ++i)
            if (undo.KeptIndex[i] == iField) return;
        if (undo.LinksField >= 0) {
            Keep(st, iField);
            return;
        }
        const FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
        undo.SubfieldLinks.resize(static_cast<size_t>(field.SubfieldTop + 1));
        for (int16_t i = 0; i <= field.SubfieldTop; ++i) {
            const SubfieldEntry& entry = field.Subfields[static_cast<size_t>(i)];
            undo.SubfieldLinks[static_cast<size_t>(i)] = {entry.NextSubfield, entry.PrevSubfield};
        }
        undo.FirstSubfield = field.FirstSubfield;
        undo.LastSubfield = field.LastSubfield;
        undo.SubfieldTop = field.SubfieldTop;
        undo.LinksField = iField;
    }

private:
    [[gnu::noinline]] void Begin(Scope scope) {
        RecordChangeUndo& undo = st_.ChangeUndo;
        if (undo.Depth > 0) {
            ++undo.Depth;
            nested_ = true;
            return;
        }
        // Nothing is kept until the copies are whole: a failure here leaves
        // the record as it was and the guard not held.
        errorsOnEntry_ = std::uncaught_exceptions();
        undo.KeptCount = 0;
        undo.LinksField = -1;
        undo.WholeTable = scope == Scope::Table;
        Transfer(undo.Kept, st_, undo.WholeTable, [](auto& kept, auto& live) { kept = live; });
        if (undo.WholeTable) {
            undo.Table = st_.Fields;
        } else {
            undo.Links.resize(static_cast<size_t>(st_.FldCount));
            for (int16_t i = 0; i < st_.FldCount; ++i) {
                const FieldEntry& field = st_.Fields[static_cast<size_t>(i)];
                undo.Links[static_cast<size_t>(i)] = {field.NextField, field.PrevField, field.Deleted, field.Changed};
            }
        }
        undo.Depth = 1;
        active_ = true;
    }

    [[gnu::noinline]] void End() noexcept {
        RecordChangeUndo& undo = st_.ChangeUndo;
        if (nested_) {
            --undo.Depth;
            return;
        }
        undo.Depth = 0;
        if (std::uncaught_exceptions() > errorsOnEntry_) PutBack();
        undo.KeptCount = 0;
        undo.LinksField = -1;
    }

    // The record's own values, each one named once: take(kept, live) for each.
    // The leader, the format and the sets change only in a move, and are
    // kept only for one (bWhole).
    template <class Values, class State, class Take>
    static void Transfer(Values& kept, State& live, bool bWhole, Take take) {
        if (bWhole) {
            take(kept.Leader, live.Leader);
            take(kept.CharacterEncodingScheme, live.CharacterEncodingScheme);
            take(kept.MarcRecordFormat, live.MarcRecordFormat);
            take(kept.CharacterSetIn, live.CharacterSetIn);
            take(kept.CharacterSetInEffective, live.CharacterSetInEffective);
            take(kept.CharacterSetOut, live.CharacterSetOut);
            take(kept.MarcRecordOutErrorText, live.MarcRecordOutErrorText);
        }
        take(kept.FldSearchTags, live.FldSearchTags);
        take(kept.FldSearchText, live.FldSearchText);
        take(kept.SfdSearchCodes, live.SfdSearchCodes);
        take(kept.SfdSearchText, live.SfdSearchText);
        take(kept.FldsWithSfdsOutOfOrder, live.FldsWithSfdsOutOfOrder);
        take(kept.SfdOrderCurrent, live.SfdOrderCurrent);
        take(kept.Fld008Length, live.Fld008Length);
        take(kept.FldCount, live.FldCount);
        take(kept.FldFirst, live.FldFirst);
        take(kept.FldLast, live.FldLast);
        take(kept.Fld008Pointer, live.Fld008Pointer);
        take(kept.FldKeysSortedLast, live.FldKeysSortedLast);
        take(kept.FldKeysSortedCount, live.FldKeysSortedCount);
        take(kept.FldPointer, live.FldPointer);
        take(kept.SfdPointer, live.SfdPointer);
        take(kept.IsAuthority, live.IsAuthority);
        take(kept.NewRecordCreated, live.NewRecordCreated);
        take(kept.MarcRecordModified, live.MarcRecordModified);
        take(kept.FldWasFound, live.FldWasFound);
        take(kept.SfdWasFound, live.SfdWasFound);
        take(kept.FldAtTop, live.FldAtTop);
        take(kept.FldAtBottom, live.FldAtBottom);
        take(kept.SfdAtTop, live.SfdAtTop);
        take(kept.SfdAtBottom, live.SfdAtBottom);
        take(kept.FldsOutOfOrder, live.FldsOutOfOrder);
        take(kept.SubfieldsOutOfOrder, live.SubfieldsOutOfOrder);
        take(kept.SfdOrderChanged, live.SfdOrderChanged);
        take(kept.FldOrderChanged, live.FldOrderChanged);
        take(kept.RecordIsUtf8, live.RecordIsUtf8);
        take(kept.OutputIsUlc, live.OutputIsUlc);
        take(kept.MarcRecordTranslated, live.MarcRecordTranslated);
    }

    // Swaps only: nothing here allocates or raises.
    void PutBack() noexcept {
        RecordChangeUndo& undo = st_.ChangeUndo;
        const int16_t iCount = undo.Kept.FldCount;
        if (undo.WholeTable) {
            std::swap(st_.Fields, undo.Table);
        } else {
            for (size_t i = undo.KeptCount; i-- > 0;)
                std::swap(st_.Fields[static_cast<size_t>(undo.KeptIndex[i])], undo.KeptFields[i]);
            if (undo.LinksField >= 0) {
                FieldEntry& field = st_.Fields[static_cast<size_t>(undo.LinksField)];
                for (int16_t i = 0; i <= undo.SubfieldTop; ++i) {
                    SubfieldEntry& entry = field.Subfields[static_cast<size_t>(i)];
                    entry.NextSubfield = undo.SubfieldLinks[static_cast<size_t>(i)].first;
                    entry.PrevSubfield = undo.SubfieldLinks[static_cast<size_t>(i)].second;
                }
                // The slots taken since are out of use again, as Recycle leaves them.
                for (int32_t i = int32_t{undo.SubfieldTop} + 1; i <= field.SubfieldTop; ++i)
                    field.Subfields[static_cast<size_t>(i)].Recycle();
                field.FirstSubfield = undo.FirstSubfield;
                field.LastSubfield = undo.LastSubfield;
                field.SubfieldTop = undo.SubfieldTop;
            }
            for (int16_t i = 0; i < iCount; ++i) {
                FieldEntry& field = st_.Fields[static_cast<size_t>(i)];
                const RecordChangeUndo::FieldLinks& links = undo.Links[static_cast<size_t>(i)];
                field.NextField = links.NextField;
                field.PrevField = links.PrevField;
                field.Deleted = links.Deleted;
                field.Changed = links.Changed;
            }
            // The fields added since are taken out of use, the entry past
            // the last one a default entry again.
            if (st_.Fields.size() > static_cast<size_t>(iCount) + 1) {
                st_.Fields.resize(static_cast<size_t>(iCount) + 1);
                st_.Fields[static_cast<size_t>(iCount)].Recycle();
            }
        }
        Transfer(undo.Kept, st_, undo.WholeTable, [](auto& kept, auto& live) { std::swap(kept, live); });
        // The look-up that named the current rule is forgotten with it.
        st_.SfdOrderLastTable = nullptr;
        ++st_.SfdOrderCurrentGeneration;
    }

    Utf8MarcRecordState& st_;
    int errorsOnEntry_ = 0;
    bool active_ = false;
    bool nested_ = false;
};
