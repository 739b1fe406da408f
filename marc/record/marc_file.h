#pragma once
// Utf8MarcFileClass: reads a file of MARC records and hands out one ISO 2709
// record text per call, in file order. Two layouts are read:
// - plain: records one after another, each starting with its five-digit
//   length; anything that is not a digit before a record is skipped (line
//   breaks, and at the start of the file octets above 127 such as a UTF-8
//   byte-order mark);
// - segmented: each record in segments with a five-character header (type
//   "0" whole record, "1" first, "2" middle, "3" last; four-digit segment
//   length counting the header), blanks skipped before each segment. Each
//   header states its own segment's length: the segments of one record may
//   differ in length. The data of a record's segments, joined, begin with
//   its length; what follows its terminator is filler.
// Wherever a record lies whole by either layout (plain: its length field,
// leader, directory and terminator agree; segmented: its chain of segments,
// from a "1" through "2"s to a "3" or one "0", each as long as its header
// says, holds the record up to its terminator), it is delivered whole,
// whatever stands before or after it: junk, a damaged or cut record, records
// of the other layout. A record's own data may hold what looks like another
// record: what lies inside a record that lies whole is not delivered on its
// own. The reader's guesses apply only to what stands between such records:
// a record cut short (by the end of the file, by the next record, by a bad
// segment) is delivered as far as it goes, for the load to refuse; a stretch
// that holds a record's head is delivered as a piece that begins at its
// length digits; what holds none (blanks, line breaks, NULs, lines of text,
// a lone header's digits, the rest of a record whose head is lost, segments
// that continue a record whose first segment is not there) is passed over
// and counted (OctetsPassedOver). No piece holds a segment header of a
// chain of segments, nor is a header alone.
// FileIsSegmented tells the layout of the first record that lies whole
// (within a record and a block of the file's first digit), or, where none
// does, whether a record's first segment followed by the next one, or
// segments that continue a record and end as a record's do, stand there.
// The file is read once, from its first octet on (the octets of the test are
// the first ones of the buffer), so that a pipe, a FIFO or standard input
// gives the same records as a file.
// The file is read in blocks through the platform's numbered files; at most
// one stretch up to a record terminator (kLargestStretch octets at the most),
// and the block read ahead, is held at a time. That is also the longest
// stretch divided into whole records: where no record terminator stands
// within 4 MiB (a run of records whose terminators were stripped), records
// are read as their length fields say until the terminator lies within it,
// and StretchesPastLargest tells the caller.
// A reader may open one file after another; separate readers may be used on
// separate threads, one reader never by two threads at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "marc/record/marc_file_segments.h"

class Utf8MarcRecordClass;

struct MarcFileDivision;

class Utf8MarcFileClass {
public:
    // The longest stretch up to a record terminator that is divided into
    // records by their structure, so that records of up to this length are
    // read whole; a file without a terminator in this many octets is read
    // record by record as the length fields say.
    static constexpr std::size_t kLargestStretch = 4194304;

    Utf8MarcFileClass();
    // Closes the file.
    ~Utf8MarcFileClass();
    Utf8MarcFileClass(const Utf8MarcFileClass&) = delete;
    Utf8MarcFileClass& operator=(const Utf8MarcFileClass&) = delete;

    // Opens a file (the name goes through the Windows-path mapping) and
    // tests its layout. Standard input is "/dev/stdin" (a pipe, as in
    // `zcat records.mrc.gz | program /dev/stdin`); "-" is only a file of
    // that name. A file that cannot be opened or holds fewer than 29 octets leaves
    // no file open and EndOfFile True; nothing is reported.
    // An empty name only closes the file open before. bDebug has no effect.
    void OpenFile(const std::string& sMarcFileName, bool bDebug = false);
    // The open file has the segmented layout.
    bool FileIsSegmented() const;
    // True unless the last ReadNextRecord delivered a record; it does not
    // foretell the end.
    bool EndOfFile() const;
    // The next record text into sRecord; False (the file closed, sRecord
    // empty) when there is none: non-digits at the end are no record. The
    // octets from a record's first digit up to the next record terminator
    // (within the largest stretch, kLargestStretch octets) are one record where
    // they are one whole record, whatever its length field says; otherwise
    // they are divided into records by one rule (MarcFileDivision): two
    // records are never delivered as one, a readable record is never
    // divided, and no record starts at a leader quoted in a field. The
    // record that ends on the terminator is delivered with its true length
    // in its first five octets (99999 for a longer one) where those octets
    // are a length field or the record is readable; what precedes it (a
    // record that lost its terminator, one cut short, junk) as read, for the
    // load to refuse or warn about. Without a terminator in that stretch, a
    // record is as long as its length field says, with the non-digits after
    // it; a piece without a length field runs to the next record's start.
    // bDebug has no effect.
    bool ReadNextRecord(std::string& sRecord, bool bDebug = false);
    void CloseFile();
    // The file's character set, "M", "O", "V" or "U", from the verdicts of
    // all its records; the file is read from the start and the caller's
    // position restored. "M" without an open file. A file that cannot be
    // positioned (a pipe, a FIFO) cannot be read twice: error 54 is raised
    // before anything is read, and the reading goes on where it was.
    std::string CharacterizeCharacterSet();
    std::string MarcFileName() const;
    // Opens the file.
    void MarcFileName(const std::string& vNewValue);
    // Records delivered since the file was opened.
    int32_t RecordIndex() const;
    // Stretches up to a record terminator, since the file was opened, whose
    // search for records ran out of its budget (a fixed multiple of the
    // stretch's length), so that their records were divided by their own
    // length fields. A sound or lightly damaged file gives 0.
    int32_t StretchesDividedByLength() const;
    // Stretches, since the file was opened, that run past the largest
    // (kLargestStretch octets without a record terminator while the file goes
    // on): their records are read as their length fields say until the
    // terminator lies within the largest stretch, so that a record among
    // them that lost its terminator or whose length field is off comes out as
    // an unreadable piece. A file whose records keep their terminators gives 0.
    int32_t StretchesPastLargest() const;
    // Octets, since the file was opened, that went into no delivered piece:
    // passed over as no record's (OctetsPassedOver), or the headers, the
    // blanks between segments and the filler of the segmented records
    // delivered (OctetsInSegmentFrames). With the delivered pieces they make
    // up the octets read.
    int64_t OctetsPassedOver() const;
    int64_t OctetsInSegmentFrames() const;

private:
    // Reads the first 29 octets into the buffer, and on up to the first digit
    // and a record and a block after it, and decides the layout; reading
    // goes on from the file's first octet. Raises when the file is too short
    // or unreadable.
    void ProbeLayout();

    // What may stand at a place, as bits: a record that lies whole in its
    // segments or in the plain layout (the anchors of the reading), a
    // record's first segment by its shape (or followed by the next segments:
    // marc_file::FirstSegmentChainsAt), a record's head, segments that
    // continue a record (by the evidence marc_file::ContinuationAt weighs).
    static constexpr unsigned kWholeSegmented = 1;
    static constexpr unsigned kWholePlain = 2;
    static constexpr unsigned kAnchors = kWholeSegmented | kWholePlain;
    static constexpr unsigned kFirstSegment = 4;
    static constexpr unsigned kFirstSegmentFollowed = 8;
    static constexpr unsigned kRecordHead = 16;
    static constexpr unsigned kContinuation = 32;
    static constexpr unsigned kChainedContinuation = 64;
    static constexpr unsigned kProperContinuation = 128;
    static constexpr unsigned kEndingContinuation = 256;
    static constexpr unsigned kContinuations =
        kContinuation | kChainedContinuation | kProperContinuation | kEndingContinuation;
    // The buffered octets from the reading place on; whether the file ends
    // where they end.
    std::string_view Here() const;
    bool FileEndsInBuffer() const;
    // A test on the octets from `at` on (places counted from the reading
    // place), asked again with more octets while it answers More.
    template <class Test>
    marc_file::Weighed Weigh(size_t at, const Test& test);
    // Which of `kinds` stands at `at` (the first in the order of the bits);
    // 0 where none.
    unsigned KindAt(size_t at, unsigned kinds);
    // The kind of record that lies whole at `at`, of those in `kinds`, 0
    // where none: each kind weighed once at a place (Anchors).
    unsigned AnchorAt(size_t at, unsigned kinds);
    // The places from `from` up to `to`, known to begin none of the kinds of
    // record that lie whole in `kinds`.
    void AnchorsClearUpTo(size_t from, size_t to, unsigned kinds);
    // The first place from `from` up to `to` where one of `kinds` stands, its
    // kind into `kind`; npos where none (up to the end of the file).
    size_t NextLandmark(size_t from, size_t to, unsigned kinds, unsigned& kind);
    // Passes over what is not a digit (counted; `blanks` the blanks just
    // before the digit, up to four); false at the end of the file.
    bool SkipToDigit(size_t& blanks);
    // Takes n octets that go into no piece, counted; the count of octets
    // taken from `from` to `to` (places in the file), added or, with sign
    // -1, taken back.
    void PassOver(size_t n);
    void CountTaken(size_t from, size_t to, int64_t sign);
    // A plain record's head at the reading place (its length field may
    // begin with the blanks before it), or a plain record that lies whole.
    bool PlainRecordHeadHere(size_t blanks);
    // The record that lies whole in its segments at the reading place.
    bool DeliverWholeSegmented(std::string& sRecord);
    // A record's first segment that does not lie whole: its segments as far
    // as they follow one another, never over a record that lies whole or
    // another record's first segment; false where nothing is left to
    // deliver (what was there is passed over).
    bool GuessSegmentedRecord(std::string& sRecord);
    // The header that continues a guessed record after a segment that ends
    // at `end` (length and joined: the record's length and its octets so
    // far); npos where none.
    size_t NextSegmentOfGuess(std::string_view s, size_t end, bool bFileEnds, size_t length, size_t joined) const;
    // Passes over segments that continue a record whose first segment is not
    // here, as long as each is followed by the next, never over what begins
    // a record (one that lies whole, a first segment, a record's head); with
    // bSegmented the reading goes on in the segmented layout.
    void PassOverContinuation(bool bSegmented = true);
    // In a plain reading, digits that begin no record: delivered as a piece
    // up to a record that begins among them or right after them (a first
    // segment's header is passed over); false where none begins there or
    // the header was passed over.
    bool ReadFragment(std::string& sRecord);
    // Where the record's head at the reading place is the data of a first
    // segment whose header was lost, within its first n octets: where the
    // segment after it begins (the place kept in ContinuationCut); else n.
    // With bToEnd, only without a record terminator up to the end of the
    // file (`n` reaching it); else the head's terminator was found and the
    // segments must end its record.
    size_t HeaderLostBefore(size_t n, bool bToEnd);
    // n, or where a segment header stands within the first n octets of a
    // piece that begins with a record's head, past the place where the
    // piece stops holding that record's own octets (a part joined there);
    // in a plain reading, where another record's head stands there (kept in
    // HeadCuts). A piece whose length field tells n and that ends on a
    // record terminator is the record's, whatever its fields say.
    size_t BeforeHeaderInPiece(size_t n);
    // Passes over what begins no record, up to the next place where one may
    // begin.
    void PassOverJunk();
    // n, or where a record's head whose length field begins with blanks
    // stands within the first n octets (after the first): the places that
    // begin a record are told by five digits, and no pass goes over such a
    // head.
    size_t BeforeBlankLedHead(size_t n);
    // A plain record or piece at the reading place; false where what stood
    // there was passed over.
    bool ReadPlainRecord(std::string& sRecord, size_t blanks);
    // A record whole in one segment ("0") at `at`: also a plain record.
    bool PlainRecordInOneSegmentAt(size_t at);
    // Where segments begin within the n octets after the reading place (as
    // the reading's layout weighs them), n where none.
    size_t SegmentsFrom(size_t n, unsigned& kind, size_t after = 0);

    // The reading source: CarryOver, which holds a block read ahead and, in
    // front of it, the last few octets taken; reading goes on from
    // CarryOverPosition. NextChar takes one octet.
    bool NextChar(char& c);
    // Characters in CarryOver not yet taken; taking n of them; reading up to
    // n more from the file behind them (false when the file ends first);
    // making n of them buffered (false when the file ends first).
    size_t Buffered() const;
    void Consume(size_t n);
    bool Fill(size_t n);
    bool Ensure(size_t n);
    // NextChar with the leading octets above 127 passed over while
    // SkipLeadingHighOctets is set.
    bool NextCharAfterHighOctets(char& c);
    // The end of reading: the file closed, no record, False.
    bool EndReading();
    // One more record delivered (raises past the last record index); a
    // record delivered.
    void CountDelivered();
    bool Deliver(std::string& sRecord, std::string&& sText);
    // A plain record delivered from the buffer: the `behind` octets before the
    // reading place and the n after it, which are taken; with bTrueLength its
    // first five octets are rewritten to its length.
    bool DeliverBuffered(std::string& sRecord, size_t behind, size_t n, bool bTrueLength);
    // The first record terminator within the largest stretch; npos where the
    // file ends first or there is none. The buffer reads on a block at a time
    // up to a record and a block; past that, the file is searched ahead
    // without holding it (LookAhead), and the buffer reads on only up to a
    // terminator found.
    size_t FindRecordTerminator();
    // Searches the file from ClearTo, which lies at or past the end of what
    // is buffered, for a record terminator, up to `to` or the end of the file,
    // reading it a block at a time into a block of its own, and sets the
    // reading place back after (raising 75 where that fails). A file that
    // cannot be positioned (a pipe) is not searched: Seekable becomes false.
    void LookAhead(size_t to);
    // The length of a piece read past the largest stretch, whose length
    // field (or the end of the file) gives n octets from the reading place,
    // such that no octet of the run is lost and no record goes into another:
    // where it has no length field (five digits), up to the next place where
    // a record begins; otherwise with the octets after the n that the search
    // for the next length field would pass over (the rest of a record whose
    // length field says too little, blanks), but for blanks, line breaks and
    // NULs alone at the end of the file, which are no record.
    size_t PastLargestPiece(size_t n);
    // The next record of a divided stretch.
    bool DeliverPlanned(std::string& sRecord);
    // The next piece of one that BeforeHeaderInPiece cut at a record's head
    // in a plain reading: up to its next such head, or its end.
    bool DeliverHeadCut(std::string& sRecord);
    // The first record terminator from `from` up to `to`, places counted from
    // the reading place; npos where none.
    size_t FindTerminator(size_t from, size_t to);
    // The file's record object, made on first use.
    Utf8MarcRecordClass& Record();

    std::string MarcFileName_;
    bool FileIsSegmented_ = false;
    bool EndOfFile_ = true;
    bool SkipLeadingHighOctets = false;
    int32_t RecordIndex_ = 0;
    int16_t FileNumber = 0;
    std::unique_ptr<Utf8MarcRecordClass> RecordObject;
    // Characters read beyond the end of the last record: the beginning of the
    // next one, read first by the next call, from CarryOverPosition on.
    // BufferStart is the place in the file of CarryOver's first octet.
    std::string CarryOver;
    size_t CarryOverPosition = 0;
    size_t BufferStart = 0;
    // The last record was handed over in the buffer that held it; the next
    // call takes that room back (ReadNextRecord).
    bool HandedOver = false;
    // What the search for a record terminator found, by places in the file,
    // so that no octet is searched twice (records read by their length
    // fields where no terminator stands within the largest stretch): no
    // record terminator from ClearFrom up to ClearTo, where one stands when
    // TerminatorAtClearTo.
    // ClearTo may lie past what is buffered where the file was searched
    // ahead.
    size_t ClearFrom = 0;
    size_t ClearTo = 0;
    bool TerminatorAtClearTo = false;
    // The file's length, once a reading (into the buffer or ahead) came back
    // short; npos before. The buffer asks nothing of the file past it.
    size_t FileLength = static_cast<size_t>(-1);
    // The block the search ahead reads into, made at its first search and
    // kept for the next (never cleared: each read writes what it holds).
    std::unique_ptr<char[]> Ahead;
    // The file can be positioned, so that it can be searched ahead; false
    // once a seek failed (a pipe).
    bool Seekable = true;
    // The records of a divided stretch still to be delivered, while Planned:
    // the division's ends (places in the stretch, which begins at
    // PlannedOrigin in the file), from NextPlanned on; the blanks before the
    // first that it takes; whether the last gets its true length.
    bool Planned = false;
    size_t PlannedOrigin = 0;
    // A piece cut at a record's head in a plain reading: where the head
    // stands and where the piece ended (places in the file).
    struct {
        size_t From = static_cast<size_t>(-1);
        size_t To = static_cast<size_t>(-1);
    } HeadCuts;
    size_t NextPlanned = 0;
    size_t PlannedBehind = 0;
    bool PlannedTrueLength = true;
    int32_t StretchesDividedByLength_ = 0;
    // The stretches past the largest, and whether the reading is in one
    // (counted at its first record).
    int32_t StretchesPastLargest_ = 0;
    bool PastLargest = false;
    std::unique_ptr<MarcFileDivision> Division;
    // The reading is in the segmented layout: what begins no record is
    // passed over, and a record's first segment is read as such whatever
    // follows it.
    bool ReadingSegmented = false;
    // The file has shown a record that lies whole in segments: a plain
    // reading then also ends a stretch where segments that continue a record
    // begin, so that no piece holds their headers. A file that shows none
    // (a plain one) reads as before.
    bool SeenSegments = false;
    // For each kind of record that lies whole (segmented, plain), by places
    // in the file: none begins from ClearFrom up to ClearTo, where one
    // begins when AtClearTo.
    struct AnchorScan {
        size_t ClearFrom = 0;
        size_t ClearTo = 0;
        bool AtClearTo = false;
    };
    AnchorScan Anchors[2];
    // The first record terminator at or after From, at At (places in the
    // file): a plain record weighed at any place in between ends there at
    // the latest, without the octets being searched again.
    struct TerminatorScan {
        size_t From = 1;
        size_t At = 0;
    };
    TerminatorScan Terminators;
    // The headers (places in the file, in order) of the last chain of
    // segments weighed for ending a record, and for proper segments, and
    // whether it was so.
    struct ChainWeighed {
        std::vector<size_t> Headers;
        bool Yes = false;
    };
    ChainWeighed Chains[2];
    // The last search for segments in a plain stretch (SegmentsFrom), by
    // places in the file: what it looked for (and whether from a record's
    // head), from where up to where, and where it found them (npos:
    // nowhere).
    struct SegmentsSearchDone {
        unsigned Kinds = 0;
        bool AfterHead = false;
        size_t From = 0;
        size_t To = 0;
        size_t Found = static_cast<size_t>(-1);
        unsigned FoundKind = 0;
    };
    SegmentsSearchDone SegmentsSearch;
    // The chain of the last record weighed in segments; the data of the
    // segments of a record read as far as they follow one another.
    marc_file::SegmentChain Chain;
    std::vector<std::pair<size_t, size_t>> GuessSpans;
    // The headers of the segments a pass over continuing segments went
    // through (places from the reading place).
    std::vector<size_t> PassedHeaders;
    // The place in the file up to which the octets taken belong to the frame
    // of the segmented record delivered last (its filler).
    size_t FrameUntil = 0;
    // Where a piece was ended at segments, which are read there as such (a
    // head whose first header was lost, at the segments after it, or whose
    // stretch ends on a last segment); and where that is a last segment
    // that ends the piece's record, where it is passed over to.
    size_t ContinuationCut = static_cast<size_t>(-1);
    size_t ContinuationCutEnd = static_cast<size_t>(-1);
    // A first segment's header passed over before a record's head: where
    // the head stands and where that segment ends (places in the file).
    struct {
        size_t Head = static_cast<size_t>(-1);
        size_t End = 0;
    } FirstSegmentPassed;
    // The last run of digits found (places in the file): digits stand from
    // From up to To, so that a place among them is told without its octets
    // being read again, by any search.
    struct DigitRun {
        size_t From = 1;
        size_t To = 0;
    };
    DigitRun Digits;
    // The places (in the file) of the last two heads of records longer than
    // their length fields can tell that were weighed, the last one last, and
    // the octets weighing such heads after the first has searched or read.
    std::array<size_t, 2> LongPlaces = {static_cast<size_t>(-1), static_cast<size_t>(-1)};
    size_t LongWork = 0;
    int64_t OctetsPassedOver_ = 0;
    int64_t OctetsInSegmentFrames_ = 0;
};
