// The reader of files of MARC records, plain and segmented.
//
// All reading goes through one buffer (CarryOver from CarryOverPosition on):
// a 64 KiB block read ahead through platform::ReadChars, so file names take
// the Windows-path mapping, filled further as a record needs it. A record is
// found in the buffer and copied out once (DeliverBuffered; a long record is
// handed over in the buffer itself, so that its octets do not fill fresh
// pages twice); nothing is pushed back. Lengths are read by rt::Digits with
// blanks, tabs and line feeds skipped.
//
// What lies whole comes first. At each place the reading stands on (a digit
// after whatever is not one), a record that lies whole in its segments
// (marc_file_segments.h) is delivered whole, whatever stands before or after
// it and whichever layout the reading was in; so is a plain record whose
// length field, leader, directory and terminator agree. The reader's
// guesses (a record cut short or damaged, a segment whose header lies, the
// octets between records) apply only to what stands between such records:
// a guess never takes a whole record's octets, and never takes a segment
// header of the file into a piece where segments chain.
//
// A plain record is read from its first digit up to the next record
// terminator, searched a block at a time up to the largest stretch, no octet
// searched twice; past a record and a block, the file is searched ahead
// without being held (LookAhead), so that a file of records that lost their
// terminators is held a record at a time, as a sound one is. A piece that
// ends on a terminator before a length field could is delivered as read at
// once. Octets that make one whole record (iso2709::IsCoveredRecord, also
// with up to four blanks for the length field's first digits) are delivered
// as one record with their true length; any other stretch is divided by
// MarcFileDivision (marc_file_division.h), whose tests spend from a budget of
// work per octet so that every file reads in linear time (past it the record
// that covers its data is still delivered whole, the rest divided by the
// length fields, and StretchesDividedByLength counts it). The owner of the
// terminator is delivered with its true length in its first five octets
// (99999 for a longer record, which the load accepts) where those octets are
// a length field or the owner is readable; pieces before it, and whatever
// nothing reads, are delivered as read for the load to refuse or warn about.
// Non-digits at the end of a file (NULs, blanks, padding) are no record. A
// stretch that holds the start of a record whole in its segments, a record's
// first segment whose segments follow, or segments that continue a record
// is divided there instead: what stands before is delivered as read (a piece
// at each record's head in it), and the segments are read as such.
//
// Segmented records keep at most 99,999 octets. A record's first segment that
// does not lie whole with the segments after it (a damaged or cut record)
// is read as far as its segments follow one another (each header where the
// segment before ends, past a few blanks, line breaks or foreign octets, and
// followed in turn by a header, a record's head or the end of the file), up
// to where a record that lies whole or another record's first segment
// begins, and delivered for the load to refuse. Segments that continue a
// record whose first segment is not here, and in a segmented reading any
// octets that begin no record, are passed over up to the next place where a
// record begins; nothing with a record's head is passed over.
//
// Every place looked at is weighed in a bounded number of octets, and what
// one look found is not looked for again (the places known to begin no
// whole record), so that a damaged file still reads in linear time. The
// octets passed over, and the headers and filler of the segmented records
// delivered, are counted (OctetsPassedOver, OctetsInSegmentFrames).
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
#include "marc/record/marc_file_segments.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"
#include "platform/text_file.h"

using marc_file::LengthValue;
using marc_file::npos;
using marc_file::SegmentHeader;
using marc_file::Weighed;

namespace {

constexpr size_t kLargestStretch = Utf8MarcFileClass::kLargestStretch;
// A record at least this long is handed over in the buffer that holds it,
// so that its octets are not copied into fresh pages.
constexpr size_t kHandOver = 262144;
constexpr size_t kProbeLength = 29;
// Where a leader's counts ("22") begin.
constexpr size_t kLeaderCountsAt = 10;

// Octets read at a time while looking for the start of a record.
constexpr size_t kBlockLength = 65536;
// What was taken from the buffer may grow to this part of what is buffered
// after it before it is dropped, so that a long stretch read ahead (searched
// for a record terminator) is moved once for every eighth of its length
// taken, not for every record.
constexpr size_t kTakenPart = 8;
// The buffer's room: the largest stretch, that part of it taken, the record
// before it, a block read ahead, and the chain of a record in segments.
constexpr size_t kRoom = kLargestStretch + kLargestStretch / kTakenPart + kLargestNumber + 2 * kBlockLength +
                        marc_file::kLongestChain;
// Octets already taken that the buffer keeps in front of what is still to be
// read: the blanks that may stand for the first digits of a length field.
constexpr size_t kKeptBehind = kNumberWidth - 1;

// The buffer reads on a block at a time in search of a record terminator up
// to this many octets from the reading place; further on the file is searched
// ahead without being held.
constexpr size_t kLookAheadFrom = kLargestNumber + kBlockLength;

// The octets buffered ahead of a place before what stands there is weighed:
// two of the longest segments and what follows them; a test that needs more
// (a record in many segments) asks for them.
constexpr size_t kWeighWindow = 2 * (marc_file::kSegmentHeaderLength + marc_file::kLongestSegment) +
                                marc_file::kSegmentGap + 2 * kLeaderLength;
// The octets after the file's first digit in which the layout test looks
// for the first record that lies whole: a record and its segments' headers,
// and a block.
constexpr size_t kProbeSearch = kLargestNumber + kLargestNumber / 8 + kBlockLength;

bool IsHighOctet(char c) { return static_cast<unsigned char>(c) > 127; }

// Where a plain record begins: five digits and a letter at leader/05, or,
// whatever leader/05 holds, a leader's codes and a base address whose
// directory ends on a field terminator where it says (within s).
bool IsPlainRecordStart(std::string_view s) {
    size_t length = 0;
    if (s.size() <= kNumberWidth || !iso2709::DigitsAt(s, 0, kNumberWidth, length)) return false;
    if (rt::IsAsciiLetter(s[kNumberWidth])) return true;
    return iso2709::LeaderStructureAt(s, 0);
}

// A digit, told in one comparison (the scans below test every octet).
inline bool IsDigitOctet(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0') < 10; }

// Five digits at p: what every place weighed begins with (a segment header,
// a length field).
inline bool FiveDigitsAt(const char* p) {
    return IsDigitOctet(p[0]) && IsDigitOctet(p[1]) && IsDigitOctet(p[2]) && IsDigitOctet(p[3]) && IsDigitOctet(p[4]);
}

// The first place from p before stop where five digits stand (stop if
// none); the octets before stop + 4 are read. A place whose fifth octet is
// no digit rules out the five places up to it, so text is passed five
// octets at a time. runFrom and runTo keep where the run of digits found
// last begins and ends (places in the file; `here` is the file's place of
// s), so that each place in a run is told at once, in this search and the
// next.
inline size_t NextFiveDigits(const char* s, size_t p, size_t stop, size_t here, size_t& runFrom, size_t& runTo) {
    if (here + p >= runFrom && here + p + kNumberWidth <= runTo) return std::min(p, stop);
    while (p < stop) {
        size_t k = kNumberWidth;
        while (k > 0 && IsDigitOctet(s[p + k - 1])) --k;
        if (k == 0) {
            const size_t readable = stop + kNumberWidth - 1;
            size_t end = p + kNumberWidth;
            while (end < readable && IsDigitOctet(s[end])) ++end;
            runFrom = here + p;
            runTo = here + end;
            return p;
        }
        p += k;
    }
    return stop;
}

// Of `kinds`, those that may stand at p, where five digits stand, told by a
// few octets before the tests weigh them (KindAt): a segment header's type
// and length, a record's length, a leader's codes not all digits, a record
// terminator where a length says.
inline unsigned PlausibleKinds(std::string_view s, size_t p, unsigned kinds, unsigned wholeSegmented,
                               unsigned wholePlain, unsigned firstSegments, unsigned recordHead,
                               unsigned continuations) {
    if (p + 2 * kNumberWidth > s.size()) return kinds;
    const char* q = s.data() + p;
    // After a header, a record's length: five digits, or blanks and then
    // digits.
    const bool bTen = FiveDigitsAt(q + kNumberWidth);
    bool bLengthAfter = bTen;
    if (q[5] == ' ') {
        size_t i = kNumberWidth + 1;
        while (i < 2 * kNumberWidth - 1 && q[i] == ' ') ++i;
        for (bLengthAfter = true; i < 2 * kNumberWidth && bLengthAfter; ++i) bLengthAfter = IsDigitOctet(q[i]);
    }
    const size_t segment = static_cast<size_t>(q[1] - '0') * 1000 + static_cast<size_t>(q[2] - '0') * 100 +
                           static_cast<size_t>(q[3] - '0') * 10 + static_cast<size_t>(q[4] - '0');
    unsigned plausible = 0;
    if (q[0] == '0' || q[0] == '1') {
        // A record whole in its segments: in one segment ("0") a length that
        // fits it and ends on a record terminator; a first one ("1") followed
        // by a header, or blanks.
        // (A record in one segment is longer than a leader.)
        bool bWhole = q[0] == '0' ? segment > kNumberWidth + kLeaderLength && bLengthAfter
                                  : segment >= kNumberWidth && (segment < 2 * kNumberWidth || bLengthAfter);
        if (bWhole && q[0] == '0' && segment >= 2 * kNumberWidth && IsDigitOctet(q[5])) {
            size_t record = 0;
            iso2709::FiveDigits(q + kNumberWidth, record);
            bWhole = record + kNumberWidth <= segment &&
                     (p + kNumberWidth + record > s.size() || q[kNumberWidth + record - 1] == kRecordTerminator);
        } else if (bWhole && q[0] == '1' && p + segment < s.size()) {
            const char next = q[segment];
            bWhole = next == '2' || next == '3' || next == ' ';
        }
        if (bWhole) plausible |= wholeSegmented;
        // A first segment: a record's length that its segment holds ("0")
        // or does not ("1"), and after it a leader's codes, not a run of
        // digits.
        // (A first segment that holds less than a leader, followed where it
        // ends by the next header: its leader is gathered from the segments.)
        if (q[0] == '1' && segment > kNumberWidth && segment < kNumberWidth + kLeaderLength &&
            (p + segment >= s.size() || s[p + segment] == '2' || s[p + segment] == '3'))
            plausible |= firstSegments;
        else if (segment >= 2 * kNumberWidth && bLengthAfter) {
            size_t record = 0;
            bool bFirst = p + 3 * kNumberWidth > s.size() || !FiveDigitsAt(q + 2 * kNumberWidth);
            if (bFirst && iso2709::FiveDigits(q + kNumberWidth, record))
                bFirst = record > kLeaderLength &&
                         (q[0] == '0' ? record <= segment : record > segment - kNumberWidth);
            if (bFirst) plausible |= firstSegments;
        }
    } else if (q[0] == '2' || q[0] == '3') {
        plausible |= continuations;
    }
    // A record's head: a MARC 21 status (or a blank) at leader/05, or the
    // entry map of a leader without codes.
    if (!bTen && (q[5] == ' ' || iso2709::IsMarc21LeaderCode(0, q[5]) || p + kLeaderLength > s.size() ||
                  std::memcmp(q + 20, "4500", 4) == 0 || std::memcmp(q + 20, "    ", 4) == 0))
        plausible |= recordHead;
    // A record that lies whole: no digit at leader/05-06. (A length field of
    // 99999 may stand for a record longer than that.)
    const size_t length = segment + static_cast<size_t>(q[0] - '0') * 10000;
    if (length > kLeaderLength && !IsDigitOctet(q[5]) && !IsDigitOctet(q[6]) &&
        (p + length > s.size() || q[length - 1] == kRecordTerminator || length == kLargestNumber))
        plausible |= wholePlain;
    return kinds & plausible;
}

// Whether five digits at p stand in a record's leader from its counts
// ("22") on, with the base address: a record begins there, not a segment.
// (A leader's codes at 05-09 are no digits; digits there begin no leader.)
bool InLeaderCounts(std::string_view s, size_t p) {
    for (size_t back = kLeaderCountsAt; back < kLeaderLength && back <= p; ++back)
        if (rt::IsAsciiDigit(s[p - back + kNumberWidth - 1]) && marc_file::RecordHeadAt(s, p - back, true))
            return true;
    return false;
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
int64_t Utf8MarcFileClass::OctetsPassedOver() const { return OctetsPassedOver_; }
int64_t Utf8MarcFileClass::OctetsInSegmentFrames() const { return OctetsInSegmentFrames_; }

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
    HeadCuts = {npos, npos};
    StretchesDividedByLength_ = 0;
    StretchesPastLargest_ = 0;
    PastLargest = false;
    ReadingSegmented = SeenSegments = false;
    for (AnchorScan& scan : Anchors) scan = {};
    Terminators = {};
    for (ChainWeighed& chain : Chains) chain = {};
    SegmentsSearch = {};
    FrameUntil = 0;
    ContinuationCut = ContinuationCutEnd = npos;
    FirstSegmentPassed = {npos, 0};
    LongPlaces = {npos, npos};
    LongWork = 0;
    Digits = {};
    OctetsPassedOver_ = 0;
    OctetsInSegmentFrames_ = 0;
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
    ReadingSegmented = false;
    // The octets the test reads are the buffer's first octets, and reading
    // goes on after them: a file is read once, from its first octet, so that
    // a pipe, a FIFO or standard input loses nothing.
    if (!Ensure(kProbeLength)) RaiseRuntimeError(ErrorNumber::InputPastEndOfFile);
    // Both layouts pass over what stands before the first digit (a byte-order
    // mark, line breaks, blanks, other junk), so the test starts there; a long
    // run of such octets is passed over here but for its last few, which may
    // be blanks that stand for a length field's first digits.
    size_t first = 0;
    for (;;) {
        first = Here().find_first_of("0123456789");
        if (first != npos) break;
        PassOver(Buffered() - std::min(Buffered(), kKeptBehind));
        if (!Fill(kBlockLength)) return;
    }
    // The layout of the first record that lies whole from the first digit on
    // (a line, a damaged or cut record, a part of a file that begins inside
    // a record may stand before it); where none does within a record and a
    // block, segmented where a record's first segment is followed by the
    // next one, or where segments that continue a record end as a record's
    // do (a part cut from inside a record's segments); else plain.
    // (After a record's head, a record whole in one segment is as likely the
    // plain record after the end of the record cut before it: the next
    // record that lies whole tells.)
    unsigned kind = 0;
    const bool bHead = marc_file::RecordHeadAt(Here(), first);
    size_t at = NextLandmark(first, first + kProbeSearch, kWholeSegmented | kWholePlain, kind);
    while (at != npos && bHead && kind == kWholeSegmented && PlainRecordInOneSegmentAt(at))
        at = NextLandmark(Chain.End, first + kProbeSearch, kWholeSegmented | kWholePlain, kind);
    if (at != npos) {
        FileIsSegmented_ = kind == kWholeSegmented;
    } else {
        FileIsSegmented_ =
            NextLandmark(first, first + kProbeSearch, kFirstSegmentFollowed | kProperContinuation, kind) != npos;
    }
    ReadingSegmented = FileIsSegmented_;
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
    // The blanks before the reading place that the record takes were
    // counted as passed over.
    if (behind != 0) {
        const size_t here = BufferStart + CarryOverPosition;
        CountTaken(here - behind, here, -1);
    }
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
    // (A piece that stops holding its record's octets before a segment
    // header ends there, and the plan with it; in a plain reading, before
    // the heads it holds, which are delivered before the plan goes on.)
    if (const size_t n = end - here, cut = behind == 0 ? BeforeHeaderInPiece(n) : n; cut < n) {
        if (HeadCuts.From != here + cut) {
            Planned = false;
            NextPlanned = 0;
        }
        return DeliverBuffered(sRecord, 0, cut, false);
    }
    return DeliverBuffered(sRecord, behind, end - here, bTrueLength);
}


std::string_view Utf8MarcFileClass::Here() const { return std::string_view(CarryOver).substr(CarryOverPosition); }

bool Utf8MarcFileClass::FileEndsInBuffer() const { return BufferStart + CarryOver.size() >= FileLength; }

void Utf8MarcFileClass::CountTaken(size_t from, size_t to, int64_t sign) {
    // Octets of a delivered record's segments (its filler after it) count as
    // its frame; any other octet taken without a piece is passed over.
    const size_t framed = FrameUntil > from ? std::min(to, FrameUntil) - from : 0;
    OctetsInSegmentFrames_ += sign * static_cast<int64_t>(framed);
    OctetsPassedOver_ += sign * static_cast<int64_t>(to - from - framed);
}

void Utf8MarcFileClass::PassOver(size_t n) {
    const size_t here = BufferStart + CarryOverPosition;
    CountTaken(here, here + n, 1);
    Consume(n);
}

bool Utf8MarcFileClass::SkipToDigit(size_t& blanks) {
    // The first digit after anything that is not one. The blanks just before
    // it, up to four, may stand for a length field's first digits.
    const size_t from = BufferStart + CarryOverPosition;
    blanks = 0;
    bool bDigit = false;
    for (char c = 0;;) {
        // Octets already buffered are looked at in place.
        if (CarryOverPosition < CarryOver.size() && !SkipLeadingHighOctets) {
            c = CarryOver[CarryOverPosition++];
        } else if (!NextCharAfterHighOctets(c)) {
            break;
        }
        if (rt::IsAsciiDigit(c)) {
            // The buffer still holds the digit just taken: a record starts there.
            --CarryOverPosition;
            bDigit = true;
            break;
        }
        blanks = c == ' ' ? std::min(blanks + 1, kKeptBehind) : 0;
    }
    CountTaken(from, BufferStart + CarryOverPosition, 1);
    return bDigit;
}

template <class Test>
Weighed Utf8MarcFileClass::Weigh(size_t at, const Test& test) {
    // The octets from `at` on, a window at first, more while the test asks.
    size_t want = kWeighWindow;
    for (;;) {
        const bool bAll = Ensure(at + want);
        const Weighed weighed = test(Here(), !bAll);
        if (weighed != Weighed::More) return weighed;
        if (!bAll || want >= marc_file::kLongestChain + kWeighWindow) return Weighed::No;
        want = std::min(want * 4, marc_file::kLongestChain + kWeighWindow);
    }
}

unsigned Utf8MarcFileClass::AnchorAt(size_t at, unsigned kinds) {
    // Each kind of record that lies whole is weighed once at a place: the
    // places known to begin none, and the one known to begin one, are kept
    // by places in the file, which stay as the buffer moves.
    const size_t place = BufferStart + CarryOverPosition + at;
    for (const unsigned kind : {kWholeSegmented, kWholePlain}) {
        if ((kinds & kind) == 0) continue;
        AnchorScan& scan = Anchors[kind == kWholeSegmented ? 0 : 1];
        if (place >= scan.ClearFrom && place < scan.ClearTo) continue;
        if (place == scan.ClearTo && scan.AtClearTo) return kind;
        const bool bWhole =
            kind == kWholeSegmented
                ? Weigh(at, [&](std::string_view s, bool bFileEnds) {
                      return marc_file::WholeSegmentedAt(s, at, bFileEnds, Chain);
                  }) == Weighed::Yes
                : Weigh(at, [&](std::string_view s, bool bFileEnds) {
                      // The first terminator from this place on, where an
                      // earlier place's search found it.
                      const size_t start = BufferStart + CarryOverPosition;
                      size_t first = place >= Terminators.From && place <= Terminators.At
                                         ? Terminators.At - start
                                         : npos;
                      // (A record longer than its length field can tell is
                      // weighed to its terminator only within four times
                      // the octets from the head of such a record weighed
                      // before, or while all such weighing after the first
                      // has cost less than four times the file up to here,
                      // or up to that terminator where it is known, and a
                      // longest chain: heads of such records one after
                      // another cost what the file's length does, and a
                      // record after cut copies of its head, or after its
                      // own directory's end, is weighed whole; "99999"
                      // before digits, as in a directory, is no head.)
                      size_t longReach = npos;
                      size_t* pLongWork = nullptr;
                      if (s.compare(at, kNumberWidth, "99999") == 0 && at + kNumberWidth + 2 <= s.size() &&
                          !rt::IsAsciiDigit(s[at + kNumberWidth]) && !rt::IsAsciiDigit(s[at + kNumberWidth + 1])) {
                          if (place != LongPlaces[1]) LongPlaces = {LongPlaces[1], place};
                          if (LongPlaces[0] != npos) {
                              longReach = place > LongPlaces[0] ? 4 * (place - LongPlaces[0]) : 0;
                              const size_t budget = 4 * (first != npos ? start + first : place) + marc_file::kLongestChain;
                              if (budget > LongWork) longReach = std::max(longReach, budget - LongWork);
                              pLongWork = &LongWork;
                          }
                      }
                      const Weighed weighed = marc_file::WholePlainAt(s, at, bFileEnds, first, longReach, pLongWork);
                      if (first != npos && first >= at) Terminators = {place, start + first};
                      return weighed;
                  }) == Weighed::Yes;
        if (place != scan.ClearTo) scan.ClearFrom = scan.ClearTo = place;
        scan.AtClearTo = bWhole;
        if (bWhole) return kind;
        scan.ClearTo = place + 1;
    }
    return 0;
}

void Utf8MarcFileClass::AnchorsClearUpTo(size_t from, size_t to, unsigned kinds) {
    // No record begins where no five digits stand, nor where its first
    // octets say it cannot: places passed over so extend what is known
    // clear.
    const size_t here = BufferStart + CarryOverPosition;
    for (const unsigned kind : {kWholeSegmented, kWholePlain}) {
        AnchorScan& scan = Anchors[kind == kWholeSegmented ? 0 : 1];
        if ((kinds & kind) != 0 && scan.ClearTo >= here + from && scan.ClearTo < here + to && !scan.AtClearTo)
            scan.ClearTo = here + to;
    }
}

unsigned Utf8MarcFileClass::KindAt(size_t at, unsigned kinds) {
    if ((kinds & kAnchors) != 0) {
        if (const unsigned anchor = AnchorAt(at, kinds); anchor != 0) return anchor;
        if ((kinds & ~kAnchors) == 0) return 0;
    }
    Ensure(at + kWeighWindow);
    const std::string_view s = Here();
    if ((kinds & kFirstSegment) != 0 && marc_file::FirstSegmentHeadAt(s, at)) return kFirstSegment;
    if ((kinds & kFirstSegmentFollowed) != 0 && marc_file::FirstSegmentHeadAt(s, at, true) &&
        Weigh(at, [&](std::string_view s2, bool bEnds) { return marc_file::FirstSegmentChainsAt(s2, at, bEnds); }) ==
            Weighed::Yes)
        return kFirstSegmentFollowed;
    const std::string_view sNow = Here();
    if ((kinds & kRecordHead) != 0 && marc_file::RecordHeadAt(sNow, at)) return kRecordHead;
    // (The weakest evidence asked for answers.) A header that stands in a
    // record's leader (its counts "22" and base address) is none; one at
    // leader/05-09, where a leader holds codes or blanks, is read as one.
    if ((kinds & (kContinuations)) == 0) return 0;
    if (InLeaderCounts(sNow, at)) return 0;
    for (const auto& [continuation, evidenceAsked] :
         {std::pair{kContinuation, marc_file::Evidence::Followed},
          std::pair{kChainedContinuation, marc_file::Evidence::Chained},
          std::pair{kProperContinuation, marc_file::Evidence::Proper},
          std::pair{kEndingContinuation, marc_file::Evidence::Ending}}) {
        if ((kinds & continuation) == 0) continue;
        // (A copy, which a lambda may take.)
        const marc_file::Evidence evidence = evidenceAsked;
        size_t end = 0;
        if (continuation != kEndingContinuation && continuation != kProperContinuation)
            return Weigh(at, [&](std::string_view s2, bool bEnds) {
                       return marc_file::ContinuationAt(s2, at, bEnds, evidence, end);
                   }) == Weighed::Yes
                       ? continuation
                       : 0;
        // A chain weighed to its end answers for every header it was
        // followed through, so that a long run is weighed once: the same
        // answer for a record's end; for proper segments, a chain that is
        // none from its first header is none from a later one (fewer
        // segments, the same end).
        ChainWeighed& chain = Chains[continuation == kEndingContinuation ? 0 : 1];
        const size_t here = BufferStart + CarryOverPosition;
        if (std::binary_search(chain.Headers.begin(), chain.Headers.end(), here + at) &&
            (continuation == kEndingContinuation || !chain.Yes))
            return chain.Yes ? continuation : 0;
        std::vector<size_t>& headers = chain.Headers;
        chain.Yes = Weigh(at, [&](std::string_view s2, bool bEnds) {
                        return marc_file::ContinuationAt(s2, at, bEnds, evidence, end, &headers);
                    }) == Weighed::Yes;
        for (size_t& place : headers) place += here;
        headers.insert(headers.begin(), here + at);
        return chain.Yes ? continuation : 0;
    }
    return 0;
}

size_t Utf8MarcFileClass::NextLandmark(size_t from, size_t to, unsigned kinds, unsigned& kind) {
    // Places are counted from the reading place.
    const size_t here = BufferStart + CarryOverPosition;
    kind = 0;
    size_t at = from;
    while (at < to) {
        // Where only records that lie whole are looked for, the places known
        // to begin none are passed in one go.
        if ((kinds & ~kAnchors) == 0) {
            size_t nearer = npos;
            bool bAllClear = true;
            for (const unsigned k : {kWholeSegmented, kWholePlain}) {
                if ((kinds & k) == 0) continue;
                const AnchorScan& scan = Anchors[k == kWholeSegmented ? 0 : 1];
                if (here + at >= scan.ClearFrom && here + at < scan.ClearTo)
                    nearer = std::min(nearer, scan.ClearTo - here);
                else
                    bAllClear = false;
            }
            if (bAllClear && nearer != npos) {
                at = nearer;
                continue;
            }
        }
        if (!Ensure(at + kNumberWidth)) break;
        // The places up to what is buffered, told at a glance by their first
        // octets; only those that may begin what is looked for are weighed.
        const std::string_view s = Here();
        const size_t stop = std::min(to, s.size() - (kNumberWidth - 1));
        size_t p = at;
        unsigned plausible = 0;
        // (Ten digits, as in a directory, begin no record's head and no
        // record that lies whole as a plain one; nor any segment where the
        // first is above "3".)
        const unsigned inRun = kinds & (kWholeSegmented | kFirstSegment | kFirstSegmentFollowed | kContinuations);
        for (; (p = NextFiveDigits(s.data(), p, stop, here, Digits.From, Digits.To)) < stop; ++p) {
            if (here + p + 2 * kNumberWidth <= Digits.To && (inRun == 0 || s[p] > '3')) continue;
            plausible = PlausibleKinds(s, p, kinds, kWholeSegmented, kWholePlain, kFirstSegment | kFirstSegmentFollowed,
                                       kRecordHead, kContinuations);
            if (plausible != 0) break;
        }
        // No record that lies whole begins in the places passed.
        AnchorsClearUpTo(at, p, kinds & kAnchors);
        if (p == stop) {
            at = p;
            if (at >= to || (!Ensure(at + kBlockLength) && at + kNumberWidth > Buffered())) break;
            continue;
        }
        AnchorsClearUpTo(p, p + 1, kinds & kAnchors & ~plausible);
        if (const unsigned k = KindAt(p, plausible); k != 0) {
            kind = k;
            return p;
        }
        at = p + 1;
    }
    return npos;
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
    if (HeadCuts.From == BufferStart + CarryOverPosition) return DeliverHeadCut(sRecord);
    if (Planned) return DeliverPlanned(sRecord);
    for (;;) {
        size_t blanks = 0;
        if (!SkipToDigit(blanks)) return EndReading();
        Ensure(2 * kNumberWidth);
        // (Segments after a head whose first header was lost are passed over
        // as such; a last segment that ends its record, whatever follows.)
        if (ContinuationCut == BufferStart + CarryOverPosition && ContinuationCutEnd != npos) {
            PassOver(std::min(ContinuationCutEnd - ContinuationCut, Buffered()));
            ContinuationCutEnd = npos;
            continue;
        }
        const unsigned guesses = ReadingSegmented || ContinuationCut == BufferStart + CarryOverPosition
                                     ? kFirstSegment | kContinuation
                                     : kFirstSegmentFollowed | kProperContinuation;
        const unsigned plausible =
            Buffered() >= kNumberWidth && FiveDigitsAt(CarryOver.data() + CarryOverPosition)
                ? PlausibleKinds(Here(), 0, kWholeSegmented | guesses, kWholeSegmented, kWholePlain,
                                 kFirstSegment | kFirstSegmentFollowed, kRecordHead,
                                 kContinuations)
                : 0;
        if (plausible != 0) {
            // A record that lies whole in its segments, wherever it stands.
            if (KindAt(0, plausible & kWholeSegmented) != 0) return DeliverWholeSegmented(sRecord);
            // A record's first segment that does not lie whole (in a plain
            // reading only where the next segment follows it), or segments
            // that continue a record whose first segment is not here (in a
            // plain reading only where they end as a record's do).
            const unsigned kind = KindAt(0, plausible & guesses);
            if ((kind & (kFirstSegment | kFirstSegmentFollowed)) != 0) {
                if (GuessSegmentedRecord(sRecord)) return true;
                continue;
            }
            if ((kind & (kContinuation | kProperContinuation)) != 0) {
                PassOverContinuation();
                continue;
            }
        }
        // In a segmented reading, digits that begin no record (a date line, a
        // lone header, the rest of a segment) are passed over up to where one
        // begins; a plain record's head is read as in a plain file. So are
        // segments where a piece was ended at them, in any reading.
        if ((ReadingSegmented || ContinuationCut == BufferStart + CarryOverPosition) && !PlainRecordHeadHere(blanks)) {
            PassOverJunk();
            continue;
        }
        if (ReadPlainRecord(sRecord, blanks)) return true;
    }
}

bool Utf8MarcFileClass::PlainRecordHeadHere(size_t blanks) {
    // (A leader's octets tell a head; only a plain record that lies whole
    // is weighed further.)
    Ensure(kLeaderLength);
    for (size_t behind = 0; behind <= blanks; ++behind)
        if (marc_file::RecordHeadAt(std::string_view(CarryOver).substr(CarryOverPosition - behind), 0, behind != 0))
            return true;
    unsigned kind = 0;
    return NextLandmark(0, 1, kWholePlain, kind) == 0;
}

bool Utf8MarcFileClass::ReadFragment(std::string& sRecord) {
    // A record that begins among the digits or right after them (what
    // stands before it is the rest of a record cut there, or of a segment
    // header): the digits before it are a piece of their own, but for the
    // header of a record's first segment, which is passed over.
    unsigned kind = 0;
    const size_t next = NextLandmark(1, kNumberWidth + 1, kAnchors | kRecordHead | kFirstSegment, kind);
    if (next == npos) return false;
    if (next == kNumberWidth && marc_file::FirstSegmentHeadAt(Here(), 0)) {
        SegmentHeader header;
        marc_file::ReadSegmentHeader(Here(), 0, header);
        const size_t here = BufferStart + CarryOverPosition;
        FirstSegmentPassed = {here + next, here + header.Length};
        PassOver(next);
        return false;
    }
    return DeliverBuffered(sRecord, 0, next, false);
}

void Utf8MarcFileClass::PassOverJunk() {
    unsigned kind = 0;
    const size_t next = NextLandmark(1, npos, kAnchors | kFirstSegment | kRecordHead | kContinuation, kind);
    PassOver(BeforeBlankLedHead(next == npos ? Buffered() : next));
}

size_t Utf8MarcFileClass::BeforeBlankLedHead(size_t n) {
    const std::string_view s = Here();
    const size_t end = std::min(n, s.size());
    for (size_t p = 1; p < end; ++p) {
        const void* blank = std::memchr(s.data() + p, ' ', end - p);
        if (blank == nullptr) break;
        p = static_cast<size_t>(static_cast<const char*>(blank) - s.data());
        if (marc_file::RecordHeadAt(s, p, true)) return p;
    }
    return n;
}

void Utf8MarcFileClass::PassOverContinuation(bool bSegmented) {
    // Segment after segment while each is followed by the next; never past
    // a record that lies whole.
    if (bSegmented) ReadingSegmented = true;
    std::vector<size_t>& headers = PassedHeaders;
    headers.clear();
    size_t end = 0;
    for (size_t at = 0; end < marc_file::kLongestChain;) {
        size_t segmentEnd = 0;
        if (Weigh(at, [&](std::string_view s, bool bFileEnds) {
                return marc_file::ContinuationAt(s, at, bFileEnds, marc_file::Evidence::Followed, segmentEnd);
            }) != Weighed::Yes)
            break;
        headers.push_back(at);
        end = segmentEnd;
        const std::string_view s = Here();
        SegmentHeader header;
        marc_file::ReadSegmentHeader(s, at, header);
        if (header.Type == 3) break;
        const size_t next = marc_file::FollowingAt(s, end, FileEndsInBuffer());
        if (next == npos || next >= s.size()) break;
        at = next;
    }
    // Never over what begins a record: a record that lies whole, a first
    // segment, a record's head. (A continuation is taken only where one
    // stands, so that end > 0.) But a first segment whose header runs into
    // the digits of a header after the first is none, nor one inside a
    // segment that holds less than a leader and is followed by the next: in
    // segments of a few octets such places abound.
    // (The headers after the first, each found where the segment before
    // ends; the first is weaker evidence than a first segment.)
    const auto overlapsHeader = [&](size_t x) {
        const auto chained = headers.begin() + std::min<ptrdiff_t>(1, static_cast<ptrdiff_t>(headers.size()));
        const auto after = std::upper_bound(chained, headers.end(), x);
        if (after != headers.end() && *after < x + kNumberWidth) return true;
        if (after == chained) return false;
        const size_t before = *(after - 1);
        return before + kNumberWidth > x ||
               (after != headers.end() && *after - before < kNumberWidth + kLeaderLength + marc_file::kSegmentGap);
    };
    unsigned kind = 0;
    const size_t stop = std::max<size_t>(end, 1);
    size_t start = 1;
    for (;; ++start) {
        start = NextLandmark(start, stop, kAnchors | kFirstSegment | kRecordHead, kind);
        if (start == npos || kind != kFirstSegment || !overlapsHeader(start)) break;
    }
    PassOver(BeforeBlankLedHead(start != npos ? start : stop));
}

bool Utf8MarcFileClass::DeliverWholeSegmented(std::string& sRecord) {
    Weigh(0, [&](std::string_view s, bool bFileEnds) { return marc_file::WholeSegmentedAt(s, 0, bFileEnds, Chain, true); });
    // A record in segments puts the reading in the segmented layout; one in
    // a single segment ("0") is also a plain record, and leaves the layout
    // as it was.
    if (Chain.Data.size() > 1) ReadingSegmented = SeenSegments = true;
    const char* pData = CarryOver.data() + CarryOverPosition;
    sRecord.reserve(Chain.Length);
    for (const auto& [place, data] : Chain.Data) {
        const size_t wanted = std::min(data, Chain.Length - sRecord.size());
        sRecord.append(pData + place, wanted);
        if (sRecord.size() == Chain.Length) break;
    }
    // The reading goes on after the record's terminator: the filler after it
    // (and the segments of filler, if any) are the record's frame, but what
    // stands in them that begins a record is read (a last segment whose
    // length says more than it holds has taken the next record's first
    // octets).
    const size_t here = BufferStart + CarryOverPosition;
    OctetsInSegmentFrames_ += static_cast<int64_t>(Chain.RecordEnd - Chain.Length);
    FrameUntil = std::max(FrameUntil, here + Chain.End);
    Consume(Chain.RecordEnd);
    CountDelivered();
    return true;
}

size_t Utf8MarcFileClass::NextSegmentOfGuess(std::string_view s, size_t end, bool bFileEnds, size_t length,
                                             size_t joined) const {
    // A header of type "2" or "3" whose segment is followed by what may
    // follow a segment, or, a last one, holds the record's end on its
    // terminator; where the segment before ends, past blanks, line breaks
    // and NULs, or past a few foreign octets.
    // (What follows a segment may also stand past a few foreign octets: a
    // header whose segment is followed in turn.)
    const auto followed = [&](size_t segmentEnd) {
        if (marc_file::FollowingAt(s, segmentEnd, bFileEnds) != npos) return true;
        SegmentHeader next;
        for (size_t q = segmentEnd; q < s.size() && q <= segmentEnd + marc_file::kSegmentGap; ++q)
            if ((s[q] == '2' || s[q] == '3') && marc_file::ReadSegmentHeader(s, q, next) &&
                (q + next.Length > s.size() ? bFileEnds
                                            : marc_file::FollowingAt(s, q + next.Length, bFileEnds) != npos))
                return true;
        return false;
    };
    const auto continues = [&](size_t q) {
        SegmentHeader header;
        if (!marc_file::ReadSegmentHeader(s, q, header) || header.Type < 2) return false;
        // (A header found past where the segment ends that stands in a
        // record's leader, its counts "22" and base address, is none: the
        // record begins there.)
        if (q > end && InLeaderCounts(s, q)) return false;
        if (q + header.Length > s.size()) return bFileEnds;
        if (header.Type == 3 && joined < length && length - joined <= header.Length - kNumberWidth &&
            s[q + kNumberWidth + (length - joined) - 1] == kRecordTerminator)
            return true;
        return followed(q + header.Length);
    };
    size_t q = end;
    while (q < s.size() && q - end < marc_file::kSegmentGap &&
           (s[q] == ' ' || s[q] == '\t' || s[q] == '\r' || s[q] == '\n' || s[q] == '\0'))
        ++q;
    if (q < s.size() && continues(q)) return q;
    // (Never inside a record's head, its length field begun with blanks
    // too: its leader's digits may read as a header.)
    for (q = end; q < s.size() && q <= end + marc_file::kSegmentGap; ++q) {
        if (s[q] == ' ' && marc_file::RecordHeadAt(s, q, true)) break;
        if ((s[q] == '2' || s[q] == '3') && continues(q)) return q;
    }
    return npos;
}

bool Utf8MarcFileClass::GuessSegmentedRecord(std::string& sRecord) {
    // A record's first segment that does not lie whole with the segments
    // after it: its segments as far as they follow one another.
    ReadingSegmented = true;
    // (The spans are the guess's own: the tests weighed below use Chain.)
    std::vector<std::pair<size_t, size_t>>& spans = GuessSpans;
    spans.clear();
    Ensure(kWeighWindow);
    std::string_view s = Here();
    SegmentHeader header;
    marc_file::ReadSegmentHeader(s, 0, header);
    size_t length = 0;
    std::array<char, kLeaderLength> gathered;
    marc_file::RecordLengthAt(marc_file::FirstSegmentHead(s, 0, gathered), 0, length);
    size_t end = std::min(header.Length, s.size());
    spans.emplace_back(kNumberWidth, end - kNumberWidth);
    size_t joined = end - kNumberWidth;
    // Whether the last segment taken is followed by the next one, or ends
    // the record.
    bool bFollowed = false;
    const auto cutAt = [&](size_t limit) {
        while (!spans.empty() && spans.back().first >= limit) spans.pop_back();
        if (!spans.empty() && spans.back().first + spans.back().second > limit)
            spans.back().second = limit - spans.back().first;
        end = limit;
    };
    // Never over a record that lies whole, nor another record's first
    // segment: each segment is looked through before the next is taken.
    // Nor over segments that continue another record (a part joined there),
    // looked for in the record's data past its directory, whose digits may
    // read as a chain of them: where the base address says, in the segments
    // taken.
    size_t base = 0;
    const bool bBase = spans.front().second >= kBaseAddressAt + kNumberWidth &&
                       iso2709::FiveDigits(s.data() + kNumberWidth + kBaseAddressAt, base) && base > kLeaderLength;
    // A directory that breaks off (a part joined inside it) is none from
    // there: segments are looked for from the entry before the break. Each
    // segment taken is looked at once (the spans only grow, but where a cut
    // shortened them).
    size_t spansLooked = 0, beforeLooked = 0, dataPlace = npos, breakPlace = npos, directoryBreak = npos;
    const auto pastDirectory = [&](size_t from) {
        if (!bBase) return from;
        if (spansLooked > spans.size()) spansLooked = beforeLooked = 0, dataPlace = breakPlace = directoryBreak = npos;
        const std::string_view v = Here();
        for (; spansLooked < spans.size() && dataPlace == npos && directoryBreak == npos; ++spansLooked) {
            const auto [place, data] = spans[spansLooked];
            const size_t before = beforeLooked;
            const size_t lo = std::max(before, kLeaderLength), hi = std::min(before + data, base - 1);
            for (size_t k = lo; k < hi && directoryBreak == npos; ++k)
                if (!marc_file::DirectoryOctet(k - kLeaderLength, v[place + (k - before)]))
                    directoryBreak = k - kLeaderLength - (k - kLeaderLength) % kEntryLength;
            if (directoryBreak == npos && base < before + data) dataPlace = place + (base - before);
            beforeLooked += data;
        }
        if (directoryBreak != npos && breakPlace == npos) {
            // (The place in the segments taken of the entry before the
            // break: looked for once.)
            const size_t entry = kLeaderLength + (directoryBreak >= kEntryLength ? directoryBreak - kEntryLength : 0);
            size_t before = 0;
            for (const auto& [place, data] : spans) {
                if (entry < before + data) {
                    breakPlace = place + (entry - before);
                    break;
                }
                before += data;
            }
        }
        if (breakPlace != npos) return std::max(from, breakPlace);
        return dataPlace == npos ? npos : std::max(from, dataPlace);
    };
    unsigned kind = 0;
    bool bCut = false;
    // (A last segment there must end a record on its terminator: the
    // guessed record's own terminator lies ahead in its data.)
    const auto continuesAnother = [&](size_t from, size_t to) {
        for (size_t at = from; at < to; ++at) {
            at = NextLandmark(at, to, kChainedContinuation, kind);
            if (at == npos || Here()[at] == '2' || KindAt(at, kEndingContinuation) != 0) return at;
        }
        return npos;
    };
    // (Nothing begins inside the digits of the segment's own header, at
    // `header`: in segments of a few octets such places abound.)
    const auto cutAtLandmark = [&](size_t from, size_t header, size_t dataFrom) {
        size_t limit = npos;
        if (end - (header == npos ? 0 : header) < kNumberWidth + kLeaderLength) {
            // In a segment that holds less than a leader, only a record that
            // lies whole: in segments of a few octets digits that read as
            // anything else abound.
            limit = NextLandmark(from, end, kAnchors, kind);
        } else {
            // A first segment's header does not begin in the guess's own
            // header.
            const size_t own = header == npos ? 0 : header;
            if (header != npos) limit = NextLandmark(from, std::min(header + 1, end), kAnchors | kFirstSegment, kind);
            if (limit == npos)
                limit = NextLandmark(std::max(from, own + 1), std::min(own + kNumberWidth, end), kAnchors, kind);
            if (limit == npos)
                limit = NextLandmark(std::max(from, own + kNumberWidth), end, kAnchors | kFirstSegment, kind);
            if (const size_t data = pastDirectory(dataFrom); data < std::min(limit, end))
                limit = std::min(limit, continuesAnother(data, std::min(limit, end)));
        }
        if (limit != npos) {
            cutAt(limit);
            bFollowed = false;
            bCut = true;
        }
    };
    cutAtLandmark(1, npos, kNumberWidth + 1);
    if (!bCut && header.Type == 1 && end == header.Length) {
        while (end < marc_file::kLongestChain) {
            Ensure(end + kWeighWindow);
            s = Here();
            const bool bFileEnds = FileEndsInBuffer();
            const size_t next = NextSegmentOfGuess(s, end, bFileEnds, length, joined);
            if (next == npos) break;
            marc_file::ReadSegmentHeader(s, next, header);
            const size_t segmentEnd = std::min(next + header.Length, s.size());
            spans.emplace_back(next + kNumberWidth, segmentEnd - next - kNumberWidth);
            joined += segmentEnd - next - kNumberWidth;
            const size_t segmentStart = end;
            end = segmentEnd;
            cutAtLandmark(segmentStart, next, next + 1);
            if (bCut || segmentEnd < next + header.Length) break;
            if (header.Type == 3) {
                bFollowed = true;
                break;
            }
        }
    }
    // A last segment not followed by the next one (a segment whose length
    // is off, or one cut by the end of a part joined to another part) ends
    // where a record's head or segments that continue another record begin
    // inside it.
    if (!bFollowed && !spans.empty()) {
        const size_t from = spans.back().first + 1;
        if (const size_t limit = NextLandmark(from, end, kRecordHead | kProperContinuation, kind); limit != npos) {
            cutAt(limit);
        }
    }
    // The record is as long as its own length field says; what follows is
    // filler.
    size_t total = 0;
    const auto join = [&] {
        total = 0;
        for (const auto& span : spans) total += span.second;
        total = std::min(total, std::min(length, kLargestNumber));
        sRecord.clear();
        sRecord.reserve(total);
        for (const auto& [place, data] : spans) {
            if (sRecord.size() == total) break;
            sRecord.append(Here().data() + place, std::min(data, total - sRecord.size()));
        }
    };
    join();
    // Segments joined that stop holding the record's own octets (a part
    // joined inside one): the guess ends at a segment header in them past
    // that place.
    if (size_t broken = marc_file::StructureBreak(sRecord); broken != npos) {
        size_t header = npos;
        for (const auto& [place, data] : spans) {
            if (broken < data) {
                header = marc_file::SegmentHeaderFrom(Here().substr(0, place + data), place + broken);
                if (header != npos) break;
                broken = 0;
            } else {
                broken -= data;
            }
        }
        if (header != npos) {
            cutAt(header);
            join();
        }
    }
    if (total == 0) {
        PassOver(std::max<size_t>(end, 1));
        return false;
    }
    OctetsInSegmentFrames_ += static_cast<int64_t>(end - total);
    Consume(end);
    CountDelivered();
    return true;
}

bool Utf8MarcFileClass::ReadPlainRecord(std::string& sRecord, size_t blanks) {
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
    // In a plain reading, digits that begin no record end where a record
    // begins among them or right after them: a piece of their own, or a
    // first segment's header passed over (the reading goes on at the
    // record).
    const auto fragment = [&] {
        if (ReadingSegmented || PlainRecordHeadHere(blanks)) return 0;
        const size_t before = BufferStart + CarryOverPosition;
        if (ReadFragment(sRecord)) return 1;
        return BufferStart + CarryOverPosition != before ? -1 : 0;
    };
    const size_t at = FindRecordTerminator();
    if (at == npos) {
        if (const int done = fragment(); done != 0) return done > 0;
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
        // (No record that lies whole in its segments stands where no record
        // terminator does: in a plain reading nothing is looked for here.)
        const size_t piece = PastLargest ? PastLargestPiece(n) : n;
        unsigned kind = 0;
        const size_t cut = HeaderLostBefore(piece, true);
        return DeliverBuffered(sRecord, 0,
                               BeforeHeaderInPiece(ReadingSegmented || SeenSegments ? std::min(cut, SegmentsFrom(piece, kind)) : cut),
                               false);
    }
    PastLargest = false;
    const size_t d = at + 1;
    const char* const pHere = CarryOver.data() + CarryOverPosition;
    // The usual case, one whole record up to the terminator (its length field
    // may have begun with blanks): delivered with its true length.
    for (size_t behind = 0; behind <= blanks; ++behind)
        if (iso2709::IsCoveredRecord(std::string_view(pHere - behind, d + behind))) {
            ReadingSegmented = false;
            return DeliverBuffered(sRecord, behind, d, behind != 0 || lengthField() != d);
        }

    // A record longer than its length field can tell that lies whole (read
    // at its fields' terminators) is delivered as it stands, whatever its
    // data hold.
    if (unsigned kind = 0; d > kLargestNumber && NextLandmark(0, 1, kWholePlain, kind) == 0) {
        ReadingSegmented = false;
        return DeliverBuffered(sRecord, 0, d, false);
    }
    if (const int done = fragment(); done != 0) return done > 0;

    // A stretch in which a record that lies whole begins, or segments do,
    // is divided there: what stands before is delivered as read (a piece at
    // each record's head in it; in a segmented reading, what holds no head
    // is passed over). But where the record that lies whole is the plain
    // one the stretch ends with, and the division of the stretch gives it
    // whole, the division serves, as in any plain stretch.
    unsigned breakKind = 0;
    size_t breakAt = SegmentsFrom(d, breakKind);
    // A head whose length field (begun with blanks or not) says where its
    // terminator stands is that record, whatever its data hold that reads
    // as segments continuing another (a directory out of field order keeps
    // it from lying whole); and a record's first segment whose header says
    // it ends past that terminator stands in its directory or data (one
    // damaged), where the search goes on.
    bool bTold = false;
    for (size_t behind = 0; behind <= blanks && !bTold; ++behind) {
        const std::string_view head(CarryOver.data() + CarryOverPosition - behind, Buffered() + behind);
        size_t told = 0;
        bTold = marc_file::RecordHeadAt(head, 0, behind != 0) && marc_file::RecordLengthAt(head, 0, told) &&
                told == d + behind;
    }
    // But never over a record that lies whole after those digits: the head
    // is then a record cut short whose length field happens to count to
    // that record's terminator.
    for (SegmentHeader header; bTold && breakAt < d && (breakKind & (kFirstSegment | kFirstSegmentFollowed)) != 0 &&
                               marc_file::ReadSegmentHeader(Here(), breakAt, header) && breakAt + header.Length > d;)
        breakAt = SegmentsFrom(d, breakKind, breakAt);
    if ((breakKind & kContinuations) != 0 && bTold) {
        unsigned anchorKind = 0;
        const size_t anchor = NextLandmark(breakAt + 1, d, kAnchors, anchorKind);
        breakAt = anchor != npos ? anchor : d;
        breakKind = anchor != npos ? anchorKind : 0;
    }
    // A head whose first header was lost ends where its next segment begins,
    // never past a record that lies whole.
    if (const size_t lost = HeaderLostBefore(breakAt, false); lost < breakAt)
        return DeliverBuffered(sRecord, 0, BeforeHeaderInPiece(lost), false);
    // A head's stretch whose terminator ends a last segment that stands in
    // its data (a part of a record in segments joined into the head's
    // record), where its length field tells another end and no other head
    // stands in the stretch: the stretch ends where that segment begins,
    // and the segment is passed over.
    if (breakAt == d && !bTold) {
        bool bBroken = false;
        const std::string_view s = Here();
        const size_t from = marc_file::RecordHeadAt(s, 0) ? marc_file::HeadDataFrom(s, d, bBroken) : kNumberWidth;
        // (A head whose length field begins with blanks is one too.)
        const auto headIn = [&] {
            for (size_t p = 1; p + kLeaderLength <= d; ++p)
                if (marc_file::RecordHeadAt(s, p, true)) return true;
            return false;
        };
        if (const size_t q = marc_file::LastSegmentEndingAt(s, from, at); q != npos && !headIn()) {
            // The segment is passed over up to its terminator: blanks
            // after it may begin the next record's length field.
            ContinuationCut = BufferStart + CarryOverPosition + q;
            ContinuationCutEnd = BufferStart + CarryOverPosition + d;
            breakAt = q;
            breakKind = kEndingContinuation;
        }
    }
    if (!Division) Division = std::make_unique<MarcFileDivision>();
    const auto divide = [&] {
        // (The search for segments may have moved the buffer.)
        Division->Divide(std::string_view(CarryOver.data() + CarryOverPosition - blanks, d + blanks), blanks);
    };
    if (breakAt < d && breakKind == kWholePlain) {
        divide();
        if (std::find(Division->Ends.begin(), Division->Ends.end(), breakAt + blanks) == Division->Ends.end())
            breakKind = 0;
    }
    if (breakAt < d && breakKind != kWholePlain) {
        // (Segments that continue a record are passed over there, also in a
        // plain reading.)
        // (A last segment to pass over whole is known only at the place it
        // was found.)
        if ((breakKind & kContinuations) != 0) {
            const size_t cut = BufferStart + CarryOverPosition + breakAt;
            if (cut != ContinuationCut) ContinuationCutEnd = npos;
            ContinuationCut = cut;
        }
        unsigned kind = 0;
        const size_t head = NextLandmark(1, breakAt, kRecordHead, kind);
        const size_t piece = head != npos ? head : breakAt;
        // (In a segmented reading, a head whose leader holds the header of
        // segments that continue a record is none: their data make it up.)
        unsigned inLeader = 0;
        const size_t continued =
            ReadingSegmented ? NextLandmark(1, std::min(piece, kLeaderLength), kChainedContinuation, inLeader) : npos;
        if (!ReadingSegmented || (continued == npos && PlainRecordHeadHere(blanks)))
            return DeliverBuffered(sRecord, 0, BeforeHeaderInPiece(piece), false);
        PassOver(BeforeBlankLedHead(continued != npos ? continued : piece));
        return false;
    }

    // Otherwise the stretch is divided into records, delivered one by one.
    if (breakAt == d) divide();
    if (Division->ByLength && StretchesDividedByLength_ < INT32_MAX) ++StretchesDividedByLength_;
    if (Division->Ends.size() == 1) {
        if (const size_t cut = Division->Behind == 0 ? BeforeHeaderInPiece(d) : d; cut < d)
            return DeliverBuffered(sRecord, 0, cut, false);
        return DeliverBuffered(sRecord, Division->Behind, d, Division->LastTrueLength);
    }
    // Its ends are read from the division, which is not asked again before
    // they are all delivered.
    Planned = true;
    PlannedOrigin = BufferStart + CarryOverPosition - blanks;
    PlannedBehind = Division->Behind;
    PlannedTrueLength = Division->LastTrueLength;
    NextPlanned = 0;
    return DeliverPlanned(sRecord);
}

size_t Utf8MarcFileClass::HeaderLostBefore(size_t n, bool bToEnd) {
    // A record's head that is no record may be the data of a first segment
    // whose header was lost (a part cut from a segmented file). The segments
    // after it stand where that segment ended: the first as long as the lost
    // one was (its data and a header), or a last one that ends the record
    // where its length field says. Where no record terminator stands up to
    // the end of the file (bToEnd), a segment that the end of the file cuts
    // is taken as it stands, any other must be followed by the next one (or
    // hold a terminator); where the head's terminator was found, the
    // segments must end the record on a terminator. The head's piece ends
    // there, and the segments after it are passed over.
    // A head whose first segment's header was passed over right before it:
    // that segment ends where its header says, and a header there of
    // segments that continue a record ends the head's piece.
    const size_t head = BufferStart + CarryOverPosition;
    if (FirstSegmentPassed.Head == head && FirstSegmentPassed.End - head < n) {
        const size_t end = FirstSegmentPassed.End - head;
        SegmentHeader header;
        if (Ensure(end + kNumberWidth) && marc_file::ReadSegmentHeader(Here(), end, header) && header.Type >= 2) {
            ContinuationCut = head + end;
            ContinuationCutEnd = npos;
            return end;
        }
    }
    if ((bToEnd && (n < Buffered() || !FileEndsInBuffer())) || !marc_file::RecordHeadAt(Here(), 0)) return n;
    const std::string_view s = Here();
    size_t length = 0;
    iso2709::FiveDigits(s.data(), length);
    // (A header's five digits stand within s.)
    const size_t last = std::min({n, s.size() - std::min(s.size(), kNumberWidth - 1),
                                  marc_file::kLongestSegment - kNumberWidth + 1});
    const size_t here = BufferStart + CarryOverPosition;
    for (size_t at = kLeaderLength;
         (at = NextFiveDigits(s.data(), at, std::max(at, last), here, Digits.From, Digits.To)) < last; ++at) {
        SegmentHeader header;
        if ((s[at] != '2' && s[at] != '3') || !marc_file::ReadSegmentHeader(s, at, header)) continue;
        const bool bAsLong = header.Length == at + kNumberWidth;
        // (A last segment's data hold the rest of the record, its terminator
        // last; but not where the head's length field itself ends on a
        // terminator: that is the head's own record, whose data hold such
        // digits.)
        const bool bEndsAsItSays = header.Type == 3 && length > at && length - at == header.Length - kNumberWidth &&
                                   (at + header.Length > s.size() || s[at + header.Length - 1] == kRecordTerminator) &&
                                   (length > s.size() || s[length - 1] != kRecordTerminator);
        if (!bAsLong && !bEndsAsItSays) continue;
        const bool bCut = at + header.Length > s.size();
        const marc_file::Evidence evidence = bToEnd ? marc_file::Evidence::Chained : marc_file::Evidence::Ending;
        // (A last segment that ends the record on its terminator where both
        // lengths say needs nothing after it: a line may follow.)
        const bool bEndsHere = bEndsAsItSays && !bCut && at + header.Length <= n;
        if ((bToEnd && bCut) || bEndsHere || Weigh(at, [&](std::string_view s2, bool bEnds) {
                                    size_t end = 0;
                                    return marc_file::ContinuationAt(s2, at, bEnds, evidence, end);
                                }) == Weighed::Yes) {
            ContinuationCut = BufferStart + CarryOverPosition + at;
            ContinuationCutEnd = bEndsHere ? ContinuationCut + header.Length : npos;
            return at;
        }
    }
    return n;
}

bool Utf8MarcFileClass::DeliverHeadCut(std::string& sRecord) {
    const size_t n = HeadCuts.To - HeadCuts.From;
    HeadCuts = {npos, npos};
    Ensure(n);
    return DeliverBuffered(sRecord, 0, BeforeHeaderInPiece(std::min(n, Buffered())), false);
}

// The octets a damaged record may have lost or gained in a run and still
// be told by its length field.
constexpr size_t kDamagedRun = 100;

size_t Utf8MarcFileClass::BeforeHeaderInPiece(size_t n) {
    const std::string_view piece = Here().substr(0, n);
    size_t told = 0;
    // (A record longer than its length field can tell, "99999", is read at
    // its fields' terminators: its entries are not weighed so.)
    if (!marc_file::RecordHeadAt(piece, 0) || !marc_file::RecordLengthAt(piece, 0, told) || told >= kLargestNumber ||
        (told == n && piece.back() == kRecordTerminator))
        return n;
    const size_t broken = marc_file::StructureBreak(piece);
    if (broken == npos) return n;
    if (ReadingSegmented) return std::min(n, marc_file::SegmentHeaderFrom(piece, broken));
    // In a plain reading, only at another record's head that a part joined
    // there holds, its codes no digits (a record that lost its first octets
    // reads as a head with digits before it): digits that read as segment
    // headers abound in a damaged record's data, and in the rest of one
    // that lost its head. Nor where the directory's entries end on its
    // terminator an octet out of step, or short of the base address (a
    // leader that lost or gained an octet, a damaged base address): that
    // record's data may quote another's. The rest of the piece is delivered
    // from that head, cut so again (DeliverHeadCut), not divided anew.
    size_t directoryEnd = kLeaderLength;
    while (directoryEnd < n && marc_file::DirectoryOctet(directoryEnd - kLeaderLength, piece[directoryEnd]))
        ++directoryEnd;
    if (directoryEnd < n && piece[directoryEnd] == kFieldTerminator &&
        (directoryEnd - kLeaderLength + 1) % kEntryLength <= 2)
        return n;
    // Nor in a piece that ends on a record terminator about where its length
    // field says (a record that lost or gained a run of octets: its data may
    // quote another record's head).
    if (piece.back() == kRecordTerminator && told + kDamagedRun >= n && n + kDamagedRun >= told) return n;
    // Nor where most of the fields of the entries before the break end where
    // they say, counted from the first field terminator after the leader (a
    // directory that lost or gained a run of octets, its data whole).
    if (const size_t terminator = piece.find(kFieldTerminator, kLeaderLength); terminator != npos) {
        size_t looked = 0, ending = 0;
        for (size_t entry = kLeaderLength; entry + kEntryLength <= broken; entry += kEntryLength) {
            iso2709::FieldPlace field;
            if (!iso2709::ReadEntry(piece, entry, field) || field.End == field.Start) continue;
            const size_t end = terminator + field.End;
            if (end + marc_file::kLargestShift >= n) continue;
            ++looked;
            for (size_t k = end - std::min(end, marc_file::kLargestShift); k <= end + marc_file::kLargestShift; ++k)
                if (piece[k] == kFieldTerminator) {
                    ++ending;
                    break;
                }
        }
        if (2 * ending > looked) return n;
    }
    for (size_t q = broken; q + kLeaderLength <= n; ++q)
        if (marc_file::RecordHeadAt(piece, q) &&
            std::none_of(piece.begin() + q + 5, piece.begin() + q + 10, [](char c) { return rt::IsAsciiDigit(c); })) {
            const size_t here = BufferStart + CarryOverPosition;
            HeadCuts = {here + q, here + n};
            return q;
        }
    return n;
}

bool Utf8MarcFileClass::PlainRecordInOneSegmentAt(size_t at) {
    // A record whole in one segment ("0") is also a plain record that a
    // plain reading delivers as it stands (its length field, base address
    // and terminator agree): its five digits before are as likely the end of
    // what stands before (a record cut in its directory) as a header.
    return Weigh(at, [&](std::string_view s, bool bFileEnds) {
               return marc_file::WholeSegmentedAt(s, at, bFileEnds, Chain);
           }) == Weighed::Yes &&
           Chain.Data.size() == 1;
}

size_t Utf8MarcFileClass::SegmentsFrom(size_t n, unsigned& kind, size_t after) {
    // In a plain reading, a record that lies whole in its segments (but,
    // after a record's head, one whose one segment holds a plain record that
    // lies whole: the plain reading delivers that record as it stands, after
    // the record cut before it) or a record's first segment
    // followed by the next one; in a segmented one, also any record's first
    // segment and segments that continue a record. What one search found
    // serves the pieces of the same stretch after it (a search on past
    // `after` is not kept).
    const size_t here = BufferStart + CarryOverPosition;
    // (After a record's head, segments that continue another record must
    // end it: the record's own data may repeat digits that read as a run of
    // middle segments. A record's head is followed by its directory, whose
    // digits are taken for such segments only past it, where the base
    // address says; but where its digits break off before that (a part
    // joined inside it), what follows the leader is no record's data.)
    const bool bHead = marc_file::RecordHeadAt(Here(), 0);
    bool bBroken = false;
    const size_t directoryEnd = bHead ? marc_file::HeadDataFrom(Here(), n, bBroken) : 1;
    // (In a plain reading, a head's stretch, its directory broken or not,
    // ends only at segments that end a record: a damaged plain record's own
    // data may read as a chain of them.)
    const unsigned continuing = bHead && !bBroken ? kEndingContinuation : kChainedContinuation;
    const unsigned kinds =
        ReadingSegmented ? kAnchors | kFirstSegment | continuing
                         : kAnchors | kFirstSegmentFollowed |
                               (SeenSegments ? (bHead ? kEndingContinuation : kChainedContinuation) : 0);
    kind = 0;
    if (after == 0 && SegmentsSearch.Kinds == kinds && SegmentsSearch.AfterHead == bHead &&
        here + 1 >= SegmentsSearch.From) {
        if (SegmentsSearch.Found != npos && SegmentsSearch.Found > here && SegmentsSearch.Found < here + n) {
            kind = SegmentsSearch.FoundKind;
            return SegmentsSearch.Found - here;
        }
        if ((SegmentsSearch.Found == npos || SegmentsSearch.Found >= here + n) && here + n <= SegmentsSearch.To)
            return n;
    }
    const unsigned continuations = kContinuations;
    size_t at = after;
    do {
        const size_t from = at + 1;
        at = from < directoryEnd ? NextLandmark(from, directoryEnd, kinds & ~continuations, kind) : npos;
        if (at == npos) at = NextLandmark(std::max(from, directoryEnd), n, kinds, kind);
    } while (at != npos && !ReadingSegmented && bHead && kind == kWholeSegmented && PlainRecordInOneSegmentAt(at));
    if (after == 0) SegmentsSearch = {kinds, bHead, here + 1, here + n, at == npos ? npos : here + at, kind};
    return at == npos ? n : at;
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

