// Files and folders: status, creation, removal, copying, atomic writes.
#include "platform/files.h"
#include "platform/safefile.h"
#include "handle.h"
#include "text.h"

#include <windows.h>
#include <io.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// A Unix-style mode, so that callers that record one (zip entries) write
// the same bytes on every system: folders 0755, files 0644, 0444 read-only.
uint32_t ModeOf(DWORD attributes) {
    // A reparse point reports the mode of a symbolic link with all permission bits set.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return 0120777;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 040755;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? 0100444 : 0100644;
}

PathInfo FromAttributes(DWORD attributes, uint64_t size, const FILETIME& modified) {
    PathInfo info;
    info.exists = true;
    info.isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A link counts as neither folder nor regular file, even when the attribute marks it as a
    // folder link.
    info.isDirectory = !info.isLink && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.isRegular = !info.isLink && !info.isDirectory && !(attributes & FILE_ATTRIBUTE_DEVICE);
    info.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    // Size is kept only for regular files, so folders, links and devices report 0.
    info.size = info.isRegular ? size : 0;
    info.modifiedEpochSec = detail::EpochSecondsOf(modified);
    info.mode = ModeOf(attributes);
    return info;
}

// Adds a backslash only when the folder does not end in either separator, so "C:\Temp" becomes
// "C:\Temp\" and "C:\Temp\" stays as it is.
std::string Slashed(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return detail::Narrow(folder);
}

} // namespace

PathInfo StatPath(const char* path) {
    if (!path || !*path) return PathInfo{};
    // Opening the entry follows links, as stat does.
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return PathInfo{};
    BY_HANDLE_FILE_INFORMATION fi;
    const bool ok = ::GetFileInformationByHandle(h, &fi) != 0;
    const DWORD type = ::GetFileType(h);
    ::CloseHandle(h);
    if (!ok) return PathInfo{};
    // The handle was opened through any link, so its reparse flag describes the target and is
    // dropped; otherwise the target would be reported as a link.
    DWORD attributes = fi.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT);
    // A pipe or console of that name is marked as a device, which makes FromAttributes report it
    // as not regular.
    if (type != FILE_TYPE_DISK) attributes |= FILE_ATTRIBUTE_DEVICE;
    PathInfo info = FromAttributes(attributes, (static_cast<uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow,
                                   fi.ftLastWriteTime);
    // The volume and the file's index tell one file from another.
    info.device = fi.dwVolumeSerialNumber;
    info.inode = (static_cast<uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    return info;
}

// GetFileAttributesExW reads the entry itself without following a link, so a link keeps isLink;
// device and inode are left unset.
PathInfo LstatPath(const char* path) {
    if (!path || !*path) return PathInfo{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(detail::WidePath(path).c_str(), GetFileExInfoStandard, &data)) return PathInfo{};
    return FromAttributes(data.dwFileAttributes, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                          data.ftLastWriteTime);
}

MakeDirResult MakeDirectory(const char* path) {
    if (!path || !*path) return MakeDirResult::Failed;
    if (::CreateDirectoryW(detail::WidePath(path).c_str(), nullptr)) return MakeDirResult::Created;
    // ERROR_ALREADY_EXISTS is also returned when a file holds the name, so StatPath confirms that
    // it is a folder before reporting success.
    if (::GetLastError() == ERROR_ALREADY_EXISTS && StatPath(path).isDirectory) return MakeDirResult::AlreadyExists;
    return MakeDirResult::Failed;
}

bool RemoveDirectory(const char* path) {
    return path && *path && ::RemoveDirectoryW(detail::WidePath(path).c_str());
}

bool RemoveFile(const char* path) { return path && *path && ::DeleteFileW(detail::WidePath(path).c_str()); }

bool SetWritable(const char* path, bool writable) {
    if (!path || !*path) return false;
    const std::wstring w = detail::WidePath(path);
    const DWORD a = ::GetFileAttributesW(w.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return false;
    if (a & FILE_ATTRIBUTE_REPARSE_POINT) return true;  // links carry no permissions of their own
    // Only the read-only bit changes; other attributes such as hidden or archive are kept.
    DWORD b = writable ? (a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)) : (a | FILE_ATTRIBUTE_READONLY);
    if (b == a) return true;
    // Clearing read-only from a file that had no other attribute leaves 0, which is replaced by
    // FILE_ATTRIBUTE_NORMAL, the value that stands for no attributes.
    if (b == 0) b = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileAttributesW(w.c_str(), b) != 0;
}

bool SetFileTimes(const char* path, int64_t epochSec) {
    if (!path || !*path) return false;
    // BACKUP_SEMANTICS lets folders be opened as well as files.
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const FILETIME ft = detail::FileTimeOf(epochSec);
    // Access and write times both become epochSec; the creation time is left unchanged.
    const bool ok = ::SetFileTime(h, nullptr, &ft, &ft) != 0;
    ::CloseHandle(h);
    return ok;
}

bool CopyFileOverwrite(const char* source, const char* target) {
    if (!source || !target || !*source || !*target) return false;
    const std::wstring from = detail::WidePath(source), to = detail::WidePath(target);
    HANDLE in = ::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    // A folder as source fails here, before any target is touched.
    bool ok = ::GetFileInformationByHandle(in, &a) && !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (ok) {
        // Same file: opening it for writing would empty it.
        HANDLE t = ::CreateFileW(to.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        // A target that does not exist yet cannot be the source, so the copy goes ahead.
        if (t != INVALID_HANDLE_VALUE) {
            if (::GetFileInformationByHandle(t, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow)
                ok = false;
            ::CloseHandle(t);
        }
    }
    ::CloseHandle(in);
    // FALSE lets CopyFileW replace an existing target.
    return ok && ::CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    std::string temp;
    std::FILE* f = CreateFileBeside(path, temp);
    if (!f) return false;
    // fwrite is skipped for an empty write so that data may be null; fflush only passes the bytes
    // to the system.
    bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size) && std::fflush(f) == 0;
    // Pushes the temporary file's contents to the disk before the rename makes it visible under
    // path.
    if (ok) ok = ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(f)))) != 0;
    if (std::fclose(f) != 0) ok = false;
    if (ok) ok = RenameOver(temp, path);
    // On any failure the temporary file is removed and the file at path is left unchanged.
    if (!ok) RemoveFile(temp.c_str());
    return ok;
}

// On a read error out keeps the bytes read so far, although false is returned.
bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    if (path.empty()) return false;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Only a file on a disk has content to read: a pipe or a device of that
    // name reads as missing.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!::ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            ok = false;
            break;
        }
        // A synchronous read of zero bytes marks the end of the file.
        if (n == 0) break;
        out.append(buf, n);
    }
    ::CloseHandle(h);
    return ok;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    if (path.empty() || !mode || !*mode) return nullptr;
    // Accepts fopen-style modes, but opens with full sharing so other handles may read, write or
    // delete the file meanwhile.
    const bool update = std::strchr(mode, '+') != nullptr;
    DWORD access = 0, disposition = 0;
    int flags = _O_BINARY;
    switch (mode[0]) {
    case 'r': access = GENERIC_READ; disposition = OPEN_EXISTING; flags |= update ? _O_RDWR : _O_RDONLY; break;
    // The file is opened without being emptied; it is emptied only after it is known to be a disk
    // file, so a device of that name is not truncated.
    case 'w': access = GENERIC_WRITE; disposition = OPEN_ALWAYS; flags |= update ? _O_RDWR : _O_WRONLY; break;
    case 'a': access = GENERIC_WRITE; disposition = OPEN_ALWAYS; flags |= _O_APPEND | (update ? _O_RDWR : _O_WRONLY); break;
    default: return nullptr;
    }
    // A "+" mode needs both kinds of access, whatever its first letter.
    if (update) access = GENERIC_READ | GENERIC_WRITE;
    // Without 'b' the descriptor is in text mode, where the runtime translates line endings.
    if (!std::strchr(mode, 'b')) flags = (flags & ~_O_BINARY) | _O_TEXT;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    // A file on a disk only, emptied for "w" once it is known to be one.
    bool ok = ::GetFileType(h) == FILE_TYPE_DISK;
    // The new handle is at offset 0, so SetEndOfFile there empties the file.
    if (ok && mode[0] == 'w') ok = ::SetEndOfFile(h) != 0;
    if (!ok) {
        ::CloseHandle(h);
        return nullptr;
    }
    // On success the runtime descriptor owns the handle, so later cleanup goes through it.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, mode);
    // Closing the descriptor also closes the system handle it owns.
    if (!f) ::_close(fd);
    return f;
}

// Resolves links and the name's case by opening the entry, and returns "" when it cannot be opened
// or the name does not fit.
std::string RealPath(const std::string& path) {
    if (path.empty()) return std::string();
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::vector<wchar_t> buf(32768);
    const DWORD n = ::GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED);
    ::CloseHandle(h);
    if (n == 0 || n >= buf.size()) return std::string();
    std::wstring w(buf.data(), n);
    // "\\?\C:\..." for a drive, "\\?\UNC\server\..." for a share.
    if (w.compare(0, 8, L"\\\\?\\UNC\\") == 0) w = L"\\\\" + w.substr(8);
    else if (w.compare(0, 4, L"\\\\?\\") == 0) w = w.substr(4);
    return detail::Narrow(w);
}

std::string TempDirectory() {
    wchar_t buf[MAX_PATH + 2];
    const DWORD n = ::GetTempPathW(MAX_PATH + 2, buf);
    // The call returns the size it needs when the buffer is too small, so a length above
    // MAX_PATH+1 sends back the current folder instead.
    if (n == 0 || n > MAX_PATH + 1) return ".\\";
    return Slashed(std::wstring(buf, n));
}

std::string ExecutableDirectory() {
    std::vector<wchar_t> buf(32768);
    const DWORD n = ::GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0 || n >= buf.size()) return ".\\";
    std::wstring path(buf.data(), n);
    const size_t slash = path.find_last_of(L"\\/");
    // The trailing separator is kept, so the result can be prefixed directly to a file name.
    return slash == std::wstring::npos ? std::string(".\\") : detail::Narrow(path.substr(0, slash + 1));
}

// A null name and an unset variable both give "", as does a variable that is set but empty.
std::string GetEnv(const char* name) {
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? std::string(v) : std::string();
}

} // namespace platform
