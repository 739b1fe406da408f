// The README's example program (record_example.cpp): the README's C++ block
// is its text, and on testdata/records/bib-utf8.mrc it writes the committed
// outputs testdata/xml/record_example.xml and testdata/iso2709/record_example.mrc.
// EXITDESK_UPDATE_GOLDEN=1 rewrites those two files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "common/test_support.h"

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

}  // namespace
