// Read-only file mappings (Windows).
//
// The file is opened sharing reading, writing and deleting, so that the
// recorder goes on writing it, appends to it and replaces it while readers
// hold views. A view shows what is written through any handle of the file;
// it keeps its length, and a reader that finds the file longer maps it
// again. The system refuses to cut a file below a view of it
// (ERROR_USER_MAPPED_FILE), so a view never loses its pages to a shorter
// file here. A page that cannot be read in all the same (a share gone, a
// disk error, under Wine a file cut by a Linux program) raises an in-page
// error or, under Wine, an access violation; the handler below puts zero
// pages in place of the view, as the POSIX half does for SIGBUS.
#include "platform/filemap.h"
#include "handle.h"
#include "text.h"

#include <windows.h>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The address ranges of the live views, readable from the exception
// handler without a lock. A view whose pages could not be read is swapped
// for zero pages at the same addresses: then it is freed, not unmapped.
constexpr int kGuarded = 4096;
struct GuardedRange {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<int> state{0};  // 0 a view, 1 being swapped, 2 zero pages
};
GuardedRange g_ranges[kGuarded];
std::mutex g_rangesMutex;
std::once_flag g_installed;

GuardedRange* Find(uintptr_t at) {
    for (GuardedRange& r : g_ranges) {
        const uintptr_t begin = r.begin.load(std::memory_order_acquire);
        if (begin != 0 && at >= begin && at < r.end.load(std::memory_order_acquire)) return &r;
    }
    return nullptr;
}

LONG CALLBACK OnPageError(EXCEPTION_POINTERS* e) {
    const DWORD code = e->ExceptionRecord->ExceptionCode;
    if ((code != EXCEPTION_IN_PAGE_ERROR && code != EXCEPTION_ACCESS_VIOLATION) ||
        e->ExceptionRecord->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    // A read (0) of an address in one of the views.
    if (e->ExceptionRecord->ExceptionInformation[0] != 0) return EXCEPTION_CONTINUE_SEARCH;
    GuardedRange* r = Find(static_cast<uintptr_t>(e->ExceptionRecord->ExceptionInformation[1]));
    if (!r) return EXCEPTION_CONTINUE_SEARCH;
    int expected = 0;
    if (r->state.compare_exchange_strong(expected, 1)) {
        // The whole view gives way to zero pages of its length: the reader
        // sees damaged data until it maps the file again.
        void* base = reinterpret_cast<void*>(r->begin.load());
        const SIZE_T size = static_cast<SIZE_T>(r->end.load() - r->begin.load());
        const bool swapped = ::UnmapViewOfFile(base) &&
                             ::VirtualAlloc(base, size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY) == base;
        r->state.store(swapped ? 2 : 0);
        return swapped ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
    }
    // Another thread read the view while it was being swapped: read again
    // once the zero pages are there.
    while (r->state.load() == 1) ::Sleep(0);
    return r->state.load() == 2 ? EXCEPTION_CONTINUE_EXECUTION : EXCEPTION_CONTINUE_SEARCH;
}

void Guard(const void* data, uint64_t size) {
    std::call_once(g_installed, [] { ::AddVectoredExceptionHandler(1, OnPageError); });
    std::lock_guard<std::mutex> lock(g_rangesMutex);
    for (GuardedRange& r : g_ranges) {
        if (r.begin.load(std::memory_order_relaxed) != 0) continue;
        r.state.store(0);
        r.end.store(reinterpret_cast<uintptr_t>(data) + size, std::memory_order_release);
        r.begin.store(reinterpret_cast<uintptr_t>(data), std::memory_order_release);
        return;
    }
}

// Ends the view at data, whichever it has become.
void Release(const void* data) {
    bool zeros = false;
    {
        std::lock_guard<std::mutex> lock(g_rangesMutex);
        for (GuardedRange& r : g_ranges) {
            if (r.begin.load(std::memory_order_relaxed) != reinterpret_cast<uintptr_t>(data)) continue;
            while (r.state.load() == 1) ::Sleep(0);
            zeros = r.state.load() == 2;
            r.begin.store(0, std::memory_order_release);
            r.end.store(0, std::memory_order_release);
            break;
        }
    }
    if (zeros) ::VirtualFree(const_cast<void*>(data), 0, MEM_RELEASE);
    else ::UnmapViewOfFile(data);
}

bool IdentityOf(HANDLE h, FileIdentity& identity, uint64_t& size) {
    BY_HANDLE_FILE_INFORMATION fi;
    if (!::GetFileInformationByHandle(h, &fi) || (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    identity.device = fi.dwVolumeSerialNumber;
    identity.file = (static_cast<uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    size = (static_cast<uint64_t>(fi.nFileSizeHigh) << 32) | fi.nFileSizeLow;
    return true;
}

// A regular file on a disk, opened for reading with full sharing; a pipe,
// a device or a folder of that name is none.
HANDLE OpenRegular(const std::string& path, DWORD flags) {
    if (path.empty()) return INVALID_HANDLE_VALUE;
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

} // namespace

bool RegularFileIdentity(const std::string& path, FileIdentity& identity, uint64_t& size) {
    HANDLE h = OpenRegular(path, 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = IdentityOf(h, identity, size);
    ::CloseHandle(h);
    return ok;
}

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(const std::string& path, bool readAll) {
    Close();
    HANDLE h = OpenRegular(path, readAll ? FILE_FLAG_SEQUENTIAL_SCAN : 0);
    if (h == INVALID_HANDLE_VALUE) return false;
    m_path = path;
    return MapHandle(detail::FromHandle(h), readAll);
}

bool MappedFile::Remap(const MappedFile& other) {
    Close();
    if (other.m_handle < 0) return false;
    HANDLE dup = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), detail::ToHandle(static_cast<int>(other.m_handle)),
                           ::GetCurrentProcess(), &dup, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    m_path = other.m_path;
    return MapHandle(detail::FromHandle(dup), false);
}

bool MappedFile::MapHandle(long long handle, bool readAll) {
    HANDLE h = detail::ToHandle(static_cast<int>(handle));
    FileIdentity identity;
    uint64_t size = 0;
    const void* view = nullptr;
    // The section is made as long as the file was found to be; a file cut
    // in between is looked at again.
    for (int attempt = 0; attempt < 4 && IdentityOf(h, identity, size); ++attempt) {
        if (size == 0) break;  // no section of nothing: an empty file maps as zero bytes
        HANDLE section = ::CreateFileMappingW(h, nullptr, PAGE_READONLY, static_cast<DWORD>(size >> 32),
                                              static_cast<DWORD>(size), nullptr);
        if (!section) continue;
        view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(size));
        ::CloseHandle(section);  // the view keeps the section
        if (view) break;
    }
    if (size > 0 && !view) {
        ::CloseHandle(h);
        m_path.clear();
        return false;
    }
    if (view) {
        if (readAll) {
            WIN32_MEMORY_RANGE_ENTRY range{const_cast<void*>(view), static_cast<SIZE_T>(size)};
            ::PrefetchVirtualMemory(::GetCurrentProcess(), 1, &range, 0);
        }
        Guard(view, size);
    }
    m_data = static_cast<const uint8_t*>(view);
    m_size = size;
    m_handle = handle;
    m_identity = identity;
    return true;
}

void MappedFile::Close() {
    if (m_data) Release(m_data);
    if (m_handle >= 0) ::CloseHandle(detail::ToHandle(static_cast<int>(m_handle)));
    m_data = nullptr;
    m_size = 0;
    m_handle = -1;
    m_identity = FileIdentity();
    m_path.clear();
}

long long MappedFile::CurrentSize() const {
    LARGE_INTEGER n;
    if (m_handle < 0 || !::GetFileSizeEx(detail::ToHandle(static_cast<int>(m_handle)), &n)) return -1;
    return static_cast<long long>(n.QuadPart);
}

bool MappedFile::Unlinked() const {
    if (m_handle < 0) return false;
    // Removed: marked for deletion (it goes when its last holder closes it)
    // or, with POSIX deletion, without a link left.
    FILE_STANDARD_INFO info{};
    if (::GetFileInformationByHandleEx(detail::ToHandle(static_cast<int>(m_handle)), FileStandardInfo, &info,
                                       sizeof info) &&
        (info.DeletePending || info.NumberOfLinks == 0))
        return true;
    // Replaced or moved aside: its path names another file or none. (Wine
    // reports no pending deletion, so this is what tells there.)
    FileIdentity now;
    uint64_t size = 0;
    return !RegularFileIdentity(m_path, now, size) || now != m_identity;
}

} // namespace platform
