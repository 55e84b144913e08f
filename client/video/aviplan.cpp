/*
 * Plans the frame instants of an AVI between two instants and steps through them, reading one
 * picture per frame into a sink.
 */
#include "video/aviplan.h"

// Both ends count, so a span of three frame lengths gives four frames.
int64_t AviFramePlan::Count() const { return Valid() ? (ToMs(end) - ToMs(start)) / kAviFrameMs + 1 : 0; }

Instant AviFramePlan::At(int64_t k) const { return FromMs(ToMs(start) + k * kAviFrameMs); }

int64_t AviFramePlan::GaugeSeconds() const { return IntervalSeconds(start, end); }

AviWriteLoop::AviWriteLoop(const AviFramePlan& plan, std::function<RgbPicture(const Instant&)> read, FrameSink& sink)
    : m_plan(plan), m_read(std::move(read)), m_sink(sink), m_current(plan.start) {}

bool AviWriteLoop::Done() const { return ToMs(m_current) > ToMs(m_plan.end); }

void AviWriteLoop::Step() {
    if (Done()) return;
    const RgbPicture p = m_read(m_current);
    // The clock advances even when nothing was written, so a gap drops frames without shifting the
    // later ones.
    if (p.Ok() && m_sink.Write(p)) ++m_written;
    dbAddMsToDateTime(&m_current.day, &m_current.time, kAviFrameMs);
    m_elapsedMs += kAviFrameMs;
}
