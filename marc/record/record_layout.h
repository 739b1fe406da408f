#pragma once
// How the fields of one ISO 2709 record are read: the one test that the load
// and the file reader share. Given a record's directory and its data (the
// octets from the base address up to the record terminator), it says how each
// field is read:
// - by its entry's span in octets, where every span ends on a field
//   terminator and holds none before its end: the sound record, and one whose
//   directory leaves octets between fields (the load names them);
// - at the data's field terminators, where some span does not end on a field
//   terminator (a length of 0 included) but the directory still describes the
//   data: the data divides at its terminators into exactly one piece for each
//   entry, no piece holds a leader and directory of its own (so that a record
//   is never read with another inside it), and the entries agree with each
//   other: each start is the start before it plus the length before it, and
//   the starts ascend. A number too large for its digits may be written as
//   its low digits (a start then falls back once for every 100,000 octets of
//   data, a length is read modulo 10,000), and from the first start too large
//   the starts may all read 00000 or all 99999, a length too large 0000 or
//   9999. Read so are directories that count the characters of UTF-8 text,
//   directories left over from MARC-8 text that a converter turned into
//   UTF-8, and records and fields longer than their numbers' digits. Entry k
//   takes piece k;
// - or neither ("damaged"): the load then reads the record with its repairs of
//   a damaged directory, and the file reader does not count it readable.
// A directory one octet longer than whole entries may hold one entry, for a
// field over 9,999 octets, whose length was written with five digits: that
// entry is read so where every later entry, read one octet later, has a
// three-digit tag and a span that ends on a field terminator.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/iso2709.h"

namespace iso2709 {

constexpr size_t npos = std::string_view::npos;

// How many times an octet stands in a text (sixteen octets at a step where
// the processor allows it).
size_t CountOf(std::string_view s, char octet);

// The field terminators of a text, counted over any stretch of it in constant
// time: a bit for each octet and a running count every 64 octets. The file
// reader indexes a stretch of a file once and tests many records in it
// without searching the same octets again.
class FieldTerminatorIndex {
public:
    void Index(std::string_view s);
    // Terminators from `from` up to `to`.
    size_t CountIn(size_t from, size_t to) const;
    // The first terminator from `from` up to `to`; npos where none.
    size_t NextIn(size_t from, size_t to) const;

private:
    size_t Rank(size_t at) const;
    std::vector<uint64_t> Bits;
    std::vector<uint32_t> Before;
};

// The field terminators of one record's data: through the index of a larger
// text in which the data starts at Offset, or searched in the data itself.
struct DataTerminators {
    std::string_view Data;
    const FieldTerminatorIndex* Index = nullptr;
    size_t Offset = 0;
    size_t CountIn(size_t from, size_t to) const;
    size_t NextIn(size_t from, size_t to) const;
};

// What the file reader may spend on one stretch of a file: each octet looked
// at costs one (an entry twelve). Once it is spent, every test answers
// "damaged" and the reader divides the stretch by the records' own lengths.
struct WorkBudget {
    size_t Left = SIZE_MAX;
    bool Spend(size_t n) {
        if (n >= Left) {
            Left = 0;
            return false;
        }
        Left -= n;
        return true;
    }
    bool Spent() const { return Left == 0; }
};

enum class FieldReading : uint8_t { Damaged, BySpans, ByTerminators };

struct FieldPlace {
    size_t Entry = 0;        // the entry's first octet in the directory
    size_t EntryWidth = kEntryLength;
    size_t Start = 0;        // the field in the data, its terminator included
    size_t End = 0;
};

struct RecordLayout {
    FieldReading Way = FieldReading::Damaged;
    // By spans: two spans share octets; the spans cover the data from its
    // first octet to its last with no gap and no overlap.
    bool Overlap = false;
    bool Covered = false;
    // The entry (an index of Fields) whose length has five digits; npos.
    size_t WideEntry = npos;
    // At terminators: the first field (an index of Fields) that is not where
    // its entry's span says.
    size_t FirstMoved = npos;
    // The entries in directory order: by spans and at terminators, where each
    // field is read; when damaged, the spans of the entries up to the first
    // that holds another octet than a digit or a blank.
    std::vector<FieldPlace> Fields;
};

// The usual case, told at once: the directory's entries (12 octets each,
// digits only) follow each other through the data, each ending on a field
// terminator, with no gap, and the data holds no other terminator. Such a
// record is read by its spans and covers its data (ReadRecordLayout would say
// so, at greater cost).
bool SpansCoverData(std::string_view sDirectory, std::string_view sData);
// The same of a record text that starts with its leader and ends with its
// record terminator.
bool IsCoveredRecord(std::string_view sRecord);

// The layout of a record from its directory (without its terminator) and its
// data. pBudget, where given, limits the work.
void ReadRecordLayout(std::string_view sDirectory, const DataTerminators& data, RecordLayout& layout,
                      WorkBudget* pBudget = nullptr);

// The base address of a record text that starts with its leader: five
// digits at leader/12 that end whole directory entries (at least one, or one
// entry one octet wider) on a field terminator inside the text; 0 where
// there is none.
size_t RecordBaseAddress(std::string_view sRecord);

// The spans of a record text's directory entries of 12 octets whose length
// and start are digits (or blanks), as the entries give them, without a
// judgement of the record; its base address, 0 (and no spans) where the
// text has none.
size_t ReadRecordTextEntries(std::string_view sRecord, std::vector<FieldPlace>& fields);

// The layout of a record text that starts with its leader: its base address
// (five digits at leader/12) ends whole directory entries (at least one, or
// one entry one octet wider) on a field terminator inside the text. The data
// ends before a final record terminator where the text has one. Gives the
// base address; 0 (the layout untouched) where the leader has none.
size_t ReadRecordTextLayout(std::string_view sRecord, const FieldTerminatorIndex* pIndex, size_t offset,
                          RecordLayout& layout, WorkBudget* pBudget = nullptr);

// The leaders whose directory ends on the field terminator at t: places p
// from `lowest` on with a letter at leader/05 and a base address (five digits
// at leader/12) of 24 + 12m + 1 (m at least 1) that puts the directory's
// terminator at t, each entry's length and start digits or blanks. The
// caller sees that no field terminator or delimiter stands between p + 24
// and t (it starts `lowest` after the stop before t), so that t is the first
// stop after the leader. Visits them from the nearest to t back; each entry
// is tested once, so the walk takes (t - lowest) / 12 steps, which it
// returns.
template <class Visit>
size_t ForEachLeaderEndingAt(std::string_view s, size_t t, size_t lowest, const Visit& visit) {
    constexpr size_t kLeastBack = kLeaderLength + kEntryLength;
    size_t steps = 0;
    for (size_t back = kLeastBack; back <= t && t - back >= lowest; back += kEntryLength, ++steps) {
        // The entry that this place's directory adds, at t - (back - 24).
        const size_t entry = t - (back - kLeaderLength);
        bool bEntry = true;
        for (size_t k = entry + 3; k < entry + kEntryLength; ++k)
            bEntry = bEntry && ((s[k] >= '0' && s[k] <= '9') || s[k] == ' ');
        if (!bEntry) break;
        const size_t p = t - back;
        const auto letter = static_cast<unsigned>((static_cast<unsigned char>(s[p + 5]) | 0x20) - 'a');
        size_t base = 0;
        bool bDigits = true;
        for (size_t k = p + kBaseAddressAt; k < p + kBaseAddressAt + kNumberWidth; ++k) {
            bDigits = bDigits && s[k] >= '0' && s[k] <= '9';
            base = base * 10 + static_cast<size_t>(s[k] - '0');
        }
        if (letter < 26 && bDigits && base == back + 1) visit(p);
    }
    return steps;
}

// A field's span holds one whole field: it ends on a field terminator inside
// the data and holds none before.
bool IsWholeField(const DataTerminators& data, const FieldPlace& field);

}  // namespace iso2709
