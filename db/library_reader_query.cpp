// VgerReaderClass7: the caller's queries, rows and values, column labels,
// output parameters, the SQL-text rewriting and the two dumps.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "chars/utf8_char.h"
#include "common/raised_error.h"
#include "common/scope_exit.h"
#include "common/utli_misc_non_utf8.h"
#include "db/library_reader.h"
#include "db/library_reader_frame.h"
#include "db/sql_text.h"
#include "platform/events.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace {

// The column that CurrentRow hex-decodes for each search type (0: none): the
// one the searches select as RAWTOHEX(...), but for SearchTypeHeading, whose
// column the session decodes itself.
int16_t HexColumnOfSearchType(int16_t searchType) {
    return searchType == SearchTypeHeading ? 0 : HexTextColumn(searchType);
}

// A dump's output file, which the name leads to:
// - A name of an open descriptor of this process (/dev/stdin, /dev/stdout,
//   /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N), or a
//   symbolic link that leads to one, is written through that descriptor,
//   whatever it reaches (a pipe, a socket, a terminal, a file), from where it
//   stands: at the end where it was opened for appending. Nothing is emptied.
// - Any other name is judged by the file it reaches. What is not a regular
//   file (a pipe, a socket, a terminal, a device) is written directly, as
//   nothing can take its place.
// - A regular file, or a name not taken yet, gets the lines in a file of its
//   own beside it, which takes the name's place only when Commit is called
//   after the whole dump was written: a dump that fails half way leaves no
//   new file, and an earlier file of that name as it was. Where the name is
//   a symbolic link the link stays: its target is the file replaced.
class DumpFile {
public:
    explicit DumpFile(const std::string& path);
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;
    // Writes text and CR LF; raises 75 where the write fails.
    void Line(const std::string& text);
    // Puts the written file in place; raises 75 where that cannot be done.
    void Commit();

private:
    void Flush();

    int Fd = -1;
    std::string Waiting;  // lines not written yet
    std::filesystem::path Target;
    std::filesystem::path Temporary;  // empty where the name is written directly
};

// The descriptor a name stands for, or -1: /dev/stdin, /dev/stdout,
// /dev/stderr, /dev/fd/N, or N in this process's folder of descriptors
// however the name reaches it (/proc/self/fd, /proc/<this process>/fd, a
// thread's /proc/thread-self/fd, a link to one of them).
int DescriptorNamed(const std::filesystem::path& path) {
    const std::string name = path.lexically_normal().string();
    if (name == "/dev/stdin") return 0;
    if (name == "/dev/stdout") return 1;
    if (name == "/dev/stderr") return 2;
    const std::string digits = path.filename().string();
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    if (name == "/dev/fd/" + digits) return std::stoi(digits);
    std::error_code ec;
    const std::string folder =
        std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", ec).string();
    if (ec) return -1;
    // The process's folder, or one of its threads' (which share its descriptors).
    const std::string own = "/proc/" + std::to_string(::getpid());
    const std::string tasks = own + "/task/";
    bool ours = folder == own + "/fd";
    if (!ours && folder.size() > tasks.size() + 3 && folder.compare(0, tasks.size(), tasks) == 0 &&
        folder.compare(folder.size() - 3, 3, "/fd") == 0)
        ours = folder.find_first_not_of("0123456789", tasks.size()) == folder.size() - 3;
    return ours ? std::stoi(digits) : -1;
}

// What a name leads to: the descriptor it names, or the path its symbolic
// links lead to (the name itself where it is none). A link still after 40 of
// them (a loop) cannot be written.
struct NameLeadsTo {
    int descriptor = -1;
    std::filesystem::path path;
};

NameLeadsTo FollowName(std::filesystem::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        if (const int fd = DescriptorNamed(path); fd >= 0) return {fd, {}};
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec)) return {-1, path};
        const std::filesystem::path to = std::filesystem::read_symlink(path, ec);
        if (ec) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    RaiseRuntimeError(ErrorNumber::PathFileAccessError);
}

// A new, empty file of a name not taken beside target, made by this call
// alone and open for writing, with the permissions a new file gets, or
// `mode` where it is not 0; raises 75 where none can be made (no folder, no
// right to write there).
int NewFileBeside(const std::filesystem::path& target, mode_t mode, std::filesystem::path& name) {
    static std::atomic<uint32_t> serial{0};
    static const uint32_t seed = std::random_device{}();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%08x.%u.part", static_cast<long>(::getpid()), seed,
                      serial.fetch_add(1));
        // The target's name cut short where the whole would make the entry
        // longer than a folder allows (255 octets).
        const std::string base = target.filename().string().substr(0, 200);
        name = target.parent_path() / ("." + base + suffix);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            RaiseRuntimeError(ErrorNumber::PathFileAccessError);
        }
        if (mode != 0) (void)::fchmod(fd, mode);
        return fd;
    }
    RaiseRuntimeError(ErrorNumber::PathFileAccessError);
}

// Opens a name that is written directly: emptied where it can be, waiting
// for a reader where it is a named pipe, as any writer of such a name does.
int OpenDirectly(const std::string& name) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    return fd;
}

DumpFile::DumpFile(const std::string& path) {
    const std::string name = platform::MapWindowsPath(path);
    const NameLeadsTo leads = FollowName(name);
    if (leads.descriptor >= 0) {
        // A descriptor of its own for the one named, which stays open as it was.
        const int mode = ::fcntl(leads.descriptor, F_GETFL);
        if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
        Fd = ::fcntl(leads.descriptor, F_DUPFD_CLOEXEC, 0);
        if (Fd < 0) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
        return;
    }
    struct stat reached {};
    const bool exists = ::stat(name.c_str(), &reached) == 0;
    if (exists && !S_ISREG(reached.st_mode)) {
        Fd = OpenDirectly(name);
        return;
    }
    Target = leads.path;
    // A link whose text does not lead to the file it reaches (one of the
    // system's own, to a file of another process) cannot be followed to a
    // folder: its file is written directly.
    struct stat target {};
    if (exists && (::stat(Target.c_str(), &target) != 0 || target.st_dev != reached.st_dev ||
                   target.st_ino != reached.st_ino)) {
        Target.clear();
        Fd = OpenDirectly(name);
        return;
    }
    // A file that may not be written is not replaced either.
    if (exists && ::access(Target.c_str(), W_OK) != 0) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    Fd = NewFileBeside(Target, exists ? reached.st_mode & 07777 : 0, Temporary);
}

DumpFile::~DumpFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Temporary.empty()) {
        std::error_code ec;
        std::filesystem::remove(Temporary, ec);
    }
}

void DumpFile::Line(const std::string& text) {
    Waiting += text;
    Waiting += "\r\n";
    if (Waiting.size() >= 65536) Flush();
}

void DumpFile::Flush() {
    if (!platform::WriteToDescriptor(Fd, Waiting, true)) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    Waiting.clear();
}

void DumpFile::Commit() {
    Flush();
    // On disk before it takes the name, so that the name never holds a file
    // that a crash has cut short.
    if (!Temporary.empty() && ::fsync(Fd) != 0) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    const int fd = std::exchange(Fd, -1);
    if (::close(fd) != 0 && errno != EINTR) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    if (Temporary.empty()) return;
    std::error_code ec;
    std::filesystem::rename(Temporary, Target, ec);
    if (ec) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    Temporary.clear();
}

// A label or value as a table dump writes it: backslash, tab, carriage
// return and line feed escaped, so that they end no column and no line.
std::string DumpText(const std::string& value) {
    std::string text;
    text.reserve(value.size());
    for (const char octet : value) {
        switch (octet) {
            case '\\': text += "\\\\"; break;
            case '\t': text += "\\t"; break;
            case '\r': text += "\\r"; break;
            case '\n': text += "\\n"; break;
            default: text += octet;
        }
    }
    return text;
}

// The mouse pointer as it was, put back however the dump ends.
auto KeepMousePointer() {
    return ScopeExit([saved = platform::GetMousePointer()] { platform::SetMousePointer(saved); });
}

}  // namespace

int16_t VgerReaderClass7::ColumnCount(int16_t iResultSet) {
    CheckConnection();
    if (iResultSet > 0) ResultSet(iResultSet);
    return SessionPtr()->ColumnCount(-1);
}

std::string VgerReaderClass7::ColumnHeaders(int16_t iResultSet) {
    CheckConnection();
    if (iResultSet > 0) ResultSet(iResultSet);
    return SessionPtr()->ColumnHeaders(-1);
}

int16_t VgerReaderClass7::ResultSet() {
    CheckConnection();
    RememberedResultSet = SessionPtr()->ResultSet();
    return RememberedResultSet;
}

void VgerReaderClass7::ResultSet(int16_t vNewValue) {
    CheckConnection();
    SessionPtr()->ResultSet(vNewValue);
    RememberedResultSet = vNewValue;
}

std::string VgerReaderClass7::SQLString() const {
    if (RememberedResultSet == 0) return "";
    return LastSqlText;
}

void VgerReaderClass7::SQLString(const std::string& vNewValue) {
    platform::DoEvents();
    LastSqlText = EncodeSqlText(vNewValue);
    CheckConnection();
    SessionPtr()->SQLString(LastSqlText);
}

void VgerReaderClass7::ExecuteSQL(const std::string& sSqlString, int16_t& iResultSet) {
    platform::DoEvents();
    if (!sSqlString.empty()) SQLString(sSqlString);
    int16_t set = iResultSet;
    if (iResultSet <= -1) {
        set = ResultSet();
    } else {
        ResultSet(iResultSet);
    }
    CheckConnection();
    MyCheckVoyagerConnection();
    if (!DatabaseTestedForUnicode_) TestDatabaseForUnicode();
    auto session = SessionPtr();
    session->ResultSetSearchType(SearchTypeSql);
    session->ExecuteSQL(set);
    if (iResultSet == 0) iResultSet = session->ResultSet();
}

bool VgerReaderClass7::GetNextRow(int16_t iResultSet) {
    CheckConnection();
    if (iResultSet > 0) ResultSet(iResultSet);
    SessionPtr()->GetNextRow(-1);
    return !CurrentRow(1, -1).empty();
}

bool VgerReaderClass7::GetNextRowScroll(int16_t iResultSet, int32_t lFetchDirection, int16_t iRowsToScroll) {
    CheckConnection();
    if (iResultSet > 0) ResultSet(iResultSet);
    SessionPtr()->GetNextRowScroll(lFetchDirection, iRowsToScroll);
    return !CurrentRow(1, -1).empty();
}

std::string VgerReaderClass7::CurrentRow(int16_t iResultSetOrColumn, int16_t iColumnNumber) {
    int16_t column = iResultSetOrColumn;
    if (iColumnNumber >= 1) {
        ResultSet(iResultSetOrColumn);
        column = iColumnNumber;
    }
    CheckConnection();
    auto session = SessionPtr();
    std::string value = session->CurrentRow(column, -1);
    if (HexColumnOfSearchType(session->ResultSetSearchType()) == column) value = UtliMiscNonUtf8::HexToText(value);
    RememberedResultSet = session->ResultSet();
    return value;
}

std::string VgerReaderClass7::ColumnHeader(int16_t iResultSet, int16_t iColumn) {
    if (iResultSet < 1) RaiseReaderError(ReaderErrorCode::InvalidColumnHeaderResultSet, std::to_string(iResultSet));
    ResultSet(iResultSet);
    auto session = SessionPtr();
    const int16_t count = session->ColumnCount(-1);
    if (iColumn < 1 || iColumn > count)
        RaiseReaderError(ReaderErrorCode::InvalidColumnHeaderColumn, std::to_string(count) + ")");
    // Each label as it is, a line feed in it included.
    const std::vector<std::string> labels = session->ColumnLabels();
    return static_cast<size_t>(iColumn) <= labels.size() ? labels[static_cast<size_t>(iColumn) - 1] : std::string();
}

void VgerReaderClass7::IsRetrieval(bool vNewValue) {
    CheckConnection();
    SessionPtr()->IsRetrieval(vNewValue);
}

void VgerReaderClass7::BindParameter(int16_t iSequence, int16_t /*iInOut*/, int16_t iValueType,
                                     const SessionValue& vValue) {
    // Every binding is made as an output parameter, whatever the caller asks.
    SessionPtr()->BindParameter(iSequence, SQL_PARAM_OUTPUT, iValueType, vValue);
}

SessionValue VgerReaderClass7::FetchParameter(int16_t iSequence, int16_t ixSet) {
    return SessionPtr()->FetchParameter(iSequence, ixSet);
}

int32_t VgerReaderClass7::RowsPerFetch() {
    if (ResultSet() < 1) return 0;
    return SessionPtr()->RowsPerFetch();
}

void VgerReaderClass7::RowsPerFetch(int32_t vNewValue) {
    CheckConnection();
    SessionPtr()->RowsPerFetch(vNewValue);
}

// Takes every run of multi-octet characters out of the SQL text and writes it
// as a HEXTORAW call of its octets, joined to the literal around it by "||".
// The text is walked from its end, building the result from the front. The
// walk decides only by the result's first characters, which are always its own
// apostrophe or "HEXTORAW", so the caller's apostrophes (and any "&apos;" the
// caller wrote) pass through untouched. Octets that do not form a well-formed
// character are written in hex as well, so no octet above 0x7F stays in a literal.
std::string VgerReaderClass7::EncodeSqlText(const std::string& sText) {
    if (sText.empty()) return "";
    if (!SqlCharacter) SqlCharacter = std::make_unique<Utf8CharClass>();
    std::string r;
    auto p = static_cast<int32_t>(sText.size());
    while (p >= 1) {
        const int32_t q = SqlCharacter->Utf8CharFindFirstOctet(sText, p);
        const std::string c = sText.substr(static_cast<size_t>(q - 1), static_cast<size_t>(p - q + 1));
        if (c.size() == 1 && static_cast<unsigned char>(c[0]) < 0x80) {
            if (r.empty()) {
                r = "'" + c + "'";
            } else if (r.rfind("HEXTORAW", 0) == 0) {
                r = "'" + c + "' || " + r;
            } else {
                r = "'" + c + r.substr(1);
            }
        } else {
            const std::string h = UtliMiscNonUtf8::TextToHex(c);
            if (r.empty()) {
                r = "HEXTORAW('" + h + "')";
            } else if (r.rfind("HEXTORAW", 0) == 0) {
                r = "HEXTORAW('" + h + r.substr(10);
            } else {
                r = "HEXTORAW('" + h + "') || " + r;
            }
        }
        p = q - 1;
    }
    if (r.size() >= 2 && r.front() == '\'' && r.back() == '\'') r = r.substr(1, r.size() - 2);
    return r;
}

void VgerReaderClass7::DumpTable(const std::string& sTableName, const std::string& sOutputFileName,
                                 int32_t lDumpTableLimit) {
    CheckConnection();
    if (sTableName.empty()) RaiseReaderError(ReaderErrorCode::NoTableName);
    if (sOutputFileName.empty()) RaiseReaderError(ReaderErrorCode::NoOutputFileName);
    const int32_t limit = lDumpTableLimit < 1 ? 999999999 : lDumpTableLimit;

    // The set in force, read from the session: the remembered number can be
    // stale (a new set of ExecuteSQL, a look-up's set 0).
    const int16_t savedSet = ResultSet();
    try {
        ResultSet(0);
        MyCheckVoyagerConnection();
        auto session = SessionPtr();
        session->AssignStatementHandle();
        // The table name is the caller's identifier, used as given.
        session->MyExecuteSQL("SELECT * FROM " + sTableName, session->ResultSetStatement(), false);
        session->ResultSetWholeColumn(VgerReaderDllClass6::kEveryColumnWhole);

        // Every failure below (a fetch, a column read, a write) leaves the
        // file of that name as it was: the dump takes its place whole or not at all.
        DumpFile out(sOutputFileName);
        const auto pointer = KeepMousePointer();
        session->DisplayResultHeaders();
        const std::vector<std::string> labels = session->ColumnLabels();
        std::string header;
        for (size_t i = 0; i < labels.size(); ++i) header += (i > 0 ? Tab : "") + DumpText(labels[i]);
        out.Line(header);
        for (int32_t rows = 0; rows < limit; ++rows) {
            platform::DoEvents();
            // The table ends where the fetch delivers no row; an empty first
            // value is a row like any other.
            if (!session->RealNextRow(session->ResultSetStatement())) {
                if (!session->LastFetchFailed()) break;
                RaiseReaderError(ReaderErrorCode::DumpIncomplete, sTableName + ": " + session->ErrorText());
            }
            const int16_t columns = ColumnCount(-1);
            std::string line;
            for (int16_t j = 1; j <= columns; ++j) {
                if (j > 1) line += Tab;
                line += DumpText(CurrentRow(j, -1));
            }
            out.Line(line);
        }
        out.Commit();
    } catch (...) {
        // The caller's set is in force again also when the dump fails. Not a
        // guard: on a normal return an error that restoring the set raises
        // reaches the caller (below), where a guard would swallow it.
        try {
            ResultSet(savedSet);
        } catch (...) {
        }
        throw;
    }
    ResultSet(savedSet);
}

void VgerReaderClass7::DumpDatabaseStructure(const std::string& sOutputFile, bool bIncludeViews) {
    CheckConnection();
    if (sOutputFile.empty()) RaiseReaderError(ReaderErrorCode::NoOutputFileName);
    if (TableNamePrefix_.empty()) RaiseReaderError(ReaderErrorCode::NoTableNamePrefix);

    DumpFile out(sOutputFile);
    const auto pointer = KeepMousePointer();
    platform::SetMousePointer(platform::MousePointer::Hourglass);
    RetrievalFrame frame(*this);
    MyCheckVoyagerConnection();

    const std::string owner = rt::UCase(rt::Left(TableNamePrefix_, static_cast<int32_t>(TableNamePrefix_.size()) - 1));
    auto session = SessionPtr();
    session->AssignStatementHandle();
    session->MyExecuteSQL(
        "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE, DATA_TYPE_MOD, DATA_TYPE_OWNER, DATA_LENGTH, DATA_PRECISION, "
        "DATA_SCALE FROM ALL_TAB_COLUMNS WHERE OWNER=" +
            SqlQuoted(owner) + " ORDER BY TABLE_NAME, COLUMN_NAME",
        session->ResultSetStatement(), false);
    session->ResultSetColumns(8);

    std::string previousTable = "$%$%";
    bool listing = false;
    bool firstTable = true;
    for (;;) {
        platform::DoEvents();
        // A fetch that fails before the rows end (a lost link) leaves the
        // report unfinished: it raises, and no report takes the file's place.
        if (!session->RealNextRow(session->ResultSetStatement()) && session->LastFetchFailed())
            RaiseReaderError(ReaderErrorCode::DumpIncomplete, "ALL_TAB_COLUMNS: " + session->ErrorText());
        const std::string table = CurrentRow(1, -1);
        if (table.empty()) break;
        if (table != previousTable) {
            previousTable = table;
            listing = rt::Right(table, 3) != "_VW" || bIncludeViews;
            if (listing) {
                if (!firstTable) out.Line("");
                firstTable = false;
                out.Line(table);
            }
        }
        if (!listing) continue;
        const std::string type = CurrentRow(3, -1);
        std::string line = Tab + CurrentRow(2, -1) + " " + rt::LCase(type);
        if (type == "VARCHAR2" || type == "NUMBER" || type == "CHAR") {
            line += "(" + CurrentRow(6, -1) + ")";
        } else if (type != "DATE" && type != "LONG RAW") {
            line += " ***";
        }
        out.Line(line);
    }
    frame.Close();
    out.Commit();
}
