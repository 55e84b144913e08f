// Every window and dialog of the client, shown as the operator sees it at
// the sizes its window gives: no label is cut, and dialogs open centred on
// their parent. A window added to the client gets a line in Windows().
#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/toplevel.h>

#include "app/windowcontext.h"
#include "app/model/appstate.h"
#include "app/configdlg.h"
#include "app/mainwnd.h"
#include "archive/archivedlg.h"
#include "frames/createframe.h"
#include "frames/selectparams.h"
#include "gui_support.h"
#include "tables/exportdlg.h"
#include "tables/tableswnd.h"
#include "tempdir.h"
#include "trends/searchpick.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "trends/setbounds.h"
#include "trends/trends.h"
#include "widgets/datetimedlg.h"
#include "widgets/splashabout.h"
#include "widgets/windows.h"

namespace {

// What the windows are opened with: the main window as their parent, the
// process-wide state, a catalogue of the test station, a program folder
// with the program's icons.
struct Env {
    // Held by reference, so every factory sees the process-wide state that SetUp filled: its
    // catalogue, its frames and its configuration.
    AppState& state;
    // The test creates this window and destroys it at the end; each factory passes it as the
    // parent, and the centring check measures against it.
    MainWnd* main;
    // Taken from the fresh state's program folder, where SetUp linked the icon folder.
    std::string folder;
};

// One row per window: a label that names failures and the trace, a factory that creates the window
// without showing it, and whether centring is checked.
struct WindowCase {
    const char* what;
    // The loop shows, hides and calls Destroy on what this returns, so each factory must build a
    // new heap window whose parent is e.main.
    std::function<wxTopLevelWindow*(Env&)> open;
    bool centredOnParent;  // false where the window's place is given
};

// Two frames, one of each kind: "Boiler", a trend with two parameters in its first band and one in
// its second, and "Levels", a table; the frame editor cases open them by these names.
FrameTable DemoFrames() {
    FrameTable t;
    FrameRecord trend;
    trend.name = "Boiler";
    trend.kind = FRAME_TREND;
    // Gives the number of bands in use, so it matches the two bands filled below.
    trend.bandCount = 2;
    trend.bands[0].params = {"N1: TP101", "N1: PT102"};
    trend.bands[1].params = {"N2: FT103"};
    FrameRecord table;
    table.name = "Levels";
    table.kind = FRAME_TABLE;
    table.tableParams = {"N1: LT104", "N2: LT104"};
    t.records = {trend, table};
    return t;
}

// The factories run only when the test loop calls them, after the main window exists and is
// connected.
std::vector<WindowCase> Windows() {
    // The catalogue is read at call time from the current session, not when the list is built.
    auto cat = [](Env& e) { return e.state.Session().Catalogue(); };
    // The application's context, with the icons of the test's folder.
    auto context = [](Env& e) {
        // `c` is a local value, so the folder set next changes only this context, not the state it
        // came from.
        WindowContext c = WindowContextOf(e.state);
        c.programFolder = e.folder;
        return c;
    };
    return {
        {"configuration", [](Env& e) -> wxTopLevelWindow* { return new CConfig(e.main, e.state, nullptr); }, true},
        {"frame editor, trend",
         [context](Env& e) -> wxTopLevelWindow* {
             // Opens the trend frame from DemoFrames.
             return new CCreateFrame(e.main, context(e), "Boiler");
         },
         true},
        {"frame editor, table",
         [context](Env& e) -> wxTopLevelWindow* {
             // Opens the table frame from DemoFrames.
             return new CCreateFrame(e.main, context(e), "Levels");
         },
         true},
        {"parameter selection, band",
         [context](Env& e) -> wxTopLevelWindow* {
             CSelectParameters::Request request;
             request.frameName = "Boiler";
             request.band = 1;
             auto* d = new CSelectParameters(e.main, context(e), request);
             // Selects an entry before the window is returned, so the fit check measures the lines
             // with their text in them.
             d->SelectEntry(1);  // the property lines filled
             return d;
         },
         true},
        {"parameter selection, table",
         [context](Env& e) -> wxTopLevelWindow* {
             CSelectParameters::Request request;
             // A list request for cameras instead of a frame's band, with the start camera locked.
             request.listKind = 1;
             request.frameName = "Cameras main view parameters list";
             request.startCamera = 1;
             request.lockCamera = true;
             return new CSelectParameters(e.main, context(e), request);
         },
         true},
        {"date/time",
         [context](Env& e) -> wxTopLevelWindow* {
             // The widest date and time of the year.
             return new CSelectDateTime(e.main, context(e), "Select date/time", DayNumber(28, 12, 2026), 86399000);
         },
         true},
        {"about", [](Env& e) -> wxTopLevelWindow* { return new CAboutDialog(e.main, wxString::FromUTF8(e.folder)); },
         true},
        {"view bounds",
         [cat](Env& e) -> wxTopLevelWindow* { return new CSetBounds(e.main, cat(e)->records[0], 400, 0); }, true},
        {"peak searcher",  // placed 92 pixels from the top of the screen
         [context](Env& e) -> wxTopLevelWindow* {
             // The search interval is the last minute recorded: `end` is the first database's
             // latest recording time, and `start` is 60000 ms before it.
             Instant start, end;
             dbGetActualRecTime(e.state.Session().Handle(0), &end.day, &end.time);
             start = end;
             dbAddMsToDateTime(&start.day, &start.time, -60000);
             return new CSearchPick(e.main, context(e),
                                    guitest::SearchRequest(0, true, 0, 400, start, end, {"N1: TP101", "N1: PT102"}), {});
         },
         false},
        {"database archive",
         [](Env& e) -> wxTopLevelWindow* { return new CArchiveData(e.main, e.state, nullptr); }, true},
        {"trend window",  // placed at (3, 57) of the work area
         [context](Env& e) -> wxTopLevelWindow* {
             // Themes are switched off for this window only, on its own copy of the context.
             WindowContext c = context(e);
             c.themes = false;
             auto* t = new CTrends(e.main, c);
             // Shown before its frame is opened; the loop's later Show call then finds it already
             // shown.
             t->Show();
             t->OpenFrame(std::string(), true);
             return t;
         },
         false},
        {"save file as AVI",
         [](Env& e) -> wxTopLevelWindow* {
             // Start and end are the same last second of the year, so both time texts are at the
             // width the date/time case also uses.
             return new CSaveAvi(e.main, WindowContextOf(e.state), wxDateTime(28, wxDateTime::Dec, 2026, 23, 59, 59),
                                 wxDateTime(28, wxDateTime::Dec, 2026, 23, 59, 59));
         },
         true},
        {"video play",
         [](Env& e) -> wxTopLevelWindow* {
             Instant at;
             dbGetActualRecTime(e.state.Session().Handle(0), &at.day, &at.time);
             // The play starts and ends at the first database's latest recording time.
             return new CVideoPlay(e.main, at.time, at.day, 0, at.time, at.day, WindowContextOf(e.state));
         },
         true},
        {"export",
         [context](Env& e) -> wxTopLevelWindow* {
             const wxDateTime end(28, wxDateTime::Dec, 2026, 23, 59, 59);
             // The export covers the hour up to 23:59:59; one row is added so its list is measured
             // with text in it.
             auto* d = new CExport(e.main, context(e), end - wxTimeSpan::Hour(), end);
             d->Add("N1: Boiler temperature", "N1: TP101");
             return d;
         },
         true},
        {"table window",  // placed at the work area's corner
         [context](Env& e) -> wxTopLevelWindow* {
             return new CTables(e.main, context(e), "Levels", -1, true, 0, 0);
         },
         false},
        {"splash",
         [](Env& e) -> wxTopLevelWindow* {
             // A long status text, so the label's width is checked.
             auto* s = new CSplashWnd(e.main);
             s->SetText("Connection to database...");
             return s;
         },
         true},
    };
}

class EveryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        AppState& s = AppState::Get();
        // Links the program's icon folder into the temporary home, which becomes the program
        // folder below.
        symlink((std::string(TRAKVUE_PROGRAM_DIR) + "/Res").c_str(), (home.path() + "/Res").c_str());
        // Starts the state afresh in the temporary home, with the test station's two camera
        // folders.
        guitest::FreshAppState(home.path() + "/", {guitest::TestStation() + "/cam1", guitest::TestStation() + "/cam2"});
        s.Config().SetReferences(0, {"N1: TP101", "N1: PT102"});
        // The references are saved to the program folder as well as kept in memory.
        SaveConfig(s.ProgramFolder(), s.Config());
        // Replaces the state's frames in memory; the editor and table cases open them by name.
        s.Frames() = DemoFrames();
    }
    // Closes the databases that the main window's Reconnect opened, so the next test starts with
    // none.
    void TearDown() override { AppState::Get().Session().CloseAllDatabases(); }
    testsupport::TempDir home;
};

} // namespace

TEST_F(EveryWindow, LabelsFitAndDialogsAreCentred) {
    AppState& s = AppState::Get();
    // The process id in the name keeps it unique to this process.
    auto* main = new MainWnd(s, "TrakvueTestExchangeFit_" + std::to_string(getpid()));
    main->Reconnect();
    main->Show();
    // The label and centring checks use on-screen geometry, so nothing is measured before the
    // window is shown.
    ASSERT_TRUE(guitest::WaitShown(main));
    for (const std::string& fault : guitest::LabelsThatDoNotFit(main)) ADD_FAILURE() << "main window: " << fault;
    // The date and time text at its widest.
    main->EnterArchive();
    // 86399999 ms is 23:59:59.999, the last millisecond of the day, so the time text is at its
    // widest.
    main->SetViewInstant(Instant{DayNumber(28, 12, 2026), 86399999});
    ASSERT_TRUE(guitest::WaitShown(main));
    for (const std::string& fault : guitest::LabelsThatDoNotFit(main)) ADD_FAILURE() << "main window: " << fault;

    Env env{s, main, s.ProgramFolder()};
    // Lives through the whole loop, so any message a window raises is answered instead of
    // blocking.
    guitest::AnswerDialogs answers;  // what the windows say while they are open
    // Each window is opened, checked and destroyed before the next, so only it and the main window
    // are open at a time.
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.what);
        wxTopLevelWindow* w = c.open(env);
        w->Show();
        EXPECT_TRUE(guitest::WaitShown(w));
        for (const std::string& fault : guitest::LabelsThatDoNotFit(w)) ADD_FAILURE() << c.what << ": " << fault;
        // Centred means both centres agree within 2 pixels on each axis; e.g. parent x=100, width
        // 800 gives centre 500, and a 301-wide window at x=350 gives 350+150=500, so the x
        // difference is 0; the tolerance covers integer halving.
        auto centred = [&] {
            const wxRect parent = main->GetScreenRect(), mine = w->GetScreenRect();
            return std::abs(mine.x + mine.width / 2 - (parent.x + parent.width / 2)) <= 2 &&
                   std::abs(mine.y + mine.height / 2 - (parent.y + parent.height / 2)) <= 2;
        };
        if (c.centredOnParent) {
            // Taken only for the failure message.
            const wxRect mine = w->GetScreenRect();
            EXPECT_TRUE(centred()) << mine.x << "," << mine.y << " " << mine.width << "x" << mine.height;
        }
        if (c.centredOnParent && dynamic_cast<wxDialog*>(w) && !dynamic_cast<CSplashWnd*>(w)) {
            // Sized anew once on the screen, as the toolkit does when the
            // frame a window manager draws differs from the one it assumed:
            // centred again (it grew from its top-left corner).
            w->SetSize(w->GetSize() + wxSize(40, 60));
            // Polls until the window is centred again or 3000 passes, since the re-centring comes
            // through events.
            EXPECT_TRUE(guitest::WaitUntil(centred, 3000)) << "sized anew";
        }
        w->Hide();
        // Destroy defers the deletion, so Settle lets the events run and the window is gone before
        // the next case opens.
        w->Destroy();
        guitest::Settle(20);
    }
    // Every dialog opened above has to be counted out by the time it is destroyed.
    EXPECT_EQ(s.OpenDialogs(), 0);
    main->EndWithoutQuestion();
    main->Destroy();
    guitest::Settle(20);
}

// A popup menu opened by a click on its button shows every item's icon.
TEST_F(EveryWindow, PopupMenuShowsItsIcons) {
    AppState& s = AppState::Get();
    auto* main = new MainWnd(s, "TrakvueTestExchangeMenu_" + std::to_string(getpid()));
    // The service button, whose click opens the popup menu.
    wxWindow* service = main->FindWindow(MainWnd::ID_SERVICE);
    ASSERT_TRUE(service);
    std::vector<PopupMenuItem> entries;
    bool dismissed = false;
    // The steps run in order: wait until the button is on screen, then click it; the helper
    // appends the steps that read the menu's items and dismiss it.
    std::vector<std::function<bool()>> open = {[&] { return service->IsShownOnScreen(); },
                                               [&] {
                                                   guitest::ClickOn(service);
                                                   return true;
                                               }};
    guitest::AddReadAndDismissPopupMenu(open, entries, dismissed);
    wxGUIEventLoop loop;
    // The final action runs when the steps end or time out; it closes any menu left open and
    // leaves the loop through CallAfter, from inside the loop.
    guitest::TimedSteps steps(
        open,
        [&] {
            DismissPopupMenu();
            main->CallAfter([&loop] { loop.Exit(); });
        });
    // Shown only after the steps are armed, because loop.Run blocks until the final action exits
    // it.
    main->Show();
    loop.Run();
    main->EndWithoutQuestion();
    EXPECT_FALSE(steps.TimedOut());
    EXPECT_TRUE(dismissed);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].label, "Configuration");
    EXPECT_EQ(entries[2].label, "Keys");
    for (const auto& e : entries) EXPECT_EQ(e.icon, wxSize(16, 16)) << e.label;
    // DismissPopupMenu returns false when it finds no menu open.
    EXPECT_FALSE(DismissPopupMenu());  // none open any more
    main->Destroy();
    guitest::Settle(20);
}
