// ZorbUtils: strings, paths, directories, files, a log file, an in-process
// lock and running programs. All texts are 8-bit and zero-terminated; path
// buffers hold 260 characters including the terminator, and functions that
// write into a buffer never write past the size they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// What the shared library exports: ZORBUTILS_BUILDING is defined while the
// library itself is built, ZORBUTILS_SHARED for its users (the CMake target
// passes it on).
#if defined(_WIN32)
#  if defined(ZORBUTILS_BUILDING)
#    define ZORBUTILS_API __declspec(dllexport)
#  elif defined(ZORBUTILS_SHARED)
#    define ZORBUTILS_API __declspec(dllimport)
#  endif
#elif defined(ZORBUTILS_BUILDING) || defined(ZORBUTILS_SHARED)
#  define ZORBUTILS_API __attribute__((visibility("default")))
#endif
#ifndef ZORBUTILS_API
#  define ZORBUTILS_API
#endif

namespace ZorbUtils {

enum { MAX_PATH_LENGTH = 260 };

// An owned copy of a text; an empty text is never stored, so String()
// returns null for an empty string.
class ZORBUTILS_API CVString {
public:
    CVString();
    CVString(const char* text, unsigned int maximum);
    CVString(const CVString& other);
    explicit CVString(const CVString* other);
    ~CVString();

    CVString& operator=(const CVString& other);

    // Copies the first maximum characters of text (all of it when maximum
    // is 0 or not smaller than its length); null or "" empties the string.
    void SetString(const char* text, unsigned int maximum = 0);
    const char* String() const;

    // Byte order of unsigned characters; empty sorts before anything else.
    bool operator<(const CVString& other) const;
    bool operator>(const CVString& other) const;
    bool operator==(const CVString& other) const;
    bool operator!=(const CVString& other) const;

    // Path helpers. Null arguments do nothing; outputs are cut to size.
    static void FixPathSlashes(char* path);
    static void DeletePathLastSlash(char* path);
    static void AddLastSlashToPath(const char* path, char* buffer, size_t size);
    static void PathFromFilePath(const char* path, char* buffer, size_t size);
    static void FileNameFromFilePath(const char* path, char* buffer, size_t size);

    // Splits text at any character of separators into new heap strings.
    // With keepEmpty, empty elements are kept and CR/LF are skipped.
    static bool FindSubstrings(const char* text, const char* separators, char*** array,
                               unsigned int* count, bool keepEmpty);
    static void FreeSubstrings(char** array, unsigned int count);

private:
    char* m_text;
};

class ZORBUTILS_API CDirectoryNode {
public:
    enum ENodeType : int { NODE_TYPE_UNKNOWN = 0, NODE_TYPE_DIRECTORY = 1, NODE_TYPE_FILE = 2 };

    CDirectoryNode();
    CDirectoryNode(ENodeType type, const char* name, uint32_t size, const char* linkName);
    CDirectoryNode& operator=(const CDirectoryNode& other);
    CDirectoryNode(const CDirectoryNode& other);

    const char* DirectoryNodeName() const;
    const char* DirectoryNodeNameBySymLink() const;
    uint32_t DirectoryNodeSize() const;
    ENodeType DirectoryNodeType() const;

private:
    char m_name[MAX_PATH_LENGTH];
    char m_linkName[MAX_PATH_LENGTH];
    uint32_t m_size;
    ENodeType m_type;
};

class ZORBUTILS_API CDirectory {
public:
    enum EReadFilter : int { READ_ALL = 0, READ_DIRECTORIES = 1, READ_FILES = 2 };

    CDirectory();
    explicit CDirectory(const char* path);
    ~CDirectory();
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;

    void setDirectoryPath(const char* path);
    const char* DirectoryPath() const;

    // Lists the folder: mask null means "*". True when the pattern matched
    // any entry ("." and ".." included), even if none was taken.
    bool Read(const char* mask = nullptr, EReadFilter filter = READ_ALL);
    unsigned int Count() const;
    // The i-th node, or an empty node when i >= Count().
    const CDirectoryNode& DirectoryNodeByIndex(unsigned int index) const;

    static bool IsDirectoryExists(const char* path);
    static bool MakeDir(const char* path);
    static bool MakeDirSequence(const char* base, const char* relative);
    static bool DeleteDir(const char* path);
    static bool DeleteDirWithContent(const char* path);

private:
    void FreeNodes();

    char m_path[MAX_PATH_LENGTH];
    unsigned int m_count;
    CDirectoryNode** m_nodes;
    CDirectoryNode m_emptyNode;
};

class ZORBUTILS_API CFile {
public:
    static bool IsFileExists(const char* path);
    static bool CopyFileTo(const char* source, const char* target);
};

class ZORBUTILS_API CLogFile {
public:
    enum ELogFileMode : int { LOG_FILE_MODE_REWRITE = 0, LOG_FILE_MODE_APPEND = 1 };

    CLogFile();
    CLogFile(const char* name, ELogFileMode mode);
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    void SetLogFileName(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetLogFileMode(ELogFileMode mode);
    const char* LogFileName() const { return m_name; }
    ELogFileMode LogFileMode() const { return m_mode; }

    bool OpenLogFile();
    bool CloseLogFile();
    // Writes one formatted text, with the local time stamp
    // "dd.mm.yyyy hh:mm:ss.mmm " before it when timeFlag is set.
    bool AddLogString(bool timeFlag, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    void Close();

    char m_name[MAX_PATH_LENGTH];
    FILE* m_file;
    ELogFileMode m_mode;
};

// A recursive in-process lock.
class ZORBUTILS_API CLocalMutex {
public:
    CLocalMutex();
    ~CLocalMutex();
    CLocalMutex(const CLocalMutex&) = delete;
    CLocalMutex& operator=(const CLocalMutex&) = delete;

    void Lock();
    bool TryLock();
    void Unlock();

private:
    struct Impl;
    Impl* m_impl;
};

class ZORBUTILS_API CUtils {
public:
    // Runs the command line, waits for it and reports its exit code (-1 when
    // it could not be started); true exactly when the code is 0.
    static bool RunApplication(const char* commandLine, int* exitCode);
};

} // namespace ZorbUtils

// ------------------------------------------------------------------------
// CD writing through the command-line tools cdrecord and mkisofs, and the
// drives a user can copy to.

namespace ZorbUtils {

// One drive found by the bus scan.
class ZORBUTILS_API CCDDriveInfo {
public:
    enum { TEXT_LENGTH = 100, UNKNOWN_NUMBER = 255 };

    // Empty texts, bus, device number and LUN 255, not rewritable.
    CCDDriveInfo();
    CCDDriveInfo(uint8_t bus, uint8_t deviceNum, uint8_t lun, const char* manufacturer, const char* model,
                 const char* version, bool rewritable);
    CCDDriveInfo(const CCDDriveInfo& other);
    CCDDriveInfo& operator=(const CCDDriveInfo& other);

    const char* Manufacturer() const;
    const char* Model() const;
    const char* Version() const;
    uint8_t Bus() const;
    uint8_t DeviceNum() const;
    uint8_t LUN() const;
    // True when the drive can write.
    bool CDRW() const;

private:
    char m_manufacturer[TEXT_LENGTH];
    char m_model[TEXT_LENGTH];
    char m_version[TEXT_LENGTH];
    uint8_t m_bus;
    uint8_t m_deviceNum;
    uint8_t m_lun;
    bool m_rewritable;
};

// Writes data CDs with cdrecord and mkisofs, taken from a tool folder or,
// without one, from the search path. Every operation runs one tool after
// the other and waits for it; the results are the codes below.
class ZORBUTILS_API CCDWriter {
public:
    enum EResult : uint8_t {
        CD_OK = 0,
        CD_BAD_ARGUMENT = 1,       // drive index out of range, missing path, drive not rewritable
        CD_TRAY_FAILED = 2,        // opening or closing the tray failed
        CD_IMAGE_FAILED = 3,       // mkisofs failed
        CD_CHECK_FAILED = 4,       // the disc check failed; in WriteCD, the session query failed
                                   // or did not give two numbers
        CD_SESSION_OPEN_FAILED = 5, // the session query's result file could not be opened
        CD_SESSION_READ_FAILED = 6, // the session query's result file could not be read
        CD_ERASE_FAILED = 8,       // blanking failed
        CD_WRITE_FAILED = 9,       // writing failed
    };

    // WriteCD flags; EraseCD ejects the disc for WRITE_APPEND or WRITE_MULTI.
    enum EWriteFlags : unsigned int {
        WRITE_APPEND = 1,  // add a session after the last one on the disc
        WRITE_BLANK = 2,   // blank the disc first
        WRITE_MULTI = 4,   // leave the disc open for further sessions
    };

    // Both scan the bus for drives; toolDirectory null or "" means the
    // search path.
    CCDWriter();
    explicit CCDWriter(const char* toolDirectory);
    ~CCDWriter();
    CCDWriter(const CCDWriter&) = delete;
    CCDWriter& operator=(const CCDWriter&) = delete;

    unsigned int CDDrivesCount() const;
    // The drive, or an empty drive when the index is out of range.
    const CCDDriveInfo& CDDriveInfoByIndex(unsigned int index) const;

    uint8_t OpenCDTray(unsigned int index);
    uint8_t CloseCDTray(unsigned int index);
    uint8_t CheckCD(unsigned int index);
    uint8_t EraseCD(unsigned int index, unsigned int flags);
    // Builds an ISO 9660 image with Joliet and Rock Ridge names of the
    // source folder; label null or "" gives no volume label.
    uint8_t MakeISOImage(const char* image, const char* label, const char* source);
    // Writes the source folder to the disc as one session (flags above).
    uint8_t WriteCD(const char* label, const char* source, unsigned int index, unsigned int flags);

private:
    void Init(const char* toolDirectory);
    void ScanBus();
    void FreeDrives();
    bool WorkFileName(const char* stem, const char* extension, char* buffer, size_t size) const;
    uint8_t QueryLastSession(const CCDDriveInfo& drive, bool& empty, int& first, int& second);

    char m_tempDirectory[MAX_PATH_LENGTH];
    char m_toolDirectory[MAX_PATH_LENGTH];
    unsigned int m_driveCount;
    CCDDriveInfo** m_drives;
    CCDDriveInfo m_emptyDrive;
};

// A drive a user could copy to, by the path to copy to: its mount point,
// or its device node when nothing of it is mounted.
class ZORBUTILS_API CCopyDeviceInfo {
public:
    enum EDeviceType : int {
        DEVICE_TYPE_NONE = 0,
        DEVICE_TYPE_FLOPPY = 1,     // floppy drive
        DEVICE_TYPE_CD = 2,         // optical drive
        DEVICE_TYPE_REMOVABLE = 3,  // other removable drive
    };

    CCopyDeviceInfo();
    CCopyDeviceInfo(const char* path, EDeviceType type);

    const char* DevicePath() const;
    EDeviceType DeviceType() const;

private:
    char m_path[MAX_PATH_LENGTH];
    EDeviceType m_type;
};

// Two lists of copy drives: floppy and optical drives (U), and other
// removable drives (R). Each is rebuilt by its Read call.
class ZORBUTILS_API CCopyDevicesList {
public:
    enum { MAX_DEVICES = 255 };

    CCopyDevicesList();
    ~CCopyDevicesList();
    CCopyDevicesList(const CCopyDevicesList&) = delete;
    CCopyDevicesList& operator=(const CCopyDevicesList&) = delete;

    void ReadUDevicesList();
    void ReadRDevicesList();
    uint8_t UDevicesCount() const;
    uint8_t RDevicesCount() const;
    // The entry, or an empty one (path "", type 0) when index >= count.
    const CCopyDeviceInfo& UDeviceInfo(uint8_t index) const;
    const CCopyDeviceInfo& RDeviceInfo(uint8_t index) const;

private:
    static void ReadList(bool firstList, uint8_t& count, CCopyDeviceInfo**& list);
    static void FreeList(uint8_t& count, CCopyDeviceInfo**& list);

    uint8_t m_uCount;
    CCopyDeviceInfo** m_uDevices;
    uint8_t m_rCount;
    CCopyDeviceInfo** m_rDevices;
    CCopyDeviceInfo m_emptyDevice;
};

} // namespace ZorbUtils
