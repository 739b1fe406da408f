// The shared test of how a record's fields are read, and the index of field
// terminators the file reader builds over a stretch of a file.
#include "marc/record/record_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using iso2709::FieldReading;

TEST(FieldTerminatorIndex, CountsAndFindsAsASearchDoes) {
    std::mt19937 random(1);
    for (const size_t size : {0, 1, 63, 64, 65, 130, 200}) {
        std::string text(size, 'a');
        for (char& c : text) c = random() % 4 == 0 ? '\x1E' : 'a';
        iso2709::FieldTerminatorIndex index;
        index.Index(text);
        for (size_t from = 0; from <= size; ++from)
            for (size_t to = from; to <= size; ++to) {
                const std::string_view part = std::string_view(text).substr(from, to - from);
                ASSERT_EQ(index.CountIn(from, to), static_cast<size_t>(std::count(part.begin(), part.end(), '\x1E')))
                    << size << " " << from << " " << to;
                const size_t found = part.find('\x1E');
                ASSERT_EQ(index.NextIn(from, to), found == std::string_view::npos ? iso2709::npos : from + found)
                    << size << " " << from << " " << to;
            }
    }
}

TEST(RecordLayout, SaysHowEachFieldIsRead) {
    // The data: "abc" FT "10" $a "T" FT "xy" FT (at 0, 4 and 10; 13 octets).
    const std::string data = "abc\x1E" "10\x1F" "aT\x1E" "xy\x1E";
    // The same fields where the 245 holds "Ü" (two octets, one character).
    const std::string wide = "abc\x1E" "10\x1F" "a\xC3\x9C\x1E" "xy\x1E";
    struct Case {
        const char* name;
        std::string directory;
        std::string data;
        FieldReading way;
        bool covered;
        size_t firstMoved;
    };
    const size_t none = iso2709::npos;
    const std::vector<Case> cases = {
        {"sound", "001000400000245000600004500000300010", data, FieldReading::BySpans, true, none},
        {"a field no entry takes", "001000400000500000300010", data, FieldReading::BySpans, false, none},
        {"spans that count characters", "001000400000245000600004500000300010", wide, FieldReading::ByTerminators,
         false, 1},
        // a length of 0000 stands only for a field of 10,000 octets or more
        {"a length of 0000 for a short field", "001000400000245000000004500000300010", data, FieldReading::Damaged,
         false, none},
        // entries that disagree with each other: one entry moved, read with the repairs
        {"a start one octet late", "001000400000245000600005500000300010", data, FieldReading::Damaged, false, none},
        {"more entries than pieces", "001000400000245000600004500000300010650000200013", data,
         FieldReading::Damaged, false, none},
        {"a terminator inside a span", "001001000000500000300010", data, FieldReading::Damaged, false, none},
        {"a partial entry", "0010004000002450006000045", data, FieldReading::Damaged, false, none},
        // a field of 10,000 octets or more written with five digits
        {"a five-digit length", std::string("001000400000") + "2450000600004" + "500000300010", data,
         FieldReading::BySpans, true, none},
    };
    for (const Case& c : cases) {
        iso2709::RecordLayout layout;
        iso2709::ReadRecordLayout(c.directory, iso2709::DataTerminators{c.data}, layout);
        EXPECT_EQ(layout.Way, c.way) << c.name;
        if (c.way == FieldReading::BySpans) {
            EXPECT_EQ(layout.Covered, c.covered) << c.name;
        }
        if (c.way == FieldReading::ByTerminators) {
            EXPECT_EQ(layout.FirstMoved, c.firstMoved) << c.name;
        }
        EXPECT_EQ(layout.WideEntry, c.name == std::string("a five-digit length") ? 1 : none) << c.name;
    }
}

TEST(RecordLayout, APieceThatHoldsALeaderAndDirectoryIsNoField) {
    // A record cut in its 245, then a record of two fields: the data divides
    // into as many pieces as the cut record's entries, one of them holding
    // the next record's leader and directory.
    const std::string next = "00074nam a2200049 a 4500001000300000245000800003\x1E";
    const std::string data = "ab\x1E" "10\x1F" "aCu" + next + "x1\x1E" "10\x1F" "aNew\x1E";
    const std::string directory = "001000300000245002000003500001000023650001000033";
    iso2709::RecordLayout layout;
    iso2709::ReadRecordLayout(directory, iso2709::DataTerminators{data}, layout);
    EXPECT_EQ(layout.Way, FieldReading::Damaged);
}

}  // namespace
