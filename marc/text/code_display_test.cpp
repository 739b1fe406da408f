// A subfield code is one character in every display: every field form, the
// record text of every form, the spaced delimiters, the Windows-1252 display
// and plain text show the code that MARCXML shows (or its one-character form
// in the display's set, or the display's stand-in), with the blank after the
// whole code, and the text whole. Every octet as a code in "M", "O" and "V"
// and a table of UTF-8 codes, each checked against the MARCXML document read
// by libxml2; damaged records of the shapes other systems write. (LibreOffice
// reads such codes in rtf_reader_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"
#include "marc/record/subfield_code.h"
#include "marc/text/text_forms.h"
#include "marc/xml/xml_test_support.h"
#include "marc8/well_formed_utf8.h"

namespace {

using record_test::Iso2709;
using testsupport::Hex;
using xml_test::kBib;
using xml_test::kFffd;

const std::string kBullet = "\x95";


bool WellFormedUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const size_t n = marc8::WellFormedCharacter(s, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// A record of one set with a 500 field made of the given text.
void Fill(Utf8MarcRecordClass& record, const std::string& sSet, const std::string& s500) {
    std::string sLeader = kBib;
    if (sSet != "U") sLeader[9] = ' ';
    record.CharacterSetIn(sSet);
    record.CharacterSetOut(sSet);
    record.MarcRecordIn(Iso2709(sLeader, {{"001", "x"}, {"245", "10\x1F" "aTitle"}}));
    // A caller's field text holds no terminator (error 5): a code that is one
    // is written into the table after the add.
    const bool bTerminatorCode = s500.size() > 1 && (s500[1] == '\x1D' || s500[1] == '\x1E');
    record.FldAdd("500", "  ", bTerminatorCode ? "\x1F" "q" + s500.substr(2) : s500, false);
    if (bTerminatorCode) {
        Utf8MarcRecordState& state = RecordTestAccess::MutableState(record);
        state.Fields[static_cast<size_t>(record.FldPointer())].Subfields()[0].Code = s500.substr(1, 1);
    }
}

// The first subfield of a field as MARCXML shows it: its code (one UTF-8
// character) and its text, up to the "$b" of the second.
struct Shown {
    std::string code;
    std::string text;
};

Shown MarcxmlFirstSubfield(Utf8MarcRecordClass& record, const std::string& sTag) {
    const std::string sDocument = record.XMLRecordOut(0);
    const xml_test::XmlDoc doc = xml_test::Parse(sDocument);
    EXPECT_TRUE(doc) << sDocument;
    if (!doc) return {};
    const auto records = xml_test::MarcxmlRecords(doc.get());
    if (records.empty()) return {};
    for (const auto& field : records[0].fields) {
        if (field.compare(0, 3, sTag) != 0) continue;
        const std::string rest = field.substr(8);  // "500    $" gone
        const size_t k = subfield_code::LengthAt(rest, 0, true);
        const size_t end = rest.rfind("$b");
        return {rest.substr(0, k), rest.substr(k, end == std::string::npos ? std::string::npos : end - k)};
    }
    return {};
}

// The display oracles: a character alone shown by a UTF-8 record's members;
// the display of a code is that when it is one character, else the stand-in.
struct Oracle {
    Utf8MarcRecordClass u;
    Oracle() { u.CharacterSetOut("U"); }
    std::string Windows1252(const std::string& c, int32_t flavour) {
        const std::string s = u.Marc2MsoftAscii(c, flavour);
        if (flavour == 2) return s.size() >= 1 && subfield_code::LengthAt(s, 0, true) == s.size() ? s : "\xC2\x95";
        return s.size() == 1 ? s : kBullet;
    }
    std::string Plain(const std::string& c) {
        const std::string s = u.Marc2PlainText(c);
        return s.size() == 1 && s[0] >= 0x20 && s[0] < 0x7F ? s : "?";
    }
    std::string FromRtf(const std::string& s) { return u.TranslateRTF2Marc(s); }
    std::string FromLabels(const std::string& s) { return u.TranslateLabelsIntoDiacritics(s); }
};

// Checks every display of the current 500 field, whose first subfield holds
// the code under test and whose second is $b "Second".
void ExpectEveryDisplay(Utf8MarcRecordClass& record, bool bUtf8, Oracle& oracle, const std::string& what) {
    ASSERT_TRUE(record.FldFindFirst("500", "")) << what;
    record.SfdMoveFirst();
    const std::string sCode = record.SfdCode();  // as held
    const std::string sText = record.SfdText();
    const std::string sNorm = record.SfdNorm();
    const std::string sNaco = record.SfdNormNaco();
    ASSERT_TRUE(record.SfdMoveNext()) << what;
    ASSERT_EQ(record.SfdCode(), "b") << what;
    const std::string sNorm2 = record.SfdNorm();
    const std::string sNaco2 = record.SfdNormNaco();
    Shown xml = MarcxmlFirstSubfield(record, "500");
    // MARCXML writes a superscript zero (0xC0 of set "V") as the degree sign.
    if (!bUtf8 && sCode == "\xC0" && xml.code == "\xC2\xB0" && record.CharacterSetOut() == "V") xml.code = "\xE2\x81\xB0";
    ASSERT_TRUE(record.FldFindFirst("500", "")) << what;
    const std::string sField = record.FldText();
    // MARCXML: one character, the text whole.
    EXPECT_EQ(subfield_code::LengthAt(xml.code, 0, true), xml.code.size()) << what;
    EXPECT_EQ(xml.code, subfield_code::Shown(bUtf8 ? sCode : xml.code)) << what;
    ASSERT_TRUE(record.FldFindFirst("500", "")) << what;
    if (bUtf8) {
        EXPECT_EQ(xml.text, sText) << what;
    }
    const std::string D = "\x1F";
    // The raw forms show the code as held in an 8-bit record, as MARCXML
    // shows it in a UTF-8 record.
    const std::string sRawCode = bUtf8 ? xml.code : sCode;
    const std::string sSpacedRaw = D + sRawCode + " " + sText + " " + D + "b Second";
    // The hex form reads every "|" back as a delimiter, a code "|" too.
    const std::string sHexRead = sRawCode == "|" ? D + D + " " + sText + " " + D + "b Second" : sSpacedRaw;
    EXPECT_EQ(record.HexDisplay2Marc(record.FldTextFormatted(text_forms::kHex, false, 10, "", "")), sHexRead) << what;
    EXPECT_EQ(record.HexDisplay2Marc(record.FldTextFormatted(text_forms::kByTag, false, 10, "", "")), sHexRead)
        << what;
    const std::string sBars = record.FldTextFormatted(text_forms::kRaw, false, 10, "", "");
    EXPECT_EQ(sBars, "|" + sRawCode + " " + sText + " |b Second") << what << "\n" << Hex(sBars);
    if (bUtf8) {
        EXPECT_TRUE(WellFormedUtf8(sBars)) << what;
        EXPECT_TRUE(WellFormedUtf8(record.TextRaw())) << what;
    }
    // The text forms read the record's text as MARCXML does.
    const std::string sXmlText = bUtf8 ? xml.text : sText;
    for (const int32_t flavour : {1, 2, 9}) {
        const int32_t form = flavour == 1 ? text_forms::kWindows1252
                             : flavour == 2 ? text_forms::kLatin1Bullets
                                            : text_forms::kWindows1252Bullets;
        const int32_t asked = bUtf8 ? flavour : 1;  // an 8-bit record shows Windows-1252 in every flavour
        std::string expected = "|" + oracle.Windows1252(xml.code, asked) + " " +
                               oracle.u.Marc2MsoftAscii(sXmlText, asked) + " |b Second";
        const std::string out = record.FldTextFormatted(form, false, 10, "", "");
        EXPECT_EQ(out, expected) << what << " form " << form << "\n" << Hex(out) << "\n" << Hex(expected);
    }
    const std::string sTextShown = oracle.u.Marc2MsoftAscii(sXmlText, 1);
    EXPECT_EQ(record.FldTextFormatted(text_forms::kBlanks, false, 10, "", ""), " " + sTextShown + " Second") << what;
    EXPECT_EQ(record.FldTextFormatted(text_forms::kBlanksTrimmed, false, 10, "", ""), sTextShown + " Second") << what;
    EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kRtf, false, 10, "", "")),
              D + xml.code + " " + sXmlText + " " + D + "b Second")
        << what;
    EXPECT_EQ(oracle.FromLabels(oracle.FromRtf(record.FldTextFormatted(text_forms::kRtfLabels, false, 10, "", ""))),
              D + xml.code + " " + sXmlText + " " + D + "b Second")
        << what;
    EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kRtfBlanks, false, 10, "", "")),
              sXmlText + " Second")
        << what;
    const std::string sChosen = sCode + "b";
    EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kNacoRtf, false, 10, sChosen, "")),
              D + xml.code + " " + sNaco + " " + D + "b " + sNaco2)
        << what;
    ASSERT_TRUE(record.FldFindFirst("500", ""));
    EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kNormRtf, false, 10, sChosen, "")),
              D + xml.code + " " + sNorm + " " + D + "b " + sNorm2)
        << what;
    // The record text holds each field's text as the field form gives it.
    for (int32_t form = 0; form <= 14; ++form) {
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        const std::string sLine = record.FldTextFormatted(form, false, 10, "", "");
        const std::string sRecord = record.TextFormatted(form, 3, "500", false, 10);
        EXPECT_EQ(sRecord.substr(sRecord.size() - sLine.size()), sLine) << what << " record form " << form;
    }
    // The members that take field text themselves.
    ASSERT_TRUE(record.FldFindFirst("500", ""));
    EXPECT_EQ(record.AddSpacesAroundDelimiters(sField), D + sCode + " " + sText + " " + D + "b Second") << what;
    const std::string sCp1252 = record.Marc2MsoftAscii(sField, 1);
    EXPECT_EQ(sCp1252, "|" + oracle.Windows1252(xml.code, 1) + " " + sTextShown + " |b Second")
        << what << "\n" << Hex(sCp1252);
    EXPECT_EQ(record.Marc2PlainText(sField),
              D + oracle.Plain(xml.code) + oracle.u.Marc2PlainText(sXmlText) + D + "bSecond")
        << what;
}

TEST(SubfieldCodeIsOneCharacter, InEveryDisplayOfEveryEightBitOctet) {
    Oracle oracle;
    for (const std::string sSet : {"M", "O", "V"}) {
        for (int octet = 0; octet < 256; ++octet) {
            // A blank as a code is stored as "9"; every other octet is held.
            const std::string what = sSet + " code " + Hex(std::string(1, static_cast<char>(octet)));
            Utf8MarcRecordClass record;
            Fill(record, sSet, "\x1F" + std::string(1, static_cast<char>(octet)) + "Text one\x1F" "bSecond");
            ExpectEveryDisplay(record, false, oracle, what);
        }
    }
}

TEST(SubfieldCodeIsOneCharacter, InEveryDisplayOfUtf8Codes) {
    struct Case {
        const char* what;
        std::string code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"U+FFFD", kFffd, "Text one"},
        {"copyright sign", "\xC2\xA9", "Text one"},
        {"alpha", "\xCE\xB1", "Text one"},
        {"Cyrillic Zhe", "\xD0\x96", "Text one"},
        {"Hebrew alef", "\xD7\x90", "Text one"},
        {"CJK one", "\xE4\xB8\x80", "Text one"},
        {"right single quotation mark", "\xE2\x80\x99", "Text one"},
        {"right-to-left mark", "\xE2\x80\x8F", "Text one"},
        {"precomposed e acute", "\xC3\xA9", "Text one"},
        {"a code followed by a combining mark", "a", "\xCC\x81Text one"},
        {"a combining mark", "\xCC\x81", "Text one"},
        {"four octets", "\xF0\x9F\x98\x80", "Text one"},
        {"stray continuation octet", "\x80", "Text one"},
        {"lead octet cut short", "\xC3", "Text one"},
        {"control octet", "\x14", "Text one"},
        {"delimiter", "\x1F", "Text one"},
    };
    Oracle oracle;
    for (const Case& c : cases) {
        Utf8MarcRecordClass record;
            Fill(record, "U", "\x1F" + c.code + c.text + "\x1F" "bSecond");
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        record.SfdMoveFirst();
        EXPECT_EQ(record.SfdCode(), c.code) << c.what;
        EXPECT_EQ(record.SfdText(), c.text) << c.what;
        ExpectEveryDisplay(record, true, oracle, c.what);
    }
}

// Records of the shapes that damaged catalogue records take: a delimiter as
// the code of an 020 (its ISBN whole), a control octet as the code of a
// MARC-8 010, U+FFFD as the code of a UTF-8 260. Forms 8, 10 and 12 keep the
// code (shown as the stand-in) and the text.
TEST(SubfieldCodeIsOneCharacter, DamagedRecordsKeepCodesAndTextsInTheFieldForms) {
    struct Case {
        const char* what;
        const char* set;
        std::string tag;
        std::string field;  // indicators and text
        std::string text;   // the first subfield's text, whole
        std::string form8;
    };
    const std::vector<Case> cases = {
        {"delimiter as an ISBN's code", "U", "020", "  \x1F\x1F" "9781410442444", "9781410442444", "9781410442444"},
        {"delimiter as an ISBN's code, MARC-8", "M", "020", "  \x1F\x1F" "9781410442444", "9781410442444",
         "9781410442444"},
        {"control octet as an LCCN's code", "M", "010", "  \x1F\x14" "2011035923", "2011035923", "2011035923"},
        {"U+FFFD as a publisher's code", "U", "260", "  \x1F" + kFffd + "bAssociation for Computing Machinery",
         "bAssociation for Computing Machinery", "bAssociation for Computing Machinery"},
    };
    Oracle oracle;
    for (const Case& c : cases) {
        std::string sLeader = kBib;
        if (std::string(c.set) != "U") sLeader[9] = ' ';
        Utf8MarcRecordClass record;
        record.CharacterSetIn(c.set);
        record.CharacterSetOut(c.set);
        record.MarcRecordIn(Iso2709(sLeader, {{"001", "x"}, {c.tag, c.field}}));
        ASSERT_TRUE(record.FldFindFirst(c.tag, "")) << c.what;
        record.SfdMoveFirst();
        EXPECT_EQ(record.SfdText(), c.text) << c.what;
        EXPECT_EQ(record.FldTextFormatted(text_forms::kBlanksTrimmed, false, 10, "", ""), c.form8) << c.what;
        EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kRtf, false, 10, "", "")),
                  "\x1F" + kFffd + " " + c.text)
            << c.what;
        EXPECT_EQ(oracle.FromRtf(record.FldTextFormatted(text_forms::kRtfBlanks, false, 10, "", "")), c.text)
            << c.what;
        EXPECT_EQ(record.FldTextFormatted(text_forms::kWindows1252, false, 10, "", ""), "|" + kBullet + " " + c.text)
            << c.what;
    }
}

// ---------------------------------------------------------------- setting a code

// A member that sets a code refuses one that is not one character of the
// record (one octet in an 8-bit record, one whole character in UTF-8) with
// error 5, the record unchanged; SfdAdd keeps its stored "9".
TEST(SubfieldCodeIsOneCharacter, SettingMembersRefuseAnyOtherCode) {
    using Edit = void (*)(Utf8MarcRecordClass&, const std::string&);
    struct Member {
        const char* name;
        Edit edit;
    };
    const std::vector<Member> members = {
        {"SfdCode", [](Utf8MarcRecordClass& r, const std::string& c) { r.SfdCode(c); }},
        {"SfdChange", [](Utf8MarcRecordClass& r, const std::string& c) { r.SfdChange(c, "New"); }},
        {"SfdInsertBefore", [](Utf8MarcRecordClass& r, const std::string& c) { r.SfdInsertBefore(c, "New"); }},
        {"SfdInsertAfter", [](Utf8MarcRecordClass& r, const std::string& c) { r.SfdInsertAfter(c, "New"); }},
    };
    struct Code {
        const char* set;
        std::string code;
        bool bRefused;  // else taken as the code
    };
    const std::vector<Code> codes = {
        {"U", "bx", true},           {"M", "bx", true},          {"M", "\xC3\xA9", true},
        {"U", "\xC3\xA9", false},    {"U", "\xE4\xB8\x80", false}, {"U", "\xC3", false},
        {"U", "x", false},           {"M", "x", false},           {"U", "e\xCC\x81", true},
    };
    const std::string sField = "\x1F" "aTitle :\x1F" "bSubtitle /\x1F" "cAuthor.";
    for (const Member& member : members) {
        for (const Code& c : codes) {
            Utf8MarcRecordClass record;
            Fill(record, c.set, sField);
            ASSERT_TRUE(record.FldFindFirst("500", ""));
            record.SfdMoveFirst();
            record.SfdMoveNext();
            const std::string sBefore = record.MarcRecordOut();
            const std::string what = std::string(member.name) + " " + c.set + " " + Hex(c.code);
            if (c.bRefused) {
                try {
                    member.edit(record, c.code);
                    ADD_FAILURE() << what << ": not refused";
                } catch (const RaisedError& e) {
                    EXPECT_EQ(e.Number(), ErrorNumber::InvalidProcedureCall) << what;
                }
                EXPECT_EQ(record.MarcRecordOut(), sBefore) << what;
                continue;
            }
            member.edit(record, c.code);
            // The code is held whole and every text is whole.
            ASSERT_TRUE(record.FldFindFirst("500", "")) << what;
            const std::vector<std::string> kTexts = {"Title :", "Subtitle /", "Author.", "New"};
            bool bCodeHeld = false;
            record.SfdMoveTop();
            while (record.SfdMoveNext()) {
                bCodeHeld = bCodeHeld || record.SfdCode() == c.code;
                EXPECT_NE(std::find(kTexts.begin(), kTexts.end(), record.SfdText()), kTexts.end())
                    << what << " [" << record.SfdCode() << "]" << record.SfdText();
            }
            EXPECT_TRUE(bCodeHeld) << what;
        }
    }
    // SfdText with a delimiter first takes the one character after it as
    // the code (one octet in an 8-bit record) and the rest as the text.
    for (const auto& [sSet, sCode, sText] : std::vector<std::array<std::string, 3>>{
             {"U", "\xC3\xA9", "New"}, {"M", "\xC3", "\xA9New"}, {"U", "b", "xNew"}, {"U", "e", "\xCC\x81New"}}) {
        Utf8MarcRecordClass record;
        Fill(record, sSet, sField);
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        record.SfdMoveFirst();
        record.SfdMoveNext();
        record.SfdText("\x1F" + sCode + sText);
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        EXPECT_EQ(record.FldText(), "\x1F" "aTitle :\x1F" + sCode + sText + "\x1F" "cAuthor.") << sSet << Hex(sCode);
    }
    // An empty code: refused by the members that change a code, ignored by
    // the insertions, stored as "9" by SfdAdd; a delimiter alone as SfdText
    // deletes and merges nothing.
    std::vector<Member> withText = members;
    withText.push_back({"SfdText", [](Utf8MarcRecordClass& r, const std::string& c) { r.SfdText("\x1F" + c); }});
    for (const Member& member : withText) {
        Utf8MarcRecordClass record;
            Fill(record, "U", sField);
        ASSERT_TRUE(record.FldFindFirst("500", ""));
        record.SfdMoveFirst();
        record.SfdMoveNext();
        const std::string sBefore = record.MarcRecordOut();
        const bool bInsertion = std::string(member.name).rfind("SfdInsert", 0) == 0;
        try {
            member.edit(record, "");
            EXPECT_TRUE(bInsertion) << member.name << ": empty code not refused";
        } catch (const RaisedError& e) {
            EXPECT_FALSE(bInsertion) << member.name;
            EXPECT_EQ(e.Number(), ErrorNumber::InvalidProcedureCall) << member.name;
        }
        EXPECT_EQ(record.MarcRecordOut(), sBefore) << member.name;
    }
    Utf8MarcRecordClass record;
            Fill(record, "U", sField);
    ASSERT_TRUE(record.FldFindFirst("500", ""));
    record.SfdAdd("", "New");
    record.SfdAdd("\xC3\xA9", "Accent");
    ASSERT_TRUE(record.FldFindFirst("500", ""));
    EXPECT_EQ(record.FldText(), sField + "\x1F" "9New\x1F\xC3\xA9" "Accent");
}

}  // namespace
