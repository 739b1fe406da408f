#pragma once
// Helpers for tests: a fresh temporary folder that also serves as the settings
// folder while it lives, and reading or writing a whole file.
// Also: a file's records, a command's output and octets shown in hexadecimal.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/utli_misc_non_utf8.h"

namespace testsupport {

class TempSettingsFolder {
public:
    TempSettingsFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "exitdesk-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : pattern;
        const char* old = std::getenv("EXITDESK_SETTINGS_DIR");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("EXITDESK_SETTINGS_DIR", path_.c_str(), 1);
    }
    ~TempSettingsFolder() {
        if (hadOld_) setenv("EXITDESK_SETTINGS_DIR", old_.c_str(), 1);
        else unsetenv("EXITDESK_SETTINGS_DIR");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempSettingsFolder(const TempSettingsFolder&) = delete;
    TempSettingsFolder& operator=(const TempSettingsFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

inline void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The records of a file of ISO 2709 records, each with its terminator; what
// follows the last terminator (a DOS end-of-file mark) is no record.
inline std::vector<std::string> SplitRecords(const std::string& file) {
    std::vector<std::string> records;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find('\x1D', at);
        if (end == std::string::npos) break;
        records.push_back(file.substr(at, end + 1 - at));
        at = end + 1;
    }
    return records;
}

// What a shell command writes to its standard output; `ifNotStarted` where
// no shell could be started.
inline std::string CommandOutput(const std::string& command, const std::string& ifNotStarted = "") {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return ifNotStarted;
    std::string out;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Octets as hexadecimal pairs ("C3A9"), for comparisons that print readably.
inline std::string Hex(const std::string& octets) { return UtliMiscNonUtf8::TextToHex(octets); }

}  // namespace testsupport
