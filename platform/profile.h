#pragma once
// Private-profile settings files with the Windows rules: [sections] of
// key=value lines; sections and keys matched without regard to ASCII case;
// the first of duplicate sections or keys wins; blanks around keys and values
// and one pair of surrounding quotes of a value are removed; a missing file,
// section or key gives the default, and so does an unreadable file. A bare
// file name lives in the settings folder (see paths.h). Writes keep the rest
// of the file and its line ends (LF or CR LF; a new file gets CR LF).
// Any thread may read and write: within the process each read sees a whole
// file and each write is one step (other processes are not held back).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/paths.h"

namespace platform {

// Copies the value (or the default, without its trailing blanks) into
// buffer[0 .. size-1], cut to size-1 characters and ended by a zero character,
// and returns the number of characters copied. With size 0 nothing is written.
// The buffer must hold at least size octets.
uint32_t GetPrivateProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultText, std::string& buffer, uint32_t size,
                                 const std::string& fileName);

// Copies the lines of a section as "key=value" texts, each ended by a zero
// character, with one more zero at the end; a section too large for the buffer
// is cut at a whole line and the result is size-2. Returns the count of
// characters copied, not counting the final zero.
uint32_t GetPrivateProfileSection(const std::string& section, std::string& buffer, uint32_t size,
                                  const std::string& fileName);

// The same list with every line of the section as the file writes it: no
// blanks removed around "=", no quotes removed, comment lines included; only
// empty lines are left out.
uint32_t GetPrivateProfileSectionLines(const std::string& section, std::string& buffer, uint32_t size,
                                       const std::string& fileName);

// Sets a key (creating the file, the section or the key as needed); a missing
// value deletes the key and a missing key deletes the section. The rest of the
// file is kept as it was. Returns false when the file cannot be written.
bool WritePrivateProfileString(const std::string& section, const std::optional<std::string>& key,
                               const std::optional<std::string>& value, const std::string& fileName);

// Convenience forms that return the text itself.
std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultText, const std::string& fileName);
std::string ReadProfileSection(const std::string& section, const std::string& fileName);

// The current user's registry values, kept in the settings file "registry.ini"
// of the settings folder with one section per key path.
inline constexpr const char* kRegistryFileName = "registry.ini";
std::optional<std::string> ReadRegistryValue(const std::string& keyPath, const std::string& valueName);
bool WriteRegistryValue(const std::string& keyPath, const std::string& valueName, const std::string& value);

// The predefined root keys of the registry, HKEY_CLASSES_ROOT to HKEY_DYN_DATA.
constexpr uint32_t kHkeyClassesRoot = 0x80000000u;
constexpr uint32_t kHkeyCurrentUser = 0x80000001u;
constexpr uint32_t kHkeyDynData = 0x80000006u;
// Value types as the registry reports them: none, REG_SZ, REG_DWORD.
constexpr uint32_t kRegNone = 0;
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegDword = 4;
// A registry value: its type and its data (the text of a REG_SZ, the number of
// a REG_DWORD).
struct RegistryData {
    uint32_t Type = kRegNone;
    std::string Text;
    uint32_t Number = 0;
};
// A value under a root key. Only HKEY_CURRENT_USER holds values (those of
// "registry.ini"); the other predefined roots and any other number give none.
// A stored "dword:" followed by eight hexadecimal digits is a REG_DWORD, any
// other text (the empty one too) a REG_SZ. A missing key or value gives none.
std::optional<RegistryData> QueryRegistryValue(uint32_t hRootKey, const std::string& keyPath,
                                               const std::string& valueName);

// What reading a settings file depends on: the folder a bare name lives in, the
// file the name resolves to and that file's state (which file another case of
// the name gives depends on the folder's entries, so while no file has the
// exact name the folder's state too). Settled: nothing of it had changed in
// the last seconds before it was taken. A file system keeps times only to
// its clock's tick, so a change just after a look may leave the times the look
// saw; a change after a settled look cannot. A later stamp equal to a settled
// one therefore means the file reads as it did.
struct SettingsFileStamp {
    struct Entry {
        bool Exists = false;
        uint64_t Device = 0;
        uint64_t Inode = 0;
        uint32_t Mode = 0;
        int64_t Size = 0;
        int64_t Modified = 0;  // nanoseconds
        int64_t Changed = 0;   // nanoseconds (status change)
        bool operator==(const Entry&) const = default;
    };
    std::string Folder;
    std::string Path;
    Entry File;
    Entry FolderEntry;  // only while no file has the exact name
    bool Settled = false;
    // The same file in the same state (whether settled or not).
    bool Same(const SettingsFileStamp& other) const {
        return Folder == other.Folder && Path == other.Path && File == other.File && FolderEntry == other.FolderEntry;
    }
};

// The stamp of a settings file now. With the previous stamp of the same name,
// a folder whose entries are settled and unchanged is not listed again.
SettingsFileStamp StampSettingsFile(const std::string& fileName, const SettingsFileStamp* previous = nullptr);

// Counts the settings-file writes of this process (WritePrivateProfileString).
uint64_t SettingsFileWrites();
// A monotonic clock for the memos below, in nanoseconds (to a tick).
int64_t SettingsMemoClock();

// A value worked out from one settings file, kept from call to call and worked
// out again whenever the file may read differently than when it last was:
// when this process has written a settings file since, when the settings
// folder is another, or when a look at the file (StampSettingsFile) finds it
// changed or too fresh to tell. While a settled look finds nothing changed,
// the next look is taken kLookInterval later, so that a change by another
// program is seen from then on. Any thread may ask. The work runs without the
// lock held, so that it may yield or ask again; two threads may then both do it.
template <class T>
class SettingsFileMemo {
public:
    static constexpr int64_t kLookInterval = 100'000'000;  // nanoseconds

    explicit SettingsFileMemo(std::string fileName) : fileName_(std::move(fileName)) {}

    template <class Make>
    T Get(Make make) {
        const uint64_t writes = SettingsFileWrites();
        const std::string folder = IsBareSettingsName(fileName_) ? SettingsFolder() : std::string();
        SettingsFileStamp now;
        int64_t at = 0;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            const bool bKept = value_ && stamp_.Settled && writes == writes_ && folder == stamp_.Folder;
            at = SettingsMemoClock();
            if (bKept && at - lookedAt_ < kLookInterval) return *value_;
            now = StampSettingsFile(fileName_, value_ ? &stamp_ : nullptr);
            if (bKept && now.Same(stamp_)) {
                lookedAt_ = at;
                return *value_;
            }
        }
        T made = make();
        const std::lock_guard<std::mutex> hold(lock_);
        stamp_ = std::move(now);
        value_ = made;
        writes_ = writes;
        lookedAt_ = at;
        return made;
    }

private:
    const std::string fileName_;
    std::mutex lock_;
    SettingsFileStamp stamp_;
    std::optional<T> value_;
    uint64_t writes_ = 0;
    int64_t lookedAt_ = 0;
};

}  // namespace platform
