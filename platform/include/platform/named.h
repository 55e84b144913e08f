// Resources named system-wide: locks and shared memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace platform {

// Folder for lock files and other runtime state, ending in '/'.
// TRAKVUE_RUNTIME_DIR overrides it.
PLATFORM_API std::string RuntimeDirectory();

// A lock named system-wide: the first holder wins, later tries fail while
// it is held; the lock disappears with its holder.
class PLATFORM_API NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // True when this object now holds the lock named name.
    bool TryAcquire(const std::string& name);
    void Release();
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_name;  // the name held, where the system's lock is per thread
};

// A one-byte block of shared memory that any process can open by name.
class PLATFORM_API SharedByte {
public:
    SharedByte() = default;
    ~SharedByte();
    SharedByte(const SharedByte&) = delete;
    SharedByte& operator=(const SharedByte&) = delete;

    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return m_ptr != nullptr; }
    uint8_t Get() const;
    void Set(uint8_t value);
    static bool Unlink(const std::string& name);

private:
    void* m_ptr = nullptr;
    [[maybe_unused]] void* m_mapping = nullptr;  // the named object's handle, where the system has one
};

} // namespace platform
