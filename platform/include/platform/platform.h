// Operating-system services behind a neutral interface of free functions
// and small classes. Nothing in this header includes a system header, so
// the code above it stays portable; the sources under platform/src are the
// only ones that talk to POSIX and Linux.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// What the shared library exports: TRAKVUE_PLATFORM_BUILDING is defined
// while the library itself is built, TRAKVUE_PLATFORM_SHARED for its users
// (the CMake target passes it on).
#if defined(_WIN32)
#  if defined(TRAKVUE_PLATFORM_BUILDING)
#    define PLATFORM_API __declspec(dllexport)
#  elif defined(TRAKVUE_PLATFORM_SHARED)
#    define PLATFORM_API __declspec(dllimport)
#  endif
#elif defined(TRAKVUE_PLATFORM_BUILDING) || defined(TRAKVUE_PLATFORM_SHARED)
#  define PLATFORM_API __attribute__((visibility("default")))
#endif
#ifndef PLATFORM_API
#  define PLATFORM_API
#endif

namespace platform {

// ---------------------------------------------------------------- clock --

// Broken-down time, as the rest of the system wants it (month 1..12,
// day of week 0 = Sunday).
struct CalendarTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;
};

// Milliseconds since 1970-01-01 00:00:00 UTC. Every reading of the wall
// clock in the system goes through this one function.
PLATFORM_API int64_t NowEpochMs();

// Replaces the wall clock (tests); an empty function restores the real one.
PLATFORM_API void SetClock(std::function<int64_t()> clock);

PLATFORM_API CalendarTime LocalFromEpochMs(int64_t epochMs);
PLATFORM_API CalendarTime UtcFromEpochMs(int64_t epochMs);
// Local calendar time to epoch ms, as mktime resolves it (a time in a
// skipped hour moves forward, a repeated hour takes its first occurrence).
PLATFORM_API int64_t EpochMsFromLocal(const CalendarTime& t);
PLATFORM_API int64_t EpochMsFromUtc(const CalendarTime& t);
// Days since 1970-01-01 of a date of the Gregorian calendar (day and month
// beyond their ranges count on linearly).
PLATFORM_API int64_t DaysFromCivil(int64_t year, int month, int day);

inline CalendarTime LocalNow() { return LocalFromEpochMs(NowEpochMs()); }
inline CalendarTime UtcNow() { return UtcFromEpochMs(NowEpochMs()); }

// Monotonic clock for measuring intervals, in microseconds.
PLATFORM_API int64_t MonotonicMicros();
PLATFORM_API void SleepMs(int ms);

// ---------------------------------------------------------------- files --

struct PathInfo {
    bool exists = false;
    bool isDirectory = false;
    bool isRegular = false;
    bool isLink = false;
    bool writable = false;   // owner write bit
    uint64_t size = 0;
    int64_t modifiedEpochSec = 0;
    uint32_t mode = 0;       // st_mode
    uint64_t device = 0, inode = 0;  // the same pair: the same file
};

// Follows links (stat).
PLATFORM_API PathInfo StatPath(const char* path);
// Does not follow links (lstat).
PLATFORM_API PathInfo LstatPath(const char* path);

enum class MakeDirResult { Created, AlreadyExists, Failed };
PLATFORM_API MakeDirResult MakeDirectory(const char* path);
PLATFORM_API bool RemoveDirectory(const char* path);
PLATFORM_API bool RemoveFile(const char* path);
PLATFORM_API bool SetWritable(const char* path, bool writable);
PLATFORM_API bool SetFileTimes(const char* path, int64_t epochSec);
// Copies a regular file's bytes and permissions onto target, replacing it.
// Copying a file onto itself fails rather than truncating it.
PLATFORM_API bool CopyFileOverwrite(const char* source, const char* target);
// Writes data to a new file beside path and renames it over path, so
// readers see the old or the new content, never a part.
PLATFORM_API bool WriteFileAtomic(const std::string& path, const void* data, size_t size);
// Reads a regular file whole; anything else (missing, a FIFO, a device, a
// folder) reads as missing, without waiting.
PLATFORM_API bool ReadWholeFile(const std::string& path, std::string& out);
// fopen for a regular file only: mode as fopen's ("r", "wb", "a+", ...).
// The open never waits (a FIFO would block it until its other end came)
// and takes nothing but a regular file, creating one where the mode does;
// "w" empties the file only once it is known to be one. Null otherwise.
PLATFORM_API std::FILE* OpenFile(const std::string& path, const char* mode);

// The absolute path of an existing file or folder with every link, "." and
// ".." resolved; empty when it cannot be resolved.
PLATFORM_API std::string RealPath(const std::string& path);

// The folder for temporary files, ending in '/'.
PLATFORM_API std::string TempDirectory();
// The folder of the running executable, ending in '/'.
PLATFORM_API std::string ExecutableDirectory();
PLATFORM_API std::string GetEnv(const char* name);

// ----------------------------------------------------- directory search --

// Windows-style entry attributes, as a directory search reports them.
enum : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrDevice = 0x40,        // fifo, socket, device
    kAttrReparsePoint = 0x400, // symbolic link
};

struct DirEntry {
    std::string name;
    uint64_t size = 0;
    uint32_t attributes = 0;
};

// Matches a name against a Windows-style mask: '*' any run, '?' one
// character, ASCII letters compared without case; "*.*" matches every name.
PLATFORM_API bool MatchMask(const char* mask, const char* name);

// Find-first/find-next over one folder. The pattern is a folder path and a
// mask in its last component ("/data/cam1/Arh1_*_03_*.avi", "dir/*");
// "." and ".." are reported like every other entry when they match.
// Entries come in name order (letters without case first, then bytes), so
// listings are the same on every run and file system.
class PLATFORM_API DirSearch {
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    bool First(const char* pattern, DirEntry& entry);
    bool Next(DirEntry& entry);
    void Close();

private:
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
};

// ------------------------------------------------------------- processes --

// Splits a command line into arguments: blanks separate, double quotes
// group, a backslash before a quote makes it literal.
PLATFORM_API std::vector<std::string> SplitCommandLine(const char* commandLine);

// Starts the program of the command line (searched on PATH) with the
// caller's environment and folder, waits for it and reports its exit code.
// Returns false when it cannot be started. No child is left unreaped.
PLATFORM_API bool RunAndWait(const char* commandLine, int& exitCode);

// Starts a program without waiting; it is reaped in the background.
PLATFORM_API bool StartDetached(const std::vector<std::string>& argv);

// True when a program of that name is found on PATH.
PLATFORM_API bool ProgramOnPath(const std::string& name);

// Spreadsheet: a tab-separated text file, UTF-8, numbers with a '.'
// decimal point, whatever its name ends in; it opens in one step, split at
// tabs only, numbers read as numbers in any desktop language.
enum class ShellTarget { Spreadsheet, TextEditor, HelpViewer };
// The command lines that open a document of that kind, in the order they
// are tried: the program named by the kind's environment variable (its
// command line with the document appended), then the known programs.
PLATFORM_API std::vector<std::vector<std::string>> ShellCommands(ShellTarget kind, const std::string& document);
// Opens a document with the first of its commands whose program is on
// PATH and starts; false when none could be started.
PLATFORM_API bool ShellOpen(ShellTarget kind, const std::string& document);
// The LibreOffice text import filter of a spreadsheet document: tab the
// only separator, '"' quotes, UTF-8, from line 1, the first two columns
// (date, time) kept as text, numbers in US English, no special numbers.
PLATFORM_API const char* SpreadsheetTextFilter();

PLATFORM_API bool SetLowPriority(int niceValue);

// --------------------------------------------------- named OS resources --

// Folder for lock files and other runtime state, ending in '/'.
// TRAKVUE_RUNTIME_DIR overrides it.
PLATFORM_API std::string RuntimeDirectory();

// A lock named system-wide: the first holder wins, later tries fail while
// it is held; the lock disappears with its holder.
class PLATFORM_API NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // True when this object now holds the lock named name.
    bool TryAcquire(const std::string& name);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A one-byte block of shared memory that any process can open by name.
class PLATFORM_API SharedByte {
public:
    SharedByte() = default;
    ~SharedByte();
    SharedByte(const SharedByte&) = delete;
    SharedByte& operator=(const SharedByte&) = delete;

    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_ptr != nullptr; }
    uint8_t Get() const;
    void Set(uint8_t value);
    static bool Unlink(const std::string& name);

private:
    void* m_ptr = nullptr;
};

// ------------------------------------------------------------- registry --

// A small key/value file standing in for the system registry: sections
// named "[ROOT\Key\Path]" with "Name=value" lines. TRAKVUE_REGISTRY names
// the file; the default is ~/.config/trakvue/registry.ini.
PLATFORM_API std::string RegistryPath();
PLATFORM_API bool RegistryReadString(const std::string& root, const std::string& key,
                        const std::string& name, std::string& value);
PLATFORM_API bool RegistryWriteString(const std::string& root, const std::string& key,
                         const std::string& name, const std::string& value);
PLATFORM_API bool RegistryWriteDword(const std::string& root, const std::string& key,
                        const std::string& name, uint32_t value);

} // namespace platform

namespace platform {

// ------------------------------------------------------ shared libraries --

// Loads a shared library by file name from the folder of the object that
// holds addressInCaller, falling back to the usual search; null on failure.
PLATFORM_API void* LoadLibraryBeside(const void* addressInCaller, const char* fileName);
PLATFORM_API void* LibrarySymbol(void* library, const char* name);
PLATFORM_API void FreeLibrary(void* library);

// ------------------------------------------------------- safe file output --

// Creates a new, empty regular file in the folder of path, under a name of
// its own (path, a tag, then ending, for a writer that goes by the name's
// ending), and opens it for binary writing; its path comes back in
// tempPath. Nothing that already exists is opened. Null on failure.
PLATFORM_API std::FILE* CreateFileBeside(const std::string& path, std::string& tempPath, const char* ending = "");
// Renames from to to, replacing the directory entry to (a file, a FIFO, one
// name of a hard link whose other names keep their content); a folder at
// to is not replaced.
PLATFORM_API bool RenameOver(const std::string& from, const std::string& to);
// True when a component of relative, below base, exists as a symbolic link.
PLATFORM_API bool HasLinkBelow(const std::string& base, const std::string& relative);

} // namespace platform

namespace platform {

// ------------------------------------------------------ positioned files --

// A file read and written at explicit offsets; safe to share between
// threads (every call is positioned, nothing keeps a cursor).
class PLATFORM_API PositionedFile {
public:
    PositionedFile() = default;
    ~PositionedFile();
    PositionedFile(const PositionedFile&) = delete;
    PositionedFile& operator=(const PositionedFile&) = delete;

    // Opens a regular file for reading, never waiting; false for anything
    // else (a fifo, a device, a folder).
    bool OpenRead(const std::string& path);
    // Opens for reading and writing, creating the file when missing; false
    // for anything but a regular file, never waiting.
    bool OpenWrite(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // Bytes read (short at the end of the file), or -1 on error.
    long long ReadAt(uint64_t offset, void* buffer, size_t size) const;
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    bool Append(const void* data, size_t size);
    bool Truncate(uint64_t size);
    long long Size() const;
    bool Sync();

private:
    int m_fd = -1;
};

// Lets SIGINT and SIGTERM set *flag instead of ending the process.
PLATFORM_API void InstallStopSignals(volatile int* flag);

} // namespace platform

namespace platform {

// ---------------------------------------------------------- copy drives --

// Where the drive lists are read from: the mount table and the block
// device folder of sysfs.
struct DriveRoots {
    std::string mounts = "/proc/mounts";
    std::string sysBlock = "/sys/block";
};

enum class DriveKind { Floppy, Optical, Removable };

struct CopyDrive {
    DriveKind kind = DriveKind::Removable;
    std::string path;    // where a user copies to: a mount point, or the device node
    std::string device;  // the block device's name in sysfs ("sr0", "sdb")
};

// Floppy drives (the kernel's fd devices), optical drives (SCSI type 5
// in device/type) and other drives whose "removable" flag is 1, in the
// order of their device names. A drive is listed once for each place one
// of its file systems is mounted (first mount of each, in mount-table
// order), or once by its device node "/dev/<name>" when none is mounted.
PLATFORM_API std::vector<CopyDrive> ListCopyDrives(const DriveRoots& roots);
// The same with the roots in effect (the system's unless replaced).
PLATFORM_API std::vector<CopyDrive> ListCopyDrives();
// Replaces the roots (tests); a default DriveRoots restores the system's.
PLATFORM_API void SetDriveRoots(const DriveRoots& roots);

// ------------------------------------------------- private work files --

// Creates a new file readable and writable only by its owner, for a
// temporary script or result that another program is going to read.
// A stale entry of that name is removed first; the file is then created
// exclusively, so a link or another user's file there is never written
// through. Null when that fails.
PLATFORM_API std::FILE* CreatePrivateFile(const char* path);

PLATFORM_API int ProcessId();

// ------------------------------------------- folders opened by descriptor --

// An open folder whose entries are named relative to it, so that a walk
// down a tree never depends on the length of the path above an entry and
// never follows a link into another tree.
class PLATFORM_API DirHandle {
public:
    DirHandle() = default;
    ~DirHandle();
    DirHandle(DirHandle&& other) noexcept;
    DirHandle& operator=(DirHandle&& other) noexcept;
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;

    // Opens path as a folder; false when it is missing, not a folder, or a
    // symbolic link (also one to a folder).
    bool Open(const char* path);
    // Opens the entry name of parent as a folder, under the same rule.
    bool OpenChild(const DirHandle& parent, const std::string& name);
    // What tells one folder from another (its device and inode), so that a
    // folder closed on the way down is recognised when it is reopened.
    struct Id {
        uint64_t device = 0, inode = 0;
        bool operator==(const Id& o) const { return device == o.device && inode == o.inode; }
    };
    Id FolderId() const;
    // Opens the folder above child (its ".."); false unless that is the
    // folder expected, so a tree moved meanwhile is never walked elsewhere.
    bool OpenParent(const DirHandle& child, const Id& expected);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The entries without "." and "..", in the order and with the
    // attributes that DirSearch gives.
    bool List(std::vector<DirEntry>& entries) const;
    bool RemoveFile(const std::string& name) const;
    bool RemoveDirectory(const std::string& name) const;
    bool SetWritable(const std::string& name, bool writable) const;

private:
    int m_fd = -1;
};

} // namespace platform
