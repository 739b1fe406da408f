// The reader of files of MARC records, plain and segmented.
//
// All reading goes through one buffer (CarryOver from CarryOverPosition on):
// a 64 KiB block read ahead through platform::ReadChars, so file names take
// the Windows-path mapping, filled further as a record needs it. A record is
// found in the buffer and copied out once (DeliverBuffered; a long record is
// handed over in the buffer itself, so that its octets do not fill fresh
// pages twice); nothing is pushed back in the plain layout. Lengths are read
// by rt::Digits with blanks, tabs and line feeds skipped.
//
// A plain record is read from its first digit up to the next record
// terminator, searched a block at a time up to the largest stretch, no octet
// searched twice; past a record and a block, the file is searched ahead
// without being held (LookAhead), so that a file of records that lost their
// terminators is held a record at a time, as a sound one is. A piece that
// ends on a terminator before a length field could is delivered as read at
// once. Octets that make one whole record (iso2709::IsCoveredRecord, also
// with up to four blanks for the length field's first digits) are delivered
// as one record with their true length;
// any other stretch is divided by MarcFileDivision (marc_file_division.h), whose tests spend
// from a budget of work per octet so that every file reads in linear time
// (past it the record that covers its data is still delivered whole, the rest
// divided by the length fields, and StretchesDividedByLength counts it). The
// owner of the terminator is delivered with its true length in its first
// five octets (99999 for a longer record, which the load accepts) where those
// octets are a length field or the owner is readable; pieces before it, and
// whatever nothing reads, are delivered as read for the load to refuse or
// warn about. Non-digits at the end of a file (NULs, blanks, padding) are no
// record.
//
// Segmented records keep at most 99,999 assembled characters. A record's
// segments are read from the buffer and taken once the record is known: a
// last segment that lies whole completes it whatever follows; a segment that
// does not continue the record (ContinuesRecordAt, the test the layout test
// weighs segments by too), a new record's first segment or the end of the
// file cuts it, and it is delivered as far as it goes, up to where the next
// record (or two segments that continue another) begins inside its last
// segment. The reading goes on at the next record's first segment, or,
// after a record whole on its terminator, past whatever follows it up to
// where a record's first segment agrees with the segments after it
// (SegmentsAgreeAt; a record whole in its one segment agrees by itself) or
// a whole plain record stands, which is delivered as it stands; after a
// record cut short, the same, looked for from the last segment's data on.
// Every place looked at is weighed in a bounded number of octets, so that a
// damaged file still reads in linear time. A plain reading goes on
// segmented from a record's first segment whose segments agree, and a
// segmented reading goes on plain from a plain record's head.
#include "marc/record/marc_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/raised_error.h"
#include "common/runtime.h"
#include "marc/record/iso2709_names.h"
#include "marc/record/marc_file_division.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"
#include "platform/text_file.h"

using marc_file::LengthValue;
using marc_file::npos;

namespace {

constexpr size_t kLargestStretch = Utf8MarcFileClass::kLargestStretch;
// A record at least this long is handed over in the buffer that holds it,
// so that its octets are not copied into fresh pages.
constexpr size_t kHandOver = 262144;
constexpr size_t kProbeLength = 29;
// Octets read at a time while looking for the start of a record.
constexpr size_t kBlockLength = 65536;
// What was taken from the buffer may grow to this part of what is buffered
// after it before it is dropped, so that a long stretch read ahead (searched
// for a record terminator) is moved once for every eighth of its length
// taken, not for every record.
constexpr size_t kTakenPart = 8;
// The buffer's room: the largest stretch, that part of it taken, the record
// before it and a block read ahead.
constexpr size_t kRoom = kLargestStretch + kLargestStretch / kTakenPart + kLargestNumber + 2 * kBlockLength;
// Octets already taken that the buffer keeps in front of what is still to be
// read: the blanks that may stand for the first digits of a length field.
constexpr size_t kKeptBehind = kNumberWidth - 1;

// The buffer reads on a block at a time in search of a record terminator up
// to this many octets from the reading place; further on the file is searched
// ahead without being held.
constexpr size_t kLookAheadFrom = kLargestNumber + kBlockLength;

// A segment header, the record length and leader/05: what shows where a
// record's first segment begins.
constexpr size_t kSegmentStartLength = 11;
// The segments weighed together where a record's first segment may begin,
// and the blanks and line breaks that may stand between two of them there.
constexpr size_t kAgreeingSegments = 4;
constexpr size_t kSegmentGap = 16;
// The octets those segments may take: a segment is at most 9,999 octets.
constexpr size_t kLongestSegment = 9999;
constexpr size_t kAgreementWindow = kAgreeingSegments * (kLongestSegment + kSegmentGap) + kSegmentStartLength + 7;
// Octets looked at past what stands at the file's first digit for the first
// record of either layout: a record and its segments' headers, and a block.
constexpr size_t kProbeSearch = kLargestNumber + kLargestNumber / 8 + kBlockLength;

bool IsHighOctet(char c) { return static_cast<unsigned char>(c) > 127; }

// A segment's header at `at`: its type ("0" to "3") and its length, four
// digits counting the header, of at least 5.
struct SegmentHeader {
    int Type = -1;
    size_t Length = 0;
};
bool ReadSegmentHeader(std::string_view s, size_t at, SegmentHeader& header) {
    size_t length = 0;
    if (at + kNumberWidth > s.size() || s[at] < '0' || s[at] > '3' || !iso2709::DigitsAt(s, at + 1, 4, length) ||
        length < kNumberWidth)
        return false;
    header = {s[at] - '0', length};
    return true;
}

// A leader's codes at leader/05-11, `at` octets into s (whatever leader/05
// holds: iso2709::HoldsLeaderCodes).
bool LeaderCodesAt(std::string_view s, size_t at) {
    return at + 7 <= s.size() && iso2709::HoldsLeaderCodes(s.data() + at);
}

// A record's length field at `at`: five digits, or blanks for its first
// digits (up to four), as the plain reading takes one.
bool RecordLengthAt(std::string_view s, size_t at, size_t& length) {
    if (iso2709::DigitsAt(s, at, kNumberWidth, length)) return true;
    size_t blanks = 0;
    while (blanks < kNumberWidth - 1 && at + blanks < s.size() && s[at + blanks] == ' ') ++blanks;
    return blanks != 0 && iso2709::DigitsAt(s, at + blanks, kNumberWidth - blanks, length);
}

// A record's first segment's header at `at`: type "0" or "1", a segment
// length of at least ten, and the record's length field after it.
bool FirstSegmentHeaderAt(std::string_view s, size_t at, SegmentHeader& header, size_t& length) {
    return ReadSegmentHeader(s, at, header) && header.Type <= 1 && header.Length >= 2 * kNumberWidth &&
           RecordLengthAt(s, at + kNumberWidth, length);
}

// A record's first segment by its shape: its header and a leader's codes
// after the record's length.
bool IsRecordSegmentShape(std::string_view s, size_t at) {
    SegmentHeader header;
    size_t length = 0;
    return FirstSegmentHeaderAt(s, at, header, length) && LeaderCodesAt(s, at + 2 * kNumberWidth);
}

// A leader at `leader` that holds no codes at 05-11 (blanks, or a damaged
// leader), told by its structure instead: the entry map's first two digits
// "45" at leader/20, no control octet at 05-11 and not a run of digits, a
// base address in five digits past the leader and one entry, no more than
// the record's `length`, the first entry's digits and the field terminator
// that ends the directory where the base address says, where they lie
// before `end` (the end of the octets known to be the record's).
bool IsCodelessLeaderAt(std::string_view s, size_t leader, size_t length, size_t end) {
    size_t base = 0;
    if (leader + kLeaderLength > std::min(end, s.size()) || s[leader + 20] != '4' || s[leader + 21] != '5' ||
        !iso2709::DigitsAt(s, leader + kBaseAddressAt, kNumberWidth, base) || base <= kLeaderLength + kEntryLength ||
        length < base)
        return false;
    bool bAllDigits = true;
    for (size_t i = kNumberWidth; i < kNumberWidth + 7; ++i) {
        if (static_cast<unsigned char>(s[leader + i]) < 0x20) return false;
        if (i < kNumberWidth + 5) bAllDigits = bAllDigits && rt::IsAsciiDigit(s[leader + i]);
    }
    if (bAllDigits) return false;
    const size_t data = std::min(end, s.size()) - leader;
    size_t value = 0;
    if (data >= kLeaderLength + kEntryLength && !iso2709::DigitsAt(s, leader + kLeaderLength + 3, kEntryLength - 3, value))
        return false;
    return base > data || s[leader + base - 1] == kFieldTerminator;
}

// A record's first segment whose leader holds no codes, told by its
// leader's structure within the segment. Taken only where its segments
// agree.
bool IsCodelessRecordSegmentAt(std::string_view s, size_t at) {
    SegmentHeader header;
    size_t length = 0;
    return FirstSegmentHeaderAt(s, at, header, length) &&
           IsCodelessLeaderAt(s, at + kNumberWidth, length, at + header.Length);
}

// A record's first segment by its shape, or without a leader's codes by its
// leader's structure.
bool BeginsRecordSegment(std::string_view s, size_t at) {
    SegmentHeader header;
    size_t length = 0;
    return FirstSegmentHeaderAt(s, at, header, length) &&
           (LeaderCodesAt(s, at + 2 * kNumberWidth) || IsCodelessLeaderAt(s, at + kNumberWidth, length, at + header.Length));
}

// MARC 21 codes at leader/05-11 of a leader at `leader` (a blank status
// too), all within s.
bool HoldsMarc21CodesAt(std::string_view s, size_t leader) {
    for (size_t i = 0; i < 7; ++i) {
        const size_t place = leader + kNumberWidth + i;
        if (place >= s.size() || !(iso2709::IsMarc21LeaderCode(i, s[place]) || (i == 0 && s[place] == ' ')))
            return false;
    }
    return true;
}

// A record's first segment that the end of the octets cuts short (the end
// of a file cut inside a record, which is read as far as it goes): its
// header and record length, MARC 21 codes at leader/05-11, and where the
// leader lies whole, its base address in digits and "4500" at leader/20-23;
// or a leader without codes told by its structure.
bool IsCutRecordSegmentAt(std::string_view s, size_t at) {
    SegmentHeader header;
    size_t length = 0;
    if (!FirstSegmentHeaderAt(s, at, header, length) || at + header.Length <= s.size()) return false;
    const size_t leader = at + kNumberWidth;
    size_t base = 0;
    return (HoldsMarc21CodesAt(s, leader) &&
            (leader + kLeaderLength > s.size() ||
             (s.substr(leader + 20, 4) == "4500" && iso2709::DigitsAt(s, leader + kBaseAddressAt, kNumberWidth, base)))) ||
           IsCodelessLeaderAt(s, leader, length, s.size());
}

// Whether a record's first segment may begin at `at`, told in a few octets
// before BeginsRecordSegment weighs it: a type "0" or "1", and a leader's
// codes or the entry map's "45" of a leader without codes.
inline bool MayBeginRecordSegment(std::string_view s, size_t at) {
    if (s[at] != '0' && s[at] != '1') return false;
    const size_t leader = at + kNumberWidth;
    if (leader + kLeaderLength > s.size()) return true;
    return (s[leader + 20] == '4' && s[leader + 21] == '5') || iso2709::HoldsLeaderCodes(s.data() + leader + kNumberWidth);
}

// Where the next segment's header stands after a segment that ends at
// `end`, past a few blanks, tabs, line breaks or NULs; s.size() where the
// octets end first, npos where another octet stands.
size_t NextHeaderAt(std::string_view s, size_t end) {
    for (size_t at = end; at < s.size() && at <= end + kSegmentGap; ++at) {
        const char c = s[at];
        if (rt::IsAsciiDigit(c)) return at;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') return npos;
    }
    return end + kSegmentGap < s.size() ? npos : s.size();
}

// Five digits and a leader's codes at the start of s: the head of a record,
// whole or cut short in its leader or directory.
bool BeginsAsRecordHead(std::string_view s) {
    size_t length = 0;
    return s.size() > kNumberWidth && iso2709::DigitsAt(s, 0, kNumberWidth, length) && LeaderCodesAt(s, kNumberWidth);
}

// Where a plain record begins: five digits and a letter at leader/05, or,
// whatever leader/05 holds, a leader's codes and a base address whose
// directory ends on a field terminator where it says (within s).
bool IsPlainRecordStart(std::string_view s) {
    size_t length = 0;
    if (s.size() <= kNumberWidth || !iso2709::DigitsAt(s, 0, kNumberWidth, length)) return false;
    if (rt::IsAsciiLetter(s[kNumberWidth])) return true;
    return iso2709::LeaderStructureAt(s, 0);
}

// A plain record read whole at `at`, as the layout test weighs one against
// a record's segments: five digits, a leader told by its codes or without
// them by its structure (IsCodelessLeaderAt), its directory ending on a
// field terminator where its base address says and its record terminator
// where its length field says (a letter at leader/05 alone is not enough:
// the leader of a record carried in segments has one too, and a segment
// header read as a length field may count to a record's terminator).
bool IsWholePlainRecordAt(std::string_view s, size_t at) {
    size_t length = 0;
    // What the leader itself shows is weighed before the octets its length
    // and base address point to.
    if (at + kLeaderLength > s.size() || !iso2709::DigitsAt(s, at, kNumberWidth, length) || length <= kLeaderLength ||
        length > s.size() - at ||
        !(LeaderCodesAt(s, at + kNumberWidth) || (s[at + 20] == '4' && s[at + 21] == '5')) ||
        s[at + length - 1] != kRecordTerminator)
        return false;
    return iso2709::LeaderStructureAt(s, at) || IsCodelessLeaderAt(s, at, length, at + length);
}

// Whether a plain record may begin at `at`, told in a few octets before
// IsWholePlainRecordAt weighs it: five digits, and leader/05-09 not all
// digits (a leader's codes, with or without a status letter, never are).
inline bool MayBeginPlainRecord(std::string_view s, size_t at) {
    if (at + kLeaderLength > s.size()) return false;
    const char* p = s.data() + at;
    const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0') < 10; };
    return digit(p[1]) && digit(p[2]) && digit(p[3]) && digit(p[4]) &&
           !(digit(p[5]) && digit(p[6]) && digit(p[7]) && digit(p[8]) && digit(p[9]));
}

// A plain record's head at `at`: five digits and MARC 21 codes at
// leader/05-11 (a record the plain reading delivers, divides or refuses,
// whole or not).
bool IsPlainRecordHeadAt(std::string_view s, size_t at) {
    size_t length = 0;
    return iso2709::DigitsAt(s, at, kNumberWidth, length) && HoldsMarc21CodesAt(s, at);
}

// Plain records that agree with one another at `at`: a whole plain record
// there (IsWholePlainRecordAt), and after it, past a few octets that are not
// digits, another whole one, or one the octets end inside.
bool PlainRecordsAgreeAt(std::string_view s, size_t at) {
    if (!IsWholePlainRecordAt(s, at)) return false;
    size_t length = 0;
    iso2709::DigitsAt(s, at, kNumberWidth, length);
    size_t next = at + length;
    while (next < s.size() && next < at + length + kSegmentGap && !rt::IsAsciiDigit(s[next])) ++next;
    if (next >= s.size()) return false;
    size_t following = 0;
    return IsWholePlainRecordAt(s, next) ||
           (BeginsAsRecordHead(s.substr(next)) && iso2709::DigitsAt(s, next, kNumberWidth, following) &&
            next + following > s.size());
}

// A record being assembled from its segments: its first segment's length
// (the file's segment width), the record's own length, its octets so far.
struct RecordSoFar {
    size_t First = 0;
    size_t Length = 0;
    size_t Assembled = 0;
};

// Whether the segment at `at` continues its record: a middle one ("2") as
// long as the record's first, or shorter while the record's end is still to
// come; a last one ("3") that holds the record's end on its record
// terminator (whatever its length: a writer's last segment may carry filler
// after the record), or filler alone, no longer than the first, after a
// record that ended in the segment before.
bool Fits(std::string_view s, size_t at, const SegmentHeader& header, const RecordSoFar& record) {
    const size_t data = header.Length - kNumberWidth;
    if (header.Type == 2)
        return header.Length == record.First ||
               (header.Length < record.First && record.Assembled + data < record.Length);
    if (header.Type != 3) return false;
    // Filler alone after a record that ended in the segment before.
    if (record.Assembled >= record.Length) return header.Length <= record.First;
    // A last segment no longer than the first whose data ends on a record
    // terminator, where the record's length field says more (a length
    // field one off): the record's octets end there.
    if (record.Assembled + data < record.Length)
        return header.Length <= record.First && at + header.Length <= s.size() &&
               s[at + header.Length - 1] == kRecordTerminator;
    const size_t end = at + kNumberWidth + (record.Length - record.Assembled) - 1;
    return end < s.size() && s[end] == kRecordTerminator;
}

// Whether a middle or last segment of the record stands at `at`: it
// continues the record and lies whole in s. A last one ends the record
// whatever follows it; a middle one is followed by a header that continues
// the record (one shorter than the first, by the record's last; past a few
// foreign octets too), by nothing
// but blanks and NULs to the end of the file, or by the end of the octets. Its header into `header`. The reader takes a
// segment, and the layout test weighs it, by this one test.
bool ContinuesRecordAt(std::string_view s, size_t at, const RecordSoFar& record, bool bFileEnds,
                       SegmentHeader& header) {
    if (!ReadSegmentHeader(s, at, header) || !Fits(s, at, header, record) || at + header.Length > s.size())
        return false;
    if (header.Type == 3) return true;
    const size_t end = at + header.Length;
    const size_t next = NextHeaderAt(s, end);
    if (next == s.size()) return true;
    RecordSoFar after = record;
    after.Assembled += header.Length - kNumberWidth;
    // A middle segment shorter than the first is followed by the record's
    // last, which holds its end.
    const bool bShorter = header.Length != record.First;
    const auto continues = [&](size_t q) {
        SegmentHeader following;
        return ReadSegmentHeader(s, q, following) && Fits(s, q, following, after) && (!bShorter || following.Type == 3);
    };
    if (next != npos && continues(next)) return true;
    // (Or past a few foreign octets, a "#" or a line.)
    for (size_t q = end; q < std::min(end + kSegmentGap, s.size()); ++q)
        if ((s[q] == '2' || s[q] == '3') && continues(q)) return true;
    return !bShorter && bFileEnds && s.find_first_not_of(std::string_view(" \t\r\n\0", 5), end) == npos;
}

// Whether the segments from `at` agree as those that continue a record whose
// first segment stands before them: middle segments ("2") as long as one
// another, holding no record terminator, each header where the segment
// before it ends (past a few blanks or line breaks), up to a last one ("3")
// no longer that holds its record's terminator; or, where the end of the
// file cuts one of them short, two of them at least. A last segment alone agrees where it
// holds its record's terminator and a record's first segment or the end of
// the file follows it. Weighed up to `enough` middle segments, which agree
// whatever follows them.
constexpr size_t kChainedSegments = 16;

// Whether a record terminator stands in a stretch of s, remembering the
// first one found from a place on: a walk that asks of many stretches from
// places that rise (each place of a segment's data, and the segments chained
// from it) searches the octets up to that terminator once.
class TerminatorSearch {
public:
    explicit TerminatorSearch(std::string_view s) : s_(s) {}
    bool Within(size_t from, size_t to) {
        if (from >= to) return false;
        if (from < from_ || from > found_) {
            const void* hit = std::memchr(s_.data() + from, kRecordTerminator, s_.size() - from);
            from_ = from;
            found_ = hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - s_.data()) : s_.size();
        }
        return found_ < to;
    }

private:
    std::string_view s_;
    size_t from_ = npos;
    size_t found_ = 0;  // the first terminator from from_ on, s_.size() where none
};

bool ContinuationSegmentsAgreeAt(std::string_view s, size_t at, bool bFileEnds, TerminatorSearch& terminators,
                                 size_t enough = kChainedSegments) {
    SegmentHeader first;
    if (!ReadSegmentHeader(s, at, first) || first.Type < 2 || first.Length < 2 * kNumberWidth) return false;
    size_t p = at;
    for (size_t chained = 0;; ++chained) {
        SegmentHeader header;
        // The end of the file cutting a header short.
        if (p + kNumberWidth > s.size())
            return bFileEnds && chained >= 2 && s.find_first_not_of("0123456789", p) == npos;
        if (!ReadSegmentHeader(s, p, header)) return false;
        const size_t end = std::min(p + header.Length, s.size());
        const bool bCut = p + header.Length > s.size();
        // (The segment's data is searched for a terminator only where its
        // header and the one after it agree.)
        const auto holdsTerminator = [&] { return terminators.Within(p + kNumberWidth, end); };
        if (header.Type == 3) {
            if (header.Length > first.Length) return false;
            if (bCut) return bFileEnds && chained >= 1;
            if (chained >= 1) return holdsTerminator();
            const size_t next = NextHeaderAt(s, end);
            return (next == s.size() ? bFileEnds
                                     : next != npos && (IsRecordSegmentShape(s, next) ||
                                                        (bFileEnds && IsCutRecordSegmentAt(s, next)))) &&
                   holdsTerminator();
        }
        if (header.Type != 2 || header.Length != first.Length) return false;
        if (!bCut && chained + 1 < enough) {
            const size_t next = NextHeaderAt(s, end);
            SegmentHeader following;
            if (next == npos || (next + kNumberWidth <= s.size() &&
                                 !(ReadSegmentHeader(s, next, following) && following.Type >= 2)))
                return false;
        }
        if (holdsTerminator()) return false;
        if (bCut) return bFileEnds && chained >= 1;
        if (chained + 1 >= enough) return true;
        const size_t next = NextHeaderAt(s, end);
        if (next == npos) return false;
        if (next == s.size()) return bFileEnds && chained >= 1;
        p = next;
    }
}

// Where the next header stands after a segment of an open record that ends
// at `end`: past a few blanks or line breaks (NextHeaderAt), or past a few
// foreign octets (a "#", a line) where a segment that continues the record
// stands after them; s.size() where the octets end first, npos where none.
size_t NextSegmentOfRecordAt(std::string_view s, size_t end, const RecordSoFar& record, bool bFileEnds) {
    const size_t next = NextHeaderAt(s, end);
    SegmentHeader header;
    if (next == s.size() || (next != npos && ReadSegmentHeader(s, next, header))) return next;
    for (size_t q = end; q < std::min(end + kSegmentGap, s.size()); ++q)
        if ((s[q] == '2' || s[q] == '3') && ContinuesRecordAt(s, q, record, bFileEnds, header)) return q;
    return npos;
}

// Whether a segment cut short by the end of the file continues its record:
// a middle one as long as the first; a last one that holds its record's end
// on its terminator where the octets reach that end (Fits), or, where they
// end before it, one no longer than the first.
bool ContinuesCutByEnd(std::string_view s, size_t at, const SegmentHeader& header, const RecordSoFar& record) {
    if (at + header.Length <= s.size()) return false;
    if (header.Type == 2) return header.Length == record.First;
    if (header.Type != 3) return false;
    if (record.Assembled < record.Length && at + kNumberWidth + (record.Length - record.Assembled) <= s.size())
        return Fits(s, at, header, record);
    return header.Length <= record.First;
}

// Whether the segments from a record's first segment at `at` agree with
// one another, as those of a sound segmented file do: each header where the
// segment before it ends (past a few blanks or line breaks); a record's
// segments typed "1", "2" ... "3", or "0" alone; a record's last segment
// holding the end of its record (its own length field's), and a whole
// record in a segment of type "0". A segment of filler alone ("2" or "3"
// after the record's end) ends nothing and contradicts nothing; but a
// record's head right after the record's end within its segments (plain
// records after five digits that read as a header) is no filler. The first
// kAgreeingSegments segments are weighed: two that agree make the place a
// record's first segment, and so does a record whole in its one segment on
// its terminator whatever follows it (with bLoneRecord), or a whole segment and the next one's
// header where the end of the file cuts that segment or header short.
bool SegmentsAgreeAt(std::string_view s, size_t at, bool bFileEnds, bool bLoneRecord = true) {
    if (!BeginsRecordSegment(s, at)) return false;
    size_t agreeing = 0;
    RecordSoFar record;
    bool bOpen = false;  // a record's last segment is still to come
    // Where the walk stops at what does not agree: two segments agree, and
    // without bLoneRecord the last record weighed is complete (a record's
    // first segment alone after another record proves nothing).
    const auto weighed = [&] { return agreeing >= 2 && (bLoneRecord || !bOpen); };
    for (size_t p = at; agreeing < kAgreeingSegments;) {
        // (A header or a segment cut short by the end of the file ends it:
        // it agrees where it continues a record whose segments agree so far.)
        SegmentHeader header;
        if (p + kNumberWidth > s.size())
            return agreeing >= 2 || (bFileEnds && bOpen && (s[p] == '2' || s[p] == '3') &&
                                     s.find_first_not_of("0123456789", p) == npos);
        if (!ReadSegmentHeader(s, p, header)) return weighed();
        if (p + header.Length > s.size())
            return agreeing >= 2 || (bFileEnds && bOpen && ContinuesCutByEnd(s, p, header, record));
        const size_t data = header.Length - kNumberWidth;
        const size_t before = bOpen ? record.Assembled : 0;  // the record's octets before this segment
        if (!bOpen) {
            size_t length = 0;
            if (header.Type > 1 || !BeginsRecordSegment(s, p)) return weighed();
            RecordLengthAt(s, p + kNumberWidth, length);
            record = {header.Length, length, data};
            if (header.Type == 0 && data < length) return weighed();
            bOpen = header.Type == 1;
        } else {
            if (!ContinuesRecordAt(s, p, record, bFileEnds, header)) return weighed();
            record.Assembled += data;
            if (header.Type == 3 && record.Assembled < record.Length) return weighed();
            bOpen = header.Type == 2;
        }
        // Where the record ends in this segment, what follows it there
        // begins no record.
        bool bTerminated = false;  // the record ends here on its terminator
        if (before < record.Length && record.Assembled >= record.Length) {
            const size_t end = p + kNumberWidth + (record.Length - before);
            bTerminated = s[end - 1] == kRecordTerminator;
            const size_t next = std::min(end + kSegmentGap, p + header.Length);
            for (size_t q = end; q < next; ++q)
                if (rt::IsAsciiDigit(s[q])) {
                    if (BeginsAsRecordHead(s.substr(q)) || BeginsRecordSegment(s, q)) return false;
                    break;
                }
        }
        ++agreeing;
        // A record whole in its one segment, ending on its terminator.
        if (bLoneRecord && !bOpen && bTerminated) return true;
        const size_t next =
            bOpen ? NextSegmentOfRecordAt(s, p + header.Length, record, bFileEnds) : NextHeaderAt(s, p + header.Length);
        if (next == s.size()) return agreeing >= 2;
        if (next == npos) return weighed();
        p = next;
    }
    return agreeing >= 2;
}

// A length field telling d: five digits, zeros on the left; 99999 for a
// record longer than that (the load takes a text longer than its length
// field says).
std::array<char, kNumberWidth> LengthField(size_t d) {
    std::array<char, kNumberWidth> digits{};
    size_t value = std::min(d, kLargestNumber);
    for (size_t i = kNumberWidth; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    return digits;
}

}  // namespace

Utf8MarcFileClass::Utf8MarcFileClass() = default;

Utf8MarcFileClass::~Utf8MarcFileClass() { CloseFile(); }

bool Utf8MarcFileClass::FileIsSegmented() const { return FileIsSegmented_; }
bool Utf8MarcFileClass::EndOfFile() const { return EndOfFile_; }
std::string Utf8MarcFileClass::MarcFileName() const { return MarcFileName_; }
void Utf8MarcFileClass::MarcFileName(const std::string& vNewValue) { OpenFile(vNewValue, false); }
int32_t Utf8MarcFileClass::RecordIndex() const { return RecordIndex_; }
int32_t Utf8MarcFileClass::StretchesDividedByLength() const { return StretchesDividedByLength_; }
int32_t Utf8MarcFileClass::StretchesPastLargest() const { return StretchesPastLargest_; }

Utf8MarcRecordClass& Utf8MarcFileClass::Record() {
    if (!RecordObject) RecordObject = std::make_unique<Utf8MarcRecordClass>();
    return *RecordObject;
}

void Utf8MarcFileClass::OpenFile(const std::string& sMarcFileName, bool /*bDebug*/) {
    MarcFileName_ = sMarcFileName;
    RecordIndex_ = 0;
    CloseFile();
    EndOfFile_ = true;
    CarryOver.clear();
    // Room for the largest stretch, the record before it and a block read
    // ahead, taken once: the buffer is never copied to grow, and the pages
    // of the room are used only as a file needs them.
    CarryOver.reserve(kRoom);
    CarryOverPosition = 0;
    BufferStart = 0;
    HandedOver = false;
    ClearFrom = ClearTo = 0;
    TerminatorAtClearTo = false;
    FileLength = npos;
    Seekable = true;
    Planned = false;
    NextPlanned = 0;
    StretchesDividedByLength_ = 0;
    StretchesPastLargest_ = 0;
    PastLargest = false;
    if (sMarcFileName.empty()) return;
    try {
        FileNumber = platform::OpenFreeFile(sMarcFileName, platform::FileMode::Input);
        ProbeLayout();
    } catch (const RaisedError&) {
        CloseFile();
        return;
    }
    SkipLeadingHighOctets = true;
    EndOfFile_ = false;
}

void Utf8MarcFileClass::ProbeLayout() {
    FileIsSegmented_ = false;
    // The octets the test reads are the buffer's first octets, and reading
    // goes on after them: a file is read once, from its first octet, so that
    // a pipe, a FIFO or standard input loses nothing.
    if (!Ensure(kProbeLength)) RaiseRuntimeError(ErrorNumber::InputPastEndOfFile);
    // Both readers pass over what stands before the first digit (a byte-order
    // mark, line breaks, blanks, other junk), so the test starts there; a long
    // run of such octets is passed over here but for its last few, which may
    // be blanks that stand for a length field's first digits.
    size_t first = 0;
    for (;;) {
        const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
        first = sBuffered.find_first_of("0123456789");
        if (first != npos) break;
        Consume(Buffered() - std::min(Buffered(), kKeptBehind));
        if (!Fill(kBlockLength)) return;
    }
    // What follows the first digit is looked at: a record and its segments'
    // headers, and a block.
    Ensure(first + kProbeSearch);
    const bool bFileEnds = BufferStart + CarryOver.size() >= FileLength;
    const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
    // Segmented where the first digit begins a record's first segment whose
    // segments agree (SegmentsAgreeAt: two of them, or one and the end of
    // the file), never on its shape alone; but not where the segment holds
    // plain records that agree with one another (five digits of a record cut
    // before them that read as a header).
    const auto segmented = [&](size_t at) {
        return SegmentsAgreeAt(sBuffered, at, bFileEnds) && !PlainRecordsAgreeAt(sBuffered, at + kNumberWidth);
    };
    if (segmented(first)) {
        FileIsSegmented_ = true;
        return;
    }
    // A whole plain record at the first digit makes a plain file.
    if (IsWholePlainRecordAt(sBuffered, first)) return;
    // Where the first digit begins neither (a count, a date, a title line, a
    // tar header, a damaged first segment, or a part of a file that begins
    // inside a record or a segment), the layout is that of the first place
    // after it where a whole plain record begins (its directory or its
    // terminator where its leader says) or a record's first segment whose
    // segments agree (or that the end of the file cuts short). A segmented file is read from there; what stands
    // before it is no record. (A plain record right after a segment's header
    // is that segment's data, unless plain records agree from there.) Where
    // the first digit begins a record's first segment by its shape, that
    // record is read from there, as far as it goes. Where neither is found
    // and the first digit begins no record's head, segmented where segments
    // agree as those that continue a record (a part cut from inside a
    // record's segments, whose reading passes over them to what begins a
    // record), else plain.
    const bool bFirstSegmentShape = IsRecordSegmentShape(sBuffered, first);
    const bool bRecordHead = IsPlainRecordHeadAt(sBuffered, first);
    TerminatorSearch terminators(sBuffered);
    bool bContinued = !bRecordHead && ContinuationSegmentsAgreeAt(sBuffered, first, bFileEnds, terminators);
    SegmentHeader header;
    size_t firstPlain = npos;  // a whole plain record right after five digits that read as a first segment's header
    for (size_t at = first + 1; at + kSegmentStartLength <= sBuffered.size(); ++at) {
        if (!rt::IsAsciiDigit(sBuffered[at])) continue;
        bContinued = bContinued || (!bRecordHead && ContinuationSegmentsAgreeAt(sBuffered, at, bFileEnds, terminators));
        if (IsWholePlainRecordAt(sBuffered, at)) {
            if (!(at >= first + kNumberWidth && ReadSegmentHeader(sBuffered, at - kNumberWidth, header) &&
                  header.Type <= 1) ||
                PlainRecordsAgreeAt(sBuffered, at))
                return;
            firstPlain = std::min(firstPlain, at);
        }
        if (segmented(at) || (bFileEnds && IsCutRecordSegmentAt(sBuffered, at) &&
                              !IsWholePlainRecordAt(sBuffered, at + kNumberWidth))) {
            FileIsSegmented_ = true;
            // (A whole plain record before it is read as it stands.)
            if (!bFirstSegmentShape) Consume(std::min(at, firstPlain));
            return;
        }
    }
    FileIsSegmented_ = bContinued;
}

void Utf8MarcFileClass::CloseFile() {
    if (FileNumber != 0) platform::CloseFile(FileNumber);
    FileNumber = 0;
    EndOfFile_ = true;
}

size_t Utf8MarcFileClass::Buffered() const { return CarryOver.size() - CarryOverPosition; }

void Utf8MarcFileClass::Consume(size_t n) { CarryOverPosition += n; }

bool Utf8MarcFileClass::Fill(size_t n) {
    // Past the end of the file nothing is read, so nothing is moved or
    // zero-filled for it (a record read by its length field near the end
    // asks for the rest of the largest stretch every time).
    if (BufferStart + CarryOver.size() >= FileLength) return false;
    // What was taken is dropped once it outweighs a record and an eighth of
    // what is buffered after it, but for its last few octets, so that the
    // buffer stays within its room and never moves much more than was taken.
    if (CarryOverPosition > std::max(kLargestNumber, Buffered() / kTakenPart)) {
        const size_t dropped = CarryOverPosition - kKeptBehind;
        CarryOver.erase(0, dropped);
        CarryOverPosition -= dropped;
        BufferStart += dropped;
    }
    if (platform::ReadChars(FileNumber, n, CarryOver)) return true;
    FileLength = BufferStart + CarryOver.size();
    return false;
}

bool Utf8MarcFileClass::Ensure(size_t n) {
    if (Buffered() < n) Fill(std::max(n - Buffered(), kBlockLength));
    return Buffered() >= n;
}

bool Utf8MarcFileClass::NextChar(char& c) {
    if (!Ensure(1)) return false;
    c = CarryOver[CarryOverPosition];
    Consume(1);
    return true;
}

bool Utf8MarcFileClass::TakeChars(size_t n, std::string& sOut) {
    const bool bAll = Ensure(n);
    const size_t taken = std::min(n, Buffered());
    sOut.append(CarryOver, CarryOverPosition, taken);
    Consume(taken);
    return bAll;
}

bool Utf8MarcFileClass::NextCharAfterHighOctets(char& c) {
    while (NextChar(c)) {
        if (!SkipLeadingHighOctets) return true;
        if (!IsHighOctet(c)) {
            SkipLeadingHighOctets = false;
            return true;
        }
    }
    return false;
}

bool Utf8MarcFileClass::EndReading() {
    CloseFile();
    return false;
}

void Utf8MarcFileClass::CountDelivered() {
    if (RecordIndex_ == INT32_MAX) RaiseRuntimeError(ErrorNumber::Overflow);
    EndOfFile_ = false;
    ++RecordIndex_;
}

bool Utf8MarcFileClass::Deliver(std::string& sRecord, std::string&& sText) {
    CountDelivered();
    sRecord = std::move(sText);
    return true;
}

bool Utf8MarcFileClass::DeliverBuffered(std::string& sRecord, size_t behind, size_t n, bool bTrueLength) {
    CountDelivered();
    const size_t d = behind + n;
    const size_t from = CarryOverPosition - behind;
    const size_t kept = std::min(kKeptBehind, from + d);
    const size_t rest = from + d - kept;
    if (d >= kHandOver && CarryOver.size() - rest <= d) {
        // A long record: the caller's string takes the buffer that holds it,
        // and what follows the record (with the few octets kept before the
        // reading place), no longer than the record, moves into the caller's
        // old room.
        sRecord.swap(CarryOver);
        CarryOver.clear();
        CarryOver.reserve(kRoom);
        CarryOver.append(sRecord, rest, std::string::npos);
        BufferStart += rest;
        CarryOverPosition = kept;
        HandedOver = true;
        sRecord.resize(from + d);
        sRecord.erase(0, from);
        if (bTrueLength) {
            const auto digits = LengthField(d);
            sRecord.replace(0, kNumberWidth, digits.data(), kNumberWidth);
        }
        return true;
    }
    // Into the caller's string, whose room serves again record after record.
    if (bTrueLength && d < kNumberWidth) {
        // A length field telling the true length, in place of a record
        // shorter than that.
        const auto digits = LengthField(d);
        sRecord.assign(digits.data(), kNumberWidth);
    } else {
        sRecord.assign(CarryOver.data() + CarryOverPosition - behind, d);
        // A length field telling the true length, over the first five octets.
        if (bTrueLength) {
            const auto digits = LengthField(d);
            std::memcpy(sRecord.data(), digits.data(), kNumberWidth);
        }
    }
    Consume(n);
    return true;
}

size_t Utf8MarcFileClass::FindTerminator(size_t from, size_t to) {
    const size_t here = BufferStart + CarryOverPosition;
    const size_t fromInFile = here + from;
    const size_t toInFile = here + to;
    // The first terminator from a place up to another, npos where none.
    const auto search = [&](size_t fromPlace, size_t toPlace) {
        if (fromPlace >= toPlace) return npos;
        const char* sFrom = CarryOver.data() + (fromPlace - BufferStart);
#ifdef __SSE2__
        // The first sixteen octets at once: a short piece needs no more.
        if (toPlace - fromPlace >= 16) {
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(sFrom)), _mm_set1_epi8(kRecordTerminator))));
            if (mask != 0) return fromPlace + static_cast<size_t>(std::countr_zero(mask));
        }
#endif
        const auto* hit = static_cast<const char*>(std::memchr(sFrom, kRecordTerminator, toPlace - fromPlace));
        return hit != nullptr ? fromPlace + static_cast<size_t>(hit - sFrom) : npos;
    };
    if (fromInFile > ClearTo) {
        ClearFrom = ClearTo = fromInFile;
        TerminatorAtClearTo = false;
    } else if (fromInFile < ClearFrom) {
        // A record that lost its terminator read a little into the next one,
        // which starts before the stretch known: the octets before that
        // stretch are searched, and join it when they reach it.
        const size_t before = std::min(ClearFrom, toInFile);
        if (const size_t hit = search(fromInFile, before); hit != npos) {
            ClearFrom = fromInFile;
            ClearTo = hit;
            TerminatorAtClearTo = true;
            return hit - here;
        }
        if (before < ClearFrom) return npos;
        ClearFrom = fromInFile;
    }
    if (TerminatorAtClearTo) return ClearTo < toInFile ? ClearTo - here : npos;
    const size_t hit = search(ClearTo, toInFile);
    TerminatorAtClearTo = hit != npos;
    ClearTo = hit != npos ? hit : std::max(ClearTo, toInFile);
    return hit != npos ? hit - here : npos;
}

size_t Utf8MarcFileClass::FindRecordTerminator() {
    // What was searched is not searched again (FindTerminator remembers it).
    // A terminator in the known clear stretch's end is found at once.
    const size_t here = BufferStart + CarryOverPosition;
    const auto buffered = [&](size_t at) {
        if (Buffered() <= at) Ensure(at + 1);
        return Buffered() > at ? at : npos;
    };
    if (TerminatorAtClearTo && ClearFrom <= here && here <= ClearTo && ClearTo - here < kLargestStretch)
        return buffered(ClearTo - here);
    for (;;) {
        const size_t searched = std::min(Buffered(), kLargestStretch);
        if (const size_t at = FindTerminator(0, searched); at != npos) return at;
        if (searched >= kLargestStretch) return npos;
        // No terminator in what is buffered, and none from ClearFrom (at or
        // before the reading place) up to ClearTo, which lies at or past the
        // buffer's end.
        if (TerminatorAtClearTo) return ClearTo - here < kLargestStretch ? buffered(ClearTo - here) : npos;
        if (ClearTo - here >= kLargestStretch || ClearTo >= FileLength) return npos;
        if (Buffered() < kLookAheadFrom || !Seekable) {
            // A record and a block are read into the buffer: a sound record
            // ends within them.
            const size_t before = Buffered();
            Fill(kBlockLength);
            if (Buffered() == before) return npos;
            continue;
        }
        // Further on, the file is searched without being held: a file whose
        // records lost their terminators is then read a record at a time,
        // not the largest stretch at once. The search goes an eighth of the
        // largest stretch further than asked, so that it is not made again
        // for every record.
        LookAhead(here + kLargestStretch + kLargestStretch / kTakenPart);
    }
}

void Utf8MarcFileClass::LookAhead(size_t to) {
    const size_t readingPlace = BufferStart + CarryOver.size();
    // A file that cannot be positioned (a pipe) is not searched ahead: the
    // buffer reads on, as far as the largest stretch.
    if (!platform::SeekChars(FileNumber, ClearTo)) {
        Seekable = false;
        return;
    }
    if (!Ahead) Ahead = std::make_unique_for_overwrite<char[]>(kBlockLength);
    while (ClearTo < to) {
        const size_t got = platform::ReadChars(FileNumber, kBlockLength, Ahead.get());
        if (const void* hit = std::memchr(Ahead.get(), kRecordTerminator, got); hit != nullptr) {
            ClearTo += static_cast<size_t>(static_cast<const char*>(hit) - Ahead.get());
            TerminatorAtClearTo = true;
            break;
        }
        ClearTo += got;
        if (got < kBlockLength) {
            FileLength = ClearTo;
            break;
        }
    }
    if (!platform::SeekChars(FileNumber, readingPlace)) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
}

size_t Utf8MarcFileClass::PastLargestPiece(size_t n) {
    const auto buffered = [&](size_t at) { return at < Buffered() || Ensure(at + 1); };
    size_t length = 0;
    if (!iso2709::DigitsAt(std::string_view(CarryOver).substr(CarryOverPosition), 0, kNumberWidth, length)) {
        // No length field: the reading stands inside a record (the one
        // before took its first octets); the piece runs to the next place
        // where a record begins, so that it holds none and the reading
        // finds it, or to the end of the file.
        for (size_t at = 1; at < kLargestStretch && buffered(at); ++at) {
            if (!rt::IsAsciiDigit(CarryOver[CarryOverPosition + at])) continue;
            Ensure(at + kLargestNumber);
            if (IsPlainRecordStart(std::string_view(CarryOver).substr(CarryOverPosition + at))) return at;
        }
        return std::min(Buffered(), kLargestStretch);
    }
    // The non-digits after the n octets, up to the largest stretch, are
    // searched for the next digit; the piece takes them all (a blank inside
    // a record's data is as much the record's as a letter), but for filler
    // alone (blanks, tabs, line breaks, NULs) at the end of the file, which
    // is no record.
    const auto isFiller = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
    bool bFiller = true;
    size_t at = n;
    for (; at - n < kLargestStretch; ++at) {
        if (!buffered(at)) return bFiller ? n : at;
        const char c = CarryOver[CarryOverPosition + at];
        if (rt::IsAsciiDigit(c)) break;
        bFiller = bFiller && isFiller(c);
    }
    return at;
}

bool Utf8MarcFileClass::DeliverPlanned(std::string& sRecord) {
    const size_t here = BufferStart + CarryOverPosition;
    const size_t end = PlannedOrigin + Division->Ends[NextPlanned];
    const size_t behind = NextPlanned == 0 ? PlannedBehind : 0;
    const bool bLast = ++NextPlanned == Division->Ends.size();
    const bool bTrueLength = bLast && PlannedTrueLength;
    if (bLast) {
        Planned = false;
        NextPlanned = 0;
    }
    return DeliverBuffered(sRecord, behind, end - here, bTrueLength);
}

bool Utf8MarcFileClass::ReadNextRecord(std::string& sRecord, bool /*bDebug*/) {
    // The room a long record was handed over in serves the reading again:
    // what was read after that record moves back into it, and the caller
    // keeps the room that held those octets. So the reading keeps one room
    // whose pages are all taken, however many long records it hands over.
    if (HandedOver && sRecord.capacity() >= CarryOver.capacity()) {
        sRecord.assign(CarryOver);
        CarryOver.swap(sRecord);
    }
    HandedOver = false;
    sRecord.clear();
    EndOfFile_ = true;
    if (FileNumber == 0) return EndReading();
    if (FileIsSegmented_) return ReadSegmentedRecord(sRecord);
    if (Planned) return DeliverPlanned(sRecord);

    // The length field: the first digit after anything that is not one, and
    // the four characters after it. The blanks just before it, up to four,
    // may stand for its first digits.
    size_t blanks = 0;
    char c = 0;
    for (;;) {
        // Octets already buffered are looked at in place.
        if (CarryOverPosition < CarryOver.size() && !SkipLeadingHighOctets) {
            c = CarryOver[CarryOverPosition++];
        } else if (!NextCharAfterHighOctets(c)) {
            return EndReading();
        }
        if (rt::IsAsciiDigit(c)) break;
        blanks = c == ' ' ? std::min(blanks + 1, kKeptBehind) : 0;
    }
    // The buffer still holds the digit just taken: the record starts there.
    --CarryOverPosition;
    // A record cut short by the end of the file is delivered as far as it
    // goes, so that the load refuses it with its message.
    if (!Ensure(kNumberWidth)) return DeliverBuffered(sRecord, 0, Buffered(), false);
    // A piece that ends on a record terminator before a length field could
    // (with the blanks before it) is delivered as read at once: the first
    // terminator among the four octets after the digit, tested as one word.
    {
        uint32_t word = 0;
        std::memcpy(&word, CarryOver.data() + CarryOverPosition + 1, sizeof word);
        word ^= 0x01010101U * static_cast<unsigned char>(kRecordTerminator);
        if (const uint32_t zeros = (word - 0x01010101U) & ~word & 0x80808080U; zeros != 0) {
            const size_t k = 1 + static_cast<size_t>(std::countr_zero(zeros)) / 8;
            if (k + blanks < kNumberWidth) return DeliverBuffered(sRecord, 0, k + 1, false);
        }
    }
    // A record's first segment whose segments agree, two of them at least
    // (a record whole in one segment alone is also a plain record cut
    // after its length field followed by the record that makes up the cut),
    // and that holds no plain records that agree: the file goes on in the
    // segmented layout from here (plain records joined to segmented ones),
    // so that no piece holds a segment header inside its data.
    if ((c == '0' || c == '1') && rt::IsAsciiDigit(CarryOver[CarryOverPosition + 1]) &&
        Ensure(kSegmentStartLength + 7)) {
        std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
        if (BeginsRecordSegment(sBuffered, 0)) {
            Ensure(kAgreementWindow);
            sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
            if (SegmentsAgreeAt(sBuffered, 0, BufferStart + CarryOver.size() >= FileLength, false) &&
                !PlainRecordsAgreeAt(sBuffered, kNumberWidth)) {
                FileIsSegmented_ = true;
                return ReadSegmentedRecord(sRecord);
            }
        }
    }
    const auto lengthField = [&] {
        return static_cast<size_t>(LengthValue(std::string_view(CarryOver).substr(CarryOverPosition, kNumberWidth)));
    };

    // Without a record terminator within the largest stretch (or before the
    // end of the file), the record is as long as its length field says, or
    // as far as the file goes.
    const size_t at = FindRecordTerminator();
    if (at == npos) {
        // A stretch longer than the largest (the file goes on past it without
        // a terminator) is counted once, at its first record read so.
        const size_t here = BufferStart + CarryOverPosition;
        if (!PastLargest && (FileLength == npos || FileLength - here > kLargestStretch)) {
            PastLargest = true;
            if (StretchesPastLargest_ < INT32_MAX) ++StretchesPastLargest_;
        }
        const size_t lLength = lengthField();
        Ensure(std::max(lLength, kNumberWidth));
        const size_t n = std::min(std::max(lLength, kNumberWidth), Buffered());
        return DeliverBuffered(sRecord, 0, PastLargest ? PastLargestPiece(n) : n, false);
    }
    PastLargest = false;
    const size_t d = at + 1;
    const char* pHere = CarryOver.data() + CarryOverPosition;
    // The usual case, one whole record up to the terminator (its length field
    // may have begun with blanks): delivered with its true length.
    for (size_t behind = 0; behind <= blanks; ++behind)
        if (iso2709::IsCoveredRecord(std::string_view(pHere - behind, d + behind)))
            return DeliverBuffered(sRecord, behind, d, behind != 0 || lengthField() != d);

    // Otherwise the stretch is divided into records, delivered one by one.
    if (!Division) Division = std::make_unique<MarcFileDivision>();
    Division->Divide(std::string_view(pHere - blanks, d + blanks), blanks);
    if (Division->ByLength && StretchesDividedByLength_ < INT32_MAX) ++StretchesDividedByLength_;
    if (Division->Ends.size() == 1) return DeliverBuffered(sRecord, Division->Behind, d, Division->LastTrueLength);
    // Its ends are read from the division, which is not asked again before
    // they are all delivered.
    Planned = true;
    PlannedOrigin = BufferStart + CarryOverPosition - blanks;
    PlannedBehind = Division->Behind;
    PlannedTrueLength = Division->LastTrueLength;
    NextPlanned = 0;
    return DeliverPlanned(sRecord);
}

bool Utf8MarcFileClass::ReadSegmentedRecord(std::string& sRecord) {
    sRecord.clear();
    EndOfFile_ = true;
    for (;;) {
        // The segment header after anything that is not a digit (blanks,
        // line breaks, filler, junk, as in the plain layout).
        if (!SkipToDigit()) return EndReading();
        Ensure(kAgreementWindow);
        const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
        if (IsRecordSegmentShape(sBuffered, 0) ||
            (IsCodelessRecordSegmentAt(sBuffered, 0) &&
             SegmentsAgreeAt(sBuffered, 0, BufferStart + CarryOver.size() >= FileLength)))
            return AssembleSegmentedRecord(sRecord);
        // A whole plain record among the segments (a file of plain records
        // joined to this one, or a record whose segment header was damaged)
        // is delivered as it stands.
        if (IsWholePlainRecordAt(sBuffered, 0))
            return DeliverBuffered(sRecord, 0, static_cast<size_t>(LengthValue(sBuffered.substr(0, kNumberWidth))),
                                   false);
        // Any other plain record's head where a record is looked for (plain
        // records after segmented ones, whole or damaged): the file goes on
        // in the plain layout from here, as the plain reading delivers,
        // divides or refuses them.
        if (IsPlainRecordHeadAt(sBuffered, 0)) {
            FileIsSegmented_ = false;
            return ReadNextRecord(sRecord);
        }
        // No record here (a middle or last segment whose record was lost, a
        // bad header, junk): the reading resumes where a record begins.
        ResyncSegments(1);
    }
}

bool Utf8MarcFileClass::AssembleSegmentedRecord(std::string& sRecord) {
    // The record's segments are read from the buffer and taken once the
    // record is known; `at` is the next header's place, `lastData` where the
    // data of the last segment taken begins, `recordEnd` where the record's
    // own length ends on its terminator once its segments have reached it.
    std::string sAssembled;
    size_t at = 0;
    size_t lastData = kNumberWidth;
    size_t lastAssembled = 0;  // the assembled octets before the last segment's
    size_t recordEnd = npos;
    RecordSoFar record;
    for (bool bFirst = true;; bFirst = false) {
        // The next header, its segment and the one after it.
        Ensure(at + 2 * (kNumberWidth + kLongestSegment + kSegmentGap) + kSegmentStartLength + 7);
        std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
        const bool bFileEnds = BufferStart + CarryOver.size() >= FileLength;
        SegmentHeader header;
        if (bFirst) {
            // The record's first segment (its shape is known), as far as the
            // file holds it.
            ReadSegmentHeader(sBuffered, at, header);
            record.First = header.Length;
            record.Length = static_cast<size_t>(LengthValue(sBuffered.substr(at + kNumberWidth, kNumberWidth)));
        } else if (!(bFileEnds && ReadSegmentHeader(sBuffered, at, header) &&
                     ContinuesCutByEnd(sBuffered, at, header, record)) &&
                   !ContinuesRecordAt(sBuffered, at, record, bFileEnds, header)) {
            // A middle or last segment that lies whole where the one before
            // it ends and continues the record (ContinuesRecordAt), or one
            // cut short by the end of the file that does (ContinuesCutByEnd,
            // taken as far as it goes): else this record is cut here (a bad
            // header, a segment whose length is off, a new record's first
            // segment).
            break;
        }
        const size_t lData = std::min(header.Length - kNumberWidth, sBuffered.size() - at - kNumberWidth);
        // No record is longer than 99,999 characters: the rest of an overlong
        // assembly is passed over.
        lastAssembled = sAssembled.size();
        sAssembled.append(sBuffered.substr(at + kNumberWidth, std::min(lData, kLargestNumber - sAssembled.size())));
        if (record.Assembled < record.Length && record.Assembled + lData >= record.Length &&
            sBuffered[at + kNumberWidth + (record.Length - record.Assembled) - 1] == kRecordTerminator)
            recordEnd = at + kNumberWidth + (record.Length - record.Assembled);
        record.Assembled += lData;
        lastData = at + kNumberWidth;
        at += kNumberWidth + lData;
        if (lData < header.Length - kNumberWidth || header.Type == 0 || header.Type == 3) break;
        // The next header (NextSegmentOfRecordAt).
        const size_t next = NextSegmentOfRecordAt(sBuffered, at, record, bFileEnds);
        if (next == npos || next == sBuffered.size()) break;
        at = next;
    }
    // Where the reading goes on: at a record's first segment that stands
    // where the last segment taken ends (by its shape, read as far as it
    // goes, or whose segments agree), or, after a record whole on its
    // terminator, at a plain record's head there or at the end of the file. Else, after a record whose segments
    // reached its own length's end on its terminator, from there on: what
    // follows is judged only as the start of what comes next (a line, a
    // Ctrl-Z, the first octets of a header cut off, records that a last
    // segment whose length is off ran over), passed over up to where a
    // record begins (ResyncSegments). After a record cut short, as after a
    // segment that does not fit, from the last segment's data on (a segment
    // whose length says more than it holds, or one cut by the end of a part
    // joined to another, has taken the next one's octets).
    Ensure(at + kAgreementWindow);
    const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
    const bool bFileEnds = BufferStart + CarryOver.size() >= FileLength;
    const size_t next = NextHeaderAt(sBuffered, at);
    const bool bRunOver =
        recordEnd != npos && recordEnd < at &&
        std::any_of(sBuffered.begin() + static_cast<std::ptrdiff_t>(recordEnd),
                    sBuffered.begin() + static_cast<std::ptrdiff_t>(at), rt::IsAsciiDigit);
    if (!bRunOver && next != npos && next < sBuffered.size() && recordEnd != npos &&
        !IsRecordSegmentShape(sBuffered, next) && IsPlainRecordHeadAt(sBuffered, next)) {
        // Plain records after segmented ones: the file goes on in the plain
        // layout, as the plain reading delivers, divides or refuses them.
        Consume(next);
        FileIsSegmented_ = false;
    } else if (!bRunOver && next != npos &&
               (next == sBuffered.size() ? recordEnd != npos
                                         : IsRecordSegmentShape(sBuffered, next) ||
                                               SegmentsAgreeAt(sBuffered, next, bFileEnds))) {
        Consume(next);
    } else if (recordEnd != npos) {
        Consume(recordEnd);
        ResyncSegments(0);
    } else {
        // A record cut short ends where the next record begins, or where
        // two segments that continue another record do, where that lies inside
        // its last segment's data (a segment cut by the end of a part that
        // runs on into the next part's octets); its own head is passed over
        // there.
        size_t kept = at - lastData;
        TerminatorSearch terminators(sBuffered);
        // (A header is looked for where a run of one digit begins: inside
        // such a run every place would read as the same header.)
        for (size_t q = lastData + 1; q < at; ++q)
            if ((sBuffered[q] == '2' || sBuffered[q] == '3') && sBuffered[q - 1] != sBuffered[q] &&
                ContinuationSegmentsAgreeAt(sBuffered, q, bFileEnds, terminators, 2)) {
                kept = q - lastData;
                break;
            }
        Consume(lastData);
        const size_t from = BufferStart + CarryOverPosition;
        ResyncSegments(lastAssembled == 0 ? 1 : 0);
        kept = std::min(kept, BufferStart + CarryOverPosition - from);
        if (kept < at - lastData) sAssembled.resize(std::min(sAssembled.size(), lastAssembled + kept));
    }
    // The record is as long as its own length field says (five digits, as
    // its first segment's shape holds them); what follows is filler.
    const auto lLength = static_cast<size_t>(LengthValue(std::string_view(sAssembled).substr(0, kNumberWidth)));
    sAssembled.resize(std::min(lLength, sAssembled.size()));
    return Deliver(sRecord, std::move(sAssembled));
}

bool Utf8MarcFileClass::SkipToDigit() {
    for (;;) {
        if (!Ensure(1)) return false;
        const char c = CarryOver[CarryOverPosition];
        if (SkipLeadingHighOctets && !IsHighOctet(c)) SkipLeadingHighOctets = false;
        if (rt::IsAsciiDigit(c)) return true;
        Consume(1);
    }
}

void Utf8MarcFileClass::ResyncSegments(size_t from) {
    // Place by place from `from`, the buffer filled a window ahead of each,
    // up to a record's first segment whose segments agree, one that the end
    // of the file cuts short, or a whole plain record; what is passed over
    // is taken.
    Consume(std::min(from, Buffered()));
    // The end of the run of digits last looked at, in the file, where a
    // non-digit ends it: kept from one filling of the buffer to the next,
    // so that a long run is looked through once.
    size_t runEndInFile = 0;
    for (;;) {
        const bool bWindow = Ensure(kAgreementWindow);
        const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
        const bool bFileEnds = !bWindow;
        // Each place up to where the window ahead of it is buffered.
        const size_t last = bFileEnds ? sBuffered.size() : sBuffered.size() - kAgreementWindow + 1;
        // A record's first segment or a plain record begins with a run of
        // five digits at least that ends within its first 15 octets (its
        // leader's codes): places further inside a run of digits are passed
        // over at once.
        const size_t here = BufferStart + CarryOverPosition;
        size_t at = 0;
        size_t runEnd = runEndInFile > here ? runEndInFile - here : 0;  // the first octet at or after `at` that is no digit
        for (; at < last; ++at) {
            if (!rt::IsAsciiDigit(sBuffered[at])) continue;
            if (runEnd <= at) {
                runEnd = at;
                while (runEnd < sBuffered.size() && rt::IsAsciiDigit(sBuffered[runEnd])) ++runEnd;
            }
            if (runEnd >= at + 15) {
                // Every place up to 15 before the run's end is passed over.
                if (runEnd - 15 > at + 1) at = std::min(runEnd - 15, last) - 1;
                continue;
            }
            if (runEnd < at + kNumberWidth && runEnd != sBuffered.size()) continue;
            if ((MayBeginRecordSegment(sBuffered, at) &&
                 (SegmentsAgreeAt(sBuffered, at, bFileEnds) || (bFileEnds && IsCutRecordSegmentAt(sBuffered, at)))) ||
                (MayBeginPlainRecord(sBuffered, at) && IsWholePlainRecordAt(sBuffered, at)))
                break;
        }
        runEndInFile = runEnd < sBuffered.size() ? here + runEnd : 0;
        Consume(at);
        if (at < last || bFileEnds) return;
    }
}

std::string Utf8MarcFileClass::CharacterizeCharacterSet() {
    if (FileNumber == 0) return "M";
    // The file is read again from its start, which only a file that can be
    // positioned allows: a pipe, a FIFO or standard input from a pipe has
    // passed its first octets on for good. Such a file is refused (error 54)
    // before anything is read, and its reading stays where it was.
    if (!Seekable || !platform::SeekChars(FileNumber, BufferStart + CarryOver.size())) {
        Seekable = false;
        throw RaisedError(ErrorNumber::BadFileMode, "Utf8MarcFileClass",
                          "The character set of a file that cannot be read twice (a pipe) is not characterized");
    }
    const int32_t lNoted = RecordIndex_;
    const std::string sName = MarcFileName_;
    CloseFile();
    OpenFile(sName, false);

    std::string sLetters;
    std::string sRecord;
    bool bUtf8 = false;
    while (ReadNextRecord(sRecord, false)) {
        const std::string sVerdict = Record().CharacterizeCharacterSet(sRecord).substr(0, 1);
        if (sVerdict == "U") {
            bUtf8 = true;
            break;
        }
        if (sLetters.find(sVerdict) == std::string::npos) sLetters += sVerdict;
    }

    auto has = [&](char letter) { return sLetters.find(letter) != std::string::npos; };
    std::string sFileVerdict = "M";
    if (bUtf8 || has('U')) sFileVerdict = "U";
    else if (sLetters == "MX" || sLetters == "XM" || sLetters == "OX" || sLetters == "XO") sFileVerdict = "O";
    else if (has('X') && !has('O')) sFileVerdict = "V";
    else if (has('X') && has('O')) sFileVerdict = has('Y') || has('V') ? "M" : "O";
    else if (has('Y') && has('V')) sFileVerdict = "V";

    // Back to where the caller was.
    OpenFile(sName, false);
    while (RecordIndex_ < lNoted && ReadNextRecord(sRecord, false)) {
    }
    return sFileVerdict;
}
