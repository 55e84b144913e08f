// Positioned file access. Every read and write names its offset; the
// files are shared for reading, writing and deleting, as descriptors are
// on other systems, so a recorder and its readers never lock each other out.
#include "platform/posfile.h"
#include "handle.h"
#include "text.h"

#include <windows.h>

namespace platform {
namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

OVERLAPPED At(uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

} // namespace

PositionedFile::~PositionedFile() { Close(); }

bool PositionedFile::OpenRead(const std::string& path) {
    Close();
    if (path.empty()) return false;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // Only files on a disk: a device or a pipe of that name is no file.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return false;
    }
    m_fd = detail::FromHandle(h);
    return true;
}

bool PositionedFile::OpenWrite(const std::string& path) {
    Close();
    if (path.empty()) return false;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return false;
    }
    m_fd = detail::FromHandle(h);
    return true;
}

void PositionedFile::Close() {
    if (m_fd >= 0) ::CloseHandle(detail::ToHandle(m_fd));
    m_fd = -1;
}

long long PositionedFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (m_fd < 0) return -1;
    size_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < size) {
        OVERLAPPED ov = At(offset + done);
        const DWORD chunk = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
        DWORD n = 0;
        if (!::ReadFile(detail::ToHandle(m_fd), p + done, chunk, &n, &ov)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (n == 0) break;
        done += n;
    }
    return static_cast<long long>(done);
}

bool PositionedFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (m_fd < 0) return false;
    size_t done = 0;
    const char* p = static_cast<const char*>(data);
    while (done < size) {
        OVERLAPPED ov = At(offset + done);
        const DWORD chunk = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
        DWORD n = 0;
        if (!::WriteFile(detail::ToHandle(m_fd), p + done, chunk, &n, &ov) || n == 0) return false;
        done += n;
    }
    return true;
}

bool PositionedFile::Append(const void* data, size_t size) {
    long long end = Size();
    return end >= 0 && WriteAt(static_cast<uint64_t>(end), data, size);
}

bool PositionedFile::Truncate(uint64_t size) {
    if (m_fd < 0) return false;
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(detail::ToHandle(m_fd), FileEndOfFileInfo, &info, sizeof info) != 0;
}

long long PositionedFile::Size() const {
    LARGE_INTEGER n;
    if (m_fd < 0 || !::GetFileSizeEx(detail::ToHandle(m_fd), &n)) return -1;
    return static_cast<long long>(n.QuadPart);
}

bool PositionedFile::Sync() { return m_fd >= 0 && ::FlushFileBuffers(detail::ToHandle(m_fd)) != 0; }

} // namespace platform
