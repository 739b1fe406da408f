// A subfield code through the moves between the sets: one character on every path, written in an
// 8-bit set as the one octet its basic sets read as the code's character or as the stand-in
// 0x1A, never as an escape, a reference or a mark in the text; every text whole. And the normal
// forms of a moved record, the same whether or not they were read before the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";
constexpr char kStandIn = '\x1A';
const std::string kLeader = "00000nam a2200000 a 4500";

// One text in each set: a letter with a mark, the copyright sign (0xC3 in "M" and "O", 0x93 in
// "V"), digits.
const std::string kTextUtf8 = "Cafe\xCC\x81 \xC2\xA9 1999";
const std::string kTextMarc8 = "Caf\xE2" "e \xC3 1999";
const std::string kTextV = "Caf\xE2" "e \x93 1999";
const std::string& TextIn(char cSet) { return cSet == 'U' ? kTextUtf8 : cSet == 'V' ? kTextV : kTextMarc8; }

std::string Set(char c) { return std::string(1, c); }

using testsupport::Hex;

// A record with one 245 whose text (after its indicators) is s245, held in the set it is in.
void Load(Utf8MarcRecordClass& record, char cSet, const std::string& s245, char cOut = 0) {
    std::string sLeader = kLeader;
    sLeader[9] = cSet == 'U' ? 'a' : ' ';
    record.CharacterSetIn(Set(cSet));
    record.CharacterSetOut(Set(cOut ? cOut : cSet));
    record.MarcRecordIn(record_test::Iso2709(sLeader, {{"001", "x"}, {"245", "10" + s245}}));
}

using Subfield = std::pair<std::string, std::string>;

// The 245's subfields as the record holds them, each code and its text; the subfield "bSecond",
// wherever the order rule puts it, last.
std::vector<Subfield> Subfields(Utf8MarcRecordClass& record, const std::string& sTag = "245") {
    std::vector<Subfield> held;
    if (!record.FldFindFirst(sTag, "")) return held;
    record.SfdMoveTop();
    while (record.SfdMoveNext()) held.emplace_back(record.SfdCode(), record.SfdText());
    std::stable_partition(held.begin(), held.end(), [](const Subfield& s) { return s != Subfield("b", "Second"); });
    return held;
}

// The 245's subfields of a record loaded in set cSet and moved through the sets of sMoves, as
// they read once moved on into UTF-8. (Moved again rather than written and loaded: a code may be
// a terminator, which no record written whole holds.)
std::vector<Subfield> ReadInUtf8(char cSet, const std::string& s245, const std::string& sMoves = "") {
    Utf8MarcRecordClass record;
    Load(record, cSet, s245);
    for (char cTo : sMoves + "U") record.CharacterSetOut(Set(cTo));
    return Subfields(record);
}

// ---------------------------------------------------------------- every octet as a code

// "M" and "O" read script small l at 0xBE and 0xC1 alike; each writes one of them.
char WrittenOctet(char cSet, unsigned char octet) {
    if (cSet == 'M' && octet == 0xBE) return '\xC1';
    if (cSet == 'O' && octet == 0xC1) return '\xBE';
    return static_cast<char>(octet);
}

TEST(SubfieldCodeIsOneCharacter, EveryOctetThroughEveryMoveAndBack) {
    testsupport::TempSettingsFolder folder;
    for (char cFrom : {'M', 'O', 'V'}) {
        for (unsigned v = 0; v <= 0xFF; ++v) {
            // (A load keeps neither a field terminator in a field's data nor a blank code, which
            // it stores as "9".)
            if (v == 0x1E || v == 0x20) continue;
            const char cCode = static_cast<char>(v);
            const std::string s245 = "\x1F" + std::string(1, cCode) + TextIn(cFrom) + "\x1F" "bSecond";
            Utf8MarcRecordClass original;
            Load(original, cFrom, s245);
            const auto held = Subfields(original);
            ASSERT_EQ(held.size(), 2u) << cFrom << " " << v;
            ASSERT_EQ(held[0], std::make_pair(std::string(1, cCode), TextIn(cFrom))) << cFrom << " " << v;
            // The code as UTF-8 shows it (the move into UTF-8 is held by its own tests).
            const auto readFirst = ReadInUtf8(cFrom, s245);
            ASSERT_EQ(readFirst.size(), 2u) << cFrom << " " << v;
            const std::string sRead = readFirst[0].first;
            for (char cTo : {'U', 'M', 'O', 'V'}) {
                if (cTo == cFrom) continue;
                const std::string where = std::string(1, cFrom) + " to " + cTo + " and back, code " + Hex(std::string(1, cCode));
                Utf8MarcRecordClass record;
                Load(record, cFrom, s245);
                record.CharacterSetOut(Set(cTo));
                const auto moved = Subfields(record);
                ASSERT_EQ(moved.size(), 2u) << where;
                EXPECT_EQ(moved[0].second, TextIn(cTo)) << where;
                EXPECT_EQ(moved[1], std::make_pair(std::string("b"), std::string("Second"))) << where;
                // One character that reads as the code did, or the stand-in.
                const auto movedRead = ReadInUtf8(cFrom, s245, std::string(1, cTo));
                ASSERT_EQ(movedRead.size(), 2u) << where;
                EXPECT_EQ(movedRead[0].second, kTextUtf8) << where;
                const std::string sMovedRead = movedRead[0].first;
                if (cTo == 'U') {
                    EXPECT_EQ(moved[0].first, sRead) << where;
                } else {
                    ASSERT_EQ(moved[0].first.size(), 1u) << where;
                    EXPECT_TRUE(sMovedRead == sRead || moved[0].first[0] == kStandIn) << where << ": " << Hex(sMovedRead);
                }
                record.CharacterSetOut(Set(cFrom));
                const auto back = Subfields(record);
                ASSERT_EQ(back.size(), 2u) << where;
                EXPECT_EQ(back[0].second, TextIn(cFrom)) << where;
                EXPECT_EQ(back[1], std::make_pair(std::string("b"), std::string("Second"))) << where;
                ASSERT_EQ(back[0].first.size(), 1u) << where;
                const char cBack = back[0].first[0];
                if (sMovedRead == kFffd && (cTo == 'U' || moved[0].first[0] == kStandIn)) {
                    EXPECT_EQ(cBack, kStandIn) << where;
                } else {
                    EXPECT_EQ(cBack, WrittenOctet(cFrom, static_cast<unsigned char>(v))) << where;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- UTF-8 codes

struct Utf8Code {
    const char* what;
    std::string code;
    std::string text;  // in UTF-8, after the code
    char m, o, v;      // the code octet written in "M", "O" and "V"
};

TEST(SubfieldCodeIsOneCharacter, Utf8CodesIntoEachEightBitSetAndBack) {
    testsupport::TempSettingsFolder folder;
    const std::vector<Utf8Code> cases = {
        {"replacement character", kFffd, kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"copyright sign", "\xC2\xA9", kTextUtf8, '\xC3', '\xC3', '\x93'},
        {"Greek alpha", "\xCE\xB1", kTextUtf8, '\xAF', '\xAF', '\xAF'},
        {"Greek beta", "\xCE\xB2", kTextUtf8, kStandIn, kStandIn, '\xBE'},
        {"script small l", "\xE2\x84\x93", kTextUtf8, '\xC1', '\xBE', '\xA0'},
        {"sharp s", "\xC3\x9F", kTextUtf8, '\xC7', '\xC7', kStandIn},
        {"superscript two", "\xC2\xB2", kTextUtf8, kStandIn, kStandIn, '\xC2'},
        {"subscript two", "\xE2\x82\x82", kTextUtf8, '\xD2', '\xD2', '\xD2'},
        {"Cyrillic capital zhe", "\xD0\x96", kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"Hebrew alef", "\xD7\x90", kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"CJK one", "\xE4\xB8\x80", kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"right single quotation mark", "\xE2\x80\x99", kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"right-to-left mark", "\xE2\x80\x8F", "Title", kStandIn, kStandIn, kStandIn},
        {"e with acute", "\xC3\xA9", kTextUtf8, kStandIn, kStandIn, kStandIn},
        {"a code before a combining mark", "a", "\xCC\x81Title", 'a', 'a', 'a'},
        {"a code before two marks", "a", "\xCC\x81\xCC\xA3Title", 'a', 'a', 'a'},
        {"delimiter", "\x1F", "9781410442444", '\x1F', '\x1F', '\x1F'},
        {"control octet", "\x14", "2011035923", kStandIn, kStandIn, kStandIn},
        {"ESC", "\x1B", "(NTitle", kStandIn, kStandIn, kStandIn},
        {"continuation octet", "\x80", kTextUtf8, kStandIn, kStandIn, kStandIn},
    };
    for (const Utf8Code& c : cases) {
        const std::string s245 = "\x1F" + c.code + c.text + "\x1F" "bSecond";
        Utf8MarcRecordClass original;
        Load(original, 'U', s245);
        const auto held = Subfields(original);
        ASSERT_EQ(held.size(), 2u) << c.what;
        ASSERT_EQ(held[0].first, c.code) << c.what;
        for (char cTo : {'M', 'O', 'V'}) {
            const char cOctet = cTo == 'M' ? c.m : cTo == 'O' ? c.o : c.v;
            const std::string where = std::string(c.what) + ", U to " + cTo;
            // The move, and the load of a UTF-8 record into the set, write the same.
            Utf8MarcRecordClass moved;
            Load(moved, 'U', s245);
            moved.CharacterSetOut(Set(cTo));
            Utf8MarcRecordClass loaded;
            Load(loaded, 'U', s245, cTo);
            const auto inSet = Subfields(moved);
            ASSERT_EQ(inSet.size(), 2u) << where;
            EXPECT_EQ(inSet[0].first, std::string(1, cOctet)) << where;
            EXPECT_EQ(Subfields(loaded), inSet) << where;
            EXPECT_EQ(inSet[1], std::make_pair(std::string("b"), std::string("Second"))) << where;
            // The load names the field whose code stands as the stand-in.
            if (cOctet == kStandIn) {
                EXPECT_NE(loaded.LoadWarningText().find("Field 245 has a subfield code"), std::string::npos)
                    << where << ": " << loaded.LoadWarningText();
            } else {
                EXPECT_EQ(loaded.LoadWarningText(), "") << where;
            }
            // The text reads back whole, the code as itself or as the replacement character.
            const auto read = ReadInUtf8('U', s245, std::string(1, cTo));
            ASSERT_EQ(read.size(), 2u) << where;
            const std::string sCodeBack = cOctet == kStandIn ? kFffd : c.code;
            EXPECT_EQ(read[0], std::make_pair(sCodeBack, c.text)) << where << ": " << Hex(read[0].second);
            moved.CharacterSetOut("U");
            EXPECT_EQ(Subfields(moved), read) << where;
            // Once in the set, it goes to the other sets and back as it is.
            for (char cThen : {'M', 'O', 'V'}) {
                if (cThen == cTo) continue;
                const auto there = ReadInUtf8('U', s245, std::string{cTo, cThen});
                ASSERT_EQ(there.size(), 2u) << where << " to " << cThen;
                EXPECT_EQ(there[0].second, c.text) << where << " to " << cThen;
                EXPECT_TRUE(there[0].first == sCodeBack || there[0].first == kFffd) << where << " to " << cThen;
            }
        }
    }
}

// ---------------------------------------------------------------- damaged records

// Records of the shapes other tools' test files hold, loaded as UTF-8, moved to "M" and back.
TEST(SubfieldCodeIsOneCharacter, DamagedRecordsKeepCodesAndTextsThroughMarc8) {
    testsupport::TempSettingsFolder folder;
    struct Damaged {
        const char* what;
        std::string tag;
        std::string field;  // after the indicators
        std::vector<Subfield> held;  // after the move to "M" and back
    };
    const std::vector<Damaged> cases = {
        {"a publisher whose code was an invalid octet", "260",
         "\x1F" + kFffd + "bAssociation for Computing Machinery,\x1F" "c1990.",
         {{kFffd, "bAssociation for Computing Machinery,"}, {"c", "1990."}}},
        {"an LCCN whose code is a control octet", "010", "\x1F\x14  2011035923",
         {{kFffd, "  2011035923"}}},
        {"an ISBN whose code is the delimiter", "020", "\x1F\x1F" "9781410442444",
         {{"\x1F", "9781410442444"}}},
        {"a title whose codes are letters with marks", "245",
         "\x1F\xC3\xA9" "crits /\x1F" "c\xC3\xA9" "d. par Jean.",
         {{kFffd, "crits /"}, {"c", "e\xCC\x81" "d. par Jean."}}},
    };
    for (const Damaged& c : cases) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("U");
        record.CharacterSetOut("U");
        record.MarcRecordIn(record_test::Iso2709(kLeader, {{"001", "x"}, {c.tag, "  " + c.field}}));
        ASSERT_EQ(record.IsMarcErrorText(), "") << c.what;
        record.CharacterSetOut("M");
        // Each code one octet of "M", nothing else in the field.
        ASSERT_TRUE(record.FldFindFirst(c.tag, "")) << c.what;
        const std::string sMarc8 = record.FldText();
        EXPECT_EQ(sMarc8.find('&'), std::string::npos) << c.what << ": " << Hex(sMarc8);
        EXPECT_EQ(sMarc8.find('\x1B'), std::string::npos) << c.what << ": " << Hex(sMarc8);
        record.CharacterSetOut("U");
        std::vector<Subfield> held = Subfields(record, c.tag);
        std::vector<Subfield> expected = c.held;
        std::sort(held.begin(), held.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(held, expected) << c.what;
    }
}

// Codes of an 8-bit record that "V" reads otherwise, between the 8-bit sets.
TEST(SubfieldCodeIsOneCharacter, BetweenTheEightBitSetsACodeIsOneOctet) {
    testsupport::TempSettingsFolder folder;
    struct Move {
        char from, to;
        char code, written;
    };
    const std::vector<Move> cases = {
        {'M', 'V', '\xC7', kStandIn},  // sharp s: "V" holds a superscript there
        {'M', 'V', '\xC8', kStandIn},  // euro sign
        {'M', 'V', '\xC3', '\x93'},    // copyright sign
        {'M', 'V', '\xC1', '\xA0'},    // script small l
        {'M', 'O', '\xC1', '\xBE'},
        {'O', 'M', '\xBE', '\xC1'},
        {'V', 'M', '\xC2', kStandIn},  // superscript two: "M" writes it as an escape run
        {'V', 'M', '\xBE', kStandIn},  // Greek beta
        {'V', 'M', '\x93', '\xC3'},
        {'V', 'O', '\xA0', '\xBE'},
        {'M', 'V', '\x1B', '\x1B'},    // ESC: no character in either, kept
        {'M', 'V', '\x14', '\x14'},
        {'M', 'V', '\x1F', '\x1F'},
        {'V', 'M', '\xA0', '\xC1'},
        {'M', 'V', '\xA0', kStandIn},  // no character in "M", script small l in "V"
        // Out of Windows-1252: the character's octet, else the stand-in.
        {'L', 'M', '\xA9', '\xC3'},    // copyright sign
        {'L', 'M', '\x80', '\xC8'},    // euro sign
        {'L', 'M', '\xDF', '\xC7'},    // sharp s
        {'L', 'V', '\xA9', '\x93'},
        {'L', 'V', '\xDF', kStandIn},  // "V" holds a superscript at the octet of sharp s in "M"
        {'L', 'M', '\xE9', kStandIn},  // e acute: a letter and a mark in MARC-8
        {'L', 'M', '\x81', kStandIn},  // no character in Windows-1252
        {'L', 'M', '\x1B', '\x1B'},
    };
    for (const Move& c : cases) {
        const std::string where = std::string(1, c.from) + " to " + c.to + " " + Hex(std::string(1, c.code));
        Utf8MarcRecordClass record;
        Load(record, c.from, "\x1F" + std::string(1, c.code) + "Title\x1F" "bSecond");
        record.CharacterSetOut(Set(c.to));
        const auto held = Subfields(record);
        ASSERT_EQ(held.size(), 2u) << where;
        EXPECT_EQ(held[0], std::make_pair(std::string(1, c.written), std::string("Title"))) << where;
        EXPECT_EQ(held[1], std::make_pair(std::string("b"), std::string("Second"))) << where;
    }
}

// ---------------------------------------------------------------- every stand-in is told

std::string StandInClause(const std::string& sTag, char cSet) {
    return "ield " + sTag + " has a subfield code that character set " + Set(cSet) + " does not hold; it stands as " +
           (cSet == 'U' ? "U+FFFD" : "the octet 0x1A");
}

// The load's warning names each field of which a move between sets wrote a code as the stand-in,
// once per field, after the load's own damage: the load into "U" (U+FFFD) and every move of the
// caller (0x1A into an 8-bit set, U+FFFD into "U"). A move that writes none tells nothing.
TEST(EveryStandInIsTold, OncePerFieldByTheLoadIntoUtf8AndByEveryMove) {
    testsupport::TempSettingsFolder folder;
    // A MARC-8 record as bad-characters-in-various-fields.mrc holds them: the 010's code is 0x14;
    // the 245 has two codes UTF-8 cannot hold as themselves (0x80 and ESC), the 500 none.
    const std::vector<record_test::TaggedField> fields = {
        {"001", "x"},
        {"010", "  \x1F\x14  2011035923"},
        {"245", "10\x1F\x80Title /\x1F\x1B" "by someone.\x1F" "cAuthor."},
        {"500", "  \x1F" "aA note \xC3 1999."},
    };
    const std::string sTwoFields = "F" + StandInClause("010", 'U') + "; f" + StandInClause("245", 'U');
    for (const char* sIn : {"U", "M"}) {  // the octets decide, or "M" as configured
        Utf8MarcRecordClass record;
        record.CharacterSetIn(sIn);
        record.CharacterSetOut("U");
        record.MarcRecordIn(record_test::Iso2709("00000nam  2200000 a 4500", fields));
        ASSERT_EQ(record.IsMarcErrorText(), "") << sIn;
        ASSERT_TRUE(record.FldFindFirst("010", "")) << sIn;
        ASSERT_TRUE(record.SfdMoveFirst()) << sIn;
        EXPECT_EQ(record.SfdCode(), kFffd) << sIn;
        EXPECT_EQ(record.LoadWarningText(), sTwoFields) << sIn;
    }

    // After the load's own damage (a leader of no MARC 21 type of record), not in its place.
    {
        Utf8MarcRecordClass record;
        record.MarcRecordIn(record_test::Iso2709("00000n#m  2200000 a 4500", fields));
        ASSERT_EQ(record.IsMarcErrorText(), "");
        EXPECT_TRUE(record.LoadWarningText().starts_with("Leader")) << record.LoadWarningText();
        EXPECT_TRUE(record.LoadWarningText().ends_with("; f" + StandInClause("010", 'U') + "; f" + StandInClause("245", 'U')))
            << record.LoadWarningText();
    }

    // The caller's moves of a UTF-8 record whose 260 has the code U+FFFD.
    Utf8MarcRecordClass record;
    record.MarcRecordIn(record_test::Iso2709(
        "00000nam a2200000 a 4500",
        {{"001", "x"}, {"245", "10\x1F" "aTitle."}, {"260", "  \x1F" + kFffd + "bAssociation,\x1F" "c1990."}}));
    ASSERT_EQ(record.LoadWarningText(), "");
    record.CharacterSetOut("M");
    const std::string sIntoM = "F" + StandInClause("260", 'M');
    EXPECT_EQ(record.LoadWarningText(), sIntoM);
    // Back into "U" the stand-in is no character either; each clause is told once.
    record.CharacterSetOut("U");
    const std::string sBack = sIntoM + "; f" + StandInClause("260", 'U');
    EXPECT_EQ(record.LoadWarningText(), sBack);
    record.CharacterSetOut("M");
    record.CharacterSetOut("U");
    EXPECT_EQ(record.LoadWarningText(), sBack);

    // Between the 8-bit sets: superscript two of "V" is an escape run in "M"; the copyright sign
    // is one octet in both, and that move tells nothing.
    Utf8MarcRecordClass eightBit;
    Load(eightBit, 'V', "\x1F\xC2Title\x1F" "bSecond");
    eightBit.CharacterSetOut("M");
    EXPECT_EQ(eightBit.LoadWarningText(), "F" + StandInClause("245", 'M'));
    Utf8MarcRecordClass held;
    Load(held, 'V', "\x1F\x93Title\x1F" "bSecond");
    held.CharacterSetOut("M");
    EXPECT_EQ(held.LoadWarningText(), "");
    // A document of an 8-bit record is built from a copy moved into "U": the record's warning stays.
    Utf8MarcRecordClass marc8;
    Load(marc8, 'M', "\x1F\x14Title\x1F" "bSecond");
    ASSERT_NE(marc8.XMLRecordOut(0), "");
    EXPECT_EQ(marc8.LoadWarningText(), "");
    // Out of Windows-1252: 0x81 is no character there.
    Utf8MarcRecordClass windows1252;
    Load(windows1252, 'L', "\x1F\x81Title\x1F" "bSecond");
    windows1252.CharacterSetOut("M");
    EXPECT_EQ(windows1252.LoadWarningText(), "F" + StandInClause("245", 'M'));
}

// ---------------------------------------------------------------- normal forms after a move

// The first record of Debian's libmarc-perl specials.001 (MARC-8): the NACO and normal forms of
// its 700 $d and 852 $x in the set the record is held in, whether or not they were read before
// the move that put it there.
TEST(SubfieldFormsAfterAMove, AreTheFormsOfTheSetTheRecordIsHeldIn) {
    testsupport::TempSettingsFolder folder;
    const std::string path = "/usr/share/doc/libmarc-perl/examples/specials.001";
    Utf8MarcFileClass file;
    file.OpenFile(path);
    std::string sRecord;
    ASSERT_TRUE(file.ReadNextRecord(sRecord)) << path << ": scripts/install-deps.sh installs libmarc-perl";
    struct Forms {
        std::string naco700d, norm700d, naco852x, norm852x;
        bool operator==(const Forms&) const = default;
    };
    // UTF-8 keeps the hyphen of an open name date and "@" in the NACO form; the 8-bit sets make
    // both blanks.
    const Forms kUtf8 = {"1934-", "1934", "FSC@AR@E2@GARCPL", "FSC AR E2 GARCPL"};
    const Forms kEightBit = {"1934", "1934", "FSC AR E2 GARCPL", "FSC AR E2 GARCPL"};
    const auto read = [](Utf8MarcRecordClass& record) {
        Forms forms;
        EXPECT_TRUE(record.FldFindFirst("700", ""));
        EXPECT_TRUE(record.SfdFindFirst("d", ""));
        forms.naco700d = record.SfdNormNaco();
        forms.norm700d = record.SfdNorm();
        EXPECT_TRUE(record.FldFindFirst("852", ""));
        EXPECT_TRUE(record.SfdFindFirst("x", ""));
        forms.naco852x = record.SfdNormNaco();
        forms.norm852x = record.SfdNorm();
        return forms;
    };
    const auto print = [](const Forms& f) { return f.naco700d + "|" + f.norm700d + "|" + f.naco852x + "|" + f.norm852x; };
    // The record loaded into the first set, then moved through the others.
    for (const std::string sPath : {"MUMVU", "MVUOM", "UMU", "UVOU", "VUM"}) {
        for (bool bReadBefore : {false, true}) {
            Utf8MarcRecordClass record;
            record.CharacterSetIn("M");
            record.CharacterSetOut(sPath.substr(0, 1));
            record.MarcRecordIn(sRecord);
            ASSERT_EQ(record.IsMarcErrorText(), "");
            for (size_t k = 0; k < sPath.size(); ++k) {
                const std::string where = sPath + " at " + std::to_string(k) + (bReadBefore ? ", read before" : "");
                if (k > 0) {
                    if (sPath[k] == 'L') {
                        // No move into "L" is built; the record stays.
                        EXPECT_ANY_THROW(record.CharacterSetOut("L")) << where;
                        continue;
                    }
                    record.CharacterSetOut(sPath.substr(k, 1));
                }
                if (!bReadBefore && k + 1 < sPath.size()) continue;
                const Forms forms = read(record);
                EXPECT_EQ(print(forms), print(sPath[k] == 'U' ? kUtf8 : kEightBit)) << where;
            }
        }
    }
}

}  // namespace
