// Item records: look-ups by barcode and by number, the details with their
// caches, the price, the dates and the copy onto a caller's item object.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "db/library_reader.h"
#include "db/library_reader_test_support.h"
#include "platform/events.h"

namespace {

using readertest::ExpectRaised;
using readertest::kBase;

class ReaderItemTest : public readertest::ReaderFixture {
protected:
    ReaderItemTest() : reader(LoggedInReader()) {}
    std::unique_ptr<VgerReaderClass7> reader;
};

// Every case goes through both setters. Accepted input is stored with its outer spaces trimmed: "
// 0012345 " becomes "0012345" and keeps its leading zeros. Inner spaces, letters, decimal points,
// signs, empty input, blank input and the escaped-byte input each raise 380 with the property's
// own message.
TEST_F(ReaderItemTest, BarcodeAndNumberValidation) {
    const struct {
        const char* given;
        bool accepted;
        const char* stored;
    } cases[] = {{" 0012345 ", true, "0012345"}, {"12 34", false, ""}, {"12a", false, ""},
                 {"", false, ""},                {"1.5", false, ""},   {"+1", false, ""},
                 {"   ", false, ""},             {"\xC3\xA9", false, ""}};
    for (const auto& c : cases) {
        if (c.accepted) {
            reader->ItemBarcode(c.given);
            EXPECT_EQ(reader->ItemBarcode(), c.stored);
            reader->ItemRecordNumber(c.given);
            EXPECT_EQ(reader->ItemRecordNumber(), c.stored);
        } else {
            ExpectRaised([&] { reader->ItemBarcode(c.given); }, 380, "Invalid value for ItemBarcode property");
            ExpectRaised([&] { reader->ItemRecordNumber(c.given); }, 380, "Invalid value for ItemRecordNumber property");
        }
    }
    // With the digits-only rule off, the barcode is stored exactly as given, outer spaces and
    // apostrophe included, but an empty one still raises 380.
    reader->ItemBarcodeIsNumeric(false);
    reader->ItemBarcode(" AB 1'2 ");
    EXPECT_EQ(reader->ItemBarcode(), " AB 1'2 ");
    ExpectRaised([&] { reader->ItemBarcode(""); }, 380, "Invalid value for ItemBarcode property");
}

// A single barcode look-up fills every detail. The values go into a map keyed by detail name, so
// one comparison reports every mismatch at once.
TEST_F(ReaderItemTest, LookUpByBarcodeReadsEveryDetail) {
    reader->RetrieveItemRecordByBarcode(" 39001 ");
    // The padded barcode is trimmed before the search, and the record number comes from the row
    // that was found.
    EXPECT_EQ(reader->ItemRecordNumber(), "100");
    EXPECT_EQ(reader->ItemBarcode(), "39001");
    EXPECT_TRUE(reader->ItemBarcodeActive());
    const std::map<std::string, std::string> values = {
        {"PermLocationNumber", reader->ItemPermLocationNumber()},
        {"TempLocationNumber", reader->ItemTempLocationNumber()},
        {"CopyNumber", reader->ItemCopyNumber()},
        {"SpineLabel", reader->ItemSpineLabel()},
        {"TypeID", reader->ItemTypeID()},
        {"TempTypeID", reader->ItemTempTypeID()},
        {"Pieces", reader->ItemPieces()},
        {"Price", reader->ItemPrice()},
        {"MediaType", reader->ItemMediaType()},
        {"CreateDate", reader->ItemCreateDate()},
        {"UpdateDate", reader->ItemUpdateDate()},
        {"CreateOperatorID", reader->ItemCreateOperatorID()},
        {"UpdateOperatorID", reader->ItemUpdateOperatorID()},
        {"MagneticMedia", reader->ItemMagneticMedia()},
        {"Sensitize", reader->ItemSensitize()},
        {"HoldRecordNumber", reader->ItemHoldRecordNumber()},
        {"Enum", reader->ItemEnum()},
        {"Chron", reader->ItemChron()},
        {"Year", reader->ItemYear()},
        {"Caption", reader->ItemCaption()},
        {"FreeText", reader->ItemFreeText()},
        {"Status", reader->ItemStatus()},
        {"BibRecordNumber", reader->ItemBibRecordNumber()},
        {"Note", reader->ItemNote()},
        {"TypeName", reader->ItemTypeName()},
        {"PermLocationCode", reader->ItemPermLocationCode()},
        {"PermLocationName", reader->ItemPermLocationName()},
        {"TempLocationDisplay", reader->ItemTempLocationDisplay()},
        {"TempLocationSpine", reader->ItemTempLocationSpine()},
    };
    // Status can hold several descriptions, and they are joined with a line feed, as in "Not
    // Charged\nCharged".
    const std::map<std::string, std::string> expected = {
        {"PermLocationNumber", "1"},
        {"TempLocationNumber", "2"},
        {"CopyNumber", "1"},
        {"SpineLabel", "SPINE"},
        {"TypeID", "3"},
        {"TempTypeID", "4"},
        {"Pieces", "2"},
        {"Price", "12.50"},
        {"MediaType", "5"},
        {"CreateDate", "2003-05-01 10:11:12"},
        {"UpdateDate", "2004-06-02 13:14:15"},
        {"CreateOperatorID", "CREATOR"},
        {"UpdateOperatorID", "EDITOR"},
        {"MagneticMedia", "Y"},
        {"Sensitize", "N"},
        {"HoldRecordNumber", "700"},
        {"Enum", "v.1"},
        {"Chron", "1999"},
        {"Year", "1999"},
        {"Caption", "cap"},
        {"FreeText", "free"},
        {"Status", "Not Charged\nCharged"},
        {"BibRecordNumber", "500"},
        {"Note", "a note"},
        {"TypeName", "book"},
        {"PermLocationCode", "MAIN"},
        {"PermLocationName", "Main"},
        {"TempLocationDisplay", "Reserve Desk"},
        {"TempLocationSpine", "RESV"},
    };
    EXPECT_EQ(values, expected);
    // The look-up must leave the reader's current result set as it found it, which is set 0 here.
    ExpectFrameRestored(*reader, 0);

    // The VB-style dates are parsed from the same stored text: "2003-05-01 10:11:12" gives year
    // 2003 and second 12.
    const rt::DateTime created = reader->ItemCreateDateVB();
    EXPECT_EQ(created.Year(), 2003);
    EXPECT_EQ(created.Second(), 12);
    EXPECT_EQ(reader->ItemDateLastModifiedVB().Year(), 2004);
}

// A value of two lines in any column of the item's rows stays in its own
// detail: the details read after it keep theirs.
TEST_F(ReaderItemTest, AValueOfTwoLinesStaysInItsOwnDetail) {
    // Each pair names an ITEM column and the getter that reads it, so the loop can put a line feed
    // into one column at a time.
    const std::vector<std::pair<const char*, std::function<std::string(VgerReaderClass7&)>>> details = {
        {"PERM_LOCATION", [](VgerReaderClass7& r) { return r.ItemPermLocationNumber(); }},
        {"TEMP_LOCATION", [](VgerReaderClass7& r) { return r.ItemTempLocationNumber(); }},
        {"COPY_NUMBER", [](VgerReaderClass7& r) { return r.ItemCopyNumber(); }},
        {"SPINE_LABEL", [](VgerReaderClass7& r) { return r.ItemSpineLabel(); }},
        {"ITEM_TYPE_ID", [](VgerReaderClass7& r) { return r.ItemTypeID(); }},
        {"TEMP_ITEM_TYPE_ID", [](VgerReaderClass7& r) { return r.ItemTempTypeID(); }},
        {"PIECES", [](VgerReaderClass7& r) { return r.ItemPieces(); }},
        {"MEDIA_TYPE_ID", [](VgerReaderClass7& r) { return r.ItemMediaType(); }},
        {"CREATE_DATE", [](VgerReaderClass7& r) { return r.ItemCreateDate(); }},
        {"MODIFY_DATE", [](VgerReaderClass7& r) { return r.ItemUpdateDate(); }},
        {"CREATE_OPERATOR_ID", [](VgerReaderClass7& r) { return r.ItemCreateOperatorID(); }},
        {"MODIFY_OPERATOR_ID", [](VgerReaderClass7& r) { return r.ItemUpdateOperatorID(); }},
        {"MAGNETIC_MEDIA", [](VgerReaderClass7& r) { return r.ItemMagneticMedia(); }},
        {"SENSITIZE", [](VgerReaderClass7& r) { return r.ItemSensitize(); }},
    };
    std::vector<std::string> stored;
    reader->RetrieveItemRecordByBarcode("39001");
    // These baseline values are used both for the comparison and to restore each column
    // afterwards.
    for (const auto& detail : details) stored.push_back(detail.second(*reader));
    for (size_t changed = 0; changed < details.size(); ++changed) {
        SCOPED_TRACE(details[changed].first);
        // 'x' || CHAR(10) || 'y' stores x, a line feed and y in just the named column of item 100.
        db.Execute(std::string("UPDATE ITEM SET ") + details[changed].first + " = 'x' || CHAR(10) || 'y' WHERE ITEM_ID = 100");
        reader->RetrieveItemRecordByBarcode("39001");
        for (size_t i = 0; i < details.size(); ++i)
            EXPECT_EQ(details[i].second(*reader), i == changed ? "x\ny" : stored[i]) << details[i].first;
        // The column is put back, with NULL where the baseline read was empty, so each pass starts
        // from the original row.
        db.Execute(std::string("UPDATE ITEM SET ") + details[changed].first + " = " +
                   (stored[changed].empty() ? "NULL" : "'" + stored[changed] + "'") + " WHERE ITEM_ID = 100");
    }
    // The note comes from ITEM_NOTE rather than ITEM, so it is checked on its own.
    db.Execute("UPDATE ITEM_NOTE SET ITEM_NOTE = 'a' || CHAR(10) || 'note' WHERE ITEM_ID = 100");
    reader->RetrieveItemRecordByBarcode("39001");
    EXPECT_EQ(reader->ItemNote(), "a\nnote");
}

// Where barcodes need not be digits, one with a NUL is sent as its octets:
// it finds the item stored under it and no other.
TEST_F(ReaderItemTest, ABarcodeWithANulIsSentAsItsOctets) {
    // Item 200 gets a barcode with a NUL inside. The std::string built with an explicit length of
    // 4 keeps that NUL on the reader's side too.
    db.Execute("INSERT INTO ITEM_BARCODE VALUES (200, 'AB' || CHR(0) || '1', 1, NULL)");
    reader->ItemBarcodeIsNumeric(false);
    reader->RetrieveItemRecordByBarcode(std::string("AB\0" "1", 4));
    EXPECT_EQ(reader->ItemRecordNumber(), "200");
    // Barcodes that differ only after the NUL, or that stop before it, must not match. An empty
    // record number means nothing was found.
    reader->RetrieveItemRecordByBarcode(std::string("AB\0" "2", 4));
    EXPECT_EQ(reader->ItemRecordNumber(), "");
    reader->RetrieveItemRecordByBarcode("AB");
    EXPECT_EQ(reader->ItemRecordNumber(), "");
}

// This is a miss right after a hit. The barcode keeps the scanned text, and every other detail
// falls back to its default.
TEST_F(ReaderItemTest, ABarcodeNotFoundLeavesNothingOfTheEarlierItem) {
    reader->RetrieveItemRecordByBarcode("39001");
    reader->RetrieveItemRecordByBarcode("999");
    EXPECT_EQ(reader->ItemBarcode(), "999");
    EXPECT_EQ(reader->ItemRecordNumber(), "");
    EXPECT_EQ(reader->ItemStatus(), "");
    EXPECT_FALSE(reader->ItemBarcodeActive());
    // Not every default is empty: MagneticMedia reads "N" and TypeName reads "None".
    EXPECT_EQ(reader->ItemMagneticMedia(), "N");
    EXPECT_EQ(reader->ItemTypeName(), "None");
    // Six defaults are checked in one assertion: joined together, they must read as just "N".
    EXPECT_EQ(reader->ItemPrice() + reader->ItemTypeID() + reader->ItemPieces() + reader->ItemMediaType() +
                  reader->ItemFreeText() + reader->ItemSensitize(),
              "N");
    // With no item, the VB create date has serial 0.
    EXPECT_EQ(reader->ItemCreateDateVB().Serial, 0.0);
}

// A second scan handled while a look-up yields replaces the current item; the
// first look-up then finishes on that item, so no detail of the two is mixed
// and no status is listed twice.
TEST_F(ReaderItemTest, ASecondScanDuringALookUpLeavesTheDetailsOfOneItem) {
    // Item 200 gets status 2. If the details of the two items were mixed, "Charged" would show up
    // twice.
    db.Execute("INSERT INTO ITEM_STATUS VALUES (200, 2)");
    bool scanned = false;
    // The pump runs at each yield of the look-up. The guard acts once, at the yield where item
    // 100's spine label is loaded but its holding number is still empty.
    platform::ScopedEventPump pump([&] {
        // The yield before the first item's holdings are read.
        if (scanned || reader->ItemSpineLabel() != "SPINE" || !reader->ItemHoldRecordNumber().empty()) return;
        scanned = true;
        // This nested look-up replaces the current item while the outer look-up is only part way
        // through.
        reader->RetrieveItemRecordByBarcode("39002");
    });
    reader->RetrieveItemRecordByBarcode("39001");
    ASSERT_TRUE(scanned);
    EXPECT_EQ(reader->ItemRecordNumber(), "200");
    // Holdings, enum, bib number and note are empty, as item 200 has none, and only its single
    // status is listed.
    EXPECT_EQ(reader->ItemHoldRecordNumber() + "|" + reader->ItemEnum() + "|" + reader->ItemBibRecordNumber() + "|" +
                  reader->ItemNote() + "|" + reader->ItemStatus(),
              "||||Charged");
    ExpectFrameRestored(*reader, 0);
}

// A caller's query run while a look-up yields leaves another set in force; the
// look-up still reads its rows on set 0 and the caller's row stays as fetched.
TEST_F(ReaderItemTest, ACallersQueryDuringALookUpKeepsItsRow) {
    // ExecuteSQL fills this variable with the number of the result set it opened.
    int16_t set = 0;
    bool queried = false;
    platform::ScopedEventPump pump([&] {
        if (queried || reader->ItemSpineLabel() != "SPINE" || !reader->ItemHoldRecordNumber().empty()) return;
        queried = true;
        // The caller's query opens its own set in the middle of the look-up and fetches one row.
        reader->ExecuteSQL("SELECT 'x', 'y'", set);
        reader->GetNextRow(set);
    });
    reader->RetrieveItemRecordByBarcode("39001");
    ASSERT_TRUE(queried);
    // The outer look-up still reads item 100's holdings, note and statuses in full.
    EXPECT_EQ(reader->ItemHoldRecordNumber() + "|" + reader->ItemNote() + "|" + reader->ItemStatus(),
              "700|a note|Not Charged\nCharged");
    // After the look-up ends, the caller's fetched row still reads x and y in columns 1 and 2.
    EXPECT_EQ(reader->CurrentRow(set, 1) + reader->CurrentRow(set, 2), "xy");
}

// Item 200 comes right after item 100 here, so any detail left over from the first item would
// show.
TEST_F(ReaderItemTest, AnInactiveBarcodeAndAnItemWithFewDetails) {
    reader->RetrieveItemRecordByBarcode("39001");
    reader->RetrieveItemRecordByBarcode("39002");
    EXPECT_EQ(reader->ItemRecordNumber(), "200");
    EXPECT_FALSE(reader->ItemBarcodeActive());
    // The stored price is formatted with the base currency's two decimals, giving 0.05.
    EXPECT_EQ(reader->ItemPrice(), "0.05");
    EXPECT_EQ(reader->ItemHoldRecordNumber(), "");
    EXPECT_EQ(reader->ItemBibRecordNumber(), "");
    EXPECT_EQ(reader->ItemStatus(), "");
    EXPECT_EQ(reader->ItemUpdateDate(), "");
    // The update-date text is empty, yet the VB last-modified date has year 2005. So that date is
    // not taken only from the update-date text.
    EXPECT_EQ(reader->ItemDateLastModifiedVB().Year(), 2005);
}

// Each case rewrites the currency settings and the price of item 100, then formats through a newly
// made reader.
TEST_F(ReaderItemTest, PriceFollowsTheBaseCurrency) {
    const struct {
        int decimals;
        const char* delimiter;
        const char* stored;
        const char* shown;
    } cases[] = {
        {2, ",", "1250", "12,50"}, {2, ",", "5", "0,05"},  {2, ".", "50", ".50"}, {0, ".", "1250", "1250"},
        {3, ".", "5", "0.005"},    {5, ".", "7", "0.00007"}, {2, ".", "", ""}, {9, ".", "7", "0.000000007"},
        {9, ",", "31234567890", "31,234567890"}, {-2, ",", "1250", "1250"},
    };
    // Worked cases: 1250 with 2 decimals and ',' gives 12,50, and 5 is padded to 0,05. 50 gives
    // .50 with no leading zero. Zero or negative decimals leave the digits as stored. A NULL price
    // gives empty text. 31234567890 with 9 decimals gives 31,234567890.
    for (const auto& c : cases) {
        db.Execute("UPDATE BASE_CURRENCY SET BASE_DECIMALS = " + std::to_string(c.decimals) +
                   ", DECIMAL_DELIMITER = '" + c.delimiter + "'");
        // An empty case value is written as a NULL price.
        db.Execute(std::string("UPDATE ITEM SET PRICE = ") + (*c.stored ? c.stored : "NULL") + " WHERE ITEM_ID = 100");
        auto fresh = LoggedInReader();
        fresh->RetrieveItemRecordByBarcode("39001");
        EXPECT_EQ(fresh->ItemPrice(), c.shown) << c.decimals << " " << c.stored;
    }
}

// More than nine decimals fails the price step as an unreadable currency
// table does: the look-up raises, and the currency still reads as stored.
TEST_F(ReaderItemTest, MoreThanNineDecimalsFailTheLookUp) {
    // Item 200 is given no price, so its look-up has nothing to format.
    db.Execute("UPDATE ITEM SET PRICE = NULL WHERE ITEM_ID = 200");
    // 10 is the first value past nine. The other two are far larger, up to the int32_t maximum.
    for (int32_t decimals : {10, 30000000, 2147483647}) {
        SCOPED_TRACE(decimals);
        db.Execute("UPDATE BASE_CURRENCY SET BASE_DECIMALS = " + std::to_string(decimals));
        auto fresh = LoggedInReader();
        // The price step raises error 6, "Overflow", with source VgerRead, and the look-up stops.
        ExpectRaised([&] { fresh->RetrieveItemRecordByBarcode("39001"); }, 6, "Overflow", "VgerRead");
        ExpectFrameRestored(*fresh, 0);
        // The decimals setting itself still reads back as it was stored.
        EXPECT_EQ(fresh->BaseCurrencyDecimals(), decimals);
        // An item without a price has nothing to format.
        fresh->RetrieveItemRecordByBarcode("39002");
        EXPECT_EQ(fresh->ItemRecordNumber(), "200");
    }
}

TEST_F(ReaderItemTest, KnownStatusDescriptionsComeFirst) {
    // Item 100's status 1 becomes 3, and item 200 gains status 2.
    db.Execute("UPDATE ITEM_STATUS SET ITEM_STATUS = 3 WHERE ITEM_ID = 100 AND ITEM_STATUS = 1;"
               "INSERT INTO ITEM_STATUS VALUES (200, 2)");
    reader->RetrieveItemRecordByBarcode("39002");  // caches "Charged"
    reader->RetrieveItemRecordByBarcode("39001");  // rows 3, 2
    // The description already cached, "Charged", comes before "Renewed" even though the rows
    // arrive as 3 and then 2.
    EXPECT_EQ(reader->ItemStatus(), "Charged\nRenewed");
    // Both known now: row order.
    reader->RetrieveItemRecord("");
    // With both descriptions cached, the order follows the rows.
    EXPECT_EQ(reader->ItemStatus(), "Renewed\nCharged");
}

TEST_F(ReaderItemTest, ItemTypeNameIsCachedWithoutDisturbingTheCallersSet) {
    int16_t set = 0;
    // The caller opens its own set and fetches its first row before the look-up.
    reader->ExecuteSQL("SELECT LOCATION_CODE FROM main.LOCATION ORDER BY LOCATION_ID", set);
    ASSERT_TRUE(reader->GetNextRow(set));
    reader->RetrieveItemRecordByBarcode("39002");
    // Item 200's type 99 has no ITEM_TYPE row, so the name reads as "not defined".
    EXPECT_EQ(reader->ItemTypeName(), "Item type 99 not defined");
    db.Execute("INSERT INTO ITEM_TYPE VALUES (99, 'new')");
    // After the row is inserted, the name still reads from the cache and is not queried again.
    EXPECT_EQ(reader->ItemTypeName(), "Item type 99 not defined");
    ExpectFrameRestored(*reader, set);
    // The caller's set still holds the row it fetched.
    EXPECT_EQ(reader->CurrentRow(1, -1), "MAIN");
}

TEST_F(ReaderItemTest, LookUpByNumber) {
    reader->RetrieveItemRecord("200");
    EXPECT_EQ(reader->ItemBarcode(), "39002");
    EXPECT_FALSE(reader->ItemBarcodeActive());
    reader->RetrieveItemRecord("100");
    EXPECT_EQ(reader->ItemBarcode(), "39001");
    EXPECT_TRUE(reader->ItemBarcodeActive());
    EXPECT_EQ(reader->ItemNote(), "a note");
    // An unknown number is still stored as the record number, while the barcode and the other
    // details stay empty.
    reader->RetrieveItemRecord("12345");
    EXPECT_EQ(reader->ItemRecordNumber(), "12345");
    EXPECT_EQ(reader->ItemBarcode(), "");
    EXPECT_EQ(reader->ItemSpineLabel(), "");
}

TEST_F(ReaderItemTest, ErrorsOfTheLookUpsLeaveNoFrameBehind) {
    int16_t set = 0;
    // The caller opens and selects a set. Each failing call below must leave that set in force.
    reader->ExecuteSQL("SELECT 1", set);
    reader->ResultSet(set);
    // An empty number with no current item raises kBase + 1001, while a malformed number raises
    // 380 as its setter does.
    ExpectRaised([&] { reader->RetrieveItemRecord(""); }, kBase + 1001, "No ItemRecordNumber supplied");
    ExpectFrameRestored(*reader, set);
    ExpectRaised([&] { reader->RetrieveItemRecord("1x"); }, 380, "Invalid value for ItemRecordNumber property");
    ExpectFrameRestored(*reader, set);
    ExpectRaised([&] { reader->RetrieveItemRecordByBarcode(""); }, kBase + 1002, "No ItemBarcode supplied");
    ExpectRaised([&] { reader->RetrieveItemRecordByBarcode("39 001"); }, 380, "Invalid value for ItemBarcode property");
    // Without an argument or a current item, the bib look-up raises the same error as
    // RetrieveItemRecord.
    ExpectRaised([&] { reader->RetrieveBibNumberForItem(""); }, kBase + 1001, "No ItemRecordNumber supplied");
    ExpectFrameRestored(*reader, set);

    // The item's own table is gone: the look-up reports it, never a success.
    db.Execute("ALTER TABLE ITEM RENAME TO ITEM_AWAY");
    // With ITEM renamed away the look-up raises, and the table is put back before the next step.
    EXPECT_THROW(reader->RetrieveItemRecordByBarcode("39001"), RaisedError);
    ExpectFrameRestored(*reader, set);
    db.Execute("ALTER TABLE ITEM_AWAY RENAME TO ITEM");

    // A later table missing: that step is skipped, the look-up succeeds.
    db.Execute("DROP TABLE MFHD_ITEM");
    reader->RetrieveItemRecordByBarcode("39001");
    EXPECT_EQ(reader->ItemHoldRecordNumber(), "");
    EXPECT_EQ(reader->ItemNote(), "a note");
    ExpectFrameRestored(*reader, set);
}

TEST_F(ReaderItemTest, ABarcodeWithApostrophesIsQuoted) {
    // In SQL the apostrophe is doubled, so item 200 gets the barcode AB'1.
    db.Execute("INSERT INTO ITEM_BARCODE VALUES (200, 'AB''1', 1, NULL)");
    reader->ItemBarcodeIsNumeric(false);
    reader->RetrieveItemRecordByBarcode("AB'1");
    EXPECT_EQ(reader->ItemRecordNumber(), "200");
    // Text shaped to widen the query's condition finds nothing, so the barcode is compared as a
    // single literal.
    reader->RetrieveItemRecordByBarcode("x' OR '1'='1");
    EXPECT_EQ(reader->ItemRecordNumber(), "");
}

TEST_F(ReaderItemTest, BibNumberForAnItem) {
    reader->RetrieveItemRecordByBarcode("39001");
    // An empty argument uses the current item, and either linked bib number is accepted.
    const std::string bib = reader->RetrieveBibNumberForItem("");
    EXPECT_TRUE(bib == "500" || bib == "501") << bib;
    // Passing a number stores it as the current record number. Item 200 has no bib, so the result
    // is empty.
    EXPECT_EQ(reader->RetrieveBibNumberForItem("200"), "");
    EXPECT_EQ(reader->ItemRecordNumber(), "200");
    EXPECT_EQ(reader->ItemSpineLabel(), "");  // set, not reloaded
    ExpectFrameRestored(*reader, 0);
}

// An item object that has some properties and records what it was given.
class RecordingItem : public ItemPropertySetter {
public:
    // Missing lists the property names that SetProperty refuses.
    explicit RecordingItem(std::set<std::string> missing) : Missing(std::move(missing)) {}
    // A missing name throws 438 as a real item object would. Any other name is recorded in call
    // order along with its value.
    void SetProperty(const std::string& sName, const ItemPropertyValue& vValue) override {
        if (Missing.count(sName)) throw RaisedError(438, "cItem", "Object doesn't support this property or method");
        Set.push_back(sName);
        Values[sName] = vValue;
    }
    std::set<std::string> Missing;
    std::vector<std::string> Set;
    std::map<std::string, ItemPropertyValue> Values;
};

TEST_F(ReaderItemTest, CopyItemObjectSetsThePropertiesInOrder) {
    // The flag is passed on to the item object as AddItemToTop.
    reader->ItemSequenceNewItemsAtTop(true);
    reader->RetrieveItemRecordByBarcode("39001");

    // This object lacks only MagneticMedia and Sensitize, yet the copy succeeds with 17 properties
    // set, so those two refusals are tolerated.
    RecordingItem complete({"MagneticMedia", "Sensitize"});
    reader->CopyItemObject(complete);
    EXPECT_EQ(complete.Set.size(), 17u);
    // Numbers are passed as doubles, while the price keeps its formatted text.
    EXPECT_EQ(std::get<double>(complete.Values["itemID"]), 100.0);
    EXPECT_EQ(std::get<double>(complete.Values["HoldingID"]), 700.0);
    EXPECT_EQ(std::get<std::string>(complete.Values["Price"]), "12.50");
    EXPECT_EQ(std::get<std::string>(complete.Values["year"]), "1999");
    EXPECT_TRUE(std::get<bool>(complete.Values["AddItemToTop"]));

    // Lacking Caption, the copy raises kBase + 1056 naming it and stops. The 13 properties set
    // before it end with year.
    RecordingItem lacking({"Caption"});
    ExpectRaised([&] { reader->CopyItemObject(lacking); }, kBase + 1056,
                 "cItem object does not have the expected property: Caption");
    EXPECT_EQ(lacking.Set.size(), 13u);
    EXPECT_EQ(lacking.Set.back(), "year");

    // When HoldingID is refused, the error names MfhdID.
    RecordingItem noHoldings({"HoldingID"});
    ExpectRaised([&] { reader->CopyItemObject(noHoldings); }, kBase + 1056,
                 "cItem object does not have the expected property: MfhdID");
}

// The exit check's calls, in its order, on a reader made as it makes one.
TEST_F(ReaderItemTest, TheExitChecksRoad) {
    // One reader is disconnected first. The second is set up only through its properties, not
    // through LoggedInReader.
    VgerReaderClass7 first;
    first.Disconnect();
    VgerReaderClass7 second;
    second.DSN(db.Dsn());
    second.TableNamePrefix("main");
    second.uID("reader");
    second.PWD("secret");
    const struct {
        const char* scanned;
        const char* patronGroup;
    } scans[] = {{"39001", "7"}, {"39002", ""}};
    // A single set variable is reused for both queries.
    int16_t resultSet = 0;
    for (const auto& scan : scans) {
        second.RetrieveItemRecordByBarcode(scan.scanned);
        ASSERT_NE(second.ItemRecordNumber(), "");
        // The prefix getter is put straight in front of the table name.
        second.ExecuteSQL("SELECT PATRON_GROUP_ID FROM " + second.TableNamePrefix() +
                              "CIRC_TRANSACTIONS WHERE ITEM_ID = " + second.ItemRecordNumber(),
                          resultSet);
        second.GetNextRow(resultSet);
        // Item 200 has no circulation row, so its column reads empty.
        EXPECT_EQ(second.CurrentRow(1, -1), scan.patronGroup) << scan.scanned;
    }
    // After both scans the number is 1: the second query, given the set the first one opened, runs
    // in that same set.
    EXPECT_EQ(resultSet, 1);
}

}  // namespace
