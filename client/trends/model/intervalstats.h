// The statistics of a selected interval, without a window: for every
// parameter of a band, the exact minimum and maximum with the instants of
// their first occurrence, the mean, the valid samples and the share of the
// interval without data, from the archive's range read (its cost does not
// grow with the interval); the texts of the statistics window and the
// tab-separated text it copies to the clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/instant.h"
#include "data/session.h"
#include "trends/model/bandmodel.h"

struct StatsRow {
    int entry = 0;          // of the band's entries
    std::string parameter;  // "N%d: %s" with the parameter's Name
    std::string units;
    bool known = false;     // the database answered for the parameter
    DbRangeStats stats{};
    // The instants of the minimum and the maximum (valid samples only),
    // and their epoch ms, which tell the passes of a repeated hour apart.
    Instant minimumAt, maximumAt;
    int64_t minimumEpochMs = 0, maximumEpochMs = 0;
    // The cells, in the order of StatsHeader; values in the parameter's
    // Accuracy format, instants as "dd.mm.yyyy  hh:mm:ss.mmm", empty where
    // the interval holds no valid sample, "n/d" everywhere when unknown.
    std::vector<std::string> cells;
};

// The statistics window's columns; the two instants are the cells a click
// centres the trend on.
const std::vector<std::string>& StatsHeader();
enum StatsColumn {
    kStatsParameter, kStatsUnits, kStatsMinimum, kStatsMinimumTime, kStatsMaximum, kStatsMaximumTime,
    kStatsMean, kStatsValid, kStatsNoData, kStatsColumns
};

struct IntervalStats {
    Instant from, to;  // [from, to)
    int64_t fromEpochMs = 0, toEpochMs = 0;
    std::vector<StatsRow> rows;
};

// Reads the statistics of the band's entries found in the catalogue over
// [from, to) of epoch ms (an interval that ends before it starts is
// empty), one range read per database; the instants in the session's
// clock. Epoch ms, so that an interval in or across the second pass of an
// hour the clock repeats is the one selected.
IntervalStats ReadIntervalStats(const DataSession& session, const BandModel& band, int64_t fromEpochMs,
                                int64_t toEpochMs);
// The same over instants in the session's clock (a repeated hour's first pass).
IntervalStats ReadIntervalStats(const DataSession& session, const BandModel& band, const Instant& from,
                                const Instant& to);

// The cells of a row from its statistics (ReadIntervalStats fills them).
std::vector<std::string> StatsCells(const StatsRow& row, const ParamRecord* record);
// The share of the periods without a valid sample: "%.1f%%", "<0.1%" for a
// share above 0 that would print as 0.0 and ">99.9%" likewise at the top,
// so that "0.0%" and "100.0%" mean none and all; empty without periods.
std::string NoDataText(int64_t missing, int64_t periods);
// The window's title line: "From %s to %s" with both instants.
std::string StatsIntervalText(const IntervalStats& stats);
// What "Copy" puts on the clipboard: the interval line, the header and
// one line per row, cells separated by tabs, lines ended by "\n".
std::string StatsClipboardText(const IntervalStats& stats);
