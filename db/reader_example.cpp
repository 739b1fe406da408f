// Looks up an item by its barcode in the library system's database. The
// reader takes its data source, login and table-name prefix from its settings
// file VGERREAD.INI in the settings folder, and connects on first use.
// Usage: reader_example BARCODE
#include <iostream>

#include "common/raised_error.h"
#include "db/library_reader.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: reader_example BARCODE\n";
        return 2;
    }
    try {
        VgerReaderClass7 reader;
        reader.RetrieveItemRecordByBarcode(argv[1]);
        if (reader.ItemRecordNumber().empty()) {
            std::cout << "no item has the barcode " << argv[1] << "\n";
            return 1;
        }
        std::cout << "item " << reader.ItemRecordNumber() << ", " << reader.ItemPermLocationName() << ", "
                  << reader.ItemStatus() << "\n";
        return 0;
    } catch (const RaisedError& e) {
        // A missing setting is named here ("No TableNamePrefix supplied").
        std::cerr << "not looked up: " << e.Description() << "\n";
        return 1;
    }
}
