// Waiting, in tests without an event loop, for what another thread or
// process makes true: asked every few milliseconds, never past a limit.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace testsupport {

// True once holds() is; false when timeoutMs passed first.
inline bool Eventually(const std::function<bool()>& holds, int timeoutMs = 10000) {
    const int64_t end = platform::MonotonicMicros() + int64_t(timeoutMs) * 1000;
    while (!holds()) {
        if (platform::MonotonicMicros() > end) return false;
        platform::SleepMs(1);
    }
    return true;
}

} // namespace testsupport
