// The reader of files of MARC records, plain and segmented.
//
// All reading goes through one buffer (CarryOver from CarryOverPosition on):
// a 64 KiB block read ahead through platform::ReadChars, so file names take
// the Windows-path mapping, filled further as a record needs it. A record is
// found in the buffer and copied out once (DeliverBuffered); nothing is
// pushed back in the plain layout. Lengths are read by rt::Digits with
// blanks, tabs and line feeds skipped.
//
// A plain record is read from its first digit up to the next record
// terminator, searched a block at a time up to the largest stretch, no octet
// searched twice. Octets that make one whole record (iso2709::IsCoveredRecord,
// also with up to four blanks for the length field's first digits) are
// delivered as one record with their true length; any other stretch is
// divided by MarcFileDivision (below), whose tests spend from a budget of
// work per octet so that every file reads in linear time (past it the
// stretch is divided by the length fields, and StretchesDividedByLength
// counts it). The owner of the terminator is delivered with its true length
// in its first five octets (99999 for a longer record, which the load
// accepts); pieces before it, and whatever nothing reads, are delivered as
// read for the load to refuse or warn about. Non-digits at the end of a file
// (NULs, blanks, padding) are no record.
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
#include <string_view>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/iso2709.h"
#include "common/raised_error.h"
#include "common/runtime.h"
#include "marc/record/marc_record.h"
#include "marc/record/record_layout.h"
#include "platform/text_file.h"

namespace {

using iso2709::kBaseAddressAt;
using iso2709::kEntryLength;
using iso2709::kLeaderLength;
using iso2709::kNumberWidth;
using iso2709::kRecordTerminator;

// No record is longer than its five-digit length field can say.
constexpr size_t kMaxRecordLength = 99999;
// The longest stretch up to a record terminator that is divided into records
// by their structure; the reader holds at most this much of a file, and
// reads a file without a terminator in this many octets record by record as
// the length fields say.
constexpr size_t kLargestStretch = 1000000;
constexpr size_t npos = std::string_view::npos;
constexpr size_t kProbeLength = 29;
// Octets read at a time while looking for the start of a record.
constexpr size_t kBlockLength = 65536;
// Octets already taken that the buffer keeps in front of what is still to be
// read: the blanks that may stand for the first digits of a length field.
constexpr size_t kKeptBehind = kNumberWidth - 1;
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
    size_t value = s.size() - p;
    for (size_t i = kNumberWidth; i-- > 0; value /= 10)
        if (s[p + i] != static_cast<char>('0' + value % 10)) return false;
    return value == 0;
}

// A length field telling d: five digits, zeros on the left; 99999 for a
// record longer than that (the load takes a text longer than its length
// field says).
std::string LengthField(size_t d) {
    std::string sLength = std::to_string(std::min(d, kMaxRecordLength));
    return std::string(kNumberWidth - std::min(kNumberWidth, sLength.size()), '0') + sLength;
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
// leader's shape. The record that owns the terminator is the first one
// readable by its spans whose fields cover its data, else the last one
// readable by its spans, unless a start stands in a gap of its fields (a
// record is never delivered with another inside it); where none is readable
// by its spans, the first readable at its terminators. The octets before it are divided at each start that lies
// neither in the directory nor in a whole field of the record before it (a
// leader quoted in a field starts nothing). Every test spends from a budget
// of a fixed multiple of the stretch's length; once it is spent the stretch
// is divided by the records' own length fields.
struct MarcFileDivision {
    // The stretch: from `origin`, the first digit after what the reader
    // passed over, to the terminator; the `origin` octets before it are
    // blanks that may stand for the first digits of a length field.
    std::string_view Stretch;
    size_t Origin = 0;
    // The length field of the record at the origin counts the octets up to
    // the terminator.
    bool LengthEndsHere = false;
    // The result: of those blanks, the ones the first record takes; the end
    // of each record (places in the stretch); whether the last gets its true
    // length; whether the budget ran out.
    size_t Behind = 0;
    std::vector<size_t> Ends;
    bool LastTrueLength = true;
    bool ByLength = false;

    void Divide(std::string_view sStretch, size_t origin, bool bLengthEndsHere);

private:
    enum class Readable : uint8_t { No, BySpans, AtTerminators };
    // The layout of the record from `at` to `end` (which ends the stretch or
    // is where the next record begins); false where its leader has no base
    // address that ends a directory on a field terminator.
    bool LayoutAt(size_t at, size_t end);
    Readable ReadableAt(size_t at, size_t end);

    // The places where a record may start, after the origin: where five
    // digits count the octets to the end (the record that owns the
    // terminator), or where a leader's shape stands.
    void FindStarts();
    // A record's leader and directory and the spans of its whole fields
    // (places in the stretch), so that a leader quoted there is known.
    struct RecordFields {
        size_t At = npos;
        size_t Base = 0;
        // Every entry of the directory holds digits or blanks in its length
        // and start: the directory is one, not another record's octets.
        bool DirectoryRead = false;
        std::vector<std::pair<size_t, size_t>> Whole;
    };
    // The whole fields of the record at `at` up to `end`; with bAllWhole,
    // those of Layout, which reads the record by its spans.
    void NoteFields(size_t at, size_t end, bool bAllWhole, RecordFields& fields);
    // Whether a start lies in the record's directory or in one of its whole
    // fields: a leader the record quotes. With bReadable (the start begins a
    // record that may own the terminator) also the data of the record from
    // there must lie there; a record whose data begins in a gap of the
    // record's fields is one of its own (a record cut short takes the next
    // one's leader and directory into its last field).
    bool Quotes(const RecordFields& fields, size_t place, bool bReadable) const;
    void DivideByLength();

    iso2709::FieldTerminatorIndex Index;
    iso2709::WorkBudget Budget;
    RecordLayout Layout;
    size_t LayoutBase = 0;
    std::vector<size_t> Starts;
    // Of those, the ones with a leader's shape: only there does a record
    // begin before the one that owns the terminator.
    std::vector<size_t> Shapes;
    // Of those, the ones whose five digits count the octets to the end.
    std::vector<size_t> Spelled;
    RecordFields AtOrigin;
    RecordFields Current;
};

namespace {

// Work that the division may spend for each octet of a stretch, and at least:
// enough for every test a damaged stretch needs (its search for starts, and
// each record's directory read a few times), little enough that a stretch
// made to be costly reads in a few times the time of sound records.
constexpr size_t kWorkPerOctet = 4;
constexpr size_t kLeastWork = 65536;

}  // namespace

bool MarcFileDivision::LayoutAt(size_t at, size_t end) {
    if (!Budget.Spend(kLeaderLength)) return false;
    LayoutBase = iso2709::ReadRecordTextLayout(Stretch.substr(at, end - at), &Index, at, Layout, &Budget);
    return LayoutBase != 0;
}

MarcFileDivision::Readable MarcFileDivision::ReadableAt(size_t at, size_t end) {
    if (!LayoutAt(at, end)) return Readable::No;
    if (Layout.Way == FieldReading::BySpans && !Layout.Overlap) return Readable::BySpans;
    return Layout.Way == FieldReading::ByTerminators ? Readable::AtTerminators : Readable::No;
}

void MarcFileDivision::FindStarts() {
    Starts.clear();
    Shapes.clear();
    Spelled.clear();
    const std::string_view s = Stretch;
    const size_t n = s.size();
    if (n < Origin + kLeaderLength + 2) return;
    // By length: five digits that count the octets to the end, in the last
    // 99,999 octets; their last digit rules out most places, tested sixteen
    // places at a step where the processor allows it.
    const auto spelled = [&](size_t p) {
        size_t base = 0;
        if (p + kLeaderLength < n && SpellsLengthToEnd(s, p) && IsLetter(s[p + kNumberWidth]) &&
            DigitsAt(s, p + kBaseAddressAt, kNumberWidth, base))
            Spelled.push_back(p);
    };
    size_t p = std::max(Origin + 1, n - std::min(n, kMaxRecordLength));
#ifdef __SSE2__
    // The last digit wanted at p + i, for each value of (n - p) % 10.
    static const auto kLastDigits = [] {
        std::array<std::array<char, 16>, 10> digits{};
        for (size_t phase = 0; phase < 10; ++phase)
            for (size_t i = 0; i < 16; ++i) digits[phase][i] = static_cast<char>('0' + (phase + 100 - i) % 10);
        return digits;
    }();
    for (; p + kNumberWidth - 1 + 16 <= n; p += 16) {
        const __m128i wanted = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLastDigits[(n - p) % 10].data()));
        const __m128i found = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + p + kNumberWidth - 1));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(wanted, found))); mask != 0;
             mask &= mask - 1)
            spelled(p + static_cast<size_t>(std::countr_zero(mask)));
    }
#endif
    for (; p + kLeaderLength < n; ++p)
        if (s[p + kNumberWidth - 1] == static_cast<char>('0' + (n - p) % 10)) spelled(p);
    if (!Budget.Spend(n)) return;
    // By the leader's shape: a directory ends on the first field terminator
    // or delimiter after its leader, so each field terminator t ends the
    // directories of the places 24 + 12m before it (m at least 1) that lie
    // after the stop before it; each place is tried once.
    size_t stopBefore = Origin;  // the last terminator or delimiter before t
    size_t delimiter = Origin;   // the first delimiter not before stopBefore
    const auto nextDelimiter = [&](size_t from) {
        const void* hit = from < n ? std::memchr(s.data() + from, iso2709::kSubfieldDelimiter, n - from) : nullptr;
        return hit != nullptr ? static_cast<size_t>(static_cast<const char*>(hit) - s.data()) : n;
    };
    delimiter = nextDelimiter(Origin);
    for (size_t t = Index.NextIn(Origin, n); t != npos; t = Index.NextIn(t + 1, n)) {
        while (delimiter < t) {
            stopBefore = std::max(stopBefore, delimiter);
            delimiter = nextDelimiter(delimiter + 1);
        }
        const size_t lowest = std::max(Origin + 1, stopBefore + 1 > kLeaderLength ? stopBefore + 1 - kLeaderLength : 0);
        const size_t shapesBefore = Shapes.size();
        const size_t steps = iso2709::ForEachLeaderEndingAt(s, t, lowest, [&](size_t p) { Shapes.push_back(p); });
        if (!Budget.Spend(steps + 1)) return;
        std::reverse(Shapes.begin() + static_cast<ptrdiff_t>(shapesBefore), Shapes.end());
        stopBefore = t;
    }
    std::merge(Spelled.begin(), Spelled.end(), Shapes.begin(), Shapes.end(), std::back_inserter(Starts));
    Starts.erase(std::unique(Starts.begin(), Starts.end()), Starts.end());
}

void MarcFileDivision::NoteFields(size_t at, size_t end, bool bAllWhole, RecordFields& fields) {
    fields.Whole.clear();
    fields.At = at;
    fields.Base = 0;
    fields.DirectoryRead = bAllWhole;
    if (bAllWhole) {
        fields.Base = LayoutBase;
        for (const iso2709::FieldPlace& field : Layout.Fields)
            fields.Whole.emplace_back(at + LayoutBase + field.Start, at + LayoutBase + field.End);
    } else {
        const std::string_view sRecord = Stretch.substr(at, end - at);
        fields.Base = iso2709::ReadRecordTextEntries(sRecord, Layout.Fields);
        if (fields.Base == 0 || !Budget.Spend(fields.Base)) return;
        fields.DirectoryRead = Layout.Fields.size() == (fields.Base - kLeaderLength - 1) / kEntryLength;
        const iso2709::DataTerminators data{sRecord.substr(fields.Base), &Index, at + fields.Base};
        for (const iso2709::FieldPlace& field : Layout.Fields)
            if (iso2709::IsWholeField(data, field))
                fields.Whole.emplace_back(at + fields.Base + field.Start, at + fields.Base + field.End);
    }
    if (!std::is_sorted(fields.Whole.begin(), fields.Whole.end())) std::sort(fields.Whole.begin(), fields.Whole.end());
}

bool MarcFileDivision::Quotes(const RecordFields& fields, size_t place, bool bReadable) const {
    if (fields.At == npos || fields.Base == 0) return false;
    const auto inside = [&](size_t at) {
        if (at < fields.At + fields.Base) return fields.DirectoryRead;
        auto it = std::upper_bound(fields.Whole.begin(), fields.Whole.end(), std::make_pair(at, SIZE_MAX));
        return it != fields.Whole.begin() && at < std::prev(it)->second;
    };
    if (place <= fields.At || !inside(place)) return false;
    if (!bReadable) return true;
    const size_t base = iso2709::RecordBaseAddress(Stretch.substr(place));
    return base == 0 || inside(place + base);
}

void MarcFileDivision::DivideByLength() {
    ByLength = true;
    Behind = 0;
    LastTrueLength = false;
    Ends.clear();
    const size_t n = Stretch.size();
    for (size_t at = Origin; at < n;) {
        size_t length = 0;
        const bool bLength = at + kNumberWidth <= n && DigitsAt(Stretch, at, kNumberWidth, length);
        at = bLength && length >= kLeaderLength && at + length < n ? at + length : n;
        Ends.push_back(at);
    }
}

void MarcFileDivision::Divide(std::string_view sStretch, size_t origin, bool bLengthEndsHere) {
    Stretch = sStretch;
    Origin = origin;
    LengthEndsHere = bLengthEndsHere;
    Behind = 0;
    Ends.clear();
    LastTrueLength = true;
    ByLength = false;
    const size_t n = Stretch.size();
    Budget = {kWorkPerOctet * n + kLeastWork};
    AtOrigin = {};
    Current = {};
    Index.Index(Stretch);
    FindStarts();
    if (Budget.Spent()) return DivideByLength();

    // The record that owns the terminator: walking the starts in order, the
    // first readable by its spans whose fields cover its data, else the last
    // readable by its spans, else the first readable at its terminators. A
    // leader quoted in a record (at the origin, or the last readable by its
    // spans before it) starts nothing; a record that lost its terminator
    // leaves octets after its fields, where the next one stands.
    size_t owner = npos;
    const auto searching = [&] { return owner == npos && !Budget.Spent(); };
    for (size_t behind = 0; AtOrigin.Base == 0 && behind <= Origin; ++behind)
        NoteFields(Origin - behind, n, false, AtOrigin);
    Current = {};
    const auto quoted = [&](size_t at) { return Quotes(Current.At != npos ? Current : AtOrigin, at, true); };
    const auto byItsSpans = [&](size_t at) {
        if ((at > Origin && quoted(at)) || ReadableAt(at, n) != Readable::BySpans) return false;
        if (Layout.Covered) owner = at;
        else NoteFields(at, n, true, Current);
        return true;
    };
    for (size_t behind = 0; searching() && behind <= Origin && !byItsSpans(Origin - behind); ++behind) {
    }
    for (auto it = Starts.begin(); searching() && it != Starts.end(); ++it) byItsSpans(*it);
    if (Budget.Spent()) return DivideByLength();
    if (owner == npos && Current.At != npos) {
        owner = Current.At;
        // Another start in a gap of its fields begins a record of its own:
        // one readable at its terminators, else the first whose length counts
        // the octets to the end (a record with a field terminator inside a
        // field, say), else the first.
        size_t firstInGap = npos;
        size_t spelledInGap = npos;
        for (auto it = std::upper_bound(Starts.begin(), Starts.end(), Current.At); it != Starts.end() && !Budget.Spent();
             ++it) {
            if (Quotes(Current, *it, true) || (*it < Current.At + Current.Base)) continue;
            if (firstInGap == npos) firstInGap = *it;
            if (spelledInGap == npos && std::binary_search(Spelled.begin(), Spelled.end(), *it)) spelledInGap = *it;
            if (ReadableAt(*it, n) == Readable::AtTerminators) {
                owner = *it;
                break;
            }
        }
        if (owner == Current.At) owner = spelledInGap != npos ? spelledInGap : firstInGap != npos ? firstInGap : owner;
    } else if (owner == npos) {
        for (size_t behind = 0; searching() && behind <= Origin; ++behind)
            if (ReadableAt(Origin - behind, n) == Readable::AtTerminators) owner = Origin - behind;
        for (auto it = Starts.begin(); searching() && it != Starts.end(); ++it)
            if (!quoted(*it) && ReadableAt(*it, n) == Readable::AtTerminators) owner = *it;
    }
    if (Budget.Spent()) return DivideByLength();
    if (owner != npos && owner <= Origin) {
        Behind = Origin - owner;
        Ends.push_back(n);
        return;
    }

    // Where nothing is readable, a record whose terminator stands where its
    // length field says is one record; otherwise the last record begins at
    // the first start whose length counts the octets to the end.
    if (owner == npos && LengthEndsHere) {
        Ends.push_back(n);
        return;
    }
    for (auto it = Spelled.begin(); owner == npos && it != Spelled.end(); ++it)
        if (!quoted(*it)) owner = *it;

    // The octets before it: a record at each start that lies neither in the
    // directory nor in a whole field of the record before it, at a leader's
    // shape (a start by length counts the octets to the end: it begins no
    // record before the last).
    const std::vector<size_t>& places = Shapes;
    const size_t limit = owner != npos ? owner : n;
    size_t at = Origin;
    auto next = std::upper_bound(places.begin(), places.end(), at);
    RecordFields& before = Current;
    for (;;) {
        NoteFields(at, limit, false, before);
        while (next != places.end() && *next < limit && Quotes(before, *next, false)) ++next;
        if (Budget.Spent()) return DivideByLength();
        if (next == places.end() || *next >= limit) break;
        at = *next++;
        Ends.push_back(at);
    }
    if (owner != npos) Ends.push_back(owner);
    if (Ends.empty() || Ends.back() != n) Ends.push_back(n);
}

namespace {

}  // namespace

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
    CarryOver.reserve(kLargestStretch + kMaxRecordLength + 2 * kBlockLength);
    CarryOverPosition = 0;
    BufferStart = 0;
    ClearFrom = ClearTo = 0;
    TerminatorAtClearTo = false;
    PlannedEnds.clear();
    NextPlanned = 0;
    StretchesDividedByLength_ = 0;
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
        if (d > kNumberWidth)
            sRecord.append(CarryOver, CarryOverPosition - behind + kNumberWidth, d - kNumberWidth);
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
    // The buffer grows a block at a time up to the largest stretch; what was
    // searched is not searched again (FindTerminator remembers it).
    for (;;) {
        const size_t searched = std::min(Buffered(), kLargestStretch);
        if (const size_t at = FindTerminator(0, searched); at != npos) return at;
        if (searched >= kLargestStretch) return npos;
        const size_t before = Buffered();
        Fill(kBlockLength);
        if (Buffered() == before) return npos;
    }
}

bool Utf8MarcFileClass::DeliverPlanned(std::string& sRecord) {
    const size_t here = BufferStart + CarryOverPosition;
    const size_t end = PlannedEnds[NextPlanned];
    const size_t behind = NextPlanned == 0 ? PlannedBehind : 0;
    const bool bLast = ++NextPlanned == PlannedEnds.size();
    const bool bTrueLength = bLast && PlannedTrueLength;
    if (bLast) {
        PlannedEnds.clear();
        NextPlanned = 0;
    }
    return DeliverBuffered(sRecord, behind, end - here, bTrueLength);
}

bool Utf8MarcFileClass::ReadNextRecord(std::string& sRecord, bool /*bDebug*/) {
    sRecord.clear();
    EndOfFile_ = true;
    if (FileNumber == 0) return EndReading();
    if (FileIsSegmented_) return ReadSegmentedRecord(sRecord);
    if (!PlannedEnds.empty()) return DeliverPlanned(sRecord);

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
    if (!Ensure(kNumberWidth)) return DeliverBuffered(sRecord, 0, Buffered(), false);
    const auto lLength =
        static_cast<size_t>(LengthValue(std::string_view(CarryOver).substr(CarryOverPosition, kNumberWidth)));

    // Without a record terminator within the largest stretch (or before the
    // end of the file), the record is as long as its length field says, or
    // as far as the file goes.
    const size_t at = FindRecordTerminator();
    if (at == npos) {
        Ensure(std::max(lLength, kNumberWidth));
        return DeliverBuffered(sRecord, 0, std::min(std::max(lLength, kNumberWidth), Buffered()), false);
    }
    const size_t d = at + 1;
    const char* pHere = CarryOver.data() + CarryOverPosition;
    // The usual case, one whole record up to the terminator (its length field
    // may have begun with blanks): delivered with its true length.
    for (size_t behind = 0; behind <= blanks; ++behind)
        if (iso2709::IsCoveredRecord(std::string_view(pHere - behind, d + behind)))
            return DeliverBuffered(sRecord, behind, d, behind != 0 || lLength != d);

    // Otherwise the stretch is divided into records, delivered one by one.
    if (!Division) Division = std::make_unique<MarcFileDivision>();
    Division->Divide(std::string_view(pHere - blanks, d + blanks), blanks, lLength == d);
    if (Division->ByLength && StretchesDividedByLength_ < INT32_MAX) ++StretchesDividedByLength_;
    const size_t origin = BufferStart + CarryOverPosition - blanks;
    PlannedEnds.clear();
    for (const size_t end : Division->Ends) PlannedEnds.push_back(origin + end);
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
