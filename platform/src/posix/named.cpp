// Named resources shared between processes: locks and shared memory.
#include "platform/named.h"
#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Keeps a resource name usable as one file name component.
std::string SafeName(const std::string& name) {
    // Each character outside ASCII letters, digits, '-', '_' and '.' becomes '_', so "a/b c" gives
    // "a_b_c" and a slash can never add a path level.
    std::string out;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_' || c == '.';
        out += ok ? c : '_';
    }
    // An empty or dot-led result gets a leading '_' ("" gives "_", ".x" gives "_.x"), so the name
    // is never hidden and never "." or "..".
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}

} // namespace

// Takes the first non-empty of two environment variables, else a per-user folder under the
// temporary directory tagged with the numeric user id; the result always ends in '/'.
std::string RuntimeDirectory() {
    std::string dir = GetEnv("TRAKVUE_RUNTIME_DIR");
    if (dir.empty()) dir = GetEnv("XDG_RUNTIME_DIR");
    if (dir.empty()) dir = TempDirectory() + "trakvue-" + std::to_string(::getuid());
    if (dir.back() != '/') dir += '/';
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

NamedLock::~NamedLock() { Release(); }

bool NamedLock::TryAcquire(const std::string& name) {
    // Calling again while the lock is held succeeds without reopening, whatever name is passed.
    if (m_fd >= 0) return true;
    std::string path = RuntimeDirectory() + SafeName(name) + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    // LOCK_NB makes a lock held through another open of the file fail at once instead of waiting;
    // the lock file itself is left in place.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void NamedLock::Release() {
    // Repeated calls do nothing, so the destructor can call this after an explicit Release.
    if (m_fd < 0) return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

SharedByte::~SharedByte() { Close(); }

bool SharedByte::Open(const std::string& name) {
    // Reopening drops any earlier mapping first.
    Close();
    std::string shmName = "/" + SafeName(name);
    int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    struct stat st;
    // A new object has size 0 and is grown to one byte; an existing one keeps its size, so a value
    // another process set survives.
    if (::fstat(fd, &st) != 0 || (st.st_size < 1 && ::ftruncate(fd, 1) != 0)) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    m_ptr = p;
    return true;
}

void SharedByte::Close() {
    if (m_ptr) ::munmap(m_ptr, 1);
    m_ptr = nullptr;
}

uint8_t SharedByte::Get() const {
    // An unopened object reads as 0, and Set on it does nothing.
    if (!m_ptr) return 0;
    return reinterpret_cast<std::atomic<uint8_t>*>(m_ptr)->load();
}

void SharedByte::Set(uint8_t value) {
    if (m_ptr) reinterpret_cast<std::atomic<uint8_t>*>(m_ptr)->store(value);
}

bool SharedByte::Unlink(const std::string& name) {
    std::string shmName = "/" + SafeName(name);
    // Only the name is removed; mappings already made keep working.
    return ::shm_unlink(shmName.c_str()) == 0;
}

} // namespace platform
