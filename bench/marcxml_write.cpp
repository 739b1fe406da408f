// Reads a file of ISO 2709 records with Utf8MarcFileClass, loads each into a
// record object and writes them to standard output as one MARCXML collection
// (or, with --mods, one MODS collection of its bibliographic records)
// through XmlCollectionWriter, as `yaz-marcdump -i marc -o marcxml` converts
// a file. Prints to standard error a line for each record it refused (its
// number in the file, from 1, and the reason), then, on the last line, the
// records read, written and refused, the time of the whole loop and the time
// spent writing the XML alone.
//
// Usage: marcxml_write [--mods] FILE
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/raised_error.h"
#include "marc/record/marc_file.h"
#include "marc/record/marc_record.h"
#include "marc/xml/xml_collection.h"

int main(int argc, char** argv) {
    const bool bMods = argc == 3 && std::strcmp(argv[1], "--mods") == 0;
    if (argc != 2 && !bMods) {
        std::fprintf(stderr, "usage: marcxml_write [--mods] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Utf8MarcFileClass reader;
    reader.OpenFile(path);
    if (reader.EndOfFile()) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    Utf8MarcRecordClass record;
    XmlCollectionWriter writer(bMods ? xml_forms::kModsOrMads : xml_forms::kMarcxml);
    long read = 0, refused = 0;
    Clock::duration writing{};
    std::string sRecord, sOut;
    while (reader.ReadNextRecord(sRecord)) {
        ++read;
        try {
            record.MarcRecordIn(sRecord);
            const auto before = Clock::now();
            const bool bAdded = writer.Add(record, sOut);
            writing += Clock::now() - before;
            if (!bAdded) {
                ++refused;
                std::fprintf(stderr, "record %ld refused: %s\n", read, writer.AddErrorText().c_str());
                continue;
            }
            std::fwrite(sOut.data(), 1, sOut.size(), stdout);
            sOut.clear();
        } catch (const RaisedError& e) {
            ++refused;
            std::fprintf(stderr, "record %ld refused: error %d %s\n", read, static_cast<int>(e.Number()),
                         e.Description().c_str());
        }
    }
    const long written = writer.Records();
    writer.Finish(sOut);
    std::fwrite(sOut.data(), 1, sOut.size(), stdout);
    std::fflush(stdout);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double xml = std::chrono::duration<double>(writing).count();
    std::fprintf(stderr, "records %ld written %ld refused %ld seconds %.6f xml_seconds %.6f\n", read, written,
                 refused, seconds, xml);
    return 0;
}
