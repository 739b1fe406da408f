// The reader's query surface: a caller's SQL, rows and values, column labels,
// the SQL-text rewriting and the two dumps.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "db/library_reader.h"
#include "db/library_reader_test_support.h"
#include "db/odbc_fake.h"
#include "platform/events.h"

namespace {

using readertest::ExpectRaised;
using readertest::kBase;
using testsupport::ReadFile;

class ReaderQueryTest : public readertest::ReaderFixture {
protected:
    ReaderQueryTest() : reader(LoggedInReader()) {}

    // Every row of a set, columns joined by "|".
    std::vector<std::string> Rows(int16_t set, int16_t columns) { return readertest::JoinedRows(*reader, set, columns); }

    std::unique_ptr<VgerReaderClass7> reader;
};

TEST_F(ReaderQueryTest, ExecuteSqlMakesNewSetsAndReusesNamedOnes) {
    int16_t first = 0;
    reader->ExecuteSQL("SELECT LOCATION_CODE FROM main.LOCATION ORDER BY LOCATION_ID", first);
    EXPECT_EQ(first, 1);
    int16_t second = 0;
    reader->ExecuteSQL("SELECT ITEM_ID, ITEM_BARCODE FROM main.ITEM_BARCODE ORDER BY ITEM_ID", second);
    EXPECT_EQ(second, 2);
    // Right after ExecuteSQL with 0 the remembered set is still 0.
    EXPECT_EQ(reader->SQLString(), "");

    EXPECT_EQ(Rows(first, 1), (std::vector<std::string>{"MAIN", "RES", "ARCH"}));
    EXPECT_EQ(reader->SQLString(), "SELECT ITEM_ID, ITEM_BARCODE FROM main.ITEM_BARCODE ORDER BY ITEM_ID");
    EXPECT_EQ(Rows(second, 2), (std::vector<std::string>{"100|39001", "200|39002"}));
    EXPECT_FALSE(reader->GetNextRow(second));

    int16_t again = first;
    reader->ExecuteSQL("SELECT LOCATION_NAME FROM main.LOCATION WHERE LOCATION_ID = 3", again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(reader->Session().SetCount(), 2);
    EXPECT_EQ(Rows(first, 1), (std::vector<std::string>{"Archives"}));

    // An empty text runs the SQL the session holds.
    int16_t current = -1;
    reader->ExecuteSQL("", current);
    EXPECT_EQ(Rows(first, 1), (std::vector<std::string>{"Archives"}));
}

TEST_F(ReaderQueryTest, ARowWhoseFirstColumnIsEmptyEndsTheRows) {
    int16_t set = 0;
    reader->ExecuteSQL("SELECT NULL, 'x'", set);
    EXPECT_FALSE(reader->GetNextRow(set));
    EXPECT_EQ(reader->CurrentRow(set, 2), "x");
}

TEST_F(ReaderQueryTest, TheExitChecksCirculationQuery) {
    reader->RetrieveItemRecordByBarcode("39001");
    int16_t set = 0;
    reader->ExecuteSQL("SELECT PATRON_GROUP_ID FROM " + reader->TableNamePrefix() +
                           "CIRC_TRANSACTIONS WHERE ITEM_ID = " + reader->ItemRecordNumber(),
                       set);
    EXPECT_TRUE(reader->GetNextRow(set));
    EXPECT_EQ(reader->CurrentRow(1, -1), "7");
}

TEST_F(ReaderQueryTest, CurrentRowDecodesTheHexColumnOfTheSearchType) {
    int16_t set = 0;
    reader->ExecuteSQL("SELECT '4142', '4344', '4546', '4748'", set);
    const struct {
        int16_t searchType;
        const char* row;
    } cases[] = {
        {SearchTypeSql, "4142|4344|4546|4748"},   {SearchTypeBibHeading, "4142|434|4546|GH"},
        {SearchTypeStandardNumber, "4142|4344|EF|4748"}, {SearchTypeHeadingId, "4142|CD|4546|4748"},
        {SearchTypeSubdivision, "4142|4344|4546|4748"}, {SearchTypeSubdivisionId, "4142|CD|4546|4748"},
        {SearchTypeCallNumber, "4142|4344|EF|4748"},
    };
    for (const auto& c : cases) {
        reader->ExecuteSQL("", set);
        reader->Session().ResultSetSearchType(c.searchType);
        ASSERT_TRUE(reader->GetNextRow(set));
        std::string row;
        for (int16_t col = 1; col <= 4; ++col) row += (col > 1 ? "|" : "") + reader->CurrentRow(col, -1);
        EXPECT_EQ(row, c.row) << c.searchType;
    }
}

TEST_F(ReaderQueryTest, CurrentRowRejectsSetsAndColumnsOutsideTheRange) {
    int16_t set = 0;
    reader->ExecuteSQL("SELECT 1, 2", set);
    ExpectRaised([&] { reader->CurrentRow(0, -1); }, kBase + 1050, "Invalid value (0) for column number in CurrentRow",
                 "VgerReadDLL");
    ExpectRaised([&] { reader->CurrentRow(3, -1); }, kBase + 1050, "Invalid value (3) for column number in CurrentRow",
                 "VgerReadDLL");
    ExpectRaised([&] { reader->CurrentRow(5, 1); }, 380, "Invalid value for ResultSet property (5)", "VgerReadDLL");
}

TEST_F(ReaderQueryTest, ColumnLabelsAndCounts) {
    int16_t set = 0;
    reader->ExecuteSQL("SELECT LOCATION_CODE, LOCATION_NAME AS NM, 3 AS N3 FROM main.LOCATION", set);
    EXPECT_EQ(reader->ColumnCount(set), 3);
    EXPECT_EQ(reader->ColumnHeaders(set), "LOCATION_CODE\nNM\nN3");
    EXPECT_EQ(reader->ColumnHeader(set, 2), "NM");
    EXPECT_EQ(reader->ColumnHeader(set, 3), "N3");
    ExpectRaised([&] { reader->ColumnHeader(0, 1); }, 380, "Invalid value for ResultSet property: 0");
    ExpectRaised([&] { reader->ColumnHeader(set, 0); }, 380, "Invalid value for column property (maximum of 3)");
    ExpectRaised([&] { reader->ColumnHeader(set, 4); }, 380, "Invalid value for column property (maximum of 3)");
    EXPECT_EQ(reader->RowsPerFetch(), 0);

    // A label of two lines: ColumnHeaders joins the labels as ever, ColumnHeader gives each whole.
    reader->ExecuteSQL("SELECT 1 AS \"two\nlines\", 2 AS N2", set);
    EXPECT_EQ(reader->ColumnHeaders(set), "two\nlines\nN2");
    EXPECT_EQ(reader->ColumnHeader(set, 1), "two\nlines");
    EXPECT_EQ(reader->ColumnHeader(set, 2), "N2");
}

TEST_F(ReaderQueryTest, BlockFetchThroughRowsPerFetch) {
    reader->RowsPerFetch(2);
    int16_t set = 0;
    reader->ExecuteSQL("SELECT LOCATION_ID, LOCATION_CODE FROM main.LOCATION ORDER BY LOCATION_ID", set);
    EXPECT_EQ(reader->RowsPerFetch(), 2);
    EXPECT_EQ(Rows(set, 2), (std::vector<std::string>{"1|MAIN", "2|RES", "3|ARCH"}));
}

// A note of two lines is one value in any column of a caller's query, one
// row at a time and in block fetch: the columns after it keep their places.
TEST_F(ReaderQueryTest, AValueOfTwoLinesIsOneColumn) {
    const std::string note = "first line\nsecond line";
    db.Execute("INSERT INTO main.ITEM_NOTE VALUES (900, 'first line' || CHAR(10) || 'second line')");
    const struct {
        std::string columns;
        std::vector<std::string> expected;
    } cases[] = {
        {"1, 2, 3, 4, 5, 6, 7, 8, ITEM_NOTE, 'ten', 'eleven'",
         {"1", "2", "3", "4", "5", "6", "7", "8", note, "ten", "eleven"}},
        {"ITEM_ID, ITEM_NOTE", {"900", note}},
        {"ITEM_ID, ITEM_NOTE, 3, 4, 5, 6, 7, 8, 9", {"900", note, "3", "4", "5", "6", "7", "8", "9"}},
        {"ITEM_NOTE, ITEM_NOTE, ITEM_NOTE, ITEM_ID, 5, 6, 7, 8, 9, 10, ITEM_NOTE, 12",
         {note, note, note, "900", "5", "6", "7", "8", "9", "10", note, "12"}},
    };
    for (const auto& c : cases) {
        for (int32_t rowsPerFetch : {0, 25}) {
            SCOPED_TRACE(c.columns + ", " + std::to_string(rowsPerFetch) + " rows a fetch");
            reader->RowsPerFetch(rowsPerFetch);
            int16_t set = 0;
            reader->ExecuteSQL("SELECT " + c.columns + " FROM main.ITEM_NOTE WHERE ITEM_ID = 900", set);
            ASSERT_TRUE(reader->GetNextRow(set));
            ASSERT_EQ(reader->ColumnCount(set), static_cast<int16_t>(c.expected.size()));
            for (size_t column = 1; column <= c.expected.size(); ++column)
                EXPECT_EQ(reader->CurrentRow(set, static_cast<int16_t>(column)), c.expected[column - 1])
                    << "column " << column;
            EXPECT_FALSE(reader->GetNextRow(set));
        }
    }
}

TEST_F(ReaderQueryTest, SqlTextRewriting) {
    int16_t set = 0;
    reader->ExecuteSQL("SELECT 1", set);
    reader->ResultSet(set);
    const struct {
        std::string given;
        std::string rewritten;
    } cases[] = {
        {"", ""},
        {"SELECT X FROM T", "SELECT X FROM T"},
        {"SELECT X FROM T WHERE A = 'O''B'", "SELECT X FROM T WHERE A = 'O''B'"},
        {"WHERE A = 'x\xC3\xA9'", "WHERE A = 'x' || HEXTORAW('C3A9') || ''"},
        {"WHERE A = 'x\xC3\xA9y'", "WHERE A = 'x' || HEXTORAW('C3A9') || 'y'"},
        {"WHERE A = '\xC3\xA9\xC3\xA9'", "WHERE A = '' || HEXTORAW('C3A9C3A9') || ''"},
        {"WHERE A = '\xE2\x82\xAC'", "WHERE A = '' || HEXTORAW('E282AC') || ''"},
        // A last character that is not ASCII keeps the leading apostrophe.
        {"A\xC3\xA9", "'A' || HEXTORAW('C3A9')"},
        {"\xC3\xA9", "HEXTORAW('C3A9')"},
        // The caller's own "&apos;" stays as written.
        {"WHERE A = '&apos;'", "WHERE A = '&apos;'"},
        // Octets that form no character go into HEXTORAW as well.
        {"A\xC3", "'A' || HEXTORAW('C3')"},
    };
    for (const auto& c : cases) {
        reader->SQLString(c.given);
        EXPECT_EQ(reader->SQLString(), c.rewritten) << c.given;
    }
}

TEST_F(ReaderQueryTest, NonAsciiLiteralsReachTheDatabaseAsTheirOctets) {
    db.Execute("UPDATE LOCATION SET LOCATION_NAME = 'Caf' || CAST(X'C3A9' AS TEXT) WHERE LOCATION_ID = 1");
    int16_t set = 0;
    reader->ExecuteSQL("SELECT LOCATION_CODE FROM main.LOCATION WHERE LOCATION_NAME = 'Caf\xC3\xA9'", set);
    EXPECT_EQ(Rows(set, 1), (std::vector<std::string>{"MAIN"}));
}

TEST_F(ReaderQueryTest, DumpTableWritesTabSeparatedRows) {
    const std::string file = settings.File("dump.txt");
    const std::string header = "LOCATION_ID\tLOCATION_CODE\tLOCATION_DISPLAY_NAME\tLOCATION_NAME\t"
                               "LOCATION_SPINE_LABEL\tSUPPRESS_IN_OPAC\r\n";
    const std::string all = header +
                            "1\tMAIN\tMain Library\tMain\tMAIN\tN\r\n"
                            "2\tRES\tReserve Desk\tReserve\tRESV\ty\r\n"
                            "3\tARCH\tArchives\tArchives\tARCH\tY\r\n";
    int16_t set = 0;
    reader->ExecuteSQL("SELECT 1", set);
    reader->ResultSet(set);
    const struct {
        const char* table;
        int32_t limit;
        std::string expected;
    } cases[] = {
        {"main.LOCATION", 0, all},
        {"main.LOCATION", 2, all.substr(0, all.rfind("3\t"))},
        {"main.LOCATION WHERE LOCATION_ID > 5", 0, header},
    };
    for (const auto& c : cases) {
        reader->DumpTable(c.table, file, c.limit);
        EXPECT_EQ(ReadFile(file), c.expected) << c.table << " " << c.limit;
        EXPECT_EQ(reader->ResultSet(), set);
    }
    ExpectRaised([&] { reader->DumpTable("", file, 0); }, kBase + 1051, "No table name supplied");
    ExpectRaised([&] { reader->DumpTable("main.LOCATION", "", 0); }, kBase + 1052, "No output file name supplied");
    EXPECT_THROW(reader->DumpTable("main.NO_SUCH_TABLE", file, 0), RaisedError);
    EXPECT_EQ(reader->ResultSet(), set);

    // The set that ExecuteSQL has just made is the one in force after a dump,
    // though nothing has read its number back yet.
    int16_t made = 0;
    reader->ExecuteSQL("SELECT LOCATION_CODE FROM main.LOCATION ORDER BY LOCATION_ID", made);
    reader->DumpTable("main.LOCATION", file, 1);
    EXPECT_EQ(reader->Session().ResultSet(), made);
    EXPECT_TRUE(reader->GetNextRow(-1));
    EXPECT_EQ(reader->CurrentRow(1, -1), "MAIN");
}

// A row whose first value is NULL or empty is a row like any other, and a
// value with a tab, carriage return, line feed or backslash is written
// escaped: every row of the table, each on a line of its own with all its
// columns.
TEST_F(ReaderQueryTest, DumpTableWritesEveryRowOnALineOfItsOwn) {
    db.Execute("INSERT INTO BASE_CURRENCY VALUES (NULL, 'EUR', 'Euro\nzone', 2, ',')");
    db.Execute("INSERT INTO BASE_CURRENCY VALUES ('', 'X\tY', 'back\\slash', 0, NULL)");
    db.Execute("INSERT INTO BASE_CURRENCY VALUES (NULL, NULL, NULL, NULL, NULL)");
    db.Execute("INSERT INTO BASE_CURRENCY VALUES ('Last\r\nline', 'ZZZ', 'tab\tend\\t', 1, '.')");
    const std::string file = settings.File("dump.txt");
    const std::string header =
        "BASE_COUNTRY_NAME\tBASE_CURRENCY_CODE\tBASE_CURRENCY_NAME\tBASE_DECIMALS\tDECIMAL_DELIMITER\r\n";
    const std::string firstFour = header +
                                  "United States\tUSD\tUS Dollar\t2\t.\r\n"
                                  "\tEUR\tEuro\\nzone\t2\t,\r\n"
                                  "\tX\\tY\tback\\\\slash\t0\t\r\n"
                                  "\t\t\t\t\r\n";
    reader->DumpTable("main.BASE_CURRENCY", file, 0);
    EXPECT_EQ(ReadFile(file), firstFour + "Last\\r\\nline\tZZZ\ttab\\tend\\\\t\t1\t.\r\n");
    // The limit counts the rows with an empty first value as well.
    reader->DumpTable("main.BASE_CURRENCY", file, 4);
    EXPECT_EQ(ReadFile(file), firstFour);
}

// The names in a folder, sorted: what a dump left there.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The driver's message for the statement a test made fail (`failed`, told
// once): a lost link's, as a driver gives it.
void ScriptLinkFailureMessage(ScriptedOdbc& odbc, SQLHSTMT& failed) {
    odbc.Error = [&failed](SQLHENV, SQLHDBC, SQLHSTMT statement, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text,
                           SQLSMALLINT length, SQLSMALLINT* returned) -> SQLRETURN {
        if (statement == nullptr || statement != failed) return SQL_NO_DATA;
        failed = nullptr;
        std::memcpy(state, "08S01", 6);
        *native = 0;
        SQLLEN full = 0;
        ScriptedOdbc::PutText("[Driver]Communication link failure", text, length, &full);
        *returned = static_cast<SQLSMALLINT>(full);
        return SQL_SUCCESS;
    };
}

// The action raises with the lost link's text; where a fetch failed, as
// ObjectErrorBase + 1053 "Could not read every row of " + what + ": " and the text.
void ExpectRaisedForTheLostLink(const std::function<void()>& action, bool bFetchFailed, const std::string& what) {
    try {
        action();
        ADD_FAILURE() << "not raised";
    } catch (const RaisedError& e) {
        EXPECT_NE(e.Description().find("Communication link failure"), std::string::npos) << e.Description();
        if (bFetchFailed) {
            EXPECT_EQ(e.Number(), kBase + 1053);
            EXPECT_EQ(e.Source(), "VgerRead");
            EXPECT_EQ(e.Description().rfind("Could not read every row of " + what + ": ", 0), 0u);
        }
    }
}

// A dump says whether it read the whole table: every value whole, however
// long; and a fetch or a column read that fails (a lost link, a server error)
// at the first read, mid-row, on a long value's second part raises with the
// driver's text, leaves no new file and an earlier file of that name as it
// was, the caller's set in force again.
TEST_F(ReaderQueryTest, ADumpIsWholeOrRaisedWithTheEarlierFileLeftAsItWas) {
    const std::string folder = settings.File("dumps");
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/dump.txt";
    const std::string sLong = std::string(4999, 'x') + "\xC3\xA9" + std::string(4999, 'y');  // 10,000 octets
    db.Execute("INSERT INTO BASE_CURRENCY VALUES ('" + sLong + "', 'LNG', 'Long', 0, '.')");
    reader->DumpTable("main.BASE_CURRENCY", file, 0);
    EXPECT_NE(ReadFile(file).find("\r\n" + sLong + "\tLNG\tLong\t0\t.\r\n"), std::string::npos);
    for (int extra = 0; extra < 3; ++extra)
        db.Execute("INSERT INTO BASE_CURRENCY VALUES ('Row " + std::to_string(extra) + "', 'R', 'R', 0, '.')");

    // The driver manager's calls, but for the one a case makes fail: the
    // dump's rows are 1 the first, 2 the long value, 3 to 5 the extra rows.
    ScriptedOdbc odbc;
    bool armed = false;
    int fetches = 0, column = 0, part = 0;
    int failFetch = 0, failRow = 0, failColumn = 0, failPart = 0;
    SQLHSTMT failed = nullptr;
    odbc.Fetch = [&](SQLHSTMT statement) -> SQLRETURN {
        if (!armed) return DriverManagerApi().Fetch(statement);
        column = 0;
        if (++fetches != failFetch) return DriverManagerApi().Fetch(statement);
        failed = statement;
        return SQL_ERROR;
    };
    odbc.GetData = [&](SQLHSTMT statement, SQLUSMALLINT c, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN length,
                       SQLLEN* returned) -> SQLRETURN {
        if (armed) {
            part = c == column ? part + 1 : 1;
            column = c;
            if (fetches == failRow && column == failColumn && part == failPart) {
                failed = statement;
                return SQL_ERROR;
            }
        }
        return DriverManagerApi().GetData(statement, c, type, buffer, length, returned);
    };
    ScriptLinkFailureMessage(odbc, failed);
    auto scripted = LoggedInReader(odbc.Api());
    int16_t set = 0;
    scripted->ExecuteSQL("SELECT 1", set);
    ASSERT_TRUE(scripted->GetNextRow(set));

    const struct {
        const char* what;
        int fetch, row, column, part;
    } cases[] = {
        {"the first column read", 0, 1, 1, 1},
        {"a column read mid-row", 0, 3, 3, 1},
        {"a long value's second part", 0, 2, 1, 2},
        {"the fourth fetch", 4, 0, 0, 0},
    };
    // The name: no file, an earlier file, a link to an earlier file in another folder.
    const std::string earlier = "an earlier dump\r\n";
    const std::string target = settings.File("real.txt");
    enum class Before { Nothing, File, Link };
    for (const auto& c : cases) {
        for (const Before before : {Before::Nothing, Before::File, Before::Link}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(before)));
            std::filesystem::remove(file);
            if (before == Before::File) testsupport::WriteFile(file, earlier);
            if (before == Before::Link) {
                testsupport::WriteFile(target, earlier);
                std::filesystem::create_symlink(target, file);
            }
            failFetch = c.fetch;
            failRow = c.row;
            failColumn = c.column;
            failPart = c.part;
            fetches = column = part = 0;
            armed = true;
            ExpectRaisedForTheLostLink([&] { scripted->DumpTable("main.BASE_CURRENCY", file, 0); }, c.fetch > 0,
                                       "main.BASE_CURRENCY");
            armed = false;
            EXPECT_EQ(fetches, c.fetch > 0 ? c.fetch : c.row);
            EXPECT_EQ(FolderNames(folder),
                      before == Before::Nothing ? std::vector<std::string>{} : std::vector<std::string>{"dump.txt"});
            if (before != Before::Nothing) {
                EXPECT_EQ(ReadFile(file), earlier);
            }
            EXPECT_EQ(std::filesystem::is_symlink(file), before == Before::Link);
            if (before == Before::Link) {
                EXPECT_EQ(ReadFile(target), earlier);
            }
            EXPECT_EQ(scripted->ResultSet(), set);
        }
    }
    // With nothing failing the same reader writes the whole table over the earlier file.
    scripted->DumpTable("main.BASE_CURRENCY", file, 0);
    EXPECT_NE(ReadFile(file).find("\r\nRow 2\tR\tR\t0\t.\r\n"), std::string::npos);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"dump.txt"});
}

// A name that is a symbolic link stays one, and its target takes the dump (a
// target not there yet is made; a failed dump leaves it as it was, above). A
// name in a folder that is not there raises and makes no file and no folder.
TEST_F(ReaderQueryTest, ADumpToASymbolicLinkWritesItsTarget) {
    const std::string folder = settings.File("dumps");
    std::filesystem::create_directories(folder + "/real");
    const std::string link = folder + "/dump.txt";
    const std::string dangling = folder + "/later.txt";
    testsupport::WriteFile(folder + "/real/dump.txt", "an earlier dump\r\n");
    std::filesystem::create_symlink("real/dump.txt", link);
    std::filesystem::create_symlink(folder + "/real/later.txt", dangling);

    EXPECT_THROW(reader->DumpTable("main.NO_SUCH_TABLE", link, 0), RaisedError);
    EXPECT_EQ(ReadFile(link), "an earlier dump\r\n");
    reader->DumpTable("main.BASE_CURRENCY", link, 0);
    reader->DumpTable("main.BASE_CURRENCY", dangling, 0);
    for (const std::string& name : {link, dangling}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_symlink(name));
        EXPECT_EQ(ReadFile(name).rfind("BASE_COUNTRY_NAME\t", 0), 0u);
        EXPECT_NE(ReadFile(name).find("United States\tUSD\tUS Dollar\t2\t.\r\n"), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::read_symlink(link), "real/dump.txt");
    EXPECT_EQ(FolderNames(folder + "/real"), (std::vector<std::string>{"dump.txt", "later.txt"}));
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"dump.txt", "later.txt", "real"}));

    try {
        reader->DumpTable("main.BASE_CURRENCY", folder + "/missing/dump.txt", 0);
        ADD_FAILURE() << "not raised";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.Number(), 75);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

// A name as long as a folder entry may be (255 octets) takes the dump like
// any other, and leaves nothing else in its folder.
TEST_F(ReaderQueryTest, ADumpToTheLongestNameIsWritten) {
    const std::string folder = settings.File("dumps");
    std::filesystem::create_directory(folder);
    const std::string name(255, 'n');
    reader->DumpTable("main.BASE_CURRENCY", folder + "/" + name, 0);
    EXPECT_NE(ReadFile(folder + "/" + name).find("United States\tUSD\tUS Dollar\t2\t.\r\n"), std::string::npos);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{name});
}

// All that comes out of a descriptor until its other end is closed; the
// descriptor is closed then.
std::string ReadToTheEnd(int fd) {
    std::string got;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
}

// A dump goes where its name leads. A name of an open descriptor is written
// through it, whatever it reaches: standard output and /dev/fd/N that are
// pipes, a socket, and a link to such a name give the whole dump to the other
// end; a file opened for appending (a log that standard output goes to with
// ">>") keeps its lines and gets the dump after them. A named pipe that is
// read, and a link to one, take the whole dump, and so does /dev/null.
TEST_F(ReaderQueryTest, ADumpGoesWhereItsNameLeads) {
    const std::string folder = settings.File("dumps");
    std::filesystem::create_directory(folder);
    reader->DumpTable("main.BASE_CURRENCY", folder + "/regular.txt", 0);
    const std::string dump = ReadFile(folder + "/regular.txt");
    ASSERT_NE(dump.find("\r\nUnited States\tUSD\tUS Dollar\t2\t.\r\n"), std::string::npos);

    enum class Way { Stdout, FdOfAPipe, FdOfASocket, LinkToFd, NamedPipe, LinkToNamedPipe };
    for (const Way way : {Way::Stdout, Way::FdOfAPipe, Way::FdOfASocket, Way::LinkToFd, Way::NamedPipe,
                          Way::LinkToNamedPipe}) {
        SCOPED_TRACE(static_cast<int>(way));
        const std::string fifo = folder + "/fifo";
        const std::string link = folder + "/link";
        std::filesystem::remove(fifo);
        std::filesystem::remove(link);
        int ends[2] = {-1, -1};
        std::future<std::string> arrived;
        std::string name;
        if (way == Way::NamedPipe || way == Way::LinkToNamedPipe) {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            arrived = std::async(std::launch::async, [fifo] { return ReadToTheEnd(::open(fifo.c_str(), O_RDONLY)); });
            name = fifo;
        } else {
            ASSERT_EQ(way == Way::FdOfASocket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
            arrived = std::async(std::launch::async, ReadToTheEnd, ends[0]);
            name = way == Way::Stdout ? "/dev/stdout" : "/dev/fd/" + std::to_string(ends[1]);
        }
        if (way == Way::LinkToFd || way == Way::LinkToNamedPipe) {
            std::filesystem::create_symlink(name, link);
            name = link;
        }
        int savedStdout = -1;
        if (way == Way::Stdout) {
            std::fflush(stdout);
            savedStdout = ::dup(1);
            ::dup2(ends[1], 1);
        }
        std::string error;
        try {
            reader->DumpTable("main.BASE_CURRENCY", name, 0);
        } catch (const RaisedError& e) {
            error = e.Description();
        }
        if (savedStdout >= 0) {
            std::fflush(stdout);
            ::dup2(savedStdout, 1);
            ::close(savedStdout);
        }
        if (ends[1] >= 0) ::close(ends[1]);
        // A named pipe's reader still waiting (the dump raised) is let go.
        while (arrived.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
        EXPECT_EQ(error, "");
        EXPECT_EQ(arrived.get(), dump);
    }

    // A log that standard output, or a descriptor of its own, appends to,
    // by any name of the descriptor: of this thread's folder of descriptors,
    // through a link to the process's folder.
    const std::string log = folder + "/log.txt";
    std::filesystem::create_directory_symlink("/proc/self/fd", folder + "/descriptors");
    for (const std::string way : {"/dev/stdout", "/dev/fd/", "/proc/thread-self/fd/", "descriptors/"}) {
        SCOPED_TRACE(way);
        const bool throughStdout = way == "/dev/stdout";
        testsupport::WriteFile(log, "a line of the log\r\n");
        const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(appending, 0);
        int savedStdout = -1;
        if (throughStdout) {
            std::fflush(stdout);
            savedStdout = ::dup(1);
            ::dup2(appending, 1);
        }
        const std::string name = throughStdout ? way : (way[0] == '/' ? way : folder + "/" + way) + std::to_string(appending);
        EXPECT_NO_THROW(reader->DumpTable("main.BASE_CURRENCY", name, 0));
        if (savedStdout >= 0) {
            std::fflush(stdout);
            ::dup2(savedStdout, 1);
            ::close(savedStdout);
        }
        ::close(appending);
        EXPECT_EQ(ReadFile(log), "a line of the log\r\n" + dump);
    }
    EXPECT_NO_THROW(reader->DumpTable("main.BASE_CURRENCY", "/dev/null", 0));
}

// A name that leads nowhere a dump can go raises 75 and writes nothing: a
// descriptor that is not open, one open for reading only, a folder; and a
// pipe whose reader has gone raises 75 as well, rather than ending the process.
TEST_F(ReaderQueryTest, ADumpToANameThatCannotBeWrittenRaises75) {
    const std::string folder = settings.File("dumps");
    std::filesystem::create_directory(folder);
    const std::string readOnly = folder + "/read-only.txt";
    testsupport::WriteFile(readOnly, "as it was\r\n");
    const int reading = ::open(readOnly.c_str(), O_RDONLY);
    int closed[2], readerGone[2];
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    ::close(closed[1]);
    ASSERT_EQ(::pipe(readerGone), 0);
    ::close(readerGone[0]);
    for (const std::string& name : {"/dev/fd/" + std::to_string(closed[1]), "/dev/fd/" + std::to_string(reading),
                                    folder, "/dev/fd/" + std::to_string(readerGone[1])}) {
        SCOPED_TRACE(name);
        try {
            reader->DumpTable("main.BASE_CURRENCY", name, 0);
            ADD_FAILURE() << "not raised";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.Number(), 75);
        }
    }
    ::close(reading);
    ::close(readerGone[1]);
    EXPECT_EQ(ReadFile(readOnly), "as it was\r\n");
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"read-only.txt"});
}

TEST_F(ReaderQueryTest, DumpDatabaseStructureListsTheOwnersTablesAndColumns) {
    db.Execute("CREATE VIEW LOCATION_VW AS SELECT LOCATION_ID, LOCATION_CODE FROM LOCATION");
    const std::string file = settings.File("structure.txt");
    std::vector<platform::MousePointer> pointers;
    platform::SetMousePointerHook([&](platform::MousePointer p) { pointers.push_back(p); });

    reader->DumpDatabaseStructure(file, false);
    const std::string report = ReadFile(file);
    EXPECT_EQ(report.rfind("AUTH_DATA\r\n\tAUTH_ID number(22)\r\n\tRECORD_SEGMENT long raw\r\n\tSEQNUM number(22)\r\n\r\n", 0),
              0u)
        << report.substr(0, 200);
    EXPECT_NE(report.find("\r\n\r\nITEM\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tCREATE_DATE date\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tLOCATION_CODE varchar2(10)\r\n"), std::string::npos);
    EXPECT_NE(report.find("\tMAGNETIC_MEDIA char(1)\r\n"), std::string::npos);
    EXPECT_EQ(report.find("LOCATION_VW"), std::string::npos);
    EXPECT_EQ(report.find("ALL_TAB_COLUMNS"), std::string::npos);
    ExpectFrameRestored(*reader, 0);
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[0], platform::MousePointer::Hourglass);
    EXPECT_EQ(pointers[1], platform::MousePointer::Default);
    platform::SetMousePointerHook({});

    reader->DumpDatabaseStructure(file, true);
    EXPECT_NE(ReadFile(file).find("\r\n\r\nLOCATION_VW\r\n\tLOCATION_CODE varchar2(10)\r\n\tLOCATION_ID number(22)\r\n"),
              std::string::npos);

    ExpectRaised([&] { reader->DumpDatabaseStructure("", true); }, kBase + 1052, "No output file name supplied");
    ExpectRaised([&] { VgerReaderClass7().DumpDatabaseStructure(file, true); }, kBase + 1061,
                 "No TableNamePrefix supplied");
}

// A structure report whose fetch fails before its rows end (a link lost
// after five rows), or whose column read fails, raises with the driver's
// text and leaves the earlier whole report as it was, nothing beside it, and
// the caller's set and retrieval mode as they were.
TEST_F(ReaderQueryTest, AStructureReportIsWholeOrRaised) {
    ScriptedOdbc odbc;
    SQLHSTMT report = nullptr, failed = nullptr;
    bool armed = false;
    int fetches = 0, failFetch = 0, failRow = 0, failColumn = 0;
    odbc.ExecDirect = [&](SQLHSTMT statement, const std::string& sql) {
        if (sql.find("ALL_TAB_COLUMNS") != std::string::npos) report = statement;
        std::string text = sql;
        return DriverManagerApi().ExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()),
                                             static_cast<SQLINTEGER>(text.size()));
    };
    odbc.Fetch = [&](SQLHSTMT statement) -> SQLRETURN {
        if (!armed || statement != report || ++fetches != failFetch) return DriverManagerApi().Fetch(statement);
        failed = statement;
        return SQL_ERROR;
    };
    odbc.GetData = [&](SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN length,
                       SQLLEN* returned) -> SQLRETURN {
        if (armed && statement == report && fetches == failRow && column == failColumn) {
            failed = statement;
            return SQL_ERROR;
        }
        return DriverManagerApi().GetData(statement, column, type, buffer, length, returned);
    };
    ScriptLinkFailureMessage(odbc, failed);
    auto scripted = LoggedInReader(odbc.Api());
    const std::string folder = settings.File("reports");
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/structure.txt";
    scripted->DumpDatabaseStructure(file, false);
    const std::string whole = ReadFile(file);
    ASSERT_GT(std::count(whole.begin(), whole.end(), '\n'), 100);

    const struct {
        const char* what;
        int fetch, row, column;
    } cases[] = {{"the sixth fetch", 6, 0, 0}, {"a column read of the third row", 0, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fetches = 0;
        failFetch = c.fetch;
        failRow = c.row;
        failColumn = c.column;
        armed = true;
        ExpectRaisedForTheLostLink([&] { scripted->DumpDatabaseStructure(file, false); }, c.fetch > 0,
                                   "ALL_TAB_COLUMNS");
        armed = false;
        EXPECT_EQ(fetches, c.fetch > 0 ? c.fetch : c.row);
        EXPECT_EQ(ReadFile(file), whole);
        EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"structure.txt"});
        ExpectFrameRestored(*scripted, 0);
    }
}

TEST_F(ReaderQueryTest, ATypeTheReportDoesNotKnowIsMarked) {
    db.Execute("CREATE TABLE ODD (N NUMBER(5), C CLOB)");
    const std::string file = settings.File("structure.txt");
    reader->DumpDatabaseStructure(file, false);
    EXPECT_NE(ReadFile(file).find("\r\n\r\nODD\r\n\tC clob ***\r\n\tN number(22)\r\n"), std::string::npos);
}

TEST_F(ReaderQueryTest, OutputParametersPassThroughToTheSession) {
    ExpectRaised([&] { reader->BindParameter(0, 1, 1, std::string("x")); }, 380,
                 "Invalid value for Sequence property in BindParameter (0); must be 1 or higher", "VgerReadDLL");
    // The direction is always output, whatever the caller asks.
    reader->BindParameter(1, 1, 1, std::string("x"));
    EXPECT_EQ(reader->Session().PendingParameterCount(), 1);
}

}  // namespace
