// Shared libraries loaded at run time.
#pragma once

#include <string>

#include "platform/export.h"

namespace platform {

// Loads a shared library by file name from the folder of the object that
// holds addressInCaller, falling back to the usual search; null on failure.
PLATFORM_API void* LoadLibraryBeside(const void* addressInCaller, const char* fileName);
PLATFORM_API void* LibrarySymbol(void* library, const char* name);
PLATFORM_API void FreeLibrary(void* library);
// The file name of a shared library of that base name on this system:
// "libZorbZlib.so", "ZorbZlib.dll".
PLATFORM_API std::string LibraryFileName(const std::string& baseName);

} // namespace platform
