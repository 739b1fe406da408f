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
#include <array>
#include <cstddef>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/iso2709.h"

namespace iso2709 {

constexpr size_t npos = std::string_view::npos;

// Four digits at p, tested and read as one word (the first digit in the
// lowest octet); false where one is no digit.
inline bool FourDigits(const char* p, size_t& value) {
    uint32_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each octet is 0x30-0x39: its high half is 3, and adding 6 keeps it so.
    if ((word & 0xF0F0F0F0U) != 0x30303030U || ((word + 0x06060606U) & 0xF0F0F0F0U) != 0x30303030U) return false;
    word -= 0x30303030U;
    word = (word * 10 + (word >> 8)) & 0x00FF00FFU;
    value = (word * 100 + (word >> 16)) & 0xFFFFU;
    return true;
}

// The number that `width` digits at `at` spell; false where one is no digit.
inline bool DigitsAt(std::string_view s, size_t at, size_t width, size_t& value) {
    value = 0;
    for (size_t i = at; i < at + width; ++i) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    return true;
}

// Five digits at p, as a record length or a base address; false where one is
// no digit.
inline bool FiveDigits(const char* p, size_t& value) {
    const auto last = static_cast<unsigned>(static_cast<unsigned char>(p[4])) - '0';
    if (last > 9 || !FourDigits(p, value)) return false;
    value = value * 10 + last;
    return true;
}

// How many times an octet stands in a text (sixteen octets at a step where
// the processor allows it).
size_t CountOf(std::string_view s, char octet);

// The field terminators of a text, counted over any stretch of it in constant
// time: a bit for each octet and a running count every 64 octets. The file
// reader indexes a stretch of a file once and tests many records in it
// without searching the same octets again. The bits are set sixteen octets at
// a step where the processor allows it; the next terminator is found by a
// binary search of the counts, so that a search over a long stretch without
// terminators costs no more than a few steps.
class FieldTerminatorIndex {
public:
    void Index(std::string_view s);
    // Terminators from `from` up to `to`.
    size_t CountIn(size_t from, size_t to) const { return to > from ? Rank(to) - Rank(from) : 0; }
    // The first terminator from `from` up to `to`; npos where none: in the
    // word of `from`, else further on.
    size_t NextIn(size_t from, size_t to) const {
        if (from >= to) return npos;
        const uint64_t bits = Bits[from / 64] & (~uint64_t{0} << (from % 64));
        if (bits == 0) return NextInLater(from / 64, to);
        const size_t at = from / 64 * 64 + static_cast<size_t>(std::countr_zero(bits));
        return at < to ? at : npos;
    }
    // The terminators' bits of the 64 octets from 64 w on: of the text
    // indexed, or of any text without an index.
    uint64_t Word(size_t w) const { return Bits[w]; }
    static uint64_t WordOf(std::string_view s, size_t w);
    size_t Words() const { return Bits.size(); }
    static size_t WordsOf(std::string_view s) { return s.size() / 64 + 1; }

private:
    void Count();
    size_t NextInLater(size_t word, size_t to) const;
    // The set bits of a word, in line (the processor's own count may be
    // missing).
    static size_t Ones(uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555ULL;
        x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return static_cast<size_t>((x * 0x0101010101010101ULL) >> 56);
    }
    size_t Rank(size_t at) const {
        const size_t bit = at % 64;
        size_t rank = Before[at / 64];
        if (bit != 0) rank += Ones(Bits[at / 64] & ((uint64_t{1} << bit) - 1));
        return rank;
    }
    std::vector<uint64_t> Bits;
    std::vector<uint32_t> Before;
};

// The field terminators of one record's data: through the index of a larger
// text in which the data starts at Offset, or searched in the data itself.
// ShapeEnds, where given (ascending places of the indexed text), are the
// terminators that end a piece holding a leader and directory of its own (as
// HoldsLeaderShape finds them), so that the test of the pieces costs one
// search.
struct DataTerminators {
    std::string_view Data;
    const FieldTerminatorIndex* Index = nullptr;
    size_t Offset = 0;
    const std::vector<uint32_t>* ShapeEnds = nullptr;
    size_t CountIn(size_t from, size_t to) const {
        if (to <= from) return 0;
        return Index != nullptr ? Index->CountIn(Offset + from, Offset + to) : CountOf(Data.substr(from, to - from), kFieldTerminator);
    }
    size_t NextIn(size_t from, size_t to) const {
        if (to <= from) return npos;
        if (Index != nullptr) {
            const size_t at = Index->NextIn(Offset + from, Offset + to);
            return at == npos ? npos : at - Offset;
        }
        const void* hit = std::memchr(Data.data() + from, kFieldTerminator, to - from);
        return hit == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(hit) - Data.data());
    }
};

// What the file reader may spend on one stretch of a file: each octet looked
// at costs one (an entry twelve). Once it is spent, every test answers
// "damaged" and the reader divides what is left of the stretch by the
// records' own lengths.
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

// A field in the data, its terminator included. Places within one record,
// which the reader holds whole, fit 32 bits, so that a directory of many
// entries keeps its fields in little room; the entry a field comes from
// follows from its index (RecordLayout::EntryAt).
struct FieldPlace {
    uint32_t Start = 0;
    uint32_t End = 0;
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
    // Where every entry of 12 octets was read: the furthest end of their
    // spans in the data (no field of the record reaches further); npos.
    size_t Reach = npos;
    // Every entry holds digits, and the spans follow each other from the
    // data's start, each ending on a field terminator: Fields are the spans.
    bool Contiguous = false;
    // The first octet in the directory, and the width, of entry k: 12 octets
    // each, the one with a five-digit length 13, those after it one octet
    // later.
    size_t EntryAt(size_t k) const { return k * kEntryLength + (WideEntry != npos && k > WideEntry ? 1 : 0); }
    size_t EntryWidthAt(size_t k) const { return k == WideEntry ? kEntryLength + 1 : kEntryLength; }
};

// The usual case, told at once: the directory's entries (12 octets each,
// digits only) follow each other through the data, each ending on a field
// terminator, with no gap, and the data holds no other terminator. Such a
// record is read by its spans and covers its data (ReadRecordLayout would say
// so, at greater cost). The entries are read up to the first that fails;
// pBudget, where given, pays for them.
bool SpansCoverData(std::string_view sDirectory, const DataTerminators& data, WorkBudget* pBudget = nullptr);
// The same of a record text that starts with its leader and ends with its
// record terminator.
bool IsCoveredRecord(std::string_view sRecord);

// The layout of a record from its directory (without its terminator) and its
// data. pBudget, where given, limits the work.
void ReadRecordLayout(std::string_view sDirectory, const DataTerminators& data, RecordLayout& layout,
                      WorkBudget* pBudget = nullptr);

// The entry of 12 octets at `at` of a record text or directory, its span into
// `field`; false where its length or start holds another octet than a digit
// or a blank. (Nine digits, the usual entry, are read in line;
// ReadEntryWithBlanks reads any other.)
bool ReadEntryWithBlanks(std::string_view sText, size_t at, FieldPlace& field);
inline bool ReadEntry(std::string_view sText, size_t at, FieldPlace& field) {
    size_t length = 0;
    size_t start = 0;
    if (!FourDigits(sText.data() + at + kFieldLengthAt, length) || !FiveDigits(sText.data() + at + kFieldStartAt, start))
        return ReadEntryWithBlanks(sText, at, field);
    field.Start = static_cast<uint32_t>(start);
    field.End = static_cast<uint32_t>(start + length);
    return true;
}

// The base address of a record whose directory runs past 99,999 octets, so
// that its five digits at leader/12 (`written`) say 99999 or the true base's
// low digits: the octet after the first field terminator after the leader,
// where that terminator ends whole 12-octet entries and lies past the
// 99,999th octet; 0 where the text is not such a record. With an index of a
// text in which the record starts at `offset`, the terminator is found
// through it.
size_t LongDirectoryBase(std::string_view sRecord, size_t written, const FieldTerminatorIndex* pIndex = nullptr,
                         size_t offset = 0);

// The base address at which the load splits a record text whose five digits
// at leader/12 say `written` (at least 1, within the text): `written` where a
// field terminator stands before it, except 99999 in a text longer than
// that; else the base address of LongDirectoryBase, taken only where the
// directory it closes agrees with the data as the record's layout
// (ReadRecordTextLayout) demands of a record read by its spans or at the
// data's terminators; 0 otherwise. Where the base address says 99999, only
// the entries tell the directory's own terminator from one written over an
// entry, or from a field's where the directory's own is lost; no directory
// of whole entries ends at octet 99,998, so a terminator there is always one
// written over an entry. The file reader judges the layout at the base
// itself.
size_t LoadBaseAddress(std::string_view sRecord, size_t written);

// The base address of a record text that starts with its leader: five
// digits at leader/12 that end whole directory entries (at least one, or one
// entry one octet wider) on a field terminator inside the text, or the end
// of a directory longer than 99,999 octets (LongDirectoryBase); 0 where
// there is none.
size_t RecordBaseAddress(std::string_view sRecord, const FieldTerminatorIndex* pIndex = nullptr, size_t offset = 0);

// The spans of a record text's directory entries of 12 octets whose length
// and start are digits (or blanks), as the entries give them, without a
// judgement of the record; its base address, 0 (and no spans) where the
// text has none.
size_t ReadRecordTextEntries(std::string_view sRecord, std::vector<FieldPlace>& fields,
                             const FieldTerminatorIndex* pIndex = nullptr, size_t offset = 0);
// The same where the base address is known (not 0).
void ReadRecordTextEntries(std::string_view sRecord, size_t base, std::vector<FieldPlace>& fields);

// The layout of a record text that starts with its leader and has the base
// address `base` (RecordBaseAddress), the text starting at `offset` in a text
// indexed by pIndex and pShapeEnds (see DataTerminators). The data ends
// before a final record terminator where the text has one.
void ReadRecordTextLayout(std::string_view sRecord, size_t base, const FieldTerminatorIndex* pIndex,
                          const std::vector<uint32_t>* pShapeEnds, size_t offset, RecordLayout& layout,
                          WorkBudget* pBudget = nullptr);

// Leader/05-11 at p (status, type of record, level, type of control, coding
// scheme, indicator count, subfield code length) as a record's codes, told
// by their structure whatever its status holds: a letter at leader/05; or
// no control octet among them (a terminator, a delimiter, a line break), the
// two counts digits, and 05-09 not all digits, as a run of directory digits
// would be.
inline bool HoldsLeaderCodes(const char* p) {
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0') < 10; };
    if (static_cast<unsigned>((static_cast<unsigned char>(p[0]) | 0x20) - 'a') < 26) return true;
    bool bAllDigits = true;
    for (size_t i = 0; i < 7; ++i) {
        if (static_cast<unsigned char>(p[i]) < 0x20) return false;
        if (i < 5) bAllDigits = bAllDigits && digit(p[i]);
    }
    return !bAllDigits && digit(p[5]) && digit(p[6]);
}

// The codes a MARC 21 leader of any format holds at 05-11: status, type of
// record, level, type of control (or a digit, as some records written before
// it was defined hold there), coding scheme, indicator count, subfield code
// length.
inline constexpr std::string_view kMarc21LeaderCodes[] = {
    "acdnposx", "abcdefgijkmopqrtuvwxyz", "abcdims ", " a0123456789", " a", "2", "2"};
// Whether c is one of the codes at leader/(05 + i), from a table of octets
// for each place.
inline bool IsMarc21LeaderCode(size_t i, char c) {
    static constexpr auto kTables = [] {
        std::array<std::array<bool, 256>, std::size(kMarc21LeaderCodes)> tables{};
        for (size_t k = 0; k < std::size(kMarc21LeaderCodes); ++k)
            for (const char code : kMarc21LeaderCodes[k]) tables[k][static_cast<unsigned char>(code)] = true;
        return tables;
    }();
    return kTables[i][static_cast<unsigned char>(c)];
}

// A record's leader at p of s, told without a status letter: a leader's
// codes (HoldsLeaderCodes), a base address in five digits, and the field
// terminator that ends the directory where the base address says, within s.
inline bool LeaderStructureAt(std::string_view s, size_t p) {
    size_t base = 0;
    return p + kLeaderLength <= s.size() && HoldsLeaderCodes(s.data() + p + kNumberWidth) &&
           FiveDigits(s.data() + p + kBaseAddressAt, base) && base > kLeaderLength && base <= s.size() - p &&
           s[p + base - 1] == kFieldTerminator;
}

// The leaders whose directory ends on the field terminator at t: places p
// from `lowest` on with a leader's codes at leader/05-11 (HoldsLeaderCodes)
// and a base address (five digits
// at leader/12) of 24 + 12m + 1 (m at least 1) that puts the directory's
// terminator at t (99999 or its low digits where it is past 99,999), each
// entry's length and start digits or blanks. The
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
        // The entry that this place's directory adds, at t - (back - 24):
        // its nine digits at once where they are digits, else one by one.
        const size_t entry = t - (back - kLeaderLength);
        size_t value = 0;
        bool bEntry = FourDigits(s.data() + entry + kFieldLengthAt, value) &&
                      FiveDigits(s.data() + entry + kFieldStartAt, value);
        if (!bEntry) {
            bEntry = true;
            for (size_t k = entry + kFieldLengthAt; k < entry + kEntryLength; ++k)
                bEntry = bEntry && ((s[k] >= '0' && s[k] <= '9') || s[k] == ' ');
        }
        if (!bEntry) break;
        const size_t p = t - back;
        size_t base = 0;
        // A directory past 99,999 octets has its base address written 99999
        // or as its low digits.
        if (FiveDigits(s.data() + p + kBaseAddressAt, base) &&
            (base == back + 1 || (back >= kLargestNumber && (base == kLargestNumber || base == (back + 1) % (kLargestNumber + 1)))) &&
            HoldsLeaderCodes(s.data() + p + kNumberWidth))
            visit(p);
    }
    return steps;
}

// A field's span holds one whole field: it ends on a field terminator inside
// the data and holds none before.
bool IsWholeField(const DataTerminators& data, const FieldPlace& field);

}  // namespace iso2709
