// The frame windows' keys without a window: what each key does in each
// mode and place, the moves the keys make through the archive, the
// selection made with Shift, and the lists of keys the help shows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tables/model/tablekeys.h"
#include "tables/model/tablemodel.h"
#include "tables/model/tablestate.h"
#include "trend_fixture.h"
#include "trends/model/keys.h"
#include "trends/model/timeaxis.h"
#include "trends/model/trendmodel.h"
#include "trends/model/trendstate.h"

using namespace trendtest;

namespace {

const char* const kCommandNames[] = {"None", "Cursor", "Page", "Oldest", "Live", "Screen",
                                     "GoTo", "Marker", "Clear", "Menu"};

std::string Describe(const TrendKeyAction& a) {
    std::ostringstream o;
    o << kCommandNames[static_cast<int>(a.command)] << (a.toArchive ? " toArchive" : "") << " column " << a.column
      << " scroll " << a.scroll << (a.extend ? " extend" : "") << " choice " << a.choice;
    return o.str();
}

TrendKeyAction Act(TrendKeyCommand command, int column = -1, int64_t scroll = 0, bool toArchive = false,
                   bool extend = false, int choice = -1) {
    TrendKeyAction a;
    a.command = command;
    a.column = column;
    a.scroll = scroll;
    a.toArchive = toArchive;
    a.extend = extend;
    a.choice = choice;
    return a;
}

// A window of client width 1256: cursor columns 1 .. 904, archive
// "Sample = 250 ms" with the cursor at column 100.
TrendKeyPlace Place(bool live = false, int cursor = 100, int choice = 10) {
    TrendKeyPlace p;
    p.live = live;
    p.cursor = cursor;
    p.first = 1;
    p.last = 904;
    p.choice = choice;
    p.choices = live ? 9 : 13;
    return p;
}

} // namespace

TEST(TrendKeys, EveryKeyInEachModeAndPlace) {
    using C = TrendKeyCommand;
    struct Case {
        const char* what;
        Key key;
        int modifiers;
        TrendKeyPlace place;
        TrendKeyAction expected;
    };
    const Case cases[] = {
        {"Left", Key::Left, kModNone, Place(), Act(C::Cursor, 99)},
        {"Right", Key::Right, kModNone, Place(), Act(C::Cursor, 101)},
        {"Shift+Right extends by ten", Key::Right, kModShift, Place(), Act(C::Cursor, 110, 0, false, true)},
        {"Shift+Left past the left edge scrolls", Key::Left, kModShift, Place(false, 5),
         Act(C::Cursor, 1, -6, false, true)},
        {"Right at the right edge scrolls", Key::Right, kModNone, Place(false, 904), Act(C::Cursor, 904, 1)},
        {"Left without a cursor starts in the middle", Key::Left, kModNone, Place(false, -1), Act(C::Cursor, 451)},
        {"Shift+Right without a cursor selects nothing", Key::Right, kModShift, Place(false, -1),
         Act(C::Cursor, 462)},
        {"Left in live mode holds the screen", Key::Left, kModNone, Place(true, 904, 6), Act(C::Cursor, 903, 0, true)},
        {"Ctrl+Left", Key::Left, kModCtrl, Place(), Act(C::None)},
        {"PageUp", Key::PageUp, kModNone, Place(), Act(C::Page, -1, -1)},
        {"PageDown", Key::PageDown, kModNone, Place(), Act(C::Page, -1, 1)},
        {"PageUp in live mode only holds the screen", Key::PageUp, kModNone, Place(true), Act(C::Page, -1, 0, true)},
        {"Alt+PageUp", Key::PageUp, kModAlt, Place(), Act(C::None)},
        {"Home", Key::Home, kModNone, Place(), Act(C::Oldest)},
        {"Home in live mode", Key::Home, kModNone, Place(true), Act(C::Oldest, -1, 0, true)},
        {"End", Key::End, kModNone, Place(), Act(C::Live)},
        {"End in live mode", Key::End, kModNone, Place(true), Act(C::None)},
        {"+ a shorter screen", Key::Plus, kModNone, Place(), Act(C::Screen, 100, 0, false, false, 11)},
        {"Shift and + (a shifted key)", Key::Plus, kModShift, Place(), Act(C::Screen, 100, 0, false, false, 11)},
        {"- a longer screen", Key::Minus, kModNone, Place(), Act(C::Screen, 100, 0, false, false, 9)},
        {"+ without a cursor keeps the middle", Key::Plus, kModNone, Place(false, -1),
         Act(C::Screen, 452, 0, false, false, 11)},
        {"+ at the shortest screen", Key::Plus, kModNone, Place(false, 100, 12), Act(C::None)},
        {"- at the longest screen", Key::Minus, kModNone, Place(false, 100, 0), Act(C::None)},
        {"+ in live mode's list", Key::Plus, kModNone, Place(true, 904, 8), Act(C::None)},
        {"- in live mode's list", Key::Minus, kModNone, Place(true, 904, 8), Act(C::Screen, 904, 0, false, false, 7)},
        {"+ without a screen chosen", Key::Plus, kModNone, Place(false, 100, -1), Act(C::None)},
        {"Ctrl+G", Key::G, kModCtrl, Place(), Act(C::GoTo)},
        {"Ctrl+G in live mode", Key::G, kModCtrl, Place(true), Act(C::GoTo, -1, 0, true)},
        {"G", Key::G, kModNone, Place(), Act(C::None)},
        {"M", Key::M, kModNone, Place(), Act(C::Marker, 100)},
        {"M without a cursor", Key::M, kModNone, Place(false, -1), Act(C::None)},
        {"Ctrl+M", Key::M, kModCtrl, Place(), Act(C::None)},
        {"Escape", Key::Escape, kModNone, Place(), Act(C::Clear)},
        {"Menu", Key::Menu, kModNone, Place(), Act(C::Menu, 100)},
        {"Shift+F10", Key::F10, kModShift, Place(), Act(C::Menu, 100)},
        {"F10", Key::F10, kModNone, Place(), Act(C::None)},
        {"Enter: the cameras at the cursor", Key::Enter, kModNone, Place(), Act(C::Cameras, 100)},
        {"Enter without a cursor", Key::Enter, kModNone, Place(false, -1), Act(C::None)},
        {"Shift+Enter", Key::Enter, kModShift, Place(), Act(C::None)},
        {"a key the window does not take", Key::Other, kModNone, Place(), Act(C::None)},
    };
    for (const Case& c : cases) {
        const TrendKeyAction got = TrendKey(c.key, c.modifiers, c.place);
        EXPECT_EQ(got, c.expected) << c.what << ": " << Describe(got) << ", expected " << Describe(c.expected);
    }
}

TEST(TrendKeys, MovesThroughTheArchiveAcrossMidnight) {
    const uint16_t day = DayNumber(1, 3, 2024);
    TrendState s;
    s.choice = 9;  // "Sample = 1 s"
    s.SetPoints(906);
    ASSERT_EQ(s.period, 1000);
    s.begin = At(day, H(23, 59));
    s.reloadPending = false;
    // Less than half a screen: the loaded points move.
    TrendAction a = MoveScreen(s, 120);
    EXPECT_EQ(s.begin.day, day + 1);
    EXPECT_EQ(s.begin.time, H(0, 1));
    EXPECT_TRUE(a.load);
    EXPECT_FALSE(a.full);
    EXPECT_EQ(a.shift, 120);
    EXPECT_FALSE(a.clearCursorColumn);  // the cursor stays where the key left it
    // A screen back: every point is read, the begin goes back over midnight.
    a = MoveScreen(s, -906);
    EXPECT_TRUE(a.full);
    EXPECT_EQ(ToMs(s.begin), ToMs(At(day, H(23, 59))) + 120000 - 906000);
    // A pending reload reads every point even for a small move.
    s.reloadPending = true;
    EXPECT_TRUE(MoveScreen(s, 1).full);
}

TEST(TrendKeys, ShorterAndLongerScreensKeepTheCursorsInstant) {
    const uint16_t day = DayNumber(1, 3, 2024);
    TrendState s;
    s.choice = 10;  // "Sample = 250 ms"
    s.SetPoints(906);
    s.begin = At(day, H(23, 58));
    const int column = 700;
    const int64_t moment = ToMs(s.begin) + column * 250;  // after midnight
    for (int choice : {9, 8, 7, 6, 5}) {
        SCOPED_TRACE(choice);
        const TrendAction a = ZoomScreen(s, choice, column);
        EXPECT_TRUE(a.load && a.full);
        EXPECT_EQ(s.period, s.PeriodOf(choice));
        // Within a column of the instant (a "Screen" period is not a whole
        // number of ms per column).
        EXPECT_NEAR(static_cast<double>(ToMs(s.begin) + column * s.period), static_cast<double>(moment), s.period);
    }
    // "Screen = 24 h" starts at midnight of the cursor's day, and does not scroll.
    ZoomScreen(s, 2, column);
    EXPECT_EQ(s.begin.time, 0);
    EXPECT_FALSE(s.scrollEnabled);
    EXPECT_EQ(ToMs(s.begin) / kDayMs, (moment - (moment % kDayMs)) / kDayMs);
}

TEST(TrendKeys, LeavingLiveModeHoldsTheScreen) {
    TrendState s;
    s.live = true;
    s.choice = 3;  // live "Sample = 10 s"
    s.SetPoints(906);
    const int64_t period = s.period;
    s.begin = At(DayNumber(1, 3, 2024), H(11, 40, 3, 500));
    const Instant begin = s.begin;
    const TrendAction a = HoldLive(s);
    EXPECT_FALSE(s.live);
    EXPECT_EQ(s.choice, 7);  // archive "Sample = 10 s"
    EXPECT_EQ(s.period, period);
    EXPECT_EQ(ToMs(s.begin), ToMs(begin));
    EXPECT_TRUE(s.scrollEnabled);
    EXPECT_TRUE(a.load && a.full);
    // Live "Sample = 100 ms" too keeps its period (the mode buttons would
    // take "Sample = 250 ms").
    s.live = true;
    s.choice = 7;
    HoldLive(s);
    EXPECT_EQ(s.choice, 11);
    EXPECT_EQ(s.period, 100);
    // In archive mode nothing changes.
    EXPECT_FALSE(HoldLive(s).load);
}

TEST(TrendKeys, ShiftAndTheCursorSelectAnInterval) {
    constexpr int kWidth = 1256;
    TrendModel m;
    const TimeAxis axis{At(DayNumber(1, 3, 2024), H(23, 59)), 1000};
    auto from = [&](int column) { return axis.ColumnToTime(column); };
    // The cursor at column 100 by a plain move: it is selected as by a click.
    TrendRedraw r = m.KeyCursor(from(99), 100, false, kWidth, axis, false);
    EXPECT_EQ(m.CursorColumn, 100);
    EXPECT_EQ(m.SelectedTimeX, kPlotLeft + 100);
    EXPECT_EQ(r.readout, 100);
    EXPECT_FALSE(m.HasSelection());
    // Ten columns to the right select them (a drag that short is a click,
    // the keys' columns are chosen one by one); ten more extend it.
    m.KeyCursor(from(100), 110, true, kWidth, axis, false);
    EXPECT_TRUE(m.HasSelection());
    EXPECT_EQ(ToMs(m.SelEndTime), ToMs(from(110)));
    r = m.KeyCursor(from(110), 120, true, kWidth, axis, false);
    EXPECT_TRUE(m.HasSelection());
    EXPECT_TRUE(r.bands);
    EXPECT_EQ(ToMs(m.SelStartTime), ToMs(from(100)));
    EXPECT_EQ(ToMs(m.SelEndTime), ToMs(from(120)));  // past midnight
    EXPECT_EQ(m.SelEndTime.day, axis.start.day + 1);
    // Back past where Shift began: the selection lies on the other side.
    m.KeyCursor(from(120), 80, true, kWidth, axis, false);
    EXPECT_EQ(ToMs(m.SelStartTime), ToMs(from(80)));
    EXPECT_EQ(ToMs(m.SelEndTime), ToMs(from(100)));
    // A plain move keeps the selection but begins no new one from the old
    // anchor; Escape clears it and the markers.
    m.KeyCursor(from(80), 81, false, kWidth, axis, false);
    EXPECT_TRUE(m.HasSelection());
    m.KeyCursor(from(81), 101, true, kWidth, axis, false);
    EXPECT_EQ(ToMs(m.SelStartTime), ToMs(from(81)));
    m.AddMarker(101);
    r = m.ClearSelection();
    EXPECT_FALSE(m.HasSelection());
    EXPECT_TRUE(m.Markers.empty());
    EXPECT_TRUE(r.bands && r.timeScale);
    // A press of the mouse ends the keys' anchor as well.
    m.KeyCursor(from(101), 111, true, kWidth, axis, false);
    m.Press(kPlotLeft + 300, kWidth, axis, false);
    m.Release(kPlotLeft + 300, axis);
    m.KeyCursor(from(150), 160, true, kWidth, axis, false);
    EXPECT_EQ(ToMs(m.SelStartTime), ToMs(from(150)));
}

TEST(TrendKeys, OldestRecordedOfTheFramesDatabases) {
    DataSession session;
    ConnectStation(session);
    Instant oldest;
    EXPECT_FALSE(OldestRecorded(session, 0, oldest));
    EXPECT_FALSE(OldestRecorded(session, 0b0100, oldest));  // a database that is not open
    ASSERT_TRUE(OldestRecorded(session, 0b0001, oldest));
    // The database's first record, before its newest one.
    Instant first;
    ASSERT_EQ(dbGetOldestRecTime(session.Handle(0), 0, &first.day, &first.time), 1);
    EXPECT_EQ(ToMs(oldest), ToMs(first));
    Instant newest;
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    EXPECT_LT(ToMs(oldest), ToMs(newest));
    // Of two databases the older start.
    Instant second, both;
    ASSERT_TRUE(OldestRecorded(session, 0b0010, second));
    ASSERT_TRUE(OldestRecorded(session, 0b0011, both));
    EXPECT_EQ(ToMs(both), std::min(ToMs(oldest), ToMs(second)));
    session.CloseAllDatabases();
}

TEST(TableKeys, EveryKeyInEachMode) {
    using C = TableKeyCommand;
    struct Case {
        const char* what;
        Key key;
        int modifiers;
        bool live;
        TableKeyAction expected;
    };
    auto act = [](C command, int steps = 0, bool toArchive = false) {
        TableKeyAction a;
        a.command = command;
        a.steps = steps;
        a.toArchive = toArchive;
        return a;
    };
    const Case cases[] = {
        {"Left", Key::Left, kModNone, false, act(C::Step, -1)},
        {"Right", Key::Right, kModNone, false, act(C::Step, 1)},
        {"PageUp", Key::PageUp, kModNone, false, act(C::Step, -13)},
        {"PageDown", Key::PageDown, kModNone, false, act(C::Step, 13)},
        {"Right in live mode", Key::Right, kModNone, true, act(C::Step, 1, true)},
        {"Shift+Left", Key::Left, kModShift, false, act(C::None)},
        {"End", Key::End, kModNone, false, act(C::Live)},
        {"End in live mode", Key::End, kModNone, true, act(C::None)},
        {"Ctrl+G", Key::G, kModCtrl, false, act(C::GoTo)},
        {"Ctrl+G in live mode", Key::G, kModCtrl, true, act(C::GoTo, 0, true)},
        {"Home", Key::Home, kModNone, false, act(C::None)},
        {"M", Key::M, kModNone, false, act(C::None)},
        {"Menu", Key::Menu, kModNone, true, act(C::Menu)},
        {"Shift+F10", Key::F10, kModShift, false, act(C::Menu)},
        {"F10", Key::F10, kModNone, false, act(C::None)},
    };
    for (const Case& c : cases) {
        const TableKeyAction got = TableKey(c.key, c.modifiers, c.live, 13);
        EXPECT_EQ(got, c.expected) << c.what << ": " << static_cast<int>(got.command) << " " << got.steps << " "
                                   << got.toArchive;
    }
}

TEST(TableKeys, AScreenBackAcrossMidnightAndLiveHeld) {
    TableModel model(14);
    model.SetPeriod(250);
    const uint16_t day = DayNumber(1, 3, 2024);
    model.SetStart(At(day, H(0, 0, 1)));
    model.Step(-13);
    EXPECT_EQ(model.Start().day, day - 1);
    EXPECT_EQ(model.Start().time, H(23, 59, 57, 750));
    model.Step(13);
    EXPECT_EQ(ToMs(model.Start()), ToMs(At(day, H(0, 0, 1))));

    TableState s;
    s.live = true;
    s.sampling = 3;
    const TableAction a = HoldLive(s);
    EXPECT_FALSE(s.live);
    EXPECT_EQ(s.sampling, 3);  // the mode button would start again at "Sample = 250 ms"
    EXPECT_TRUE(a.stopTimer && a.lamps);
    EXPECT_FALSE(a.values || a.header || a.refillSampling);
}

// The help page and the "Keys" message list the keys of the models' own tables.
TEST(Keys, HelpPageListsEveryKey) {
    std::ifstream in(TRAKVUE_HELP_PAGE);
    ASSERT_TRUE(in) << TRAKVUE_HELP_PAGE;
    std::stringstream page;
    page << in.rdbuf();
    for (const auto* lines : {&TrendKeyHelp(), &TableKeyHelp()})
        for (const KeyHelpLine& l : *lines) EXPECT_NE(page.str().find(l.keys), std::string::npos) << l.keys;
    const std::string text = KeyHelpText("Table window", TableKeyHelp());
    EXPECT_EQ(text.substr(0, text.find('\n', 13) + 1), "Table window\nLeft, Right: one sample back or forward\n");
}
