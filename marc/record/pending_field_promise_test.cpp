// The promise of the pending fields: a field a load adds whose subfields the
// split would only lay out as its text gives them keeps that text, and its
// slots are filled when first read. Whatever reads or changes
// the record then (the output, the tables slot by slot, an edit, the next
// load into the same object) finds what the split at once would have left.
// Each case is loaded twice, into an object that leaves such fields pending
// and into one that splits every field at once, and the two are compared.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/allocation_faults.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

// The records of a file (testdata/records), or a damaged file whole as one.
std::vector<std::string> RecordsOf(const std::filesystem::path& path, bool bWhole) {
    const std::string file = testsupport::ReadFile(path.string());
    if (bWhole) return {file};
    return testsupport::SplitRecords(file);
}

std::string N(long long v) { return std::to_string(v); }

// The record's tables slot by slot, as the state holds them, with the
// cursor, the split's notes and the flags.
std::string Tables(const Utf8MarcRecordClass& record) {
    const Utf8MarcRecordState& m = RecordTestAccess::State(record);
    std::string s = "count " + N(m.FldCount) + " ends " + N(m.FldFirst) + "/" + N(m.FldLast) + " cursor " +
                    N(m.FldPointer) + "/" + N(m.SfdPointer) + " found " + N(m.SfdWasFound) + N(m.SfdAtTop) +
                    N(m.SfdAtBottom) + " modified " + N(m.MarcRecordModified) + " split " + N(m.SfdSplitField) +
                    "/" + N(m.SfdSplitCount) + "/" + N(m.SfdSplitTitle) + N(m.SfdSplitSorted) + " outs [" +
                    m.FldsWithSfdsOutOfOrder + "]\n";
    for (const auto& rank : m.SfdSplitLastOfRank) s += " rank " + N(rank.first) + ":" + N(rank.second);
    for (int16_t i = 0; i < m.FldCount; ++i) {
        const FieldEntry& f = m.Fields[static_cast<size_t>(i)];
        s += "\nfield " + N(i) + " " + f.Tag + "|" + f.Indicators + "|" + f.OrderKey + "|" + f.OrderKeySuffix + "|" +
             f.DirectoryEntry + " changed " + N(f.Changed) + " links " + N(f.PrevField) + "/" + N(f.NextField) +
             " sfds " + N(f.FirstSubfield) + "/" + N(f.LastSubfield) + "/" + N(f.SubfieldTop) + "/" +
             N(f.SubfieldSlots) + " held " + N(static_cast<long long>(f.Subfields().size()));
        for (const SubfieldEntry& e : f.Subfields())
            s += "\n  " + e.Code + "|" + e.Text + "|" + e.OrderStepCodes + "|" + e.Norm + "|" + e.NormNaco + "|" +
                 e.FormsText + " links " + N(e.PrevSubfield) + "/" + N(e.NextSubfield) + " order " +
                 N(e.OrderPosition) + "/" + N(e.OrderStepType) + " flags " + N(e.Deleted) + N(e.Boolean1) +
                 N(e.Boolean2) + N(e.Written) + " forms " + N(e.FormsPending) + N(e.FormsSet) +
                 N(e.FormsTextSeparate) + N(e.FormsWritten) + " " + std::string(e.FormsTag, e.FormsTagLength) + "/" +
                 std::string(&e.FormsFormat, e.FormsFormatLength);
    }
    return s;
}

std::string Out(Utf8MarcRecordClass& record) {
    try {
        return record.MarcRecordOut() + " | " + record.MarcRecordOutErrorText();
    } catch (const RaisedError& e) {
        return std::string("raised ") + e.what();
    }
}

// What a reader sees first, before any slot is read: the output, each
// field's text and the second subfield's forms (its slots then filled).
std::string FirstReads(Utf8MarcRecordClass& record) {
    std::string s = Out(record);
    for (bool b = record.FldMoveFirst(true); b; b = record.FldMoveNext(true)) {
        s += "\n" + record.FldTag() + " " + record.FldText();
        if (record.SfdMoveFirst() && record.SfdMoveNext()) s += " | " + record.SfdNorm() + " | " + record.SfdNormNaco();
    }
    return s;
}

// Edits through the cursor on every field, then the output.
std::string Edited(Utf8MarcRecordClass& record) {
    int n = 0;
    for (bool b = record.FldMoveFirst(true); b; b = record.FldMoveNext(true), ++n) {
        if (record.FldIsControl()) continue;
        try {
            switch (n % 4) {
                case 0: record.SfdAdd("z", "added"); break;
                case 1:
                    if (record.SfdMoveFirst()) record.SfdChange("a", "changed");
                    break;
                case 2:
                    if (record.SfdMoveLast()) record.SfdDelete(false);
                    break;
                default: record.FldText(record.FldText() + "\x1F" "bagain"); break;
            }
        } catch (const RaisedError& e) {
            return std::string("raised ") + e.what();
        }
    }
    return Out(record);
}

struct Pair {
    Utf8MarcRecordClass pending;
    Utf8MarcRecordClass split;
    Pair() { RecordTestAccess::MutableState(split).SplitEveryLoadedFieldForTests = true; }
    void Sets(const std::string& in, const std::string& out) {
        for (Utf8MarcRecordClass* r : {&pending, &split}) {
            r->CharacterSetIn(in);
            r->CharacterSetOut(out);
        }
    }
};

// Loads a text into both (a load that raises, raising in both) and compares
// what the first reads, the tables, the edits and the tables after them give.
void ExpectTheSame(Pair& pair, const std::string& text, const std::string& where) {
    std::string raised[2];
    Utf8MarcRecordClass* objects[2] = {&pair.pending, &pair.split};
    for (int i = 0; i < 2; ++i) {
        try {
            objects[i]->MarcRecordIn(text);
        } catch (const RaisedError& e) {
            raised[i] = e.what();
        }
    }
    ASSERT_EQ(raised[0], raised[1]) << where;
    EXPECT_EQ(FirstReads(pair.pending), FirstReads(pair.split)) << where;
    EXPECT_EQ(Tables(pair.pending), Tables(pair.split)) << where;
    EXPECT_EQ(Edited(pair.pending), Edited(pair.split)) << where;
    EXPECT_EQ(Tables(pair.pending), Tables(pair.split)) << where;
}

const std::filesystem::path kTestdata = EXITDESK_SOURCE_DIR "/testdata";

TEST(APendingFieldReadsAsItsSplit, EveryRecordFileAndSetPair) {
    // One pair of objects over every record, so that each load reuses the
    // slots the last one left (pending or filled).
    Pair pair;
    for (const char* folder : {"records", "damaged"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kTestdata / folder)) {
            if (entry.path().extension() != ".mrc") continue;
            const bool bWhole = std::string(folder) == "damaged";
            const std::string name = entry.path().filename().string();
            const std::string own = name.find("utf8") != std::string::npos ? "U" : "M";
            for (const char* out : {"U", "M", "V"}) {
                pair.Sets(own, out);
                int n = 0;
                for (const std::string& text : RecordsOf(entry.path(), bWhole))
                    ExpectTheSame(pair, text, name + " #" + std::to_string(++n) + " " + own + " to " + out);
            }
        }
    }
}

// The split's own work a field must not skip: every shape below is split at
// once (its subfields trimmed, dropped, moved, formed or renamed), the plain
// 245 beside it left pending; the two objects agree on both.
TEST(APendingFieldReadsAsItsSplit, EveryShapeTheSplitChangesIsSplitAtOnce) {
    const struct {
        const char* name;
        const char* tag;
        const char* content;  // indicators and data
    } cases[] = {
        {"a blank at a text's end", "500", "  \x1F" "aNote \x1F" "5DLC"},
        {"a blank at a text's start", "500", "  \x1F" "a Note"},
        {"an empty subfield", "500", "  \x1F" "a\x1F" "bNote"},
        {"a delimiter at the end", "500", "  \x1F" "aNote\x1F"},
        {"a blank code", "500", "  \x1F" " Note"},
        {"a code the rule moves back", "100", "1 \x1F" "dDates\x1F" "aName"},
        {"a repeated code after a $t", "700", "12\x1F" "aName\x1F" "tTitle\x1F" "kForm"},
        {"nonfiling characters counted", "245", "14\x1F" "aThe title"},
        {"an 010 with blanks", "010", "  \x1F" "a   85000001 "},
        {"a code outside ASCII", "500", "  \x1F" "\xC3" "Note"},
    };
    Pair pair;
    pair.Sets("M", "M");
    for (const auto& c : cases) {
        const std::string text = record_test::Iso2709(
            "00000nam  2200000 a 4500",
            {{"001", "kept-1"}, {"008", std::string(40, ' ')}, {"245", "10\x1F" "aPlain title\x1F" "cby someone"},
             {c.tag, c.content}});
        ExpectTheSame(pair, text, c.name);
        pair.pending.MarcRecordIn(text);
        const Utf8MarcRecordState& m = RecordTestAccess::State(pair.pending);
        for (int16_t i = 0; i < m.FldCount; ++i) {
            const FieldEntry& f = m.Fields[static_cast<size_t>(i)];
            // The plain fields are pending, but for the current one (the cursor
            // fills the field it lands on); the case's field is not, unless
            // it is a second 245 (the case of nonfiling characters).
            const bool bCase = f.Tag == c.tag && f.Indicators == std::string(c.content, 2);
            EXPECT_EQ(f.SubfieldsPending(), !bCase && i != m.FldPointer) << c.name << ": field " << f.Tag;
        }
    }
}

// The subfield cursor reads the current field's slots without a test: the
// cursor fills a pending field as it lands on it, whichever move lands there,
// and a fill that fails leaves the cursor where it stood, on a field that is
// filled. A pending field the cursor has not reached stays pending.
TEST(APendingFieldReadsAsItsSplit, TheCurrentFieldIsNeverAPendingOne) {
    using namespace allocation_faults;
    Utf8MarcRecordClass r;
    const Utf8MarcRecordState& m = RecordTestAccess::State(r);
    const auto currentIsFilled = [&m] {
        return m.FldPointer < 0 || m.FldPointer >= m.FldCount ||
               !m.Fields[static_cast<size_t>(m.FldPointer)].SubfieldsPending();
    };
    const auto pending = [&m] {
        int n = 0;
        for (int16_t i = 0; i < m.FldCount; ++i) n += m.Fields[static_cast<size_t>(i)].SubfieldsPending();
        return n;
    };
    int lPendingAfterLoads = 0, lFailedFills = 0;
    for (const char* name : {"bib-utf8.mrc", "auth-utf8.mrc", "bib-marc8.mrc"}) {
        int n = 0;
        for (const std::string& text : RecordsOf(kTestdata / "records" / name, false)) {
            const std::string where = std::string(name) + " #" + std::to_string(++n);
            r.MarcRecordIn(text);
            EXPECT_TRUE(currentIsFilled()) << where << " after the load";
            lPendingAfterLoads += pending();
            // Every move that lands on a field.
            for (bool b = r.FldMoveTop(); b; b = r.FldMoveNext(true)) EXPECT_TRUE(currentIsFilled()) << where;
            r.MarcRecordIn(text);
            for (bool b = r.FldMoveBottom(); b; b = r.FldMovePrev(true)) EXPECT_TRUE(currentIsFilled()) << where;
            r.MarcRecordIn(text);
            r.FldMoveTop();
            while (r.FldFindNext("", "")) EXPECT_TRUE(currentIsFilled()) << where;
            // The let, each field with its fill failing at each allocation
            // (on a thread of its own: no field table left by another
            // object, so that the fill allocates).
            for (int16_t i = 0; i < m.FldCount; ++i) {
                std::thread([&text, &where, &lFailedFills, i] {
                    Utf8MarcRecordClass fresh;
                    const Utf8MarcRecordState& f = RecordTestAccess::State(fresh);
                    for (long k = 1;; ++k) {
                        fresh.MarcRecordIn(text);
                        const int16_t iBefore = f.FldPointer;
                        const bool bWasPending = f.Fields[static_cast<size_t>(i)].SubfieldsPending();
                        const bool bRaised = RaisesWithAllocationsFailingFrom(k, [&] { fresh.FldPointer(i); });
                        const FieldEntry& current = f.Fields[static_cast<size_t>(f.FldPointer)];
                        EXPECT_FALSE(current.SubfieldsPending()) << where << " field " << i << " allocation " << k;
                        if (!bRaised) break;
                        ++lFailedFills;
                        EXPECT_EQ(f.FldPointer, iBefore) << where << " field " << i << " allocation " << k;
                        EXPECT_EQ(f.Fields[static_cast<size_t>(i)].SubfieldsPending(), bWasPending) << where;
                    }
                }).join();
            }
        }
    }
    // The rule was put to work: loads left fields pending, and fills failed.
    EXPECT_GT(lPendingAfterLoads, 0);
    EXPECT_GT(lFailedFills, 0);
}

}  // namespace
