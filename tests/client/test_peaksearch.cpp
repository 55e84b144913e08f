// The peak searcher's walk over a fake archive of one value per second.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "clock_change_fixture.h"
#include "guards.h"
#include "tempdir.h"
#include "wait.h"
#include "trends/model/peaksearch.h"

namespace {

// Values at whole seconds of day 100; seconds without a value have no data.
class FakeArchive : public PeakReader {
public:
    std::map<int64_t, float> values;  // second -> value
    int reads = 0;
    Instant first{100, 0}, last{100, 86399000};
    uint16_t Read(const Instant& at, float& value) override {
        ++reads;
        auto it = values.find(Second(at));
        if (at.day != 100 || it == values.end()) return 0;
        value = it->second;
        return 0xFFFF;
    }
    std::string Text(const Instant& at) override {
        auto it = values.find(Second(at));
        return it == values.end() ? std::string() : std::to_string(static_cast<int>(it->second));
    }
    bool Recorded(Instant& f, Instant& l) override {
        f = first;
        l = last;
        return true;
    }
    static int64_t Second(const Instant& at) { return at.time / 1000; }
    void Fill(int from, std::initializer_list<float> vs) {
        int s = from;
        for (float v : vs) values[s++] = v;
    }
};

Instant At(int second) { return Instant{100, second * 1000}; }

struct Walker {
    PeakSettings s;
    PeakState st;
    StopToken stop;
    Walker(PeakType type, int startSecond) {
        s.viewLow = 0;
        s.viewHigh = 100;  // level 5
        s.threshold = 0.1f;
        s.type = type;
        st.current = At(startSecond);
    }
    PeakResult Walk(FakeArchive& a, PeakDirection d = PeakDirection::Forwards) {
        s.direction = d;
        return WalkToPeak(s, st, a, stop, nullptr);
    }
};

} // namespace

TEST(PeakSearch, AscendingFirstRiseNoRearmOnSteadyRiseThenDipAndRise) {
    FakeArchive a;
    //           0   1   2   3   4   5   6   7   8   9
    a.Fill(0, {10, 10, 12, 20, 30, 40, 38, 50, 50, 50});
    Walker w(PeakType::Ascending, 0);
    PeakResult r = w.Walk(a);
    ASSERT_EQ(r.end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 2000);  // 12 > 10 * 1.1
    EXPECT_EQ(PeakResultText(r), "Peak found (Previous value= 10, peak= 12)");
    EXPECT_FALSE(w.st.armed);
    // The steady rise 20, 30, 40 does not re-arm; the dip to 38 does, and 50 is the next peak.
    r = w.Walk(a);
    ASSERT_EQ(r.end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 7000);
    EXPECT_EQ(r.previousText, "38");
    EXPECT_EQ(w.st.elapsed, 7000);
}

TEST(PeakSearch, DescendingBackwardsAndTheLevel) {
    FakeArchive a;
    a.Fill(0, {5, 50, 45, 40, 45, 30});
    Walker w(PeakType::Descending, 5);
    // Backwards, judged in the order of time: 45 -> 30 is a fall, found at
    // once; the walk stands on the sample after it.
    PeakResult r = w.Walk(a, PeakDirection::Backwards);
    ASSERT_EQ(r.end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 5000);
    EXPECT_EQ(PeakResultText(r), "Peak found (Previous value= 45, peak= 30)");
    // Then 40 -> 45 (a rise) arms, and 45 -> 40 is the next fall.
    r = w.Walk(a, PeakDirection::Backwards);
    ASSERT_EQ(r.end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 3000);
    EXPECT_EQ(PeakResultText(r), "Peak found (Previous value= 45, peak= 40)");
    EXPECT_EQ(w.st.elapsed, -2000);
    // A value exactly at the level (5) is ignored: nothing more is found; the walk leaves the archive.
    a.first = At(0);
    r = w.Walk(a, PeakDirection::Backwards);
    EXPECT_EQ(r.end, PeakEnd::LeftArchive);
    EXPECT_EQ(PeakResultText(r), "Peak not found");
}

// "Ascending" backwards finds a rise, as forwards: a fall is no peak, and
// the values are reported earlier first.
TEST(PeakSearch, AscendingBackwardsFindsARiseNotAFall) {
    FakeArchive a;
    //           0   1   2   3   4   5   6   7
    a.Fill(0, {10, 10, 20, 20, 20, 10, 10, 10});
    Walker w(PeakType::Ascending, 7);
    PeakResult r = w.Walk(a, PeakDirection::Backwards);
    ASSERT_EQ(r.end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 2000);  // the rise 10 -> 20 between seconds 1 and 2, not the fall at 5
    EXPECT_EQ(PeakResultText(r), "Peak found (Previous value= 10, peak= 20)");
    a.first = At(0);
    EXPECT_EQ(w.Walk(a, PeakDirection::Backwards).end, PeakEnd::LeftArchive);
}

TEST(PeakSearch, BothMethodsAlternate) {
    FakeArchive a;
    a.Fill(0, {20, 30, 31, 20, 18, 30, 40});
    Walker w(PeakType::Both, 0);
    ASSERT_EQ(w.Walk(a).end, PeakEnd::Found);  // a rise first: 30 > 22
    EXPECT_EQ(w.st.current.time, 1000);
    EXPECT_EQ(w.st.bothState, 2);
    // After a rise it waits for a move down (31 -> 20 arms and is a fall).
    ASSERT_EQ(w.Walk(a).end, PeakEnd::Found);
    EXPECT_EQ(w.st.current.time, 3000);
    EXPECT_EQ(w.st.bothState, 1);
    ASSERT_EQ(w.Walk(a).end, PeakEnd::Found);  // then a move up: 18 -> 30
    EXPECT_EQ(w.st.current.time, 5000);
}

TEST(PeakSearch, IntervalEndsGaugeAndGaps) {
    FakeArchive a;
    a.Fill(0, {10, 10, 10});
    a.Fill(4, {10, 10});  // second 3 has no data: no jump across it either
    Walker w(PeakType::Ascending, 0);
    w.s.intervalMode = true;
    w.s.start = At(0);
    w.s.end = At(5);
    struct Gauge : JobProgress {
        int64_t last = -1;
        void Range(int64_t) override {}
        void Progress(int64_t v) override { last = v; }
    } gauge;
    w.s.direction = PeakDirection::Forwards;
    PeakResult r = WalkToPeak(w.s, w.st, a, w.stop, &gauge);
    EXPECT_EQ(r.end, PeakEnd::EndOfInterval);
    EXPECT_STREQ(PeakEndMessage(r.end), "Search came to an end of the interval");
    EXPECT_EQ(w.st.current.time, 6000);
    EXPECT_EQ(gauge.last, 6);
    r = WalkToPeak([&] { auto s = w.s; s.direction = PeakDirection::Backwards; return s; }(), w.st, a, w.stop, &gauge);
    EXPECT_EQ(r.end, PeakEnd::BeginOfInterval);
    EXPECT_STREQ(PeakEndMessage(r.end), "Search came to an begin of the interval");
    EXPECT_EQ(gauge.last, -1);  // elapsed -1 s: the walk stands one second before the start
    // Starting in a gap, the first value is not a jump from nothing.
    EXPECT_EQ(w.st.current.day, 99);
    EXPECT_EQ(IntervalSeconds(At(0), Instant{101, 500}), 86400);
}

TEST(PeakSearch, StepZeroRunsUntilStop) {
    FakeArchive a;
    a.Fill(0, {10});
    Walker w(PeakType::Ascending, 0);
    w.s.stepSeconds = 0;
    PeakResult r;
    std::thread t([&] { r = w.Walk(a); });
    EXPECT_TRUE(testsupport::Eventually([&] { return a.reads >= 1000; }));
    w.stop.RequestStop();
    t.join();
    EXPECT_EQ(r.end, PeakEnd::Stopped);
    EXPECT_EQ(w.st.current.time, 0);
}

TEST(PeakSearch, SettingsTexts) {
    std::string fixed;
    EXPECT_FLOAT_EQ(PeakThreshold("0.03", &fixed), 0.03f);
    EXPECT_TRUE(fixed.empty());
    for (const char* t : {"0", "0.00001", "abc", "-1", ""}) {
        fixed.clear();
        EXPECT_FLOAT_EQ(PeakThreshold(t, &fixed), 0.0001f) << t;
        EXPECT_EQ(fixed, "0.0001");
    }
    EXPECT_EQ(PeakStepSeconds("5"), 5);
    EXPECT_EQ(PeakStepSeconds("x"), 0);
}

TEST(PeakSearch, OldestMonthOfTheRing) {
    const Instant newest{DayNumber(15, 3, 2013), 1000};
    EXPECT_EQ(OldestInRing(newest, 1).day, DayNumber(1, 3, 2013));
    EXPECT_EQ(OldestInRing(newest, 12).day, DayNumber(1, 4, 2012));
    EXPECT_EQ(OldestInRing(newest, 3).day, DayNumber(1, 1, 2013));
    EXPECT_EQ(OldestInRing(newest, 0).day, 0);
}

// A walk over a database recorded across Berlin's autumn night, whose
// TP101 jumps from 100 to 200 at 02:10 CET, in the second pass of the
// repeated hour (190 minutes after midnight): from 01:50 CEST in minute
// steps the walk passes through the first pass and finds the jump where it
// was recorded, not at 03:00 CET an hour later.
TEST(PeakWalk, ThroughTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteAroundMidnights(dir / "cam1", {testsupport::kAutumn}, false, 190));
    DataSession session;
    const std::string folder = dir / "cam1";
    const char* paths[4] = {folder.c_str(), "", "", ""};
    session.Reconnect(paths);
    {
        SessionPeakReader reader(session, 0, "TP101");
        PeakSettings s;
        s.viewLow = 0;
        s.viewHigh = 1000;
        s.stepSeconds = 60;
        PeakState st;
        st.current = ToWalkInstant(testsupport::kAutumn + 110 * 60000LL);
        StopToken stop;
        const PeakResult r = WalkToPeak(s, st, reader, stop, nullptr);
        ASSERT_EQ(r.end, PeakEnd::Found);
        EXPECT_EQ(EpochMsOf(st.current, true), testsupport::kAutumn + 190 * 60000LL);
        EXPECT_EQ(FromWalkInstant(st.current, false).time, 2 * 3600000 + 10 * 60000);
        EXPECT_EQ(r.peakText, "200.0");
    }
    session.CloseAllDatabases();
}
