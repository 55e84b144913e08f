// The platform's classes keep a system handle in an int: Windows' kernel
// handles fit in 32 bits (they are sign-extended between 32- and 64-bit
// processes), and INVALID_HANDLE_VALUE becomes -1, the closed state.
#pragma once

#include <windows.h>

// Names of the platform layer that windows.h defines as macros.
#undef RemoveDirectory

namespace platform {
namespace detail {

inline HANDLE ToHandle(int h) { return LongToHandle(h); }
inline int FromHandle(HANDLE h) { return h == INVALID_HANDLE_VALUE || !h ? -1 : HandleToLong(h); }

// Seconds since 1970 of a file time, and back.
inline int64_t EpochSecondsOf(const FILETIME& ft) {
    const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<int64_t>(t / 10000000ull) - 11644473600LL;
}
inline FILETIME FileTimeOf(int64_t epochSec) {
    const uint64_t t = static_cast<uint64_t>(epochSec + 11644473600LL) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

} // namespace detail
} // namespace platform
