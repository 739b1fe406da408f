// The session against a scripted driver, for what a real driver cannot give
// on demand: allocation failures, SQL_NEED_DATA, a given handle number and
// native error, output parameters, odd lengths and endless messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/raised_error.h"
#include "common/test_support.h"
#include "db/expect_raised.h"
#include "db/odbc_fake.h"
#include "db/odbc_session.h"

namespace {

using testsupport::ExpectRaised;
// Every object error asserted below is this base plus an offset, and each offset is checked
// together with the exact text the session raises.
constexpr int32_t kBase = ErrorNumber::ObjectErrorBase;

// Each case gets a scripted driver whose entry points are assignable members, plus a session built
// on that driver's API table, so a case replaces only the calls it needs.
class FakeSessionTest : public ::testing::Test {
protected:
    FakeSessionTest() {
        // FakeDriver installs the default script; calling it again, as the first case does, undoes
        // earlier overrides.
        odbc.FakeDriver();
        session.DSN("LIBRARY");
    }
    ScriptedOdbc odbc;
    // Members are built in declaration order, so odbc exists before its Api() is taken here, and
    // it is destroyed after the session that uses it.
    VgerReaderDllClass6 session{odbc.Api()};
};

TEST_F(FakeSessionTest, AllocationFailuresRaiseAndLeaveNoHalfConnection) {
    odbc.AllocEnv = [](SQLHENV*) { return SQLRETURN{SQL_ERROR}; };
    // Only the environment allocation fails, so nothing exists yet to free.
    ExpectRaised([&] { session.ConnectToVoyager(); }, kBase + 1004, "Could not allocate an environment handle");

    // The default script is restored so that, on the second attempt, only the connection
    // allocation fails.
    odbc.FakeDriver();
    odbc.AllocConnect = [](SQLHENV, SQLHDBC*) { return SQLRETURN{SQL_ERROR}; };
    ExpectRaised([&] { session.ConnectToVoyager(); }, kBase + 1005, "Could not allocate a connection handle");
    // The environment already allocated is freed exactly once, and the session forgets it, so a
    // later connect starts from nothing.
    EXPECT_EQ(odbc.CountCalls("FreeEnv"), 1u);
    EXPECT_EQ(session.EnvironmentHandle(), nullptr);
}

// A retrieval statement that cannot be had is reported, and the session stays
// unconnected with its open connection, so that the next use tries again.
TEST_F(FakeSessionTest, RetrievalStatementFailureRaisesAndIsRetried) {
    // Connect succeeds here, but every statement allocation fails.
    odbc.AllocStmt = [](SQLHDBC, SQLHSTMT*) { return SQLRETURN{SQL_ERROR}; };
    ExpectRaised([&] { session.ConnectToVoyager(); }, kBase + 1007,
                 "Could not allocate a 'retrieval' statement handle");
    EXPECT_FALSE(session.Connected());
    EXPECT_EQ(session.RetrieveStatement(), nullptr);
    session.SQLString("SELECT 1");
    // ExecuteSQL raises on the unconnected session. Connect stays at one call, so the retry reuses
    // the open connection rather than connecting anew.
    EXPECT_THROW(session.ExecuteSQL(0), RaisedError);
    EXPECT_EQ(odbc.CountCalls("Connect"), 1u);

    // From here on, allocation succeeds and hands out handle 500, which must become the retrieval
    // statement.
    odbc.AllocStmt = [](SQLHDBC, SQLHSTMT* st) {
        *st = ScriptedOdbc::Handle(500);
        return SQLRETURN{SQL_SUCCESS};
    };
    session.ConnectToVoyager();
    EXPECT_TRUE(session.Connected());
    EXPECT_EQ(session.RetrieveStatement(), ScriptedOdbc::Handle(500));
    EXPECT_EQ(odbc.CountCalls("AllocEnv"), 1u);  // the open connection was kept
    EXPECT_EQ(odbc.CountCalls("Connect"), 1u);

    // An unfinished connection is still released.
    session.Disconnect();
    // The release happens even though Connected() was false until just before.
    EXPECT_EQ(odbc.CountCalls("Disconnect"), 1u);
    EXPECT_EQ(odbc.CountCalls("FreeEnv"), 1u);
}

// A lent environment without a lent connection is set aside: the session
// connects on handles of its own, and frees those (never the lent one), on
// Disconnect and at its end.
TEST_F(FakeSessionTest, OwnHandlesBesideALentEnvironmentAreFreed) {
    // This value differs from the fake's own environment handle, so the freed list shows whether
    // the lent handle was ever freed.
    const SQLHANDLE lentEnvironment = ScriptedOdbc::Handle(9999);
    std::vector<SQLHANDLE> freed;
    odbc.FreeEnv = [&](SQLHENV e) {
        freed.push_back(e);
        return SQLRETURN{SQL_SUCCESS};
    };
    odbc.FreeConnect = [&](SQLHDBC c) {
        freed.push_back(c);
        return SQLRETURN{SQL_SUCCESS};
    };
    // Expected free order: the own connection first, then the own environment.
    const std::vector<SQLHANDLE> own = {ScriptedOdbc::Handle(ScriptedOdbc::kConnection),
                                        ScriptedOdbc::Handle(ScriptedOdbc::kEnvironment)};
    // Both ways of ending, an explicit Disconnect and only the session's destruction, must free
    // the same handles in the same order.
    for (const bool explicitDisconnect : {true, false}) {
        freed.clear();
        // Clearing Calls restarts CountCalls for each round.
        odbc.Calls.clear();
        {
            VgerReaderDllClass6 lent{odbc.Api()};
            lent.EnvironmentHandle(lentEnvironment);
            lent.ConnectToVoyager();
            // HandlesLent stays true, yet the session reports its own environment, not the lent
            // one.
            EXPECT_TRUE(lent.HandlesLent());
            EXPECT_EQ(lent.EnvironmentHandle(), own[1]);
            if (explicitDisconnect) {
                lent.Disconnect();
                EXPECT_FALSE(lent.Connected());
                EXPECT_EQ(lent.EnvironmentHandle(), nullptr);
            }
        }
        // These are checked after the scope closes, so the destructor's work is counted. One
        // driver Disconnect in both rounds means destruction after an explicit Disconnect does not
        // disconnect again.
        EXPECT_EQ(odbc.CountCalls("Disconnect"), 1u) << explicitDisconnect;
        EXPECT_EQ(freed, own) << explicitDisconnect;
    }
}

TEST_F(FakeSessionTest, StatementForANewSetThatCannotBeHad) {
    session.ConnectToVoyager();
    // Only allocations after the connection fail, so the retrieval statement exists and the
    // statement for the new set does not.
    odbc.AllocStmt = [](SQLHDBC, SQLHSTMT*) { return SQLRETURN{SQL_ERROR}; };
    session.SQLString("SELECT 1");
    ExpectRaised([&] { session.ExecuteSQL(0); }, kBase + 1003, "Could not allocate a statement handle for set 1");
    // The set is still counted, with a null statement.
    EXPECT_EQ(session.SetCount(), 1);
    EXPECT_EQ(session.ResultSetAt(1).Statement, nullptr);
}

// No explicit connect: ExecuteSQL connects on its own.
TEST_F(FakeSessionTest, NeedDataCountsAsExecuted) {
    // SQL_NEED_DATA from ExecDirect is taken as executed, so the column count (3) is still read
    // into set 1.
    odbc.ExecDirect = [](SQLHSTMT, const std::string&) { return SQLRETURN{SQL_NEED_DATA}; };
    odbc.NumResultCols = [](SQLHSTMT, SQLSMALLINT* n) {
        *n = 3;
        return SQLRETURN{SQL_SUCCESS};
    };
    session.SQLString("SELECT A, B, C FROM T");
    session.ExecuteSQL(0);
    EXPECT_EQ(session.ColumnCount(1), 3);
}

TEST_F(FakeSessionTest, FailedStatementCarriesHandleNativeErrorAndReturnCode) {
    session.ConnectToVoyager();  // the retrieval statement is 41872
    odbc.ExecDirect = [](SQLHSTMT, const std::string&) { return SQLRETURN{SQL_ERROR}; };
    // The messages are listed connection first, but the description shows them environment first,
    // then connection, then statement, so the session asks each handle in that fixed order.
    odbc.Messages = {
        {ScriptedOdbc::Handle(ScriptedOdbc::kConnection), "08S01", 17, "link lost"},
        {ScriptedOdbc::Handle(ScriptedOdbc::kEnvironment), "HY000", -5, "environment note"},
        {ScriptedOdbc::Handle(41872), "42S02", 942, "table or view does not exist"},
    };
    // Nonnegative numbers carry a leading space where negatives carry their sign: " 41872", "-5",
    // "  17". The return code -1 is SQL_ERROR.
    ExpectRaised(
        [&] { session.MyExecuteSQL("SELECT * FROM T", session.RetrieveStatement(), false); }, kBase + 1000,
        " 41872 : SELECT * FROM T : environment note Native error: -5\nlink lost Native error:  17\n"
        "table or view does not exist Native error:  942\nReturn: -1",
        " 41872 VgerReadDLL");
}

TEST_F(FakeSessionTest, ErrorTextsOfOneHandleAreBoundedAndCut) {
    session.ConnectToVoyager();
    odbc.ExecDirect = [](SQLHSTMT, const std::string&) { return SQLRETURN{SQL_ERROR}; };

    // A driver that never removes its message: each handle gives at most 64.
    odbc.Error = [](SQLHENV, SQLHDBC, SQLHSTMT st, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text,
                    SQLSMALLINT length, SQLSMALLINT* returned) -> SQLRETURN {
        // Only the statement handle yields messages; the environment and connection give none.
        if (!st) return SQL_NO_DATA;
        std::memcpy(state, "HY000", 6);
        *native = 1;
        SQLLEN full = 0;
        ScriptedOdbc::PutText("again", text, length, &full);
        *returned = static_cast<SQLSMALLINT>(full);
        return SQL_SUCCESS;
    };
    try {
        session.MyExecuteSQL("X", session.RetrieveStatement(), false);
        FAIL();
    } catch (const RaisedError& e) {
        // This counts every occurrence of the repeated line. 64 shows the per-handle cap that
        // stops a driver whose message never runs out.
        size_t lines = 0;
        for (size_t at = 0; (at = e.Description().find("again Native error:  1", at)) != std::string::npos; ++at)
            ++lines;
        EXPECT_EQ(lines, 64u);
    }

    // A message without text, and a message cut short (the pass ends after it).
    odbc.Error = [](SQLHENV, SQLHDBC, SQLHSTMT st, SQLCHAR* state, SQLINTEGER* native, SQLCHAR* text,
                    SQLSMALLINT length, SQLSMALLINT* returned) -> SQLRETURN {
        // The static counter alternates. Even calls give an empty message, and odd calls give 600
        // 'm' characters reported as SQL_SUCCESS_WITH_INFO.
        static int call = 0;
        if (!st) return SQL_NO_DATA;
        std::memcpy(state, "HY000", 6);
        *native = 0;
        if (call++ % 2 == 0) {
            *returned = 0;
            return SQL_SUCCESS;
        }
        SQLLEN full = 0;
        ScriptedOdbc::PutText(std::string(600, 'm'), text, length, &full);
        *returned = static_cast<SQLSMALLINT>(full);
        return SQL_SUCCESS_WITH_INFO;
    };
    // The empty message is worded as "No error information available". Of the 600 characters only
    // 511 appear, and no further message follows the cut one.
    ExpectRaised([&] { session.MyExecuteSQL("X", session.RetrieveStatement(), false); }, kBase + 1000,
                 " 41872 : X : Error--No error information available\n" + std::string(511, 'm') +
                     " Native error:  0\nReturn: -1",
                 " 41872 VgerReadDLL");

    // No message at all.
    odbc.Error = [](SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) {
        return SQLRETURN{SQL_NO_DATA};
    };
    ExpectRaised([&] { session.MyExecuteSQL("X", session.RetrieveStatement(), false); }, kBase + 1000,
                 " 41872 : X : Can't retrieve error message text\nReturn: -1", " 41872 VgerReadDLL");
}

// Column reads: lengths the driver cannot state or that exceed the buffer keep
// what the buffer holds; a failing read raises unless the cursor is not open,
// however the driver words that.
TEST_F(FakeSessionTest, ColumnReadsClampAndReportFailures) {
    odbc.NumResultCols = [](SQLHSTMT, SQLSMALLINT* n) {
        *n = 3;
        return SQLRETURN{SQL_SUCCESS};
    };
    odbc.Fetch = [](SQLHSTMT) { return SQLRETURN{SQL_SUCCESS}; };
    // Column 3's behaviour changes step by step. GetData captures this function by reference and
    // calls the version in force at each read.
    std::function<SQLRETURN(SQLUSMALLINT, char*, SQLLEN*)> column3;
    // Every column read must ask for SQL_C_CHAR into 2048 octets. The hook fills 2047 'v' and a
    // closing zero, so whatever length it reports, the buffer holds 2047 characters.
    odbc.GetData = [&](SQLHSTMT, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN length,
                       SQLLEN* returned) -> SQLRETURN {
        EXPECT_EQ(type, SQL_C_CHAR);
        EXPECT_EQ(length, 2048);
        std::memset(buffer, 'v', static_cast<size_t>(length) - 1);
        static_cast<char*>(buffer)[length - 1] = '\0';
        // Column 1 reports SQL_NO_TOTAL and column 2 reports 5000, more than the buffer. Both must
        // come back as the 2047 characters the buffer holds.
        if (column == 1) *returned = SQL_NO_TOTAL;
        if (column == 2) *returned = 5000;
        if (column == 3) return column3(column, static_cast<char*>(buffer), returned);
        return SQL_SUCCESS_WITH_INFO;
    };
    session.SQLString("SELECT A, B, C FROM T");
    session.ExecuteSQL(0);

    column3 = [](SQLUSMALLINT, char*, SQLLEN* returned) {
        *returned = SQL_NULL_DATA;
        return SQLRETURN{SQL_SUCCESS};
    };
    session.GetNextRow(-1);
    EXPECT_EQ(session.CurrentRow(1), std::string(2047, 'v'));
    EXPECT_EQ(session.CurrentRow(2), std::string(2047, 'v'));
    EXPECT_EQ(session.CurrentRow(3), "");

    const SQLHSTMT statement = session.ResultSetStatement();
    // SQLSTATE 24000 (cursor not open) on column 3 ends the row without raising. Column 2 keeps
    // its value and column 3 stays empty.
    column3 = [&](SQLUSMALLINT, char*, SQLLEN*) {
        odbc.Messages.push_back({statement, "24000", 0, "Cursor is not open"});
        return SQLRETURN{SQL_ERROR};
    };
    session.GetNextRow(-1);
    EXPECT_EQ(session.CurrentRow(2).size(), 2047u);  // read before the failure
    EXPECT_EQ(session.CurrentRow(3), "");

    column3 = [&](SQLUSMALLINT, char*, SQLLEN*) {
        // Any other SQLSTATE raises, and the driver's text and native error appear in the
        // description.
        odbc.Messages.push_back({statement, "22003", 7, "Numeric value out of range"});
        return SQLRETURN{SQL_ERROR};
    };
    ExpectRaised([&] { session.GetNextRow(-1); }, kBase + 1000, "Numeric value out of range Native error:  7");
}

// Only output parameters may be registered; the registration table grows five
// beyond the highest number.
TEST_F(FakeSessionTest, BindParameterChecksAndGrows) {
    // Each check names the offending value: a sequence below 1, a direction other than output, or
    // a value type other than character (1).
    ExpectRaised([&] { session.BindParameter(0, SQL_PARAM_OUTPUT, SQL_CHAR, std::string("x")); },
                 ErrorNumber::InvalidPropertyValue,
                 "Invalid value for Sequence property in BindParameter (0); must be 1 or higher");
    ExpectRaised([&] { session.BindParameter(1, SQL_PARAM_INPUT, SQL_CHAR, std::string("x")); },
                 ErrorNumber::InvalidPropertyValue,
                 "Invalid value for Input/Output property in BindParameter (1); only output allowed");
    ExpectRaised([&] { session.BindParameter(1, SQL_PARAM_OUTPUT, 9, std::string("x")); },
                 ErrorNumber::InvalidPropertyValue,
                 "Invalid value for ValueType property in BindParameter (9); must be character (1)");

    // The slot count is the highest number plus five (3 gives 8, then 9 gives 14). The count is
    // the highest number registered so far.
    session.BindParameter(3, SQL_PARAM_OUTPUT, SQL_VARCHAR, std::string("abc"));
    EXPECT_EQ(session.PendingParameterSlots(), 8);
    EXPECT_EQ(session.PendingParameterCount(), 3);
    session.BindParameter(9, SQL_PARAM_OUTPUT, SQL_INTEGER, 5);
    EXPECT_EQ(session.PendingParameterSlots(), 14);
    EXPECT_EQ(session.PendingParameterCount(), 9);
    session.BindParameter(2, SQL_PARAM_OUTPUT, SQL_INTEGER, std::string("not a number"));  // skipped quietly
    // For this number, the highest plus five would be 32768, one past what a 16-bit signed count
    // holds, and the call raises.
    EXPECT_THROW(session.BindParameter(32763, SQL_PARAM_OUTPUT, SQL_CHAR, std::string("x")), RaisedError);
}

// Output parameters: bound before execution with buffers of their own C type,
// collected after a fetch that finds no cursor, handed out by number.
TEST_F(FakeSessionTest, OutputParametersRoundTrip) {
    // Each driver BindParameter call is recorded, so the case can check how parameters were bound
    // and later write values through the recorded buffers.
    struct Bound {
        SQLUSMALLINT number;
        SQLSMALLINT direction, cType, sqlType;
        SQLULEN columnSize;
        SQLPOINTER buffer;
    };
    std::vector<Bound> bound;
    odbc.BindParameter = [&](SQLHSTMT, SQLUSMALLINT n, SQLSMALLINT d, SQLSMALLINT ct, SQLSMALLINT sq, SQLULEN cs,
                             SQLSMALLINT, SQLPOINTER b, SQLLEN, SQLLEN*) {
        bound.push_back({n, d, ct, sq, cs, b});
        return SQLRETURN{SQL_SUCCESS};
    };
    // The driver writes each output value into its buffer as its C type says.
    odbc.Execute = [&](SQLHSTMT) {
        for (const Bound& b : bound) {
            if (b.cType == SQL_C_SLONG) {
                const SQLINTEGER value = 123456;
                std::memcpy(b.buffer, &value, sizeof value);
            } else if (b.cType == SQL_C_NUMERIC) {
                std::memset(b.buffer, 0, sizeof(SQL_NUMERIC_STRUCT));
            }
        }
        return SQLRETURN{SQL_SUCCESS};
    };
    // The fetch fails with 24000 (no cursor). Per the case's heading, that is when the session
    // collects the output values.
    odbc.Fetch = [&](SQLHSTMT st) {
        odbc.Messages.push_back({st, "24000", 0, "[Driver]Invalid cursor state"});
        return SQLRETURN{SQL_ERROR};
    };
    odbc.GetData = [&](SQLHSTMT, SQLUSMALLINT column, SQLSMALLINT type, SQLPOINTER buffer, SQLLEN length,
                       SQLLEN* returned) {
        EXPECT_EQ(column, 1);
        EXPECT_EQ(type, SQL_C_CHAR);
        EXPECT_EQ(length, 7);  // the registered length and room for the closing zero
        return ScriptedOdbc::PutText("OK", buffer, length, returned);
    };

    // Parameter 1 is registered as a six-character string, so its bound column size is 6 and its
    // GetData buffer is 7.
    session.BindParameter(1, SQL_PARAM_OUTPUT, SQL_CHAR, std::string("ABCDEF"));
    session.BindParameter(2, SQL_PARAM_OUTPUT, SQL_NUMERIC, 0);
    session.SQLString("{call LOOKUP(?, ?)}");
    session.ExecuteSQL(0);
    // Executing consumes the registrations, and the registered statement goes through Prepare and
    // Execute instead of ExecDirect.
    EXPECT_EQ(session.PendingParameterCount(), 0);
    ASSERT_EQ(odbc.CountCalls("Prepare"), 1u);
    EXPECT_EQ(odbc.CountCalls("ExecDirect"), 0u);
    ASSERT_EQ(bound.size(), 2u);
    // Though registered as output, the character parameter is bound as input carrying its
    // registered text; its value is later read with GetData on column 1.
    EXPECT_EQ(bound[0].direction, SQL_PARAM_INPUT);
    EXPECT_EQ(bound[0].cType, SQL_C_CHAR);
    EXPECT_EQ(bound[0].sqlType, SQL_CHAR);
    EXPECT_EQ(bound[0].columnSize, 6u);
    EXPECT_STREQ(static_cast<const char*>(bound[0].buffer), "ABCDEF");
    EXPECT_EQ(bound[1].direction, SQL_PARAM_OUTPUT);
    // The numeric parameter is bound as a 32-bit integer output with column size 8, so the 123456
    // written at Execute comes back as int32_t.
    EXPECT_EQ(bound[1].cType, SQL_C_SLONG);
    EXPECT_EQ(bound[1].sqlType, SQL_NUMERIC);
    EXPECT_EQ(bound[1].columnSize, 8u);

    session.ResultSetColumns(1);
    session.GetNextRow(-1);
    // The second argument is the set: 0 and 1 both reach set 1 here, while 2 is outside "between 1
    // and 1".
    EXPECT_EQ(std::get<std::string>(session.FetchParameter(1, 0)), "OK");
    EXPECT_EQ(std::get<int32_t>(session.FetchParameter(2, 1)), 123456);

    ExpectRaised([&] { session.FetchParameter(1, 2); }, kBase + 1058,
                 "Set number (2 in FetchParameter not valid; between 1 and 1");
    ExpectRaised([&] { session.FetchParameter(0, 1); }, kBase + 1058,
                 "Sequence number (0 in FetchParameter not valid; there are no bound parameters in this statement");
    ExpectRaised([&] { session.FetchParameter(3, 1); }, kBase + 1058,
                 "Sequence number (3 in FetchParameter not valid; between 1 and 2");

    // Run again without registering anew: still prepared, nothing bound.
    bound.clear();
    // Running set 1 again reuses its prepared statement: Execute is called a second time, and
    // nothing is bound anew.
    session.ExecuteSQL(1);
    EXPECT_EQ(odbc.CountCalls("Execute"), 2u);
    EXPECT_TRUE(bound.empty());
}

TEST_F(FakeSessionTest, ParameterNotRegisteredAsOutput) {
    // Only parameter 2 is registered, so parameter 1 has no output value to hand out.
    session.BindParameter(2, SQL_PARAM_OUTPUT, SQL_CHAR, std::string("x"));
    session.SQLString("{call P(?, ?)}");
    session.ExecuteSQL(0);
    ExpectRaised([&] { session.FetchParameter(1, -1); }, kBase + 1059,
                 "Parameter 1 not defined as output or input/output");
}

TEST_F(FakeSessionTest, BindingFailuresRaise) {
    struct Case {
        SQLRETURN rc;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {SQL_INVALID_HANDLE, kBase + 1005, "Binding with invalid connection handle"},
        {SQL_ERROR, kBase + 1000, "Binding error (-1) for parameter 1"},
    };
    for (const Case& c : cases) {
        // The lambda captures c by reference. That holds because ExecuteSQL runs within the same
        // iteration.
        odbc.BindParameter = [&](SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                 SQLPOINTER, SQLLEN, SQLLEN*) { return c.rc; };
        // The parameter is registered anew each round, since each execution consumes the
        // registration.
        session.BindParameter(1, SQL_PARAM_OUTPUT, SQL_INTEGER, 1);
        session.SQLString("{call P(?)}");
        ExpectRaised([&] { session.ExecuteSQL(0); }, c.number, c.text);
    }
}

// The block fetch's counters: a failed fetch that leaves the driver's row
// count alone ends the rows instead of repeating the last block.
TEST_F(FakeSessionTest, BlockFetchEndsWhenAFetchFails) {
    odbc.NumResultCols = [](SQLHSTMT, SQLSMALLINT* n) {
        *n = 1;
        return SQLRETURN{SQL_SUCCESS};
    };
    SQLULEN* rowsFetched = nullptr;
    char* cells = nullptr;
    SQLLEN* indicators = nullptr;
    // This records where the session wants the rows-fetched count written, and checks that the row
    // array size equals RowsPerFetch (3).
    odbc.SetStmtAttr = [&](SQLHSTMT, SQLINTEGER attribute, SQLPOINTER value) {
        if (attribute == SQL_ATTR_ROWS_FETCHED_PTR) rowsFetched = static_cast<SQLULEN*>(value);
        if (attribute == SQL_ATTR_ROW_ARRAY_SIZE) {
            EXPECT_EQ(reinterpret_cast<SQLULEN>(value), 3u);
        }
        return SQLRETURN{SQL_SUCCESS};
    };
    // Each cell is 300 octets. The hook keeps the column's cell array and indicator array so Fetch
    // can fill three rows.
    odbc.BindCol = [&](SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER buffer, SQLLEN length, SQLLEN* indicator) {
        EXPECT_EQ(length, 300);
        cells = static_cast<char*>(buffer);
        indicators = indicator;
        return SQLRETURN{SQL_SUCCESS};
    };
    int fetches = 0;
    odbc.Fetch = [&](SQLHSTMT) -> SQLRETURN {
        // The first fetch fills "r1" to "r3" with length 2 and a count of 3. Later fetches fail
        // and leave the count at 3.
        if (++fetches > 1) return SQL_ERROR;  // and the count is not touched
        for (int row = 0; row < 3; ++row) {
            std::snprintf(cells + row * 300, 300, "r%d", row + 1);
            indicators[row] = 2;
        }
        *rowsFetched = 3;
        return SQL_SUCCESS;
    };
    session.RowsPerFetch(3);
    session.SQLString("SELECT A FROM T");
    session.ExecuteSQL(0);
    std::vector<std::string> rows;
    // Ten reads at most, so a session that replayed the stale block would show extra rows rather
    // than loop forever.
    for (int i = 0; i < 10; ++i) {
        session.GetNextRow(-1);
        if (session.CurrentRow(1).empty()) break;
        rows.push_back(session.CurrentRow(1));
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"r1", "r2", "r3"}));
}

// The driver manager's trace is the process's, so a session never switches
// it on: a tracing session writes its own trace of its calls, from the
// environment's allocation on, to its file (a Windows name mapped), each call
// with its arguments (the password as asterisks) and its return code, and
// nothing of another session's calls. A session that does not trace switches
// the driver manager's off on its connection; TraceOn set false ends the
// session's trace and does the same.
TEST_F(FakeSessionTest, ATracingSessionWritesItsOwnTrace) {
    testsupport::TempSettingsFolder folder;
    using Option = std::pair<SQLUSMALLINT, SQLULEN>;
    std::vector<std::pair<SQLHDBC, Option>> options;
    // Each connection option is kept with its connection. The trace file option's value is stored
    // as 0, so comparisons do not depend on a string's address.
    odbc.SetConnectOption = [&](SQLHDBC connection, SQLUSMALLINT option, SQLULEN value) {
        options.push_back({connection, {option, option == SQL_OPT_TRACEFILE ? 0 : value}});
        return SQLRETURN{SQL_SUCCESS};
    };
    VgerReaderDllClass6 untraced(odbc.Api());
    untraced.ConnectToVoyager();
    const Option off{SQL_OPT_TRACE, SQL_OPT_TRACE_OFF};
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].first, untraced.DatabaseHandle());
    // The untraced session sets exactly one option on its own connection: the driver manager's
    // trace off.
    EXPECT_EQ(options[0].second, off);
    options.clear();
    odbc.Calls.clear();

    const std::string file = folder.File("VrDebug.txtfile2.txt");
    std::string windowsName = file;
    // The session is given a backslash name, but the file is read by its forward-slash path, so
    // the session must map the name.
    std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
    session.TraceFileName(windowsName);
    session.TraceOn(true);
    session.uID("reader");
    session.PWD("secret-word");
    session.SQLString("SELECT 'traced'");
    session.ExecuteSQL(0);
    // This counts the driver calls of the traced session alone, from environment allocation
    // through execution. The entries in its file must match this count.
    const size_t tracedCalls = odbc.Calls.size();
    untraced.SQLString("SELECT 'untraced'");
    untraced.ExecuteSQL(0);
    // Neither session touches the driver manager's trace here: the tracing one never does, and the
    // untraced one set its option at connect.
    EXPECT_TRUE(options.empty());

    const std::string traced = testsupport::ReadFile(file);
    EXPECT_EQ(traced.find("[VgerReadDLL]["), 0u);
    // The first call in the trace is the environment's allocation.
    EXPECT_EQ(traced.find("][SQL"), traced.find("][SQLAllocEnv]\n\t\tEntry:\n"));
    EXPECT_NE(traced.find("][SQLAllocEnv]\n\t\tExit:[SQL_SUCCESS]\n\t\t\tEnvironment Out = 0x"), std::string::npos);
    EXPECT_NE(traced.find("\t\t\tServer = [LIBRARY]\n"), std::string::npos);
    EXPECT_NE(traced.find("\t\t\tUser = [reader]\n"), std::string::npos);
    EXPECT_NE(traced.find("\t\t\tAuthentication = [****]\n"), std::string::npos);
    EXPECT_EQ(traced.find("secret-word"), std::string::npos);
    EXPECT_NE(traced.find("][SQLExecDirect]\n\t\tEntry:\n\t\t\tStatement = 0x"), std::string::npos);
    EXPECT_NE(traced.find("\t\t\tSQL = [SELECT 'traced']\n"), std::string::npos);
    EXPECT_EQ(traced.find("untraced"), std::string::npos);
    // Every entry is answered by its exit.
    size_t entries = 0, exits = 0;
    for (size_t at = 0; (at = traced.find("\t\tEntry:\n", at)) != std::string::npos; ++at) ++entries;
    for (size_t at = 0; (at = traced.find("\t\tExit:[", at)) != std::string::npos; ++at) ++exits;
    EXPECT_EQ(entries, tracedCalls);
    EXPECT_EQ(exits, entries);

    session.TraceOn(false);
    // Turning tracing off sets the driver manager's trace off once on the session's own
    // connection.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].first, session.DatabaseHandle());
    EXPECT_EQ(options[0].second, off);
    session.SQLString("SELECT 'after'");
    session.ExecuteSQL(1);
    // After TraceOn(false), later executions add nothing to the file.
    EXPECT_EQ(testsupport::ReadFile(file).size(), traced.size());
}

}  // namespace
