#pragma once
// A real library-system database for tests: SQLite, made from
// testdata/library_schema.sql, reached through unixODBC and the SQLite ODBC
// driver, which loads the project's compatibility extension (RAWTOHEX,
// HEXTORAW, CHR, case-sensitive LIKE). The driver's odbcinst.ini is written
// into the build tree at configure time (the demo and benchmark scripts name
// the driver from it too; their libraries are made by tools/demo/make_demo.py);
// each database gets a fresh folder in the build tree with the database file
// and an odbc.ini naming it.
//
// The schema declares the server's type names (NUMBER, VARCHAR2, CHAR, DATE;
// record segments BLOB, reported as LONG RAW), and ALL_TAB_COLUMNS is a view
// with the owner "MAIN", so the table-name prefix is "main.". Every data
// source the project writes (here, the demo, the benchmark library) says
// NoCreat=1: the desk only reads, so a missing database file stays missing
// and the connection fails. unixODBC's installer library is kept loaded so
// that what it leaks keeps a name the leak checker's suppressions know.
// CreateLibraryDatabase and WriteDataSource are the two halves of
// LibraryTestDatabase.
//
// In a test (link db_testsupport):
//
//     testsupport::LibraryTestDatabase db({"path/to/rows.sql"});  // the schema, then these files
//     db.Execute("INSERT INTO ITEM_BARCODE VALUES (5, '39001', 1, NULL)");
//     VgerReaderDllClass6 session;
//     session.DSN(db.Dsn());

#include <string>
#include <vector>

namespace testsupport {

// The schema file, the built extension, and the build-tree folder of odbcinst.ini.
std::string LibrarySchemaFile();
std::string CompatExtensionFile();
std::string OdbcSetupFolder();

// Makes a database file from SQL files (run in order, with the extension
// loaded so that they may use HEXTORAW); an existing file is replaced.
// Raises std::runtime_error with SQLite's message when a statement fails.
void CreateLibraryDatabase(const std::string& databasePath, const std::vector<std::string>& sqlFiles);
// Writes an odbc.ini with one data source for the database, loading the
// extension; the driver does not make the file when it is missing.
void WriteDataSource(const std::string& odbcIniPath, const std::string& dsn, const std::string& databasePath);

// A fresh database from the schema (and further SQL files), with ODBCSYSINI
// and ODBCINI pointing at its data source while the object lives; the
// folder is removed and the variables restored at the end. The data source
// is named dsn followed by "_" and a number that is new in the process (the
// driver manager caches data sources by name): ask Dsn() for it.
class LibraryTestDatabase {
public:
    explicit LibraryTestDatabase(const std::vector<std::string>& extraSqlFiles = {},
                                 const std::string& dsn = "LIBRARY_TEST");
    ~LibraryTestDatabase();
    LibraryTestDatabase(const LibraryTestDatabase&) = delete;
    LibraryTestDatabase& operator=(const LibraryTestDatabase&) = delete;

    const std::string& Dsn() const { return dsn_; }
    const std::string& Folder() const { return folder_; }
    const std::string& DatabasePath() const { return databasePath_; }
    // Runs SQL on the database file directly (not through ODBC), extension loaded.
    void Execute(const std::string& sql) const;

private:
    std::string dsn_;
    std::string folder_;
    std::string databasePath_;
    std::vector<std::pair<std::string, std::string>> savedEnvironment_;
    std::vector<std::string> unsetEnvironment_;
};

// Another program's write on the database while the object lives: a
// connection of its own holds SQLite's exclusive lock, so that a reader waits
// the data source's Timeout (5 s) and then fails with "database is locked".
class DatabaseWriteLock {
public:
    explicit DatabaseWriteLock(const LibraryTestDatabase& database);
    ~DatabaseWriteLock();
    DatabaseWriteLock(const DatabaseWriteLock&) = delete;
    DatabaseWriteLock& operator=(const DatabaseWriteLock&) = delete;

private:
    void* connection_ = nullptr;
};

}  // namespace testsupport
