/*
 * Names the AVI output file, plans the frames and runs the frame loop. AviPlanBetween fixes both
 * ends through epoch ms. AviWriteLoop then reads one picture per frame instant, from start to end,
 * into a FrameSink.
 */
#include "video/model/aviplan.h"

std::string WithAviExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // For example, "clip" becomes "clip.avi", while "clip.mp4" and "dir/" stay as they are. ".avi"
    // becomes ".avi.avi", and a dot in a folder name, as in "a.b/clip", does not count.
    if (name >= path.size()) return path;  // a folder: nothing to name
    const size_t dot = path.find_last_of('.');
    // A dot that starts the name begins no extension (".avi" alone is a name).
    if (dot != std::string::npos && dot > name) return path;
    return path + ".avi";
}

AviFramePlan AviPlanBetween(const Instant& start, const Instant& end, bool utc, int64_t startKnown,
                            int64_t endKnown) {
    AviFramePlan plan;
    // Both ends are converted the same way, each with its own known value.
    plan.start = InstantOfEpochMs(EpochMsNaming(start, startKnown, utc), true);
    plan.end = InstantOfEpochMs(EpochMsNaming(end, endKnown, utc), true);
    return plan;
}

// The count includes both ends and is 0 for a plan that is not valid.
int64_t AviFramePlan::Count() const { return Valid() ? (ToMs(end) - ToMs(start)) / kAviFrameMs + 1 : 0; }

Instant AviFramePlan::At(int64_t k) const { return FromMs(ToMs(start) + k * kAviFrameMs); }

int64_t AviFramePlan::GaugeSeconds() const { return IntervalSeconds(start, end); }

AviWriteLoop::AviWriteLoop(const AviFramePlan& plan, std::function<RgbPicture(const Instant&)> read, FrameSink& sink)
    : m_plan(plan), m_read(std::move(read)), m_sink(sink), m_current(plan.start) {}

bool AviWriteLoop::Done() const { return ToMs(m_current) > ToMs(m_plan.end); }

void AviWriteLoop::Step() {
    if (Done()) return;
    const RgbPicture p = m_read(m_current);
    // A failed read or write skips the frame, but the clock still moves one frame on.
    if (p.Ok() && m_sink.Write(p)) ++m_written;
    dbAddMsToDateTime(&m_current.day, &m_current.time, kAviFrameMs);
    m_elapsedMs += kAviFrameMs;
}
