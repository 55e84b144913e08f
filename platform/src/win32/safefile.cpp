// File output that never writes through an existing entry or a link.
#include "platform/safefile.h"
#include "platform/clock.h"
#include "aside.h"
#include "handle.h"
#include "text.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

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

// A name beside path that is likely free: path, a tag, '~', ending.
std::string NameBeside(const std::string& path, const char* ending) {
    static std::atomic<unsigned> counter{0};
    const unsigned long long tag = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                                   (counter++ * 2654435761u) ^ static_cast<unsigned long long>(MonotonicMicros());
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx~", tag & 0xFFFFFFFFFFFFull);
    return path + suffix + (ending ? ending : "");
}

// Renames src over dst while dst is open elsewhere (also mapped), where
// the system allows it: a rename with POSIX semantics (Windows 10 1709 and
// later on NTFS) replaces a file whose holders share deleting, in one step.
bool ReplaceHeld(const std::wstring& src, const std::wstring& dst) {
    HANDLE h = ::CreateFileW(src.c_str(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const size_t bytes = dst.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes);
    FILE_RENAME_INFO* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    // The flags take the place of ReplaceIfExists: replace if it exists,
    // POSIX semantics.
    const DWORD flags = 0x1 | 0x2;
    std::memcpy(info, &flags, sizeof flags);
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, dst.c_str(), bytes);
    // FileRenameInfoEx, which headers for Windows 8 do not name.
    const auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    const bool ok = ::SetFileInformationByHandle(h, renameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
    ::CloseHandle(h);
    return ok;
}

} // namespace

std::wstring detail::MoveAside(const std::string& path) {
    const std::wstring from = WidePath(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring aside = WidePath(NameBeside(path, "old"));
        if (::MoveFileExW(from.c_str(), aside.c_str(), 0)) return aside;
        if (::GetLastError() != ERROR_ALREADY_EXISTS && ::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return std::wstring();
}

std::FILE* CreateFileBeside(const std::string& path, std::string& tempPath, const char* ending) {
    tempPath.clear();
    if (path.empty() || path.back() == '/' || path.back() == '\\') return nullptr;
    // CREATE_NEW creates the name or fails: an entry that exists is never
    // opened.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = NameBeside(path, ending);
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
    // The target is open or mapped in this or another process: MoveFileEx
    // replaces no file that anyone holds, whatever its sharing.
    if (a != INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_ACCESS_DENIED) {
        if (ReplaceHeld(src, dst)) return true;
        // Else the held file moves aside, the new one takes its name, and
        // the old one is deleted: it goes when its last holder closes it.
        // Between the two renames the name is missing for a moment.
        const std::wstring aside = detail::MoveAside(to);
        if (!aside.empty()) {
            if (::MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_WRITE_THROUGH)) {
                ::DeleteFileW(aside.c_str());
                return true;
            }
            ::MoveFileExW(aside.c_str(), dst.c_str(), 0);
        }
    }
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
