// ISO 2709 input: the structural tests of a record text, the load that turns
// its directory into the field table, and the getters of the loaded record.
//
// IsMarc runs eight tests; the first failure names its message. MarcRecordIn
// resets the record (an empty text ends there with IsMarc's "Too short to be
// a MARC record", so that it cannot pass for the record loaded before), tries
// the short-leader repair, sets the format and installs the order rules, runs
// the character-set steps of marc8/record_character_sets.cpp, loads the
// fields (LoadFieldsFromDirectory, through FldAddOfKind; a field whose split
// would only lay out its text is left pending, its slots filled when first
// read: the head of subfield_table.cpp), returns to the
// output set, marks a reordered record modified and clears the changed flags.
// A load whose steps after the tests raise empties the record and gives back
// the sets in force before the call; a record from which no field can be read
// is refused the same way ("No readable field in the record"), and so is one
// of more fields than the field table holds, or with a field of more
// subfields than a field holds (32,767 each; AddLoadedField counts them as
// they come, and the message says which), and so is a text that begins
// inside a record's directory or data ("Record does not begin with a
// leader"). A leader whose codes at 05-11 are none of a MARC 21 leader's, or
// whose type of record does not fit its 008's length or its encoding level,
// is named in the warning.
//
// LoadFieldsFromDirectory reads a sound directory (whole entries of digits,
// the fields one after the other through the data, each ending on its own
// terminator) in one pass, in directory order: every repair below would
// leave it as it is. Any other it reads by the entries' spans. Unless every
// entry is read and every span ends on a field terminator, it first asks the test it
// shares with the file reader (record_layout.h): a directory that counts no
// octets but describes the data is read at the data's terminators, one with a
// five-digit length read so, and the warning names the first field not where
// its entry says. Every other record is read by its spans with the repairs
// described at each step below; LoadWarningText names the first damaged entry
// in directory order (a field by its tag with what happened to it, an entry
// by its number where it names no field), else the octets no field takes. A
// span of its terminator alone is an empty field and loses nothing.
//
// A tag of three printable characters that are not digits is kept, as a
// control field or a data field (AddLoadedField), sorts by the order rules'
// fallback after the digit tags, and keeps its tag and kind through every
// rewrite; every member that tells control from data reads the entry's
// IsControl. A second 008 is a field of its own; the 008 members keep to the
// first. Leader and directory numbers are read by rt::Digits, never by Val.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "common/flag_guard.h"
#include "common/runtime.h"
#include "marc/record/iso2709_names.h"
#include "marc/record/marc_record.h"
#include "marc/record/order_family.h"
#include "marc/record/record_layout.h"

namespace {

// The number of digits that hold something else too (blanks, other
// characters), as rt::Digits reads them; `pReadable`, where given, tells
// whether they hold nothing but digits and blanks. Out of line: a leader's
// and a directory's numbers are digits alone.
[[gnu::noinline]] int32_t NumberWithNonDigits(std::string_view sDigits, bool* pReadable) {
    if (pReadable != nullptr)
        *pReadable =
            std::all_of(sDigits.begin(), sDigits.end(), [](char d) { return rt::IsAsciiDigit(d) || d == ' '; });
    return static_cast<int32_t>(rt::Digits(sDigits, rt::DigitSkip::Blanks));
}

// The number of a leader's or a directory's digits: blanks skipped anywhere,
// reading stops at any other non-digit. `pReadable`, where given, tells
// whether the octets hold nothing but digits and blanks (it is left as it is
// where they hold digits alone). Inline, and read over the whole width
// where the text holds it, so that a width the caller names is read
// without a loop.
inline int32_t NumberAt(const std::string& s, size_t start, size_t length, bool* pReadable = nullptr) {
    if (start >= s.size()) return 0;
    const char* pDigits = s.data() + start;
    const auto read = [&](size_t count) {
        uint32_t value = 0;
        bool bOther = false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t digit = static_cast<unsigned char>(pDigits[i]) - uint32_t{'0'};
            bOther |= digit > 9;
            value = value * 10 + digit;
        }
        return bOther ? NumberWithNonDigits(std::string_view(pDigits, count), pReadable) : static_cast<int32_t>(value);
    };
    return s.size() - start >= length ? read(length) : read(s.size() - start);
}

// The warning for octets of the data that no field takes, named by their
// places in the data as the directory counts them (from 0), given the spans
// the fields take in order of their starts: the first three stretches, and
// how many more; "" where every octet is taken.
template <class Spans, class StartOf, class EndOf>
std::string UntakenOctetsWarning(const Spans& spans, size_t dataSize, const StartOf& startOf, const EndOf& endOf) {
    constexpr size_t kNamed = 3;
    std::vector<std::string> named;
    size_t stretches = 0;
    size_t octets = 0;
    size_t covered = 0;
    const auto gap = [&](size_t from, size_t to) {
        if (from >= to) return;
        octets += to - from;
        if (stretches++ < kNamed)
            named.push_back(to - from == 1 ? std::to_string(from)
                                           : std::to_string(from) + "\xE2\x80\x93" + std::to_string(to - 1));
    };
    for (const auto& span : spans) {
        gap(covered, std::min(startOf(span), dataSize));
        covered = std::max(covered, endOf(span));
    }
    gap(covered, dataSize);
    if (stretches == 0) return "";
    std::string sWarning = octets == 1 ? "Octet " : "Octets ";
    for (size_t i = 0; i < named.size(); ++i)
        sWarning += (i == 0 ? "" : i + 1 == named.size() && stretches == named.size() ? " and " : ", ") + named[i];
    if (stretches > named.size()) sWarning += " and " + std::to_string(stretches - named.size()) + " more stretches";
    return sWarning + (octets == 1 ? " of the data belongs to no field" : " of the data belong to no field");
}

// A text that passes the record tests with a leader `lost` octets short
// (its entry map stands that much early): its directory, read from its place,
// does not describe the data, and read from `lost` octets earlier it does.
bool LeaderLostItsBaseDigit(const std::string& sText, size_t lost) {
    const auto base = static_cast<size_t>(NumberAt(sText, kBaseAddressAt, kNumberWidth));
    if (base <= kLeaderLength + 1 || base + 1 >= sText.size()) return false;
    const std::string_view sData = std::string_view(sText).substr(base, sText.size() - 1 - base);
    const std::string_view sDirectory = std::string_view(sText).substr(kLeaderLength, base - 1 - kLeaderLength);
    const std::string_view sEarlier = std::string_view(sText).substr(kLeaderLength - lost, base - 1 - kLeaderLength + lost);
    return !iso2709::SpansCoverData(sDirectory, iso2709::DataTerminators{sData}) &&
           iso2709::SpansCoverData(sEarlier, iso2709::DataTerminators{sData});
}

// The places of leader/05-23 that hold an entry's length or start, as bits,
// for each alignment of directory entries over them.
constexpr auto kEntryNumbers = [] {
    std::array<uint32_t, kEntryLength> numbers{};
    for (size_t tagAt = 0; tagAt < kEntryLength; ++tagAt)
        for (size_t at = kNumberWidth; at < kLeaderLength; ++at)
            if ((at + kEntryLength - tagAt) % kEntryLength >= kTagLength) numbers[tagAt] |= uint32_t{1} << at;
    return numbers;
}();
// Leader/06 and /09: a tag's three octets cannot stand on both, so every
// alignment holds a number at one of them. A leader's type of record and
// coding scheme are no digits: such a leader is never read for entries.
constexpr size_t kTypeAt = 6;
constexpr size_t kSchemeAt = 9;
static_assert(std::ranges::all_of(kEntryNumbers, [](uint32_t numbers) {
    return (numbers & ((uint32_t{1} << kTypeAt) | (uint32_t{1} << kSchemeAt))) != 0;
}));

// Whether leader/05-23 read as directory entries (in some alignment, every
// place of a length or start holds a digit) that the base address does not
// close as a record's own directory. A directory of whole entries that its
// base address closes with a field terminator, its entries following each
// other through the data as a writer lays them, is a record's own, whatever
// its leader's codes (a record written from a leader of digits reads back);
// a piece's base is directory digits, which close no such directory. Out of
// line: only a leader whose type or coding scheme is a digit comes here.
[[gnu::noinline, gnu::cold]] bool ReadsAsDirectoryPiece(std::string_view sText, int32_t base) {
    uint32_t digits = 0;
    for (size_t at = kNumberWidth; at < kLeaderLength; ++at)
        digits |= rt::IsAsciiDigit(sText[at]) ? uint32_t{1} << at : 0;
    if (std::none_of(kEntryNumbers.begin(), kEntryNumbers.end(),
                     [&](uint32_t numbers) { return (numbers & ~digits) == 0; }))
        return false;
    if (base <= static_cast<int32_t>(kLeaderLength) || static_cast<size_t>(base) > sText.size() ||
        (static_cast<size_t>(base) - kLeaderLength - 1) % kEntryLength != 0 ||
        sText[static_cast<size_t>(base) - 1] != kFieldTerminator)
        return true;
    size_t next = 0;
    for (size_t at = kLeaderLength; at + kEntryLength < static_cast<size_t>(base); at += kEntryLength) {
        size_t length = 0, start = 0;
        for (size_t i = kTagLength; i < kEntryLength; ++i) {
            if (!rt::IsAsciiDigit(sText[at + i])) return true;
            size_t& number = i < kTagLength + 4 ? length : start;
            number = number * 10 + static_cast<size_t>(sText[at + i] - '0');
        }
        if (start != next) return true;
        next += length;
    }
    return static_cast<size_t>(base) + next > sText.size() || next == 0;
}

// Whether the text begins with a leader rather than with a stretch of a
// record's directory or data (a piece of a file read from inside a record):
// leader/05-23 do not read as a piece of a directory (a leader's status,
// type and level stand where, in any alignment of entries, a run of nine
// digits would); and where an octet of structure (a field or record
// terminator, a delimiter) stands among them, the base address closes whole
// entries after the leader, as a damaged leader's does and a piece's digits,
// read as one, do not.
bool BeginsWithLeader(const std::string& sText) {
    const int32_t base = NumberAt(sText, kBaseAddressAt, kNumberWidth);
    if ((rt::IsAsciiDigit(sText[kTypeAt]) || rt::IsAsciiDigit(sText[kSchemeAt])) && ReadsAsDirectoryPiece(sText, base))
        return false;
    if (base <= static_cast<int32_t>(kLeaderLength) || (static_cast<size_t>(base) - kLeaderLength - 1) % kEntryLength <= 1)
        return true;
    const std::string_view sLeader = std::string_view(sText).substr(kNumberWidth, kLeaderLength - kNumberWidth);
    return sLeader.find_first_of("\x1D\x1E\x1F") == std::string_view::npos;
}

// The warning for a leader put together from two records (the octets before
// a block lost into the next record's leader), so that it is named, not read
// silently as another record's type and set: its codes at 05-11 are none
// that a MARC 21 leader of any format holds (status, type, level, coding
// scheme, and the indicator count and subfield code length of 2; at 08 the
// type of control or a digit, as some records written before it was defined
// hold there), or its type of record at 06 does not fit the record it
// heads. `length008` is the record's 008's (0 for none).
std::string LeaderCodesWarning(std::string_view sLeader, int32_t length008) {
    constexpr size_t kCodes = std::size(iso2709::kMarc21LeaderCodes);
    for (size_t i = 0; i < kCodes; ++i)
        if (!iso2709::IsMarc21LeaderCode(i, sLeader[kNumberWidth + i]))
            return "Leader holds codes no MARC 21 leader holds at 05-11 (\"" +
                   std::string(sLeader.substr(kNumberWidth, kCodes)) + "\"); read as it stands";
    // The type against the record: a holdings record's 008 has 32
    // characters, every other's as the load brings it 40, so that an 008 of
    // 40 under a holdings type, or of 32 under another, is another record's
    // (the load cuts or pads it); and an authority, classification or
    // community information record's encoding level ("n", "o") under a
    // bibliographic or holdings type is another record's.
    constexpr size_t kTypeOfRecordAt = 6;
    constexpr size_t kEncodingLevelAt = 17;
    const char type = sLeader[kTypeOfRecordAt];
    const bool bHoldings = type == 'u' || type == 'v' || type == 'x' || type == 'y';
    const auto misfit = [&](const std::string& sWhy) {
        return "Leader/06 \"" + std::string(1, type) + "\" does not fit the record: " + sWhy + "; read as it stands";
    };
    if (length008 == (bHoldings ? 40 : 32))
        return misfit("its 008 of " + std::to_string(length008) + " characters is " + (bHoldings ? "not " : "") +
                      "a holdings record's");
    const char level = sLeader[kEncodingLevelAt];
    if ((level == 'n' || level == 'o') && type != 'z' && type != 'w' && type != 'q')
        return misfit("leader/17 \"" + std::string(1, level) +
                      "\" is an authority, classification or community information record's encoding level");
    return "";
}

// ---- The load's steps (MarcRecordIn) ----

// The sets in force before a load, given back by a load that fails on its
// way into the output set.
struct SetsBefore {
    std::string SetOut;
    bool RecordIsUtf8 = false;
    bool OutputIsUlc = false;
    std::string InEffective;
};

SetsBefore SetsOf(const Utf8MarcRecordState& m) {
    return {m.CharacterSetOut, m.RecordIsUtf8, m.OutputIsUlc, m.CharacterSetInEffective};
}

// The record as a load begins it, but for its field table: no text, no
// kind, no warning, nothing out of order, changed or modified.
void ResetForLoad(Utf8MarcRecordState& m) {
    m.MarcRecordIn.clear();
    m.Leader.clear();
    m.Directory.clear();
    m.RecordDataIn.clear();
    m.FldsWithSfdsOutOfOrder.clear();
    m.IsAuthority = false;
    m.CharacterEncodingScheme = " ";
    m.FldsOutOfOrder = false;
    m.SubfieldsOutOfOrder = false;
    m.LoadWarningText.clear();
    m.MarcRecordModified = false;
    m.NewRecordCreated = false;
    m.FldOrderChanged = false;
    m.SfdOrderChanged = false;
}

// A failed load, but for its field table: no text, the leader as loaded and
// the sets as they were before the call.
void UndoLoad(Utf8MarcRecordState& m, const SetsBefore& before, std::string_view sLoadedLeader) {
    m.MarcRecordIn.clear();
    m.Directory.clear();
    m.RecordDataIn.clear();
    m.Leader.assign(sLoadedLeader);
    m.CharacterSetOut = before.SetOut;
    m.RecordIsUtf8 = before.RecordIsUtf8;
    m.OutputIsUlc = before.OutputIsUlc;
    m.CharacterSetInEffective = before.InEffective;
    m.LoadWarningText.clear();
}

// The text that the record tests pass: the text as given, or (Repaired) the
// text whose leader lost octets before its entry map "45", with blanks put
// in front of the map so that it stands at 20. The repair is used only when
// the text as given fails the tests and the repaired one passes, or when the
// text passed only because an octet lost from the base address let the next
// one stand in for its last digit; then the base address is read BaseLost
// octets further on. IsMarc's message is the one of the text as given
// wherever neither passes.
struct TestedText {
    bool Valid = false;
    std::string Repaired;  // empty: the text as given
    size_t BaseLost = 0;
};

TestedText TestWithLeaderRepair(Utf8MarcRecordClass& record, const std::string& sMarcRecord) {
    TestedText tested;
    const int32_t p = record.Rat(sMarcRecord.substr(0, kLeaderLength), "45");
    tested.Valid = record.IsMarc(sMarcRecord);
    // The octets lost.
    const size_t lost = p >= 1 && p <= 20 ? static_cast<size_t>(21 - p) : 0;
    if (lost == 0) return tested;
    if (!tested.Valid) {
        std::string sRepaired = sMarcRecord;
        sRepaired.insert(static_cast<size_t>(p - 1), lost, ' ');
        tested.Valid = record.IsMarc(sRepaired);
        if (tested.Valid) tested.Repaired = std::move(sRepaired);
        else record.IsMarc(sMarcRecord);
    } else if (LeaderLostItsBaseDigit(sMarcRecord, lost)) {
        tested.Repaired = sMarcRecord;
        tested.Repaired.insert(static_cast<size_t>(p - 1), lost, ' ');
        tested.BaseLost = lost;
    }
    return tested;
}

// The base address of a text that passed the tests, read `baseLost` octets
// further on; a directory past 99,999 octets ends at its own terminator.
int32_t BaseAddressOf(const std::string& sText, size_t baseLost) {
    int32_t base = NumberAt(sText, kBaseAddressAt, kNumberWidth) + static_cast<int32_t>(baseLost);
    if (base >= 1) base = static_cast<int32_t>(iso2709::LoadBaseAddress(sText, static_cast<size_t>(base)));
    return base;
}

// The record's text, its directory and its data (without the record
// terminator); a base address below 25 gives an empty directory.
void SplitRecordText(Utf8MarcRecordState& m, const std::string& sText, int32_t base) {
    m.MarcRecordIn = sText;
    if (base - 1 > static_cast<int32_t>(kLeaderLength))
        m.Directory.assign(sText, kLeaderLength, static_cast<size_t>(base - 1) - kLeaderLength);
    if (static_cast<size_t>(base) + 1 < sText.size())
        m.RecordDataIn.assign(sText, static_cast<size_t>(base), sText.size() - 1 - static_cast<size_t>(base));
}

// The load's warning with the leader read with blanks put into it named
// first.
void NameLeaderRepair(std::string& sWarning, size_t lostFromLeader) {
    if (lostFromLeader == 0) return;
    sWarning = "Leader lacks " + std::to_string(lostFromLeader) + (lostFromLeader == 1 ? " octet" : " octets") +
               " before its entry map; read with blanks put there" + (sWarning.empty() ? "" : "; " + sWarning);
}

// A text longer than the length its leader writes (a length below 99,999,
// which a longer record could not write) was put together of more than the
// record: the warning says so first, since fields past the extra octets are
// not where their entries put them.
void NameLengthBeyondLeader(std::string& sWarning, const std::string& sText) {
    const auto said = static_cast<size_t>(NumberAt(sText, 0, kNumberWidth));
    if (said >= kLargestNumber || sText.size() <= said) return;
    sWarning = "Record length in leader (" + std::to_string(said) + ") is less than the actual record length (" +
               std::to_string(sText.size()) + ")" + (sWarning.empty() ? "" : "; " + sWarning);
}

// The load's warning with a leader of codes no MARC 21 leader holds, or one
// that does not fit its record, named after what it names of the fields (a
// field's damage is named first).
void NameLeaderCodes(std::string& sWarning, std::string_view sLeader, int32_t length008) {
    std::string sCodes = LeaderCodesWarning(sLeader, length008);
    if (sCodes.empty()) return;
    sWarning = sWarning.empty() ? std::move(sCodes) : sWarning + "; " + sCodes;
}

// ---- The load's steps (LoadFieldsFromDirectory) ----

// Each entry's span of the data: its start and length read as far as
// their digits go, blanks passed over.
struct EntrySpan {
    size_t Start = 0;
    size_t End = 0;
    int8_t Shift = 0;  // octets read later (> 0) or earlier (< 0) than the entry says
    bool Outside = false;
    int32_t Overlapped = -1;  // an entry whose span shares octets with this one
    // A non-digit in the entry's length or start: the field is looked for
    // between terminators (Unreadable says which of the two).
    enum : uint8_t { kLength = 1, kStart = 2 };
    uint8_t Unreadable = 0;
};

// The spans of all entries, in directory order; the entries that have one,
// by start once sorted; the doubtful entries, whose span is settled once the
// others are placed: those with a non-digit, and a last entry of fewer than
// 12 octets.
struct DirectorySpans {
    std::vector<EntrySpan> Spans;
    std::vector<int32_t> ByStart;
    std::vector<int32_t> Doubtful;
};

// The test of a tag that a loaded field may carry.
using TagTest = bool (*)(const std::string&);

bool IsEndOfField(const std::string& sData, size_t at) { return at < sData.size() && sData[at] == kFieldTerminator; }

size_t Moved(size_t at, int shift) { return static_cast<size_t>(static_cast<ptrdiff_t>(at) + shift); }

// A span that holds one whole field: it begins at the data's start or
// after a terminator and ends on the first terminator in it.
bool HoldsWholeField(const std::string& sData, size_t start, size_t end) {
    return end <= sData.size() && (start == 0 || sData[start - 1] == kFieldTerminator) && IsEndOfField(sData, end - 1) &&
           std::memchr(sData.data() + start, kFieldTerminator, end - 1 - start) == nullptr;
}

// Reads every entry's span; a field's entry with a non-digit, and the
// octets after the last whole entry, are left doubtful.
void ReadEntrySpans(const std::string& sDirectory, TagTest isLoadableTag, DirectorySpans& entries) {
    std::vector<EntrySpan>& spans = entries.Spans;
    spans.resize((sDirectory.size() + kEntryLength - 1) / kEntryLength);
    entries.ByStart.reserve(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        EntrySpan& span = spans[i];
        bool bLengthRead = true;
        bool bStartRead = true;
        size_t length = static_cast<size_t>(
            NumberAt(sDirectory, i * kEntryLength + kFieldLengthAt, kFieldLengthWidth, &bLengthRead));
        span.Start = static_cast<size_t>(
            NumberAt(sDirectory, i * kEntryLength + kFieldStartAt, kNumberWidth, &bStartRead));
        if ((i + 1) * kEntryLength > sDirectory.size()) {
            // The octets after the last whole entry: a field only where its
            // tag, its length and the digits left of its start frame a whole
            // field of no other entry.
            if (sDirectory.size() - i * kEntryLength > kFieldStartAt && bLengthRead && bStartRead && length > 0) {
                span.End = span.Start + length;
                entries.Doubtful.push_back(static_cast<int32_t>(i));
            } else {
                span.Start = 0;
            }
            continue;
        }
        // A non-digit in a field's entry: its span is looked for later. An
        // entry of no field's tag is read as far as its digits go (it makes
        // no field).
        if ((!bLengthRead || !bStartRead) && isLoadableTag(sDirectory.substr(i * kEntryLength, kTagLength))) {
            span.Unreadable = (bLengthRead ? 0 : EntrySpan::kLength) | (bStartRead ? 0 : EntrySpan::kStart);
            entries.Doubtful.push_back(static_cast<int32_t>(i));
            continue;
        }
        span.End = span.Start + length;
        if (length > 0) entries.ByStart.push_back(static_cast<int32_t>(i));
    }
}

// Whether every entry is read and every span ends on a field terminator: such
// a directory is read by its spans; any other may be one that the shared
// test reads otherwise.
bool EverySpanEndsOnTerminator(const std::string& sDirectory, const std::string& sData, const DirectorySpans& entries) {
    return sDirectory.size() % kEntryLength == 0 && entries.ByStart.size() == entries.Spans.size() &&
           std::all_of(entries.Spans.begin(), entries.Spans.end(), [&](const EntrySpan& span) {
               return span.End <= sData.size() && span.End > 0 && sData[span.End - 1] == kFieldTerminator;
           });
}

// A doubtful span is taken only where it holds one whole field and shares no
// octet with another entry's span.
bool IsFreeWholeField(const std::string& sData, const DirectorySpans& entries, size_t start, size_t end) {
    const auto shares = [&](int32_t other) {
        const EntrySpan& o = entries.Spans[static_cast<size_t>(other)];
        return o.Start < end && start < o.End;
    };
    return end > start && HoldsWholeField(sData, start, end) &&
           std::none_of(entries.ByStart.begin(), entries.ByStart.end(), shares);
}

// Where a doubtful span that begins at `start` ends: after its length where
// that is read, else on its first terminator.
size_t DoubtfulSpanEnd(const std::string& sDirectory, const std::string& sData, const EntrySpan& span, size_t entry,
                       size_t start) {
    if (!(span.Unreadable & EntrySpan::kLength))
        return start + static_cast<size_t>(NumberAt(sDirectory, entry + kFieldLengthAt, kFieldLengthWidth));
    const size_t terminator = start < sData.size() ? sData.find(kFieldTerminator, start) : std::string::npos;
    return terminator == std::string::npos ? start : terminator + 1;
}

// The doubtful entries, in directory order, each taken where it holds a free
// whole field (no span is moved onto it later). A start that cannot be read
// is taken as far as its digits go, else where the span of the entry before
// ends (the data's start for the first entry); a length that cannot be read
// ends the span on its first terminator. Any other doubtful span is empty.
void PlaceDoubtfulEntries(const std::string& sDirectory, const std::string& sData, DirectorySpans& entries) {
    for (const int32_t i : entries.Doubtful) {
        EntrySpan& span = entries.Spans[static_cast<size_t>(i)];
        const size_t entry = static_cast<size_t>(i) * kEntryLength;
        bool bFree = false;
        if (span.Unreadable & EntrySpan::kStart) {
            const EntrySpan* pBefore = i > 0 ? &entries.Spans[static_cast<size_t>(i) - 1] : nullptr;
            const size_t afterBefore =
                pBefore == nullptr ? 0 : pBefore->End > pBefore->Start ? pBefore->End : sData.size();
            for (const size_t start :
                 {static_cast<size_t>(NumberAt(sDirectory, entry + kFieldStartAt, kNumberWidth)), afterBefore}) {
                span.Start = start;
                span.End = DoubtfulSpanEnd(sDirectory, sData, span, entry, start);
                if ((bFree = IsFreeWholeField(sData, entries, span.Start, span.End))) break;
            }
        } else {
            span.End = DoubtfulSpanEnd(sDirectory, sData, span, entry, span.Start);
            bFree = IsFreeWholeField(sData, entries, span.Start, span.End);
        }
        if (bFree) entries.ByStart.push_back(i);
        else span.Start = span.End = 0;
    }
}

// The spans by start (a directory usually lists its fields in the order of
// the data). Inline: it runs twice in every load.
inline void SortByStart(DirectorySpans& entries) {
    const std::vector<EntrySpan>& spans = entries.Spans;
    const auto byStartOrder = [&spans](int32_t a, int32_t b) {
        return spans[static_cast<size_t>(a)].Start != spans[static_cast<size_t>(b)].Start
                   ? spans[static_cast<size_t>(a)].Start < spans[static_cast<size_t>(b)].Start
                   : a < b;
    };
    if (!std::is_sorted(entries.ByStart.begin(), entries.ByStart.end(), byStartOrder))
        std::sort(entries.ByStart.begin(), entries.ByStart.end(), byStartOrder);
}

// Whether an entry says its field begins at `at`. `entryStarts` is where the
// entries say their fields begin, filled and sorted on first use (a start
// that could not be read is where its field was found).
bool IsEntryStart(const std::string& sDirectory, const DirectorySpans& entries, std::vector<size_t>& entryStarts,
                  size_t at) {
    if (entryStarts.empty()) {
        entryStarts.reserve(entries.ByStart.size());
        for (const int32_t i : entries.ByStart) {
            const EntrySpan& span = entries.Spans[static_cast<size_t>(i)];
            const size_t entry = static_cast<size_t>(i) * kEntryLength;
            entryStarts.push_back(span.Unreadable != 0
                                      ? span.Start
                                      : static_cast<size_t>(NumberAt(sDirectory, entry + kFieldStartAt, kNumberWidth)));
        }
        std::sort(entryStarts.begin(), entryStarts.end());
    }
    return std::binary_search(entryStarts.begin(), entryStarts.end(), at);
}

// Entries a little off, in data order; true where a span moved. A span that
// does not end on a field terminator but one octet before its end, right
// after a span without a terminator at its end, stands one octet after its
// field (the terminator before it was lost): it is read one octet earlier,
// the span before it ends where it now begins, and so is each span after it
// that ends one octet past a terminator. Any other span without a terminator
// at its end is read where, moved by one octet and else by two (later
// first), it holds one whole field: it begins at the data's start or after a
// terminator, ends on the first terminator in it and is no other entry's
// field (an entry that starts early or late, or a stray octet before the
// data). A span that begins on a terminator and holds more than that
// terminator is read from the octet after it.
bool ShiftSpansALittleOff(const std::string& sDirectory, const std::string& sData, DirectorySpans& entries) {
    std::vector<size_t> entryStarts;
    bool bShifted = false;
    bool bOpenBefore = false;  // the span before has no terminator at its end, or was read earlier
    size_t endBefore = 0;      // where the entry before says its span ends
    EntrySpan* pBefore = nullptr;
    for (const int32_t i : entries.ByStart) {
        EntrySpan& span = entries.Spans[static_cast<size_t>(i)];
        const size_t start = span.Start;
        const size_t end = span.End;
        bool bTerminated = IsEndOfField(sData, end - 1);
        if (!bTerminated && bOpenBefore && endBefore == start && IsEndOfField(sData, end - 2)) {
            span.Shift = -1;
            pBefore->End = std::min(pBefore->End, start - 1);
        } else if (!bTerminated) {
            for (const int8_t shift : {1, -1, 2, -2}) {
                if (static_cast<ptrdiff_t>(start) + shift >= 0 &&
                    HoldsWholeField(sData, Moved(start, shift), Moved(end, shift)) &&
                    !IsEntryStart(sDirectory, entries, entryStarts, Moved(start, shift))) {
                    span.Shift = shift;
                    bTerminated = true;
                    break;
                }
            }
        }
        if (span.Shift != 0) {
            span.Start = Moved(start, span.Shift);
            span.End = Moved(end, span.Shift);
            bShifted = true;
        } else if (IsEndOfField(sData, start) && end - start > 1) {
            span.Start = start + 1;
            span.Shift = 1;
            bShifted = true;
        }
        bOpenBefore = !bTerminated;
        endBefore = end;
        pBefore = &span;
    }
    return bShifted;
}

// Marks the spans that reach past the data's end, and cuts every span to the
// data.
void KeepSpansInData(size_t dataSize, std::vector<EntrySpan>& spans) {
    for (EntrySpan& span : spans) {
        span.Outside = span.End > dataSize;
        span.Start = std::min(span.Start, dataSize);
        span.End = std::min(span.End, dataSize);
    }
}

// Overlaps, in one sweep over the spans by start: a span that begins before
// the furthest end so far shares octets with the span of that end.
void MarkOverlaps(DirectorySpans& entries) {
    std::vector<EntrySpan>& spans = entries.Spans;
    size_t furthestEnd = 0;
    int32_t furthest = -1;
    for (const int32_t i : entries.ByStart) {
        EntrySpan& span = spans[static_cast<size_t>(i)];
        if (furthest >= 0 && span.Start < furthestEnd) {
            if (span.Overlapped < 0) span.Overlapped = furthest;
            if (spans[static_cast<size_t>(furthest)].Overlapped < 0) spans[static_cast<size_t>(furthest)].Overlapped = i;
        }
        if (span.End > furthestEnd) {
            furthestEnd = span.End;
            furthest = i;
        }
    }
}

// Whether a directory is sound: whole entries, each of a loadable tag with
// digits for its length and start, the first field at the data's start and
// each after the one before, each ending on its field terminator with none
// before it, the last at the data's end. Every repair of the load leaves
// such a directory as it is and names nothing.
bool IsSoundDirectory(const std::string& sDirectory, const std::string& sData) {
    static_assert(kFieldLengthWidth == 4 && kEntryLength - kFieldStartAt == 5);
    if (sDirectory.size() % kEntryLength != 0) return false;
    size_t next = 0;
    for (size_t at = 0; at < sDirectory.size(); at += kEntryLength) {
        const char* const entry = sDirectory.data() + at;
        for (size_t i = 0; i < kTagLength; ++i)
            if (entry[i] < ' ' || entry[i] > '~') return false;
        size_t length = 0, start = 0;
        if (!iso2709::FourDigits(entry + kFieldLengthAt, length) || !iso2709::FiveDigits(entry + kFieldStartAt, start) ||
            start != next || length == 0 || length > sData.size() - next)
            return false;
        const size_t end = next + length;
        if (sData[end - 1] != kFieldTerminator) return false;
        next = end;
    }
    // The fields lie end to end over the data, each ending on a terminator:
    // no field holds one inside when the data holds no more than those.
    return next == sData.size() && iso2709::CountOf(sData, kFieldTerminator) == sDirectory.size() / kEntryLength;
}

// What an entry's span holds: the span, and the field's content, up to the
// span's first field terminator or all of it. A terminator before the span's
// last octet, after some content (InnerEnd), in a span that ends on a
// terminator inside the data and shares no octet with another field's: the
// octets after it are the field's own, kept as its text without the
// terminators (in `sJoined`). Elsewhere the span's end is in doubt, and the
// content ends on the first terminator.
struct SpanRead {
    std::string_view Span;
    std::string_view Content;
    bool InnerEnd = false;
};

SpanRead ReadSpan(const std::string& sData, const EntrySpan& span, std::string& sJoined) {
    SpanRead read;
    read.Span = std::string_view(sData).substr(span.Start, span.End - span.Start);
    const size_t firstEnd = read.Span.find(kFieldTerminator);
    read.Content = read.Span.substr(0, firstEnd);
    read.InnerEnd = firstEnd != std::string_view::npos && firstEnd > 0 && firstEnd + 1 < read.Span.size();
    if (read.InnerEnd && span.Overlapped < 0 && !span.Outside && read.Span.back() == kFieldTerminator) {
        sJoined.assign(read.Content);
        std::remove_copy(read.Span.begin() + static_cast<ptrdiff_t>(firstEnd), read.Span.end(),
                         std::back_inserter(sJoined), kFieldTerminator);
        read.Content = sJoined;
    }
    return read;
}

// Whether the load did anything with an entry that the warning may name.
bool IsDamaged(const EntrySpan& span, const SpanRead& read, bool bLoadableTag) {
    return !bLoadableTag || span.Shift != 0 || span.Outside || span.Overlapped >= 0 || span.Unreadable != 0 ||
           read.Span.empty() || read.Span.back() != kFieldTerminator || read.InnerEnd ||
           (read.Content.empty() && read.Span.size() > 1);
}

// What the load did with damaged entry i, named by its tag, or by the entry's
// number where the entry names no field.
std::string DamageWarning(size_t i, const std::string& sDirectory, const std::string& sData,
                          const std::vector<EntrySpan>& spans, const SpanRead& read, TagTest isLoadableTag) {
    const std::string_view sSpan = read.Span;
    const std::string_view sEntry = std::string_view(sDirectory).substr(i * kEntryLength, kEntryLength);
    const std::string sTag(sEntry.substr(0, kTagLength));
    const std::string sEntryName = "Directory entry " + std::to_string(i + 1);
    const std::string sField = "Field " + sTag;
    const EntrySpan& span = spans[i];
    if (span.Unreadable != 0) {
        const char* sWhich = span.Unreadable == EntrySpan::kLength  ? "length"
                             : span.Unreadable == EntrySpan::kStart ? "start"
                                                                    : "length and start";
        return sField + " has a non-digit in its " + sWhich +
               (sSpan.empty() ? " and is dropped" : " and is read between field terminators");
    }
    if (read.Content.empty()) {
        // An empty field, its terminator alone, loses nothing.
        if (sSpan.size() == 1) return "";
        // Stray octets after the last entry, or an entry of no tag or length.
        if (sEntry.size() < kEntryLength)
            return sEntryName + " has only " + std::to_string(sEntry.size()) + (sEntry.size() == 1 ? " octet" : " octets");
        if (!isLoadableTag(sTag)) return sEntryName + " has no tag of three printable characters";
        if (std::none_of(sEntry.begin() + kFieldLengthAt, sEntry.begin() + kFieldStartAt, rt::IsAsciiDigit))
            return sEntryName + " has no field length";
        if (NumberAt(sDirectory, i * kEntryLength + kFieldLengthAt, kFieldLengthWidth) == 0)
            return sField + " has length 0 and is dropped";
        if (span.Start == sData.size()) return sField + " lies outside the data and is dropped";
        // An empty field that lost its terminator to the field after it.
        if (sSpan.empty()) return sField + " has no field terminator";
        return sField + " starts on a field terminator and is dropped";
    }
    if (!isLoadableTag(sTag)) return sEntryName + " has no tag of three printable characters; its field is dropped";
    if (span.Shift != 0)
        return sField + (span.Shift == 1 || span.Shift == -1 ? " is read one octet " : " is read two octets ") +
               (span.Shift > 0 ? "later" : "earlier") + " than its directory entry says";
    if (span.Outside) return sField + " reaches past the end of the data";
    if (span.Overlapped >= 0) {
        const size_t other = static_cast<size_t>(span.Overlapped);
        const std::string sOther = sDirectory.substr(other * kEntryLength, kTagLength);
        return sField + " overlaps " +
               (isLoadableTag(sOther) ? "field " + sOther : "directory entry " + std::to_string(other + 1));
    }
    if (sSpan.back() == kFieldTerminator) return sField + " holds a field terminator before its end";
    return sField + " has no field terminator";
}

// The warning for octets of the data that no span takes (a removed entry, a
// start moved forward, junk between fields); "" where spans that follow each
// other through the data leave none.
std::string UntakenOctetsWarningOf(const DirectorySpans& entries, size_t dataSize) {
    const std::vector<EntrySpan>& spans = entries.Spans;
    size_t covered = 0;
    for (const int32_t i : entries.ByStart) {
        const EntrySpan& span = spans[static_cast<size_t>(i)];
        if (span.Start > covered) break;
        covered = std::max(covered, span.End);
    }
    if (covered >= dataSize) return "";
    return UntakenOctetsWarning(
        entries.ByStart, dataSize, [&](int32_t i) { return spans[static_cast<size_t>(i)].Start; },
        [&](int32_t i) { return spans[static_cast<size_t>(i)].End; });
}

}  // namespace

bool Utf8MarcRecordClass::IsMarc(const std::string& sSuspect) {
    m.IsMarcErrorText.clear();
    const auto fail = [this](const char* sMessage) {
        m.IsMarcErrorText = sMessage;
        return false;
    };
    const size_t length = sSuspect.size();
    if (length < 50) return fail("Too short to be a MARC record");
    for (size_t i = 0; i < kNumberWidth; ++i)
        if (!rt::IsAsciiDigit(sSuspect[i])) return fail("First 5 characters not all numeric");
    const int32_t recordLength = NumberAt(sSuspect, 0, kNumberWidth);
    if (static_cast<int32_t>(length) < recordLength)
        return fail("Record length in leader does not match actual record length");
    const int32_t base = NumberAt(sSuspect, kBaseAddressAt, kNumberWidth);
    if (base > recordLength) return fail("Base address of data longer than record length");
    if (base < 1) return fail("Base address of data unacceptable");
    // A directory that runs past 99,999 octets ends where its own terminator
    // stands after whole entries that agree with the data, whatever the five
    // digits could say.
    if (iso2709::LoadBaseAddress(sSuspect, static_cast<size_t>(base)) == 0)
        return fail("Directory does not end with end-of-field character");
    if (sSuspect[length - 1] != kRecordTerminator) return fail("Record does not end with end-of-record character");
    if (sSuspect[length - 2] != kFieldTerminator) return fail("Last field does not end with end-of-field character");
    return true;
}

void Utf8MarcRecordClass::InstallOrderRules() {
    const uint8_t family = order_rules::OrderFamilyBit(order_rules::OrderFamily(m.MarcRecordFormat));
    // Rules changed since the last installation: every other family's step
    // waits for the first record of that family, so that a record loads
    // and is made alike on an object that held records of other families
    // before and on a fresh one.
    if (m.OrderSetupPending) m.OrderFamiliesPending = order_rules::kAllOrderFamilies;
    m.OrderFamiliesPending &= static_cast<uint8_t>(~family);
    m.OrderSetupPending = false;
    FldOrderInstall(m.MarcRecordFormat);
    SfdOrderInstall(m.MarcRecordFormat);
}

std::optional<Utf8MarcRecordClass::KeptOrderRules> Utf8MarcRecordClass::InstallPendingOrderRules() {
    if (!OrderRulesPending()) return std::nullopt;
    std::optional<KeptOrderRules> kept(KeepOrderRules(m.MarcRecordFormat));
    try {
        InstallOrderRules();
    } catch (...) {
        PutBackOrderRules(*kept);
        throw;
    }
    return kept;
}

void Utf8MarcRecordClass::MarcRecordIn(const std::string& sMarcRecord) {
    // What a load that fails on its way into the output set gives back.
    const SetsBefore setsBefore = SetsOf(m);

    // 1. Reset the record.
    ResetForLoad(m);
    EmptyFieldTable();

    // 2. An empty text is no record: it gets the message of a short text, so
    // that it does not pass for the record loaded before it.
    if (sMarcRecord.empty()) {
        IsMarc(sMarcRecord);
        return;
    }

    // 3-4. The record tests, on the text as given or with its short leader
    // repaired.
    const TestedText tested = TestWithLeaderRepair(*this, sMarcRecord);
    const std::string& sText = tested.Repaired.empty() ? sMarcRecord : tested.Repaired;
    m.Leader.assign(sText, 0, kLeaderLength);
    if (!tested.Valid) {
        FldChangedClearAll();
        return;
    }
    // A text that begins inside a record's directory or data is no record:
    // refused as one that fails the tests, so that no field is made of
    // directory digits (tested as given: a "45" among directory digits reads
    // as a short leader's entry map).
    if (!BeginsWithLeader(sMarcRecord)) {
        m.IsMarcErrorText = "Record does not begin with a leader";
        FldChangedClearAll();
        return;
    }
    // The leader read with blanks put into it is named in the warning.
    const size_t lostFromLeader = sText.size() - sMarcRecord.size();

    // 5-8.
    const std::string sFormatBefore = m.MarcRecordFormat;
    m.FldSearchTags.clear();
    m.CharacterSetInEffective = m.CharacterSetIn;
    m.IsAuthority = GetLeaderValue(6, 1) == "z";
    m.MarcRecordFormat = SetFormatCode(m.Leader);
    std::optional<KeptOrderRules> keptRules = InstallPendingOrderRules();
    const auto putBackOrderRules = [&] {
        if (keptRules) PutBackOrderRules(*keptRules);
    };

    // The leader as loaded (24 octets), kept without an allocation.
    char sLoadedLeader[kLeaderLength];
    const size_t loadedLeaderLength = m.Leader.copy(sLoadedLeader, sizeof sLoadedLeader);
    // No half-loaded record: empty as after a failed test, the sets as they
    // were before the call; the leader stays.
    const auto unload = [&] {
        EmptyFieldTable();
        UndoLoad(m, setsBefore, std::string_view(sLoadedLeader, loadedLeaderLength));
    };
    try {
        // (No change guard keeps anything while the load runs: a load that
        // raises empties the record instead.)
        const FlagGuard loading(m.LoadingRecord);
        // 9-11. The record's set; the fields are built in it.
        DecideCharacterSetInEffective(sText);
        const int32_t base = BaseAddressOf(sText, tested.BaseLost);
        const std::string sReturnTo = HoldLoadInInputSet();

        // 12.
        SplitRecordText(m, sText, base);
        const bool bUtf8 = CharacterSetIn() == "U";
        if (bUtf8 && m.RecordDataIn.find(m.Utf8AlifVariant) != std::string::npos)
            m.RecordDataIn = ReplaceCharacters(m.RecordDataIn, m.Utf8AlifVariant, m.Utf8Alif);

        // 13-15. A record from which no field can be read is refused, and so
        // is one that the field table cannot hold (AddLoadedField).
        const uint32_t linksBefore = m.LinksOutOfSlotOrder;
        LoadFieldsFromDirectory();
        NameLengthBeyondLeader(m.LoadWarningText, sText);
        NameLeaderCodes(m.LoadWarningText, std::string_view(sLoadedLeader, loadedLeaderLength),
                        m.Fld008Pointer >= 0 ? m.Fld008Length : 0);
        NameLeaderRepair(m.LoadWarningText, lostFromLeader);
        if (m.FldCount == 0 || !m.IsMarcErrorText.empty()) {
            // As a record that fails the tests: the format of the last load stays.
            std::string sRefusal =
                m.IsMarcErrorText.empty() ? "No readable field in the record" : std::move(m.IsMarcErrorText);
            unload();
            m.MarcRecordFormat = sFormatBefore;
            m.IsAuthority = false;
            m.CharacterEncodingScheme = " ";
            m.IsMarcErrorText = std::move(sRefusal);
            return;
        }
        // The order rules' moves are read off the slots before a rewrite
        // (decomposition, the move into the output set) lays a field's
        // subfields out anew in list order; a rewrite's own moves after.
        // Without a link that may stand out of slot order since, list order
        // is slot order and there is nothing to read.
        if (m.LinksOutOfSlotOrder != linksBefore) MarkModifiedIfReordered();
        const uint32_t linksLoaded = m.LinksOutOfSlotOrder;
        if (bUtf8) AutoDecomposeFields();
        ReturnLoadToOutputSet(sReturnTo);
        if (m.LinksOutOfSlotOrder != linksLoaded) MarkModifiedIfReordered();
        FldMoveFirst(true);

        // 16.
        FldChangedClearAll();
    } catch (...) {
        // The kind and format stay; the order rules are as they were.
        unload();
        putBackOrderRules();
        throw;
    }
}

void Utf8MarcRecordClass::EmptyFieldTable() {
    m.Fields.clear();
    m.Fields.resize(1);
    m.FldCount = 0;
    m.FldFirst = -1;
    m.FldLast = -1;
    m.Fld008Pointer = -1;
    m.FldPointer = -1;
    m.SfdPointer = -1;
}

void Utf8MarcRecordClass::LoadFieldsFromDirectory() {
    m.FldFirst = -1;
    m.FldLast = -1;
    m.Fields.clear();
    m.Fields.resize(1);
    m.FldCount = 0;

    const SfdOrderMemo memo(m);
    const std::string& sData = m.RecordDataIn;
    const std::string& sDirectory = m.Directory;
    // A table too small for the fields the directory may name (a field takes
    // two octets of data at least) grows once, to that many entries: grown
    // by doublings field by field, a large record's first load in an object
    // touched every entry's memory about twice and moved the entries.
    const size_t mostFields =
        std::min({sDirectory.size() / kEntryLength, sData.size() / 2, size_t{kMostFieldsInRecord}}) + 1;
    if (mostFields > m.Fields.capacity()) {
        m.Fields.resize_as_they_are(mostFields);
        m.Fields.resize(1);
    }
    std::string sText;

    // A sound directory, as a writer lays one out, needs none of the
    // repairs below: its fields are read in directory order.
    if (IsSoundDirectory(sDirectory, sData)) {
        std::string sTag;
        for (size_t at = 0, start = 0; at < sDirectory.size(); at += kEntryLength) {
            const std::string_view sEntry = std::string_view(sDirectory).substr(at, kEntryLength);
            size_t length = 0;
            iso2709::FourDigits(sEntry.data() + kFieldLengthAt, length);
            // The field's content, without its terminator; a terminator alone is no field.
            if (length > 1) {
                AssignShortText(sTag, sEntry.substr(0, kTagLength));
                AddLoadedField(sTag, std::string_view(sData).substr(start, length - 1), sEntry, sText);
            }
            start += length;
        }
        return;
    }

    // The spans the entries say; a directory that the shared test reads
    // otherwise is loaded so; every other span is placed, moved where it is
    // a little off its field, cut to the data and checked for overlaps.
    DirectorySpans entries;
    ReadEntrySpans(sDirectory, IsLoadableTag, entries);
    if (!EverySpanEndsOnTerminator(sDirectory, sData, entries) && LoadFieldsAtTheirPlaces(sText)) return;
    PlaceDoubtfulEntries(sDirectory, sData, entries);
    SortByStart(entries);
    if (ShiftSpansALittleOff(sDirectory, sData, entries)) SortByStart(entries);
    KeepSpansInData(sData.size(), entries.Spans);
    MarkOverlaps(entries);

    // The fields in directory order. The first damage in directory order is
    // reported, unless a later field is dropped: the first field dropped is
    // always named. A content without the terminators inside its span passes
    // through one buffer.
    std::string sJoined;
    bool bWarningDrops = false;  // the warning names a field that is dropped
    for (size_t i = 0; i < entries.Spans.size(); ++i) {
        const std::string_view sEntry = std::string_view(sDirectory).substr(i * kEntryLength, kEntryLength);
        std::string sTag(sEntry.substr(0, kTagLength));
        const EntrySpan& span = entries.Spans[i];
        const SpanRead read = ReadSpan(sData, span, sJoined);
        if (!bWarningDrops && IsDamaged(span, read, IsLoadableTag(sTag))) {
            std::string sWarning = DamageWarning(i, sDirectory, sData, entries.Spans, read, IsLoadableTag);
            bWarningDrops = sWarning.ends_with(" dropped");
            if (m.LoadWarningText.empty() || bWarningDrops) m.LoadWarningText = std::move(sWarning);
        }
        if (read.Content.empty()) continue;
        AddLoadedField(sTag, read.Content, sEntry, sText);
    }

    // Octets of the data that no span takes are named where nothing else is.
    if (m.LoadWarningText.empty()) m.LoadWarningText = UntakenOctetsWarningOf(entries, sData.size());
}

bool Utf8MarcRecordClass::LoadFieldsAtTheirPlaces(std::string& sText) {
    // A directory that the shared test reads at the data's terminators, or
    // with one five-digit length: each field where the test places it, the
    // first field not where its entry says named in the warning.
    const std::string& sData = m.RecordDataIn;
    const std::string& sDirectory = m.Directory;
    iso2709::RecordLayout layout;
    iso2709::ReadRecordLayout(sDirectory, iso2709::DataTerminators{sData}, layout);
    const bool bWide = layout.Way == iso2709::FieldReading::BySpans && layout.WideEntry != iso2709::npos;
    if (layout.Way != iso2709::FieldReading::ByTerminators && !bWide) return false;
    const size_t iNamed = bWide ? layout.WideEntry : layout.FirstMoved;
    const std::string sNamedTag = sDirectory.substr(layout.EntryAt(iNamed), kTagLength);
    m.LoadWarningText = (IsLoadableTag(sNamedTag) ? "Field " + sNamedTag : "Directory entry " + std::to_string(iNamed + 1)) +
                        (bWide ? " has a length of five digits in its directory entry"
                               : " on: directory positions do not count octets; fields read at their terminators");
    for (size_t k = 0; k < layout.Fields.size(); ++k) {
        const iso2709::FieldPlace& field = layout.Fields[k];
        std::string sTag = sDirectory.substr(layout.EntryAt(k), kTagLength);
        const std::string_view sContent = std::string_view(sData).substr(field.Start, field.End - 1 - field.Start);
        if (!IsLoadableTag(sTag)) {
            // Named after the field read elsewhere, as the first dropped.
            m.LoadWarningText += "; directory entry " + std::to_string(k + 1) +
                                 " has no tag of three printable characters; its field is dropped";
            continue;
        }
        if (!sContent.empty())
            AddLoadedField(sTag, sContent, std::string_view(sDirectory).substr(layout.EntryAt(k), layout.EntryWidthAt(k)),
                           sText);
    }
    return true;
}

void Utf8MarcRecordClass::AddLoadedField(std::string& sTag, std::string_view sContent, std::string_view sEntry,
                                         std::string& sText) {
    // A record that the tables cannot hold takes no further field: the
    // refusal is left in IsMarcErrorText for MarcRecordIn, which empties the
    // record. The tables' limits are kMostFieldsInRecord and
    // kMostSubfieldsInField, told in the refusals with a thousands comma.
    if (!m.IsMarcErrorText.empty()) return;
    const auto told = [](size_t n) { return std::to_string(n / 1000) + "," + std::to_string(n % 1000 + 1000).substr(1); };
    if (static_cast<size_t>(m.FldCount) == kMostFieldsInRecord && IsLoadableTag(sTag)) {
        m.IsMarcErrorText = "Record has more fields than a record can hold (" + told(kMostFieldsInRecord) + ")";
        return;
    }
    // A digit tag says what the field is; any other tag is a data field when
    // a delimiter follows two indicator characters (a delimiter is none: a
    // text that begins with one has no indicators).
    const bool bControl = IsDigitTag(sTag) ? sTag.compare(0, 2, "00") == 0
                                           : !(sContent.size() > 2 && sContent[2] == kSubfieldDelimiter &&
                                               sContent[0] != kSubfieldDelimiter && sContent[1] != kSubfieldDelimiter);
    const int16_t iBefore = m.FldPointer;
    if (!bControl) {
        AssignText(sText, sContent.size() > 2 ? sContent.substr(2) : std::string_view());
        bool bTooManySubfields = false;
        std::string sIndicators;
        AssignShortText(sIndicators, sContent.substr(0, 2));
        FldAddOfKind(sTag, sIndicators, sText, false, FieldKind::Data, &bTooManySubfields);
        if (bTooManySubfields) {
            m.IsMarcErrorText = "Field " + std::string(sEntry.substr(0, kTagLength)) +
                                " has more subfields than a field can hold (" + told(kMostSubfieldsInField) + ")";
            return;
        }
    } else {
        AssignText(sText, sContent);
        // A control tag's delimiters become fill characters; a local tag's
        // text is held as read, so that the output writes it back unchanged.
        if (IsDigitTag(sTag) && sText.find(kSubfieldDelimiter) != std::string::npos)
            std::replace(sText.begin(), sText.end(), kSubfieldDelimiter, MarcFill()[0]);
        // The first 008 is the record's; a second one is a field of its own.
        if (sTag == "008" && m.Fld008Pointer < 0) m.Fld008Length = static_cast<int16_t>(sText.size());
        std::string sNoIndicators;
        FldAddOfKind(sTag, sNoIndicators, sText, false, FieldKind::Control);
    }
    if (m.FldPointer != iBefore && m.FldPointer >= 0 && m.FldPointer < m.FldCount)
        AssignText(m.Fields[static_cast<size_t>(m.FldPointer)].DirectoryEntry, sEntry);
}

std::string Utf8MarcRecordClass::MarcRecordIn() const { return m.MarcRecordIn; }

std::string Utf8MarcRecordClass::IsMarcErrorText() const { return m.IsMarcErrorText; }

std::string Utf8MarcRecordClass::LoadWarningText() const { return m.LoadWarningText; }

std::string Utf8MarcRecordClass::MarcRecordFormat() const { return m.MarcRecordFormat; }

bool Utf8MarcRecordClass::IsAuthority() const { return m.IsAuthority; }

void Utf8MarcRecordClass::MarkModifiedIfReordered() {
    if (m.MarcRecordModified) return;
    // Walked in list order, fields and subfields come in the order of their
    // slots unless the order rules moved one.
    int16_t expected = 0;
    for (int16_t i = m.FldFirst; i >= 0 && i < m.FldCount; i = m.Fields[static_cast<size_t>(i)].NextField, ++expected) {
        const FieldEntry& field = m.Fields[static_cast<size_t>(i)];
        bool bReordered = i != expected;
        // The subfield list in slot order is 0, 1, 2 ... up to its end or a
        // link out of the table: each slot links to the next, so the slots
        // are read in turn rather than by following the links.
        const int16_t top = field.SubfieldTop;
        // (Slots still to be filled lie in slot order.)
        if (!bReordered && !field.SubfieldsPending() && field.FirstSubfield >= 0 && field.FirstSubfield <= top) {
            bReordered = field.FirstSubfield != 0;
            for (int16_t j = 0; !bReordered; ++j) {
                const int16_t next = field.Subfields()[static_cast<size_t>(j)].NextSubfield;
                if (next < 0 || next > top) break;
                bReordered = next != j + 1;
            }
        }
        if (bReordered) {
            m.MarcRecordModified = true;
            return;
        }
        if (expected >= m.FldCount) return;
    }
}
