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

// Splits the 64-bit offset across the two fields: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(offset);
    ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return ov;
}

// Opens path, a file on a disk only: a device or a pipe of that name is no file.
int OpenDiskFile(const std::string& path, DWORD access, DWORD disposition) {
    if (path.empty()) return -1;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), access, kShareAll, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return -1;
    }
    // The handle is returned in the int form that m_fd keeps; -1 means no file.
    return detail::FromHandle(h);
}

} // namespace

bool PositionedFile::OpenRead(const std::string& path) {
    Close();
    m_fd = OpenDiskFile(path, GENERIC_READ, OPEN_EXISTING);
    return m_fd >= 0;
}

bool PositionedFile::OpenWrite(const std::string& path) {
    Close();
    // OPEN_ALWAYS creates a missing file and keeps the contents of an existing one.
    m_fd = OpenDiskFile(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    return m_fd >= 0;
}

void PositionedFile::Close() {
    if (m_fd >= 0) ::CloseHandle(detail::ToHandle(m_fd));
    m_fd = -1;
}

// Returns the number of bytes read, which is less than size when the end of the file comes first,
// or -1 when the file is closed or a read fails.
long long PositionedFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (m_fd < 0) return -1;
    size_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < size) {
        OVERLAPPED ov = At(offset + done);
        // Each read is capped at 1 GiB so its length fits a DWORD; a 3 GiB request takes three
        // reads.
        const DWORD chunk = size - done > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size - done);
        DWORD n = 0;
        if (!::ReadFile(detail::ToHandle(m_fd), p + done, chunk, &n, &ov)) {
            // A synchronous read at or past the end reports ERROR_HANDLE_EOF; here that ends the
            // loop with a short count, not an error.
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
        // A write that moves no bytes counts as a failure, which keeps the loop from running
        // forever.
        if (!::WriteFile(detail::ToHandle(m_fd), p + done, chunk, &n, &ov) || n == 0) return false;
        done += n;
    }
    return true;
}

// Sets the end of the file to size, which shortens a longer file or lengthens a shorter one.
bool PositionedFile::Truncate(uint64_t size) {
    if (m_fd < 0) return false;
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(detail::ToHandle(m_fd), FileEndOfFileInfo, &info, sizeof info) != 0;
}

// Returns -1 when the file is closed or its size cannot be read.
long long PositionedFile::Size() const {
    LARGE_INTEGER n;
    if (m_fd < 0 || !::GetFileSizeEx(detail::ToHandle(m_fd), &n)) return -1;
    return static_cast<long long>(n.QuadPart);
}

// Returns false when the file is closed, otherwise whether the flush to disk succeeded.
bool PositionedFile::Sync() { return m_fd >= 0 && ::FlushFileBuffers(detail::ToHandle(m_fd)) != 0; }

} // namespace platform
