#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

using record_test::D;
using record_test::Iso2709;

// "^" in a test text stands for ESC, "|" for the subfield delimiter.
std::string T(std::string s) {
    for (char& c : s) {
        if (c == '^') c = '\x1B';
        else if (c == '|') c = '\x1F';
    }
    return s;
}

int32_t ModeNumber(const std::string& sMode) {
    const std::vector<std::string> modes = {"M2O", "M2V", "O2M", "O2V", "V2M", "V2O"};
    for (size_t n = 0; n < modes.size(); ++n)
        if (modes[n] == sMode) return static_cast<int32_t>(n);
    return -1;
}

struct Applied {
    std::string text;
    bool bChanged = false;
};

Applied Apply(const std::string& sMode, const std::string& sText) {
    Utf8MarcRecordClass record;
    int32_t iMode = ModeNumber(sMode);
    record.SetUpTranslation(iMode);
    Applied a{sText};
    RecordTestAccess::ApplyTranslation(record, a.text, a.bChanged);
    return a;
}

// A text read in "U" with each marker "[MARC+..]" shown without the octet it stands for.
std::string AnyMarker(std::string s) {
    for (std::size_t at = s.find("[MARC+"); at != std::string::npos; at = s.find("[MARC+", at + 1))
        s.replace(at + 6, s.find(']', at) - at - 6, "..");
    return s;
}

TEST(SetUpTranslation, BuildsEachModeOnceAndOnlyForKnownNumbers) {
    Utf8MarcRecordClass record;
    Utf8MarcRecordState& s = RecordTestAccess::MutableState(record);
    for (int32_t iMode : {6, -1}) {
        record.SetUpTranslation(iMode);
        EXPECT_EQ(s.TranslationTableName, "");
        EXPECT_EQ(s.TranslationTableTop, 0);
    }
    int32_t iMode = 4;
    record.SetUpTranslation(iMode);
    EXPECT_EQ(s.TranslationTableName, "V2M");
    EXPECT_EQ(s.TranslationTableTop, 255);
    s.TranslationTable[0x41].Replacement = "kept";
    record.SetUpTranslation(iMode);
    EXPECT_EQ(s.TranslationTable[0x41].Replacement, "kept");

    // "O2M" writes the script small l of MARC-8, whatever set the record is held in.
    for (const char* set : {"M", "V", "O"}) {
        Utf8MarcRecordClass r;
        r.CharacterSetOut(set);
        int32_t iO2M = 2;
        r.SetUpTranslation(iO2M);
        const Utf8MarcRecordState& t = RecordTestAccess::State(r);
        EXPECT_TRUE(t.TranslationTable[0xBE].Changed) << set;
        EXPECT_EQ(t.TranslationTable[0xBE].Replacement, "\xC1") << set;
        EXPECT_FALSE(t.TranslationTable[0xC1].Changed) << set;
    }
}

TEST(ApplyTranslation, RewritesOnlyOctetsReadInTheLatinSets) {
    struct Case {
        const char* mode;
        std::string in, out;
        bool changed;
    };
    const std::vector<Case> cases = {
        // octet by octet
        {"V2M", "a\xC2" "b", T("a^p2^sb"), true},
        {"V2O", "\xA0", "\xBE", true},
        {"V2M", "\xA0", "\xC1", true},
        {"V2M", "\xBF", T("^gc^s"), true},
        {"V2M", "\xD2\x90\x96", T("^b2^s") + "\xC0\xC6", true},
        {"V2M", "plain", "plain", false},
        {"M2O", "\xC1\xBE", "\xBE\xBE", true},
        {"O2M", "\xBE\xC1", "\xC1\xC1", true},
        // runs of one-octet sets become octets of "V"
        {"M2V", T("^p12^s"), "\xC1\xC2", true},
        {"M2V", T("^gabc^s"), "\xAF\xBE\xBF", true},
        {"M2V", T("^p1x2^s"), "\xC1\x1A\xC2", true},
        {"M2V", "\xC3" "1999" + T("^p2^s"), "\x93" "1999\xC2", true},
        {"M2V", "\xC5", "\x95", true},
        {"M2V", T("^p^sX"), "X", true},
        {"M2V", T("ab^sc"), "abc", false},
        {"M2V", T("^p1|a2"), T("\xC1|a2"), true},
        // an octet that "M" and "O" read as no character and "V" as one stands as 0x1A, in basic
        // Latin; so does an octet the run's set reads as none; octets from 0x80 in a run are read
        // in the G1 set as anywhere
        {"M2V", "\x93Quoted\x94 \x96 \x80", "\x1AQuoted\x1A \x1A \x80", true},
        {"O2V", "\x90\xA0\x92", "\x1A\x1A\x1A", true},
        {"M2V", T("^(2a\x93^(B"), T("^(2a^s\x1A"), true},
        {"M2V", T("^p\xE1" "1\xC3\x93^s"), "\xE1\xC1\x93\x1A", true},
        {"M2V", T("^gaA^s"), "\xAF\x1A", true},
        {"M2V", T("^p1&#x41;&#x;2^s"), "\xC1&#x41;\x1A\x1A\x1A\x1A\xC2", true},
        {"V2M", "\x1A", "\x1A", false},
        // a blank of the run stays a blank, in basic Latin where the G0 set written may read it
        // otherwise
        {"M2V", T("x^p2 3^s"), "x\xC2 \xC3", true},
        {"M2V", T("^(2a^p1 2^s"), T("^(2a\xC1 \xC2^s"), true},
        {"M2V", T("^$1!0!^p 1^s"), T("^$1!0!^s \xC1"), true},
        // "M" and "O" read both octets as the script small l, "V" holds it at 0xA0
        {"O2V", "\xBE\xC1", "\xA0\xA0", true},
        {"M2V", "\xBE\xC1", "\xA0\xA0", true},
        // runs of other scripts are copied with their escapes and the escape that leaves them
        {"M2V", T("^(Nabv^(B x"), T("^(Nabv^(B x"), false},
        {"M2V", T("^(2abc^s\xC0"), T("^(2abc^s\x90"), true},
        {"M2V", T("^$1!0!^(B"), T("^$1!0!^(B"), false},
        {"M2V", T("^p2^s^(Nab^(B"), T("\xC2^(Nab^(B"), true},
        {"M2V", T("^)!E\xC0"), T("^)!E\x90"), true},
        // octets read in an extended Cyrillic or Arabic G1 set are letters of that set
        {"M2V", T("^)Q\xC0\xC6^)!E\xC0"), T("^)Q\xC0\xC6^)!E\x90"), true},
        {"O2V", T("^)4\xBE^)!E\xBE"), T("^)4\xBE^)!E\xA0"), true},
        {"V2M", T("^)Q\xBE\xC0^)!E\xBE"), T("^)Q\xBE\xC0^)!E^gb^s"), true},
        {"M2O", T("^)4\xC1"), T("^)4\xC1"), false},
        // after ESC "(N" the G1 set is extended Cyrillic; a run written inside another G0 set
        // returns to that set
        {"V2M", T("^(Na\xC2" "b^(B"), T("^(Na\xC2" "b^(B"), false},
        {"V2M", T("^(N^)!Ea\xC2" "b^(B"), T("^(N^)!Ea^p2^(Nb^(B"), true},
        {"M2V", T("^(N\xC0"), T("^(N\xC0"), false},
        // the sharp s and the euro sign, superscripts in "V", become references
        {"M2V", "Stra\xC7" "e 10\xC8", "Stra&#x00df;e 10&#x20ac;", true},
        {"O2V", "\xC7", "&#x00df;", true},
        {"M2V", T("^(N^)!E\xC7"), T("^(N^)!E^s&#x00df;"), true},
        // a run converted inside another set: the text written returns to Latin first
        {"M2V", T("^(Nab^p1^scd"), T("^(Nab^s\xC1" "cd"), true},
        {"M2V", T("^)Q\xC0^p1^s\xC0"), T("^)Q\xC0^)!E\xC1\x90"), true},
        // a delimiter starts the next subfield in the basic sets
        {"M2V", T("^(N\xC0|b\xC0"), T("^(N\xC0|b\x90"), true},
        // an incomplete final escape is copied as it stands
        {"M2V", T("a\xC0^("), T("a\x90^("), true},
        {"M2V", T("a^"), T("a^"), false},
        {"V2M", T("\x90^$"), T("\xC0^$"), true},
        {"M2V", T("^)"), T("^)"), false},
    };
    for (const Case& c : cases) {
        const Applied a = Apply(c.mode, c.in);
        EXPECT_EQ(a.text, c.out) << c.mode << " " << testing::PrintToString(c.in);
        EXPECT_EQ(a.bChanged, c.changed) << c.mode << " " << testing::PrintToString(c.in);
    }

    Utf8MarcRecordClass record;  // no table built: nothing changes
    Applied a{"\xC0"};
    RecordTestAccess::ApplyTranslation(record, a.text, a.bChanged);
    EXPECT_EQ(a.text, "\xC0");
    EXPECT_FALSE(a.bChanged);
}

TEST(Translate880FieldText, TranslatesTheLatinPiecesAndKeepsEveryEscape) {
    struct Case {
        std::string in, out;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"\xC0", "\x90", true},
        {T("\xC0^p1^s\xC2"), T("\x90^p1^s\x92"), true},
        {T("^(2\xC0" "abc^(B\xC0"), T("^(2\x90" "abc^(B\x90"), true},  // G1 stays extended Latin
        {T("^(N\xC0" "abc^(B\xC0"), T("^(N\xC0" "abc^(B\x90"), true},
        {T("^)!E\xC3"), T("^)!E\x93"), true},
        {T("^)Q\xC3^s\xC3"), T("^)Q\xC3^s\xC3"), false},
        {T("^(Nab^(B"), T("^(Nab^(B"), false},
        {T("\xC0^("), T("\x90^("), true},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        int32_t iMode = 1;  // "M2V"
        record.SetUpTranslation(iMode);
        Applied a{c.in};
        RecordTestAccess::Translate880FieldText(record, a.text, a.bChanged);
        EXPECT_EQ(a.text, c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(a.bChanged, c.changed) << testing::PrintToString(c.in);
    }
}

TEST(ReplaceAllOccurrences, ReplacesFromTheStartAndNeverLoops) {
    struct Case {
        std::string text, find, replacement, out;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"aXbX", "X", "Y", "aYbY", true},
        {"aaa", "aa", "b", "ba", true},
        {"abc", "", "Y", "abc", false},
        {"aX", "X", "XX", "aX", false},
        {"aX", "X", "aXb", "aX", false},
        {"abc", "z", "Y", "abc", false},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        Applied a{c.text};
        RecordTestAccess::ReplaceAllOccurrences(record, a.text, c.find, c.replacement, a.bChanged);
        EXPECT_EQ(a.text, c.out) << c.text << " " << c.find;
        EXPECT_EQ(a.bChanged, c.changed) << c.text << " " << c.find;
    }
}

// ---------------------------------------------------------------- whole records

const std::string kLeader = "00000nam  2200000   4500";

// A MARC-8 record with a superscript, symbols, and runs of Cyrillic (G0 and extended G1),
// Hebrew and EACC, in plain fields and in an 880.
std::string Marc8Record() {
    return Iso2709(kLeader,
                   {{"001", "ocm\xC0" "1"},
                    {"008", std::string(40, ' ')},
                    {"100", D("1 $aSmith, J.,$d1900-\xC0")},
                    {"245", D("10$aE = mc" + T("^p2^s") + " \xC3 " + T("^(NPRAVDA^(B") + "$c\xC5Hola!")},
                    {"246", D("1 $a" + T("^)Q\xC0\xC6^)!E") + " " + T("^(2abc^(B"))},
                    {"880", D("10$6245-01$a") + T("^$1!0!^(B") + " \xC0 " + T("^p3^s")},
                    {"500", D("  $aNo change here.")}});
}

TEST(RecordTranslation, Marc8ToVAndBackKeepsOtherScriptsByteForByte) {
    Utf8MarcRecordClass plain;
    plain.CharacterSetIn("M");
    plain.CharacterSetOut("M");
    plain.MarcRecordIn(Marc8Record());
    ASSERT_EQ(plain.IsMarcErrorText(), "");
    const std::string sMarc8Out = plain.MarcRecordOut();

    Utf8MarcRecordClass record;
    record.CharacterSetIn("M");
    record.CharacterSetOut("V");
    record.MarcRecordIn(Marc8Record());
    ASSERT_EQ(record.IsMarcErrorText(), "");
    EXPECT_EQ(record.CharacterSetOut(), "V");
    EXPECT_TRUE(record.MarcRecordTranslated());
    struct Expected {
        std::string tag, text;
    };
    const std::vector<Expected> expected = {
        {"001", "ocm\x90" "1"},  // control fields move as data fields do
        {"100", D("$aSmith, J.,$d1900-\x90")},
        {"245", D("$aE = mc\xC2 \x93 " + T("^(NPRAVDA^(B") + "$c\x95Hola!")},
        {"246", D("$a" + T("^)Q\xC0\xC6^)!E") + " " + T("^(2abc^(B"))},
        {"880", D("$6245-01$a") + T("^$1!0!^(B") + " \x90 " + T("^p3^s")},
        {"500", D("$aNo change here.")},
    };
    for (const Expected& e : expected) {
        ASSERT_TRUE(record.FldFindFirst(e.tag, "")) << e.tag;
        EXPECT_EQ(record.FldText(), e.text) << e.tag;
    }

    record.FldFindFirst("245", "");
    record.CharacterSetOut("M");
    EXPECT_EQ(record.FldPointer(), -1);
    EXPECT_TRUE(record.MarcRecordTranslated());
    EXPECT_EQ(record.MarcRecordOut(), sMarc8Out);
    EXPECT_EQ(record.CharacterSetIn(), "M");

    // Through "O" and back as well.
    record.CharacterSetOut("O");
    record.CharacterSetOut("V");
    record.CharacterSetOut("O");
    record.CharacterSetOut("M");
    EXPECT_EQ(record.MarcRecordOut(), sMarc8Out);
}

// 005-008, whose characters count by position, and deleted fields stay; the other control fields
// move as the move into "U" moves them.
TEST(RecordTranslation, Leaves005To008AndDeletedFieldsAndReportsNoChange) {
    Utf8MarcRecordClass record;
    record.CharacterSetIn("M");
    record.CharacterSetOut("M");
    record.MarcRecordIn(Iso2709(kLeader, {{"001", "\xC0"}, {"005", "\xC0"}, {"500", D("  $aA\xC0")},
                                          {"650", D(" 0$aB\xC0")}, {"651", D(" 0$aPlain")}}));
    ASSERT_TRUE(record.FldFindFirst("650", ""));
    record.FldDelete();
    const Utf8MarcRecordState& s = RecordTestAccess::State(record);
    const std::string sDeleted = s.Fields[static_cast<size_t>(record.FldPointer())].Subfields()[0].Text;
    const int16_t iCount = s.FldCount;

    record.CharacterSetOut("V");
    EXPECT_TRUE(record.MarcRecordTranslated());
    EXPECT_EQ(record.FldPointer(), -1);
    EXPECT_EQ(s.FldCount, iCount);
    record.FldFindFirst("001", "");
    EXPECT_EQ(record.FldText(), "\x90");
    record.FldFindFirst("005", "");
    EXPECT_EQ(record.FldText(), "\xC0");
    record.FldFindFirst("500", "");
    EXPECT_EQ(record.FldText(), D("$aA\x90"));
    for (const FieldEntry& f : s.Fields) {
        if (f.Tag == "650") {
            EXPECT_EQ(f.Subfields()[0].Text, sDeleted);
        }
    }

    // A record in which no field changes.
    Utf8MarcRecordClass plain;
    plain.CharacterSetIn("M");
    plain.CharacterSetOut("V");
    plain.MarcRecordIn(Iso2709(kLeader, {{"001", "1"}, {"005", "\xC0"}, {"500", D("  $aPlain" + T("^s"))}}));
    EXPECT_FALSE(plain.MarcRecordTranslated());
    plain.FldFindFirst("500", "");
    EXPECT_EQ(plain.FldText(), D("$aPlain" + T("^s")));
}

TEST(RecordTranslation, VToMTranslatesARecordMadeByNewRecord) {
    Utf8MarcRecordClass record;
    record.CharacterSetOut("V");
    record.NewRecord("a", "m");
    record.FldAdd("245", "10", D("$aH\xD2O \x90"), false);
    record.CharacterSetOut("M");
    EXPECT_TRUE(record.MarcRecordTranslated());
    ASSERT_TRUE(record.FldFindFirst("245", ""));
    EXPECT_EQ(record.FldText(), D("$aH" + T("^b2^s") + "O \xC0"));
}

// A Windows-1252 record with accented letters, the euro sign and sharp s, a 066 field and
// such octets in the 008 as well.
std::string Windows1252Record() {
    std::string s008(40, ' ');
    s008[20] = '\xE9';
    return Iso2709(kLeader, {{"001", "x\xE9"},
                             {"005", "20250101\xE9"},
                             {"008", s008},
                             {"066", D("  $c)2")},
                             {"245", D("10$aCaf\xE9 \x80 Stra\xDF" "e")},
                             {"500", D("  $aPlain")}});
}

TEST(RecordTranslation, Windows1252ToMarc8AndToUtf8) {
    struct Case {
        const char* out;
        std::string s245, s001;
        char leader09;
        bool has066;
    };
    const std::vector<Case> cases = {
        {"M", D("$aCaf\xE2" "e euro Strasse"), "x\xE2" "e", ' ', true},
        {"V", D("$aCaf\xE2" "e euro Strasse"), "x\xE2" "e", ' ', true},
        // To UTF-8 by the Windows-1252 chart: every character stays itself.
        {"U", D("$aCaf\xC3\xA9 \xE2\x82\xAC Stra\xC3\x9F" "e"), "x\xC3\xA9", 'a', false},
    };
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("L");
        record.CharacterSetOut(c.out);
        record.MarcRecordIn(Windows1252Record());
        ASSERT_EQ(record.IsMarcErrorText(), "") << c.out;
        EXPECT_EQ(record.CharacterSetOut(), c.out);
        EXPECT_TRUE(record.MarcRecordTranslated()) << c.out;
        ASSERT_TRUE(record.FldFindFirst("245", "")) << c.out;
        EXPECT_EQ(record.FldText(), c.s245) << c.out;
        record.FldFindFirst("001", "");
        EXPECT_EQ(record.FldText(), c.s001) << c.out;
        record.FldFindFirst("005", "");
        EXPECT_EQ(record.FldText(), "20250101\xE9") << c.out;
        record.FldFindFirst("008", "");
        EXPECT_EQ(record.FldText().substr(20, 1), "\xE9") << c.out;
        EXPECT_EQ(record.FldFindFirst("066", ""), c.has066) << c.out;
        EXPECT_EQ(record.Leader()[9], c.leader09) << c.out;
        EXPECT_EQ(RecordTestAccess::State(record).RecordIsUtf8, std::string(c.out) == "U");
    }

    // From "L" to UTF-8 the cursor stays on its field; to an 8-bit set the walk ends on none.
    for (const char* out : {"U", "M"}) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("L");
        record.CharacterSetOut("L");
        record.MarcRecordIn(Windows1252Record());
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        const int16_t iField = record.FldPointer();
        record.CharacterSetOut(out);
        EXPECT_EQ(record.FldPointer(), std::string(out) == "U" ? iField : -1) << out;
    }
}

// The record's translation from Windows-1252 to UTF-8 reads every octet by
// the set's chart, as Python's cp1252 codec reads it; the five octets the
// chart leaves undefined keep their value as C1 controls. The typing
// conventions of MsoftAscii2Marc (a sharp s as beta, ’ as a prime) stay with
// that member.
TEST(RecordTranslation, Windows1252ToUtf8ReadsTheChart) {
    std::ifstream in(std::string(EXITDESK_SOURCE_DIR) + "/testdata/cp1252_nfd.tsv");
    std::string line, sAll, sExpected;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const unsigned octet = static_cast<unsigned>(std::stoul(line.substr(0, 2), nullptr, 16));
        const std::string ucs = line.substr(3, line.find('\t', 3) - 3);
        if (octet < 0x80) continue;
        ++rows;
        const unsigned code = ucs == "-" ? octet : static_cast<unsigned>(std::stoul(ucs, nullptr, 16));
        sAll += static_cast<char>(octet);
        sAll += ' ';
        if (code < 0x800) {
            sExpected += static_cast<char>(0xC0 | (code >> 6));
        } else {
            sExpected += static_cast<char>(0xE0 | (code >> 12));
            sExpected += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        }
        sExpected += static_cast<char>(0x80 | (code & 0x3F));
        sExpected += ' ';
    }
    ASSERT_EQ(rows, 128);
    sAll.pop_back();  // the load trims a blank at the end of a subfield
    sExpected.pop_back();
    Utf8MarcRecordClass record;
    record.CharacterSetIn("L");
    record.CharacterSetOut("U");
    record.MarcRecordIn(Iso2709(kLeader, {{"001", "x"},
                                          {"100", D("1 $aO\x92" "Brien, \x93Stra\xDF" "e\x94")},
                                          {"500", D("  $a") + sAll}}));
    ASSERT_EQ(record.IsMarcErrorText(), "");
    ASSERT_TRUE(record.FldFindFirst("100", ""));
    EXPECT_EQ(record.FldText(), D("$aO\xE2\x80\x99" "Brien, \xE2\x80\x9CStra\xC3\x9F" "e\xE2\x80\x9D"));
    ASSERT_TRUE(record.FldFindFirst("500", ""));
    EXPECT_EQ(record.FldText(), D("$a") + sExpected);
    // The member keeps its own conventions for text handed to it.
    EXPECT_EQ(record.MsoftAscii2Marc("Stra\xDF" "e O\x92"), "Stra\xCE\xB2" "e O\xCA\xB9");
}

TEST(RecordTranslation, IdleWalksTranslateEscapedAndLinkedFields) {
    auto load = [] {
        auto record = std::make_unique<Utf8MarcRecordClass>();
        record->CharacterSetIn("V");
        record->CharacterSetOut("V");
        record->MarcRecordIn(Iso2709(kLeader, {{"001", "\xC0"}, {"245", D("10$a\xC2" + T("^(Nab^(B"))},
                                               {"500", D("  $a\xC2")}}));
        int32_t iMode = 4;
        record->SetUpTranslation(iMode);
        return record;
    };
    auto text = [](Utf8MarcRecordClass& r, const char* tag) {
        r.FldFindFirst(tag, "");
        return r.FldText();
    };
    auto escaped = load();
    RecordTestAccess::TranslateEscapedFields(*escaped);
    EXPECT_EQ(text(*escaped, "245"), D("$a" + T("^p2^s^(Nab^(B")));
    EXPECT_EQ(text(*escaped, "500"), D("$a\xC2"));
    auto linked = load();
    RecordTestAccess::TranslateFieldsByLinks(*linked);
    EXPECT_EQ(text(*linked, "245"), D("$a" + T("^p2^s^(Nab^(B")));
    EXPECT_EQ(text(*linked, "500"), D("$a" + T("^p2^s")));
    EXPECT_EQ(text(*linked, "001"), "\xC0");
}

// Every character that "V" can hold keeps its meaning: a MARC-8 record read through "V" (and
// back to "M") gives the UTF-8 that it gives read directly; one that "V" cannot hold comes back
// through a reference.
TEST(RecordTranslation, Marc8ThroughVReadsAsMarc8) {
    const std::vector<std::string> texts = {
        "$aStra\xC7" "e 10\xC8",
        "$a" + T("^(N\xC0"),
        "$a" + T("^(Nab^p1^scd"),
        "$a" + T("^)Q\xC0^p1^s\xC0"),
        "$a" + T("^(2\xC0"),
        "$a" + T("^(N^)!E\xC7\xC0"),
        "$a" + T("^(N\xC0") + "$b\xC0",
        "$aABC" + T("^(N") + "$bDEF\xC0",
        "$a" + T("^p2^s") + " \xC3 " + T("^gab^s") + " \xC1",
        "$ax" + T("^p2 3^s") + " H" + T("^b2 0^s") + T("^ga b^s") + T("^(!E !^(B"),
        "$a" + T("^$1!0!^p 1^s"),
    };
    auto load = [](const std::string& sData, const std::vector<std::string>& sets) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("M");
        record.CharacterSetOut(sets.front());
        record.MarcRecordIn(Iso2709(kLeader, {{"001", "1"}, {"245", D("10") + sData}, {"880", D("10") + sData}}));
        for (std::size_t k = 1; k < sets.size(); ++k) record.CharacterSetOut(sets[k]);
        std::vector<std::string> fields;
        for (const char* tag : {"245", "880"}) {
            EXPECT_TRUE(record.FldFindFirst(tag, ""));
            fields.push_back(record.FldText());
        }
        return fields;
    };
    for (const std::string& text : texts) {
        const std::string sData = D(text);
        const auto direct = load(sData, {"U"});
        EXPECT_EQ(load(sData, {"V", "U"}), direct) << testing::PrintToString(sData);
        EXPECT_EQ(load(sData, {"V", "M", "U"}), direct) << testing::PrintToString(sData);
        EXPECT_EQ(load(sData, {"O", "V", "U"}), direct) << testing::PrintToString(sData);
    }
    EXPECT_EQ(load(D("$aStra\xC7" "e 10\xC8"), {"U"})[0], D("$aStra\xC3\x9F" "e 10\xE2\x82\xAC"));
}

// "M" and "O" read both 0xBE and 0xC1 as the script small l, which "V" holds at 0xA0: every octet
// of "M" and of "O" reads after the move into "V" as it reads directly, whether the record is moved
// in the object, written in "V" and loaded from there, or moved on back into its own set. An octet
// that reads as no character (a marker "[MARC+..]" in "U") reads as none in "V" either: where "V"
// would read it as a character (0x93 as the copyright sign) it stands as 0x1A, and the load's
// warning names the field. So in a data field, in a superscript run, behind a Hebrew designation,
// in an 880 that keeps its escapes, and in a control field.
TEST(RecordTranslation, EveryOctetKeepsItsMeaningOnTheMoveIntoV) {
    const std::vector<std::string> tags = {"003", "245", "880"};
    const auto texts = [&tags](Utf8MarcRecordClass& record) {
        std::vector<std::string> fields;
        for (const std::string& tag : tags) {
            EXPECT_TRUE(record.FldFindFirst(tag, "")) << tag;
            fields.push_back(record.FldText());
        }
        return fields;
    };
    const auto standInClause = [](const std::string& tag) {
        return "ield " + tag + " has octets that read as no character; in character set V they stand as the octet 0x1A";
    };
    int iStandIns = 0;
    for (const char* in : {"M", "O"}) {
        for (unsigned octet = 0x20; octet <= 0xFF; ++octet) {
            if (octet == 0x7F) continue;
            const char o = static_cast<char>(octet);
            const std::string sRecord = Iso2709(
                kLeader, {{"001", "1"},
                          {"003", std::string("ocm") + o + "1"},
                          {"245", D("10$aA") + o + "b z" + D("$cAn ") + o + "." + T("^p1") + o + "2" + T("^s") + " " +
                                      T("^(2") + o + "a" + T("^(B") + "."},
                          {"880", D("10$6245-01$a") + T("^(2a") + o + T("^(B") + " " + o + "."}});
            const std::string what = std::string(in) + " octet " + std::to_string(octet);
            Utf8MarcRecordClass direct;
            direct.CharacterSetIn(in);
            direct.MarcRecordIn(sRecord);
            ASSERT_EQ(direct.IsMarcErrorText(), "") << what;
            const std::vector<std::string> sDirect = texts(direct);

            // Moved in the object; moved back into its own set; written in "V" and read from there.
            Utf8MarcRecordClass moved, back, written, read;
            for (Utf8MarcRecordClass* r : {&moved, &back}) {
                r->CharacterSetIn(in);
                r->CharacterSetOut(in);
                r->MarcRecordIn(sRecord);
                r->CharacterSetOut("V");
            }
            back.CharacterSetOut(in);
            written.CharacterSetIn(in);
            written.CharacterSetOut("V");
            written.MarcRecordIn(sRecord);
            read.CharacterSetIn("V");
            read.MarcRecordIn(written.MarcRecordOut());
            struct Way {
                const char* name;
                Utf8MarcRecordClass& record;  // read in "U"
                Utf8MarcRecordClass& moved;   // the object that moved the record into "V"
            };
            for (const Way& way : {Way{"moved", moved, moved}, Way{"back", back, back}, Way{"written", read, written}}) {
                const std::string sWarning = way.moved.LoadWarningText();
                way.record.CharacterSetOut("U");
                const std::vector<std::string> sThrough = texts(way.record);
                for (std::size_t k = 0; k < tags.size(); ++k) {
                    const bool bStandIn = sWarning.find(standInClause(tags[k])) != std::string::npos;
                    if (sThrough[k] == sDirect[k]) {
                        EXPECT_FALSE(bStandIn) << what << " " << way.name << " " << tags[k];
                        continue;
                    }
                    // Only the octet a marker shows differs, and the field is named.
                    EXPECT_EQ(AnyMarker(sThrough[k]), AnyMarker(sDirect[k])) << what << " " << way.name << " " << tags[k];
                    EXPECT_TRUE(bStandIn) << what << " " << way.name << " " << tags[k] << ": " << sWarning;
                    ++iStandIns;
                }
            }
        }
    }
    // The octets 0x90, 0x92-0x96 and 0xA0 of both sets, and the octets a superscript run does not
    // hold, stood in.
    EXPECT_GT(iStandIns, 0);

    // Windows-1252 quotes and dash in a record marked MARC-8: no copyright, sharp or inverted
    // exclamation mark made up, in "V", back in "M" or in "U".
    std::ifstream file(std::string(EXITDESK_SOURCE_DIR) + "/testdata/damaged/windows_1252_text.mrc", std::ios::binary);
    const std::string sFile((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Utf8MarcRecordClass quotes;
    quotes.CharacterSetIn("M");
    quotes.CharacterSetOut("M");
    quotes.MarcRecordIn(sFile);
    ASSERT_EQ(quotes.IsMarcErrorText(), "");
    quotes.CharacterSetOut("V");
    ASSERT_TRUE(quotes.FldFindFirst("245", ""));
    EXPECT_EQ(quotes.FldText(), D("$a\x1AQuoted\x1A \x1A \x80 5$cFran\xE7ois."));
    EXPECT_EQ(quotes.LoadWarningText(), "F" + standInClause("245"));
    quotes.CharacterSetOut("M");
    ASSERT_TRUE(quotes.FldFindFirst("245", ""));
    EXPECT_EQ(quotes.FldText(), D("$a\x1AQuoted\x1A \x1A \x80 5$cFran\xE7ois."));
    quotes.CharacterSetOut("U");
    ASSERT_TRUE(quotes.FldFindFirst("245", ""));
    EXPECT_EQ(quotes.FldText(), D("$a[MARC+1A]Quoted[MARC+1A] [MARC+1A] [MARC+80] 5$cFrano\xCC\x87is."));
}

// Text in a superscript or subscript run that only looks like a reference ("&#X", a value past
// U+10FFFF, a surrogate, a control that would make structure, more than six digits) is read by
// the field reader octet by octet in the run's set: the move into "V" must not keep it as a
// reference that reads as a character (or as plain digits) afterwards, unsaid.
TEST(RecordTranslation, OnlyWhatTheReaderReadsAsAReferenceStaysOneInARun) {
    for (const char* run : {"^p&#X42;^s", "^b&#x12345678;^s", "^p&#x110000;^s", "^p&#xD800;^s", "^p&#x1F;^s",
                            "^p&#x0;^s", "^p&#x0000041;^s", "^p&#x41;^s", "^b&#x2080;^s"}) {
        const std::string sRecord = Iso2709(kLeader, {{"001", "1"}, {"245", D("10$aA") + T(run) + "z"}});
        Utf8MarcRecordClass direct;
        direct.CharacterSetIn("M");
        direct.MarcRecordIn(sRecord);
        ASSERT_TRUE(direct.FldFindFirst("245", ""));
        const std::string sDirect = direct.FldText();
        Utf8MarcRecordClass moved;
        moved.CharacterSetIn("M");
        moved.CharacterSetOut("M");
        moved.MarcRecordIn(sRecord);
        moved.CharacterSetOut("V");
        const std::string sWarning = moved.LoadWarningText();
        moved.CharacterSetOut("U");
        ASSERT_TRUE(moved.FldFindFirst("245", ""));
        if (moved.FldText() == sDirect) continue;
        EXPECT_EQ(AnyMarker(moved.FldText()), AnyMarker(sDirect)) << run;
        EXPECT_NE(sWarning.find("ield 245 has octets that read as no character"), std::string::npos) << run;
    }
}

// An escape cut by the escape after it (ESC ESC) reads as a marker of its own, and the escape
// after it reads as it stands: the move into "V" may neither drop that one nor turn its run into
// octets, or the cut escape takes the octet after it and the next escape the octet after that.
// Every octet and the octets that begin and end escapes, in and after each run of the sets "V"
// holds as octets and of other sets, from "M" and from "O": read through "V" (moved in the object,
// and written in "V" and loaded from there) every text reads as it reads directly, or differs only
// in the octet a marker shows (a stand-in, or a code "V" does not hold) with the field named.
// The record loaded in `in` and moved through the sets, the first as it is loaded.
void LoadMovedThrough(Utf8MarcRecordClass& record, const std::string& sRecord, const char* in,
                      const std::vector<const char*>& sets) {
    record.CharacterSetIn(in);
    record.CharacterSetOut(sets.front());
    record.MarcRecordIn(sRecord);
    for (std::size_t k = 1; k < sets.size(); ++k) record.CharacterSetOut(sets[k]);
}

TEST(RecordTranslation, EveryEscapeAndRunReadsThroughVAsDirectly) {
    // Loaded in `in`, moved through the sets; the 245 current.
    const auto load = [](Utf8MarcRecordClass& record, const std::string& sRecord, const char* in,
                         const std::vector<const char*>& sets) {
        LoadMovedThrough(record, sRecord, in, sets);
        EXPECT_TRUE(record.FldFindFirst("245", ""));
    };
    // The doubled escape in each run, in "M" and in "O".
    for (const char* in : {"M", "O"}) {
        for (const auto& [run, sRead] : std::vector<std::pair<std::string, std::string>>{
                 {"^ga", "\xCE\xB1"}, {"^b1", "\xE2\x82\x81"}, {"^p1", "\xC2\xB9"}}) {
            const std::string sRecord = Iso2709(kLeader, {{"001", "1"}, {"245", D("10$aA") + T(run + "^^sz")}});
            const std::string sExpected = D("$aA") + sRead + "[MARC+1B]z";
            Utf8MarcRecordClass direct, through;
            load(direct, sRecord, in, {"U"});
            load(through, sRecord, in, {in, "V", "U"});
            EXPECT_EQ(direct.FldText(), sExpected) << in << " " << run;
            EXPECT_EQ(through.FldText(), sExpected) << in << " " << run;
            EXPECT_EQ(through.LoadWarningText(), "") << in << " " << run;
        }
    }

    // A marker, and where a code stand-in is named every code, with what it stands for left out.
    const auto masked = [](std::string s, bool bCodes) {
        s = AnyMarker(s);
        for (std::size_t at = s.find('\x1F'); bCodes && at != std::string::npos && at + 1 < s.size();
             at = s.find('\x1F', at + 1)) {
            const auto lead = static_cast<unsigned char>(s[at + 1]);
            s.replace(at + 1, lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4, "?");
        }
        return s;
    };
    const std::vector<std::string> contexts = {"^ga", "^b1", "^p1", "", "^)Q\xC0"};
    const std::string sEscapeOctets = T("^s(|");
    long lCases = 0;
    long lNamed = 0;
    for (const char* in : {"M", "O"}) {
        for (const std::string& context : contexts) {
            for (unsigned octet = 0; octet <= 0xFF; ++octet) {
                if (octet == 0x1D || octet == 0x1E) continue;
                const char o = static_cast<char>(octet);
                for (const char second : sEscapeOctets) {
                    for (const std::string& sText :
                         {std::string{o, second}, std::string{second, o}, std::string{'\x1B', second, o}}) {
                        const std::string sRecord =
                            Iso2709(kLeader, {{"001", "1"}, {"245", D("10$aA") + T(context) + sText + "z"}});
                        const std::string what = std::string(in) + " " + testing::PrintToString(T(context) + sText);
                        Utf8MarcRecordClass direct, moved, written, read;
                        load(direct, sRecord, in, {"U"});
                        load(moved, sRecord, in, {in, "V"});
                        load(written, sRecord, in, {"V"});
                        load(read, written.MarcRecordOut(), "V", {"V"});
                        ++lCases;
                        for (Utf8MarcRecordClass* way : {&moved, &read}) {
                            const std::string sWarning = (way == &moved ? moved : written).LoadWarningText();
                            way->CharacterSetOut("U");
                            EXPECT_TRUE(way->FldFindFirst("245", "")) << what;
                            if (way->FldText() == direct.FldText()) continue;
                            ++lNamed;
                            const bool bText = sWarning.find("ield 245 has octets that read as no character") !=
                                               std::string::npos;
                            const bool bCode = sWarning.find("ield 245 has a subfield code") != std::string::npos;
                            EXPECT_TRUE(bText || bCode) << what << ": " << sWarning;
                            ASSERT_EQ(masked(way->FldText(), bCode), masked(direct.FldText(), bCode)) << what;
                        }
                    }
                }
            }
        }
    }
    std::printf("[ sweep ] %ld texts read through V, %ld readings differing only where the warning names them\n",
                lCases, lNamed);
}

// Where the reader takes several octets together, every move between the 8-bit sets keeps them
// together as they stand. Under an East Asian set it takes three at a time (fewer short of a code
// at a piece's end), octets below and from 0x80 alike, whatever the other half holds: an octet
// inside such a code is no Latin character, and an escape the move drops may not join pieces nor
// one it writes split a code (the character after the sharp s in the first text became a marker).
// Under extended Latin as G0 ("(!E") an octet below 0x80 is read raised into the Latin table,
// which differs between the sets (0x45 is the inverted question mark in "M", a superscript five
// in "V"), but a reference is read as such. From "M" and "O", through "V" (moved, and written and
// read), back, and through the other of the two: each reads as directly, with no warning.
TEST(RecordTranslation, OctetsReadTogetherAndRaisedLatinKeepTheirReadingOnEveryMove) {
    // The same, its 245 as it reads in "U".
    const auto read = [&](const std::string& sRecord, const char* in, const std::vector<const char*>& sets) {
        Utf8MarcRecordClass record;
        LoadMovedThrough(record, sRecord, in, sets);
        record.CharacterSetOut("U");
        EXPECT_TRUE(record.FldFindFirst("245", ""));
        return record.FldText();
    };
    // "^" ESC, "|" the delimiter; "!0!" is an East Asian code (U+4E00).
    for (const std::string& sText :
         {// East Asian G0, extended Latin G1
          T("^$1^)!E!\xC7!!0!^s"), T("^$1^)!E!\xC0!!0!"), T("^$1^)!E!!\xC1"), T("^$1^)!E!\xAF!!0!"),
          T("^$1^)!E!\xC7|b!0!"), T("^$,1^)!E\xC1!!!0!^s"), T("^$1^)!E\xC7!0!\xC1"), T("^$1!0!^)!E!0\xA0!0!"),
          T("^$1^)!E!!^p1^s"), T("^$1^)!E!^g\xC0^s!0!"),
          // East Asian G1: a run or a return to basic Latin ends a piece, a run stays whole
          T("\xC1^$)1\xC2^s"), T("\xC1^$)1\xC2^b ^s"), T("^p1^$)1^p\xC0" "aB^s"),
          // extended Latin as G0
          T("^(!EpE^s"), T("^(!EA\xC1^s"), T("^(!EA&#xA;^s"), T("^(!E@^sz")}) {
        const std::string sRecord = Iso2709(kLeader, {{"001", "1"}, {"245", D("10$aA") + sText + "z"}});
        for (const char* in : {"M", "O"}) {
            const char* other = std::string(in) == "M" ? "O" : "M";
            const std::string what = std::string(in) + " " + testing::PrintToString(sText);
            const std::string sDirect = read(sRecord, in, {"U"});
            Utf8MarcRecordClass written;
            LoadMovedThrough(written, sRecord, in, {"V"});
            EXPECT_EQ(written.LoadWarningText(), "") << what;
            EXPECT_EQ(read(written.MarcRecordOut(), "V", {"V", "U"}), sDirect) << what << " written in V";
            EXPECT_EQ(read(sRecord, in, {in, "V", "U"}), sDirect) << what << " moved into V";
            EXPECT_EQ(read(sRecord, in, {in, "V", in, "U"}), sDirect) << what << " into V and back";
            EXPECT_EQ(read(sRecord, in, {in, other, "U"}), sDirect) << what << " into " << other;
        }
    }
}

// 005-008 stay as they are on every move; on a move between 8-bit sets (and out of Windows-1252)
// one holding octets outside ASCII is named, as on the way from "U": the set moved into may read
// them otherwise (0xC3, the copyright sign in "M", is a superscript three in "V").
TEST(RecordTranslation, EveryMoveIntoAnEightBitSetNamesFixedFieldsOutsideAscii) {
    std::string s008(40, ' ');
    s008[20] = '\xC3';
    for (const char* in : {"M", "O", "V", "L"})
        for (const char* to : {"M", "O", "V"}) {
            if (std::string(in) == to || (std::string(in) == "L" && std::string(to) != "M")) continue;
            Utf8MarcRecordClass record;
            record.CharacterSetIn(in);
            record.CharacterSetOut(in);
            record.MarcRecordIn(Iso2709(kLeader, {{"001", "1"}, {"008", s008}, {"245", D("10$aA")}}));
            ASSERT_EQ(record.IsMarcErrorText(), "") << in << to;
            record.CharacterSetOut(to);
            ASSERT_TRUE(record.FldFindFirst("008", "")) << in << to;
            EXPECT_EQ(record.FldText(), s008) << in << to;
            EXPECT_EQ(record.LoadWarningText(),
                      std::string("Field 008 holds octets outside ASCII, left as they stand in character set ") + to)
                << in << " to " << to;
        }
}

}  // namespace
