// Named resources shared between processes: mutexes and shared memory.
#include "platform/named.h"
#include "platform/files.h"
#include "handle.h"
#include "text.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>

namespace platform {
namespace {

// Kernel object names may hold any character but '\'.
std::wstring ObjectName(const std::string& name) {
    std::wstring w = detail::Widen(name);
    for (wchar_t& c : w) {
        if (c == L'\\') c = L'_';
    }
    return w;
}

// A mutex is held per thread and may be taken again by its holder; the
// names this process holds are kept here, so a second NamedLock of the
// same name fails as it does between processes.
std::mutex g_heldMutex;
std::set<std::string>& HeldNames() {
    static std::set<std::string> names;
    return names;
}

} // namespace

std::string RuntimeDirectory() {
    std::string dir = GetEnv("TRAKVUE_RUNTIME_DIR");
    if (dir.empty()) dir = TempDirectory() + "trakvue";
    if (dir.back() != '/' && dir.back() != '\\') dir += '\\';
    MakeDirectory(dir.c_str());
    return dir;
}

NamedLock::~NamedLock() { Release(); }

bool NamedLock::TryAcquire(const std::string& name) {
    if (m_fd >= 0) return true;
    const std::wstring object = ObjectName(name);
    std::lock_guard<std::mutex> lock(g_heldMutex);
    if (HeldNames().count(name)) return false;
    HANDLE h = ::CreateMutexW(nullptr, FALSE, object.c_str());
    if (!h) return false;
    // An abandoned mutex (its holder ended without releasing it) is ours now.
    const DWORD r = ::WaitForSingleObject(h, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        ::CloseHandle(h);
        return false;
    }
    m_fd = detail::FromHandle(h);
    HeldNames().insert(name);
    m_name = name;
    return true;
}

void NamedLock::Release() {
    if (m_fd < 0) return;
    HANDLE h = detail::ToHandle(m_fd);
    ::ReleaseMutex(h);
    ::CloseHandle(h);
    m_fd = -1;
    std::lock_guard<std::mutex> lock(g_heldMutex);
    HeldNames().erase(m_name);
    m_name.clear();
}

SharedByte::~SharedByte() { Close(); }

bool SharedByte::Open(const std::string& name) {
    Close();
    // A new mapping is zero-filled; an existing one of that name is opened.
    HANDLE mapping =
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 1, ObjectName(name).c_str());
    if (!mapping) return false;
    void* p = ::MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 1);
    if (!p) {
        ::CloseHandle(mapping);
        return false;
    }
    // The handle keeps the name: other processes open the block by it.
    m_mapping = mapping;
    m_ptr = p;
    return true;
}

void SharedByte::Close() {
    if (m_ptr) ::UnmapViewOfFile(m_ptr);
    if (m_mapping) ::CloseHandle(static_cast<HANDLE>(m_mapping));
    m_ptr = nullptr;
    m_mapping = nullptr;
}

uint8_t SharedByte::Get() const {
    if (!m_ptr) return 0;
    return reinterpret_cast<std::atomic<uint8_t>*>(m_ptr)->load();
}

void SharedByte::Set(uint8_t value) {
    if (m_ptr) reinterpret_cast<std::atomic<uint8_t>*>(m_ptr)->store(value);
}

// The block goes with the last handle to it: there is no name to remove.
bool SharedByte::Unlink(const std::string&) { return true; }

} // namespace platform
