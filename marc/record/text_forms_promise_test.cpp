// Out of memory is never an answer. The text helpers, the normal and sorting
// forms and the series numbering run with an allocation failure at each of
// their allocations in turn, once with every later allocation failing too and
// once with that one alone failing (so that code which caught the failure
// finds memory again and goes on): each call either raises or gives exactly
// the answer of a normal run, and the object then answers as a fresh one.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "chars/test_octets.h"
#include "common/raised_error.h"
#include "marc/record/allocation_faults.h"
#include "marc/record/record_test_access.h"

namespace {

using namespace allocation_faults;
using record_test::D;
using test_octets::U;

// A record held in the set, with a personal name, a title and a subject; the
// cursor on the name's first subfield. Scheme "P", so that a form that sets
// "V" for a while must put it back.
void Prepare(Utf8MarcRecordClass& r, const std::string& set) {
    // Drive passes "U" or "M" here, and RemoveNonfilingZone reads this setting back to choose its
    // marker bytes, so the set must be in place before any call runs.
    r.CharacterSetOut(set);
    r.NormalizationScheme("P");
    r.FldAdd("245", "14", D("$aThe title :$bsub /$cby me."), false);
    r.FldAdd("650", " 0", D("$aCats$xHistory$y20th century."), false);
    // The name goes in last, so FldFindFirst has to find it by tag. SfdMoveFirst then puts the
    // cursor on its $a, the subfield that the cursor-based forms and LaterAnswers read.
    r.FldAdd("100", "1 ", D("$aSmith, John,$cSir,$d1900 Jan. 5-1980."), false);
    r.FldFindFirst("100", "");
    r.SfdMoveFirst();
}

// The name labels the SCOPED_TRACE and failure messages. The answer is always text, so numeric and
// boolean results compare the same way between a normal run and a faulted one.
struct Call {
    std::string name;
    std::function<std::string(Utf8MarcRecordClass&)> answer;
};

// Turns booleans into words so they can be joined with the text a call changed in place.
std::string Flag(bool b) { return b ? "True" : "False"; }

// Texts longer than a string holds without an allocation of its own.
const std::string kCafe = "Caf" + U(0xE9);
const std::string kWords = "the quick brown fox jumps over the lazy dog";

// Each lambda builds its input strings inside the call. Those allocations are counted in Drive's
// normal run and failed in turn like the helper's own; a failure there raises before the helper
// runs, which counts as raising.
std::vector<Call> TextHelperCalls() {
    using R = Utf8MarcRecordClass;
    return {
        {"SafeStuff", [](R& r) { return r.SafeStuff(kWords, 5, 5, "slow and steady"); }},
        {"SafeStuff of a long text", [](R& r) { return r.SafeStuff(std::string(40, 'a'), 1, 32767, "replacement"); }},
        {"SafeStuff inserting", [](R& r) { return r.SafeStuff(kCafe + " au lait", 6, 0, " noir"); }},
        {"SafeMid", [](R& r) { return r.SafeMid("a" + kCafe + " b" + kWords, 2, 25, false); }},
        {"SafeMid in characters", [](R& r) { return r.SafeMid(kCafe + " au lait, " + kWords, 4, -1, true); }},
        {"SafeRight", [](R& r) { return r.SafeRight("x" + kCafe + kWords, 30); }},
        {"Rat", [](R& r) { return std::to_string(r.Rat(kWords + ". " + kWords, "the")); }},
        {"RatExtended", [](R& r) { return std::to_string(r.RatExtended(kWords + ". " + kWords, "the", 1)); }},
        {"ReplaceCharacters", [](R& r) { return r.ReplaceCharacters("a--b -- c ---- " + kWords, "-", " ", true); }},
        {"RemoveRepeatedCharacters", [](R& r) { return r.RemoveRepeatedCharacters("a   b  c      d     e    f   g", " "); }},
        {"RemoveSpaces", [](R& r) { return r.RemoveSpaces(" " + kWords + " "); }},
        {"AddSpacesAroundDelimiters", [](R& r) { return r.AddSpacesAroundDelimiters(D("$aSmith, John,$d1900-1980.$")); }},
        {"RemoveSpacesAroundDelimiters", [](R& r) { return r.RemoveSpacesAroundDelimiters(D(" $a Smith, John, $d 1900-1980. ")); }},
        {"RemoveDelimiters", [](R& r) { return r.RemoveDelimiters(D("$aSmith, John,$d1900-1980."), ""); }},
        {"RemoveDelimiters with a bar", [](R& r) { return r.RemoveDelimiters(D("$aSmith, John,$d1900-1980."), "|"); }},
        {"ExtractSubfield",
         [](R& r) {
             std::string s;
             // Both the returned position and the text written into s go into the answer, so a
             // fault that spoils either one shows.
             const int32_t at = r.ExtractSubfield(D("$aOne $bTwo and a half $bThree"), "b", s, 1);
             return std::to_string(at) + " " + s;
         }},
        {"CLCL", [](R& r) { return std::to_string(r.CLCL(kWords + kCafe + "s", kWords + kCafe + "t")); }},
        {"LeftPad", [](R& r) { return r.LeftPad("7", 30, "0"); }},
        {"LeftPadNumber", [](R& r) { return r.LeftPadNumber(-12, 25, "0"); }},
        {"RemoveLeadingCharacter", [](R& r) { return r.RemoveLeadingCharacter("..a." + kWords, "."); }},
        {"RemoveTrailingCharacter", [](R& r) { return r.RemoveTrailingCharacter(kWords + "a.b..", "."); }},
        {"RemoveTextFromFront",
         [](R& r) {
             std::string s = "the  cat " + kCafe + " " + kWords;
             // RemoveTextFromFront changes s in place, so the answer joins the returned flag with
             // the text it left behind.
             return Flag(r.RemoveTextFromFront("The", s, true)) + " " + s;
         }},
        {"LesserNonZero", [](R& r) { return std::to_string(r.LesserNonZero(9, 4)); }},
    };
}

// The calls without arguments (FldNorm, FldNormNaco, FldNormNacoAlmost, FldTextNormalizable, the
// sorting forms) work on the cursor's field and subfield, which Prepare leaves on the 100's $a.
std::vector<Call> NormalFormCalls() {
    using R = Utf8MarcRecordClass;
    return {
        {"NormString", [](R& r) { return r.NormString(kCafe + " -- The  end!", true, "V"); }},
        {"NormString untrimmed", [](R& r) { return r.NormString(" (" + kCafe + ") ", false, "V"); }},
        {"NormStringNaco $a", [](R& r) { return r.NormStringNaco("Smith, John,", true, "P", "A", "100", "a"); }},
        {"NormStringNaco $d", [](R& r) { return r.NormStringNaco("1900-", true, "P", "A", "100", "d"); }},
        {"NormalizeWholeField P",
         [](R& r) {
             // sOut is written through a reference; it is joined to the returned text with "|" so
             // both must match the normal run.
             std::string sOut;
             const std::string s = r.NormalizeWholeField("P", "A", "100", "1 ", D("$aSmith, John,$d1900-1980."), sOut);
             return s + "|" + sOut;
         }},
        {"NormalizeWholeField Q",
         [](R& r) {
             std::string sOut;
             const std::string s =
                 r.NormalizeWholeField("Q", "B", "600", "10", D("$aSmith, John,$d1900-1980$xHistory."), sOut);
             return s + "|" + sOut;
         }},
        {"NormalizeWholeField V",
         [](R& r) {
             std::string sOut;
             const std::string s = r.NormalizeWholeField("V", "B", "650", " 0", D("$aCats$xHistory."), sOut);
             return s + "|" + sOut;
         }},
        {"ListSubfieldsForNormalization", [](R& r) { return r.ListSubfieldsForNormalization("B", "650"); }},
        {"FldNorm", [](R& r) { return r.FldNorm(); }},
        {"FldNormNaco", [](R& r) { return r.FldNormNaco(); }},
        {"FldNormNacoAlmost", [](R& r) { return r.FldNormNacoAlmost(); }},
        {"GenerateNacoFormFromRaw", [](R& r) { return r.GenerateNacoFormFromRaw("100", D("Smith, John,$d1900-$wnna")); }},
        {"FldTextNormalizable", [](R& r) { return r.FldTextNormalizable(); }},
        {"RemoveNonfilingCharacters",
         [](R& r) {
             // The indicators go in by reference, so their value after the call is part of the
             // answer.
             std::string sIndicators = "14";
             const std::string s = r.RemoveNonfilingCharacters("B", "245", sIndicators, D("$aThe title"), true);
             return s + "|" + sIndicators;
         }},
        {"RemoveNonfilingZone",
         [](R& r) {
             // The zone marks are two bytes when the set is "U" and one byte otherwise, so one
             // call fits both records that Drive makes.
             const bool bUtf8 = r.CharacterSetOut() == "U";
             const std::string sBegin = bUtf8 ? "\xC2\x98" : "\x88";
             const std::string sEnd = bUtf8 ? "\xC2\x9C" : "\x89";
             // Two subfields each carry a marked zone, so the removal has to go on past the first
             // one.
             std::string s = D("$a") + sBegin + "Le " + sEnd + "petit" + D("$b") + sBegin + "la " + sEnd + "nuit";
             return Flag(r.RemoveNonfilingZone(s)) + " " + s;
         }},
        {"NormalizeStandardNumber 020", [](R& r) { return r.NormalizeStandardNumber("020", "0-306-40615-2 (pbk.)"); }},
        {"NormalizeStandardNumber 022", [](R& r) { return r.NormalizeStandardNumber("022", "0378-5955"); }},
        {"NormalizeStandardNumber 010", [](R& r) { return r.NormalizeStandardNumber("010", "   85012345 "); }},
        {"NormalizeStandardNumber 035", [](R& r) { return r.NormalizeStandardNumber("035", "(OCoLC)ocm00012345"); }},
        {"CheckISXN", [](R& r) { return Flag(r.CheckISXN("0306406152")); }},
        {"ConvertISBN13To10", [](R& r) { return r.ConvertISBN13To10("9780306406157"); }},
        {"ConvertISBN10To13", [](R& r) { return r.ConvertISBN10To13("0306406152"); }},
        {"NormalizeCallNumber LC", [](R& r) { return r.NormalizeCallNumber("QA76.73.C153 S75 1995 v.2", "0"); }},
        {"NormalizeCallNumber Dewey", [](R& r) { return r.NormalizeCallNumber("005.133 STR 1995", "1"); }},
        {"NormalizeCallNumber SuDoc", [](R& r) { return r.NormalizeCallNumber("Y 4.G 74/7:C 73/2", "3"); }},
        {"NormalizeCallNumber other", [](R& r) { return r.NormalizeCallNumber("  local   shelf 3 ", "4"); }},
        {"TestForCallNumber", [](R& r) { return Flag(r.TestForCallNumber("8 ", D("$bqmtor$h12-A456"), "ZIZAZ.")); }},
        {"SfdSortingForm", [](R& r) { return r.SfdSortingForm(true); }},
        {"FldSortingForm", [](R& r) { return r.FldSortingForm(false); }},
        {"FldSortingForm with $c", [](R& r) { return r.FldSortingForm(true); }},
        {"SfdSortingFormD", [](R& r) { return r.SfdSortingFormD("1900 Jan. 5-1980 Dec."); }},
        {"SfdSortingFormD B.C.", [](R& r) { return r.SfdSortingFormD("approximately 563, B.C.-483 B.C."); }},
        {"SfdSortingFormDExtension", [](R& r) { return r.SfdSortingFormDExtension("Jan. 5"); }},
        {"SfdSortingFormY century", [](R& r) { return r.SfdSortingFormY("20th century"); }},
        {"SfdSortingFormY years", [](R& r) { return r.SfdSortingFormY("1939-1945"); }},
        {"SfdSortingFormY era", [](R& r) { return r.SfdSortingFormY("To 500,B.C. in ancient times"); }},
    };
}

std::vector<Call> SeriesCalls() {
    using R = Utf8MarcRecordClass;
    // Calls are built through key and named after the mode and numbering, so SCOPED_TRACE shows
    // which numbering failed.
    std::vector<Call> calls;
    // key captures calls by reference and appends to it. The lambda it pushes copies mode and the
    // three texts with [=], because key's parameters are references that end when key returns.
    const auto key = [&calls](int mode, const std::string& v, const std::string& sOriginal = "",
                              const std::string& sHeading = "") {
        calls.push_back({"mode " + std::to_string(mode) + " of " + v,
                         [=](R& r) { return r.NormalizeSeriesNumberForSorting(mode, sOriginal, sHeading, v); }});
    };
    key(1, "v. 12, pt. 3");
    key(2, "v. 9, pt. 12");
    key(3, "no. 3, Heft 2");
    key(3, "Chapitre 3");
    key(3, "Kap. zwei");
    key(4, "v. 12, no. 3 (new ser.)", "Series", "Series");
    // Each of these numberings runs in mode 4 with empty original and heading texts.
    for (const char* v : {"N.F. Bd. 3", "Suppl. 2", "Reihe A, 3", "12. Folge", "N:o 5", "v. 3 al-Juz 4",
                          "DAI 3 HEN, 4", "NS V 3", "2e serie, t. 4", "[3]-5/6", "Heft", "... Tome deux", "v. 3a",
                          "Bd. 3, Heft 2, Teil B"})
        key(4, v);
    // Here the original text is a delimited subfield and the heading is in capitals, unlike the
    // calls above.
    key(4, "Technical report series 12", D("$aTechnical report series"), "TECHNICAL REPORT SERIES");
    // MarcSuperscript0 and MarcDegree are called inside the lambda, so the strings they return are
    // among the allocations that are failed.
    calls.push_back({"mode 4 with a numero sign", [](R& r) {
                         return r.NormalizeSeriesNumberForSorting(4, "", "", "N" + r.MarcSuperscript0() + " 5, 8" +
                                                                                 r.MarcDegree() + " 3");
                     }});
    calls.push_back({"RomanNumberValue", [](R& r) { return std::to_string(r.RomanNumberValue("MCMXCIV")); }});
    calls.push_back({"IsThisARomanNumeral", [](R& r) { return Flag(r.IsThisARomanNumeral("XIV")); }});
    calls.push_back({"Pattern 1", [](R& r) { return r.ReduceSeriesNumberingToPattern1("N.F. Bd. 3, v. 1-4, etc."); }});
    calls.push_back({"Pattern 2", [](R& r) { return r.ReduceSeriesNumberingToPattern2("Reihe A, Nr. 12"); }});
    return calls;
}

// What an object answers after a call: the settings a form may set and put
// back, the cursor, the forms a subfield keeps once made, and the forms that
// build tables of the object on first use.
std::string LaterAnswers(Utf8MarcRecordClass& r) {
    // The settings come first, then the cursor as field/subfield and the texts of the current
    // subfield and field. The forms that build tables on first use come last. Every field is
    // joined with "|", so any difference from a fresh object shows in one string.
    return r.NormalizationScheme() + "|" + r.CharacterSetOut() + "|" + std::to_string(r.FldPointer()) + "/" +
           std::to_string(r.SfdPointer()) + "|" + r.SfdText() + "|" + r.SfdNorm() + "|" + r.FldNorm() + "|" +
           r.FldNormNaco() + "|" +
           r.NormalizeSeriesNumberForSorting(4, "", "", "N.F., Bd. 3 no 4") + "|" +
           r.NormalizeSeriesNumberForSorting(4, "", "", "Heft") + "|" +
           r.NormalizeSeriesNumberForSorting(3, "", "", "Kapitel drei") + "|" + r.FldSortingForm(true) + "|" +
           r.NormalizeCallNumber("QA76 .B3", "0") + "|" + r.ReduceSeriesNumberingToPattern1("v. 12");
}

// Runs the call with the k-th allocation from now on failing (and every one
// after it, unless bThatOneAlone); the call's answer, or nothing when it
// raised (out of memory, or the record's own error on the way).
std::optional<std::string> AnswerWithAllocationFailing(long k, bool bThatOneAlone, const Call& call,
                                                       Utf8MarcRecordClass& r) {
    // tAllocations counts the allocations made so far, so k = 1 fails the very next one and k = 3
    // lets two through. With bThatOneAlone, only that one fails and the allocations after it
    // succeed.
    tFailOnlyThatOne = bThatOneAlone;
    tFailFrom = tAllocations + k;
    std::optional<std::string> answer;
    // Only std::bad_alloc and RaisedError count as raising; any other exception leaves this
    // function and fails the test.
    try {
        answer = call.answer(r);
    } catch (const std::bad_alloc&) {
    } catch (const RaisedError&) {
    }
    // All three fault settings are put back whether the call answered or raised, so the checks
    // that follow and the next run allocate normally.
    tAllocationsFail = false;
    tFailOnlyThatOne = false;
    tFailFrom = -1;
    return answer;
}

// The call in both kinds of record, failing each of its allocations in turn,
// both ways; counts the faults injected.
void Drive(const Call& call, long& lFaults) {
    // Each call is checked in both output sets, because several forms take different paths when
    // the set is "U".
    for (const char* set : {"U", "M"}) {
        SCOPED_TRACE(call.name + " in " + set);
        std::string sFresh;
        {
            // This record does nothing after Prepare, so its later answers are what every run,
            // normal or faulted, must come back to.
            Utf8MarcRecordClass r;
            Prepare(r, set);
            sFresh = LaterAnswers(r);
        }
        std::string sNormal;
        long lAllocations = 0;
        {
            Utf8MarcRecordClass r;
            Prepare(r, set);
            // The count of a normal run sets how many fault points there are. A call that
            // allocates 12 times gets 12 runs with every later allocation failing and 12 with one
            // alone failing, in each set.
            const long lStart = tAllocations;
            sNormal = call.answer(r);
            lAllocations = tAllocations - lStart;
            // A normal call must already leave the object as a fresh one; otherwise the faulted
            // runs would have no baseline to compare with.
            ASSERT_EQ(LaterAnswers(r), sFresh) << "after a normal run";
        }
        // Both ways are needed: failing every allocation from k onward tests a clean raise, while
        // failing one alone tests code that catches the failure and carries on with memory back.
        for (bool bThatOneAlone : {false, true}) {
            for (long k = 1; k <= lAllocations; ++k) {
                // A new record for each k keeps one fault's effects from reaching the next run.
                Utf8MarcRecordClass r;
                Prepare(r, set);
                const std::optional<std::string> answer = AnswerWithAllocationFailing(k, bThatOneAlone, call, r);
                ++lFaults;
                const std::string sHow = "allocation " + std::to_string(k) + " of " + std::to_string(lAllocations) +
                                         (bThatOneAlone ? " alone" : " on") + " failed";
                // Raising is accepted, but any answer must equal the normal one exactly, so a
                // partial or empty result fails here.
                if (answer) {
                    ASSERT_EQ(*answer, sNormal) << sHow << " and the call answered";
                }
                // The same object, called again with memory back, must answer as normal. This
                // catches state that the interrupted call left half changed.
                ASSERT_EQ(call.answer(r), sNormal) << sHow << "; the call again";
                ASSERT_EQ(LaterAnswers(r), sFresh) << sHow << "; the later answers";
            }
        }
    }
}

// The printed count tells how many fault runs a group took, and it is only reached when every call
// passed.
void DriveAll(const std::vector<Call>& calls, const char* what) {
    long lFaults = 0;
    for (const Call& call : calls) {
        Drive(call, lFaults);
        // An ASSERT inside Drive returns only from Drive, so this check is what stops the loop
        // after the first fatal failure.
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::printf("[ promise ] %ld allocation faults injected into %s\n", lFaults, what);
}

TEST(OutOfMemoryIsNeverAnAnswer, TextHelpersUnderEachAllocationFailure) {
    DriveAll(TextHelperCalls(), "the text helpers");
}

TEST(OutOfMemoryIsNeverAnAnswer, NormalAndSortingFormsUnderEachAllocationFailure) {
    DriveAll(NormalFormCalls(), "the normal and sorting forms");
}

TEST(OutOfMemoryIsNeverAnAnswer, SeriesNumberingUnderEachAllocationFailure) {
    DriveAll(SeriesCalls(), "the series numbering");
}

// The sortable key of a numbering with a new-series phrase, which came back
// empty when one allocation failed.
TEST(OutOfMemoryIsNeverAnAnswer, ASeriesKeyIsWholeOrRaises) {
    // The numbering has a parenthesised phrase after its numbers, and the original and heading
    // texts are both given.
    const Call call = {"the key", [](Utf8MarcRecordClass& r) {
                           return r.NormalizeSeriesNumberForSorting(4, "Series", "Series", "v. 12, no. 3 (new ser.)");
                       }};
    for (const char* set : {"U", "M"}) {
        Utf8MarcRecordClass r;
        Prepare(r, set);
        // The key is checked against a fixed value in both sets first, because Drive only compares
        // faulted runs with a normal run and would accept a wrong normal answer.
        EXPECT_EQ(call.answer(r), "00000012 00000003 NEW SER") << set;
    }
    long lFaults = 0;
    // The count is not printed here; Drive is called only for its checks.
    Drive(call, lFaults);
}

}  // namespace
