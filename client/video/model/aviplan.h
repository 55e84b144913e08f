// Writing a camera interval to an AVI file, without a window: the frame
// plan (one picture every 40 ms of recorded time from the start to the
// end, played at 25 frames per second) and the loop that reads and writes
// one instant per step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "data/instant.h"

constexpr int32_t kAviFrameMs = 40;
constexpr double kAviFps = 25.0;

struct AviFramePlan {
    Instant start, end;  // UTC instants (AviPlanBetween), or any one clock without changes

    // False when the start is later than the end (equal is allowed).
    bool Valid() const { return ToMs(start) <= ToMs(end); }
    // Instants start, start + 40 ms, ... not after the end.
    int64_t Count() const;
    Instant At(int64_t k) const;
    // The gauge's range in seconds: (end day x 86400 + end ms / 1000) -
    // (start day x 86400 + start ms / 1000).
    int64_t GaugeSeconds() const;
};

// The plan of an interval between two instants of the session's clock (utc:
// UTC, else local time), over UTC instants: its frames step in elapsed
// time, through both passes of an hour the clock repeats and past an hour
// it skips. startKnown, endKnown: epoch ms that name the ends where known (a
// trend selection's, 0 none): they tell the passes of a repeated hour apart.
AviFramePlan AviPlanBetween(const Instant& start, const Instant& end, bool utc, int64_t startKnown = 0,
                            int64_t endKnown = 0);

// The destination file with the extension ".avi" added when its name has
// none, as a file dialog adds the one its filter names: the video writer
// chooses its container by the extension.
std::string WithAviExtension(const std::string& path);

// A picture as the archive hands it out: RGB rows, owned by the reader and
// valid until its next read; no data means no picture.
struct RgbPicture {
    const uint8_t* data = nullptr;
    int width = 0, height = 0;
    bool Ok() const { return data && width > 0 && height > 0; }
};

// Where the frames go.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual bool Write(const RgbPicture& picture) = 0;
};

class AviWriteLoop {
public:
    // read: the picture at an instant, of the camera chosen at the moment
    // of the call.
    AviWriteLoop(const AviFramePlan& plan, std::function<RgbPicture(const Instant&)> read, FrameSink& sink);

    bool Done() const;
    // One instant: its picture is written, or skipped when there is none;
    // then the instant moves 40 ms on.
    void Step();

    const Instant& Current() const { return m_current; }
    int64_t Written() const { return m_written; }
    // Recorded time covered so far, and the gauge's position in seconds.
    int64_t ElapsedMs() const { return m_elapsedMs; }
    int64_t GaugeValue() const { return m_elapsedMs / 1000; }

private:
    AviFramePlan m_plan;
    std::function<RgbPicture(const Instant&)> m_read;
    FrameSink& m_sink;
    Instant m_current;
    int64_t m_written = 0;
    int64_t m_elapsedMs = 0;
};
