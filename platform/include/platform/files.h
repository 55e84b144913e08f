// Files and folders by path: status, creation, removal, copying, whole-file
// reads and atomic writes; the temporary, program and environment lookups.
#pragma once

#include <cstddef>
#include <cstdint>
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
PLATFORM_API bool ReadWholeFile(const std::string& path, std::string& out);

// The folder for temporary files, ending in '/'.
PLATFORM_API std::string TempDirectory();
// The folder of the running executable, ending in '/'.
PLATFORM_API std::string ExecutableDirectory();
PLATFORM_API std::string GetEnv(const char* name);

} // namespace platform
