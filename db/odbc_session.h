#pragma once
// VgerReaderDllClass6: one ODBC session with the library system's database.
// It owns the environment, connection and statement handles and keeps every
// statement it has run as a numbered result set: set 0 is the session's own
// retrieval statement (the reader's look-ups), sets 1, 2, ... are made on
// demand for callers' queries and searches. A small stack saves and restores
// the set in force around the reader's look-ups.
//
// ODBC is called only through an OdbcApi table: DriverManagerApi() (unixODBC)
// by default, a ScriptedOdbc (odbc_fake.h) in the tests that need it. The
// driver holds pointers into the result sets' and parameters' entries (a
// set's block buffer: 25 rows of 300-octet cells for each of its columns)
// and the row counters: the entries live in deques that only grow, and the
// session is neither copied nor moved. Every table access is checked (error 9). A set
// run again gets the column labels of its new statement. Handles the owner
// lends are never freed; when only one is lent, the session connects on
// handles of its own and frees those. Errors carry ObjectErrorBase plus a
// SessionErrorCode and the source "VgerReadDLL".
//
// Every column of a row is held as its own value, in one-row and in block
// fetch, whatever the value holds (line feeds included). A value longer than
// the row buffer (2,047 octets) or a block cell (299) is cut at a whole UTF-8
// character; the hexadecimal column of a search type is read whole in one-row
// fetch and cut at a whole octet and character in a block.
//
// Sessions on several threads: the steps that touch the driver manager's
// process-wide state (environments, connecting and disconnecting) run under
// one lock of the process, taken in the order the threads ask and never held
// across the connection's yield, so a session waits at most for those steps
// of the sessions that asked before it; no other call waits for another
// session. The driver manager's own trace is one file and one switch for the
// whole process, so a session does not use it: with TraceOn and a
// TraceFileName when it connects, the session writes its own trace of every
// call it makes, from its first (the environment's allocation) on, to that
// file: the call's name and arguments before it runs, its return code after.
// The password and its length show as asterisks, and so does the password
// wherever a text shown holds it (a driver's message included). Sessions that
// trace to one file share it, each entry written whole; TraceOn set false
// ends the session's trace. So a trace file holds the calls of the sessions
// tracing to it and of no other, and no session waits on another's call
// whatever either traces, nor on the trace file: one that cannot take an
// entry at once (a named pipe that nothing reads) loses it.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "db/odbc_api.h"

// How the session delivers some columns of a set (the reader's searches set it).
enum ResultSetSearchTypeCode : int16_t {
    SearchTypeSql = 0,
    SearchTypeBibHeading = 1,       // column 2 keeps its first 3 characters
    SearchTypeStandardNumber = 2,   // column 2 keeps 4 characters, a leading "A" reads "0"
    SearchTypeHeading = 3,          // column 4 hex-decoded, column 7 "Y" or "N"
    SearchTypeHeadingId = 4,
    SearchTypeSubdivision = 5,
    SearchTypeSubdivisionId = 6,
    SearchTypeCallNumber = 7,
};

// The column that a set of this search type selects as hexadecimal text
// (RAWTOHEX): it is read whole, so that every pair of digits is one stored
// octet; 0 for none.
int16_t HexTextColumn(int16_t searchType);

// The text with every occurrence of a secret (a password) as four asterisks,
// whatever the secret's length, so that the mask tells nothing of it either;
// an empty secret leaves the text as it is.
std::string SecretMasked(std::string text, const std::string& secret);

// The session's own error numbers, added to ErrorNumber::ObjectErrorBase.
namespace SessionErrorCode {
inline constexpr int32_t StatementError = 1000;
inline constexpr int32_t StatementHandle = 1003;
inline constexpr int32_t EnvironmentHandle = 1004;
inline constexpr int32_t ConnectionHandle = 1005;  // also: binding with an invalid handle
inline constexpr int32_t Connection = 1006;
inline constexpr int32_t RetrievalStatementHandle = 1007;
inline constexpr int32_t NoSqlString = 1008;
inline constexpr int32_t CurrentRowResultSet = 1049;
inline constexpr int32_t CurrentRowColumn = 1050;
inline constexpr int32_t FetchParameterNumber = 1058;
inline constexpr int32_t FetchParameterDirection = 1059;
}  // namespace SessionErrorCode

// A value given to BindParameter or returned by FetchParameter.
using SessionValue = std::variant<std::string, int32_t>;

// One registered statement parameter. The buffers are bound to the statement,
// so an entry never moves while its statement may use it (the tables that
// hold entries are deques that only grow at the end).
struct ParameterEntry {
    bool Pending = false;
    int16_t Sequence = 0;
    int16_t Direction = 0;      // SQL_PARAM_OUTPUT (4)
    int16_t ValueType = 0;      // 1 character, 2 numeric
    int16_t SqlType = 0;        // SQL_VARCHAR (12) or SQL_NUMERIC (2)
    int16_t ColumnSize = 0;
    int16_t DecimalDigits = 0;
    SQLINTEGER NumberValue = 0;  // bound as SQL_C_SLONG
    std::array<unsigned char, 257> Bytes{};
    std::string TextValue;
    SQLLEN BufferLength = 0;
    SQLLEN Indicator = 0;
    SQLLEN FetchedLength = 0;
    SQLLEN NtsIndicator = SQL_NTS;  // length indicator of a bound character value
};

// One result set.
struct ResultSetEntry {
    SQLHSTMT Statement = SQL_NULL_HSTMT;
    std::string ColumnHeaders;
    int16_t ColumnCount = 0;
    int16_t ParameterCount = 0;
    int16_t RowsPerFetch = 0;
    std::string SqlText;
    // The current row: entry n holds column n (entry 0 unused), each column
    // its own value, whatever it holds.
    std::vector<std::string> Values;
    // The column labels, one entry per column; ColumnHeaders joins them.
    std::vector<std::string> ColumnLabels;
    std::vector<int16_t> ColumnTypes = std::vector<int16_t>(2, 0);
    int16_t SearchType = SearchTypeSql;
    bool Prepared = false;
    bool ScrollStarted = false;
    // Block cache: the cells of the last block, row after row, BlockWidth
    // cells a row, each its own value.
    std::vector<std::string> BlockCells;
    int16_t BlockWidth = 0;
    int32_t BlockRowCount = 0;
    int32_t BlockPosition = 0;  // the block row last delivered
    std::deque<ParameterEntry> Parameters;
    bool BlockAttributesSet = false;  // the statement carries block-fetch settings
    // Block fetch: the cells the driver writes, bound column-wise at the
    // execution (each column kBlockRows cells of kBlockCellLength octets, one
    // after the other), and their length indicators, for every column of the
    // statement. The set's own, so that no other set's binding points into it.
    std::vector<char> BlockBuffer;
    std::vector<SQLLEN> BlockIndicators;
    // A column read whole, over as many reads as the driver needs, where every
    // other column keeps what fits the row buffer; 0 for none,
    // kEveryColumnWhole for all. A new execution on the set clears it.
    int16_t WholeColumn = 0;
};

class VgerReaderDllClass6 {
public:
    static constexpr int16_t kBlockRows = 25;
    static constexpr int16_t kBlockCellLength = 300;
    static constexpr SQLLEN kRowBufferLength = 2048;
    // ResultSetWholeColumn's value for reading every column whole (a dump).
    static constexpr int16_t kEveryColumnWhole = -1;

    // The driver manager unless a test gives its own table of calls.
    explicit VgerReaderDllClass6(const OdbcApi& api = DriverManagerApi());
    ~VgerReaderDllClass6();
    // The driver holds pointers into the session (block buffer, row counters).
    VgerReaderDllClass6(const VgerReaderDllClass6&) = delete;
    VgerReaderDllClass6& operator=(const VgerReaderDllClass6&) = delete;

    // --- result sets, connection and statements ---
    bool CheckResultSet(int16_t icSet);
    void ConnectToVoyager();
    void ConnectToVger() { ConnectToVoyager(); }
    void AssignStatementHandle();
    std::string PWD() const { return PWD_; }
    void PWD(const std::string& vNewValue) { PWD_ = vNewValue; }
    std::string uID() const { return uID_; }
    void uID(const std::string& vNewValue) { uID_ = vNewValue; }
    std::string DSN() const { return DSN_; }
    void DSN(const std::string& vNewValue) { DSN_ = vNewValue; }
    void Disconnect();
    void DisplayResultHeaders();
    int16_t ResultSet() const { return CurrentSet; }
    void ResultSet(int16_t vNewValue);
    std::string ColumnHeaders(int16_t ixSet);
    // The labels of the current set, one per column (built as ColumnHeaders builds them).
    std::vector<std::string> ColumnLabels();
    void MyExecuteSQL(const std::string& sSqlString, SQLHSTMT lStmt, bool bCameHereFromInternalExecuteSql);
    void PopResultSet();
    void PushResultSet();
    // Fetches the next row into the current set's values; true when the fetch
    // delivered a row (a row of empty or NULL values included). A failed
    // fetch raises nothing: after a one-row fetch LastFetchFailed tells it from
    // the end of the rows, with the driver's text in ErrorText.
    bool RealNextRow(SQLHSTMT lStmt);
    bool LastFetchFailed() const { return LastFetchFailed_; }
    bool IsRetrieval() const { return IsRetrieval_; }
    void IsRetrieval(bool vNewValue);
    std::string SQLString() const;
    void SQLString(const std::string& vNewValue);
    void ExecuteSQL(int16_t ixSet);
    int16_t ResultSetColumns() const;
    void ResultSetColumns(int16_t vNewValue);
    // One column of the current row: CurrentRow(column), or CurrentRow(set, column),
    // which makes the set current first.
    std::string CurrentRow(int16_t iColumnOrResultSet, int16_t iColumnFromCaller = -1);
    SQLHSTMT ResultSetStatement() const;
    void ExecuteSearch() { ExecuteSQL(-1); }
    void GetNextRow(int16_t ixSet);
    int16_t ColumnCount(int16_t ixSet);
    int16_t ResultSetSearchType() const;
    void ResultSetSearchType(int16_t vNewValue);
    // The column of the current set that the next fetches read whole
    // (kEveryColumnWhole: all of them).
    void ResultSetWholeColumn(int16_t iColumn);
    SQLHSTMT RetrieveStatement() const { return RetrieveStatement_; }
    void FreeStatement(SQLHSTMT lStmt);
    bool TraceOn();
    void TraceOn(bool vNewValue);
    std::string TraceFileName() const { return TraceFileName_; }
    void TraceFileName(const std::string& vNewValue) { TraceFileName_ = vNewValue; }
    void ResultSetColumnDataType(int16_t iColumn, int16_t iValue);
    void BindParameter(int16_t iSequence, int16_t iInOut, int16_t iValueType, const SessionValue& vValue);
    SessionValue FetchParameter(int16_t iSequence, int16_t ixSet);
    std::string Version() const;
    SQLHENV EnvironmentHandle() const { return Environment; }
    void EnvironmentHandle(SQLHENV vNewValue);
    SQLHDBC DatabaseHandle() const { return Connection; }
    void DatabaseHandle(SQLHDBC vNewValue);
    void GetNextRowScroll(int32_t lFetchDirection, int16_t iRowsToScroll);
    int32_t RowsPerFetch() const;
    void RowsPerFetch(int32_t vNewValue);

    // --- state the tests and the reader's own code look at ---
    bool Connected() const { return Connected_; }
    const std::string& ErrorText() const { return ErrorText_; }
    int16_t SetCount() const { return SetCount_; }
    int16_t StackDepth() const { return StackDepth_; }
    int16_t StackSlots() const { return StackSlots_; }
    int16_t PendingParameterCount() const { return PendingParameterCount_; }
    int16_t PendingParameterSlots() const { return PendingParameterSlots_; }
    int16_t LowestCurrentRowSet() const { return LowestCurrentRowSet_; }
    bool HandlesLent() const { return HandlesLent_; }
    // A set's entry; error 9 for a number outside the table.
    const ResultSetEntry& ResultSetAt(int16_t ixSet) const;

private:
    void GetErrorText();
    void BindStoredParameters(SQLHSTMT lStmt);
    void CountResultColumns();
    void RealNextRowScroll(SQLHSTMT lStmt, int32_t lFetchDirection, int16_t iRowsToScroll);
    void BindBlockColumns();

    ResultSetEntry& Set(int16_t ixSet);
    ResultSetEntry& Current() { return Set(CurrentSet); }
    const ResultSetEntry& Current() const { return ResultSetAt(CurrentSet); }
    void ConnectSteps();
    void FreeOwnHandles();
    bool FetchDelivered(SQLRETURN rc, SQLHSTMT lStmt);
    void ReadColumns(SQLHSTMT lStmt);
    bool NextBlockRow(SQLHSTMT lStmt);
    void CollectOutputParameters(SQLHSTMT lStmt);
    bool InvalidCursorState() const;
    void EmptyValues();

    // Every driver-manager call: Api's member `call`, entered in the session's
    // trace when it traces.
    template <typename Call, typename... Args>
    SQLRETURN Dm(Call OdbcApi::*call, Args... args);
    // Ends the session's trace and switches the driver manager's off through
    // the connection (a call no longer traced).
    void TraceOff();

    const OdbcApi& Api;
    // The last one-row fetch failed (a code other than success or no data).
    bool LastFetchFailed_ = false;
    // The file the session traces its calls to (mapped to this platform), or
    // "" for none.
    std::string CallTrace;

    std::string DSN_, uID_, PWD_;
    // The password the connection was opened with, kept out of the trace as PWD_ is.
    std::string ConnectedPassword;
    SQLHENV Environment = SQL_NULL_HENV;
    SQLHDBC Connection = SQL_NULL_HDBC;
    SQLHSTMT RetrieveStatement_ = SQL_NULL_HSTMT;
    bool Connected_ = false;
    bool Connecting = false;  // inside ConnectToVoyager, across its yield
    bool HandlesLent_ = false;
    // The environment and connection held were allocated by the session itself
    // (also after a single lent handle was set aside), so it frees them.
    bool OwnHandles = false;
    bool IsRetrieval_ = false;
    int16_t LowestCurrentRowSet_ = 1;
    bool TraceOn_ = false;
    std::string TraceFileName_;
    std::string SQLString_;
    bool SqlStringIsNew = false;
    int16_t CurrentSet = 0;
    int16_t SetCount_ = 0;
    std::deque<ResultSetEntry> ResultSets;
    std::vector<int16_t> SetStack;
    int16_t StackDepth_ = 0;
    int16_t StackSlots_ = 0;
    bool RaiseOnInvalidSet = false;
    int16_t PendingRowsPerFetch = 0;
    std::deque<ParameterEntry> PendingParameters;
    int16_t PendingParameterCount_ = 0;
    int16_t PendingParameterSlots_ = 0;
    // Block fetch: one status per row (the driver writes 16-bit statuses) and
    // the number of rows delivered; the cells are the set's (ResultSetEntry).
    std::array<SQLUSMALLINT, kBlockRows> RowStatus{};
    SQLULEN RowsFetched = 0;
    std::string ErrorText_;
    bool ErrorStateInvalidCursor = false;  // the last error texts held SQLSTATE 24000
    const std::string LineFeed = "\n";
};
