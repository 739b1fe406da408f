// The reader's searches through unixODBC and the SQLite driver: headings and
// subdivisions, call numbers, standard numbers, barcodes and links. Run by
// scripts/bench_searches.sh on the library of 100,000 bibliographic records
// made by tools/demo/make_demo.py (with its index rows); its folder is given
// in $EXITDESK_BENCH_RECORDS.
//
// Each benchmark takes its terms from the library's own rows, runs one search
// per iteration and fetches the first 20 rows; it reports the median, p90 and
// the rows each term matches (mean and largest, counted once before timing).
// BM_IndexPlans checks that every statement the searches send searches an
// index (no SCAN in its query plan), but for the truncated search in CHR form
// (a LIKE against an expression) and the load of the call-number types.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/utli_misc_non_utf8.h"
#include "bench/bench_library.h"
#include "db/index_plans.h"
#include "db/library_reader.h"

namespace {

// Every statement the reader sends, when statements are being recorded.
bool recording = false;
// Function-local static, so the vector exists on first use from the ExecDirect wrapper; it
// collects the text of each statement only while recording is true.
std::vector<std::string>& Sent() {
    static std::vector<std::string> sent;
    return sent;
}

// Built once: a copy of the driver manager's call table whose ExecDirect is swapped for a wrapper
// that copies the statement text into Sent() when recording and then forwards the call, so the
// reader sees the same results either way.
const OdbcApi& RecordingApi() {
    static const OdbcApi api = [] {
        OdbcApi a = DriverManagerApi();
        a.ExecDirect = [](SQLHSTMT statement, SQLCHAR* text, SQLINTEGER length) {
            // SQL_NTS marks NUL-terminated text, so its length comes from strlen; any other length
            // is taken as given.
            if (recording)
                Sent().emplace_back(reinterpret_cast<const char*>(text),
                                    length == SQL_NTS ? std::strlen(reinterpret_cast<const char*>(text))
                                                      : static_cast<size_t>(length));
            return DriverManagerApi().ExecDirect(statement, text, length);
        };
        return a;
    }();
    return api;
}

// Every reader is built over RecordingApi(), so BM_IndexPlans can capture statements through the
// same path the timed searches use; both callers stop at once on a null reader.
std::unique_ptr<VgerReaderClass7> Reader(benchmark::State& state) {
    return bench_library::Reader(state, "scripts/bench_searches.sh", RecordingApi());
}

// The rows of a query, each column read as hexadecimal octets where the query says RAWTOHEX.
std::vector<std::vector<std::string>> Query(VgerReaderClass7& reader, const std::string& sql, int16_t columns,
                                            bool hex = false) {
    // The set number goes to ExecuteSQL by reference and is then used for every row and column
    // read.
    int16_t set = 0;
    reader.ExecuteSQL(sql, set);
    std::vector<std::vector<std::string>> rows;
    while (reader.GetNextRow(set)) {
        std::vector<std::string> row;
        // Columns are numbered from 1, so a query of 2 columns reads columns 1 and 2.
        for (int16_t c = 1; c <= columns; ++c) {
            const std::string value = reader.CurrentRow(set, c);
            // RAWTOHEX makes the column hexadecimal text; with hex true it is turned back into
            // octets here. Subdivisions and CallNumbers pass false and decode their hex column
            // inside the search instead.
            row.push_back(hex ? UtliMiscNonUtf8::HexToText(value) : value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

using Search = std::function<void(VgerReaderClass7&, const std::vector<std::string>&, int16_t&)>;
using Terms = std::function<std::vector<std::vector<std::string>>(VgerReaderClass7&)>;

// One search per iteration over the terms in turn, the first 20 rows fetched.
void Measure(benchmark::State& state, const Terms& terms, const Search& search) {
    auto reader = Reader(state);
    if (!reader) return;
    // Terms are fetched once, before timing, by the benchmark's own query.
    const std::vector<std::vector<std::string>> all = terms(*reader);
    if (all.empty()) {
        state.SkipWithError("no terms in the library (made without index rows?)");
        return;
    }
    // Rows per term, counted once, untimed.
    double total = 0;
    size_t largest = 0;
    // Each term gets a fresh set and all of its rows are counted, not just the first 20, so
    // rows_mean and rows_max describe whole result sizes.
    for (const auto& term : all) {
        int16_t set = 0;
        search(*reader, term, set);
        size_t rows = 0;
        while (reader->GetNextRow(set)) ++rows;
        total += static_cast<double>(rows);
        largest = std::max(largest, rows);
    }
    std::vector<double> micros;
    size_t next = 0;
    int16_t set = 0;  // a new set on the first call, reused after
    for (auto _ : state) {
        // The terms are used in turn: with 40 terms, iteration 41 searches term 0 again.
        const auto& term = all[next++ % all.size()];
        const auto start = std::chrono::steady_clock::now();
        search(*reader, term, set);
        // Stops after 20 rows or when the set runs out; reading column 1 through DoNotOptimize
        // keeps the fetch from being dropped.
        for (int row = 0; row < 20 && reader->GetNextRow(set); ++row) benchmark::DoNotOptimize(reader->CurrentRow(set, 1));
        const auto end = std::chrono::steady_clock::now();
        // Each iteration's time in microseconds, kept for the median and p90.
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    bench_library::ReportPercentiles(state, micros);
    // The mean over terms: 40 terms matching 200 rows in all give 5.
    state.counters["rows_mean"] = total / static_cast<double>(all.size());
    state.counters["rows_max"] = static_cast<double>(largest);
    state.counters["terms"] = static_cast<double>(all.size());
}

// Only the first octet is tested: a lead octet from 0xC0 up starts a multi-octet character, so any
// string beginning with a character beyond ASCII counts; an empty string does not.
bool NonLatin(const std::string& s) { return !s.empty() && static_cast<unsigned char>(s[0]) >= 0xC0; }

// ---- terms from the library's rows ----

std::vector<std::vector<std::string>> BibHeadings(VgerReaderClass7& r) {
    // Grouped by normal heading and ordered by count ascending, so the 40 least-used 700H headings
    // come first; the display form is returned as hex and decoded by Query.
    return Query(r, "SELECT RAWTOHEX(DISPLAY_HEADING) FROM main.BIB_INDEX WHERE INDEX_CODE = '700H' GROUP BY "
                    "NORMAL_HEADING ORDER BY COUNT(*) LIMIT 40", 1, true);
}

// Heading normal forms (a normal form is its own normal form), Latin or not.
std::vector<std::vector<std::string>> Headings(VgerReaderClass7& r, bool nonLatin) {
    // The query has no ORDER BY or LIMIT: every heading row is read, and the first 40 of the
    // wanted kind in returned order are kept.
    std::vector<std::vector<std::string>> picked;
    for (auto& row : Query(r, "SELECT RAWTOHEX(NORMAL_HEADING) FROM main.HEADING", 1, true))
        if (NonLatin(row[0]) == nonLatin && picked.size() < 40) picked.push_back(row);
    return picked;
}

// Takes the rows by value and shortens column 0 to at most keep octets, backing off continuation
// octets so no character is split. Example: "Ab" followed by a two-octet character, keep 3: cut
// starts at 3, octet 3 is a continuation, cut becomes 2, giving "Ab". Shorter strings stay whole.
std::vector<std::vector<std::string>> Prefixes(std::vector<std::vector<std::string>> rows, size_t keep) {
    for (auto& row : rows) {
        // Cut at a character boundary.
        size_t cut = std::min(keep, row[0].size());
        while (cut > 0 && cut < row[0].size() && (static_cast<unsigned char>(row[0][cut]) & 0xC0) == 0x80) --cut;
        row[0] = row[0].substr(0, cut);
    }
    return rows;
}

std::vector<std::vector<std::string>> HeadingIds(VgerReaderClass7& r, const std::string& where) {
    // LIMIT 40 is appended after the caller's clause, so the clause may carry an ORDER BY, as
    // BM_SearchHeadingIDBib's does.
    return Query(r, "SELECT HEADING_ID FROM main.HEADING " + where + " LIMIT 40", 1);
}

std::vector<std::vector<std::string>> Subdivisions(VgerReaderClass7& r) {
    // Column 2 stays hexadecimal here; BM_SearchSubdiv decodes it, and the ID searches use column
    // 3.
    return Query(r, "SELECT HEADING_TYPE, RAWTOHEX(NORMAL_SUBDIV), SUBDIV_ID FROM main.SUBDIVISION LIMIT 40", 3, false);
}

std::vector<std::vector<std::string>> CallNumbers(VgerReaderClass7& r) {
    // The inner query skips the first 5000 holdings in ID order and takes the next 100; a library
    // with 5000 or fewer holdings yields no terms, and Measure then skips with an error.
    return Query(r, "SELECT CALL_NO_TYPE, RAWTOHEX(DISPLAY_CALL_NO) FROM main.MFHD_MASTER WHERE MFHD_ID IN (SELECT "
                    "MFHD_ID FROM main.MFHD_MASTER ORDER BY MFHD_ID LIMIT 100 OFFSET 5000)",
                 2, false);
}

// ---- the benchmarks ----

void BM_SearchBibHeading(benchmark::State& state) {
    Measure(state, BibHeadings, [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        // Tag 700 with indicators "1 ", untruncated, on the least common headings.
        r.SearchBibHeading("700", "1 ", t[0], set, false);
    });
}
BENCHMARK(BM_SearchBibHeading)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchBibHeadingTruncated(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Prefixes(BibHeadings(r), 24); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                // Truncated search on 24-octet prefixes of the same headings.
                r.SearchBibHeading("personal", "1 ", t[0], set, true);
            });
}
BENCHMARK(BM_SearchBibHeadingTruncated)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeading(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Headings(r, false); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                // Differs from BM_SearchHeadingTruncated only in the third argument and in taking
                // whole normal forms.
                r.SearchHeading(t[0], set, false, true, "", "");
            });
}
BENCHMARK(BM_SearchHeading)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeadingTruncated(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Prefixes(Headings(r, false), 12); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchHeading(t[0], set, true, true, "", "");
            });
}
BENCHMARK(BM_SearchHeadingTruncated)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeadingChrForm(benchmark::State& state) {
    // The same exact search as BM_SearchHeading, on headings whose first character is beyond
    // ASCII.
    Measure(state, [](VgerReaderClass7& r) { return Headings(r, true); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchHeading(t[0], set, false, true, "", "");
            });
}
BENCHMARK(BM_SearchHeadingChrForm)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// A LIKE against an expression: no index; every heading is read.
void BM_SearchHeadingChrFormTruncated(benchmark::State& state) {
    // 8-octet prefixes of non-Latin normal forms, searched truncated.
    Measure(state, [](VgerReaderClass7& r) { return Prefixes(Headings(r, true), 8); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchHeading(t[0], set, true, true, "", "");
            });
}
BENCHMARK(BM_SearchHeadingChrFormTruncated)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeadingBlock(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Prefixes(Headings(r, false), 12); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                // Same prefixes as BM_SearchHeadingTruncated, through the block search with a last
                // argument of 20.
                r.SearchHeadingBlock(t[0], set, true, true, "", "", 20);
            });
}
BENCHMARK(BM_SearchHeadingBlock)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeadingIDAuth(benchmark::State& state) {
    // Only headings with STAFFREFS above zero, so each term is expected to find authority rows.
    Measure(state, [](VgerReaderClass7& r) { return HeadingIds(r, "WHERE STAFFREFS > 0"); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchHeadingIDAuth(t[0], set);
            });
}
BENCHMARK(BM_SearchHeadingIDAuth)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchHeadingIDBib(benchmark::State& state) {
    // Ordered by STAFFBIBS ascending, so the headings with the fewest bibliographic links are
    // taken first.
    Measure(state, [](VgerReaderClass7& r) { return HeadingIds(r, "WHERE STAFFBIBS > 0 ORDER BY STAFFBIBS"); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchHeadingIDBib(t[0], set);
            });
}
BENCHMARK(BM_SearchHeadingIDBib)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchSubdiv(benchmark::State& state) {
    Measure(state, Subdivisions, [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        // Column 1 is the heading type; column 2 is decoded from hex to the subdivision's octets.
        r.SearchSubdiv(t[0], UtliMiscNonUtf8::HexToText(t[1]), set, false, true, "");
    });
}
BENCHMARK(BM_SearchSubdiv)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchSubdivIDAuth(benchmark::State& state) {
    Measure(state, Subdivisions, [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        r.SearchSubdivIDAuth(t[2], set);
    });
}
BENCHMARK(BM_SearchSubdivIDAuth)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchSubdivIDBib(benchmark::State& state) {
    Measure(state, Subdivisions, [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        r.SearchSubdivIDBib(t[2], set);
    });
}
BENCHMARK(BM_SearchSubdivIDBib)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchSubdivIDHeading(benchmark::State& state) {
    Measure(state, Subdivisions, [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        // Passes std::nullopt as the last argument.
        r.SearchSubdivIDHeading(t[2], set, std::nullopt);
    });
}
BENCHMARK(BM_SearchSubdivIDHeading)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Call numbers: native or normal, in holdings or in the bibliographic index, exact or truncated.
void BM_SearchCallNumber(benchmark::State& state) {
    // The three ranges come from ArgsProduct, each 0 or 1.
    const bool native = state.range(0) != 0;
    const bool bibIndex = state.range(1) != 0;
    const bool truncated = state.range(2) != 0;
    Measure(state, CallNumbers, [=](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
        std::string number = UtliMiscNonUtf8::HexToText(t[1]);
        // A truncated search keeps two thirds of the number, at least one octet: 10 octets give 6,
        // and 1 octet gives 1 since max lifts 0 to 1.
        if (truncated) number = number.substr(0, std::max<size_t>(1, number.size() * 2 / 3));
        r.SearchCallNumber(t[0], number, set, truncated, native, true, bibIndex);
    });
}
// 2 × 2 × 2 = 8 runs; native is listed as {1, 0}, so native runs come first.
BENCHMARK(BM_SearchCallNumber)
    ->ArgNames({"native", "bibindex", "truncated"})
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

void BM_SearchBibStandardNumber(benchmark::State& state) {
    Measure(state,
            [](VgerReaderClass7& r) {
                return Query(r, "SELECT DISPLAY_HEADING FROM main.BIB_INDEX WHERE INDEX_CODE = '020A' LIMIT 40", 1);
            },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                // The first 40 index entries of code 020A are searched under tag 020 with "*" as
                // the second argument.
                r.SearchBibStandardNumber("020", "*", t[0], set, false, false);
            });
}
BENCHMARK(BM_SearchBibStandardNumber)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchAuthStandardNumber(benchmark::State& state) {
    Measure(state,
            [](VgerReaderClass7& r) {
                return Query(r, "SELECT DISPLAY_HEADING FROM main.AUTH_INDEX WHERE INDEX_CODE = 'A10A' LIMIT 40", 1);
            },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchAuthStandardNumber("010", "a", t[0], set, false, false);
            });
}
BENCHMARK(BM_SearchAuthStandardNumber)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchItemBarcode(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Query(r, "SELECT ITEM_BARCODE FROM main.ITEM_BARCODE LIMIT 200", 1); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchItemBarcode(t[0], set);
            });
}
BENCHMARK(BM_SearchItemBarcode)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchBarcodesForItem(benchmark::State& state) {
    // Item IDs from the barcode table; an item with several barcodes can appear more than once
    // among the 200.
    Measure(state, [](VgerReaderClass7& r) { return Query(r, "SELECT ITEM_ID FROM main.ITEM_BARCODE LIMIT 200", 1); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchBarcodesForItem(t[0], set);
            });
}
BENCHMARK(BM_SearchBarcodesForItem)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_SearchUrl(benchmark::State& state) {
    Measure(state, [](VgerReaderClass7& r) { return Query(r, "SELECT LINK FROM main.ELINK_INDEX LIMIT 40", 1); },
            [](VgerReaderClass7& r, const std::vector<std::string>& t, int16_t& set) {
                r.SearchUrl(t[0], set, false);
            });
}
BENCHMARK(BM_SearchUrl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Each search form once, as the reader's tests search them, its statements
// recorded, then each statement's plan: no step scans a table. The truncated
// CHR form and the load of the call-number types are not among them.
void BM_IndexPlans(benchmark::State& state) {
    auto reader = Reader(state);
    if (!reader) return;
    VgerReaderClass7& r = *reader;
    int16_t set = 0;
    r.SearchHeadingIDBib("1", set);  // connects and probes
    // The first non-Latin normal form is used for the non-Latin heading search; a fixed two-octet
    // string stands in when the library has none.
    const auto nonLatin = Headings(r, true);
    const std::string greek = nonLatin.empty() ? std::string("\xCE\x98") : nonLatin[0][0];
    // Run before recording starts, so the type load's statements stay out of the checked list.
    r.CallNumberType("0");  // loads the call-number types
    // Statements sent by the earlier calls are cleared, so only those of the two helpers below are
    // recorded.
    Sent().clear();
    recording = true;
    testsupport::SearchEachHeadingForm(r, set, greek);
    testsupport::SearchEachNumberForm(r, set);
    recording = false;
    // The copy is taken after recording stops, so checking the plans cannot add to the list being
    // checked.
    const std::vector<std::string> statements = Sent();
    std::vector<std::string> scans;
    for (auto _ : state) {
        // Each recorded statement's plan is checked; the returned scans are kept after the loop
        // for the counter.
        scans = testsupport::TableScans(r, statements);
        // The first scanning statement is named in the error; the benchmark still reports how many
        // scanned.
        if (!scans.empty()) state.SkipWithError(("a table is scanned: " + scans.front()).c_str());
    }
    state.counters["statements"] = static_cast<double>(statements.size());
    state.counters["scans"] = static_cast<double>(scans.size());
}
// Runs exactly once: the check is a pass or fail, with a time in milliseconds.
BENCHMARK(BM_IndexPlans)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
