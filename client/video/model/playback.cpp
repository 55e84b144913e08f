#include "video/model/playback.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace {
constexpr int64_t kNsPerMs = 1000000;
bool g_frameBusy = false;  // the user-interface thread only
} // namespace

SteadyClock DefaultSteadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

std::string PlaybackTitle(int32_t endTime) { return endTime != 0 ? "Video play (selected interval)" : "Video play"; }

PlaybackModel::PlaybackModel(const Instant& start, int32_t endTime, SteadyClock clock, bool utc, uint16_t endDay)
    : m_start(start), m_current(start), m_utc(utc), m_startEpoch(EpochMsOf(start, utc)), m_epoch(m_startEpoch),
      m_endTime(endTime), m_clock(std::move(clock)), m_last(m_clock()) {
    if (endTime == 0) return;
    // The end compared as an instant, not as a time of day: an interval
    // across midnight plays through it (by the time of day alone its start
    // lies past its end, and it would never play).
    if (endDay == 0) endDay = static_cast<uint16_t>(endTime > start.time ? start.day : start.day + 1);
    m_endEpoch = EpochMsOf(Instant{endDay, endTime}, utc);
}

void PlaybackModel::StartAtEpochMs(int64_t epochMs) {
    m_endEpoch += epochMs - m_startEpoch;
    m_startEpoch = epochMs;
    MoveTo(epochMs);
    m_start = m_current;
}

void PlaybackModel::EndAtEpochMs(int64_t epochMs) {
    if (m_endTime != 0) m_endEpoch = epochMs;
}

void PlaybackModel::MoveTo(int64_t epochMs) {
    m_epoch = epochMs;
    m_current = InstantOfEpochMs(epochMs, m_utc);
}

std::optional<Instant> PlaybackModel::Tick() {
    if (!m_playing) return std::nullopt;
    const int64_t now = m_clock();
    const int64_t elapsed = (now - m_last) / kNsPerMs;
    if (elapsed < kFrameIntervalMs) return std::nullopt;
    // The fraction of a millisecond stays for the next move, so the shown
    // time keeps up with the clock.
    m_last += elapsed * kNsPerMs;
    MoveTo(m_epoch + elapsed);
    const Instant shown = m_current;
    if (m_endTime != 0 && m_epoch > m_endEpoch) MoveTo(m_startEpoch);
    return shown;
}

bool PlaybackModel::TogglePlay() {
    m_playing = !m_playing;
    if (m_playing) m_last = m_clock();
    return m_playing;
}

std::optional<Instant> PlaybackModel::Step(int32_t ms) {
    if (m_playing) return std::nullopt;
    MoveTo(m_epoch + ms);
    return m_current;
}

std::optional<Instant> PlaybackModel::StepPicture(int direction, const PictureFinder& find) {
    if (m_playing || direction == 0 || !find) return std::nullopt;
    const std::optional<int64_t> next = find(m_epoch, direction);
    if (!next) return std::nullopt;
    // A finder that does not move the right way would hold the steps in place.
    if (direction > 0 ? *next <= m_epoch : *next >= m_epoch) return std::nullopt;
    MoveTo(*next);
    return m_current;
}

FrameBusy::FrameBusy() : m_acquired(!g_frameBusy) { g_frameBusy = true; }

FrameBusy::~FrameBusy() {
    if (m_acquired) g_frameBusy = false;
}
