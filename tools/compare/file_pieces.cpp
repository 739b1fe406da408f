// Reads files of records with Utf8MarcFileClass and writes out every piece it
// delivers, octet for octet, so that what two builds of the file reader make
// of the same files can be compared (scripts/compare_readers.sh builds this
// file against each).
//
// Usage: file_pieces FILE...
// Output, for each file in turn: "file NAME\n"; for each piece "piece N\n",
// its N octets and "\n"; then "end ok\n", or "end raised\n" where the reader
// raised (the pieces before stand). A file whose reading crashed is missing.
//
// Only members that every build since the comparison began has are called,
// so that an older build compiles this file as it stands.
#include <cstdio>
#include <string>

#include "marc/record/marc_file.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: file_pieces FILE...\n");
        return 2;
    }
    // Each file's lines are written at once when its reading ends, so that a
    // reading that crashes leaves the lines of the files before it whole.
    for (int arg = 1; arg < argc; ++arg) {
        std::string sOut = std::string("file ") + argv[arg] + "\n";
        const char* sEnd = "ok";
        try {
            Utf8MarcFileClass reader;
            reader.OpenFile(argv[arg]);
            for (std::string sRecord; reader.ReadNextRecord(sRecord);)
                sOut += "piece " + std::to_string(sRecord.size()) + "\n" + sRecord + "\n";
        } catch (...) {
            sEnd = "raised";
        }
        sOut += std::string("end ") + sEnd + "\n";
        std::fwrite(sOut.data(), 1, sOut.size(), stdout);
        std::fflush(stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
