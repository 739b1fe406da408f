// The cursor guard: each scope puts back what it names when the guarded step
// ends, and an error ending the step gets the cursor back as it was, with its
// flags; a failure while putting the cursor back is raised, by the guard and
// by every walk that holds one, unless an error is already on its way: that
// one the caller gets.
//
// Putting back a valid cursor can fail only where the subfield-order load
// behind FldPointer runs out of memory, which the tests' allocation
// functions (allocation_faults.h) make happen.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "marc/record/allocation_faults.h"
#include "marc/record/cursor_guard.h"
#include "marc/record/record_test_access.h"

namespace {

using namespace allocation_faults;
using record_test::D;
using Guard = RecordTestAccess::CursorGuard;
using Scope = Guard::Scope;

struct Stop {};

// The cursor as "tag $code", the found flags and the edge flags (field top,
// bottom, subfield top, bottom) as digits.
std::string Cursor(const Utf8MarcRecordClass& r) {
    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    std::string out = s.FldPointer < 0 ? std::string("none") : s.Fields[static_cast<size_t>(s.FldPointer)].Tag;
    if (s.FldPointer >= 0 && s.SfdPointer >= 0)
        out += " $" + s.Fields[static_cast<size_t>(s.FldPointer)].Subfields()[static_cast<size_t>(s.SfdPointer)].Code;
    out += " found " + std::to_string(s.FldWasFound) + std::to_string(s.SfdWasFound);
    out += " edges " + std::to_string(s.FldAtTop) + std::to_string(s.FldAtBottom) + std::to_string(s.SfdAtTop) +
           std::to_string(s.SfdAtBottom);
    return out;
}

class CursorGuardTest : public ::testing::Test {
protected:
    CursorGuardTest() {
        r.FldAdd("245", "10", D("$aTitle :$bsub /$cby."), false);
        r.FldAdd("500", "  ", D("$aNote."), false);
        r.FldAdd("650", " 0", D("$aCats$xHistory."), false);
        // On the 245's second subfield, the edge flags down.
        r.FldFindFirst("245", "");
        r.SfdFindFirst("b", "");
    }
    Utf8MarcRecordClass r;
};

TEST_F(CursorGuardTest, EachScopePutsBackWhatItNamesAndAnErrorTheFlagsToo) {
    const std::string sBefore = Cursor(r);
    ASSERT_EQ(sBefore, "245 $b found 11 edges 0000");
    struct Case {
        Scope scope;
        std::string normalEnd;
        std::string error;
    };
    // An error puts back the cursor as it was, whatever the scope (the rule
    // in force put back with it); a normal end what the scope names.
    const Case cases[] = {
        // The field through its let: the subfield cursor on its first subfield.
        {Scope::Field, "245 $a found 11 edges 0100", sBefore},
        {Scope::FieldAndSubfield, "245 $b found 11 edges 0100", sBefore},
        {Scope::FieldAndSubfieldWithFlags, sBefore, sBefore},
    };
    for (const Case& c : cases) {
        for (const bool bError : {false, true}) {
            r.FldFindFirst("245", "");
            r.SfdFindFirst("b", "");
            try {
                const Guard guard(r, c.scope);
                r.FldMoveBottom();
                if (bError) throw Stop{};
            } catch (const Stop&) {
            }
            EXPECT_EQ(Cursor(r), bError ? c.error : c.normalEnd) << static_cast<int>(c.scope) << " " << bError;
        }
    }
    // A guard made while an error is in flight (in a destructor, say) and
    // ended normally keeps to its scope.
    r.FldFindFirst("245", "");
    r.SfdFindFirst("b", "");
    struct GuardedStepInDestructor {
        Utf8MarcRecordClass& record;
        ~GuardedStepInDestructor() {
            const Guard guard(record, Scope::FieldAndSubfield);
            record.FldMoveBottom();
        }
    };
    try {
        const GuardedStepInDestructor step{r};
        throw Stop{};
    } catch (const Stop&) {
    }
    EXPECT_EQ(Cursor(r), "245 $b found 11 edges 0100");
}

TEST_F(CursorGuardTest, AFailurePuttingTheCursorBackIsRaisedUnlessAnErrorIsOnItsWay) {
    // At a normal end the field let sets the index before the load fails:
    // whatever the scope, the cursor is then on no field, with the flags as
    // on entry (a found flag only where its index names one). An error on its
    // way gets the cursor back as it was with its rule, allocating nothing.
    for (const Scope scope : {Scope::Field, Scope::FieldAndSubfield, Scope::FieldAndSubfieldWithFlags}) {
        for (const bool bError : {false, true}) {
            r.FldFindFirst("245", "");
            r.SfdFindFirst("b", "");
            tFailedAllocations = 0;
            bool bStopArrived = false;
            bool bFailureArrived = false;
            try {
                const Guard guard(r, scope);
                r.FldMoveBottom();
                // Putting back the 245 must compile its rule again.
                RecordTestAccess::ForgetCompiledSfdOrder(r);
                tAllocationsFail = true;
                if (bError) throw Stop{};
            } catch (const Stop&) {
                bStopArrived = true;
            } catch (const std::bad_alloc&) {
                bFailureArrived = true;
            }
            tAllocationsFail = false;
            const std::string sWhere = std::to_string(static_cast<int>(scope)) + (bError ? " error" : " normal end");
            EXPECT_EQ(tFailedAllocations > 0, !bError) << sWhere;
            EXPECT_EQ(bStopArrived, bError) << sWhere;
            EXPECT_EQ(bFailureArrived, !bError) << sWhere;
            EXPECT_EQ(Cursor(r), bError ? "245 $b found 11 edges 0000" : "none found 00 edges 0000") << sWhere;
        }
    }
}

// Each walk that puts the cursor back through a guard, on a small record with
// the cursor on a field the walk never makes current: putting it back is the
// walk's last allocation (its rule compiled afresh), and that one fails.
TEST(CursorGuardWalks, AFailurePuttingTheCursorBackEndsTheWalk) {
    struct Case {
        const char* name;
        // The set the record is held in, and the field the cursor stands on.
        const char* set;
        const char* tag;
        std::function<void(Utf8MarcRecordClass&)> call;
    };
    const Case cases[] = {
        {"RdaRecord", "U", "245", [](Utf8MarcRecordClass& r) { r.RdaRecord(); }},
        {"FldTestFirst", "U", "650", [](Utf8MarcRecordClass& r) { r.FldTestFirst("100"); }},
        {"FldTestNext", "U", "100", [](Utf8MarcRecordClass& r) { r.FldTestNext("650"); }},
        {"FldTestPrev", "U", "650", [](Utf8MarcRecordClass& r) { r.FldTestPrev("100"); }},
        {"FldTestLast", "U", "100", [](Utf8MarcRecordClass& r) { r.FldTestLast("245"); }},
        // A document of a record held in MARC-8 is built from a UTF-8 copy,
        // and the record as held comes back before the cursor; a form that
        // makes no document only puts the cursor back.
        {"XMLRecordOut 0", "M", "245", [](Utf8MarcRecordClass& r) { r.XMLRecordOut(0); }},
        {"XMLRecordOut 6", "U", "245", [](Utf8MarcRecordClass& r) { r.XMLRecordOut(6); }},
        {"MarcRecordOut", "U", "245", [](Utf8MarcRecordClass& r) { r.MarcRecordOut(); }},
    };
    const auto ready = [](Utf8MarcRecordClass& r, const Case& c) {
        r.CharacterSetIn(c.set);
        r.CharacterSetOut(c.set);
        r.FldAdd("001", "", "ocm00012345", false);
        r.FldAdd("040", "  ", D("$aDLC$beng$erda$cDLC"), false);
        r.FldAdd("100", "1 ", D("$aSmith, John."), false);
        r.FldAdd("245", "10", D("$aTitle :$bsub /$cby."), false);
        r.FldAdd("500", "  ", D("$aNote."), false);
        r.FldAdd("650", " 0", D("$aCats$xHistory."), false);
        r.FldFindFirst(c.tag, "");
        r.SfdMoveNext();
        RecordTestAccess::ForgetCompiledSfdOrder(r);
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass counted;
        ready(counted, c);
        const long lStart = tAllocations;
        c.call(counted);
        const long lCount = tAllocations - lStart;

        Utf8MarcRecordClass r;
        ready(r, c);
        const std::string sBefore = Cursor(r);
        const bool bFailureArrived = RaisesWithAllocationsFailingFrom(lCount, [&] { c.call(r); });
        EXPECT_TRUE(bFailureArrived) << c.name;
        EXPECT_EQ(Cursor(r), "none found 00" + sBefore.substr(sBefore.find(" edges "))) << c.name;
    }
}

}  // namespace
