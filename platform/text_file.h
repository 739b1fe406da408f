#pragma once
// Sequential files addressed by file numbers, as the original code used
// them: open for input, output or append, print lines, read lines or blocks of
// octets, close.
// Printed lines end in CR LF, as the original wrote them. Paths written the
// Windows way are mapped (paths.h).
// The numbers are the process's: every thread sees the same table, and each
// call below is one step on it. Two threads that each open their own files
// never race; a thread that takes a number with FreeFile and then opens it may
// find it taken by another thread meanwhile (55), which OpenFreeFile cannot.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class FileMode { Input, Output, Append };

// The lowest file number not in use (1 to 255); raises 67 when all are taken.
int16_t FreeFile();
// Opens a file under a number; raises 55 when the number is in use, 53 when an
// input file is missing, 75 when the file cannot be opened.
void OpenFile(int16_t number, const std::string& path, FileMode mode);
// FreeFile and OpenFile in one step: the file opened under the lowest free
// number, which it returns; raises as they do.
int16_t OpenFreeFile(const std::string& path, FileMode mode);
// Writes text and CR LF; raises 52 for a number not open, 54 for an input file,
// 75 when the write fails.
void PrintLine(int16_t number, const std::string& text);
// Writes text without a line end.
void PrintText(int16_t number, const std::string& text);
// Reads the next line without its line end (LF or CR LF); raises 62 past the end.
std::string LineInput(int16_t number);
bool Eof(int16_t number);
// Reads count octets from the current position of a file open for input and
// appends them to sOut: true when all of them were there. A read that would
// pass the end of the file fails: it appends what remained and returns false.
// Raises 52 for a number not open, 54 for a file not open for input.
bool ReadChars(int16_t number, size_t count, std::string& sOut);
// The same into count octets at pOut, which need not be cleared first: the
// number of octets read, fewer than count only at the end of the file.
size_t ReadChars(int16_t number, size_t count, char* pOut);
// Sets the place of the next ReadChars in a file open for input: octets
// counted from the start of the file. False where the file cannot be
// positioned (a pipe): reading then goes on where it stood. Raises 52 for a
// number not open, 54 for a file not open for input.
bool SeekChars(int16_t number, uint64_t position);
void CloseFile(int16_t number);
void CloseAllFiles();

// Writes all of text to an open descriptor, from where it stands (at the
// end where it was opened for appending); false, with errno set, where a
// write fails. A descriptor that cannot take more at once is waited on when
// bWaitWhenFull, else the write ends there (EAGAIN). A pipe or socket whose
// reader has gone fails the write (EPIPE) rather than ending the process.
bool WriteToDescriptor(int fd, std::string_view text, bool bWaitWhenFull);

// Adds text to the end of a file that settings name (a trace, a debug file)
// in one write, so that nothing such a file is can hold the caller: it is
// opened without waiting (a named pipe that nothing reads, or a socket, is
// refused at once: ENXIO) and written without waiting (what a full pipe
// cannot take is left out). A file that is missing is made; one that is
// there is made only when missing, so that writers of other files in its
// folder do not wait on the folder. bEmptyFirst empties a regular file
// first. 0 where the text was written whole, else the system's error number.
int AppendWithoutWaiting(const std::string& path, std::string_view text, bool bEmptyFirst = false);

// Whole-file helpers for the callers that open, write and close in one step,
// both without waiting (AppendWithoutWaiting). AppendLine returns false (and
// raises nothing) when the file cannot be written.
bool AppendLine(const std::string& path, const std::string& text);
bool WriteTextFile(const std::string& path, const std::string& text);

}  // namespace platform
