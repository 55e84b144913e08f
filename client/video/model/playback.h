// The pacing of picture playback, without a window: the instant shown
// follows a steady clock in real time, at most one picture per 40 ms,
// paused and resumed from the paused instant, stepped by 5 s or from one
// recorded picture to the next while paused, and looped over a selected
// interval.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "data/instant.h"

// A steady clock in nanoseconds; tests set their own.
using SteadyClock = std::function<int64_t()>;
SteadyClock DefaultSteadyClock();

constexpr int32_t kFrameIntervalMs = 40;
constexpr int32_t kStepMs = 5000;

// The epoch ms of the first recorded picture after fromEpochMs (direction
// > 0) or of the last one before it (direction < 0); none when there is none.
using PictureFinder = std::function<std::optional<int64_t>(int64_t fromEpochMs, int direction)>;

// "Video play", or "Video play (selected interval)" when there is an end time.
std::string PlaybackTitle(int32_t endTime);

class PlaybackModel {
public:
    // endTime: end of the selected interval as time of day; 0 = no interval.
    // endDay: its day; 0 takes the first day on which it lies after the
    // start (the next one for an interval across midnight). utc: the
    // session's clock. The instant moves in elapsed time, so play and steps
    // pass through both runs of an hour the clock repeats.
    PlaybackModel(const Instant& start, int32_t endTime, SteadyClock clock = DefaultSteadyClock(), bool utc = false,
                  uint16_t endDay = 0);

    bool Playing() const { return m_playing; }
    const Instant& Current() const { return m_current; }
    const Instant& Start() const { return m_start; }
    // Starts at epoch ms instead (before the first tick): the one way to
    // start in the second pass of an hour the local clock repeats. An
    // interval's end moves with the start.
    void StartAtEpochMs(int64_t epochMs);
    // Ends the interval at epoch ms instead (after StartAtEpochMs): an
    // interval that starts or ends in the second pass of a repeated hour,
    // whose times of day alone would put its end before its start.
    void EndAtEpochMs(int64_t epochMs);
    // The current instant as epoch ms: what a read of its picture asks for
    // (a local instant cannot tell the two runs of a repeated hour apart).
    int64_t CurrentEpochMs() const { return m_epoch; }
    int32_t EndTime() const { return m_endTime; }

    // A frame tick: moves the instant on by the whole milliseconds that
    // passed since the last move and returns it to be shown. Nothing while
    // paused or when less than 40 ms passed since the last picture (the
    // time is kept for the next tick). With an interval, an instant past
    // its end sends the next tick from the start.
    std::optional<Instant> Tick();
    // Play or pause; returns whether it plays now. Play goes on from the
    // instant shown when it was paused, however long the pause.
    bool TogglePlay();
    // Back (-5 s) or forward (+5 s): only while paused; the instant to show.
    std::optional<Instant> Step(int32_t ms);
    // One recorded picture back (direction < 0) or forward: only while
    // paused; the picture's instant, which becomes the current one. None
    // (the instant kept) past the first or the last picture.
    std::optional<Instant> StepPicture(int direction, const PictureFinder& find);

private:
    void MoveTo(int64_t epochMs);

    Instant m_start, m_current;
    bool m_utc;
    int64_t m_startEpoch, m_epoch;
    int64_t m_endEpoch = 0;  // of the interval's end, when there is one
    int32_t m_endTime;
    SteadyClock m_clock;
    int64_t m_last;  // clock reading the instant was last moved to
    bool m_playing = true;
};

// Set while a playback frame is read and drawn; a frame tick that arrives
// meanwhile (from any playback dialog of the process) does nothing.
class FrameBusy {
public:
    FrameBusy();
    ~FrameBusy();
    FrameBusy(const FrameBusy&) = delete;
    FrameBusy& operator=(const FrameBusy&) = delete;
    // False when another frame was busy already: do nothing then.
    bool Acquired() const { return m_acquired; }

private:
    bool m_acquired;
};
