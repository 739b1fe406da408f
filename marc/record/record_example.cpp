// Reads the first record of a file of MARC records, changes a field and a
// subfield, and writes the record as MARCXML and as ISO 2709.
// Usage: record_example RECORDS.mrc OUT.xml OUT.mrc
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"

// Writes the text to the file, or says on standard error why it could not.
bool WriteOut(const char* path, const std::string& text) {
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "could not write " << path << ": " << (errno != 0 ? std::strerror(errno) : "write failed") << "\n";
    return false;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: record_example RECORDS.mrc OUT.xml OUT.mrc\n";
        return 2;
    }

    // Read the first record of the file and load it.
    Utf8MarcFileClass file;
    file.OpenFile(argv[1]);
    std::string text;
    if (!file.ReadNextRecord(text)) {
        std::cerr << "no record in " << argv[1] << "\n";
        return 1;
    }
    Utf8MarcRecordClass record;
    record.MarcRecordIn(text);
    if (record.MarcRecordIn().empty()) {
        std::cerr << "not loaded: " << record.IsMarcErrorText() << "\n";
        return 1;
    }

    // A field: the 740 becomes a 246 with indicators "3 ", with the text
    // as the load left it (subfields trimmed of blanks at their ends, UTF-8
    // decomposed: see marc_record.h).
    if (record.FldFindFirst("740", "")) {
        record.FldChange("246", "3 ", record.FldText());
    }

    // A subfield: in the 650 that reads "Operas -- Discography" (a find
    // compares comparison forms, so case and punctuation do not count),
    // the $x becomes a $v with the same text.
    if (record.FldFindFirst("650", "operas discography") && record.SfdFindFirst("x", "")) {
        record.SfdChange("v", record.SfdText());
    }

    // The record as a MARCXML document and as ISO 2709. A record that ISO
    // 2709 cannot hold whole (longer than 99,999 octets ...) is refused,
    // with the reason.
    bool bWritten = WriteOut(argv[2], record.XMLRecordOut(0));
    const std::string iso2709 = record.MarcRecordOut();
    if (iso2709.empty()) {
        std::cerr << "could not write " << argv[3] << ": " << record.MarcRecordOutErrorText() << "\n";
        bWritten = false;
    } else if (!WriteOut(argv[3], iso2709)) {
        bWritten = false;
    }
    return bWritten ? 0 : 1;
}
