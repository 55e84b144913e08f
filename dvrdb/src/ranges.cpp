#include "ranges.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "calendar.h"

namespace dvrdb {
namespace {

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Where the touches of the nodes go, so that they are not left out.
std::atomic<uint32_t> g_touched{0};

// Walks the nodes first .. last of a level over [a, b): a run of nodes is
// touched first (a byte of every cache line of the nodes that are read
// from the mapping, in one tight loop, so that their page walks and cache
// misses overlap), then walked.
template <typename Walker>
void WalkLevel(const MonthSnapshot& s, Walker& walker, int level, int64_t a, int64_t b) {
    const int64_t slots = SummaryFormat::Slots(level);
    const int64_t first = a / slots, last = (b - 1) / slots;
    constexpr int64_t kRun = 16;
    uint32_t touched = 0;
    for (int64_t run = first; run <= last; run += kRun) {
        const int64_t end = std::min(last + 1, run + kRun);
        for (int64_t i = run; i < end; ++i) {
            if (s.shape.BeforeFirst(level, i) || walker.Decoded(level, i)) continue;
            const uint8_t* node = s.summary->NodeBytes(s.shape, level, i);
            if (!node) break;
            for (int64_t at = 0; at < s.shape.nodeBytes; at += 64) touched += node[at];
        }
        for (int64_t i = run; i < end; ++i) walker.Walk(level, i, a, b);
    }
    g_touched += touched;
}

// Month m's share of the epoch interval [from, to): its slots there
// [k0, k1), and, where the month file holds some of them, the month as a
// reader sees it and the slots [a, b) the file holds. False when the file
// holds none.
bool MonthShare(Database& db, int m, int64_t from, int64_t to, MonthSnapshot& s, int64_t& k0, int64_t& k1, int64_t& a,
                int64_t& b) {
    const int period = db.Config().periodMs;
    const int64_t start = MonthStartEpochMs(m), end = MonthStartEpochMs(m + 1);
    k0 = CeilDiv(std::max(from, start) - start, period);
    k1 = std::max(k0, CeilDiv(std::min(to, end) - start, period));
    if (k1 <= k0) return false;
    s = db.Snapshot(m, k1 - 1);
    if (!s.month) return false;
    a = std::max(k0, s.month->FirstSlot());
    b = std::min(k1, s.month->EndSlot());
    return a < b;
}

// The walk of one month's nodes over a slot range [a, b): a whole node
// from the summary when its header and the entries of the parameters
// asked for check, the rest from smaller nodes and finally the records.
// A node found whole once (every entry checked) goes into the checked set
// and is not checked again while the set stands. Derived gives
// UseNode(node, first slot, its decoded extremes or null) and
// Records(from, to); Derived::kDecodedSuffices says whether UseNode reads
// nothing but the decoded extremes when it has them (node then null).
template <typename Derived>
class NodeWalk {
public:
    NodeWalk(const MonthSnapshot& s, const std::vector<RangeParam>& params, const std::vector<int>& which,
             CheckedNodes* checked = nullptr)
        : m_s(s), m_params(params), m_which(which), m_checked(checked),
          m_entries(static_cast<int>((s.shape.nodeBytes - kNodeHeaderSize) / kEntrySize)) {}

    void Walk(int level, int64_t index, int64_t a, int64_t b) {
        const int64_t slots = SummaryFormat::Slots(level);
        const int64_t s = index * slots, e = s + slots;
        if (m_s.shape.BeforeFirst(level, index) || s >= m_s.month->EndSlot()) return;
        if (Derived::kDecodedSuffices && m_checked && a <= s && e <= b) {
            // Decoded once found whole in this set: nothing of its bytes is read.
            if (const DecodedNode decoded = m_checked->Extremes(level, index)) {
                static_cast<Derived*>(this)->UseNode(nullptr, s, decoded);
                return;
            }
        }
        const int64_t place = m_s.shape.Pos(level, index) - m_s.shape.origin;
        const uint8_t* node = m_s.summary->PlaceBytes(m_s.shape, place);
        const bool known = node && m_checked && m_checked->Has(place);
        uint64_t seed = 0;
        bool valid = known;
        if (!known && node) {
            seed = NodeSeed(m_s.month->Header(), level, index);
            valid = NodeHeaderValid(node, seed);
        }
        // A node in the checked set holds records: its bytes need not be read.
        if (valid && !known && NodeRecords(node) == 0) return;
        if (valid && a <= s && e <= b && (known || Usable(node, seed, level, index, place))) {
            static_cast<Derived*>(this)->UseNode(node, s, m_checked ? m_checked->Extremes(level, index) : DecodedNode());
            return;
        }
        if (level == 1) {
            static_cast<Derived*>(this)->Records(std::max(s, a), std::min(e, b));
            return;
        }
        const int64_t child = slots / 4;
        for (int64_t c = std::max(index * 4, a / child); c < index * 4 + 4 && c * child < b; ++c) Walk(level - 1, c, a, b);
    }

    // Whether node (level, index) is read from its decoded extremes.
    bool Decoded(int level, int64_t index) const { return m_checked && m_checked->Extremes(level, index); }

protected:
    const RangeParam& Param(int p) const { return m_params[static_cast<size_t>(p)]; }

    const MonthSnapshot& m_s;
    const std::vector<RangeParam>& m_params;
    const std::vector<int>& m_which;

private:
    // A node whose header checks: usable when the entries asked for check;
    // whole (and kept as checked) when every entry does.
    bool Usable(const uint8_t* node, uint64_t seed, int level, int64_t index, int64_t place) const {
        if (m_checked) {
            bool whole = true;
            for (int i = 0; i < m_entries && whole; ++i) whole = EntryValid(node, i, seed);
            if (whole) {
                m_checked->Add(level, index, place, node);
                return true;
            }
        }
        for (int p : m_which)
            if (!EntryValid(node, Param(p).summaryIndex, seed)) return false;
        return true;
    }

    CheckedNodes* m_checked;
    int m_entries;
};

// The checked nodes of a month's summary for one use, and whether its
// writer changed written nodes meanwhile (the use is then made again with
// every node checked).
class CheckedUse {
public:
    explicit CheckedUse(const MonthSnapshot& s, int periodMs) : m_s(s) {
        if (!s.summary) return;
        m_rewrites = s.summary->RewritesBefore();
        m_set = s.summary->Checked(m_rewrites, s.shape, periodMs);
    }
    CheckedNodes* Set() const { return m_set.get(); }
    bool Changed() const { return m_s.summary && m_s.summary->RewritesAfter() != m_rewrites; }

private:
    const MonthSnapshot& m_s;
    uint32_t m_rewrites = 0;
    std::shared_ptr<CheckedNodes> m_set;
};

// Statistics over the nodes and records of one month, slots as month slots.
class MonthStats : public NodeWalk<MonthStats> {
public:
    static constexpr bool kDecodedSuffices = false;  // sums and counts come from the node
    MonthStats(const MonthSnapshot& s, const std::vector<RangeParam>& params, const std::vector<int>& which,
               std::vector<Stats>& out, CheckedNodes* checked = nullptr)
        : NodeWalk(s, params, which, checked), m_out(out) {}

    void Records(int64_t a, int64_t b) {
        if (m_which.empty()) return;
        for (int64_t k = a; k < b; ++k) {
            const uint8_t* rec = m_s.month->Record(k);
            if (!rec) continue;
            for (int p : m_which) {
                const ValueSource& src = Param(p).source;
                double v;
                if (src.Read(rec, v)) m_out[static_cast<size_t>(p)].Add(v, k, src.ExactSum());
            }
        }
    }
    void UseNode(const uint8_t* node, int64_t, DecodedNode) {
        Stats st;
        for (int p : m_which) {
            DecodeEntry(node, Param(p).summaryIndex, Param(p).source, st);
            m_out[static_cast<size_t>(p)].Merge(st);
        }
    }

private:
    std::vector<Stats>& m_out;
};

} // namespace

RangeParam FindRangeParam(const Database& db, const char* name) {
    RangeParam p;
    if (!name || !FindValueSource(db.Config(), name, p.source)) return p;
    p.known = true;
    p.summaryIndex = db.Format().IndexOf(p.source);
    return p;
}

void RangeStats(Database& db, int64_t from, int64_t to, const std::vector<RangeParam>& params, std::vector<Stats>& out,
                int64_t& periods) {
    out.assign(params.size(), Stats());
    periods = 0;
    if (to <= from) return;
    const int period = db.Config().periodMs;
    std::vector<int> summarised, others;
    for (size_t p = 0; p < params.size(); ++p) {
        if (!params[p].known) continue;
        (params[p].summaryIndex >= 0 ? summarised : others).push_back(static_cast<int>(p));
    }
    std::vector<Stats> month;
    for (int m = MonthIndexOf(from); m <= MonthIndexOf(to - 1); ++m) {
        MonthSnapshot s;
        int64_t k0, k1, a, b;
        const bool held = MonthShare(db, m, from, to, s, k0, k1, a, b);
        periods += k1 - k0;
        if (!held) continue;
        if (s.summary) {
            // Once with the nodes checked before; should the writer change
            // written nodes meanwhile, again checking every node.
            for (int attempt = 0; attempt < 2; ++attempt) {
                month.assign(params.size(), Stats());
                const CheckedUse use(s, period);
                MonthStats walk(s, params, summarised, month, attempt == 0 ? use.Set() : nullptr);
                WalkLevel(s, walk, s.shape.levels, a, b);
                if (attempt == 1 || !use.Changed()) break;
            }
            MonthStats(s, params, others, month).Records(a, b);
        } else {
            month.assign(params.size(), Stats());
            std::vector<int> all = summarised;
            all.insert(all.end(), others.begin(), others.end());
            MonthStats(s, params, all, month).Records(a, b);
        }
        for (size_t p = 0; p < params.size(); ++p) {
            Stats& st = month[p];
            if (st.count == 0) continue;
            st.minSlot = s.monthStart + st.minSlot * period;
            st.maxSlot = s.monthStart + st.maxSlot * period;
            out[p].Merge(st);
        }
    }
}

namespace {

// Puts values into the columns of their instants.
class EnvelopeSink {
public:
    EnvelopeSink(const std::vector<int64_t>& edges, size_t params, double* minimum, double* maximum)
        : m_edges(edges), m_columns(static_cast<int64_t>(edges.size()) - 1), m_params(params), m_min(minimum),
          m_max(maximum) {
        m_width = std::max<int64_t>(1, (edges.back() - edges.front()) / m_columns);
        m_perMs = 1.0 / static_cast<double>(m_width);
        Reset();
    }
    // Filled with what every value replaces; columns left so hold nothing.
    void Reset() {
        const size_t n = m_params * static_cast<size_t>(m_columns);
        std::fill(m_min, m_min + n, std::numeric_limits<double>::infinity());
        std::fill(m_max, m_max + n, -std::numeric_limits<double>::infinity());
    }
    ~EnvelopeSink() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (size_t i = 0; i < m_params * static_cast<size_t>(m_columns); ++i) {
            const bool empty = m_min[i] > m_max[i];
            m_min[i] = empty ? nan : m_min[i];
            m_max[i] = empty ? nan : m_max[i];
        }
    }

    // The column holding the epoch instant t (within the edges).
    int64_t Column(int64_t t) {
        int64_t c = std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(t - m_edges.front()) * m_perMs), 0,
                                        m_columns - 1);
        while (c > 0 && t < m_edges[static_cast<size_t>(c)]) --c;
        while (c < m_columns - 1 && t >= m_edges[static_cast<size_t>(c + 1)]) ++c;
        return c;
    }
    // The same for an instant at or after the start of column c.
    int64_t ColumnFrom(int64_t c, int64_t t) const {
        c = std::min(c, m_columns - 1);
        while (c < m_columns - 1 && t >= m_edges[static_cast<size_t>(c + 1)]) ++c;
        return c;
    }
    int64_t Columns() const { return m_columns; }
    // The columns of one parameter.
    double* MinRow(size_t param) const { return m_min + param * static_cast<size_t>(m_columns); }
    double* MaxRow(size_t param) const { return m_max + param * static_cast<size_t>(m_columns); }
    // The first instant of column c (edges[columns] for c = columns).
    int64_t Edge(int64_t c) const { return m_edges[static_cast<size_t>(std::min(c, m_columns))]; }
    void Put(size_t param, int64_t column, double lo, double hi) {
        const size_t i = param * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
        m_min[i] = std::min(m_min[i], lo);
        m_max[i] = std::max(m_max[i], hi);
    }

private:
    const std::vector<int64_t>& m_edges;
    int64_t m_columns;
    size_t m_params;
    int64_t m_width;
    double m_perMs;
    double* m_min;
    double* m_max;
};

class MonthEnvelope : public NodeWalk<MonthEnvelope> {
public:
    static constexpr bool kDecodedSuffices = true;
    MonthEnvelope(const MonthSnapshot& s, int periodMs, const std::vector<RangeParam>& params,
                  const std::vector<int>& which, EnvelopeSink& sink, CheckedNodes* checked = nullptr)
        : NodeWalk(s, params, which, checked), m_period(periodMs), m_sink(sink) {}

    void Records(int64_t a, int64_t b) {
        if (m_which.empty()) return;
        for (int64_t k = a; k < b; ++k) {
            const uint8_t* rec = m_s.month->Record(k);
            if (!rec) continue;
            const int64_t column = m_sink.Column(m_s.monthStart + k * m_period);
            for (int p : m_which) {
                double v;
                if (Param(p).source.Read(rec, v)) m_sink.Put(static_cast<size_t>(p), column, v, v);
            }
        }
    }

    // A node is no longer than a column: most of it lies in the column of
    // its first slot.
    void UseNode(const uint8_t* node, int64_t s, DecodedNode decoded) {
        // Nodes come in time order: the column is looked for from the last one.
        const int64_t start = m_s.monthStart + s * m_period;
        const int64_t column = start >= m_sink.Edge(m_column) ? m_sink.ColumnFrom(m_column, start) : m_sink.Column(start);
        m_column = column;
        const int64_t next = m_sink.Edge(column + 1);  // where the next column begins
        if (decoded) {
            // The slots before `nextSlot` lie in the node's column, those
            // before `afterSlot` in it or the next one (where a node that is
            // shorter than a column ends): chosen without branches, as a
            // node crosses an edge as often as not. Worked out once a column.
            if (column != m_slotsColumn) {
                const auto slotOf = [&](int64_t t) { return (t - m_s.monthStart + m_period - 1) / m_period; };
                m_slotsColumn = column;
                m_nextSlot = slotOf(next);
                m_afterSlot = slotOf(m_sink.Edge(column + 2));
            }
            m_decoded.push_back(
                DecodedUse{decoded, column, std::min(column + 1, m_sink.Columns() - 1), m_nextSlot, m_afterSlot});
            return;
        }
        for (int p : m_which) {
            const uint8_t* entry = node + kNodeHeaderSize + kEntrySize * Param(p).summaryIndex;
            uint32_t count, minSlot, maxSlot;
            std::memcpy(&count, entry + 32, 4);
            if (count == 0) continue;
            double lo, hi;
            std::memcpy(&lo, entry, 8);
            std::memcpy(&hi, entry + 8, 8);
            std::memcpy(&minSlot, entry + 24, 4);
            std::memcpy(&maxSlot, entry + 28, 4);
            const int64_t minAt = m_s.monthStart + static_cast<int64_t>(minSlot) * m_period;
            const int64_t maxAt = m_s.monthStart + static_cast<int64_t>(maxSlot) * m_period;
            m_sink.Put(static_cast<size_t>(p), minAt < next ? column : m_sink.Column(minAt), lo, lo);
            m_sink.Put(static_cast<size_t>(p), maxAt < next ? column : m_sink.Column(maxAt), hi, hi);
        }
    }

    // The decoded nodes used, one parameter at a time: its extremes are
    // read in a row and its columns stay in the nearest cache.
    void PutDecoded() {
        for (int p : m_which) {
            const int e = Param(p).summaryIndex;
            const size_t param = static_cast<size_t>(p);
            double* const minRow = m_sink.MinRow(param);
            double* const maxRow = m_sink.MaxRow(param);
            for (const DecodedUse& d : m_decoded) {
                const NodeExtremes& x = d.node[e];
                const double lo = x.lo, hi = x.hi;
                if (lo > hi) continue;
                const int64_t loSlot = x.loSlot, hiSlot = x.hiSlot;
                if (loSlot >= d.afterSlot || hiSlot >= d.afterSlot) {
                    const int64_t minAt = m_s.monthStart + loSlot * m_period;
                    const int64_t maxAt = m_s.monthStart + hiSlot * m_period;
                    m_sink.Put(param, m_sink.ColumnFrom(d.column, minAt), lo, lo);
                    m_sink.Put(param, m_sink.ColumnFrom(d.column, maxAt), hi, hi);
                    continue;
                }
                const size_t cl = static_cast<size_t>(loSlot < d.nextSlot ? d.column : d.following);
                const size_t ch = static_cast<size_t>(hiSlot < d.nextSlot ? d.column : d.following);
                minRow[cl] = std::min(minRow[cl], lo);
                maxRow[cl] = std::max(maxRow[cl], lo);
                minRow[ch] = std::min(minRow[ch], hi);
                maxRow[ch] = std::max(maxRow[ch], hi);
            }
        }
        m_decoded.clear();
    }

private:
    // A node read from its decoded extremes: its column, the next one, and
    // the first slots of the column after each.
    struct DecodedUse {
        DecodedNode node;
        int64_t column, following, nextSlot, afterSlot;
    };

    int m_period;
    EnvelopeSink& m_sink;
    int64_t m_column = 0;  // of the last node used
    int64_t m_slotsColumn = -1, m_nextSlot = 0, m_afterSlot = 0;
    std::vector<DecodedUse> m_decoded;
};

} // namespace

void Envelope(Database& db, const std::vector<int64_t>& edges, const std::vector<RangeParam>& params, double* minimum,
              double* maximum) {
    if (edges.size() < 2 || params.empty()) return;
    EnvelopeSink sink(edges, params.size(), minimum, maximum);
    const int period = db.Config().periodMs;
    const int64_t from = edges.front(), to = edges.back();
    if (to <= from) return;
    const int64_t columnSlots = (to - from) / (static_cast<int64_t>(edges.size()) - 1) / period;
    std::vector<int> summarised, others;
    for (size_t p = 0; p < params.size(); ++p) {
        if (!params[p].known) continue;
        (params[p].summaryIndex >= 0 && columnSlots >= kBucketSlots ? summarised : others).push_back(static_cast<int>(p));
    }
    // Once with the nodes checked before; should a writer change written
    // nodes meanwhile, again from the start checking every node.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) sink.Reset();
        bool changed = false;
        for (int m = MonthIndexOf(from); m <= MonthIndexOf(to - 1); ++m) {
            MonthSnapshot s;
            int64_t k0, k1, a, b;
            if (!MonthShare(db, m, from, to, s, k0, k1, a, b)) continue;
            if (s.summary && !summarised.empty()) {
                // The largest nodes no longer than a column.
                int level = 1;
                while (level < s.shape.levels && SummaryFormat::Slots(level + 1) <= columnSlots) ++level;
                const CheckedUse use(s, period);
                MonthEnvelope walk(s, period, params, summarised, sink, attempt == 0 ? use.Set() : nullptr);
                WalkLevel(s, walk, level, a, b);
                walk.PutDecoded();
                changed = changed || use.Changed();
                MonthEnvelope(s, period, params, others, sink).Records(a, b);
            } else {
                std::vector<int> all = summarised;
                all.insert(all.end(), others.begin(), others.end());
                MonthEnvelope(s, period, params, all, sink).Records(a, b);
            }
        }
        if (!changed) break;
    }
}

} // namespace dvrdb
