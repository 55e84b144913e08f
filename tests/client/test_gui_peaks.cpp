// The peak searcher and the view bounds dialog on a station whose TP101
// jumps by 60 every ten minutes (down at 11:10, up at 11:20, down at 11:30,
// up at 11:40).
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>

#include "data/catalogue.h"
#include "data/session.h"
#include "gui_support.h"
#include "guards.h"
#include "platform/clock.h"
#include "trends/searchpick.h"
#include "trends/setbounds.h"
#include "widgets/messages.h"

namespace {

constexpr int32_t H(int h, int m = 0, int s = 0) { return ((h * 60 + m) * 60 + s) * 1000; }

class Peaks : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        guitest::ConnectClockedStation(session);
        if (HasFatalFailure()) return;
    }
    void TearDown() override { session.CloseAllDatabases(); }

    // Runs the event loop until the dialog's walk has ended and been shown.
    static void WaitForWalk(CSearchPick& dlg) {
        // The dialog's 20 ms poll, asked at every turn of the pump once the
        // updates the walk posted are handled.
        ASSERT_TRUE(guitest::WaitUntil([&dlg] {
            wxTheApp->ProcessPendingEvents();
            dlg.Poll();
            return !dlg.Searching();
        }));
    }

    testsupport::EnvGuard tz{"TZ", std::string("UTC")};
    DataSession session;
    std::atomic<int> dialogs{0};
    Instant At(int32_t time) const { return Instant{DayNumber(1, 3, 2024), time}; }
};

} // namespace

TEST_F(Peaks, WalksFindTheJumpsAndCentreThem) {
    std::vector<Instant> shown, played;
    CSearchPick::Actions actions{[&](const Instant& at, int64_t) { shown.push_back(at); },
                                 [&](const Instant& at) { played.push_back(at); }};
    CSearchPick dlg(nullptr, guitest::Context(session, dialogs), guitest::SearchRequest(0, false, 0, 400, At(H(11, 0, 30)), At(H(12)), {"N1: TP101", "N1: NOPE"}), actions);
    EXPECT_EQ(dlg.GetTitle(), "Peak searcher");
    EXPECT_EQ(dlg.Parameter()->GetCount(), 2u);
    EXPECT_EQ(dlg.Parameter()->GetString(1), "");  // an entry without a record
    EXPECT_EQ(dlg.StartText()->GetValue(), "01.03.2024  11:00:30.000");
    EXPECT_FALSE(dlg.PlayButton()->IsEnabled());  // the first walk runs at once
    EXPECT_EQ(dlg.StopButton()->GetLabel(), "Stop");
    WaitForWalk(dlg);
    EXPECT_EQ(dlg.State().current.time, H(11, 20));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].time, H(11, 20));
    EXPECT_TRUE(dlg.Result()->GetLabel().StartsWith("Peak found (Previous value= "));
    EXPECT_EQ(dlg.StopButton()->GetLabel(), "Close");
    EXPECT_TRUE(dlg.PlayButton()->IsEnabled());
    dlg.OnPlay();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].time, H(11, 19, 58));  // two seconds before the peak

    // The fall at 11:30 arms the rise at 11:40. Backwards from there the
    // fall at 11:30 is no rise: it arms the search, and the rise found is
    // the one at 11:20, the walk standing on its first high sample.
    dlg.StartWalk(PeakDirection::Forwards);
    WaitForWalk(dlg);
    EXPECT_EQ(dlg.State().current.time, H(11, 40));
    dlg.StartWalk(PeakDirection::Backwards);
    WaitForWalk(dlg);
    EXPECT_EQ(dlg.State().current.time, H(11, 20));
    EXPECT_EQ(dlg.State().elapsed, (H(11, 20) - H(11, 0, 30)));
}

// The walk reads the database its parameter's reference names ("N2"),
// whichever camera the trend window shows pictures of.
TEST_F(Peaks, WalkReadsTheDatabaseOfTheParameter) {
    session.CloseAllDatabases();
    const std::string station = guitest::ClockedStation() + "/cam1";
    const char* paths[4] = {"", station.c_str(), "", ""};
    session.Reconnect(paths);
    ASSERT_NE(session.Handle(1), DB_INVALID_HANDLE);
    CSearchPick dlg(nullptr, guitest::Context(session, dialogs), guitest::SearchRequest(0, false, 0, 400, At(H(11, 0, 30)), At(H(12)), {"N2: TP101"}), {});
    WaitForWalk(dlg);
    EXPECT_EQ(dlg.Result()->GetLabel().rfind("Peak found", 0), 0u) << dlg.Result()->GetLabel();
    EXPECT_EQ(dlg.State().current.time, H(11, 20));
}

TEST_F(Peaks, IntervalEndStopAndThresholdFloor) {
    // 11:11 .. 11:15 holds no jump: the walk ends at the interval's end.
    {
        guitest::ExpectMessages expect({{"Search came to an end of the interval", wxID_OK, "Peak searcher"}});
        CSearchPick dlg(nullptr, guitest::Context(session, dialogs), guitest::SearchRequest(0, true, 0, 400, At(H(11, 11)), At(H(11, 15)), {"N1: TP101"}), {});
        EXPECT_EQ(dlg.Gauge()->GetRange(), 240);
        WaitForWalk(dlg);
        EXPECT_EQ(dlg.Result()->GetLabel(), "Peak not found");
        EXPECT_FALSE(dlg.PlayButton()->IsEnabled());
        EXPECT_TRUE(dlg.NextButton()->IsEnabled());
        EXPECT_EQ(dlg.Gauge()->GetValue(), 240);
    }
    // Step 0 runs until Stop; a threshold below 0.0001 is raised and shown so.
    CSearchPick dlg(nullptr, guitest::Context(session, dialogs), guitest::SearchRequest(0, false, 0, 400, At(H(11, 11)), At(H(12)), {"N1: TP101"}), {});
    WaitForWalk(dlg);
    dlg.Step()->SetValue("0");
    dlg.Threshold()->SetValue("abc");
    dlg.StartWalk(PeakDirection::Forwards);
    EXPECT_EQ(dlg.Threshold()->GetValue(), "0.0001");
    platform::SleepMs(50);
    EXPECT_TRUE(dlg.Searching());
    dlg.OnStop();
    WaitForWalk(dlg);
    EXPECT_EQ(dlg.Result()->GetLabel(), "Peak not found");
    EXPECT_EQ(dlg.StopButton()->GetLabel(), "Close");
}

TEST_F(Peaks, ClosingDuringAWalkStopsIt) {
    auto* dlg = new CSearchPick(nullptr, guitest::Context(session, dialogs), guitest::SearchRequest(0, false, 0, 400, At(H(11, 11)), At(H(12)), {"N1: TP101"}), {});
    WaitForWalk(*dlg);
    dlg->Step()->SetValue("0");
    dlg->StartWalk(PeakDirection::Forwards);
    EXPECT_FALSE(dlg->Close());  // the close box does nothing while a walk runs
    EXPECT_TRUE(dlg->Searching());
    delete dlg;  // the walk is stopped and joined, never left running
    wxTheApp->ProcessPendingEvents();
}

TEST(ViewBoundsDialog, TextsRefusalAndCloseBox) {
    REQUIRE_DISPLAY();
    ParamRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", "Boiler temperature");
    std::snprintf(r.accuracy, sizeof r.accuracy, "%s", "%.1f");
    CSetBounds dlg(nullptr, r, 100, 0);
    EXPECT_EQ(dlg.GetTitle(), "Parameters view bounds [Boiler temperature]");
    EXPECT_EQ(dlg.TopField()->GetValue(), "100.0");
    EXPECT_EQ(dlg.BottomField()->GetValue(), "0.000E+000");
    dlg.TopField()->SetValue("50");
    dlg.BottomField()->SetValue("50");
    {
        guitest::ExpectMessages expect({{"Top bound value must be more then bottom", wxID_OK, "Error"}});
        dlg.OnOk();
    }
    dlg.BottomField()->SetValue("-5");
    dlg.CallAfter([&] { dlg.OnOk(); });
    EXPECT_EQ(dlg.ShowModal(), kDialogDone);
    EXPECT_FLOAT_EQ(dlg.Top(), 50);
    EXPECT_FLOAT_EQ(dlg.Bottom(), -5);
    // The close box ends the run with another result: the band keeps its bounds.
    dlg.CallAfter([&] { dlg.Close(); });
    EXPECT_NE(dlg.ShowModal(), kDialogDone);
}
