// The division of a stretch of a file of MARC records into records
// (marc_file_division.h says what goes in, what comes out and the rule).
#include "marc/record/marc_file_division.h"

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

#include "common/runtime.h"
#include "marc/record/iso2709_names.h"
#include "marc/record/record_layout.h"

using marc_file::LengthValue;
using marc_file::npos;

namespace {

constexpr size_t kLargestStretch = Utf8MarcFileClass::kLargestStretch;

// An ASCII letter, tested in line: the searches test most octets of a
// damaged stretch.
bool IsLetter(char c) { return static_cast<unsigned>((static_cast<unsigned char>(c) | 0x20) - 'a') < 26; }

// Whether five digits at p spell the number of octets from p to the end.
bool SpellsLengthToEnd(std::string_view s, size_t p) {
    size_t value = 0;
    return iso2709::FiveDigits(s.data() + p, value) && value == s.size() - p;
}

using iso2709::DigitsAt;
using iso2709::FieldReading;
using iso2709::RecordLayout;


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
         (verdict->Base <= end - at && !(verdict->Base >= kLargestNumber + 1 && end - at <= kLargestNumber + 1))))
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
        (end < n && verdict->Base >= kLargestNumber + 1 && end - at <= kLargestNumber + 1))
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
    // A start found by its shape whose status, type and level may be the
    // octets of a record before it (a record that lost its first octets after
    // one cut in its directory) starts nothing: its octets stay with the
    // piece before it.
    if (bShape && !HoldsOwnCodes(at)) return false;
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
    SpelledShapes.clear();
    if (!FindShapes()) {
        StartVerdicts.clear();
        return;
    }
    if (!SpelledShapes.empty()) AddSpelledShapes();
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
    // (The letter at leader/05 is tested before, with the last digit. A
    // leader of another status is found by its shape, FindShapes, which adds
    // it here where its length counts the octets to the end.)
    const auto spelled = [&](size_t p) {
        size_t base = 0;
        if (p + kLeaderLength < n && SpellsLengthToEnd(s, p) && iso2709::FiveDigits(s.data() + p + kBaseAddressAt, base))
            Spelled.push_back(p);
    };
    size_t p = std::max(Origin + 1, n - std::min(n, kLargestNumber));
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
                        // Made whole, then stored as one word: a verdict
                        // built in place reads the fresh room before writing
                        // it, which faults its page twice (the shared zero
                        // page, then a copy).
                        const Verdict verdict{.Base = static_cast<uint32_t>(t - q + 1)};
                        StartVerdicts.push_back(std::bit_cast<Verdict>(std::bit_cast<uint64_t>(verdict)));
                        // A leader without a letter at leader/05 whose length
                        // counts the octets to the end: a start by length too.
                        if (!IsLetter(s[q + kNumberWidth]) && SpellsLengthToEnd(s, q)) SpelledShapes.push_back(q);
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

void MarcFileDivision::AddSpelledShapes() {
    // (Found from the nearest to each terminator back: a few, sorted once.)
    std::sort(SpelledShapes.begin(), SpelledShapes.end());
    const size_t before = Spelled.size();
    Spelled.insert(Spelled.end(), SpelledShapes.begin(), SpelledShapes.end());
    std::inplace_merge(Spelled.begin(), Spelled.begin() + static_cast<ptrdiff_t>(before), Spelled.end());
    MergedStarts.reserve(Shapes.size() + Spelled.size());
    StartVerdicts.reserve(Shapes.size() + Spelled.size());
    EndList.reserve(Shapes.size() + Spelled.size() + 2);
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
        // A directory that reads as entries right up to the place, the entry
        // the place's length digits complete included, is one cut there and
        // run into by the next record: the place is its own record's, not a
        // quote in the data (whatever field ends its entries happen to give).
        if (DirectoryRunsInto(read, directory, place)) continue;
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

bool MarcFileDivision::DirectoryRunsInto(const std::vector<iso2709::FieldPlace>& read, size_t directory,
                                         size_t place) const {
    if (place <= directory) return false;
    const size_t whole = (place - directory) / kEntryLength;
    if (read.size() < whole) return false;
    for (size_t k = 0; k < whole; ++k)
        if (read[k].Start == kFailed) return false;
    // The octets of the entry the place cuts: digits where an entry's length
    // and start stand (its tag may be any three octets).
    for (size_t p = directory + whole * kEntryLength + kFieldLengthAt; p < place; ++p)
        if (!rt::IsAsciiDigit(Stretch[p])) return false;
    return true;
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
    LastTrueLength = owner != npos && HoldsOwnCodes(owner);
}

void MarcFileDivision::TellLastLength(size_t last) {
    const Verdict* verdict = FindVerdict(last);
    LastTrueLength = (IsLengthField(last) || (verdict != nullptr && (verdict->Way == Readable::BySpans ||
                                                                    verdict->Way == Readable::AtTerminators))) &&
                     HoldsOwnCodes(last);
}

bool MarcFileDivision::HoldsOwnCodes(size_t at) const {
    const size_t n = Stretch.size();
    if (at + kLeaderLength > n) return true;
    const char* codes = Stretch.data() + at + kNumberWidth;
    const bool bStatus = codes[0] == ' ' || iso2709::IsMarc21LeaderCode(0, codes[0]);
    const bool bType = iso2709::IsMarc21LeaderCode(1, codes[1]);
    // Its status, type and level are a MARC 21 leader's (a blank status too).
    if (bStatus && bType && iso2709::IsMarc21LeaderCode(2, codes[2])) return true;
    // Else its length field tells its length, and one of its status and type
    // is a leader's code: a record whose leader was damaged where it stands.
    // A record found by its structure whose length field is not its own, or
    // whose status and type are neither a leader's (the digits of a
    // directory), may have taken them from the octets before it (a record
    // that lost its first octets after one cut in its directory).
    return (bStatus || bType) && IsLengthField(at) &&
           static_cast<size_t>(LengthValue(Stretch.substr(at, kNumberWidth))) == n - at;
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
    if (n > kLargestNumber + 1 && Starts.size() + Origin + 1 > kUnindexedPlaces) IndexTerminators();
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
    if (verdict.Way == Readable::No || (at > Origin && QuotedInFields(at) && !OwnsAgainstQuote(at, verdict)) ||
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

inline bool MarcFileDivision::OwnsAgainstQuote(size_t at, Verdict& verdict) {
    // Only against the record at the origin, for a start by length; its own
    // reading is asked first, the origin's (read by now) next, the quoter's
    // entries last.
    if (CurrentAt != npos || !std::binary_search(Spelled.begin(), Spelled.end(), static_cast<uint32_t>(at)) ||
        ReadableToEnd(at, verdict) != Readable::BySpans || !verdict.Covered || Budget.Spent())
        return false;
    for (size_t behind = 0; behind <= Origin; ++behind)
        if (IsOriginPlace(Origin - behind) && ReadableToEnd(Origin - behind) != Readable::No) return false;
    return !FollowedByFieldsOf(First, at) && !Budget.Spent();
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
        if (HoldsOwnCodes(*it) && !Quoted(*it) &&
            !(ReadableToEnd(*it) == Readable::AtTerminators && PlacedInto(RecordBefore(*it), *it)))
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
    // A place whose status, type and level may be the octets before it
    // starts nothing; one that the record before holds by the rules above
    // neither; else one that it quotes with fields of its own after it,
    // however damaged its leader or entries (weighed only then).
    return !HoldsOwnCodes(place) || HeldBefore(record, place) || FollowedByFieldsOf(record.At, place);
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
