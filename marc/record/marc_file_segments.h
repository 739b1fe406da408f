#pragma once
// The file reader's tests of what stands at a place of a file: a record that
// lies whole in the segmented layout or in the plain one, a record's head, a
// record's first segment, segments that continue a record. Internal to the
// reader: included by marc_file.cpp, marc_file_segments.cpp and the reader's
// tests only.
//
// A segment is a 5-octet header (type "0" a whole record, "1" its first
// segment, "2" a middle one, "3" its last; then the segment's length in four
// digits, the header included) and the segment's data. A record lies whole
// in the segmented layout where a chain of such segments stands: a type "1"
// through type "2"s to a type "3", or one type "0", each header where the
// segment before it ends (past blanks), each segment as long as its own
// header says (the segments of a record may differ in length), whose data,
// joined, begin with the record's length and hold the record up to its
// record terminator, the first one in it (a first segment holds less than
// the record, every segment but the last some of it: filler stands in the
// last one, or is the last one, and begins no record), with a leader whose
// base address
// ends its directory on a field terminator (digits of a record's directory
// that read as a header and a length counting to some terminator further on
// make none). A record lies whole in the plain layout where its length
// field counts to its record terminator and its leader's base address and
// directory cover its data (iso2709::IsCoveredRecord).
//
// Every test takes the octets `s` known from some place on; where a test
// would need octets past the end of `s` and `s` does not end where the file
// ends (bFileEnds), it answers More and the caller asks again with more
// octets. Each test weighs a bounded number of octets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/iso2709.h"

namespace marc_file {

// A segment's header: its type (0 to 3) and its length, header included, of
// at least 5.
struct SegmentHeader {
    int Type = -1;
    std::size_t Length = 0;
};
inline constexpr std::size_t kSegmentHeaderLength = 5;
inline constexpr std::size_t kLongestSegment = 9999;
// The octets a record whole in its segments may span: 99,999 octets of data
// in segments of one octet each, two segments of filler after the record,
// and the blanks between segments.
inline constexpr std::size_t kLongestChain = 655360;
// What a guess allows between two segments of one record, or after a
// segment before what follows it: blanks, tabs, line breaks and NULs, or a
// few foreign octets before a header that continues the record.
inline constexpr std::size_t kSegmentGap = 16;

enum class Weighed : uint8_t { No, Yes, More };

// A segment header at `at`: "0" to "3" and four digits of at least 5.
bool ReadSegmentHeader(std::string_view s, std::size_t at, SegmentHeader& header);

// A record's length field at `at`: five digits, or blanks for its first
// digits (up to four), as the plain reading takes one.
bool RecordLengthAt(std::string_view s, std::size_t at, std::size_t& length);

// A record's head at `at`: five digits, and after them MARC 21 codes at
// 05-11 (a blank status too) or a leader without codes (05-11 holding no
// control octet and not a run of digits, a base address past the leader in
// five digits at 12-16, and "4500" or blanks at 20-23). With bBlankLength
// the length field may begin with blanks.
bool RecordHeadAt(std::string_view s, std::size_t at, bool bBlankLength = false);

// A record's first segment by its shape: a header of type "0" or "1" long
// enough to hold a length field, the record's length after it (its first
// digits may be blanks; longer than a leader; in a "0" no more than the
// segment's data and five (a length field a few off), in a "1" more than
// its data), and a leader's codes or a
// leader without codes after that; with bMarc21 MARC 21 codes (as
// RecordHeadAt asks), else any a leader may hold (iso2709::HoldsLeaderCodes).
bool FirstSegmentHeadAt(std::string_view s, std::size_t at, bool bMarc21 = false);

// The first octets of a record's data from the header at `at` (of any type)
// on, up to a leader's: the first segment's, or, where a first one ("1")
// holds less than a leader, gathered into `gathered` from the segments after
// it, each header of type "2" or "3" where the segment before ends (fewer
// where that chain or s ends). Empty where no header stands at `at`.
std::string_view FirstSegmentHead(std::string_view s, std::size_t at,
                                  std::array<char, iso2709::kLeaderLength>& gathered);

// A record's first segment that the next ones follow, as a plain reading
// must see before it reads digits as segments: a first segment ("1") with
// MARC 21 codes holding less than its record, then, each right where the
// one before ends, a middle segment and another middle or last
// one, or a last one that holds the record's end on its terminator; middle
// segments that together still hold less than the record. Or where the end
// of the file cuts it short: the first segment itself (its leader, where
// whole, with a base address in digits and "4500"), or the one after it.
Weighed FirstSegmentChainsAt(std::string_view s, std::size_t at, bool bFileEnds);

// A record that lies whole in its segments from the header at `at`: where
// its last segment ends, where its record terminator ends the record, and
// the record's length; the places and lengths of its segments' data into
// `data`.
struct SegmentChain {
    std::size_t End = 0;
    std::size_t RecordEnd = 0;
    std::size_t Length = 0;
    std::vector<std::pair<std::size_t, std::size_t>> Data;
};
// bKnownWhole: the chain was weighed whole before at this place (its record
// is only laid out again), so what its last segment holds is not weighed
// again.
Weighed WholeSegmentedAt(std::string_view s, std::size_t at, bool bFileEnds, SegmentChain& chain,
                         bool bKnownWhole = false);

// A plain record that lies whole at `at`: five digits that count to a record
// terminator, no terminator before it, and a leader and directory that cover
// its data; its status and type of record (leader/05-06) no digits, which
// only the directory digits of a record cut before what is left of another
// put there. `firstTerminator`, where known, is the place of the first
// record terminator at or after `at` (so that places weighed one after
// another within a long record do not search it again); it is set where
// the test searched for it. A record longer than its length field can tell
// ("99999") reads to that terminator, and is weighed only where it lies
// within `longReach` octets; `pLongWork`, where given, grows by the octets
// such a weighing searched or read.
Weighed WholePlainAt(std::string_view s, std::size_t at, bool bFileEnds, std::size_t& firstTerminator,
                     std::size_t longReach = static_cast<std::size_t>(-1), std::size_t* pLongWork = nullptr);

// Whether the octet `c` may stand at place `at` of a directory, counted from
// its start: a tag's letter or digit, else a digit of a length or a start.
// (An entry's start need not follow the fields before it: directories in
// field order are common, not required.)
bool DirectoryOctet(std::size_t at, char c);

// Where the octets of `entries`, the start of a record's directory (from
// the leader's end, not past its base address), break off, as a part
// joined inside it leaves them: the place of the entry before the one that
// holds the first octet no directory holds (DirectoryOctet), counted in
// `entries`; npos where none.
std::size_t DirectoryBreak(std::string_view entries);

// Where the data of the record whose head stands at the start of `s` begin,
// as far as segments that continue another record may be looked for among
// them: at its base address (its directory's digits are no headers), but
// where its directory within its first `n` octets breaks off
// (DirectoryBreak: bBroken); 1 where the leader tells no base address.
std::size_t HeadDataFrom(std::string_view s, std::size_t n, bool& bBroken);

// Where a piece that begins with a record's head stops holding that
// record's own octets, as a part joined inside its directory leaves them:
// the entry before the one where its directory breaks off (DirectoryBreak),
// short of its last entries, where the fields of the entries before it
// reach into the piece and none ends where its entry says, nor all up to
// kLargestShift octets off alike; npos where nothing says so (a damaged
// directory or field is no break).
inline constexpr std::size_t kLargestShift = 3;
std::size_t StructureBreak(std::string_view piece);

// The first header of a segment of a record in several ("1" to "3") at or
// after `from` in `s`; npos where none.
std::size_t SegmentHeaderFrom(std::string_view s, std::size_t from);

// A last segment ("3") that holds the record terminator at `terminator`
// and ends there (but for blanks, line breaks or NULs after it), its
// header at `from` or after: the header's place, npos where none stands.
std::size_t LastSegmentEndingAt(std::string_view s, std::size_t from, std::size_t terminator);

// Where what follows a segment that ends at `end` begins: past blanks, tabs,
// line breaks and NULs (up to kSegmentGap of them), a segment header or a
// record's head, or the end of the file; npos where another octet stands.
std::size_t FollowingAt(std::string_view s, std::size_t end, bool bFileEnds);

// Segments that continue a record whose first segment does not stand here,
// from a header of type "2" or "3" at `at` whose segment lies whole (or is
// cut short by the end of the file), weighed as asked:
// - Followed: the segment is followed by a segment header, a record's head
//   or the end of the file (FollowingAt);
// - Chained: a middle segment followed so by another middle or last one, a
//   last one that holds a record terminator and is followed so (none cut
//   short);
// - Proper, as a plain reading must weigh them before it takes digits for
//   segments: three segments at least, each followed by the next, the last
//   holding a record terminator or followed by a record's first segment or
//   head or by the end of the file (or cut short by it); or two, the last
//   ending on a record terminator and followed so. A run of middle
//   segments that just stops (the digits of a record's data that repeat as
//   headers do) is none.
// - Ending: middle segments, each followed by the next, up to a last one
//   that holds a record terminator, only blanks after it, and is followed
//   so (or whose data end on that terminator, whatever follows).
// Where the segments weighed end into `end`; the places of the headers
// after the first that the chain was followed through into `pHeaders`,
// where given (the same chain weighed from any of them gives the same
// answer).
enum class Evidence : uint8_t { Followed, Chained, Proper, Ending };
Weighed ContinuationAt(std::string_view s, std::size_t at, bool bFileEnds, Evidence evidence, std::size_t& end,
                       std::vector<std::size_t>* pHeaders = nullptr);

}  // namespace marc_file
