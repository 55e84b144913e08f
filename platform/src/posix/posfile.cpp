// Positioned file access.
#include "platform/posfile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool PositionedFile::OpenRead(const std::string& path) {
    Close();
    // Without blocking: opening a fifo for reading would wait for a writer.
    // Regular files ignore the flag.
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

bool PositionedFile::OpenWrite(const std::string& path) {
    Close();
    // As for reading: only a regular file is taken, and the open never
    // waits (writes into a FIFO would block once its buffer is full).
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (m_fd < 0) return false;
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        Close();
        return false;
    }
    return true;
}

void PositionedFile::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

long long PositionedFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
    if (m_fd < 0) return -1;
    size_t done = 0;
    char* p = static_cast<char*>(buffer);
    while (done < size) {
        ssize_t n = ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

bool PositionedFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (m_fd < 0) return false;
    size_t done = 0;
    const char* p = static_cast<const char*>(data);
    while (done < size) {
        ssize_t n = ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool PositionedFile::Truncate(uint64_t size) {
    return m_fd >= 0 && ::ftruncate(m_fd, static_cast<off_t>(size)) == 0;
}

long long PositionedFile::Size() const {
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool PositionedFile::Sync() { return m_fd >= 0 && ::fdatasync(m_fd) == 0; }

} // namespace platform
