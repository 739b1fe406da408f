// A record object made for each record against one object reused, over the
// sample records of testdata/records/ (MARC-8 and UTF-8, bibliographic and
// authority) converted to MARCXML: each run loads a record and writes its
// MARCXML document. And the making of a record object alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/marc_record.h"

namespace {

const std::vector<std::string>& Records() {
    static const std::vector<std::string> records = [] {
        std::vector<std::string> all;
        for (const char* name : {"bib-marc8.mrc", "bib-utf8.mrc", "auth-marc8.mrc", "auth-utf8.mrc", "microlif.mrc"})
            for (const std::string& text : testsupport::SplitRecords(
                     testsupport::ReadFile(std::string(EXITDESK_SOURCE_DIR) + "/testdata/records/" + name)))
                all.push_back(text);
        return all;
    }();
    return records;
}

size_t Convert(Utf8MarcRecordClass& record, const std::string& text) {
    record.MarcRecordIn(text);
    const std::string sDocument = record.XMLRecordOut(0);
    benchmark::DoNotOptimize(sDocument.data());
    return sDocument.size();
}

void ObjectReused(benchmark::State& state) {
    const std::vector<std::string>& records = Records();
    Utf8MarcRecordClass record;
    size_t next = 0;
    for (auto _ : state) {
        Convert(record, records[next]);
        next = (next + 1) % records.size();
    }
    state.counters["records"] = static_cast<double>(records.size());
}
BENCHMARK(ObjectReused);

void ObjectPerRecord(benchmark::State& state) {
    const std::vector<std::string>& records = Records();
    size_t next = 0;
    for (auto _ : state) {
        Utf8MarcRecordClass record;
        Convert(record, records[next]);
        next = (next + 1) % records.size();
    }
}
BENCHMARK(ObjectPerRecord);

void ObjectMade(benchmark::State& state) {
    for (auto _ : state) {
        Utf8MarcRecordClass record;
        benchmark::DoNotOptimize(&record);
    }
}
BENCHMARK(ObjectMade);

}  // namespace
