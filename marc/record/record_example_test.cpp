// The README's example program (record_example.cpp): the README's C++ block
// is its text, and on testdata/records/bib-utf8.mrc it writes the committed
// outputs testdata/xml/record_example.xml and testdata/iso2709/record_example.mrc.
// EXITDESK_UPDATE_GOLDEN=1 rewrites those two files. Also the README's word on
// the subfield order of a load, held to loads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

const std::string kSource = EXITDESK_SOURCE_DIR;

// The text of the README's first ```cpp block, "" when it has none.
std::string ReadmeCppBlock() {
    const std::string readme = testsupport::ReadFile(kSource + "/README.md");
    const std::string open = "```cpp\n";
    const size_t begin = readme.find(open);
    if (begin == std::string::npos) return "";
    const size_t end = readme.find("\n```\n", begin);
    if (end == std::string::npos) return "";
    return readme.substr(begin + open.size(), end + 1 - begin - open.size());
}

TEST(RecordExample, TheReadmeBlockIsTheProgram) {
    EXPECT_EQ(ReadmeCppBlock(), testsupport::ReadFile(kSource + "/marc/record/record_example.cpp"));
}

TEST(RecordExample, WritesTheCommittedOutputs) {
    testsupport::TempSettingsFolder folder;  // no settings file of the user's reaches the program
    const std::string xml = folder.File("out.xml"), mrc = folder.File("out.mrc");
    const std::string command = std::string(EXITDESK_RECORD_EXAMPLE) + " '" + kSource +
                                "/testdata/records/bib-utf8.mrc' '" + xml + "' '" + mrc + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const bool bUpdate = std::getenv("EXITDESK_UPDATE_GOLDEN") != nullptr;
    for (const auto& [written, committed] : {std::pair{xml, kSource + "/testdata/xml/record_example.xml"},
                                             std::pair{mrc, kSource + "/testdata/iso2709/record_example.mrc"}}) {
        if (bUpdate) testsupport::WriteFile(committed, testsupport::ReadFile(written));
        EXPECT_EQ(testsupport::ReadFile(written), testsupport::ReadFile(committed)) << committed;
    }
}

// One record that loads but that ISO 2709 cannot hold when it is written again: eleven 500
// fields of 9,990 octets, 110,062 octets in all.
std::string RecordLongerThanIso2709Holds() {
    std::vector<record_test::TaggedField> fields = {{"001", "1"}};
    for (int i = 0; i < 11; ++i) fields.emplace_back("500", "  \x1F" "a" + std::string(9985, 'x'));
    return record_test::Iso2709("00000nam a2200000   4500", fields);
}

// Where the program cannot write what it was asked to (a folder that does not exist, a record
// ISO 2709 cannot hold), it says what and why and exits with 1; what it could write, it writes.
TEST(RecordExample, SaysWhatItCouldNotWrite) {
    testsupport::TempSettingsFolder folder;
    const std::string records = kSource + "/testdata/records/bib-utf8.mrc";
    const std::string longRecord = folder.File("long.mrc");
    testsupport::WriteFile(longRecord, RecordLongerThanIso2709Holds());
    ASSERT_GT(testsupport::ReadFile(longRecord).size(), 100000u);
    const std::string xml = folder.File("out.xml"), mrc = folder.File("out.mrc");
    const std::string missingXml = folder.File("none/out.xml"), missingMrc = folder.File("none/out.mrc");
    const struct {
        const char* sName;
        std::string sRecords, sXml, sMrc;
        std::string sSaid;
        std::string sWritten;  // the output that is written all the same
    } cases[] = {
        {"MARCXML into no folder", records, missingXml, mrc, "could not write " + missingXml + ": No such file or directory\n", mrc},
        {"ISO 2709 into no folder", records, xml, missingMrc, "could not write " + missingMrc + ": No such file or directory\n", xml},
        {"a record too long for ISO 2709", longRecord, xml, mrc, "could not write " + mrc + ": Record is longer than 99999 characters\n", xml},
    };
    for (const auto& c : cases) {
        std::remove(xml.c_str());
        std::remove(mrc.c_str());
        const std::string command = std::string(EXITDESK_RECORD_EXAMPLE) + " '" + c.sRecords + "' '" + c.sXml + "' '" +
                                    c.sMrc + "' 2>&1 >/dev/null; echo \"exit $?\"";
        EXPECT_EQ(testsupport::CommandOutput(command), c.sSaid + "exit 1\n") << c.sName;
        EXPECT_NE(testsupport::ReadFile(c.sWritten), "") << c.sName;
        for (const std::string& path : {xml, mrc})
            if (path != c.sWritten) {
                EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr) << c.sName << " " << path;
            }
    }
}

// What the README and the class comment say of the subfield order of a load
// holds: a 040 $a$b$e$c loads in the rules' order, with TestSubfieldOrder(false)
// as it stands, in a holdings record as it stands, and under the order file's
// line the README gives in that line's order. The texts the test uses are the
// README's own.
TEST(WhatALoadDoes, PutsSubfieldsInTheRulesOrderAndTestSubfieldOrderFalseKeepsTheRecordsOwn) {
    const std::string readme = testsupport::ReadFile(kSource + "/README.md");
    const std::string header = testsupport::ReadFile(kSource + "/marc/record/marc_record.h");
    const std::string sLine = "040=6abe{#cd}";  // the README's order-file line
    const std::vector<std::string> readmeSays = {
        "`record.TestSubfieldOrder(false)`", "040 `$a$b$e$c`", "`$a$b$c$e`", "`6abc{#de}`", "`FldOrderFolder`",
        "`[SubfieldOrder]`", "`" + sLine + "`", "`bibsup.cfg`", "`SubfieldsOutOfOrder()`",
        "`FldsWithSfdsOutOfOrder()`", "`MarcRecordModified()`"};
    for (const std::string& said : readmeSays)
        EXPECT_NE(readme.find(said), std::string::npos) << "the README does not say " << said;
    for (const char* said :
         {"TestSubfieldOrder(false)", "040 $a$b$e$c becomes $a$b$c$e", "FldOrderFolder", "[SubfieldOrder]"})
        EXPECT_NE(header.find(said), std::string::npos) << "the class comment does not say " << said;

    testsupport::TempSettingsFolder folder;
    testsupport::WriteFile(folder.File("bibsup.cfg"), "[SubfieldOrder]\n" + sLine + "\n");
    const std::string kBib = "00000nam a2200000 a 4500", kHoldings = "00000nx  a2200000   4500";
    const std::string sRda = "  $aDLC$beng$erda$cDLC", sAacr2 = "  $aDLC$beng$cDLC$erda";
    const struct {
        const char* name;
        std::string leader;
        bool bKeepOrder;   // TestSubfieldOrder(false) before the load
        bool bOrderFile;   // the folder of the README's order file
        std::string field;
        std::string loaded;
    } cases[] = {
        {"a bibliographic record", kBib, false, false, sRda, sAacr2},
        {"with TestSubfieldOrder(false)", kBib, true, false, sRda, sRda},
        {"a holdings record", kHoldings, false, false, sRda, sRda},
        {"under the order file", kBib, false, true, sAacr2, sRda},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8MarcRecordClass record;
        if (c.bKeepOrder) record.TestSubfieldOrder(false);
        if (c.bOrderFile) record.FldOrderFolder(folder.Path());
        record.MarcRecordIn(record_test::Iso2709(c.leader, {{"001", "1"}, {"040", record_test::D(c.field)}}));
        ASSERT_NE(record.MarcRecordIn(), "") << record.IsMarcErrorText();
        ASSERT_TRUE(record.FldFindFirst("040", ""));
        EXPECT_EQ(record.FldInd() + record.FldText(), record_test::D(c.loaded));
        EXPECT_EQ(record.MarcRecordModified(), c.field != c.loaded);
        // What the load holds is what ISO 2709 output writes.
        EXPECT_NE(record.MarcRecordOut().find(record_test::D(c.loaded) + "\x1E"), std::string::npos);
        // The 040 out of the rules' order is listed, moved or not; left so, it is noted.
        EXPECT_EQ(rt::Trim(record.FldsWithSfdsOutOfOrder()), c.bKeepOrder || c.field != c.loaded ? "040" : "");
        EXPECT_EQ(record.SubfieldsOutOfOrder(), c.bKeepOrder);
    }
}

}  // namespace
