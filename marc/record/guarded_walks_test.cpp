// The promise of the walks that put the record's cursor back: an error raised
// from the event pump at any yield inside one leaves the record's state as it
// was in everything a normal return leaves as it was: the field and subfield
// cursor with their found and edge flags, the saved searches, the
// subfield-order rule in force, the scheme, the sets and the operation flags.
//
// Each walk runs on sample records, bibliographic and authority, UTF-8 and
// 8-bit, with fields added so that every walk has work and the first, a middle
// and the last field deleted, so that the moves passing deleted fields yield.
// The cursor stands on the 040's first or second subfield. The pump raises at
// the first, the second and the last yield of the walk, each time on a record
// made afresh. A walk that never reaches the pump on the samples is named so,
// and checked not to. The cursor stands on the last 035 instead for the walk
// that adds to it the number of another 035.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/record_test_access.h"
#include "marc/text/text_forms.h"
#include "platform/events.h"

namespace {

using record_test::D;
using C = Utf8MarcRecordClass;

struct Sample {
    const char* file;
    size_t index;
    const char* set;
};
const Sample kSamples[] = {
    {"bib-utf8.mrc", 0, "U"},  {"bib-marc8.mrc", 1, "M"}, {"auth-utf8.mrc", 1, "U"},
    {"auth-marc8.mrc", 0, "M"}, {"microlif.mrc", 0, "M"},
};

std::string SampleRecord(const Sample& sample) {
    const std::vector<std::string> records = testsupport::SplitRecords(
        testsupport::ReadFile(std::string(EXITDESK_SOURCE_DIR) + "/testdata/records/" + sample.file));
    return sample.index < records.size() ? records[sample.index] : std::string();
}

struct Walk {
    std::string name;
    // The set the record is loaded in, where not the sample's.
    const char* set;
    // Whether the walk reaches the pump at all on the samples.
    bool yields;
    std::function<void(C&)> call;
    // The field the cursor stands on.
    const char* tag = "040";
    // Whether the walk adds a subfield, which the subfield cursor then names.
    bool adds = false;
};

// A series policy member as a walk.
Walk Policy(const char* name, std::string (C::*member)(int32_t&)) {
    return {name, nullptr, true, [member](C& r) {
                int32_t lPointer = -1;
                (r.*member)(lPointer);
            }};
}

std::vector<Walk> Walks() {
    std::vector<Walk> walks = {
        Policy("SeriesAnalysisPolicyDlc", &C::SeriesAnalysisPolicyDlc),
        Policy("SeriesTracingPolicyDlc", &C::SeriesTracingPolicyDlc),
        Policy("SeriesClassificationPolicyDlc", &C::SeriesClassificationPolicyDlc),
        Policy("SeriesNumberingPatternDlc", &C::SeriesNumberingPatternDlc),
        Policy("SeriesTracingPolicyDpcc", &C::SeriesTracingPolicyDpcc),
        Policy("SeriesNumberingPatternDpcc", &C::SeriesNumberingPatternDpcc),
        Policy("SeriesAnalysisPolicyLocal", &C::SeriesAnalysisPolicyLocal),
        Policy("SeriesTracingPolicyLocal", &C::SeriesTracingPolicyLocal),
        Policy("SeriesClassificationPolicyLocal", &C::SeriesClassificationPolicyLocal),
        Policy("SeriesNumberingPatternLocal", &C::SeriesNumberingPatternLocal),
        {"NationalAuthorityRecord", nullptr, true,
         [](C& r) {
             std::string sNumber;
             r.NationalAuthorityRecord(sNumber);
         }},
        {"IsTheFullStopAtTheEndProbablyIntegral", nullptr, true,
         [](C& r) { r.IsTheFullStopAtTheEndProbablyIntegral("Operas and Cats."); }},
        {"MarcRecordOut", nullptr, true, [](C& r) { r.MarcRecordOut(); }},
        {"TestRecordForEmptySubfields", nullptr, true,
         [](C& r) {
             std::string sMessages;
             r.TestRecordForEmptySubfields(sMessages);
         }},
        {"RdaRecord", nullptr, true, [](C& r) { r.RdaRecord(); }},
        {"FldIsFormerHeading", nullptr, false, [](C& r) { r.FldIsFormerHeading(); }},
        {"FldIsSuppressedReference", nullptr, false, [](C& r) { r.FldIsSuppressedReference(); }},
        {"FldSortingForm", nullptr, true, [](C& r) { r.FldSortingForm(true); }},
        {"FldTestFirst", nullptr, true, [](C& r) { r.FldTestFirst("650"); }},
        {"FldTestNext", nullptr, true, [](C& r) { r.FldTestNext("650"); }},
        {"FldTestPrev", nullptr, true, [](C& r) { r.FldTestPrev("1XX"); }},
        {"FldTestLast", nullptr, true, [](C& r) { r.FldTestLast("650"); }},
        {"CharacterSetOut L to U", "L", true, [](C& r) { r.CharacterSetOut("U"); }},
        {"CharacterSetOut U to M", "U", true, [](C& r) { r.CharacterSetOut("M"); }},
        {"CharacterSetOut M to U", "M", true, [](C& r) { r.CharacterSetOut("U"); }},
        {"SfdAdd a duplicate OCLC number", nullptr, true,
         [](C& r) {
             RecordTestAccess::MutableState(r).RemoveDuplicateOclcNumbers = true;
             r.SfdAdd("a", "(OCoLC)12345");
         },
         "035", true},
        // The field after the cursor deleted, so that the move to it yields.
        {"FldShiftDown", nullptr, true,
         [](C& r) {
             Utf8MarcRecordState& s = RecordTestAccess::MutableState(r);
             s.Fields[static_cast<size_t>(s.Fields[static_cast<size_t>(s.FldPointer)].NextField)].Deleted = true;
             r.FldShiftDown();
         }},
        {"FldChangedClearAll", nullptr, true, [](C& r) { r.FldChangedClearAll(); }},
    };
    // A form with the fixed-field head, one with the leader head, and two
    // that walk the subfields, one of them an RTF document.
    for (const int32_t iForm :
         {text_forms::kHex, text_forms::kRaw, text_forms::kProposal, text_forms::kNacoRtf})
        walks.push_back({"TextFormatted " + std::to_string(iForm), nullptr, true,
                         [iForm](C& r) { r.TextFormatted(iForm, 1, "", true, 10); }});
    for (int32_t iForm = 0; iForm <= 5; ++iForm)
        walks.push_back({"XMLRecordOut " + std::to_string(iForm), nullptr, true,
                         [iForm](C& r) { r.XMLRecordOut(iForm); }});
    return walks;
}

// The sample record made ready for a walk: loaded in the set, fields added,
// three deleted, the cursor on the last field of the tag with saved searches
// no walk makes.
void Prepare(C& r, const std::string& sRecord, const std::string& sSet, const char* sTag, bool bSecondSubfield) {
    r.CharacterSetIn(sSet);
    r.CharacterSetOut(sSet);
    r.Nuc("MH");
    // A record of an 8-bit set is read and held in that set (leader/09 blank).
    r.MarcRecordIn(sSet == "U" ? sRecord : sRecord.substr(0, 9) + " " + sRecord.substr(10));
    ASSERT_FALSE(r.MarcRecordIn().empty()) << r.IsMarcErrorText();
    r.FldAdd("035", "  ", D("$a(OCoLC)12345"), false);
    r.FldAdd("035", "  ", D("$z(OCoLC)999$a(OCoLC)12345"), false);
    r.FldAdd("502", "  ", D("$aThesis (Ph. D.)--Central University, 1950."), false);
    r.FldAdd("645", "  ", D("$at$5DLC"), false);
    r.FldAdd("645", "  ", D("$at$5MH"), false);
    r.FldAdd("642", "  ", D("$a1$5DPCC"), false);
    r.FldAdd("650", " 0", D("$aCats."), false);

    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    std::vector<int16_t> order;
    for (int16_t i = s.FldFirst; i >= 0 && order.size() <= static_cast<size_t>(s.FldCount);
         i = s.Fields[static_cast<size_t>(i)].NextField)
        order.push_back(i);
    ASSERT_GE(order.size(), 6u);
    for (const size_t at : {size_t{0}, order.size() / 2, order.size() - 1}) {
        r.FldPointer(order[at]);
        r.FldDelete();
    }

    ASSERT_TRUE(r.FldFindLast(sTag, ""));
    const int16_t iField = r.FldPointer();
    r.FldFindFirst("9ZZ", "");
    r.FldPointer(iField);
    r.SfdFindFirst("9", "");
    r.SfdPointer(s.Fields[static_cast<size_t>(iField)].FirstSubfield);
    if (bSecondSubfield) r.SfdMoveNext();
    ASSERT_GE(r.SfdPointer(), 0);
}

// What the promise covers, item by item.
std::vector<std::pair<const char*, std::string>> StateOf(const C& r) {
    const Utf8MarcRecordState& s = RecordTestAccess::State(r);
    const auto bits = [](std::initializer_list<bool> flags) {
        std::string out;
        for (const bool b : flags) out += b ? '1' : '0';
        return out;
    };
    return {
        {"field", std::to_string(s.FldPointer)},
        {"subfield", std::to_string(s.SfdPointer)},
        {"found flags", bits({s.FldWasFound, s.SfdWasFound})},
        {"edge flags", bits({s.FldAtTop, s.FldAtBottom, s.SfdAtTop, s.SfdAtBottom})},
        {"field search", s.FldSearchTags + " / " + s.FldSearchText},
        {"subfield search", s.SfdSearchCodes + " / " + s.SfdSearchText},
        {"rule in force", s.SfdOrderCurrent ? s.SfdOrderCurrent->Rule.Tag : std::string("none")},
        {"scheme", s.NormalizationScheme},
        {"sets", s.CharacterSetIn + " " + s.CharacterSetInEffective + " " + s.CharacterSetOut + " " +
                     bits({s.RecordIsUtf8, s.OutputIsUlc})},
        {"operation flags", bits({s.SplittingField, s.SfdShiftInProgress, s.LocalProfile})},
    };
}

TEST(GuardedWalks, AnErrorFromThePumpLeavesWhatANormalReturnKeeps) {
    testsupport::TempSettingsFolder folder;
    for (const Walk& walk : Walks()) {
        int iMostYields = 0;
        for (const Sample& sample : kSamples) {
            const std::string sRecord = SampleRecord(sample);
            ASSERT_FALSE(sRecord.empty()) << sample.file;
            const std::string sSet = walk.set ? walk.set : sample.set;
            for (const bool bSecond : {false, true}) {
                const std::string sWhere = walk.name + " on " + sample.file + (bSecond ? ", second" : ", first") +
                                           " subfield";
                // A normal return, counting the yields.
                C normal;
                Prepare(normal, sRecord, sSet, walk.tag, bSecond);
                const auto before = StateOf(normal);
                int iYields = 0;
                {
                    const platform::ScopedEventPump pump([&iYields] { ++iYields; });
                    walk.call(normal);
                }
                const auto kept = StateOf(normal);
                iMostYields = std::max(iMostYields, iYields);
                // The cursor comes back on a normal return; through the field
                // let, the subfield cursor on the field's first subfield.
                EXPECT_EQ(kept[0].second, before[0].second) << sWhere;
                if (!bSecond && !walk.adds) {
                    EXPECT_EQ(kept[1].second, before[1].second) << sWhere;
                }

                std::vector<int> stops;
                for (const int iStop : {1, 2, iYields})
                    if (iStop >= 1 && iStop <= iYields && std::find(stops.begin(), stops.end(), iStop) == stops.end())
                        stops.push_back(iStop);
                for (const int iStop : stops) {
                    C r;
                    Prepare(r, sRecord, sSet, walk.tag, bSecond);
                    const auto ready = StateOf(r);
                    ASSERT_EQ(ready, before) << sWhere;
                    int iYield = 0;
                    {
                        const platform::ScopedEventPump pump([&iYield, iStop] {
                            if (++iYield == iStop) throw RaisedError(ErrorNumber::Overflow, "Test", "pump");
                        });
                        EXPECT_THROW(walk.call(r), RaisedError) << sWhere << ", yield " << iStop;
                    }
                    const auto after = StateOf(r);
                    for (size_t i = 0; i < before.size(); ++i) {
                        if (kept[i].second != before[i].second) continue;
                        EXPECT_EQ(after[i].second, before[i].second)
                            << sWhere << ", yield " << iStop << " of " << iYields << ": " << before[i].first;
                    }
                }
            }
        }
        if (walk.yields) {
            EXPECT_GT(iMostYields, 0) << walk.name;
        } else {
            EXPECT_EQ(iMostYields, 0) << walk.name;
        }
    }
}

}  // namespace
