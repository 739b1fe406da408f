#pragma once
// Utf8MarcFileClass: reads a file of MARC records and hands out one ISO 2709
// record text per call, in file order. Two layouts are recognised when the
// file is opened:
// - plain: records one after another, each starting with its five-digit
//   length; anything that is not a digit before a record is skipped (line
//   breaks, and at the start of the file octets above 127 such as a UTF-8
//   byte-order mark);
// - segmented: each record in segments with a five-character header (type
//   "0" whole record, "1" first, "2" middle, "3" last; four-digit segment
//   length counting the header), non-digits skipped before each segment. A
//   record's middle segments are as long as its first (the file's segment
//   width), or shorter while the record's end is still to come; its last no
//   longer, or longer where the record's end lies in it on its terminator. A
//   last segment ("3", or a whole record's "0") that lies whole completes the
//   record whatever follows it: a few octets after it that begin no segment
//   (a line, a Ctrl-Z, the first octets of a header cut off) are passed
//   over. A segment that does not continue its record so, or a middle one
//   whose end is followed by no header, cuts the record there, and the
//   reading resumes where a record's first segment agrees with the segments
//   after it (looked for from the last segment's data on, never inside a
//   record's data it has taken). A record's first segment is found by its
//   header, its length and a leader's codes, or, where its leader holds no
//   codes at 05-11, by its leader's structure and the segments after it.
// The layout is tested from the first digit of the file, never on a leader's
// shape alone: segmented where a record's first segment begins there whose
// segments agree (type "0" or "1", its segment length and the record's length
// in digits and a leader's codes, then two to four segments whose types,
// lengths and the record's own length agree, or fewer and the end of the
// file; a segment of filler alone ends nothing; after a record, a few octets
// that begin no segment), unless plain records that agree with one another
// (directory, base address and terminator where their leaders say) begin in
// that segment's data; plain where a whole plain record stands there;
// otherwise (a record's head cut short or damaged, as where a segmented file
// lost its first header, a line, a tar header, a damaged first segment, or a
// part of a file that begins inside a record or a segment) the layout of the
// first place after it where a whole plain record begins (after a header
// only where plain records agree from there) or a record's first segment
// agrees. A segmented file is read from there, or from the first digit
// where a record's first segment stands by its shape.
// A record is found by its
// structure whatever its leader/05 (status) holds: its length digits, a
// leader's codes, its base address and the directory terminator where that
// says; but one whose status and type may be the octets of a record before
// it (its length digits not its own, its status, type and level no MARC 21
// leader's) begins no record. The file is read once,
// from its first octet on (the octets of the test are the first ones of the
// buffer), so that a pipe, a FIFO or standard input gives the same records as
// a file. A record cut short
// (by the end of the file, by the next record, or in a segmented file by a
// bad segment) is delivered as far as it goes, for the load to refuse.
// The file is read in blocks through the platform's numbered files; at most
// one stretch up to a record terminator (kLargestStretch octets at the most),
// and the block read ahead, is held at a time. That is also the longest
// stretch divided into whole records: where no record terminator stands
// within 4 MiB (a run of records whose terminators were stripped), records
// are read as their length fields say until the terminator lies within it,
// and StretchesPastLargest tells the caller.
// A reader may open one file after another; separate readers may be used on
// separate threads, one reader never by two threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

private:
    // Reads the first 29 octets into the buffer, and on up to the first digit
    // and the 11 octets from it, and decides the layout; reading goes on
    // after them. Raises when the file is too short or unreadable.
    void ProbeLayout();
    bool ReadSegmentedRecord(std::string& sRecord);
    // The record whose first segment stands at the reading place, its
    // segments joined up to its last one, or as far as they go where a
    // header is bad, a new record's first segment comes first, or the file
    // ends; the reading goes on at the next record's first segment, or
    // where one agrees with the segments after it or a whole plain record
    // stands (ResyncSegments).
    bool AssembleSegmentedRecord(std::string& sRecord);
    // Passes over what is not a digit; false at the end of the file.
    bool SkipToDigit();
    // Passes over `from` characters, then up to the next place where a
    // record's first segment begins and agrees with the segments after it
    // (or the end of the file cuts it short), or a whole plain record
    // stands, or to the end of the file.
    void ResyncSegments(size_t from);

    // The reading source: CarryOver, which holds a block read ahead and, in
    // front of it, the last few octets taken; reading goes on from
    // CarryOverPosition. NextChar takes one octet; TakeChars appends n octets
    // and is false when the file ends first (what there was is appended).
    bool NextChar(char& c);
    bool TakeChars(size_t n, std::string& sOut);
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
    size_t NextPlanned = 0;
    size_t PlannedBehind = 0;
    bool PlannedTrueLength = true;
    int32_t StretchesDividedByLength_ = 0;
    // The stretches past the largest, and whether the reading is in one
    // (counted at its first record).
    int32_t StretchesPastLargest_ = 0;
    bool PastLargest = false;
    std::unique_ptr<MarcFileDivision> Division;
};
