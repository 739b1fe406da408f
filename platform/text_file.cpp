#include "platform/text_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "common/raised_error.h"
#include "platform/paths.h"

namespace platform {
namespace {

// An open file. Its lock makes each call on it one step when two threads use
// the same number; the table holds it shared so that a file closed while
// another thread is inside a call on it is destroyed when that call ends.
struct OpenEntry {
    FileMode mode;
    std::mutex lock;
    std::fstream stream;
};
using EntryHolder = std::shared_ptr<OpenEntry>;

// The numbers in use, under one lock. A number whose file is being opened is
// held by an empty entry: taken for FreeFile and OpenFile, not open for the
// rest, and left alone by CloseFile and CloseAllFiles. Opening and closing
// happen outside the lock, so a slow open (a FIFO waiting for its writer)
// holds up no other file.
struct FileTable {
    std::mutex lock;
    std::map<int16_t, EntryHolder> files;
};

FileTable& Table() {
    static FileTable table;
    return table;
}

int16_t LowestFreeNumber(const std::map<int16_t, EntryHolder>& files) {
    int16_t n = 1;
    for (auto it = files.begin(); it != files.end() && it->first == n && n <= 255; ++it) ++n;
    if (n > 255) RaiseRuntimeError(ErrorNumber::TooManyFiles);
    return n;
}

EntryHolder Entry(int16_t number) {
    FileTable& t = Table();
    EntryHolder e;
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        const auto it = t.files.find(number);
        if (it != t.files.end()) e = it->second;
    }
    if (!e) RaiseRuntimeError(ErrorNumber::BadFileNameOrNumber);
    return e;
}

EntryHolder Readable(int16_t number) {
    EntryHolder e = Entry(number);
    if (e->mode != FileMode::Input) RaiseRuntimeError(ErrorNumber::BadFileMode);
    return e;
}

EntryHolder Writable(int16_t number) {
    EntryHolder e = Entry(number);
    if (e->mode == FileMode::Input) RaiseRuntimeError(ErrorNumber::BadFileMode);
    return e;
}

// Opens the file for a number already held by an empty entry, and puts the
// open file in its place; a failure gives the number back.
void OpenHeld(int16_t number, const std::string& path, FileMode mode) {
    FileTable& t = Table();
    const auto giveBack = [&] {
        const std::lock_guard<std::mutex> hold(t.lock);
        t.files.erase(number);
    };
    EntryHolder entry;
    try {
        entry = std::make_shared<OpenEntry>();
        entry->mode = mode;
        const std::string real = MapWindowsPath(path);
        switch (mode) {
            case FileMode::Input:
                entry->stream.open(real, std::ios::in | std::ios::binary);
                if (!entry->stream) RaiseRuntimeError(ErrorNumber::FileNotFound);
                break;
            case FileMode::Output:
                entry->stream.open(real, std::ios::out | std::ios::trunc | std::ios::binary);
                break;
            case FileMode::Append:
                entry->stream.open(real, std::ios::out | std::ios::app | std::ios::binary);
                break;
        }
        if (!entry->stream) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
    } catch (...) {
        giveBack();
        throw;
    }
    const std::lock_guard<std::mutex> hold(t.lock);
    t.files[number] = std::move(entry);
}

}  // namespace

int16_t FreeFile() {
    FileTable& t = Table();
    const std::lock_guard<std::mutex> hold(t.lock);
    return LowestFreeNumber(t.files);
}

void OpenFile(int16_t number, const std::string& path, FileMode mode) {
    if (number < 1 || number > 511) RaiseRuntimeError(ErrorNumber::BadFileNameOrNumber);
    FileTable& t = Table();
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        if (!t.files.emplace(number, nullptr).second) RaiseRuntimeError(ErrorNumber::FileAlreadyOpen);
    }
    OpenHeld(number, path, mode);
}

int16_t OpenFreeFile(const std::string& path, FileMode mode) {
    FileTable& t = Table();
    int16_t number;
    {
        const std::lock_guard<std::mutex> hold(t.lock);
        number = LowestFreeNumber(t.files);
        t.files.emplace(number, nullptr);
    }
    OpenHeld(number, path, mode);
    return number;
}

void PrintText(int16_t number, const std::string& text) {
    const EntryHolder e = Writable(number);
    const std::lock_guard<std::mutex> hold(e->lock);
    e->stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    e->stream.flush();
    if (!e->stream) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
}

void PrintLine(int16_t number, const std::string& text) { PrintText(number, text + "\r\n"); }

std::string LineInput(int16_t number) {
    const EntryHolder e = Readable(number);
    const std::lock_guard<std::mutex> hold(e->lock);
    if (e->stream.peek() == std::char_traits<char>::eof()) RaiseRuntimeError(ErrorNumber::InputPastEndOfFile);
    std::string line;
    std::getline(e->stream, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

namespace {
size_t ReadInto(OpenEntry& e, size_t count, char* pOut) {
    const std::lock_guard<std::mutex> hold(e.lock);
    e.stream.read(pOut, static_cast<std::streamsize>(count));
    const auto got = static_cast<size_t>(e.stream.gcount());
    if (got != count) e.stream.clear();  // the file stays usable at its end
    return got;
}
}  // namespace

bool ReadChars(int16_t number, size_t count, std::string& sOut) {
    const EntryHolder e = Readable(number);  // raises before sOut grows
    const size_t start = sOut.size();
    sOut.resize(start + count);
    const size_t got = ReadInto(*e, count, sOut.data() + start);
    sOut.resize(start + got);
    return got == count;
}

size_t ReadChars(int16_t number, size_t count, char* pOut) { return ReadInto(*Readable(number), count, pOut); }

bool SeekChars(int16_t number, uint64_t position) {
    const EntryHolder e = Readable(number);
    const std::lock_guard<std::mutex> hold(e->lock);
    e->stream.clear();
    e->stream.seekg(static_cast<std::streamoff>(position));
    if (!e->stream.fail()) return true;
    // A failed seek moves nothing; the file stays usable where it stood.
    e->stream.clear();
    return false;
}

bool Eof(int16_t number) {
    const EntryHolder e = Entry(number);
    if (e->mode != FileMode::Input) return true;
    const std::lock_guard<std::mutex> hold(e->lock);
    return e->stream.peek() == std::char_traits<char>::eof();
}

void CloseFile(int16_t number) {
    EntryHolder closed;  // closed here, outside the table's lock
    FileTable& t = Table();
    const std::lock_guard<std::mutex> hold(t.lock);
    const auto it = t.files.find(number);
    if (it == t.files.end() || !it->second) return;
    closed = std::move(it->second);
    t.files.erase(it);
}

void CloseAllFiles() {
    std::vector<EntryHolder> closed;  // closed here, outside the table's lock
    FileTable& t = Table();
    const std::lock_guard<std::mutex> hold(t.lock);
    for (auto it = t.files.begin(); it != t.files.end();) {
        if (!it->second) {
            ++it;
            continue;
        }
        closed.push_back(std::move(it->second));
        it = t.files.erase(it);
    }
}

namespace {

// write() with SIGPIPE held back on this thread: a pipe without a reader
// fails with EPIPE and does not end the process. The signal that write
// raised is taken back, unless one was waiting already before it.
ssize_t WriteHoldingBackSigpipe(int fd, const char* data, size_t size) {
    sigset_t pipeSignal, before, waiting;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigpending(&waiting);
    const bool wasWaiting = sigismember(&waiting, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !wasWaiting) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

}  // namespace

bool WriteToDescriptor(int fd, std::string_view text, bool bWaitWhenFull) {
    // A regular file raises no SIGPIPE: it is written without holding it back.
    struct stat file {};
    const bool regular = ::fstat(fd, &file) == 0 && S_ISREG(file.st_mode);
    for (size_t at = 0; at < text.size();) {
        const char* data = text.data() + at;
        const size_t size = text.size() - at;
        const ssize_t written = regular ? ::write(fd, data, size) : WriteHoldingBackSigpipe(fd, data, size);
        if (written > 0) {
            at += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && bWaitWhenFull) {
            pollfd ready{fd, POLLOUT, 0};
            if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (written == 0) errno = EIO;
        return false;
    }
    return true;
}

int AppendWithoutWaiting(const std::string& path, std::string_view text, bool bEmptyFirst) {
    const std::string real = MapWindowsPath(path);
    const int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (bEmptyFirst ? O_TRUNC : 0);
    int fd = ::open(real.c_str(), flags);
    if (fd < 0 && errno == ENOENT) fd = ::open(real.c_str(), flags | O_CREAT, 0666);
    if (fd < 0) return errno;
    const int error = WriteToDescriptor(fd, text, false) ? 0 : errno;
    return ::close(fd) != 0 && error == 0 && errno != EINTR ? errno : error;
}

bool AppendLine(const std::string& path, const std::string& text) {
    return AppendWithoutWaiting(path, text + "\r\n") == 0;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    return AppendWithoutWaiting(path, text, true) == 0;
}

}  // namespace platform
