// File output that never writes through an existing entry or a link.
#include "platform/safefile.h"
#include "platform/clock.h"
#include "handle.h"
#include "text.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

// A stdio stream over a handle just created; the handle is closed when
// that fails.
std::FILE* StreamOf(HANDLE h) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "wb");
    if (!f) ::_close(fd);
    return f;
}

} // namespace

std::FILE* CreateFileBeside(const std::string& path, std::string& tempPath, const char* ending) {
    tempPath.clear();
    if (path.empty() || path.back() == '/' || path.back() == '\\') return nullptr;
    static std::atomic<unsigned> counter{0};
    // CREATE_NEW creates the name or fails: an entry that exists is never
    // opened.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long tag = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                                       (counter++ * 2654435761u) ^ static_cast<unsigned long long>(MonotonicMicros());
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx~", tag & 0xFFFFFFFFFFFFull);
        const std::string candidate = path + suffix + (ending ? ending : "");
        HANDLE h = ::CreateFileW(detail::WidePath(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return nullptr;
        }
        std::FILE* f = StreamOf(h);
        if (!f) {
            ::DeleteFileW(detail::WidePath(candidate).c_str());
            return nullptr;
        }
        tempPath = candidate;
        return f;
    }
    return nullptr;
}

bool RenameOver(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty()) return false;
    const std::wstring src = detail::WidePath(from), dst = detail::WidePath(to);
    // A read-only entry is replaced as on other systems, where only the
    // folder's permissions count; a folder is never replaced.
    const DWORD a = ::GetFileAttributesW(dst.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(dst.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (::MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    // A target open in another process with delete sharing can still be
    // replaced as a whole.
    if (a != INVALID_FILE_ATTRIBUTES &&
        ::ReplaceFileW(dst.c_str(), src.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY)) ::SetFileAttributesW(dst.c_str(), a);
    return false;
}

bool HasLinkBelow(const std::string& base, const std::string& relative) {
    std::string cur = base;
    if (!cur.empty() && cur.back() != '/' && cur.back() != '\\') cur += '\\';
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        cur += part;
        const DWORD a = ::GetFileAttributesW(detail::WidePath(cur).c_str());
        if (a == INVALID_FILE_ATTRIBUTES) return false;  // nothing further exists yet
        if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;
        cur += '\\';
    }
    return false;
}

std::FILE* CreatePrivateFile(const char* path) {
    if (!path || !*path) return nullptr;
    const std::wstring w = detail::WidePath(path);
    // A stale entry goes first; a link is removed, never followed.
    const DWORD a = ::GetFileAttributesW(w.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        if (a & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(w.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
        ::DeleteFileW(w.c_str());
    }
    // Created new, no sharing for writing: the files of a user's temporary
    // folder are that user's alone.
    HANDLE h = ::CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    std::FILE* f = StreamOf(h);
    if (!f) ::DeleteFileW(w.c_str());
    return f;
}

} // namespace platform
