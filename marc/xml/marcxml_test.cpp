// The MARCXML document: golden documents, the hostile table read back with
// libxml2, the schema check with xmllint and the comparison with
// `yaz-marcdump -o marcxml` on Debian's sample records.
// EXITDESK_UPDATE_GOLDEN=1 rewrites the golden documents in testdata/xml/;
// the schema is testdata/schemas/MARC21slim.xsd.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "marc/record/marc_file.h"
#include "marc/record/record_test_access.h"
#include "marc/xml/xml_test_support.h"

namespace {

using record_test::Iso2709;
using xml_test::D;
using xml_test::TaggedField;

using xml_test::kAuth;
using xml_test::kBib;
using xml_test::kHold;
const std::string kSource = EXITDESK_SOURCE_DIR;
const std::string kSchema = kSource + "/testdata/schemas/MARC21slim.xsd";
using xml_test::kFffd;

// The exit status of a shell command.
int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SchemaValid(const std::string& path) {
    return Shell("xmllint --noout --nonet --schema '" + kSchema + "' '" + path + "' 2>/dev/null") == 0;
}

// ---------------------------------------------------------------- golden documents

struct Golden {
    const char* name;  // the file testdata/xml/<name>.xml
    std::string leader;
    std::vector<TaggedField> fields;
    std::function<void(Utf8MarcRecordClass&)> edit;  // after the load
};

void DeleteField(Utf8MarcRecordClass& record, const char* tag) {
    record.FldFindFirst(tag, "");
    record.FldDelete();
}

TEST(Marcxml, GoldenDocumentsByteForByteAndValid) {
    testsupport::TempSettingsFolder folder;
    const std::vector<Golden> cases = {
        // Control fields first (the 003 stands after the 245 in the record),
        // deleted fields and subfields left out, a field whose subfields are
        // all deleted left out, leader/20-23 written "4500".
        {"bibliographic",
         "00000cam a2200000 a 4   ",
         {{"001", "ocm01234567 "},
          {"008", "850913s1986    nyu           00110 eng  "},
          {"020", D("  $a0940450348 (v. 1) :$cUSD 27.50")},
          {"245", D("10$aSmith & Sons <the \"first\" 'years'> /$cby A. Smith.")},
          {"003", "OCoLC"},
          {"500", D("  $aDeleted note.")},
          {"650", D(" 0$aCats$xHistory.$vEarly works.")},
          {"700", D("1 $aGone.")}},
         [](Utf8MarcRecordClass& r) {
             DeleteField(r, "500");
             r.FldFindFirst("650", "");
             r.SfdFindFirst("x", "");
             r.SfdDelete(false);
             r.FldFindFirst("700", "");
             r.SfdMoveFirst();
             r.SfdDelete(false);
         }},
        {"authority",
         kAuth,
         {{"001", "n  79021164 "}, {"008", std::string(40, '|')}, {"100", D("1 $aTwain, Mark,$d1835-1910")},
          {"400", D("1 $aClemens, Samuel Langhorne,$d1835-1910")}},
         nullptr},
        {"holdings", kHold, {{"001", "h1"}, {"852", D("0 $aDLC$hPS1300$i.A1")}}, nullptr},
        // A record whose every field is deleted: the frame and the leader alone.
        {"no-fields", kBib, {{"001", "x"}, {"245", D("00$aT.")}}, [](Utf8MarcRecordClass& r) {
             DeleteField(r, "001");
             DeleteField(r, "245");
         }},
    };
    const bool bUpdate = std::getenv("EXITDESK_UPDATE_GOLDEN") != nullptr;
    for (const Golden& c : cases) {
        Utf8MarcRecordClass record;
        record.MarcRecordIn(Iso2709(c.leader, c.fields));
        ASSERT_FALSE(record.MarcRecordIn().empty()) << c.name << ": " << record.IsMarcErrorText();
        if (c.edit) c.edit(record);
        const std::string sDocument = record.XMLRecordOut(0);
        const std::string path = kSource + "/testdata/xml/" + c.name + ".xml";
        if (bUpdate) testsupport::WriteFile(path, sDocument);
        EXPECT_EQ(sDocument, testsupport::ReadFile(path)) << c.name;
        EXPECT_TRUE(SchemaValid(path)) << c.name;
    }
}

TEST(Marcxml, ShortLeaderIsPaddedAndValid) {
    testsupport::TempSettingsFolder folder;
    Utf8MarcRecordClass record;
    record.MarcRecordIn(Iso2709(kBib, {{"001", "x"}, {"245", D("00$aT.")}}));
    RecordTestAccess::MutableState(record).Leader = "00000nam";
    const std::string sDocument = record.XMLRecordOut(0);
    EXPECT_NE(sDocument.find("<marc:leader>00000nam            4500</marc:leader>"), std::string::npos);
    const std::string path = folder.File("short.xml");
    testsupport::WriteFile(path, sDocument);
    EXPECT_TRUE(SchemaValid(path));
}

// ---------------------------------------------------------------- hostile values

// One hostile value put into a record's 245 (tag, indicators, the code and
// text of its first subfield), its 001 text or its leader, and what libxml2
// must read back there.
struct Hostile {
    const char* what;
    std::string tag = "245", ind = "10", code = "a", text = "T", control = "c1", leader5 = "n";
    std::string readTag = "", readInd = "", readCode = "", readText = "", readControl = "", readLeader5 = "";
};

TEST(XmlDocuments, HostileValuesParseAndReadBack) {
    testsupport::TempSettingsFolder folder;
    const std::string kSpecials = "<>&\"'";
    auto row = [](const char* what, auto set) {
        Hostile h;
        h.what = what;
        set(h);
        return h;
    };
    std::vector<Hostile> cases = {
        row("specials in text", [&](Hostile& h) { h.text = "a" + kSpecials + "&amp;z"; }),
        row("specials in a control field", [&](Hostile& h) { h.control = kSpecials; }),
        row("indicators", [](Hostile& h) { h.ind = "<\""; }),
        row("indicators", [](Hostile& h) { h.ind = "&'"; }),
        row("one indicator", [](Hostile& h) {
            h.ind = "1";
            h.readInd = "1 ";
        }),
        row("no indicators", [](Hostile& h) {
            h.ind = "";
            h.readInd = "  ";
        }),
        row("tag", [](Hostile& h) { h.tag = "<&>"; }),
        row("tag with a blank", [](Hostile& h) { h.tag = "0 1"; }),
        row("tag", [](Hostile& h) { h.tag = "\"'x"; }),
        row("leader", [](Hostile& h) { h.leader5 = "<"; }),
        row("leader", [](Hostile& h) { h.leader5 = "&"; }),
        row("C0 controls", [](Hostile& h) {
            h.text = "a\x01" "b\x1F" "c\tY\nZ\x1B(B";
            h.readText = "a" + kFffd + "b" + kFffd + "c\tY\nZ" + kFffd + "(B";
        }),
        // A reader gives back a raw CR of text as LF, and a raw TAB, LF or
        // CR of an attribute value as a blank.
        row("CR in text", [](Hostile& h) { h.text = "a\rb\r\nc\td\ne"; }),
        row("CR in a control field", [](Hostile& h) { h.control = "a\rb"; }),
        row("TAB and CR as indicators", [](Hostile& h) { h.ind = "\t\r"; }),
        row("LF as an indicator", [](Hostile& h) { h.ind = "\n "; }),
        row("TAB, LF, CR in a tag", [](Hostile& h) { h.tag = "\t\n\r"; }),
        row("NUL", [](Hostile& h) {
            h.text = std::string("a\0b", 3);
            h.readText = "a" + kFffd + "b";
        }),
        row("malformed UTF-8", [](Hostile& h) {
            h.text = "\x80\xC0\xAF\xE2\x82x\xED\xA0\x80\xF4\x90\x80\x80\xEF\xBF\xBE";
            h.readText = kFffd + kFffd + kFffd + kFffd + "x" + kFffd + kFffd + kFffd + kFffd + kFffd + kFffd +
                         kFffd + kFffd;
        }),
        row("malformed control field", [](Hostile& h) {
            h.control = "\xFF\x01";
            h.readControl = kFffd + kFffd;
        }),
        row("Greek, Cyrillic, CJK", [](Hostile& h) { h.text = "\xCE\xB1\xCE\xB2 \xD0\x96 \xE4\xB8\xAD\xE6\x96\x87"; }),
    };
    for (char c : kSpecials + "\t\n\r")
        cases.push_back(row("code", [c](Hostile& h) { h.code = std::string(1, c); }));

    for (const Hostile& h : cases) {
        Utf8MarcRecordClass record;
        record.MarcRecordIn(Iso2709(kBib, {{"001", "x"}, {"245", D("10$aT$bsub")}}));
        ASSERT_FALSE(record.MarcRecordIn().empty());
        // The values no load accepts are put into the record's table itself.
        Utf8MarcRecordState& s = RecordTestAccess::MutableState(record);
        s.Leader.replace(5, 1, h.leader5);
        for (int16_t i = s.FldFirst; i >= 0; i = s.Fields[static_cast<size_t>(i)].NextField) {
            FieldEntry& f = s.Fields[static_cast<size_t>(i)];
            SubfieldEntry& first = f.Subfields()[static_cast<size_t>(f.FirstSubfield)];
            if (f.Tag == "001") {
                first.Text = h.control;
            } else {
                f.Tag = h.tag;
                f.Indicators = h.ind;
                first.Code = h.code;
                first.Text = h.text;
            }
        }
        const std::string sDocument = record.XMLRecordOut(0);
        const xml_test::XmlDoc doc = xml_test::Parse(sDocument);
        ASSERT_TRUE(doc) << h.what << "\n" << sDocument;
        const std::vector<xml_test::ParsedRecord> read = xml_test::MarcxmlRecords(doc.get());
        ASSERT_EQ(read.size(), 1u) << h.what;
        ASSERT_EQ(read[0].fields.size(), 2u) << h.what;
        const auto or_ = [](const std::string& a, const std::string& b) { return a.empty() ? b : a; };
        EXPECT_EQ(read[0].leader.substr(5, 1), or_(h.readLeader5, h.leader5)) << h.what;
        EXPECT_EQ(read[0].fields[0], "001 " + or_(h.readControl, h.control)) << h.what;
        EXPECT_EQ(read[0].fields[1], or_(h.readTag, h.tag) + " " + or_(h.readInd, h.ind) + " $" +
                                         or_(h.readCode, h.code) + or_(h.readText, h.text) + "$bsub")
            << h.what;
        // Every form whose document exists must parse. These come after the
        // MARCXML check: writing MODS cuts a label after a TAB from a title.
        for (int32_t form = 1; form <= 5; ++form) {
            try {
                const std::string sOther = record.XMLRecordOut(form);
                EXPECT_TRUE(sOther.empty() || xml_test::Parse(sOther)) << h.what << " form " << form;
            } catch (const RaisedError& e) {
                EXPECT_EQ(e.Description(), "No XML document of form " + std::to_string(form) + " is available");
            }
        }
    }
}

TEST(Marcxml, Marc8EscapesReadBackAsTheirCharacters) {
    // A MARC-8 record: Greek, Cyrillic and subscript runs and a combining mark.
    testsupport::TempSettingsFolder folder;
    std::string sLeader = kBib;
    sLeader[9] = ' ';
    const std::string sText = D("10$a\x1Bgab\x1Bs \x1B(NAB\x1B(B H\x1B" "b2\x1BsO \xE2" "e<");
    for (const char* sSet : {"U", "M"}) {
        Utf8MarcRecordClass record;
        record.CharacterSetIn("M");
        record.CharacterSetOut(sSet);
        record.MarcRecordIn(Iso2709(sLeader, {{"001", "x"}, {"245", sText}}));
        ASSERT_FALSE(record.MarcRecordIn().empty());
        std::string sDocument;
        try {
            sDocument = record.XMLRecordOut(0);
        } catch (const RaisedError& e) {
            // No way back from "U" to "M" yet: refused before anything changed.
            EXPECT_EQ(std::string(sSet), "M");
            EXPECT_EQ(e.Number(), 5);
            EXPECT_EQ(record.CharacterSetOut(), "M");
            continue;
        }
        EXPECT_EQ(record.CharacterSetOut(), sSet);
        const xml_test::XmlDoc doc = xml_test::Parse(sDocument);
        ASSERT_TRUE(doc) << sDocument;
        const auto read = xml_test::MarcxmlRecords(doc.get());
        ASSERT_EQ(read.size(), 1u);
        EXPECT_EQ(read[0].fields[1],
                  "245 10 $a\xCE\xB1\xCE\xB2 \xD0\xB0\xD0\xB1 H\xE2\x82\x82O e\xCC\x81<");
    }
}

// ---------------------------------------------------------------- subfield codes

// A damaged code of a 245, in a MARC-8 record ("M") or a UTF-8 one ("U"):
// the first code and what follows it as the record holds them once in UTF-8
// (the delimiter 0x1F, then each code and text), and the code that MARCXML
// shows for the first code.
struct CodeCase {
    const char* what;
    const char* set;
    std::string field;  // the 245's text after its indicators
    std::string code;
    std::string rest;
    std::string shown;
};

TEST(SubfieldCodeIsOneCharacter, InTheMoveToUtf8AndInMarcxml) {
    testsupport::TempSettingsFolder folder;
    const std::string kCopyright = "\xC2\xA9";
    const std::string kQuote = "\xE2\x80\x99";
    const std::string kFace = "\xF0\x9F\x98\x80";
    const std::vector<CodeCase> cases = {
        {"control octet", "M", "\x1F\x14Title", kFffd, "Title", kFffd},
        {"undefined octet", "M", "\x1F\x80Title", kFffd, "Title", kFffd},
        {"ESC", "M", "\x1F\x1BTitle", kFffd, "Title", kFffd},
        {"ESC before a designation", "M", "\x1F\x1B(NTitle", kFffd, "(NTitle", kFffd},
        {"ANSEL copyright sign", "M", "\x1F\xC3Title", kCopyright, "Title", kCopyright},
        {"ANSEL sign before a mark", "M", "\x1F\xC3\xE2" "eclat", kCopyright, "e\xCC\x81" "clat", kCopyright},
        {"ANSEL mark", "M", "\x1F\xE2Title", kFffd, "Title", kFffd},
        {"\"&\" before a reference", "M", "\x1F&#x41;Titl\xE2" "e", "&", "#x41;Title\xCC\x81", "&"},
        {"delimiter", "M", "\x1F\x1FTitle", "\x1F", "Title", kFffd},
        {"second code", "M", "\x1F" "aA\xE2" "e\x1F\x14Title", "a", "Ae\xCC\x81\x1F" + kFffd + "Title", "a"},
        {"three octets", "U", "\x1F" + kQuote + "Title", kQuote, "Title", kQuote},
        {"four octets", "U", "\x1F" + kFace + "Title", kFace, "Title", kFace},
        {"lead octet cut short", "U", "\x1F\xC3Title", "\xC3", "Title", kFffd},
        {"continuation octet", "U", "\x1F\x80Title", "\x80", "Title", kFffd},
        {"combining mark", "U", "\x1F\xCC\x81Title", "\xCC\x81", "Title", kFffd},
    };
    const auto subfields = [](Utf8MarcRecordClass& record) {
        std::string sHeld;
        if (!record.FldFindFirst("245", "")) return sHeld;
        record.SfdMoveTop();
        while (record.SfdMoveNext()) sHeld += "\x1F" + record.SfdCode() + record.SfdText();
        return sHeld;
    };
    for (const CodeCase& c : cases) {
        const bool bMarc8 = std::string(c.set) == "M";
        std::string sLeader = kBib;
        if (bMarc8) sLeader[9] = ' ';
        const std::string sRecord = Iso2709(sLeader, {{"001", "x"}, {"245", "10" + c.field}});
        Utf8MarcRecordClass record;
        record.CharacterSetIn(c.set);
        record.CharacterSetOut(c.set);
        record.MarcRecordIn(sRecord);
        ASSERT_FALSE(record.MarcRecordIn().empty()) << c.what;
        const auto marcxml245 = [&record, &c](const char* when) {
            const std::string sDocument = record.XMLRecordOut(0);
            const xml_test::XmlDoc doc = xml_test::Parse(sDocument);
            EXPECT_TRUE(doc) << c.what << " " << when << "\n" << sDocument;
            if (!doc) return std::string();
            const auto read = xml_test::MarcxmlRecords(doc.get());
            return read.size() == 1 && read[0].fields.size() == 2 ? read[0].fields[1] : std::string();
        };
        const std::string sBefore = marcxml245("before the move");
        record.CharacterSetOut("U");
        const std::string sHeld = "\x1F" + c.code + c.rest;
        EXPECT_EQ(subfields(record), sHeld) << c.what;
        const std::string sAfter = marcxml245("after the move");
        EXPECT_EQ(sBefore, sAfter) << c.what;
        std::string sShownRest = c.rest;
        for (char& o : sShownRest)
            if (o == '\x1F') o = '$';
        EXPECT_EQ(sAfter, "245 10 $" + c.shown + sShownRest) << c.what;
        // Every other document is well-formed too.
        for (int32_t form = 1; form <= 4; ++form)
            EXPECT_TRUE(xml_test::Parse(record.XMLRecordOut(form))) << c.what << " form " << form;
        // The ISO 2709 written reads back with the same subfields; a UTF-8
        // record is written as it came.
        const std::string sOut = record.MarcRecordOut();
        if (!bMarc8) {
            EXPECT_EQ(sOut, sRecord) << c.what;
        }
        Utf8MarcRecordClass back;
        back.MarcRecordIn(sOut);
        EXPECT_EQ(subfields(back), sHeld) << c.what;
    }
}

// ---------------------------------------------------------------- local tags

TEST(Marcxml, LocalTagsKeepTheirKindThroughOutputMarc8AndBack) {
    // A record of an exported catalogue: FMT is a control field, CAT a data field.
    testsupport::TempSettingsFolder folder;
    const std::string sCat = D("  $aCafe\xCC\x81 staff$bBATCH$c20240101");
    const std::string sText = Iso2709(kBib, {{"001", "000123"},
                                             {"008", "850101s1985    xx            000 0 eng d"},
                                             {"245", D("10$aTitle")},
                                             {"CAT", sCat},
                                             {"FMT", "BK"}});
    Utf8MarcRecordClass record;
    record.MarcRecordIn(sText);
    ASSERT_EQ(record.IsMarcErrorText(), "");
    EXPECT_EQ(record.LoadWarningText(), "");
    EXPECT_FALSE(record.MarcRecordModified());
    const auto expectKinds = [&record](const std::string& sCatText, const std::string& what) {
        ASSERT_TRUE(record.FldFindFirst("FMT", "")) << what;
        EXPECT_TRUE(record.FldIsControl()) << what;
        EXPECT_EQ(record.FldText(), "BK") << what;
        ASSERT_TRUE(record.FldFindFirst("CAT", "")) << what;
        EXPECT_FALSE(record.FldIsControl()) << what;
        EXPECT_EQ(record.FldInd(), "  ") << what;
        EXPECT_EQ(record.FldText(), sCatText) << what;
    };
    expectKinds(sCat.substr(2), "loaded");

    // ISO 2709 output octet for octet, read by yaz-marcdump without a warning.
    EXPECT_EQ(record.MarcRecordOut(), sText);
    if (Shell("command -v yaz-marcdump > /dev/null") == 0) {
        const std::string path = folder.File("local.mrc");
        testsupport::WriteFile(path, record.MarcRecordOut());
        const std::string dump = testsupport::CommandOutput("yaz-marcdump '" + path + "' 2>&1");
        EXPECT_NE(dump.find("FMT"), std::string::npos) << dump;
        EXPECT_NE(dump.find("CAT"), std::string::npos) << dump;
        for (const char* sign : {"\n(", "<!--", "Warning", "warning"})
            EXPECT_EQ(dump.find(sign), std::string::npos) << dump;
    } else {
        ADD_FAILURE() << "yaz-marcdump is not installed: scripts/install-deps.sh installs it";
    }

    // To MARC-8 and back: the mark goes before its letter and returns.
    record.CharacterSetOut("M");
    expectKinds(D("$aCaf\xE2" "e staff$bBATCH$c20240101"), "MARC-8");
    Utf8MarcRecordClass marc8;
    marc8.CharacterSetIn("M");
    marc8.CharacterSetOut("M");
    marc8.MarcRecordIn(record.MarcRecordOut());
    ASSERT_EQ(marc8.IsMarcErrorText(), "");
    EXPECT_EQ(marc8.MarcRecordOut(), record.MarcRecordOut());
    record.CharacterSetOut("U");
    expectKinds(sCat.substr(2), "back in UTF-8");
    EXPECT_EQ(record.MarcRecordOut(), sText);

    // MARCXML: a controlfield and a datafield.
    const std::string sDocument = record.XMLRecordOut(0);
    const xml_test::XmlDoc doc = xml_test::Parse(sDocument);
    ASSERT_TRUE(doc) << sDocument;
    EXPECT_TRUE(xml_test::XmllintWellFormed(sDocument));
    const auto read = xml_test::MarcxmlRecords(doc.get());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].fields, (std::vector<std::string>{
                                  "001 000123", "008 850101s1985    xx            000 0 eng d", "FMT BK",
                                  "245 10 $aTitle", "CAT    $aCafe\xCC\x81 staff$bBATCH$c20240101"}));
}

// ---------------------------------------------------------------- Debian's sample records

struct Fixture {
    const char* name;
    std::string path;  // "" when the package is missing
};

std::vector<Fixture> Fixtures(const std::string& folder) {
    std::vector<Fixture> out;
    for (const char* name : {"microlif.001", "specials.001"}) {
        const std::string path = std::string("/usr/share/doc/libmarc-perl/examples/") + name;
        out.push_back({name, std::filesystem::exists(path) ? path : ""});
    }
    const std::string gz = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";
    std::string path;
    if (std::filesystem::exists(gz)) {
        path = folder + "/sample-marc.mrc";
        if (Shell("zcat '" + gz + "' > '" + path + "'") != 0) path.clear();
    }
    out.push_back({"sample-marc", path});
    return out;
}

// Every record of a file that loads, as our MARCXML documents.
std::vector<std::string> OurDocuments(const std::string& path) {
    std::vector<std::string> documents;
    xml_test::ForEachLoadedRecord(path, [&](Utf8MarcRecordClass& record, const std::string&) {
        documents.push_back(record.XMLRecordOut(0));
    });
    return documents;
}

// The record elements of our documents gathered into one collection, so that
// one run of each outside tool reads them all.
std::string OneCollection(const std::vector<std::string>& documents) {
    const std::string sOpen = "\t<marc:record>", sClose = "</marc:record>";
    std::string out = documents.at(0).substr(0, documents[0].find(sOpen));
    for (const std::string& d : documents) {
        const size_t from = d.find(sOpen), to = d.find(sClose) + sClose.size();
        out += d.substr(from, to - from) + "\r\n";
    }
    return out + "</marc:collection>";
}

// Each file's text in canonical decomposition, malformed UTF-8 read as
// U+FFFD (Python's own decoder and normalizer), as the file + ".nfd".
void Decompose(const std::vector<std::string>& paths) {
    std::string command =
        "python3 -c \"import sys,unicodedata\nfor p in sys.argv[1:]: open(p+'.nfd','wb').write("
        "unicodedata.normalize('NFD', open(p,'rb').read().decode('utf-8','replace')).encode('utf-8'))\"";
    for (const std::string& p : paths) command += " '" + p + "'";
    ASSERT_EQ(Shell(command), 0);
}

// Known difference: the record load trims blanks at the end of a subfield
// (an all-blank subfield becomes empty); yaz keeps them.
std::vector<std::string> WithoutTrailingBlanks(const std::vector<std::string>& fields) {
    std::vector<std::string> out;
    for (const std::string& f : fields) {
        std::string line;
        for (size_t i = 0; i < f.size(); ++i) {
            if (f[i] == ' ' && i >= 7 && f.compare(0, 2, "00") != 0) {
                const size_t end = f.find_first_not_of(' ', i);
                if (end == std::string::npos || f[end] == '$') {
                    i = end == std::string::npos ? f.size() : end - 1;
                    continue;
                }
            }
            line += f[i];
        }
        out.push_back(line);
    }
    return out;
}

TEST(Marcxml, AgreesWithYazOnDebianSamplesAndValidates) {
    testsupport::TempSettingsFolder folder;
    if (Shell("command -v yaz-marcdump > /dev/null") != 0) GTEST_SKIP() << "yaz-marcdump is not installed";
    std::vector<Fixture> fixtures;
    std::vector<std::string> paths;
    for (const Fixture& f : Fixtures(folder.Path())) {
        if (f.path.empty()) {
            ADD_FAILURE() << f.name << " is missing: scripts/install-deps.sh installs it";
            continue;
        }
        const std::string base = folder.File(f.name);
        ASSERT_EQ(Shell("yaz-marcdump -i marc -o marcxml '" + f.path + "' > '" + base + ".yaz.xml' 2>/dev/null"), 0);
        const std::vector<std::string> documents = OurDocuments(f.path);
        ASSERT_FALSE(documents.empty()) << f.name;
        for (const std::string& d : documents) EXPECT_TRUE(xml_test::Parse(d)) << f.name;
        testsupport::WriteFile(base + ".xml", OneCollection(documents));
        EXPECT_TRUE(SchemaValid(base + ".xml")) << f.name;
        fixtures.push_back(f);
        paths.push_back(base + ".yaz.xml");
        paths.push_back(base + ".xml");
    }
    Decompose(paths);
    for (const Fixture& f : fixtures) {
        const std::string base = folder.File(f.name);
        const xml_test::XmlDoc yazDoc = xml_test::Parse(testsupport::ReadFile(base + ".yaz.xml.nfd"));
        const xml_test::XmlDoc doc = xml_test::Parse(testsupport::ReadFile(base + ".xml.nfd"));
        ASSERT_TRUE(yazDoc && doc) << f.name;
        const auto theirs = xml_test::MarcxmlRecords(yazDoc.get());
        const auto ours = xml_test::MarcxmlRecords(doc.get());
        ASSERT_EQ(ours.size(), theirs.size()) << f.name;
        // The last record of sample-marc is malformed: its directory is cut
        // short, and each side reads a different record out of it.
        const size_t compared = std::string(f.name) == "sample-marc" ? ours.size() - 1 : ours.size();
        for (size_t i = 0; i < compared; ++i) {
            // Known differences in the leader: leader/09 says "a" once a
            // MARC-8 record is held in UTF-8, and leader/20-23 is "4500".
            std::string sTheirLeader = theirs[i].leader, sOurLeader = ours[i].leader;
            ASSERT_EQ(sTheirLeader.size(), 24u);
            sTheirLeader.replace(20, 4, "4500");
            sTheirLeader[9] = sOurLeader[9] = 'a';
            EXPECT_EQ(sOurLeader, sTheirLeader) << f.name << " record " << i;
            EXPECT_EQ(WithoutTrailingBlanks(ours[i].fields), WithoutTrailingBlanks(theirs[i].fields))
                << f.name << " record " << i;
        }
    }
}

}  // namespace
