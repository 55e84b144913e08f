// File output that never writes through what is already there: new files
// created exclusively, renames over an entry, links found below a folder.
#pragma once

#include <cstdio>
#include <string>

#include "platform/export.h"

namespace platform {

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

// Creates a new file readable and writable only by its owner, for a
// temporary script or result that another program is going to read.
// A stale entry of that name is removed first; the file is then created
// exclusively, so a link or another user's file there is never written
// through. Null when that fails.
PLATFORM_API std::FILE* CreatePrivateFile(const char* path);

} // namespace platform
