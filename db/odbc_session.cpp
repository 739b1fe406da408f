#include "db/odbc_session.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/raised_error.h"
#include "common/runtime.h"
#include "common/utli_misc_non_utf8.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/version.h"
#include "common/flag_guard.h"

namespace {

const std::string kSource = "VgerReadDLL";
// A driver that never removes the messages it returns must not hold the
// session in GetErrorText: each handle gives at most this many.
constexpr int kMaxErrorRecordsPerHandle = 64;
constexpr SQLLEN kLongestValue = VgerReaderDllClass6::kRowBufferLength - 1;

[[noreturn]] void RaiseSession(int32_t code, const std::string& text, const std::string& source = kSource) {
    throw RaisedError(ErrorNumber::ObjectErrorBase + code, source, text);
}

[[noreturn]] void RaiseInvalidValue(const std::string& text) {
    throw RaisedError(ErrorNumber::InvalidPropertyValue, kSource, text);
}

// A number's decimal digits, "-" in front of a negative one.
std::string PlainText(int64_t value) { return rt::Str(value); }
// The same with a blank in front of a number of 0 or more.
std::string SignedText(int64_t value) { return (value >= 0 ? " " : "") + rt::Str(value); }

bool Succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The number of a handle as the messages show it.
int64_t HandleNumber(SQLHANDLE handle) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(handle)); }

SQLSMALLINT TextLength16(const std::string& text) { return rt::ToInt16(static_cast<int64_t>(text.size())); }

SQLINTEGER TextLength32(const std::string& text) {
    if (text.size() > static_cast<size_t>(std::numeric_limits<SQLINTEGER>::max()))
        RaiseRuntimeError(ErrorNumber::Overflow, kSource);
    return static_cast<SQLINTEGER>(text.size());
}

// The driver manager keeps state for the whole process: its list of
// environments and the paths of the settings files it finds a data source
// in. The calls that touch it (allocating and freeing environments and
// connections, connecting and disconnecting) run one thread at a time, in the
// order the threads asked: a thread waits at most for the sections of the
// threads that asked before it. Recursive: a call the lock holds may come
// back into a session on the same thread.
class DriverManagerLock {
public:
    // Never destroyed: a session that ends after the process's statics still takes it.
    static DriverManagerLock& Process() {
        static DriverManagerLock& lock = *new DriverManagerLock;
        return lock;
    }

    void lock() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (depth_ > 0 && owner_ == std::this_thread::get_id()) {
            ++depth_;
            return;
        }
        const uint64_t ticket = next_++;
        turns_.wait(hold, [&] { return serving_ == ticket; });
        owner_ = std::this_thread::get_id();
        depth_ = 1;
    }

    void unlock() {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (--depth_ > 0) return;
        owner_ = std::thread::id();
        ++serving_;
        turns_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turns_;
    uint64_t next_ = 0;     // the ticket of the next thread to ask
    uint64_t serving_ = 0;  // the ticket that holds the lock, or may take it
    std::thread::id owner_;
    int depth_ = 0;
};
using DriverManagerGuard = std::lock_guard<DriverManagerLock>;

// The session's trace of its calls. The driver manager's own trace is one
// file name and one switch for the whole process (setting it through a
// connection sets it for every connection), so sessions tracing to different
// files, or one tracing and one not, could share it only by taking turns, and
// turns either let a session wait without end or make sessions that trace
// alike wait on one another's statements. Each session writes its own trace
// instead: every call is entered in its file with its arguments before it
// runs, and its return code after. Each entry is written whole in one
// write, so sessions tracing to one file never wait on one another's calls.

// How a call shows in the trace: its name and its arguments' names in order.
// A name starting with "$" is input text shown whole, with "*" a secret (a
// text or its length) shown as four asterisks whatever it is; an argument
// named "... Out" receives a handle, a text or a number, shown on exit when
// the call succeeded. No text shows the password: every occurrence of it in
// a text shown, the driver's messages included, is four asterisks.
struct CallForm {
    const char* name;
    std::array<const char*, 10> arguments;
};

// One entry for each member of OdbcApi, in the order they are declared.
constexpr CallForm kCallForms[] = {
    {"SQLAllocEnv", {"Environment Out"}},
    {"SQLAllocConnect", {"Environment", "Connection Out"}},
    {"SQLSetConnectOption", {"Connection", "Option", "Value"}},
    {"SQLConnect",
     {"Connection", "$Server", "Server Length", "$User", "User Length", "*Authentication", "*Authentication Length"}},
    {"SQLAllocStmt", {"Connection", "Statement Out"}},
    {"SQLFreeStmt", {"Statement", "Option"}},
    {"SQLDisconnect", {"Connection"}},
    {"SQLFreeConnect", {"Connection"}},
    {"SQLFreeEnv", {"Environment"}},
    {"SQLSetStmtAttr", {"Statement", "Attribute", "Value", "Length"}},
    {"SQLPrepare", {"Statement", "$SQL", "Length"}},
    {"SQLExecute", {"Statement"}},
    {"SQLExecDirect", {"Statement", "$SQL", "Length"}},
    {"SQLNumResultCols", {"Statement", "Count"}},
    {"SQLBindCol", {"Statement", "Column", "C Type", "Buffer", "Buffer Length", "Indicator"}},
    {"SQLColAttributes", {"Statement", "Column", "Field", "Text", "Text Length", "Returned Length", "Number"}},
    {"SQLError",
     {"Environment", "Connection", "Statement", "State Out", "Native Error Out", "Message Out", "Message Length",
      "Returned Length"}},
    {"SQLFetch", {"Statement"}},
    {"SQLFetchScroll", {"Statement", "Orientation", "Offset"}},
    {"SQLGetData", {"Statement", "Column", "C Type", "Buffer", "Buffer Length", "Returned Length"}},
    {"SQLBindParameter",
     {"Statement", "Number", "Direction", "C Type", "SQL Type", "Column Size", "Decimal Digits", "Buffer",
      "Buffer Length", "Indicator"}},
};
static_assert(sizeof(OdbcApi) == std::size(kCallForms) * sizeof(&SQLFetch), "a form for every member of OdbcApi");

// The form of a member of OdbcApi, found by the member's place in the table.
template <typename Call>
const CallForm& FormOf(Call OdbcApi::*call) {
    static const OdbcApi layout{};
    const auto at = reinterpret_cast<const char*>(&(layout.*call)) - reinterpret_cast<const char*>(&layout);
    return kCallForms[static_cast<size_t>(at) / sizeof(layout.*call)];
}

std::string PointerText(const void* pointer) {
    if (pointer == nullptr) return "(nil)";
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

const std::string kMask = "****";

// The text with every occurrence of any of the secrets as the mask, each
// found in the text as given (the longest where two begin at one place), so
// that a mask is never masked again.
std::string SecretsMasked(const std::string& text, std::initializer_list<const std::string*> secrets) {
    std::string masked;
    for (size_t at = 0; at < text.size();) {
        size_t found = 0;
        for (const std::string* secret : secrets)
            if (secret->size() > found && text.compare(at, secret->size(), *secret) == 0) found = secret->size();
        if (found > 0) {
            masked += kMask;
            at += found;
        } else {
            masked += text[at++];
        }
    }
    return masked;
}

// The passwords a trace must not show: the session's, and the one its
// connection was opened with (the session's may have changed since).
struct TraceSecrets {
    const std::string& current;
    const std::string& connected;

    std::string Hidden(const std::string& text) const { return SecretsMasked(text, {&current, &connected}); }
};

template <typename T>
std::string ArgumentText(const char* name, T value, const TraceSecrets& secrets) {
    if constexpr (std::is_same_v<T, SQLCHAR*>) {
        if (value != nullptr && name[0] == '$')
            return "[" + secrets.Hidden(reinterpret_cast<const char*>(value)) + "]";
        if (value != nullptr && name[0] == '*') return "[" + kMask + "]";
        return PointerText(value);
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return PointerText(value);
    } else {
        return name[0] == '*' ? kMask : std::to_string(value);
    }
}

std::string ReturnCodeText(SQLRETURN rc) {
    switch (rc) {
        case SQL_SUCCESS: return "SQL_SUCCESS";
        case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
        case SQL_NO_DATA: return "SQL_NO_DATA";
        case SQL_ERROR: return "SQL_ERROR";
        case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
        case SQL_NEED_DATA: return "SQL_NEED_DATA";
        case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
        default: return std::to_string(rc);
    }
}

// The first line of an entry: the source, the process, the time in seconds.
std::string TraceEntryHead() {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    char head[96];
    std::snprintf(head, sizeof head, "[%s][%ld][%lld.%06lld]", kSource.c_str(), static_cast<long>(getpid()),
                  static_cast<long long>(micros / 1000000), static_cast<long long>(micros % 1000000));
    return head;
}

// The name of a call's argument at `at` ("?" past the form's names).
const char* ArgumentName(const CallForm& form, size_t at) {
    return at < form.arguments.size() && form.arguments[at] != nullptr ? form.arguments[at] : "?";
}

template <typename... Args>
std::string CallEntry(const CallForm& form, const TraceSecrets& secrets, Args... args) {
    std::string entry = TraceEntryHead() + "[" + form.name + "]\n\t\tEntry:\n";
    size_t at = 0;
    // A text shown with the password masked is followed by its length, which
    // would tell the password's: that shows as asterisks too.
    bool lengthTells = false;
    const auto add = [&](auto value) {
        using T = decltype(value);
        const char* name = ArgumentName(form, at++);
        const bool marked = name[0] == '$' || name[0] == '*';
        std::string shown = ArgumentText(name, value, secrets);
        if constexpr (std::is_integral_v<T>)
            if (lengthTells) shown = kMask;
        lengthTells = false;
        if constexpr (std::is_same_v<T, SQLCHAR*>)
            lengthTells = name[0] == '$' && value != nullptr &&
                          shown != "[" + std::string(reinterpret_cast<const char*>(value)) + "]";
        entry += std::string("\t\t\t") + (marked ? name + 1 : name) + " = " + shown + "\n";
    };
    (add(args), ...);
    return entry;
}

template <typename... Args>
std::string CallExit(const CallForm& form, const TraceSecrets& secrets, SQLRETURN rc, Args... args) {
    std::string entry = TraceEntryHead() + "[" + form.name + "]\n\t\tExit:[" + ReturnCodeText(rc) + "]\n";
    size_t at = 0;
    const auto add = [&](auto value) {
        using T = decltype(value);
        const std::string_view name = ArgumentName(form, at++);
        if constexpr (std::is_same_v<T, SQLHANDLE*> || std::is_same_v<T, SQLCHAR*> || std::is_same_v<T, SQLINTEGER*>) {
            if (value == nullptr || !Succeeded(rc) || name.size() <= 4 || name.substr(name.size() - 4) != " Out") return;
            std::string shown;
            if constexpr (std::is_same_v<T, SQLHANDLE*>) shown = PointerText(*value);
            else if constexpr (std::is_same_v<T, SQLCHAR*>)
                shown = "[" + secrets.Hidden(reinterpret_cast<const char*>(value)) + "]";
            else shown = std::to_string(*value);
            entry += "\t\t\t" + std::string(name) + " = " + shown + "\n";
        }
    };
    (add(args), ...);
    return entry;
}

// Appends an entry to a trace file in one write: the system puts each such
// write whole at the file's end, so sessions tracing to one file need no lock
// between them. Nothing the file is can hold the session: a named pipe that
// nothing reads, or one that is full, loses the entry, as a file that cannot
// be written does.
void AppendTrace(const std::string& path, const std::string& entry) noexcept {
    (void)platform::AppendWithoutWaiting(path, entry);
}

// The length of a value's first `length` octets without an incomplete UTF-8
// character at their end, so that a cut value holds no octet cut from its
// character. Octets that begin no character are left as they are.
size_t WholeCharacterLength(const char* octets, size_t length) {
    for (size_t back = 1; back <= std::min<size_t>(length, 4); ++back) {
        const auto octet = static_cast<unsigned char>(octets[length - back]);
        if ((octet & 0xC0) == 0x80) continue;  // a continuation octet: look further back
        if (octet < 0xC0) return length;
        const size_t needed = octet >= 0xF0 ? 4 : octet >= 0xE0 ? 3 : 2;
        return back < needed ? length - back : length;
    }
    return length;
}

// The same for hexadecimal text, two digits an octet: an even number of
// digits, without those of an incomplete character at the end.
size_t WholeCharacterHexLength(const char* digits, size_t length) {
    length &= ~static_cast<size_t>(1);
    const size_t tailDigits = std::min<size_t>(length, 8);
    const std::string tail = UtliMiscNonUtf8::HexToText(std::string(digits + length - tailDigits, tailDigits));
    return length - 2 * (tail.size() - WholeCharacterLength(tail.data(), tail.size()));
}
}  // namespace

template <typename Call, typename... Args>
SQLRETURN VgerReaderDllClass6::Dm(Call OdbcApi::*call, Args... args) {
    if (CallTrace.empty()) return (Api.*call)(args...);
    const CallForm& form = FormOf(call);
    const TraceSecrets secrets{PWD_, ConnectedPassword};
    AppendTrace(CallTrace, CallEntry(form, secrets, args...));
    const SQLRETURN rc = (Api.*call)(args...);
    AppendTrace(CallTrace, CallExit(form, secrets, rc, args...));
    return rc;
}

void VgerReaderDllClass6::TraceOff() {
    // The session's calls are traced no more; the driver manager's trace
    // (set in its settings, if at all) is switched off through the connection.
    CallTrace.clear();
    Dm(&OdbcApi::SetConnectOption, Connection, SQL_OPT_TRACE, SQLULEN{SQL_OPT_TRACE_OFF});
}

std::string SecretMasked(std::string text, const std::string& secret) { return SecretsMasked(text, {&secret}); }

int16_t HexTextColumn(int16_t searchType) {
    switch (searchType) {
        case SearchTypeBibHeading: return 4;
        case SearchTypeStandardNumber: return 3;
        case SearchTypeHeading: return 4;
        case SearchTypeHeadingId: return 2;
        case SearchTypeSubdivisionId: return 2;
        case SearchTypeCallNumber: return 3;
        default: return 0;
    }
}

VgerReaderDllClass6::VgerReaderDllClass6(const OdbcApi& api) : Api(api) {
    IsRetrieval(false);
    ResultSets.emplace_back();
}

VgerReaderDllClass6::~VgerReaderDllClass6() {
    try {
        if (!HandlesLent_ || OwnHandles) {
            Disconnect();
        } else {
            // The owner keeps its environment and connection; the statements
            // are the session's own and point into it, so they go with it.
            for (ResultSetEntry& set : ResultSets)
                if (set.Statement != SQL_NULL_HSTMT) Dm(&OdbcApi::FreeStmt, set.Statement, SQL_DROP);
        }
    } catch (...) {
        // Nothing may leave a destructor.
    }
}

// --- result sets --------------------------------------------------------------

ResultSetEntry& VgerReaderDllClass6::Set(int16_t ixSet) {
    if (ixSet < 0 || static_cast<size_t>(ixSet) >= ResultSets.size())
        RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    return ResultSets[static_cast<size_t>(ixSet)];
}

const ResultSetEntry& VgerReaderDllClass6::ResultSetAt(int16_t ixSet) const {
    if (ixSet < 0 || static_cast<size_t>(ixSet) >= ResultSets.size())
        RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    return ResultSets[static_cast<size_t>(ixSet)];
}

bool VgerReaderDllClass6::CheckResultSet(int16_t icSet) {
    if (icSet >= 0 && icSet <= SetCount_) {
        RaiseOnInvalidSet = false;
        return true;
    }
    if (RaiseOnInvalidSet) RaiseInvalidValue("Invalid value for ResultSet property (" + PlainText(icSet) + ")");
    return false;
}

void VgerReaderDllClass6::ResultSet(int16_t vNewValue) {
    RaiseOnInvalidSet = true;
    CheckResultSet(vNewValue);
    CurrentSet = vNewValue;
}

void VgerReaderDllClass6::IsRetrieval(bool vNewValue) {
    IsRetrieval_ = vNewValue;
    LowestCurrentRowSet_ = vNewValue ? 0 : 1;
}

std::string VgerReaderDllClass6::SQLString() const { return Current().SqlText; }

void VgerReaderDllClass6::SQLString(const std::string& vNewValue) {
    SQLString_ = vNewValue;
    SqlStringIsNew = true;
}

int16_t VgerReaderDllClass6::ResultSetColumns() const { return Current().ColumnCount; }

void VgerReaderDllClass6::ResultSetColumns(int16_t vNewValue) { Current().ColumnCount = vNewValue; }

SQLHSTMT VgerReaderDllClass6::ResultSetStatement() const { return Current().Statement; }

int16_t VgerReaderDllClass6::ResultSetSearchType() const { return Current().SearchType; }

void VgerReaderDllClass6::ResultSetSearchType(int16_t vNewValue) { Current().SearchType = vNewValue; }

void VgerReaderDllClass6::ResultSetWholeColumn(int16_t iColumn) { Current().WholeColumn = iColumn; }

int16_t VgerReaderDllClass6::ColumnCount(int16_t ixSet) {
    const int16_t set = ixSet < 1 ? CurrentSet : ixSet;
    RaiseOnInvalidSet = true;
    CheckResultSet(set);
    return Set(set).ColumnCount;
}

std::string VgerReaderDllClass6::ColumnHeaders(int16_t ixSet) {
    const int16_t set = ixSet < 1 ? CurrentSet : ixSet;
    RaiseOnInvalidSet = true;
    CheckResultSet(set);
    // The labels are built for the set in force, which need not be the one asked for.
    if (Set(set).ColumnHeaders.empty()) DisplayResultHeaders();
    return Set(set).ColumnHeaders;
}

std::vector<std::string> VgerReaderDllClass6::ColumnLabels() {
    ColumnHeaders(-1);
    return Current().ColumnLabels;
}

void VgerReaderDllClass6::ResultSetColumnDataType(int16_t iColumn, int16_t iValue) {
    ResultSetEntry& set = Current();
    if (iColumn < 0) RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    if (set.ColumnTypes.size() <= static_cast<size_t>(iColumn)) set.ColumnTypes.resize(static_cast<size_t>(iColumn) + 1, 0);
    set.ColumnTypes[static_cast<size_t>(iColumn)] = iValue;
}

int32_t VgerReaderDllClass6::RowsPerFetch() const { return CurrentSet < 1 ? 0 : Current().RowsPerFetch; }

void VgerReaderDllClass6::RowsPerFetch(int32_t vNewValue) { PendingRowsPerFetch = rt::ToInt16(vNewValue); }

void VgerReaderDllClass6::PushResultSet() {
    const int16_t depth = rt::ToInt16(static_cast<int64_t>(StackDepth_) + 1);
    if (depth > StackSlots_) {
        const int16_t slots = rt::ToInt16(static_cast<int64_t>(StackSlots_) + 10);
        SetStack.resize(static_cast<size_t>(slots) + 1, 0);
        StackSlots_ = slots;
    }
    StackDepth_ = depth;
    SetStack.at(static_cast<size_t>(depth)) = CurrentSet;
}

void VgerReaderDllClass6::PopResultSet() {
    // Index 0, which no push fills, holds 0: one unmatched pop makes set 0
    // current; a second one finds no index -1.
    if (StackDepth_ < 0 || static_cast<size_t>(StackDepth_) >= SetStack.size())
        RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    ResultSet(SetStack[static_cast<size_t>(StackDepth_)]);
    StackDepth_ = static_cast<int16_t>(StackDepth_ - 1);
}

// --- connection -------------------------------------------------------------------

void VgerReaderDllClass6::EnvironmentHandle(SQLHENV vNewValue) {
    if (Environment != SQL_NULL_HENV || vNewValue == SQL_NULL_HENV) return;
    Environment = vNewValue;
    HandlesLent_ = true;
}

void VgerReaderDllClass6::DatabaseHandle(SQLHDBC vNewValue) {
    if (Connection != SQL_NULL_HDBC || vNewValue == SQL_NULL_HDBC) return;
    Connection = vNewValue;
    HandlesLent_ = true;
}

bool VgerReaderDllClass6::TraceOn() {
    if (TraceFileName_.empty()) TraceFileName_ = "c:\\temp\\log.log";
    return TraceOn_;
}

void VgerReaderDllClass6::TraceOn(bool vNewValue) {
    TraceOn_ = vNewValue;
    if (!vNewValue) TraceOff();
}

std::string VgerReaderDllClass6::Version() const {
    const platform::ProgramVersion version;
    return PlainText(version.Major) + "." + PlainText(version.Minor) + "." + PlainText(version.Revision);
}

void VgerReaderDllClass6::ConnectToVoyager() {
    if (Connected_) return;
    // A window event handled during the yield below must not connect the
    // half-open session a second time.
    if (Connecting)
        RaiseSession(SessionErrorCode::Connection, "Could not establish a database connection to " + DSN_ + LineFeed +
                                                       LineFeed + "The connection is still being opened");
    FlagGuard connecting(Connecting);

    // Both handles held (lent, or left by an attempt that failed at the
    // retrieval statement): only the retrieval statement is missing.
    if (Environment == SQL_NULL_HENV || Connection == SQL_NULL_HDBC) ConnectSteps();

    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(Dm(&OdbcApi::AllocStmt, Connection, &statement)))
        RaiseSession(SessionErrorCode::RetrievalStatementHandle, "Could not allocate a 'retrieval' statement handle");
    RetrieveStatement_ = statement;
    Set(0).Statement = statement;
    Connected_ = true;
}

// Environment, connection handle, the yield and SQLConnect, all but the
// yield under the driver manager's lock.
void VgerReaderDllClass6::ConnectSteps() {
    // A single handle held is not used (a lent environment without a lent connection).
    Environment = SQL_NULL_HENV;
    Connection = SQL_NULL_HDBC;

    // The session's calls are traced to its file from the first one on.
    if (TraceOn_ && !TraceFileName_.empty()) CallTrace = platform::MapWindowsPath(TraceFileName_);
    {
        const DriverManagerGuard section(DriverManagerLock::Process());
        SQLHENV environment = SQL_NULL_HENV;
        if (!Succeeded(Dm(&OdbcApi::AllocEnv, &environment)))
            RaiseSession(SessionErrorCode::EnvironmentHandle, "Could not allocate an environment handle");
        Environment = environment;
        OwnHandles = true;
        SQLHDBC connection = SQL_NULL_HDBC;
        if (!Succeeded(Dm(&OdbcApi::AllocConnect, Environment, &connection))) {
            Dm(&OdbcApi::FreeEnv, Environment);
            Environment = SQL_NULL_HENV;
            RaiseSession(SessionErrorCode::ConnectionHandle, "Could not allocate a connection handle");
        }
        Connection = connection;
    }

    try {
        platform::DoEvents();
    } catch (...) {
        FreeOwnHandles();
        throw;
    }

    const DriverManagerGuard section(DriverManagerLock::Process());
    std::string dsn = DSN_, user = uID_, password = PWD_;
    ConnectedPassword = PWD_;
    const SQLRETURN rc = Dm(&OdbcApi::Connect, Connection, reinterpret_cast<SQLCHAR*>(dsn.data()), TextLength16(dsn),
                                     reinterpret_cast<SQLCHAR*>(user.data()), TextLength16(user),
                                     reinterpret_cast<SQLCHAR*>(password.data()), TextLength16(password));
    if (!Succeeded(rc)) {
        GetErrorText();
        FreeOwnHandles();
        RaiseSession(SessionErrorCode::Connection, "Could not establish a database connection to " + DSN_ + LineFeed +
                                                       LineFeed + ErrorText_ + LineFeed + SignedText(rc));
    }

    if (!TraceOn_) TraceOff();
}

// Frees and forgets a connection handle and environment the session allocated itself.
void VgerReaderDllClass6::FreeOwnHandles() {
    const DriverManagerGuard section(DriverManagerLock::Process());
    if (Connection != SQL_NULL_HDBC) Dm(&OdbcApi::FreeConnect, Connection);
    if (Environment != SQL_NULL_HENV) Dm(&OdbcApi::FreeEnv, Environment);
    Connection = SQL_NULL_HDBC;
    Environment = SQL_NULL_HENV;
    OwnHandles = false;
}

void VgerReaderDllClass6::Disconnect() {
    // The owner keeps the life of handles it lent; a session that set a single
    // lent handle aside and connected on its own frees what it allocated.
    if (HandlesLent_ && !OwnHandles) return;
    // Called from an event handled during the connection's yield: the outer
    // call still uses the handles.
    if (Connecting) return;
    // Handles are held without a finished connection when the retrieval
    // statement could not be allocated; they are released as well.
    if (!Connected_ && Environment == SQL_NULL_HENV && Connection == SQL_NULL_HDBC) return;

    for (int16_t set = 0; set <= SetCount_; ++set) {
        ResultSetEntry& entry = Set(set);
        if (entry.Statement != SQL_NULL_HSTMT) {
            Dm(&OdbcApi::FreeStmt, entry.Statement, SQL_CLOSE);
            Dm(&OdbcApi::FreeStmt, entry.Statement, SQL_DROP);
        }
        entry.Statement = SQL_NULL_HSTMT;
    }
    RetrieveStatement_ = SQL_NULL_HSTMT;
    SetCount_ = 0;
    ResultSets.clear();
    ResultSets.emplace_back();

    const DriverManagerGuard section(DriverManagerLock::Process());
    if (Connection != SQL_NULL_HDBC) {
        Dm(&OdbcApi::Disconnect, Connection);
        Dm(&OdbcApi::FreeConnect, Connection);
    }
    if (Environment != SQL_NULL_HENV) Dm(&OdbcApi::FreeEnv, Environment);
    Connection = SQL_NULL_HDBC;
    Environment = SQL_NULL_HENV;
    OwnHandles = false;
    Connected_ = false;
}

// --- statements ---------------------------------------------------------------------

void VgerReaderDllClass6::AssignStatementHandle() {
    if (CurrentSet >= 1) return;  // an existing set keeps its statement
    const int16_t number = rt::ToInt16(static_cast<int64_t>(SetCount_) + 1);
    // The table grows before the count takes the new set.
    ResultSets.resize(static_cast<size_t>(number) + 1);
    ResultSets[static_cast<size_t>(number)] = ResultSetEntry{};
    SetCount_ = number;
    ResultSet(number);

    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(Dm(&OdbcApi::AllocStmt, Connection, &statement)))
        RaiseSession(SessionErrorCode::StatementHandle,
                     "Could not allocate a statement handle for set " + PlainText(number));
    ResultSetEntry& entry = Set(number);
    entry.SearchType = SearchTypeSql;
    entry.Statement = statement;
}

void VgerReaderDllClass6::FreeStatement(SQLHSTMT lStmt) { Dm(&OdbcApi::FreeStmt, lStmt, SQL_CLOSE); }

void VgerReaderDllClass6::ExecuteSQL(int16_t ixSet) {
    if (SQLString_.empty()) RaiseSession(SessionErrorCode::NoSqlString, "No SQLString supplied");
    ConnectToVoyager();
    if (ixSet >= 0) ResultSet(ixSet);
    AssignStatementHandle();

    ResultSetEntry& set = Current();
    set.SqlText = SQLString_;
    set.ScrollStarted = false;
    set.BlockCells.clear();
    set.BlockRowCount = 0;
    set.RowsPerFetch = PendingRowsPerFetch;
    PendingRowsPerFetch = 0;

    Dm(&OdbcApi::FreeStmt, set.Statement, SQL_CLOSE);
    Dm(&OdbcApi::FreeStmt, set.Statement, SQL_RESET_PARAMS);
    if (set.BlockAttributesSet) Dm(&OdbcApi::FreeStmt, set.Statement, SQL_UNBIND);
    if (set.RowsPerFetch > 0) {
        // The block buffer holds 25 rows; a larger request is fetched 25 rows at a time.
        const SQLULEN rows = static_cast<SQLULEN>(std::min<int16_t>(set.RowsPerFetch, kBlockRows));
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0);
        RowStatus.fill(0);
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROW_STATUS_PTR, RowStatus.data(), 0);
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROWS_FETCHED_PTR, &RowsFetched, 0);
        set.BlockAttributesSet = true;
    } else if (set.BlockAttributesSet) {
        // Run without rows per fetch: the statement goes back to one row at a time.
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
        Dm(&OdbcApi::SetStmtAttr, set.Statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        set.BlockAttributesSet = false;
    }
    RowsFetched = 0;

    if (PendingParameterCount_ > 0) {
        if (SqlStringIsNew) {
            set.Prepared = true;
            std::string text = set.SqlText;
            Dm(&OdbcApi::Prepare, set.Statement, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
        }
        set.ParameterCount = PendingParameterCount_;
        const size_t slots = static_cast<size_t>(PendingParameterSlots_);
        if (set.Parameters.size() < slots + 1) set.Parameters.resize(slots + 1);
        for (size_t i = 1; i <= slots; ++i) set.Parameters[i] = PendingParameters[i];
        for (size_t i = 1; i <= slots; ++i) PendingParameters[i].Pending = false;
        PendingParameterCount_ = 0;
        if (set.Statement == SQL_NULL_HSTMT) {
            set.ColumnCount = 0;
            set.ColumnHeaders.clear();
            set.ColumnLabels.clear();
            return;
        }
    } else if (SqlStringIsNew && set.ParameterCount == 0) {
        set.Prepared = false;
    }

    SqlStringIsNew = false;
    MyExecuteSQL(SQLString_, set.Statement, true);
}

void VgerReaderDllClass6::MyExecuteSQL(const std::string& sSqlString, SQLHSTMT lStmt,
                                       bool bCameHereFromInternalExecuteSql) {
    if (sSqlString.empty()) RaiseSession(SessionErrorCode::NoSqlString, "No SQLString supplied");
    // The statement belongs to the set in force (the callers make it current):
    // a new execution starts its block cache and scrolling afresh.
    ResultSetEntry& set = Current();
    set.BlockPosition = 0;
    set.BlockCells.clear();
    set.BlockRowCount = 0;
    set.ScrollStarted = false;
    set.WholeColumn = 0;
    if (!bCameHereFromInternalExecuteSql) Dm(&OdbcApi::FreeStmt, lStmt, SQL_CLOSE);

    SQLRETURN rc;
    if (set.Prepared) {
        BindStoredParameters(lStmt);
        rc = Dm(&OdbcApi::Execute, lStmt);
    } else {
        std::string text = sSqlString;
        rc = Dm(&OdbcApi::ExecDirect, lStmt, reinterpret_cast<SQLCHAR*>(text.data()), TextLength32(text));
    }

    if (Succeeded(rc) || rc == SQL_NEED_DATA) {
        // The labels are those of the statement just run; they are built again on demand.
        Current().ColumnHeaders.clear();
        Current().ColumnLabels.clear();
        CountResultColumns();
        if (Current().RowsPerFetch > 1) BindBlockColumns();
        return;
    }

    try {
        GetErrorText();
    } catch (const std::exception&) {
        ErrorText_ = "No error text at #1";
    }
    const std::string handle = SignedText(HandleNumber(lStmt));
    RaiseSession(SessionErrorCode::StatementError,
                 handle + " : " + sSqlString + " : " + ErrorText_ + LineFeed + "Return: " + SignedText(rc),
                 handle + " " + kSource);
}

void VgerReaderDllClass6::CountResultColumns() {
    ResultSetEntry& set = Current();
    SQLSMALLINT count = 0;
    Dm(&OdbcApi::NumResultCols, set.Statement, &count);
    set.ColumnCount = count;
}

// Every column of the statement gets its cells in the set's block buffer.
void VgerReaderDllClass6::BindBlockColumns() {
    ResultSetEntry& set = Current();
    const size_t columns = static_cast<size_t>(std::max<int16_t>(set.ColumnCount, 0));
    // No binding of an earlier execution may point into the buffer as it is remade.
    Dm(&OdbcApi::FreeStmt, set.Statement, SQL_UNBIND);
    set.BlockBuffer.assign(columns * kBlockRows * kBlockCellLength, '\0');
    set.BlockIndicators.assign(columns * kBlockRows, 0);
    for (size_t c = 0; c < columns; ++c)
        Dm(&OdbcApi::BindCol, set.Statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR,
                    set.BlockBuffer.data() + c * kBlockRows * kBlockCellLength, kBlockCellLength,
                    set.BlockIndicators.data() + c * kBlockRows);
}

void VgerReaderDllClass6::DisplayResultHeaders() {
    ResultSetEntry& set = Current();
    set.ColumnHeaders.clear();
    set.ColumnLabels.clear();
    for (int16_t column = 1; column <= set.ColumnCount; ++column) {
        SQLCHAR label[256] = {};
        SQLSMALLINT length = 0;
        SQLLEN number = 0;
        Dm(&OdbcApi::ColAttributes, set.Statement, static_cast<SQLUSMALLINT>(column), SQL_COLUMN_LABEL, label, 255, &length,
                          &number);
        set.ColumnLabels.emplace_back(reinterpret_cast<const char*>(label),
                                      static_cast<size_t>(std::clamp<SQLSMALLINT>(length, 0, 254)));
        if (!set.ColumnHeaders.empty()) set.ColumnHeaders += LineFeed;
        set.ColumnHeaders += set.ColumnLabels.back();
    }
}

void VgerReaderDllClass6::GetErrorText() {
    ErrorText_.clear();
    ErrorStateInvalidCursor = false;
    const SQLHSTMT statement = CurrentSet >= 0 && static_cast<size_t>(CurrentSet) < ResultSets.size()
                                   ? ResultSets[static_cast<size_t>(CurrentSet)].Statement
                                   : SQL_NULL_HSTMT;
    struct Handles {
        SQLHENV environment;
        SQLHDBC connection;
        SQLHSTMT statement;
    };
    const Handles passes[] = {{Environment, SQL_NULL_HDBC, SQL_NULL_HSTMT},
                              {SQL_NULL_HENV, Connection, SQL_NULL_HSTMT},
                              {SQL_NULL_HENV, SQL_NULL_HDBC, statement}};
    for (const Handles& pass : passes) {
        for (int record = 0; record < kMaxErrorRecordsPerHandle; ++record) {
            SQLCHAR state[16] = {};
            SQLINTEGER nativeError = 0;
            SQLCHAR message[512] = {};
            SQLSMALLINT length = 0;
            const SQLRETURN rc = Dm(&OdbcApi::Error, pass.environment, pass.connection, pass.statement, state, &nativeError,
                                           message, 512, &length);
            if (!Succeeded(rc)) break;
            if (!ErrorText_.empty()) ErrorText_ += LineFeed;
            // Drivers word "invalid cursor state" differently; its SQLSTATE is 24000.
            if (std::memcmp(state, "24000", 5) == 0) ErrorStateInvalidCursor = true;
            if (length <= 0) {
                ErrorText_ += "Error--No error information available";
            } else {
                ErrorText_.append(reinterpret_cast<const char*>(message),
                                  static_cast<size_t>(std::min<SQLSMALLINT>(length, 511)));
                ErrorText_ += " Native error: " + SignedText(nativeError);
            }
            if (rc != SQL_SUCCESS) break;  // message cut: on to the next handle
        }
    }
    if (ErrorText_.empty()) ErrorText_ = "Can't retrieve error message text";
}

bool VgerReaderDllClass6::InvalidCursorState() const {
    return ErrorStateInvalidCursor || ErrorText_.find("Invalid cursor state") != std::string::npos;
}

// --- rows -------------------------------------------------------------------------------

void VgerReaderDllClass6::GetNextRow(int16_t ixSet) {
    if (!Connected_) return;
    const int16_t set = ixSet < 1 ? CurrentSet : ixSet;
    RaiseOnInvalidSet = true;
    CheckResultSet(set);
    RealNextRow(Set(set).Statement);
}

void VgerReaderDllClass6::GetNextRowScroll(int32_t lFetchDirection, int16_t iRowsToScroll) {
    if (!Connected_) return;
    RaiseOnInvalidSet = true;
    CheckResultSet(CurrentSet);
    RealNextRowScroll(Current().Statement, lFetchDirection, iRowsToScroll);
}

// One empty value for each column of the current set; the strings keep their room.
void VgerReaderDllClass6::EmptyValues() {
    ResultSetEntry& set = Current();
    const size_t entries = static_cast<size_t>(std::max<int16_t>(set.ColumnCount, 0)) + 1;
    if (set.Values.size() > entries) set.Values.resize(entries);
    for (std::string& value : set.Values) value.clear();
    set.Values.resize(entries);
}

bool VgerReaderDllClass6::RealNextRow(SQLHSTMT lStmt) {
    EmptyValues();
    if (Current().RowsPerFetch >= 2) return NextBlockRow(lStmt);
    if (!FetchDelivered(Dm(&OdbcApi::Fetch, lStmt), lStmt)) return false;
    ReadColumns(lStmt);
    return true;
}

void VgerReaderDllClass6::RealNextRowScroll(SQLHSTMT lStmt, int32_t lFetchDirection, int16_t iRowsToScroll) {
    EmptyValues();
    ResultSetEntry& set = Current();
    SQLRETURN rc;
    if (!set.ScrollStarted) {
        // The first scrolling fetch after an execution goes to the first row.
        rc = Dm(&OdbcApi::FetchScroll, lStmt, SQL_FETCH_FIRST, 0);
        set.ScrollStarted = true;
    } else {
        const bool fits = lFetchDirection >= INT16_MIN && lFetchDirection <= INT16_MAX;
        rc = Dm(&OdbcApi::FetchScroll, lStmt, fits ? static_cast<SQLSMALLINT>(lFetchDirection) : 0, iRowsToScroll);
    }
    if (!FetchDelivered(rc, lStmt)) return;
    ReadColumns(lStmt);
}

// True when the fetch delivered a row. A failed fetch raises nothing; after a
// statement without rows its output parameters are collected.
bool VgerReaderDllClass6::FetchDelivered(SQLRETURN rc, SQLHSTMT lStmt) {
    LastFetchFailed_ = !Succeeded(rc) && rc != SQL_NO_DATA;
    if (Succeeded(rc)) return true;
    if (rc == SQL_ERROR) {
        GetErrorText();
        if (InvalidCursorState()) CollectOutputParameters(lStmt);
    }
    return false;
}

void VgerReaderDllClass6::ReadColumns(SQLHSTMT lStmt) {
    ResultSetEntry& set = Current();
    const int16_t columns = set.ColumnCount;
    if (columns > 0 && set.ColumnTypes.size() < static_cast<size_t>(columns) + 1)
        set.ColumnTypes.resize(static_cast<size_t>(columns) + 1, 0);
    const int16_t hexColumn = HexTextColumn(set.SearchType);

    std::array<char, kRowBufferLength> buffer;
    for (int16_t column = 1; column <= columns; ++column) {
        const int16_t type = set.ColumnTypes[static_cast<size_t>(column)];
        const bool bCharacter = type == 0 || type == SQL_C_CHAR;
        const bool bWhole = column == set.WholeColumn || set.WholeColumn == kEveryColumnWhole || column == hexColumn;
        std::string& value = set.Values[static_cast<size_t>(column)];
        for (bool bFirst = true;; bFirst = false) {
            SQLLEN length = 0;
            const SQLRETURN rc = Dm(&OdbcApi::GetData, lStmt, static_cast<SQLUSMALLINT>(column), type == 0 ? SQL_C_CHAR : type,
                                             buffer.data(), kRowBufferLength, &length);
            if (!bFirst && rc == SQL_NO_DATA) break;  // a whole column that filled its last read
            if (!Succeeded(rc)) {
                GetErrorText();
                if (InvalidCursorState()) return;  // columns read so far stay
                std::string text = ErrorText_;
                if (text.empty())
                    text = rc == SQL_ERROR ? "Error in SQL statement"
                                           : "Error message text not found for return code " + PlainText(rc);
                RaiseSession(SessionErrorCode::StatementError, text);
            }
            // A value longer than the buffer (or of unknown length) keeps what
            // fits, up to its last whole character, unless its column is read
            // whole: then the driver gives the rest in further reads.
            const bool bCut = length == SQL_NO_TOTAL || length > kLongestValue;
            if (bCut) {
                length = kLongestValue;
                if (!bWhole && bCharacter)
                    length = static_cast<SQLLEN>(WholeCharacterLength(buffer.data(), static_cast<size_t>(length)));
            }
            if (length > 0) value.append(buffer.data(), static_cast<size_t>(length));
            if (!bCut || !bWhole) break;
        }

        if (column == 2) {
            if (set.SearchType == SearchTypeBibHeading) {
                if (value.size() > 3) value.resize(3);
            } else if (set.SearchType == SearchTypeStandardNumber) {
                if (value.size() > 4) value.resize(4);
                if (!value.empty() && value[0] == 'A') value[0] = '0';
            }
        }
    }
}

bool VgerReaderDllClass6::NextBlockRow(SQLHSTMT lStmt) {
    ResultSetEntry& set = Current();
    // The columns bound at the execution (the count may have been set since).
    const auto columns = static_cast<int16_t>(std::min<size_t>(static_cast<size_t>(std::max<int16_t>(set.ColumnCount, 0)),
                                                               set.BlockIndicators.size() / kBlockRows));
    set.BlockPosition += 1;
    if (set.BlockPosition > set.BlockRowCount) {
        // A failed fetch must not leave the count of the block before.
        RowsFetched = 0;
        Dm(&OdbcApi::Fetch, lStmt);
        const auto count = static_cast<int32_t>(std::min<SQLULEN>(RowsFetched, kBlockRows));
        // The cells are made aside and put in place whole with their count: a
        // failure on the way leaves no block, as a failed fetch does.
        set.BlockRowCount = 0;
        if (count == 0) return false;
        const int16_t hexColumn = HexTextColumn(set.SearchType);
        std::vector<std::string> cells(static_cast<size_t>(count) * static_cast<size_t>(columns));
        for (int32_t row = 0; row < count; ++row) {
            for (int16_t column = 1; column <= columns; ++column) {
                const size_t c = static_cast<size_t>(column) - 1;
                const size_t r = static_cast<size_t>(row);
                std::string& cell = cells[r * static_cast<size_t>(columns) + c];
                // A NULL cell reads as empty, whatever the buffer still holds.
                const SQLLEN indicator = set.BlockIndicators[c * kBlockRows + r];
                if (indicator == SQL_NULL_DATA) continue;
                const char* octets = set.BlockBuffer.data() + (c * kBlockRows + r) * kBlockCellLength;
                size_t length = strnlen(octets, kBlockCellLength);
                // A value longer than its cell keeps what fits, up to a whole
                // character (in hexadecimal text, a whole octet as well).
                if (indicator == SQL_NO_TOTAL || indicator >= kBlockCellLength)
                    length = column == hexColumn ? WholeCharacterHexLength(octets, length)
                                                 : WholeCharacterLength(octets, length);
                cell.assign(octets, length);
            }
        }
        set.BlockCells.swap(cells);
        set.BlockWidth = columns;
        set.BlockRowCount = count;
        set.BlockPosition = 1;
    }
    const size_t first = static_cast<size_t>(set.BlockPosition - 1) * static_cast<size_t>(set.BlockWidth);
    if (first + static_cast<size_t>(set.BlockWidth) > set.BlockCells.size())
        RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    for (int16_t column = 1; column <= columns && column <= set.BlockWidth; ++column)
        set.Values[static_cast<size_t>(column)] = set.BlockCells[first + static_cast<size_t>(column) - 1];
    return true;
}

std::string VgerReaderDllClass6::CurrentRow(int16_t iColumnOrResultSet, int16_t iColumnFromCaller) {
    int16_t setNumber = CurrentSet;
    int16_t column = iColumnOrResultSet;
    if (iColumnFromCaller >= 1) {
        ResultSet(iColumnOrResultSet);
        setNumber = iColumnOrResultSet;
        column = iColumnFromCaller;
    }
    if (setNumber < LowestCurrentRowSet_ || setNumber > SetCount_)
        RaiseSession(SessionErrorCode::CurrentRowResultSet,
                     "Invalid value (" + PlainText(setNumber) + ") for ResultSet property in CurrentRow");
    const ResultSetEntry& set = Set(setNumber);
    if (column < 1 || column > set.ColumnCount)
        RaiseSession(SessionErrorCode::CurrentRowColumn,
                     "Invalid value (" + PlainText(column) + ") for column number in CurrentRow");

    // A column the last fetch did not reach (the count was raised since) reads empty.
    const auto at = static_cast<size_t>(column);
    std::string value = at < set.Values.size() ? set.Values[at] : std::string();
    if (set.SearchType == SearchTypeHeading) {
        if (column == 4) value = UtliMiscNonUtf8::HexToText(value);
        else if (column == 7) value = value.empty() ? "N" : "Y";
    }
    return value;
}

// --- output parameters ---------------------------------------------------------------

void VgerReaderDllClass6::BindParameter(int16_t iSequence, int16_t iInOut, int16_t iValueType,
                                        const SessionValue& vValue) {
    if (iSequence < 1)
        RaiseInvalidValue("Invalid value for Sequence property in BindParameter (" + PlainText(iSequence) +
                          "); must be 1 or higher");
    if (iInOut != SQL_PARAM_OUTPUT)
        RaiseInvalidValue("Invalid value for Input/Output property in BindParameter (" + PlainText(iInOut) +
                          "); only output allowed");
    bool character;
    if (iValueType == SQL_CHAR || iValueType == SQL_VARCHAR)
        character = true;
    else if (iValueType >= SQL_NUMERIC && iValueType <= SQL_DOUBLE)
        character = false;
    else
        RaiseInvalidValue("Invalid value for ValueType property in BindParameter (" + PlainText(iValueType) +
                          "); must be character (1)");

    const int16_t count = std::max(PendingParameterCount_, iSequence);
    if (count > PendingParameterSlots_) {
        const int16_t slots = rt::ToInt16(static_cast<int64_t>(iSequence) + 5);
        PendingParameters.resize(static_cast<size_t>(slots) + 1);
        PendingParameterSlots_ = slots;
    }
    PendingParameterCount_ = count;

    ParameterEntry& entry = PendingParameters[static_cast<size_t>(iSequence)];
    entry.Pending = true;
    entry.Sequence = iSequence;
    entry.Direction = iInOut;
    entry.FetchedLength = 0;
    if (character) {
        std::string text = std::holds_alternative<std::string>(vValue) ? std::get<std::string>(vValue)
                                                                       : rt::Str(std::get<int32_t>(vValue));
        // The bound buffer holds 256 octets and a closing zero.
        if (text.size() > 256) text.resize(256);
        entry.ValueType = 1;
        entry.SqlType = SQL_VARCHAR;
        entry.TextValue = text;
        entry.ColumnSize = static_cast<int16_t>(text.size());
        entry.BufferLength = static_cast<SQLLEN>(text.size());
        entry.Indicator = 0;
        entry.Bytes.fill(0);
        UtliMiscNonUtf8::StringToBytes(text, 256, entry.Bytes);
        entry.DecimalDigits = 0;
    } else {
        entry.ValueType = 2;
        entry.SqlType = SQL_NUMERIC;
        entry.BufferLength = 0;
        entry.Indicator = 0;
        entry.ColumnSize = 8;
        entry.DecimalDigits = 0;
        try {
            entry.NumberValue = std::holds_alternative<int32_t>(vValue) ? std::get<int32_t>(vValue)
                                                                        : rt::CLng(std::get<std::string>(vValue));
        } catch (const RaisedError&) {
            // A value that does not convert is skipped; the entry keeps its number.
        }
    }
}

void VgerReaderDllClass6::BindStoredParameters(SQLHSTMT lStmt) {
    Dm(&OdbcApi::FreeStmt, lStmt, SQL_RESET_PARAMS);
    ResultSetEntry& set = Current();
    for (int16_t i = 1; i <= set.ParameterCount && static_cast<size_t>(i) < set.Parameters.size(); ++i) {
        ParameterEntry& entry = set.Parameters[static_cast<size_t>(i)];
        if (!entry.Pending) continue;
        entry.Pending = false;
        SQLRETURN rc;
        if (entry.ValueType == 1) {
            entry.NtsIndicator = SQL_NTS;
            rc = Dm(&OdbcApi::BindParameter, lStmt, static_cast<SQLUSMALLINT>(entry.Sequence), SQL_PARAM_INPUT, SQL_C_CHAR,
                                   SQL_CHAR, static_cast<SQLULEN>(entry.ColumnSize), 0, entry.Bytes.data(), 0,
                                   &entry.NtsIndicator);
        } else {
            // The number's buffer is a 32-bit integer, bound as one.
            rc = Dm(&OdbcApi::BindParameter, lStmt, static_cast<SQLUSMALLINT>(entry.Sequence), entry.Direction, SQL_C_SLONG,
                                   SQL_NUMERIC, static_cast<SQLULEN>(entry.ColumnSize), entry.DecimalDigits,
                                   &entry.NumberValue, entry.BufferLength, &entry.Indicator);
        }
        if (Succeeded(rc)) continue;
        if (rc == SQL_INVALID_HANDLE)
            RaiseSession(SessionErrorCode::ConnectionHandle, "Binding with invalid connection handle");
        RaiseSession(SessionErrorCode::StatementError,
                     "Binding error (" + PlainText(rc) + ") for parameter " + PlainText(i));
    }
}

void VgerReaderDllClass6::CollectOutputParameters(SQLHSTMT lStmt) {
    ResultSetEntry& set = Current();
    for (int16_t i = 1; i <= set.ParameterCount && static_cast<size_t>(i) < set.Parameters.size(); ++i) {
        ParameterEntry& entry = set.Parameters[static_cast<size_t>(i)];
        if ((entry.Direction != SQL_PARAM_INPUT_OUTPUT && entry.Direction != SQL_PARAM_OUTPUT) || entry.ValueType != 1)
            continue;
        // Room for the value and its closing zero; zero-filled so that nothing
        // of the registered value shows through a shorter result.
        std::string buffer(static_cast<size_t>(entry.BufferLength) + 1, '\0');
        const SQLRETURN rc = Dm(&OdbcApi::GetData, lStmt, static_cast<SQLUSMALLINT>(entry.Sequence), SQL_C_CHAR, buffer.data(),
                                         entry.BufferLength + 1, &entry.FetchedLength);
        if (rc == SQL_ERROR) {
            GetErrorText();
            continue;  // the entry keeps its value
        }
        std::replace(buffer.begin(), buffer.end(), '\0', ' ');
        entry.TextValue = rt::Trim(buffer);
    }
}

SessionValue VgerReaderDllClass6::FetchParameter(int16_t iSequence, int16_t ixSet) {
    const int16_t setNumber = ixSet < 1 ? CurrentSet : ixSet;
    if (ixSet > SetCount_)
        RaiseSession(SessionErrorCode::FetchParameterNumber, "Set number (" + PlainText(ixSet) +
                                                                 " in FetchParameter not valid; between 1 and " +
                                                                 PlainText(SetCount_));
    if (iSequence < 1)
        RaiseSession(SessionErrorCode::FetchParameterNumber,
                     "Sequence number (" + PlainText(iSequence) +
                         " in FetchParameter not valid; there are no bound parameters in this statement");
    const ResultSetEntry& set = Set(setNumber);
    if (iSequence > set.ParameterCount)
        RaiseSession(SessionErrorCode::FetchParameterNumber, "Sequence number (" + PlainText(iSequence) +
                                                                 " in FetchParameter not valid; between 1 and " +
                                                                 PlainText(set.ParameterCount));
    if (static_cast<size_t>(iSequence) >= set.Parameters.size())
        RaiseRuntimeError(ErrorNumber::SubscriptOutOfRange, kSource);
    const ParameterEntry& entry = set.Parameters[static_cast<size_t>(iSequence)];
    if (entry.Direction != SQL_PARAM_INPUT_OUTPUT && entry.Direction != SQL_PARAM_OUTPUT)
        RaiseSession(SessionErrorCode::FetchParameterDirection,
                     "Parameter " + PlainText(iSequence) + " not defined as output or input/output");
    if (entry.ValueType == 1) return entry.TextValue;
    return static_cast<int32_t>(entry.NumberValue);
}
