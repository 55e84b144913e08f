// Objects a thread owns until it ends. A C++ thread_local object with a
// destructor is not safe everywhere: with MinGW-w64 its destructor may run
// after the thread's storage for it is gone, on a freed object. A
// thread_local pointer is plain data; the object it points to lives on the
// heap and is destroyed by the system's own thread-exit callback.
#pragma once

#include "platform/export.h"

namespace platform {

// Runs fn(arg) when the calling thread ends (in the order registered).
PLATFORM_API void AtThreadExit(void (*fn)(void*), void* arg);

// The calling thread's T, made on first use through the thread's own slot:
//     thread_local std::vector<uint8_t>* slot = nullptr;
//     std::vector<uint8_t>& buf = platform::ThreadOwned(slot);
template <typename T>
T& ThreadOwned(T*& slot) {
    if (!slot) {
        slot = new T();
        AtThreadExit([](void* p) { delete static_cast<T*>(p); }, slot);
    }
    return *slot;
}

} // namespace platform
