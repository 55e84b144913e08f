// Helpers shared by the sources of the platform layer.
#pragma once

namespace platform {
namespace detail {

// Sets or clears the write bits of name, relative to the folder dirFd
// (AT_FDCWD for the current folder); a link is left as it is.
bool SetWritableAt(int dirFd, const char* name, bool writable);

} // namespace detail
} // namespace platform
