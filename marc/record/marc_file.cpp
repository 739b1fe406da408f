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
// any other stretch is divided by MarcFileDivision (below), whose tests spend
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
// Segmented records keep at most 99,999 assembled characters; a header whose
// length is not four digits of at least 5 is bad, and a record begun is
// delivered as far as it goes when a bad header, a new record's first
// segment or the end of the file interrupts it.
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
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"
#include "platform/text_file.h"

namespace {

// No record is longer than its five-digit length field can say.
constexpr size_t kMaxRecordLength = 99999;
constexpr size_t kLargestStretch = Utf8MarcFileClass::kLargestStretch;
// A record at least this long is handed over in the buffer that holds it,
// so that its octets are not copied into fresh pages.
constexpr size_t kHandOver = 262144;
constexpr size_t npos = std::string_view::npos;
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
constexpr size_t kRoom = kLargestStretch + kLargestStretch / kTakenPart + kMaxRecordLength + 2 * kBlockLength;
// Octets already taken that the buffer keeps in front of what is still to be
// read: the blanks that may stand for the first digits of a length field.
constexpr size_t kKeptBehind = kNumberWidth - 1;

// The buffer reads on a block at a time in search of a record terminator up
// to this many octets from the reading place; further on the file is searched
// ahead without being held.
constexpr size_t kLookAheadFrom = kMaxRecordLength + kBlockLength;

// A segment header, the record length and leader/05: what shows where a
// record's first segment begins, and what the layout test looks at from the
// file's first digit on.
constexpr size_t kSegmentStartLength = 11;

bool IsHighOctet(char c) { return static_cast<unsigned char>(c) > 127; }

// An ASCII letter, tested in line: the searches test most octets of a
// damaged stretch.
bool IsLetter(char c) { return static_cast<unsigned>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26; }

// Eleven octets that begin as a record's first segment: type "0" or "1" and
// nine digits, a segment length and the record length.
bool BeginsAsRecordSegment(std::string_view s) {
    if (s.size() < kSegmentStartLength || (s[0] != '0' && s[0] != '1')) return false;
    for (size_t i = 1; i < 10; ++i)
        if (!rt::IsAsciiDigit(s[i])) return false;
    return true;
}

// Where a record's first segment begins: it begins so, its segment length
// holds a record length and leader/05 is a letter. Reading resumes there
// after a bad segment.
bool IsRecordSegmentStart(std::string_view s) {
    return BeginsAsRecordSegment(s) && rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing) >= 10 &&
           rt::IsAsciiLetter(s[10]);
}

int64_t LengthValue(std::string_view sText) {
    // Five digits, the usual case, at once.
    int64_t value = 0;
    for (const char c : sText) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
        if (digit > 9) return rt::Digits(sText, rt::DigitSkip::BlanksTabsLineFeeds);
        value = value * 10 + digit;
    }
    return value;
}

// Four characters that read as a segment length: digits, with the blanks,
// tabs and line feeds that the reading passes over, of at least the header's
// own five.
bool IsSegmentLength(const std::string& sLength) {
    return sLength.find_first_not_of("0123456789 \t\n") == std::string::npos &&
           LengthValue(sLength) >= static_cast<int64_t>(kNumberWidth);
}

// The number that `width` digits at `at` spell; false where one is no digit.
bool DigitsAt(std::string_view s, size_t at, size_t width, size_t& value) {
    value = 0;
    for (size_t i = at; i < at + width; ++i) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(s[i]) - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    return true;
}

// Whether five digits at p spell the number of octets from p to the end.
bool SpellsLengthToEnd(std::string_view s, size_t p) {
    size_t value = 0;
    return iso2709::FiveDigits(s.data() + p, value) && value == s.size() - p;
}

// A length field telling d: five digits, zeros on the left; 99999 for a
// record longer than that (the load takes a text longer than its length
// field says).
std::array<char, kNumberWidth> LengthField(size_t d) {
    std::array<char, kNumberWidth> digits{};
    size_t value = std::min(d, kMaxRecordLength);
    for (size_t i = kNumberWidth; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
    return digits;
}

using iso2709::FieldReading;
using iso2709::RecordLayout;

}  // namespace

// The division of the octets up to a record terminator (a stretch) into
// records, by one rule. A record is readable when the shared test of its
// fields reads it by its spans (with no overlap; octets between fields are
// allowed) or at its terminators; a record that lost its terminator is
// judged on its octets up to where the next one begins. Records may start
// where the searches find them: five digits that count the octets to the
// stretch's end with a letter at leader/05 and digits at leader/12, or a
// leader's shape; a place whose first five octets are not a length field
// starts nothing within the 23 octets after another leader begins (an octet
// added to or lost from a leader shifts it, and the shifted leader must not
// read as a record of its own). A first record whose length is one off from
// the stretch by an octet its leader lost or gained, or a stray octet before
// its data, and whose entries, read so, cover its data, is the only one (a
// leader it quotes starts nothing). The record that owns the terminator is the
// first one readable by its spans whose fields cover its data, else the last
// one readable by its spans, unless a start stands in a gap of its fields (a
// record is never delivered with another inside it); where none is readable
// by its spans, the first readable at its terminators. A record readable only
// at its terminators starts nothing where the record before it places a field,
// unless that record is readable up to it: a leader quoted in a record whose
// own entries are damaged is no record. The octets before the owner are
// divided at each start that lies neither in the directory nor in a whole
// field of the record before it (a leader quoted in a field starts nothing).
//
// Every octet the division looks at is paid for from a budget of a fixed
// multiple of the stretch's length. The directories of the candidates are
// read entry by entry up to the first that fails, so that a candidate whose
// directory holds another candidate's leader stops there, and the pieces of
// the data that hold a leader are found once, by the search for starts. Once
// the budget is spent, a record that covers its data is still looked for
// among the starts not yet tried, from a reserve of its own, and it is
// delivered whole; what precedes it is divided by the records' own length
// fields.
struct MarcFileDivision {
    // The stretch: from `origin`, the first digit after what the reader
    // passed over, to the terminator; the `origin` octets before it are
    // blanks that may stand for the first digits of a length field.
    std::string_view Stretch;
    size_t Origin = 0;
    // The result: of those blanks, the ones the first record takes; the end
    // of each record (places in the stretch: in EndList, or written over
    // Shapes); whether the last gets its true length; whether the budget ran
    // out.
    size_t Behind = 0;
    std::span<const uint32_t> Ends;
    bool LastTrueLength = true;
    bool ByLength = false;

    void Divide(std::string_view sStretch, size_t origin);

private:
    // Divide's work: the ends into EndList, or written over Shapes (which
    // Ends then shows).
    std::vector<uint32_t> EndList;
    void DivideStretch();
    enum class Readable : uint8_t { Unknown, No, BySpans, AtTerminators };
    enum class Quote : uint8_t { Unknown, No, Yes };
    // The base address of the record at `at` that ends by `end` (the
    // stretch's end where none is given), through the index. (One kept in
    // the verdict is told in line; BaseAtOnce finds the others.)
    size_t BaseAt(size_t at, size_t end = npos);
    size_t BaseAtOnce(size_t at, size_t end);
    // The layout of the record from `at` to `end` (which ends the stretch or
    // is where the next record begins); false where its leader has no base
    // address that ends a directory on a field terminator.
    // (Its base address, where known, is given.)
    bool LayoutAt(size_t at, size_t end, size_t base = npos);
    Readable ReadableAt(size_t at, size_t end, size_t base = npos);
    // Whether the record at `at` read to the stretch's end is readable, and
    // whether it covers its data: tested once for each start and each of the
    // origin's places.
    // (Places in a stretch fit 32 bits.)
    // A base address lies inside the stretch, so it fits 24 bits.
    static constexpr uint32_t kUnknown = UINT32_MAX;
    static constexpr uint32_t kUnknownBase = (uint32_t{1} << 24) - 1;
    static_assert(kLargestStretch + kNumberWidth < kUnknownBase);
    struct Verdict {
        // Its base address to the stretch's end; kUnknownBase until asked.
        uint32_t Base : 24 = kUnknownBase;
        Readable Way : 2 = Readable::Unknown;
        bool Covered : 1 = false;
        // A start that cannot be a record (SiftStarts): never tried.
        bool Dead : 1 = false;
        // Its spans follow each other from its data's start: kept in
        // SpanEnds, where Reach says.
        bool HasSpans : 1 = false;
        // A record begins here before the owner (DivideBeforeOwner).
        bool Begins : 1 = false;
        // Whether the record at the origin quotes it (QuotedInFields), once
        // asked: the search for the owner asks it again.
        Quote ByOrigin : 2 = Quote::Unknown;
        // Where its directory was read whole: how far its directory and the
        // spans of its fields reach (a place from there on lies in none of
        // them); kUnknown where not known. Where it has its spans kept, where
        // in SpanEnds that reach stands, their count after it and their ends
        // (in the data) after that (ReachOf).
        uint32_t Reach = kUnknown;
    };
    // (Kept compact: one for each start, and a stretch may hold one start
    // every 24 octets.)
    static_assert(sizeof(Verdict) == 8);
    std::vector<uint32_t> SpanEnds;
    // The reach of a verdict (nullptr: none); npos where not known.
    size_t ReachOf(const Verdict* verdict) const {
        if (verdict == nullptr) return npos;
        const uint32_t reach = verdict->HasSpans ? SpanEnds[verdict->Reach] : verdict->Reach;
        return reach == kUnknown ? npos : reach;
    }
    // The verdict of a start or a place of the origin; nullptr for any other
    // place.
    // (The last one asked is told in line: most are asked several times in
    // a row.)
    Verdict* FindVerdict(size_t at) {
        if (at <= Origin) return &OriginVerdicts[Origin - at];
        if (LastAsked < Starts.size() && Starts[LastAsked] == at) return &StartVerdicts[LastAsked];
        return FindOtherVerdict(at);
    }
    Verdict* FindOtherVerdict(size_t at);
    Verdict& VerdictOf(size_t at);
    Readable ReadableToEnd(size_t at) { return ReadableToEnd(at, VerdictOf(at)); }
    Readable ReadableToEnd(size_t at, Verdict& verdict);
    // Five octets at `at` that are a length field: digits, the first ones
    // perhaps blanks.
    bool IsLengthField(size_t at) const;
    // Told at once: the record at `at` may be readable. Its first entry's
    // length and start hold digits or blanks (as every entry of a leader's
    // shape does), and it has a base address.
    bool MayBeRecord(size_t at, bool bShape);
    // Told at once: the record at `at` up to `end` may be readable at its
    // terminators: its data holds as many as its directory has entries.
    bool MayReadAtTerminators(size_t at, size_t end);

    // The places where a record may start, after the origin: where five
    // digits count the octets to the end (the record that owns the
    // terminator), or where a leader's shape stands.
    void FindStarts();
    // Its steps: the starts by length (Spelled); the lists sized for what
    // the stretch can hold; the leaders' shapes (Shapes, their base addresses
    // in StartVerdicts), false where the budget ran out; both merged into
    // Starts.
    void FindSpelled();
    void ReserveForStarts();
    bool FindShapes();
    void MergeStarts();
    // A record's leader and directory and the spans of its fields (places in
    // the stretch), so that a leader quoted there is known.
    struct RecordFields {
        size_t At = npos;
        size_t Base = 0;
        // Every entry of the directory holds digits or blanks in its length
        // and start: the directory is one, not another record's octets.
        bool DirectoryRead = false;
        // The whole fields, by start; the spans of all the entries that can
        // be read, by start, each with the furthest end up to it.
        std::vector<std::pair<size_t, size_t>> Whole;
        std::vector<std::pair<size_t, size_t>> Spans;
        // None noted; the lists keep their room.
        void Clear() {
            At = npos;
            Base = 0;
            DirectoryRead = false;
            Whole.clear();
            Spans.clear();
        }
    };
    // The fields of the record at `at` up to `end`; with bAllWhole, those of
    // Layout, which reads the record by its spans.
    void NoteFields(size_t at, size_t end, bool bAllWhole, RecordFields& fields);
    // Whether a start lies in the record's directory or in one of its whole
    // fields: a leader the record quotes. With bReadable (the start begins a
    // record that may own the terminator) also the data of the record from
    // there must lie there; a record whose data begins in a gap of the
    // record's fields is one of its own (a record cut short takes the next
    // one's leader and directory into its last field).
    bool Quotes(const RecordFields& fields, size_t place, bool bReadable);
    // Whether a record readable only at its terminators, at `place`, stands
    // where the record before it (`fields`) places a field or its directory,
    // and that record is not readable up to it: it starts no record there.
    bool PlacedInto(const RecordFields& fields, size_t place);
    // Whether a start at `place` (in the data) is the text of the record at
    // `at` with base address `base`, read up to `limit`: it lies in a whole
    // field (one that ends on the first terminator from the place on and
    // holds no other), or in a gap of the record's fields while its own data
    // begins where a whole field of the record begins (as Quotes says).
    bool QuotedByFields(size_t at, size_t base, size_t limit, size_t place);
    // The same of a record whose spans follow each other from its data's
    // start (kept with its verdict): only the span that holds the place can
    // quote it, where it is whole.
    bool InWholeSpan(uint32_t spans, size_t dataStart, size_t limit, size_t place) const;
    // Whether a start at `place` is a record's text that the record at `at`
    // quotes with fields of its own after it, however that record's leader
    // or entries are damaged: read from its directory (where an octet lost
    // from or added to its leader puts it), a run of its last entries begins
    // within two octets of the place's data, or of the end of the place's
    // fields, and ends, entry for entry, within two octets of each field
    // terminator from there to the stretch's end. A record cut short has no
    // such entries after the record that makes up the cut.
    bool FollowedByFieldsOf(size_t at, size_t place);
    // Its steps: the directories of the record at `at` read where they may
    // begin, as far as the place asks; whether the one at kDirectories[d]
    // ends before the place; where a run of last entries may begin; whether
    // the last entries of a directory whose data begins at `dataStart`
    // follow the fields from `from` on.
    void ReadQuoterDirectories(size_t at, size_t place);
    void ReadQuoterDirectory(size_t at, size_t d);
    bool QuoterDirectoryEnds(size_t at, size_t d, size_t place) const;
    std::array<size_t, 4> RunStarts(size_t place, size_t dataEnd);
    bool EntriesFollow(const std::vector<iso2709::FieldPlace>& read, size_t count, size_t dataStart, size_t from,
                       size_t dataEnd);
    // The first field terminator from `from` up to `to`; npos.
    size_t NextTerminator(size_t from, size_t to) const;
    // The record before `place` among the origin's places and the starts.
    const RecordFields& RecordBefore(size_t place);
    // The fields of the record at the origin (at its first place that reads
    // a base address), noted on first use.
    const RecordFields& OriginFields();
    // A place of the origin whose five octets are no length field starts
    // nothing where the blanks before it begin one.
    bool IsOriginPlace(size_t at) const;
    // The first start from `from` on (and the origin's places, where
    // bOrigin) whose record covers its data and is not quoted, from the
    // reserve; npos where none.
    size_t FirstCovering(std::span<const uint32_t>::iterator from, bool bOrigin, const RecordFields& before);
    // The records from `at` up to `limit` divided by their own length fields.
    void DivideByLength(size_t at, size_t limit);
    // What the budget ran out of: the owner, where one covers its data, then
    // the octets before it by their length fields.
    void DivideAfterSpending(size_t owner);
    // The last record's length is told where its first five octets are a
    // length field or it is readable.
    void TellLastLength(size_t last);
    // Whether the record at `at`, whose length field tells one octet more or
    // one fewer than the octets up to the terminator, owes that octet to its
    // leader (one lost from it or added to it, so that its directory begins
    // an octet early or late) or to a stray octet before its data: read so,
    // its entries cover its data up to the terminator, and no record whose
    // length field begins at the octet after its first covers its data by
    // its own leader (the octet gained stands before it). Its fields then
    // hold every octet of the stretch, and a leader they quote starts
    // nothing.
    bool CoversWithOneOctetOff(size_t at);

    // The steps of Divide. The origin's length field (LengthEndsAt, LeaderAt
    // and First); what the stretch before left, cleared, and the budgets;
    // the index, built once; the starts that may be records (the others
    // marked Dead, LiveStarts counted).
    // (These steps, and those of FindStarts and FollowedByFieldsOf, are
    // defined inline: a call for each start would slow a long stretch.)
    void FindOriginLength();
    void ClearForStretch();
    void IndexTerminators();
    void SiftStarts();
    // The owner by its spans (else npos, the last start readable by its
    // spans as Current), in its gaps, at its terminators, by its length.
    size_t OwnerBySpans(size_t& tried);
    bool ReadsBySpans(size_t at, size_t& owner);
    bool QuotedInFields(size_t at);
    bool QuotedBefore(size_t at);
    bool Quoted(size_t at);
    size_t OwnerInGaps();
    size_t OwnerAtTerminators();
    size_t OwnerByLength();
    // The stretch as one record from `at`, a place of the origin.
    void OneRecordFrom(size_t at);
    // The division before the owner (npos: the stretch's end). The record
    // before the places weighed: where it begins, the owner's place, its
    // fields' reach (npos where not known) and where its spans stand in
    // SpanEnds where they follow each other (kUnknown); its fields are noted
    // into Before once asked.
    struct PrecedingRecord {
        size_t At;
        size_t Limit;
        size_t Reach;
        uint32_t Spans;
        bool Noted = false;
    };
    void DivideBeforeOwner(size_t owner);
    bool StartsNothing(PrecedingRecord& record, size_t place);
    bool HeldBefore(PrecedingRecord& record, size_t place);

    // The index of the stretch's field terminators, built where the starts
    // are many enough to ask it often (IndexIfBuilt); without it the
    // terminators of a record are counted where it is read.
    iso2709::FieldTerminatorIndex Index;
    bool Indexed = false;
    const iso2709::FieldTerminatorIndex* IndexIfBuilt() const { return Indexed ? &Index : nullptr; }
    // The terminators from `from` up to `to`.
    size_t TerminatorsIn(size_t from, size_t to) const;
    // The field terminators that end a piece holding a leader's shape.
    std::vector<uint32_t> ShapeEnds;
    iso2709::WorkBudget Budget;
    iso2709::WorkBudget Reserve;
    RecordLayout Layout;
    size_t LayoutBase = 0;
    // The places where a record may start (places in a stretch fit 32 bits):
    // Shapes or Spelled where only one of them has any, else both merged
    // into MergedStarts.
    std::span<const uint32_t> Starts;
    std::vector<uint32_t> MergedStarts;
    // Of those, the ones with a leader's shape: only there does a record
    // begin before the one that owns the terminator (the ends are written
    // over them once those records are known).
    std::vector<uint32_t> Shapes;
    // Of those, the ones whose five digits count the octets to the end.
    std::vector<uint32_t> Spelled;
    std::vector<Verdict> StartVerdicts;
    size_t LiveStarts = 0;
    size_t LastAsked = 0;
    std::array<Verdict, kNumberWidth> OriginVerdicts{};
    // The origin's place whose five octets count the octets to the end, and
    // the one where its length field stands (a leader follows it); npos.
    size_t LengthEndsAt = npos;
    size_t LeaderAt = npos;
    // Where the first record begins unless a readable one says otherwise.
    size_t First = 0;
    RecordFields AtOrigin;
    bool AtOriginNoted = false;
    // The last start readable by its spans in the search for the owner, how
    // far its fields reach, and its fields once they are asked for.
    RecordFields Current;
    size_t CurrentAt = npos;
    size_t CurrentReach = npos;
    bool CurrentNoted = false;
    const RecordFields& CurrentFields();
    RecordFields Before;
    // The entries of the record at `QuoterAt` read where its directory may
    // begin (its leader whole, an octet short, an octet long), each up to
    // the first two entries in a row that fail or an entry that meets a
    // field terminator; an entry that fails alone is kept unknown. Each
    // directory is read once (`QuoterRead`, a bit for each) for every start
    // it is asked about; one that begins off the leader's place only where
    // the first field terminator after the leader (`QuoterTerminator`,
    // looked for up to `QuoterScanned`) ends it.
    size_t QuoterAt = npos;
    size_t QuoterScanned = 0;
    size_t QuoterTerminator = npos;
    unsigned QuoterRead = 0;
    std::array<std::vector<iso2709::FieldPlace>, 3> QuoterEntries;
    // The most entries any of them holds.
    size_t QuoterMostEntries = 0;
    // The end of the stretch's last field (npos where it has none), found
    // once it is asked for.
    size_t LastFieldEnd = kUnknown;
};

namespace {

// Work that the division may spend for each octet of a stretch, and at least:
// enough for every test a damaged stretch needs (its index and search for
// starts, each record's directory read a few times), little enough that a
// stretch made to be costly reads in a few times the time of sound records.
// The reserve pays for the search of a record that covers its data after the
// budget is spent: reading each candidate's entries once.
constexpr size_t kWorkPerOctet = 8;
constexpr size_t kLeastWork = 4096;
constexpr size_t kReservePerOctet = 4;
// The most places (starts and the origin's) a stretch is read with, without
// an index of its field terminators: each one read counts the terminators of
// its data.
constexpr size_t kUnindexedPlaces = 3;
// The fewest octets of a record that can be read: a leader, one entry, the
// directory's terminator, one field terminator and the record terminator.
constexpr size_t kLeastRecord = kLeaderLength + kEntryLength + 3;

}  // namespace

inline size_t MarcFileDivision::BaseAt(size_t at, size_t end) {
    const Verdict* verdict = FindVerdict(at);
    if (verdict != nullptr && verdict->Base != kUnknownBase &&
        (end == npos || end >= Stretch.size() ||
         (verdict->Base <= end - at && !(verdict->Base >= kMaxRecordLength + 1 && end - at <= kMaxRecordLength + 1))))
        return verdict->Base;
    return BaseAtOnce(at, end);
}

size_t MarcFileDivision::BaseAtOnce(size_t at, size_t end) {
    // The base address to the stretch's end is kept for each start. A record
    // that ends earlier has the same one where it still lies inside it (a
    // base address past 99,999 only where the record is longer than that),
    // and none where the record to the end has none.
    const size_t n = Stretch.size();
    if (end == npos) end = n;
    Verdict* verdict = FindVerdict(at);
    if (verdict != nullptr && verdict->Base == kUnknownBase)
        verdict->Base = static_cast<uint32_t>(iso2709::RecordBaseAddress(Stretch.substr(at), IndexIfBuilt(), at));
    if (verdict == nullptr || (end < n && verdict->Base > end - at) ||
        (end < n && verdict->Base >= kMaxRecordLength + 1 && end - at <= kMaxRecordLength + 1))
        return iso2709::RecordBaseAddress(Stretch.substr(at, end - at), IndexIfBuilt(), at);
    return verdict->Base;
}

bool MarcFileDivision::LayoutAt(size_t at, size_t end, size_t base) {
    LayoutBase = 0;
    if (!Budget.Spend(Indexed ? kLeaderLength : end - at)) return false;
    LayoutBase = base != npos ? base : BaseAt(at, end);
    if (LayoutBase == 0) return false;
    iso2709::ReadRecordTextLayout(Stretch.substr(at, end - at), LayoutBase, IndexIfBuilt(), &ShapeEnds, at, Layout,
                                  &Budget);
    return true;
}

MarcFileDivision::Readable MarcFileDivision::ReadableAt(size_t at, size_t end, size_t base) {
    if (!LayoutAt(at, end, base)) return Readable::No;
    if (Layout.Way == FieldReading::BySpans && !Layout.Overlap) return Readable::BySpans;
    return Layout.Way == FieldReading::ByTerminators ? Readable::AtTerminators : Readable::No;
}

MarcFileDivision::Verdict* MarcFileDivision::FindOtherVerdict(size_t at) {
    // The starts are mostly asked in order: the one after the last one asked
    // first.
    if (LastAsked + 1 < Starts.size() && Starts[LastAsked + 1] == at) return &StartVerdicts[++LastAsked];
    const auto it = std::lower_bound(Starts.begin(), Starts.end(), at);
    if (it == Starts.end() || *it != at) return nullptr;
    LastAsked = static_cast<size_t>(it - Starts.begin());
    return &StartVerdicts[LastAsked];
}

MarcFileDivision::Verdict& MarcFileDivision::VerdictOf(size_t at) { return *FindVerdict(at); }

MarcFileDivision::Readable MarcFileDivision::ReadableToEnd(size_t at, Verdict& verdict) {
    if (verdict.Way == Readable::Unknown) {
        verdict.Way = ReadableAt(at, Stretch.size(), verdict.Base != kUnknownBase ? verdict.Base : BaseAt(at));
        verdict.Covered = verdict.Way == Readable::BySpans && Layout.Covered;
        if (!Budget.Spent()) {
            if (LayoutBase == 0) verdict.Reach = static_cast<uint32_t>(at + 1);
            else if (Layout.Reach != npos) verdict.Reach = static_cast<uint32_t>(at + LayoutBase + Layout.Reach);
            // (A few entries are read again more cheaply than kept.)
            if (Layout.Contiguous && Layout.Fields.size() >= 2) {
                verdict.HasSpans = true;
                SpanEnds.push_back(verdict.Reach);
                verdict.Reach = static_cast<uint32_t>(SpanEnds.size() - 1);
                SpanEnds.push_back(static_cast<uint32_t>(Layout.Fields.size()));
                for (const iso2709::FieldPlace& field : Layout.Fields) SpanEnds.push_back(field.End);
            }
        }
        // A verdict reached with the budget spent says nothing.
        if (Budget.Spent()) verdict.Way = Readable::Unknown;
    }
    return verdict.Way;
}

bool MarcFileDivision::MayBeRecord(size_t at, bool bShape) {
    if (at + kLeastRecord > Stretch.size()) return false;
    size_t value = 0;
    const char* pNumbers = Stretch.data() + at + kLeaderLength + kFieldLengthAt;
    // Octets that may stand in an entry's length and start.
    static constexpr auto kNumberOctet = [] {
        std::array<bool, 256> table{};
        for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = true;
        table[' '] = true;
        return table;
    }();
    if (!bShape && !(iso2709::FourDigits(pNumbers, value) && iso2709::FiveDigits(pNumbers + kFieldLengthWidth, value)))
        for (size_t k = 0; k < kEntryLength - kFieldLengthAt; ++k)
            if (!kNumberOctet[static_cast<unsigned char>(pNumbers[k])]) return false;
    return BaseAt(at) != 0;
}

bool MarcFileDivision::MayReadAtTerminators(size_t at, size_t end) {
    const size_t base = BaseAt(at, end);
    if (base == 0) return false;
    const size_t dataEnd = end == Stretch.size() && Stretch.back() == kRecordTerminator ? end - 1 : end;
    return at + base < dataEnd && TerminatorsIn(at + base, dataEnd) == (base - kLeaderLength - 1) / kEntryLength;
}

size_t MarcFileDivision::NextTerminator(size_t from, size_t to) const {
    if (Indexed) return Index.NextIn(from, to);
    const iso2709::DataTerminators data{Stretch};
    return data.NextIn(from, to);
}

size_t MarcFileDivision::TerminatorsIn(size_t from, size_t to) const {
    return Indexed ? Index.CountIn(from, to) : iso2709::CountOf(Stretch.substr(from, to - from), kFieldTerminator);
}

bool MarcFileDivision::IsLengthField(size_t at) const {
    if (at + kNumberWidth > Stretch.size()) return false;
    size_t value = 0;
    if (iso2709::FiveDigits(Stretch.data() + at, value)) return true;
    size_t i = 0;
    while (i + 1 < kNumberWidth && Stretch[at + i] == ' ') ++i;
    for (; i < kNumberWidth; ++i)
        if (!rt::IsAsciiDigit(Stretch[at + i])) return false;
    return true;
}

void MarcFileDivision::FindStarts() {
    Starts = {};
    MergedStarts.clear();
    Shapes.clear();
    StartVerdicts.clear();
    Spelled.clear();
    ShapeEnds.clear();
    if (Stretch.size() < Origin + kLeastRecord) return;
    // (Until the starts are merged, StartVerdicts goes with Shapes and holds
    // their base addresses.)
    FindSpelled();
    ReserveForStarts();
    if (!FindShapes()) {
        StartVerdicts.clear();
        return;
    }
    if (Spelled.empty() && Shapes.empty()) return;
    MergeStarts();
}

// (Not inline: its loop compiles tighter on its own.)
void MarcFileDivision::FindSpelled() {
    const std::string_view s = Stretch;
    const size_t n = s.size();
    // By length: five digits that count the octets to the end, in the last
    // 99,999 octets; their last digit rules out most places, tested sixteen
    // places at a step where the processor allows it.
    // (The letter at leader/05 is tested before, with the last digit.)
    const auto spelled = [&](size_t p) {
        size_t base = 0;
        if (p + kLeaderLength < n && SpellsLengthToEnd(s, p) && iso2709::FiveDigits(s.data() + p + kBaseAddressAt, base))
            Spelled.push_back(p);
    };
    size_t p = std::max(Origin + 1, n - std::min(n, kMaxRecordLength));
    Budget.Spend(n - p);
#ifdef __SSE2__
    // The last digit wanted at p + i, for each value of (n - p) % 10.
    static const auto kLastDigits = [] {
        std::array<std::array<char, 16>, 10> digits{};
        for (size_t phase = 0; phase < 10; ++phase)
            for (size_t i = 0; i < 16; ++i) digits[phase][i] = static_cast<char>('0' + (phase + 100 - i) % 10);
        return digits;
    }();
    // With it, a letter at leader/05: (octet | 0x20) - 'a' below 26.
    // (Sixteen places on, the phase (n - p) % 10 is six less, modulo ten.)
    for (size_t phase = (n - p) % 10; p + kNumberWidth + 16 <= n; p += 16, phase = phase >= 6 ? phase - 6 : phase + 4) {
        const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastDigits[phase].data()));
        const __m128i found = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + p + kNumberWidth - 1));
        const __m128i letters = _mm_sub_epi8(
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + p + kNumberWidth)), _mm_set1_epi8(0x20)),
            _mm_set1_epi8('a'));
        const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letters, _mm_set1_epi8(25)), letters);
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(wanted, found), isLetter)));
             mask != 0; mask &= mask - 1)
            spelled(p + static_cast<size_t>(std::countr_zero(mask)));
    }
#endif
    for (; p + kLeaderLength < n; ++p)
        if (s[p + kNumberWidth - 1] == static_cast<char>('0' + (n - p) % 10) && IsLetter(s[p + kNumberWidth])) spelled(p);
}

inline void MarcFileDivision::ReserveForStarts() {
    // The lists are sized before they are filled for what the stretch can
    // hold (a leader's shape at most every entry's length, and the starts by
    // length found), and keep their room for the stretches after it: none
    // grows by doubling while the starts are found and tried.
    const size_t mostShapes = (Stretch.size() - Origin) / kEntryLength + 1;
    const size_t mostStarts = mostShapes + Spelled.size();
    // (Shapes also takes the owner and the stretch's end among the ends.)
    Shapes.reserve(mostShapes + 2);
    ShapeEnds.reserve(mostShapes);
    if (!Spelled.empty()) MergedStarts.reserve(mostStarts);
    StartVerdicts.reserve(mostStarts);
    EndList.reserve(mostStarts + 2);
}

inline bool MarcFileDivision::FindShapes() {
    const std::string_view s = Stretch;
    // By the leader's shape: a directory ends on the first field terminator
    // or delimiter after its leader, so each field terminator t ends the
    // directories of the places 24 + 12m before it (m at least 1) that lie
    // after the stop before it; each place is tried once. The terminators are
    // walked through the index's words, a few instructions each; only where
    // the terminator before t leaves room for a leader and an entry is the
    // last delimiter between them looked for, and a walk back from t begun.
    // A terminator after which a shape ends within one piece of the data
    // (after the terminator before it) ends a piece that holds a leader.
    constexpr size_t kLeastBack = kLeaderLength + kEntryLength;
    constexpr size_t kLeastGap = kLeastBack - kLeaderLength + 1;
    size_t terminatorBefore = Origin;
    size_t stops = 0;
    const size_t words = iso2709::FieldTerminatorIndex::WordsOf(s);
    for (size_t w = Origin / 64; w < words; ++w) {
        uint64_t bits = iso2709::FieldTerminatorIndex::WordOf(s, w);
        if (w == Origin / 64) bits &= ~uint64_t{0} << (Origin % 64);
        while (bits != 0) {
            const size_t t = w * 64 + static_cast<size_t>(std::countr_zero(bits));
            bits &= bits - 1;
            ++stops;
            if (t >= terminatorBefore + kLeastGap && t >= Origin + 1 + kLeastBack) {
                size_t stopBefore = terminatorBefore;
                const size_t gap = t - terminatorBefore - 1;
                if (const void* hit = memrchr(s.data() + terminatorBefore + 1, iso2709::kSubfieldDelimiter, gap))
                    stopBefore = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
                stops += gap;
                if (t >= stopBefore + kLeastGap) {
                    const size_t lowest = std::max(Origin + 1, stopBefore + 1 - std::min(stopBefore + 1, kLeaderLength));
                    const size_t shapesBefore = Shapes.size();
                    const size_t steps = iso2709::ForEachLeaderEndingAt(s, t, lowest, [&](size_t q) {
                        Shapes.push_back(q);
                        StartVerdicts.push_back(Verdict{.Base = static_cast<uint32_t>(t - q + 1)});
                    });
                    if (!Budget.Spend(steps * kEntryLength + 1)) return false;
                    if (Shapes.size() > shapesBefore) {
                        std::reverse(Shapes.begin() + static_cast<ptrdiff_t>(shapesBefore), Shapes.end());
                        std::reverse(StartVerdicts.begin() + static_cast<ptrdiff_t>(shapesBefore), StartVerdicts.end());
                        if (Shapes.back() > terminatorBefore) ShapeEnds.push_back(static_cast<uint32_t>(t));
                    }
                }
            }
            terminatorBefore = t;
        }
    }
    return Budget.Spend(stops);
}

inline void MarcFileDivision::MergeStarts() {
    // Starts by length alone have five digits each: all of them start.
    if (Shapes.empty()) {
        Starts = Spelled;
        StartVerdicts.assign(Starts.size(), Verdict{});
        return;
    }
    // Shapes alone are the starts once those that start nothing are dropped
    // from them; otherwise both are merged into MergedStarts.
    // The shapes' verdicts move up by the starts by length, so that each
    // start's verdict is written where no shape's is still to be read.
    const size_t spelledCount = Spelled.size();
    if (spelledCount != 0) {
        StartVerdicts.resize(Shapes.size() + spelledCount);
        std::move_backward(StartVerdicts.begin(), StartVerdicts.begin() + static_cast<ptrdiff_t>(Shapes.size()),
                           StartVerdicts.end());
    }
    // Both in order, each place once. A place whose first five octets are
    // not a length field (a shape's; a start by length has five digits),
    // within the leader of the origin or of the start before it, starts
    // nothing.
    size_t leaderBefore = Origin;
    size_t kept = 0;  // of Shapes
    size_t count = 0;  // of the starts
    for (size_t i = 0, j = 0; i < Spelled.size() || j < Shapes.size();) {
        const bool bSpelled = j == Shapes.size() || (i < Spelled.size() && Spelled[i] <= Shapes[j]);
        const size_t at = bSpelled ? Spelled[i] : Shapes[j];
        const bool bShape = j < Shapes.size() && Shapes[j] == at;
        i += bSpelled ? 1 : 0;
        j += bShape ? 1 : 0;
        if (!bSpelled && at <= leaderBefore + kLeaderLength - 1 && !IsLengthField(at)) continue;
        if (!bShape) StartVerdicts[count] = Verdict{};
        else if (count != spelledCount + j - 1) StartVerdicts[count] = StartVerdicts[spelledCount + j - 1];
        if (spelledCount != 0) MergedStarts.push_back(at);
        if (bShape) Shapes[kept++] = at;
        leaderBefore = at;
        ++count;
    }
    Shapes.resize(kept);
    StartVerdicts.resize(count);
    if (spelledCount != 0) Starts = MergedStarts;
    else Starts = Shapes;
}

void MarcFileDivision::NoteFields(size_t at, size_t end, bool bAllWhole, RecordFields& fields) {
    fields.Whole.clear();
    fields.Spans.clear();
    fields.At = at;
    fields.Base = 0;
    fields.DirectoryRead = bAllWhole;
    if (bAllWhole) {
        fields.Base = LayoutBase;
        for (const iso2709::FieldPlace& field : Layout.Fields)
            fields.Whole.emplace_back(at + LayoutBase + field.Start, at + LayoutBase + field.End);
        if (!std::is_sorted(fields.Whole.begin(), fields.Whole.end())) std::sort(fields.Whole.begin(), fields.Whole.end());
        fields.Spans = fields.Whole;
    } else {
        const std::string_view sRecord = Stretch.substr(at, end - at);
        fields.Base = BaseAt(at, end);
        if (fields.Base == 0 || !Budget.Spend(fields.Base)) return;
        iso2709::ReadRecordTextEntries(sRecord, fields.Base, Layout.Fields);
        fields.DirectoryRead = Layout.Fields.size() == (fields.Base - kLeaderLength - 1) / kEntryLength;
        const iso2709::DataTerminators data{sRecord.substr(fields.Base), IndexIfBuilt(), at + fields.Base};
        for (const iso2709::FieldPlace& field : Layout.Fields) {
            const size_t from = std::min(at + fields.Base + field.Start, Stretch.size());
            const size_t to = std::min(at + fields.Base + field.End, Stretch.size());
            if (to > from) fields.Spans.emplace_back(from, to);
            if (iso2709::IsWholeField(data, field))
                fields.Whole.emplace_back(at + fields.Base + field.Start, at + fields.Base + field.End);
        }
        if (!std::is_sorted(fields.Whole.begin(), fields.Whole.end())) std::sort(fields.Whole.begin(), fields.Whole.end());
        if (!std::is_sorted(fields.Spans.begin(), fields.Spans.end())) std::sort(fields.Spans.begin(), fields.Spans.end());
    }
    // Each span's end becomes the furthest end up to it.
    for (size_t i = 1; i < fields.Spans.size(); ++i)
        fields.Spans[i].second = std::max(fields.Spans[i].second, fields.Spans[i - 1].second);
}

bool MarcFileDivision::Quotes(const RecordFields& fields, size_t place, bool bReadable) {
    if (fields.At == npos || fields.Base == 0 || place <= fields.At) return false;
    const auto inside = [&](size_t at) {
        if (at < fields.At + fields.Base) return fields.DirectoryRead;
        auto it = std::upper_bound(fields.Whole.begin(), fields.Whole.end(), std::make_pair(at, SIZE_MAX));
        return it != fields.Whole.begin() && at < std::prev(it)->second;
    };
    const bool bInside = inside(place);
    if (bInside && !bReadable) return true;
    // A leader in a gap of the record's data whose own data begins where a
    // whole field of the record begins is that record's text: the entry of
    // the field that quotes it is damaged or lost.
    if (!bInside) {
        if (place < fields.At + fields.Base) return false;
        const auto span = std::upper_bound(fields.Spans.begin(), fields.Spans.end(), std::make_pair(place, SIZE_MAX));
        if (span != fields.Spans.begin() && place < std::prev(span)->second) return false;
        const size_t base = BaseAt(place);
        const auto field =
            std::lower_bound(fields.Whole.begin(), fields.Whole.end(), std::make_pair(place + base, size_t{0}));
        return base != 0 && field != fields.Whole.end() && field->first == place + base;
    }
    const size_t base = BaseAt(place);
    return base == 0 || inside(place + base);
}

bool MarcFileDivision::PlacedInto(const RecordFields& fields, size_t place) {
    if (fields.At == npos || fields.Base == 0 || place <= fields.At) return false;
    bool bPlaced = place < fields.At + fields.Base;
    if (!bPlaced) {
        const auto it = std::upper_bound(fields.Spans.begin(), fields.Spans.end(), std::make_pair(place, SIZE_MAX));
        bPlaced = it != fields.Spans.begin() && place < std::prev(it)->second;
    }
    return bPlaced && ReadableAt(fields.At, place) == Readable::No;
}

namespace {

// Octets that the damages of one number or of the leader move a field by.
constexpr size_t kSlack = 2;
// An entry that fails to read: its field is only counted.
constexpr uint32_t kFailed = std::numeric_limits<uint32_t>::max();
// Where a quoting record's directory may begin: after its leader whole, an
// octet short, an octet long.
constexpr std::array<size_t, 3> kDirectories = {kLeaderLength, kLeaderLength - 1, kLeaderLength + 1};
// The least a quote stands after the record's start: a leader an octet
// short, two entries, the directory terminator and the quote's length.
constexpr size_t kLeastBeforeQuote = kLeaderLength - 1 + 2 * kEntryLength + 1 + kNumberWidth;

bool Near(size_t a, size_t b) { return (a > b ? a - b : b - a) <= kSlack; }

// Where the last field of a stretch whose data ends at `dataEnd` ends; npos
// where it has none.
size_t LastFieldEndOf(std::string_view s, size_t dataEnd) {
    const void* last = dataEnd > 0 ? memrchr(s.data(), kFieldTerminator, dataEnd) : nullptr;
    return last == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(last) - s.data()) + 1;
}

}  // namespace

bool MarcFileDivision::FollowedByFieldsOf(size_t at, size_t place) {
    const size_t n = Stretch.size();
    // Six directory ends are weighed for the place, each in a few steps.
    if (place < at + kLeastBeforeQuote || place + kLeaderLength >= n || !Budget.Spend(2 * kDirectories.size()))
        return false;
    const size_t dataEnd = Stretch.back() == kRecordTerminator ? n - 1 : n;
    // The run of entries ends at the end of the stretch's last field.
    if (LastFieldEnd == kUnknown) LastFieldEnd = LastFieldEndOf(Stretch, dataEnd);
    if (LastFieldEnd == npos || LastFieldEnd <= place) return false;
    ReadQuoterDirectories(at, place);
    if (Budget.Spent()) return false;
    // A run of last entries after another entry takes two at least; a
    // directory not read does not end before the place.
    if (QuoterMostEntries < 2) return false;
    // Where the run may begin, found once a directory end is weighed whose
    // last entry fits the stretch.
    std::array<size_t, 4> froms{};
    bool bFroms = false;
    for (size_t d = 0; d < kDirectories.size(); ++d) {
        if (!QuoterDirectoryEnds(at, d, place)) continue;
        const std::vector<iso2709::FieldPlace>& read = QuoterEntries[d];
        const size_t directory = at + kDirectories[d];
        // The entries before the place, where the directory begins here.
        const size_t before = std::min(read.size(), place > directory ? (place - directory) / kEntryLength : 0);
        // The directory ends after the last entry before the place, or one
        // entry earlier (its terminator lost or written over, the first
        // octets of the data read as an entry).
        for (size_t count = before; count + 1 >= before && count >= 2; --count) {
            const size_t dataStart = directory + count * kEntryLength + 1;
            // The place stands in the record's data, not where its directory
            // runs into it (a record cut in its directory).
            if (place < dataStart + kNumberWidth) continue;
            // The last entry, where it reads, ends at the stretch's last field.
            if (read[count - 1].Start != kFailed && !Near(dataStart + read[count - 1].End, LastFieldEnd)) continue;
            if (!bFroms) {
                bFroms = true;
                froms = RunStarts(place, dataEnd);
            }
            for (const size_t from : froms)
                if (from != npos && from < dataEnd && EntriesFollow(read, count, dataStart, from, dataEnd)) return true;
        }
    }
    return false;
}

inline void MarcFileDivision::ReadQuoterDirectories(size_t at, size_t place) {
    if (QuoterAt != at) {
        QuoterAt = at;
        QuoterScanned = at + kLeaderLength - 1;
        QuoterTerminator = npos;
        QuoterRead = 0;
        QuoterMostEntries = 0;
    }
    if ((QuoterRead & 1U) == 0) {
        if (Stretch[at + kLeaderLength - 1] == kFieldTerminator) QuoterTerminator = at + kLeaderLength - 1;
        else QuoterScanned = at + kLeaderLength;
        ReadQuoterDirectory(at, 0);
    }
    // The first field terminator after the leader, where one stands before
    // the place: the directory's own, a whole number of entries from where
    // the directory begins; else the directory's is lost, and it begins
    // after a whole leader.
    if (QuoterTerminator == npos && QuoterScanned < place) {
        const void* hit = std::memchr(Stretch.data() + QuoterScanned, kFieldTerminator, place - QuoterScanned);
        Budget.Spend(place - QuoterScanned);
        QuoterScanned = place;
        if (hit != nullptr) QuoterTerminator = static_cast<size_t>(static_cast<const char*>(hit) - Stretch.data());
    }
    for (size_t d = 1; d < kDirectories.size(); ++d)
        if (QuoterDirectoryEnds(at, d, place) && (QuoterRead & (1U << d)) == 0) ReadQuoterDirectory(at, d);
}

inline void MarcFileDivision::ReadQuoterDirectory(size_t at, size_t d) {
    // The directory that begins at `kDirectories[d]`, read up to the first
    // two entries in a row that fail or an entry that meets a field
    // terminator (the first one after the leader, where it is that one).
    const size_t n = Stretch.size();
    QuoterRead |= 1U << d;
    std::vector<iso2709::FieldPlace>& entries = QuoterEntries[d];
    entries.clear();
    for (size_t e = at + kDirectories[d]; e + kEntryLength <= n && Budget.Spend(kEntryLength); e += kEntryLength) {
        const char* entry = Stretch.data() + e;
        const char* terminator = std::find(entry, entry + kEntryLength, kFieldTerminator);
        if (terminator != entry + kEntryLength) {
            if (QuoterTerminator == npos && QuoterScanned >= e)
                QuoterTerminator = static_cast<size_t>(terminator - Stretch.data());
            break;
        }
        if (e <= QuoterScanned) QuoterScanned = std::max(QuoterScanned, e + kEntryLength);
        // Read in place: the entry is not copied.
        iso2709::FieldPlace& field = entries.emplace_back();
        if (!iso2709::ReadEntry(Stretch, e, field)) {
            if (entries.size() > 1 && entries[entries.size() - 2].Start == kFailed) {
                entries.pop_back();
                break;
            }
            field.Start = field.End = kFailed;
        }
    }
    while (!entries.empty() && entries.back().Start == kFailed) entries.pop_back();
    QuoterMostEntries = std::max(QuoterMostEntries, entries.size());
}

inline bool MarcFileDivision::QuoterDirectoryEnds(size_t at, size_t d, size_t place) const {
    const size_t directory = at + kDirectories[d];
    return d == 0 || (QuoterTerminator < place && QuoterTerminator >= directory &&
                      (QuoterTerminator - directory) % kEntryLength == 0);
}

inline std::array<size_t, 4> MarcFileDivision::RunStarts(size_t place, size_t dataEnd) {
    // The place's data or the end of its fields, or the field after the
    // one of the record that holds them (the quote stands in the middle
    // of a field's text, or is followed by that field's terminator).
    std::array<size_t, 4> froms{};
    froms.fill(npos);
    const size_t placeBase = BaseAt(place);
    if (placeBase == 0 || !Budget.Spend(kLeaderLength)) return froms;
    const Verdict* verdict = FindVerdict(place);
    const size_t reach = ReachOf(verdict);
    const auto after = [&](size_t from) {
        const size_t t = from < dataEnd ? NextTerminator(from, dataEnd) : npos;
        return t == npos ? npos : t + 1;
    };
    const size_t dataAt = place + placeBase;
    return {dataAt, after(dataAt), reach, reach == npos ? npos : after(reach)};
}

inline bool MarcFileDivision::EntriesFollow(const std::vector<iso2709::FieldPlace>& read, size_t count, size_t dataStart,
                                     size_t from, size_t dataEnd) {
    // The run of last entries that begins at `from`: as many as the
    // terminators after it. Its first entry read begins at its field, every
    // entry read ends at its field's terminator.
    const size_t fields = TerminatorsIn(from, dataEnd);
    if (fields == 0 || fields >= count) return false;
    bool bFollow = true;
    bool bBegun = false;
    for (size_t k = count - fields, t = from; bFollow && k < count; ++k) {
        const size_t end = NextTerminator(t, dataEnd) + 1;
        if (read[k].Start != kFailed) {
            bFollow = (bBegun || Near(dataStart + read[k].Start, t)) && Near(dataStart + read[k].End, end);
            bBegun = true;
        }
        bFollow = bFollow && Budget.Spend(end - t);
        t = end;
    }
    return bFollow && bBegun;
}

const MarcFileDivision::RecordFields& MarcFileDivision::RecordBefore(size_t place) {
    const auto it = std::lower_bound(Starts.begin(), Starts.end(), place);
    if (it == Starts.begin()) return OriginFields();
    if (Before.At != *std::prev(it)) NoteFields(*std::prev(it), Stretch.size(), false, Before);
    return Before.Base != 0 ? Before : OriginFields();
}

bool MarcFileDivision::QuotedByFields(size_t at, size_t base, size_t limit, size_t place) {
    const size_t dataStart = at + base;
    const size_t dataEnd = limit == Stretch.size() && Stretch.back() == kRecordTerminator ? limit - 1 : limit;
    if (place >= dataEnd || !Budget.Spend(base)) return false;
    const iso2709::DataTerminators data{Stretch.substr(dataStart, dataEnd - dataStart), IndexIfBuilt(), dataStart};
    // The first terminator from the place on, and where the data of a record
    // at the place would begin.
    const size_t t = data.NextIn(place - dataStart, dataEnd - dataStart);
    const size_t placeBase = BaseAt(place);
    const size_t placeData = placeBase != 0 ? place + placeBase : npos;
    const std::string_view sRecord = Stretch.substr(at, limit - at);
    bool bInSpan = false;
    bool bStartsField = false;
    iso2709::FieldPlace field;
    for (size_t entry = kLeaderLength; entry + kEntryLength < base; entry += kEntryLength) {
        if (!iso2709::ReadEntry(sRecord, entry, field)) continue;
        const size_t start = dataStart + field.Start;
        const size_t end = dataStart + field.End;
        bInSpan = bInSpan || (start <= place && place < end);
        // A whole field that holds the place ends on the first terminator
        // after it.
        if (t != npos && field.End == t + 1 && start <= place && TerminatorsIn(start, dataStart + t) == 0) return true;
        bStartsField = bStartsField || (start == placeData && iso2709::IsWholeField(data, field));
    }
    return bStartsField && !bInSpan;
}

bool MarcFileDivision::InWholeSpan(uint32_t spans, size_t dataStart, size_t limit, size_t place) const {
    const size_t dataEnd = limit == Stretch.size() && Stretch.back() == kRecordTerminator ? limit - 1 : limit;
    const auto first = SpanEnds.begin() + spans + 1;
    const auto last = first + SpanEnds[spans];
    const auto span = std::upper_bound(first, last, static_cast<uint32_t>(place - dataStart));
    if (span == last) return false;
    const size_t start = dataStart + (span == first ? 0 : *std::prev(span));
    const size_t end = dataStart + *span;
    return end <= dataEnd && TerminatorsIn(start, end - 1) == 0;
}

const MarcFileDivision::RecordFields& MarcFileDivision::CurrentFields() {
    if (!CurrentNoted) {
        CurrentNoted = true;
        NoteFields(CurrentAt, Stretch.size(), false, Current);
    }
    return Current;
}

const MarcFileDivision::RecordFields& MarcFileDivision::OriginFields() {
    if (!AtOriginNoted) {
        AtOriginNoted = true;
        for (size_t behind = 0; AtOrigin.Base == 0 && behind <= Origin; ++behind)
            if (IsOriginPlace(Origin - behind)) NoteFields(Origin - behind, Stretch.size(), false, AtOrigin);
    }
    return AtOrigin;
}

bool MarcFileDivision::IsOriginPlace(size_t at) const {
    return IsLengthField(at) || LeaderAt == npos || LeaderAt >= at;
}

size_t MarcFileDivision::FirstCovering(std::span<const uint32_t>::iterator from, bool bOrigin,
                                       const RecordFields& before) {
    const size_t n = Stretch.size();
    const auto covers = [&](size_t at) {
        const size_t base = BaseAt(at);
        if (base == 0 || at + base >= n || !Reserve.Spend(kLeaderLength)) return false;
        const size_t dataEnd = Stretch.back() == kRecordTerminator ? n - 1 : n;
        const iso2709::DataTerminators data{Stretch.substr(at + base, dataEnd - at - base), IndexIfBuilt(), at + base};
        return iso2709::SpansCoverData(Stretch.substr(at + kLeaderLength, base - 1 - kLeaderLength), data, &Reserve);
    };
    for (size_t behind = 0; bOrigin && behind <= Origin; ++behind)
        if (covers(Origin - behind)) return Origin - behind;
    for (auto it = from; it != Starts.end() && !Reserve.Spent(); ++it)
        if (!Quotes(before, *it, true) && covers(*it)) return *it;
    return npos;
}

void MarcFileDivision::DivideByLength(size_t at, size_t limit) {
    while (at < limit) {
        size_t length = 0;
        const bool bLength = at + kNumberWidth <= limit && DigitsAt(Stretch, at, kNumberWidth, length);
        at = bLength && length >= kLeaderLength && at + length < limit ? at + length : limit;
        EndList.push_back(at);
    }
}

void MarcFileDivision::DivideAfterSpending(size_t owner) {
    ByLength = true;
    EndList.clear();
    Behind = owner != npos && owner <= Origin ? Origin - owner : Origin - First;
    if (owner == npos || owner > Origin) DivideByLength(First, owner != npos ? owner : Stretch.size());
    if (owner != npos) EndList.push_back(Stretch.size());
    LastTrueLength = owner != npos;
}

void MarcFileDivision::TellLastLength(size_t last) {
    const Verdict* verdict = FindVerdict(last);
    LastTrueLength = IsLengthField(last) || (verdict != nullptr && (verdict->Way == Readable::BySpans ||
                                                                   verdict->Way == Readable::AtTerminators));
}

bool MarcFileDivision::CoversWithOneOctetOff(size_t at) {
    const size_t n = Stretch.size();
    if (Stretch.back() != kRecordTerminator || !IsLengthField(at)) return false;
    const auto length = static_cast<size_t>(LengthValue(Stretch.substr(at, kNumberWidth)));
    // Where the directory begins, and the octets between its terminator and
    // the data: a leader an octet short; a leader an octet long, or a stray
    // octet before the data.
    struct Reading {
        size_t Directory = 0;
        size_t Stray = 0;
    };
    std::array<Reading, 2> readings{};
    size_t count = 0;
    if (length == n - at + 1) readings[count++] = {kLeaderLength - 1, 0};
    // An octet gained stands before the record where the octet after it
    // begins a length field and a record that covers its data by its own
    // leader: that one is read.
    if (length + 1 == n - at &&
        !(IsLengthField(at + 1) && Budget.Spend(n - at) && iso2709::IsCoveredRecord(Stretch.substr(at + 1)))) {
        readings[count++] = {kLeaderLength + 1, 0};
        readings[count++] = {kLeaderLength, 1};
    }
    for (size_t k = 0; k < count; ++k) {
        // The directory: entries, their lengths and starts digits, up to the
        // first field terminator after its start, which stands where a next
        // entry would.
        const size_t directory = at + readings[k].Directory;
        size_t t = directory;
        size_t value = 0;
        while (t + kEntryLength < n && Stretch[t] != kFieldTerminator && Stretch[t + 1] != kFieldTerminator &&
               Stretch[t + 2] != kFieldTerminator && iso2709::FourDigits(Stretch.data() + t + kFieldLengthAt, value) &&
               iso2709::FiveDigits(Stretch.data() + t + kFieldStartAt, value))
            t += kEntryLength;
        if (!Budget.Spend(t - directory + kEntryLength) || t == directory || Stretch[t] != kFieldTerminator) continue;
        const size_t dataStart = t + 1 + readings[k].Stray;
        if (dataStart < n - 1 &&
            iso2709::SpansCoverData(
                Stretch.substr(directory, t - directory),
                iso2709::DataTerminators{Stretch.substr(dataStart, n - 1 - dataStart), IndexIfBuilt(), dataStart},
                &Budget))
            return true;
    }
    return false;
}

void MarcFileDivision::Divide(std::string_view sStretch, size_t origin) {
    Stretch = sStretch;
    Origin = origin;
    Behind = 0;
    EndList.clear();
    Ends = {};
    LastTrueLength = true;
    ByLength = false;
    DivideStretch();
    if (Ends.empty()) Ends = EndList;
}

void MarcFileDivision::DivideStretch() {
    const size_t n = Stretch.size();
    // Shorter than a length field: one piece, as read.
    if (n < kNumberWidth) {
        EndList.push_back(n);
        LastTrueLength = false;
        return;
    }
    FindOriginLength();
    // A stretch too short for a record is one piece.
    if (n < Origin + kLeastRecord) {
        Behind = Origin - First;
        EndList.push_back(n);
        LastTrueLength = IsLengthField(First);
        return;
    }
    ClearForStretch();
    Budget.Spend(n);
    FindStarts();
    // One place, a length field, and no start after it: one record, its
    // length told, however its fields read.
    if (Starts.empty() && Origin == 0 && !Budget.Spent() && IsLengthField(0)) {
        EndList.push_back(n);
        return;
    }
    // A record whose length is one off by an octet its leader lost or gained,
    // or a stray octet before its data, and whose entries, read so, cover
    // its data: one record, its length told, whatever its fields quote.
    if (CoversWithOneOctetOff(First)) {
        Behind = Origin - First;
        EndList.push_back(n);
        return;
    }
    if (n > kMaxRecordLength + 1 && Starts.size() + Origin + 1 > kUnindexedPlaces) IndexTerminators();
    SpanEnds.clear();
    LastAsked = 0;
    SiftStarts();
    if (LiveStarts + Origin + 1 > kUnindexedPlaces) IndexTerminators();
    if (Budget.Spent()) return DivideAfterSpending(FirstCovering(Starts.begin(), true, OriginFields()));

    // The record that owns the terminator: walking the starts in order, the
    // first readable by its spans whose fields cover its data, else the last
    // readable by its spans, else the first readable at its terminators. A
    // leader quoted in a record (at the origin, or the last readable by its
    // spans before it) starts nothing; a record that lost its terminator
    // leaves octets after its fields, where the next one stands. A place of
    // the origin whose five octets are no length field starts nothing where
    // the blanks before it begin one.
    size_t tried = 0;  // of Starts
    size_t owner = OwnerBySpans(tried);
    while (tried < Starts.size() && StartVerdicts[tried].Dead) ++tried;
    if (Budget.Spent())
        return DivideAfterSpending(
            FirstCovering(Starts.begin() + static_cast<ptrdiff_t>(tried), owner == npos && CurrentAt == npos,
                          CurrentAt != npos ? CurrentFields() : OriginFields()));
    if (owner == npos && CurrentAt != npos) owner = OwnerInGaps();
    else if (owner == npos) owner = OwnerAtTerminators();
    if (Budget.Spent()) return DivideAfterSpending(FirstCovering(Starts.begin(), true, OriginFields()));
    if (owner != npos && owner <= Origin) return OneRecordFrom(owner);

    // Where nothing is readable, a record whose terminator stands where its
    // length field says is one record; otherwise the last record begins at
    // the first start whose length counts the octets to the end (but one
    // readable only at its terminators where the record before it places a
    // field).
    if (owner == npos && LengthEndsAt != npos) return OneRecordFrom(LengthEndsAt);
    if (owner == npos) owner = OwnerByLength();
    if (Budget.Spent()) return DivideAfterSpending(FirstCovering(Starts.begin(), true, OriginFields()));
    DivideBeforeOwner(owner);
}

inline void MarcFileDivision::FindOriginLength() {
    // The origin's length field: where it counts the octets to the end, and
    // where a leader follows it (the blanks before the first digit may stand
    // for its first digits).
    const size_t n = Stretch.size();
    LengthEndsAt = LeaderAt = npos;
    for (size_t behind = 0; behind <= Origin; ++behind) {
        const size_t at = Origin - behind;
        if (!IsLengthField(at)) continue;
        if (LengthEndsAt == npos && static_cast<size_t>(LengthValue(Stretch.substr(at, kNumberWidth))) == n - at)
            LengthEndsAt = at;
        if (LeaderAt == npos && at + kNumberWidth < n && !rt::IsAsciiDigit(Stretch[at + kNumberWidth])) LeaderAt = at;
    }
    First = LengthEndsAt != npos ? LengthEndsAt : LeaderAt != npos ? LeaderAt : Origin;
}

inline void MarcFileDivision::ClearForStretch() {
    OriginVerdicts.fill(Verdict());
    AtOrigin.Clear();
    AtOriginNoted = false;
    Current.Clear();
    CurrentAt = CurrentReach = npos;
    CurrentNoted = false;
    Before.Clear();
    QuoterAt = npos;
    LastFieldEnd = kUnknown;

    Budget = {kWorkPerOctet * Stretch.size() + kLeastWork};
    Reserve = {kReservePerOctet * Stretch.size() + kLeastWork};
    Indexed = false;
}

inline void MarcFileDivision::IndexTerminators() {
    // The index pays once several starts are read (or, in a stretch longer
    // than a directory's five digits can tell, their base addresses are
    // looked for); a stretch of one record (however long) is read without it.
    if (Indexed) return;
    Index.Index(Stretch);
    Indexed = true;
    Budget.Spend(Stretch.size() / 8);
}

inline void MarcFileDivision::SiftStarts() {
    // The starts that may be records; the others are marked dead.
    LiveStarts = 0;
    for (size_t i = 0, shape = 0; i < Starts.size(); ++i) {
        while (shape < Shapes.size() && Shapes[shape] < Starts[i]) ++shape;
        LastAsked = i;
        const bool bShape = shape < Shapes.size() && Shapes[shape] == Starts[i];
        if (!MayBeRecord(Starts[i], bShape)) {
            StartVerdicts[i].Way = Readable::No;
            StartVerdicts[i].Dead = true;
        } else {
            ++LiveStarts;
        }
    }
    LastAsked = 0;
    for (size_t behind = 0; behind <= Origin; ++behind)
        if (!MayBeRecord(Origin - behind, false)) OriginVerdicts[behind].Way = Readable::No;
}

inline void MarcFileDivision::OneRecordFrom(size_t at) {
    Behind = Origin - at;
    EndList.push_back(Stretch.size());
    TellLastLength(at);
}

inline size_t MarcFileDivision::OwnerBySpans(size_t& tried) {
    // The first start readable by its spans whose fields cover its data, the
    // origin's places first; the last one readable by its spans becomes the
    // current record. `tried` is left past the last start tried (dead ones
    // are passed over).
    size_t owner = npos;
    for (size_t behind = 0; owner == npos && !Budget.Spent() && behind <= Origin; ++behind)
        if (IsOriginPlace(Origin - behind) && ReadsBySpans(Origin - behind, owner)) break;
    for (; owner == npos && !Budget.Spent() && tried < Starts.size(); ++tried) {
        if (StartVerdicts[tried].Dead) continue;
        LastAsked = tried;
        ReadsBySpans(Starts[tried], owner);
    }
    return owner;
}

inline bool MarcFileDivision::ReadsBySpans(size_t at, size_t& owner) {
    // Whether the start at `at`, not quoted, reads by its spans: where it
    // covers its data it owns the terminator, else it becomes the current
    // record. (A start is weighed as a quote followed by fields once it reads
    // by its spans: its fields' reach is known then.)
    Verdict& verdict = VerdictOf(at);
    if (verdict.Way == Readable::No || (at > Origin && QuotedInFields(at)) ||
        ReadableToEnd(at, verdict) != Readable::BySpans || QuotedBefore(at))
        return false;
    // The fields of one that does not cover its data, for the starts after it.
    if (verdict.Covered) {
        owner = at;
    } else {
        CurrentAt = at;
        CurrentReach = ReachOf(&verdict);
        // A directory with a five-digit length is noted as read now.
        CurrentNoted = Layout.WideEntry != npos;
        if (CurrentNoted) NoteFields(at, Stretch.size(), true, Current);
    }
    return true;
}

inline bool MarcFileDivision::QuotedInFields(size_t at) {
    // A start quoted by the last record readable by its spans, else by the
    // record at the origin; a start past its fields' reach is not.
    if (CurrentAt != npos) return at < CurrentReach && Quotes(CurrentFields(), at, true);
    Verdict* verdict = FindVerdict(at);
    if (verdict == nullptr) return Quotes(OriginFields(), at, true);
    if (verdict->ByOrigin == Quote::Unknown)
        verdict->ByOrigin = Quotes(OriginFields(), at, true) ? Quote::Yes : Quote::No;
    return verdict->ByOrigin == Quote::Yes;
}

inline bool MarcFileDivision::QuotedBefore(size_t at) {
    // A start that the record at the origin quotes with fields of its own
    // after it, while no record before it reads by its spans.
    return at > Origin && CurrentAt == npos && FollowedByFieldsOf(First, at);
}

inline bool MarcFileDivision::Quoted(size_t at) { return QuotedInFields(at) || QuotedBefore(at); }

inline size_t MarcFileDivision::OwnerInGaps() {
    size_t owner = CurrentAt;
    // Another start in a gap of its fields begins a record of its own:
    // one readable at its terminators, else the first whose length counts
    // the octets to the end (a record with a field terminator inside a
    // field, say), else the first. One readable only at its terminators
    // inside a field of it is none.
    size_t firstInGap = npos;
    size_t spelledInGap = npos;
    // A record whose own length counts the octets to the terminator owns
    // it against any start in its gaps that cannot be read.
    const bool bLengthEndsHere = CurrentAt == LengthEndsAt || std::binary_search(Spelled.begin(), Spelled.end(), CurrentAt);
    for (auto it = std::upper_bound(Starts.begin(), Starts.end(), CurrentAt); it != Starts.end() && !Budget.Spent();
         ++it) {
        const RecordFields& current = CurrentFields();
        if (Quotes(current, *it, true) || (*it < current.At + current.Base)) continue;
        const Readable way = ReadableToEnd(*it);
        if (way == Readable::AtTerminators && PlacedInto(current, *it)) continue;
        if (firstInGap == npos) firstInGap = *it;
        if (spelledInGap == npos && std::binary_search(Spelled.begin(), Spelled.end(), *it)) spelledInGap = *it;
        if (way == Readable::AtTerminators) {
            owner = *it;
            break;
        }
    }
    if (owner == CurrentAt && !bLengthEndsHere)
        owner = spelledInGap != npos ? spelledInGap : firstInGap != npos ? firstInGap : owner;
    return owner;
}

inline size_t MarcFileDivision::OwnerAtTerminators() {
    for (size_t behind = 0; !Budget.Spent() && behind <= Origin; ++behind)
        if (IsOriginPlace(Origin - behind) && ReadableToEnd(Origin - behind) == Readable::AtTerminators)
            return Origin - behind;
    for (size_t i = 0; !Budget.Spent() && i < Starts.size(); ++i) {
        if (StartVerdicts[i].Dead) continue;
        const size_t at = Starts[LastAsked = i];
        if (!Quoted(at) && ReadableToEnd(at) == Readable::AtTerminators && !PlacedInto(RecordBefore(at), at)) return at;
    }
    return npos;
}

inline size_t MarcFileDivision::OwnerByLength() {
    for (auto it = Spelled.begin(); it != Spelled.end() && !Budget.Spent(); ++it)
        if (!Quoted(*it) && !(ReadableToEnd(*it) == Readable::AtTerminators && PlacedInto(RecordBefore(*it), *it)))
            return *it;
    return npos;
}

inline void MarcFileDivision::DivideBeforeOwner(size_t owner) {
    // The octets before it: a record at each start that lies neither in the
    // directory nor in a whole field of the record before it, at a leader's
    // shape (a start by length counts the octets to the end: it begins no
    // record before the last), nor, where it is readable only at its
    // terminators, where the record before it places a field.
    const size_t n = Stretch.size();
    const auto& places = Shapes;
    const size_t limit = owner != npos ? owner : n;
    size_t at = First;
    Behind = Origin - First;
    auto next = std::upper_bound(places.begin(), places.end(), Origin);
    // The records begun at the places, marked in their verdicts.
    size_t begun = 0;
    for (;;) {
        // The fields of the record before, noted only where a start stands
        // within their reach.
        Verdict* verdict = FindVerdict(at);
        if (begun != 0) verdict->Begins = true;
        const size_t reach = ReachOf(verdict);
        const uint32_t spans = verdict != nullptr && verdict->HasSpans ? verdict->Reach + 1 : kUnknown;
        PrecedingRecord before{at, limit, reach, spans};
        while (next != places.end() && *next < limit && StartsNothing(before, *next)) ++next;
        if (Budget.Spent()) {
            // The records before the owner by their lengths; the owner whole.
            ByLength = true;
            for (size_t i = 0; EndList.size() < begun; ++i)
                if (StartVerdicts[i].Begins) EndList.push_back(Starts[i]);
            DivideByLength(at, limit);
            if (owner != npos) EndList.push_back(n);
            return TellLastLength(owner != npos ? owner : at);
        }
        if (next == places.end() || *next >= limit) break;
        at = *next++;
        ++begun;
    }
    TellLastLength(owner != npos ? owner : at);
    // The ends are written over the shapes, which are asked no more (a
    // shape's place in Shapes is never before its place among the ends): the
    // places where a record begins, the owner, the stretch's end.
    size_t k = 0;
    for (size_t i = 0; k < begun; ++i)
        if (StartVerdicts[i].Begins) Shapes[k++] = Starts[i];
    Shapes.resize(k);
    if (owner != npos) Shapes.push_back(static_cast<uint32_t>(owner));
    Shapes.push_back(static_cast<uint32_t>(n));
    Ends = Shapes;
}

inline bool MarcFileDivision::StartsNothing(PrecedingRecord& record, size_t place) {
    // A place that the record before holds by the rules above starts
    // nothing; else one that it quotes with fields of its own after it,
    // however damaged its leader or entries (weighed only then).
    return HeldBefore(record, place) || FollowedByFieldsOf(record.At, place);
}

inline bool MarcFileDivision::HeldBefore(PrecedingRecord& record, size_t place) {
    const size_t at = record.At;
    const size_t limit = record.Limit;
    if (place >= record.Reach) return false;
    if (record.Reach != npos) {
        // Every entry of the record before was read: its directory
        // is one, and a whole field that holds the place ends on the
        // first terminator after it.
        const size_t base = BaseAt(at, limit);
        if (base == 0) return false;
        if (place < at + base) return place > at;
        if (record.Spans != kUnknown ? InWholeSpan(record.Spans, at + base, limit, place)
                                     : QuotedByFields(at, base, limit, place))
            return place > at;
        if (!MayReadAtTerminators(place, limit)) return false;
    }
    if (!record.Noted) NoteFields(at, limit, false, Before);
    record.Noted = true;
    const RecordFields& before = Before;
    if (Quotes(before, place, false)) return true;
    const auto it = std::upper_bound(before.Spans.begin(), before.Spans.end(), std::make_pair(place, SIZE_MAX));
    const bool bInField = place < before.At + before.Base || (it != before.Spans.begin() && place < std::prev(it)->second);
    return bInField && MayReadAtTerminators(place, limit) && ReadableAt(place, limit) == Readable::AtTerminators &&
           PlacedInto(before, place);
}

Utf8MarcFileClass::Utf8MarcFileClass() = default;

Utf8MarcFileClass::~Utf8MarcFileClass() { CloseFile(); }

bool Utf8MarcFileClass::FileIsSegmented() const { return FileIsSegmented_; }
bool Utf8MarcFileClass::EndOfFile() const { return EndOfFile_; }
std::string Utf8MarcFileClass::MarcFileName() const { return MarcFileName_; }
void Utf8MarcFileClass::MarcFileName(const std::string& vNewValue) { OpenFile(vNewValue, false); }
int32_t Utf8MarcFileClass::RecordIndex() const { return RecordIndex_; }
int32_t Utf8MarcFileClass::StretchesDividedByLength() const { return StretchesDividedByLength_; }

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
    Ensure(first + kSegmentStartLength);
    // Plain: characters 1-5 the record length, 6 leader/05 (a letter).
    // Segmented: 1-5 the segment header, 6-10 the record length, 11 leader/05
    // no digit; and the file begins as a record's first segment does, so that
    // a line before plain records (a count, "10\n") makes no segmented file.
    const std::string_view sTest = std::string_view(CarryOver).substr(CarryOverPosition + first);
    FileIsSegmented_ = BeginsAsRecordSegment(sTest) && !rt::IsAsciiDigit(sTest[10]);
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
    if (CarryOverPosition > std::max(kMaxRecordLength, Buffered() / kTakenPart)) {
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

void Utf8MarcFileClass::PushBack(std::string_view sText) {
    // Into the place of the characters taken, which the buffer still holds.
    const size_t n = std::min(sText.size(), CarryOverPosition);
    CarryOverPosition -= n;
    CarryOver.replace(CarryOverPosition, n, sText.substr(sText.size() - n));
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
    const auto lengthField = [&] {
        return static_cast<size_t>(LengthValue(std::string_view(CarryOver).substr(CarryOverPosition, kNumberWidth)));
    };

    // Without a record terminator within the largest stretch (or before the
    // end of the file), the record is as long as its length field says, or
    // as far as the file goes.
    const size_t at = FindRecordTerminator();
    if (at == npos) {
        const size_t lLength = lengthField();
        Ensure(std::max(lLength, kNumberWidth));
        return DeliverBuffered(sRecord, 0, std::min(std::max(lLength, kNumberWidth), Buffered()), false);
    }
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
    std::string sAssembled;
    // A segment of this record has been read: from then on the record is
    // delivered, whole or as far as it goes, so that a cut one reaches the
    // load, which refuses it with its message.
    bool bBegun = false;
    // The record is as long as its own length field says; what follows is
    // filler. A length field that is no number gives an empty record.
    const auto deliver = [&] {
        const auto lLength = static_cast<size_t>(LengthValue(sAssembled.substr(0, kNumberWidth)));
        sAssembled.resize(std::min(lLength, sAssembled.size()));
        return Deliver(sRecord, std::move(sAssembled));
    };
    const auto cut = [&] { return bBegun ? deliver() : EndReading(); };
    for (;;) {
        // The segment header: the type after anything that is not a digit
        // (blanks, line breaks, filler, junk, as in the plain layout), then
        // four characters of length, which counts the header.
        char cType = 0;
        do {
            if (!NextCharAfterHighOctets(cType)) return cut();
        } while (!rt::IsAsciiDigit(cType));
        std::string sLength;
        if (!TakeChars(4, sLength)) return cut();
        if (!IsSegmentLength(sLength)) {
            // A bad segment: reading resumes where a record's first segment
            // begins; the record it interrupted is cut.
            PushBack(sLength);
            SkipToRecordSegment();
            if (bBegun) return deliver();
            continue;
        }
        const int iType = cType - '0';
        if ((iType == 0 || iType == 1) && bBegun) {
            // A new record begins before this one ended: this one is cut.
            PushBack(cType + sLength);
            return deliver();
        }
        bBegun = true;
        const auto lData = static_cast<size_t>(LengthValue(sLength)) - kNumberWidth;
        std::string sData;
        const bool bWhole = TakeChars(lData, sData);
        // No record is longer than 99,999 characters: the rest of an overlong
        // assembly is read and dropped.
        sAssembled.append(sData, 0, std::min(sData.size(), kMaxRecordLength - sAssembled.size()));
        if (!bWhole || iType == 0 || iType == 3) return deliver();
    }
}

void Utf8MarcFileClass::SkipToRecordSegment() {
    for (;;) {
        if (Buffered() < kSegmentStartLength) Fill(kBlockLength);
        if (Buffered() < kSegmentStartLength) {
            Consume(Buffered());
            return;
        }
        if (IsRecordSegmentStart(std::string_view(CarryOver).substr(CarryOverPosition, kSegmentStartLength))) return;
        Consume(1);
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
