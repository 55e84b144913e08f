// Arcvo: zip archives on disk, compression of memory blocks, and a plain
// function interface over them. Compression comes from libZorbZlib.so,
// which every object loads by name at run time. Every operation that can
// fail answers an unsigned 8-bit result code, CZip::EResultCode.
#pragma once

#include <cstdint>

// What the shared library exports: ARCVO_BUILDING is defined while the
// library itself is built, ARCVO_SHARED for its users (the CMake target
// passes it on).
#if defined(_WIN32)
#  if defined(ARCVO_BUILDING)
#    define ARCVO_API __declspec(dllexport)
#  elif defined(ARCVO_SHARED)
#    define ARCVO_API __declspec(dllimport)
#  endif
#elif defined(ARCVO_BUILDING) || defined(ARCVO_SHARED)
#  define ARCVO_API __attribute__((visibility("default")))
#endif
#ifndef ARCVO_API
#  define ARCVO_API
#endif

namespace Arcvo {

enum { MAX_NAME_LENGTH = 260 };

class ARCVO_API CZip {
public:
    // Deflate level of a new entry: 1 stored (0), 2 fastest (1), 3 best (9),
    // anything else the library's default (-1).
    enum ECompressionMethod : int {
        COMPRESSION_STORE = 1,
        COMPRESSION_FAST = 2,
        COMPRESSION_BEST = 3,
        COMPRESSION_DEFAULT = 0,
    };

    // The result codes of CZipArchive, CZipMemory and the plain functions.
    enum EResultCode : uint8_t {
        RESULT_SUCCESS = 0,
        // Archive not open, open in the wrong mode, already open, or an entry
        // already open or not open.
        RESULT_WRONG_STATE = 1,
        // Null or empty name, null buffer, zero length, a file's source path
        // ending in "/", or a path that does not fit its 260-character field.
        RESULT_INVALID_ARGUMENT = 2,
        // The compression library or one of its entry points is not available.
        RESULT_NO_LIBRARY = 3,
        // A source file cannot be opened for reading, or is no regular file.
        RESULT_SOURCE_OPEN = 4,
        // Reading a source file failed.
        RESULT_SOURCE_READ = 5,
        // An extracted file cannot be written, created or put in its place.
        RESULT_EXTRACT_WRITE = 6,
        // A target directory cannot be created.
        RESULT_TARGET_DIRECTORY = 7,
        // A source file or directory is not found or not readable.
        RESULT_SOURCE_MISSING = 8,
        // Out of memory; also a compression in memory that failed.
        RESULT_NO_MEMORY = 9,
        // The archive file cannot be opened or created.
        RESULT_ARCHIVE_OPEN = 10,
        // The archive cannot be closed, or its open mode is invalid at close.
        RESULT_ARCHIVE_CLOSE = 11,
        // Compressed data in memory are corrupt.
        RESULT_CORRUPT_DATA = 12,
        // The archive's global information cannot be read.
        RESULT_GLOBAL_INFO = 13,
        // An entry's information cannot be read, the entry is neither file nor
        // directory, or its name would place it outside the target.
        RESULT_ENTRY_INFO = 14,
        // An entry cannot be opened for reading.
        RESULT_ENTRY_OPEN = 15,
        // Reading an entry's data failed.
        RESULT_ENTRY_READ = 16,
        // Stepping through the entries failed, or the named entry does not exist.
        RESULT_ENTRY_NOT_FOUND = 17,
        // An entry cannot be closed after reading, or what it held does not
        // match its checksum or size.
        RESULT_ENTRY_CLOSE_READ = 18,
        // A new entry cannot be started.
        RESULT_ENTRY_START = 19,
        // Writing an entry's data failed, or an entry without Zip64 headers
        // (one written through CreateFile) would reach 4 GiB.
        RESULT_ENTRY_WRITE = 20,
        // An entry cannot be closed after writing.
        RESULT_ENTRY_CLOSE_WRITE = 21,
    };
};

class ARCVO_API CZipObjectInfo {
public:
    enum EObjectType : int { OBJECT_TYPE_UNKNOWN = 0, OBJECT_TYPE_DIRECTORY = 1, OBJECT_TYPE_FILE = 2 };

    CZipObjectInfo();
    CZipObjectInfo(const char* name, EObjectType type, uint32_t size);
    CZipObjectInfo(const CZipObjectInfo& other);
    CZipObjectInfo& operator=(const CZipObjectInfo& other);

    const char* ObjectName() const;
    EObjectType ObjectType() const;
    uint32_t ObjectSize() const;

private:
    char m_name[MAX_NAME_LENGTH];
    uint32_t m_size;
    EObjectType m_type;
};

class ARCVO_API CZipArchive {
public:
    enum EArchiveOpenMode : int {
        OPEN_MODE_NOT_SET = 0,
        OPEN_MODE_CREATE = 1,
        OPEN_MODE_ADD = 2,
        OPEN_MODE_READ = 3,
    };

    CZipArchive();
    CZipArchive(const char* name, EArchiveOpenMode mode);
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    void SetArchiveFileName(const char* name);
    void SetArchiveOpenMode(EArchiveOpenMode mode);
    const char* ArchiveFileName() const;
    EArchiveOpenMode ArchiveOpenMode() const;
    uint32_t ArchiveObjectsCount() const;
    const CZipObjectInfo* ArchiveObjectByIndex(uint32_t index) const;

    uint8_t OpenArchive();
    uint8_t AddFile(const char* source, CZip::ECompressionMethod method, const char* folder);
    uint8_t AddDirectory(const char* source, CZip::ECompressionMethod method, const char* folder);
    uint8_t CreateDir(const char* name);
    uint8_t CreateFile(const char* name, CZip::ECompressionMethod method);
    uint8_t AddData(const void* data, uint32_t length);
    uint8_t OpenFile(const char* name);
    uint8_t GetData(void* buffer, uint32_t size, uint32_t* read);
    uint8_t CloseFile();
    // Extracts the entries whose names begin with prefix (all when null or
    // empty) below target. Names that are absolute, carry a drive letter,
    // hold a ".." component or lead through a link are refused with 14, and
    // a target path joined with a name that does not fit 259 characters
    // with 2, before anything is written. Each file is written beside its
    // place and renamed into it, so an entry already there (a hard link, a
    // FIFO) is replaced, never written through.
    uint8_t Extract(const char* target, const char* prefix);
    uint8_t CloseArchive();

private:
    enum ECreatingObject : int { CREATING_DIRECTORY = 1, CREATING_FILE = 2 };
    struct Binding;

    void Init();
    uint8_t CreateObject(ECreatingObject kind, const char* name, const char* source, CZip::ECompressionMethod method);
    uint8_t AddDirectoryToZip(const char* directory, const char* folder, CZip::ECompressionMethod method);
    void ForceCloseArchive();
    void FreeObjects();
    uint8_t ExtractCurrent(const char* target, const char* name, const void* entryInfo);
    bool ReadMatchesEntry(uint32_t crc, uint64_t bytes) const;
    static CZipObjectInfo::EObjectType ZipObjectInfo(uint32_t attributes, const char* name);

    uint8_t m_ready;
    void* m_library;
    Binding* m_binding;  // the entry points, in their binding order
    char m_archiveName[MAX_NAME_LENGTH];
    void* m_archive;
    uint8_t m_writing;
    uint8_t m_reading;
    char m_sourceDirectory[MAX_NAME_LENGTH];
    char m_archiveFolder[MAX_NAME_LENGTH];
    uint32_t m_objectCount;
    CZipObjectInfo** m_objects;
    CZipObjectInfo m_emptyObject;
    EArchiveOpenMode m_mode;
    uint64_t m_entryBytes;   // bytes written into the entry open for writing
    uint8_t m_emptyArchive;  // 1 while an archive of 0 entries is open for reading
    uint32_t m_readCrc;      // CRC-32 of the bytes read from the entry open for reading
    uint64_t m_readBytes;    // their count
    uint8_t m_readEnded;     // 1 once GetData reached the entry's end
};

class ARCVO_API CZipMemory {
public:
    CZipMemory();
    ~CZipMemory();
    CZipMemory(const CZipMemory&) = delete;
    CZipMemory& operator=(const CZipMemory&) = delete;

    uint8_t Zip(const void* source, uint32_t length, CZip::ECompressionMethod method);
    uint8_t Unzip(const void* source, uint32_t length, uint32_t expected);
    const void* Data() const;
    uint32_t DataSize() const;

private:
    void Free();

    uint8_t m_ready;
    void* m_library;
    void* m_compress2;
    void* m_compressBound;
    void* m_uncompress;
    void* m_data;
    uint32_t m_size;
};

} // namespace Arcvo

// Plain function interface. A handle is an archive object made by
// OpenArchive and destroyed by CloseArchive, whatever the open result.
extern "C" {

typedef void* ArchiveHandle;

struct ArchiveFileItem {
    char* name;  // 260-byte buffer with the entry name
    int isFile;  // 1 file, 0 directory
};

struct ArchiveFilesList {
    uint32_t count;
    ArchiveFileItem* items;  // null when count is 0
};

// kind: 0 create, 1 add to an existing archive, 2 read.
ARCVO_API ArchiveHandle OpenArchive(const char* path, int kind);
ARCVO_API uint8_t AddFileOrDirectoryToArchive(ArchiveHandle handle, const char* path);
ARCVO_API uint8_t GetFilesListInArchive(ArchiveHandle handle, ArchiveFilesList** list);
ARCVO_API void FreeFilesListInArchive(ArchiveFilesList* list);
ARCVO_API uint8_t ExtractFileOrDirectoryFromArchive(ArchiveHandle handle, const char* prefix, const char* target);
ARCVO_API uint8_t CloseArchive(ArchiveHandle handle);
ARCVO_API uint8_t GetLastArchiveError(void);
ARCVO_API uint8_t IsZIPLibraryLoad(void);

} // extern "C"
