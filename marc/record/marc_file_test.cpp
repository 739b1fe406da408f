// The file reader on real files in a temporary folder, made from Debian's
// sample files of libmarc-perl (plain records; microlif.001 ends with the
// octets 1A 0A). Every damaged layout must still give back the sample
// records exactly: where a length field was damaged, the reader's rewritten
// length field is the sample's own.
#include <gtest/gtest.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/raised_error.h"
#include "common/runtime.h"
#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_test_access.h"

namespace {

const std::string kExamples = "/usr/share/doc/libmarc-perl/examples/";
const std::string kBom = "\xEF\xBB\xBF";

using Records = std::vector<std::string>;
using testsupport::SplitRecords;

const std::string& Microlif() {
    static const std::string file = testsupport::ReadFile(kExamples + "microlif.001");
    return file;
}
const std::string& Specials() {
    static const std::string file = testsupport::ReadFile(kExamples + "specials.001");
    return file;
}
const Records& MicrolifRecords() {
    static const Records records = SplitRecords(Microlif());
    return records;
}

std::string Join(const Records& records, const std::string& sBetween = "") {
    std::string s;
    for (const auto& r : records) s += r + sBetween;
    return s;
}

// A record whose length field says `length` instead of its true length.
std::string WithLengthField(const std::string& sRecord, const std::string& sLength) {
    return sLength + sRecord.substr(5);
}
std::string LengthPlus(const std::string& sRecord, int delta) {
    char field[8];
    std::snprintf(field, sizeof field, "%05d", static_cast<int>(sRecord.size()) + delta);
    return WithLengthField(sRecord, field);
}

// Segments of at most `piece` data characters: type 0 for a record in one
// segment, else 1, 2 ... 3; `filler` follows the record in its last segment
// and `between` stands between segments.
std::string Segmented(const Records& records, size_t piece, const std::string& sFiller = "",
                      const std::string& sBetween = "") {
    std::string out;
    auto segment = [&](char type, const std::string& data) {
        char header[8];
        std::snprintf(header, sizeof header, "%c%04zu", type, data.size() + 5);
        out += (out.empty() ? "" : sBetween) + header + data;
    };
    for (const auto& record : records) {
        const std::string data = record + sFiller;
        if (data.size() <= piece) {
            segment('0', data);
            continue;
        }
        for (size_t at = 0; at < data.size(); at += piece)
            segment(at == 0 ? '1' : at + piece >= data.size() ? '3' : '2', data.substr(at, piece));
    }
    return out;
}

// Record by record, so that a failure names the first record that differs.
void ExpectRecords(const Records& actual, const Records& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "record " << i;
        ASSERT_TRUE(actual[i] == expected[i]) << "record " << i;
    }
}

// A record of exactly `length` octets, its note padded to make it up.
std::string RecordOfLength(size_t length, const std::string& sId) {
    const auto record = [&](size_t pad) {
        return record_test::Iso2709("00000nam a2200000 a 4500",
                                    {{"001", sId}, {"500", "  \x1F" "a" + std::string(pad, 'x')}});
    };
    const size_t least = record(0).size();
    return length >= least ? record(length - least) : "";
}

// Sound small records of about 100 octets, up to `size` octets: what the
// reading of a damaged file is measured against.
std::string SoundSmallRecords(size_t size) {
    std::string s;
    char id[16];
    for (size_t i = 0; s.size() < size; ++i) {
        std::snprintf(id, sizeof id, "r%07zu", i);
        s += RecordOfLength(94 + i % 30, id);
    }
    return s;
}

// The address sanitizer makes every reading several times slower, and
// unevenly so across the reader's paths.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// How a file reaches the reader: as the file itself, through a pipe or
// standard input fed by a child process, or through a FIFO a child process
// writes into.
enum class Way { File, Pipe, StandardInput, Fifo };

struct LayoutCase {
    const char* name;
    std::function<std::string()> content;
    std::function<Records()> expected;
    bool segmented;
};

class MarcFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& sContent, const std::string& sName = "records.mrc") {
        const std::string path = folder.File(sName);
        testsupport::WriteFile(path, sContent);
        return path;
    }

    // Every record to the end; then the reader is closed, at its end, and
    // stays there.
    Records ReadAll(Utf8MarcFileClass& reader) {
        Records records;
        std::string sRecord = "not emptied";
        while (reader.ReadNextRecord(sRecord, false)) {
            EXPECT_FALSE(reader.EndOfFile());
            records.push_back(sRecord);
            sRecord = "not emptied";
        }
        EXPECT_EQ(sRecord, "");
        EXPECT_TRUE(reader.EndOfFile());
        EXPECT_EQ(reader.RecordIndex(), static_cast<int32_t>(records.size()));
        EXPECT_FALSE(reader.ReadNextRecord(sRecord, false));
        return records;
    }

    Records ReadFile(const std::string& sContent, bool* pSegmented = nullptr) {
        Utf8MarcFileClass reader;
        reader.OpenFile(Write(sContent), false);
        if (pSegmented) *pSegmented = reader.FileIsSegmented();
        return ReadAll(reader);
    }

    // One reading of a file to its end, in seconds of this thread's
    // processor time (what other processes run meanwhile does not count); it
    // is stopped, and its time given, once it takes longer than `limit`.
    double Seconds(const std::string& sName, double limit = 1e9) {
        Utf8MarcFileClass reader;
        reader.OpenFile(folder.File(sName));
        const double start = testsupport::ThreadSeconds();
        const auto seconds = [&] { return testsupport::ThreadSeconds() - start; };
        // The clock is asked every few thousand records, so that it weighs
        // nothing against a record of two octets.
        std::string sRecord;
        for (size_t read = 1; reader.ReadNextRecord(sRecord); ++read)
            if (read % 4096 == 0 && seconds() > limit) break;
        return seconds();
    }

    // Each shape's file read at two sizes, with its records and 8 times as
    // many: the best of the readings of each, taken in turn, in this thread's
    // processor time, the larger within kGrowth times 8 the smaller's (a
    // reader linear in the file takes some 8 to 10 times, one that reads the
    // file again from each record 64 times). The two readings walk the same
    // paths of the reader, so that what slows one (another process sharing
    // the processor and its caches, the sanitizers) slows the other alike:
    // their ratio holds on a busy machine where a ratio to another kind of
    // file does not. The smaller file is chosen so that its reading takes
    // some milliseconds; kSlack is what a scheduler's hiccup may add to the
    // best of the readings. A reading that takes longer than the bound
    // allows is stopped there.
    struct TimedFile {
        std::string name;
        // The shape's file with its records `times` times (1 or 8).
        std::function<std::string(size_t times)> made;
    };
    void ExpectReadInLinearTime(const std::vector<TimedFile>& files) {
        constexpr double kSlack = 0.002;
        // Under the address sanitizer, whose allocator keeps large blocks its
        // own way, a little more (still half of what a quadratic reader takes).
        const double bound = (kSanitized ? 4.0 : 2.8) * 8;
        for (const TimedFile& f : files) {
            SCOPED_TRACE(f.name);
            Write(f.made(1), "n.mrc");
            Write(f.made(8), "8n.mrc");
            double small = 1e9, large = 1e9;
            // Five readings of each; where the best still misses the bound,
            // up to fifteen more, so that a busy moment of the machine does
            // not decide the test (a reader whose cost grows faster than the
            // file misses it however often it is read).
            for (int run = 0; run < 5 || (run < 20 && large >= bound * small + kSlack); ++run) {
                small = std::min(small, Seconds("n.mrc"));
                large = std::min(large, Seconds("8n.mrc", bound * small + kSlack));
            }
            EXPECT_LT(large, bound * small + kSlack) << large << " s at 8n against " << small << " s at n";
        }
    }

    // The pages of memory that one reading of each file to its end touches:
    // the page faults of a child process that maps every large block afresh
    // and hands its free memory back before each reading. Empty where the
    // child fails. The child takes no huge pages, so that a page is 4 KiB
    // whatever the machine's setting (with huge pages always on, a fault
    // maps 2 MiB of a large block and the count says little). A page that
    // the reader reads before it writes it faults twice (the shared zero
    // page, then a copy): the count holds that too.
    std::vector<long> PagesTouched(const std::vector<std::string>& paths) {
        int channel[2];
        if (pipe(channel) != 0) return {};
        const pid_t child = fork();
        if (child < 0) return {};
        if (child == 0) {
            prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
            mallopt(M_MMAP_THRESHOLD, 65536);
            std::vector<long> faults;
            for (const std::string& path : paths) {
                malloc_trim(0);
                rusage before{}, after{};
                getrusage(RUSAGE_SELF, &before);
                {
                    Utf8MarcFileClass reader;
                    reader.OpenFile(path);
                    std::string sRecord;
                    while (reader.ReadNextRecord(sRecord)) {
                    }
                }
                getrusage(RUSAGE_SELF, &after);
                faults.push_back(after.ru_minflt - before.ru_minflt);
            }
            const auto size = static_cast<ssize_t>(faults.size() * sizeof(long));
            _exit(write(channel[1], faults.data(), static_cast<size_t>(size)) == size ? 0 : 1);
        }
        close(channel[1]);
        std::vector<long> faults(paths.size());
        const auto size = static_cast<ssize_t>(faults.size() * sizeof(long));
        const bool bRead = read(channel[0], faults.data(), static_cast<size_t>(size)) == size;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!bRead || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
        return faults;
    }

    // Each file gives its records and is taken for the layout it has.
    void ReadLayouts(const std::vector<LayoutCase>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            bool bSegmented = !c.segmented;
            ExpectRecords(ReadFile(c.content(), &bSegmented), c.expected());
            EXPECT_EQ(bSegmented, c.segmented);
        }
    }

    // Every record of the file at `path`, read one way. After the first
    // record the file's character set is asked for: a file read twice gives
    // it, one that cannot be read twice refuses with error 54; either way the
    // reading goes on where it was. A reading that waits for a second writer
    // of a FIFO is let go after 30 seconds, and bWaited set.
    Records ReadThrough(Way way, const std::string& path, bool& bSegmented, bool& bWaited) {
        const std::string content = testsupport::ReadFile(path);
        const std::string fifo = folder.File("records.fifo");
        int ends[2] = {-1, -1};
        pid_t child = -1;
        if (way == Way::Fifo) {
            unlink(fifo.c_str());
            if (mkfifo(fifo.c_str(), 0600) != 0) return {"no FIFO"};
        } else if (way != Way::File && pipe(ends) != 0) {
            return {"no pipe"};
        }
        if (way != Way::File) {
            child = fork();
            if (child < 0) return {"no child"};
            if (child == 0) {
                const int fd = way == Way::Fifo ? open(fifo.c_str(), O_WRONLY) : ends[1];
                if (way != Way::Fifo) close(ends[0]);
                for (size_t at = 0; fd >= 0 && at < content.size();) {
                    const ssize_t put = write(fd, content.data() + at, content.size() - at);
                    if (put <= 0) _exit(1);
                    at += static_cast<size_t>(put);
                }
                _exit(0);
            }
            if (ends[1] >= 0) close(ends[1]);
        }
        int savedInput = -1;
        std::string name = path;
        if (way == Way::Pipe) name = "/dev/fd/" + std::to_string(ends[0]);
        if (way == Way::StandardInput) {
            savedInput = dup(0);
            dup2(ends[0], 0);
            name = "/dev/stdin";
        }
        if (way == Way::Fifo) name = fifo;
        std::atomic<bool> bDone{false};
        std::thread watchdog([&] {
            if (way != Way::Fifo) return;
            for (int i = 0; i < 3000 && !bDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!bDone) {
                bWaited = true;
                if (const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        Records records;
        {
            Utf8MarcFileClass reader;
            reader.OpenFile(name);
            bSegmented = reader.FileIsSegmented();
            std::string sRecord;
            if (reader.ReadNextRecord(sRecord)) {
                records.push_back(sRecord);
                if (way == Way::File) {
                    EXPECT_NE(reader.CharacterizeCharacterSet(), "");
                } else {
                    try {
                        reader.CharacterizeCharacterSet();
                        ADD_FAILURE() << "the character set of a file read once";
                    } catch (const RaisedError& e) {
                        EXPECT_EQ(e.Number(), 54);
                    }
                }
                EXPECT_EQ(reader.RecordIndex(), 1);
            }
            while (reader.ReadNextRecord(sRecord)) records.push_back(sRecord);
            EXPECT_EQ(reader.RecordIndex(), static_cast<int32_t>(records.size()));
        }
        bDone = true;
        watchdog.join();
        if (savedInput >= 0) {
            dup2(savedInput, 0);
            close(savedInput);
        }
        if (ends[0] >= 0) close(ends[0]);
        if (child > 0) waitpid(child, nullptr, 0);
        return records;
    }

    testsupport::TempSettingsFolder folder;
};

TEST_F(MarcFileTest, PlainLayouts) {
    const Records& mic = MicrolifRecords();
    auto replaced = [&](size_t i, const std::string& sRecord) {
        Records r = mic;
        r[i] = sRecord;
        return Join(r);
    };
    auto all = [&] { return mic; };
    const std::vector<LayoutCase> cases = {
        {"microlif.001 as shipped", [] { return Microlif(); }, all, false},
        {"specials.001 as shipped", [] { return Specials(); }, [] { return SplitRecords(Specials()); }, false},
        {"CR LF between records", [&] { return Join(mic, "\r\n"); }, all, false},
        {"byte-order mark", [&] { return kBom + Join(mic); }, all, false},
        {"overstated by 20", [&] { return replaced(2, LengthPlus(mic[2], 20)); }, all, false},
        {"overstated by 5", [&] { return replaced(2, LengthPlus(mic[2], 5)); }, all, false},
        {"overstated past several records", [&] { return replaced(2, WithLengthField(mic[2], "09000")); }, all,
         false},
        {"overstated, CR LF between records",
         [&] {
             Records r = mic;
             r[4] = LengthPlus(r[4], 30);
             return Join(r, "\r\n");
         },
         all, false},
        {"overstated last record", [&] { return replaced(mic.size() - 1, LengthPlus(mic.back(), 100)); }, all,
         false},
        {"understated by 20", [&] { return replaced(2, LengthPlus(mic[2], -20)); }, all, false},
        {"understated to 00000", [&] { return replaced(2, WithLengthField(mic[2], "00000")); }, all, false},
        {"understated, CR LF between records",
         [&] {
             Records r = mic;
             r[4] = LengthPlus(r[4], -300);
             return Join(r, "\r\n");
         },
         all, false},
        // A record cut short by the end of the file is delivered as far as it
        // goes, for the load to refuse; filler at the end is no record.
        {"last record cut short", [&] { return Join({mic[0], mic[1], mic[2].substr(0, 100)}); },
         [&] { return Records{mic[0], mic[1], mic[2].substr(0, 100)}; }, false},
        {"cut inside the length field", [&] { return Join({mic[0], mic[1]}) + "\r\n012"; },
         [&] { return Records{mic[0], mic[1], "012"}; }, false},
        {"NULs, blanks and an end-of-file mark at the end",
         [&] { return Join(mic) + std::string(600, '\0') + "    \x1A\n"; }, all, false},
        // Each search for a terminator goes on where the last one stopped.
        {"200,000 length fields without terminators", [] { return std::string(1000000, '0'); },
         [] { return Records(200000, "00000"); }, false},
        // (The octets past its length field, up to the next digit, with it.)
        {"understated, no terminator within the largest stretch",
         [&] { return "00010abcde" + std::string(Utf8MarcFileClass::kLargestStretch, 'x') + mic[0]; },
         [&] { return Records{"00010abcde" + std::string(Utf8MarcFileClass::kLargestStretch, 'x'), mic[0]}; }, false},
    };
    ReadLayouts(cases);
}

TEST_F(MarcFileTest, SegmentedLayouts) {
    const Records& mic = MicrolifRecords();
    auto all = [&] { return mic; };
    // A record of 99,999 characters and more in type-2 segments.
    auto overlong = [] {
        std::string s = "19999" "99999" + std::string(9989, 'a');
        for (int i = 0; i < 11; ++i) s += "29999" + std::string(9994, 'b');
        return s + "30008xyz";
    };
    const std::vector<LayoutCase> cases = {
        {"type 0", [&] { return Segmented(mic, 9994); }, all, true},
        {"types 1, 2, 3 with filler", [&] { return Segmented(mic, 300, "^^^^^^^"); }, all, true},
        {"blanks between segments", [&] { return Segmented(mic, 250, "", "  "); }, all, true},
        {"byte-order mark", [&] { return kBom + Segmented(mic, 400); }, all, true},
        // A record whose segments stop early is delivered as far as it goes.
        {"a first segment without its end",
         [&] { return Segmented({mic[0]}, 300).substr(0, 305) + Segmented({mic[1]}, 9994); },
         [&] { return Records{mic[0].substr(0, 300), mic[1]}; }, true},
        {"cut by the end of the file", [&] { return Segmented({mic[0], mic[1]}, 300).substr(0, 1000); },
         // the first 1000 characters hold four segment headers
         [&] { return Records{mic[0], mic[1].substr(0, 1000 - 4 * 5 - mic[0].size())}; }, true},
        {"a bad segment length inside a record",
         [&] {
             std::string s = Segmented({mic[0]}, 300);
             s.replace(305, 5, "2x300");
             return s + Segmented({mic[1], mic[2]}, 300);
         },
         [&] { return Records{mic[0].substr(0, 300), mic[1], mic[2]}; }, true},
        {"NULs and blanks at the end", [&] { return Segmented(mic, 300) + std::string(700, '\0') + "  "; }, all,
         true},
        // A segment whose record's length field is no number begins no record
        // (its header could as well stand inside another record's data): the
        // reading resumes at the next record's first segment.
        {"a segment whose length field is no number is passed over",
         [&] { return Segmented({mic[0]}, 9994) + "00030abcdefghijklmnopqrstuvwxy" + Segmented({mic[1]}, 9994); },
         [&] { return Records{mic[0], mic[1]}; }, true},
        {"ends after a type character", [&] { return Segmented({mic[0]}, 9994) + "1"; },
         [&] { return Records{mic[0]}; }, true},
        // Reading resumes at the next place where a record's segment begins.
        {"a segment length below 5 is skipped",
         [&] { return Segmented({mic[0]}, 9994) + "00003" + Segmented({mic[1]}, 9994); },
         [&] { return Records{mic[0], mic[1]}; }, true},
        // (A record's head after it is delivered as far as it goes.)
        {"a segment length that is no number is skipped",
         [&] { return Segmented({mic[0]}, 9994) + "1ab12" + mic[3].substr(0, 200) + Segmented({mic[1], mic[2]}, 300); },
         [&] { return Records{mic[0], mic[3].substr(0, 200), mic[1], mic[2]}; }, true},
        {"no record beyond 99,999 characters", overlong,
         [] { return Records{"99999" + std::string(9989, 'a') + std::string(90005, 'b')}; }, true},
    };
    ReadLayouts(cases);
}

// Characters before the first record are passed over before the layout is
// tested, as the readers pass them over between records.
TEST_F(MarcFileTest, JunkBeforeTheFirstRecord) {
    const Records& mic = MicrolifRecords();
    for (const std::string& sPrefix : Records{"\n", "\r\n", " ", "     ", "x\n", "\r\n\r\n\r", kBom + "\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(sPrefix));
        ReadLayouts({{"plain", [&] { return sPrefix + Join(mic, "\r\n"); }, [&] { return mic; }, false},
                     {"segmented", [&] { return sPrefix + Segmented(mic, 300); }, [&] { return mic; }, true}});
    }
}

// What the reader delivers from a damaged file is refused by the load with
// its message; the sound records around it load.
TEST_F(MarcFileTest, CutRecordsAreRefusedByTheLoad) {
    const Records& mic = MicrolifRecords();
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> messages;  // one per record delivered, "" for a load
    };
    const std::vector<Case> cases = {
        {"plain, cut", Join({mic[0], mic[1].substr(0, 300)}),
         {"", "Record length in leader does not match actual record length"}},
        {"plain, cut in the length field", mic[0] + "01", {"", "Too short to be a MARC record"}},
        {"segmented, cut", Segmented({mic[0], mic[1]}, 300).substr(0, 700),
         {"", "Record length in leader does not match actual record length"}},
        {"segmented, a first segment cut short",
         Segmented({mic[0]}, 300).substr(0, 305) + Segmented({mic[1]}, 9994),
         {"Record length in leader does not match actual record length", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8MarcFileClass reader;
        reader.OpenFile(Write(c.content), false);
        Utf8MarcRecordClass record;
        std::vector<std::string> messages;
        for (std::string sRecord; reader.ReadNextRecord(sRecord, false);) {
            record.MarcRecordIn(sRecord);
            messages.push_back(record.IsMarcErrorText());
        }
        EXPECT_EQ(messages, c.messages);
    }
}

// A record without its terminator, or cut short anywhere, followed by sound
// records: the damaged text is delivered as read and refused by the load with
// its message; the sound records come out whole and load. Nothing merges.
TEST_F(MarcFileTest, ADamagedRecordNeverTakesTheNextOne) {
    const Records& mic = MicrolifRecords();
    const std::string& damaged = mic[2];
    const size_t base = std::stoul(damaged.substr(12, 5));
    const std::string kShort = "Too short to be a MARC record";
    const std::string kLength = "Record length in leader does not match actual record length";
    struct Case {
        std::string name;
        size_t keep;  // octets of the damaged record kept
        std::string between;  // what stands between the records
        std::string message;
    };
    const std::vector<Case> cases = {
        {"record terminator removed", damaged.size() - 1, "", kLength},
        {"record terminator removed, CR LF between records", damaged.size() - 1, "\r\n",
         "Record does not end with end-of-record character"},
        {"cut in the length field", 3, "", kShort},
        {"cut in the length field, CR LF between records", 3, "\r\n", kShort},
        {"cut at leader/05", 5, "", kShort},
        {"cut inside the leader", 14, "", kShort},
        {"cut after the leader", 24, "", kShort},
        {"cut inside the first entry", 30, "", kShort},
        {"cut inside the directory", 24 + (base - 24) / 2, "", kLength},
        {"cut before the directory's terminator", base - 1, "", kLength},
        {"cut after the directory", base, "", kLength},
        {"cut inside the first field", base + 5, "", kLength},
        {"cut inside the data", (base + damaged.size()) / 2, "", kLength},
        {"cut inside the data, CR LF between records", (base + damaged.size()) / 2, "\r\n", kLength},
        {"cut before the last field terminator", damaged.size() - 2, "", kLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sDamaged = damaged.substr(0, c.keep) + c.between;
        ASSERT_EQ(ReadFile(Join({mic[0], sDamaged, mic[3], mic[4]})), (Records{mic[0], sDamaged, mic[3], mic[4]}));
        Utf8MarcRecordClass record;
        record.MarcRecordIn(sDamaged);
        EXPECT_EQ(record.IsMarcErrorText(), c.message);
        record.MarcRecordIn(mic[3]);
        EXPECT_EQ(record.IsMarcErrorText(), "");
    }
}

// A record that lost its terminator, or was cut short, followed by one whose
// length field is off (so that nothing ends exactly on its terminator): the
// damaged one ends where the next one's leader begins, and that one is
// delivered on its own with its true length, as after a sound record. The
// second record's note holds a leader-like text that is no record.
TEST_F(MarcFileTest, ARecordWithAnOffLengthAfterADamagedOne) {
    const auto small = [](const std::string& sId, const std::string& sNote) {
        return record_test::Iso2709("00000nam a2200000 a 4500",
                                    {{"001", sId}, {"245", "10\x1F" "aTitle"}, {"500", "  \x1F" "a" + sNote}});
    };
    const std::string zero = small("xyz", "Zero"), first = small("abc", "First");
    const std::string second = small("def", "99999nam a2200037 a 4500 is not a record here");
    const std::string third = small("ghi", "Third");
    const std::string kLength = "Record length in leader does not match actual record length";
    struct Damage {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::vector<Damage> damages = {
        {"sound", first, ""},
        {"record terminator removed", first.substr(0, first.size() - 1), kLength},
        {"record terminator removed, CR LF between records", first.substr(0, first.size() - 1) + "\r\n",
         "Record does not end with end-of-record character"},
        {"cut short in its data", first.substr(0, 70), kLength},
        {"cut short after its leader", first.substr(0, 24), "Too short to be a MARC record"},
    };
    const std::vector<std::pair<const char*, std::string>> lengths = {
        {"+1", LengthPlus(second, 1)},
        {"-1", LengthPlus(second, -1)},
        {"+5", LengthPlus(second, 5)},
        {"not digits", WithLengthField(second, "0x073")},
        {"blanks", WithLengthField(second, "     ")},
    };
    for (const Damage& d : damages) {
        for (const auto& [lengthName, offLength] : lengths) {
            // After a sound record, what does not begin with a digit is
            // passed over as what stands between records.
            if (d.message.empty() && !rt::IsAsciiDigit(offLength[0])) continue;
            SCOPED_TRACE(std::string(d.name) + ", second record's length " + lengthName);
            const Records got = ReadFile(Join({zero, d.text, offLength, third}));
            EXPECT_EQ(got, (Records{zero, d.text, second, third}));
            if (got.size() != 4) continue;
            Utf8MarcRecordClass record;
            record.MarcRecordIn(got[1]);
            EXPECT_EQ(record.IsMarcErrorText(), d.message);
            record.MarcRecordIn(got[2]);
            EXPECT_EQ(record.IsMarcErrorText(), "");
            EXPECT_EQ(record.LoadWarningText(), "");
            ASSERT_TRUE(record.FldFindFirst("001", ""));
            EXPECT_EQ(record.FldText(), "def");
        }
    }
}

// Two records in a row that lost their terminators, before a sound one: each
// is delivered on its own, the second from its leader to the sound record.
TEST_F(MarcFileTest, TwoRecordsThatLostTheirTerminatorsStayTwo) {
    const Records& mic = MicrolifRecords();
    const std::string first = mic[1].substr(0, mic[1].size() - 1);
    const std::string second = mic[2].substr(0, mic[2].size() - 1);
    EXPECT_EQ(ReadFile(Join({mic[0], first, second, mic[3]})), (Records{mic[0], first, second, mic[3]}));
    EXPECT_EQ(ReadFile(Join({first, second, mic[3]})), (Records{first, second, mic[3]}));
    // Followed by a record whose length is off, then a sound one: that record
    // too is delivered on its own, with its true length.
    const std::string cut = mic[2].substr(0, mic[2].size() / 2);
    for (const std::string& damaged : {second, cut}) {
        const Records got = ReadFile(Join({first, damaged, LengthPlus(mic[3], 1), mic[4]}));
        EXPECT_EQ(got, (Records{first, damaged, mic[3], mic[4]}));
    }
}

// Text in a field that looks like a leader up to its base address is no
// record: a record with its length off is delivered whole after a sound one.
TEST_F(MarcFileTest, ALeaderInAFieldsTextSplitsNoRecord) {
    const std::string looksLikeALeader = record_test::Iso2709(
        "00000nam a2200061 a 4500",
        {{"001", "abc"}, {"500", "  \x1F" "aTech. report no. 00061 of the Water Board, see the annual indexxx"}});
    const Records& mic = MicrolifRecords();
    EXPECT_EQ(ReadFile(Join({mic[0], LengthPlus(looksLikeALeader, 1), mic[1]})),
              (Records{mic[0], looksLikeALeader, mic[1]}));
}

// Ways a length field is off: by a few octets, letters in place of digits,
// blanks in place of leading zeros.
std::vector<std::pair<std::string, std::string>> OffLengths(const std::string& sRecord) {
    return {{"+1", LengthPlus(sRecord, 1)},
            {"-1", LengthPlus(sRecord, -1)},
            {"+5", LengthPlus(sRecord, 5)},
            {"-5", LengthPlus(sRecord, -5)},
            {"0x", WithLengthField(sRecord, "0x" + sRecord.substr(2, 3))},
            {"two leading blanks", WithLengthField(sRecord, "  " + sRecord.substr(2, 3))}};
}

// A record whose text quotes another record's leader and directory, up to a
// field terminator, is one whole record when its fields are whole: it is never
// split at the quote, whether its own length field is right or off, and
// whatever record stands before it.
TEST_F(MarcFileTest, ARecordThatQuotesALeaderIsNeverSplitAtIt) {
    const std::string kQuote = "00100nam a2200037 a 4500245001000000";
    const auto quoting = [&](const std::vector<record_test::TaggedField>& fields) {
        return record_test::Iso2709("00000nam a2200000 a 4500", fields);
    };
    const std::vector<std::pair<const char*, std::string>> quotes = {
        {"at the last field's end", quoting({{"001", "q1"}, {"245", "10\x1F" "aTitle"},
                                             {"500", "  \x1F" "aQuoted: " + kQuote}})},
        {"in a field in the middle", quoting({{"001", "q2"}, {"500", "  \x1F" "aQuoted: " + kQuote},
                                              {"650", " 0\x1F" "aSubject"}})},
        {"as a control field", quoting({{"001", "q3"}, {"009", kQuote}, {"245", "10\x1F" "aTitle"}})},
    };
    const Records& mic = MicrolifRecords();
    const std::string& damaged = mic[2];
    const size_t base = std::stoul(damaged.substr(12, 5));
    const std::vector<std::pair<const char*, std::string>> before = {
        {"sound", mic[1]},
        {"record terminator removed", damaged.substr(0, damaged.size() - 1)},
        {"cut in its data", damaged.substr(0, (base + damaged.size()) / 2)},
        {"cut in its directory", damaged.substr(0, 24 + (base - 24) / 2)},
        {"cut after its leader", damaged.substr(0, 24)},
        {"length +1", LengthPlus(damaged, 1)},
    };
    for (const auto& [quoteName, record] : quotes) {
        Utf8MarcRecordClass alone;
        alone.MarcRecordIn(record);
        ASSERT_EQ(alone.IsMarcErrorText(), "");
        const std::string sFields = alone.MarcRecordOut();
        // Between sound records, with its own length off.
        for (const auto& [lengthName, offLength] : OffLengths(record)) {
            SCOPED_TRACE(std::string(quoteName) + ", length " + lengthName);
            const Records got = ReadFile(Join({mic[0], offLength, mic[1]}));
            EXPECT_EQ(got, (Records{mic[0], record, mic[1]}));
            if (got.size() != 3) continue;
            Utf8MarcRecordClass loaded;
            loaded.MarcRecordIn(got[1]);
            EXPECT_EQ(loaded.IsMarcErrorText(), "");
            EXPECT_EQ(loaded.LoadWarningText(), "");
            EXPECT_EQ(loaded.MarcRecordOut(), sFields);
        }
        // Sound, after a damaged record: it is delivered as it stands.
        for (const auto& [damageName, text] : before) {
            SCOPED_TRACE(std::string(quoteName) + ", after a record " + damageName);
            const Records got = ReadFile(Join({mic[0], text, record, mic[3]}));
            ASSERT_GE(got.size(), 3U);
            EXPECT_EQ(got[got.size() - 2], record);
            EXPECT_EQ(got.back(), mic[3]);
        }
    }
}

// Two sound records of three fields, to stand before and after a damaged one.
const std::string& SoundBefore() {
    static const std::string record = record_test::Iso2709(
        "00000nam a2200000 a 4500",
        {{"001", "SOUNDBEFORE"}, {"245", "10\x1F" "aThe record before"}, {"500", "  \x1F" "aA note on the record"}});
    return record;
}
const std::string& SoundAfter() {
    static const std::string record = record_test::Iso2709(
        "00000nam a2200000 a 4500",
        {{"001", "SOUNDAFTER"}, {"245", "10\x1F" "aThe record after"}, {"500", "  \x1F" "aA note after these."}});
    return record;
}

// A record that quotes a leader and an entry in its last field but one, so
// that the quoted entry's data is its last field, whose entry's start is one
// octet late: it is delivered whole, as written, and loads its four fields
// with a warning that names the last; no record is made up from the quote.
TEST_F(MarcFileTest, ARecordThatQuotesALeaderIsNotSplitWhereAnEntryIsDamaged) {
    const std::string sound = record_test::Iso2709(
        "00000nam a2200000 a 4500", {{"001", "abc"},
                                     {"245", "10\x1F" "aTitle"},
                                     {"500", "  \x1F" "aQuoted: 00100nam a2200037 a 4500245001000000"},
                                     {"650", " 0\x1F" "aSubject."}});
    const std::string quoting = std::string(sound).replace(24 + 3 * 12 + 7, 5, "00064");
    ASSERT_EQ(quoting.substr(0, 74), "00150nam a2200073 a 4500" "001000400000" "245001000004" "500004900014"
                                     "650001300064" "\x1E" "a");
    EXPECT_EQ(ReadFile(SoundBefore() + quoting + SoundAfter()), (Records{SoundBefore(), quoting, SoundAfter()}));
    Utf8MarcRecordClass record;
    record.MarcRecordIn(quoting);
    EXPECT_EQ(record.IsMarcErrorText(), "");
    EXPECT_TRUE(record.LoadWarningText().starts_with("Field 650 ")) << record.LoadWarningText();
    EXPECT_EQ(record.MarcRecordOut(), sound);
}

// The five digits of a number.
std::string Digits5(size_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05zu", value);
    return digits;
}

// A record whose leader has an "x" inserted at leader/07, its length told:
// no piece of one octet is delivered, and nothing loads with the leader
// shifted (its status, type of record and character coding moved, which
// would cut its 008): the record is refused as the record tests refuse it,
// or loads with a warning about its leader. With two blanks standing for
// its length's first digits and one entry's start or length off by one, no
// part of it loads with its leader shifted either.
TEST_F(MarcFileTest, ALeaderWithAnOctetInsertedNeverLoadsShifted) {
    const std::string r = record_test::Iso2709(
        "00000cam a2200000 a 4500",
        {{"001", "abc"}, {"008", "000107s2000    nyua          001 0 eng  "}, {"245", "10\x1F" "aTitle"}});
    ASSERT_EQ(r.substr(0, 24), "00117cam a2200061 a 4500");
    const std::string inserted = "00118" + r.substr(5, 2) + "x" + r.substr(7);
    const Records got = ReadFile(SoundBefore() + inserted + SoundAfter());
    EXPECT_EQ(got, (Records{SoundBefore(), inserted, SoundAfter()}));
    Utf8MarcRecordClass record;
    record.MarcRecordIn(inserted);
    if (record.IsMarcErrorText().empty()) {
        EXPECT_TRUE(record.LoadWarningText().starts_with("Leader ")) << record.LoadWarningText();
    } else {
        EXPECT_EQ(record.IsMarcErrorText(), "Base address of data longer than record length");
    }

    const std::string blanks = "  " + r.substr(2);
    for (size_t entry = 24; entry < 60; entry += 12)
        for (const size_t at : {entry + 3, entry + 7})
            for (const int delta : {-1, 1}) {
                const size_t width = at == entry + 3 ? 4 : 5;
                const int value = std::stoi(r.substr(at, width)) + delta;
                if (value < 0) continue;
                const std::string damaged =
                    std::string(blanks).replace(at, width, Digits5(static_cast<size_t>(value)).substr(5 - width));
                SCOPED_TRACE(damaged.substr(0, 60));
                const Records parts = ReadFile(SoundBefore() + damaged + SoundAfter());
                ASSERT_GE(parts.size(), 2u);
                EXPECT_EQ(parts.front(), SoundBefore());
                EXPECT_EQ(parts.back(), SoundAfter());
                for (size_t i = 1; i + 1 < parts.size(); ++i) {
                    record.MarcRecordIn(parts[i]);
                    if (record.IsMarcErrorText().empty()) {
                        EXPECT_EQ(parts[i].substr(5, 19), r.substr(5, 19)) << record.LoadWarningText();
                    }
                }
            }
}

// Junk of `size` octets before the record `next`: it begins as a leader
// does, and then holds, with `candidates`, every 24 octets a candidate for a
// record: five digits that count the octets to the end of `next`, a
// letter, and from its 13th octet five digits of a base address that falls
// on `next`'s directory terminator after whole entries (numbers past five
// digits written as their low digits); letters between and after.
std::string JunkBefore(const std::string& next, size_t size, bool candidates) {
    const size_t base = std::stoul(next.substr(12, 5));
    // Letters after the beginning, so that the candidates' directories are whole entries.
    std::string junk = "00500nam a22xxxxx a 4500" + std::string((size + base - 49) % 12, 'x');
    while (candidates && junk.size() + 24 <= size) {
        const size_t toItsEnd = size - junk.size() + next.size();
        junk += Digits5(toItsEnd % 100000) + "axxxxxx" + Digits5((toItsEnd - next.size() + base) % 100000) + "xxxxxxx";
    }
    junk.resize(size, 'x');
    return junk;
}

// A sound record after junk full of candidates that count to its end and
// place their data on its directory: it is delivered whole, however many
// candidates spend the search's budget, and no part of the junk loads. The
// same after junk without a record terminator whose octets, or whose octets
// and the sound record's, are just under, at or just over the largest
// stretch: the sound record is delivered whole and last.
TEST_F(MarcFileTest, ASoundRecordAfterJunkOfCandidatesIsDeliveredWhole) {
    constexpr size_t kLargest = Utf8MarcFileClass::kLargestStretch;
    const std::string& after = SoundAfter();
    std::vector<std::pair<size_t, bool>> cases;
    for (const size_t size : {1800, 1900, 2000, 5000, 20000, 99000}) cases.emplace_back(size, true);
    for (const size_t size : {kLargest - after.size(), kLargest - 1, kLargest, kLargest + 1})
        for (const bool candidates : {false, true}) cases.emplace_back(size, candidates);
    Utf8MarcRecordClass record;
    for (const auto& [size, candidates] : cases) {
        SCOPED_TRACE(std::to_string(size) + (candidates ? " octets of candidates" : " octets of junk"));
        const Records got = ReadFile(SoundBefore() + JunkBefore(after, size, candidates) + after);
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.front(), SoundBefore());
        EXPECT_EQ(got.back(), after);
        size_t loaded = 0;
        for (size_t i = 1; i + 1 < got.size(); ++i) {
            record.MarcRecordIn(got[i]);
            loaded += record.IsMarcErrorText().empty();
        }
        EXPECT_EQ(loaded, 0u);
    }
}

// The fields of a serial's record past a megabyte, of the shape that real
// files hold: three control fields and 69 data fields, then `holdings`
// fields 974 that share the rest of the record's `size` octets.
std::vector<record_test::TaggedField> SerialFields(size_t size, size_t holdings) {
    std::vector<record_test::TaggedField> fields = {
        {"001", "003051567"}, {"005", "20130904050510.0"}, {"008", "750101c19369999miuqr p       0   a0eng  "}};
    static const char* const kTags[] = {"010", "022", "035", "040", "050", "082", "210", "222",
                                        "245", "246", "260", "300", "310", "321", "362", "500",
                                        "515", "550", "650", "651", "710", "780", "785"};
    for (size_t i = 0; i < 69; ++i)
        fields.push_back({kTags[i / 3], "  \x1F" "aField " + std::string(kTags[i / 3]) + ", number " +
                                            std::to_string(i % 3 + 1) + " of its tag"});
    // leader, directory terminator, record terminator; each field's entry and terminator
    size_t used = 26;
    for (const auto& field : fields) used += 13 + field.second.size();
    const size_t each = (size - used) / holdings - 13, more = (size - used) % holdings;
    for (size_t i = 0; i < holdings; ++i) {
        std::string text = "  \x1F" "umdp.39015" + std::to_string(10000000 + i) + "\x1F" "zv." + std::to_string(i + 1) +
                           "\x1F" "s";
        text.resize(each + (i < more ? 1 : 0), 'x');
        fields.push_back({"974", text});
    }
    return fields;
}

std::string SerialPastAMegabyte(size_t size, size_t holdings) {
    return record_test::WrittenPastFiveDigits("00000cas a2200000 a 4500", SerialFields(size, holdings));
}

// A record of 1,096,887 octets and 12,654 fields, 12,582 of them 974: its
// directory alone is 151,848 octets, so that its length, its base address
// and its starts from the first past 99,999 are written 99999, and its data
// divides at its field terminators into one piece per entry. It is
// delivered whole, as written, alone, between sound records and after a
// record that lost its terminator, and loads with all its fields and a
// warning. A record past 4,000,000 octets is delivered whole too.
TEST_F(MarcFileTest, ARecordPastAMegabyteIsReadWhole) {
    const std::vector<record_test::TaggedField> fields = SerialFields(1096887, 12582);
    ASSERT_EQ(fields.size(), 12654u);
    const std::string serial = record_test::WrittenPastFiveDigits("00000cas a2200000 a 4500", fields);
    ASSERT_EQ(serial.size(), 1096887u);
    ASSERT_EQ(serial.substr(0, 24), "99999cas a2299999 a 4500");
    ASSERT_EQ(serial.find('\x1E'), 24 + 151848u);
    const std::string lost = SoundBefore().substr(0, SoundBefore().size() - 1);
    for (const auto& [name, records] : std::vector<std::pair<const char*, Records>>{
             {"alone", {serial}},
             {"between sound records", {SoundBefore(), serial, SoundAfter()}},
             {"after a record that lost its terminator", {lost, serial, SoundAfter()}}}) {
        SCOPED_TRACE(name);
        ExpectRecords(ReadFile(Join(records)), records);
    }
    Utf8MarcRecordClass record;
    record.MarcRecordIn(serial);
    EXPECT_EQ(record.IsMarcErrorText(), "");
    EXPECT_NE(record.LoadWarningText(), "");
    record_test::ExpectFieldsAsOwed(record, fields);

    const std::string huge = SerialPastAMegabyte(4100000, 4000);
    ASSERT_EQ(huge.size(), 4100000u);
    ExpectRecords(ReadFile(Join({SoundBefore(), huge, SoundAfter()})), {SoundBefore(), huge, SoundAfter()});
}

// A record cut short, followed by a record whose length makes up exactly the
// octets that were cut off, reads as one record whose terminator is where its
// length says. The record inside it, whole from its leader to that
// terminator, is delivered on its own; the cut record ends where it begins.
TEST_F(MarcFileTest, ACutRecordNeverSwallowsTheRecordThatMakesUpTheCut) {
    const Records& mic = MicrolifRecords();
    const std::string& cutOne = mic[2];
    const size_t base = std::stoul(cutOne.substr(12, 5));
    const std::vector<std::pair<const char*, size_t>> cuts = {
        {"cut in its data", cutOne.size() - 100},
        {"cut in the middle of its data", (base + cutOne.size()) / 2},
        {"cut after its directory", base + 1},
        {"cut in its directory", 24 + (base - 24) / 2},
        {"cut after its leader", 24},
    };
    for (const auto& [name, keep] : cuts) {
        SCOPED_TRACE(name);
        const std::string cut = cutOne.substr(0, keep);
        const std::string makesUp = RecordOfLength(cutOne.size() - keep, "made-up");
        ASSERT_EQ(makesUp.size(), cutOne.size() - keep);
        const Records got = ReadFile(Join({mic[0], cut, makesUp, mic[3]}));
        EXPECT_EQ(got, (Records{mic[0], cut, makesUp, mic[3]}));
        Utf8MarcRecordClass record;
        record.MarcRecordIn(cut);
        EXPECT_NE(record.IsMarcErrorText(), "");
        record.MarcRecordIn(makesUp);
        EXPECT_EQ(record.IsMarcErrorText(), "");
        EXPECT_EQ(record.LoadWarningText(), "");
    }
}

// A record's head whose directory a part was joined into (its directory
// breaks off inside an entry, and another record's data follow), then a
// line of digits and another record's head, cut short: that head begins a
// piece of its own, whatever follows, and the joined piece ends before it.
TEST_F(MarcFileTest, AHeadAfterAPartJoinedIntoADirectoryBeginsAPieceOfItsOwn) {
    const Records& mic = MicrolifRecords();
    const std::string& joinedInto = mic[1];
    const size_t dataAt = std::stoul(mic[5].substr(12, 5)) - 1;
    for (const size_t entries : {size_t{3}, size_t{8}}) {
        const std::string joined =
            joinedInto.substr(0, 24 + 12 * entries + 5) + mic[5].substr(dataAt, 301) + "141334\n";
        for (const size_t kept : {size_t{24}, size_t{300}}) {
            for (const bool bWholeAfter : {false, true}) {
                SCOPED_TRACE(std::to_string(entries) + " entries, " + std::to_string(kept) + " octets kept" +
                             (bWholeAfter ? ", a whole record after" : ""));
                Records expected = {mic[0], joined, mic[2].substr(0, kept)};
                if (bWholeAfter) expected.push_back(mic[3]);
                EXPECT_EQ(ReadFile(Join(expected)), expected);
            }
        }
    }
}

// Runs of records that lost their terminators, each run ended by a record
// with its terminator: every record of a run is delivered on its own, up to
// the next one's leader, and the run's last one whole.
TEST_F(MarcFileTest, RunsOfRecordsWithoutTerminators) {
    Records run;
    std::string file;
    for (int i = 0; i < 300; ++i) {
        const std::string record = RecordOfLength(80 + i % 40, "r" + std::to_string(i));
        run.push_back(i % 100 == 99 ? record : record.substr(0, record.size() - 1));
        file += run.back();
    }
    ExpectRecords(ReadFile(file), run);
    // Pieces that have a leader's shape, each with its length off.
    Records pieces;
    file.clear();
    for (int i = 0; i < 300; ++i) {
        std::string piece = LengthPlus(RecordOfLength(60, "p" + std::to_string(i)), 7);
        if (i % 100 != 99) piece.pop_back();
        file += piece;
        pieces.push_back(i % 100 == 99 ? RecordOfLength(60, "p" + std::to_string(i)) : piece);
    }
    ExpectRecords(ReadFile(file), pieces);
}

// A run of records of `size` octets that lost their terminators, then a
// sound one: the file and its records (each as read, without its terminator).
std::pair<std::string, Records> RunWithoutTerminators(size_t size) {
    std::string file;
    Records records;
    for (size_t i = 0; file.size() < size; ++i) {
        const std::string r = RecordOfLength(900 + i % 200, "r" + std::to_string(i));
        records.push_back(r.substr(0, r.size() - 1));
        file += records.back();
    }
    records.push_back(RecordOfLength(500, "last"));
    return std::pair{file + records.back(), records};
}

// A run of records that lost their terminators (stripped in transfer) longer
// than the largest stretch the reader divides whole is told to the caller:
// StretchesPastLargest counts it once, however many of its records are read
// by their length fields. A shorter run, each record delivered whole, and a
// sound file count none.
TEST_F(MarcFileTest, AStretchPastTheLargestIsCounted) {
    const auto counted = [&](const std::string& content, Records* pRecords = nullptr) {
        Utf8MarcFileClass reader;
        reader.OpenFile(Write(content), false);
        Records records = ReadAll(reader);
        if (pRecords != nullptr) *pRecords = std::move(records);
        return reader.StretchesPastLargest();
    };
    const auto [longRun, longRecords] = RunWithoutTerminators(Utf8MarcFileClass::kLargestStretch + 1000000);
    EXPECT_EQ(counted(longRun + SoundSmallRecords(10000) + longRun), 2);
    const auto [shortRun, shortRecords] = RunWithoutTerminators(Utf8MarcFileClass::kLargestStretch - 1000000);
    Records records;
    EXPECT_EQ(counted(shortRun, &records), 0);
    ExpectRecords(records, shortRecords);
    EXPECT_EQ(counted(SoundSmallRecords(6000000)), 0);
}

// Every octet of a run past the largest stretch is delivered, and no piece
// holds two records: where a record read by its length field takes the next
// one's first digits, the rest of that one, which the search for the next
// length field would pass over, is a piece up to the record after it. The
// pieces, joined, give the file back (but for the true lengths written over
// the first five octets of those read whole).
TEST_F(MarcFileTest, EveryOctetOfARunPastTheLargestIsDelivered) {
    const std::string file = RunWithoutTerminators(Utf8MarcFileClass::kLargestStretch + 1000000).first;
    Utf8MarcFileClass reader;
    reader.OpenFile(Write(file), false);
    size_t at = 0;
    for (const std::string& piece : ReadAll(reader)) {
        const size_t head = std::min<size_t>(piece.size(), 5);
        ASSERT_EQ(file.compare(at + head, piece.size() - head, piece, head), 0) << "piece at octet " << at;
        EXPECT_LT(piece.size(), 1100U) << "piece at octet " << at;
        at += piece.size();
    }
    EXPECT_EQ(at, file.size());
}

// A record of `length` octets (its length field 99999 past five digits)
// with its terminator right and its base address past its end, holding
// every 12 octets a leader's shape whose length field spells its distance
// to the record's end and whose base address ends whole entries on the
// record's one field terminator, 13 octets before its end.
std::string CandidatesEvery12Octets(size_t length = 99999) {
    char leader[32];
    std::snprintf(leader, sizeof leader, "%05zunam a2299999 a 4500", std::min<size_t>(length, 99999));
    // Letters after the leader, so that the candidates' directories are whole entries.
    std::string s = leader + std::string((length - 61) % 12, 'x');
    char unit[16];
    while (s.size() + 12 <= length - 13) {
        std::snprintf(unit, sizeof unit, "%05zuabcdefg", length - s.size());
        s += unit;
    }
    s.resize(length - 13, 'x');
    return s + "\x1E" + std::string(11, 'x') + "\x1D";
}

// A piece of `length` octets that begins with "0" and holds every 6 octets
// five digits that count the octets to its end and a letter, then its
// record terminator.
std::string CandidatesEvery6Octets(size_t length) {
    std::string s = "0";
    char unit[16];
    while (s.size() + 6 <= length - 1) {
        std::snprintf(unit, sizeof unit, "%05zua", length - s.size());
        s += unit;
    }
    s.resize(length - 1, 'x');
    return s + "\x1D";
}

// A run of records that lost their terminators, ended by one with its
// terminator, of about `size` octets: each record is a leader and a
// directory whose spans cover the rest of the run up to its last field
// terminator, each ending on a field terminator and of at most 9,999 octets,
// so that the spans of every record reach the run's end. Written from the
// run's end: the places of its field terminators are kept as their
// distances from the end.
std::string RunWhoseSpansReachItsEnd(size_t size) {
    std::vector<std::string> records = {RecordOfLength(100, "last")};
    size_t tail = records[0].size();
    std::vector<size_t> fromEnd;  // ascending
    for (size_t at = records[0].size(); at-- > 0;)
        if (records[0][at] == '\x1E') fromEnd.push_back(records[0].size() - at);
    while (tail < size) {
        // Spans from the octet after the directory, each ending on the
        // furthest field terminator it can.
        std::string directory;
        char entry[16];
        for (size_t from = 0; from + 1 < tail;) {
            const size_t nearest = tail - from > 9998 ? tail - from - 9998 : 0;
            const size_t end = tail - *std::lower_bound(fromEnd.begin(), fromEnd.end(), nearest);
            std::snprintf(entry, sizeof entry, "999%04zu%05zu", end + 1 - from, from);
            directory += entry;
            from = end + 1;
        }
        const size_t base = 24 + directory.size() + 1;
        char leader[32];
        std::snprintf(leader, sizeof leader, "%05zunam a22%05zu a 4500", base + 1, base);
        records.push_back(leader + directory + "\x1E");
        fromEnd.push_back(tail + 1);
        tail += base;
    }
    std::string run;
    for (size_t i = records.size(); i-- > 0;) run += records[i];
    return run;
}

// `size` octets (or a little more) of the part repeated, `times` times over.
std::string Repeated(size_t size, const std::string& part, size_t times = 1) {
    const size_t count = (size + part.size() - 1) / part.size() * times;
    std::string s;
    s.reserve(count * part.size());
    for (size_t i = 0; i < count; ++i) s += part;
    return s;
}

// The size of the smaller file of a timed shape: 1.25 MB, whose reading takes
// some milliseconds; the larger holds 10 MB.
constexpr size_t kTimedSize = 1250000;

// Files in which each record of a run that lost its terminators, or each
// leader-shaped candidate inside a record, would search or count the octets
// up to the run's or the record's end again; and files dense in field
// terminators or in candidates, whose work per octet must stay a small
// constant: each read in linear time (ExpectReadInLinearTime), those read
// fastest at 2.5 and 20 MB, the stretches of a megabyte at 3 and 24 MB.
TEST_F(MarcFileTest, DamagedFilesAreReadInLinearTime) {
    // 39-octet records of one empty field; 2,600 in a run nearly fill the
    // stretch a record was once searched for.
    const std::string piece = record_test::Iso2709("00000nam a2200000 a 4500", {{"245", ""}});
    std::string run;
    for (size_t i = 0; i < 2600; ++i) run += i == 2599 ? piece : piece.substr(0, piece.size() - 1);
    std::string ends;
    for (int i = 0; i < 499; ++i) ends += "\x1E\x1F";
    // Records of some 100,000 octets of short fields, a quoted leader in the
    // last but one and a field terminator inside the last one, whose leader
    // lost an octet or gained a digit at leader/05 (their lengths one off):
    // their directories are read whole an octet early or late, and from the
    // octet after their first, and the terminators of their data counted.
    std::vector<record_test::TaggedField> shortFields(6600, record_test::TaggedField{"500", "ab"});
    shortFields[shortFields.size() - 2].second = "00100nam a2200037 a 4500245001000000";
    shortFields.back().second = "a\x1E" "b";
    const std::string shortFieldsRecord = record_test::Iso2709("00000nam a2200000 a 4500", shortFields);
    const std::string shiftedLeaders =
        std::string(shortFieldsRecord).erase(5, 1) + std::string(shortFieldsRecord).insert(5, "0");
    // Each shape, its unit repeated to the timed size.
    const auto repeated = [](const std::string& name, const std::string& unit, size_t size = kTimedSize) {
        return TimedFile{name, [unit, size](size_t times) { return Repeated(size, unit, times); }};
    };
    ExpectReadInLinearTime({
        repeated("runs of 2,600 leader-shaped pieces", run),
        repeated("records of 99,999 octets with a leader-shaped candidate every 12 octets", CandidatesEvery12Octets()),
        repeated("runs whose spans reach the run's end", RunWhoseSpansReachItsEnd(99000)),
        repeated("1,000-octet records with a leader-shaped candidate every 12 octets", CandidatesEvery12Octets(1000)),
        repeated("1,000-octet pieces with a candidate every 6 octets", CandidatesEvery6Octets(1000)),
        repeated("0, 998 field terminators, a record terminator", "0" + std::string(998, '\x1E') + "\x1D",
                 2 * kTimedSize),
        repeated("0, 499 field terminators each before a delimiter, a record terminator", "0" + ends + "\x1D",
                 2 * kTimedSize),
        repeated("49-octet records whose length says 50",
                 "00050nam a2200037 a 4500245000100000" + std::string(12, '\x1E') + "\x1D"),
        repeated("stretches of a megabyte of field terminators", "0" + std::string(999998, '\x1E') + "\x1D", 3000000),
        repeated("records of short fields whose leader lost an octet or gained one", shiftedLeaders),
        repeated("2-octet pieces", "0\x1D"),
        TimedFile{"heads of records past 99,999 octets, 30 octets apart, one terminator at the end",
                  [](size_t times) {
                      return Repeated(kTimedSize, "99999nam a2299999 a 4500xxxxxx", times) + "\x1E\x1D";
                  }},
    });
}

// Segmented files whose damage is dense in what the reader weighs, each read
// in linear time (the reader weighs every octet there that may begin a
// record's first segment, a few octets each; a sound file is read a record
// at a time): after one sound record, a record's first segment by its shape
// every 17 octets that no segment after it agrees with (short segments, and
// 9,999-octet ones whose next header is a new record's); first segments of
// 9,999 octets every 20 octets, each followed where it ends by a last
// segment that agrees with it (the records overlap); and segments of 5
// octets.
TEST_F(MarcFileTest, SegmentedFilesAreReadInLinearTime) {
    const std::string sound = Segmented(MicrolifRecords(), 300);
    const auto after = [&sound](const std::string& name, const std::string& unit) {
        return TimedFile{name, [&sound, unit](size_t times) { return sound + Repeated(kTimedSize, unit, times); }};
    };
    ExpectReadInLinearTime({
        after("a first segment's shape every 17 octets", "1005000050nam a22"),
        after("a 9,999-octet first segment's shape every 17 octets", "1999900050nam a22"),
        after("9,999-octet first segments that agree, every 20 octets", "1999900050nam a22  3"),
        after("empty segments", "20005"),
    });
}

// Small records that lost their terminators, each ended by a line feed or
// with its length field telling what is left, are read by their length
// fields; in the last stretch of the file each one looks for a terminator up
// to the end of the file, which is asked for nothing more once it has ended.
// Each file reads in linear time, at 5 and 40 MB (they are read fast).
TEST_F(MarcFileTest, RecordsWithoutTerminatorsAreReadInLinearTimeToTheEndOfTheFile) {
    constexpr size_t kSize = 4 * kTimedSize;
    ExpectReadInLinearTime({
        {"small records ended by a line feed",
         [](size_t times) {
             std::string lineFeeds = SoundSmallRecords(kSize * times);
             std::replace(lineFeeds.begin(), lineFeeds.end(), '\x1D', '\n');
             return lineFeeds;
         }},
        {"small records without terminators, their lengths told",
         [](size_t times) {
             std::string lengthsTold;
             char id[16];
             for (size_t i = 0; lengthsTold.size() < kSize * times; ++i) {
                 std::snprintf(id, sizeof id, "r%07zu", i);
                 const std::string r = RecordOfLength(94 + i % 30, id);
                 lengthsTold += LengthPlus(r.substr(0, r.size() - 1), 0);
             }
             return lengthsTold;
         }},
    });
}

// The same files of 6 MB: a reading touches no more pages than that of a file of
// sound small records, but for a megabyte (PagesTouched). Before, such a reading
// held the largest stretch at once in search of a terminator, a thousand pages
// more, whose faults alone took longer than reading a sound file.
TEST_F(MarcFileTest, RecordsWithoutTerminatorsHoldNoMoreOfTheFileThanSoundOnes) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps memory its own way";
    constexpr size_t kSize = 6000000;
    std::string lineFeeds = SoundSmallRecords(kSize);
    std::replace(lineFeeds.begin(), lineFeeds.end(), '\x1D', '\n');
    std::string lengthsTold;
    for (const std::string& r : SplitRecords(SoundSmallRecords(kSize)))
        lengthsTold += LengthPlus(r.substr(0, r.size() - 1), 0);
    const std::vector<long> pages = PagesTouched({Write(SoundSmallRecords(kSize), "sound.mrc"),
                                                  Write(lineFeeds, "line-feeds.mrc"), Write(lengthsTold, "told.mrc")});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_LT(pages[1], pages[0] + 256) << "line feeds: " << pages[1] << " pages, sound: " << pages[0];
    EXPECT_LT(pages[2], pages[0] + 256) << "lengths told: " << pages[2] << " pages, sound: " << pages[0];
}

// A file that cannot be positioned, a pipe of 1 MB of records ended by line
// feeds, is read to its end from its first octet: it is not searched ahead,
// the buffer reads on.
TEST_F(MarcFileTest, APipeOfRecordsWithoutTerminatorsIsReadToItsEnd) {
    const Records records = SplitRecords(SoundSmallRecords(1000000));
    std::string file;
    for (const std::string& r : records) file += r.substr(0, r.size() - 1) + "\n";
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (size_t at = 0; at < file.size();) {
            const ssize_t put = write(ends[1], file.data() + at, file.size() - at);
            if (put <= 0) break;
            at += static_cast<size_t>(put);
        }
        close(ends[1]);
    });
    size_t octets = 0;
    std::string sLast;
    {
        Utf8MarcFileClass reader;
        reader.OpenFile("/dev/fd/" + std::to_string(ends[0]));
        std::string sRecord;
        while (reader.ReadNextRecord(sRecord)) {
            octets += sRecord.size();
            sLast = sRecord;
        }
    }
    // What the reader left is taken, so that the writer ends.
    char rest[65536];
    while (read(ends[0], rest, sizeof rest) > 0) {
    }
    writer.join();
    close(ends[0]);
    EXPECT_EQ(sLast, file.substr(file.size() - records.back().size()));
    EXPECT_EQ(octets, file.size());
}

// A file is read once, from its first octet: testdata's record files, 1 MB of
// records ended by line feeds, a segmented file, and records after a run of
// line feeds longer than a block give the same records, and are taken for the
// same layout, read as the file, through a pipe, through standard input and
// through a FIFO; no reading waits for a second writer.
TEST_F(MarcFileTest, AFileReadThroughAPipeAFifoOrStandardInputGivesTheSameRecordsAsTheFile) {
    std::string lineFeeds = SoundSmallRecords(1000000);
    std::replace(lineFeeds.begin(), lineFeeds.end(), '\x1D', '\n');
    std::vector<std::string> paths;
    for (const char* name : {"auth-marc8.mrc", "auth-utf8.mrc", "bib-marc8.mrc", "bib-utf8.mrc", "microlif.mrc"})
        paths.push_back(std::string(EXITDESK_SOURCE_DIR "/testdata/records/") + name);
    paths.push_back(Write(lineFeeds, "line-feeds.mrc"));
    paths.push_back(Write(Segmented(MicrolifRecords(), 300), "segmented.mrc"));
    paths.push_back(Write(std::string(200000, '\n') + Join(MicrolifRecords()), "after-line-feeds.mrc"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        bool bSegmented = false, bWaited = false;
        const Records expected = ReadThrough(Way::File, path, bSegmented, bWaited);
        ASSERT_GT(expected.size(), 1u);
        for (const Way way : {Way::Pipe, Way::StandardInput, Way::Fifo}) {
            SCOPED_TRACE(static_cast<int>(way));
            bool bThisSegmented = !bSegmented;
            bWaited = false;
            ExpectRecords(ReadThrough(way, path, bThisSegmented, bWaited), expected);
            EXPECT_EQ(bThisSegmented, bSegmented);
            EXPECT_FALSE(bWaited) << "a reading waited for a second writer of the FIFO";
        }
    }
}

// The first ten microlif records; with bBlankStatus, each with a blank at
// leader/05, as many catalogue records hold it.
Records TenRecords(bool bBlankStatus) {
    Records ten(MicrolifRecords().begin(), MicrolifRecords().begin() + 10);
    for (std::string& r : ten)
        if (bBlankStatus) r[5] = ' ';
    return ten;
}

// A line before plain records (a count or a title) makes no segmented file:
// the ten records after it are delivered whole, with a letter or a blank at
// their leader/05, and whatever is delivered of the line is refused by the
// load.
TEST_F(MarcFileTest, AHeaderLineBeforeTheRecordsLosesNoRecord) {
    for (const Records& ten : {TenRecords(false), TenRecords(true)})
    for (const std::string& sHeader : Records{"1\n", "12\n", "10\r\n", "Records: 10\n"}) {
        SCOPED_TRACE(testing::PrintToString(sHeader + ten[0].substr(0, 24)));
        bool bSegmented = true;
        Records records = ReadFile(sHeader + Join(ten), &bSegmented);
        EXPECT_FALSE(bSegmented);
        Utf8MarcRecordClass record;
        while (!records.empty() && records.size() > ten.size()) {
            EXPECT_NE(sHeader.find(records.front()), std::string::npos) << records.front();
            record.MarcRecordIn(records.front());
            EXPECT_NE(record.IsMarcErrorText(), "");
            records.erase(records.begin());
        }
        ExpectRecords(records, ten);
    }
}

// A tar header before a file: the file's name, its numbers in octal, the
// header's checksum, "ustar", NULs to 512 octets.
std::string TarHeader(const std::string& sName, size_t size) {
    std::string header(512, '\0');
    const auto put = [&](size_t at, const std::string& text) { header.replace(at, text.size(), text); };
    const auto octal = [](size_t value, int width) {
        char field[24];
        std::snprintf(field, sizeof field, "%0*zo", width, value);
        return std::string(field);
    };
    put(0, sName);
    put(100, octal(0644, 7));
    put(108, octal(1000, 7));
    put(116, octal(1000, 7));
    put(124, octal(size, 11));
    put(136, octal(1700000000, 11));
    put(148, std::string(8, ' '));
    put(156, "0");
    put(257, "ustar");
    put(263, "00");
    put(265, "reader");
    put(297, "reader");
    size_t sum = 0;
    for (const char c : header) sum += static_cast<unsigned char>(c);
    put(148, octal(sum, 6));
    header[154] = '\0';
    return header;
}

// A line before a segmented file (a count, a date, a title, two lines) or a
// tar header: the layout test looks past it to the first segment, and the ten
// records are delivered whole, with nothing before them, with a letter or a
// blank at their leader/05.
TEST_F(MarcFileTest, AHeaderLineBeforeASegmentedFileLosesNoRecord) {
    for (const Records& ten : {TenRecords(false), TenRecords(true)})
    for (const std::string segmented = Segmented(ten, 300); const std::string& sHeader :
         Records{"1\n", "12\n", "10\r\n", "Records: 10\n", "   10 records\n", "00010\n", "2024-01-05\n",
                 "Records: 10\r\nWritten 2024-01-05\r\n", TarHeader("records.mrc", segmented.size())}) {
        SCOPED_TRACE(testing::PrintToString(sHeader.substr(0, 40) + ten[0].substr(0, 24)));
        bool bSegmented = false;
        const Records records = ReadFile(sHeader + segmented, &bSegmented);
        EXPECT_TRUE(bSegmented);
        ExpectRecords(records, ten);
    }
}

// Two stretches of 113,000 leader-shaped pieces of 37 octets, each just under
// the largest stretch: their reading touches no more pages than that of a
// file of sound small records plus the largest stretch, the longest record
// and 2.5 MB for the division's working memory (its lists took 4.5 MB when
// they grew by doubling per start).
TEST_F(MarcFileTest, ALongStretchOfLeaderShapesTakesTheStretchAndLittleMore) {
    if (kSanitized) GTEST_SKIP() << "the sanitizers' allocator keeps memory its own way";
    const std::string piece = "00500nam a2200037 a 4500" "245000100000" "\x1E";
    std::string stretches;
    for (int i = 0; i < 2 * 113000; ++i) stretches += i % 113000 == 112999 ? piece + "\x1D" : piece;
    const std::vector<long> pages =
        PagesTouched({Write(SoundSmallRecords(stretches.size()), "sound.mrc"), Write(stretches, "shapes.mrc")});
    ASSERT_EQ(pages.size(), 2u);
    constexpr long kRoom = (Utf8MarcFileClass::kLargestStretch + 100000 + 2500000) / 4096;
    EXPECT_LT(pages[1], pages[0] + kRoom) << "shapes: " << pages[1] << " pages, sound: " << pages[0];
}

// Records of 990,000 octets, and a file of five records whose fourth is the
// record of 1,096,887 octets whose numbers are written 99999, read in linear
// time: 2 and 16 of the records, once and 8 times the five.
TEST_F(MarcFileTest, RecordsNearAndPastAMegabyteAreReadInLinearTime) {
    const std::string serial = SerialPastAMegabyte(990000, 11300);
    ASSERT_EQ(serial.size(), 990000u);
    const std::string five = Join({SoundBefore(), RecordOfLength(2000, "second"), SoundAfter(),
                                   SerialPastAMegabyte(1096887, 12582), RecordOfLength(1500, "fifth")});
    ExpectReadInLinearTime({
        {"records of 990,000 octets", [&serial](size_t times) { return Repeated(2 * serial.size(), serial, times); }},
        {"five records, the fourth of 1,096,887 octets",
         [&five](size_t times) { return Repeated(five.size(), five, times); }},
    });
}

TEST_F(MarcFileTest, FilesThatDoNotOpen) {
    // The Windows-path mapping places C:\Temp\ in the temporary folder.
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string sOldTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", folder.Path().c_str(), 1);
    Write(MicrolifRecords()[0], "mapped.mrc");
    Write(std::string(28, '0'), "short.mrc");

    struct Case {
        std::string name;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"C:\\Temp\\mapped.mrc", true},
        {folder.File("short.mrc"), false},
        {folder.File("missing.mrc"), false},
        {folder.Path(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Utf8MarcFileClass reader;
        EXPECT_TRUE(reader.EndOfFile());
        reader.MarcFileName(c.name);
        EXPECT_EQ(reader.MarcFileName(), c.name);
        EXPECT_EQ(reader.EndOfFile(), !c.opens);
        EXPECT_EQ(ReadAll(reader).size(), c.opens ? 1u : 0u);
    }
    if (oldTmp) setenv("TMPDIR", sOldTmp.c_str(), 1);
    else unsetenv("TMPDIR");
}

TEST_F(MarcFileTest, OpeningAgainAndClosing) {
    const Records& mic = MicrolifRecords();
    Utf8MarcFileClass reader;
    // An overstated length leaves characters pushed back; a new open forgets them.
    reader.OpenFile(Write(LengthPlus(mic[0], 40) + mic[1], "a.mrc"), false);
    std::string sRecord;
    ASSERT_TRUE(reader.ReadNextRecord(sRecord, false));
    reader.OpenFile(Write(Segmented({mic[2], mic[3]}, 300), "b.mrc"), false);
    EXPECT_TRUE(reader.FileIsSegmented());
    EXPECT_EQ(reader.RecordIndex(), 0);
    ASSERT_TRUE(reader.ReadNextRecord(sRecord, false));
    EXPECT_EQ(sRecord, mic[2]);
    reader.CloseFile();
    EXPECT_TRUE(reader.EndOfFile());
    EXPECT_FALSE(reader.ReadNextRecord(sRecord, false));
    EXPECT_EQ(reader.RecordIndex(), 1);
}

// Verdicts of single records: the first microlif record is plain ASCII ("M");
// octets of the other sets at the end of its last field give the others.
std::string WithVerdict(char verdict) {
    std::string r = MicrolifRecords()[0];
    const size_t last = r.size() - 3;
    switch (verdict) {
        case 'V': r[last] = '\x90'; break;
        case 'X': r[last] = '\xBE'; break;
        case 'O': r[last] = '\xBE', r[last - 1] = '\x1B'; break;
        case 'Y': r[last] = '\xC0'; break;
        case 'U': r[9] = 'a'; break;
        default: break;
    }
    return r;
}

TEST_F(MarcFileTest, CharacterizeCharacterSet) {
    struct Case {
        std::string verdicts;  // one record per letter
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"MM", "M"},   {"MX", "O"},   {"XM", "O"},  {"XX", "V"},  {"XMV", "V"}, {"XO", "O"},  {"MXO", "O"},
        {"XOY", "M"},  {"XOV", "M"},  {"YV", "V"},  {"VY", "V"},  {"VV", "M"},  {"YY", "M"},  {"OO", "M"},
        {"MUX", "U"},  {"UU", "U"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdicts);
        Records records;
        for (char v : c.verdicts) records.push_back(WithVerdict(v));
        for (const bool bSegmented : {false, true}) {
            Utf8MarcFileClass reader;
            reader.OpenFile(Write(bSegmented ? Segmented(records, 300) : Join(records, "\r\n")), false);
            std::string sRecord;
            ASSERT_TRUE(reader.ReadNextRecord(sRecord, false));
            EXPECT_EQ(reader.CharacterizeCharacterSet(), c.expected);
            // The caller's place is kept: the next record follows the first.
            EXPECT_EQ(reader.RecordIndex(), 1);
            ASSERT_TRUE(reader.ReadNextRecord(sRecord, false));
            EXPECT_EQ(sRecord, records[1]);
        }
    }

    Utf8MarcFileClass reader;
    EXPECT_EQ(reader.CharacterizeCharacterSet(), "M");  // no file
    reader.OpenFile(Write(std::string(40, '\n')), false);
    EXPECT_EQ(reader.CharacterizeCharacterSet(), "M");  // no records
}

}  // namespace
