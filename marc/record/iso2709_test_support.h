#pragma once
// Record texts for the tests and benchmarks, written independently of the
// record object: a leader's 24 characters with the lengths filled in, a
// directory and the fields, each given as its data without the terminator.
// Also yaz's readings of a file and of a MARC-8 text.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/test_support.h"

namespace record_test {

using TaggedField = std::pair<std::string, std::string>;

// A whole ISO 2709 text; positions 00-04 and 12-16 of `leader` are replaced.
inline std::string Iso2709(std::string leader, const std::vector<TaggedField>& fields) {
    std::string directory, data;
    char number[16];
    for (const auto& [tag, content] : fields) {
        std::snprintf(number, sizeof number, "%04zu%05zu", content.size() + 1, data.size());
        directory += tag + number;
        data += content + "\x1E";
    }
    const size_t base = 24 + directory.size() + 1;
    std::snprintf(number, sizeof number, "%05zu", base);
    leader.replace(12, 5, number);
    std::string text = leader + directory + "\x1E" + data + "\x1D";
    // A record longer than five digits can say reads 99999 there.
    std::snprintf(number, sizeof number, "%05zu", std::min<size_t>(text.size(), 99999));
    text.replace(0, 5, number);
    return text;
}

// The fields written as writers write a record past five digits: its
// length, its base address where that is past 99,999 and every start past
// 99,999 written 99999; every length of fewer than 100,000 octets exact in
// its last four digits.
inline std::string WrittenPastFiveDigits(const std::string& leader, const std::vector<TaggedField>& fields) {
    const auto digits5 = [](size_t value) {
        char number[16];
        std::snprintf(number, sizeof number, "%05zu", value);
        return std::string(number);
    };
    std::string directory, data;
    for (const auto& [tag, text] : fields) {
        directory += tag + digits5(text.size() + 1).substr(1) + digits5(std::min<size_t>(data.size(), 99999));
        data += text + "\x1E";
    }
    const size_t base = 24 + directory.size() + 1;
    const size_t length = base + data.size() + 1;
    return digits5(std::min<size_t>(length, 99999)) + leader.substr(5, 7) + digits5(std::min<size_t>(base, 99999)) +
           leader.substr(17) + directory + "\x1E" + data + "\x1D";
}

// yaz-marcdump's line form of a file, its messages included.
inline std::string YazDump(const std::string& path) {
    return testsupport::CommandOutput("yaz-marcdump '" + path + "' 2>&1", "(no yaz-marcdump)");
}

// yaz-iconv's reading of a MARC-8 text, written to a file in `folder`.
inline std::string YazMarc8ToUtf8(const testsupport::TempSettingsFolder& folder, const std::string& sText) {
    const std::string path = folder.File("marc8.txt");
    testsupport::WriteFile(path, sText);
    return testsupport::CommandOutput("yaz-iconv -f marc8 -t utf8 '" + path + "' 2>&1", "(no yaz-iconv)");
}

}  // namespace record_test
