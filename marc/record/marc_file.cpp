// The reader of files of MARC records, plain and segmented.
#include "marc/record/marc_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/raised_error.h"
#include "common/runtime.h"
#include "marc/record/marc_record.h"
#include "platform/text_file.h"

namespace {

// No record is longer than its five-digit length field can say.
constexpr size_t kMaxRecordLength = 99999;
constexpr size_t kLengthFieldWidth = 5;
constexpr size_t kLeaderLength = 24;
constexpr size_t kEntryLength = 12;
constexpr size_t kBaseAddressAt = 12;
// A leader, one entry and the directory's terminator: the least base address.
constexpr size_t kLeastBaseAddress = kLeaderLength + kEntryLength + 1;
constexpr char kEndOfField = '\x1E';
constexpr char kEndOfRecord = '\x1D';
constexpr size_t kProbeLength = 29;
// Octets read at a time while looking for the start of a record.
constexpr size_t kBlockLength = 65536;
// Octets already taken that the buffer keeps in front of what is still to be
// read: the blanks that may stand for the first digits of a length field.
constexpr size_t kKeptBehind = kLengthFieldWidth - 1;
// The platform's error for a read past the end of a file.
constexpr int32_t kInputPastEnd = 62;

// The layout test looks at the first 11 characters from the first digit on.
constexpr size_t kLayoutTestLength = 11;
// A segment header, the record length and leader/05: what shows where a
// record's first segment begins.
constexpr size_t kSegmentStartLength = 11;

bool IsHighOctet(char c) { return static_cast<unsigned char>(c) > 127; }

// An ASCII letter, tested in line: the searches test most octets of a
// damaged stretch.
bool IsLetter(char c) { return static_cast<unsigned>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26; }

// Where a record's first segment begins: type "0" or "1", a segment length
// of digits that holds a record length, the record length in five digits and
// leader/05, a letter. Reading resumes there after a bad segment.
bool IsRecordSegmentStart(std::string_view s) {
    if (s.size() < kSegmentStartLength || (s[0] != '0' && s[0] != '1')) return false;
    for (size_t i = 1; i < 10; ++i)
        if (!rt::IsAsciiDigit(s[i])) return false;
    return rt::Digits(s.substr(1, 4), rt::DigitSkip::Nothing) >= 10 && rt::IsAsciiLetter(s[10]);
}

int64_t LengthValue(std::string_view sText) { return rt::Digits(sText, rt::DigitSkip::BlanksTabsLineFeeds); }

// Four characters that read as a segment length: digits, with the blanks,
// tabs and line feeds that the reading passes over, of at least the header's
// own five.
bool IsSegmentLength(const std::string& sLength) {
    return sLength.find_first_not_of("0123456789 \t\n") == std::string::npos &&
           LengthValue(sLength) >= static_cast<int64_t>(kLengthFieldWidth);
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

// The length and start of the directory entry at `entry`, when both are
// digits.
bool SpanAt(std::string_view s, size_t entry, size_t& length, size_t& start) {
    return DigitsAt(s, entry + 3, 4, length) && DigitsAt(s, entry + 7, kLengthFieldWidth, start);
}

// Whether five digits at p spell the number of octets from p to the end.
bool SpellsLengthToEnd(std::string_view s, size_t p) {
    size_t value = s.size() - p;
    for (size_t i = kLengthFieldWidth; i-- > 0; value /= 10)
        if (s[p + i] != static_cast<char>('0' + value % 10)) return false;
    return value == 0;
}

// The base address of a leader at p, where it ends whole directory entries
// (at least one) and lies before the text's last octet; 0 where it does not.
size_t EntriesBaseAt(std::string_view s, size_t p) {
    size_t base = 0;
    if (p + kBaseAddressAt + kLengthFieldWidth > s.size() ||
        !DigitsAt(s, p + kBaseAddressAt, kLengthFieldWidth, base) || base < kLeastBaseAddress ||
        (base - kLeaderLength - 1) % kEntryLength != 0 || p + base >= s.size())
        return 0;
    return base;
}

// How many times an octet stands in a text: sixteen octets at a step where
// the processor has SSE2, so that the test of every sound record costs little
// beside reading it.
size_t CountOf(std::string_view s, char octet) {
    size_t count = 0;
    size_t i = 0;
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(octet);
    while (i + 16 <= s.size()) {
        // Each match subtracts -1 from its lane; 255 steps at most, so that
        // no lane overflows before the lanes are summed.
        __m128i lanes = _mm_setzero_si128();
        for (size_t steps = std::min<size_t>((s.size() - i) / 16, 255); steps > 0; --steps, i += 16)
            lanes = _mm_sub_epi8(lanes,
                                 _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)), needle));
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        count += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; i < s.size(); ++i) count += s[i] == octet ? 1 : 0;
    return count;
}

// Whether a text that ends with a record terminator is exactly one whole
// record: its directory of whole entries ends on a field terminator at its
// base address, and the fields' spans, as their entries give them, each end
// on a field terminator, hold none before it, and cover the data up to the
// record terminator with no gap and no overlap. Such a text is one record
// whatever its length field says. The spans are walked once, and the data is
// searched once for field terminators.
bool IsWholeRecord(std::string_view s) {
    const size_t base = EntriesBaseAt(s, 0);
    if (base == 0 || s[base - 1] != kEndOfField) return false;
    const std::string_view sData = s.substr(base, s.size() - 1 - base);
    // The spans in directory order; one that does not follow the one before
    // sends all of them through a sort.
    bool bInOrder = true;
    size_t expected = 0;
    size_t covered = 0;
    for (size_t entry = kLeaderLength; entry + 1 < base; entry += kEntryLength) {
        size_t length = 0;
        size_t start = 0;
        if (!SpanAt(s, entry, length, start) || length == 0 || start + length > sData.size() ||
            sData[start + length - 1] != kEndOfField)
            return false;
        bInOrder = bInOrder && start == expected;
        expected = start + length;
        covered += length;
    }
    if (covered != sData.size()) return false;
    if (!bInOrder) {
        std::vector<std::pair<size_t, size_t>> spans;
        for (size_t entry = kLeaderLength; entry + 1 < base; entry += kEntryLength) {
            auto& [start, length] = spans.emplace_back();
            SpanAt(s, entry, length, start);
        }
        std::sort(spans.begin(), spans.end());
        expected = 0;
        for (const auto& [start, length] : spans) {
            if (start != expected) return false;
            expected = start + length;
        }
    }
    // The spans cover the data, each ending on a field terminator: any other
    // field terminator stands inside a span.
    return CountOf(sData, kEndOfField) == (base - kLeaderLength - 1) / kEntryLength;
}


using PlaceSearch = MarcFilePlaceSearch;
constexpr size_t npos = std::string_view::npos;

// The first place of sText from `from` up to `to` that passes `test`; sText's
// first octet is the file's octet `origin`.
template <class Test>
size_t ResumeSearch(PlaceSearch& search, size_t origin, size_t end, size_t from, size_t to, const Test& test) {
    const size_t fromInFile = origin + from;
    if (search.End != origin + end || fromInFile < search.From) search = {origin + end, fromInFile, fromInFile};
    if (search.Found != npos && search.Found >= fromInFile) return search.Found - origin;
    for (size_t p = std::max(search.Tested, fromInFile) - origin; p < to; ++p)
        if (test(p)) {
            search.Found = origin + p;
            search.Tested = search.Found + 1;
            return p;
        }
    search.Found = npos;
    search.Tested = std::max(search.Tested, origin + to);
    return npos;
}

// The base address of a leader's shape at p: a letter at leader/05, and a
// base address that ends whole 12-character directory entries (at least one)
// on a field terminator before the text's last octet, that terminator the
// first field terminator or delimiter after the leader (`firstStop` gives
// the first at or after a place), each entry's length and start digits or
// blanks, so that text in a field that only looks like a leader is passed
// over. 0 where there is none.
template <class FirstStop>
size_t LeaderShapeBase(std::string_view s, size_t p, const FirstStop& firstStop) {
    if (!IsLetter(s[p + kLengthFieldWidth])) return 0;
    const size_t base = EntriesBaseAt(s, p);
    if (base == 0 || s[p + base - 1] != kEndOfField || firstStop(p + kLeaderLength) != p + base - 1) return 0;
    for (size_t entry = p + kLeaderLength; entry + kEntryLength < p + base; entry += kEntryLength)
        for (size_t k = entry + 3; k < entry + kEntryLength; ++k)
            if (!rt::IsAsciiDigit(s[k]) && s[k] != ' ') return 0;
    return base;
}

// Where another record begins in a text that ends with a record terminator:
// the first place after the text's first character (or `from`) with five
// digits that count exactly the characters from there to the end, a letter at
// leader/05 and five digits at leader/12-16. npos when there is none. A record
// that lost its terminator, or was cut short, followed by a sound one, reads
// as one record up to the sound one's terminator; this finds where it ends.
size_t NextRecordStart(std::string_view sText, size_t origin, PlaceSearch& search) {
    constexpr size_t kBaseAddressEnd = kBaseAddressAt + kLengthFieldWidth;
    const size_t n = sText.size();
    if (n <= kBaseAddressEnd) return npos;
    size_t base = 0;
    // The last digit of the length field and the letter after it, which rule
    // out most places, are tested first.
    return ResumeSearch(search, origin, n, std::max<size_t>(1, n - std::min(n, kMaxRecordLength)),
                        n - kBaseAddressEnd, [&](size_t p) {
                            return rt::IsAsciiDigit(sText[p + kLengthFieldWidth - 1]) &&
                                   IsLetter(sText[p + kLengthFieldWidth]) &&
                                   sText[p + kLengthFieldWidth - 1] == static_cast<char>('0' + (n - p) % 10) &&
                                   SpellsLengthToEnd(sText, p) &&
                                   DigitsAt(sText, p + kBaseAddressAt, kLengthFieldWidth, base);
                        });
}

// Where another record begins in a damaged text by the shape of its leader
// (LeaderShapeBase), whatever its first five characters: one whose length
// field is off, in a text that ends with a record terminator where no record
// ends exactly there (NextRecordStart), or one that lost its own terminator,
// before the record NextRecordStart found. The first such place from `from`
// on (at least the text's second character) before the text's last
// character; npos when there is none.
size_t LeaderShapedStart(std::string_view sText, size_t origin, PlaceSearch& search, size_t from = 1) {
    const size_t n = sText.size();
    if (n <= kLeaderLength) return npos;
    // The first field terminator or delimiter at or after a place; the places
    // only grow, so the text is searched once.
    const auto firstStopFrom = [&](size_t at) {
        if (search.Stop < origin + at) search.Stop = origin + std::min(sText.find_first_of("\x1E\x1F", at), n);
        return search.Stop - origin;
    };
    return ResumeSearch(search, origin, n, std::max(from, n - std::min(n, kMaxRecordLength)), n - kLeaderLength,
                        [&](size_t p) {
                            // The letter at leader/05 and the base address's
                            // first and last digits rule out most places.
                            return IsLetter(sText[p + kLengthFieldWidth]) &&
                                   rt::IsAsciiDigit(sText[p + kBaseAddressAt + kLengthFieldWidth - 1]) &&
                                   rt::IsAsciiDigit(sText[p + kBaseAddressAt]) &&
                                   LeaderShapeBase(sText, p, firstStopFrom) != 0;
                        });
}

// Where a record of its own begins inside a text whose record terminator is
// where its length field says, but which is no whole record (IsWholeRecord):
// a record cut short, and after it a record whose length makes up the cut.
// Looked for only where that record can stand: inside a field whose span
// does not end on a field terminator, or holds one before its end, and inside
// the directory before the base address when no field terminator stands
// there. It has a leader's
// shape, a length field that counts the octets to the end, and entries whose
// spans each end on a field terminator. npos when there is none.
size_t InnerRecordStart(std::string_view s) {
    const size_t n = s.size();
    size_t base = 0;
    if (n <= kLeaderLength || !DigitsAt(s, kBaseAddressAt, kLengthFieldWidth, base) || base == 0) return npos;
    std::vector<std::pair<size_t, size_t>> stretches;
    if (base > n || s[base - 1] != kEndOfField) stretches.emplace_back(1, std::min(base, n));
    for (size_t entry = kLeaderLength; entry + kEntryLength < std::min(base, n); entry += kEntryLength) {
        size_t length = 0;
        size_t start = 0;
        if (!SpanAt(s, entry, length, start) || base + start >= n - 1) continue;
        const size_t first = base + start;
        const size_t last = std::min(first + length, n - 1) - 1;
        if (last > first && (last + 1 != first + length || s[last] != kEndOfField ||
                             std::memchr(s.data() + first, kEndOfField, last - first) != nullptr))
            stretches.emplace_back(first, last);
    }
    std::sort(stretches.begin(), stretches.end());
    const auto firstStopFrom = [&](size_t at) { return std::min(s.find_first_of("\x1E\x1F", at), n); };
    const auto isRecordAt = [&](size_t p) {
        if (s[p + kLengthFieldWidth - 1] != static_cast<char>('0' + (n - p) % 10) || !SpellsLengthToEnd(s, p))
            return false;
        const size_t innerBase = LeaderShapeBase(s, p, firstStopFrom);
        if (innerBase == 0) return false;
        for (size_t entry = p + kLeaderLength; entry + 1 < p + innerBase; entry += kEntryLength) {
            size_t length = 0;
            size_t start = 0;
            if (!SpanAt(s, entry, length, start) || length == 0) return false;
            const size_t last = p + innerBase + start + length - 1;
            if (last >= n - 1 || s[last] != kEndOfField) return false;
        }
        return true;
    };
    size_t p = 1;
    for (const auto& [first, last] : stretches)
        for (p = std::max(p, first); p < last && p + kLeastBaseAddress + 1 < n; ++p)
            if (isRecordAt(p)) return p;
    return npos;
}

// A length field telling d: five digits, zeros on the left.
std::string LengthField(size_t d) {
    std::string sLength = std::to_string(d);
    return std::string(kLengthFieldWidth - std::min(kLengthFieldWidth, sLength.size()), '0') + sLength;
}

}  // namespace

Utf8MarcFileClass::Utf8MarcFileClass() = default;

Utf8MarcFileClass::~Utf8MarcFileClass() { CloseFile(); }

bool Utf8MarcFileClass::FileIsSegmented() const { return FileIsSegmented_; }
bool Utf8MarcFileClass::EndOfFile() const { return EndOfFile_; }
std::string Utf8MarcFileClass::MarcFileName() const { return MarcFileName_; }
void Utf8MarcFileClass::MarcFileName(const std::string& vNewValue) { OpenFile(vNewValue, false); }
int32_t Utf8MarcFileClass::RecordIndex() const { return RecordIndex_; }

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
    CarryOverPosition = 0;
    BufferStart = 0;
    ClearFrom = ClearTo = 0;
    TerminatorAtClearTo = false;
    SpellSearch = {};
    ShapeSearch = {};
    if (sMarcFileName.empty()) return;
    try {
        FileNumber = platform::FreeFile();
        platform::OpenFile(FileNumber, sMarcFileName, platform::FileMode::Input);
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
    std::string sProbe;
    if (!platform::ReadChars(FileNumber, kProbeLength, sProbe)) RaiseRuntimeError(kInputPastEnd);
    // Both readers pass over what stands before the first digit (a byte-order
    // mark, line breaks, blanks, other junk), so the test starts there.
    for (;;) {
        sProbe.erase(0, std::min(sProbe.find_first_of("0123456789"), sProbe.size()));
        if (sProbe.size() >= kLayoutTestLength || !platform::ReadChars(FileNumber, kBlockLength, sProbe)) break;
    }
    // Plain: characters 1-5 the record length, 6 leader/05 (a letter).
    // Segmented: 1-5 the segment header, 6-10 the record length, 11 leader/05.
    if (sProbe.size() >= kLayoutTestLength && rt::IsAsciiDigit(sProbe[5]) && !rt::IsAsciiDigit(sProbe[10]))
        FileIsSegmented_ = true;
    platform::CloseFile(FileNumber);
    FileNumber = 0;
    FileNumber = platform::FreeFile();
    platform::OpenFile(FileNumber, MarcFileName_, platform::FileMode::Input);
}

void Utf8MarcFileClass::CloseFile() {
    if (FileNumber != 0) platform::CloseFile(FileNumber);
    FileNumber = 0;
    EndOfFile_ = true;
}

size_t Utf8MarcFileClass::Buffered() const { return CarryOver.size() - CarryOverPosition; }

void Utf8MarcFileClass::Consume(size_t n) { CarryOverPosition += n; }

bool Utf8MarcFileClass::Fill(size_t n) {
    // What was taken is dropped once it outweighs a record, but for its last
    // few octets, so that the buffer stays within two records' length.
    if (CarryOverPosition > kMaxRecordLength) {
        const size_t dropped = CarryOverPosition - kKeptBehind;
        CarryOver.erase(0, dropped);
        CarryOverPosition -= dropped;
        BufferStart += dropped;
    }
    return platform::ReadChars(FileNumber, n, CarryOver);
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
    // Into the caller's string, whose room serves again record after record.
    if (bTrueLength) {
        // A length field telling the true length, over the first five
        // octets, or in place of a record shorter than that.
        const size_t d = behind + n;
        sRecord = LengthField(d);
        if (d > kLengthFieldWidth)
            sRecord.append(CarryOver, CarryOverPosition - behind + kLengthFieldWidth, d - kLengthFieldWidth);
    } else {
        sRecord.assign(CarryOver, CarryOverPosition - behind, behind + n);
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
        const auto* hit = static_cast<const char*>(std::memchr(sFrom, kEndOfRecord, toPlace - fromPlace));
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

bool Utf8MarcFileClass::DeliverSound(std::string& sRecord, size_t d) {
    const std::string_view sText(CarryOver.data() + CarryOverPosition, d);
    if (!IsWholeRecord(sText))
        if (const size_t inner = InnerRecordStart(sText); inner != npos)
            return DeliverBuffered(sRecord, 0, inner, false);
    return DeliverBuffered(sRecord, 0, d, false);
}

bool Utf8MarcFileClass::DeliverUpTo(std::string& sRecord, size_t d, size_t blanks) {
    const size_t here = CarryOverPosition;
    const size_t origin = BufferStart + here;
    const std::string_view sUpTo(CarryOver.data() + here, d);
    // Octets that form one whole record are one record, whatever its length
    // field said: nothing that its text quotes splits it. Its length field
    // may have begun with blanks.
    for (size_t behind = 0; behind <= blanks; ++behind)
        if (IsWholeRecord(std::string_view(CarryOver.data() + here - behind, d + behind)))
            return DeliverBuffered(sRecord, behind, d, true);
    // Another record that ends on this terminator: the text before it (a
    // record that lost its terminator or was cut short) is delivered as read,
    // for the load to refuse, and that record is read next. Where none ends
    // exactly there, that record's own length may be off: it is found by the
    // shape of its leader.
    size_t next = NextRecordStart(sUpTo, origin, SpellSearch);
    // A leader's shape before that record (two records in a row lost their
    // terminators, or the record found is text that a record with its length
    // off quotes), or anywhere when none ends exactly there (the next
    // record's own length may be off): the text before it ends there.
    const bool bEndsHere = next != npos;
    if (const size_t shaped = LeaderShapedStart(sUpTo, origin, ShapeSearch);
        shaped != npos && (!bEndsHere || shaped < next)) {
        // The last record before the terminator, where none ends exactly
        // there, has its length field rewritten to the true length, as after
        // a sound record, so that it is read next whole whatever its first
        // five characters said. One with another leader after it keeps its
        // own: it lost its terminator, and the next read ends it there.
        if (!bEndsHere && LeaderShapedStart(sUpTo, origin, ShapeSearch, shaped + 1) == npos) {
            CarryOver.replace(here + shaped, kLengthFieldWidth, LengthField(d - shaped));
            SpellSearch = {};
            ShapeSearch = {};
        }
        next = shaped;
    }
    // Else the record ends here, and its length field tells the true length.
    return next != npos ? DeliverBuffered(sRecord, 0, next, false) : DeliverBuffered(sRecord, 0, d, true);
}

bool Utf8MarcFileClass::ReadNextRecord(std::string& sRecord, bool /*bDebug*/) {
    sRecord.clear();
    EndOfFile_ = true;
    if (FileNumber == 0) return EndReading();
    if (FileIsSegmented_) return ReadSegmentedRecord(sRecord);

    // The length field: the first digit after anything that is not one, and
    // the four characters after it. The blanks just before it, up to four,
    // may stand for its first digits.
    size_t blanks = 0;
    char c = 0;
    for (;;) {
        if (!NextCharAfterHighOctets(c)) return EndReading();
        if (rt::IsAsciiDigit(c)) break;
        blanks = c == ' ' ? std::min(blanks + 1, kKeptBehind) : 0;
    }
    // The buffer still holds the digit just taken: the record starts there.
    --CarryOverPosition;
    // A record cut short by the end of the file is delivered as far as it
    // goes, so that the load refuses it with its message.
    if (!Ensure(kLengthFieldWidth)) return DeliverBuffered(sRecord, 0, Buffered(), false);
    const auto lLength =
        static_cast<size_t>(LengthValue(std::string_view(CarryOver).substr(CarryOverPosition, kLengthFieldWidth)));
    const bool bWhole = Ensure(std::max(lLength, kLengthFieldWidth));
    const size_t lRead = std::min(std::max(lLength, kLengthFieldWidth), Buffered());

    // The record ends at its first terminator. Where that is where the length
    // field says, the record is delivered as read (unless another record
    // begins inside it); elsewhere (an overstated length, or the end of the
    // file before the stated length) it is cut there (or where another record
    // begins before it), and what follows is read next.
    if (const size_t at = FindTerminator(0, lRead); at != npos) {
        const size_t d = at + 1;
        if (d == lLength && d == lRead) return DeliverSound(sRecord, d);
        return DeliverUpTo(sRecord, d, blanks);
    }
    if (!bWhole) return DeliverBuffered(sRecord, 0, lRead, false);

    // An understated length: reading goes on to the next terminator, up to
    // the longest record there can be. Without one there, the record is
    // delivered as its length field says and the rest is read next. What the
    // search has searched is not searched again for the records that follow.
    Ensure(kMaxRecordLength);
    if (const size_t found = FindTerminator(lRead, std::min(kMaxRecordLength, Buffered())); found != npos)
        return DeliverUpTo(sRecord, found + 1, blanks);
    return DeliverBuffered(sRecord, 0, lRead, false);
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
        const auto lLength = static_cast<size_t>(LengthValue(sAssembled.substr(0, kLengthFieldWidth)));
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
        const auto lData = static_cast<size_t>(LengthValue(sLength)) - kLengthFieldWidth;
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
