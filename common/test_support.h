#pragma once
// Helpers for tests: a fresh temporary folder that also serves as the settings
// folder while it lives, and reading or writing a whole file.
// Also: a file's records, a command's output, octets shown in hexadecimal,
// and how a piece of work grows with its size.

#include <time.h>

#include <algorithm>
#include <cstddef>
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

// The processor time this thread has used, in seconds: what a piece of work
// costs, however busy the machine is meanwhile.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How a piece of work grows from size `small` to size `large`: the least
// processor time of work(large) over the least of work(small), each run
// `runs` times, the two in turn. Work linear in its size gives about
// large / small, quadratic work its square; a bound half-way between on a
// log scale (the factor to the power 1.5) tells them apart with the same
// wide margin either way. Processor time, not the clock's: other processes
// slow the clock but not the work; the least of several runs leaves out one
// whose caches another process emptied. So the test is as good alone as
// with every processor busy, and under the sanitizers, which slow both sizes alike.
template <class Work>
double GrowthRatio(Work&& work, size_t small, size_t large, int runs = 3) {
    double least[2] = {1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        for (int i = 0; i < 2; ++i) {
            const double start = ThreadSeconds();
            work(i == 0 ? small : large);
            least[i] = std::min(least[i], ThreadSeconds() - start);
        }
    }
    return least[1] / std::max(least[0], 1e-9);
}

}  // namespace testsupport
