// Separate objects on separate threads: each thread with its own file reader,
// record object or database reader gives what the same work gives alone,
// while the state the threads do share (the table of open files, the settings
// files, the printer model, the event pump, the driver manager, a debug file)
// is used from all of them at once. The ThreadSanitizer build runs this
// program in CI.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "common/utli_misc_non_utf8.h"
#include "db/library_reader.h"
#include "db/test_database.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "platform/events.h"
#include "platform/printer.h"
#include "platform/profile.h"
#include "platform/text_file.h"

namespace {

const std::vector<std::string> kRecordFiles = {"auth-marc8.mrc", "auth-utf8.mrc", "bib-marc8.mrc", "bib-utf8.mrc",
                                               "microlif.mrc"};

std::string RecordFile(const std::string& name) { return std::string(EXITDESK_SOURCE_DIR) + "/testdata/records/" + name; }

// What a step gives, or the error it raised.
std::string Outcome(const std::function<std::string()>& step) {
    try {
        return step();
    } catch (const RaisedError& e) {
        return "error " + std::to_string(e.Number()) + " " + e.Description();
    }
}

// Everything one record gives: the load's verdict, the record as ISO 2709, as
// MARCXML and MODS, as formatted text and printer lines, its fields' sorting
// forms, and the record moved to the other set and written out again.
std::string Written(Utf8MarcRecordClass& record, const std::string& sRecord) {
    std::string out = Outcome([&] {
        record.MarcRecordIn(sRecord);
        return record.MarcRecordFormat() + record.IsMarcErrorText() + "|" + record.LoadWarningText();
    });
    const auto add = [&out](const std::function<std::string()>& step) { out += "\x1e" + Outcome(step); };
    add([&] { return record.MarcRecordOut(); });
    add([&] { return record.XMLRecordOut(0) + record.XMLRecordOut(3); });
    add([&] { return record.TextFormatted(2, 1, "", false, 10); });
    add([&] { return record.BreakLongLinesForPrinter(record.TextFormatted(7, 1, "", false, 10)); });
    add([&] {
        std::string forms;
        for (bool on = record.FldMoveFirst(true); on; on = record.FldMoveNext(true))
            forms += record.FldTag() + "=" + record.FldSortingForm(false) + "\n";
        return forms;
    });
    add([&] {
        record.CharacterSetOut(record.CharacterSetOut() == "U" ? "M" : "U");
        return record.CharacterSetOut() + record.MarcRecordOut();
    });
    return out;
}

// A file read through with a reader and a record object of the caller's own.
std::vector<std::string> ReadFile(const std::string& path) {
    Utf8MarcFileClass reader;
    Utf8MarcRecordClass record;
    std::vector<std::string> results;
    reader.OpenFile(path);
    std::string sRecord;
    while (reader.ReadNextRecord(sRecord)) results.push_back(Written(record, sRecord));
    return results;
}

// Runs every task on a thread of its own, all started together.
void RunTogether(const std::vector<std::function<void()>>& tasks) {
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (const auto& task : tasks)
        threads.emplace_back([&go, &task] {
            while (!go.load()) std::this_thread::yield();
            task();
        });
    go.store(true);
    for (std::thread& t : threads) t.join();
}

// Rounds of fresh readers that connect at the same moment. Under
// ThreadSanitizer a round costs many times as much: the build that runs it
// does a tenth of the rounds.
#if defined(__SANITIZE_THREAD__)
#define EXITDESK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define EXITDESK_THREAD_SANITIZER 1
#endif
#endif
#ifdef EXITDESK_THREAD_SANITIZER
constexpr int kConnectRounds = 100;
#else
constexpr int kConnectRounds = 1000;
#endif

// One round: each of `readers` threads makes its own reader and logs it in;
// once all are made they look up the same item at once, which connects each
// reader's session. What each found, or the error it raised.
std::vector<std::string> ConnectAtOnce(const std::string& dsn, size_t readers) {
    std::vector<std::string> found(readers);
    std::atomic<size_t> made{0};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < readers; ++i)
        threads.emplace_back([&, i] {
            found[i] = Outcome([&] {
                VgerReaderClass7 reader;
                reader.DSN(dsn);
                reader.uID("reader");
                reader.PWD("secret");
                reader.TableNamePrefix("main");
                ++made;
                while (made.load() < readers) std::this_thread::yield();
                reader.RetrieveItemRecordByBarcode("39001");
                return reader.ItemRecordNumber();
            });
        });
    for (std::thread& t : threads) t.join();
    return found;
}

// Every round found the item through every reader; the first refusals are named.
void ExpectEveryRoundFoundTheItem(const std::vector<std::vector<std::string>>& rounds, size_t readers) {
    int refused = 0;
    std::string first;
    for (const std::vector<std::string>& round : rounds)
        for (const std::string& found : round)
            if (found != "100" && refused++ < 3) first += found + "\n";
    EXPECT_EQ(refused, 0) << first;
    for (const std::vector<std::string>& round : rounds) ASSERT_EQ(round.size(), readers);
}

// Readers made on several threads connect at once, with no connection made
// before them in the process: the driver manager's process-wide state (its
// settings-file paths, its environments) is touched by one at a time, and no
// reader is refused its data source.
TEST(ReadersConnectingAtOnce, NoReaderIsRefused) {
    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db({std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"});
    // Two readers in every round; three in a fifth as many.
    for (const auto& [readers, count] : {std::pair<size_t, int>{2, kConnectRounds}, {3, kConnectRounds / 5}}) {
        std::vector<std::vector<std::string>> rounds;
        for (int round = 0; round < count; ++round) rounds.push_back(ConnectAtOnce(db.Dsn(), readers));
        ExpectEveryRoundFoundTheItem(rounds, readers);
    }
}

// The lines of a debug file with every number (times, ticks, handles) made "#".
std::multiset<std::string> TraceLines(const std::string& text) {
    std::multiset<std::string> lines;
    const std::regex digits("-?[0-9]+");
    size_t at = 0;
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.insert(std::regex_replace(text.substr(at, end - at), digits, "#"));
    if (at < text.size()) lines.insert("unended: " + text.substr(at));
    return lines;
}

// A settings folder with a folder "traces" in it, and the reader test database.
struct TracingReaders {
    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db{{std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"}};
    std::string traces = Made(settings.File("traces"));

    static std::string Made(const std::string& folder) {
        std::filesystem::create_directory(folder);
        return folder;
    }
};

// With debugging on, readers connecting at once share their debug file: each
// round's file holds the header and every line of each reader, whole, and
// their traces of their calls go to the debug file's name with "file2.txt",
// so no trace file of another name is made.
TEST(ReadersConnectingAtOnce, WithDebuggingOnEachReadersLinesStayWhole) {
    TracingReaders readers;
    testsupport::TempSettingsFolder& settings = readers.settings;
    const testsupport::LibraryTestDatabase& db = readers.db;
    const std::string& traces = readers.traces;
    const std::string debugFile = traces + "/VrDebug.txt";
    testsupport::WriteFile(settings.File("VGERREAD.INI"),
                           "[General]\r\nDebuggingOn=True\r\nDebuggingFile=" + debugFile + "\r\n");
    constexpr size_t kReaders = 2;
    std::vector<std::vector<std::string>> rounds;
    std::vector<std::multiset<std::string>> files;
    for (int round = 0; round < kConnectRounds; ++round) {
        rounds.push_back(ConnectAtOnce(db.Dsn(), kReaders));
        // A few rounds' files are kept; the readers' trace of their calls is
        // started again each round, so that it does not grow round after round.
        if (round % (kConnectRounds / 10) == 0) files.push_back(TraceLines(testsupport::ReadFile(debugFile)));
        std::filesystem::remove(debugFile + "file2.txt");
    }
    ExpectEveryRoundFoundTheItem(rounds, kReaders);

    // A reader alone: its lines, once each.
    ASSERT_EQ(ConnectAtOnce(db.Dsn(), 1), std::vector<std::string>{"100"});
    const std::multiset<std::string> alone = TraceLines(testsupport::ReadFile(debugFile));
    ASSERT_EQ(alone.count("VgerReader initialized at # #:#:# #"), 1u);
    std::multiset<std::string> twice = alone;
    twice.insert(alone.begin(), alone.end());
    for (size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(files[i] == twice) << "kept file " << i;
    EXPECT_TRUE(std::filesystem::exists(debugFile + "file2.txt"));
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(traces)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"VrDebug.txt", "VrDebug.txtfile2.txt"}));
}

// The working folder is the given one, made afresh, while the object lives.
class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& path) : old_(std::filesystem::current_path()) {
        std::filesystem::create_directory(path);
        std::filesystem::current_path(path);
    }
    ~WorkingFolder() { std::filesystem::current_path(old_); }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path old_;
};

// The names of the files in a folder.
std::set<std::string> FileNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Readers on threads with trace settings of their own: two tracing to files
// of their own, one tracing and one not, and readers made while another
// thread changes the debug file's name (and DebuggingOn) in the settings.
// Each reader's calls are traced as that reader asks: a query's text is in
// its own reader's trace file and in no other, and not in any when its
// reader does not trace. No trace file is
// made under another name (in the working folder or beside the debug files),
// and the ThreadSanitizer build reports nothing.
TEST(ReadersWithTheirOwnTraceSettings, EachReadersCallsAreTracedToItsOwnFileOnly) {
    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db({std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"});
    const std::string work = settings.File("work");
    const WorkingFolder working(work);
    const std::string traces = settings.File("traces");
    std::filesystem::create_directory(traces);
    const auto settingsText = [&](bool on, const std::string& name) {
        return "[General]\r\nDebuggingOn=" + std::string(on ? "True" : "False") + "\r\nDebuggingFile=" + traces +
               "/" + name + ".txt\r\n";
    };
    // "" is a reader without debugging; "*" takes the settings as they are
    // when it is made, while they change.
    const struct {
        const char* name;
        std::vector<std::string> readers;
    } scenarios[] = {
        {"two readers tracing to their own files", {"A", "B"}},
        {"one reader tracing and one not", {"A", ""}},
        {"the settings changing while readers are made and connect", {"*", "*", "*"}},
    };
    // Each key written whole (a file rewritten whole could be read half
    // written): a reader may take DebuggingOn of one change and DebuggingFile
    // of the next.
    const auto change = [&](size_t k) {
        platform::WritePrivateProfileString("General", std::string("DebuggingFile"),
                                            traces + "/" + std::string(1, static_cast<char>('A' + k % 3)) + ".txt",
                                            "VGERREAD.INI");
        platform::WritePrivateProfileString("General", std::string("DebuggingOn"),
                                            std::string(k % 4 == 3 ? "False" : "True"), "VGERREAD.INI");
    };
    std::set<std::string> debugFiles;
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        const size_t n = scenario.readers.size();
        const bool changing = scenario.readers[0] == "*";
        std::vector<std::string> wrong;
        for (int round = 0; round < kConnectRounds / 10; ++round) {
            std::vector<std::string> found(n), traceFile(n), marker(n);
            std::mutex making;
            std::atomic<size_t> made{0};
            std::atomic<bool> done{false};
            std::thread changer;
            if (changing) {
                testsupport::WriteFile(settings.File("VGERREAD.INI"), settingsText(true, "A"));
                changer = std::thread([&] {
                    for (size_t k = 0; !done.load(); ++k) change(k);
                });
            }
            std::vector<std::thread> threads;
            for (size_t i = 0; i < n; ++i)
                threads.emplace_back([&, i] {
                    marker[i] = "marker " + std::to_string(round) + "." + std::to_string(i);
                    found[i] = Outcome([&] {
                        std::optional<VgerReaderClass7> reader;
                        if (changing) {
                            reader.emplace();
                        } else {
                            const std::lock_guard<std::mutex> lock(making);
                            testsupport::WriteFile(settings.File("VGERREAD.INI"),
                                                   settingsText(!scenario.readers[i].empty(), scenario.readers[i]));
                            reader.emplace();
                        }
                        if (reader->DebuggingOn()) traceFile[i] = reader->DebugFileName() + "file2.txt";
                        reader->DSN(db.Dsn());
                        reader->uID("reader");
                        reader->PWD("secret");
                        reader->TableNamePrefix("main");
                        ++made;
                        while (made.load() < n) std::this_thread::yield();
                        reader->RetrieveItemRecordByBarcode("39001");
                        int16_t set = 0;
                        reader->ExecuteSQL("SELECT '" + marker[i] + "'", set);
                        reader->GetNextRow(set);
                        return reader->ItemRecordNumber() + " " + reader->CurrentRow(1, -1);
                    });
                });
            for (std::thread& t : threads) t.join();
            done.store(true);
            if (changer.joinable()) changer.join();

            for (size_t i = 0; i < n; ++i) {
                if (found[i] != "100 " + marker[i]) wrong.push_back(marker[i] + " found " + found[i]);
                if (!changing && traceFile[i].empty() != scenario.readers[i].empty())
                    wrong.push_back(marker[i] + " traced to \"" + traceFile[i] + "\"");
                if (!traceFile[i].empty()) debugFiles.insert(traceFile[i].substr(0, traceFile[i].size() - 9));
            }
            // Each query's text in its own reader's trace file only (a file
            // that was not made holds nothing).
            std::set<std::string> paths;
            for (const std::string& name : FileNames(traces))
                if (name.size() > 9 && name.substr(name.size() - 9) == "file2.txt") paths.insert(traces + "/" + name);
            for (size_t i = 0; i < n; ++i)
                if (!traceFile[i].empty()) paths.insert(traceFile[i]);
            for (const std::string& path : paths) {
                const std::string text = testsupport::ReadFile(path);
                for (size_t i = 0; i < n; ++i)
                    if ((text.find("'" + marker[i] + "'") != std::string::npos) != (traceFile[i] == path))
                        wrong.push_back(marker[i] + (traceFile[i] == path ? " missing from " : " found in ") + path +
                                        (traceFile[i].empty() ? " (not tracing)" : ""));
                std::filesystem::remove(path);
            }
        }
        EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << (wrong.empty() ? "" : wrong[0]);
    }
    EXPECT_EQ(FileNames(work), std::set<std::string>{});
    std::set<std::string> expected;
    for (const std::string& file : debugFiles) expected.insert(std::filesystem::path(file).filename());
    EXPECT_EQ(FileNames(traces), expected);
}

// A reader logged in to a data source, made on the calling thread.
std::unique_ptr<VgerReaderClass7> LoggedIn(const std::string& dsn) {
    auto reader = std::make_unique<VgerReaderClass7>();
    reader->DSN(dsn);
    reader->uID("reader");
    reader->PWD("secret");
    reader->TableNamePrefix("main");
    return reader;
}

// A reader made, connected and looking up item 39001: the item's number, or the error.
std::string FreshReadersLookUp(const std::string& dsn) {
    return Outcome([&] {
        auto reader = LoggedIn(dsn);
        reader->RetrieveItemRecordByBarcode("39001");
        return reader->ItemRecordNumber();
    });
}

// A query of the numbers 1 to n, a row each.
std::string Rows(int n) {
    return "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < " + std::to_string(n) +
           ") SELECT x FROM r";
}

// A statement the test holds: while a StatementHold lives, every SQLite
// connection opened in the process (the ODBC driver's included) has the SQL
// function HOLD(), which reports that it runs and returns 1 only once the
// test releases it.
class StatementHold {
public:
    StatementHold() {
        Current().store(this);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Register));
    }
    ~StatementHold() {
        Release();
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&Register));
        Current().store(nullptr);
    }
    StatementHold(const StatementHold&) = delete;
    StatementHold& operator=(const StatementHold&) = delete;

    // True once a statement is inside HOLD(), waiting at most `limit`.
    bool WaitUntilHeld(std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return holding_ > 0; });
    }
    void Release() {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static std::atomic<StatementHold*>& Current() {
        static std::atomic<StatementHold*> current{nullptr};
        return current;
    }
    static int Register(sqlite3* db, char**, const sqlite3_api_routines*) {
        return sqlite3_create_function(db, "HOLD", 0, SQLITE_UTF8, nullptr, &Hold, nullptr, nullptr);
    }
    static void Hold(sqlite3_context* context, int, sqlite3_value**) {
        StatementHold* self = Current().load();
        if (self != nullptr) {
            std::unique_lock<std::mutex> lock(self->mutex_);
            ++self->holding_;
            self->changed_.notify_all();
            self->changed_.wait(lock, [&] { return self->released_; });
        }
        sqlite3_result_int(context, 1);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int holding_ = 0;
    bool released_ = false;
};

// Waits until `done` holds or the limit has passed (a hang the test reports
// rather than waits out); true when it holds.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Generous: only a reader that waits on another's statement comes near it.
constexpr std::chrono::seconds kHangLimit{120};

// Readers that trace alike never wait on one another's statements: while
// reader A runs a statement the test holds (one that waits in the database
// until released, or one that waits on another program's write lock on its
// database), reader C fetches the rows of a result it already holds, and a
// fresh reader connects and looks up an item. Both are done before A's
// statement ends, which the test lets happen only then.
TEST(ReadersOnThreads, NoReaderWaitsOnAnothersStatement) {
    testsupport::TempSettingsFolder settings;
    // A's locked database, then the shared one; one odbc.ini names both. The
    // locked data source waits for its lock far longer than the test runs.
    testsupport::LibraryTestDatabase lockedDb;
    testsupport::LibraryTestDatabase db({std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"});
    const std::string odbcIni = db.Folder() + "/odbc.ini";
    std::string locked = testsupport::ReadFile(lockedDb.Folder() + "/odbc.ini");
    locked.replace(locked.find("Timeout=5000"), 12, "Timeout=3600000");
    testsupport::WriteFile(odbcIni, testsupport::ReadFile(odbcIni) + "\n" + locked);
    StatementHold hold;

    const struct {
        const char* name;
        std::string dsn;
        std::string sql;
        std::string row;
    } cases[] = {
        {"a held statement", db.Dsn(), "SELECT HOLD()", "1"},
        {"a statement waiting on a write lock", lockedDb.Dsn(), "SELECT COUNT(*) FROM BIB_MASTER", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // C's result of 200 rows, its first row read, and A connected, before A's statement.
        auto readerC = LoggedIn(db.Dsn());
        int16_t setC = 0;
        readerC->ExecuteSQL(Rows(200), setC);
        ASSERT_TRUE(readerC->GetNextRow(setC));
        auto readerA = LoggedIn(c.dsn);
        int16_t setA = 0;
        readerA->ExecuteSQL("SELECT 1", setA);
        std::optional<testsupport::DatabaseWriteLock> lock;
        if (c.dsn == lockedDb.Dsn()) lock.emplace(lockedDb);
        std::atomic<bool> started{false}, ended{false};
        std::string rowA;
        std::thread a([&] {
            started.store(true);
            rowA = Outcome([&] {
                readerA->ExecuteSQL(c.sql, setA);
                readerA->GetNextRow(setA);
                return readerA->CurrentRow(setA, 1);
            });
            ended.store(true);
        });
        // Into the held statement, or at least on the way to its lock.
        EXPECT_TRUE(c.sql != "SELECT HOLD()" || hold.WaitUntilHeld(kHangLimit));
        while (!started.load()) std::this_thread::yield();
        std::atomic<int> fetched{1};
        std::atomic<bool> freshDone{false};
        std::string foundFresh;
        std::thread fetcher([&] {
            while (fetched.load() < 200 && readerC->GetNextRow(setC)) ++fetched;
        });
        std::thread fresh([&] {
            foundFresh = FreshReadersLookUp(db.Dsn());
            freshDone.store(true);
        });
        const bool doneWhileHeld = WaitFor([&] { return fetched.load() == 200 && freshDone.load(); }, kHangLimit);
        const bool heldAllAlong = !ended.load();
        hold.Release();
        lock.reset();
        fresh.join();
        fetcher.join();
        a.join();
        EXPECT_TRUE(doneWhileHeld);
        EXPECT_TRUE(heldAllAlong);
        EXPECT_EQ(fetched.load(), 200);
        EXPECT_EQ(foundFresh, "100");
        EXPECT_EQ(rowA, c.row);
    }
}

// A new reader that traces as a running one does waits for nothing of it:
// with debugging on in both (one debug file, so one trace file), reader A
// runs a statement the test holds while a fresh reader is made, connects and
// looks up an item; the hold is released only once the fresh reader is done.
// Both readers' calls are in their trace file, the fresh one's from its first.
TEST(ReadersOnThreads, AFreshReaderTracingAlikeConnectsWhileAnotherStatementIsHeld) {
    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db({std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"});
    const std::string debugFile = settings.File("VrDebug.txt");
    testsupport::WriteFile(settings.File("VGERREAD.INI"),
                           "[General]\r\nDebuggingOn=True\r\nDebuggingFile=" + debugFile + "\r\n");
    StatementHold hold;
    auto readerA = LoggedIn(db.Dsn());
    int16_t setA = 0;
    readerA->ExecuteSQL("SELECT 'first of A'", setA);
    const std::string traceFile = debugFile + "file2.txt";
    const size_t before = testsupport::ReadFile(traceFile).size();
    std::string rowA;
    std::thread a([&] {
        rowA = Outcome([&] {
            readerA->ExecuteSQL("SELECT HOLD()", setA);
            readerA->GetNextRow(setA);
            return readerA->CurrentRow(setA, 1);
        });
    });
    EXPECT_TRUE(hold.WaitUntilHeld(kHangLimit));
    std::atomic<bool> freshDone{false};
    std::string foundFresh;
    std::thread fresh([&] {
        foundFresh = FreshReadersLookUp(db.Dsn());
        freshDone.store(true);
    });
    const bool doneWhileHeld = WaitFor([&] { return freshDone.load(); }, kHangLimit);
    hold.Release();
    fresh.join();
    a.join();
    EXPECT_TRUE(doneWhileHeld);
    EXPECT_EQ(foundFresh, "100");
    EXPECT_EQ(rowA, "1");
    // After A's statement was entered: the fresh reader's environment, its
    // connection and look-up, in the file the two share.
    const std::string traced = testsupport::ReadFile(traceFile).substr(before);
    const size_t held = traced.find("[SELECT HOLD()]");
    ASSERT_NE(held, std::string::npos);
    const size_t environment = traced.find("SQLAllocEnv", held);
    EXPECT_NE(environment, std::string::npos);
    EXPECT_NE(traced.find("39001", environment), std::string::npos);
}

// The calls of the sessions on the threads of one test, as one count of
// steps: a call's start and its end each take the next number. The test's
// ODBC table is the driver manager's own with each call counted.
struct CallCount {
    std::atomic<uint64_t> clock{0};
};
CallCount& Calls() {
    static CallCount count;
    return count;
}
// The calls made on this thread: its start and end numbers (a thread of the
// others), or, for the thread whose waits are looked at, the number at which
// its next call asked and the number at which its first driver call entered.
struct ThreadCalls {
    bool watched = false;
    uint64_t asked = 0;
    long switchesAtAsk = 0;
    std::vector<std::pair<uint64_t, uint64_t>> calls;    // others: start, end
    std::vector<std::pair<uint64_t, uint64_t>> entries;  // watched: asked, entered
};
thread_local ThreadCalls* tCalls = nullptr;

// The times the system took the processor from this thread.
long InvoluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

template <typename Function>
struct Counted;
template <typename... Args>
struct Counted<SQLRETURN (*)(Args...)> {
    template <SQLRETURN (*OdbcApi::*Member)(Args...)>
    static SQLRETURN Call(Args... args) {
        ThreadCalls* calls = tCalls;
        if (calls == nullptr) return (DriverManagerApi().*Member)(args...);
        if (calls->watched) {
            // The first driver call of a watched call: the session let it in.
            // A wait the system imposed (the thread taken off its processor
            // between asking and entering) is no wait of the sessions': that
            // call is left out.
            if (calls->asked != 0) {
                const uint64_t entered = ++Calls().clock;
                if (InvoluntarySwitches() == calls->switchesAtAsk) calls->entries.emplace_back(calls->asked, entered);
                calls->asked = 0;
            }
            return (DriverManagerApi().*Member)(args...);
        }
        const uint64_t start = ++Calls().clock;
        const SQLRETURN rc = (DriverManagerApi().*Member)(args...);
        calls->calls.emplace_back(start, ++Calls().clock);
        return rc;
    }
};
#define EXITDESK_COUNTED(name) &Counted<decltype(OdbcApi::name)>::Call<&OdbcApi::name>
const OdbcApi& CountedApi() {
    static const OdbcApi api{
        EXITDESK_COUNTED(AllocEnv),      EXITDESK_COUNTED(AllocConnect),  EXITDESK_COUNTED(SetConnectOption),
        EXITDESK_COUNTED(Connect),       EXITDESK_COUNTED(AllocStmt),     EXITDESK_COUNTED(FreeStmt),
        EXITDESK_COUNTED(Disconnect),    EXITDESK_COUNTED(FreeConnect),   EXITDESK_COUNTED(FreeEnv),
        EXITDESK_COUNTED(SetStmtAttr),   EXITDESK_COUNTED(Prepare),       EXITDESK_COUNTED(Execute),
        EXITDESK_COUNTED(ExecDirect),    EXITDESK_COUNTED(NumResultCols), EXITDESK_COUNTED(BindCol),
        EXITDESK_COUNTED(ColAttributes), EXITDESK_COUNTED(Error),         EXITDESK_COUNTED(Fetch),
        EXITDESK_COUNTED(FetchScroll),   EXITDESK_COUNTED(GetData),       EXITDESK_COUNTED(BindParameter),
    };
    return api;
}
#undef EXITDESK_COUNTED

// A session on the counted table, logged in, tracing to `trace` ("" none).
std::unique_ptr<VgerReaderDllClass6> CountedSession(const std::string& dsn, const std::string& trace) {
    auto session = std::make_unique<VgerReaderDllClass6>(CountedApi());
    session->DSN(dsn);
    session->uID("reader");
    session->PWD("secret");
    if (!trace.empty()) {
        session->TraceFileName(trace);
        session->TraceOn(true);
    }
    return session;
}

// Runs `sql` on the session's set (0: a new one) and reads every row; the set.
int16_t ReadAll(VgerReaderDllClass6& session, const std::string& sql, int16_t set) {
    session.SQLString(sql);
    session.ExecuteSQL(set);
    set = session.ResultSet();
    for (session.GetNextRow(set); !session.CurrentRow(set, 1).empty(); session.GetNextRow(set)) {
    }
    return set;
}

// No reader is overtaken without end: two threads keep reading results of
// 3,000 rows under one trace while a third session, untraced, runs short
// queries and reads their rows. Of each of the third's
// calls (an execution, a row) the others' calls that began after it asked
// and ended before it entered are counted: they stay under a small fixed
// number. The others stop once the third is done, or after a while if it
// never is (the counts then show its waits).
TEST(ReadersOnThreads, AReaderWithAnotherTraceIsNotOvertakenWithoutEnd) {
    const TracingReaders readers;
    const std::string rows3000 = Rows(3000), rows5 = Rows(5);
    constexpr size_t kMostOvertaking = 8;
    constexpr int kQueries = 100;
    {
        Calls().clock.store(0);
        std::vector<ThreadCalls> others(2);
        ThreadCalls watched;
        watched.watched = true;
        std::atomic<bool> stop{false};
        std::atomic<int> reading{0};
        std::vector<std::thread> threads;
        for (ThreadCalls& calls : others)
            threads.emplace_back([&, calls = &calls] {
                auto session = CountedSession(readers.db.Dsn(), readers.traces + "/a.log");
                int16_t set = ReadAll(*session, rows3000, 0);
                tCalls = calls;
                ++reading;
                while (!stop.load()) ReadAll(*session, rows3000, set);
                tCalls = nullptr;
            });
        threads.emplace_back([&] {
            auto session = CountedSession(readers.db.Dsn(), "");
            int16_t set = ReadAll(*session, rows5, 0);
            while (reading.load() < 2) std::this_thread::yield();
            tCalls = &watched;
            const auto ask = [&] {
                watched.switchesAtAsk = InvoluntarySwitches();
                watched.asked = ++Calls().clock;
            };
            for (int query = 0; query < kQueries && !stop.load(); ++query) {
                session->SQLString(rows5);
                ask();
                session->ExecuteSQL(set);
                do ask();
                while ((session->GetNextRow(set), !session->CurrentRow(set, 1).empty()));
            }
            tCalls = nullptr;
            stop.store(true);
        });
        const bool thirdDone = WaitFor([&] { return stop.load(); }, std::chrono::seconds(20));
        stop.store(true);
        for (std::thread& t : threads) t.join();

        std::vector<std::pair<uint64_t, uint64_t>> calls;
        for (const ThreadCalls& other : others) calls.insert(calls.end(), other.calls.begin(), other.calls.end());
        std::sort(calls.begin(), calls.end());
        size_t most = 0;
        for (const auto& [asked, entered] : watched.entries) {
            size_t overtaking = 0;
            for (auto it = std::upper_bound(calls.begin(), calls.end(), std::make_pair(asked, uint64_t{0}));
                 it != calls.end() && it->first < entered; ++it)
                if (it->second < entered) ++overtaking;
            most = std::max(most, overtaking);
        }
        EXPECT_TRUE(thirdDone);
        // Most of the third's calls are counted (few are taken off their processor).
        EXPECT_GE(watched.entries.size(), static_cast<size_t>(kQueries) * 7 / 2);
        EXPECT_LE(most, kMostOvertaking) << "of " << calls.size() << " calls of the others";
        EXPECT_GT(calls.size(), 0u);
    }
}

// The file readers: ten on ten threads, each of the five files twice, and
// the window's pump on this thread, which no other thread may run.
TEST(SeparateObjectsOnSeparateThreads, FileReadersGiveEachFileAsReadAlone) {
    testsupport::TempSettingsFolder settings;
    std::map<std::string, std::vector<std::string>> alone;
    for (const std::string& name : kRecordFiles) {
        alone[name] = ReadFile(RecordFile(name));
        ASSERT_FALSE(alone[name].empty()) << name;
    }
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<int> pumpedElsewhere{0};
    platform::ScopedEventPump pump([&] {
        if (std::this_thread::get_id() != window) ++pumpedElsewhere;
    });
    const size_t n = 2 * kRecordFiles.size();
    std::vector<std::vector<std::string>> together(n);
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < n; ++i)
        tasks.emplace_back([&, i] { together[i] = ReadFile(RecordFile(kRecordFiles[i % kRecordFiles.size()])); });
    RunTogether(tasks);
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = kRecordFiles[i % kRecordFiles.size()];
        EXPECT_EQ(together[i].size(), alone[name].size()) << name << " on thread " << i;
        EXPECT_TRUE(together[i] == alone[name]) << name << " on thread " << i;
    }
    EXPECT_EQ(pumpedElsewhere.load(), 0);
    EXPECT_TRUE(platform::EventPumpInstalled());
}

// A record object made for each record on ten threads at once, the threads
// first (so that they race to make what every object shares: the constants,
// the mark table, the settings read), with the options file and the
// decomposition preference in the settings folder: each record gives what an
// object made for it alone on a thread of its own gives.
TEST(SeparateObjectsOnSeparateThreads, AnObjectPerRecordGivesWhatEachRecordGivesAlone) {
    testsupport::TempSettingsFolder settings;
    testsupport::WriteFile(settings.File("MarcRecordClass.INI"), "[Booleans]\r\nRemoveDuplicateOclcNumbers=True\r\n");
    platform::WriteRegistryValue("Software\\VB and VBA Program Settings\\RevoduvAde\\Preferences",
                                 "BypassAutoDecompose", "False");
    const auto perRecord = [](const std::string& path) {
        Utf8MarcFileClass reader;
        std::vector<std::string> results;
        reader.OpenFile(path);
        std::string sRecord;
        while (reader.ReadNextRecord(sRecord)) {
            Utf8MarcRecordClass record;
            results.push_back(Written(record, sRecord));
        }
        return results;
    };
    const size_t n = 2 * kRecordFiles.size();
    std::vector<std::vector<std::string>> together(n);
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < n; ++i)
        tasks.emplace_back([&, i] { together[i] = perRecord(RecordFile(kRecordFiles[i % kRecordFiles.size()])); });
    RunTogether(tasks);
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = kRecordFiles[i % kRecordFiles.size()];
        std::vector<std::string> alone;
        Utf8MarcFileClass reader;
        reader.OpenFile(RecordFile(name));
        std::string sRecord;
        while (reader.ReadNextRecord(sRecord))
            std::thread([&] {
                Utf8MarcRecordClass record;
                alone.push_back(Written(record, sRecord));
            }).join();
        ASSERT_FALSE(alone.empty()) << name;
        EXPECT_EQ(together[i].size(), alone.size()) << name << " on thread " << i;
        EXPECT_TRUE(together[i] == alone) << name << " on thread " << i;
    }
}

// Taking the lowest free number and opening is one step: threads that open
// and close files at once each get a number no other open file holds, and
// read their own file under it.
TEST(SeparateObjectsOnSeparateThreads, OpeningTakesANumberNoOtherThreadHolds) {
    testsupport::TempSettingsFolder folder;
    constexpr int kThreads = 8;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        paths.push_back(folder.File("file" + std::to_string(t)));
        ASSERT_TRUE(platform::WriteTextFile(paths.back(), std::string(64, static_cast<char>('a' + t))));
    }
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::function<void()>> tasks;
    for (int t = 0; t < kThreads; ++t)
        tasks.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                const int16_t n = platform::OpenFreeFile(paths[t], platform::FileMode::Input);
                std::string text;
                if (!platform::ReadChars(n, 64, text) || text != std::string(64, static_cast<char>('a' + t)))
                    ++wrong[t];
                platform::CloseFile(n);
            }
        });
    RunTogether(tasks);
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    EXPECT_EQ(platform::FreeFile(), 1);
}

// The settings files: two threads write keys of one file while a third reads
// a key that stays; no write is lost and the reader always finds the file whole.
TEST(SeparateObjectsOnSeparateThreads, SettingsFilesAreReadWholeAndNoWriteIsLost) {
    testsupport::TempSettingsFolder settings;
    const std::string file = "Shared.ini";
    ASSERT_TRUE(platform::WritePrivateProfileString("Kept", std::string("Key"), std::string("kept value"), file));
    constexpr int kKeys = 60;
    std::atomic<int> writersDone{0};
    int missed = 0;
    std::vector<std::function<void()>> tasks;
    for (const char* writer : {"A", "B"})
        tasks.emplace_back([&, writer] {
            for (int k = 0; k < kKeys; ++k)
                platform::WritePrivateProfileString(writer, "Key" + std::to_string(k), std::to_string(k), file);
            ++writersDone;
        });
    tasks.emplace_back([&] {
        while (writersDone.load() < 2)
            if (platform::ReadProfileString("Kept", "Key", "missing", file) != "kept value") ++missed;
    });
    RunTogether(tasks);
    EXPECT_EQ(missed, 0);
    for (const char* writer : {"A", "B"})
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(platform::ReadProfileString(writer, "Key" + std::to_string(k), "lost", file), std::to_string(k))
                << writer << k;
}

// Records stored as the library system keeps them: 990-octet segments.
void StoreBibRecords(const testsupport::LibraryTestDatabase& db, const std::vector<std::string>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        db.Execute("INSERT INTO BIB_MASTER VALUES (" + id + ", 1, 'N')");
        for (size_t at = 0, seq = 1; at < records[i].size(); at += 990, ++seq)
            db.Execute("INSERT INTO BIB_DATA VALUES (" + id + ", " + std::to_string(seq) + ", HEXTORAW('" +
                       UtliMiscNonUtf8::TextToHex(records[i].substr(at, 990)) + "'))");
    }
}

// One database reader with a session of its own: every stored record
// retrieved, loaded into the thread's record object and written out, and an
// item looked up by its barcode.
std::vector<std::string> ReadDatabase(const std::string& dsn, size_t count) {
    VgerReaderClass7 reader;
    reader.DSN(dsn);
    reader.uID("reader");
    reader.PWD("secret");
    reader.TableNamePrefix("main");
    Utf8MarcRecordClass record;
    std::vector<std::string> results;
    for (size_t id = 1; id <= count; ++id)
        results.push_back(Outcome([&] {
            reader.RetrieveBibRecord(std::to_string(id));
            return Written(record, reader.BibRecord());
        }));
    results.push_back(Outcome([&] {
        reader.RetrieveItemRecordByBarcode("39001");
        return reader.ItemRecordNumber() + "|" + reader.ItemPermLocationCode() + "|" + reader.ItemTypeName() + "|" +
               reader.ItemStatus() + "|" + reader.ItemBibRecordNumber() + "|" + reader.ItemNote();
    }));
    reader.Disconnect();
    return results;
}

// Two database readers, each with its own session, on two threads beside
// the file readers, while the printer model is replaced over and over.
TEST(SeparateObjectsOnSeparateThreads, DatabaseReadersBesideFileReadersGiveWhatEachGivesAlone) {
    testsupport::TempSettingsFolder settings;
    testsupport::LibraryTestDatabase db({std::string(EXITDESK_SOURCE_DIR) + "/testdata/reader_test_data.sql"});
    std::vector<std::string> records;
    {
        Utf8MarcFileClass reader;
        reader.OpenFile(RecordFile("bib-utf8.mrc"));
        for (std::string sRecord; reader.ReadNextRecord(sRecord);) records.push_back(sRecord);
    }
    ASSERT_FALSE(records.empty());
    StoreBibRecords(db, records);
    const std::vector<std::string> databaseAlone = ReadDatabase(db.Dsn(), records.size());
    ASSERT_EQ(databaseAlone.size(), records.size() + 1);
    for (const std::string& result : databaseAlone) ASSERT_NE(result.substr(0, 6), "error ") << result;
    std::map<std::string, std::vector<std::string>> filesAlone;
    for (const std::string& name : kRecordFiles) filesAlone[name] = ReadFile(RecordFile(name));

    constexpr size_t kDatabaseThreads = 2;
    std::vector<std::vector<std::string>> database(kDatabaseThreads), files(kRecordFiles.size());
    std::atomic<int> running{0};
    std::vector<std::function<void()>> tasks;
    for (size_t i = 0; i < kDatabaseThreads; ++i)
        tasks.emplace_back([&, i] {
            ++running;
            database[i] = ReadDatabase(db.Dsn(), records.size());
            --running;
        });
    for (size_t i = 0; i < kRecordFiles.size(); ++i)
        tasks.emplace_back([&, i] {
            ++running;
            files[i] = ReadFile(RecordFile(kRecordFiles[i]));
            --running;
        });
    // Models of the same widths, so that every printer line stays as it was.
    tasks.emplace_back([&] {
        while (running.load() == 0) std::this_thread::yield();
        while (running.load() > 0) platform::SetPrinterMetrics(std::make_shared<platform::FixedPitchPrinter>());
    });
    RunTogether(tasks);
    platform::SetPrinterMetrics(nullptr);
    for (size_t i = 0; i < kDatabaseThreads; ++i) EXPECT_TRUE(database[i] == databaseAlone) << "database thread " << i;
    for (size_t i = 0; i < kRecordFiles.size(); ++i) EXPECT_TRUE(files[i] == filesAlone[kRecordFiles[i]]) << kRecordFiles[i];
}

}  // namespace
