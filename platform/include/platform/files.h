// Files and folders by path: status, creation, removal, copying, whole-file
// reads and atomic writes; the temporary, program and environment lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/export.h"

namespace platform {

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

} // namespace platform
