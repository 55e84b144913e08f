// The trend window's point table: one slice of samples per plot column,
// allocated once, and its loads. Also the instants of the picture strip
// above the bands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "trends/model/columnreader.h"
#include "trends/model/timeaxis.h"
#include "trends/model/trendstate.h"
#include "video/model/picturecache.h"

// The min/max envelope of the screen: for parameters of each database,
// the smallest and the largest value of the interval each plot column
// stands for (from its instant to the next column's). A full load reads it
// whole; a scroll or a live step moves its columns as the points move and
// reads the columns the points are read at, so it stays in step with them
// at the cost of the new columns.
class EnvelopeTable {
public:
    // Forgets every parameter.
    void Clear();
    // Keeps the parameters of the lists (per database) and adds those
    // missing, so a load of the same band reuses its columns.
    void Keep(const std::vector<std::string> (&progIds)[4]);
    // The parameter's place for Minimum/Maximum, added with no values
    // (NaN) when new; -1 for a bad database or an empty name.
    int Add(int database, const std::string& progId);
    // The place of a parameter read, -1 none.
    int Find(int database, const std::string& progId) const;
    // The range of column c of place p: false when the column holds no
    // value or nothing was read there.
    bool Range(int place, int column, double& low, double& high) const;
    // Sets a column's range (the load; tests).
    void Set(int place, int column, double low, double high);
    // Reads the columns 0 .. columns - 1 from begin (epoch ms), `columnMs`
    // each, of every parameter of the database with one call; false
    // (values NaN) when the database answers nothing.
    bool Read(const DataSession& session, int database, int64_t beginEpochMs, int64_t columnMs, int columns);
    // Reads only the columns first .. first + count - 1 of a screen of
    // `columns` from begin; the others keep what they hold. A parameter not
    // read whole since it was added is read whole.
    bool ReadColumns(const DataSession& session, int database, int64_t beginEpochMs, int64_t columnMs, int columns,
                     int first, int count);
    // Moves the columns of the first `columns` as PointTable::Move moves
    // the points (shift > 0: column i + shift becomes column i); the
    // columns left free hold nothing until read.
    void Move(int shift, int columns);
    // The screen width the table was last read for (0: none).
    int Columns() const { return m_columns; }
    // The columns the last read asked the archive for, over all its
    // parameters (tests).
    int64_t LastReadColumns() const { return m_lastRead; }

private:
    struct Entry {
        int database = -1;
        std::string progId;
        std::vector<double> minimum, maximum;  // one per column
        bool whole = false;                    // read whole since added
    };
    std::vector<Entry> m_entries;
    int m_columns = 0;
    int64_t m_lastRead = 0;
};

// One parameter's reading in one record: the status word and the number as
// ColumnReader::Read gives them; status 0 (and number 0) where the record's
// buffer was never read.
struct PointValue {
    float number = 0;
    uint16_t status = 0;
};

class PointTable {
public:
    static constexpr int kPoints = kMaxPoints;

    PointTable();
    ~PointTable();
    PointTable(const PointTable&) = delete;
    PointTable& operator=(const PointTable&) = delete;

    // A record for writing: its decoded values (Values) are decoded again.
    Slice& operator[](int point) {
        const size_t p = Place(point);
        m_written[p] = ++m_writes;
        return m_slices[p];
    }
    const Slice& operator[](int point) const { return m_slices[Place(point)]; }

    // Where point lies among the records: Values(...)[PlaceOf(point)] is its
    // value. Points 0 .. n - 1 of a screen lie at PlaceOf(0) onwards, going
    // round to place 0 at most once.
    int PlaceOf(int point) const { return static_cast<int>(Place(point)); }
    // The values of one parameter of a database in every record, indexed by
    // place, kept from one call to the next: only the records written since
    // (through the non-const operator[], a preparation or a load) are
    // decoded again, so a redraw walks contiguous numbers instead of every
    // record's sample buffers. The array lives until the next full load
    // drops the parameters nobody asked for since the previous one.
    const PointValue* Values(int database, const std::string& progId) const;
    // Forgets the values of the parameters not asked for since the last
    // call (a full load calls it).
    void DropUnusedValues();
    // Parameters whose values are kept (tests).
    size_t KeptValues() const { return m_values.size(); }

    // Makes every buffer fit its database's current descriptor (after a
    // reconnection).
    void Prepare(const DataSession& session);
    // Makes the buffers of the first `points` records of one database fit
    // its descriptor unless they do already: a load then reads into them
    // without preparing each again.
    void PrepareFor(int database, DbHandle handle, int points);
    // Moves the records of the first `points` by `shift`: for shift > 0
    // record i + shift becomes record i, for shift < 0 record i becomes
    // record i + |shift|. The records pushed out take the places left
    // free, so each sample block stays owned by exactly one record; those
    // places are read again by the load. Nothing moves for a shift of a
    // whole screen or more. The records stay where they are: the first
    // `points` form a ring whose start moves, so a move costs nothing
    // whatever the shift.
    void Move(int shift, int points);

    // The envelope of the screen's columns, read with the points.
    EnvelopeTable& Envelope() { return m_envelope; }
    const EnvelopeTable& Envelope() const { return m_envelope; }

private:
    size_t Place(int point) const {
        if (point >= m_ring) return static_cast<size_t>(point);
        int p = point + m_start;
        if (p >= m_ring) p -= m_ring;
        return static_cast<size_t>(p);
    }

    // Every record counts as written (a preparation, a rotation).
    void WrittenAll();
    struct ValueColumn {
        int database = -1;
        std::string progId;
        ColumnReader reader{"", -1};
        std::vector<PointValue> values;  // by place
        uint64_t synced = 0;             // m_writes when last decoded
        bool used = true;                // asked for since the last full load
    };

    std::unique_ptr<Slice[]> m_slices;
    // The write count of each place when it was last written, and the count.
    std::unique_ptr<uint64_t[]> m_written;
    uint64_t m_writes = 1;
    mutable std::vector<std::unique_ptr<ValueColumn>> m_values;
    DbDescriptor m_prepared[4] = {};  // what the buffers of each database fit
    int m_preparedPoints[4] = {};     // of the first records
    int m_ring = 0;   // records 0 .. m_ring - 1 form the ring
    int m_start = 0;  // the place of record 0 in it
    EnvelopeTable m_envelope;
};

// What a load reads.
struct LoadRequest {
    bool full = true;      // every point (also when a reload is pending)
    int shift = 0;         // else: the points moved, see PointsToRead
    int points = 0;        // on the screen
    int64_t period = 1;    // ms between two points
    Instant begin;         // instant of point 0
    int64_t beginEpoch = 0;  // its epoch ms where known (EpochMsNaming)
    uint8_t mask = 0;      // bit d: database d is read
    // The parameters whose envelope is read, per database (none: the
    // envelope is not read and the table's is cleared).
    std::vector<std::string> envelope[4];
};

// Moves the records for a partial load, then reads the points of the
// range for every database of the mask, at begin + point x period over
// whole instants, and the envelope of the same columns for the parameters
// of the request (one read per database; the whole screen on a full load). progress(percent) runs before the point it is due at
// ("Data loading: %d%%", 2 to 100 on a full load of more than 25 s).
void LoadTrendData(PointTable& table, const DataSession& session, const LoadRequest& request,
                   const std::function<void(int)>& progress = nullptr);

// The bit of a database number n (1..4) of a parameter reference; 0 for
// any other number.
uint8_t DatabaseBit(const std::string& reference);

// One picture slot of the strip above the bands: a slot per 200 points,
// i = 0 .. points / 200, at the instant of point i x 200: `at` in the
// session's clock (its stamp), `utcAt` the same moment in UTC (its read,
// which names either pass of an hour the local clock repeats).
struct TrendStripSlot {
    int left = 0, width = 200;
    Instant at, utcAt;
};
constexpr int kStripPointsPerSlot = 200;
constexpr int kStripPictureWidth = 198, kStripPictureHeight = 132;
std::vector<TrendStripSlot> TrendStripSlots(int points, int64_t period, const Instant& start, bool utc = false,
                                            int64_t knownEpoch = 0);

// Reads the picture of every slot from a database (the sample at the
// slot's instant with its picture, at kStripPictureWidth x
// kStripPictureHeight through the cache) and hands each to fill(slot,
// status, picture); picture is null where the archive has none. A picture
// already kept in the cache is not decoded again.
void ReadStripPictures(const DataSession& session, int database, const std::vector<TrendStripSlot>& slots,
                       SampleBuffer& scratch, PictureCache& cache,
                       const std::function<void(int, uint16_t, std::shared_ptr<const PicturePixels>)>& fill);
