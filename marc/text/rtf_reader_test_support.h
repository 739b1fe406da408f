#pragma once
// A real reader of the RTF that the record writes: LibreOffice, headless with
// its profile in the build tree, turns documents into UTF-8 text in one run.

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/test_support.h"

namespace rtf_reader_test {

inline bool HaveSoffice() { return std::system("command -v soffice > /dev/null 2>&1") == 0; }

// Without a byte-order mark, CR and the line ends at the end.
inline std::string Normalized(std::string s) {
    if (s.rfind("\xEF\xBB\xBF", 0) == 0) s.erase(0, 3);
    std::string out;
    for (char c : s)
        if (c != '\r') out += c;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The text LibreOffice reads from each document (name, RTF), in order; false
// when the run fails.
inline bool ReadWithLibreOffice(const std::vector<std::pair<std::string, std::string>>& documents,
                                std::vector<std::string>& texts) {
    testsupport::TempSettingsFolder folder;
    std::string files;
    for (const auto& [name, rtf] : documents) {
        testsupport::WriteFile(folder.File(name + ".rtf"), rtf);
        files += " '" + folder.File(name + ".rtf") + "'";
    }
    const std::string command = "soffice -env:UserInstallation=file://" + std::string(EXITDESK_BINARY_DIR) +
                                "/soffice-profile --headless --convert-to 'txt:Text (encoded):UTF8' --outdir '" +
                                folder.Path() + "'" + files + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    texts.clear();
    for (const auto& document : documents)
        texts.push_back(Normalized(testsupport::ReadFile(folder.File(document.first + ".txt"))));
    return true;
}

}  // namespace rtf_reader_test
