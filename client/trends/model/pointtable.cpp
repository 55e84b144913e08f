#include "trends/model/pointtable.h"

#include <algorithm>
#include <cstdlib>

PointTable::PointTable() : m_slices(new Slice[kPoints]) {}

PointTable::~PointTable() = default;

void PointTable::Prepare(const DataSession& session) {
    for (int d = 0; d < kDatabases; ++d) {
        const DbHandle h = session.Handle(d);
        for (int i = 0; i < kPoints; ++i) PrepareBuffer(h, m_slices[static_cast<size_t>(i)].buffers[d]);
        m_prepared[d] = dbGetDBDsr(h);
        m_preparedPoints[d] = kPoints;
    }
}

void PointTable::PrepareFor(int database, DbHandle handle, int points) {
    const DbDescriptor d = dbGetDBDsr(handle);
    DbDescriptor& p = m_prepared[database];
    int& done = m_preparedPoints[database];
    const bool same = d.resolver && d.recordSize == p.recordSize && d.keyWithHeader == p.keyWithHeader &&
                      d.keyNoHeader == p.keyNoHeader && d.resolver == p.resolver && d.blockSize == p.blockSize &&
                      d.periodMs == p.periodMs;
    if (!same) done = 0;
    // The records move only among the first `points`: those prepared stay so.
    for (int i = done; i < points; ++i) PrepareBuffer(handle, (*this)[i].buffers[database]);
    p = d;
    done = std::max(done, points);
}

void PointTable::Move(int shift, int points) {
    points = std::clamp(points, 0, kPoints);
    const int n = std::abs(shift);
    if (n == 0 || n >= points) return;
    if (points != m_ring) {
        // A ring of another size: the records are put in order first, by a
        // rotation that swaps whole records, so a buffer's blocks travel
        // with it and are never shared or freed twice.
        Slice* first = m_slices.get();
        std::rotate(first, first + m_start, first + m_ring);
        m_ring = points;
        m_start = 0;
    }
    m_start = (m_start + (shift > 0 ? n : points - n)) % points;
}

void LoadTrendData(PointTable& table, const DataSession& session, const LoadRequest& r,
                   const std::function<void(int)>& progress) {
    const int points = std::clamp(r.points, 0, PointTable::kPoints);
    if (!r.full) table.Move(r.shift, points);
    const PointRange range = PointsToRead(r.full, r.shift, points);
    LoadProgress shown(range, r.period);
    const int64_t begin = ToMs(r.begin);
    // The points between two progress steps are read as one series per
    // database.
    std::vector<SampleBuffer*> buffers;
    auto read = [&](int first, int end) {
        if (first >= end) return;
        const Instant at = FromMs(begin + static_cast<int64_t>(first) * r.period);
        for (int d = 0; d < kDatabases; ++d) {
            if (!(r.mask & (1u << d))) continue;
            buffers.clear();
            for (int i = first; i < end; ++i) buffers.push_back(&table[i].buffers[d]);
            table.PrepareFor(d, session.Handle(d), points);
            ReadSeries(session, session.Handle(d), at, r.period, end - first, buffers.data(), true);
        }
    };
    int first = range.first;
    for (int i = range.first; i < range.first + range.count; ++i) {
        if (!progress || !shown.Shown()) continue;
        const int percent = shown.Before(i);
        if (percent < 0) continue;
        read(first, i);
        first = i;
        progress(percent);
    }
    read(first, range.first + range.count);
}

uint8_t DatabaseBit(const std::string& reference) {
    const int n = ParameterNumber(reference.c_str()) + 1;
    return n >= 1 && n <= 4 ? static_cast<uint8_t>(1u << (n - 1)) : 0;
}

std::vector<TrendStripSlot> TrendStripSlots(int points, int64_t period, const Instant& start) {
    std::vector<TrendStripSlot> slots;
    for (int i = 0; i <= std::max(0, points) / kStripPointsPerSlot; ++i) {
        TrendStripSlot s;
        s.left = i * kStripPointsPerSlot;
        s.width = kStripPointsPerSlot;
        s.at = FromMs(ToMs(start) + static_cast<int64_t>(i) * kStripPointsPerSlot * period);
        slots.push_back(s);
    }
    return slots;
}

void ReadStripPictures(const DataSession& session, int database, const std::vector<TrendStripSlot>& slots,
                       SampleBuffer& scratch,
                       const std::function<void(int, uint16_t, const uint8_t*, int, int)>& fill) {
    const DbHandle handle = session.Handle(database);
    for (size_t i = 0; i < slots.size(); ++i) {
        int32_t w = 0, h = 0;
        uint8_t* rgb = nullptr;
        ReadSample(session, handle, slots[i].at, scratch, &w, &h, &rgb);
        if (w <= 0 || h <= 0) rgb = nullptr;
        fill(static_cast<int>(i), StatusWord(scratch), rgb, rgb ? w : 0, rgb ? h : 0);
    }
}
