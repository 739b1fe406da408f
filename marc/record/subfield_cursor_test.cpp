// The subfield cursor: assignment, moves with their edges, finds and tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/subfield_test_support.h"

namespace {

using subfield_test::AddField;

Utf8MarcRecordState& St(Utf8MarcRecordClass& record) { return RecordTestAccess::MutableState(record); }

struct Step {
    const char* op;
    const char* codes;
    const char* text;
    bool result;
    int16_t pointer;
};

bool RunStep(Utf8MarcRecordClass& record, const Step& step) {
    const std::string op = step.op;
    if (op == "first") return record.SfdMoveFirst();
    if (op == "last") return record.SfdMoveLast();
    if (op == "next") return record.SfdMoveNext();
    if (op == "prev") return record.SfdMovePrev();
    if (op == "top") return record.SfdMoveTop();
    if (op == "bottom") return record.SfdMoveBottom();
    if (op == "findfirst") return record.SfdFindFirst(step.codes, step.text);
    if (op == "findnext") return record.SfdFindNext(step.codes, step.text);
    if (op == "findlast") return record.SfdFindLast(step.codes, step.text);
    if (op == "findprev") return record.Sfdfindprev(step.codes, step.text);
    if (op == "testfirst") return record.SfdTestFirst(step.codes);
    if (op == "testnext") return record.SfdTestNext(step.codes);
    if (op == "testprev") return record.SfdTestPrev(step.codes);
    ADD_FAILURE() << "unknown step " << op;
    return false;
}

// A 100 field whose slots 0 to 3 are $a 'Smith, John', $b, a deleted $c and $a 'Jones'.
class SubfieldCursor : public ::testing::Test {
protected:
    SubfieldCursor() {
        AddField(record, "100", "1 ", "$aSmith, John$bB$cC$aJones");
        St(record).Fields[0].Subfields()[2].Deleted = true;
    }
    void RunScript(const std::vector<Step>& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            EXPECT_EQ(RunStep(record, s), s.result) << "step " << i << " " << s.op << " " << s.codes << " " << s.text;
            EXPECT_EQ(record.SfdPointer(), s.pointer) << "step " << i << " " << s.op;
            EXPECT_EQ(record.SfdWasFound(), s.pointer >= 0) << "step " << i << " " << s.op;
        }
    }
    Utf8MarcRecordClass record;
};

TEST_F(SubfieldCursor, MovesVisitDeletedSubfieldsAndStopAtTheEnds) {
    RunScript({
        {"first", "", "", true, 0},   {"next", "", "", true, 1},    {"next", "", "", true, 2},
        {"next", "", "", true, 3},    {"next", "", "", false, -1},  {"next", "", "", false, -1},
        {"prev", "", "", false, -1},  {"first", "", "", true, 0},   {"prev", "", "", false, -1},
        {"last", "", "", true, 3},    {"top", "", "", true, 0},     {"next", "", "", true, 0},
        {"next", "", "", true, 1},    {"bottom", "", "", true, 3},  {"prev", "", "", true, 3},
        {"prev", "", "", true, 2},
    });
    record.SfdMoveTop();
    EXPECT_EQ(record.SfdCode(), "");
    record.SfdMoveNext();
    EXPECT_EQ(record.SfdCode(), "a");
}

TEST_F(SubfieldCursor, FindsPassOverDeletedSubfieldsAndFilterByTheNormalForm) {
    RunScript({
        {"findfirst", "ab", "", true, 0},
        {"findnext", "", "", true, 1},  // the saved code list serves
        {"findnext", "", "", true, 3},
        {"findnext", "", "", false, -1},
        {"findnext", "", "", false, -1},
        {"findfirst", "c", "", false, -1},  // only the deleted $c
        {"findfirst", "a", "jones", true, 3},
        {"findnext", "a", "", false, -1},
        {"findfirst", "a", "smith", true, 0},
        {"findnext", "", "", true, 3},  // an empty text filters nothing
        {"findfirst", "a", "smith, j", true, 0},
        {"findfirst", "a", "smithers", false, -1},
        {"findlast", "b", "", true, 1},
        {"findprev", "a", "", true, 0},
        {"findprev", "", "", false, -1},
        {"findlast", "a", "sm", true, 0},
        {"top", "", "", true, 0},
        {"findnext", "a", "", true, 0},  // from the top the first subfield is a candidate
        {"bottom", "", "", true, 3},
        {"findprev", "a", "", true, 3},  // from the bottom the last one is
        {"findprev", "", "JONES", false, -1},
    });
    EXPECT_EQ(St(record).SfdSearchText, "JONES");
    EXPECT_EQ(St(record).SfdSearchCodes, "a");
}

TEST_F(SubfieldCursor, FindsWithoutCodesNeedASavedListAndAFoundField) {
    record.SfdPointer(1);
    EXPECT_FALSE(record.SfdFindNext("", ""));  // no list saved yet: nothing moves
    EXPECT_EQ(record.SfdPointer(), 1);
    EXPECT_TRUE(record.SfdFindFirst("a", "smith"));

    St(record).FldWasFound = false;  // as after a failed field search
    EXPECT_FALSE(record.SfdFindLast("", "jones"));
    EXPECT_EQ(record.SfdPointer(), 0);
    EXPECT_EQ(St(record).SfdSearchText, "SMITH");  // the last find settles codes first
    EXPECT_FALSE(record.SfdFindFirst("", "jones"));
    EXPECT_EQ(record.SfdPointer(), 0);
    EXPECT_EQ(St(record).SfdSearchText, "JONES");
}

TEST_F(SubfieldCursor, TestsPutTheCursorFoundStateAndCodesBack) {
    record.SfdFindFirst("a", "smith");
    RunScript({
        {"testnext", "b", "", true, 0},
        {"testnext", "c", "", false, 0},
        {"testfirst", "a", "", true, 0},
        {"testprev", "a", "", false, 0},
    });
    EXPECT_EQ(St(record).SfdSearchCodes, "a");
    EXPECT_EQ(St(record).SfdSearchText, "");  // the first test normalized an empty text
    record.SfdMoveBottom();
    record.SfdTestPrev("a");
    EXPECT_FALSE(St(record).SfdAtTop);
    EXPECT_FALSE(St(record).SfdAtBottom);

    // With no code list at all the test answers the found state the cursor had.
    Utf8MarcRecordClass fresh;
    AddField(fresh, "245", "00", "$aTitle");
    EXPECT_TRUE(fresh.SfdTestFirst(""));
    fresh.SfdMoveNext();
    EXPECT_FALSE(fresh.SfdTestFirst(""));
}

TEST_F(SubfieldCursor, AssignmentChecksTheRangeButNotTheDeletedFlag) {
    struct Case {
        int16_t value;
        int16_t pointer;
    };
    for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{4, -1}, Case{5, -1}, Case{-1, -1}, Case{0, 0}}) {
        record.SfdPointer(c.value);
        EXPECT_EQ(record.SfdPointer(), c.pointer) << c.value;
        EXPECT_EQ(record.SfdWasFound(), c.pointer >= 0) << c.value;
    }
    St(record).FldPointer = -1;
    record.SfdPointer(0);
    EXPECT_EQ(record.SfdPointer(), -1);
    EXPECT_FALSE(record.SfdMoveFirst());
    EXPECT_FALSE(record.SfdFindFirst("a", ""));
}

TEST(SubfieldCursorOnAFieldWithoutSubfields, FirstIsTrueAndTheTopLeadsNowhere) {
    Utf8MarcRecordClass record;
    AddField(record, "245", "00", "");
    EXPECT_TRUE(record.SfdMoveFirst());
    EXPECT_EQ(record.SfdPointer(), -1);
    EXPECT_FALSE(record.SfdWasFound());
    EXPECT_TRUE(record.SfdMoveTop());
    EXPECT_TRUE(RecordTestAccess::State(record).SfdAtTop);
    EXPECT_FALSE(record.SfdMoveNext());
    EXPECT_FALSE(record.SfdMoveLast());
    EXPECT_FALSE(record.SfdMoveBottom());
    EXPECT_FALSE(RecordTestAccess::State(record).SfdAtBottom);
}

// ---------------------------------------------------------------- a code is one character

// A UTF-8 record whose 776 has the codes é, a lone 0xC3, a lone 0xA9, a lone 0xB9 and ѹ (D1 B9),
// each with a text of its own, as damaged records hold them.
struct OneCharacterCode {
    std::string code;
    std::string text;
};

const std::vector<OneCharacterCode>& UnusualCodes() {
    static const std::vector<OneCharacterCode> codes = {
        {"\xC3\xA9", "e-acute"}, {"\xC3", "lone-c3"}, {"\xA9", "lone-a9"}, {"\xB9", "lone-b9"}, {"\xD1\xB9", "uk"},
    };
    return codes;
}

void LoadUnusualCodes(Utf8MarcRecordClass& record) {
    std::string s776 = "0 ";
    for (const OneCharacterCode& c : UnusualCodes()) s776 += "\x1F" + c.code + c.text;
    record.CharacterSetIn("U");
    record.CharacterSetOut("U");
    record.MarcRecordIn(record_test::Iso2709("00000nam a2200000 a 4500", {{"001", "x"}, {"776", s776}}));
    ASSERT_TRUE(record.FldFindFirst("776", ""));
}

// Lists of codes that hold a code's octets but not the code: in a UTF-8 record a list is read as
// characters, as the split reads a code after its delimiter.
TEST(SubfieldCodeIsMatchedAsOneCharacter, EveryFindAndTheCertainSubfieldsMatchOnlyTheSameCharacter) {
    testsupport::TempSettingsFolder folder;
    Utf8MarcRecordClass record;
    LoadUnusualCodes(record);
    std::string sWhole;
    for (const OneCharacterCode& c : UnusualCodes()) sWhole += "\x1F" + c.code + c.text;
    ASSERT_EQ(record.FldText(), sWhole);
    // Every code once in a list of its own, the lone octets kept apart by ASCII letters.
    const std::string sEvery = "\xC3\xA9" "z\xC3" "z\xA9" "z\xB9" "z\xD1\xB9";

    for (const OneCharacterCode& c : UnusualCodes()) {
        const std::string where = testsupport::Hex(c.code);
        ASSERT_TRUE(record.SfdFindFirst(c.code, "")) << where;
        EXPECT_EQ(record.SfdCode(), c.code) << where;
        EXPECT_EQ(record.SfdText(), c.text) << where;
        EXPECT_FALSE(record.SfdFindNext(c.code, "")) << where;
        ASSERT_TRUE(record.SfdFindLast(c.code, "")) << where;
        EXPECT_EQ(record.SfdText(), c.text) << where;
        EXPECT_FALSE(record.Sfdfindprev(c.code, "")) << where;
        EXPECT_TRUE(record.SfdTestFirst(c.code)) << where;
        EXPECT_EQ(record.FldTextWithOnlyCertainSubfields(c.code, ""), "\x1F" + c.code + c.text) << where;
        std::string sOthers;
        for (const OneCharacterCode& other : UnusualCodes())
            if (other.code != c.code) sOthers += "\x1F" + other.code + other.text;
        EXPECT_EQ(record.FldTextWithOnlyCertainSubfields(sEvery, c.code), sOthers) << where;
    }

    // Characters that share an octet with a code: ¹ (C2 B9), © (C2 A9), Ã (C3 83), ¹ with ѹ's
    // lead (a list "\xD1" that begins ѹ but is no character of it).
    for (const std::string& sList : {std::string("\xC2\xB9"), std::string("\xC2\xA9"), std::string("\xC3\x83"),
                                     std::string("\xD1")}) {
        const std::string where = testsupport::Hex(sList);
        record.SfdMoveFirst();
        EXPECT_FALSE(record.SfdFindFirst(sList, "")) << where;
        EXPECT_FALSE(record.SfdFindLast(sList, "")) << where;
        record.SfdMoveTop();
        EXPECT_FALSE(record.SfdFindNext(sList, "")) << where;
        EXPECT_FALSE(record.SfdTestFirst(sList)) << where;
        EXPECT_EQ(record.FldTextWithOnlyCertainSubfields(sList, ""), "") << where;
        EXPECT_EQ(record.FldTextWithOnlyCertainSubfields(sEvery, sList), sWhole) << where;
    }

    // A walk with é finds é alone; one with é and ѹ finds both, in their order.
    std::vector<std::string> found;
    for (bool b = record.SfdFindFirst("\xC3\xA9", ""); b; b = record.SfdFindNext("", "")) found.push_back(record.SfdCode());
    EXPECT_EQ(found, std::vector<std::string>({"\xC3\xA9"}));
    found.clear();
    record.SfdMoveTop();
    while (record.SfdFindNext("\xD1\xB9\xC3\xA9", "")) found.push_back(record.SfdCode());
    EXPECT_EQ(found, std::vector<std::string>({"\xC3\xA9", "\xD1\xB9"}));

    // In an 8-bit record a code is one octet and a list is read octet by octet.
    record.CharacterSetOut("M");
    ASSERT_TRUE(record.FldFindFirst("776", ""));
    record.SfdMoveFirst();
    ASSERT_EQ(record.SfdCode().size(), 1u);
    const std::string sOctet = record.SfdCode();
    EXPECT_TRUE(record.SfdFindFirst("z" + sOctet, ""));
    EXPECT_EQ(record.FldTextWithOnlyCertainSubfields("z" + sOctet, "").substr(0, 2), "\x1F" + sOctet);
}

}  // namespace
