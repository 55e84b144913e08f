// Per-period summaries of a month file, kept beside it in "Arh1_NN.sum".
//
// A summary node covers a fixed run of slots: 64 on the first level, four
// times as many on each level above, up to the levels of the file. For each
// parameter with a numeric reading it keeps the smallest and the largest
// value with the slot of their first occurrence, the sum and the count of
// the valid values; and for the node the count of complete records. Nodes
// lie in the file in the order they complete (children before their
// parent), so the file grows with the recorded time. docs/dvrdb-format.md
// describes the bytes.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/filemap.h"
#include "platform/platform.h"
#include "prm.h"
#include "store.h"

namespace dvrdb {

constexpr int64_t kBucketSlots = 64;  // slots of a first-level node
constexpr int kSummaryHeaderSize = 64;
constexpr int kNodeHeaderSize = 16;
constexpr int kEntrySize = 40;

// Where a parameter's value lies in a record, and how it reads as a number
// (as the client reads it: integers as their value, a bit as 0 or 1).
struct ValueSource {
    int type = 0;    // 1..6, 8..13, or 15 for a bit
    int offset = 0;  // of the value; for a bit, of the byte holding it
    int bit = 0;     // for type 15: 0..7 in that byte

    // False when the value has no number (a NaN).
    bool Read(const uint8_t* record, double& v) const {
        const uint8_t* p = record + offset;
        switch (type) {
        case 1: case 11: v = p[0]; return true;
        case 2: v = static_cast<int8_t>(p[0]); return true;
        case 3: case 12: { uint16_t x; std::memcpy(&x, p, 2); v = x; return true; }
        case 4: { int16_t x; std::memcpy(&x, p, 2); v = x; return true; }
        case 5: case 13: { uint32_t x; std::memcpy(&x, p, 4); v = x; return true; }
        case 6: { int32_t x; std::memcpy(&x, p, 4); v = x; return true; }
        case 8: { int64_t x; std::memcpy(&x, p, 8); v = static_cast<double>(x); return true; }
        case 9: { float x; std::memcpy(&x, p, 4); v = x; return x == x; }
        case 10: { double x; std::memcpy(&x, p, 8); v = x; return x == x; }
        case 15: v = (p[0] >> bit) & 1; return true;
        default: return false;
        }
    }
    // Sums of these values are kept exactly, as integers.
    bool ExactSum() const { return type != 8 && type != 9 && type != 10; }
    bool operator==(const ValueSource& o) const { return type == o.type && offset == o.offset && bit == o.bit; }
};

// The value source of a parameter of the configuration by ProgID or as
// "name|bit" of an integer parameter; false when it has no numeric reading.
bool FindValueSource(const DbConfig& config, const std::string& name, ValueSource& out);

// What is known of the values of one parameter over a run of slots.
struct Stats {
    double min = 0, max = 0;
    double sum = 0;       // sum of the values, for sources without ExactSum()
    int64_t exactSum = 0; // the sum of the values of ExactSum() sources
    int64_t minSlot = -1, maxSlot = -1;  // first slots of the extremes (month slot)
    int64_t count = 0;                    // valid values

    // Values come in slot order.
    void Add(double v, int64_t slot, bool exact) {
        if (count == 0 || v < min) { min = v; minSlot = slot; }
        if (count == 0 || v > max) { max = v; maxSlot = slot; }
        if (exact) exactSum += static_cast<int64_t>(v);
        else sum += v;
        ++count;
    }
    double Mean(bool exact) const {
        if (count == 0) return std::numeric_limits<double>::quiet_NaN();
        return (exact ? static_cast<double>(exactSum) : sum) / static_cast<double>(count);
    }
    // Another run's statistics; ties keep the earlier slot.
    void Merge(const Stats& o) {
        if (o.count == 0) return;
        if (count == 0 || o.min < min || (o.min == min && o.minSlot < minSlot)) { min = o.min; minSlot = o.minSlot; }
        if (count == 0 || o.max > max || (o.max == max && o.maxSlot < maxSlot)) { max = o.max; maxSlot = o.maxSlot; }
        sum += o.sum;
        exactSum += o.exactSum;
        count += o.count;
    }
};

// The parameters a database's summaries keep, in the order of its
// catalogue, and the shape of its summary files.
class SummaryFormat {
public:
    explicit SummaryFormat(const DbConfig& config);
    int Levels() const { return m_levels; }
    int Count() const { return static_cast<int>(m_sources.size()); }
    const ValueSource& Source(int i) const { return m_sources[static_cast<size_t>(i)]; }
    uint64_t Hash() const { return m_hash; }
    int64_t NodeBytes() const { return kNodeHeaderSize + kEntrySize * static_cast<int64_t>(m_sources.size()); }
    // Index of a value source among the summarised ones, or -1.
    int IndexOf(const ValueSource& source) const;
    int RecordSize() const { return m_recordSize; }

    static int64_t Slots(int level) { return kBucketSlots << (2 * (level - 1)); }

    // The summarised values grouped by type, for folding runs of records
    // one value at a time.
    struct Column {
        int index, offset, bit;
    };
    struct Group {
        int type;
        std::vector<Column> columns;
    };
    const std::vector<Group>& Groups() const { return m_groups; }

private:
    std::vector<ValueSource> m_sources;
    std::vector<Group> m_groups;
    int m_levels = 2;
    int m_recordSize = 0;
    uint64_t m_hash = 0;
};

// The statistics of every summarised value over a run of slots, from the
// records of the run (null where a slot holds none); records: how many.
void FoldRun(const SummaryFormat& format, const uint8_t* const* records, int64_t firstSlot, int64_t count,
             int64_t& recordCount, std::vector<Stats>& out);

// The file positions of the nodes of one summary file.
struct SummaryShape {
    int levels = 2;
    int64_t nodeBytes = 0;
    int64_t firstBucket = 0;  // the first-level node holding the month file's first slot
    int64_t origin = 0;       // Pos of that node

    SummaryShape() = default;
    SummaryShape(const SummaryFormat& format, int64_t baseSlot);
    // Place of a node in the order nodes complete, counted over the month.
    int64_t Pos(int level, int64_t index) const;
    // Nodes wholly before the month file's first bucket are empty and have
    // no place in the file.
    bool BeforeFirst(int level, int64_t index) const {
        return (index + 1) * SummaryFormat::Slots(level) <= firstBucket * kBucketSlots;
    }
    uint64_t Offset(int level, int64_t index) const {
        return kSummaryHeaderSize + static_cast<uint64_t>(Pos(level, index) - origin) * static_cast<uint64_t>(nodeBytes);
    }
    // The number of node places a month can have, for sets of them indexed
    // by Pos - origin.
    int64_t Places(int periodMs) const;
    // The nodes of a level a month can have: the first index and the count.
    void LevelNodes(int level, int periodMs, int64_t& first, int64_t& count) const;
};

// Node bytes: marker, record count and their hash, then one entry per
// parameter, each with a check of its own, so that a reader checks only the
// entries it uses. seed: NodeSeed of the node's place.
uint64_t NodeSeed(const MonthFileHeader& month, int level, int64_t index);
void EncodeNode(uint8_t* out, const SummaryFormat& format, uint64_t seed, int64_t records, const Stats* stats);
bool NodeHeaderValid(const uint8_t* node, uint64_t seed);
inline int64_t NodeRecords(const uint8_t* node) {
    uint32_t n;
    std::memcpy(&n, node + 4, 4);
    return n;
}
// The check of entry i (36 bytes of data) of a node with that many records.
inline uint32_t EntryCheck(const uint8_t* entry, int i, int64_t records, uint64_t seed) {
    const uint64_t s = seed + (static_cast<uint64_t>(i) + 1) * 0xC2B2AE3D27D4EB4Full +
                       static_cast<uint64_t>(records) * 0x165667B19E3779F9ull;
    return static_cast<uint32_t>(XXH3_64bits_withSeed(entry, 36, s));
}
inline bool EntryValid(const uint8_t* node, int i, uint64_t seed) {
    const uint8_t* e = node + kNodeHeaderSize + kEntrySize * i;
    uint32_t check;
    std::memcpy(&check, e + 36, 4);
    return check == EntryCheck(e, i, NodeRecords(node), seed);
}
// The header and every entry.
bool NodeValid(const uint8_t* node, const SummaryFormat& format, uint64_t seed);
// Entry i, as it stands.
void DecodeEntry(const uint8_t* node, int i, const ValueSource& source, Stats& out);

void FormatSummaryHeader(uint8_t out[kSummaryHeaderSize], const SummaryFormat& format, const MonthFileHeader& month);
bool SummaryHeaderMatches(const uint8_t* bytes, size_t size, const SummaryFormat& format, const MonthFileHeader& month);

// Header bytes 56-59 of a summary file in use count the times its writer
// changed nodes that were written already (a clock stepped back, a repair):
// it counts up before such a change and again after it, never taking the
// value of the retired marker. Readers that keep what they have checked
// compare the count before and after they use it.
constexpr int kRewritesOffset = kRetiredOffset;
uint32_t NextRewriteCount(uint32_t count);

// The extremes of one entry of a whole node, decoded: lo > hi when the
// entry holds no valid value.
struct NodeExtremes {
    double lo, hi;
    uint32_t loSlot, hiSlot;
};
// Those of every entry of one node: entry e at first[e x stride].
struct DecodedNode {
    const NodeExtremes* first = nullptr;
    int64_t stride = 0;
    explicit operator bool() const { return first != nullptr; }
    const NodeExtremes& operator[](int e) const { return first[e * stride]; }
};

// The nodes of a summary file found whole (header and every entry checked)
// while its rewrite count had one value: such a node does not change before
// the count does, so it is not checked again. For the levels that fit in a
// few megabytes the extremes of such nodes are kept decoded as well, by
// entry and in node order, so that walks over many nodes of a level (the
// envelope) read each parameter's in a row. Shared by the threads that
// read the file.
class CheckedNodes {
public:
    CheckedNodes(uint32_t rewrites, const SummaryShape& shape, int periodMs, int entries);
    uint32_t Rewrites() const { return m_rewrites; }
    // By node place (Pos - origin).
    bool Has(int64_t place) const {
        return place >= 0 && place < m_places &&
               ((m_bits[static_cast<size_t>(place >> 6)].load(std::memory_order_acquire) >> (place & 63)) & 1) != 0;
    }
    // Node (level, index) at that place found whole.
    void Add(int level, int64_t index, int64_t place, const uint8_t* node);
    // The extremes of every entry of a node added, when kept; else none.
    DecodedNode Extremes(int level, int64_t index) const {
        DecodedNode d;
        if (level < 1 || level >= static_cast<int>(m_levels.size())) return d;
        const Level& l = m_levels[static_cast<size_t>(level)];
        const int64_t i = index - l.first;
        if (!l.values || i < 0 || i >= l.count || l.state[static_cast<size_t>(i)].load(std::memory_order_acquire) != 2)
            return d;
        d.first = &l.values[static_cast<size_t>(i)];
        d.stride = l.count;
        return d;
    }

private:
    struct Level {
        int64_t first = 0, count = 0;
        std::unique_ptr<NodeExtremes[]> values;
        std::unique_ptr<std::atomic<uint8_t>[]> state;  // 0 none, 1 being written, 2 kept
    };
    uint32_t m_rewrites;
    int64_t m_places;
    int m_entries;
    std::unique_ptr<std::atomic<uint64_t>[]> m_bits;
    std::vector<Level> m_levels;  // by level
};

// A summary file mapped for reading, as it was when mapped.
class SummaryMap {
public:
    static std::shared_ptr<const SummaryMap> Open(const std::string& path);
    // The same file mapped again at its current size; what was checked in
    // this mapping stays checked.
    std::shared_ptr<const SummaryMap> Remapped() const;
    bool Matches(const SummaryFormat& format, const MonthFileHeader& month) const {
        return SummaryHeaderMatches(m_file.Data(), m_file.Size(), format, month);
    }
    bool Retired() const { return IsRetired(m_file.Data(), m_file.Size()); }
    const platform::MappedFile& File() const { return m_file; }
    // The bytes of a node if the mapping holds them (not checked).
    const uint8_t* NodeBytes(const SummaryShape& shape, int level, int64_t index) const {
        return PlaceBytes(shape, shape.Pos(level, index) - shape.origin);
    }
    // The same by place (Pos - origin).
    const uint8_t* PlaceBytes(const SummaryShape& shape, int64_t place) const {
        const uint64_t at = kSummaryHeaderSize + static_cast<uint64_t>(place) * static_cast<uint64_t>(shape.nodeBytes);
        if (place < 0 || at + static_cast<uint64_t>(shape.nodeBytes) > m_file.Size()) return nullptr;
        return m_file.Data() + at;
    }

    // The rewrite count as the file holds it now. Read before the nodes
    // are used (acquire) and after (the nodes' reads done first).
    uint32_t RewritesBefore() const;
    uint32_t RewritesAfter() const;
    // The set of checked nodes for that rewrite count: the one kept while
    // the count stays, else a new empty one.
    std::shared_ptr<CheckedNodes> Checked(uint32_t rewrites, const SummaryShape& shape, int periodMs) const;

private:
    platform::MappedFile m_file;
    mutable std::mutex m_checkedMutex;
    mutable std::shared_ptr<CheckedNodes> m_checked;
};

// Writes the summaries of one month file as its records are written.
//
// The frontier is the first slot of the open first-level node: every node
// that ends at or before it has been written. A record at or after it goes
// into the open node's running statistics, and moving past the open node
// writes it and every node that it completes; the empty nodes of a pause
// are written as the largest nodes that fit it. A record behind the
// frontier (the clock stepped back) first makes its node and the written
// nodes above it invalid, and they are computed again from the records once
// the writer moves to another node or stops: a reader finds a summary that
// agrees with the records, or none and reads the records. Nodes are written
// to the file sixteen at a time (readers take the records of the newest
// ones meanwhile).
class SummaryWriter {
public:
    SummaryWriter() = default;
    ~SummaryWriter() { Stop(); }
    SummaryWriter(const SummaryWriter&) = delete;
    SummaryWriter& operator=(const SummaryWriter&) = delete;

    // Starts the summaries of the month file (open for writing, at
    // monthPath): a new summary file when fresh or when the one there does
    // not belong to the month file, else the one there after checking
    // every node up to the month file's end and computing again what is
    // missing or damaged.
    bool Start(const std::string& path, const SummaryFormat& format, const MonthFileHeader& month,
               const std::string& monthPath, const platform::PositionedFile& monthFile, bool fresh);
    void Stop();
    bool Active() const { return m_file.IsOpen(); }

    void BeforeRecord(int64_t slot) {
        if (slot >= m_frontier || !Active() || slot < m_month.baseSlot) return;
        RecordBehind(slot);
    }
    void AfterRecord(int64_t slot, const uint8_t* record) {
        // The usual record, one of the open node with nothing being
        // rewritten, is only kept; it is folded with its node.
        const uint64_t k = static_cast<uint64_t>(slot - m_frontier);
        if (k < static_cast<uint64_t>(kBucketSlots) && m_rewritten < 0 && !m_rewriting && slot >= m_month.baseSlot &&
            Active()) {
            std::memcpy(&m_open[k * m_month.recordSize], record, m_month.recordSize);
            m_have[k] = 1;
            return;
        }
        TakeRecord(slot, record);
    }
    // The month is over (the writer has moved on to a later one): every
    // node of it is written, the open one and those of the slots not
    // recorded up to the month's end included.
    void FinishMonth();

private:
    // A node above the first level whose children have been written in
    // order in this session: their statistics, merged.
    struct Pending {
        int64_t index = -1;
        int children = 0;
        int64_t records = 0;
        std::vector<Stats> stats;
    };

    // A record behind the frontier: its node and those above it stop
    // counting.
    void RecordBehind(int64_t slot);
    // A record anywhere else.
    void TakeRecord(int64_t slot, const uint8_t* record);
    bool CreateFile();
    void TakeSlots(int64_t firstSlot, const uint8_t* slots, int64_t count);
    void Repair(int64_t endSlot);
    bool RepairNode(int level, int64_t index, int64_t endSlot);
    bool ReadNode(int level, int64_t index, std::vector<uint8_t>& bytes);
    void WriteNode(int level, int64_t index, int64_t records, const Stats* stats);
    void FlushBatch();
    // Writes a node that completes in order and counts it for its parent.
    void WriteCompleted(int level, int64_t index, int64_t records, const std::vector<Stats>& stats);
    void Invalidate(int level, int64_t index);
    // Statistics of a node from the records (first level) or its children.
    void Compute(int level, int64_t index, int64_t& records, std::vector<Stats>& stats, bool writeChildren);
    // The records of [firstSlot, firstSlot + count) as the month file holds them.
    void ReadRecords(int64_t firstSlot, int64_t count, std::vector<uint8_t>& run, std::vector<const uint8_t*>& records);
    void ComputeFromRecords(int64_t firstSlot, int64_t count, int64_t& records, std::vector<Stats>& stats);
    void CloseOpenNode();
    void Complete(int level);
    void SkipTo(int64_t bucketStart);
    void FlushRewritten();
    void ResetOpen();
    // Changes of nodes that may have been written whole already lie
    // between two counts of the header's rewrite count, the one before
    // written before them, the one after once they are in the file.
    void BeginRewrite();
    void EndRewrite();
    void PutRewriteCount();

    std::string m_path;
    const SummaryFormat* m_format = nullptr;
    SummaryShape m_shape;
    MonthFileHeader m_month;
    const platform::PositionedFile* m_monthFile = nullptr;
    platform::PositionedFile m_file;
    int64_t m_monthStart = 0;
    int64_t m_frontier = 0;
    // The records of the open first-level node, by slot from the frontier.
    std::vector<uint8_t> m_open;
    std::vector<uint8_t> m_have;
    std::vector<Pending> m_pending;  // by level
    // A first-level node behind the frontier whose records changed.
    int64_t m_rewritten = -1;
    std::vector<Stats> m_nodeStats;  // of the node being closed
    // Nodes written, not yet in the file.
    static constexpr size_t kBatchNodes = 16;
    uint64_t m_batchAt = 0;
    std::vector<uint8_t> m_batch;
    // Node bytes before this offset may have been written whole (by this
    // session or an earlier one).
    uint64_t m_written = 0;
    uint32_t m_rewrites = 0;
    bool m_rewriting = false;
};

// Builds the summaries of a month file anew from its records (for an
// archive recorded without them, or to check them). False when the month
// file is not readable or the summary file cannot be written.
bool RebuildSummary(const std::string& monthPath, const std::string& summaryPath, const DbConfig& config);
// The same for every month file of a database folder; a ring file whose
// writer holds its lock is left to that writer. Returns the number rebuilt.
int RebuildSummaries(const std::string& folder, const DbConfig& config);

} // namespace dvrdb
