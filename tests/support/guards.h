// Guards for what tests change process-wide: the wall clock and
// environment variables are restored when the guard goes out of scope,
// also when an assertion ends the test early.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "system.h"

namespace testsupport {

class ClockGuard {
public:
    // The clock stands still at epochMs.
    explicit ClockGuard(int64_t epochMs) { platform::SetClock([epochMs] { return epochMs; }); }
    explicit ClockGuard(std::function<int64_t()> clock) { platform::SetClock(std::move(clock)); }
    // The clock at a local calendar time.
    static int64_t Local(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
        platform::CalendarTime t;
        t.year = year; t.month = month; t.day = day;
        t.hour = hour; t.minute = minute; t.second = second; t.millisecond = ms;
        return platform::EpochMsFromLocal(t);
    }
    void Set(int64_t epochMs) { platform::SetClock([epochMs] { return epochMs; }); }
    ~ClockGuard() { platform::SetClock(nullptr); }
    ClockGuard(const ClockGuard&) = delete;
    ClockGuard& operator=(const ClockGuard&) = delete;
};

class EnvGuard {
public:
    // value nullopt unsets the variable for the guard's life. A change of
    // TZ takes effect at once; its value is an IANA zone name (SetEnv).
    EnvGuard(const char* name, std::optional<std::string> value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        SetEnv(name, value ? value->c_str() : nullptr);
    }
    ~EnvGuard() {
        // The old value is the system's already.
        platform::SetEnv(m_name.c_str(), m_old ? m_old->c_str() : nullptr);
#ifndef _WIN32
        if (m_name == "TZ") tzset();
#endif
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace testsupport
