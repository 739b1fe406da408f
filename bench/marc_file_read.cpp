// Reads a file of MARC records with Utf8MarcFileClass::ReadNextRecord to its
// end, as `yaz-marcdump -n` reads and checks every record without printing.
// Prints the records read, their octets, the time of the reading loop, the
// process's peak resident size and the page faults of the first reading. With
// --load each record is also loaded into one record object and written out
// again, so that the peak size shows what the object keeps from one record to
// the next. With --repeat N the file is read N times in one process, each
// time by a new reader; the figures are the last reading's (what a reading
// costs once the process has its memory), the page faults the first's.
//
// Usage: marc_file_read [--load] [--repeat N] FILE
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"

namespace {

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

}  // namespace

int main(int argc, char** argv) {
    bool bLoad = false;
    int repeat = 1;
    int arg = 1;
    for (; arg < argc - 1; ++arg) {
        const std::string option = argv[arg];
        if (option == "--load") bLoad = true;
        else if (option == "--repeat" && arg + 1 < argc - 1) repeat = std::atoi(argv[++arg]);
        else break;
    }
    if (arg != argc - 1 || repeat < 1) {
        std::fprintf(stderr, "usage: marc_file_read [--load] [--repeat N] FILE\n");
        return 2;
    }
    const char* sFile = argv[arg];
    int records = 0;
    long long octets = 0, written = 0;
    double seconds = 0;
    long firstFaults = 0;
    for (int reading = 0; reading < repeat; ++reading) {
        const long faultsBefore = MinorFaults();
        const auto start = std::chrono::steady_clock::now();
        Utf8MarcFileClass reader;
        reader.OpenFile(sFile, false);
        if (reader.EndOfFile()) {
            std::fprintf(stderr, "cannot read %s\n", sFile);
            return 1;
        }
        octets = written = 0;
        std::string sRecord;
        // Made only for --load, so that the reader's own figures stay its own.
        std::unique_ptr<Utf8MarcRecordClass> record;
        if (bLoad) record = std::make_unique<Utf8MarcRecordClass>();
        while (reader.ReadNextRecord(sRecord, false)) {
            octets += static_cast<long long>(sRecord.size());
            if (!bLoad) continue;
            record->MarcRecordIn(sRecord);
            written += static_cast<long long>(record->MarcRecordOut().size());
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        records = reader.RecordIndex();
        if (reading == 0) firstFaults = MinorFaults() - faultsBefore;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("records %d octets %lld written %lld seconds %.6f us/record %.3f peak_rss_kb %ld first_minflt %ld\n",
                records, octets, written, seconds, records > 0 ? seconds * 1e6 / records : 0.0, usage.ru_maxrss,
                firstFaults);
    return 0;
}
