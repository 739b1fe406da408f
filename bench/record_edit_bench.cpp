// The small edit members on the Debian sample records of testdata/records/
// (every record of the four files, loaded once) and on a field of 32,000
// subfields: each pair of members leaves the record as it found it, so one
// load serves every round; the members that only add are timed in rounds
// over a record loaded afresh before each round (the load not timed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/marc_record.h"

namespace {

// The timed stretches are measured in the thread's processor time, so that
// a machine shared with other work gives the same figures.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec));
    }
};

std::vector<std::string> SampleRecordTexts() {
    std::vector<std::string> texts;
    for (const char* name : {"bib-utf8.mrc", "bib-marc8.mrc", "auth-utf8.mrc", "auth-marc8.mrc"}) {
        const std::string file =
            testsupport::ReadFile(std::string(EXITDESK_SOURCE_DIR) + "/testdata/records/" + name);
        for (std::string& text : testsupport::SplitRecords(file)) texts.push_back(std::move(text));
    }
    return texts;
}

// One record object per sample record, loaded.
std::vector<std::unique_ptr<Utf8MarcRecordClass>> LoadedSamples() {
    std::vector<std::unique_ptr<Utf8MarcRecordClass>> records;
    for (const std::string& text : SampleRecordTexts()) {
        auto record = std::make_unique<Utf8MarcRecordClass>();
        record->MarcRecordIn(text);
        if (!record->MarcRecordIn().empty()) records.push_back(std::move(record));
    }
    return records;
}

// A place to edit: a record, a live data field of it and a subfield of that
// field (its first, or with bWithNext the first that has a next one).
struct Place {
    Utf8MarcRecordClass* Record;
    int16_t Field;
    int16_t Subfield;
};

std::vector<Place> DataFieldPlaces(const std::vector<std::unique_ptr<Utf8MarcRecordClass>>& records, bool bWithNext) {
    std::vector<Place> places;
    for (const auto& record : records) {
        record->FldMoveTop();
        while (record->FldMoveNext(true)) {
            if (record->FldIsControl()) continue;
            record->SfdMoveTop();
            if (!record->SfdMoveNext()) continue;
            int16_t iSubfield = record->SfdPointer();
            if (bWithNext) {
                if (!record->SfdMoveNext()) continue;
                record->SfdMovePrev();
                iSubfield = record->SfdPointer();
            }
            places.push_back({record.get(), record->FldPointer(), iSubfield});
        }
    }
    return places;
}

// Runs edit(place) round the places, one per iteration.
template <class Edit>
void RoundThePlaces(benchmark::State& state, bool bWithNext, Edit edit) {
    const auto records = LoadedSamples();
    const std::vector<Place> places = DataFieldPlaces(records, bWithNext);
    if (places.empty()) {
        state.SkipWithError("no place to edit");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const Place& place = places[next];
        next = next + 1 == places.size() ? 0 : next + 1;
        place.Record->FldPointer(place.Field);
        place.Record->SfdPointer(place.Subfield);
        edit(*place.Record);
    }
}

void DeleteUndelete(benchmark::State& state) {
    RoundThePlaces(state, false, [](Utf8MarcRecordClass& r) {
        r.SfdDelete(false);
        r.SfdUndelete();
    });
}
BENCHMARK(DeleteUndelete);

void ShiftRightLeft(benchmark::State& state) {
    RoundThePlaces(state, true, [](Utf8MarcRecordClass& r) {
        r.SfdShiftRight();
        r.SfdShiftLeft();
    });
}
BENCHMARK(ShiftRightLeft);

void FieldShiftDownUp(benchmark::State& state) {
    RoundThePlaces(state, false, [](Utf8MarcRecordClass& r) {
        r.FldShiftDown();
        r.FldShiftUp();
    });
}
BENCHMARK(FieldShiftDownUp);

void FieldTagLet(benchmark::State& state) {
    RoundThePlaces(state, false, [](Utf8MarcRecordClass& r) { r.FldTag(r.FldTag()); });
}
BENCHMARK(FieldTagLet);

void Change008(benchmark::State& state) {
    const auto records = LoadedSamples();
    size_t next = 0;
    bool bFlip = false;
    for (auto _ : state) {
        Utf8MarcRecordClass& record = *records[next];
        next = next + 1 == records.size() ? 0 : next + 1;
        if (next == 0) bFlip = !bFlip;
        record.Change008Value(7, bFlip ? "1999" : "2000");
    }
}
BENCHMARK(Change008);

void ChangedClearAll(benchmark::State& state) {
    const auto records = LoadedSamples();
    std::vector<size_t> counts;
    for (const auto& record : records) {
        size_t n = 0;
        for (bool b = record->FldMoveFirst(true); b; b = record->FldMoveNext(true)) ++n;
        counts.push_back(n);
    }
    size_t next = 0, fields = 0;
    for (auto _ : state) {
        records[next]->FldChangedClearAll();
        fields += counts[next];
        next = next + 1 == records.size() ? 0 : next + 1;
    }
    state.counters["fields"] = benchmark::Counter(static_cast<double>(fields), benchmark::Counter::kIsRate);
}
BENCHMARK(ChangedClearAll);

// Rounds of adding: each round loads every sample record afresh (not timed)
// and runs add(record) on each of its data fields (timed).
template <class Add>
void AddRounds(benchmark::State& state, Add add) {
    const std::vector<std::string> texts = SampleRecordTexts();
    Utf8MarcRecordClass record;
    int64_t edits = 0;
    for (auto _ : state) {
        Clock::duration spent{};
        for (const std::string& text : texts) {
            record.MarcRecordIn(text);
            if (record.MarcRecordIn().empty()) continue;
            std::vector<int16_t> fields;
            record.FldMoveTop();
            // (Each field's subfields read before the clock starts: what a
            // load leaves to be filled on first read is the load's work.)
            while (record.FldMoveNext(true))
                if (!record.FldIsControl()) {
                    if (record.SfdMoveFirst()) benchmark::DoNotOptimize(record.SfdText());
                    fields.push_back(record.FldPointer());
                }
            const Clock::time_point start = Clock::now();
            for (const int16_t iField : fields) {
                record.FldPointer(iField);
                add(record);
            }
            spent += Clock::now() - start;
            edits += static_cast<int64_t>(fields.size());
        }
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.SetItemsProcessed(edits);
}

void AddDelete(benchmark::State& state) {
    AddRounds(state, [](Utf8MarcRecordClass& r) {
        r.SfdAdd("x", "An added subfield");
        r.SfdDelete(false);
    });
}
BENCHMARK(AddDelete)->UseManualTime();

void InsertAfter(benchmark::State& state) {
    AddRounds(state, [](Utf8MarcRecordClass& r) {
        r.SfdMoveFirst();
        r.SfdInsertAfter("x", "An inserted subfield");
    });
}
BENCHMARK(InsertAfter)->UseManualTime();

// ---- a field of 32,000 subfields ----

constexpr int kLongFieldSubfields = 32000;

// A record whose 500 holds 32,000 subfields $a, the field current.
void LoadLongField(Utf8MarcRecordClass& record) {
    static const std::string sText = [] {
        std::string s;
        for (int i = 0; i < kLongFieldSubfields; ++i) s += "\x1F" "ax";
        return s;
    }();
    record.NewRecord("a", "m");
    record.FldAdd("500", "  ", sText, false);
    record.FldMoveTop();
    record.FldFindNext("500", "");
}

// Rounds of a walk over the long field: the record made afresh (not timed),
// then walk(record) timed.
template <class Walk>
void LongFieldRounds(benchmark::State& state, Walk walk) {
    Utf8MarcRecordClass record;
    for (auto _ : state) {
        LoadLongField(record);
        const Clock::time_point start = Clock::now();
        walk(record);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void LongFieldDeleteEvery(benchmark::State& state) {
    LongFieldRounds(state, [](Utf8MarcRecordClass& r) {
        if (!r.SfdMoveFirst()) return;
        do r.SfdDelete(false);
        while (r.SfdMoveNext());
    });
}
BENCHMARK(LongFieldDeleteEvery)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongFieldShiftRight2000(benchmark::State& state) {
    LongFieldRounds(state, [](Utf8MarcRecordClass& r) {
        r.SfdMoveFirst();
        for (int i = 0; i < 2000; ++i) r.SfdShiftRight();
    });
}
BENCHMARK(LongFieldShiftRight2000)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongFieldBuildByAdd(benchmark::State& state) {
    Utf8MarcRecordClass record;
    for (auto _ : state) {
        record.NewRecord("a", "m");
        record.FldAdd("500", "  ", "\x1F" "ax", false);
        const Clock::time_point start = Clock::now();
        for (int i = 1; i < kLongFieldSubfields; ++i) record.SfdAdd("a", "x");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(LongFieldBuildByAdd)->UseManualTime()->Unit(benchmark::kMillisecond);

void LongFieldDeleteUndelete(benchmark::State& state) {
    Utf8MarcRecordClass record;
    LoadLongField(record);
    record.SfdMoveFirst();
    for (int i = 0; i < kLongFieldSubfields / 2; ++i) record.SfdMoveNext();
    for (auto _ : state) {
        record.SfdDelete(false);
        record.SfdUndelete();
    }
}
BENCHMARK(LongFieldDeleteUndelete);

void LongFieldShiftRightLeft(benchmark::State& state) {
    Utf8MarcRecordClass record;
    LoadLongField(record);
    record.SfdMoveFirst();
    for (int i = 0; i < kLongFieldSubfields / 2; ++i) record.SfdMoveNext();
    for (auto _ : state) {
        record.SfdShiftRight();
        record.SfdShiftLeft();
    }
}
BENCHMARK(LongFieldShiftRightLeft);

}  // namespace
