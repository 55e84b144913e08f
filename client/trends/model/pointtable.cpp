#include "trends/model/pointtable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
}

void EnvelopeTable::Clear() { m_entries.clear(); }

void EnvelopeTable::Keep(const std::vector<std::string> (&progIds)[4]) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) {
                                       const std::vector<std::string>& ids = progIds[e.database];
                                       return std::find(ids.begin(), ids.end(), e.progId) == ids.end();
                                   }),
                    m_entries.end());
    for (int d = 0; d < kDatabases; ++d)
        for (const std::string& id : progIds[d]) Add(d, id);
}

int EnvelopeTable::Add(int database, const std::string& progId) {
    if (!IsDatabase(database) || progId.empty()) return -1;
    const int found = Find(database, progId);
    if (found >= 0) return found;
    Entry e;
    e.database = database;
    e.progId = progId;
    e.minimum.assign(PointTable::kPoints, kNone);
    e.maximum.assign(PointTable::kPoints, kNone);
    m_entries.push_back(std::move(e));
    return static_cast<int>(m_entries.size()) - 1;
}

int EnvelopeTable::Find(int database, const std::string& progId) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].database == database && m_entries[i].progId == progId) return static_cast<int>(i);
    return -1;
}

bool EnvelopeTable::Range(int place, int column, double& low, double& high) const {
    if (place < 0 || place >= static_cast<int>(m_entries.size()) || column < 0 || column >= PointTable::kPoints)
        return false;
    const Entry& e = m_entries[static_cast<size_t>(place)];
    low = e.minimum[static_cast<size_t>(column)];
    high = e.maximum[static_cast<size_t>(column)];
    return std::isfinite(low) && std::isfinite(high) && low <= high;
}

void EnvelopeTable::Set(int place, int column, double low, double high) {
    if (place < 0 || place >= static_cast<int>(m_entries.size()) || column < 0 || column >= PointTable::kPoints)
        return;
    Entry& e = m_entries[static_cast<size_t>(place)];
    e.minimum[static_cast<size_t>(column)] = low;
    e.maximum[static_cast<size_t>(column)] = high;
}

bool EnvelopeTable::Read(const DataSession& session, int database, int64_t beginEpochMs, int64_t columnMs,
                         int columns) {
    for (Entry& e : m_entries) e.whole = e.whole && e.database != database;
    return ReadColumns(session, database, beginEpochMs, columnMs, columns, 0, columns);
}

bool EnvelopeTable::ReadColumns(const DataSession& session, int database, int64_t beginEpochMs, int64_t columnMs,
                                int columns, int first, int count) {
    columns = std::clamp(columns, 0, PointTable::kPoints);
    // A database emptied (not read) leaves the screen's width as it was.
    if (columns > 0) m_columns = columns;
    m_lastRead = 0;
    bool whole = true;
    for (const Entry& e : m_entries) whole = whole && (e.database != database || e.whole);
    if (!whole) first = 0, count = columns;
    first = std::clamp(first, 0, columns);
    count = std::clamp(count, 0, columns - first);
    std::vector<Entry*> read;
    std::vector<const char*> ids;
    for (Entry& e : m_entries) {
        if (e.database != database) continue;
        // A full read forgets the columns past the screen, too.
        const auto from = static_cast<std::ptrdiff_t>(count == columns ? 0 : first);
        const auto to = static_cast<std::ptrdiff_t>(count == columns ? PointTable::kPoints : first + count);
        std::fill(e.minimum.begin() + from, e.minimum.begin() + to, kNone);
        std::fill(e.maximum.begin() + from, e.maximum.begin() + to, kNone);
        e.whole = false;
        read.push_back(&e);
        ids.push_back(e.progId.c_str());
    }
    if (read.empty() || count == 0 || columnMs <= 0) return false;
    // Columns longer than a summary node are made of nodes that may reach
    // over a column's edge: the archive is asked for one column more on
    // each side, which puts the nodes at the edges of the columns kept
    // where a read of the whole screen puts them, and that column is left.
    const int lo = std::max(0, first - 1), hi = std::min(columns, first + count + 1);
    const size_t n = static_cast<size_t>(hi - lo);
    std::vector<double> minimum(read.size() * n, kNone), maximum(read.size() * n, kNone);
    // Asked by the UTC instant of the first column read: columns lie whole
    // periods of elapsed time after the begin, and a local instant cannot
    // name the second run of an hour the clock repeats.
    const Instant at = InstantOfEpochMs(beginEpochMs + static_cast<int64_t>(lo) * columnMs, true);
    m_lastRead = static_cast<int64_t>(read.size()) * (hi - lo);
    if (!dbGetEnvelope(session.Handle(database), at.day, at.time, columnMs, hi - lo, 1, ids.data(),
                       static_cast<int32_t>(ids.size()), minimum.data(), maximum.data()))
        return false;
    const auto skip = static_cast<std::ptrdiff_t>(first - lo);
    for (size_t p = 0; p < read.size(); ++p) {
        const auto from = static_cast<std::ptrdiff_t>(p * n) + skip;
        std::copy_n(minimum.begin() + from, count, read[p]->minimum.begin() + first);
        std::copy_n(maximum.begin() + from, count, read[p]->maximum.begin() + first);
        read[p]->whole = true;
    }
    return true;
}

void EnvelopeTable::Move(int shift, int columns) {
    columns = std::clamp(columns, 0, PointTable::kPoints);
    const int n = std::abs(shift);
    if (n == 0) return;
    for (Entry& e : m_entries) {
        for (std::vector<double>* v : {&e.minimum, &e.maximum}) {
            const auto begin = v->begin(), end = v->begin() + columns;
            if (n >= columns) {
                std::fill(begin, end, kNone);
            } else if (shift > 0) {
                std::move(begin + n, end, begin);
                std::fill(end - n, end, kNone);
            } else {
                std::move_backward(begin, end - n, end);
                std::fill(begin, begin + n, kNone);
            }
        }
    }
}

PointTable::PointTable() : m_slices(new Slice[kPoints]), m_written(new uint64_t[kPoints]) { WrittenAll(); }

void PointTable::WrittenAll() {
    ++m_writes;
    std::fill(m_written.get(), m_written.get() + kPoints, m_writes);
}

const PointValue* PointTable::Values(int database, const std::string& progId) const {
    ValueColumn* column = nullptr;
    for (const std::unique_ptr<ValueColumn>& v : m_values)
        if (v->database == database && v->progId == progId) column = v.get();
    if (!column) {
        auto v = std::make_unique<ValueColumn>();
        v->database = database;
        v->progId = progId;
        v->reader = ColumnReader(progId.c_str(), database);
        v->values.resize(kPoints);
        v->synced = 0;  // every place is newer
        column = v.get();
        m_values.push_back(std::move(v));
    }
    column->used = true;
    if (column->synced != m_writes) {
        for (int p = 0; p < kPoints; ++p) {
            if (m_written[static_cast<size_t>(p)] <= column->synced) continue;
            PointValue& out = column->values[static_cast<size_t>(p)];
            out.number = 0;
            out.status = column->reader.Read(m_slices[static_cast<size_t>(p)], out.number);
        }
        column->synced = m_writes;
    }
    return column->values.data();
}

void PointTable::DropUnusedValues() {
    m_values.erase(std::remove_if(m_values.begin(), m_values.end(),
                                  [](const std::unique_ptr<ValueColumn>& v) { return !v->used; }),
                   m_values.end());
    for (const std::unique_ptr<ValueColumn>& v : m_values) v->used = false;
}

PointTable::~PointTable() = default;

void PointTable::Prepare(const DataSession& session) {
    for (int d = 0; d < kDatabases; ++d) {
        const DbHandle h = session.Handle(d);
        for (int i = 0; i < kPoints; ++i) PrepareBuffer(h, m_slices[static_cast<size_t>(i)].buffers[d]);
        m_prepared[d] = dbGetDBDsr(h);
        m_preparedPoints[d] = kPoints;
    }
    WrittenAll();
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
        WrittenAll();
    }
    m_start = (m_start + (shift > 0 ? n : points - n)) % points;
}

void LoadTrendData(PointTable& table, const DataSession& session, const LoadRequest& r,
                   const std::function<void(int)>& progress) {
    const int points = std::clamp(r.points, 0, PointTable::kPoints);
    if (!r.full) table.Move(r.shift, points);
    else table.DropUnusedValues();
    const PointRange range = PointsToRead(r.full, r.shift, points);
    LoadProgress shown(range, r.period);
    // The points between two progress steps are read as one series per
    // database. Each series starts at the UTC instant of its first point:
    // the columns lie whole periods of elapsed time after the window's
    // begin, which a local instant of a later column cannot always name
    // (the second pass of an hour the clock repeats), and a series from
    // the begin itself would step over every point before the part read,
    // on every progress step again.
    const int64_t beginMs = EpochMsNaming(r.begin, r.beginEpoch, session.Gmt());
    std::vector<SampleBuffer*> buffers;
    auto read = [&](int first, int end) {
        if (first >= end) return;
        const Instant from = InstantOfEpochMs(beginMs + static_cast<int64_t>(first) * r.period, true);
        for (int d = 0; d < kDatabases; ++d) {
            if (!(r.mask & (1u << d))) continue;
            buffers.clear();
            for (int i = first; i < end; ++i) buffers.push_back(&table[i].buffers[d]);
            table.PrepareFor(d, session.Handle(d), points);
            // The status and the values only: nothing of the trends looks at
            // the record one period earlier, which would double the bytes
            // checked and copied.
            ReadSeriesUtc(session.Handle(d), from, r.period, end - first, buffers.data(), true, kStatusAndValues);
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
    // The envelope of the columns the points were read at, one read per
    // database: the moved columns keep theirs, so it stands for the same
    // columns as the points. A screen of another width reads it whole.
    EnvelopeTable& envelope = table.Envelope();
    envelope.Keep(r.envelope);
    const bool moved = !r.full && envelope.Columns() == points;
    if (moved) envelope.Move(r.shift, points);
    for (int d = 0; d < kDatabases; ++d) {
        if (r.envelope[d].empty()) continue;
        // A database the load does not read holds no envelope either.
        if (!(r.mask & (1u << d))) envelope.Read(session, d, beginMs, r.period, 0);
        else if (moved) envelope.ReadColumns(session, d, beginMs, r.period, points, range.first, range.count);
        else envelope.Read(session, d, beginMs, r.period, points);
    }
}

uint8_t DatabaseBit(const std::string& reference) {
    const int n = ParameterNumber(reference.c_str()) + 1;
    return n >= 1 && n <= 4 ? static_cast<uint8_t>(1u << (n - 1)) : 0;
}

std::vector<TrendStripSlot> TrendStripSlots(int points, int64_t period, const Instant& start, bool utc,
                                            int64_t knownEpoch) {
    std::vector<TrendStripSlot> slots;
    for (int i = 0; i <= std::max(0, points) / kStripPointsPerSlot; ++i) {
        TrendStripSlot s;
        s.left = i * kStripPointsPerSlot;
        s.width = kStripPointsPerSlot;
        const int64_t epochMs =
            EpochMsNaming(start, knownEpoch, utc) + static_cast<int64_t>(i) * kStripPointsPerSlot * period;
        s.at = InstantOfEpochMs(epochMs, utc);
        s.utcAt = InstantOfEpochMs(epochMs, true);
        slots.push_back(s);
    }
    return slots;
}

void ReadStripPictures(const DataSession& session, int database, const std::vector<TrendStripSlot>& slots,
                       SampleBuffer& scratch, PictureCache& cache,
                       const std::function<void(int, uint16_t, std::shared_ptr<const PicturePixels>)>& fill) {
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::shared_ptr<const ShownPicture> p =
            ReadShownPictureUtc(session, database, slots[i].utcAt, scratch, kStripPictureWidth, kStripPictureHeight, cache);
        fill(static_cast<int>(i), StatusWord(scratch), PixelsOf(p));
    }
}
