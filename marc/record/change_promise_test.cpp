// A refused change changes nothing. Every member that changes a record either
// completes, or raises and leaves the record as it was: its fields and
// subfields, the leader, the sets and their letters, the cursor with its found
// and edge flags. Each member runs over the sample records with an allocation
// failure at each of its allocations in turn, and with the event pump raising
// at each of its yields; a member that returns normally although an
// allocation failed must give the result of a normal run.
//
// Beside it, the shapes that used to raise half way: a long 8-bit subfield in
// a move and in a rewrite, the subfield limit of the adds, and a long MARC-8
// subfield read in UTF-8.
//
// Then the edits that keep only what they change (a subfield slot's links, a
// list's ends, one text), NewRecord, and refusals that must move nothing: a
// refused output and the leader, a pump error and the cursor, a find that
// cannot read a form.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "marc/record/allocation_faults.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/record_test_access.h"
#include "marc/text/text_forms.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace {

using namespace allocation_faults;
using record_test::D;

// Runs the call with the k-th allocation from now on failing, and every one
// after it; true when the call raised (out of memory, or the record's own
// error on the way).
template <class Call>
bool RaisesWithAllocationFailing(long k, Call&& call) {
    bool bRaisedError = false;
    const bool bOutOfMemory = RaisesWithAllocationsFailingFrom(k, [&] {
        try {
            call();
        } catch (const RaisedError&) {
            bRaisedError = true;
        }
    });
    return bOutOfMemory || bRaisedError;
}

// ---------------------------------------------------------------- the whole state of a record

// Everything a caller can see of the record: the sets, the leader, every
// slot of the field table with its links and flags, every subfield slot in
// use with its code, text, flags and links, and the cursor with its flags and
// saved searches.
std::string WholeState(const Utf8MarcRecordClass& r) {
    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    std::string out = "sets " + s.CharacterSetIn + "/" + s.CharacterSetInEffective + "/" + s.CharacterSetOut +
                      (s.RecordIsUtf8 ? " utf8" : " 8bit") + (s.OutputIsUlc ? " ulc" : "") + "\nleader " + s.Leader +
                      "\nformat " + s.MarcRecordFormat + " modified " + std::to_string(s.MarcRecordModified) +
                      " translated " + std::to_string(s.MarcRecordTranslated) + "\norder " +
                      std::to_string(s.FldsOutOfOrder) + std::to_string(s.SubfieldsOutOfOrder) +
                      std::to_string(s.SfdOrderChanged) + std::to_string(s.FldOrderChanged) + " [" +
                      s.FldsWithSfdsOutOfOrder + "]\nfields " + std::to_string(s.FldCount) + " first " +
                      std::to_string(s.FldFirst) + " last " + std::to_string(s.FldLast) + " 008 " +
                      std::to_string(s.Fld008Pointer) + "\n";
    for (int16_t f = 0; f < s.FldCount; ++f) {
        const FieldEntry& field = s.Fields[static_cast<size_t>(f)];
        out += std::to_string(f) + " " + field.Tag + " [" + field.Indicators + "] " +
               (field.IsControl ? "c" : "d") + (field.Deleted ? "x" : "-") + (field.Changed ? "*" : "-") + " <" +
               std::to_string(field.PrevField) + " >" + std::to_string(field.NextField) + " key " + field.OrderKey +
               "|" + field.OrderKeySuffix + " subfields " + std::to_string(field.FirstSubfield) + ".." +
               std::to_string(field.LastSubfield) + " top " + std::to_string(field.SubfieldTop) + "\n";
        for (int16_t i = 0; i <= field.SubfieldTop; ++i) {
            const SubfieldEntry& sfd = field.Subfields()[static_cast<size_t>(i)];
            out += "  " + std::to_string(i) + " $" + sfd.Code + (sfd.Deleted ? " x" : " -") + " <" +
                   std::to_string(sfd.PrevSubfield) + " >" + std::to_string(sfd.NextSubfield) + " " + sfd.Text + "\n";
        }
    }
    out += "cursor " + std::to_string(s.FldPointer) + "/" + std::to_string(s.SfdPointer) + " found " +
           std::to_string(s.FldWasFound) + std::to_string(s.SfdWasFound) + " edges " + std::to_string(s.FldAtTop) +
           std::to_string(s.FldAtBottom) + std::to_string(s.SfdAtTop) + std::to_string(s.SfdAtBottom) + " search [" +
           s.FldSearchTags + "|" + s.FldSearchText + "|" + s.SfdSearchCodes + "|" + s.SfdSearchText + "]\n";
    return out;
}

// ---------------------------------------------------------------- the sample records

std::vector<std::string> RecordsOf(const std::string& path, size_t most) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> records;
    for (size_t at = 0; at < file.size() && records.size() < most;) {
        const size_t end = file.find('\x1D', at);
        if (end == std::string::npos) break;
        records.push_back(file.substr(at, end + 1 - at));
        at = end + 1;
    }
    return records;
}

struct Sample {
    std::string name;
    std::string set;  // the set it is written in
    std::string text;
};

const std::vector<Sample>& Samples() {
    static const std::vector<Sample> samples = [] {
        std::vector<Sample> all;
        const struct {
            const char* file;
            const char* set;
        } files[] = {{"bib-marc8.mrc", "M"}, {"bib-utf8.mrc", "U"}, {"auth-marc8.mrc", "M"}, {"auth-utf8.mrc", "U"},
                     {"microlif.mrc", "M"}};
        for (const auto& f : files) {
            size_t n = 0;
            for (const std::string& text : RecordsOf(EXITDESK_SOURCE_DIR "/testdata/records/" + std::string(f.file), 3))
                all.push_back({std::string(f.file) + " #" + std::to_string(++n), f.set, text});
        }
        return all;
    }();
    return samples;
}

// A record loaded from a sample into a set, with the cursor on the second
// subfield of its first data field of two subfields or more.
void Prepare(Utf8MarcRecordClass& r, const Sample& sample, const std::string& set) {
    r.CharacterSetIn(sample.set);
    r.CharacterSetOut(set);
    r.MarcRecordIn(sample.text);
    for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true)) {
        if (r.FldIsControl()) continue;
        if (r.SfdMoveFirst() && r.SfdMoveNext()) return;
    }
}

// ---------------------------------------------------------------- the members

struct Member {
    std::string name;
    std::string set;  // the set the record is held in before the call
    std::function<void(Utf8MarcRecordClass&)> call;
    // Made ready after the load, where the member needs more than the sample.
    std::function<void(Utf8MarcRecordClass&)> setup = nullptr;
};

std::vector<Member> Members() {
    std::vector<Member> members;
    for (const char* from : {"M", "O", "V", "U"})
        for (const char* to : {"M", "O", "V", "U"})
            if (std::string(from) != to)
                members.push_back({std::string("move ") + from + " to " + to, from,
                                   [to = std::string(to)](Utf8MarcRecordClass& r) { r.CharacterSetOut(to); },
                                   // Searches saved with texts, which a move must give back too.
                                   [](Utf8MarcRecordClass& r) {
                                       r.FldFindFirst("245", "");
                                       r.SfdFindFirst("a", "no such text");
                                       r.FldFindFirst("6XX", "no such heading");
                                   }});
    for (const char* set : {"U", "M"}) {
        const std::string s = set;
        members.push_back({"FldAdd", s, [](Utf8MarcRecordClass& r) {
                               r.FldAdd("650", " 0", D("$aCats$xHistory$vJuvenile literature."), false);
                           }});
        members.push_back({"FldChange", s, [](Utf8MarcRecordClass& r) {
                               r.FldChange("500", "  ", D("$aA note that moves the field$5DLC"));
                           }});
        members.push_back({"FldText let", s, [](Utf8MarcRecordClass& r) { r.FldText(D("$aNew text$bsecond")); }});
        members.push_back({"FldText let of the text it has", s, [](Utf8MarcRecordClass& r) { r.FldText(r.FldText()); }});
        members.push_back({"FldText let \"\"", s, [](Utf8MarcRecordClass& r) { r.FldText(""); }});
        // New indicators rewrite the field in place, its tag and keys kept.
        members.push_back({"FldInd let", s, [](Utf8MarcRecordClass& r) { r.FldInd("47"); }});
        members.push_back({"FldDelete", s, [](Utf8MarcRecordClass& r) { r.FldDelete(); }});
        members.push_back({"SfdAdd", s, [](Utf8MarcRecordClass& r) { r.SfdAdd("x", "Added subdivision"); }});
        members.push_back({"SfdInsertAfter", s, [](Utf8MarcRecordClass& r) { r.SfdInsertAfter("a", "Inserted"); }});
        members.push_back({"SfdChange", s, [](Utf8MarcRecordClass& r) { r.SfdChange("b", "other"); }});
        members.push_back({"SfdText let", s, [](Utf8MarcRecordClass& r) { r.SfdText("Changed text"); }});
        members.push_back({"SfdDelete", s, [](Utf8MarcRecordClass& r) { r.SfdDelete(true); }});
        members.push_back({"SfdShiftLeft", s, [](Utf8MarcRecordClass& r) { r.SfdShiftLeft(); }});
        members.push_back({"FldShiftDown", s, [](Utf8MarcRecordClass& r) { r.FldShiftDown(); }});
        members.push_back({"FldChangedClearAll", s, [](Utf8MarcRecordClass& r) { r.FldChangedClearAll(); },
                           [](Utf8MarcRecordClass& r) {
                               for (bool b = r.FldMoveFirst(true); b; b = r.FldMoveNext(true)) r.FldChanged(true);
                               r.FldMoveFirst(true);
                           }});
        // An add whose OCLC number another 035 holds searches the 035s (the
        // saved search changes) and deletes the other; one whose subfields
        // are out of order is noted in the list of such fields.
        members.push_back({"FldAdd of an OCLC number held", s,
                           [](Utf8MarcRecordClass& r) { r.FldAdd("035", "  ", D("$a(OCoLC)12345"), false); },
                           [](Utf8MarcRecordClass& r) {
                               RecordTestAccess::MutableState(r).RemoveDuplicateOclcNumbers = true;
                               r.FldAdd("035", "  ", D("$a(OCoLC)12345"), false);
                               r.FldFindFirst("245", "");
                               r.SfdFindFirst("a", "");
                           }});
        members.push_back({"FldAdd out of order", s,
                           [](Utf8MarcRecordClass& r) { r.FldAdd("650", " 0", D("$2lcsh$aCats"), false); },
                           [](Utf8MarcRecordClass& r) { r.SetDefaultFldOrderBib(); }});
    }
    return members;
}

struct Raised {};

// Counts the faults injected, per family.
struct Tally {
    long allocationFaults = 0;
    long yieldFaults = 0;
};

// What a test compares of a record before and after a call.
using StateOf = std::string (*)(const Utf8MarcRecordClass&);

// The member over every sample, failing each allocation in turn and raising at
// each yield in turn; returns the failures to hold the promise.
void Drive(const Member& member, Tally& tally, StateOf stateOf = WholeState) {
    for (const Sample& sample : Samples()) {
        SCOPED_TRACE(member.name + " on " + sample.name);
        // A normal run: its result, and how many allocations and yields it makes.
        std::string sNormal;
        long lAllocations = 0;
        long lYields = 0;
        {
            Utf8MarcRecordClass r;
            Prepare(r, sample, member.set);
            if (member.setup) member.setup(r);
            const platform::ScopedEventPump pump([&] { ++lYields; });
            const long lStart = tAllocations;
            member.call(r);
            lAllocations = tAllocations - lStart;
            sNormal = stateOf(r);
        }
        for (long k = 1; k <= lAllocations; ++k) {
            Utf8MarcRecordClass r;
            Prepare(r, sample, member.set);
            if (member.setup) member.setup(r);
            const std::string sBefore = stateOf(r);
            tFailedAllocations = 0;
            const bool bRaised = RaisesWithAllocationFailing(k, [&] { member.call(r); });
            ++tally.allocationFaults;
            const std::string sAfter = stateOf(r);
            if (bRaised) {
                ASSERT_EQ(sAfter, sBefore) << "allocation " << k << " of " << lAllocations << " failed";
            } else {
                ASSERT_EQ(sAfter, sNormal) << "allocation " << k << " of " << lAllocations
                                           << " failed and the call returned normally";
            }
        }
        for (long k = 1; k <= lYields; ++k) {
            Utf8MarcRecordClass r;
            Prepare(r, sample, member.set);
            if (member.setup) member.setup(r);
            const std::string sBefore = stateOf(r);
            long lYield = 0;
            bool bRaised = false;
            {
                const platform::ScopedEventPump pump([&] {
                    if (++lYield == k) throw Raised{};
                });
                try {
                    member.call(r);
                } catch (const Raised&) {
                    bRaised = true;
                }
            }
            ++tally.yieldFaults;
            EXPECT_TRUE(bRaised) << "yield " << k;
            ASSERT_EQ(stateOf(r), sBefore) << "yield " << k << " of " << lYields << " raised";
        }
    }
}

TEST(ARefusedChangeChangesNothing, EveryChangingMemberUnderEachAllocationFailureAndEachYieldError) {
    Tally tally;
    for (const Member& member : Members()) {
        Drive(member, tally);
        if (HasFatalFailure()) return;
    }
    std::printf("[ promise ] %ld allocation faults, %ld event pump errors injected\n", tally.allocationFaults,
                tally.yieldFaults);
}

// A load over a record held: a load that fails leaves no half-loaded record
// but an empty one, with the sets as they were before the call (the load's
// own rule), and never returns normally with a record unlike a normal load's.
TEST(ARefusedChangeChangesNothing, ALoadOverARecordHeldEndsEmptyOrWhole) {
    long lFaults = 0;
    for (const Sample& held : Samples()) {
        for (const Sample& sample : Samples()) {
            if (&held == &sample) continue;
            SCOPED_TRACE(sample.name + " over " + held.name);
            std::string sNormal;
            long lAllocations = 0;
            {
                Utf8MarcRecordClass r;
                Prepare(r, held, "U");
                const long lStart = tAllocations;
                r.MarcRecordIn(sample.text);
                lAllocations = tAllocations - lStart;
                sNormal = WholeState(r);
            }
            for (long k = 1; k <= lAllocations; ++k) {
                Utf8MarcRecordClass r;
                Prepare(r, held, "U");
                const std::string sSets = r.CharacterSetIn() + "/" + r.CharacterSetOut();
                tFailFrom = tAllocations + k;
                bool bRaised = false;
                try {
                    r.MarcRecordIn(sample.text);
                } catch (const std::bad_alloc&) {
                    bRaised = true;
                }
                tAllocationsFail = false;
                tFailFrom = -1;
                ++lFaults;
                if (!bRaised) {
                    ASSERT_EQ(WholeState(r), sNormal) << "allocation " << k;
                    continue;
                }
                EXPECT_EQ(RecordTestAccess::State(r).FldCount, 0) << "allocation " << k;
                EXPECT_EQ(r.CharacterSetIn() + "/" + r.CharacterSetOut(), sSets) << "allocation " << k;
            }
        }
    }
    std::printf("[ promise ] %ld allocation faults injected into loads\n", lFaults);
}

// ---------------------------------------------------------------- long 8-bit subfields

// The fields of a record in UTF-8 that a move into an 8-bit set writes with
// more than 32,767 octets in one subfield.
TEST(ALongEightBitSubfieldIsHeldWhole, AMoveFromUtf8AndBackGivesEveryFieldBack) {
    // 4,029 Armenian letters, MARC-8 references of 8 octets each, in words of seven.
    std::string sArmenian;
    for (int i = 0; i < 4029; ++i) {
        if (i > 0 && i % 7 == 0) sArmenian += ' ';
        const char32_t cp = 0x0531 + static_cast<char32_t>(i % 38);
        sArmenian += static_cast<char>(0xC0 | (cp >> 6));
        sArmenian += static_cast<char>(0x80 | (cp & 0x3F));
    }
    // 4,096 sharp s, a reference of 8 octets each in "V" (4,095 fit).
    std::string sSharp;
    for (int i = 0; i < 4096; ++i) sSharp += "\xC3\x9F";
    struct Case {
        const char* set;
        std::string text;
    } cases[] = {{"M", sArmenian}, {"V", sArmenian}, {"V", sSharp}, {"M", sSharp}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("through ") + c.set);
        Utf8MarcRecordClass r;
        r.CharacterSetOut("U");
        r.NewRecord("a", "m");
        r.FldAdd("245", "10", D("$aTitle."), false);
        r.FldAdd("505", "0 ", D("$a") + c.text, false);
        r.FldAdd("520", "  ", D("$aSummary caf\xC3\xA9"), false);
        r.CharacterSetOut(c.set);
        EXPECT_EQ(r.CharacterSetOut(), c.set);
        r.CharacterSetOut("U");
        ASSERT_TRUE(r.FldFindFirst("505", ""));
        EXPECT_EQ(r.FldText(), D("$a") + c.text);
        ASSERT_TRUE(r.FldFindFirst("520", ""));
        EXPECT_EQ(r.FldText(), D("$aSummary cafe\xCC\x81"));
    }
}

// A MARC-8 record whose 500 holds a 40,000-octet $a: every rewrite of the
// field keeps it.
TEST(ALongEightBitSubfieldIsHeldWhole, ARewriteOfItsFieldKeepsIt) {
    const std::string sLong = D("$a") + std::string(40000, 'w');
    const std::string sText = sLong + D("$bshort");
    const std::string sLeader = "00000nam  2200000 a 4500";
    const std::string sRecord =
        record_test::WrittenPastFiveDigits(sLeader, {{"001", "long"}, {"245", D("10$aTitle.")}, {"500", D("  ") + sText}});
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> rewrites = {
        {"SfdChange", [](Utf8MarcRecordClass& r) {
             ASSERT_TRUE(r.SfdFindFirst("b", ""));
             r.SfdChange("b", "other");
         }},
        {"FldText let of its text", [](Utf8MarcRecordClass& r) { r.FldText(r.FldText()); }},
        {"FldChange", [](Utf8MarcRecordClass& r) { r.FldChange("", "1 ", r.FldText()); }},
    };
    for (const auto& [name, rewrite] : rewrites) {
        SCOPED_TRACE(name);
        Utf8MarcRecordClass r;
        r.CharacterSetIn("M");
        r.CharacterSetOut("M");
        r.MarcRecordIn(sRecord);
        ASSERT_TRUE(r.FldFindFirst("500", ""));
        ASSERT_EQ(r.FldText(), sText);
        rewrite(r);
        ASSERT_TRUE(r.FldFindFirst("500", ""));
        EXPECT_EQ(r.FldText().substr(0, sLong.size()), sLong);
        EXPECT_NE(r.FldText().find(D("$b")), std::string::npos);
    }
    // A let of a text that long takes it whole.
    Utf8MarcRecordClass r;
    r.CharacterSetOut("M");
    r.FldAdd("500", "  ", D("$ashort"), false);
    r.FldText(D("$a") + std::string(33000, 'w'));
    EXPECT_EQ(r.FldText(), D("$a") + std::string(33000, 'w'));
    // Only a read of its forms raises, and every read does.
    ASSERT_TRUE(r.SfdMoveFirst());
    for (int i = 0; i < 2; ++i) {
        try {
            r.SfdNorm();
            ADD_FAILURE() << "the 8-bit forms of 33,000 octets were made";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
        }
    }
}

// A MARC-8 record's long subfield loaded into UTF-8 has the forms of its
// UTF-8 twin.
TEST(ALongEightBitSubfieldIsHeldWhole, InUtf8ItHasTheFormsOfItsUtf8Twin) {
    std::string sWords;
    while (sWords.size() < 33000) sWords += "word ";
    sWords += "end";
    const std::vector<record_test::TaggedField> fields = {{"001", "long"}, {"500", D("  $a") + sWords}};
    const auto formsOf = [&](const char* in, const char* leader) {
        Utf8MarcRecordClass r;
        r.CharacterSetIn(in);
        r.CharacterSetOut("U");
        r.MarcRecordIn(record_test::WrittenPastFiveDigits(leader, fields));
        EXPECT_TRUE(r.FldFindFirst("500", "") && r.SfdMoveFirst());
        std::vector<std::string> forms = {r.SfdNorm(), r.SfdNormNaco(), r.FldSortingForm(false),
                                          r.FldTextFormatted(13, false, 10, "", "").substr(0, 100)};
        std::string sMessages;
        forms.push_back(std::to_string(r.TestRecordForEmptySubfields(sMessages)) + sMessages);
        return forms;
    };
    const std::vector<std::string> utf8 = formsOf("U", "00000nam a2200000 a 4500");
    EXPECT_EQ(utf8[0].substr(0, 10), "WORD WORD ");
    EXPECT_EQ(formsOf("M", "00000nam  2200000 a 4500"), utf8);
}

// ---------------------------------------------------------------- the subfield limit

TEST(TheSubfieldLimitHoldsOnEveryPath, AnAddToAFullFieldRaisesWithTheFieldUnchanged) {
    std::string sMost;
    for (int i = 0; i < 32767; ++i) sMost += D("$ax");
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> adds = {
        {"SfdAdd", [](Utf8MarcRecordClass& r) { r.SfdAdd("b", "y"); }},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r) { r.SfdInsertAfter("b", "y"); }},
        {"SfdInsertBefore", [](Utf8MarcRecordClass& r) { r.SfdInsertBefore("b", "y"); }},
    };
    for (const char* set : {"U", "M"}) {
        for (const auto& [name, add] : adds) {
            SCOPED_TRACE(name + " in " + set);
            Utf8MarcRecordClass r;
            r.CharacterSetOut(set);
            r.FldAdd("245", "10", D("$aTitle."), false);
            r.FldAdd("500", "  ", sMost, false);
            ASSERT_TRUE(r.FldFindFirst("500", "") && r.SfdMoveFirst());
            const std::string sBefore = WholeState(r);
            try {
                add(r);
                ADD_FAILURE() << "a field of 32,768 subfields was made";
            } catch (const RaisedError& e) {
                EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
            }
            EXPECT_EQ(WholeState(r), sBefore);
            // The record still leaves its set.
            r.CharacterSetOut(std::string(set) == "U" ? "M" : "U");
            ASSERT_TRUE(r.FldFindFirst("500", ""));
            EXPECT_EQ(r.FldText(), sMost);
        }
    }
}

// ---------------------------------------------------------------- codes read apart

// The move to UTF-8 reads a code that is not read as itself (a control octet,
// ESC, an ANSEL sign) with a stand-in in the field's text; a failure anywhere
// in the move, or in a caller's own field read, puts the codes back.
TEST(ARefusedChangeChangesNothing, AFieldWithCodesReadApartUnderEachAllocationFailure) {
    const std::string sField = D("$") + "\x14Titl\xE2" "e" + D("$") + "\x1B" "(N" + D("$") + "\xC3x";
    std::string sRecord;
    {
        Utf8MarcRecordClass r;
        r.CharacterSetOut("M");
        r.FldAdd("245", "10", sField, false);
        sRecord = r.MarcRecordOut();
    }
    const auto held = [&sRecord](Utf8MarcRecordClass& r) {
        r.CharacterSetIn("M");
        r.CharacterSetOut("M");
        r.MarcRecordIn(sRecord);
        ASSERT_TRUE(r.FldFindFirst("245", ""));
    };
    long lAllocations = 0;
    {
        Utf8MarcRecordClass r;
        held(r);
        const long lStart = tAllocations;
        r.CharacterSetOut("U");
        lAllocations = tAllocations - lStart;
    }
    ASSERT_GT(lAllocations, 0);
    for (long k = 1; k <= lAllocations; ++k) {
        Utf8MarcRecordClass r;
        held(r);
        const std::string sBefore = WholeState(r);
        std::string sIndicators = "10";
        std::string sCallers = sField;
        bool bChanged = false;
        bool bError = false;
        tFailFrom = tAllocations + k;
        try {
            r.CharacterSetOut("U");
        } catch (const std::exception&) {
            tAllocationsFail = false;
            tFailFrom = -1;
            EXPECT_EQ(WholeState(r), sBefore) << "the move raised at allocation " << k;
        }
        tAllocationsFail = false;
        tFailFrom = tAllocations + k;
        try {
            r.TranslateMarc2Utf8OneField("a", "245", sIndicators, sCallers, bChanged, bError);
        } catch (const std::exception&) {
            tAllocationsFail = false;
            EXPECT_EQ(sCallers, sField) << "the field read raised at allocation " << k;
        }
        tAllocationsFail = false;
        tFailFrom = -1;
    }
}

// A move that writes codes as stand-ins names their fields in the load's
// warning: under each allocation failure it raises with the record and the
// warning as they were, or ends as a normal run does.
TEST(ARefusedChangeChangesNothing, AMoveThatTellsItsStandInsUnderEachAllocationFailure) {
    const auto state = [](const Utf8MarcRecordClass& r) { return WholeState(r) + "warning " + r.LoadWarningText(); };
    const struct {
        const char* from;
        const char* to;
        std::string field;  // a 245 after its indicators, in the set it is loaded in
    } moves[] = {
        {"M", "U", D("$") + "\x14Titl\xE2" "e" + D("$") + "\x1B" "(N" + D("$") + "cAuthor"},
        {"U", "M", D("$") + "\xEF\xBF\xBD" "Title" + D("$") + "cAuthor"},
        {"V", "M", D("$") + "\xC2Title" + D("$") + "cAuthor"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::string(move.from) + " to " + move.to);
        const std::string sRecord = record_test::Iso2709(std::string("00000nam ") + (move.from[0] == 'U' ? "a" : " ") +
                                                             "2200000 a 4500",
                                                         {{"001", "x"}, {"245", "10" + move.field}, {"500", "  " + D("$aNote")}});
        const auto held = [&](Utf8MarcRecordClass& r) {
            r.CharacterSetIn(move.from);
            r.CharacterSetOut(move.from);
            r.MarcRecordIn(sRecord);
            ASSERT_EQ(r.LoadWarningText(), "");
        };
        std::string sNormal;
        long lAllocations = 0;
        {
            Utf8MarcRecordClass r;
            held(r);
            const long lStart = tAllocations;
            r.CharacterSetOut(move.to);
            lAllocations = tAllocations - lStart;
            sNormal = state(r);
            ASSERT_NE(r.LoadWarningText(), "");
        }
        for (long k = 1; k <= lAllocations; ++k) {
            Utf8MarcRecordClass r;
            held(r);
            const std::string sBefore = state(r);
            const bool bRaised = RaisesWithAllocationFailing(k, [&] { r.CharacterSetOut(move.to); });
            ASSERT_EQ(state(r), bRaised ? sBefore : sNormal) << "allocation " << k << " of " << lAllocations;
        }
    }
}

// ---------------------------------------------------------------- the object's own order rules

// What an object gives for the records that follow: each of the bibliographic
// and authority samples loaded in its set, written as ISO 2709 and as MARCXML,
// with the tags of its fields whose subfields stood out of order.
std::string NextOutputs(Utf8MarcRecordClass& r) {
    std::string out;
    for (const Sample& sample : Samples()) {
        r.CharacterSetIn(sample.set);
        r.CharacterSetOut("U");
        r.MarcRecordIn(sample.text);
        out += sample.name + "\n" + r.MarcRecordOut() + "\n" + r.XMLRecordOut(0) + "\n[" + r.FldsWithSfdsOutOfOrder() +
               "]\n";
    }
    return out;
}

// Runs the steps on an object with the k-th allocation from the first step on
// failing; gives the number of steps that completed (all of them: no
// allocation failed).
size_t RunFailingAt(Utf8MarcRecordClass& r, const std::vector<std::function<void(Utf8MarcRecordClass&)>>& steps,
                    long k) {
    size_t done = 0;
    tFailFrom = tAllocations + k;
    try {
        for (; done < steps.size(); ++done) steps[done](r);
    } catch (const std::bad_alloc&) {
    }
    const bool bFailed = tAllocationsFail;
    tAllocationsFail = false;
    tFailFrom = -1;
    return bFailed && done < steps.size() ? done : steps.size();
}

// An object's order rules are made whole or not at all: an allocation failure
// in the steps that make them (the first load, which completes the family's
// rules; clearing the rules, compiling patterns into them, a load that
// completes them and an add placed by them) leaves an object whose next
// records come out as those of an object that ran the steps completed before
// the failure and none of the one that failed.
TEST(AnObjectsOwnOrderRulesAreMadeWhole, UnderEachAllocationFailureTheNextRecordsComeOutAsOnAFreshObject) {
    using Steps = std::vector<std::function<void(Utf8MarcRecordClass&)>>;
    const auto load = [](const Sample& sample) {
        return [&sample](Utf8MarcRecordClass& r) {
            r.CharacterSetIn(sample.set);
            r.MarcRecordIn(sample.text);
        };
    };
    const auto named = [](const std::string& name) -> const Sample& {
        for (const Sample& sample : Samples())
            if (sample.name == name) return sample;
        throw std::runtime_error("no sample " + name);
    };
    // UTF-8 records: the first load makes the order rules, and no table of
    // the MARC-8 reading.
    const Sample& bib = named("bib-utf8.mrc #1");
    const Sample& auth = named("auth-utf8.mrc #1");
    const struct {
        const char* name;
        Steps steps;
    } cases[] = {
        {"first load of a bibliographic record", {load(bib)}},
        {"first load of an authority record", {load(auth)}},
        {"own rules: clear, patterns, a load, an add",
         {[](Utf8MarcRecordClass& r) { r.ClearSfdOrder("B"); },
          [](Utf8MarcRecordClass& r) { r.SetSfdOrder("B", "245", "6a{#bc}hn"); },
          [](Utf8MarcRecordClass& r) { r.SetSfdOrder("B", "991", "{^tb}a"); },
          [](Utf8MarcRecordClass& r) { r.SetSfdOrder("B", "650", "a{#vxyz}"); }, load(bib),
          [](Utf8MarcRecordClass& r) {
              if (r.FldFindFirst("245", "")) r.SfdAdd("b", "added");
          }}},
        {"own rules cleared after a load",
         {load(bib), [](Utf8MarcRecordClass& r) { r.ClearSfdOrder("B"); },
          [](Utf8MarcRecordClass& r) {
              if (r.FldFindFirst("245", "")) r.SfdAdd("b", "added");
          }}},
    };
    long lFaults = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        long lAllocations = 0;
        {
            Utf8MarcRecordClass r;
            const long lStart = tAllocations;
            for (const auto& step : c.steps) step(r);
            lAllocations = tAllocations - lStart;
        }
        ASSERT_GT(lAllocations, 0);
        // The outputs after the first n steps run normally.
        std::vector<std::string> sAfter(c.steps.size() + 1);
        const auto after = [&](size_t n) -> const std::string& {
            if (sAfter[n].empty()) {
                Utf8MarcRecordClass fresh;
                for (size_t i = 0; i < n; ++i) c.steps[i](fresh);
                sAfter[n] = NextOutputs(fresh);
            }
            return sAfter[n];
        };
        for (long k = 1; k <= lAllocations; ++k) {
            Utf8MarcRecordClass r;
            const size_t done = RunFailingAt(r, c.steps, k);
            ++lFaults;
            const std::string sNext = NextOutputs(r);
            // The refused step left nothing of its effect on the rules (a
            // refused load puts back the rules it installed).
            ASSERT_EQ(sNext, after(done)) << "allocation " << k << " of " << lAllocations << ", in step " << done + 1;
        }
    }
    std::printf("[ promise ] %ld allocation faults injected into the making of order rules\n", lFaults);
}

// ---------------------------------------------------------------- the object after a refused call

// A refused call leaves the whole object as sound as before, not only the
// record: the tables it builds for itself on first use (the subfield slots,
// the rule look-ups, the MARC-8 mark classes, the single-octet translation
// tables, the order rules) are either whole or not built. After each refused
// call the same next calls run on the object and on one that never failed,
// brought the same way to the same point, and must show the same.

// What the next calls show.
std::string Shown(Utf8MarcRecordClass& r) {
    return r.MarcRecordOut() + "\n" + r.XMLRecordOut(0) + "\n[" + r.FldsWithSfdsOutOfOrder() + "]\n";
}

// Where two outputs part: the octets around the first difference, from each.
std::string FirstDifference(const std::string& sShown, const std::string& sExpected) {
    size_t at = 0;
    while (at < sShown.size() && at < sExpected.size() && sShown[at] == sExpected[at]) ++at;
    const size_t start = at < 80 ? 0 : at - 80;
    return "at octet " + std::to_string(at) + "\n  " + sShown.substr(start, 160) +
           "\nwhere an object that never failed shows\n  " + sExpected.substr(start, 160);
}

struct LifeCase {
    std::string name;
    std::function<void(Utf8MarcRecordClass&)> before;  // brings the object to the call
    std::function<void(Utf8MarcRecordClass&)> call;    // the call that fails
    std::function<std::string(Utf8MarcRecordClass&)> next;
    // What an object that never failed runs where the call raised: nothing,
    // as a refused call changes nothing; a load refused by its own tests,
    // which empties the record, where the call is a load.
    std::function<void(Utf8MarcRecordClass&)> refused = nullptr;
};

// Fails each allocation of the call in turn (every `step`-th, starting at the
// first); returns how many faults it injected.
long DriveLife(const LifeCase& c, long step = 1) {
    SCOPED_TRACE(c.name);
    long lAllocations = 0;
    {
        Utf8MarcRecordClass r;
        c.before(r);
        const long lStart = tAllocations;
        c.call(r);
        lAllocations = tAllocations - lStart;
    }
    long lFaults = 0;
    for (long k = 1; k <= lAllocations; k += step) {
        Utf8MarcRecordClass r;
        c.before(r);
        const bool bRaised = RaisesWithAllocationFailing(k, [&] { c.call(r); });
        ++lFaults;
        const std::string sShown = c.next(r);
        Utf8MarcRecordClass fresh;
        c.before(fresh);
        if (!bRaised) c.call(fresh);
        else if (c.refused) c.refused(fresh);
        const std::string sFresh = c.next(fresh);
        if (sShown != sFresh) {
            ADD_FAILURE() << "after allocation " << k << " of " << lAllocations << " failed"
                          << (bRaised ? "" : " (the call returned normally)") << ", the next calls show "
                          << FirstDifference(sShown, sFresh);
            break;
        }
    }
    return lFaults;
}

const Sample& SampleNamed(const std::string& name) {
    for (const Sample& sample : Samples())
        if (sample.name == name) return sample;
    throw std::runtime_error("no sample " + name);
}

// A bibliographic record in UTF-8 whose letters every set holds in its own
// way: marks on letters, the sharp s and the euro sign (which "V" lacks),
// superscripts, Greek, and a 500 of six subfields (a full first allocation of
// subfield slots).
const std::string& LettersRecord() {
    static const std::string text = [] {
        Utf8MarcRecordClass r;
        r.CharacterSetOut("U");
        r.FldAdd("001", "", "letters", false);
        r.FldAdd("100", "1 ", D("$aM\xC3\xBCller, Hans,$d1900-"), false);
        r.FldAdd("245", "10", D("$aBoh\xC3\xAA" "me /$cPrice 10\xE2\x82\xAC, Stra\xC3\x9F" "e."), false);
        r.FldAdd("500", "  ", D("$aH\xE2\x82\x82O$b\xCE\xB1 and \xCE\xB2$cx\xC2\xB2$d\xC2\xA9 1999$e\xC2\xBF" "Qu\xC3\xA9?$fend"),
                 false);
        r.FldAdd("650", " 0", D("$aCaf\xC3\xA9s$zFrance$vGuides."), false);
        r.ChangeLeaderValue(6, "a");
        r.ChangeLeaderValue(7, "m");
        r.ChangeLeaderValue(9, "a");
        return r.MarcRecordOut();
    }();
    return text;
}

void LoadInto(Utf8MarcRecordClass& r, const std::string& setIn, const std::string& setOut, const std::string& text) {
    r.CharacterSetIn(setIn);
    r.CharacterSetOut(setOut);
    r.MarcRecordIn(text);
}

// The next calls after a load: the record again, an add that places a
// subfield by the rules, an added field, and the record held in MARC-8 and
// in UTF-8 again.
std::string LoadAndEdit(Utf8MarcRecordClass& r, const Sample& sample) {
    r.CharacterSetIn(sample.set);
    r.CharacterSetOut("U");
    r.MarcRecordIn(sample.text);
    std::string shown = Shown(r);
    if (r.FldMoveFirst(true)) {
        while (r.FldIsControl() && r.FldMoveNext(true)) {
        }
        r.SfdAdd("6", "880-01");
        r.SfdAdd("a", "added");
    }
    r.FldAdd("650", " 0", D("$vJuvenile literature.$aCats$xHistory"), false);
    shown += Shown(r);
    r.CharacterSetOut("M");
    shown += r.MarcRecordOut();
    r.CharacterSetOut("U");
    return shown + Shown(r);
}

TEST(ARefusedCallLeavesTheObjectSound, AFirstLoad) {
    long lFaults = 0;
    for (const char* name : {"bib-marc8.mrc #1", "auth-marc8.mrc #1", "bib-utf8.mrc #2"}) {
        const Sample& sample = SampleNamed(name);
        lFaults += DriveLife({std::string("a first load of ") + name,
                              [&](Utf8MarcRecordClass& r) {
                                  r.CharacterSetIn(sample.set);
                                  r.CharacterSetOut("U");
                              },
                              [&](Utf8MarcRecordClass& r) { r.MarcRecordIn(sample.text); },
                              [&](Utf8MarcRecordClass& r) { return LoadAndEdit(r, sample); }});
    }
    std::printf("[ promise ] %ld allocation faults injected into first loads\n", lFaults);
}

TEST(ARefusedCallLeavesTheObjectSound, ALoadOfAnotherKind) {
    long lFaults = 0;
    const struct {
        const char* held;
        const char* loaded;
    } cases[] = {{"auth-marc8.mrc #1", "bib-marc8.mrc #1"}, {"bib-utf8.mrc #1", "auth-utf8.mrc #1"}};
    for (const auto& c : cases) {
        const Sample& held = SampleNamed(c.held);
        const Sample& sample = SampleNamed(c.loaded);
        lFaults += DriveLife({std::string("a load of ") + c.loaded + " after " + c.held,
                              [&](Utf8MarcRecordClass& r) { LoadInto(r, held.set, "U", held.text); },
                              [&](Utf8MarcRecordClass& r) { LoadInto(r, sample.set, "U", sample.text); },
                              [&](Utf8MarcRecordClass& r) { return LoadAndEdit(r, sample); }});
    }
    std::printf("[ promise ] %ld allocation faults injected into loads of another kind\n", lFaults);
}

TEST(ARefusedCallLeavesTheObjectSound, AMoveBetweenEachPairOfSets) {
    long lFaults = 0;
    for (const char* from : {"M", "O", "V", "U"})
        for (const char* to : {"M", "O", "V", "U"}) {
            if (std::string(from) == to) continue;
            lFaults += DriveLife({std::string("a move from ") + from + " to " + to,
                                  [from](Utf8MarcRecordClass& r) { LoadInto(r, "U", from, LettersRecord()); },
                                  [to](Utf8MarcRecordClass& r) { r.CharacterSetOut(to); },
                                  [from, to](Utf8MarcRecordClass& r) {
                                      r.CharacterSetOut(to);
                                      std::string shown = Shown(r);
                                      r.CharacterSetOut(from);
                                      shown += Shown(r);
                                      // A record read anew into the set.
                                      LoadInto(r, "M", to, SampleNamed("bib-marc8.mrc #1").text);
                                      return shown + Shown(r);
                                  }});
            }
    std::printf("[ promise ] %ld allocation faults injected into moves\n", lFaults);
}

TEST(ARefusedCallLeavesTheObjectSound, AnAddToAFullSlotTable) {
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> adds = {
        {"SfdAdd", [](Utf8MarcRecordClass& r) { r.SfdAdd("g", "seventh"); }},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r) { r.SfdInsertAfter("g", "seventh"); }},
        {"SfdInsertBefore", [](Utf8MarcRecordClass& r) { r.SfdInsertBefore("g", "seventh"); }},
    };
    long lFaults = 0;
    for (const char* set : {"U", "M"})
        for (const auto& [name, add] : adds) {
            lFaults += DriveLife({name + " to the 500 of six subfields in " + set,
                                  [set](Utf8MarcRecordClass& r) {
                                      LoadInto(r, "U", set, LettersRecord());
                                      ASSERT_TRUE(r.FldFindFirst("500", "") && r.SfdMoveFirst() && r.SfdMoveNext());
                                  },
                                  add,
                                  [](Utf8MarcRecordClass& r) {
                                      r.SfdAdd("h", "eighth");
                                      r.SfdInsertAfter("i", "ninth");
                                      r.SfdInsertBefore("j", "tenth");
                                      for (int i = 0; i < 6; ++i) r.SfdAdd("k", "more " + std::to_string(i));
                                      return Shown(r);
                                  }});
            }
    std::printf("[ promise ] %ld allocation faults injected into adds to full slot tables\n", lFaults);
}

// An add or an insertion whose subfield the rule moves two places, so that
// the shift into place shifts again inside itself (and the change's journal
// grows there): refused at any allocation, it leaves the shifts as they are
// on a fresh object, where a shift that breaks the rule is undone.
TEST(ARefusedCallLeavesTheObjectSound, AnAddOrInsertionShiftedIntoPlace) {
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> adds = {
        {"SfdAdd", [](Utf8MarcRecordClass& r) { r.SfdAdd("a", "Other title"); }},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r) { r.SfdInsertAfter("a", "Other title"); }},
        {"SfdInsertBefore", [](Utf8MarcRecordClass& r) { r.SfdInsertBefore("6", "880-01"); }},
    };
    long lFaults = 0;
    for (const char* set : {"U", "M"})
        for (const auto& [name, add] : adds) {
            lFaults += DriveLife({name + " shifted two places in " + set,
                                  [set](Utf8MarcRecordClass& r) {
                                      LoadInto(r, "U", set, SampleNamed("bib-utf8.mrc #1").text);
                                      r.FldAdd("245", "10", D("$aTitle :$bSubtitle /$cAuthor."), false);
                                      ASSERT_TRUE(r.SfdFindFirst("c", ""));
                                  },
                                  add,
                                  [](Utf8MarcRecordClass& r) {
                                      std::string shown;
                                      const auto shift = [&](const char* code, bool bRight) {
                                          if (!r.SfdFindFirst(code, "")) return;
                                          if (bRight) r.SfdShiftRight();
                                          else r.SfdShiftLeft();
                                          shown += r.FldText() + "\n";
                                      };
                                      shift("a", true);
                                      shift("b", false);
                                      shift("c", true);
                                      shift("a", true);
                                      return shown + Shown(r);
                                  }});
        }
    std::printf("[ promise ] %ld allocation faults injected into adds shifted into place\n", lFaults);
}

// The add completes the emptied table on its first look-up; the load
// installs the family's rules anew.
TEST(ARefusedCallLeavesTheObjectSound, AnAddOrALoadAfterClearSfdOrder) {
    long lFaults = 0;
    const Sample& sample = SampleNamed("bib-marc8.mrc #1");
    const auto addThenLoad = [&sample](Utf8MarcRecordClass& r) {
        r.SfdAdd("b", "another");
        r.FldAdd("100", "1 ", D("$dd$aa$cc"), false);
        std::string shown = Shown(r);
        return shown + LoadAndEdit(r, sample);
    };
    const auto load = [&sample](Utf8MarcRecordClass& r) { return LoadAndEdit(r, sample); };
    const struct {
        std::string name;
        std::function<void(Utf8MarcRecordClass&)> call;
        std::function<std::string(Utf8MarcRecordClass&)> next;
        std::function<void(Utf8MarcRecordClass&)> refused;
    } calls[] = {
        {"an add", [](Utf8MarcRecordClass& r) { r.SfdAdd("c", "added"); }, addThenLoad, nullptr},
        {"a load", [&sample](Utf8MarcRecordClass& r) { r.MarcRecordIn(sample.text); }, load,
         [](Utf8MarcRecordClass& r) { r.MarcRecordIn(""); }},
    };
    for (const char* family : {"B", "A"})
        for (const auto& c : calls)
            lFaults += DriveLife({c.name + " after ClearSfdOrder of " + family,
                                  [&, family](Utf8MarcRecordClass& r) {
                                      LoadInto(r, sample.set, "U", sample.text);
                                      ASSERT_TRUE(r.FldFindFirst("245", "") && r.SfdMoveFirst());
                                      r.ClearSfdOrder(family);
                                  },
                                  c.call, c.next, c.refused});
    std::printf("[ promise ] %ld allocation faults injected into calls after ClearSfdOrder\n", lFaults);
}

TEST(ARefusedCallLeavesTheObjectSound, NewRecord) {
    platform::ManualClock clock(rt::DateTime::FromParts(2026, 12, 13, 10, 0, 0));
    long lFaults = 0;
    for (const char* name : {"bib-utf8.mrc #1", "auth-marc8.mrc #1"}) {
        const Sample& sample = SampleNamed(name);
        lFaults += DriveLife({std::string("NewRecord over ") + name,
                              [&](Utf8MarcRecordClass& r) { LoadInto(r, sample.set, "U", sample.text); },
                              [](Utf8MarcRecordClass& r) { r.NewRecord("a", "m"); },
                              [](Utf8MarcRecordClass& r) {
                                  r.FldAdd("245", "10", D("$aTitle /$cBy M\xC3\xBCller."), false);
                                  r.FldAdd("100", "1 ", D("$aM\xC3\xBCller, Hans."), false);
                                  return Shown(r);
                              }});
    }
    std::printf("[ promise ] %ld allocation faults injected into NewRecord\n", lFaults);
}


// ---------------------------------------------------------------- edits that keep what they change

// The whole state, with what a replaced record has besides: its loaded text,
// whether NewRecord made it, and the subfield slots of each field.
std::string RecordState(const Utf8MarcRecordClass& r) {
    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    std::string out = WholeState(r) + "in " + s.MarcRecordIn + " new " + std::to_string(s.NewRecordCreated) + "\nslots";
    for (int16_t f = 0; f < s.FldCount; ++f) out += " " + std::to_string(s.Fields[static_cast<size_t>(f)].SubfieldSlots);
    return out;
}

// The edits that keep only the slots, links, list ends or text they are
// about to change, each step put back in reverse; and those that mix such
// steps with a whole field kept or rewritten under one call.
std::vector<Member> StepKeepingMembers() {
    std::vector<Member> members;
    for (const char* set : {"U", "M"}) {
        const std::string s = set;
        members.push_back({"SfdShiftRight", s, [](Utf8MarcRecordClass& r) { r.SfdShiftRight(); }});
        members.push_back({"SfdInsertBefore", s, [](Utf8MarcRecordClass& r) { r.SfdInsertBefore("z", "Before"); }});
        // Appended, then shifted to the front by the subfield rule, step by step.
        members.push_back({"SfdAdd of a code the rule moves", s, [](Utf8MarcRecordClass& r) { r.SfdAdd("a", "First"); }});
        members.push_back({"SfdUndelete", s, [](Utf8MarcRecordClass& r) { r.SfdUndelete(); },
                           [](Utf8MarcRecordClass& r) { r.SfdDelete(false); }});
        // The deletion's step, then the rewrite of the subfield before it.
        members.push_back({"SfdDelete of a $h whose punctuation moves", s,
                           [](Utf8MarcRecordClass& r) { r.SfdDelete(true); },
                           [](Utf8MarcRecordClass& r) {
                               r.FldAdd("245", "10", D("$aSongs$h[sound recording] :$bof the sea"), false);
                               r.SfdFindFirst("h", "");
                           }});
        members.push_back({"SfdAdd to a control field", s, [](Utf8MarcRecordClass& r) { r.SfdAdd("", "ocm00000001"); },
                           [](Utf8MarcRecordClass& r) { r.FldFindFirst("001", ""); }});
        members.push_back({"Change008Value", s, [](Utf8MarcRecordClass& r) { r.Change008Value(7, "1999"); }});
        members.push_back({"Change008Value of an 008 whose text is deleted", s,
                           [](Utf8MarcRecordClass& r) { r.Change008Value(0, "991231"); },
                           [](Utf8MarcRecordClass& r) {
                               r.FldFindFirst("008", "");
                               r.SfdMoveFirst();
                               r.SfdDelete(false);
                           }});
        members.push_back({"FldTag let of the tag it has", s, [](Utf8MarcRecordClass& r) { r.FldTag(r.FldTag()); }});
        members.push_back({"FldTag let that moves the field", s, [](Utf8MarcRecordClass& r) { r.FldTag("590"); }});
    }
    return members;
}

TEST(ARefusedEditPutsBackEachStepItKept, UnderEachAllocationFailureAndEachYieldError) {
    Tally tally;
    for (const Member& member : StepKeepingMembers()) {
        Drive(member, tally, RecordState);
        if (HasFatalFailure()) return;
    }
    std::printf("[ promise ] %ld allocation faults, %ld event pump errors injected\n", tally.allocationFaults,
                tally.yieldFaults);
}

// A step of a walk over a long field (a deletion, a shift, an insertion)
// after a thousand steps: refused, it puts back its own step alone.
TEST(ARefusedEditPutsBackEachStepItKept, AStepOfAWalkOverALongField) {
    std::string sText;
    for (int i = 0; i < 2000; ++i) sText += D("$a") + std::to_string(i);
    const std::vector<std::pair<std::string, std::function<void(Utf8MarcRecordClass&)>>> steps = {
        {"SfdDelete", [](Utf8MarcRecordClass& r) { r.SfdDelete(false); }},
        {"SfdShiftRight", [](Utf8MarcRecordClass& r) { r.SfdShiftRight(); }},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r) { r.SfdInsertAfter("a", "x"); }},
    };
    Tally tally;
    for (const auto& [name, step] : steps) {
        Drive({name + " after a thousand", "U", step,
               [&sText, step = step](Utf8MarcRecordClass& r) {
                   r.FldAdd("500", "  ", sText, false);
                   ASSERT_TRUE(r.FldFindFirst("500", "") && r.SfdMoveFirst());
                   for (int i = 0; i < 1000; ++i) {
                       step(r);
                       r.SfdMoveNext();
                   }
               }},
              tally, RecordState);
        if (HasFatalFailure()) return;
    }
}

// The order rules of every family: each field-order rule, each subfield
// rule's tag and steps, the pairing flags and the marks of the installation
// still to come.
std::string OrderRulesState(const Utf8MarcRecordClass& r) {
    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    const auto fields = [](const char* family, const std::vector<FieldOrderRule>& rules, int16_t count) {
        std::string out = std::string("fields ") + family + ":";
        for (int16_t i = 1; i <= count; ++i) {
            const FieldOrderRule& rule = rules[static_cast<size_t>(i)];
            out += " " + rule.BeginTag + "-" + rule.EndTag + "/" + std::to_string(rule.Method);
        }
        return out + "\n";
    };
    const auto subfields = [](const char* family, const SubfieldOrderRules& rules, int16_t count) {
        std::string out = std::string("subfields ") + family + ":";
        for (int16_t i = 1; i <= count; ++i) {
            const SubfieldOrderRule& rule = rules[static_cast<size_t>(i)];
            out += " " + rule.Tag + "=";
            for (int16_t k = 0; k <= rule.StepTop; ++k)
                out += "{" + std::to_string(rule.Steps[static_cast<size_t>(k)].StepType) +
                       rule.Steps[static_cast<size_t>(k)].Codes + "}";
        }
        return out + "\n";
    };
    return fields("A", s.FldOrderAuth, s.FldOrderAuthCount) + fields("B", s.FldOrderBib, s.FldOrderBibCount) +
           fields("H", s.FldOrderHold, s.FldOrderHoldCount) + fields("O", s.FldOrderOther, s.FldOrderOtherCount) +
           subfields("A", s.SfdOrderAuth, s.SfdOrderAuthCount) + subfields("B", s.SfdOrderBib, s.SfdOrderBibCount) +
           subfields("H", s.SfdOrderHold, s.SfdOrderHoldCount) +
           subfields("O", s.SfdOrderOther, s.SfdOrderOtherCount) + "paired " + std::to_string(s.FldOrderPairedAuth) +
           std::to_string(s.FldOrderPairedBib) + std::to_string(s.FldOrderPairedHold) +
           std::to_string(s.FldOrderPairedOther) +
           std::to_string(s.FldOrderPairedLcBib) + " pending " + std::to_string(s.OrderSetupPending) + "/" +
           std::to_string(s.OrderFamiliesPending) + "\n";
}

std::string RecordAndOrderRulesState(const Utf8MarcRecordClass& r) { return RecordState(r) + OrderRulesState(r); }

// The default field-order setters replace a family's table whole or not at
// all: refused, they leave every table as it stood (here a caller's table of
// one rule, on an object emptied after a load, so that the setters act).
TEST(ARefusedChangeChangesNothing, TheDefaultFieldOrderSettersUnderEachAllocationFailure) {
    const auto ownRules = [](Utf8MarcRecordClass& r) {
        r.MarcRecordIn("");
        for (const char* family : {"A", "B"}) {
            r.ClearFldOrder(family);
            r.SetFldOrder(family, "100", "199", 6);
        }
    };
    Tally tally;
    for (const Member& member :
         {Member{"SetDefaultFldOrderBib", "U", [](Utf8MarcRecordClass& r) { r.SetDefaultFldOrderBib(); }, ownRules},
          Member{"SetDefaultFldOrderAuth", "U", [](Utf8MarcRecordClass& r) { r.SetDefaultFldOrderAuth(); }, ownRules}}) {
        Drive(member, tally, OrderRulesState);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.allocationFaults, 0);
    std::printf("[ promise ] %ld allocation faults injected into the default field-order setters\n",
                tally.allocationFaults);
}

// NewRecord replaces the record held by one of two fields (005 and 008);
// refused, it leaves the record it would have replaced, its loaded text and
// its leader included, and the order rules of the family it would have made
// ready.
TEST(ARefusedNewRecordKeepsTheRecordHeld, UnderEachAllocationFailureAndEachYieldError) {
    const platform::ManualClock clock(rt::DateTime::FromParts(2026, 1, 2, 3, 4, 5));
    Tally tally;
    const struct {
        const char* type;
        const char* level;
    } kinds[] = {{"a", "m"}, {"u", "m"}, {"z", ""}, {"c", "m"}};
    for (const auto& kind : kinds) {
        for (const char* set : {"U", "M"}) {
            Drive({std::string("NewRecord ") + kind.type, set,
                   [&kind](Utf8MarcRecordClass& r) { r.NewRecord(kind.type, kind.level); }},
                  tally, RecordAndOrderRulesState);
            if (HasFatalFailure()) return;
            // Over a record NewRecord made.
            Drive({std::string("NewRecord ") + kind.type + " over a new record", set,
                   [&kind](Utf8MarcRecordClass& r) { r.NewRecord(kind.type, kind.level); },
                   [](Utf8MarcRecordClass& r) {
                       r.NewRecord("a", "m");
                       r.FldAdd("245", "10", D("$aTitle."), false);
                   }},
                  tally, RecordAndOrderRulesState);
            if (HasFatalFailure()) return;
        }
    }
    std::printf("[ promise ] %ld allocation faults, %ld event pump errors injected\n", tally.allocationFaults,
                tally.yieldFaults);
}

// The first field added to a record neither loaded nor made by NewRecord
// makes its family's order rules ready where they wait; an add refused after
// that (here a yield error: the keys of the other formats yield) leaves the
// rules as they stood too.
TEST(ARefusedChangeChangesNothing, TheFirstFieldOfAnEmptiedRecordThatMadeTheRulesReady) {
    Tally tally;
    const std::string sOther = record_test::Iso2709("00000nq  a2200000n  4500", {{"001", "other"}, {"245", D("10$aTitle")}});
    for (const char* set : {"U", "M"}) {
        Drive({"FldAdd of the first field of an emptied record", set,
               [](Utf8MarcRecordClass& r) { r.FldAdd("336", "  ", D("$atext$btxt$2rdacontent"), false); },
               [&sOther](Utf8MarcRecordClass& r) {
                   r.MarcRecordIn(sOther);
                   r.MarcRecordIn("");
                   r.ClearSfdOrder("O");
               }},
              tally, RecordAndOrderRulesState);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(tally.yieldFaults, 0);
    std::printf("[ promise ] %ld allocation faults, %ld event pump errors injected\n", tally.allocationFaults,
                tally.yieldFaults);
}

// ---------------------------------------------------------------- refusals that move nothing

// A record the output refuses (a field past 9,999 octets) keeps its leader:
// an entry map other than "4500", and a leader not yet made, are written
// fixed in a record that is written, and left as they are in one that is
// refused.
TEST(ARefusedOutputLeavesTheLeader, ItsEntryMapAndItsLengthAsTheyWere) {
    const struct {
        const char* name;
        std::string leader;
        std::string written;
    } cases[] = {
        {"entry map 4512", "00000nam a2200000 a 4512", "00000nam a2200000 a 4500"},
        {"none yet", "", "00000n    2200000n  4500"},
    };
    for (const auto& c : cases) {
        for (const bool bRefused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bRefused ? ", refused" : ", written"));
            Utf8MarcRecordClass r;
            r.Leader(c.leader);
            r.FldAdd("245", "10", D("$aTitle."), false);
            if (bRefused) r.FldAdd("500", "  ", D("$a") + std::string(10000, 'x'), false);
            const std::string sRecord = r.MarcRecordOut();
            EXPECT_EQ(sRecord.empty(), bRefused);
            EXPECT_EQ(r.MarcRecordOutErrorText().empty(), !bRefused);
            EXPECT_EQ(r.Leader(), bRefused ? c.leader : c.written);
            if (!bRefused) {
                EXPECT_EQ(sRecord.substr(5, 7) + sRecord.substr(17, 7), c.written.substr(5, 7) + c.written.substr(17, 7));
            }
        }
    }
}

// A caller's octet that would end a field or the record (a subfield code, a
// leader value), or that would also open a subfield in a control field's
// text or a subfield's (an 008 or fixed-field value, a designation), is
// refused by every writer that takes it with error 5 before anything
// changes: texts, both cursors with their flags, the saved searches, the
// changed flags and MarcRecordModified stay, no family's order rules are
// made ready (a leader edit or NewRecord into a family whose rules wait), and
// the record is written as before. FldInsertSubfieldH refuses it before it
// looks for its $h, and does so too in a field that holds one. The same call with "x" changes the
// record, so each refusal is one of a call that acts.
TEST(ACallersTerminatorChangesNothing, EveryWriterRefusesItBeforeItChangesAnything) {
    using Call = std::function<void(Utf8MarcRecordClass&, char)>;
    const std::string kTerminators = "\x1D\x1E";
    const std::string kStructure = "\x1D\x1E\x1F";
    const auto leaderWith = [](Utf8MarcRecordClass& r, size_t at, char o) {
        std::string sLeader = r.Leader();
        sLeader[at] = o;
        r.Leader(sLeader);
    };
    const struct {
        std::string name;
        std::string octets;
        Call call;
        std::function<void(Utf8MarcRecordClass&)> setup = nullptr;
    } writers[] = {
        {"SfdAdd", kTerminators, [](Utf8MarcRecordClass& r, char o) { r.SfdAdd(std::string(1, o), "x"); }},
        {"SfdInsertBefore", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.SfdInsertBefore(std::string(1, o), "x"); }},
        {"SfdInsertAfter", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.SfdInsertAfter(std::string(1, o), "x"); }},
        {"SfdChange", kTerminators, [](Utf8MarcRecordClass& r, char o) { r.SfdChange(std::string(1, o), "x"); }},
        {"SfdCode let", kTerminators, [](Utf8MarcRecordClass& r, char o) { r.SfdCode(std::string(1, o)); }},
        {"SfdText let of a delimiter and a code", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.SfdText(std::string{'\x1F', o} + "x"); }},
        {"Leader let at 05", kTerminators, [&](Utf8MarcRecordClass& r, char o) { leaderWith(r, 5, o); }},
        {"Leader let at 00", kTerminators, [&](Utf8MarcRecordClass& r, char o) { leaderWith(r, 0, o); }},
        {"Leader let at 23", kTerminators, [&](Utf8MarcRecordClass& r, char o) { leaderWith(r, 23, o); }},
        {"ChangeLeaderValue at 17", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.ChangeLeaderValue(17, std::string(1, o)); }},
        {"ChangeLeaderValue at 06, a blank type", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.ChangeLeaderValue(6, std::string(1, o)); },
         [](Utf8MarcRecordClass& r) { RecordTestAccess::MutableState(r).Leader[6] = ' '; }},
        {"ChangeLeaderValue at 09", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.ChangeLeaderValue(9, std::string(1, o)); }},
        // Into another order family, whose rules wait: none made ready.
        {"ChangeLeaderValue at 06 from a blank type", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.ChangeLeaderValue(6, std::string(1, o)); },
         [](Utf8MarcRecordClass& r) { RecordTestAccess::MutableState(r).Leader[6] = ' '; }},
        {"Leader let at 06 from a blank type", kTerminators,
         [&](Utf8MarcRecordClass& r, char o) { leaderWith(r, 6, o); },
         [](Utf8MarcRecordClass& r) { RecordTestAccess::MutableState(r).Leader[6] = ' '; }},
        {"NewRecord of a type", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.NewRecord(std::string(1, o), "m"); }},
        {"NewRecord of a level", kTerminators,
         [](Utf8MarcRecordClass& r, char o) { r.NewRecord("a", std::string(1, o)); }},
        {"Change008Value", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.Change008Value(35, std::string("e") + o + "g"); }},
        // A second 008 changes the first with the text as given, a leading
        // delimiter and code included.
        {"FldAdd of a second 008", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.FldAdd("008", "", std::string(1, o) + "a850102", false); }},
        {"ChangeFixedField", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.ChangeFixedField(7, 1, std::string(1, o)); },
         [](Utf8MarcRecordClass& r) { r.FldFindFirst("008", ""); }},
        {"FldInsertSubfieldH", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.FldInsertSubfieldH(std::string("electronic") + o + "resource"); }},
        {"FldInsertSubfieldH at the top", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.FldInsertSubfieldH(std::string(1, o)); },
         [](Utf8MarcRecordClass& r) { r.SfdMoveTop(); }},
        {"FldInsertSubfieldH into a field with a $h", kStructure,
         [](Utf8MarcRecordClass& r, char o) { r.FldInsertSubfieldH(std::string(1, o)); },
         [](Utf8MarcRecordClass& r) { r.FldFindFirst("246", ""); }},
    };
    for (const std::string set : {"U", "M"}) {
        const std::string sRecord = record_test::Iso2709(set == "U" ? "00000nam a2200000 a 4500" : "00000nam  2200000 a 4500",
                                                         {{"001", "1"},
                                                          {"008", "850101s1985    nyu           000 0 eng d"},
                                                          {"245", D("10$aHamlet ;$bor a tragedy /$cShakespeare.")},
                                                          {"246", D("30$aTragedy$h[text]$bof Hamlet")},
                                                          {"650", D(" 0$aTragedies.")}});
        for (const auto& w : writers) {
            // A record loaded, the 245 found by a text and its $b by a text
            // (both searches saved), the changed flags clear.
            const auto ready = [&](Utf8MarcRecordClass& r) {
                r.CharacterSetIn(set);
                r.CharacterSetOut(set);
                r.MarcRecordIn(sRecord);
                ASSERT_EQ(r.IsMarcErrorText(), "");
                ASSERT_TRUE(r.FldFindFirst("245", "hamlet"));
                ASSERT_TRUE(r.SfdFindFirst("b", "or a"));
                if (w.setup) w.setup(r);
            };
            {
                Utf8MarcRecordClass r;
                ready(r);
                const std::string sBefore = RecordAndOrderRulesState(r);
                w.call(r, 'x');
                EXPECT_NE(RecordAndOrderRulesState(r), sBefore) << w.name << " in " << set << " with x changed nothing";
            }
            for (const char o : w.octets) {
                const std::string what = w.name + " in " + set + " with " + testsupport::Hex(std::string(1, o));
                Utf8MarcRecordClass r;
                ready(r);
                const std::string sOut = r.MarcRecordOut();
                ASSERT_NE(sOut, "") << what;
                const std::string sBefore = RecordAndOrderRulesState(r);
                try {
                    w.call(r, o);
                    ADD_FAILURE() << what << ": not refused";
                } catch (const RaisedError& e) {
                    EXPECT_EQ(e.Number(), ErrorNumber::InvalidProcedureCall) << what;
                }
                EXPECT_EQ(RecordAndOrderRulesState(r), sBefore) << what;
                EXPECT_FALSE(r.MarcRecordModified()) << what;
                EXPECT_EQ(r.MarcRecordOut(), sOut) << what;
            }
        }
    }
}

// FldInsertSubfieldH moves punctuation, searches and inserts; the Leader let
// writes its positions one by one, and the move into the set its leader/09
// names may raise after leader/06 and the format have changed. A call that
// raises on the way (an allocation, the event pump) leaves the record, its
// cursor and the saved searches as they were.
TEST(ARefusedChangeChangesNothing, FldInsertSubfieldHAndTheLeaderLetUnderEachAllocationFailureAndEachYieldError) {
    Tally tally;
    for (const std::string set : {"U", "M"}) {
        Drive({"FldInsertSubfieldH", set, [](Utf8MarcRecordClass& r) { r.FldInsertSubfieldH("electronic resource"); },
               [](Utf8MarcRecordClass& r) {
                   r.FldFindFirst("245", "");
                   r.SfdFindFirst("c", "no such text");
                   r.FldFindFirst("245", "");
               }},
              tally);
        if (HasFatalFailure()) return;
        // Another type of record, and the other encoding; and from a blank
        // type into the other formats, whose rules wait (the installation of
        // their defaults may raise, and so may the move into the other
        // encoding after it): the rules are put back too.
        const auto blankType = [](Utf8MarcRecordClass& r) { RecordTestAccess::MutableState(r).Leader[6] = ' '; };
        const struct {
            const char* name;
            char type;
            std::function<void(Utf8MarcRecordClass&)> setup;
        } leaderLets[] = {{"Leader let", 'c', nullptr}, {"Leader let into another family", 'q', blankType}};
        for (const auto& let : leaderLets) {
            Drive({let.name, set,
                   [&let](Utf8MarcRecordClass& r) {
                       std::string sLeader = r.Leader();
                       sLeader[6] = let.type;
                       sLeader[9] = sLeader[9] == 'a' ? ' ' : 'a';
                       r.Leader(sLeader);
                   },
                   let.setup},
                  tally, RecordAndOrderRulesState);
            if (HasFatalFailure()) return;
        }
        Drive({"ChangeLeaderValue at 06 into another family", set,
               [](Utf8MarcRecordClass& r) { r.ChangeLeaderValue(6, "q"); }, blankType},
              tally, RecordAndOrderRulesState);
        if (HasFatalFailure()) return;
    }
    std::printf("[ promise ] %ld allocation faults, %ld event pump errors injected into FldInsertSubfieldH and the "
                "Leader let\n",
                tally.allocationFaults, tally.yieldFaults);
}

// An error from the event pump while a move passes over deleted fields
// leaves the cursor where the move found it, never on a deleted field.
TEST(ARefusedMoveLeavesTheCursor, APumpErrorWhileItPassesDeletedFields) {
    const std::vector<std::pair<std::string, std::function<bool(Utf8MarcRecordClass&)>>> moves = {
        {"FldMoveNext", [](Utf8MarcRecordClass& r) { return r.FldMoveNext(true); }},
        {"FldMovePrev", [](Utf8MarcRecordClass& r) { return r.FldMovePrev(true); }},
        {"FldMoveFirst", [](Utf8MarcRecordClass& r) { return r.FldMoveFirst(true); }},
        {"FldMoveLast", [](Utf8MarcRecordClass& r) { return r.FldMoveLast(true); }},
    };
    for (const auto& [name, move] : moves) {
        SCOPED_TRACE(name);
        Utf8MarcRecordClass r;
        // 500, 501 (deleted), 502 current, 503 (deleted), 504; 500 and 504 deleted for the moves to an end.
        for (const char* tag : {"500", "501", "502", "503", "504"}) r.FldAdd(tag, "  ", D("$aNote ") + tag, false);
        for (const char* tag : {"500", "501", "503", "504"}) {
            ASSERT_TRUE(r.FldFindFirst(tag, ""));
            r.FldDelete();
        }
        ASSERT_TRUE(r.FldFindFirst("502", ""));
        const std::string sBefore = WholeState(r);
        bool bRaised = false;
        {
            const platform::ScopedEventPump pump([] { throw Raised{}; });
            try {
                move(r);
            } catch (const Raised&) {
                bRaised = true;
            }
        }
        EXPECT_TRUE(bRaised);
        EXPECT_FALSE(r.FldDeleted());
        EXPECT_EQ(WholeState(r), sBefore);
    }
}

// The finds, the tests and the members that walk the field list fill the
// fields a load left pending as the cursor steps onto them. A walk whose fill
// fails leaves the object as it stood: the cursor, FldWasFound, the edge flags
// and the saved searches. The state before is read on a twin made ready alike
// (reading every slot fills every field, and the call would then fill none).
TEST(ARefusedFindMovesNothing, EachWalkOverPendingFieldsUnderEachAllocationFailure) {
    using Call = std::function<void(Utf8MarcRecordClass&)>;
    const Call none = [](Utf8MarcRecordClass&) {};
    const Call on245 = [](Utf8MarcRecordClass& r) { r.FldFindFirst("245", ""); };
    const struct {
        const char* name;
        Call setup;
        Call call;
    } walks[] = {
        {"FldFindFirst", none, [](Utf8MarcRecordClass& r) { r.FldFindFirst("082", ""); }},
        {"FldFindFirst of none", none, [](Utf8MarcRecordClass& r) { r.FldFindFirst("6XX", "no such heading"); }},
        {"FldFindLast", none, [](Utf8MarcRecordClass& r) { r.FldFindLast("001", ""); }},
        {"FldFindNext", on245, [](Utf8MarcRecordClass& r) { r.FldFindNext("9XX", "no such text"); }},
        {"FldFindNext from the top", [](Utf8MarcRecordClass& r) { r.FldMoveTop(); },
         [](Utf8MarcRecordClass& r) { r.FldFindNext("082", ""); }},
        {"FldFindPrev", [](Utf8MarcRecordClass& r) { r.FldFindLast("XXX", ""); },
         [](Utf8MarcRecordClass& r) { r.FldFindPrev("001", ""); }},
        {"FldTestFirst", on245, [](Utf8MarcRecordClass& r) { r.FldTestFirst("9XX"); }},
        {"FldTestNext", on245, [](Utf8MarcRecordClass& r) { r.FldTestNext("001"); }},
        {"FldTestLast", on245, [](Utf8MarcRecordClass& r) { r.FldTestLast("001"); }},
        {"FldTestPrev", on245, [](Utf8MarcRecordClass& r) { r.FldTestPrev("9XX"); }},
        {"NationalAuthorityRecord", none,
         [](Utf8MarcRecordClass& r) {
             std::string sNumber;
             r.NationalAuthorityRecord(sNumber);
         }},
        {"FldShiftDown", none, [](Utf8MarcRecordClass& r) { r.FldShiftDown(); }},
        {"FldChangedClearAll", none, [](Utf8MarcRecordClass& r) { r.FldChangedClearAll(); }},
        {"FldAdd of an OCLC number held",
         [](Utf8MarcRecordClass& r) { RecordTestAccess::MutableState(r).RemoveDuplicateOclcNumbers = true; },
         [](Utf8MarcRecordClass& r) { r.FldAdd("035", "  ", D("$a(OCoLC)12345"), false); }},
        {"SeriesTracingPolicyDlc", none,
         [](Utf8MarcRecordClass& r) {
             int32_t lPointer = -1;
             r.SeriesTracingPolicyDlc(lPointer);
         }},
        {"RdaRecord", none, [](Utf8MarcRecordClass& r) { r.RdaRecord(); }},
        {"IsTheFullStopAtTheEndProbablyIntegral", none,
         [](Utf8MarcRecordClass& r) { r.IsTheFullStopAtTheEndProbablyIntegral("Operas and Cats."); }},
        {"MarcRecordOut", none, [](Utf8MarcRecordClass& r) { r.MarcRecordOut(); }},
        {"TextFormatted", none, [](Utf8MarcRecordClass& r) { r.TextFormatted(text_forms::kRaw, 1, "", true, 10); }},
        {"XMLRecordOut", none, [](Utf8MarcRecordClass& r) { r.XMLRecordOut(0); }},
    };
    long lRaised = 0;
    for (const auto& walk : walks) {
        for (const Sample& sample : Samples()) {
            SCOPED_TRACE(std::string(walk.name) + " on " + sample.name);
            const auto ready = [&](Utf8MarcRecordClass& r) {
                r.CharacterSetIn(sample.set);
                r.CharacterSetOut(sample.set);
                r.MarcRecordIn(sample.text);
                walk.setup(r);
            };
            for (long k = 1;; ++k) {
                // (The twin first: it takes the field table the last object
                // left, and the record's fills allocate.)
                Utf8MarcRecordClass twin;
                ready(twin);
                Utf8MarcRecordClass r;
                ready(r);
                const bool bRaised = RaisesWithAllocationFailing(k, [&] { walk.call(r); });
                if (!bRaised) break;
                ++lRaised;
                ASSERT_EQ(WholeState(r), WholeState(twin)) << "allocation " << k << " failed";
            }
        }
    }
    EXPECT_GT(lRaised, 0);
}

// A find with a text reads each candidate's comparison form; an 8-bit
// subfield too long for its forms has none, and the find raises the
// overflow error there, as its header says.
TEST(ARefusedFindSaysWhy, AFindWithATextRaisesAtASubfieldTooLongForItsForms) {
    Utf8MarcRecordClass r;
    r.CharacterSetOut("M");
    r.FldAdd("500", "  ", D("$bshort$a") + std::string(33000, 'w') + D("$cword"), false);
    ASSERT_TRUE(r.FldFindFirst("500", ""));
    try {
        r.SfdFindFirst("ac", "word");
        ADD_FAILURE() << "the find passed the long subfield";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::Overflow);
    }
    // Without a text the find reads no form.
    EXPECT_TRUE(r.SfdFindFirst("c", ""));
}

}  // namespace

