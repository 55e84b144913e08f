// The main window and the frame windows on the desktop: a frame window
// chosen from the menu comes to the front with the keyboard focus, also
// when it was behind another window or closed; the table window leaves the
// program idle; closing the main window ends the program.
#include <gtest/gtest.h>

#include <cstdlib>

#include <gtk/gtk.h>
#include <wx/display.h>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "desktop.h"
#include "tables/exportdlg.h"
#include "tables/tableswnd.h"
#include "trends/trends.h"

// Last: its X11 names clash with the program's.
#include <gdk/gdkx.h>

namespace {

using desk::Script;

// The main window above the frame windows again: with a window manager
// the operator clicks on it where the trend window leaves it free (its
// first row); without one nothing a person does raises a window, so the
// test does.
void BringMainForward(Script& s, MainWnd* main) {
    if (desk::UnderWindowManager()) {
        s.Do([main] {
            wxWindow* service = main->FindWindow(MainWnd::ID_SERVICE);
            desk::Click(service->GetScreenRect().GetTopRight() + wxPoint(40, 10));
        });
    } else {
        s.Do([main] { main->Raise(); });
    }
    s.Until("the main window in front", [main] { return desk::InFront(main); });
}

class FrameWindows : public desk::Program {};

} // namespace

// With a window manager the main window opens maximised at the corner of
// the work area and whole on screen: its clock and right-hand cameras are
// visible.
TEST_F(FrameWindows, MainWindowFillsTheWorkArea) {
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "placed by the window manager";
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The window manager moves the window and then sizes it: wait for both.
    auto placedWhole = [&] {
        const wxRect r = main->GetScreenRect();
        return r.GetTopLeft() == area.GetTopLeft() && area.Contains(r) && r.width >= area.width - 2 &&
               area.Contains(main->Clock()->GetScreenRect());
    };
    const bool whole = desk::WaitUntil(placedWhole);
    const wxRect placed = main->GetScreenRect();
    ASSERT_TRUE(whole) << placed.x << "," << placed.y << " " << placed.width << "x" << placed.height << " in "
                       << area.x << "," << area.y << " " << area.width << "x" << area.height;
}

TEST_F(FrameWindows, TrendsComesToTheFrontWhenOpenedAndChosenAgain) {
    wxWindow* viewArchive = main->FindWindow(MainWnd::ID_VIEW_ARCHIVE);
    Script s;
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window in front with the focus",
            [this] { return Trends() && desk::InFront(Trends()) && desk::HasFocus(Trends()); });
    BringMainForward(s, main);
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window in front again with the focus",
            [this] { return desk::InFront(Trends()) && desk::HasFocus(Trends()); });
    // Closed, and chosen once more.
    s.Do([this] { Trends()->Close(); });
    s.Until("the trend window hidden", [this] { return !Trends()->IsShown(); });
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window back in front with the focus",
            [this] { return desk::InFront(Trends()) && desk::HasFocus(Trends()); });
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(AppState::Get().OpenFrames(), 1);
}

TEST_F(FrameWindows, TablesComesToTheFrontWhenOpenedAndChosenAgain) {
    wxWindow* viewArchive = main->FindWindow(MainWnd::ID_VIEW_ARCHIVE);
    CTables* tables = nullptr;
    Script s;
    Choose(s, viewArchive, "Tables");
    s.Until("the table window in front with the focus", [&] {
        tables = Tables();
        return tables && desk::InFront(tables) && desk::HasFocus(tables);
    });
    if (desk::UnderWindowManager()) {
        // Closed with its close box, and chosen again. (It covers the main
        // window: without a window manager nothing closes it.)
        s.Until("the table window's close box clicked", [&] {
            wxPoint box;
            if (!desk::CloseBoxOf(tables, box)) return false;
            desk::Click(box);
            return true;
        });
        s.Until("the table window closed", [&] { return !tables->IsShown(); });
        Choose(s, viewArchive, "Tables");
        s.Until("the table window in front again with the focus",
                [&] { return desk::InFront(tables) && desk::HasFocus(tables); });
    }
    // Behind the main window (raised by the test: the table window covers
    // it), and chosen again.
    s.Do([this] { main->Raise(); });
    s.Until("the main window in front", [this] { return desk::InFront(main); });
    Choose(s, viewArchive, "Tables");
    s.Until("the table window in front of the main window with the focus",
            [&] { return desk::InFront(tables) && desk::HasFocus(tables); });
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(AppState::Get().OpenFrames(), 1);
}

// Each frame window in front of the other when chosen.
TEST_F(FrameWindows, TheFrameWindowChosenLastIsInFront) {
    wxWindow* viewArchive = main->FindWindow(MainWnd::ID_VIEW_ARCHIVE);
    Script s;
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window in front", [this] { return Trends() && desk::InFront(Trends()); });
    BringMainForward(s, main);
    Choose(s, viewArchive, "Tables");
    s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    s.Do([this] { main->Raise(); });  // the main window is hidden under the table window
    s.Until("the main window in front", [this] { return desk::InFront(main); });
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window in front of the table window",
            [this] { return desk::InFront(Trends()) && desk::StackedAbove(Trends(), Tables()); });
    EXPECT_TRUE(s.Run());
}

// A dialog opened after a frame window was closed lies centred on the main
// window, as every other one does, each time (the toolkit once put the
// first such dialog in the corner of the screen; and now and then it
// centred the dialog while it had its frame's size alone, which left the
// dialog's corner in the middle of the main window).
TEST_F(FrameWindows, DialogCentredOnTheMainWindowAfterATrendWindowClosed) {
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "without a window manager nothing closes a frame window";
    CExport* d = nullptr;
    Script s;
    for (int round = 1; round <= 3; ++round) {
        const std::string n = " (" + std::to_string(round) + ")";
        Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
        s.Until("the trend window in front" + n, [this] { return Trends() && desk::InFront(Trends()); });
        // Clicked again while it stays open: a click that reaches the frame
        // before the manager has finished decorating it is lost.
        s.Retry("the trend window closed by its close box" + n,
                [this] {
                    wxPoint box;
                    if (desk::CloseBoxOf(Trends(), box)) desk::Click(box);
                },
                [this] { return !Trends()->IsShown(); });
        s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_EXPORT)); });
        s.UntilDialog("the export dialog on the main window" + n, d, [this] { return main; });
        s.Until("the export dialog centred on the main window" + n, [&] {
            const wxRect dialog = desk::PlacedOnScreen(d), owner = desk::PlacedOnScreen(main);
            const wxPoint off =
                (dialog.GetPosition() + dialog.GetSize() / 2) - (owner.GetPosition() + owner.GetSize() / 2);
            return !dialog.IsEmpty() && std::abs(off.x) <= 20 && std::abs(off.y) <= 40;
        });
        s.Press(WXK_ESCAPE, [&] { return d; });
        s.UntilClosed<CExport>("the export dialog closed" + n);
    }
    EXPECT_TRUE(s.Run());
}

// A dialog of the main window stays in front of the trend window: the
// window manager activates the trend window (as its task bar or Alt+Tab
// does), which takes no input while the dialog is open, and the dialog
// comes back in front of it with the keys (it lay hidden behind it and
// took the keys typed on the trend window).
TEST_F(FrameWindows, DialogComesBackInFrontOfAnActivatedFrameWindow) {
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "activation is the window manager's";
    CExport* d = nullptr;
    bool trendsActivated = false;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
    s.Until("the trend window in front", [this] { return Trends() && desk::InFront(Trends()); });
    BringMainForward(s, main);
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_EXPORT)); });
    s.UntilDialog("the export dialog on the main window", d, [this] { return main; });
    s.Until("the export dialog takes the keys", [&] { return desk::TakesKeys(d); });
    // The toolkit's activation event does not reach a window a modal dialog
    // has disabled: GTK's signal does.
    gulong watch = 0;
    s.Do([&] {
        auto activated = +[](GObject* w, GParamSpec*, gpointer flag) {
            if (gtk_window_is_active(GTK_WINDOW(w))) *static_cast<bool*>(flag) = true;
        };
        watch = g_signal_connect(Trends()->GetHandle(), "notify::is-active", G_CALLBACK(activated), &trendsActivated);
    });
    s.Retry("the trend window activated by the window manager",
            [this] {
                const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(Trends()->GetHandle()));
                desk::Spawn({"xdotool", "windowactivate", std::to_string(xid)}, {}, true);
            },
            [&] { return trendsActivated; });
    s.Until("the export dialog back in front of the trend window, taking the keys", [&] {
        return desk::InFront(d) && desk::StackedAbove(d, Trends()) && desk::TakesKeys(d);
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CExport>("the export dialog closed");
    EXPECT_TRUE(s.Run());
    if (watch) g_signal_handler_disconnect(Trends()->GetHandle(), watch);
}

// Alt+F4 closes the trend and the table window, with a window manager (it
// takes the key) and without one (the window does), and the main window is
// there again to choose the next.
TEST_F(FrameWindows, AltF4ClosesTheTrendAndTableWindows) {
    wxWindow* viewArchive = main->FindWindow(MainWnd::ID_VIEW_ARCHIVE);
    Script s;
    Choose(s, viewArchive, "Trends");
    s.Until("the trend window in front", [this] { return Trends() && desk::InFront(Trends()); });
    s.Until("the trend window takes the keys", [this] { return desk::TakesKeys(Trends()); });
    s.Do([] { desk::Key(WXK_F4, wxMOD_ALT); });
    s.Until("the trend window closed", [this] { return !Trends()->IsShown(); });
    Choose(s, viewArchive, "Tables");
    s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    s.Until("the table window takes the keys", [this] { return desk::TakesKeys(Tables()); });
    s.Do([] { desk::Key(WXK_F4, wxMOD_ALT); });
    s.Until("the table window closed", [this] { return !Tables()->IsShown(); });
    EXPECT_TRUE(s.Run());
}

// Opening the table window leaves the program idle: nothing goes round in
// circles between the windows.
TEST_F(FrameWindows, TablesLeaveTheProgramIdle) {
    wxWindow* viewArchive = main->FindWindow(MainWnd::ID_VIEW_ARCHIVE);
    double cpu = 0, from = 0;
    int64_t started = 0;
    Script s;
    Choose(s, viewArchive, "Tables");
    s.Until("the table window shown", [this] { return Tables() && Tables()->IsShownOnScreen(); });
    s.Do([&] {
        from = desk::CpuSeconds();
        started = platform::MonotonicMicros();
    });
    s.Until("five seconds gone", [&] { return platform::MonotonicMicros() - started >= 5000000; }, 7000);
    s.Do([&] { cpu = (desk::CpuSeconds() - from) / ((platform::MonotonicMicros() - started) / 1e6); });
    EXPECT_TRUE(s.Run());
    EXPECT_LT(cpu, 0.2) << "share of a core used over five seconds";
}
