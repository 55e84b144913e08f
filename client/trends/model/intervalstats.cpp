/*
 * Builds the statistics table of a band over a time interval. ReadIntervalStats makes one row for
 * each band entry that has a record, in the band's order. It groups the entries' parameter ids by
 * database and makes one dbGetRangeStats call per database with UTC instants. It then moves the
 * times of each minimum and maximum into the session's clock, and StatsCells formats every row's
 * cells. StatsIntervalText and StatsClipboardText turn the result into a caption and tab-separated
 * lines headed by StatsHeader.
 */
#include "trends/model/intervalstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "video/model/picturestrip.h"

namespace {

std::string Printed(const char* format, double v) {
    char text[64];
    // Output longer than 63 characters is cut off by snprintf.
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A value in the parameter's Accuracy format, as the readout prints it.
std::string ValueText(double v, const char* accuracy) {
    DecodedValue d;
    d.type = DB_TYPE_DOUBLE;
    std::memcpy(d.bytes, &v, sizeof v);
    const std::string text = FormatValue(d, accuracy);
    // Falls back to "%g" when the Accuracy format yields nothing.
    return text.empty() ? Printed("%g", v) : text;
}

// Whether the format's conversion is a floating one (a mean keeps its
// fraction then; an integer format would cut it off).
bool FloatFormat(const char* format) {
    // Skips "%%" escapes, then the flags, width, precision and length characters, and tests the
    // conversion letter. "%.2f" gives true, "%d" gives false, "100%% %5.1lf" gives true, and a
    // null format or one with no conversion gives false.
    const char* p = format ? std::strchr(format, '%') : nullptr;
    while (p && p[1] == '%') p = std::strchr(p + 2, '%');
    if (!p) return false;
    ++p;
    while (*p && std::strchr("-+ #0123456789.lLh", *p)) ++p;
    return *p && std::strchr("fFeEgG", *p);
}

} // namespace

const std::vector<std::string>& StatsHeader() {
    static const std::vector<std::string> header = {"Parameter",       "Units", "Minimum",       "Time of minimum",
                                                    "Maximum",         "Time of maximum", "Mean",
                                                    "Valid samples", "No data"};
    return header;
}

std::string NoDataText(int64_t missing, int64_t periods) {
    // Without periods the cell stays empty. The missing count is clamped to 0..periods before the
    // share is taken.
    if (periods <= 0) return std::string();
    missing = std::clamp<int64_t>(missing, 0, periods);
    const double share = 100.0 * static_cast<double>(missing) / static_cast<double>(periods);
    // These two cases keep a small nonzero share from printing as "0.0%" and a share just short of
    // full from printing as "100.0%". For example, 1 of 5000 gives "<0.1%", 4999 of 5000 gives
    // ">99.9%" and 1 of 8 gives "12.5%".
    if (missing > 0 && share < 0.05) return "<0.1%";
    if (missing < periods && share >= 99.95) return ">99.9%";
    return Printed("%.1f%%", share);
}

std::vector<std::string> StatsCells(const StatsRow& row, const ParamRecord* record) {
    std::vector<std::string> cells(kStatsColumns);
    cells[kStatsParameter] = row.parameter;
    cells[kStatsUnits] = row.units;
    // Every cell after Units reads "n/d" for a parameter the database call did not report as
    // known.
    if (!row.known) {
        for (int c = kStatsMinimum; c < kStatsColumns; ++c) cells[static_cast<size_t>(c)] = "n/d";
        return cells;
    }
    const DbRangeStats& s = row.stats;
    cells[kStatsValid] = std::to_string(s.valid);
    cells[kStatsNoData] = NoDataText(s.missing, s.periods);
    // Without valid samples the value and time cells stay empty, but the counts are still shown.
    if (s.valid <= 0) return cells;
    const bool bit = record && record->type == DB_TYPE_BIT;
    // With no record the values print with "%g".
    const char* accuracy = record ? record->accuracy : "%g";
    auto value = [&](double v) { return bit ? Printed("%.0f", v) : ValueText(v, accuracy); };
    cells[kStatsMinimum] = value(s.minimum);
    cells[kStatsMinimumTime] = TimeStampText(row.minimumAt);
    cells[kStatsMaximum] = value(s.maximum);
    cells[kStatsMaximumTime] = TimeStampText(row.maximumAt);
    // The mean of a bit is the share of its ones.
    cells[kStatsMean] = bit ? Printed("%.3f", s.mean)
                            : FloatFormat(accuracy) ? ValueText(s.mean, accuracy) : Printed("%.2f", s.mean);
    return cells;
}

IntervalStats ReadIntervalStats(const DataSession& session, const BandModel& band, const Instant& from,
                                const Instant& to) {
    // The instants are read in the session's clock, GMT or local, as set by session.Gmt().
    return ReadIntervalStats(session, band, EpochMsOf(from, session.Gmt()), EpochMsOf(to, session.Gmt()));
}

IntervalStats ReadIntervalStats(const DataSession& session, const BandModel& band, int64_t fromEpochMs,
                                int64_t toEpochMs) {
    const bool gmt = session.Gmt();
    IntervalStats out;
    out.fromEpochMs = fromEpochMs;
    // A reversed interval collapses to an empty one at its start.
    out.toEpochMs = std::max(fromEpochMs, toEpochMs);
    out.from = InstantOfEpochMs(out.fromEpochMs, gmt);
    out.to = InstantOfEpochMs(out.toEpochMs, gmt);
    // The rows in the band's order; the parameters of each database read
    // together.
    std::vector<const char*> ids[kDatabases];
    std::vector<size_t> rowsOf[kDatabases];
    for (size_t i = 0; i < band.entries.size(); ++i) {
        const BandEntry& e = band.entries[i];
        // Entries without a record get no row, and row.entry keeps the link back to the entry.
        if (!e.record) continue;
        StatsRow row;
        row.entry = static_cast<int>(i);
        row.parameter = "N" + std::to_string(e.number) + ": " + e.record->name;
        row.units = e.record->units;
        // An entry outside the databases still gets a row, but it is never read and stays unknown,
        // so it shows "n/d".
        if (IsDatabase(e.database)) {
            ids[e.database].push_back(e.record->progId);
            rowsOf[e.database].push_back(out.rows.size());
        }
        out.rows.push_back(std::move(row));
    }
    // Read in UTC, which names every instant once.
    const Instant from = InstantOfEpochMs(out.fromEpochMs, true), to = InstantOfEpochMs(out.toEpochMs, true);
    for (int d = 0; d < kDatabases; ++d) {
        if (ids[d].empty()) continue;
        std::vector<DbRangeStats> stats(ids[d].size());
        // If the call fails, the rows of that database keep their default, unknown state.
        if (!dbGetRangeStats(session.Handle(d), from.day, from.time, to.day, to.time, 1, ids[d].data(),
                             static_cast<int32_t>(ids[d].size()), stats.data()))
            continue;
        for (size_t k = 0; k < stats.size(); ++k) {
            StatsRow& row = out.rows[rowsOf[d][k]];
            row.stats = stats[k];
            row.known = stats[k].known != 0;
            if (stats[k].valid <= 0) continue;
            // The database reports the extremes in UTC. They pass through epoch milliseconds to
            // reach the session's clock.
            row.minimumEpochMs = EpochMsOf(Instant{stats[k].minimumDay, stats[k].minimumTime}, true);
            row.maximumEpochMs = EpochMsOf(Instant{stats[k].maximumDay, stats[k].maximumTime}, true);
            row.minimumAt = InstantOfEpochMs(row.minimumEpochMs, gmt);
            row.maximumAt = InstantOfEpochMs(row.maximumEpochMs, gmt);
            // The row's statistics name them in the session's clock too.
            row.stats.minimumDay = row.minimumAt.day;
            row.stats.minimumTime = row.minimumAt.time;
            row.stats.maximumDay = row.maximumAt.day;
            row.stats.maximumTime = row.maximumAt.time;
        }
    }
    // Cells are built only after every database has been read, so rows that were never filled also
    // get their "n/d" cells.
    for (StatsRow& row : out.rows)
        row.cells = StatsCells(row, band.entries[static_cast<size_t>(row.entry)].record);
    return out;
}

std::string StatsIntervalText(const IntervalStats& stats) {
    return "From " + TimeStampText(stats.from) + " to " + TimeStampText(stats.to);
}

std::string StatsClipboardText(const IntervalStats& stats) {
    std::string text = StatsIntervalText(stats) + "\n";
    auto line = [&text](const std::vector<std::string>& cells) {
        for (size_t c = 0; c < cells.size(); ++c) {
            if (c) text += '\t';
            // A tab or a line break inside a name would break the columns.
            for (char ch : cells[c]) text += ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch;
        }
        text += '\n';
    };
    line(StatsHeader());
    for (const StatsRow& row : stats.rows) line(row.cells);
    return text;
}
