// Field order keys, subfield-order rules at work, loads that order fields and
// subfields, the local institution codes, summaries and order files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/field_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"
#include "platform/clock.h"
#include "platform/events.h"

namespace {

using field_test::Dollar;
using field_test::ListOrder;
using field_test::TagOrder;

// "$" stands for the subfield delimiter.
std::string D(std::string s) {
    for (char& c : s)
        if (c == '$') c = '\x1F';
    return s;
}

Utf8MarcRecordState& St(Utf8MarcRecordClass& record) { return RecordTestAccess::MutableState(record); }

std::string Key(Utf8MarcRecordClass& record, const std::string& sTag, const std::string& sInd,
                const std::string& sText) {
    return Dollar(RecordTestAccess::FldOrderKey(record, sTag, sInd, D(sText)));
}

// An ISO 2709 record of the given leader/05-09 and fields ("tag" + content,
// "$" for the delimiter; control fields have no indicators).
std::string Iso2709(const std::string& sLeaderMiddle, const std::vector<std::string>& fields) {
    std::string sDirectory, sData;
    for (const std::string& f : fields) {
        const std::string sContent = D(f.substr(3)) + "\x1E";
        char entry[13];
        std::snprintf(entry, sizeof entry, "%s%04zu%05zu", f.substr(0, 3).c_str(), sContent.size(), sData.size());
        sDirectory += entry;
        sData += sContent;
    }
    sDirectory += "\x1E";
    const size_t base = 24 + sDirectory.size();
    const size_t length = base + sData.size() + 1;
    char leader[25];
    std::snprintf(leader, sizeof leader, "%05zu%s22%05zu   4500", length, sLeaderMiddle.c_str(), base);
    return std::string(leader) + sDirectory + sData + "\x1D";
}

TEST(FldOrderKey, KeysUnderTheDefaultTables) {
    struct Case {
        const char* format;
        const char* tag;
        const char* ind;
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"B", "650", " 0", "$aTopic", "0030"},
        {"B", "650", " 7", "$aTopic$2fast", "0037fast"},
        {"B", "650", " 7", "$aTopic$2lcshac$2mesh", "00371"},
        {"B", "654", " 4", "$aTopic$2nal", "00343"},
        {"B", "653", "  ", "$aTerm", "0039"},
        {"B", "700", "1 ", "$aName$tTitle", "0057T"},
        {"B", "700", "1 ", "$aName", "0057 "},
        {"B", "245", "10", "$aTitle", "001245"},
        {"B", "705", "1 ", "$aName", "0107"},  // in no range: the last rule
        {"B", "880", "10", "$aNo linkage", "0108"},
        {"B", "245", "10", "$6880-01$aTitle", "001245$6001"},
        {"B", "880", "10", "$6245-01$aTitle", "001245$6001 G"},
        {"B", "880", "10", "$6245-00$aTitle", "001245$6000"},
        {"B", "880", "10", "$6245-1234$aTitle", "001245$6234 G"},
        {"B", "880", "10", "$6245-07/r$aTitle", "001245$6007 G"},
        {"B", "880", "10", "$6245-99999999999999999999999$a", "001245$6999 G"},
        {"B", "880", "10", "$6245-1E3$aTitle", "001245$6001 G"},  // no exponent form
        {"B", "880", "10", "$6245$aTitle", "001245"},             // no occurrence: no suffix
        {"H", "853", "  ", "$81.2$av.", "002001.2853"},
        {"H", "853", "  ", "$8 1 $av.", "002001"},
        {"H", "853", "  ", "$av.", "002000"},
        {"H", "866", "  ", "$812345$av.", "00212345"},
        {"A", "400", "1 ", "$wa$aSmith, J.$5DLC", "0024aSMITH J"},
        {"A", "500", "1 ", "$aSmith$wnnaa", "0035nSMITH"},
        {"A", "400", "1 ", "$aJones", "0024nJONES"},
        {"A", "710", "2 ", "$aBody", "011\xFF"},
        {"O", "000", "  ", "$ax", "0040"},  // in no rule of the installed table: after every field of 001-999
        {"O", "005", "", "x", "001005"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        const std::string sFormat = c.format;
        if (sFormat == "A") record.SetDefaultFldOrderAuth();
        else if (sFormat == "B") record.SetDefaultFldOrderBib();
        else if (sFormat == "H") record.SetDefaultFldOrderHold();
        else RecordTestAccess::FldOrderInstall(record, sFormat);
        St(record).MarcRecordFormat = sFormat;
        EXPECT_EQ(Key(record, c.tag, c.ind, c.text), c.key) << c.format << " " << c.tag << " " << c.text;
    }
}

TEST(FldOrderKey, MethodsSwitchesAndEmptyTables) {
    struct Case {
        int16_t method;
        const char* tag;
        const char* ind;
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {9, "245", "10", "$6880-01$aTitle", "*"},
        {11, "600", "14", "$aX", "0011"},
        {12, "336", "  ", "$atext$3Volume 1", "001VOLUME 1336"},
        {12, "336", "  ", "$atext", "001*336"},
        {13, "852", "  ", "$b x$c Shelf 2$hQA", "001 Shelf 2"},
        {13, "852", "  ", "$bx", "00100000000"},
        {7, "863", "  ", "$81234.5$av.", "0011234.5863"},
        {7, "863", "  ", "$8.5", "001000.5863"},
        {99, "245", "10", "$aT", "001"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        record.ClearFldOrder("B");
        record.SetFldOrder("B", "001", "999", c.method);
        record.SetFldOrder("B", "880", "880", 8);
        EXPECT_EQ(Key(record, c.tag, c.ind, c.text), c.key) << c.method << " " << c.text;
    }

    // A fresh record keeps the order of addition; 880 fields are not paired.
    Utf8MarcRecordClass fresh;
    EXPECT_EQ(Key(fresh, "245", "10", "$6880-01$aT"), "*");
    EXPECT_EQ(Key(fresh, "880", "10", "$6245-01$aT"), "*");

    // An emptied table of any family gives the suffix alone.
    for (const char* family : {"A", "B", "H", "O"}) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = family;
        record.SetFldOrder(family, "880", "880", 8);
        record.ClearFldOrder(family);
        record.SetFldOrder(family, "880", "880", 8);
        EXPECT_EQ(Key(record, "245", "10", "$6880-02$aT"), "$6002") << family;
        EXPECT_EQ(Key(record, "650", " 0", "$aT"), "") << family;
    }

    // The LC variant gives a paired 6XX with second indicator 4 the indicator 0.
    Utf8MarcRecordClass lc;
    lc.SetDefaultFldOrderBib();
    lc.SetFldOrder("B", "880", "880", 10);
    EXPECT_EQ(Key(lc, "880", "14", "$6650-03$aT"), "0030$6003 G");
    EXPECT_EQ(Key(lc, "880", "14", "$6245-03$aT"), "001245$6003 G");

    // Rule numbers keep their last three digits; method 8 on another range is generic.
    Utf8MarcRecordClass many;
    many.ClearFldOrder("B");
    for (int i = 0; i < 1000; ++i) many.SetFldOrder("B", "900", "900", 6);
    many.SetFldOrder("B", "245", "246", 8);
    EXPECT_EQ(Key(many, "245", "10", "$aT"), "0012");
    EXPECT_EQ(many.SummarizeFieldOrderInstructions("B").substr(0, 21), "900-900 by tag\r\n900-9");
}

TEST(FldOrderKey, TheRuleFoundForATagFollowsEveryChangeOfTheTables) {
    Utf8MarcRecordClass record;
    St(record).MarcRecordFormat = "B";
    record.SetDefaultFldOrderBib();
    struct Step {
        const char* action;  // what changes before the keys are read
        const char* key245;
        const char* key650;
    };
    const Step steps[] = {
        {"default tables", "001245", "0030"},
        {"cleared, 200-299 by tag's first digit", "0012", "0016"},  // 650 in no range: the last rule
        {"600-699 by tag and 001-999 generic added", "0012", "002650"},
        {"holdings table read meanwhile", "0012", "002650"},
    };
    for (const Step& step : steps) {
        const std::string sAction = step.action;
        if (sAction.rfind("cleared", 0) == 0) {
            record.ClearFldOrder("B");
            record.SetFldOrder("B", "200", "299", 2);
        } else if (sAction.rfind("600-699", 0) == 0) {
            record.SetFldOrder("B", "600", "699", 6);
            record.SetFldOrder("B", "001", "999", 2);
        } else if (sAction.rfind("holdings", 0) == 0) {
            St(record).MarcRecordFormat = "H";
            record.SetDefaultFldOrderHold();
            EXPECT_EQ(Key(record, "853", "  ", "$av."), "002000");
            St(record).MarcRecordFormat = "B";
        }
        // Read twice: the second look-up is the remembered one.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Key(record, "245", "10", "$aT"), step.key245) << sAction;
            EXPECT_EQ(Key(record, "650", " 0", "$aT"), step.key650) << sAction;
        }
    }
}

TEST(FldOrderKey, LocalFiveFirstReadsNucAndItsFiveList) {
    struct Case {
        const char* nuc;
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"", "$aX$5CaOONL", "001645"},
        {"(CaOONL)", "$aX$5CaOONL", "0016455"},
        {"(CaOONL)", "$aX$5DLC$5 CaOONL ", "0016455"},  // the last $5, trimmed
        {"(DLC) CaOONL", "$aX$5CaOONL-B", "0016456"},   // the code before "-" is in the $5 list
        {"(CaOONL)", "$aX$5DLC", "0016459"},
        {"(CaOONL)", "$aX", "0016459"},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = "A";
        record.ClearFldOrder("A");
        record.SetFldOrder("A", "600", "699", 4);
        record.Nuc(c.nuc);
        EXPECT_EQ(Key(record, "645", "  ", c.text), c.key) << c.nuc << " " << c.text;
    }
}

TEST(Nuc, TrimsReducesBlanksAndBuildsTheFiveList) {
    Utf8MarcRecordClass record;
    record.Nuc("  (CaOONL)   (OCoLC)  ");
    EXPECT_EQ(record.Nuc(), "(CaOONL) (OCoLC)");
    EXPECT_EQ(Dollar(St(record).NucSubfield5List), "$5(CaOONL) $5(OCoLC)");
    record.Nuc("   ");
    EXPECT_EQ(record.Nuc(), "");
    EXPECT_EQ(Dollar(St(record).NucSubfield5List), "$5(CaOONL) $5(OCoLC)");
}

TEST(SfdAdd, ALocalFiveMovesAnAuthorityFieldAheadOfTheOthers) {
    Utf8MarcRecordClass record;
    record.Nuc("(CaOONL)");
    St(record).MarcRecordFormat = "A";
    record.SetDefaultFldOrderAuth();
    record.FldAdd("645", "  ", D("$at$5DLC"), false);
    record.FldAdd("645", "  ", D("$an"), false);
    EXPECT_EQ(ListOrder(record), "645/  =$at$5DLC 645/  =$an");
    record.SfdAdd("5", "CaOONL");
    EXPECT_EQ(ListOrder(record), "645/  =$an$5CaOONL 645/  =$at$5DLC -645/  =$an$5CaOONL");
}

// A rewrite in place orders the new text's subfields by its new tag's rule,
// also when the key's search for a local $5 yields to a pump that sets the
// field pointer again (which loads the rule of the field's old tag).
TEST(FldChange, TheNewTagsRuleOrdersTheTextWhenThePumpMovesTheCursor) {
    for (const bool bPump : {false, true}) {
        SCOPED_TRACE(bPump ? "pump" : "no pump");
        Utf8MarcRecordClass record;
        record.Nuc("(CaOONL)");
        record.SetDefaultFldOrderAuth();
        record.SetSfdOrder("A", "100", "6a{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}5");
        record.MarcRecordIn(Iso2709("nz  a", {"001a1", "10010$aName$dDate"}));
        ASSERT_EQ(record.MarcRecordFormat(), "A");
        ASSERT_TRUE(record.FldFindFirst("100", ""));
        int iYields = 0;
        if (bPump)
            platform::SetEventPump([&] {
                ++iYields;
                record.FldPointer(record.FldPointer());
            });
        record.FldChange("645", "  ", D("$5DLC$aX$dY"));
        platform::SetEventPump(nullptr);
        EXPECT_EQ(bPump, iYields > 0);
        EXPECT_EQ(Dollar(record.FldText()), "$5DLC$aX$dY");
        EXPECT_FALSE(record.SfdOrderChanged());
        EXPECT_EQ(record.FldsWithSfdsOutOfOrder(), "");
    }
}

TEST(SfdOrderRules, CompiledStepsAndCompletion) {
    struct Case {
        const char* pattern;
        const char* steps;  // type:codes per step
        const char* repeated;
        const char* leads;
    };
    const Case cases[] = {
        {"6a{#bcfghknps}", "0:6 0:a 1:bcfghknps", "", ""},
        {"6a{#qbcdek}{u4}{!tkfghlmnoprs}{#vxyz}", "0:6 0:a 1:qbcdek 0:u4 2:tkfghlmnoprs 1:vxyz", "k", "t"},
        {"{6}{w}{a}{#bcdgkn}", "0:6 0:w 0:a 1:bcdgkn", "", ""},
        {"", "0:", "", ""},
        {"{#}x{^", "1:x", "", ""},          // a typed group without codes passes its type on
        {"a{@bc}{@cd}", "0:a 5:bc 5:cd", "c", ""},  // the last "@" group holding each lead code
        {"ab}{!", "0:a 0:b", "", ""},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        record.ClearSfdOrder("O");
        record.SetSfdOrder("O", "245", c.pattern);
        const SubfieldOrderRule& rule = St(record).SfdOrderOther[1];
        std::string steps;
        for (int16_t s = 0; s <= rule.StepTop; ++s)
            steps += (s ? " " : "") + std::to_string(rule.Steps[static_cast<size_t>(s)].StepType) + ":" +
                     rule.Steps[static_cast<size_t>(s)].Codes;
        EXPECT_EQ(steps, c.steps) << c.pattern;
        EXPECT_EQ(rule.RepeatedCodes, c.repeated) << c.pattern;
        EXPECT_EQ(rule.LeadCodes, c.leads) << c.pattern;
    }

    // Completion: the "#" group of all codes on every rule, then "XXX".
    Utf8MarcRecordClass record;
    RecordTestAccess::SfdOrderInstall(record, "B");
    const Utf8MarcRecordState& st = St(record);
    ASSERT_EQ(st.SfdOrderBibCount, 169);
    const SubfieldOrderRule& r891 = st.SfdOrderBib[static_cast<size_t>(st.SfdOrderBibCount - 1)];
    EXPECT_EQ(r891.Tag, "891");
    EXPECT_EQ(r891.Steps[static_cast<size_t>(r891.StepTop)].Codes, "abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(st.SfdOrderBib[169].Tag, "XXX");
    RecordTestAccess::SfdOrderInstall(record, "B");  // completes once
    EXPECT_EQ(st.SfdOrderBibCount, 169);
    EXPECT_EQ(st.SfdOrderAuthCount, 67);
    // Another family's table, not completed: an unlisted tag meets its last rule.
    St(record).MarcRecordFormat = "A";
    RecordTestAccess::SfdOrderLoad(record, "245");
    EXPECT_EQ(st.SfdOrderCurrent->Rule.Tag, "788");
}

// The table of a compiled rule gives for every octet what the rule gives
// for it as a code, over the installed tables of every family and patterns
// of every kind of step (repeated codes, title steps, codes twice in a step).
TEST(SfdOrderRules, CompiledCodesAnswerAsTheRuleDoes) {
    auto same = [](const SubfieldOrderCodePlace& a, const SubfieldOrderCodePlace& b) {
        return a.Step == b.Step && a.StepType == b.StepType && a.Place == b.Place && a.Lead == b.Lead;
    };
    auto check = [&](const SubfieldOrderRule& rule) {
        const auto compiled = CompiledSubfieldOrderRule::Compile(rule);
        for (int c = 0; c < 256; ++c) {
            const std::string sCode(1, static_cast<char>(c));
            const SubfieldOrderCode& got = compiled->Code(static_cast<char>(c));
            const SubfieldOrderCode want = CompiledSubfieldOrderRule::CodeOf(rule, sCode);
            const bool bSame = same(got.Plain, want.Plain) && same(got.Title, want.Title) &&
                               got.Position == want.Position && got.MatchCount == want.MatchCount &&
                               got.TitlePosition == want.TitlePosition &&
                               got.TitleMatchCount == want.TitleMatchCount && got.Repeated == want.Repeated;
            EXPECT_TRUE(bSame) << rule.Tag << " code " << c;
            if (!bSame) return;
        }
    };
    Utf8MarcRecordClass record;
    for (const char* sFamily : {"A", "B", "H", "O"}) RecordTestAccess::SfdOrderInstall(record, sFamily);
    const Utf8MarcRecordState& st = St(record);
    for (const auto* table : {&st.SfdOrderAuth, &st.SfdOrderBib, &st.SfdOrderHold, &st.SfdOrderOther})
        for (const SubfieldOrderRule& rule : *table) check(rule);
    const char* patterns[] = {"", "aa{#tab}{!tka}{kt}{@kz}{@kzt}", "{#ab}{#ab}", "t{!ttk}k{^kx}", "{#\xC3\xA9" "a}b"};
    for (const char* sPattern : patterns) {
        record.ClearSfdOrder("O");
        record.SetSfdOrder("O", sPattern, sPattern);
        RecordTestAccess::SfdOrderInstall(record, "O");
        for (const SubfieldOrderRule& rule : st.SfdOrderOther) check(rule);
    }
    check(SubfieldOrderRule{});
}

// A rule table changed while a field is current leaves that field's rule in
// force until the next rule is loaded.
TEST(SfdOrderRules, TheCurrentRuleOutlivesAChangeOfTheTables) {
    Utf8MarcRecordClass record;
    record.ClearSfdOrder("B");
    record.SetSfdOrder("B", "245", "abc");
    record.MarcRecordIn(Iso2709("nam a", {"001x", "24510$aA$cC"}));
    ASSERT_TRUE(record.FldFindFirst("245", ""));
    record.ClearSfdOrder("B");
    record.SfdMoveLast();
    record.SfdInsertAfter("b", "B");
    EXPECT_EQ(Dollar(record.FldText()), "$aA$bB$cC");
    // The next load of the rule finds the emptied table: one group of all codes.
    record.FldPointer(record.FldPointer());
    record.SfdMoveLast();
    record.SfdInsertAfter("a", "A2");
    EXPECT_EQ(Dollar(record.FldText()), "$aA$bB$cC$aA2");
}

// SfdOrderTest of the subfield at a place of a field, with the cursor on it.
TEST(SfdOrderTest, NameTitlePatternsAndTheTitleSwitch) {
    struct Case {
        const char* format;
        const char* tag;
        const char* field;
        int16_t place;  // 0-based place in the field
        int16_t verdict;
    };
    const Case cases[] = {
        {"A", "100", "$aA$kK$tT", 1, 0},   // $k with the name
        {"A", "100", "$aA$tT$kK", 2, 0},   // $k with the title
        {"A", "100", "$aA$fF$tT", 2, -1},  // the title's lead code goes first
        {"A", "100", "$aA$tT$fF", 1, 0},
        {"A", "100", "$aA$vV$kK", 2, -1},  // $k before the subdivisions
        {"A", "100", "$aA$kK$vV", 1, 0},
        {"A", "100", "$kK$aA", 0, 1},
        {"B", "245", "$aA$zZ$bB", 1, 1},   // an unlisted code: the last group, after the listed ones
        {"B", "245", "$bB$aA", 1, -1},
        {"B", "245", "$aA$aB", 1, 0},      // two of a code side by side
        {"B", "066", "$cC$aA", 0, 0},      // a plain group at step 0 is not tested within
        {"B", "040", "$aA$dD$cC", 2, -1},
        {"B", "245", "$aA", 0, 0},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        St(record).MarcRecordFormat = c.format;
        RecordTestAccess::SfdOrderInstall(record, c.format);
        record.IgnoreSfdOrder(true);
        record.FldAdd(c.tag, "1 ", D(c.field), false);
        record.IgnoreSfdOrder(false);
        int16_t slot = St(record).Fields[0].FirstSubfield;
        for (int i = 0; i < c.place; ++i) slot = St(record).Fields[0].Subfields()[static_cast<size_t>(slot)].NextSubfield;
        record.SfdPointer(slot);
        EXPECT_EQ(RecordTestAccess::SfdOrderTest(record, slot), c.verdict) << c.tag << " " << c.field << " " << c.place;
        EXPECT_EQ(record.SfdPointer(), slot);
    }
    Utf8MarcRecordClass ignoring;
    ignoring.IgnoreSfdOrder(true);
    ignoring.FldAdd("245", "10", D("$bB$aA"), false);
    EXPECT_EQ(RecordTestAccess::SfdOrderTest(ignoring, 1), 0);
}

TEST(MarcRecordIn, LoadsOrderFieldsAndSubfieldsByTheRules) {
    struct Case {
        const char* label;
        std::vector<std::string> fields;
        const char* tags;
        bool modified;
        bool sfdChanged;
        const char* withSfds;
    };
    const Case cases[] = {
        {"in order", {"001x", "24510$aT$cC", "650 0$aS"}, "001 245 650", false, false, ""},
        {"a field moved", {"001x", "650 0$aS", "24510$aT"}, "001 245 650", true, false, ""},
        {"a subfield moved", {"001x", "24510$cC$aT"}, "001 245", true, true, "245"},
        {"a later subfield moved", {"001x", "24510$6880-01$bB$aT"}, "001 245", true, true, "245"},
        {"paired 880", {"24510$6880-01$aT", "880 0$6650-01$aS", "88010$6245-01$aT", "650 0$6880-01$aS"},
         "245 880 650 880", true, false, ""},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        record.SetDefaultFldOrderBib();
        record.MarcRecordIn(Iso2709("nam a", c.fields));
        EXPECT_EQ(TagOrder(record), c.tags) << c.label;
        EXPECT_EQ(record.MarcRecordModified(), c.modified) << c.label;
        EXPECT_EQ(record.SfdOrderChanged(), c.sfdChanged) << c.label;
        EXPECT_EQ(record.FldsWithSfdsOutOfOrder(), c.withSfds) << c.label;
        EXPECT_EQ(record.FldOrderChanged(), c.modified && !c.sfdChanged) << c.label;
    }
}

// A load whose rules moved a subfield says so in MarcRecordModified whatever
// the code, also where the record's text is rewritten afterwards (an 8-bit
// record moved into UTF-8, a UTF-8 record decomposed): the 776 of a real
// catalogue record, $i$a$<code>$d$w, whose code the pattern does not name.
// The same field in order is no change.
TEST(MarcRecordIn, TheModifiedFlagTellsEveryMoveOfTheRulesWhateverTheCode) {
    const std::vector<std::string> codes = {"v", "\xB9", "\xC2\xB9", "\xE2\x80\x99", "\xC3"};
    for (const std::string& code : codes) {
        for (const char* leader : {"nam a", "nam  "}) {
            for (const char* in : {"U", "M"}) {
                for (const char* note : {"$aNote", "$aCaf\xC3\xA9"}) {  // the second decomposed in UTF-8
                    const std::string what = "code " + testsupport::Hex(code) + ", leader " + leader + ", in " + in +
                                             ", note " + note;
                    const std::string moved = "77608$iOnline$aAuthor$" + code + "x$dPub$w(OCoLC)1";
                    const std::string inOrder = "77608$iOnline$aAuthor$dPub$w(OCoLC)1$" + code + "x";
                    Utf8MarcRecordClass record;
                    record.CharacterSetIn(in);
                    record.MarcRecordIn(Iso2709(leader, {"001x", std::string("500  ") + note, moved}));
                    ASSERT_FALSE(record.MarcRecordIn().empty()) << what;
                    EXPECT_TRUE(record.SfdOrderChanged()) << what;
                    EXPECT_TRUE(record.MarcRecordModified()) << what;
                    record.MarcRecordIn(Iso2709(leader, {"001x", std::string("500  ") + note, inOrder}));
                    ASSERT_FALSE(record.MarcRecordIn().empty()) << what;
                    EXPECT_FALSE(record.SfdOrderChanged()) << what;
                    EXPECT_FALSE(record.MarcRecordModified()) << what;
                }
            }
        }
    }
}

// Whatever left a field or a subfield out of the order of its slot during a
// load (a field placed before another, a linked 880 after its partner, a
// subfield placed by its rank or shifted by the order loop after a $t, the
// rewrites of decomposition and of the move into the output set), the load
// marks the record modified: the record's tables are read after each load of
// the records of testdata and of crafted ones, in every pair of sets.
TEST(MarcRecordIn, ARecordLeftOutOfSlotOrderIsMarkedModifiedWhateverMovedIt) {
    // Whether list order differs from slot order anywhere, read off the tables.
    const auto outOfSlotOrder = [](const Utf8MarcRecordState& s) {
        int16_t expected = 0;
        for (int16_t i = s.FldFirst; i >= 0 && i < s.FldCount && expected <= s.FldCount;
             i = s.Fields[static_cast<size_t>(i)].NextField, ++expected) {
            if (i != expected) return true;
            const FieldEntry& field = s.Fields[static_cast<size_t>(i)];
            int16_t slot = 0;
            for (int16_t j = field.FirstSubfield; j >= 0 && j <= field.SubfieldTop && slot <= field.SubfieldTop;
                 j = field.Subfields()[static_cast<size_t>(j)].NextSubfield, ++slot)
                if (j != slot) return true;
        }
        return false;
    };
    std::vector<std::string> records;
    for (const char* file : {"bib-utf8.mrc", "bib-marc8.mrc", "auth-utf8.mrc", "auth-marc8.mrc", "microlif.mrc"}) {
        std::ifstream in(std::string(EXITDESK_SOURCE_DIR "/testdata/records/") + file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = 0, end; (end = text.find('\x1D', at)) != std::string::npos; at = end + 1)
            records.push_back(text.substr(at, end + 1 - at));
    }
    const std::vector<std::pair<const char*, std::vector<std::string>>> crafted = {
        {"nam a", {"001x", "650 0$aSubject", "24510$aTitle"}},
        {"nam a", {"001x", "24510$6880-01$aTitle", "500  $aNote", "88010$6245-01$aTitre"}},
        {"nam a", {"001x", "24510$bSub$aTitle", "500  $aCaf\xC3\xA9"}},
        {"nam a", {"001x", "24510$bSub$aCaf\xC3\xA9"}},
        {"nam a", {"001x", "70012$aAuthor$tTitle$dDate$aMore$tOther"}},
        {"nam a", {"001x", "70012$aAuthor$tTitle$5Lib$kForm"}},
        {"nqm a", {"001x", "24510$6880-01$aTitle", "500  $aNote", "88010$6245-01$aTitre"}},
        {"nz  a", {"001x", "40010$aName$tTitle$dDate$aMore", "10010$dDate$aName"}},
        {"nam a", {"001x", "24510$aTitle", "24500$bFirst$aSecond"}},
    };
    for (const auto& [leader, fields] : crafted) records.push_back(Iso2709(leader, fields));
    size_t marked = 0;
    for (const std::string& text : records) {
        for (const char* in : {"M", "U", "O", "V", "L"}) {
            for (const char* out : {"M", "U", "O", "V"}) {
                Utf8MarcRecordClass record;
                record.CharacterSetIn(in);
                record.CharacterSetOut(out);
                try {
                    record.MarcRecordIn(text);
                } catch (const RaisedError&) {
                    continue;
                }
                if (!outOfSlotOrder(RecordTestAccess::State(record))) continue;
                ++marked;
                EXPECT_TRUE(record.MarcRecordModified()) << testsupport::Hex(text.substr(0, 40)) << " " << in << ">" << out;
            }
        }
    }
    // (The records and sets above leave some records out of slot order.)
    EXPECT_GT(marked, 0u);
}

// Fields with equal order keys keep the order given, under every way 880
// pairing is switched on: a load of such a record moves nothing, and load,
// output, load is a fixpoint.
TEST(MarcRecordIn, EqualKeysKeepTheirOrderSoThatALoadIsAFixpoint) {
    testsupport::TempSettingsFolder folder;
    testsupport::WriteFile(folder.File("bibsup.cfg"), "[ExtendedFieldOrder]\na=001-999 TAG\nb=880 PAIRED\n");
    struct Setup {
        const char* label;
        const char* leader;  // leader/05-09
        bool orderFile;
        bool bibDefaults;
    };
    const Setup setups[] = {
        {"bibliographic defaults", "nam a", false, true},
        {"an order file with PAIRED", "nam a", true, false},
        {"construction defaults of a format that pairs", "nqm a", false, false},
    };
    struct Record {
        const char* label;
        std::vector<std::string> fields;
    };
    const Record records[] = {
        {"unlinked 880s, occurrence 00",
         {"001x", "24510$aTitle", "88010$6245-00/(N$aA", "88010$6245-00/(2/r$aB", "88010$6245-00$aC",
          "650 0$aSubject"}},
        {"two 880s of one partner",
         {"001x", "24510$6880-01$aTitle", "88010$6245-01/(N$aA", "88010$6245-01/(2/r$aB", "650 0$aSubject"}},
        {"a partner's key run", {"001x", "24510$6880-01$aA", "24510$6880-01$aB", "88010$6245-01$aC"}},
        {"880s without linkage", {"001x", "24510$aTitle", "880  $aA", "880  $aB", "880  $aC"}},
    };
    for (const Setup& setup : setups) {
        for (const Record& r : records) {
            for (const bool bNoChange : {false, true}) {
                SCOPED_TRACE(std::string(setup.label) + ", " + r.label + (bNoChange ? ", no change" : ""));
                Utf8MarcRecordClass record;
                if (setup.orderFile) record.FldOrderFolder(folder.Path());
                if (setup.bibDefaults) record.SetDefaultFldOrderBib();
                record.MakeNoChange(bNoChange);
                std::string sGiven;
                for (const std::string& f : r.fields) {
                    if (!sGiven.empty()) sGiven += ' ';
                    sGiven += f.substr(0, 3) + (f.compare(0, 2, "00") == 0 ? "=" : "/" + f.substr(3, 2) + "=") +
                              f.substr(f.compare(0, 2, "00") == 0 ? 3 : 5);
                }
                record.MarcRecordIn(Iso2709(setup.leader, r.fields));
                EXPECT_EQ(record.IsMarcErrorText(), "");
                EXPECT_TRUE(St(record).FldOrderPairedBib || St(record).FldOrderPairedOther);
                EXPECT_EQ(ListOrder(record), sGiven);
                EXPECT_FALSE(record.MarcRecordModified());
                const std::string sOut = record.MarcRecordOut();
                record.MarcRecordIn(sOut);
                EXPECT_EQ(ListOrder(record), sGiven);
                EXPECT_FALSE(record.MarcRecordModified());
                EXPECT_EQ(record.MarcRecordOut(), sOut);
            }
        }
    }
}

// The first record of one of testdata's files.
std::string FirstRecordOf(const std::string& file) {
    std::ifstream in(EXITDESK_SOURCE_DIR "/testdata/records/" + file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.substr(0, text.find('\x1D') + 1);
}

// A record loads, reads and writes alike on an object that loaded records of
// other families before it and on a new object with the same rules: each
// family's rules are made ready at the first load of that family, not only
// at the object's first load. Under the defaults, under a caller's own rules
// and under order files; holdings records after a record of the other
// formats, whose pairing of 880s is not theirs.
TEST(MarcRecordIn, ARecordLoadsAfterRecordsOfOtherFamiliesAsOnANewObject) {
    const auto firstRecordOf = FirstRecordOf;
    // What a record of each family looks like in the rules' terms: codes no
    // pattern names ($2 of 336-338, $0 after $2, $5 after $a), tags without a
    // pattern of their own (588, 856, 880), an 046 whose $2 follows $f.
    const std::string bib = Iso2709(
        "nam a", {"001crafted", "24510$aTitle$pPart", "336  $atext$btxt$2rdacontent",
                  "337  $aunmediated$bn$2rdamedia", "338  $avolume$bnc$2rdacarrier",
                  "588  $aDescription based on print version record.$5DLC", "650 7$aCats.$2fast$0(OCoLC)fst00849467",
                  "85640$uhttp://example.org/1$zOnline$qtext/html", "880  $6245-01$aTitle$pPart"});
    const std::string auth = Iso2709("nz  a", {"001crafted", "046  $f1900$2edtf", "1001 $aSmith, John,$d1900-"});
    // (Its 880 stands apart from the 852 it is linked to: pairing would move it.)
    const std::string holdings =
        Iso2709("nx  a", {"001hold", "004crafted", "8520 $6880-01$aDLC$bMain$hQA76$iA1$zNote", "853  $81$av.",
                          "8800 $6852-01$aDLC"});
    struct Prior {
        char family;
        std::string text;
    };
    const Prior priors[] = {{'A', firstRecordOf("auth-utf8.mrc")},
                            {'B', firstRecordOf("bib-utf8.mrc")},
                            {'H', holdings},
                            {'O', Iso2709("nq  a", {"001other", "24510$aTitle"})}};
    const struct {
        const char* name;
        char family;
        const std::string& text;
    } targets[] = {{"the bibliographic record", 'B', bib}, {"the authority record", 'A', auth},
                   {"the holdings record", 'H', holdings}};

    testsupport::TempSettingsFolder folder;
    testsupport::WriteFile(folder.File("bibsup.cfg"), "[SubfieldOrder]\n588=a5\n856=uzq\n");
    testsupport::WriteFile(folder.File("authsup.cfg"), "[FieldOrder]\n0XX=TAG\n[SubfieldOrder]\n046=f2\n");
    // Holdings fields by tag, 880s not paired (other formats pair theirs).
    testsupport::WriteFile(folder.File("holdsup.cfg"), "[FieldOrder]\n0XX=TAG\n8XX=TAG\n");
    const struct {
        const char* name;
        std::function<void(Utf8MarcRecordClass&)> set;
    } setups[] = {
        {"the defaults", [](Utf8MarcRecordClass&) {}},
        {"a caller's own rules",
         [](Utf8MarcRecordClass& r) {
             r.ClearSfdOrder("B");
             r.SetSfdOrder("B", "245", "6a{#bcfghknps}");
             r.SetSfdOrder("B", "650", "63a{#bcde}{#vxyz}2");
             r.ClearFldOrder("A");
             r.SetFldOrder("A", "001", "399", 6);
         }},
        {"order files", [&folder](Utf8MarcRecordClass& r) { r.FldOrderFolder(folder.Path()); }},
    };
    // What the record shows: written out, its flags, then an edit by the rules.
    const auto shown = [](Utf8MarcRecordClass& r, const std::string& sText) {
        r.MarcRecordIn(sText);
        std::string out = Dollar(r.MarcRecordOut()) + "\nmodified " + std::to_string(r.MarcRecordModified()) +
                          " out of order " + std::to_string(r.FldsOutOfOrder()) +
                          std::to_string(r.SubfieldsOutOfOrder()) + " [" + r.FldsWithSfdsOutOfOrder() + "]\n";
        r.FldAdd("500", "  ", D("$5DLC$aAdded note."), false);
        return out + Dollar(r.MarcRecordOut());
    };
    for (const auto& setup : setups)
        for (const auto& target : targets) {
            Utf8MarcRecordClass fresh;
            setup.set(fresh);
            const std::string sFresh = shown(fresh, target.text);
            if (std::string(setup.name) == "the defaults" && target.family != 'H') {
                // Sound records: a new object writes them as given.
                EXPECT_FALSE(fresh.MarcRecordModified()) << target.name;
                fresh.MarcRecordIn(target.text);
                EXPECT_EQ(Dollar(fresh.MarcRecordOut()), Dollar(target.text)) << target.name;
            }
            // After one record of each other family, and after all of them.
            std::vector<std::vector<const Prior*>> runs, all(1);
            for (const Prior& prior : priors)
                if (prior.family != target.family) {
                    runs.push_back({&prior});
                    all[0].push_back(&prior);
                }
            runs.push_back(all[0]);
            for (const auto& run : runs) {
                std::string sRun;
                Utf8MarcRecordClass used;
                setup.set(used);
                for (const Prior* prior : run) {
                    used.MarcRecordIn(prior->text);
                    ASSERT_EQ(used.IsMarcErrorText(), "");
                    sRun += std::string(1, prior->family) + " ";
                }
                EXPECT_EQ(shown(used, target.text), sFresh)
                    << target.name << " under " << setup.name << " after " << sRun;
            }
        }
}

// A record of each order family that an object may have loaded before.
struct FamilyRecord {
    char family;
    std::string text;
};

std::vector<FamilyRecord> RecordsOfEachFamily() {
    return {{'A', FirstRecordOf("auth-utf8.mrc")},
            {'B', FirstRecordOf("bib-utf8.mrc")},
            {'H', Iso2709("nx  a", {"001hold", "004crafted", "8520 $aDLC$bMain$hQA76$iA1$zNote"})},
            {'O', Iso2709("nq  a", {"001other", "245  $aTitle$bRest"})}};
}

// A record made by NewRecord (or by NewRecord without a type and a leader
// edit into the family, or by adds alone to a new object) takes added fields
// as a record of its family loaded first would: on a new object and after a
// load of each family alike, every field here as given (codes the family's
// patterns do not name, tags without a pattern of their own).
TEST(NewRecord, FieldsAddedArePlacedAlikeOnANewObjectAndAfterALoadOfEachFamily) {
    const platform::ManualClock clock(rt::DateTime::FromParts(2026, 1, 2, 3, 4, 5));
    const std::pair<const char*, const char*> adds[] = {
        {"336", "  $atext$btxt$2rdacontent"},       {"337", "  $aunmediated$bn$2rdamedia"},
        {"338", "  $avolume$bnc$2rdacarrier"},      {"650", " 7$aTopic$2fast$0(OCoLC)fst1"},
        {"991", "  $aLocal$tTitle"},                {"046", "  $f1900$2edtf"},
        {"852", "0 $aDLC$bMain$hQA76$zNote"},
    };
    const struct {
        const char* type;
        const char* level;
    } kinds[] = {{"a", "m"}, {"m", ""}, {"z", ""}, {"x", ""}, {nullptr, nullptr}};
    const std::vector<FamilyRecord> priors = RecordsOfEachFamily();
    for (const auto& kind : kinds)
        for (const bool bByLeaderEdit : {false, true}) {
            if (kind.type == nullptr && bByLeaderEdit) continue;
            const std::string sMade = kind.type == nullptr ? std::string("adds alone")
                                                           : std::string("NewRecord ") + kind.type +
                                                                 (bByLeaderEdit ? " by a leader edit" : "");
            const auto made = [&](Utf8MarcRecordClass& r) {
                if (kind.type == nullptr) {
                    // Adds alone, to the record the object holds (none: format "B").
                } else if (bByLeaderEdit) {
                    r.NewRecord("", "");
                    r.ChangeLeaderValue(6, kind.type);
                } else {
                    r.NewRecord(kind.type, kind.level);
                }
                for (const auto& [tag, field] : adds) r.FldAdd(tag, std::string(field, 2), D(field + 2), false);
                std::string out = Dollar(r.MarcRecordOut()) + "\nmodified " + std::to_string(r.MarcRecordModified());
                for (const auto& [tag, field] : adds) {
                    EXPECT_TRUE(r.FldFindFirst(tag, "")) << sMade << " " << tag;
                    EXPECT_EQ(Dollar(r.FldText()), field + 2) << sMade;
                }
                return out;
            };
            Utf8MarcRecordClass fresh;
            const std::string sFresh = made(fresh);
            for (const FamilyRecord& prior : priors) {
                // (Adds alone go to a record of the family the object held:
                // after a bibliographic record, emptied.)
                if (kind.type == nullptr && prior.family != 'B') continue;
                Utf8MarcRecordClass used;
                used.MarcRecordIn(prior.text);
                ASSERT_EQ(used.IsMarcErrorText(), "");
                if (kind.type == nullptr) used.MarcRecordIn("");
                EXPECT_EQ(made(used), sFresh) << sMade << " after a record of family " << prior.family;
            }
        }
}

// The first load after the rules changed gives what the next load of the same
// text gives, output and MarcRecordModified, whatever family was loaded
// between: after ClearSfdOrder (before a load or on a record held), after
// ClearFldOrder, and after an order folder without a SubfieldOrder section
// or without files. A family's emptied subfield table takes its defaults
// completed, so sound records are written as given.
TEST(MarcRecordIn, TheFirstLoadAfterAChangeOfTheRulesIsTheSecond) {
    const std::string bib = Iso2709(
        "nam a", {"001crafted", "24510$aTitle", "336  $atext$btxt$2rdacontent", "337  $aunmediated$bn$2rdamedia",
                  "338  $avolume$bnc$2rdacarrier", "650 7$aTopic$2fast$0(OCoLC)fst1", "720  $aName",
                  "85640$uhttp://example.org/1", "991  $aLocal$tTitle"});
    const std::string auth = Iso2709("nz  a", {"001crafted", "046  $f1900$2edtf", "1001 $aSmith, John,$d1900-"});
    const std::string holdings = Iso2709("nx  a", {"001hold", "004crafted", "8520 $aDLC$bMain$zNote$hQA76"});
    const struct {
        char family;
        const std::string& text;
    } targets[] = {{'B', bib}, {'A', auth}, {'H', holdings}};

    testsupport::TempSettingsFolder empty;
    testsupport::TempSettingsFolder fieldsOnly;
    for (const char* file : {"bibsup.cfg", "authsup.cfg", "holdsup.cfg"})
        testsupport::WriteFile(fieldsOnly.File(file), "[FieldOrder]\n0XX=TAG\n");
    const struct {
        const char* name;
        std::function<void(Utf8MarcRecordClass&)> set;
        bool bAsGiven;  // the rules keep these records as given
    } changes[] = {
        {"ClearSfdOrder of A", [](Utf8MarcRecordClass& r) { r.ClearSfdOrder("A"); }, true},
        {"ClearSfdOrder of B", [](Utf8MarcRecordClass& r) { r.ClearSfdOrder("B"); }, true},
        {"ClearSfdOrder of H", [](Utf8MarcRecordClass& r) { r.ClearSfdOrder("H"); }, true},
        {"ClearSfdOrder of each family",
         [](Utf8MarcRecordClass& r) {
             for (const char* family : {"A", "B", "H", "O"}) r.ClearSfdOrder(family);
         },
         true},
        {"ClearSfdOrder on a record held",
         [&](Utf8MarcRecordClass& r) {
             r.MarcRecordIn(bib);
             for (const char* family : {"A", "B", "H"}) r.ClearSfdOrder(family);
         },
         true},
        {"ClearFldOrder of each family",
         [](Utf8MarcRecordClass& r) {
             for (const char* family : {"A", "B", "H"}) r.ClearFldOrder(family);
         },
         false},
        {"an empty order folder", [&](Utf8MarcRecordClass& r) { r.FldOrderFolder(empty.Path()); }, true},
        {"order files without a SubfieldOrder section",
         [&](Utf8MarcRecordClass& r) { r.FldOrderFolder(fieldsOnly.Path()); }, true},
    };
    const std::vector<FamilyRecord> priors = RecordsOfEachFamily();
    const auto shown = [](Utf8MarcRecordClass& r, const std::string& sText) {
        r.MarcRecordIn(sText);
        return Dollar(r.MarcRecordOut()) + "\nmodified " + std::to_string(r.MarcRecordModified());
    };
    for (const auto& change : changes)
        for (const auto& target : targets) {
            // Straight after the change, and after a record of each other family.
            std::vector<const FamilyRecord*> runs = {nullptr};
            for (const FamilyRecord& prior : priors)
                if (prior.family != target.family) runs.push_back(&prior);
            for (const FamilyRecord* prior : runs) {
                Utf8MarcRecordClass r;
                change.set(r);
                if (prior) r.MarcRecordIn(prior->text);
                const std::string sFirst = shown(r, target.text);
                const std::string sSecond = shown(r, target.text);
                const std::string sWhere = std::string(change.name) + ", then " +
                                           (prior ? std::string("a record of family ") + prior->family : "no record") +
                                           ", then the record of family " + target.family;
                EXPECT_EQ(sFirst, sSecond) << sWhere;
                if (change.bAsGiven) {
                    EXPECT_EQ(sFirst, Dollar(target.text) + "\nmodified 0") << sWhere;
                }
            }
        }
}

// A pattern a caller sets on an object that has made its rules ready (after a
// load, emptied) acts as one set on a new object before its first load: a
// new tag's pattern governs that tag alone, and a pattern given again for a
// tag keeps the final group of the codes it does not name.
TEST(SetSfdOrder, APatternSetAfterALoadActsAsOnANewObject) {
    const std::string bib = Iso2709("nam a", {"001x", "24510$aTitle$nOne$bRest$cBy", "336  $atext$btxt$2rdacontent",
                                              "500  $aNote$5DLC", "999  $bB$aA"});
    const auto set = [](Utf8MarcRecordClass& r) {
        r.SetSfdOrder("B", "999", "ba");
        r.SetSfdOrder("B", "245", "6a{#bc}");
    };
    Utf8MarcRecordClass fresh;
    set(fresh);
    fresh.MarcRecordIn(bib);
    const std::string sFresh = Dollar(fresh.MarcRecordOut());
    for (const std::string& prior : {bib, FirstRecordOf("auth-utf8.mrc")}) {
        Utf8MarcRecordClass used;
        used.MarcRecordIn(prior);
        used.MarcRecordIn("");
        set(used);
        used.MarcRecordIn(bib);
        EXPECT_EQ(Dollar(used.MarcRecordOut()), sFresh);
    }
    // The 336 as given; the 245's $n after the codes its pattern names.
    EXPECT_NE(sFresh.find("$atext$btxt$2rdacontent"), std::string::npos) << sFresh;
    EXPECT_NE(sFresh.find("$aTitle$bRest$cBy$nOne"), std::string::npos) << sFresh;
}

// ClearSfdOrder on a record held: its edits meet the catch-all until the next
// record of the family, which installs the family's defaults whether or not
// the record held was edited in between.
TEST(ClearSfdOrder, AnEditOfTheRecordHeldChangesNothingOfTheNextLoads) {
    const std::string bib = Iso2709("nam a", {"001x", "24510$bRest$aTitle", "500  $aNote"});
    std::vector<std::string> outs;
    for (const bool bEdit : {false, true}) {
        Utf8MarcRecordClass r;
        r.MarcRecordIn(bib);
        r.ClearSfdOrder("B");
        if (bEdit) {
            r.FldAdd("246", "30", D("$bOther$aTitle"), false);
            EXPECT_EQ(Dollar(r.FldText()), "$bOther$aTitle");  // the catch-all: any order
        }
        r.MarcRecordIn(bib);
        outs.push_back(Dollar(r.MarcRecordOut()) + "\nmodified " + std::to_string(r.MarcRecordModified()));
    }
    EXPECT_EQ(outs[1], outs[0]);
    EXPECT_NE(outs[0].find("$aTitle$bRest"), std::string::npos) << outs[0];
}

// Placement costs no walk of the field per subfield, nor of the record per
// field, where the rules allow it: either would make the work grow with the
// square of the size. Each is placed at a size and at eight times that: the
// work grows about eightfold, where a walk would make it 64-fold.
TEST(FldAdd, ALongFieldAndManyFieldsArePlacedInLinearTime) {
    // n $2 and then n $a, every $a before every $2; the last one placed is
    // the largest, of 16,000 of each.
    std::unique_ptr<Utf8MarcRecordClass> record;
    const double fieldGrowth = testsupport::GrowthRatio(
        [&](size_t n) {
            record = std::make_unique<Utf8MarcRecordClass>();
            record->SetDefaultFldOrderBib();
            record->MarcRecordIn(Iso2709("nam a", {"001x"}));
            std::string sField;
            for (size_t i = 0; i < n; ++i) sField += D("$2x");
            for (size_t i = 0; i < n; ++i) sField += D("$ay");
            record->FldAdd("650", " 0", sField, false);
        },
        2000, 16000);
    EXPECT_LT(fieldGrowth, 22.6);
    const std::string sText = Dollar(record->FldText());
    EXPECT_EQ(sText.substr(0, 6), "$ay$ay");
    EXPECT_EQ(sText.substr(sText.size() - 6), "$2x$2x");
    EXPECT_EQ(sText.substr(3 * 16000 - 3, 6), "$ay$2x");
    EXPECT_TRUE(record->SfdOrderChanged());
    EXPECT_EQ(record->FldsWithSfdsOutOfOrder(), "650");

    // n fields of one long key, each after all the others; the last record
    // made has 32,765.
    std::unique_ptr<Utf8MarcRecordClass> many;
    const double fieldsGrowth = testsupport::GrowthRatio(
        [&](size_t n) {
            many = std::make_unique<Utf8MarcRecordClass>();
            St(*many).FldOrderKeyForTests = [](const std::string&, const std::string&, const std::string&) {
                return std::string(400, 'k');
            };
            for (size_t i = 0; i < n; ++i) many->FldAdd("500", "  ", std::to_string(i), false);
        },
        4096, 32765);
    EXPECT_LT(fieldsGrowth, 22.6);
    EXPECT_EQ(St(*many).FldCount, 32765);
    EXPECT_TRUE(many->FldMoveFirst(true));
    EXPECT_EQ(many->FldText(), D("$a0"));
    EXPECT_TRUE(many->FldMoveLast(true));
    EXPECT_EQ(many->FldText(), D("$a32764"));
    EXPECT_FALSE(many->MarcRecordModified());
    // The 32,768th field is refused, as ever.
    many->FldAdd("500", "  ", "x", false);
    many->FldAdd("500", "  ", "x", false);
    EXPECT_THROW(many->FldAdd("500", "  ", "x", false), RaisedError);
    EXPECT_EQ(St(*many).FldCount, 32767);
}

// Every $k moves left past every $v: the tests grow with the square of the
// field, and a walk of the field per test would make them grow with its
// cube. At four times the size the work grows about 16-fold, not 64-fold.
TEST(MarcRecordIn, ATitleSwitchOnALongFieldCostsNoWalkPerTest) {
    std::unique_ptr<Utf8MarcRecordClass> record;
    const double growth = testsupport::GrowthRatio(
        [&](size_t n) {
            std::string sField = "1001 $aX";
            for (size_t i = 0; i < n; ++i) sField += "$vA";
            for (size_t i = 0; i < n; ++i) sField += "$kB";
            record = std::make_unique<Utf8MarcRecordClass>();
            record->MarcRecordIn(Iso2709("nz  a", {"001x", sField}));
        },
        375, 1500);
    EXPECT_LT(growth, 32.0);
    ASSERT_TRUE(record->FldFindFirst("100", ""));
    const std::string sText = Dollar(record->FldText());
    EXPECT_EQ(sText.substr(0, 9), "$aX$kB$kB");
    EXPECT_EQ(sText.substr(sText.size() - 6), "$vA$vA");
    EXPECT_TRUE(record->SfdOrderChanged());
}

TEST(SummarizeFieldOrderInstructions, DefaultTables) {
    Utf8MarcRecordClass record;
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("A"), "000-999 in generic order");
    record.SetDefaultFldOrderBib();
    record.SetDefaultFldOrderHold();
    const std::string sBib = record.SummarizeFieldOrderInstructions("B");
    EXPECT_EQ(sBib.substr(0, 17), "001-399 by tag\r\n4");
    EXPECT_EQ(sBib.substr(sBib.size() - 24), "850-999 in generic order");
    EXPECT_EQ(std::count(sBib.begin(), sBib.end(), '\n'), 9);
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("H"),
              "001-852 by tag\r\n853-869 in generic order\r\n870-999 by tag");
    record.SetDefaultFldOrderAuth();
    const std::string sAuth = record.SummarizeFieldOrderInstructions("A");
    for (const char* phrase : {"400-499 in reference order", "642-642 local $5 comes first", "700-799 by second indicator"})
        EXPECT_NE(sAuth.find(phrase), std::string::npos) << phrase;
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("M"), "");
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("b"), "");
}

TEST(FldOrderMethodFromKeyword, Keywords) {
    Utf8MarcRecordClass record;
    struct Case {
        const char* keyword;
        int16_t method;
    };
    const Case cases[] = {
        {"tag", 6},     {"T", 6},        {"7", 1},           {"Indic1", 11}, {"2", 3},  {"nuc", 4},
        {"SFD8", 7},    {"ref", 5},      {"Pair", 8},        {"p lc", 10},   {"PAIREDLC", 10},
        {"rda33x", 12}, {"SubfieldC", 13}, {"Generic", 2},   {"", 2},        {" TAG", 2},
        {"TAG ", 2},    {"\xC3\xA9", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordTestAccess::FldOrderMethodFromKeyword(record, c.keyword), c.method) << c.keyword;
}

TEST(FldOrderFolder, ReadsTheThreeOrderFiles) {
    testsupport::TempSettingsFolder folder;
    testsupport::WriteFile(folder.File("bibsup.cfg"),
                           "[ExtendedFieldOrder]\n; comment\na=100-199 TAG\nb=245 ref\nc=880 PAIRED\n"
                           "d=600-699 PAIRED LC\n\n[FieldOrder]\n0XX=TAG\n"
                           "[SubfieldOrder]\n245=6a{#bcfghknps}\n650=63a{#bcde}{#vxyz}2\n2450=ab\n");
    testsupport::WriteFile(folder.File("holdsup.cfg"), "[SubfieldOrder]\r\n852=ba\r\n");
    testsupport::WriteFile(folder.File("authsup.cfg"),
                           "[FieldOrder]\n0XX=TAG\n6XX=IND2\n7XX=7\n8XX= TAG\n x=TAG\n");
    Utf8MarcRecordClass record;
    record.FldOrderFolder(folder.Path());
    EXPECT_EQ(record.FldOrderFolder(), folder.Path() + "\\");
    const Utf8MarcRecordState& st = St(record);
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("B"),
              "100-199 by tag\r\n245-245 in reference order\r\n600-699 in generic order\r\n001-999 in generic order");
    EXPECT_TRUE(st.FldOrderPairedBib);
    EXPECT_TRUE(st.FldOrderPairedLcBib);
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("H"), "001-999 in generic order");
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("A"),
              "001-009 by tag\r\n010-099 by tag\r\n600-699 by second indicator\r\n700-799 by LCRI 21.30J\r\n"
              "800-899 in generic order\r\n001-999 in generic order");
    ASSERT_EQ(st.SfdOrderBibCount, 2);
    EXPECT_EQ(st.SfdOrderBib[1].Tag, "245");
    EXPECT_EQ(st.SfdOrderBib[2].Tag, "650");
    ASSERT_EQ(st.SfdOrderHoldCount, 1);
    EXPECT_EQ(st.SfdOrderHold[1].Steps[0].Codes, "b");
    EXPECT_EQ(st.SfdOrderAuthCount, 0);
    EXPECT_TRUE(st.OrderSetupPending);

    // The same folder again reads nothing; the files' changes wait.
    testsupport::WriteFile(folder.File("holdsup.cfg"), "[ExtendedFieldOrder]\na=001-999 TAG\n");
    record.FldOrderFolder(folder.Path() + "\\");
    EXPECT_EQ(record.SummarizeFieldOrderInstructions("H"), "001-999 in generic order");

    // A load completes the loaded family; 245 has a rule before 001's, and
    // the subfields follow the file's pattern.
    record.MarcRecordIn(Iso2709("nam a", {"001x", "24510$cC$aT$6880-01"}));
    EXPECT_EQ(ListOrder(record), "245/10=$6880-01$aT$cC 001=x");
    EXPECT_EQ(st.SfdOrderBib[3].Tag, "XXX");

    // "" brings the default field orders back and keeps the subfield tables.
    record.NewRecord("a", "m");
    record.FldOrderFolder("");  // a record with fields: ignored
    EXPECT_EQ(record.FldOrderFolder(), folder.Path() + "\\");
    Utf8MarcRecordClass second;
    second.FldOrderFolder(folder.Path());
    second.FldOrderFolder("");
    EXPECT_EQ(second.FldOrderFolder(), "");
    EXPECT_EQ(second.SummarizeFieldOrderInstructions("H"), "001-852 by tag\r\n853-869 in generic order\r\n870-999 by tag");
    EXPECT_EQ(St(second).SfdOrderBibCount, 2);
}

}  // namespace
