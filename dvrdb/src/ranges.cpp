#include "ranges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calendar.h"

namespace dvrdb {
namespace {

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// The slots of the month that lie in [from, to).
void SlotRange(const MonthSnapshot& s, int64_t from, int64_t to, int periodMs, int64_t& k0, int64_t& k1) {
    const int64_t lo = std::max(from, s.monthStart), hi = std::min(to, s.monthEnd);
    k0 = CeilDiv(lo - s.monthStart, periodMs);
    k1 = std::max(k0, CeilDiv(hi - s.monthStart, periodMs));
}

// Statistics over the nodes and records of one month, slots as month slots.
class MonthStats {
public:
    MonthStats(const MonthSnapshot& s, const SummaryFormat& format, const std::vector<RangeParam>& params,
               const std::vector<int>& which, std::vector<Stats>& out)
        : m_s(s), m_format(format), m_params(params), m_which(which), m_out(out) {}

    void Records(int64_t a, int64_t b) {
        for (int64_t k = a; k < b; ++k) {
            const uint8_t* rec = m_s.month->Record(k);
            if (!rec) continue;
            for (int p : m_which) {
                const ValueSource& src = m_params[static_cast<size_t>(p)].source;
                double v;
                if (src.Read(rec, v)) m_out[static_cast<size_t>(p)].Add(v, k, src.ExactSum());
            }
        }
    }

    // Node (level, index) where it meets [a, b): whole nodes from the
    // summary, the rest from smaller nodes and the records.
    void Walk(int level, int64_t index, int64_t a, int64_t b) {
        const int64_t slots = SummaryFormat::Slots(level);
        const int64_t s = index * slots, e = s + slots;
        if (m_s.shape.BeforeFirst(level, index) || s >= m_s.month->EndSlot()) return;
        const uint8_t* node = m_s.summary->NodeBytes(m_s.shape, level, index);
        const bool valid = node && NodeValid(node, m_format, m_s.month->Header(), level, index);
        if (valid && NodeRecords(node) == 0) return;
        if (valid && a <= s && e <= b) {
            Stats st;
            for (int p : m_which) {
                DecodeEntry(node, m_params[static_cast<size_t>(p)].summaryIndex, m_params[static_cast<size_t>(p)].source, st);
                m_out[static_cast<size_t>(p)].Merge(st);
            }
            return;
        }
        if (level == 1) {
            Records(std::max(s, a), std::min(e, b));
            return;
        }
        const int64_t child = slots / 4;
        for (int64_t c = std::max(index * 4, a / child); c < index * 4 + 4 && c * child < b; ++c) Walk(level - 1, c, a, b);
    }

private:
    const MonthSnapshot& m_s;
    const SummaryFormat& m_format;
    const std::vector<RangeParam>& m_params;
    const std::vector<int>& m_which;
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
        const MonthSnapshot s = db.Snapshot(m);
        int64_t k0, k1;
        SlotRange(s, from, to, period, k0, k1);
        periods += k1 - k0;
        if (!s.month) continue;
        const int64_t a = std::max(k0, s.month->FirstSlot()), b = std::min(k1, s.month->EndSlot());
        if (a >= b) continue;
        month.assign(params.size(), Stats());
        if (s.summary) {
            MonthStats walk(s, db.Format(), params, summarised, month);
            const int top = s.shape.levels;
            const int64_t topSlots = SummaryFormat::Slots(top);
            for (int64_t t = a / topSlots; t * topSlots < b; ++t) walk.Walk(top, t, a, b);
            MonthStats(s, db.Format(), params, others, month).Records(a, b);
        } else {
            std::vector<int> all = summarised;
            all.insert(all.end(), others.begin(), others.end());
            MonthStats(s, db.Format(), params, all, month).Records(a, b);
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
        : m_edges(edges), m_columns(static_cast<int64_t>(edges.size()) - 1), m_min(minimum), m_max(maximum) {
        m_width = std::max<int64_t>(1, (edges.back() - edges.front()) / m_columns);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::fill(minimum, minimum + params * static_cast<size_t>(m_columns), nan);
        std::fill(maximum, maximum + params * static_cast<size_t>(m_columns), nan);
    }

    // The column holding the epoch instant t (within the edges).
    int64_t Column(int64_t t) {
        int64_t c = std::clamp<int64_t>((t - m_edges.front()) / m_width, 0, m_columns - 1);
        while (c > 0 && t < m_edges[static_cast<size_t>(c)]) --c;
        while (c < m_columns - 1 && t >= m_edges[static_cast<size_t>(c + 1)]) ++c;
        return c;
    }
    void Put(size_t param, int64_t column, double lo, double hi) {
        const size_t i = param * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
        if (!(m_min[i] <= lo)) m_min[i] = lo;
        if (!(m_max[i] >= hi)) m_max[i] = hi;
    }

private:
    const std::vector<int64_t>& m_edges;
    int64_t m_columns;
    int64_t m_width;
    double* m_min;
    double* m_max;
};

class MonthEnvelope {
public:
    MonthEnvelope(const MonthSnapshot& s, const SummaryFormat& format, int periodMs, const std::vector<RangeParam>& params,
                  const std::vector<int>& which, EnvelopeSink& sink)
        : m_s(s), m_format(format), m_period(periodMs), m_params(params), m_which(which), m_sink(sink) {}

    void Records(int64_t a, int64_t b) {
        for (int64_t k = a; k < b; ++k) {
            const uint8_t* rec = m_s.month->Record(k);
            if (!rec) continue;
            const int64_t column = m_sink.Column(m_s.monthStart + k * m_period);
            for (int p : m_which) {
                double v;
                if (m_params[static_cast<size_t>(p)].source.Read(rec, v)) m_sink.Put(static_cast<size_t>(p), column, v, v);
            }
        }
    }

    void Walk(int level, int64_t index, int64_t a, int64_t b) {
        const int64_t slots = SummaryFormat::Slots(level);
        const int64_t s = index * slots, e = s + slots;
        if (m_s.shape.BeforeFirst(level, index) || s >= m_s.month->EndSlot()) return;
        const uint8_t* node = m_s.summary->NodeBytes(m_s.shape, level, index);
        const bool valid = node && NodeValid(node, m_format, m_s.month->Header(), level, index);
        if (valid && NodeRecords(node) == 0) return;
        if (valid && a <= s && e <= b) {
            for (int p : m_which) {
                const RangeParam& rp = m_params[static_cast<size_t>(p)];
                DecodeEntry(node, rp.summaryIndex, rp.source, m_stats);
                if (m_stats.count == 0) continue;
                const int64_t cMin = m_sink.Column(m_s.monthStart + m_stats.minSlot * m_period);
                const int64_t cMax = m_sink.Column(m_s.monthStart + m_stats.maxSlot * m_period);
                m_sink.Put(static_cast<size_t>(p), cMin, m_stats.min, m_stats.min);
                m_sink.Put(static_cast<size_t>(p), cMax, m_stats.max, m_stats.max);
            }
            return;
        }
        if (level == 1) {
            Records(std::max(s, a), std::min(e, b));
            return;
        }
        const int64_t child = slots / 4;
        for (int64_t c = std::max(index * 4, a / child); c < index * 4 + 4 && c * child < b; ++c) Walk(level - 1, c, a, b);
    }

private:
    const MonthSnapshot& m_s;
    const SummaryFormat& m_format;
    int m_period;
    const std::vector<RangeParam>& m_params;
    const std::vector<int>& m_which;
    EnvelopeSink& m_sink;
    Stats m_stats;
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
    for (int m = MonthIndexOf(from); m <= MonthIndexOf(to - 1); ++m) {
        const MonthSnapshot s = db.Snapshot(m);
        if (!s.month) continue;
        int64_t k0, k1;
        SlotRange(s, from, to, period, k0, k1);
        const int64_t a = std::max(k0, s.month->FirstSlot()), b = std::min(k1, s.month->EndSlot());
        if (a >= b) continue;
        if (s.summary && !summarised.empty()) {
            // The largest nodes no longer than a column.
            int level = 1;
            while (level < s.shape.levels && SummaryFormat::Slots(level + 1) <= columnSlots) ++level;
            MonthEnvelope walk(s, db.Format(), period, params, summarised, sink);
            const int64_t slots = SummaryFormat::Slots(level);
            for (int64_t i = a / slots; i * slots < b; ++i) walk.Walk(level, i, a, b);
            MonthEnvelope(s, db.Format(), period, params, others, sink).Records(a, b);
        } else {
            std::vector<int> all = summarised;
            all.insert(all.end(), others.begin(), others.end());
            MonthEnvelope(s, db.Format(), period, params, all, sink).Records(a, b);
        }
    }
}

} // namespace dvrdb
