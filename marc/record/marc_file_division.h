#pragma once
// MarcFileDivision: the file reader's division of a stretch of a file of MARC
// records into records. Internal to the reader: included by marc_file.cpp
// and marc_file_division.cpp only.
//
// What goes in (Divide): the stretch, the octets from a record's first digit
// up to and with the first record terminator after it (within the largest
// stretch), with the `origin` blanks just before that digit, up to four,
// that may stand for the first digits of its length field; the stretch is
// not one whole record (the reader delivers one as it is). The work budget is
// the division's own: a fixed multiple of the stretch's length, and a reserve
// (marc_file_division.cpp).
// What comes out: Behind, of those blanks the ones the first record takes;
// Ends, the end of each record (places in the stretch, counted from its
// first blank), valid until the next Divide; LastTrueLength, whether the last
// record (the owner of the terminator) is delivered with its true length;
// ByLength, whether the budget ran out, so that what precedes the owner was
// divided by the records' own length fields.
//
// The division of the octets up to a record terminator (a stretch) into
// records, by one rule. A record is readable when the shared test of its
// fields reads it by its spans (with no overlap; octets between fields are
// allowed) or at its terminators; a record that lost its terminator is
// judged on its octets up to where the next one begins. Records may start
// where the searches find them: five digits that count the octets to the
// stretch's end with a letter at leader/05 and digits at leader/12, or a
// leader's shape (a leader's codes whatever leader/05 holds,
// iso2709::HoldsLeaderCodes, and a directory that ends on a field terminator
// where its base address says), counted among the first where its length
// counts the octets to the end; a place whose first five octets are not a length field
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
//
// The quoted-leader rule, whose parts the predicates below test: a leader
// that stands inside another record's text starts no record there. Such a
// start is quoted
// - where it lies in the directory or in a whole field of the record before
//   it, or of the record at the origin, or of the last record readable by its
//   spans (Quotes, QuotedInFields; QuotedByFields and InWholeSpan for a
//   record whose entries were all read), and, for a start that may own the
//   terminator, where its own data lies there too or begins where a whole
//   field of that record begins (the entry of the quoting field is damaged);
// - where the record before it quotes it with fields of its own after it,
//   however damaged that record's leader or entries: a run of its last
//   entries follows the fields from the place on (FollowedByFieldsOf and its
//   steps; QuotedBefore for the record at the origin, Quoted for both);
// - where it is readable only at its terminators and the record before it
//   places a field or its directory there without being readable up to it
//   (PlacedInto; HeldBefore and StartsNothing weigh these for the places
//   before the owner);
// - anywhere in a first record whose length is one off by an octet its leader
//   lost or gained, or a stray octet before its data, and whose entries cover
//   its data (CoversWithOneOctetOff): that record is the only one.
// Left as it is: a quote read only by its spans, in a record whose entries
// of the quoting field and the fields after it are damaged together, still
// makes up a record of its own (the damaged-records test lists these cases as
// NotYetOnePiece).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common/iso2709.h"
#include "common/runtime.h"
#include "marc/record/marc_file.h"
#include "marc/record/record_layout.h"

namespace marc_file {

inline constexpr std::size_t npos = std::string_view::npos;

// The number a length field spells: five digits, the usual case, at once;
// otherwise as the reading passes over blanks, tabs and line feeds in it.
inline int64_t LengthValue(std::string_view sText) {
    int64_t value = 0;
    for (const char c : sText) {
        const auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
        if (digit > 9) return rt::Digits(sText, rt::DigitSkip::BlanksTabsLineFeeds);
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace marc_file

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
    size_t BaseAt(size_t at, size_t end = marc_file::npos);
    size_t BaseAtOnce(size_t at, size_t end);
    // The layout of the record from `at` to `end` (which ends the stretch or
    // is where the next record begins); false where its leader has no base
    // address that ends a directory on a field terminator.
    // (Its base address, where known, is given.)
    bool LayoutAt(size_t at, size_t end, size_t base = marc_file::npos);
    Readable ReadableAt(size_t at, size_t end, size_t base = marc_file::npos);
    // Whether the record at `at` read to the stretch's end is readable, and
    // whether it covers its data: tested once for each start and each of the
    // origin's places.
    // (Places in a stretch fit 32 bits.)
    // A base address lies inside the stretch, so it fits 24 bits.
    static constexpr uint32_t kUnknown = UINT32_MAX;
    static constexpr uint32_t kUnknownBase = (uint32_t{1} << 24) - 1;
    static_assert(Utf8MarcFileClass::kLargestStretch + iso2709::kNumberWidth < kUnknownBase);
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
    // The reach of a verdict (nullptr: none); marc_file::npos where not known.
    size_t ReachOf(const Verdict* verdict) const {
        if (verdict == nullptr) return marc_file::npos;
        const uint32_t reach = verdict->HasSpans ? SpanEnds[verdict->Reach] : verdict->Reach;
        return reach == kUnknown ? marc_file::npos : reach;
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
    // (Only after SiftStarts, which leaves the verdicts of the starts that
    // cannot be records Dead.)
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
    void AddSpelledShapes();
    void MergeStarts();
    // A record's leader and directory and the spans of its fields (places in
    // the stretch), so that a leader quoted there is known.
    struct RecordFields {
        size_t At = marc_file::npos;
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
            At = marc_file::npos;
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
    // Whether the entries of a quoter's directory beginning at `directory`
    // read whole up to `place`, and the octets of the entry it cuts are
    // digits where an entry's numbers stand.
    bool DirectoryRunsInto(const std::vector<iso2709::FieldPlace>& read, size_t directory, size_t place) const;
    // The first field terminator from `from` up to `to`; marc_file::npos.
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
    // reserve; marc_file::npos where none.
    size_t FirstCovering(std::span<const uint32_t>::iterator from, bool bOrigin, const RecordFields& before);
    // The records from `at` up to `limit` divided by their own length fields.
    void DivideByLength(size_t at, size_t limit);
    // What the budget ran out of: the owner, where one covers its data, then
    // the octets before it by their length fields.
    void DivideAfterSpending(size_t owner);
    // Whether the record at `at`, to the stretch's end, holds its own
    // status, type and level: its length field tells its length, or they are
    // a MARC 21 leader's codes. A start found by its shape that does not
    // starts nothing, and an owner that does not is delivered as read: no
    // record is read under codes taken from the octets before it.
    bool HoldsOwnCodes(size_t at) const;
    // The last record's length is told where its first five octets are a
    // length field, or it is readable, and it holds its own codes.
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
    // The owner by its spans (else marc_file::npos, the last start readable by its
    // spans as Current), in its gaps, at its terminators, by its length.
    // QuotedInFields and QuotedBefore read Current, CurrentAt and
    // CurrentReach as OwnerBySpans left them (marc_file::npos before it ran).
    size_t OwnerBySpans(size_t& tried);
    bool ReadsBySpans(size_t at, size_t& owner);
    // A start that the record at the origin quotes (QuotedInFields) yet owns
    // the terminator: its length counts the octets to the end and its fields
    // cover its data, while the record at the origin reads neither by its
    // spans nor at its terminators and its last entries do not run on over
    // the fields after the start (FollowedByFieldsOf). So a record cut short
    // whose field's span ends, by chance, on the directory terminator of the
    // record after it, and whose next entry's span falls on that record's
    // first field, does not take that record.
    bool OwnsAgainstQuote(size_t at, Verdict& verdict);
    bool QuotedInFields(size_t at);
    bool QuotedBefore(size_t at);
    bool Quoted(size_t at);
    size_t OwnerInGaps();
    size_t OwnerAtTerminators();
    size_t OwnerByLength();
    // The stretch as one record from `at`, a place of the origin.
    void OneRecordFrom(size_t at);
    // The division before the owner (marc_file::npos: the stretch's end). The record
    // before the places weighed: where it begins, the owner's place, its
    // fields' reach (marc_file::npos where not known) and where its spans stand in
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
    // What the last LayoutAt or ReadableAt read (the record and its base
    // address): read right after it by the step that called it.
    iso2709::RecordLayout Layout;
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
    // Of those, the ones whose five digits count the octets to the end; the
    // shapes among them without a letter at leader/05 (FindShapes finds
    // them, FindSpelled does not).
    std::vector<uint32_t> Spelled;
    std::vector<uint32_t> SpelledShapes;
    std::vector<Verdict> StartVerdicts;
    size_t LiveStarts = 0;
    size_t LastAsked = 0;
    std::array<Verdict, iso2709::kNumberWidth> OriginVerdicts{};
    // The origin's place whose five octets count the octets to the end, and
    // the one where its length field stands (a leader follows it); marc_file::npos.
    size_t LengthEndsAt = marc_file::npos;
    size_t LeaderAt = marc_file::npos;
    // Where the first record begins unless a readable one says otherwise.
    size_t First = 0;
    RecordFields AtOrigin;
    bool AtOriginNoted = false;
    // The last start readable by its spans in the search for the owner, how
    // far its fields reach, and its fields once they are asked for: written
    // by OwnerBySpans, read by QuotedInFields, QuotedBefore and OwnerInGaps.
    RecordFields Current;
    size_t CurrentAt = marc_file::npos;
    size_t CurrentReach = marc_file::npos;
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
    size_t QuoterAt = marc_file::npos;
    size_t QuoterScanned = 0;
    size_t QuoterTerminator = marc_file::npos;
    unsigned QuoterRead = 0;
    std::array<std::vector<iso2709::FieldPlace>, 3> QuoterEntries;
    // The most entries any of them holds.
    size_t QuoterMostEntries = 0;
    // The end of the stretch's last field (marc_file::npos where it has none), found
    // once it is asked for.
    size_t LastFieldEnd = kUnknown;
};
