// How the fields of one ISO 2709 record are read (see record_layout.h).
#include "marc/record/record_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace iso2709 {

namespace {

// Numbers too large for their digits: a start and a length are read modulo
// these, or as all zeros or all nines.
constexpr size_t kStartModulus = kLargestNumber + 1;
constexpr size_t kLengthModulus = 10000;

bool IsDigit(char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0') < 10; }

// A directory number as the load reads it: digits, blanks passed over
// anywhere; false where another octet stands there.
bool EntryNumber(std::string_view s, size_t at, size_t width, size_t& value) {
    value = 0;
    for (size_t i = at; i < at + width; ++i) {
        if (IsDigit(s[i])) value = value * 10 + static_cast<size_t>(s[i] - '0');
        else if (s[i] != ' ') return false;
    }
    return true;
}

// The number of `width` digits at `at`; false where one is no digit. The
// widths of the directory's numbers, four and five, are read four digits at
// a time.
bool PlainDigitsAt(std::string_view s, size_t at, size_t width, size_t& value) {
    if (width == kFieldLengthWidth) return FourDigits(s.data() + at, value);
    if (width == kNumberWidth) return FiveDigits(s.data() + at, value);
    value = 0;
    unsigned bad = 0;
    for (size_t i = at; i < at + width; ++i) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(s[i])) - '0';
        bad |= digit > 9 ? 1U : 0U;
        value = value * 10 + digit;
    }
    return bad == 0;
}

// The entry at `at`, `width` octets wide (a length of the digits between its
// tag and its start), into a field place; false where its length or start
// holds another octet than a digit or a blank.
bool ReadEntry(std::string_view sDirectory, size_t at, size_t width, FieldPlace& field) {
    size_t length = 0;
    size_t start = 0;
    const size_t startAt = at + width - kNumberWidth;
    // The usual entry, its nine digits read at once.
    const bool bDigits = width == kEntryLength
                             ? FourDigits(sDirectory.data() + at + kFieldLengthAt, length) &&
                                   FiveDigits(sDirectory.data() + startAt, start)
                             : PlainDigitsAt(sDirectory, at + kFieldLengthAt, width - kTagLength - kNumberWidth, length) &&
                                   PlainDigitsAt(sDirectory, startAt, kNumberWidth, start);
    if (!bDigits &&
        !(EntryNumber(sDirectory, at + kFieldLengthAt, width - kTagLength - kNumberWidth, length) &&
          EntryNumber(sDirectory, startAt, kNumberWidth, start)))
        return false;
    field.Start = static_cast<uint32_t>(start);
    field.End = static_cast<uint32_t>(start + length);
    return true;
}

bool EndsOnTerminator(std::string_view sData, const FieldPlace& field) {
    return field.End > field.Start && field.End <= sData.size() && sData[field.End - 1] == kFieldTerminator;
}

bool IsDigitTag(std::string_view s, size_t at) { return IsDigit(s[at]) && IsDigit(s[at + 1]) && IsDigit(s[at + 2]); }

// A directory one octet longer than whole entries whose entry k has a
// five-digit length: the first k where every later entry, read one octet
// later, has a three-digit tag and a span that ends on a field terminator,
// and entry k's own span ends on one. The fields into `fields`; npos where
// there is no such entry. The later entries are read from the last back, up
// to the first that is not sound, so that no entry is read twice; `looked`
// grows by the octets read.
size_t WideEntryOf(std::string_view sDirectory, std::string_view sData, std::vector<FieldPlace>& fields,
                   size_t& looked) {
    const size_t entries = sDirectory.size() / kEntryLength;
    // Entries from `sound` on, read one octet later, are all sound.
    size_t sound = entries;
    FieldPlace field;
    for (; sound > 0; --sound) {
        const size_t at = (sound - 1) * kEntryLength + 1;
        looked += kEntryLength;
        if (!(IsDigitTag(sDirectory, at) && ReadEntry(sDirectory, at, kEntryLength, field) &&
              EndsOnTerminator(sData, field)))
            break;
    }
    for (size_t k = sound == 0 ? 0 : sound - 1; k < entries; ++k) {
        looked += kEntryLength + 1;
        if (!ReadEntry(sDirectory, k * kEntryLength, kEntryLength + 1, field) || !EndsOnTerminator(sData, field))
            continue;
        fields.clear();
        for (size_t j = 0; j < entries; ++j) {
            const size_t width = j == k ? kEntryLength + 1 : kEntryLength;
            looked += width;
            if (!ReadEntry(sDirectory, j * kEntryLength + (j > k ? 1 : 0), width, field)) return npos;
            fields.push_back(field);
        }
        return k;
    }
    return npos;
}

// Whether a piece of the data, ending on its field terminator, holds a leader
// and directory whose directory ends on that terminator (with no delimiter
// in it).
bool HoldsLeaderShape(std::string_view sData, size_t from, size_t to, WorkBudget* pBudget) {
    if (to - from < kLeaderLength + kEntryLength + 1) return false;
    const std::string_view sPiece = sData.substr(from, to - from);
    const size_t lastDelimiter = sPiece.rfind(kSubfieldDelimiter);
    const size_t lowest = lastDelimiter == npos || lastDelimiter + 1 < kLeaderLength ? 0 : lastDelimiter + 1 - kLeaderLength;
    bool bHolds = false;
    const size_t steps = ForEachLeaderEndingAt(sPiece, sPiece.size() - 1, lowest, [&](size_t) { bHolds = true; });
    return (pBudget != nullptr && !pBudget->Spend(sPiece.size() + steps)) || bHolds;
}

// The starts and lengths of a whole directory agree with each other: each
// start is the one before plus the length before, the starts ascend (falling
// back at most once for every 100,000 octets of data), numbers too large for
// their digits read as their low digits or, for the starts from the first
// too large one on, all as zeros or all as nines, a length as 0000 or 9999.
bool EntriesAgree(std::string_view sDirectory, const std::vector<FieldPlace>& fields, size_t dataSize) {
    const size_t entries = fields.size();
    // From `saturated` on, every start reads 00000, or every start 99999.
    size_t saturated = entries;
    if (dataSize >= kStartModulus && entries > 1) {
        const size_t last = fields.back().Start;
        if (last == 0 || last == kLargestNumber) {
            saturated = entries - 1;
            while (saturated > 1 && fields[saturated - 1].Start == last) --saturated;
        }
    }
    size_t falls = 0;
    for (size_t k = 0; k + 1 < entries; ++k) {
        if (k + 1 >= saturated) break;
        const size_t start = fields[k].Start;
        const size_t next = fields[k + 1].Start;
        if (next <= start && ++falls > dataSize / kStartModulus) return false;
        const size_t step = (next + kStartModulus - start) % kStartModulus;
        size_t length = 0;
        EntryNumber(sDirectory, k * kEntryLength + kFieldLengthAt, kFieldLengthWidth, length);
        if (length != step % kLengthModulus &&
            !(step >= kLengthModulus - 1 && (length == 0 || length == kLengthModulus - 1)))
            return false;
    }
    return true;
}

// The reading at the data's terminators, where the directory agrees with the
// data: the fields become the pieces.
void ReadAtTerminators(std::string_view sDirectory, const DataTerminators& data, RecordLayout& layout,
                       WorkBudget* pBudget) {
    const std::string_view sData = data.Data;
    std::vector<FieldPlace>& fields = layout.Fields;
    if (sData.empty() || sData.back() != kFieldTerminator || data.CountIn(0, sData.size()) != fields.size() ||
        (pBudget != nullptr && !pBudget->Spend(fields.size())) || !EntriesAgree(sDirectory, fields, sData.size()))
        return;
    // Every piece is tested before any field is moved onto one: through the
    // marked shape ends where they are known, else piece by piece.
    if (data.ShapeEnds != nullptr) {
        const auto end = std::lower_bound(data.ShapeEnds->begin(), data.ShapeEnds->end(), data.Offset);
        if (end != data.ShapeEnds->end() && *end < data.Offset + sData.size()) return;
    } else {
        for (size_t start = 0; start < sData.size();) {
            const size_t end = data.NextIn(start, sData.size()) + 1;
            if (HoldsLeaderShape(sData, start, end, pBudget)) return;
            start = end;
        }
    }
    if (pBudget != nullptr && !pBudget->Spend(fields.size())) return;
    size_t start = 0;
    size_t firstMoved = npos;
    for (size_t k = 0; k < fields.size(); ++k) {
        const size_t end = data.NextIn(start, sData.size()) + 1;
        FieldPlace& field = fields[k];
        if (firstMoved == npos && (field.Start != start || field.End != end)) firstMoved = k;
        field.Start = static_cast<uint32_t>(start);
        field.End = static_cast<uint32_t>(end);
        start = end;
    }
    layout.Way = FieldReading::ByTerminators;
    layout.FirstMoved = firstMoved;
}

// The bits of the 64 octets at p that equal `octet` (sixteen at a step where
// the processor allows it).
uint64_t OctetBits(const char* p, char octet) {
#ifdef __SSE2__
    const __m128i needle = _mm_set1_epi8(octet);
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle))))
                << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= static_cast<uint64_t>(p[i] == octet ? 1 : 0) << i;
    return bits;
#endif
}

}  // namespace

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

uint64_t FieldTerminatorIndex::WordOf(std::string_view s, size_t w) {
    size_t at = w * 64;
    if (at + 64 <= s.size()) return OctetBits(s.data() + at, kFieldTerminator);
    // The last, partial word: sixteen octets at a step, then one at a time.
    uint64_t bits = 0;
#ifdef __SSE2__
    for (; at + 16 <= s.size(); at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(kFieldTerminator)))))
                << (at % 64);
    }
#endif
    for (; at < s.size(); ++at) bits |= static_cast<uint64_t>(s[at] == kFieldTerminator ? 1 : 0) << (at % 64);
    return bits;
}

void FieldTerminatorIndex::Index(std::string_view s) {
    Bits.resize(WordsOf(s));
    for (size_t w = 0; w < Bits.size(); ++w) Bits[w] = WordOf(s, w);
    Count();
}

void FieldTerminatorIndex::Count() {
    Before.resize(Bits.size() + 1);
    Before[0] = 0;
    for (size_t w = 0; w < Bits.size(); ++w) Before[w + 1] = Before[w] + static_cast<uint32_t>(Ones(Bits[w]));
}

size_t FieldTerminatorIndex::NextInLater(size_t word, size_t to) const {
    // The next few words one by one, then a search of the counts.
    uint64_t bits = 0;
    for (size_t near = 0; bits == 0 && near < 4 && word + 1 < Bits.size(); ++near) {
        if (++word * 64 >= to) return npos;
        bits = Bits[word];
    }
    if (bits == 0) {
        // The first word after this one whose count rises.
        const auto after = std::upper_bound(Before.begin() + static_cast<ptrdiff_t>(word) + 1, Before.end(),
                                            Before[word + 1]);
        if (after == Before.end()) return npos;
        word = static_cast<size_t>(after - Before.begin()) - 1;
        if (word * 64 >= to) return npos;
        bits = Bits[word];
    }
    const size_t at = word * 64 + static_cast<size_t>(std::countr_zero(bits));
    return at < to ? at : npos;
}

bool IsWholeField(const DataTerminators& data, const FieldPlace& field) {
    // Its first terminator is its last octet.
    return EndsOnTerminator(data.Data, field) && data.NextIn(field.Start, field.End) == field.End - 1;
}

bool SpansCoverData(std::string_view sDirectory, const DataTerminators& data, WorkBudget* pBudget) {
    const std::string_view sData = data.Data;
    if (sDirectory.empty() || sDirectory.size() % kEntryLength != 0) return false;
    size_t expected = 0;
    size_t at = 0;
    for (; at < sDirectory.size(); at += kEntryLength) {
        size_t length = 0;
        size_t start = 0;
        if (!PlainDigitsAt(sDirectory, at + kFieldLengthAt, kFieldLengthWidth, length) ||
            !PlainDigitsAt(sDirectory, at + kFieldStartAt, kNumberWidth, start) ||
            start != expected || length == 0 || start + length > sData.size() ||
            sData[start + length - 1] != kFieldTerminator)
            break;
        expected = start + length;
    }
    if (pBudget != nullptr && !pBudget->Spend(at + kEntryLength)) return false;
    return at == sDirectory.size() && expected == sData.size() &&
           data.CountIn(0, sData.size()) == sDirectory.size() / kEntryLength;
}

bool IsCoveredRecord(std::string_view sRecord) {
    size_t base = 0;
    if (sRecord.size() <= kLeaderLength || sRecord.back() != kRecordTerminator ||
        !PlainDigitsAt(sRecord, kBaseAddressAt, kNumberWidth, base) || base <= kLeaderLength ||
        base >= sRecord.size() || sRecord[base - 1] != kFieldTerminator)
        return false;
    return SpansCoverData(std::string_view(sRecord.data() + kLeaderLength, base - 1 - kLeaderLength),
                          DataTerminators{std::string_view(sRecord.data() + base, sRecord.size() - 1 - base)});
}

void ReadRecordLayout(std::string_view sDirectory, const DataTerminators& data, RecordLayout& layout,
                      WorkBudget* pBudget) {
    const std::string_view sData = data.Data;
    std::vector<FieldPlace>& fields = layout.Fields;
    layout.Way = FieldReading::Damaged;
    layout.Overlap = false;
    layout.Covered = false;
    layout.WideEntry = npos;
    layout.FirstMoved = npos;
    layout.Reach = npos;
    layout.Contiguous = false;
    fields.clear();
    const size_t entries = sDirectory.size() / kEntryLength;
    if (entries == 0) return;

    // The usual directory, told in one walk: entries of digits whose spans
    // follow each other from the data's start, each ending on a terminator.
    // Every span then holds one terminator (the record is read by its spans)
    // or one holds more (damaged); the fields reach as far as the last.
    if (sDirectory.size() % kEntryLength == 0) {
        fields.reserve(entries);
        size_t expected = 0;
        size_t k = 0;
        for (; k < entries; ++k) {
            size_t length = 0;
            size_t start = 0;
            const char* pEntry = sDirectory.data() + k * kEntryLength;
            if (!FourDigits(pEntry + kFieldLengthAt, length) || !FiveDigits(pEntry + kFieldStartAt, start) ||
                start != expected || length == 0 || start + length > sData.size() ||
                sData[start + length - 1] != kFieldTerminator)
                break;
            expected = start + length;
            fields.push_back({static_cast<uint32_t>(start), static_cast<uint32_t>(expected)});
        }
        if (pBudget != nullptr && !pBudget->Spend((k + 1) * kEntryLength)) {
            fields.clear();
            return;
        }
        if (k == entries) {
            layout.Reach = expected;
            layout.Contiguous = true;
            if (data.CountIn(0, expected) == entries) {
                layout.Way = FieldReading::BySpans;
                layout.Covered = expected == sData.size();
            }
            return;
        }
        fields.clear();
    }

    // The entries as they stand, or with one five-digit length, up to the
    // first that cannot be read; then, in one walk, whether every span ends
    // on a terminator, and whether the spans follow each other in the order
    // of the data, and without a gap. The budget pays for each entry read and
    // each span looked at.
    size_t looked = 0;
    bool bReadable = sDirectory.size() % kEntryLength == 0;
    if (sDirectory.size() % kEntryLength == 1) layout.WideEntry = WideEntryOf(sDirectory, sData, fields, looked);
    if (layout.WideEntry == npos) {
        // Room for every entry at once, so that a long directory does not
        // move its fields into fresh memory as they grow.
        fields.reserve(entries);
        FieldPlace field;
        for (size_t k = 0; k < entries && bReadable; ++k) {
            looked += kEntryLength;
            if (ReadEntry(sDirectory, k * kEntryLength, kEntryLength, field)) fields.push_back(field);
            else bReadable = false;
        }
    }
    looked += fields.size();
    if ((pBudget != nullptr && !pBudget->Spend(looked)) || (layout.WideEntry == npos && !bReadable)) {
        layout.WideEntry = npos;
        fields.clear();
        return;
    }
    bool bAllEnd = true;
    bool bInOrder = true;
    bool bContiguous = true;
    size_t endBefore = 0;
    size_t reach = 0;
    for (const FieldPlace& field : fields) {
        bAllEnd = bAllEnd && EndsOnTerminator(sData, field);
        bInOrder = bInOrder && field.Start >= endBefore;
        bContiguous = bContiguous && field.Start == endBefore;
        endBefore = field.End;
        reach = std::max<size_t>(reach, field.End);
    }
    if (layout.WideEntry == npos) layout.Reach = reach;

    // By spans: every span ends on a terminator and holds none before its
    // end. Spans in the order of the data that hold among them as many
    // terminators as the data are shown so at once; otherwise each is counted.
    if (bAllEnd) {
        // (A few fields are tested one by one at once.)
        const auto allWhole = [&] {
            return std::all_of(fields.begin(), fields.end(), [&](const FieldPlace& field) { return IsWholeField(data, field); });
        };
        if (fields.size() <= 4 ? !allWhole() : !(bInOrder && data.CountIn(0, sData.size()) == fields.size()) && !allWhole()) {
            layout.WideEntry = npos;
            return;
        }
        layout.Way = FieldReading::BySpans;
        if (bInOrder) {
            layout.Covered = bContiguous && endBefore == sData.size();
            return;
        }
        if (pBudget != nullptr && !pBudget->Spend(fields.size() * 8)) {
            layout.Way = FieldReading::Damaged;
            return;
        }
        std::vector<FieldPlace> sorted = fields;
        std::sort(sorted.begin(), sorted.end(), [](const FieldPlace& x, const FieldPlace& y) { return x.Start < y.Start; });
        size_t covered = 0;
        for (const FieldPlace& field : sorted) {
            layout.Overlap = layout.Overlap || field.Start < covered;
            covered = std::max<size_t>(covered, field.End);
        }
        return;
    }
    // A five-digit length is read only where every span then ends on a
    // terminator.
    if (layout.WideEntry != npos) {
        layout.WideEntry = npos;
        fields.clear();
        return;
    }
    ReadAtTerminators(sDirectory, data, layout, pBudget);
}

bool ReadEntryWithBlanks(std::string_view sText, size_t at, FieldPlace& field) {
    return ReadEntry(sText, at, kEntryLength, field);
}

size_t LongDirectoryBase(std::string_view sRecord, size_t written, const FieldTerminatorIndex* pIndex, size_t offset) {
    // The last octet of a directory of 99,999 octets or less.
    constexpr size_t kShortest = kLargestNumber;
    if (sRecord.size() <= kStartModulus) return 0;
    size_t end = npos;
    if (pIndex != nullptr) {
        if (pIndex->CountIn(offset + kLeaderLength, offset + kShortest) != 0) return 0;
        end = pIndex->NextIn(offset + kShortest, offset + sRecord.size());
        if (end != npos) end -= offset;
    } else {
        const void* hit = std::memchr(sRecord.data() + kLeaderLength, kFieldTerminator, sRecord.size() - kLeaderLength);
        if (hit != nullptr) end = static_cast<size_t>(static_cast<const char*>(hit) - sRecord.data());
    }
    if (end == npos || end < kShortest || (end - kLeaderLength) % kEntryLength != 0) return 0;
    return written == kShortest || written == (end + 1) % kStartModulus ? end + 1 : 0;
}

size_t LoadBaseAddress(std::string_view sRecord, size_t written) {
    const bool bNines = written == kLargestNumber && sRecord.size() > written;
    if (sRecord[written - 1] == kFieldTerminator && !bNines) return written;
    const size_t base = LongDirectoryBase(sRecord, written);
    if (base == 0) return 0;
    RecordLayout layout;
    ReadRecordTextLayout(sRecord, base, nullptr, nullptr, 0, layout);
    return layout.Way == FieldReading::Damaged ? 0 : base;
}

size_t RecordBaseAddress(std::string_view sRecord, const FieldTerminatorIndex* pIndex, size_t offset) {
    size_t base = 0;
    if (sRecord.size() <= kLeaderLength || !DigitsAt(sRecord, kBaseAddressAt, kNumberWidth, base)) return 0;
    if (base >= kLeaderLength + kEntryLength + 1 && (base - kLeaderLength - 1) % kEntryLength <= 1 &&
        base <= sRecord.size() && sRecord[base - 1] == kFieldTerminator)
        return base;
    return LongDirectoryBase(sRecord, base, pIndex, offset);
}

size_t ReadRecordTextEntries(std::string_view sRecord, std::vector<FieldPlace>& fields,
                             const FieldTerminatorIndex* pIndex, size_t offset) {
    fields.clear();
    const size_t base = RecordBaseAddress(sRecord, pIndex, offset);
    if (base != 0) ReadRecordTextEntries(sRecord, base, fields);
    return base;
}

void ReadRecordTextEntries(std::string_view sRecord, size_t base, std::vector<FieldPlace>& fields) {
    fields.clear();
    FieldPlace field;
    for (size_t at = kLeaderLength; at + kEntryLength < base; at += kEntryLength)
        if (ReadEntry(sRecord, at, kEntryLength, field)) fields.push_back(field);
}

void ReadRecordTextLayout(std::string_view sRecord, size_t base, const FieldTerminatorIndex* pIndex,
                          const std::vector<uint32_t>* pShapeEnds, size_t offset, RecordLayout& layout,
                          WorkBudget* pBudget) {
    const size_t dataEnd = sRecord.back() == kRecordTerminator ? sRecord.size() - 1 : sRecord.size();
    const std::string_view sData = sRecord.substr(base, dataEnd > base ? dataEnd - base : 0);
    ReadRecordLayout(sRecord.substr(kLeaderLength, base - 1 - kLeaderLength),
                     DataTerminators{sData, pIndex, offset + base, pShapeEnds}, layout, pBudget);
}

}  // namespace iso2709
