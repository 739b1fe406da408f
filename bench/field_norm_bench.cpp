// The field normal form that every candidate of a field find is compared in,
// against NormString of the same field text, and the nonfiling-character
// removal that every loaded $a goes through, with the heap allocations of
// each call counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/iso2709.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"

namespace {

// Counts every call of the replaced operator new in the process, the benchmark library's included.
// Allocations takes the difference around a timed loop. Frees are not counted.
std::atomic<long> gAllocations{0};

}  // namespace

// Every allocation is counted; malloc and free serve the replaced operators.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-size request asks malloc for one byte, so a zero-size new still gets a non-null
    // pointer. A null from malloc becomes std::bad_alloc, as operator new must throw rather than
    // return null.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete hand the block to free, because every block came from malloc
// in the operator new above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

// Turns each '$' in the heading texts into the ISO 2709 subfield delimiter, so "14$aThe" becomes
// the indicators 1 and 4, the delimiter, the code a, then the text.
std::string D(std::string s) {
    for (char& c : s)
        if (c == '$') c = iso2709::kSubfieldDelimiter;
    return s;
}

// Typical headings: a title with an article, a name with dates, a subject
// with subdivisions (UTF-8, decomposed).
struct Heading {
    const char* tag;
    // The first two characters are the indicators. RemoveNonfilingOf relies on the $a text
    // starting at offset 4: two indicators, the delimiter and the code.
    std::string field;  // indicators and text
};
const std::vector<Heading> kHeadings = {
    {"245", D("14$aThe hobbit, or, There and back again /$cJ.R.R. Tolkien ; illustrated by the author.")},
    {"100", D("1 $aDvor\xCC\x8C" "a\xCC\x81" "k, Antoni\xCC\x81" "n,$d1841-1904.")},
    {"650", D(" 0$aMiddle Earth (Imaginary place)$vFiction.$xHistory$y20th century.")},
};

// Builds the record once, with an 001 and then the three headings in kHeadings order, and every
// benchmark shares it. The loaded flag keeps later calls from loading again, so the load's
// allocations fall outside every timed loop.
Utf8MarcRecordClass& LoadedRecord() {
    static Utf8MarcRecordClass record;
    static bool loaded = false;
    if (!loaded) {
        std::vector<record_test::TaggedField> fields{{"001", "bench1"}};
        for (const Heading& h : kHeadings) fields.emplace_back(h.tag, h.field);
        record.MarcRecordIn(record_test::Iso2709("00000nam a2200000 a 4500", fields));
        loaded = true;
    }
    return record;
}

// Divides the allocations made since before by the iteration count. For example, 3000 allocations
// over 1000 iterations give 3 allocs/call.
void Allocations(benchmark::State& state, long before) {
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
}

void FldNormOf(benchmark::State& state, int which) {
    Utf8MarcRecordClass& record = LoadedRecord();
    // Makes the heading's field current before the count starts; FldNorm in the loop then works on
    // that current field.
    record.FldFindFirst(kHeadings[static_cast<size_t>(which)].tag, "");
    const long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(record.FldNorm());
    Allocations(state, before);
}

void NormStringOf(benchmark::State& state, int which) {
    Utf8MarcRecordClass& record = LoadedRecord();
    record.FldFindFirst(kHeadings[static_cast<size_t>(which)].tag, "");
    // The text is taken once, outside the loop, so NormStringOf times only the normalising of the
    // same field text that FldNorm sees.
    const std::string text = record.FldText();
    const long before = gAllocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(record.NormString(text, true, "V"));
    Allocations(state, before);
}

void RemoveNonfilingOf(benchmark::State& state, int which) {
    Utf8MarcRecordClass& record = LoadedRecord();
    const Heading& h = kHeadings[static_cast<size_t>(which)];
    // For the 245, the indicators are "14". The $a is "The hobbit, or, There and back again /",
    // cut at the next delimiter.
    const std::string indicators = h.field.substr(0, 2);
    std::string a = h.field.substr(4);
    a = a.substr(0, a.find(iso2709::kSubfieldDelimiter));
    std::string sIndicators;
    const long before = gAllocations.load();
    for (auto _ : state) {
        // Reset on every iteration, so each call starts from the heading's own indicators whatever
        // the previous call left in the string.
        sIndicators = indicators;
        benchmark::DoNotOptimize(record.RemoveNonfilingCharacters("B", h.tag, sIndicators, a, true));
    }
    Allocations(state, before);
}

// The captured number indexes kHeadings: 0 is the 245, 1 the 100 and 2 the 650. Each heading is
// timed with FldNorm and with NormString.
BENCHMARK_CAPTURE(FldNormOf, Title245, 0);
BENCHMARK_CAPTURE(NormStringOf, Title245, 0);
BENCHMARK_CAPTURE(FldNormOf, Name100, 1);
BENCHMARK_CAPTURE(NormStringOf, Name100, 1);
BENCHMARK_CAPTURE(FldNormOf, Subject650, 2);
BENCHMARK_CAPTURE(NormStringOf, Subject650, 2);
// Of the three headings, only the 245 has a second indicator other than blank or 0; it is "4".
BENCHMARK_CAPTURE(RemoveNonfilingOf, Title245Article, 0);
BENCHMARK_CAPTURE(RemoveNonfilingOf, Name100NothingRemoved, 1);
BENCHMARK_CAPTURE(RemoveNonfilingOf, Subject650NothingRemoved, 2);


}  // namespace
