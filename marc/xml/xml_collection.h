#pragma once
// XmlCollectionWriter: many records written as one XML document, a MARCXML
// collection (form 0 of XMLRecordOut) or a MODS collection (forms 1, 3 and 5,
// bibliographic records). Each record's element is the one XMLRecordOut
// writes for it, with every rule of that document (the escaping, the
// superscript zero written as the degree sign); the writer puts the
// collection's start before the first and its end after the last, so that
// the whole is one document, as yaz-marcdump -o marcxml writes a file. Any
// record the object holds goes in: loaded, started with NewRecord and built
// with FldAdd, or changed after either.
//
//     XmlCollectionWriter writer(xml_forms::kMarcxml);
//     std::string sOut;
//     while (file.ReadNextRecord(sRecord)) {
//         record.MarcRecordIn(sRecord);
//         if (record.MarcRecordIn().empty()) {
//             std::cerr << "not loaded: " << record.IsMarcErrorText() << "\n";
//         } else if (!writer.Add(record, sOut)) {   // the collection's start, the first time
//             std::cerr << "not written: " << writer.AddErrorText() << "\n";
//         }
//         ... write sOut, sOut.clear() ...
//     }
//     writer.Finish(sOut);               // the end (a whole empty collection if none)
//     ... write sOut; writer.Records() records are in it ...
#include <cstdint>
#include <string>
#include <string_view>

class Utf8MarcRecordClass;

class XmlCollectionWriter {
public:
    // A form of XMLRecordOut (xml_forms): kMarcxml; kModsOrMads,
    // kModsOrMadsAlso or kModsLocal for MODS. Any other form gives
    // no collection: Add refuses every record and Finish writes nothing.
    explicit XmlCollectionWriter(int32_t sForm);

    // Appends the record's element to sOut, after the collection's start if
    // this is the first. False, with nothing appended and the reason in
    // AddErrorText, when the record has no element in this collection: the
    // object holds no record (none loaded or started, or its last load
    // failed), a MODS collection and a record without a MODS document
    // (holdings, or an authority record, whose document is MADS), or a form
    // without a collection. Raises what XMLRecordOut raises (error 5 under
    // output set "L") and a failed allocation, with nothing appended.
    bool Add(Utf8MarcRecordClass& record, std::string& sOut);
    // Why the last Add refused its record; "" after an Add that wrote it.
    const std::string& AddErrorText() const { return addErrorText_; }
    // Appends the end of the collection (its start too when no record was
    // added); a failed allocation appends nothing. Add starts a new document
    // after it.
    void Finish(std::string& sOut);
    // The records in the collection being written; after Finish, the records
    // in the collection it ended, until the next Add starts another.
    long Records() const { return records_; }

private:
    int32_t form_;
    std::string_view start_;  // the document up to and including the collection's start tag
    std::string_view end_;    // the collection's end tag, with the line break before it
    bool started_ = false;
    long records_ = 0;
    std::string addErrorText_;
};
