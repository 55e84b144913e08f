// Read-only file mappings (POSIX).
//
// A page of a mapping whose file was cut below it raises SIGBUS when read.
// The handler installed here looks the address up among the mappings made
// by this file and puts a page of zeros in place of the lost one, so the
// read goes on and finds zeros; any other SIGBUS goes to the handler that
// was there before.
#include "platform/filemap.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The address ranges of the live mappings, readable from the signal
// handler without a lock.
constexpr int kGuarded = 4096;
struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
};
GuardedRange g_ranges[kGuarded];
std::mutex g_rangesMutex;
struct sigaction g_previousBus;
std::once_flag g_installed;

void OnBus(int sig, siginfo_t* info, void* context) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (GuardedRange& r : g_ranges) {
        const uintptr_t begin = r.begin.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= r.end.load(std::memory_order_acquire)) continue;
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        void* start = reinterpret_cast<void*>(at & ~(page - 1));
        if (mmap(start, page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) return;
        break;
    }
    if (g_previousBus.sa_flags & SA_SIGINFO) {
        g_previousBus.sa_sigaction(sig, info, context);
    } else if (g_previousBus.sa_handler != SIG_DFL && g_previousBus.sa_handler != SIG_IGN) {
        g_previousBus.sa_handler(sig);
    } else {
        // The default action, taken when the faulting read runs again.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        sigaction(SIGBUS, &dfl, nullptr);
    }
}

void InstallGuard() {
    std::call_once(g_installed, [] {
        struct sigaction sa {};
        sa.sa_sigaction = OnBus;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previousBus);
    });
}

void Guard(const void* data, uint64_t size) {
    if (!data || size == 0) return;
    InstallGuard();
    std::lock_guard<std::mutex> lock(g_rangesMutex);
    for (GuardedRange& r : g_ranges) {
        if (r.begin.load(std::memory_order_relaxed) != 0) continue;
        r.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
        r.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return;
    }
}

void Unguard(const void* data) {
    if (!data) return;
    std::lock_guard<std::mutex> lock(g_rangesMutex);
    for (GuardedRange& r : g_ranges) {
        if (r.begin.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(data)) continue;
        r.begin.store(0, std::memory_order_release);
        r.end.store(0, std::memory_order_release);
        return;
    }
}

// Maps size bytes of fd from offset 0. A file of 2 MiB or more is placed
// at an address on a 2 MiB boundary and advised for huge pages: where the
// page cache holds the file in 2 MiB pieces (a file read in through such a
// mapping, on file systems that keep large pieces), the system then maps
// each piece with one page-table entry, and a read that strides through
// the file (a month on screen reads a record every hundred kilobytes)
// costs no page walk per record. Elsewhere the advice changes nothing.
void* MapReadOnly(int fd, size_t size, bool readAll) {
    const int flags = MAP_SHARED | (readAll ? MAP_POPULATE : 0);
    constexpr size_t kHuge = size_t{2} << 20;
    if (size < kHuge) return ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    // A span of addresses a boundary longer, reserved, then the file in it.
    void* span = ::mmap(nullptr, size + kHuge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (span == MAP_FAILED) return ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(span);
    const uintptr_t at = (begin + kHuge - 1) & ~(kHuge - 1);
    void* p = ::mmap(reinterpret_cast<void*>(at), size, PROT_READ, flags | MAP_FIXED, fd, 0);
    if (p == MAP_FAILED) {
        ::munmap(span, size + kHuge);
        return ::mmap(nullptr, size, PROT_READ, flags, fd, 0);
    }
    // The reserved addresses before and after the file given back.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t end = (at + size + page - 1) & ~(page - 1);
    if (at > begin) ::munmap(span, at - begin);
    if (begin + size + kHuge > end) ::munmap(reinterpret_cast<void*>(end), begin + size + kHuge - end);
#ifdef MADV_HUGEPAGE
    ::madvise(p, size, MADV_HUGEPAGE);
#endif
    return p;
}

} // namespace

bool RegularFileIdentity(const std::string& path, FileIdentity& identity, uint64_t& size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.file = static_cast<uint64_t>(st.st_ino);
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path, bool readAll) {
    Close();
    // Without blocking: opening a fifo for reading would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    return MapHandle(fd, readAll);
}

bool MappedFile::Remap(const MappedFile& other) {
    Close();
    if (other.m_handle < 0) return false;
    const int fd = ::fcntl(static_cast<int>(other.m_handle), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return false;
    return MapHandle(fd, false);
}

bool MappedFile::MapHandle(long long handle, bool readAll) {
    const int fd = static_cast<int>(handle);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > 0) {
        void* p = MapReadOnly(fd, static_cast<size_t>(size), readAll);
        if (p == MAP_FAILED) {
            ::close(fd);
            return false;
        }
        m_data = static_cast<const uint8_t*>(p);
        Guard(m_data, size);
    }
    m_size = size;
    m_handle = fd;
    m_identity.device = static_cast<uint64_t>(st.st_dev);
    m_identity.file = static_cast<uint64_t>(st.st_ino);
    return true;
}

void MappedFile::Close() {
    if (m_data) {
        Unguard(m_data);
        ::munmap(const_cast<uint8_t*>(m_data), static_cast<size_t>(m_size));
    }
    if (m_handle >= 0) ::close(static_cast<int>(m_handle));
    m_data = nullptr;
    m_size = 0;
    m_handle = -1;
    m_identity = FileIdentity();
}

long long MappedFile::CurrentSize() const {
    struct stat st;
    if (m_handle < 0 || ::fstat(static_cast<int>(m_handle), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

bool MappedFile::Unlinked() const {
    struct stat st;
    return m_handle >= 0 && ::fstat(static_cast<int>(m_handle), &st) == 0 && st.st_nlink == 0;
}

} // namespace platform
