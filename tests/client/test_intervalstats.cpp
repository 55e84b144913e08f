// The statistics of a selected interval against a brute-force oracle: a
// small station recorded with known values (a one-sample spike, a gap, an
// integer and a bit parameter), read over random intervals of every length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "station_fixture.h"
#include "tempdir.h"
#include "trends/model/intervalstats.h"
#include "video/model/picturestrip.h"

namespace {

// The recording period in milliseconds. It gives one record per second, and AtRecord and Scan both
// step by it.
constexpr int kPeriod = 1000;
constexpr int kRecords = 4 * 3600;  // four hours of one-second records
// The spike is one TP101 sample. Records from kGapFrom up to but not including kGapTo are never
// written, which makes a gap of 300 periods.
constexpr int kSpike = 5003, kGapFrom = 7000, kGapTo = 7300;
const uint16_t kDay = DayNumber(5, 3, 2024);
// Record 0 falls at 08:00:00.000 of kDay, so the four hours of records end at 12:00 on the same
// day.
constexpr int32_t kStart = 8 * 3600 * 1000;

// The instant of record k, computed as a millisecond offset from record 0. For example, k = 3
// gives 08:00:03.
Instant AtRecord(int64_t k) { return FromMs(ToMs(Instant{kDay, kStart}) + k * kPeriod); }

struct Values {
    float tp;
    int lt;
    int upo;
};
// These values are deterministic, so the oracle can recompute them. TP stays from 20.0 to 70.0 in
// half steps, apart from the 399.5 spike, so the spike is the maximum of any interval that holds
// it. LT runs from -100 to 99. UPO switches between 0 and 1 every 50 records.
Values ValuesOf(int k) {
    Values v;
    v.tp = kSpike == k ? 399.5f : static_cast<float>(20 + (k * 37 % 101) * 0.5);
    v.lt = k * 13 % 200 - 100;
    v.upo = (k / 50) % 2;  // RUN117 is its bit 0
    return v;
}
bool Recorded(int k) { return k < kGapFrom || k >= kGapTo; }

// The station, recorded once for all the tests.
const std::string& StationRoot() {
    // The directory is allocated once and never deleted, so it outlives every test in the run.
    static testsupport::TempDir* dir = new testsupport::TempDir;
    // As a function-local static, this lambda records the station only on the first call.
    static const std::string root = [] {
        const std::string r = dir->path();
        testsupport::SmallStation st(r, 1, kPeriod);
        for (int k = 0; k < kRecords; ++k) {
            if (!Recorded(k)) continue;
            const Values v = ValuesOf(k);
            // Gap records are skipped, so the database has no rows there rather than rows without
            // values.
            st.Record(1, AtRecord(k), {{"TP101", v.tp}, {"LT104", v.lt}, {"ConfigUPO", v.upo}});
        }
        st.Close();
        return r;
    }();
    return root;
}

class IntervalStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string cam = StationRoot() + "/cam1";
        // Only the first of the four database slots is given a path.
        const char* paths[4] = {cam.c_str(), "", "", ""};
        session.Reconnect(paths);
        ASSERT_NE(session.Handle(0), DB_INVALID_HANDLE);
        // The fourth entry names N2, and no database is connected for it. It is expected to come
        // back as row 3 with no values.
        band = BuildBandModel(session.Catalogue(), {"N1: TP101", "N1: LT104", "N1: RUN117", "N2: TP101"}, 0, 400,
                              200);
    }
    void TearDown() override { session.CloseAllDatabases(); }

    DataSession session;
    BandModel band;
};

// What a scan of every record says about [from, to).
struct Oracle {
    // periods counts every record slot in the interval, whether recorded or not. valid counts only
    // the records actually written.
    int64_t periods = 0, valid = 0;
    // The infinite starting values mean the first sample in the interval replaces both the minimum
    // and the maximum.
    double minimum = std::numeric_limits<double>::infinity(), maximum = -minimum, sum = 0;
    Instant minimumAt, maximumAt;
};
Oracle Scan(const Instant& from, const Instant& to, double (*value)(int)) {
    Oracle o;
    // Every period of the interval counts, recorded or not.
    const int64_t base = ToMs(AtRecord(0));
    // This rounds up to the next slot index for both signs of d. For example, d = 1500 gives 2,
    // and d = -1500 gives -1, the slot at -1000.
    auto firstSlotAtOrAfter = [base](int64_t t) {
        const int64_t d = t - base;
        return d >= 0 ? (d + kPeriod - 1) / kPeriod : -((-d) / kPeriod);
    };
    // This counts the slots in [from, to) and clamps to zero for a reversed interval. For example,
    // from = base+1500 and to = base+4000 give 4 - 2 = 2 slots, at 2000 and 3000.
    o.periods = std::max<int64_t>(0, firstSlotAtOrAfter(ToMs(to)) - firstSlotAtOrAfter(ToMs(from)));
    for (int64_t k = 0; k < kRecords; ++k) {
        const int64_t t = ToMs(AtRecord(k));
        // The interval is half-open, so a record exactly at `to` is left out.
        if (t < ToMs(from) || t >= ToMs(to) || !Recorded(static_cast<int>(k))) continue;
        const double v = value(static_cast<int>(k));
        ++o.valid;
        o.sum += v;
        // The strict comparisons keep the earliest instant when values tie.
        if (v < o.minimum) o.minimum = v, o.minimumAt = AtRecord(k);
        if (v > o.maximum) o.maximum = v, o.maximumAt = AtRecord(k);
    }
    return o;
}
double Tp(int k) { return ValuesOf(k).tp; }
double Lt(int k) { return ValuesOf(k).lt; }
double RunBit(int k) { return ValuesOf(k).upo & 1; }

} // namespace

TEST_F(IntervalStatsTest, EqualsTheScanOfTheRecordsOverRandomIntervals) {
    // The fixed seed makes every run try the same intervals.
    std::mt19937 random(23);
    const int64_t first = ToMs(AtRecord(0));
    // Lengths from a few periods to the whole recording, starting anywhere
    // (also before the first record), at any millisecond.
    for (int i = 0; i < 60; ++i) {
        // The factor runs up to 2 << 13 = 16384. Times 997 ms, that exceeds the 14.4 million ms of
        // the recording. Because 997 is not a multiple of the period, the ends land off the record
        // instants.
        const int64_t length = std::uniform_int_distribution<int64_t>(1, 2 << (i % 14))(random) * 997;
        // A start may lie up to 20 s before record 0, where the slots count as missing.
        const int64_t from = first + std::uniform_int_distribution<int64_t>(-20000, int64_t(kRecords) * kPeriod)(random);
        const Instant a = FromMs(from), b = FromMs(from + length);
        const IntervalStats st = ReadIntervalStats(session, band, a, b);
        // The unknown database's entry is kept as a row without values.
        ASSERT_EQ(st.rows.size(), 4u);
        // The row indices follow the band's entries. RUN117 is checked against bit 0 of ConfigUPO.
        const std::pair<int, double (*)(int)> cases[] = {{0, Tp}, {1, Lt}, {2, RunBit}};
        for (const auto& [row, value] : cases) {
            const StatsRow& r = st.rows[static_cast<size_t>(row)];
            const Oracle o = Scan(a, b, value);
            SCOPED_TRACE(r.parameter + " over " + StatsIntervalText(st));
            ASSERT_TRUE(r.known);
            EXPECT_EQ(r.stats.periods, o.periods);
            EXPECT_EQ(r.stats.valid, o.valid);
            EXPECT_EQ(r.stats.missing, o.periods - o.valid);
            EXPECT_EQ(r.cells[kStatsValid], std::to_string(o.valid));
            // When an interval has no valid samples, the minimum and its time are left as empty
            // cells.
            if (o.valid == 0) {
                EXPECT_TRUE(r.cells[kStatsMinimum].empty());
                EXPECT_TRUE(r.cells[kStatsMinimumTime].empty());
                continue;
            }
            // Exact equality holds because every value is an integer or a half, which float and
            // double represent exactly.
            EXPECT_EQ(r.stats.minimum, o.minimum);
            EXPECT_EQ(r.stats.maximum, o.maximum);
            EXPECT_EQ(ToMs(r.minimumAt), ToMs(o.minimumAt));
            EXPECT_EQ(ToMs(r.maximumAt), ToMs(o.maximumAt));
            // The relative tolerance has an absolute floor because the mean of LT can be close to
            // zero.
            EXPECT_NEAR(r.stats.mean, o.sum / o.valid, 1e-9 * std::fabs(o.sum / o.valid) + 1e-12);
            EXPECT_EQ(r.cells[kStatsMinimumTime], TimeStampText(o.minimumAt));
            EXPECT_EQ(r.cells[kStatsMaximumTime], TimeStampText(o.maximumAt));
        }
        EXPECT_FALSE(st.rows[3].known);
        EXPECT_EQ(st.rows[3].cells[kStatsMinimum], "n/d");
    }
}

TEST_F(IntervalStatsTest, CellsOfTheSpikeAndTheGap) {
    // An hour around the spike and the gap.
    const Instant a = AtRecord(kSpike - 1000), b = AtRecord(kSpike + 2600);
    // The interval runs from record 4003 to record 7603, so it covers 3600 periods. 300 of them
    // fall in the gap, which leaves 3300 valid records and gives 300/3600 = 8.3%.
    const IntervalStats st = ReadIntervalStats(session, band, a, b);
    ASSERT_EQ(st.rows.size(), 4u);
    const std::vector<std::string>& tp = st.rows[0].cells;
    EXPECT_EQ(tp[kStatsParameter], "N1: Boiler temperature");
    EXPECT_EQ(tp[kStatsUnits], "\xC2\xB0" "C");
    EXPECT_EQ(tp[kStatsMaximum], "399.5");  // the one-sample spike, in the "%.1f" of the parameter
    EXPECT_EQ(tp[kStatsMaximumTime], TimeStampText(AtRecord(kSpike)));
    // TP is 20.0 wherever k is a multiple of 101. For example, k = 4040 lies in the interval.
    EXPECT_EQ(tp[kStatsMinimum], "20.0");
    EXPECT_EQ(tp[kStatsValid], "3300");
    EXPECT_EQ(tp[kStatsNoData], "8.3%");  // 300 of 3600 periods
    const std::vector<std::string>& lt = st.rows[1].cells;
    // LT is -100 at multiples of 200, such as k = 4200. Any 200 consecutive records also reach 99.
    EXPECT_EQ(lt[kStatsMinimum], "-100");  // "%d"
    EXPECT_EQ(lt[kStatsMaximum], "99");
    const std::vector<std::string>& run = st.rows[2].cells;
    EXPECT_EQ(run[kStatsMinimum], "0");
    EXPECT_EQ(run[kStatsMaximum], "1");
    EXPECT_EQ(run[kStatsNoData], "8.3%");
    // A whole day: the share without data is most of it.
    const IntervalStats day = ReadIntervalStats(session, band, Instant{kDay, 0}, Instant{static_cast<uint16_t>(kDay + 1), 0});
    // Over the whole day, 14400 records minus the 300 in the gap leaves 14100 valid samples.
    EXPECT_EQ(day.rows[0].cells[kStatsValid], std::to_string(kRecords - (kGapTo - kGapFrom)));
    EXPECT_EQ(day.rows[0].cells[kStatsMaximum], "399.5");
    // An interval that ends before it starts is empty.
    const IntervalStats none = ReadIntervalStats(session, band, b, a);
    EXPECT_EQ(none.rows[0].stats.periods, 0);
    // With zero periods, the no-data cell is empty rather than a percentage.
    EXPECT_EQ(none.rows[0].cells[kStatsNoData], "");
}

TEST_F(IntervalStatsTest, ClipboardTextIsTabSeparated) {
    // This covers records 100 to 159, all recorded, so there are 60 valid samples and none
    // missing.
    const Instant a = AtRecord(100), b = AtRecord(160);
    const IntervalStats st = ReadIntervalStats(session, band, a, b);
    const std::string text = StatsClipboardText(st);
    std::vector<std::string> lines;
    // The text is split on '\n', and anything after the last newline is dropped, so every line,
    // including the last row, must end with one.
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    // The expected line count is the interval line, the column headings, and one line per row.
    ASSERT_EQ(lines.size(), 2u + st.rows.size());
    EXPECT_EQ(lines[0], "From " + TimeStampText(a) + " to " + TimeStampText(b));
    EXPECT_EQ(lines[1], "Parameter\tUnits\tMinimum\tTime of minimum\tMaximum\tTime of maximum\tMean\tValid samples\tNo data");
    std::string row = st.rows[0].cells[0];
    for (size_t c = 1; c < st.rows[0].cells.size(); ++c) row += "\t" + st.rows[0].cells[c];
    EXPECT_EQ(lines[2], row);
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), '\t'), kStatsColumns - 1);
    EXPECT_EQ(st.rows[0].cells[kStatsValid], "60");
    EXPECT_EQ(st.rows[0].cells[kStatsNoData], "0.0%");
}

TEST(IntervalStatsText, ShareWithoutData) {
    const struct {
        int64_t missing, periods;
        const char* text;
    } cases[] = {
        {0, 100, "0.0%"}, {1, 100, "1.0%"}, {1, 100000, "<0.1%"}, {99999, 100000, ">99.9%"},
        {100, 100, "100.0%"}, {5, 0, ""}, {-3, 10, "0.0%"}, {12, 10, "100.0%"},
    };
    // A small but nonzero share shows "<0.1%" rather than rounding to 0.0%, and a near-complete
    // share shows ">99.9%". Out-of-range counts are clamped, and zero periods give an empty
    // string.
    for (const auto& c : cases) EXPECT_EQ(NoDataText(c.missing, c.periods), c.text) << c.missing << "/" << c.periods;
}
