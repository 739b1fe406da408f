#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "chars/test_octets.h"
#include "common/raised_error.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

using test_octets::O;

void ExpectInvalidValue(const std::function<void()>& call, const std::string& description) {
    try {
        call();
        ADD_FAILURE() << "no error; expected " << description;
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), ErrorNumber::InvalidPropertyValue);
        EXPECT_EQ(e.Source(), "MarcClass");
        EXPECT_EQ(e.Description(), description);
    }
}

TEST(CharacterSetIn, TakesTheFirstCharacterExactly) {
    const std::vector<std::pair<std::string, std::string>> accepted = {
        {"M", "M"}, {"MARC-8", "M"}, {"U", "U"}, {"V", "V"}, {"O", "O"}, {"L", "L"}, {"Ux", "U"}};
    for (const auto& [value, stored] : accepted) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn(value);
        EXPECT_EQ(record.CharacterSetIn(), stored) << value;
    }
    for (const std::string value : {"m", " M", "", "X", "Y", "u"}) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("O");
        ExpectInvalidValue([&] { record.CharacterSetIn(value); }, "Invalid value for CharacterSetIn property");
        EXPECT_EQ(record.CharacterSetIn(), "O") << "'" << value << "'";
    }
}

TEST(CharacterSetOut, StoresTheLetterAndItsFlags) {
    struct Case {
        std::string value;
        std::string stored;
        bool utf8;
        bool ulc;
    };
    const std::vector<Case> cases = {
        {"ULC", "U", true, true},   {"ulc", "U", true, false}, {" ULC", "U", true, false},
        {"ULC ", "U", true, false}, {"U", "U", true, false},   {"y", "M", false, false},
        {"Y", "M", false, false},   {"v ", "V", false, false}, {" o", "O", false, false},
        {"L", "L", false, false},   {"Marc", "M", false, false},
    };
    for (const Case& k : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut(k.value);
        const Utf8MarcRecordState& s = RecordTestAccess::State(record);
        EXPECT_EQ(record.CharacterSetOut(), k.stored) << k.value;
        EXPECT_EQ(s.RecordIsUtf8, k.utf8) << k.value;
        EXPECT_EQ(s.OutputIsUlc, k.ulc) << k.value;
    }
    for (const std::string value : {"", "X", "  ", "Q"}) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut("ULC");
        record.CharacterSetOut("V");
        ExpectInvalidValue([&] { record.CharacterSetOut(value); },
                           "Invalid value for CharacterSetOut property: " + value);
        EXPECT_EQ(record.CharacterSetOut(), "V");
        EXPECT_FALSE(RecordTestAccess::State(record).RecordIsUtf8);
        EXPECT_TRUE(RecordTestAccess::State(record).OutputIsUlc);
    }
}

TEST(CharacterSetOut, OnlyUDecidesTheLcPattern) {
    Utf8MarcRecordClass record;
    const Utf8MarcRecordState& s = RecordTestAccess::State(record);
    record.CharacterSetOut("ULC");
    record.CharacterSetOut("M");
    EXPECT_TRUE(s.OutputIsUlc);
    EXPECT_EQ(record.CharacterSetOut(), "M");
    record.CharacterSetOut("U");
    EXPECT_FALSE(s.OutputIsUlc);
    record.CharacterSetOut("ULC");
    EXPECT_TRUE(s.OutputIsUlc);
}

// With a record present a change of set translates the record. A translation
// that is not there is refused before anything changes; the same letter, or
// "ULC" after "U", needs none.
TEST(CharacterSetOut, RefusesATranslationThatIsNotThere) {
    struct Case {
        std::string from, to, translation;
    };
    const std::vector<Case> cases = {
        {"U", "L", "UTF-8 to Windows-1252"},
        {"V", "L", "MARC-8 to Windows-1252"},
        {"M", "L", "MARC-8 to Windows-1252"},
        {"O", "L", "MARC-8 to Windows-1252"},
    };
    for (const Case& k : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut(k.from);
        Utf8MarcRecordState& s = RecordTestAccess::MutableState(record);
        s.MarcRecordIn = std::string(24, '0');  // a record is present
        s.CharacterSetInEffective = "M";
        s.MarcRecordTranslated = true;
        try {
            record.CharacterSetOut(k.to);
            ADD_FAILURE() << k.from << " to " << k.to << " passed";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.Source(), "MarcClass");
            EXPECT_EQ(e.Description(), "No record translation from " + k.translation + " is available");
        }
        EXPECT_EQ(record.CharacterSetOut(), k.from);
        EXPECT_EQ(s.RecordIsUtf8, k.from == "U");
        EXPECT_EQ(s.CharacterSetInEffective, "M");
        EXPECT_TRUE(s.MarcRecordTranslated);
    }

    // The translations among "M", "O" and "V", from "L" and from "U" to the MARC-8 sets are there.
    const std::vector<std::pair<std::string, std::string>> built = {
        {"M", "V"}, {"M", "O"}, {"O", "M"}, {"O", "V"}, {"V", "M"}, {"V", "O"},
        {"L", "M"}, {"L", "O"}, {"L", "V"}, {"L", "U"}, {"U", "M"}, {"U", "O"}, {"U", "V"}};
    for (const auto& [from, to] : built) {
        Utf8MarcRecordClass present;
        present.CharacterSetOut(from);
        present.NewRecord("a", "m");
        EXPECT_NO_THROW(present.CharacterSetOut(to)) << from << " to " << to;
        EXPECT_EQ(present.CharacterSetOut(), to);
    }

    Utf8MarcRecordClass record;
    record.NewRecord("a", "m");
    const Utf8MarcRecordState& s = RecordTestAccess::State(record);
    record.CharacterSetOut("U");
    record.CharacterSetOut("ULC");
    EXPECT_TRUE(s.OutputIsUlc);
    record.CharacterSetOut("u");
    EXPECT_FALSE(s.OutputIsUlc);
    EXPECT_EQ(record.CharacterSetOut(), "U");
    EXPECT_THROW(record.CharacterSetOut("L"), RaisedError);
    EXPECT_EQ(record.CharacterSetOut(), "U");
}

TEST(CharacterSetOut, ChangesOnlyTheLetterWhenNoRecordIsPresent) {
    Utf8MarcRecordClass record;
    const Utf8MarcRecordState& s = RecordTestAccess::State(record);
    for (const std::string set : {"M", "V", "O", "L", "U", "M"}) record.CharacterSetOut(set);
    EXPECT_EQ(record.CharacterSetOut(), "M");
    EXPECT_FALSE(record.MarcRecordTranslated());
    EXPECT_EQ(s.CharacterSetInEffective, "");
    EXPECT_EQ(record.CharacterSetIn(), "U");
    EXPECT_EQ(record.CharacterEncodingScheme(), "");
}

// A record translated into UTF-8 from any 8-bit set leaves the field of the
// call current as its let leaves it: found, the subfield cursor on its first
// subfield, its rule in force.
TEST(CharacterSetOut, IntoUtf8LeavesTheFieldOfTheCallAsItsLet) {
    for (const std::string from : {"L", "M", "O", "V"}) {
        Utf8MarcRecordClass record;
        record.CharacterSetOut(from);
        record.NewRecord("a", "m");
        record.FldAdd("500", "  ", record_test::D("$aNote$bmore."), false);
        record.FldAdd("650", " 0", record_test::D("$aCats."), false);
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        record.SfdMoveNext();
        const int16_t iField = record.FldPointer();
        record.CharacterSetOut("U");
        const Utf8MarcRecordState& s = RecordTestAccess::State(record);
        const auto cursor = [&s] {
            return std::make_tuple(s.FldPointer, s.FldWasFound, s.SfdPointer, s.SfdOrderCurrent);
        };
        const auto translated = cursor();
        record.FldPointer(iField);
        EXPECT_EQ(translated, cursor()) << from;
        EXPECT_TRUE(s.FldWasFound) << from;
    }
}

// A record text: a leader with the given leader/09, then the data octets.
std::string RecordText(char leader09, const std::string& data) {
    std::string leader = "00000nam  2200000 a 4500";
    leader[9] = leader09;
    return leader + data;
}

// The set of a loaded record: leader/09 "a" says UTF-8; a configured "U"
// lets the octets decide; any other configured set is taken unexamined.
TEST(CharacterSetInEffective, IsDecidedByTheLeaderTheConfigurationAndTheOctets) {
    struct Case {
        std::string configured;
        char leader09;
        std::string data;
        std::string effective;
    };
    const std::vector<Case> cases = {
        {"M", 'a', O("C3 BE"), "U"},
        {"L", 'a', "", "U"},
        {"U", ' ', "plain", "M"},
        {"U", ' ', O("C3 C2"), "M"},       // "Y" is taken as "M"
        {"U", ' ', O("BE"), "V"},          // "X" is taken as "V"
        {"U", ' ', O("90"), "V"},
        {"U", ' ', O("1B BE"), "O"},
        {"U", 'z', O("C3 1B"), "O"},
        {"M", ' ', O("90 92 AF D0"), "M"},  // taken unexamined
        {"V", ' ', "", "V"},
        {"L", ' ', O("C3 1B"), "L"},
    };
    for (const Case& k : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn(k.configured);
        const std::string text = RecordText(k.leader09, k.data);
        RecordTestAccess::DecideCharacterSetInEffective(record, text);
        EXPECT_EQ(record.CharacterSetIn(), k.effective) << k.configured << " " << k.leader09;
        EXPECT_EQ(record.CharacterEncodingScheme(), std::string(1, k.leader09));
        // Configuring another set changes what get reports only at the next load.
        record.CharacterSetIn(k.configured == "O" ? "M" : "O");
        EXPECT_EQ(record.CharacterSetIn(), k.effective);
    }
}

// Around the building of the fields the record is held in its input set
// without translating, then handed back to the output set it had.
TEST(CharacterSetInEffective, TheLoadHoldsTheRecordInItsInputSet) {
    Utf8MarcRecordClass record;
    const Utf8MarcRecordState& s = RecordTestAccess::State(record);
    record.CharacterSetOut("ULC");
    RecordTestAccess::DecideCharacterSetInEffective(record, RecordText('a', "x"));
    const std::string returnTo = RecordTestAccess::HoldLoadInInputSet(record);
    EXPECT_EQ(returnTo, "ULC");
    EXPECT_EQ(record.CharacterSetOut(), "U");
    EXPECT_FALSE(s.OutputIsUlc);
    RecordTestAccess::MutableState(record).MarcRecordIn = RecordText('a', "x");
    RecordTestAccess::ReturnLoadToOutputSet(record, returnTo);
    EXPECT_EQ(record.CharacterSetOut(), "U");
    EXPECT_TRUE(s.OutputIsUlc);

    Utf8MarcRecordClass marc8;
    marc8.CharacterSetIn("M");
    marc8.CharacterSetOut("V");
    RecordTestAccess::DecideCharacterSetInEffective(marc8, RecordText(' ', "x"));
    EXPECT_EQ(RecordTestAccess::HoldLoadInInputSet(marc8), "V");
    EXPECT_EQ(marc8.CharacterSetOut(), "M");
    EXPECT_FALSE(RecordTestAccess::State(marc8).RecordIsUtf8);

    // After "ULC" and then an 8-bit letter the LC flag stays set, but the load
    // goes back to the letter in force, not to UTF-8.
    for (const std::string set : {"M", "V", "O"}) {
        Utf8MarcRecordClass record8;
        record8.CharacterSetIn(set);
        record8.CharacterSetOut("ULC");
        record8.CharacterSetOut(set);
        RecordTestAccess::DecideCharacterSetInEffective(record8, RecordText(' ', "x"));
        const std::string back = RecordTestAccess::HoldLoadInInputSet(record8);
        EXPECT_EQ(back, set);
        RecordTestAccess::MutableState(record8).MarcRecordIn = RecordText(' ', "x");
        RecordTestAccess::ReturnLoadToOutputSet(record8, back);
        EXPECT_EQ(record8.CharacterSetOut(), set);
        EXPECT_TRUE(RecordTestAccess::State(record8).OutputIsUlc);
    }
}

TEST(CharacterizeCharacterSet, TellsTheEightBitSetsApartByTheirOctets) {
    struct Case {
        std::string data;
        std::string verdict;
    };
    const std::vector<Case> cases = {
        {"", "M"},
        {O("C3 1B"), "O"},
        {O("C3 C2"), "Y"},
        {O("C3 D2"), "V"},
        {O("BE"), "X"},
        {O("BE 1B"), "O"},
        {O("BE 90"), "V"},
        {O("BE C0"), "Y"},  // the symbols of "M" decide first
        {O("AF 1B"), "X"},
        {O("90"), "V"},
        // the sharp s and the euro sign of MARC-8 speak for "V" only beside another octet of it
        {O("C7"), "M"},
        {O("C8 1B"), "M"},
        {O("C7 C8 C3"), "Y"},
        {O("C7 C9"), "V"},
        {O("1B 1B 1B"), "M"},
        {"plain text" + O("E2 A1 FE"), "M"},
        {"a" + O("09") + "b", "M Illegal character(s): 9"},
        {O("88 09 89 88"), "M Illegal character(s): 9 136 137"},
        {O("C3 00 FF"), "Y Illegal character(s): 0 255"},
        {O("8D 8E CE DF FC"), "M Illegal character(s): 141 142 206 223 252"},
    };
    Utf8MarcRecordClass record;
    for (const Case& k : cases)
        EXPECT_EQ(record.CharacterizeCharacterSet(RecordText(' ', k.data)), k.verdict) << ::testing::PrintToString(k.data);
    // Only octets after the leader count; a leader saying UTF-8 decides alone.
    std::string leader = RecordText(' ', "");
    leader[3] = '\x90';
    EXPECT_EQ(record.CharacterizeCharacterSet(leader), "M");
    EXPECT_EQ(record.CharacterizeCharacterSet(std::string(20, '\xC3')), "M");
    EXPECT_EQ(record.CharacterizeCharacterSet(RecordText('a', O("C3 00"))), "U");
}

TEST(CharacterizeCharacterSet, AnEmptyTextMeansTheRecordLastLoaded) {
    Utf8MarcRecordClass record;
    Utf8MarcRecordState& s = RecordTestAccess::MutableState(record);
    EXPECT_EQ(record.CharacterizeCharacterSet(""), "M");
    s.MarcRecordIn = RecordText(' ', O("90"));
    EXPECT_EQ(record.CharacterizeCharacterSet(""), "V");
    s.CharacterEncodingScheme = "a";
    EXPECT_EQ(record.CharacterizeCharacterSet(""), "U");
}

// The fields of the current record in list order, each as its tag, "=" and
// its text as FldText gives it.
std::string FieldsOf(Utf8MarcRecordClass& record) {
    std::string out;
    for (bool b = record.FldMoveFirst(true); b; b = record.FldMoveNext(true))
        out += (out.empty() ? "" : "|") + record.FldTag() + "=" + record.FldText();
    return out;
}

// Some damaged fields are held by the load as control fields with delimiters
// in them (a tag with a blank or a letter whose data begins with a
// delimiter, as a test file of another MARC library holds one), and a 001
// may hold a record terminator. The library's own moves rewrite such a field
// as the record holds it: the load from every 8-bit set into UTF-8, the move
// of a record held in its set, its documents and the leader/09 change never
// raise; only MarcRecordOut refuses a field that holds a terminator, with its
// reason, as before.
TEST(ARecordAsAFileHoldsItIsNeverRefusedAsACallersText, TheMovesTakeEveryFieldAsItStands) {
    const std::string s0_2 = "\x1F" "a9780253325525 (alk. paper)";
    const std::string s008 = "850101s1990    inu           000 0 eng d";
    const std::string sRecord = record_test::Iso2709(
        "00000nam  2200000   4500", {{"0 2", s0_2}, {"008", s008}, {"100", "10\x1F" "aCaf\xE2" "e, Jean."}});
    const std::string sTwin =
        record_test::Iso2709("00000nam  2200000   4500", {{"001", "ocm\xE9" "1\x1D" "23"}, {"008", s008}});
    struct Case {
        std::string name, record, in, held;
        std::string kept;  // the damaged field as UTF-8 holds it
    };
    const std::vector<Case> cases = {
        {"the 0 2 field from M", sRecord, "M", "M", "0 2=" + s0_2},
        {"the 0 2 field from O", sRecord, "O", "O", "0 2=" + s0_2},
        {"the 0 2 field from V", sRecord, "V", "V", "0 2=" + s0_2},
        {"the 0 2 field from L", sRecord, "L", "M", "0 2=" + s0_2},
        {"the 001 twin from L", sTwin, "L", "M", "001=ocm\xC3\xA9" "1\x1D" "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded into UTF-8.
        Utf8MarcRecordClass loaded;
        loaded.CharacterSetIn(c.in);
        ASSERT_NO_THROW(loaded.MarcRecordIn(c.record));
        ASSERT_FALSE(loaded.MarcRecordIn().empty()) << loaded.IsMarcErrorText();
        EXPECT_EQ(loaded.IsMarcErrorText(), "");
        const std::string sFields = FieldsOf(loaded);
        EXPECT_NE(sFields.find(c.kept), std::string::npos) << sFields;
        // Held in its 8-bit set: the documents, the move and the leader/09 change.
        const auto held = [&c] {
            auto record = std::make_unique<Utf8MarcRecordClass>();
            record->CharacterSetIn(c.in);
            record->CharacterSetOut(c.held);
            record->MarcRecordIn(c.record);
            EXPECT_FALSE(record->MarcRecordIn().empty());
            return record;
        };
        for (int32_t form = 0; form <= 5; ++form) {
            std::string sDocument;
            EXPECT_NO_THROW(sDocument = held()->XMLRecordOut(form)) << "form " << form;
            EXPECT_FALSE(sDocument.empty()) << "form " << form;
        }
        // Moved into UTF-8 in the object: as loaded into it (Windows-1252
        // text held in MARC-8 comes back decomposed, its damaged field whole).
        const auto expectMovedWhole = [&](Utf8MarcRecordClass& record) {
            const std::string sMoved = FieldsOf(record);
            if (c.in == c.held) EXPECT_EQ(sMoved, sFields);
            else EXPECT_NE(sMoved.find(c.kept.substr(c.kept.size() - 3)), std::string::npos) << sMoved;
        };
        auto moved = held();
        ASSERT_NO_THROW(moved->CharacterSetOut("U"));
        expectMovedWhole(*moved);
        auto changed = held();
        ASSERT_NO_THROW(changed->ChangeLeaderValue(9, "a"));
        expectMovedWhole(*changed);
        // Written out: the 0 2 field as it stands; the 001 twin refused, with the reason.
        const std::string sOut = loaded.MarcRecordOut();
        if (c.kept.find('\x1D') == std::string::npos) {
            EXPECT_NE(sOut.find(s0_2 + "\x1E"), std::string::npos);
        } else {
            EXPECT_EQ(sOut, "");
            EXPECT_EQ(loaded.MarcRecordOutErrorText(), "Field 001 contains a field or record terminator");
        }
    }
}

}  // namespace
