// The change guard's keeping and putting back (change_guard.h).
#include "marc/record/change_guard.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace {

// The record's own values, each one named once: take(kept, live) for each
// value of the groups given (RecordChangeUndo::Group).
template <class Values, class State, class Take>
void Transfer(Values& kept, State& live, uint8_t groups, Take take) {
    if (groups & RecordChangeUndo::Move) {
        take(kept.Leader, live.Leader);
        take(kept.CharacterEncodingScheme, live.CharacterEncodingScheme);
        take(kept.MarcRecordFormat, live.MarcRecordFormat);
        take(kept.CharacterSetIn, live.CharacterSetIn);
        take(kept.CharacterSetInEffective, live.CharacterSetInEffective);
        take(kept.CharacterSetOut, live.CharacterSetOut);
        take(kept.MarcRecordOutErrorText, live.MarcRecordOutErrorText);
    }
    if (groups & RecordChangeUndo::Search) {
        take(kept.FldSearchTags, live.FldSearchTags);
        take(kept.FldSearchText, live.FldSearchText);
        take(kept.SfdSearchCodes, live.SfdSearchCodes);
        take(kept.SfdSearchText, live.SfdSearchText);
    }
    if (groups & RecordChangeUndo::OrderNotes) take(kept.FldsWithSfdsOutOfOrder, live.FldsWithSfdsOutOfOrder);
    if (groups & RecordChangeUndo::OrderRule) take(kept.SfdOrderCurrent, live.SfdOrderCurrent);
    if (groups & RecordChangeUndo::Short)
        take(static_cast<RecordShortValues&>(kept), static_cast<RecordShortValues&>(live));
}

// Copies the values of the groups given into the undo (a failure leaves the
// groups not kept, and the record as it was).
void KeepGroups(RecordChangeUndo& undo, Utf8MarcRecordState& st, uint8_t groups) {
    Transfer(undo.Kept, st, groups, [](auto& kept, auto& live) {
        // (The rule kept from the last change is most often the one in force:
        // its count is then left alone.)
        if constexpr (std::is_same_v<std::decay_t<decltype(kept)>, std::shared_ptr<const CompiledSubfieldOrderRule>>) {
            if (kept != live) kept = live;
        } else {
            kept = live;
        }
    });
    undo.KeptGroups |= groups;
}

// A field's own short values (a rewrite's keeping and putting back).
void CopyFieldShortValues(FieldEntry& to, const FieldEntry& from) {
    to.IsControl = from.IsControl;
    to.Changed = from.Changed;
    to.Deleted = from.Deleted;
    to.Boolean1 = from.Boolean1;
    to.Boolean2 = from.Boolean2;
    to.NextField = from.NextField;
    to.PrevField = from.PrevField;
    to.FirstSubfield = from.FirstSubfield;
    to.LastSubfield = from.LastSubfield;
    to.SubfieldTop = from.SubfieldTop;
    to.SubfieldSlots = from.SubfieldSlots;
}

// The undo of the guard held when it is to keep field iField now: the field
// was in the table when the guard began, and it is not kept whole or for a
// rewrite yet. Null otherwise.
RecordChangeUndo* KeepsField(Utf8MarcRecordState& st, int16_t iField) {
    RecordChangeUndo& undo = st.ChangeUndo;
    if (undo.Depth == 0 || iField < 0 || iField >= undo.Kept.FldCount || undo.RecordKept) return nullptr;
    for (size_t i = 0; i < undo.KeptCount; ++i)
        if (undo.KeptIndex[i] == iField) return nullptr;
    return &undo;
}

// Room for one more step in the journal, made before what cannot fail; it
// grows as push_back grows it, so that many kept fields stay linear.
void RoomForStep(RecordChangeUndo& undo) {
    std::vector<RecordChangeUndo::Step>& steps = undo.Steps;
    if (steps.size() == steps.capacity()) steps.reserve(std::max<size_t>(16, 2 * steps.capacity()));
}

// The next entry of the kept fields, made available, and the journal's room
// for its step (the counts are taken on once the entry holds the field).
// (Each table grows on its own, so one that failed to grow is grown the
// next time.)
[[gnu::noinline]] void GrowKeptFields(RecordChangeUndo& undo, size_t n) {
    if (undo.KeptFields.size() < n) undo.KeptFields.resize(n);
    if (undo.KeptIndex.size() < n) undo.KeptIndex.resize(n);
    if (undo.KeptAs.size() < n) undo.KeptAs.resize(n);
}

FieldEntry& NextKeptField(RecordChangeUndo& undo, int16_t iField, RecordChangeUndo::As as) {
    const size_t n = undo.KeptCount + 1;
    if (undo.KeptFields.size() < n || undo.KeptIndex.size() < n || undo.KeptAs.size() < n) GrowKeptFields(undo, n);
    RoomForStep(undo);
    undo.KeptIndex[undo.KeptCount] = iField;
    undo.KeptAs[undo.KeptCount] = as;
    return undo.KeptFields[undo.KeptCount];
}

// Takes the kept field on: its step in the journal (room made above; the
// step written in place, as KeepStep writes its own).
void TakeKeptField(RecordChangeUndo& undo, int16_t iField) {
    RecordChangeUndo::Step& step = undo.Steps.emplace_back();
    step.Field = iField;
    step.Slot = -1;
    step.Kept = static_cast<uint32_t>(undo.KeptCount);
    step.Kind = RecordChangeUndo::FieldKept;
    ++undo.KeptCount;
}

}  // namespace

void Utf8MarcRecordClass::ChangeGuard::Keep(Utf8MarcRecordState& st, int16_t iField) {
    RecordChangeUndo* undo = KeepsField(st, iField);
    if (!undo) return;
    NextKeptField(*undo, iField, RecordChangeUndo::Whole) = st.Fields[static_cast<size_t>(iField)];
    TakeKeptField(*undo, iField);
}

void Utf8MarcRecordClass::ChangeGuard::KeepForRewrite(Utf8MarcRecordState& st, int16_t iField) {
    RecordChangeUndo* undo = KeepsField(st, iField);
    if (!undo) return;
    FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
    FieldEntry& kept = NextKeptField(*undo, iField, RecordChangeUndo::Rewrite);
    // All that may fail first: the spare table as large as the field's (its
    // slots taken as they are, for the rewrite writes every slot it takes,
    // as it does in place).
    SlotTable<SubfieldEntry>& spare = kept.Subfields();
    const size_t slots = field.Subfields().size();
    spare.resize_as_they_are(slots);
    // Then what cannot: the rewrite refills the slots keeping the caller's
    // flags of each, as it does in place.
    for (size_t i = 0; i < slots; ++i) {
        spare[i].Boolean1 = field.Subfields()[i].Boolean1;
        spare[i].Boolean2 = field.Subfields()[i].Boolean2;
    }
    CopyFieldShortValues(kept, field);
    std::swap(kept.Subfields(), field.Subfields());
    TakeKeptField(*undo, iField);
}

void Utf8MarcRecordClass::ChangeGuard::KeepRewriteTexts(Utf8MarcRecordState& st, int16_t iField) {
    RecordChangeUndo& undo = st.ChangeUndo;
    // The field's rewrite entry, if any (a field is kept once).
    for (size_t i = 0; i < undo.KeptCount; ++i) {
        if (undo.KeptIndex[i] != iField) continue;
        if (undo.KeptAs[i] != RecordChangeUndo::Rewrite) return;
        const FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
        FieldEntry& kept = undo.KeptFields[i];
        kept.Tag = field.Tag;
        kept.Indicators = field.Indicators;
        kept.OrderKey = field.OrderKey;
        kept.OrderKeySuffix = field.OrderKeySuffix;
        undo.KeptAs[i] = RecordChangeUndo::RewriteWithTexts;
        return;
    }
}

void Utf8MarcRecordClass::ChangeGuard::KeepStep(Utf8MarcRecordState& st, int16_t iField, int16_t iSlot,
                                                RecordChangeUndo::StepKind kind) {
    const FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
    // (Written in place, member by member: a step made aside and copied in
    // costs more than the rest of the keeping.)
    RecordChangeUndo::Step& step = st.ChangeUndo.Steps.emplace_back();
    step.Field = iField;
    step.Slot = iSlot;
    step.Kind = kind;
    if (kind == RecordChangeUndo::ListEnds) {
        step.Next = field.FirstSubfield;
        step.Prev = field.LastSubfield;
        step.Top = field.SubfieldTop;
        step.Slots = field.SubfieldSlots;
    } else {
        const SubfieldEntry& entry = field.Subfields()[static_cast<size_t>(iSlot)];
        step.Next = entry.NextSubfield;
        step.Prev = entry.PrevSubfield;
        step.Deleted = entry.Deleted;
    }
}

void Utf8MarcRecordClass::ChangeGuard::KeepSubfieldText(Utf8MarcRecordState& st, int16_t iField, int16_t iSlot) {
    if (!KeepsSteps(st, iField) || iSlot < 0) return;
    RecordChangeUndo& undo = st.ChangeUndo;
    // What may fail first: the kept text and the journal's room.
    const size_t n = undo.KeptTextCount + 1;
    if (undo.KeptTexts.size() < n) undo.KeptTexts.resize(n);
    undo.KeptTexts[undo.KeptTextCount] = st.Fields[static_cast<size_t>(iField)].Subfields()[static_cast<size_t>(iSlot)].Text;
    RoomForStep(undo);
    RecordChangeUndo::Step& step = undo.Steps.emplace_back();
    step.Field = iField;
    step.Slot = iSlot;
    step.Kept = static_cast<uint32_t>(undo.KeptTextCount);
    step.Kind = RecordChangeUndo::SlotText;
    ++undo.KeptTextCount;
}

void Utf8MarcRecordClass::ChangeGuard::KeepRecord(Utf8MarcRecordState& st) {
    RecordChangeUndo& undo = st.ChangeUndo;
    if (undo.Depth == 0 || undo.RecordKept) return;
    std::swap(undo.KeptTable, st.Fields);
    undo.KeptRecordIn.swap(st.MarcRecordIn);
    undo.RecordKept = true;
}

void Utf8MarcRecordClass::ChangeGuard::KeepValuesNow(Utf8MarcRecordState& st, uint8_t groups) {
    KeepGroups(st.ChangeUndo, st, groups);
}

void Utf8MarcRecordClass::ChangeGuard::KeepFieldLinksNow(Utf8MarcRecordState& st, int16_t iField) {
    RecordChangeUndo& undo = st.ChangeUndo;
    // (The fields of a record that replaced the one kept need nothing.)
    if (undo.RecordKept) return;
    // What may fail first (the stamps of fields not seen before start
    // unkept), then the stamp.
    const size_t count = static_cast<size_t>(undo.Kept.FldCount);
    if (undo.LinkStamps.size() < count) undo.LinkStamps.resize(count, 0);
    const FieldEntry& field = st.Fields[static_cast<size_t>(iField)];
    undo.KeptLinks.push_back({iField, {field.NextField, field.PrevField, field.Deleted, field.Changed}});
    undo.LinkStamps[static_cast<size_t>(iField)] = undo.Generation;
}

void Utf8MarcRecordClass::ChangeGuard::Begin(Scope scope) {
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
    undo.KeptTextCount = 0;
    undo.Steps.clear();
    undo.KeptGroups = 0;
    KeepGroups(undo, st_, RecordChangeUndo::Short);
    if (scope == Scope::Move) KeepValuesNow(st_, RecordChangeUndo::Move);
    // A new generation: no field's links are kept yet (stamps of the
    // generation about to come round again are cleared first).
    if (++undo.Generation == 0) {
        std::fill(undo.LinkStamps.begin(), undo.LinkStamps.end(), 0);
        undo.Generation = 1;
    }
    undo.KeptLinks.clear();
    undo.Depth = 1;
    active_ = true;
}

void Utf8MarcRecordClass::ChangeGuard::End() noexcept {
    RecordChangeUndo& undo = st_.ChangeUndo;
    if (nested_) {
        --undo.Depth;
        return;
    }
    undo.Depth = 0;
    if (std::uncaught_exceptions() > errorsOnEntry_) PutBack();
    undo.RecordKept = false;
    undo.KeptCount = 0;
    undo.KeptTextCount = 0;
    undo.Steps.clear();
}

void Utf8MarcRecordClass::ChangeGuard::PutBack() noexcept {
    ++st_.LinksOutOfSlotOrder;
    RecordChangeUndo& undo = st_.ChangeUndo;
    const int16_t iCount = undo.Kept.FldCount;
    // A record put aside whole comes back first: what the journal kept
    // before is of its fields.
    if (undo.RecordKept) {
        std::swap(undo.KeptTable, st_.Fields);
        undo.KeptRecordIn.swap(st_.MarcRecordIn);
        undo.RecordKept = false;
    }
    for (size_t i = undo.Steps.size(); i-- > 0;) {
        const RecordChangeUndo::Step& step = undo.Steps[i];
        FieldEntry& field = st_.Fields[static_cast<size_t>(step.Field)];
        switch (step.Kind) {
        case RecordChangeUndo::SlotLinks: {
            SubfieldEntry& entry = field.Subfields()[static_cast<size_t>(step.Slot)];
            entry.NextSubfield = step.Next;
            entry.PrevSubfield = step.Prev;
            entry.Deleted = step.Deleted;
            break;
        }
        case RecordChangeUndo::SlotText:
            std::swap(field.Subfields()[static_cast<size_t>(step.Slot)].Text, undo.KeptTexts[step.Kept]);
            break;
        case RecordChangeUndo::ListEnds:
            // The slots taken since are out of use again, as Recycle leaves them.
            for (int32_t s = int32_t{step.Top} + 1; s <= field.SubfieldTop; ++s)
                field.Subfields()[static_cast<size_t>(s)].Recycle();
            field.FirstSubfield = step.Next;
            field.LastSubfield = step.Prev;
            field.SubfieldTop = step.Top;
            field.SubfieldSlots = step.Slots;
            break;
        case RecordChangeUndo::FieldKept: {
            FieldEntry& kept = undo.KeptFields[step.Kept];
            const uint8_t as = undo.KeptAs[step.Kept];
            if (as == RecordChangeUndo::Whole) {
                std::swap(field, kept);
                break;
            }
            // A rewrite: what it changed (the directory entry it leaves alone).
            std::swap(field.Subfields(), kept.Subfields());
            if (as == RecordChangeUndo::RewriteWithTexts) {
                std::swap(field.Tag, kept.Tag);
                std::swap(field.Indicators, kept.Indicators);
                std::swap(field.OrderKey, kept.OrderKey);
                std::swap(field.OrderKeySuffix, kept.OrderKeySuffix);
            }
            CopyFieldShortValues(field, kept);
            break;
        }
        }
    }
    for (const auto& [iField, links] : undo.KeptLinks) {
        FieldEntry& field = st_.Fields[static_cast<size_t>(iField)];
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
    Transfer(undo.Kept, st_, undo.KeptGroups, [](auto& kept, auto& live) { std::swap(kept, live); });
    // The look-up that named the current rule is forgotten with it.
    st_.SfdOrderLastTable = nullptr;
    ++st_.SfdOrderCurrentGeneration;
}
