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
//   length counting the header), non-digits skipped before each segment;
//   after a bad segment length reading resumes where a record's first
//   segment begins.
// The layout is tested from the first digit of the file. A record cut short
// (by the end of the file, by the next record, or in a segmented file by a
// bad segment) is delivered as far as it goes, for the load to refuse.
// The file is read in blocks through the platform's numbered files; at most
// one record, and the block read ahead, is held at a time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Utf8MarcRecordClass;

// The reader's search of a text's places for the first that passes a test,
// which the next search of the same text, to the same end, takes up where it
// left off when it starts at no earlier place. The records of a run that lost
// their terminators each search the stretch up to the one terminator after
// the run, each from its own start: so each place is tested once. Places are
// counted from the start of the file.
struct MarcFilePlaceSearch {
    size_t End = std::string_view::npos;  // the end of the text searched
    size_t From = 0;                      // the places from From up to Tested
    size_t Tested = 0;                    // are tested, and Found, if any,
    size_t Found = std::string_view::npos;  // is the one of them that passed
    size_t Stop = 0;  // the leader-shape search: the first field terminator or delimiter found
};

class Utf8MarcFileClass {
public:
    Utf8MarcFileClass();
    // Closes the file.
    ~Utf8MarcFileClass();
    Utf8MarcFileClass(const Utf8MarcFileClass&) = delete;
    Utf8MarcFileClass& operator=(const Utf8MarcFileClass&) = delete;

    // Opens a file (the name goes through the Windows-path mapping) and
    // tests its layout. A file that cannot be opened or holds fewer than 29
    // octets leaves no file open and EndOfFile True; nothing is reported.
    // An empty name only closes the file open before. bDebug has no effect.
    void OpenFile(const std::string& sMarcFileName, bool bDebug = false);
    // The open file has the segmented layout.
    bool FileIsSegmented() const;
    // True unless the last ReadNextRecord delivered a record; it does not
    // foretell the end.
    bool EndOfFile() const;
    // The next record text into sRecord; False (the file closed, sRecord
    // empty) when there is none: non-digits at the end are no record. A
    // record whose terminator stands before or after the place its length
    // field names is cut at its terminator and its length field rewritten to
    // the true length; what follows the terminator is read next. Where
    // another record that ends on that terminator begins after the first
    // character (a record without its terminator, or cut short, followed by
    // a sound one), the text before it is delivered as read and that record
    // next: two records are never delivered as one. When no record ends
    // exactly there, one whose own length field is off is found by the shape
    // of its leader. bDebug has no effect.
    bool ReadNextRecord(std::string& sRecord, bool bDebug = false);
    void CloseFile();
    // The file's character set, "M", "O", "V" or "U", from the verdicts of
    // all its records; the file is read from the start and the caller's
    // position restored. "M" without an open file.
    std::string CharacterizeCharacterSet();
    std::string MarcFileName() const;
    // Opens the file.
    void MarcFileName(const std::string& vNewValue);
    // Records delivered since the file was opened.
    int32_t RecordIndex() const;

private:
    // Reads the first 29 octets and decides the layout, then opens the file
    // again at its start. Raises when the file is too short or unreadable.
    void ProbeLayout();
    bool ReadSegmentedRecord(std::string& sRecord);
    // Passes over characters up to the next place where a record's first
    // segment begins, or to the end of the file.
    void SkipToRecordSegment();

    // The reading source: CarryOver, which holds a block read ahead and, in
    // front of it, the last few octets taken; reading goes on from
    // CarryOverPosition. NextChar takes one octet; TakeChars appends n octets
    // and is false when the file ends first (what there was is appended).
    bool NextChar(char& c);
    bool TakeChars(size_t n, std::string& sOut);
    // Puts back characters just taken, in front of what is still to be read.
    void PushBack(std::string_view sText);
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
    // A plain record whose terminator, at d, is where its length field says:
    // delivered whole, or up to where a record of its own begins inside it.
    bool DeliverSound(std::string& sRecord, size_t d);
    // A plain record whose first terminator, at d, is not where its length
    // field says: delivered whole with its true length where the octets up to
    // d are one whole record (counting the `blanks` before the reading place
    // that may stand for the length field's first digits); else up to where
    // another record that ends at d begins (by its length field, else by the
    // shape of its leader), or up to d with its true length; the rest is
    // read next.
    bool DeliverUpTo(std::string& sRecord, size_t d, size_t blanks);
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
    // What the searches of a damaged stretch found, by places in the file,
    // so that the records of a run that lost their terminators do not search
    // the same stretch again: no record terminator from ClearFrom up to
    // ClearTo, where one stands when TerminatorAtClearTo; and the searches
    // for where another record begins.
    size_t ClearFrom = 0;
    size_t ClearTo = 0;
    bool TerminatorAtClearTo = false;
    MarcFilePlaceSearch SpellSearch;
    MarcFilePlaceSearch ShapeSearch;
};
