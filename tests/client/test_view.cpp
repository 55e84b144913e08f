// The view layer: time axis, value scales and layouts of the trend and
// table windows, checked by tables of cases.
#include <gtest/gtest.h>

#include <algorithm>

#include "tables/model/tablelayout.h"
#include "tables/model/tablemodel.h"
#include "guards.h"
#include "trend_fixture.h"
#include "trends/model/interaction.h"
#include "trends/model/timeaxis.h"
#include "trends/model/trendlayout.h"
#include "trends/model/trendmodel.h"
#include "trends/model/trendstate.h"
#include "trends/model/valuescale.h"

using trendtest::At;
using trendtest::H;

TEST(TimeAxis, ColumnsAndInstantsAcrossMidnight) {
    // 1900 columns of 1 s starting at 23:50 of day 100.
    const TimeAxis axis{At(100, H(23, 50)), 1000};
    struct Case { int column; uint16_t day; int32_t time; } cases[] = {
        {0, 100, H(23, 50)}, {599, 100, H(23, 59, 59)}, {600, 101, 0}, {1899, 101, H(0, 21, 39)},
    };
    for (const Case& c : cases) {
        const Instant at = axis.ColumnToTime(c.column);
        EXPECT_EQ(at.day, c.day) << c.column;
        EXPECT_EQ(at.time, c.time) << c.column;
        EXPECT_EQ(axis.TimeToColumn(at), c.column);
    }
    // A time of the next day is not mistaken for one before the start.
    EXPECT_EQ(axis.TimeToColumn(At(101, H(0, 0, 30, 999))), 630);
    EXPECT_EQ(axis.TimeToColumn(At(100, H(23, 0))), 0);  // before the start
    EXPECT_EQ(axis.TimeToColumn(At(99, H(23, 55))), 0);
}

TEST(TimeAxis, ElapsedTimeWhereTheClockChanges) {
    // Berlin: on 25 October 2026 03:00 CEST goes back to 02:00 CET, on 29
    // March 2026 02:00 CET forward to 03:00 CEST. Four hours of 1600
    // columns from 00:30 local: the labels step an hour of elapsed time.
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const int64_t period = 4 * 3600000LL / 1600;
    struct Case {
        Instant start;
        const char* labels[5];
    } cases[] = {
        {At(DayNumber(25, 10, 2026), H(0, 30)), {"00:30:00", "01:30:00", "02:30:00 +02", "02:30:00 +01", "03:30:00"}},
        {At(DayNumber(29, 3, 2026), H(0, 30)), {"00:30:00", "01:30:00", "03:30:00", "04:30:00", "05:30:00"}},
        {At(DayNumber(24, 10, 2026), H(0, 30)), {"00:30:00", "01:30:00", "02:30:00", "03:30:00", "04:30:00"}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k <= 4; ++k) EXPECT_EQ(QuarterTickAt(c.start, 1600, period, k).time, c.labels[k]) << k;
        const TimeAxis axis{c.start, period};
        // Columns outside a repeated hour name their instant and back.
        for (int column : {0, 399, 1599}) EXPECT_EQ(axis.TimeToColumn(axis.ColumnToTime(column)), column);
        // A marker's time carries the offset in the repeated hour only, and
        // "dT=" between two columns is their elapsed time: 3 h from 00:30
        // to the last 03:30 on the autumn day, 3 h to 04:30 in spring.
        EXPECT_EQ(IntervalText(1200, 0, period), "dT=03:00:00.000");
    }
    const TimeAxis autumn{At(DayNumber(25, 10, 2026), H(0, 30)), period};
    EXPECT_EQ(ColumnClockText(autumn, 800), "02:30:00.000 +02");
    EXPECT_EQ(ColumnClockText(autumn, 1200), "02:30:00.000 +01");
    EXPECT_EQ(ColumnClockText(autumn, 1600), "03:30:00.000");
    // In UTC nothing repeats.
    EXPECT_EQ(QuarterTickAt(At(DayNumber(25, 10, 2026), H(0, 30)), 1600, period, 3, true).time, "03:30:00");
    EXPECT_EQ(ZoneOffsetText(EpochMsOf(At(DayNumber(25, 10, 2026), H(5)), false), false), "+01:00");
}

TEST(TrendState, LiveScreenEndsAtNowAcrossAClockChange) {
    // Eight hours live at 05:00 CET on the autumn day: the screen's last
    // column is now (less the live delay) in elapsed time, its first
    // 22:00 CEST of the day before (the repeated hour lies between).
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    TrendState s;
    s.live = true;
    s.points = 1600;
    s.period = 8 * 3600000LL / 1600;
    const Instant now = At(DayNumber(25, 10, 2026), H(5));
    LiveTick(s, EpochMsOf(now, false), 0);
    const TimeAxis axis{s.begin, s.period};
    EXPECT_EQ(axis.ColumnEpochMs(s.points), EpochMsOf(now, false) - kLiveDelayMs);
    EXPECT_EQ(s.begin.day, DayNumber(24, 10, 2026));
    EXPECT_EQ(s.begin.time, H(22) - kLiveDelayMs);
}

// The live screen ends at the present in the session's clock: in GMT mode
// its instants are UTC, not the local time of day read as UTC (two hours
// ahead in a Berlin summer, where nothing is recorded yet), and in the
// second pass of a repeated hour they are that pass's.
TEST(TrendState, LiveScreenEndsAtThePresent) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const int64_t now = EpochMsOf(At(DayNumber(1, 7, 2026), H(12)), false);  // 10:00 UTC
    for (bool utc : {false, true}) {
        TrendState s;
        s.live = true;
        s.points = 900;
        s.period = 1000;
        LiveTick(s, now, 0, utc);
        const TimeAxis axis{s.begin, s.period, utc};
        EXPECT_EQ(axis.ColumnEpochMs(s.points), now - kLiveDelayMs) << utc;
        EXPECT_EQ(s.begin.day, DayNumber(1, 7, 2026));
        EXPECT_EQ(s.begin.time, (utc ? H(10) : H(12)) - kLiveDelayMs - 900000) << utc;
    }
    // At 02:30 CET, in the second pass of the autumn night's repeated hour:
    // the screen shows that pass, not the first an hour old.
    const int64_t secondPass = EpochMsOf(At(DayNumber(25, 10, 2026), H(2, 30)), false) + H(1);
    TrendState s;
    s.live = true;
    s.points = 900;
    s.period = 1000;
    LiveTick(s, secondPass, 0, false);
    const TimeAxis axis{s.begin, s.period, false, s.beginEpoch};
    EXPECT_EQ(axis.ColumnEpochMs(s.points), secondPass - kLiveDelayMs);
    EXPECT_EQ(RepeatedHourOffset(axis.ColumnEpochMs(0), false), "+01");
}

// Screens moved by 20 minutes through the autumn night from 01:50 CEST:
// every move is 20 minutes of elapsed time, through the second pass of
// 02:00-03:00 (the time scale's first label names each pass by its
// offset) and out of it; a shorter screen zoomed in on a column of the
// second pass stays in it. A begin set as a time of day names the first pass.
TEST(TrendState, ScreensMoveThroughTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    TrendState s;
    s.points = 120;
    s.period = 10000;  // 120 columns of 10 s: 20 minutes
    s.begin = At(DayNumber(25, 10, 2026), H(1, 50));
    const int64_t from = EpochMsOf(s.begin, false);
    const char* const labels[] = {"02:10:00 +02", "02:30:00 +02", "02:50:00 +02", "02:10:00 +01",
                                  "02:30:00 +01", "02:50:00 +01", "03:10:00"};
    for (int i = 0; i < 7; ++i) {
        MoveScreen(s, 120, false);
        const TimeAxis axis{s.begin, s.period, false, s.beginEpoch};
        EXPECT_EQ(axis.ColumnEpochMs(0), from + (i + 1) * H(0, 20)) << i;
        EXPECT_EQ(QuarterTickAt(s.begin, 120, s.period, 0, false, s.beginEpoch).time, labels[i]) << i;
    }
    // Back into the second pass, then a zoom at its column 60 to "Sample = 1 s".
    MoveScreen(s, -240, false);
    const int64_t moment = BeginEpochMs(s, false) + 60 * s.period;
    s.choice = 7;
    ZoomScreen(s, 9, 60, false);
    EXPECT_EQ(BeginEpochMs(s, false) + 60 * s.period, moment);
    EXPECT_EQ(RepeatedHourOffset(BeginEpochMs(s, false), false), "+01");
    // A screen chosen from the list, the cursor at column 60: centred on
    // the cursor's moment in that pass too.
    const int64_t cursor = BeginEpochMs(s, false) + 60 * s.period;
    ChooseScreen(s, 8, 60, false, false, false);  // "Sample = 5 s"
    EXPECT_EQ(BeginEpochMs(s, false) + s.points / 2 * s.period, cursor);
    EXPECT_EQ(RepeatedHourOffset(BeginEpochMs(s, false), false), "+01");
    // Centred on 02:10 CET (its epoch ms known): half a screen of elapsed
    // time before it; as a time of day alone, on 02:10 CEST.
    const int64_t tenPast = EpochMsOf(At(DayNumber(25, 10, 2026), H(2, 10)), false) + H(1);
    CenterOnTime(s, InstantOfEpochMs(tenPast, false), tenPast, false);
    EXPECT_EQ(BeginEpochMs(s, false) + s.points / 2 * s.period, tenPast);
    CenterOnTime(s, InstantOfEpochMs(tenPast, false));
    EXPECT_EQ(BeginEpochMs(s, false) + s.points / 2 * s.period, tenPast - H(1));
    // The begin set as a time of day: the first pass.
    PlaceAt(s, At(DayNumber(25, 10, 2026), H(2, 40)));
    EXPECT_EQ(BeginEpochMs(s, false), EpochMsOf(At(DayNumber(25, 10, 2026), H(2, 40)), false));
    EXPECT_EQ(RepeatedHourOffset(BeginEpochMs(s, false), false), "+02");
}

// The nights the clock changes, Berlin, a screen of 1 h (360 columns of
// 10 s). Centred on an instant just after the change: half a screen of
// elapsed time before it (as a time of day, 03:10 - 30 min would name
// 02:40 CEST, an hour and a half before 03:10 CET, off the screen).
// Stepped by the bar across the change: the loaded points are moved only
// where the begin moved by as much elapsed time as by time of day.
TEST(TrendState, CentreAndScrollAcrossTheClockChange) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const uint16_t autumn = DayNumber(25, 10, 2026), spring = DayNumber(29, 3, 2026);
    TrendState s;
    s.points = 360;
    s.period = 10000;
    s.choice = 5;
    for (const Instant& at : {At(autumn, H(3, 10)), At(autumn, H(3, 45)), At(spring, H(3, 10)), At(spring, H(12))}) {
        CenterOnTime(s, at);
        EXPECT_EQ(BeginEpochMs(s, false) + s.points / 2 * s.period, EpochMsOf(at, false)) << at.day << " " << at.time;
    }
    // At the earliest the midnight of the instant's day, as on any day.
    CenterOnTime(s, At(autumn, H(0, 5)));
    EXPECT_EQ(s.begin.day, autumn);
    EXPECT_EQ(s.begin.time, 0);

    struct Case { Instant begin; int64_t knownEpoch; int32_t to; bool moved; } cases[] = {
        {At(autumn, H(1)), 0, H(1, 5), true},                 // before the change: the points move
        {At(autumn, H(2, 55)), 0, H(3, 1), false},            // 02:55 CEST to 03:01 CET: 66 minutes
        {At(autumn, H(2, 10)), EpochMsOf(At(autumn, H(2, 10)), false) + H(1), H(2, 15), false},  // second pass
        {At(spring, H(4)), 0, H(4, 5), true},
    };
    for (const Case& c : cases) {
        s.begin = c.begin;
        s.beginEpoch = c.knownEpoch;
        s.reloadPending = false;
        const int64_t from = BeginEpochMs(s, false);
        const int position = ScrollFromBegin(c.to, s.points, s.period);
        const TrendAction a = Scroll(s, ScrollKind::Step, position);
        EXPECT_EQ(!a.full, c.moved) << c.begin.time;
        if (!a.full) EXPECT_EQ(BeginEpochMs(s, false), from + a.shift * s.period) << c.begin.time;
        else EXPECT_EQ(BeginEpochMs(s, false), EpochMsOf(s.begin, false));
    }
}

// A screen in the second pass of the repeated hour (02:10 CET, 10 s a
// column): a selection dragged or made with Shift and the cursor keys is
// highlighted at its own columns, not at the first pass's (before the
// start, so at the plot's edge).
TEST(TrendModel, SelectionInTheSecondPassOfTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const int64_t start = EpochMsOf(At(DayNumber(25, 10, 2026), H(2, 10)), false) + H(1);
    const TimeAxis axis{InstantOfEpochMs(start, false), 10000, false, start};
    const int width = 1200;
    TrendModel m;
    m.Press(kPlotLeft + 100, width, axis, false);
    m.Move(kPlotLeft + 200, width, axis, false);
    m.Release(kPlotLeft + 200, axis);
    ASSERT_TRUE(m.HasSelection());
    int x0 = 0, x1 = 0;
    ASSERT_TRUE(SelectionSpan(axis, m.SelStartTime, m.SelEndTime, x0, x1, m.SelStartEpochMs, m.SelEndEpochMs));
    EXPECT_EQ(x0, kPlotLeft + 100);
    EXPECT_EQ(x1, kPlotLeft + 200);
    // Shift+Right from the cursor at column 60, twenty times.
    m.CursorColumn = 60;
    for (int column = 61; column <= 80; ++column) {
        m.KeyCursor(axis.ColumnToTime(m.CursorColumn), column, true, width, axis, false, axis.ColumnEpochMs(m.CursorColumn));
        m.CursorColumn = column;
    }
    EXPECT_EQ(m.Drag.startX, kPlotLeft + 60);
    EXPECT_EQ(m.Drag.endX, kPlotLeft + 80);
    ASSERT_TRUE(SelectionSpan(axis, m.SelStartTime, m.SelEndTime, x0, x1, m.SelStartEpochMs, m.SelEndEpochMs));
    EXPECT_EQ(x0, kPlotLeft + 60);
    EXPECT_EQ(x1, kPlotLeft + 80);
}

TEST(TimeAxis, QuarterLabelsOfEveryScreen) {
    // Every archive screen over 1600 columns from 18:00: the last label is
    // the start plus the whole screen, with the next day's date after midnight.
    const Instant start = At(DayNumber(31, 12, 2012), H(18));
    struct Case { int screen; const char* time4; const char* date4; } cases[] = {
        {0, "08:04:48", "31.01.2013"},  // (60,000 / 1600) x 44,640 ms per column
        {1, "18:00:00", "07.01.2013"}, {2, "18:00:00", "01.01.2013"}, {3, "10:00:00", "01.01.2013"},
        {4, "02:00:00", "01.01.2013"}, {5, "19:00:00", "31.12.2012"}, {6, "18:30:00", "31.12.2012"},
        {7, "22:26:40", "31.12.2012"}, {8, "20:13:20", "31.12.2012"}, {9, "18:26:40", "31.12.2012"},
        {10, "18:06:40", "31.12.2012"}, {11, "18:02:40", "31.12.2012"}, {12, "18:01:04", "31.12.2012"},
    };
    for (const Case& c : cases) {
        const int64_t period = PeriodForScreen(c.screen, 1600, false, 0);
        const QuarterTick t0 = QuarterTickAt(start, 1600, period, 0);
        const QuarterTick t4 = QuarterTickAt(start, 1600, period, 4);
        EXPECT_EQ(t0.time, "18:00:00");
        EXPECT_EQ(t0.date, "31.12.2012");
        EXPECT_EQ(t4.time, c.time4) << c.screen;
        EXPECT_EQ(t4.date, c.date4) << c.screen;
        EXPECT_EQ(t4.x, 150 + 1600);
        EXPECT_EQ(t4.labelX, 1600 + 120);
    }
    EXPECT_EQ(QuarterTickAt(start, 1001, 1000, 1).x, 150 + 250);  // k * P / 4 in integers
}

TEST(TimeAxis, Readouts) {
    EXPECT_EQ(ShownTimeText(At(5, H(13, 4, 5, 7))), "\xD0\xA2=13:04:05.007");
    EXPECT_EQ(ShownTimeText(At(5, H(24, 0, 1))), "\xD0\xA2=00:00:01.000");
    EXPECT_EQ(IntervalText(300, 100, 250), "dT=00:00:50.000");
    EXPECT_EQ(IntervalText(100, 300, 250), "dT=-00:00:50.000");
    EXPECT_EQ(HeaderDate(At(DayNumber(3, 2, 2012), 0)), "03:02:2012");
}

TEST(TimeAxis, ScrollArithmeticNeverDividesByZero) {
    struct Case { int position, points; int64_t period; int32_t begin; int back; } cases[] = {
        {0, 1600, 1000, 0, 0},
        {5000, 1600, 1000, 84800000, 5000},          // the end of the day
        {2500, 1600, 250, 43000000, 2500},
        {1, 1600, 250, 17199, 0},                    // single-precision factor, truncated
        {2500, 1600, 54000, 0, 0},                   // a screen of 24 h: nothing to scroll
        {2500, 1600, 378000, 0, 0},                  // a week: no negative position
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BeginFromScroll(c.position, c.points, c.period), c.begin) << c.position << " " << c.period;
        EXPECT_EQ(ScrollFromBegin(c.begin, c.points, c.period), c.back);
    }
    EXPECT_EQ(ScrollFromBegin(86399999, 1600, 40), 5000);  // clamped
}

TEST(ValueScale, LabelTextsAndCompactExponent) {
    struct Case { double v; const char* accuracy; const char* text; } cases[] = {
        {0, "%.1f", "0.00"},       {0.001, "%.1f", "0.00"},  {1000, "%.1f", "1000.00"}, {1500, "%.1f", "1.5E+3"},
        {0.0005, "%.1f", "5.0E-4"}, {-2500, "%.1f", "-2.5E+3"}, {12.7, "%d", "12"},     {-3.9, "%d", "-3"},
        {12.7, "%5d", "12.70"},    // only the exact "%d" prints integers
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleLabelText(c.v, c.accuracy), c.text) << c.v;
    EXPECT_EQ(CompactExponent("1.0E+000"), "1.0E+0");
    EXPECT_EQ(CompactExponent("2.5E-012"), "2.5E-12");
    EXPECT_EQ(CompactExponent("12.50"), "12.50");
}

TEST(ValueScale, TicksLabelsAndPlaces) {
    // One scale on a 110-pixel band: 2 intervals.
    ScaleColumn one = LayoutScale(0, 1, 110, 0, 100, "%.1f");
    EXPECT_EQ(one.axisX, 148);
    ASSERT_EQ(one.labels.size(), 3u);
    EXPECT_EQ(one.labels[0].y, 97);     // j = 0 at H - 13
    EXPECT_EQ(one.labels[1].y, 55);
    EXPECT_EQ(one.labels[2].y, 0);
    EXPECT_EQ(one.labels[1].text, "50.00");
    EXPECT_EQ(one.labels[1].x, 148 + 2 - 37);
    EXPECT_EQ(one.tickRows, std::vector<int>{55});
    EXPECT_EQ(one.nameX, 5);
    // Three scales on a 300-pixel band: labels j = 0 and j = U/2+1 left out.
    ScaleColumn second = LayoutScale(1, 3, 300, 0, 60, "%d");
    EXPECT_EQ(second.axisX, 50 - 2 + 50);
    std::vector<int> js;
    for (const ScaleLabel& l : second.labels) js.push_back(l.j);
    EXPECT_EQ(js, (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(second.labels[0].x, 98 + 2 - 21);
    EXPECT_EQ(second.labels[0].text, "10");
    EXPECT_EQ(second.nameY, 160);
    // A band lower than 50 pixels still has one interval.
    EXPECT_EQ(TickIntervals(30), 1);
    EXPECT_EQ(TickRow(30, 1), 0);
}

// An upright name or units text stays at its place when clear of the
// labels, else goes just left of them, inside the scale's column.
TEST(ValueScale, UprightTextsBesideTheLabels) {
    struct Case { int usualX, height, labelsLeft, columnLeft, x; } cases[] = {
        {55, 13, 38, 0, 24},    // two scales: the name (axis 73 - 18) moved left of the labels at 38
        {30, 13, 60, 0, 30},    // clear of them: where it was
        {30, 13, 43, 0, 29},    // touching them: moved by one
        {32, 16, 13, 0, 1},     // three scales: no room left of the labels, at the column's edge
        {130, 13, 113, 75, 99},  // the second of two, left of its labels at 113
        {90, 16, 80, 75, 76},   // no room: kept inside its own column
    };
    for (const Case& c : cases)
        EXPECT_EQ(UprightTextX(c.usualX, c.height, c.labelsLeft, c.columnLeft), c.x) << c.usualX << " " << c.labelsLeft;
    EXPECT_EQ(ScaleColumnLeft(0, 2), 0);
    EXPECT_EQ(ScaleColumnLeft(1, 2), 75);
    EXPECT_EQ(ScaleColumnLeft(3, 4), 111);
}

TEST(ValueScale, RowsClampAndDegenerateRanges) {
    EXPECT_EQ(ValueRow(100, 0, 100, 110), 1);      // top line
    EXPECT_EQ(ValueRow(0, 0, 100, 110), 109);      // bottom line
    EXPECT_EQ(ValueRow(500, 0, 100, 110), 1);      // clamped
    EXPECT_EQ(ValueRow(-5, 0, 100, 110), 109);
    EXPECT_EQ(ValueRow(50, 0, 100, 110), 55);
    // Equal bounds: the middle, or the edge the value lies beyond.
    EXPECT_EQ(ValueRow(7, 7, 7, 110), 55);
    EXPECT_EQ(ValueRow(6, 7, 7, 110), 109);
    EXPECT_EQ(ValueRow(8, 7, 7, 110), 1);
    // Lanes of two discrete parameters in 110 pixels: pitch 20, offset 55.
    const DiscreteLanes lanes = LayoutLanes(2, 110);
    EXPECT_EQ(lanes.pitch, 20);
    EXPECT_EQ(lanes.offset, 55);
    EXPECT_EQ(lanes.Row(0, 0), 75);
    EXPECT_EQ(lanes.Row(0, 1), 58);
    EXPECT_EQ(lanes.Row(1, 1), 78);
    EXPECT_EQ(LayoutLanes(1, 30).pitch, 20);
    EXPECT_EQ(LayoutLanes(3, 30).pitch, 9);
    // Every lane inside its band, also where the band is low for its lanes
    // (three lanes in 30 or 44 pixels, as in a window of fifteen bands).
    for (auto [count, height] : {std::pair{1, 30}, {3, 30}, {3, 44}, {4, 60}, {2, 110}, {10, 664}}) {
        const DiscreteLanes l = LayoutLanes(count, height);
        for (int k = 0; k < count; ++k)
            for (int v : {0, 1}) {
                EXPECT_GE(l.Row(k, v), 0) << count << " lanes, " << height << " pixels, lane " << k;
                EXPECT_LT(l.Row(k, v), height) << count << " lanes, " << height << " pixels, lane " << k;
            }
    }
}

TEST(TrendLayout, WindowBandsAndTinyDesktops) {
    const TrendWindowLayout l = LayoutTrendWindow(1280, 1024, false);
    EXPECT_EQ(l.window.x, 3);
    EXPECT_EQ(l.window.y, 57);
    EXPECT_EQ(l.window.width, 1279);
    EXPECT_EQ(l.window.height, 957);
    EXPECT_EQ(l.bandArea, 664);
    EXPECT_EQ(l.Band(2, 3).y, 190 + 442);
    EXPECT_EQ(l.Band(2, 3).height, 221);
    EXPECT_EQ(l.Band(0, 1).width, 1260);
    EXPECT_EQ(l.timeScale.y, 664 + 191);
    EXPECT_EQ(l.scrollBar.y, 664 + 240);
    EXPECT_EQ(l.cameraStrip.width, 1279 - 369);
    EXPECT_EQ(LayoutTrendWindow(1280, 1024, true).window.y, 64);
    // A desktop too small for the layout: every band keeps a row.
    const TrendWindowLayout tiny = LayoutTrendWindow(300, 200, false);
    for (int j = 0; j < 15; ++j) EXPECT_GE(tiny.Band(j, 15).height, 1);
    EXPECT_GE(tiny.cameraStrip.width, 1);
    const BandLayout b = LayoutBand(1260, 110);
    EXPECT_EQ(b.plotColumns, 910);
    EXPECT_EQ(b.readout.x, 1060);
    EXPECT_EQ(b.ReadoutX(), 1063);
    EXPECT_EQ(LayoutBand(2500, 50).plotColumns, 1920);
}

TEST(TableLayout, ColumnsLiveStartAndStrip) {
    EXPECT_EQ(TableColumns(1280 - 9), 12);
    EXPECT_EQ(TableColumns(1440 - 9), 14);
    EXPECT_EQ(TableGridHeight(0, 0, 1024), 35);
    EXPECT_EQ(TableGridHeight(0, 100, 1024), 884);
    // 00:00:10 with 250 ms and C = 14 starts at 23:59:37.000 the day before.
    TableModel m(14);
    m.SetUtc(true);
    m.SetPeriod(250);
    m.SetLive(EpochMsOf(At(500, H(0, 0, 10)), true));
    EXPECT_EQ(m.Start().day, 499);
    EXPECT_EQ(m.Start().time, H(23, 59, 37));
    EXPECT_EQ(m.TimeHeader()[12], "23:59:40.000");
    // 1 s samples: the first column 42 s before now, the last 30 s.
    m.SetPeriod(1000);
    m.SetLive(EpochMsOf(At(500, H(12)), true));
    EXPECT_EQ(m.Start().time, H(11, 59, 18));
    EXPECT_EQ(m.TimeHeader()[12], "11:59:30.000");
    // Strips of 399 and 400 pixels.
    auto a = TableStripSlots(399, 14, 1000, At(500, 0));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].width, 199);
    EXPECT_EQ(a[1].left, 198);
    EXPECT_EQ(a[1].at.time, 6500);
    auto b = TableStripSlots(400, 14, 1000, At(500, 0));
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2].left, 266);
    EXPECT_EQ(b[1].width, 133);
    EXPECT_EQ(b[2].at.time, 8666);
}

TEST(BandInteraction, DragThresholdsAndClickColumn) {
    struct Case { int press, move, release; bool redraw, menu, shown; } cases[] = {
        {300, 310, 310, false, false, false},  // exactly 10 pixels: nothing
        {300, 311, 311, true, true, true},     // 11: the selection menu
        {300, 250, 250, false, false, false},  // to the left: nothing
    };
    for (const Case& c : cases) {
        DragSelection d;
        d.Press(c.press);
        EXPECT_EQ(d.Move(c.move), c.redraw) << c.move;
        EXPECT_EQ(d.Release(c.release), c.menu) << c.release;
        EXPECT_EQ(d.Shown(), c.shown);
    }
    DragSelection d;
    d.Press(300);
    d.Move(400);
    d.Release(400);
    d.Press(500);  // a new press clears the selection
    EXPECT_FALSE(d.Shown());
    EXPECT_EQ(ClickColumn(1200, 1260), 830);
    EXPECT_EQ(ClickColumn(400, 1260), 250);
    EXPECT_FALSE(MenuAllowedAt(150, 1260));
    EXPECT_TRUE(MenuAllowedAt(151, 1260));
    EXPECT_TRUE(MenuAllowedAt(1060, 1260));
    EXPECT_FALSE(MenuAllowedAt(1061, 1260));
}

TEST(BandInteraction, MenuItemsAndEnabling) {
    auto enabled = [](const std::vector<BandMenuItem>& items, BandCommand c) {
        for (const BandMenuItem& i : items)
            if (i.command == c) return i.enabled;
        ADD_FAILURE() << "no item";
        return false;
    };
    auto one = BandContextMenu(false, 1, 1, false, 0);
    ASSERT_EQ(one.size(), 15u);
    EXPECT_TRUE(enabled(one, BandCommand::ViewBounds));
    EXPECT_FALSE(enabled(one, BandCommand::ScaleBand));      // a single band
    EXPECT_FALSE(enabled(one, BandCommand::RemoveMarkers));  // no marker
    EXPECT_EQ(one[1].text, "Scale band");
    auto many = BandContextMenu(false, 2, 3, true, 1);
    EXPECT_FALSE(enabled(many, BandCommand::ViewBounds));    // several scales
    EXPECT_TRUE(enabled(many, BandCommand::ScaleBand));
    EXPECT_EQ(many[1].text, "Cancel scaling");
    EXPECT_EQ(many[1].icon, "TrendMenu_Remove.ico");
    EXPECT_TRUE(enabled(many, BandCommand::RemoveMarkers));
    EXPECT_FALSE(enabled(BandContextMenu(false, 0, 2, false, 0), BandCommand::ViewBounds));  // only discrete
    // The envelope item is a check item, marked while the envelope shows.
    for (bool shown : {false, true}) {
        const auto items = BandContextMenu(false, 1, 1, false, 0, shown);
        const auto it = std::find_if(items.begin(), items.end(),
                                     [](const BandMenuItem& i) { return i.command == BandCommand::Envelope; });
        ASSERT_NE(it, items.end());
        EXPECT_EQ(it->text, "Show min/max envelope");
        EXPECT_EQ(it->icon, "TrendMenu_Envelope.ico");
        EXPECT_TRUE(it->checkable && it->enabled);
        EXPECT_EQ(it->checked, shown);
    }
    auto sel = BandContextMenu(true, 1, 1, false, 0);
    ASSERT_EQ(sel.size(), 5u);
    EXPECT_EQ(sel[0].text, "Search in selected interval");
    EXPECT_EQ(sel[3].icon, "Play.ico");
    EXPECT_EQ(sel[4].text, "Statistics of selected interval");
    EXPECT_EQ(sel[4].command, BandCommand::Statistics);
}

TEST(BandInteraction, EnvelopeOnWhereAColumnSpansSeveralPeriodsUntilSwitched) {
    struct Case {
        EnvelopeChoice choice;
        int64_t columnMs, periodMs;
        bool shown;
    };
    for (const Case& k : {Case{EnvelopeChoice::Auto, 1000, 1000, false}, Case{EnvelopeChoice::Auto, 1001, 1000, true},
                          Case{EnvelopeChoice::Auto, 250, 1000, false}, Case{EnvelopeChoice::Auto, 5000, 0, false},
                          Case{EnvelopeChoice::On, 250, 1000, true}, Case{EnvelopeChoice::Off, 60000, 1000, false}})
        EXPECT_EQ(EnvelopeShown(k.choice, k.columnMs, k.periodMs), k.shown) << k.columnMs << " " << k.periodMs;
    // Switching goes the other way from what was shown and reads again.
    TrendModel m;
    EXPECT_EQ(m.Envelope, EnvelopeChoice::Auto);
    const TrendRedraw r = m.ToggleEnvelope(true);
    EXPECT_EQ(m.Envelope, EnvelopeChoice::Off);
    EXPECT_TRUE(r.reload && r.bands);
    m.ToggleEnvelope(false);
    EXPECT_EQ(m.Envelope, EnvelopeChoice::On);
}

TEST(BandInteraction, SelectionAcrossMidnightWhereItsDataAre) {
    // A window of 1 s columns from 23:50 of day 100.
    const TimeAxis axis{At(100, H(23, 50)), 1000};
    struct Case {
        Instant start, end;
        bool shown;
        int x0, x1;
    } cases[] = {
        {At(101, H(0, 1, 40)), At(101, H(0, 3, 20)), true, 850, 950},   // after midnight: not at the left edge
        {At(100, H(23, 55)), At(101, H(0, 0, 10)), true, 450, 760},     // across midnight
        {At(100, H(23, 40)), At(100, H(23, 51)), true, 150, 210},       // begins before the window
        {At(100, H(23, 0)), At(100, H(23, 49, 59)), false, 0, 0},       // ends before it: nothing drawn
        {At(99, H(23, 55)), At(100, H(0, 10)), false, 0, 0},            // on the day before, late in the day
    };
    for (const Case& c : cases) {
        int x0 = 0, x1 = 0;
        ASSERT_EQ(SelectionSpan(axis, c.start, c.end, x0, x1), c.shown) << c.x0;
        if (!c.shown) continue;
        EXPECT_EQ(x0, c.x0);
        EXPECT_EQ(x1, c.x1);
    }
    // The instant a band is moved to is selected at its column: the middle
    // of a window centred on it, else where it is, within the clickable part.
    const int w = 1260;  // 910 columns
    EXPECT_EQ(SelectionXOf(axis, At(101, H(0, 2, 35)), w), 150 + 755);
    EXPECT_EQ(SelectionXOf(TimeAxis{At(101, 0), 1000}, At(101, H(0, 2)), w), 150 + 120);  // the window starts at midnight
    EXPECT_EQ(SelectionXOf(axis, At(100, H(22, 0)), w), 151);
    EXPECT_EQ(SelectionXOf(axis, At(102, 0), w), w - 202);
}

TEST(BandInteraction, BoundsRecordIsTheFirstAnalogEntry) {
    const auto cat = trendtest::StandardCatalogue();
    using trendtest::Ref;
    struct Case {
        std::vector<std::string> refs;
        const char* progId;  // nullptr: none
    } cases[] = {
        {{Ref(1, "B0"), Ref(1, "GONE"), Ref(1, "A3"), Ref(1, "A1")}, "A3"},
        {{Ref(1, "B1"), Ref(1, "B0")}, "B1"},  // only discrete: the first entry's
        {{Ref(1, "GONE"), Ref(1, "B0")}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        const ParamRecord* r = BoundsRecord(*cat, c.refs);
        if (!c.progId) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr) << c.progId;
        EXPECT_STREQ(r->progId, c.progId);
    }
}

TEST(ViewBounds, InitialTextsAndRefusal) {
    EXPECT_EQ(BoundText(0, "%.1f"), "0.000E+000");
    EXPECT_EQ(BoundText(100, "%.1f"), "100.0");
    EXPECT_EQ(BoundText(0.0005f, "%.2f"), "5.000E-004");
    EXPECT_EQ(BoundText(99.9f, "%d"), "99");
    EXPECT_EQ(BoundText(-12.5f, "%5d bar"), "  -12 bar");
    float top = 0, bottom = 0;
    EXPECT_FALSE(ParseBounds("50", "50", top, bottom));
    EXPECT_FALSE(ParseBounds("10", "20", top, bottom));
    EXPECT_FALSE(ParseBounds("abc", "0", top, bottom));  // text reads as 0
    EXPECT_TRUE(ParseBounds("120.5", "-3", top, bottom));
    EXPECT_FLOAT_EQ(top, 120.5f);
    EXPECT_FLOAT_EQ(bottom, -3);
}
