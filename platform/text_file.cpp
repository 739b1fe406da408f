#include "platform/text_file.h"

#include <fstream>
#include <map>
#include <memory>

#include "common/raised_error.h"
#include "platform/paths.h"

namespace platform {
namespace {

struct OpenEntry {
    FileMode mode;
    std::fstream stream;
};

std::map<int16_t, std::unique_ptr<OpenEntry>>& Files() {
    static std::map<int16_t, std::unique_ptr<OpenEntry>> files;
    return files;
}

OpenEntry& Entry(int16_t number) {
    auto it = Files().find(number);
    if (it == Files().end()) RaiseRuntimeError(ErrorNumber::BadFileNameOrNumber);
    return *it->second;
}

OpenEntry& Readable(int16_t number) {
    OpenEntry& e = Entry(number);
    if (e.mode != FileMode::Input) RaiseRuntimeError(ErrorNumber::BadFileMode);
    return e;
}

OpenEntry& Writable(int16_t number) {
    OpenEntry& e = Entry(number);
    if (e.mode == FileMode::Input) RaiseRuntimeError(ErrorNumber::BadFileMode);
    return e;
}

}  // namespace

int16_t FreeFile() {
    for (int16_t n = 1; n <= 255; ++n)
        if (!Files().count(n)) return n;
    RaiseRuntimeError(ErrorNumber::TooManyFiles);
}

void OpenFile(int16_t number, const std::string& path, FileMode mode) {
    if (number < 1 || number > 511) RaiseRuntimeError(ErrorNumber::BadFileNameOrNumber);
    if (Files().count(number)) RaiseRuntimeError(ErrorNumber::FileAlreadyOpen);
    auto entry = std::make_unique<OpenEntry>();
    entry->mode = mode;
    std::string real = MapWindowsPath(path);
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
    Files()[number] = std::move(entry);
}

void PrintText(int16_t number, const std::string& text) {
    OpenEntry& e = Writable(number);
    e.stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    e.stream.flush();
    if (!e.stream) RaiseRuntimeError(ErrorNumber::PathFileAccessError);
}

void PrintLine(int16_t number, const std::string& text) { PrintText(number, text + "\r\n"); }

std::string LineInput(int16_t number) {
    OpenEntry& e = Readable(number);
    if (e.stream.peek() == std::char_traits<char>::eof()) RaiseRuntimeError(ErrorNumber::InputPastEndOfFile);
    std::string line;
    std::getline(e.stream, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool ReadChars(int16_t number, size_t count, std::string& sOut) {
    Readable(number);  // raises before sOut grows
    const size_t start = sOut.size();
    sOut.resize(start + count);
    const size_t got = ReadChars(number, count, sOut.data() + start);
    sOut.resize(start + got);
    return got == count;
}

size_t ReadChars(int16_t number, size_t count, char* pOut) {
    OpenEntry& e = Readable(number);
    e.stream.read(pOut, static_cast<std::streamsize>(count));
    const auto got = static_cast<size_t>(e.stream.gcount());
    if (got != count) e.stream.clear();  // the file stays usable at its end
    return got;
}

bool SeekChars(int16_t number, uint64_t position) {
    OpenEntry& e = Readable(number);
    e.stream.clear();
    e.stream.seekg(static_cast<std::streamoff>(position));
    if (!e.stream.fail()) return true;
    // A failed seek moves nothing; the file stays usable where it stood.
    e.stream.clear();
    return false;
}

bool Eof(int16_t number) {
    OpenEntry& e = Entry(number);
    if (e.mode != FileMode::Input) return true;
    return e.stream.peek() == std::char_traits<char>::eof();
}

void CloseFile(int16_t number) { Files().erase(number); }

void CloseAllFiles() { Files().clear(); }

bool AppendLine(const std::string& path, const std::string& text) {
    std::ofstream out(MapWindowsPath(path), std::ios::out | std::ios::app | std::ios::binary);
    if (!out) return false;
    out << text << "\r\n";
    out.close();
    return !out.fail();
}

bool WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(MapWindowsPath(path), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out) return false;
    out << text;
    out.close();
    return !out.fail();
}

}  // namespace platform
