// Bibliographic, authority and holdings records, their links, and the
// cataloguing operators, read through the real driver from a database that
// the demo generator fills with records varied from real ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/utli_misc_non_utf8.h"
#include "db/library_reader.h"
#include "db/library_reader_test_support.h"
#include "db/odbc_fake.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_record.h"
#include "platform/events.h"

namespace {

using readertest::ExpectRaised;
using readertest::kBase;

// One line of the generator's manifest: a record and what the reader should find.
struct Expected {
    // Kind is "bib", "auth" or, for every other value, a holdings record; Record holds the raw
    // record octets, decoded from the manifest's hex column so that tabs, line ends and MARC-8
    // bytes survive the tab-separated file.
    std::string Kind, Id, CharacterSet, Record;
    std::vector<std::string> Details;  // the columns after the record, as the generator wrote them
};

// std::getline drops an empty last field, so a trailing tab is turned back into one: "a\tb\t"
// gives "a", "b" and "", three fields, matching the column positions the tests index into Details.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// The generator runs once per test program: a few thousand rows of SQL and the manifest.
struct GeneratedRecords {
    std::string Folder;
    std::string SqlFile;
    std::vector<Expected> Records;
    std::map<std::string, std::vector<std::string>> Libraries;  // id: name, display name, NUC code

    GeneratedRecords(const GeneratedRecords&) = delete;
    GeneratedRecords& operator=(const GeneratedRecords&) = delete;
    // Removes the per-process folder with the SQL file and manifest; the error code overload keeps
    // a failed removal from throwing during static destruction.
    ~GeneratedRecords() {
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }

    // A function-local static is built on first use and only once; if the constructor throws, the
    // language retries the construction on the next call, so each test that reaches Get fails on
    // its own.
    static const GeneratedRecords& Get() {
        static const GeneratedRecords made;
        return made;
    }

private:
    // The folder is named after the process id so that two test programs run at once write
    // separate SQL files and manifests.
    GeneratedRecords() {
        GeneratedRecords& g = *this;
        const std::filesystem::path folder =
            std::filesystem::path(EXITDESK_BINARY_DIR) / "testdb" / ("records-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        g.Folder = folder.string();
        g.SqlFile = (folder / "records.sql").string();
        // A fixed record count and seed are passed so that the SQL file and the manifest come from
        // the same run and agree with each other.
        const std::string command = std::string(EXITDESK_PYTHON) + " " + EXITDESK_SOURCE_DIR +
                                    "/tools/demo/make_demo.py --records 300 --seed 11 --normal-forms " + EXITDESK_NORMAL_FORMS +
                                    " --sql-out " + g.SqlFile;
        // A non-zero exit status throws out of Get and so out of the RecordTest constructor,
        // failing each test instead of running against a missing database.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("generator failed: " + command);
        // The manifest is expected beside the SQL file; it is opened binary so that no line-end
        // translation alters the hex or the other columns.
        std::ifstream manifest(folder / "records.tsv", std::ios::binary);
        for (std::string line; std::getline(manifest, line);) {
            std::vector<std::string> f = SplitTabs(line);
            // Library rows are no records: they map a library id to its name, display name and NUC
            // code, used by the owning-library test.
            if (f[0] == "library") {
                g.Libraries[f[1]] = {f[2], f[3], f[4]};
                continue;
            }
            // Columns are kind, id, character set, record as hex, then the details; the details
            // keep their manifest order, so Details[0] is the fifth column.
            Expected e{f[0], f[1], f[2], UtliMiscNonUtf8::HexToText(f[3]), {f.begin() + 4, f.end()}};
            g.Records.push_back(std::move(e));
        }
    }
};

// Members are built in declaration order: the settings folder first, then the database from the
// generated SQL, then the reader, which the constructor points at that database.
class RecordTest : public ::testing::Test {
protected:
    // Each test gets a fresh database and reader, so inserts and deletes made by one test never
    // reach another; the table prefix qualifies the table names the reader's statements use.
    RecordTest() : db({GeneratedRecords::Get().SqlFile}), reader(std::make_unique<VgerReaderClass7>()) {
        reader->DSN(db.Dsn());
        reader->uID("reader");
        reader->PWD("secret");
        reader->TableNamePrefix("main");
    }

    const std::vector<Expected>& Records() const { return GeneratedRecords::Get().Records; }

    // Returns a reference into the static record list, valid for the whole program; throwing when
    // nothing matches fails the test instead of letting it run on an unrelated record.
    const Expected& First(const std::string& kind, const std::function<bool(const Expected&)>& test = nullptr) const {
        for (const Expected& e : Records()) {
            if (e.Kind == kind && (!test || test(e))) return e;
        }
        throw std::runtime_error("the generator made no such record");
    }

    // The caller works on a set of its own, which every look-up must leave current.
    int16_t CallerSet() {
        int16_t set = 0;
        reader->ExecuteSQL("SELECT LOCATION_ID FROM LOCATION ORDER BY LOCATION_ID", set);
        return set;
    }

    // After any look-up the session must have no pushed frames, be out of retrieval mode, and have
    // the caller's set current again.
    void ExpectFrameRestored(int16_t set) {
        EXPECT_EQ(reader->Session().StackDepth(), 0);
        EXPECT_FALSE(reader->Session().IsRetrieval());
        EXPECT_EQ(reader->Session().ResultSet(), set);
    }

    // Drains the set, reading column 1 of each row in the order the query returned them; a second
    // call on the same set yields nothing more unless the set is filled again.
    std::vector<std::string> Rows(int16_t set) {
        std::vector<std::string> rows;
        while (reader->GetNextRow(set)) rows.push_back(reader->CurrentRow(set, 1));
        return rows;
    }

    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db;
    std::unique_ptr<VgerReaderClass7> reader;
};

// Splits on any whitespace and sorts, so lists compare regardless of spacing or order; sorting is
// by text, so "10" comes before "9".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::sort(words.begin(), words.end());
    return words;
}

// Every generated record, MARC-8 or UTF-8, of one segment or many, reads back
// octet for octet with the details of its rows, and loads in a record object
// held in the record's own set, so that nothing is translated.
TEST_F(RecordTest, EveryGeneratedRecordReadsBackWithItsDetails) {
    // Taken before the loop so that each look-up below can be checked to leave this same set
    // current.
    const int16_t set = CallerSet();
    // One record object per set: a change of set with a record present would translate it.
    std::map<std::string, Utf8MarcRecordClass> records;
    // In and out sets are made equal before any record is loaded, so loading compares the record
    // with its own set and nothing is translated.
    for (const char* characterSet : {"M", "U"}) {
        records[characterSet].CharacterSetIn(characterSet);
        records[characterSet].CharacterSetOut(characterSet);
    }
    auto expectLoads = [&](const std::string& text, const std::string& characterSet) {
        Utf8MarcRecordClass& record = records.at(characterSet);
        record.MarcRecordIn(text);
        EXPECT_EQ(record.IsMarcErrorText(), "");
        EXPECT_EQ(record.CharacterSetIn(), characterSet);
        EXPECT_EQ(record.CharacterSetOut(), characterSet);
        EXPECT_FALSE(record.MarcRecordTranslated());
    };
    // Counts the records that passed through a branch; any ASSERT failure leaves the test before
    // the final comparison.
    int checked = 0;
    for (const Expected& e : Records()) {
        SCOPED_TRACE(e.Kind + " " + e.Id);
        const auto& d = e.Details;
        // Bib details are suppressed flag, owning library number, create date, create operator,
        // update date, update operator.
        if (e.Kind == "bib") {
            reader->RetrieveBibRecord(e.Id);
            // ASSERT stops at the first record whose text differs, so the detail checks never run
            // against the wrong record.
            ASSERT_EQ(reader->BibRecord(), e.Record);
            expectLoads(reader->BibRecord(), e.CharacterSet);
            EXPECT_EQ(reader->BibRecordIsSuppressed(), d[0] == "1");
            EXPECT_EQ(reader->BibCreateDate(), d[2]);
            EXPECT_EQ(reader->BibCreateOperatorID(), d[3]);
            EXPECT_EQ(reader->BibUpdateDate(), d[4]);
            EXPECT_EQ(reader->BibUpdateOperatorID(), d[5]);
            EXPECT_EQ(reader->BibOwningLibraryNumber(), d[1]);
        } else if (e.Kind == "auth") {
            // Auth details begin with the create date: create date, create operator, update date,
            // update operator.
            reader->RetrieveAuthRecord(e.Id);
            ASSERT_EQ(reader->AuthRecord(), e.Record);
            expectLoads(reader->AuthRecord(), e.CharacterSet);
            EXPECT_EQ(reader->AuthCreateDate(), d[0]);
            EXPECT_EQ(reader->AuthCreateOperatorID(), d[1]);
            EXPECT_EQ(reader->AuthUpdateDate(), d[2]);
            EXPECT_EQ(reader->AuthUpdateOperatorID(), d[3]);
        } else {
            // bib, multiply, suppressed, location, normalized, display, type, 4 history, items, linked, code, name
            if (d[3].empty()) {
                // A holdings record without a location raises error 1027 after its text is read,
                // so the text and the details not tied to the location are still checked below.
                ExpectRaised([&] { reader->RetrieveHoldRecord(e.Id); }, kBase + 1027, "No location ID supplied");
            } else {
                reader->RetrieveHoldRecord(e.Id);
                EXPECT_EQ(reader->HoldLocationID(), d[3]);
                EXPECT_EQ(reader->HoldLocationCode(), d[13]);
                EXPECT_EQ(reader->HoldLocationName(), d[14]);
            }
            // Checked in both branches: the record text is read whether or not the location was
            // found.
            ASSERT_EQ(reader->HoldRecord(), e.Record);
            expectLoads(reader->HoldRecord(), e.CharacterSet);
            EXPECT_EQ(reader->HoldBibRecordNumber(), d[0]);
            EXPECT_EQ(reader->HoldRecordIsMultiplyLinked(), d[1] == "1");
            // Without a location the master row is not found.
            EXPECT_EQ(reader->HoldRecordIsSuppressed(), !d[3].empty() && d[2] == "1");
            // The call number fields come from the location's master row, so they stay empty when
            // the location column is empty.
            EXPECT_EQ(reader->HoldCallNoNormalized(), d[3].empty() ? "" : d[4]);
            EXPECT_EQ(reader->HoldCallNoDisplay(), d[3].empty() ? "" : d[5]);
            EXPECT_EQ(reader->HoldCallNoType(), d[3].empty() ? "" : d[6]);
            EXPECT_EQ(reader->HoldCreateDate(), d[7]);
            EXPECT_EQ(reader->HoldCreateOperatorID(), d[8]);
            EXPECT_EQ(reader->HoldUpdateDate(), d[9]);
            EXPECT_EQ(reader->HoldUpdateOperatorID(), d[10]);
        }
        // Checked after every record, so a look-up that left a frame pushed is caught at the
        // record that caused it.
        ExpectFrameRestored(set);
        ++checked;
    }
    EXPECT_EQ(checked, static_cast<int>(Records().size()));
}

TEST_F(RecordTest, OwningLibraryThroughTheCache) {
    // Library id to name, display name and NUC code, as the generator wrote them.
    const auto& libraries = GeneratedRecords::Get().Libraries;
    std::set<std::string> seen;
    for (const Expected& e : Records()) {
        if (e.Kind != "bib") continue;
        SCOPED_TRACE(e.Id);
        // Details[1] is the owning library number; an id missing from the library list expects
        // three empty names.
        const std::string& id = e.Details[1];
        const auto known = libraries.find(id);
        const std::vector<std::string> names =
            known != libraries.end() ? known->second : std::vector<std::string>{"", "", ""};
        // The outputs start as "x" so the check shows that each one is written, also with an empty
        // value.
        std::string outId = "x", name = "x", display = "x", nuc = "x";
        // Blanks around the number show that the reader trims it before use.
        reader->RetrieveOwningLibraryForBib(" " + e.Id + " ", outId, name, display, nuc);
        EXPECT_EQ((std::vector<std::string>{outId, name, display, nuc}),
                  (std::vector<std::string>{id, names[0], names[1], names[2]}));
        // Setting the number alone, without a retrieval, must be enough for the owning-library
        // getters to answer, through the library cache.
        reader->BibRecordNumber(e.Id);
        EXPECT_EQ(reader->BibOwningLibraryName(), names[0]);
        EXPECT_EQ(reader->BibOwningLibraryDisplayName(), names[1]);
        EXPECT_EQ(reader->BibOwningLibraryNucCode(), names[2]);
        EXPECT_EQ(reader->BibOwningLibraryNumber(), id);
        // Only non-empty library numbers count, since a bib without an owner adds no cache entry.
        if (!id.empty()) seen.insert(id);
    }
    // One entry per library number met, the unknown one included with empty names.
    ASSERT_EQ(reader->LibraryCacheCount(), static_cast<int16_t>(seen.size()));
    // Cache positions run from 1 to the count inclusive, and each entry's id must be one met
    // above.
    for (int16_t i = 1; i <= reader->LibraryCacheCount(); ++i) EXPECT_EQ(seen.count(reader->LibraryCacheAt(i).Id), 1u);
    // The generated bibs must include library number 9, so that the cache's entry for it is
    // covered.
    EXPECT_TRUE(seen.count("9"));
}

// Segments as stored: full and short ones, blanks dropped at a segment's end,
// one blank per yield, the last segment never padded.
// A short segment is padded to its table's width, one yield per blank; a
// segment as long as the width or longer is taken as stored.
TEST_F(RecordTest, SegmentsArePaddedToTheirWidthWithOneYieldPerBlank) {
    // Each case stores its segments under a fresh record number and states the expected length and
    // the number of event-pump yields during the read.
    const struct {
        const char* table;
        const char* key;
        std::vector<size_t> lengths;
        size_t expectedLength;
        int yields;
    } cases[] = {
        {"BIB_DATA", "BIB_ID", {990, 990, 412}, 2392, 0},
        {"BIB_DATA", "BIB_ID", {980, 200}, 1190, 10},
        {"BIB_DATA", "BIB_ID", {990, 1}, 991, 0},
        {"BIB_DATA", "BIB_ID", {5}, 5, 0},
        {"AUTH_DATA", "AUTH_ID", {989, 989, 3}, 1983, 2},
        {"MFHD_DATA", "MFHD_ID", {290, 50}, 350, 10},
        {"MFHD_DATA", "MFHD_ID", {300, 300, 299, 300}, 1200, 1},
        // Segments longer than the session's column buffer are read whole.
        {"BIB_DATA", "BIB_ID", {1024}, 1024, 0},
        {"MFHD_DATA", "MFHD_ID", {5001}, 5001, 0},
        // A segment longer than the width is taken as stored: no blank follows it.
        {"AUTH_DATA", "AUTH_ID", {1500, 7}, 1507, 0},
        {"BIB_DATA", "BIB_ID", {1000, 980}, 1980, 0},
        {"BIB_DATA", "BIB_ID", {1000, 500, 200}, 2190, 490},
        {"MFHD_DATA", "MFHD_ID", {301, 299, 1}, 602, 1},
    };
    // The reader connects on its first look-up; doing that here keeps the connection's yield out
    // of the per-case count.
    reader->RetrieveAuthRecord("1");  // connects: the connection's own yield is not counted below
    int number = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(number));
        std::string expected;
        // Holdings segments are padded to 300 octets, bibliographic and authority segments to 990.
        const size_t width = std::string(c.table) == "MFHD_DATA" ? 300 : 990;
        for (size_t s = 0; s < c.lengths.size(); ++s) {
            // Each segment is filled with its own letter, 'a', 'b', 'c' and so on, so a misplaced
            // or repeated segment shows in the text.
            std::string segment(c.lengths[s], static_cast<char>('a' + s));
            db.Execute("INSERT INTO " + std::string(c.table) + " VALUES (" + std::to_string(number) + ", " +
                       std::to_string(s + 1) + ", X'" + UtliMiscNonUtf8::TextToHex(segment) + "')");
            // Each segment but the last that is short of the width is padded to it.
            if (s > 0 && c.lengths[s - 1] < width) expected += std::string(width - c.lengths[s - 1], ' ');
            expected += segment;
        }
        // Guards the case table: the stated length must agree with the padding rule traced above.
        ASSERT_EQ(expected.size(), c.expectedLength);
        // A master row is inserted for every case; the holdings cases need one under the same
        // number for their retrieval.
        db.Execute("INSERT INTO MFHD_MASTER VALUES (" + std::to_string(number) + ", 1, NULL, '0', 'A', 'A')");
        int yields = 0;
        // The pump is set up after the inserts, so only yields during the retrieval below are
        // counted; it lasts until the end of this iteration.
        platform::ScopedEventPump pump([&] { ++yields; });
        std::string text;
        if (std::string(c.table) == "BIB_DATA") {
            reader->RetrieveBibRecord(std::to_string(number));
            text = reader->BibRecord();
        } else if (std::string(c.table) == "AUTH_DATA") {
            reader->RetrieveAuthRecord(std::to_string(number));
            text = reader->AuthRecord();
        } else {
            reader->RetrieveHoldRecord(std::to_string(number));
            text = reader->HoldRecord();
        }
        EXPECT_EQ(text, expected);
        EXPECT_EQ(yields, c.yields);
        ++number;
    }
}

// A record read from its stored segments loads as written when they add up
// to its leader's length, also with a first segment longer than the width;
// one whose segments hold more than that (a segment stored twice) loads
// with a warning that says so.
TEST_F(RecordTest, ARecordWhoseSegmentsDoNotAddUpLoadsWithAWarningThatSaysSo) {
    // A 1980-octet record, two segments of 990, with the 500 field padded to reach that length;
    // the leader's length is set by the helper.
    const std::string record = record_test::Iso2709(
        "00000nam a2200000 a 4500",
        {{"001", "123"}, {"245", "10\x1F" "aTitle"}, {"500", "  \x1F" "a" + std::string(1854, 'n')},
         {"650", " 0\x1F" "aSubject"}, {"700", "1 \x1F" "aName"}});
    // The split points below assume this exact length.
    ASSERT_EQ(record.size(), 1980u);
    const struct {
        const char* name;
        std::vector<std::string> segments;
        std::string warning;
    } cases[] = {
        {"990 and 990", {record.substr(0, 990), record.substr(990)}, ""},
        {"1,000 and 980", {record.substr(0, 1000), record.substr(1000)}, ""},
        {"a segment twice", {record.substr(0, 990), record.substr(0, 990), record.substr(990)},
         "Record length in leader (1980) is less than the actual record length (2970)"},
        {"the last segment twice", {record.substr(0, 990), record.substr(990), record.substr(990)},
         "Record length in leader (1980) is less than the actual record length (2970)"},
    };
    int number = 800;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t s = 0; s < c.segments.size(); ++s)
            db.Execute("INSERT INTO BIB_DATA VALUES (" + std::to_string(number) + ", " + std::to_string(s + 1) +
                       ", X'" + UtliMiscNonUtf8::TextToHex(c.segments[s]) + "')");
        reader->RetrieveBibRecord(std::to_string(number++));
        Utf8MarcRecordClass loaded;
        loaded.MarcRecordIn(reader->BibRecord());
        // A surplus of octets is only a warning: loading still reports no error.
        EXPECT_EQ(loaded.IsMarcErrorText(), "");
        if (c.warning.empty()) {
            EXPECT_EQ(reader->BibRecord(), record);
            EXPECT_EQ(loaded.LoadWarningText(), "");
        } else {
            // Only the warning's start is compared; the whole text is printed on failure.
            EXPECT_EQ(loaded.LoadWarningText().substr(0, c.warning.size()), c.warning) << loaded.LoadWarningText();
        }
    }
}

TEST_F(RecordTest, RecordNumbersAreTrimmedDigitsAndASetClearsTheDetails) {
    const Expected& bib = First("bib");
    const Expected& auth = First("auth");
    // A holdings record with a location, so that its call number display is non-empty and its
    // clearing can be seen.
    const Expected& hold = First("hold", [](const Expected& e) { return !e.Details[3].empty(); });
    // All three kinds are loaded first, so the cases below can show whether a number change clears
    // or keeps their details.
    reader->RetrieveBibRecord(bib.Id);
    reader->RetrieveAuthRecord(auth.Id);
    reader->RetrieveHoldRecord(hold.Id);
    const struct {
        const char* value;
        const char* stored;   // nullptr: refused
        const char* bibText;  // the texts of the refusal
        const char* authText;
        const char* holdText;
    } cases[] = {
        {"", nullptr, "Invalid value for BibRecordNumber property", "Invalid value for AuthRecordNumber property",
         "Invalid value for HoldingsRecordNumber property\n\n"},
        {"12a", nullptr, "Invalid value for BibRecordNumber property: 12a",
         "Invalid value for AuthRecordNumber property", "Invalid value for HoldingsRecordNumber property\n\n12a"},
        {"  ", nullptr, "Invalid value for BibRecordNumber property: ", "Invalid value for AuthRecordNumber property",
         "Invalid value for HoldingsRecordNumber property\n\n"},
        {" 1' OR '1'='1 ", nullptr, "Invalid value for BibRecordNumber property: 1' OR '1'='1",
         "Invalid value for AuthRecordNumber property", "Invalid value for HoldingsRecordNumber property\n\n1' OR '1'='1"},
        {" 123 ", "123", nullptr, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        if (!c.stored) {
            // The three setters share error number 380 but not the message.
            ExpectRaised([&] { reader->BibRecordNumber(c.value); }, 380, c.bibText);
            ExpectRaised([&] { reader->AuthRecordNumber(c.value); }, 380, c.authText);
            ExpectRaised([&] { reader->HoldRecordNumber(c.value); }, 380, c.holdText);
            // A refused number changes nothing.
            EXPECT_EQ(reader->BibRecordNumber(), bib.Id);
            EXPECT_EQ(reader->BibRecord(), bib.Record);
            EXPECT_EQ(reader->AuthRecord(), auth.Record);
            EXPECT_EQ(reader->HoldRecord(), hold.Record);
            EXPECT_EQ(reader->HoldCallNoDisplay(), hold.Details[5]);
            continue;
        }
        // A value with digits between blanks is stored trimmed, and storing a number clears each
        // kind's text and details, the suppressed flag included.
        reader->BibRecordNumber(c.value);
        reader->AuthRecordNumber(c.value);
        reader->HoldRecordNumber(c.value);
        EXPECT_EQ(reader->BibRecordNumber(), c.stored);
        EXPECT_EQ(reader->AuthRecordNumber(), c.stored);
        EXPECT_EQ(reader->HoldRecordNumber(), c.stored);
        EXPECT_EQ(reader->BibRecord(), "");
        EXPECT_EQ(reader->BibCreateDate(), "");
        EXPECT_FALSE(reader->BibRecordIsSuppressed());
        EXPECT_EQ(reader->AuthRecord(), "");
        EXPECT_EQ(reader->AuthCreateDate(), "");
        EXPECT_EQ(reader->HoldRecord(), "");
        EXPECT_EQ(reader->HoldBibRecordNumber(), "");
        EXPECT_EQ(reader->HoldCallNoDisplay(), "");
    }
}

// The argument errors and a missing record: the caller's set, the stack and
// the retrieval mode come back on every way out.
TEST_F(RecordTest, ArgumentErrorsAndMissingRecordsLeaveNoStateBehind) {
    // Every case must leave the session with this set current, no frame pushed and retrieval mode
    // off, whether the call raised or not.
    const int16_t set = CallerSet();
    std::string id = "x", name = "x", display = "x", nuc = "x";
    const struct {
        const char* what;
        std::function<void()> action;
        int32_t number;
        const char* text;
    } cases[] = {
        {"bib", [&] { reader->RetrieveBibRecord(""); }, kBase + 1012, "No BibliographicRecordNumber supplied"},
        {"auth", [&] { reader->RetrieveAuthRecord(""); }, kBase + 1010, "No AuthorityRecordNumber supplied"},
        {"hold", [&] { reader->RetrieveHoldRecord(""); }, kBase + 1014, "No HoldingsRecordNumber supplied"},
        {"bib 380", [&] { reader->RetrieveBibRecord("7x"); }, 380, "Invalid value for BibRecordNumber property: 7x"},
        {"owner empty", [&] { reader->RetrieveOwningLibraryForBib("", id, name, display, nuc); }, kBase + 1012,
         "No BibliographicRecordNumber supplied"},
        {"owner 380", [&] { reader->RetrieveOwningLibraryForBib(" 1 OR 1=1 ", id, name, display, nuc); }, 380,
         "Invalid value for BibRecordNumber property: 1 OR 1=1"},
        {"owner number", [&] { reader->BibOwningLibraryNumber(); }, kBase + 1012,
         "No BibliographicRecordNumber supplied"},
        {"owner name", [&] { reader->BibOwningLibraryName(); }, kBase + 1012, "No BibliographicRecordNumber supplied"},
        {"hold location", [&] { reader->HoldLocationCode(); }, kBase + 1027, "No location ID supplied"},
        {"items", [&] { int16_t s = -1; reader->SearchItemNumbersForHold("", s); }, kBase + 1014,
         "No holdings record number supplied"},
        {"bibs", [&] { int16_t s = -1; reader->SearchBibNumbersForHold("", s); }, kBase + 1014,
         "No holding record number supplied"},
        {"holds", [&] { int16_t s = -1; reader->SearchHoldNumbersForBib("", s); }, kBase + 1012,
         "No BibliographicRecordNumber supplied"},
        {"operator", [&] { std::string none; reader->RetrieveOperatorPermissions(none); }, kBase + 1062,
         "No OperatorID supplied"},
        {"operator locations", [&] { reader->RetrieveOperatorCatLocations(""); }, kBase + 1062,
         "No OperatorID supplied"},
        {"operator cataloguing", [&] { reader->RetrieveOperatorCatHappeningLocations(""); }, kBase + 1062,
         "No OperatorID supplied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRaised(c.action, c.number, c.text);
        EXPECT_EQ(reader->Session().StackDepth(), 0);
        EXPECT_EQ(reader->Session().ResultSet(), set);
        EXPECT_FALSE(reader->Session().IsRetrieval());
    }
    // The owning-library calls that raised wrote none of their outputs.
    EXPECT_EQ((std::vector<std::string>{id, name, display, nuc}), (std::vector<std::string>{"x", "x", "x", "x"}));

    // A record that no data table holds: empty text and details, no error.
    reader->RetrieveBibRecord("424242");
    reader->RetrieveAuthRecord("424242");
    EXPECT_EQ(reader->BibRecord() + reader->AuthRecord() + reader->BibCreateDate(), "");
    EXPECT_EQ(reader->BibRecordNumber(), "424242");
    ExpectFrameRestored(set);
}

// A holdings retrieval with an empty argument keeps the details; with a number it clears them.
TEST_F(RecordTest, HoldingsRetrievalWithTheNumberInForceKeepsItsDetails) {
    // A holdings record with a location, so its call number display has a value to keep or clear.
    const Expected& hold = First("hold", [](const Expected& e) { return !e.Details[3].empty(); });
    reader->RetrieveHoldRecord(hold.Id);
    // Deleting the data rows lets the next read show whether the text is fetched again.
    db.Execute("DELETE FROM MFHD_DATA WHERE MFHD_ID = " + hold.Id);
    // An empty argument re-reads the number in force: the text is fetched again and comes back
    // empty, but the details stay as they were.
    reader->RetrieveHoldRecord("");
    EXPECT_EQ(reader->HoldRecord(), "");
    EXPECT_EQ(reader->HoldCallNoDisplay(), hold.Details[5]);
    // Giving the number explicitly clears the details, so the call number display is empty
    // afterward.
    reader->RetrieveHoldRecord(hold.Id);
    EXPECT_EQ(reader->HoldCallNoDisplay(), "");
}

// Another retrieval run at a padding yield: the outer one fetched its segments
// already and leaves its own number, text and details.
TEST_F(RecordTest, RetrievalInterruptedAtAYieldByAnother) {
    // The generator stores some records without the blanks that end a
    // segment: fifteen blanks before a segment boundary mark them.
    auto padded = [](const Expected& e) {
        // Looks at each 990-octet boundary inside the record, 990, 1980 and so on; a record
        // shorter than 990 is never taken.
        for (size_t end = 990; end < e.Record.size(); end += 990) {
            if (e.Record.compare(end - 15, 15, std::string(15, ' ')) == 0) return true;
        }
        return false;
    };
    const Expected* outer = nullptr;
    const Expected* inner = nullptr;
    for (const Expected& e : Records()) {
        // Only bibs with a create date are considered, so the create date can tell the outer
        // record's details from the inner's.
        if (e.Kind != "bib" || e.Details[2].empty()) continue;
        if (!outer && padded(e)) outer = &e;
        else if (outer && !inner && e.Details[2] != outer->Details[2]) inner = &e;
    }
    ASSERT_TRUE(outer && inner);
    const int16_t set = CallerSet();
    // Connects first so that the first yield counted comes from the outer record's padding.
    reader->RetrieveAuthRecord("1");
    int yields = 0;
    platform::ScopedEventPump pump([&] {
        // The nested work runs at the first yield only; later yields just count.
        if (++yields == 1) {
            reader->RetrieveBibRecord(inner->Id);
            int16_t again = set;
            // The nested search is handed the caller's set number, which the search reuses instead
            // of making a new set.
            reader->SearchHoldNumbersForBib(inner->Id, again);
        }
    });
    reader->RetrieveBibRecord(outer->Id);
    // Without a yield the nested calls never ran and the checks below would prove nothing.
    ASSERT_GT(yields, 0) << "the outer record is stored with blanks dropped";
    EXPECT_EQ(reader->BibRecordNumber(), outer->Id);
    EXPECT_EQ(reader->BibRecord(), outer->Record);
    EXPECT_EQ(reader->BibCreateDate(), outer->Details[2]);
    EXPECT_EQ(reader->BibUpdateDate(), outer->Details[4]);
    EXPECT_EQ(reader->BibOwningLibraryNumber(), outer->Details[1]);
    ExpectFrameRestored(set);
}

TEST_F(RecordTest, DatesAndLastModified) {
    // Three bibs: created and updated, created and never updated, and one with neither date.
    const Expected& updated = First("bib", [](const Expected& e) { return !e.Details[2].empty() && !e.Details[4].empty(); });
    const Expected& never = First("bib", [](const Expected& e) { return !e.Details[2].empty() && e.Details[4].empty(); });
    const Expected& none = First("bib", [](const Expected& e) { return e.Details[2].empty() && e.Details[4].empty(); });
    reader->RetrieveBibRecord(updated.Id);
    // The VB getters return the stored date text converted to a date value.
    EXPECT_EQ(reader->BibCreateDateVB(), rt::CDate(updated.Details[2]));
    EXPECT_EQ(reader->BibDateLastModifiedVB(), rt::CDate(updated.Details[4]));
    reader->RetrieveBibRecord(never.Id);
    // With no update date the last-modified date falls back to the create date, while the update
    // date itself is the empty date value.
    EXPECT_EQ(reader->BibDateLastModifiedVB(), reader->BibCreateDateVB());
    EXPECT_EQ(reader->BibUpdateDateVB(), rt::DateTime{});
    reader->RetrieveBibRecord(none.Id);
    // With neither date both come back as the empty date value.
    EXPECT_EQ(reader->BibCreateDateVB(), rt::DateTime{});
    EXPECT_EQ(reader->BibDateLastModifiedVB(), rt::DateTime{});
}

// ---- links ----

TEST_F(RecordTest, LinksBetweenItemsHoldingsAndBibliographicRecords) {
    // Each bib number maps to the holdings records that list it among their linked bibs
    // (Details[12]).
    std::map<std::string, std::vector<std::string>> holdingsOfBib;
    const Expected* withItems = nullptr;
    const Expected* linkedTwice = nullptr;
    for (const Expected& e : Records()) {
        if (e.Kind != "hold") continue;
        for (const std::string& b : Words(e.Details[12])) holdingsOfBib[b].push_back(e.Id);
        // Details[11] lists a holdings record's item numbers; one with two or more items is needed
        // for the set comparison below.
        if (!withItems && Words(e.Details[11]).size() > 1) withItems = &e;
        // Details[1] is "1" for a holdings record linked to more than one bib.
        if (!linkedTwice && e.Details[1] == "1") linkedTwice = &e;
    }
    ASSERT_TRUE(withItems && linkedTwice);
    // The first item number in text order, one that belongs to the chosen holdings record.
    const std::string item = Words(withItems->Details[11]).front();

    const struct {
        std::string given;
        std::string expected;
    } items[] = {{item, withItems->Id}, {" " + item + " ", withItems->Id}, {"", ""}, {"31999999", ""},
                 {"1' OR '1'='1", ""}, {"12a", ""}};
    const int16_t callerSet = CallerSet();
    for (const auto& c : items) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(reader->RetrieveHoldNumberForItem(c.given), c.expected);
        ExpectFrameRestored(callerSet);
    }

    // A new set comes back through the argument; a set passed again is reused.
    int16_t set = 0;
    // A set argument of 0 asks for a new set, whose number comes back above the caller's.
    reader->SearchItemNumbersForHold(withItems->Id, set);
    EXPECT_GT(set, callerSet);
    // Words sorts its list, so the rows must come back in that same text order.
    EXPECT_EQ(Rows(set), Words(withItems->Details[11]));
    const int16_t made = set;
    reader->SearchBibNumbersForHold(linkedTwice->Id, set);
    EXPECT_EQ(set, made);
    EXPECT_EQ(Rows(set), Words(linkedTwice->Details[12]));
    // An empty holdings number reuses the one in force from the previous call, so the same bib
    // numbers come back.
    reader->SearchBibNumbersForHold("", set);
    EXPECT_EQ(Rows(set), Words(linkedTwice->Details[12]));
    const std::string bib = linkedTwice->Details[0];
    reader->SearchHoldNumbersForBib(bib, set);
    // Built from the manifest's links and sorted to match the order of the rows.
    std::vector<std::string> expected = holdingsOfBib[bib];
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows(set), expected);
    // The set operations run outside retrieval mode.
    EXPECT_FALSE(reader->Session().IsRetrieval());

    // The holdings number in force keeps the holdings details; another clears them.
    reader->RetrieveHoldRecord(withItems->Id);
    // Searching items for the holdings number in force keeps that record's text.
    reader->SearchItemNumbersForHold(withItems->Id, set);
    EXPECT_EQ(reader->HoldRecord(), withItems->Record);
    // A different holdings number clears the retrieved holdings text.
    reader->SearchItemNumbersForHold(linkedTwice->Id, set);
    EXPECT_EQ(reader->HoldRecord(), "");
    // The bibliographic set operation always clears.
    reader->RetrieveBibRecord(bib);
    // The bib search clears the retrieved bib text even for the same number.
    reader->SearchHoldNumbersForBib(bib, set);
    EXPECT_EQ(reader->BibRecord(), "");
}

// ---- operators ----

TEST_F(RecordTest, OperatorPermissionsAndLocations) {
    const struct {
        const char* id;
        // The flags run add, update and delete for bib, holdings, item and authority records, in
        // that order.
        std::array<bool, 12> flags;
        const char* locations;
        const char* cataloguing;
    } cases[] = {
        {"cat01", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, "1 3 8", "1 3"},
        // "y", NULL, "Yes" and "N" are no permission; exactly "Y" is.
        {"o'neill", {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "4", ""},
        {"hold01", {0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}, "1 2 5", "1"},
        {"nolocs", {}, "", ""},
        {"nobody", {}, "", ""},
        {"x' OR 'a'='a", {}, "", ""},
    };
    const int16_t set = CallerSet();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string id = c.id;
        // The id is passed by reference and must come back unchanged.
        reader->RetrieveOperatorPermissions(id);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(reader->OperatorId(), c.id);
        const std::array<bool, 12> flags = {
            reader->OperatorBibAdd(),     reader->OperatorBibUpdate(),  reader->OperatorBibDelete(),
            reader->OperatorHoldAdd(),    reader->OperatorHoldUpdate(), reader->OperatorHoldDelete(),
            reader->OperatorItemAdd(),    reader->OperatorItemUpdate(), reader->OperatorItemDelete(),
            reader->OperatorAuthAdd(),    reader->OperatorAuthUpdate(), reader->OperatorAuthDelete()};
        EXPECT_EQ(flags, c.flags);
        // The locations are compared as sorted lists, ignoring spacing and order.
        EXPECT_EQ(Words(reader->RetrieveOperatorCatLocations(c.id)), Words(c.locations));
        // The stored id serves an empty argument.
        EXPECT_EQ(Words(reader->RetrieveOperatorCatHappeningLocations("")), Words(c.cataloguing));
        ExpectFrameRestored(set);
    }
}

// ---- the queries' plans ----

// Every statement that the records', links' and operators' look-ups send uses
// an index: EXPLAIN QUERY PLAN shows no SCAN of a table.
TEST_F(RecordTest, EveryStatementSearchesAnIndex) {
    // Each statement the traced reader sends is recorded and then run through the real driver
    // manager, so the look-ups still get their results.
    ScriptedOdbc odbc;
    std::vector<std::string> sent;
    odbc.ExecDirect = [&](SQLHSTMT statement, const std::string& sql) {
        sent.push_back(sql);
        return DriverManagerApi().ExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                             static_cast<SQLINTEGER>(sql.size()));
    };
    // A second reader built on the scripted API; the fixture's own reader is left free to run the
    // plan checks.
    VgerReaderClass7 traced(odbc.Api());
    traced.DSN(db.Dsn());
    traced.uID("reader");
    traced.PWD("secret");
    traced.TableNamePrefix("main");
    // The connection's statements are sent here and cleared, so only the look-ups below are
    // checked.
    traced.RetrieveAuthRecord("1");
    sent.clear();

    const Expected& hold = First("hold", [](const Expected& e) { return !e.Details[3].empty(); });
    // A bib with a known owning library other than 9, so the owning-library look-ups send their
    // library statements.
    const Expected& bib = First("bib", [](const Expected& e) { return !e.Details[1].empty() && e.Details[1] != "9"; });
    traced.RetrieveBibRecord(bib.Id);
    traced.BibOwningLibraryName();
    std::string a, b, c, d;
    traced.RetrieveOwningLibraryForBib(bib.Id, a, b, c, d);
    traced.RetrieveHoldRecord(hold.Id);
    traced.RetrieveHoldNumberForItem("30000001");
    int16_t set = 0;
    traced.SearchHoldNumbersForBib(bib.Id, set);
    traced.SearchItemNumbersForHold(hold.Id, set);
    traced.SearchBibNumbersForHold(hold.Id, set);
    std::string op = "cat01";
    traced.RetrieveOperatorPermissions(op);
    traced.RetrieveOperatorCatLocations("");
    traced.RetrieveOperatorCatHappeningLocations("");
    // Fewer statements would mean a look-up sent nothing, or answered from a cache, and went
    // unchecked.
    ASSERT_GE(sent.size(), 15u);

    // The plans are asked through the fixture's reader, on its own connection to the same
    // database.
    readertest::ExpectEveryStatementSearchesAnIndex(*reader, sent);
}

}  // namespace

namespace {

// The kind of record is told by the table's own name, whatever its owner is called.
TEST_F(RecordTest, AnOwnerNamedLikeAKindOfRecordReadsEveryKind) {
    int16_t set = 0;
    // Attaches the same database file under a second name, so every table is also reachable
    // through a prefix that itself names a kind of record.
    reader->ExecuteSQL("ATTACH DATABASE '" + db.DatabasePath() + "' AS AUTHDB", set);
    reader->TableNamePrefix("AUTHDB");
    const Expected& bib = First("bib");
    const Expected& auth = First("auth");
    const Expected& hold = First("hold", [](const Expected& e) { return !e.Details[3].empty(); });
    // Each kind must still be read from its own table through the new prefix, with the same text
    // as through "main".
    reader->RetrieveBibRecord(bib.Id);
    EXPECT_EQ(reader->BibRecord(), bib.Record);
    reader->RetrieveAuthRecord(auth.Id);
    EXPECT_EQ(reader->AuthRecord(), auth.Record);
    reader->RetrieveHoldRecord(hold.Id);
    EXPECT_EQ(reader->HoldRecord(), hold.Record);
}

}  // namespace
