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
// record's first segment begins, and what the layout test looks at from the
// file's first digit on.
constexpr size_t kSegmentStartLength = 11;

bool IsHighOctet(char c) { return static_cast<unsigned char>(c) > 127; }

// Eleven octets that begin as a record's first segment: type "0" or "1" and
// nine digits, a segment length and the record length.
bool BeginsAsRecordSegment(std::string_view s) {
    if (s.size() < kSegmentStartLength || (s[0] != '0' && s[0] != '1')) return false;
    for (size_t i = 1; i < 10; ++i)
        if (!rt::IsAsciiDigit(s[i])) return false;
    return true;
}

// A leader's codes at leader/05-11, `at` octets into s (whatever leader/05
// holds: iso2709::HoldsLeaderCodes).
bool LeaderCodesAt(std::string_view s, size_t at) {
    return at + 7 <= s.size() && iso2709::HoldsLeaderCodes(s.data() + at);
}

// Where a record's first segment begins: it begins so, its segment length
// holds a record length, and a leader's codes follow (a letter at leader/05,
// or, whatever leader/05 holds, the codes' structure). Reading resumes there
// after a bad segment.
bool IsRecordSegmentStart(std::string_view s) {
    return BeginsAsRecordSegment(s) && rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing) >= 10 &&
           (rt::IsAsciiLetter(s[10]) || LeaderCodesAt(s, 10));
}

// The first segment at the start of s agrees with its record length: a
// whole record (type "0") holds it in its data, a first one (type "1") does
// not.
bool FirstSegmentAgrees(std::string_view s) {
    const auto segment = static_cast<size_t>(rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing));
    const auto record = static_cast<size_t>(LengthValue(s.substr(kNumberWidth, kNumberWidth)));
    return segment >= kSegmentStartLength && (s[0] == '0') == (record <= segment - kNumberWidth);
}

// The first digit from `at` on, what the reader passes over between
// segments; s.size() where none.
size_t NextDigitAt(std::string_view s, size_t at) {
    while (at < s.size() && !rt::IsAsciiDigit(s[at])) ++at;
    return std::min(at, s.size());
}

// Whether the record's first segment at the start of `s` agrees with its
// neighbours over whole segments: it agrees with its record length
// (FirstSegmentAgrees); a whole record (type "0") is followed by what begins
// as another record's first segment (no digit at its leader/05) that agrees
// with its own; a first one (type "1") by middle segments (type "2") that
// leave the record unfinished and then its last segment (type "3"), each a
// header of a type and a segment length. Any of them may be followed by the
// end of the file; what lies past the octets in s is not weighed. So a
// piece of a record cut short, or five digits alone, followed by a plain
// record does not read as a segment: the segment length it takes from
// directory digits or from the next record's length puts the next header in
// that record's text, where no run of headers follows.
bool SegmentFollows(std::string_view s, bool bFileEnds) {
    if (!FirstSegmentAgrees(s)) return false;
    const auto segment = static_cast<size_t>(rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing));
    const auto record = static_cast<size_t>(LengthValue(s.substr(kNumberWidth, kNumberWidth)));
    // (A segment that runs past the octets in s is followed by nothing seen.)
    if (segment > s.size()) return false;
    size_t at = NextDigitAt(s, segment);
    if (at == s.size()) return bFileEnds;
    if (s[0] == '0')
        return at + kSegmentStartLength <= s.size() && BeginsAsRecordSegment(s.substr(at)) &&
               !rt::IsAsciiDigit(s[at + 10]) && FirstSegmentAgrees(s.substr(at));
    for (size_t assembled = segment - kNumberWidth;;) {
        size_t length = 0;
        if (!((s[at] == '2' || s[at] == '3') && at + kNumberWidth <= s.size() && iso2709::DigitsAt(s, at + 1, 4, length) &&
              length >= kNumberWidth))
            return false;
        if (s[at] == '3') return true;
        assembled += length - kNumberWidth;
        if (assembled >= record) return false;
        // (Where the octets end before the record's last segment, what
        // follows is not weighed.)
        at = NextDigitAt(s, at + length);
        if (at == s.size()) return true;
    }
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

// Five digits and a leader's codes at the start of s: the head of a record,
// whole or cut short in its leader or directory.
bool BeginsAsRecordHead(std::string_view s) {
    size_t length = 0;
    return s.size() > kNumberWidth && iso2709::DigitsAt(s, 0, kNumberWidth, length) && LeaderCodesAt(s, kNumberWidth);
}

// A whole plain record at `at` of s: its record terminator where its
// length field says.
bool WholePlainRecordAt(std::string_view s, size_t at) {
    size_t length = 0;
    return at + kNumberWidth <= s.size() && iso2709::DigitsAt(s, at, kNumberWidth, length) && length > kLeaderLength &&
           length <= s.size() - at && s[at + length - 1] == kRecordTerminator;
}

// The octets at a record's first digit begin a segmented file: they begin
// as a record's first segment, but not where a whole plain record follows
// its header and a record's head follows that inside the segment (five
// digits left of a record cut short, before plain records, read as a
// segment longer than the record after them); with a letter at leader/05
// that agrees with its record length (FirstSegmentAgrees), where after its
// header there is no whole plain record, or the segment holds just its
// record, or the segments after it follow (SegmentFollows); or with another
// octet there that is neither a digit nor one of structure (so that no piece
// of a directory, whose entries end on a field terminator, reads as one) and
// the segments after it follow.
bool BeginsSegmentedFile(std::string_view s, bool bFileEnds) {
    if (!BeginsAsRecordSegment(s) || rt::IsAsciiDigit(s[10])) return false;
    const auto segment = static_cast<size_t>(rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing));
    const auto record = static_cast<size_t>(LengthValue(s.substr(kNumberWidth, kNumberWidth)));
    const bool bWholePlain = WholePlainRecordAt(s, kNumberWidth);
    if (bWholePlain) {
        const size_t next = NextDigitAt(s, kNumberWidth + record);
        if (next < segment && BeginsAsRecordHead(s.substr(next))) return false;
    }
    if (rt::IsAsciiLetter(s[10]))
        return FirstSegmentAgrees(s) &&
               (!bWholePlain || (s[0] == '0' && segment == record + kNumberWidth) || SegmentFollows(s, bFileEnds));
    return s[10] != kFieldTerminator && s[10] != kRecordTerminator && s[10] != kSubfieldDelimiter &&
           SegmentFollows(s, bFileEnds);
}

// Four characters that read as a segment length: digits, with the blanks,
// tabs and line feeds that the reading passes over, of at least the header's
// own five.
bool IsSegmentLength(const std::string& sLength) {
    return sLength.find_first_not_of("0123456789 \t\n") == std::string::npos &&
           LengthValue(sLength) >= static_cast<int64_t>(kNumberWidth);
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
    // The first block is looked at: a first segment's length, and a line
    // before the records, lie within it.
    Ensure(first + kBlockLength);
    const bool bFileEnds = BufferStart + CarryOver.size() >= FileLength;
    // Plain: characters 1-5 the record length, 6 leader/05 (a letter).
    // Segmented: 1-5 the segment header, 6-10 the record length, 11 leader/05
    // no digit; and the file begins as a record's first segment does, so that
    // a line before plain records (a count, "10\n") makes no segmented file.
    const std::string_view sBuffered = std::string_view(CarryOver).substr(CarryOverPosition);
    if (BeginsSegmentedFile(sBuffered.substr(first), bFileEnds)) {
        FileIsSegmented_ = true;
        return;
    }
    // Where the first digit begins neither layout's record (a count, a date,
    // a title line, a tar header before the records), the layout is that of
    // the first place after it where a record begins: a plain record, or a
    // record's first segment followed by the next segment. A segmented file
    // is read from there; what stands before it is no record. A field or
    // record terminator ends the search: no line before a file holds one.
    // A record's head at the first digit, whole or cut short in its leader
    // or directory (five digits and a leader's codes), makes a plain file:
    // what follows it is records, not segments.
    if (BeginsAsRecordHead(sBuffered.substr(first))) return;
    const std::string_view sBeforeField = sBuffered.substr(0, sBuffered.find(kFieldTerminator, first));
    const size_t searched = std::min(sBeforeField.size(), sBeforeField.find(kRecordTerminator, first));
    for (size_t at = first + 1; at + kSegmentStartLength <= searched; ++at) {
        const std::string_view sAt = sBuffered.substr(at);
        if (IsPlainRecordStart(sAt)) return;
        if (IsRecordSegmentStart(sAt) && SegmentFollows(sAt, bFileEnds)) {
            FileIsSegmented_ = true;
            Consume(at);
            return;
        }
    }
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
        sAssembled.append(sData, 0, std::min(sData.size(), kLargestNumber - sAssembled.size()));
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
        // (Its leader's codes are looked at where the octets are buffered.)
        if (Buffered() < kSegmentStartLength + 6) Fill(kBlockLength);
        if (IsRecordSegmentStart(std::string_view(CarryOver).substr(CarryOverPosition, kSegmentStartLength + 6))) return;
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
