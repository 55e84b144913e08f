// The trend window without a window: screen lists and mode mapping, the
// screen-list handler, scrolling, the live step, the load ranges and the
// point table, the band model and the curves drawn into pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "clock_change_fixture.h"
#include "guards.h"
#include "station_fixture.h"
#include "tempdir.h"
#include "trend_fixture.h"
#include "trends/model/bandmodel.h"
#include "trends/model/plotraster.h"
#include "trends/model/pointtable.h"
#include "trends/model/trendmodel.h"
#include "trends/model/trendstate.h"

using namespace trendtest;

namespace {

// Live mode on a live choice over 906 points, before its first step.
TrendState Live(int choice) {
    TrendState s;
    s.live = true;
    s.choice = choice;
    s.points = 906;
    s.period = PeriodForScreen(choice, 906, true, 1);
    s.reloadPending = true;
    return s;
}

TrendState Archive(int choice, int points, Instant begin) {
    TrendState s;
    s.points = points;
    s.choice = choice;
    s.period = PeriodForScreen(choice, points, false, 1);
    s.begin = begin;
    s.reloadPending = false;
    return s;
}

} // namespace

TEST(TrendScreens, ListsAndModeMapping) {
    const std::vector<std::string> archive = ScreenEntries(false), live = ScreenEntries(true);
    ASSERT_EQ(archive.size(), 13u);
    ASSERT_EQ(live.size(), 9u);
    EXPECT_EQ(archive[0], "Screen = 1 month");
    EXPECT_EQ(archive[6], "Screen = 30 min");
    EXPECT_EQ(archive[12], "Sample = 40 ms");
    EXPECT_EQ(live[0], "Screen = 8 h");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(live[i], archive[i + 4]);
    // archive -> live: 4..7 map, the rest become "Sample = 250 ms" (live 6).
    const int toLive[13] = {6, 6, 6, 6, 0, 1, 2, 3, 6, 6, 6, 6, 6};
    for (int a = 0; a < 13; ++a) EXPECT_EQ(ArchiveToLive(a), toLive[a]) << a;
    EXPECT_EQ(ArchiveToLive(-1), 6);
    // live -> archive: 0..3 map, the rest (and no selection) "Sample = 250 ms" (archive 10).
    const int toArchive[9] = {4, 5, 6, 7, 10, 10, 10, 10, 10};
    for (int l = 0; l < 9; ++l) EXPECT_EQ(LiveToArchive(l), toArchive[l]) << l;
    EXPECT_EQ(LiveToArchive(-1), 10);
}

TEST(TrendScreens, ScreenListHandler) {
    const int points = 1000;
    struct Case {
        const char* what;
        int from, to, cursor;
        Instant begin;
        bool frameSelected;
        uint16_t day;
        int32_t time;
        bool scroll, load, windowStart;
    } cases[] = {
        // "Screen = 24 h" starts at midnight of the cursor's day; a cursor
        // moment past midnight moves to the next day.
        {"24 h", 9, 2, 500, At(100, H(23, 59, 50)), true, 101, 0, false, true, true},
        {"24 h same day", 9, 2, 5, At(100, H(12)), true, 100, 0, false, true, true},
        {"week, no cursor", 9, 1, -1, At(100, H(12)), true, 100, 0, false, true, true},
        // "Screen = 1 h" centred on the cursor: 10:00 + 400 s - 500 x 3.6 s.
        {"1 h centred", 9, 5, 400, At(100, H(10)), true, 100, H(10, 6, 40) - 500 * 3600, true, true, true},
        {"candidate below 0", 9, 5, 10, At(100, H(0, 1)), true, 100, 0, true, true, true},
        {"no cursor keeps the begin", 9, 5, -1, At(100, H(10)), true, 100, H(10), true, true, true},
        {"no frame: nothing read", 9, 7, 3, At(100, H(10)), false, 100, H(10, 0, 3) - 500 * 10000, true, false, true},
    };
    for (const Case& c : cases) {
        TrendState s = Archive(c.from, points, c.begin);
        const TrendAction a = ChooseScreen(s, c.to, c.cursor, c.frameSelected, c.frameSelected);
        EXPECT_EQ(s.choice, c.to) << c.what;
        EXPECT_EQ(s.period, PeriodForScreen(c.to, points, false, 0)) << c.what;
        EXPECT_EQ(s.begin.day, c.day) << c.what;
        EXPECT_EQ(s.begin.time, std::max(0, c.time)) << c.what;
        EXPECT_EQ(s.scrollEnabled, c.scroll) << c.what;
        EXPECT_EQ(a.load, c.load) << c.what;
        EXPECT_TRUE(a.full) << c.what;
        EXPECT_TRUE(a.hideSelectedTime) << c.what;
        EXPECT_EQ(a.setWindowStart, c.windowStart) << c.what;
        if (c.cursor != -1 && c.to >= 3) {
            EXPECT_EQ(s.scrollPosition, ScrollFromBegin(s.begin.time, points, s.period));
        }
    }
    // In live mode with a frame the next live step reloads instead.
    TrendState s = Archive(9, points, At(100, H(10)));
    s.live = true;
    s.choice = 5;
    s.hasLastLive = true;
    const TrendAction a = ChooseScreen(s, 2, 5, true, true);
    EXPECT_FALSE(a.load);
    EXPECT_TRUE(s.reloadPending);
    EXPECT_FALSE(s.hasLastLive);
}

TEST(TrendScreens, ModeSwitches) {
    // The first placement of a frame forces archive mode from nothing
    // selected: "Sample = 250 ms", the begin kept (mode switching).
    TrendState s;
    s.points = 906;
    s.begin = At(200, H(13, 25));
    TrendAction a = SwitchMode(s, false, true, 1, false, true);
    EXPECT_EQ(s.choice, 10);
    EXPECT_EQ(s.period, 250);
    EXPECT_EQ(s.begin.time, H(13, 25));
    EXPECT_FALSE(s.live);
    EXPECT_TRUE(s.scrollEnabled);
    EXPECT_TRUE(a.load);
    EXPECT_EQ(s.scrollPosition, ScrollFromBegin(H(13, 25), 906, 250));
    // Archive "Screen = 1 h" -> live "Screen = 1 h"; the next live step reloads.
    s.choice = 5;
    s.period = s.PeriodOf(5);
    s.reloadPending = false;
    a = SwitchMode(s, true, false, 1, true, true);
    EXPECT_TRUE(s.live);
    EXPECT_EQ(s.choice, 1);
    EXPECT_FALSE(s.scrollEnabled);
    EXPECT_TRUE(s.reloadPending);
    EXPECT_FALSE(a.load);
    EXPECT_EQ(SwitchMode(s, true, false, 1, true, true).load, false);  // already live
    // Back: live "Screen = 1 h" -> archive "Screen = 1 h", read at once.
    a = SwitchMode(s, false, false, 1, true, true);
    EXPECT_EQ(s.choice, 5);
    EXPECT_TRUE(a.load);
    EXPECT_TRUE(s.scrollEnabled);
    // Archive "Sample = 1 s" -> live "Sample = 250 ms".
    s.choice = 9;
    SwitchMode(s, true, false, 1, true, true);
    EXPECT_EQ(s.choice, 6);
    // Showing the window again in archive mode maps the archive choice as if
    // it were a live one: "Screen = 1 month" -> "Screen = 8 h", "Screen = 8 h"
    // -> "Sample = 250 ms".
    TrendState t = Archive(0, 906, At(200, 0));
    SwitchMode(t, false, true, 1, true, true);
    EXPECT_EQ(t.choice, 4);
    SwitchMode(t, false, true, 1, true, true);
    EXPECT_EQ(t.choice, 10);
    // "Screen = 24 h" turns the scroll bar off until the window next enters
    // archive mode from live mode.
    TrendState u = Archive(9, 906, At(200, H(8)));
    ChooseScreen(u, 2, 1, true, true);
    EXPECT_FALSE(u.scrollEnabled);
    ChooseScreen(u, 5, 1, true, true);
    EXPECT_FALSE(u.scrollEnabled);
    SwitchMode(u, true, false, 1, true, true);
    SwitchMode(u, false, false, 1, true, true);
    EXPECT_TRUE(u.scrollEnabled);
}

TEST(TrendScreens, ScrollBar) {
    const int points = 1600;
    // Track: the begin follows, nothing read; release reads everything.
    TrendState s = Archive(10, points, At(300, H(1)));  // 250 ms, room 86,000,000 ms
    TrendAction a = Scroll(s, ScrollKind::Track, 2500);
    EXPECT_EQ(s.begin.time, 43000000);
    EXPECT_FALSE(a.load);
    EXPECT_TRUE(a.clearCursorColumn);
    EXPECT_TRUE(a.setWindowStart);
    a = Scroll(s, ScrollKind::Release, 2500);
    EXPECT_TRUE(a.load);
    EXPECT_TRUE(a.full);
    // A line step of 17,200 ms moves the points by 68 and the begin by 68
    // periods, so the moved points keep their instants.
    a = Scroll(s, ScrollKind::Step, 2501);
    EXPECT_TRUE(a.load);
    EXPECT_FALSE(a.full);
    EXPECT_EQ(a.shift, 68);
    EXPECT_EQ(s.begin.time, 43000000 + 68 * 250);
    EXPECT_EQ(s.scrollPosition, 2501);
    a = Scroll(s, ScrollKind::Step, 2496);  // back 5 positions: 86,000 ms - ..., within half a screen
    EXPECT_FALSE(a.full);
    EXPECT_LT(a.shift, 0);
    EXPECT_EQ((s.begin.time - 43000000) % 250, 0);
    // A page step of more than half a screen reads everything.
    a = Scroll(s, ScrollKind::Step, 2600);
    EXPECT_TRUE(a.full);
    EXPECT_EQ(s.begin.time, BeginFromScroll(2600, points, 250));
    // So does a step while a reload is pending.
    s.reloadPending = true;
    EXPECT_TRUE(Scroll(s, ScrollKind::Step, 2601).full);
    // Top, bottom and the end of a scroll only clear the cursor column.
    const Instant before = s.begin;
    a = Scroll(s, ScrollKind::Other, 0);
    EXPECT_FALSE(a.load);
    EXPECT_TRUE(a.clearCursorColumn);
    EXPECT_EQ(s.begin.time, before.time);
    // Screens of a day and more have nothing to scroll: begin 0, position 0.
    for (int choice : {0, 1, 2}) {
        TrendState w = Archive(choice, points, At(300, 0));
        Scroll(w, ScrollKind::Release, 4000);
        EXPECT_EQ(w.begin.time, 0);
        EXPECT_EQ(ScrollFromBegin(w.begin.time, points, w.period), 0);
    }
}

TEST(TrendScreens, BeginCentreAndFirstPlacement) {
    TrendState s = Archive(9, 1000, At(300, H(5)));
    const DateParts p{2012, 3, 4, 7, 8, 9, 0};
    TrendAction a = ApplyBegin(s, true, p);
    EXPECT_EQ(s.begin.day, DayNumber(4, 3, 2012));
    EXPECT_EQ(s.begin.time, H(7, 8, 9));
    EXPECT_EQ(s.scrollPosition, ScrollFromBegin(H(7, 8, 9), 1000, 1000));
    EXPECT_TRUE(a.load);
    a = ApplyBegin(s, false, p);  // not confirmed: the begin stays, the points are read again
    EXPECT_EQ(s.begin.time, H(7, 8, 9));
    EXPECT_TRUE(a.load);
    // Centring: half a screen before the instant, at least midnight.
    CenterOnTime(s, At(301, H(12)));
    EXPECT_EQ(s.begin.day, 301);
    EXPECT_EQ(s.begin.time, H(12) - 500 * 1000);
    CenterOnTime(s, At(302, H(0, 5)));
    EXPECT_EQ(s.begin.time, 0);
    // The first placement: the newest record less a tenth of "Screen = 30 min".
    TrendState f;
    f.points = 906;
    PlaceAtNewest(f, At(400, H(14, 0)));
    EXPECT_EQ(f.begin.day, 400);
    EXPECT_EQ(f.begin.time, H(14) - 90 * 1986);
    PlaceAtNewest(f, At(400, 10000));  // across midnight
    EXPECT_EQ(f.begin.day, 399);
    EXPECT_EQ(f.begin.time, H(24) - (90 * 1986 - 10000));
    TrendState none;
    none.points = 906;
    none.begin = At(500, H(3));
    PlaceAtNewest(none, At(1, 0));  // nothing recorded: the begin stays
    EXPECT_EQ(none.begin.time, H(3) - 90 * 1986);
    // In GMT mode the same records, their instants in UTC: the newest
    // 14:00 CET is 13:00 UTC (read as UTC it would be an hour ahead of
    // everything recorded).
    {
        testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
        TrendState g;
        g.points = 906;
        PlaceAtNewest(g, At(DayNumber(14, 12, 2026), H(14)), true);
        EXPECT_EQ(g.begin.day, DayNumber(14, 12, 2026));
        EXPECT_EQ(g.begin.time, H(13) - 90 * 1986);
    }
}

TEST(TrendLive, Steps) {
    // "Sample = 40 ms" over 906 points: the screen ends 5 s behind the clock.
    TrendState s = Live(8);
    const int64_t span = 40 * 906 + 5000;
    const int64_t now0 = ToMs(At(500, H(12)));
    // A dialog is open: nothing changes, not even the live-data flag.
    LiveStep step = LiveTick(s, EpochMsOf(At(500, H(12)), false), 1);
    EXPECT_EQ(step.kind, LiveStepKind::Paused);
    EXPECT_FALSE(s.liveData);
    // The first step reads every point.
    step = LiveTick(s, EpochMsOf(FromMs(now0), false), 0);
    EXPECT_EQ(step.kind, LiveStepKind::Move);
    EXPECT_TRUE(step.action.full);
    EXPECT_TRUE(s.liveData);
    EXPECT_EQ(ToMs(s.begin), now0 - span);
    s.reloadPending = false;  // the load clears it
    // 480 ms later: too soon; 500 ms: 12 points move and 19 are read.
    EXPECT_EQ(LiveTick(s, EpochMsOf(FromMs(now0 + 480), false), 0).kind, LiveStepKind::TooSoon);
    step = LiveTick(s, EpochMsOf(FromMs(now0 + 500), false), 0);
    ASSERT_EQ(step.kind, LiveStepKind::Move);
    EXPECT_FALSE(step.action.full);
    EXPECT_EQ(step.action.shift, 12);
    EXPECT_EQ(PointsToRead(false, 12, 906).count, 19);
    EXPECT_EQ(ToMs(s.begin), now0 - span + 12 * 40);  // a whole number of points
    // "Sample = 1 s": no whole point at 1000 ms, one point after it.
    TrendState t = Live(5);
    LiveTick(t, EpochMsOf(FromMs(now0), false), 0);
    t.reloadPending = false;
    EXPECT_EQ(LiveTick(t, EpochMsOf(FromMs(now0 + 1000), false), 0).kind, LiveStepKind::ReadoutOnly);
    step = LiveTick(t, EpochMsOf(FromMs(now0 + 1001), false), 0);
    EXPECT_EQ(step.kind, LiveStepKind::Move);
    EXPECT_EQ(step.action.shift, 1);
    // After a dialog was open for twenty minutes the screen moved by more
    // than itself: every point is read, from the clock's begin.
    EXPECT_EQ(LiveTick(t, EpochMsOf(FromMs(now0 + 1200000), false), 1).kind, LiveStepKind::Paused);
    step = LiveTick(t, EpochMsOf(FromMs(now0 + 1200000), false), 0);
    EXPECT_TRUE(step.action.full);
    EXPECT_EQ(ToMs(t.begin), now0 + 1200000 - (1000 * 906 + 5000));
    // A clock that went back reads the screen again.
    step = LiveTick(t, EpochMsOf(FromMs(now0), false), 0);
    EXPECT_EQ(step.kind, LiveStepKind::Move);
    EXPECT_TRUE(step.action.full);
}

TEST(TrendLive, Midnight) {
    // Two seconds after midnight on "Sample = 1 s": the screen shows the
    // previous day's evening with the previous date.
    TrendState s = Live(5);
    LiveTick(s, EpochMsOf(At(700, H(0, 0, 2)), false), 0);
    EXPECT_EQ(s.begin.day, 699);
    EXPECT_EQ(s.begin.time, H(24) - 909000);
    s.reloadPending = false;
    // The begin itself crosses midnight: the screen keeps moving one point
    // at a time into the new day.
    const Instant last = FromMs(ToMs(At(701, 0)) - 500);  // 23:59:59.500
    s.lastLiveBegin = EpochMsOf(last, false);  // kept in epoch ms
    s.begin = last;
    const Instant now = FromMs(ToMs(At(701, 600)) + 906000 + 5000);
    const LiveStep step = LiveTick(s, EpochMsOf(now, false), 0);
    ASSERT_EQ(step.kind, LiveStepKind::Move);
    EXPECT_EQ(step.action.shift, 1);
    EXPECT_EQ(s.begin.day, 701);
    EXPECT_EQ(s.begin.time, 500);
}

TEST(TrendLoad, RangesForEveryShift) {
    for (int points : {1, 19, 906, 1920}) {
        EXPECT_EQ(PointsToRead(true, 0, points).count, points);
        EXPECT_EQ(PointsToRead(false, 0, points).count, 0);
        for (int shift = -points - 3; shift <= points + 3; ++shift) {
            const PointRange r = PointsToRead(false, shift, points);
            EXPECT_GE(r.first, 0);
            EXPECT_LE(r.first + r.count, points);
            if (shift > 0) {
                // The newest `shift` points and the seven before them.
                EXPECT_EQ(r.first + r.count, points);
                EXPECT_EQ(r.count, std::min(points, shift + 7)) << points << " " << shift;
            } else if (shift < 0) {
                EXPECT_EQ(r.first, 0);
                EXPECT_EQ(r.count, std::min(points, -shift));
            }
        }
    }
}

TEST(TrendLoad, ProgressText) {
    EXPECT_FALSE(LoadProgress(PointsToRead(true, 0, 600), 40).Shown());  // 24,000 ms
    EXPECT_TRUE(LoadProgress(PointsToRead(true, 0, 600), 50).Shown());   // 30,000 ms
    // A full load shows 2% .. 100%, each once, rising.
    LoadProgress p(PointsToRead(true, 0, 1920), 250);
    std::vector<int> shown;
    for (int i = 0; i < 1920; ++i)
        if (int q = p.Before(i); q >= 0) shown.push_back(q);
    ASSERT_EQ(shown.size(), 99u);
    EXPECT_EQ(shown.front(), 2);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(ProgressText(37), "Data loading: 37%");
    // A partial load counts from point 0 of the screen: past 100% nothing shows.
    LoadProgress q(PointsToRead(false, 100, 1600), 1000);
    EXPECT_TRUE(q.Shown());
    EXPECT_EQ(q.Before(1493), -1);
}

TEST(TrendLoad, MovingRecordsKeepsEveryBlockOnce) {
    PointTable t;
    const int points = 50;
    for (int c = 0; c < points; ++c) SetColumn(t, c, 1, DB_STATUS_CURRENT, {{"A0", c}});
    auto blocks = [&] {
        std::multiset<const uint8_t*> b;
        for (int c = 0; c < PointTable::kPoints; ++c)
            for (const SampleSection& s : t[c].buffers[1].section)
                if (s.data) b.insert(s.data);
        return b;
    };
    const auto before = blocks();
    ASSERT_EQ(before.size(), 150u);
    const ColumnReader a0("A0", 1);
    // A screen that becomes narrower moves only its own records.
    const std::pair<int, int> moves[] = {{7, points}, {-3, points}, {49, points}, {-49, points}, {50, points},
                                         {80, points}, {-200, points}, {3, 40}, {-11, 40}, {5, points}};
    for (const auto& [shift, width] : moves) {
        std::vector<float> old(points);
        for (int c = 0; c < points; ++c) a0.Read(t[c], old[c]);
        t.Move(shift, width);
        EXPECT_EQ(blocks(), before) << shift;  // no block lost, none shared
        for (int c = 0; c < points; ++c) {
            const int from = c < width ? c + shift : c;
            float v = -1;
            a0.Read(t[c], v);
            if (c < width && (std::abs(shift) >= width || from < 0 || from >= width)) continue;
            EXPECT_EQ(v, old[from]) << shift << " " << c;
        }
    }
}

TEST(TrendBand, ModelColoursScalesAndLanes) {
    auto cat = StandardCatalogue();
    // A missing entry takes no curve colour but its readout slot.
    const std::vector<std::string> refs = {Ref(1, "A0"), Ref(1, "NOPE"), Ref(2, "A1"), Ref(1, "B0"), Ref(3, "B1")};
    const BandModel m = BuildBandModel(cat, refs, 0, 1, 110);
    ASSERT_EQ(m.entries.size(), 5u);
    EXPECT_EQ(m.scales, 2);
    EXPECT_EQ(m.entries[0].curveColour, 0);
    EXPECT_EQ(m.entries[1].record, nullptr);
    EXPECT_EQ(m.entries[2].curveColour, 1);
    EXPECT_EQ(m.entries[2].database, 1);
    EXPECT_EQ(m.entries[3].lane, 0);
    EXPECT_EQ(m.entries[4].lane, 1);
    EXPECT_EQ(m.entries[4].curveColour, 3);
    EXPECT_EQ(m.lanes.count, 2);
    ASSERT_EQ(m.scaleList.size(), 2u);
    EXPECT_EQ(m.scaleList[1].entry, 2);
    EXPECT_EQ(m.scaleList[1].column.axisX, 75 - 2 + 75);
    const BandLayout l = LayoutBand(1260, 110);
    const std::vector<ReadoutRow> rows = ReadoutRows(m, l, nullptr);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].entry, 2);
    EXPECT_EQ(rows[1].y, 5 + 110 / 5);  // rows move on only for found entries
    EXPECT_EQ(rows[1].colour.b, TrendColour(2).b);  // the readout counts every entry
    EXPECT_EQ(rows[1].text, "N2: Analog 1= ");
    // One scale: the view bounds; 25 entries: the colours start again.
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back(Ref(1, "A0"));
    const BandModel one = BuildBandModel(cat, many, 10, 20, 110);
    EXPECT_EQ(one.scales, 1);
    EXPECT_EQ(one.entries[24].low, 10);
    EXPECT_EQ(one.entries[24].high, 20);
    EXPECT_EQ(TrendColour(one.entries[22].curveColour).r, TrendColour(2).r);
    EXPECT_EQ(TrendColour(one.entries[22].curveColour).g, kTrendColours[2].g);
    float lo = -1, hi = -1;
    EXPECT_TRUE(OneScaleBounds(*cat, {Ref(1, "B0"), Ref(1, "I0")}, lo, hi));
    EXPECT_EQ(hi, 50);
}

TEST(TrendBand, ColumnReaderMatchesReadValue) {
    PointTable t;
    SetColumn(t, 0, 0, DB_STATUS_CURRENT, {{"A3", -2.5}, {"W", 0x0A}, {"ConfigUPO", 0x21}, {"I0", -7}});
    SetColumn(t, 1, 0, DB_STATUS_NOT_RECORDED);
    for (const char* id : {"A3", "B0", "B1", "B3", "ConfigUPO", "I0", "W", "NOPE"}) {
        const ColumnReader r(id, 0);
        for (int c = 0; c < 3; ++c) {
            float fast = 123, slow = 123;
            const uint16_t a = r.Read(t[c], fast);
            const uint16_t b = ReadValue(t[c], id, 0, nullptr, &slow);
            EXPECT_EQ(a, b) << id << " " << c;
            EXPECT_EQ(fast, slow) << id << " " << c;  // never read: left untouched
        }
    }
}

TEST(TrendBand, DensityUnitsAndReadout) {
    auto cat = Catalogue({{"DN", "Density", "kg/m3", "700", "1100", "%.1f", 9},
                          {"ConfigUPO", "UPO", "", "0", "65535", "%d", 12},
                          {"A1", "Other", "kg", "0", "1", "%.1f", 9}});
    // DN is read through A0's slot of the hand-made resolver.
    Params()["DN"] = DbValueInfo{9, "%.1f", 0};
    PointTable t;
    SetColumn(t, 0, 2, DB_STATUS_CURRENT, {{"A0", 850}, {"ConfigUPO", 0x20}});
    SetColumn(t, 1, 2, DB_STATUS_CURRENT, {{"A0", 851}, {"ConfigUPO", 0x01}});
    SetColumn(t, 2, 2, DB_STATUS_NOT_RECORDED);
    const ParamRecord& dn = cat->records[0];
    EXPECT_EQ(DensityUnits(*cat, dn, t[0], 2), "kg/m3");
    EXPECT_EQ(DensityUnits(*cat, dn, t[1], 2), "g/kg");
    EXPECT_EQ(DensityUnits(*cat, dn, t[2], 2), "");  // a gap says nothing
    EXPECT_EQ(DensityUnits(*cat, dn, t[0], 1), "");  // nothing read there
    EXPECT_EQ(DensityUnits(*cat, cat->records[2], t[0], 2), "");
    // Readout and marker texts.
    const BandModel m = BuildBandModel(cat, {Ref(3, "DN"), Ref(3, "A1")}, 700, 1100, 110);
    const BandLayout l = LayoutBand(1260, 110);
    EXPECT_EQ(ReadoutRows(m, l, &t[0])[0].text, "N3: Density= 850.0");
    EXPECT_EQ(ReadoutRows(m, l, &t[2])[0].text, "N3: Density= ");
    EXPECT_EQ(MarkerRows(m, l, &t[0])[0].text, "850.0");
    EXPECT_EQ(MarkerRows(m, l, &t[2])[0].text, "n/d");
    EXPECT_EQ(MarkerRows(m, l, &t[2])[1].y, 55);
    Params().erase("DN");
}

// The curves straight into pixels, at positions from the same layout calls.
class TrendPixels : public ::testing::Test {
protected:
    void SetUp() override {
        layout = LayoutBand(600, 110);  // 250 plot columns
        image.Resize(600, 110);
        px = image.Target();
    }
    void Draw(const std::vector<std::string>& refs, float low = 0, float high = 100) {
        model = BuildBandModel(StandardCatalogue(), refs, low, high, 110);
        const TrendPass pass = PrepareTrendPass(px, layout, 0);
        DrawCurves(px, layout, model, table, pass);
    }
    // The colour at column c, row y.
    uint32_t At(int c, int y) const { return px.At(kPlotLeft + c, y); }
    bool ColumnHas(int c, uint32_t colour) const {
        for (int y = 0; y < 110; ++y)
            if (At(c, y) == colour) return true;
        return false;
    }
    BandLayout layout;
    PixelImage image;
    PixelTarget px;
    PointTable table;
    BandModel model;
};

TEST_F(TrendPixels, GapSplitsTheLine) {
    SetRun(table, 0, 250, 0, "A0", 50);
    SetColumn(table, 100, 0, DB_STATUS_NOT_RECORDED);
    Draw({Ref(1, "A0")});
    const uint32_t blue = Pack(TrendColour(0));
    const int y = ValueRow(50, 0, 100, 110);
    EXPECT_EQ(At(99, y), blue);
    EXPECT_FALSE(ColumnHas(100, blue));   // the gap
    EXPECT_EQ(At(101, y), blue);          // the first point after it...
    EXPECT_EQ(At(102, y), blue);
    // ...is not joined to the last one before it, and columns 0, 1 and the
    // last are never drawn.
    EXPECT_FALSE(ColumnHas(1, blue));
    EXPECT_TRUE(ColumnHas(2, blue));
    EXPECT_FALSE(ColumnHas(249, blue));
    EXPECT_TRUE(ColumnHas(248, blue));
    // The grid lies under the curve, on the ticks.
    EXPECT_EQ(At(50, TickRow(110, 2)), kGridPixel);
    EXPECT_EQ(px.At(kPlotLeft + 1, 20), kWhitePixel);
}

TEST_F(TrendPixels, MinusTwoClampingAndSteps) {
    for (int c = 0; c < 250; ++c) {
        double v = 30;
        if (c >= 60 && c < 70) v = -2.0;   // repeats the previous height
        if (c >= 120 && c < 130) v = 500;  // above: the top line
        if (c >= 150 && c < 160) v = -50;  // below: the bottom line
        if (c >= 200) v = 80;              // a step
        SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", v}});
    }
    // -2.0 right after a gap starts no line.
    SetColumn(table, 229, 0, DB_STATUS_NOT_RECORDED);
    SetColumn(table, 230, 0, DB_STATUS_CURRENT, {{"A0", -2.0}});
    SetColumn(table, 231, 0, DB_STATUS_CURRENT, {{"A0", -2.0}});
    Draw({Ref(1, "A0")});
    const uint32_t blue = Pack(TrendColour(0));
    const int y30 = ValueRow(30, 0, 100, 110), y80 = ValueRow(80, 0, 100, 110);
    EXPECT_EQ(At(65, y30), blue);
    EXPECT_EQ(At(125, 1), blue);
    EXPECT_EQ(At(155, ValueRow(-50, 0, 100, 110)), blue);
    EXPECT_EQ(ValueRow(-50, 0, 100, 110), 109);
    // The step from 30 to 80 is a vertical run split between two columns.
    for (int y = y80; y <= y30; ++y) EXPECT_TRUE(At(199, y) == blue || At(200, y) == blue) << y;
    EXPECT_FALSE(ColumnHas(230, blue));
    EXPECT_FALSE(ColumnHas(231, blue));
    EXPECT_EQ(At(233, y80), blue);
}

TEST_F(TrendPixels, ColoursLanesAndEqualBounds) {
    for (int c = 0; c < 250; ++c)
        SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", 20}, {"A2", 60}, {"W", c < 125 ? 0 : 3}});
    SetRun(table, 0, 250, 1, "A1", 40);
    // An entry without a record takes no colour; the bits draw in lanes.
    Draw({Ref(1, "A0"), Ref(1, "NOPE"), Ref(1, "A2"), Ref(1, "B0"), Ref(1, "B1")});
    const DiscreteLanes lanes = LayoutLanes(2, 110);
    EXPECT_EQ(At(50, ValueRow(20, 0, 100, 110)), Pack(TrendColour(0)));
    EXPECT_EQ(At(50, ValueRow(60, 0, 100, 110)), Pack(TrendColour(1)));
    EXPECT_EQ(At(50, lanes.Row(0, 0)), Pack(TrendColour(2)));
    EXPECT_EQ(At(200, lanes.Row(0, 1)), Pack(TrendColour(2)));
    EXPECT_EQ(At(200, lanes.Row(1, 1)), Pack(TrendColour(3)));
    EXPECT_NE(At(200, lanes.Row(1, 0)), Pack(TrendColour(3)));
    // Equal bounds: a value on the bound lies on the middle row.
    auto cat = Catalogue({{"A0", "Flat", "u", "5", "5", "%.1f", 9}});
    SetRun(table, 0, 250, 0, "A0", 5);
    model = BuildBandModel(cat, {Ref(1, "A0")}, 5, 5, 110);
    const TrendPass pass = PrepareTrendPass(px, layout, 0);
    DrawCurves(px, layout, model, table, pass);
    EXPECT_EQ(At(100, ValueRow(5, 5, 5, 110)), Pack(TrendColour(0)));
    EXPECT_EQ(ValueRow(5, 5, 5, 110), 55);
}

TEST_F(TrendPixels, ScrollMovesThePictureAndDrawsTheExposedColumns) {
    for (int c = 0; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", c % 100}});
    Draw({Ref(1, "A0")});
    PixelImage reference;
    reference.Resize(600, 110);
    // The data moves 30 columns left: a scrolled redraw equals a full one.
    table.Move(30, 250);
    for (int c = 220; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", (c + 30) % 100}});
    const TrendPass pass = PrepareTrendPass(px, layout, 30);
    EXPECT_EQ(pass.first, 250 - 30 - 12);
    DrawCurves(px, layout, model, table, pass);
    PixelTarget ref = reference.Target();
    DrawCurves(ref, layout, model, table, PrepareTrendPass(ref, layout, 0));
    for (int x = kPlotLeft + 2; x < layout.readout.x; ++x)
        for (int y = 0; y < 110; ++y) ASSERT_EQ(px.At(x, y), ref.At(x, y)) << x << "," << y;
    // A scroll either way, by one column or many, leaves the readout panel
    // right of the plot as it was (its outline was overwritten by the
    // plot's pixels on a scroll back, and by its inside on a step forward).
    for (int shift : {1, -1, 30, -30}) {
        px.Fill(layout.readout.x, 0, layout.readout.width, 110, kPanelPixel);
        px.Outline(layout.readout.x, 0, layout.readout.width, 110, kBlackPixel);
        std::vector<uint32_t> panel;
        for (int x = layout.readout.x; x < 600; ++x)
            for (int y = 0; y < 110; ++y) panel.push_back(px.At(x, y));
        PrepareTrendPass(px, layout, shift);
        size_t i = 0;
        for (int x = layout.readout.x; x < 600; ++x)
            for (int y = 0; y < 110; ++y, ++i)
                ASSERT_EQ(px.At(x, y), panel[i]) << "shift " << shift << " at " << x << "," << y;
    }
    // A shift of a whole screen redraws fully; a selection is drawn only
    // where the pass filled.
    const TrendPass all = PrepareTrendPass(px, layout, 400);
    EXPECT_EQ(all.first, 2);
    DrawSelection(px, layout, all, 200, 300);
    EXPECT_EQ(px.At(250, 50), kPanelPixel);
    EXPECT_EQ(px.At(200, 50), kBlackPixel);
    EXPECT_EQ(px.At(300, 50), kBlackPixel);
    EXPECT_EQ(px.At(250, 0), kBlackPixel);
    EXPECT_EQ(px.At(301, 50), kWhitePixel);
    // Its left edge stops at the scale strip.
    DrawSelection(px, layout, all, 20, 60 + kPlotLeft);
    EXPECT_EQ(px.At(kPlotLeft + 1, 50), kPanelPixel);
    EXPECT_NE(px.At(100, 50), kPanelPixel);
}

// A step of one column as the curves draw it equals the general line, for
// every rise, in both directions, with rows clipped at either edge.
TEST(PixelTarget, StepPutsTheLinesPixels) {
    PixelImage a, b;
    a.Resize(6, 40);
    b.Resize(6, 40);
    for (int y0 : {-7, 0, 5, 19, 39, 45})
        for (int y1 = -10; y1 < 50; ++y1) {
            PixelTarget pa = a.Target(), pb = b.Target();
            pa.Fill(0, 0, 6, 40, kWhitePixel);
            pb.Fill(0, 0, 6, 40, kWhitePixel);
            pa.Step(2, y0, y1, kBlackPixel);
            pb.Line(2, y0, 3, y1, kBlackPixel);
            for (int x = 0; x < 6; ++x)
                for (int y = 0; y < 40; ++y) ASSERT_EQ(pa.At(x, y), pb.At(x, y)) << y0 << "->" << y1 << " " << x << "," << y;
        }
}

// The curves as drawn straight from each column's samples, a line per
// segment: what the drawing from the table's decoded values must equal.
void DrawFromSamples(PixelTarget& px, const BandLayout& l, const BandModel& m, const PointTable& table,
                     const TrendPass& pass) {
    struct Curve {
        const BandEntry* e;
        ColumnReader reader;
        RowMapping rows;
        float v = 0;
        uint16_t prevStatus = 0;
        int prevY = -666, prevX = 0;
    };
    std::vector<Curve> curves;
    for (const BandEntry& e : m.entries)
        if (e.record) curves.push_back(Curve{&e, ColumnReader(e.record->progId, e.database), RowMapping(e.low, e.high, l.height)});
    auto rowOf = [&](const Curve& k, int prevY) {
        if (k.e->discrete) return m.lanes.Row(k.e->lane, k.v) - m.lanes.offset;
        return k.v == -2.0f ? prevY : k.rows.Row(k.v);
    };
    for (Curve& k : curves) {
        k.prevStatus = k.reader.Read(table[pass.first], k.v);
        k.prevY = rowOf(k, -666);
        k.prevX = kPlotLeft + pass.first;
    }
    for (int c = pass.first; c < std::min(pass.last, PointTable::kPoints); ++c)
        for (Curve& k : curves) {
            const uint16_t status = k.reader.Read(table[c], k.v);
            const bool gap = status != DB_STATUS_CURRENT || status != k.prevStatus;
            if (gap) k.prevY = -666;
            const int y = rowOf(k, k.prevY);
            const int off = k.e->discrete ? m.lanes.offset : 0;
            if (!gap && k.prevY != -666)
                px.Line(k.prevX, k.prevY + off, kPlotLeft + c, y + off, Pack(TrendColour(k.e->curveColour)));
            k.prevX = kPlotLeft + c;
            k.prevY = y;
            k.prevStatus = status;
        }
}

// Crossing curves with gaps, -2.0 runs, values beyond the bounds and bit
// lanes, drawn from the decoded values: the same pixels as from the
// samples, also after the table's ring moved and columns were read again,
// and into an image narrower than the band, which cuts the plot.
TEST_F(TrendPixels, DecodedValuesDrawTheSamePixelsAsTheSamples) {
    const std::vector<std::string> refs = {Ref(1, "A0"), Ref(1, "A2"), Ref(2, "A1"), Ref(1, "B0"), Ref(1, "B2")};
    auto fill = [&](int from, int to, int phase) {
        for (int c = from; c < to; ++c) {
            const int k = c + phase;
            const uint16_t status = k % 37 == 5 ? DB_STATUS_NOT_RECORDED : DB_STATUS_CURRENT;
            const double a0 = k % 53 < 4 ? -2.0 : (k * 7919 % 160) - 30.0;  // past both bounds
            SetColumn(table, c, 0, status, {{"A0", a0}, {"A2", 100 - a0}, {"W", (k / 9) % 8}});
            if (k % 11) SetColumn(table, c, 1, DB_STATUS_CURRENT, {{"A1", (k * 31) % 101}});
            else SetColumn(table, c, 1, DB_STATUS_EXPIRED_PICTURE);
        }
    };
    auto compare = [&](int width, int shift) {
        layout = LayoutBand(600, 110);
        image.Resize(width, 110);
        px = image.Target();
        PixelImage ref;
        ref.Resize(width, 110);
        PixelTarget r = ref.Target();
        model = BuildBandModel(StandardCatalogue(), refs, 0, 100, 110);
        DrawCurves(px, layout, model, table, PrepareTrendPass(px, layout, 0));
        DrawFromSamples(r, layout, model, table, PrepareTrendPass(r, layout, 0));
        int drawn = 0;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 110; ++y) {
                ASSERT_EQ(px.At(x, y), r.At(x, y)) << "shift " << shift << " at " << x << "," << y;
                drawn += px.At(x, y) != kWhitePixel && px.At(x, y) != kGridPixel;
            }
        EXPECT_GT(drawn, 1000);
    };
    fill(0, 250, 0);
    compare(600, 0);
    // Read again in the middle, then moved both ways as scrolls move it,
    // with the columns left free read again.
    fill(100, 140, 500);
    compare(600, 0);
    table.Move(30, 250);
    fill(220, 250, 1000);
    compare(600, 30);
    table.Move(-75, 250);
    fill(0, 75, 2000);
    compare(600, -75);
    compare(400, -75);
}

// The min/max envelope: a tint behind the curve from each column's minimum
// to its maximum. Each case draws with and without the envelope: the
// pixels that differ are the tint.
class EnvelopePixels : public TrendPixels {
protected:
    // Draws the band with the envelope; `plain` gets the same without it.
    void DrawBoth(const std::vector<std::string>& refs, float low, float high, int height = 110) {
        layout = LayoutBand(600, height);
        image.Resize(600, height);
        px = image.Target();
        plain.Resize(600, height);
        model = BuildBandModel(StandardCatalogue(), refs, low, high, height);
        DrawCurves(px, layout, model, table, PrepareTrendPass(px, layout, 0));
        PointTable& t = table;
        EnvelopeTable saved = t.Envelope();
        t.Envelope().Clear();
        PixelTarget p = plain.Target();
        DrawCurves(p, layout, model, table, PrepareTrendPass(p, layout, 0));
        t.Envelope() = saved;
    }
    // The rows of column c that the envelope tinted: first and last, or -1.
    void Tinted(int c, int& top, int& bottom) {
        PixelTarget p = plain.Target();
        top = bottom = -1;
        for (int y = 0; y < layout.height; ++y) {
            if (px.At(kPlotLeft + c, y) == p.At(kPlotLeft + c, y)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    }
    PixelImage plain;
};

TEST_F(EnvelopePixels, SpikeBetweenColumnInstantsShowsOnlyInItsColumn) {
    // The points see 30 everywhere; column 100's interval held a spike to
    // 90 and a dip to 20 that no column instant caught.
    SetRun(table, 0, 250, 0, "A0", 30);
    const int a0 = table.Envelope().Add(0, "A0");
    for (int c = 0; c < 250; ++c) table.Envelope().Set(a0, c, 30, 30);
    table.Envelope().Set(a0, 100, 20, 90);
    table.Envelope().Set(a0, 150, 10, 60);
    DrawBoth({Ref(1, "A0")}, 0, 100);
    const uint32_t blue = Pack(TrendColour(0));
    int top = 0, bottom = 0;
    Tinted(100, top, bottom);
    EXPECT_EQ(top, ValueRow(90, 0, 100, 110));
    EXPECT_EQ(bottom, ValueRow(20, 0, 100, 110));
    // Every row in between is tinted (the curve's own pixel stays the curve's).
    const int y30 = ValueRow(30, 0, 100, 110);
    for (int y = top; y <= bottom; ++y)
        if (y != y30) {
            EXPECT_TRUE(At(100, y) == Tint(kWhitePixel, blue) || At(100, y) == Tint(kGridPixel, blue)) << y;
        }
    EXPECT_EQ(At(100, y30), blue);
    // The tint never passes a column's own minimum and maximum.
    for (int c = 2; c < 249; ++c) {
        double lo = 0, hi = 0;
        ASSERT_TRUE(table.Envelope().Range(a0, c, lo, hi));
        Tinted(c, top, bottom);
        if (top < 0) continue;
        EXPECT_GE(top, ValueRow(hi, 0, 100, 110)) << c;
        EXPECT_LE(bottom, ValueRow(lo, 0, 100, 110)) << c;
    }
    Tinted(99, top, bottom);
    EXPECT_EQ(top, -1);  // under the curve only: the curve covers it
    // The point curves are the same pixel for pixel with or without the
    // tint, also where another curve's tint crosses them.
    for (int c = 0; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", 30}, {"A1", 60}});
    const int a1 = table.Envelope().Add(0, "A1");
    table.Envelope().Set(a1, 100, 0, 100);
    DrawBoth({Ref(1, "A0"), Ref(1, "A1")}, 0, 100);
    PixelTarget p = plain.Target();
    for (int x = kPlotLeft + 2; x < layout.readout.x; ++x)
        for (int y = 0; y < 110; ++y)
            if (p.At(x, y) != kWhitePixel && p.At(x, y) != kGridPixel) {
                ASSERT_EQ(px.At(x, y), p.At(x, y)) << x << "," << y;
            }
    EXPECT_EQ(At(100, y30), blue);
}

TEST_F(EnvelopePixels, ViewBoundsAndScaledBandClampTheTintAsTheCurve) {
    SetRun(table, 0, 250, 0, "A0", 50);
    const int a0 = table.Envelope().Add(0, "A0");
    table.Envelope().Set(a0, 60, -500, 500);  // past both bounds
    table.Envelope().Set(a0, 61, 70, 500);    // past the top only
    table.Envelope().Set(a0, 62, 200, 300);   // wholly above: the top line, as the curve would be
    struct Case {
        float low, high;
        int height;
    };
    for (const Case& k : {Case{0, 100, 110}, Case{40, 60, 110}, Case{40, 60, 400}}) {
        DrawBoth({Ref(1, "A0")}, k.low, k.high, k.height);
        const RowMapping rows(k.low, k.high, k.height);
        int top = 0, bottom = 0;
        Tinted(60, top, bottom);
        EXPECT_EQ(top, rows.Row(500)) << k.height;
        EXPECT_EQ(bottom, rows.Row(-500)) << k.height;
        EXPECT_GE(top, 0);
        EXPECT_LT(bottom, k.height);
        Tinted(61, top, bottom);
        EXPECT_EQ(top, rows.Row(500));
        EXPECT_EQ(bottom, rows.Row(70));
        Tinted(62, top, bottom);
        EXPECT_EQ(top, rows.Row(300));
        EXPECT_EQ(bottom, rows.Row(300));
    }
}

TEST_F(EnvelopePixels, DiscreteLaneTintedWhereBothValuesOccurred) {
    for (int c = 0; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"W", 0}});
    const int b0 = table.Envelope().Add(0, "B0");
    for (int c = 0; c < 250; ++c) table.Envelope().Set(b0, c, 0, 0);
    table.Envelope().Set(b0, 80, 0, 1);  // a pulse between two column instants
    table.Envelope().Set(b0, 81, 1, 1);  // only 1: no swing
    DrawBoth({Ref(1, "A0"), Ref(1, "B0")}, 0, 100);
    const DiscreteLanes lanes = LayoutLanes(1, 110);
    int top = 0, bottom = 0;
    Tinted(80, top, bottom);
    EXPECT_EQ(top, lanes.Row(0, 1));
    EXPECT_EQ(bottom, lanes.Row(0, 0) - 1);  // the lane's base row is the curve's
    Tinted(81, top, bottom);
    EXPECT_EQ(top, -1);
    Tinted(79, top, bottom);
    EXPECT_EQ(top, -1);
}

TEST_F(EnvelopePixels, ScrolledRedrawTintsOnceAsAFullOne) {
    for (int c = 0; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", c % 100}});
    const int a0 = table.Envelope().Add(0, "A0");
    auto fill = [&](int offset) {
        for (int c = 0; c < 250; ++c) table.Envelope().Set(a0, c, (c + offset) % 100, (c + offset) % 100 + 10);
    };
    fill(0);
    Draw({Ref(1, "A0")});
    table.Move(30, 250);
    for (int c = 220; c < 250; ++c) SetColumn(table, c, 0, DB_STATUS_CURRENT, {{"A0", (c + 30) % 100}});
    fill(30);
    DrawCurves(px, layout, model, table, PrepareTrendPass(px, layout, 30));
    PixelImage reference;
    reference.Resize(600, 110);
    PixelTarget ref = reference.Target();
    DrawCurves(ref, layout, model, table, PrepareTrendPass(ref, layout, 0));
    for (int x = kPlotLeft + 2; x < layout.readout.x; ++x)
        for (int y = 0; y < 110; ++y) ASSERT_EQ(px.At(x, y), ref.At(x, y)) << x << "," << y;
}

TEST(TrendStrip, SlotsEveryTwoHundredPoints) {
    const std::vector<TrendStripSlot> s = TrendStripSlots(906, 1000, At(50, H(23, 55)));
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[4].left, 800);
    EXPECT_EQ(s[1].at.time, H(23, 58, 20));
    EXPECT_EQ(s[2].at.day, 51);  // across midnight
    EXPECT_EQ(s[2].at.time, H(0, 1, 40));
    EXPECT_EQ(TrendStripSlots(1920, 40, At(50, 0)).size(), 10u);
    EXPECT_EQ(TrendStripSlots(199, 40, At(50, 0)).size(), 1u);
}

TEST(TrendStrip, PicturesOfTheSlots) {
    DataSession session;
    ConnectStation(session);
    Instant newest;
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    const std::vector<TrendStripSlot> slots = TrendStripSlots(906, 1000, FromMs(ToMs(newest) - 600000));
    SampleBuffer scratch;
    InitBuffer(scratch);
    std::vector<int> sizes;
    PictureCache cache;
    ReadStripPictures(session, 1, slots, scratch, cache, [&](int i, uint16_t, std::shared_ptr<const PicturePixels> p) {
        EXPECT_EQ(i, static_cast<int>(sizes.size()));
        ASSERT_NE(p, nullptr);
        sizes.push_back(p->width * p->height);
    });
    EXPECT_EQ(sizes, std::vector<int>(5, kStripPictureWidth * kStripPictureHeight));
    // Slots past the newest picture show the same one: decoded once.
    EXPECT_EQ(cache.Decodes() + cache.Hits(), 5u);
    EXPECT_EQ(cache.Hits(), 1u);
    const uint64_t decodes = cache.Decodes();
    ReadStripPictures(session, 1, slots, scratch, cache, [](int, uint16_t, std::shared_ptr<const PicturePixels>) {});
    EXPECT_EQ(cache.Decodes(), decodes);
    // A database that is not open has no pictures.
    int none = 0;
    ReadStripPictures(session, 3, slots, scratch, cache, [&](int, uint16_t, std::shared_ptr<const PicturePixels> p) {
        EXPECT_EQ(p, nullptr);
        ++none;
    });
    EXPECT_EQ(none, 5);
    FreeBuffer(scratch);
    session.CloseAllDatabases();
}

// Slots ten minutes apart over Berlin's autumn night: each shows the
// picture of its own moment, in the second pass of the repeated hour too.
TEST(TrendStrip, PicturesOfBothPassesOfTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteAroundMidnights(dir / "cam1", {testsupport::kAutumn}, true));
    DataSession session;
    const std::string folder = dir / "cam1";
    const char* paths[4] = {folder.c_str(), "", "", ""};
    session.Reconnect(paths);
    Instant start;
    dbEpochMsToInstant(testsupport::kAutumn + 110 * 60000, 0, &start.day, &start.time);  // 01:50 CEST
    // 200 points of 3 s a slot: 01:50 .. 02:50 CEST, 02:00 .. 02:50 CET, 03:00 CET.
    const std::vector<TrendStripSlot> slots = TrendStripSlots(2600, 3000, start);
    ASSERT_EQ(slots.size(), 14u);
    SampleBuffer scratch;
    InitBuffer(scratch);
    PictureCache cache;
    std::vector<int> greys(slots.size(), -1);
    ReadStripPictures(session, 0, slots, scratch, cache, [&](int i, uint16_t, std::shared_ptr<const PicturePixels> p) {
        if (p) greys[static_cast<size_t>(i)] = static_cast<int>(p->At(p->width / 2, p->height / 2) & 0xFF);
    });
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_NEAR(greys[i], testsupport::PictureGrey(110 + 10 * static_cast<int64_t>(i)), 3) << i;
    FreeBuffer(scratch);
    session.CloseAllDatabases();
}

TEST(TrendStrip, DatabaseBits) {
    EXPECT_EQ(DatabaseBit("N1: TP101"), 1);
    EXPECT_EQ(DatabaseBit("N4: TP101"), 8);
    EXPECT_EQ(DatabaseBit("N5: TP101"), 0);
    EXPECT_EQ(DatabaseBit("N0: TP101"), 0);
    EXPECT_EQ(DatabaseBit("TP101"), 0);
}

// The envelope read with a load: each column's range equals the exact
// range read of its interval, and a scrolled load holds the same as a full
// one at the new place.
TEST(TrendLoad, EnvelopeOfEachColumnIsTheRangeOfItsInterval) {
    DataSession session;
    ConnectStation(session);
    Instant newest;
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    LoadRequest r;
    r.points = 120;
    r.period = 7000;  // several recording periods per column
    r.begin = FromMs(ToMs(newest) - 600000);
    r.mask = 1;
    r.envelope[0] = {"TP101"};
    PointTable a;
    LoadTrendData(a, session, r);
    const int place = a.Envelope().Find(0, "TP101");
    ASSERT_GE(place, 0);
    auto expectRanges = [&](const PointTable& t, const LoadRequest& q) {
        const char* ids[] = {"TP101"};
        int varied = 0;
        for (int c = 0; c < q.points; ++c) {
            const Instant from = FromMs(ToMs(q.begin) + c * q.period), to = FromMs(ToMs(q.begin) + (c + 1) * q.period);
            DbRangeStats st{};
            ASSERT_EQ(dbGetRangeStats(session.Handle(0), from.day, from.time, to.day, to.time, session.Gmt() ? 1 : 0,
                                      ids, 1, &st), 1);
            double lo = 0, hi = 0;
            const bool has = t.Envelope().Range(place, c, lo, hi);
            ASSERT_EQ(has, st.valid > 0) << c;
            if (!has) continue;
            EXPECT_EQ(lo, st.minimum) << c;
            EXPECT_EQ(hi, st.maximum) << c;
            if (lo < hi) ++varied;
        }
        EXPECT_GT(varied, 0);  // the parameter moves within columns
    };
    expectRanges(a, r);
    // A scroll of 17 columns: the envelope stands for the new columns.
    r.full = false;
    r.shift = 17;
    r.begin = FromMs(ToMs(r.begin) + 17 * r.period);
    LoadTrendData(a, session, r);
    expectRanges(a, r);
    // No parameter asked for: none held.
    r.envelope[0].clear();
    LoadTrendData(a, session, r);
    EXPECT_LT(a.Envelope().Find(0, "TP101"), 0);
    session.CloseAllDatabases();
}

// Live steps: each step reads the envelope of the columns it reads points
// at only (the new ones and the few before them, which were the newest and
// may have been short of records, and one beside), and after many steps
// the envelope is the one a full load reads: for columns made of records
// while the recorder appends, and for columns made of summary nodes (which
// may reach over a column's edge) over a recorded archive. (A node the
// recorder closes after its column was read may take its extremes to the
// column beside: there the live screen keeps the exact range it read.)
TEST(TrendLoad, EnvelopeAfterManyLiveStepsEqualsAFullLoad) {
    for (const int64_t period : {1000, 15000}) {
        SCOPED_TRACE(period);
        const bool appending = period == 1000;
        testsupport::TempDir dir;
        testsupport::SmallStation station(dir.path(), 1, 200);
        const Instant start = At(DayNumber(20, 5, 2026), H(9));
        int64_t written = 0;
        // Records every 200 ms up to `end`, with a one-record spike now and then.
        auto recordUntil = [&](int64_t end) {
            for (; ToMs(start) + written * 200 < end; ++written) {
                const double v = 20 + (written * 37 % 101) * 0.5 + (written % 397 == 200 ? 300 : 0);
                station.Record(1, FromMs(ToMs(start) + written * 200), {{"TP101", v}});
            }
        };
        DataSession session;
        const std::string cam = dir.path() + "/cam1";
        const char* paths[4] = {cam.c_str(), "", "", ""};
        session.Reconnect(paths);
        LoadRequest r;
        r.points = 150;
        r.period = period;
        r.begin = start;
        r.mask = 1;
        r.envelope[0] = {"TP101"};
        // The screen ends where the recorder is: its last column is short.
        auto screenEnd = [&] { return ToMs(r.begin) + r.points * r.period - 300; };
        recordUntil(appending ? screenEnd() : screenEnd() + (50 * 12 + 1) * r.period);
        PointTable live;
        LoadTrendData(live, session, r);
        EXPECT_EQ(live.Envelope().LastReadColumns(), r.points);
        std::mt19937 random(7);
        for (int step = 0; step < 50; ++step) {
            r.full = false;
            r.shift = std::uniform_int_distribution<int>(1, 12)(random);
            r.begin = FromMs(ToMs(r.begin) + r.shift * r.period);
            recordUntil(screenEnd());
            LoadTrendData(live, session, r);
            // One more for the edge of the columns read.
            ASSERT_LE(live.Envelope().LastReadColumns(), r.shift + kRereadPoints + 1) << step;
        }
        r.full = true;
        PointTable full;
        LoadTrendData(full, session, r);
        const int a = live.Envelope().Find(0, "TP101"), b = full.Envelope().Find(0, "TP101");
        int spikes = 0, shown = 0;
        for (int c = 0; c < r.points; ++c) {
            double lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
            const bool has1 = live.Envelope().Range(a, c, lo1, hi1), has2 = full.Envelope().Range(b, c, lo2, hi2);
            ASSERT_EQ(has1, has2) << c;
            if (!has1) continue;
            ++shown;
            EXPECT_EQ(lo1, lo2) << c;
            EXPECT_EQ(hi1, hi2) << c;
            if (hi2 > 300) ++spikes;
        }
        EXPECT_GT(spikes, 0);
        EXPECT_GT(shown, r.points * 3 / 4);
        session.CloseAllDatabases();
        station.Close();
    }
}

TEST(TrendLoad, FromAStationOnlyTheMaskAndPartialEqualsFull) {
    DataSession session;
    ConnectStation(session);
    Instant newest;
    dbGetActualRecTime(session.Handle(1), &newest.day, &newest.time);
    ASSERT_NE(newest.day, 1);
    const int points = 400;
    const int64_t period = 250;
    LoadRequest r;
    r.points = points;
    r.period = period;
    r.begin = FromMs(ToMs(newest) - 150000);
    r.mask = 2;  // camera 2 only
    PointTable a;
    LoadTrendData(a, session, r);
    for (int c = 0; c < points; ++c) {
        EXPECT_EQ(a[c].buffers[0].section[0].current, nullptr);  // never read
        EXPECT_NE(a[c].buffers[1].section[0].current, nullptr);
    }
    EXPECT_EQ(a[points].buffers[1].section[0].current, nullptr);  // beyond the screen
    // Ten partial steps forward and back read what a full load reads.
    for (int shift : {40, 13, -25, 190, -3}) {
        r.full = false;
        r.shift = shift;
        r.begin = FromMs(ToMs(r.begin) + shift * period);
        LoadTrendData(a, session, r);
        PointTable b;
        LoadRequest full = r;
        full.full = true;
        LoadTrendData(b, session, full);
        for (int c = 0; c < points; ++c) {
            const SampleSection& x = a[c].buffers[1].section[2];
            const SampleSection& y = b[c].buffers[1].section[2];
            ASSERT_EQ(x.capacity, y.capacity);
            ASSERT_EQ(std::memcmp(x.data, y.data, static_cast<size_t>(x.capacity)), 0) << shift << " " << c;
        }
    }
    // Progress: a full load of 400 points at 250 ms shows 2% .. 100%.
    std::vector<int> shown;
    r.full = true;
    LoadTrendData(a, session, r, [&](int q) { shown.push_back(q); });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 2);
    EXPECT_EQ(shown.back(), 100);
    // The readers agree with ReadValue on every parameter of the station.
    std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    for (int i = 0; i < cat->count; ++i) {
        const ParamRecord& rec = cat->records[i];
        if (rec.database != 1) continue;
        const ColumnReader reader(rec.progId, 1);
        for (int c : {0, 17, 399}) {
            float fast = 0, slow = 0;
            EXPECT_EQ(reader.Read(a[c], fast), ReadValue(a[c], rec.progId, 1, nullptr, &slow));
            EXPECT_EQ(fast, slow) << rec.progId;
        }
    }
    session.CloseAllDatabases();
}

// The trend window's model: what a band or the time scale does with the
// operator's input, without a screen. A window of 1256 pixels (906 plot
// columns) at 1 s a column.
// Opens camera 1 of a small station as database 0.
static void ConnectFirstCamera(DataSession& session, const std::string& root) {
    const std::string cam = root + "/cam1";
    const char* paths[4] = {cam.c_str(), "", "", ""};
    session.Reconnect(paths);
}

// A load that shows its progress reads between the steps what one series
// from the window's begin reads, also across the night the clock goes
// back: the points lie whole periods of elapsed time apart, so the
// repeated hour is read twice (its second pass holds no records here).
TEST(TrendLoad, ProgressStepsReadWhatOneSeriesReads) {
    testsupport::EnvGuard tz{"TZ", std::string("Europe/Berlin")};
    testsupport::TempDir dir;
    testsupport::SmallStation station(dir.path(), 1, 1000);
    const uint16_t day = DayNumber(25, 10, 2026);  // 03:00 CEST is 02:00 CET
    for (int k = 0; k < 4 * 3600; k += 7) station.Record(1, At(day, H(0, 30) + k * 1000), {{"CNT106", k}});
    station.Close();
    DataSession session;
    ConnectFirstCamera(session, dir.path());
    LoadRequest r;
    r.points = 600;
    r.period = 31000;
    r.begin = At(day, H(0));
    r.mask = 1;
    PointTable whole, stepped;
    LoadTrendData(whole, session, r);
    int steps = 0;
    LoadTrendData(stepped, session, r, [&](int) { ++steps; });
    EXPECT_GT(steps, 50);
    const PointTable &a = whole, &b = stepped;
    int current = 0;
    for (int i = 0; i < r.points; ++i) {
        for (int s : {0, 2}) {
            const SampleSection &x = a[i].buffers[0].section[s], &y = b[i].buffers[0].section[s];
            ASSERT_EQ(std::memcmp(x.current, y.current, static_cast<size_t>(x.capacity)), 0) << i << " " << s;
        }
        current += IsCurrent(StatusWord(a[i].buffers[0]));
    }
    EXPECT_GT(current, 50);
    EXPECT_LT(current, r.points - 50);
    session.CloseAllDatabases();
}

// Each point of a load holds the sample ReadSlice reads at its instant, as
// far as anything reads it (the status and values of the first and third
// sections, and the moment they name: the load reads in UTC, ReadSlice in
// the session's clock): recorded samples, a pause of the recorder and
// instants past the newest record, on a full load and on scrolls each way.
namespace {
// The epoch ms of the instant a section's header names in a clock.
int64_t SectionEpochMs(const SampleSection& s, bool utc) {
    Instant at;
    std::memcpy(&at.day, s.current + 4, 2);
    std::memcpy(&at.time, s.current + 8, 4);
    return EpochMsOf(at, utc);
}
} // namespace

TEST(TrendLoad, PointsHoldWhatReadSliceReads) {
    testsupport::TempDir dir;
    testsupport::SmallStation station(dir.path(), 1, 200);
    const Instant start = At(DayNumber(20, 5, 2026), H(9));
    for (int k = 0; k < 3000; ++k)
        if (k < 1200 || k >= 1500)  // a pause of a minute
            station.Record(1, FromMs(ToMs(start) + k * 200), {{"TP101", 20 + k % 97 * 0.5}, {"CNT106", k}});
    station.Close();
    DataSession session;
    ConnectFirstCamera(session, dir.path());
    LoadRequest r;
    r.points = 500;
    r.period = 1300;  // not a multiple of the recording period
    r.begin = FromMs(ToMs(start) + 1000);  // the screen ends past the newest record
    r.mask = 1;
    PointTable table;
    const PointTable& loaded = table;
    Slice slice;
    auto expectSame = [&](const char* what) {
        int current = 0, gaps = 0;
        for (int i = 0; i < r.points; ++i) {
            ReadSlice(session, FromMs(ToMs(r.begin) + i * r.period), 0, slice);
            const SampleBuffer &a = loaded[i].buffers[0], &b = slice.buffers[0];
            for (int s : {0, 2}) {
                const SampleSection &x = a.section[s], &y = b.section[s];
                ASSERT_EQ(x.capacity, y.capacity) << what << " " << i;
                ASSERT_EQ(std::memcmp(x.current, y.current, 2), 0) << what << " point " << i << " section " << s;
                ASSERT_EQ(std::memcmp(x.current + 16, y.current + 16, static_cast<size_t>(x.capacity - 16)), 0)
                    << what << " point " << i << " section " << s;
                ASSERT_EQ(SectionEpochMs(x, true), SectionEpochMs(y, session.Gmt())) << what << " point " << i;
            }
            ++(IsCurrent(StatusWord(a)) ? current : gaps);
        }
        EXPECT_GT(current, 0) << what;
        EXPECT_GT(gaps, 0) << what;
    };
    LoadTrendData(table, session, r);
    expectSame("full");
    // With its progress shown, the load reads between the steps.
    int steps = 0;
    LoadTrendData(table, session, r, [&](int) { ++steps; });
    EXPECT_GT(steps, 50);
    expectSame("with progress");
    for (const int shift : {37, -120, 260}) {
        r.full = false;
        r.shift = shift;
        r.begin = FromMs(ToMs(r.begin) + shift * r.period);
        LoadTrendData(table, session, r);
        expectSame(shift > 0 ? "forward" : "back");
    }
    session.CloseAllDatabases();
}

namespace {

constexpr int kWidth = 1256;

struct ModelFixture {
    TrendModel m;
    TimeAxis axis{At(DayNumber(1, 3, 2024), H(23, 59)), 1000};
    ModelFixture() { m.VisibleBands = 2; }
    TrendRedraw Drag(int x0, int x1) {
        TrendRedraw r = m.Press(x0, kWidth, axis, false);
        r |= m.Move((x0 + x1) / 2, kWidth, axis, false);
        r |= m.Move(x1, kWidth, axis, false);
        r |= m.Release(x1, axis);
        return r;
    }
};

} // namespace

TEST(TrendModel, DragsSelectAcrossMidnight) {
    struct Case {
        int x0, x1;
        bool selected;
    };
    // 10 pixels select nothing, 11 do; dragging left selects nothing.
    for (const Case c : {Case{300, 310, false}, Case{300, 311, true}, Case{600, 450, false}, Case{200, 900, true}}) {
        SCOPED_TRACE(std::to_string(c.x0) + " -> " + std::to_string(c.x1));
        ModelFixture f;
        const TrendRedraw r = f.Drag(c.x0, c.x1);
        EXPECT_EQ(f.m.HasSelection(), c.selected);
        EXPECT_EQ(r.selectionMenu, c.selected);
        if (!c.selected) continue;
        EXPECT_TRUE(r.bands);  // every band draws the highlight
        EXPECT_EQ(ToMs(f.m.SelStartTime), ToMs(f.axis.start) + (c.x0 - kPlotLeft) * 1000);
        EXPECT_EQ(ToMs(f.m.SelEndTime), ToMs(f.axis.start) + (c.x1 - kPlotLeft) * 1000);
    }
    // 23:59 + 150 s: the selection ends on the next day.
    ModelFixture f;
    f.Drag(kPlotLeft + 30, kPlotLeft + 150);
    EXPECT_EQ(f.m.SelStartTime.day, f.axis.start.day);
    EXPECT_EQ(f.m.SelStartTime.time, H(23, 59, 30));
    EXPECT_EQ(f.m.SelEndTime.day, f.axis.start.day + 1);
    EXPECT_EQ(f.m.SelEndTime.time, H(0, 1, 30));
    int x0 = 0, x1 = 0;
    ASSERT_TRUE(SelectionSpan(f.axis, f.m.SelStartTime, f.m.SelEndTime, x0, x1));
    EXPECT_EQ(x0, kPlotLeft + 30);
    EXPECT_EQ(x1, kPlotLeft + 150);
}

TEST(TrendModel, OneSelectionForEveryBandAndAPressClearsItWithTheMarkers) {
    ModelFixture f;
    TrendRedraw seen;
    f.m.RightClick(700, 20, kWidth, kWidth, f.axis, false, seen);
    f.m.AddMarker(f.m.ClickColumn);
    f.Drag(300, 400);
    ASSERT_TRUE(f.m.HasSelection());
    EXPECT_EQ(f.m.Markers, std::vector<int>{550});  // a press without a selection keeps them
    // The press selects its time and clears the selection and the markers
    // of the whole window: every band draws again.
    const TrendRedraw r = f.m.Press(800, kWidth, f.axis, false);
    EXPECT_FALSE(f.m.HasSelection());
    EXPECT_TRUE(f.m.Markers.empty());
    EXPECT_EQ(f.m.LastMarker, -1);
    EXPECT_TRUE(r.bands);
    EXPECT_TRUE(r.timeScale);
    EXPECT_EQ(f.m.SelectedTimeX, 800);
    EXPECT_EQ(r.readout, 800 - kPlotLeft);
    // While the searcher is open a press starts nothing and keeps the
    // selection searched in; its end clears it.
    f.Drag(300, 400);
    f.m.BeginSearch();
    const TrendRedraw during = f.m.Press(500, kWidth, f.axis, false);
    EXPECT_FALSE(during.bands);
    EXPECT_FALSE(f.m.Release(500, f.axis).selectionMenu);
    EXPECT_TRUE(f.m.HasSelection());
    EXPECT_EQ(f.m.SelectedTimeX, 500);
    EXPECT_TRUE(f.m.EndSearch().bands);
    EXPECT_FALSE(f.m.HasSelection());
    EXPECT_FALSE(f.m.SearchOpen);
}

// The clicked-time readout names the column's instant in elapsed time, as
// the values beside it do: 125 s after 02:58 CEST on Berlin's autumn night
// is 02:00:05 CET (not 03:00:05), 70 min after 01:58 CET on the spring
// night is 04:08 CEST (not 03:08).
TEST(TrendModel, ClickedTimeWhereTheClockChanges) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    struct Case {
        Instant start;
        int64_t period;
        int column;
        int32_t shown;
    } cases[] = {
        {At(DayNumber(25, 10, 2026), H(2, 58)), 250, 500, H(2, 0, 5)},
        {At(DayNumber(29, 3, 2026), H(1, 58)), 5000, 840, H(4, 8)},
        {At(DayNumber(24, 10, 2026), H(2, 58)), 250, 500, H(3, 0, 5)},
    };
    for (const Case& c : cases) {
        TrendModel m;
        const TimeAxis axis{c.start, c.period};
        m.SelectTime(kPlotLeft + c.column, kWidth * 4, axis, false);
        EXPECT_EQ(m.ShownTime.time, c.shown) << c.column;
        EXPECT_EQ(m.SelectedTime.day, c.start.day);
        EXPECT_EQ(ToMs(m.SelectedTime), ToMs(axis.ColumnToTime(c.column)));
        // A right-click there names the column's instant for playback.
        TrendRedraw r;
        ASSERT_TRUE(m.RightClick(kPlotLeft + c.column, 5, kWidth * 4, kWidth * 4, axis, false, r));
        EXPECT_EQ(m.ClickEpochMs, axis.ColumnEpochMs(c.column));
        EXPECT_EQ(ToMs(m.ClickTime), ToMs(axis.ColumnToTime(c.column)));
    }
}

TEST(TrendModel, TimeScaleClicksAndRightClicks) {
    ModelFixture f;
    struct Case {
        int x;
        bool live, taken;
    };
    for (const Case c : {Case{150, false, false}, Case{151, false, true}, Case{kWidth - 202, false, true},
                         Case{kWidth - 201, false, false}, Case{400, true, false}}) {
        SCOPED_TRACE(c.x);
        TrendModel m;
        const TrendRedraw r = m.SelectTime(c.x, kWidth, f.axis, c.live);
        EXPECT_EQ(r.timeScale, c.taken);
        EXPECT_EQ(m.SelectedTimeX, c.taken ? c.x : -1);
        EXPECT_EQ(m.CursorColumn, c.taken ? c.x - kPlotLeft : 1);
    }
    // Past midnight the readout shows the time of day; the selected time
    // keeps the window start's day and is not reduced.
    TrendModel m;
    m.SelectTime(kPlotLeft + 120, kWidth, f.axis, false);
    EXPECT_EQ(m.ShownTime.time, H(0, 1));
    EXPECT_EQ(m.SelectedTime.day, f.axis.start.day);
    EXPECT_EQ(m.SelectedTime.time, H(24, 1));
    // No menu in the scale strip or the readout panel; the marker column
    // is at most W - 430.
    TrendRedraw r;
    EXPECT_FALSE(m.RightClick(150, 5, kWidth, kWidth, f.axis, false, r));
    EXPECT_FALSE(m.RightClick(kWidth - 199, 5, kWidth, kWidth, f.axis, false, r));
    EXPECT_TRUE(m.RightClick(kWidth - 200, 5, kWidth, kWidth, f.axis, false, r));
    EXPECT_EQ(m.ClickColumn, kWidth - 430);
    EXPECT_TRUE(m.RightClick(400, 7, kWidth, kWidth, f.axis, false, r));
    EXPECT_EQ(m.ClickColumn, 250);
    EXPECT_EQ(m.ClickY, 7);
    EXPECT_EQ(ToMs(m.ClickTime), ToMs(f.axis.start) + 250000);
    EXPECT_EQ(m.CursorX, -1);
}

TEST(TrendModel, MarkerRowsAndTheIntervalFromTheLastOne) {
    TrendModel m;
    struct Step {
        int column;
        std::vector<int> markers;
        bool repaint;
    };
    for (const Step& s : {Step{550, {550}, true}, Step{300, {300, 550}, true}, Step{550, {300, 550}, false},
                         Step{100, {100, 300, 550}, true}}) {
        const TrendRedraw r = m.AddMarker(s.column);
        EXPECT_EQ(m.Markers, s.markers);
        EXPECT_EQ(m.LastMarker, s.column);
        EXPECT_EQ(r.timeScale, s.repaint);
    }
    // The mouse 50 columns left of the last marker (100).
    EXPECT_TRUE(m.CursorLine(kPlotLeft + 50, false, 1000).interval);
    EXPECT_EQ(m.IntervalText, "dT=-00:00:50.000");
    EXPECT_EQ(m.CursorX, kPlotLeft + 50);
    const TrendRedraw r = m.RemoveMarkers();
    EXPECT_TRUE(r.bands);  // the curves are drawn over the marker lines
    EXPECT_TRUE(m.Markers.empty());
    EXPECT_EQ(m.IntervalText, "");
    EXPECT_FALSE(m.CursorLine(kPlotLeft + 60, false, 1000).interval);
    // Scaling a band removes the markers too.
    m.AddMarker(10);
    m.Bands[1].ScalesDirty = false;
    m.ToggleScale(1);
    EXPECT_TRUE(m.Markers.empty());
    EXPECT_TRUE(m.Bands[1].Scaled);
    EXPECT_TRUE(m.Bands[1].ScalesDirty);
    EXPECT_FALSE(m.Bands[0].Scaled);
}

TEST(TrendModel, ViewBoundsRefusedUnlessTheBottomIsBelowTheTop) {
    auto cat = StandardCatalogue();
    TrendModel m;
    m.LayoutBand(0, {Ref(1, "A0")}, cat.get(), 600, 200, 1260, 190);
    m.LayoutBand(1, {Ref(1, "A0"), Ref(1, "A1")}, cat.get(), 600, 200, 1260, 390);
    EXPECT_FLOAT_EQ(m.Bands[0].ViewLow, 0);  // one scale: its range
    EXPECT_FLOAT_EQ(m.Bands[0].ViewHigh, 100);
    EXPECT_EQ(m.Bands[1].NormalTop, 390);
    struct Case {
        float high, low;
        bool taken;
    };
    for (const Case c : {Case{50, 5, true}, Case{5, 50, false}, Case{7, 7, false}, Case{300, -100, true}}) {
        BandState before = m.Bands[0];
        m.Bands[0].ScalesDirty = false;
        EXPECT_EQ(m.SetViewBounds(0, c.high, c.low), c.taken);
        EXPECT_FLOAT_EQ(m.Bands[0].ViewHigh, c.taken ? c.high : before.ViewHigh);
        EXPECT_FLOAT_EQ(m.Bands[0].ViewLow, c.taken ? c.low : before.ViewLow);
        EXPECT_EQ(m.Bands[0].ScalesDirty, c.taken);
    }
}

TEST(TrendModel, ScrollShiftsDropTheClickedTimeAndKeepTheMarkerColumns) {
    struct Case {
        int shift;
        bool drawn, kept;
    };
    for (const Case c : {Case{0, true, true}, Case{5, true, false}, Case{-3, true, false}, Case{5, false, true}}) {
        SCOPED_TRACE(c.shift);
        ModelFixture f;
        f.m.SelectTime(400, kWidth, f.axis, false);
        f.m.AddMarker(300);
        const TrendRedraw r = f.m.Loaded(c.shift, c.drawn);
        EXPECT_EQ(f.m.ShownTime.time != -1, c.kept);
        EXPECT_EQ(r.timeScale, !c.kept);
        EXPECT_EQ(f.m.Markers, std::vector<int>{300});  // markers are columns, not instants
        EXPECT_EQ(f.m.SelectedTimeX, 400);
    }
}
