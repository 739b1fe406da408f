// A segmented file is read as surely as a plain one: sound records in
// segments of 99, 300 and 1,000 octets, with a letter or a blank at
// leader/05, each file damaged at one segment in every way a segment is
// damaged (its type changed, its length one more or less, written twice,
// dropped, cut short): every record the damage does not touch is delivered
// whole, and no record that is not in the file is delivered. A record whose
// segments are whole is delivered whole whatever foreign octets follow it.
// Parts of a segmented file split at every size give every record whose
// segments lie whole in them. And the damaged files of
// testdata/file_reader_cases/ give what their README says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "marc/record/iso2709_test_support.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"

namespace {

using Records = std::vector<std::string>;

const std::string kSource = EXITDESK_SOURCE_DIR;

// A file's records as the reader delivers them.
Records Delivered(const std::string& path, bool* pSegmented = nullptr) {
    Utf8MarcFileClass reader;
    reader.OpenFile(path);
    if (pSegmented) *pSegmented = reader.FileIsSegmented();
    Records records;
    for (std::string sRecord; reader.ReadNextRecord(sRecord);) records.push_back(sRecord);
    return records;
}

// One segment: its type, and its data.
struct Segment {
    char Type;
    std::string Data;
    size_t Record;  // the record it carries
};

// Records in segments of `length` octets (header included): type 0 for a
// record in one segment, else 1, 2 ... 3.
std::vector<Segment> Segments(const Records& records, size_t length) {
    const size_t piece = length - 5;
    std::vector<Segment> segments;
    for (size_t r = 0; r < records.size(); ++r) {
        const std::string& data = records[r];
        if (data.size() <= piece) {
            segments.push_back({'0', data, r});
            continue;
        }
        for (size_t at = 0; at < data.size(); at += piece)
            segments.push_back({at == 0 ? '1' : at + piece >= data.size() ? '3' : '2', data.substr(at, piece), r});
    }
    return segments;
}

std::string Header(char type, size_t length) {
    char header[8];
    std::snprintf(header, sizeof header, "%c%04zu", type, length);
    return header;
}

std::string Written(const Segment& segment) { return Header(segment.Type, segment.Data.size() + 5) + segment.Data; }

// Whether the records owed come out whole, in their order, among what was
// delivered, and every delivered piece that is a sound record is one of the
// file's: the first record missed or made up, "" where none.
std::string Checked(const Records& delivered, const Records& owed, const Records& inFile) {
    size_t next = 0;
    for (const std::string& piece : delivered) {
        if (next < owed.size() && piece == owed[next]) ++next;
        if (iso2709::IsCoveredRecord(piece) && std::find(inFile.begin(), inFile.end(), piece) == inFile.end())
            return "made up: " + testsupport::Hex(piece.substr(0, 40));
    }
    return next == owed.size() ? "" : "missed: " + owed[next].substr(0, 40);
}

// Ten records of the samples, their leader/05 as they have it or blank.
Records TenRecords(bool bBlankStatus) {
    Records records = testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/bib-utf8.mrc"));
    records.resize(10);
    if (bBlankStatus)
        for (std::string& record : records) record[5] = ' ';
    return records;
}

TEST(ASegmentedFileIsReadAsSurelyAsAPlainOne, OneDamagedSegmentCostsAtMostTheRecordItTouches) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("damaged.mrc");
    std::vector<std::string> failures;
    size_t files = 0;
    for (const bool bBlankStatus : {false, true}) {
        const Records records = TenRecords(bBlankStatus);
        for (const size_t length : {size_t{99}, size_t{300}, size_t{1000}}) {
            const std::vector<Segment> segments = Segments(records, length);
            // The file with segment k written otherwise (or not at all).
            const auto damaged = [&](size_t k, const std::string& sInstead) {
                std::string file;
                for (size_t i = 0; i < segments.size(); ++i) file += i == k ? sInstead : Written(segments[i]);
                return file;
            };
            for (size_t k = 0; k < segments.size(); ++k) {
                const Segment& segment = segments[k];
                const std::string sWritten = Written(segment);
                const size_t total = segment.Data.size() + 5;
                struct Damage {
                    std::string name;
                    std::string instead;
                };
                std::vector<Damage> damages;
                for (const char type : {'0', '1', '2', '3'})
                    if (type != segment.Type)
                        damages.push_back({std::string("typed ") + type, Header(type, total) + segment.Data});
                damages.push_back({"length + 1", Header(segment.Type, total + 1) + segment.Data});
                damages.push_back({"length - 1", Header(segment.Type, total - 1) + segment.Data});
                damages.push_back({"written twice", sWritten + sWritten});
                damages.push_back({"dropped", ""});
                damages.push_back({"cut short", sWritten.substr(0, 5 + segment.Data.size() / 2)});
                Records owed = records;
                owed.erase(owed.begin() + static_cast<ptrdiff_t>(segment.Record));
                for (const Damage& damage : damages) {
                    testsupport::WriteFile(path, damaged(k, damage.instead));
                    ++files;
                    const std::string verdict = Checked(Delivered(path), owed, records);
                    if (!verdict.empty())
                        failures.push_back(std::to_string(length) + "-octet segments, status " +
                                           (bBlankStatus ? "blank" : "letter") + ", segment " + std::to_string(k) +
                                           " " + damage.name + ": " + verdict);
                }
            }
        }
    }
    EXPECT_GT(files, 1500u);
    EXPECT_TRUE(failures.empty()) << failures.size() << " files, the first: " << testing::PrintToString(failures);
}

// Records in segments of 99, 300 and 1,000 octets, with a letter or a blank
// at leader/05, with foreign octets after every record, or between two
// records only: a date line, a Ctrl-Z, a byte-order mark, blanks, NULs, the
// first 1 to 4 octets of the next record's header, a damaged header (its
// type no digit) and "#". Every record comes out whole, in its order, and
// nothing else is delivered.
TEST(ARecordWholeInItsSegmentsPromise, ForeignOctetsAfterEachRecordOrBetweenTwoLoseNone) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("foreign.mrc");
    std::vector<std::string> failures;
    for (const bool bBlankStatus : {false, true}) {
        const Records records = TenRecords(bBlankStatus);
        for (const size_t length : {size_t{99}, size_t{300}, size_t{1000}}) {
            const std::vector<Segment> segments = Segments(records, length);
            // The next record's header, for the kinds that take its octets.
            const auto nextHeader = [&](size_t k) { return Written(segments[k]).substr(0, 5); };
            for (size_t kind = 0; kind < 10; ++kind) {
                for (const bool bEveryRecord : {true, false}) {
                    std::string file;
                    std::string sKind;
                    for (size_t k = 0; k < segments.size(); ++k) {
                        file += Written(segments[k]);
                        const bool bEnd = segments[k].Type == '0' || segments[k].Type == '3';
                        const bool bHere = bEveryRecord ? bEnd : bEnd && segments[k].Record == 4;
                        if (!bHere) continue;
                        const std::string header = k + 1 < segments.size() ? nextHeader(k + 1) : "10305";
                        const std::string foreign[] = {
                            "2024-01-05\n", "\x1A", "\xEF\xBB\xBF", "   ", std::string(3, '\0'), header.substr(0, 1),
                            header.substr(0, 2), header.substr(0, 4), "x" + header.substr(1) + "abc", "#"};
                        file += foreign[kind];
                        sKind = testsupport::Hex(foreign[kind]);
                    }
                    testsupport::WriteFile(path, file);
                    const Records delivered = Delivered(path);
                    if (delivered != records)
                        failures.push_back(std::to_string(length) + "-octet segments, status " +
                                           (bBlankStatus ? "blank" : "letter") + ", " + sKind +
                                           (bEveryRecord ? " after every record" : " after record 5") + ": " +
                                           std::to_string(delivered.size()) + " pieces, " +
                                           Checked(delivered, records, records));
                }
            }
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " files, the first: " << testing::PrintToString(failures);
}

// A file of records in 990-octet segments split at sizes from 1 KiB to 256
// KiB: each part, read alone, gives every record whose segments lie whole
// in it (a part that begins inside a segment reads as segmented, as a part
// of a plain file reads as plain).
TEST(ASegmentedFileIsReadAsSurelyAsAPlainOne, APartOfTheFileGivesEveryRecordWhoseSegmentsItHolds) {
    testsupport::TempSettingsFolder folder;
    Records records;
    for (const char* name : {"bib-utf8.mrc", "bib-marc8.mrc", "auth-utf8.mrc", "microlif.mrc"})
        for (const std::string& record : testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/" + name)))
            records.push_back(record);
    // Each record twice, with a letter and a blank at leader/05.
    const size_t count = records.size();
    for (size_t r = 0; r < count; ++r) {
        records.push_back(records[r]);
        records.back()[5] = ' ';
    }
    std::string file;
    std::vector<std::pair<size_t, size_t>> spans;  // of each record's segments in the file
    for (const Segment& segment : Segments(records, 995)) {
        if (segment.Type <= '1') spans.emplace_back(file.size(), 0);
        file += Written(segment);
        spans.back().second = file.size();
    }
    ASSERT_GT(file.size(), size_t{300000});
    const std::string path = folder.File("part.mrc");
    std::vector<std::string> failures;
    for (size_t size = 1024; size <= 262144; size = size * 3 / 2) {
        for (size_t at = 0; at < file.size(); at += size) {
            const size_t end = std::min(file.size(), at + size);
            Records owed;
            for (size_t r = 0; r < records.size(); ++r)
                if (spans[r].first >= at && spans[r].second <= end) owed.push_back(records[r]);
            testsupport::WriteFile(path, file.substr(at, end - at));
            const std::string verdict = Checked(Delivered(path), owed, records);
            if (!verdict.empty())
                failures.push_back("parts of " + std::to_string(size) + ", the one at " + std::to_string(at) + ": " +
                                   verdict);
        }
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " parts, the first: " << testing::PrintToString(failures);
}

// The damaged files of testdata/file_reader_cases/ (README there).
TEST(ASegmentedFileIsReadAsSurelyAsAPlainOne, EveryCaseGivesWhatItsReadmeSays) {
    const std::string folder = kSource + "/testdata/file_reader_cases/";
    const auto whole = [](const Records& pieces) {
        Records records;
        for (const std::string& piece : pieces)
            if (iso2709::IsCoveredRecord(piece)) records.push_back(piece);
        return records;
    };
    const struct {
        const char* file;
        bool segmented;
        size_t whole;  // the sound records it gives
    } cases[] = {
        {"d1_segmented_blank05_filler_segment.mrc", true, 10},
        {"d2a_first_segment_typed_0.mrc", true, 9},
        {"d2b_blank05_segment_2_twice.mrc", true, 9},
        {"d3_last_segment_length_plus_1.mrc", true, 9},
        {"r5_segmented_file_split_b_65536_part2.mrc", true, 14},
        {"r3_testdata_record_cut_at_127_then_S2.mrc", false, 1},
        {"r3b_S1_cut127_S2.mrc", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool bSegmented = !c.segmented;
        const Records pieces = Delivered(folder + c.file, &bSegmented);
        EXPECT_EQ(bSegmented, c.segmented);
        const Records records = whole(pieces);
        EXPECT_GE(records.size(), c.whole);
        // Nothing is read from inside a record's data: every piece begins
        // with a record's length digits.
        for (const std::string& piece : pieces)
            EXPECT_TRUE(piece.size() >= 5 && piece.find_first_not_of("0123456789") >= 5) << piece.substr(0, 40);
    }
    // Record 3 of d3, of 3,451 octets, whole after the damaged one before it.
    const Records d3 = whole(Delivered(folder + "d3_last_segment_length_plus_1.mrc"));
    EXPECT_TRUE(std::any_of(d3.begin(), d3.end(), [](const std::string& r) { return r.size() == 3451; }));
    // The sound records around a cut one, whole.
    EXPECT_EQ(Delivered(folder + "r3_testdata_record_cut_at_127_then_S2.mrc").back().size(), 118u);
    const Records r3b = whole(Delivered(folder + "r3b_S1_cut127_S2.mrc"));
    ASSERT_EQ(r3b.size(), 2u);
    EXPECT_EQ(r3b[0].size(), 121u);
    EXPECT_EQ(r3b[1].size(), 118u);
    // A record that lost its first octets after one cut in its directory
    // loads only under its own leader codes: never under the directory
    // digits before it.
    for (const char* file : {"d4_cut_then_leader_lost_60_5.mrc", "d4_cut_then_leader_lost_60_8.mrc",
                             "d4_cut_then_leader_lost_60_9.mrc", "d4_cut_then_leader_lost_100_8.mrc"}) {
        SCOPED_TRACE(file);
        const Records pieces = Delivered(folder + file);
        EXPECT_EQ(whole(pieces).size() >= 2, true);
        for (const std::string& piece : pieces) {
            Utf8MarcRecordClass record;
            record.MarcRecordIn(piece);
            if (record.MarcRecordIn().empty()) continue;
            const std::string codes = record.Leader().substr(5, 7);
            EXPECT_TRUE(codes != "021 a22" && codes != "0021a22" && codes != "100 a22") << codes;
            EXPECT_TRUE(codes[0] == ' ' || iso2709::IsMarc21LeaderCode(0, codes[0])) << codes;
        }
    }
}

// The cases of records complete by their segments (testdata/file_reader_cases/
// README, second table): each gives its sound records whole, in order, and no
// piece that holds a segment's header, nor a header alone.
TEST(ASegmentedFileIsReadAsSurelyAsAPlainOne, WholeRecordsWhateverFollowsThem) {
    const std::string folder = kSource + "/testdata/file_reader_cases/";
    const struct {
        const char* file;
        bool segmented;
        std::vector<size_t> whole;  // the sizes of the sound records, in order
        size_t others;              // pieces besides them that may come out
    } cases[] = {
        {"p1_three_segments_filler_blank_then_type0.mrc", true, {116, 67}, 0},
        {"p2_p1_then_a_segment_whose_length_is_no_number.mrc", true, {116, 67}, 1},
        {"t1_two_records_seg300_then_ctrlz.mrc", true, {2927, 2472}, 0},
        {"t2_seg300_hash_between_records.mrc", true, {2927, 2472, 5375}, 0},
        {"t6_seg300_date_line_between_records.mrc", true, {2927, 2472, 5375}, 0},
        {"t7_seg300_text_line_after_last_record.mrc", true, {2927, 2472, 5375}, 0},
        {"h1_seg990_head_c_3449.mrc", true, {1487, 942, 994}, 0},
        {"t8_seg9994_type0_records_hash_after_each.mrc", true, {2927, 2472, 5375}, 0},
        {"b1_blank_codes_record_in_segmented_300.mrc", true, {2927, 3689, 2472}, 0},
        {"s1_seg990_part_12584_1046.mrc", true, {1013}, 0},
        {"r1_plain_cut_at_98_then_records.mrc", false, {812, 723, 937}, 1},
        // (The record whose segment header is damaged stands whole after
        // it, and comes out as a plain record would.)
        {"x2_whole_segment_typed_x_file_read_plain.mrc", true,
         {1487, 942, 994, 1305, 1090, 1325, 1013, 716, 1007, 1341}, 0},
        // (The first record's head, without its header, is delivered as far
        // as its first segment goes.)
        {"h3_seg990_first_header_lost.mrc", true, {942, 994, 1305, 1090, 1325, 5375, 1013, 544, 716}, 1},
    };
    // The sound records of testdata, and each with blanks at leader/05-11.
    std::set<std::string> sound;
    for (const char* name : {"bib-utf8.mrc", "microlif.mrc"})
        for (std::string record : testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/" + name))) {
            sound.insert(record);
            record.replace(5, 7, 7, ' ');
            sound.insert(record);
        }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        bool bSegmented = !c.segmented;
        const std::string file = testsupport::ReadFile(folder + c.file);
        const Records pieces = Delivered(folder + c.file, &bSegmented);
        EXPECT_EQ(bSegmented, c.segmented);
        // The places of the file's segment headers, walked segment by
        // segment, over what is no header.
        // A header counts where its segment ends at the file's end or, past
        // a few foreign octets, at another header.
        const auto lengthAt = [&](size_t at) -> size_t {
            if (at + 5 > file.size() || file[at] < '0' || file[at] > '3' ||
                file.find_first_not_of("0123456789", at + 1) < at + 5)
                return 0;
            const size_t length = std::stoul(file.substr(at + 1, 4));
            return length >= 5 && at + length <= file.size() ? length : 0;
        };
        std::vector<size_t> headers;
        for (size_t at = 0; at < file.size();) {
            const size_t length = lengthAt(at);
            bool bHeader = length != 0 && at + length + 16 >= file.size();
            for (size_t next = at + length; length != 0 && !bHeader && next < at + length + 16; ++next)
                bHeader = lengthAt(next) != 0;
            if (!bHeader) {
                ++at;
                continue;
            }
            headers.push_back(at);
            at += length;
        }
        // The data of the file's segments, joined.
        std::string joined;
        for (size_t h = 0; h < headers.size(); ++h)
            joined += file.substr(headers[h] + 5, std::stoul(file.substr(headers[h] + 1, 4)) - 5);
        std::vector<size_t> whole;
        for (const std::string& piece : pieces) {
            if (iso2709::IsCoveredRecord(piece)) {
                whole.push_back(piece.size());
                // A record of the file, octet for octet: of testdata, or one
                // of the two written for p1 and p2.
                EXPECT_TRUE(sound.count(piece) != 0 || joined.find(piece) != std::string::npos) << piece.substr(0, 24);
            }
            // No piece is a header alone; one read as it stands (not joined
            // from segments) spans no header of the file.
            EXPECT_NE(piece.size(), 5u) << piece;
            const size_t inFile = piece.empty() ? std::string::npos : file.find(piece);
            if (c.segmented && inFile != std::string::npos) {
                for (const size_t header : headers)
                    EXPECT_FALSE(header > inFile && header < inFile + piece.size()) << piece.substr(0, 24);
            }
        }
        EXPECT_EQ(whole, c.whole);
        EXPECT_LE(pieces.size(), c.whole.size() + c.others);
    }
    // The record with blank codes loads with its warning, as from a plain
    // file.
    const Records b1 = Delivered(folder + "b1_blank_codes_record_in_segmented_300.mrc");
    ASSERT_EQ(b1.size(), 3u);
    Utf8MarcRecordClass record;
    record.MarcRecordIn(b1[1]);
    EXPECT_FALSE(record.MarcRecordIn().empty());
    EXPECT_NE(record.LoadWarningText().find("Leader holds codes no MARC 21 leader holds at 05-11"), std::string::npos);
}

}  // namespace

// A whole record in one segment (type 0) between records in segments, each
// record followed by a line longer than 16 octets (a date and time): every
// record comes out whole, none dropped.
TEST(ARecordWholeInItsSegmentsPromise, AWholeRecordSegmentFollowedByALongLineIsDelivered) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("long-line.mrc");
    for (const bool bBlankStatus : {false, true}) {
        const Records records = TenRecords(bBlankStatus);
        for (const std::string line : {"2024-01-05 12:00\n", "2024-01-05T12:00:00Z\n"}) {
            SCOPED_TRACE(testsupport::Hex(line) + (bBlankStatus ? ", status blank" : ", status letter"));
            std::string file;
            for (const Segment& segment : Segments(records, 1000)) {
                file += Written(segment);
                if (segment.Type == '0' || segment.Type == '3') file += line;
            }
            testsupport::WriteFile(path, file);
            const Records delivered = Delivered(path);
            EXPECT_EQ(Checked(delivered, records, records), "");
        }
    }
}

// Records with blanks at leader/05-11, each in one segment (type 0), one of
// them damaged at leader/05: the sound records around it are delivered.
TEST(ARecordWholeInItsSegmentsPromise, ABlankCodesRecordBeforeADamagedOneIsDelivered) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("codeless.mrc");
    Records records = TenRecords(false);
    for (std::string& record : records) record.replace(5, 7, 7, ' ');
    for (size_t damaged = 1; damaged + 1 < records.size(); damaged += 3) {
        SCOPED_TRACE("record " + std::to_string(damaged) + " damaged");
        Records inFile = records;
        inFile[damaged][5] = '\x1E';
        std::string file;
        for (const Segment& segment : Segments(inFile, 9994)) file += Written(segment);
        testsupport::WriteFile(path, file);
        Records owed = records;
        owed.erase(owed.begin() + static_cast<std::ptrdiff_t>(damaged));
        EXPECT_EQ(Checked(Delivered(path), owed, inFile), "");
    }
}

// A segmented file cut inside its first record's second segment: what is
// delivered holds no segment header (the record as far as its segments go).
TEST(ARecordWholeInItsSegmentsPromise, AFileCutInItsFirstRecordsSecondSegmentGivesNoHeaderInAPiece) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("cut.mrc");
    const Records records = TenRecords(false);
    std::string whole;
    for (const Segment& segment : Segments(Records{records[1]}, 300)) whole += Written(segment);
    for (const size_t cut : {size_t{306}, size_t{320}, size_t{500}}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        testsupport::WriteFile(path, whole.substr(0, cut));
        for (const std::string& piece : Delivered(path)) {
            EXPECT_EQ(piece.find(whole.substr(0, 5)), std::string::npos);
            EXPECT_EQ(piece.find(whole.substr(300, 5)), std::string::npos);
        }
    }
}

namespace {

// A file written from parts, with the place of each segment header in it.
struct Built {
    std::string File;
    std::vector<size_t> Headers;
    void Add(const std::string& part, bool bHeader) {
        if (bHeader) Headers.push_back(File.size());
        File += part;
    }
    void AddSegments(const std::vector<Segment>& segments) {
        for (const Segment& segment : segments) Add(Written(segment), true);
    }
};

// Whether a piece read as it stands from the file spans one of its segment
// headers: the first such piece, "" where none.
std::string HeaderInside(const Records& pieces, const Built& built) {
    for (const std::string& piece : pieces) {
        const size_t at = piece.empty() ? std::string::npos : built.File.find(piece);
        if (at == std::string::npos) continue;
        for (const size_t header : built.Headers)
            if (header > at && header < at + piece.size()) return testsupport::Hex(piece.substr(0, 24));
    }
    return "";
}

}  // namespace

// Files joined from plain and segmented ones, parts joined where a segment
// was cut by the end of a part, parts made of segments that continue a
// record, and foreign octets between a record's segments: every record
// that lies whole comes out whole, in its order, and no piece holds a
// segment header inside.
TEST(ARecordWholeInItsSegmentsPromise, JoinedAndCutFilesGiveEveryWholeRecordAndNoHeaderInAPiece) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("joined.mrc");
    const Records codeless = [] {
        Records records = TenRecords(false);
        for (std::string& record : records) record.replace(5, 7, 7, ' ');
        return records;
    }();
    const Records letters = TenRecords(false);
    Records inFile = letters;
    inFile.insert(inFile.end(), codeless.begin(), codeless.end());
    struct Case {
        std::string name;
        Built built;
        Records owed;
    };
    std::vector<Case> cases;
    for (const Records* records : {&codeless, &letters}) {
        const std::string kind = records == &codeless ? "blank codes" : "letters";
        const Records& r = *records;
        // Plain records, then segmented ones, and the other way round.
        Case plainFirst{"plain then segmented, " + kind, {}, {r[3], r[4], r[0], r[1]}};
        plainFirst.built.Add(r[3] + r[4], false);
        plainFirst.built.AddSegments(Segments({r[0], r[1]}, 99));
        Case segmentedFirst{"segmented then plain, " + kind, {}, {r[0], r[1], r[3], r[4]}};
        segmentedFirst.built.AddSegments(Segments({r[0], r[1]}, 99));
        segmentedFirst.built.Add(r[3] + r[4], false);
        // A whole-record segment cut by the end of a part, the next part's
        // whole records after it, up to the end of the file.
        Case cutType0{"type-0 segment cut, then whole records, " + kind, {}, {r[1], r[2], r[0]}};
        const std::string first = Written(Segments({r[6]}, 9994)[0]);
        cutType0.built.Add(first.substr(0, first.size() / 3), true);
        cutType0.built.AddSegments(Segments({r[1], r[2], r[0]}, 9994));
        // A record's first segment cut by the end of a part, then another
        // record's middle and last segments, then whole records.
        Case cutFirst{"first segment cut, then another record's middle segments, " + kind, {}, {r[1], r[2]}};
        const std::vector<Segment> cut = Segments({r[3]}, 1000);
        const std::vector<Segment> other = Segments({r[6]}, 1000);
        cutFirst.built.Add(Written(cut[0]).substr(0, 600), true);
        cutFirst.built.AddSegments(std::vector<Segment>(other.begin() + 1, other.end()));
        cutFirst.built.AddSegments(Segments({r[1], r[2]}, 1000));
        // A part of a record's middle segments alone, and one that ends in a
        // record's first segment cut short.
        Case middles{"middle segments alone, " + kind, {}, {}};
        middles.built.Add(Written(other[1]).substr(40), false);
        middles.built.AddSegments(std::vector<Segment>(other.begin() + 2, other.end() - 1));
        Case middlesThenCut = middles;
        middlesThenCut.name = "middle segments, then a first segment cut short, " + kind;
        middlesThenCut.built.Add(Written(cut[0]).substr(0, 300), true);
        // Foreign octets between two segments of one record.
        Case between{"foreign octets between a record's segments, " + kind, {}, {r[0], r[1], r[2]}};
        const std::vector<Segment> split = Segments({r[0]}, 300);
        for (size_t k = 0; k < split.size(); ++k)
            between.built.Add(Written(split[k]) + (k == 0 ? "#" : k == 2 ? "2024-01-05\n" : ""), true);
        between.built.AddSegments(Segments({r[1], r[2]}, 300));
        for (Case* c : {&plainFirst, &segmentedFirst, &cutType0, &cutFirst, &middles, &middlesThenCut, &between})
            cases.push_back(*c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(path, c.built.File);
        const Records delivered = Delivered(path);
        EXPECT_EQ(Checked(delivered, c.owed, inFile), "");
        EXPECT_EQ(HeaderInside(delivered, c.built), "");
    }
}

namespace {

// A file and the records it owes, in their order.
struct FileCase {
    std::string name;
    std::string file;
    Records owed;
};

// Each file gives the records it owes whole and in their order, and no sound
// record but those and `others`.
void ExpectOwed(const std::string& path, const std::vector<FileCase>& cases, const Records& others) {
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(path, c.file);
        Records inFile = c.owed;
        inFile.insert(inFile.end(), others.begin(), others.end());
        EXPECT_EQ(Checked(Delivered(path), c.owed, inFile), "");
    }
}

}  // namespace

// Plain records after a place that reads as a record's first segment (a
// record cut after its length field whose five digits read as a header of
// the record after it, or a segmented part joined between plain ones): the
// plain records after it come out as in a plain file, a record whose length
// is one off with its true length, a cut one as far as it goes, and a record
// cut where its length counts to the next record's terminator apart from it.
TEST(ARecordWholeInItsSegmentsPromise, PlainRecordsAfterAPlaceReadAsASegmentAreReadAsPlain) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("plain-after-segment.mrc");
    const Records plain = testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/microlif.mrc"));
    const Records bib = TenRecords(false);
    // The record that makes up the octets of plain[0] cut after `keep` octets.
    const auto makingUp = [&](size_t keep) {
        const size_t least = record_test::Iso2709(plain[0].substr(0, 24), {{"001", "made up"}, {"500", "  \x1F" "a"}}).size();
        return record_test::Iso2709(plain[0].substr(0, 24),
                                    {{"001", "made up"}, {"500", "  \x1F" "a" + std::string(plain[0].size() - keep - least, 'x')}});
    };
    const std::string lengthPlusOne = "00" + std::to_string(plain[1].size() + 1) + plain[1].substr(5);
    const std::string cut = plain[2].substr(0, 150);
    std::string joined;
    for (const Segment& segment : Segments(Records{bib[0], bib[1]}, 1000)) joined += Written(segment);
    const std::vector<FileCase> cases = {
        {"cut after its length, made up, then a length one more", plain[3] + plain[0].substr(0, 5) + makingUp(5) +
             lengthPlusOne + plain[4], {plain[3], makingUp(5), plain[1], plain[4]}},
        {"cut after its length, made up, then a cut record", plain[3] + plain[0].substr(0, 5) + makingUp(5) + cut +
             plain[4], {plain[3], makingUp(5), cut, plain[4]}},
        {"a segmented part joined, then a length one more and a cut record",
         plain[3] + joined + lengthPlusOne + cut + plain[4], {plain[3], bib[0], bib[1], plain[1], cut, plain[4]}},
        {"a segmented part joined, then a record cut where its length ends on the next one's terminator",
         plain[3] + joined + plain[0].substr(0, 300) + makingUp(300) + plain[4],
         {plain[3], bib[0], bib[1], plain[0].substr(0, 300), makingUp(300), plain[4]}},
    };
    ExpectOwed(path, cases, plain);
}

// A record whose own length field is damaged (blanks for its first digits,
// one more than its octets) among sound records in segments: it is neither
// dropped nor cut (a piece holds all its octets after the length field, as
// the plain twin's does), and the records around it come out whole.
TEST(ARecordWholeInItsSegmentsPromise, ARecordWhoseLengthFieldIsOffIsNeitherDroppedNorCut) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("length-off.mrc");
    const Records records = TenRecords(false);
    const std::string rest = records[1].substr(5);
    for (const std::string& length : {std::string("  ") + records[1].substr(2, 3), std::string("00943")}) {
        const Records written = {records[0], length + rest, records[2], records[3]};
        for (const size_t width : {size_t{300}, size_t{1000}}) {
            SCOPED_TRACE("length field \"" + length + "\", segments of " + std::to_string(width));
            std::string file;
            for (const Segment& segment : Segments(written, width)) file += Written(segment);
            testsupport::WriteFile(path, file);
            const Records delivered = Delivered(path);
            EXPECT_EQ(Checked(delivered, {records[0], records[2], records[3]}, written), "");
            EXPECT_TRUE(std::any_of(delivered.begin(), delivered.end(), [&](const std::string& piece) {
                return piece.size() == records[1].size() && piece.compare(5, std::string::npos, rest) == 0;
            }));
        }
    }
}

// Plain files whose pieces the plain reading gives: a record cut short whose
// last digits, with the next record's length, read as the first segment of a
// record longer than what is left of the file; a number before a plain
// record and a whole record in one segment after it; a number that reads as
// a first segment's header before a plain record longer than that segment.
// Every record comes out whole, and a cut one as far as it goes.
TEST(ARecordWholeInItsSegmentsPromise, PlainPiecesBesideSegmentLookingDigitsComeOutAsInAPlainFile) {
    testsupport::TempSettingsFolder folder;
    const std::string path = folder.File("plain-beside-digits.mrc");
    const Records plain = testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/microlif.mrc"));
    const Records bib = testsupport::SplitRecords(testsupport::ReadFile(kSource + "/testdata/records/bib-utf8.mrc"));
    const std::string longest = bib[6];  // longer than the 2,345 octets "12345" says
    const auto wholeSegment = [](const std::string& record) { return Header('0', record.size() + 5) + record; };
    const std::vector<FileCase> cases = {
        {"cut at 361 (\"06101\" + the next length)", plain[0].substr(0, 361) + plain[1] + plain[2],
         {plain[0].substr(0, 361), plain[1], plain[2]}},
        {"cut at 46 (\"17000\" + the next length)", plain[0].substr(0, 46) + plain[1],
         {plain[0].substr(0, 46), plain[1]}},
        {"a number, a record, one whole segment, a date line, a record",
         "12927488" + plain[0] + wholeSegment(plain[1]) + "2024-01-05\n" + plain[2], {plain[0], plain[1], plain[2]}},
        {"a record, one whole segment, \"12345\", a long record", plain[0] + wholeSegment(plain[1]) + "12345" + longest,
         {plain[0], plain[1], longest}},
    };
    ExpectOwed(path, cases, plain);
}
