// Shared libraries loaded at run time.
#pragma once

#include "platform/export.h"

namespace platform {

// Loads a shared library by file name from the folder of the object that
// holds addressInCaller, falling back to the usual search; null on failure.
PLATFORM_API void* LoadLibraryBeside(const void* addressInCaller, const char* fileName);
PLATFORM_API void* LibrarySymbol(void* library, const char* name);
PLATFORM_API void FreeLibrary(void* library);

} // namespace platform
