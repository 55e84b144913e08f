// Reads over a whole interval: the statistics of parameters over
// [from, to) and the min/max envelope of a screen's columns. Both take whole
// summary nodes where they fit and the records where they do not (at the
// edges, where a summary is missing, damaged or behind the records, and for
// parameters the summaries do not keep).
#pragma once

#include <cstdint>
#include <vector>

#include "database.h"
#include "summary.h"

namespace dvrdb {

// A parameter asked for by name.
struct RangeParam {
    bool known = false;     // it has a numeric reading
    ValueSource source;
    int summaryIndex = -1;  // among the summarised values, or -1
};
RangeParam FindRangeParam(const Database& db, const char* name);

// Statistics of each parameter over the epoch interval [from, to); the
// slots of the extremes come back as epoch ms. periods: the recording
// periods of the interval.
void RangeStats(Database& db, int64_t from, int64_t to, const std::vector<RangeParam>& params, std::vector<Stats>& out,
                int64_t& periods);

// The envelope of columns c = 0 .. edges.size() - 2, each [edges[c],
// edges[c + 1]) in epoch ms (rising): minimum[p * columns + c] and maximum
// alike, NaN where the column holds no value. A column narrower than a
// first-level node is made of its records; a wider one of the largest nodes
// no longer than a column, each node's extremes going to the columns of
// their instants: every extreme lies in its own column, and a column's
// range is never wider than what it holds.
void Envelope(Database& db, const std::vector<int64_t>& edges, const std::vector<RangeParam>& params, double* minimum,
              double* maximum);

} // namespace dvrdb
