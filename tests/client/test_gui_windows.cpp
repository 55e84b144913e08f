// Windows in place: the main window over the whole work area with a window
// manager, dialogs above the main window without one, and "Help" without a
// help viewer.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/display.h>
#include <wx/frame.h>

#include "app/appstate.h"
#include "app/configdlg.h"
#include "app/mainwnd.h"
#include "gui_support.h"
#include "guards.h"
#include "platform/process.h"
#include "tempdir.h"
#include "widgets/windows.h"

extern char** environ;

namespace {

Display* XDisplay() { return gdk_x11_get_default_xdisplay(); }

// The window a property of w names, or None.
Window WindowProperty(Window w, Atom property) {
    Display* d = XDisplay();
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = None;
    GdkDisplay* gd = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gd);  // w may be gone
    if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        count == 1 && data)
        found = *reinterpret_cast<Window*>(data);
    gdk_x11_display_error_trap_pop_ignored(gd);
    if (data) XFree(data);
    return found;
}

// True when a window manager runs on the display: the root names its check
// window, and that window names itself (a manager that ended leaves the
// root's property behind).
bool WindowManagerRuns() {
    Atom check = XInternAtom(XDisplay(), "_NET_SUPPORTING_WM_CHECK", False);
    const Window w = WindowProperty(DefaultRootWindow(XDisplay()), check);
    return w != None && WindowProperty(w, check) == w;
}

// The window manager openbox on the test display, for the life of the
// object; nothing when one runs already.
class Openbox {
public:
    Openbox() {
        if (WindowManagerRuns()) return;
        char* argv[] = {const_cast<char*>("openbox"), nullptr};
        if (posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ) != 0) m_pid = 0;
        for (int i = 0; m_pid && i < 100 && !WindowManagerRuns(); ++i) guitest::Settle(50);
    }
    ~Openbox() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        guitest::Settle(100);
    }
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

private:
    pid_t m_pid = 0;
};

// The top-level X windows of the display, lowest first.
std::vector<Window> StackingOrder() {
    Display* d = XDisplay();
    XSync(d, False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    std::vector<Window> out;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) out.assign(children, children + n);
    if (children) XFree(children);
    return out;
}

Window XWindowOf(wxWindow* w) { return GDK_WINDOW_XID(gtk_widget_get_window(w->GetHandle())); }

bool StackedAbove(wxWindow* upper, wxWindow* lower) {
    const std::vector<Window> order = StackingOrder();
    const auto u = std::find(order.begin(), order.end(), XWindowOf(upper));
    const auto l = std::find(order.begin(), order.end(), XWindowOf(lower));
    return u != order.end() && l != order.end() && u > l;
}

wxDialog* OpenModalDialog(wxWindow* except) {
    for (wxWindow* w : wxTopLevelWindows) {
        auto* d = wxDynamicCast(w, wxDialog);
        if (d && d != except && d->IsModal() && d->IsShownOnScreen()) return d;
    }
    return nullptr;
}

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        AppState& s = guitest::FreshAppState(home.path() + "/", {guitest::TestStation() + "/cam1"});
        SaveConfig(s.ProgramFolder(), s.Config());
        exchange = "TrakvueTestExchangeWnd_" + std::to_string(getpid());
    }
    void TearDown() override { AppState::Get().Session().CloseAllDatabases(); }
    testsupport::TempDir home;
    std::string exchange;
};

} // namespace

// With a window manager the main window opens maximised at the corner of
// the work area and whole on screen: its clock and right-hand cameras are
// visible.
TEST_F(Windows, MainWindowFillsTheWorkAreaUnderAWindowManager) {
    ASSERT_TRUE(platform::ProgramOnPath("openbox")) << "openbox is installed by scripts/deps.sh";
    Openbox wm;
    ASSERT_TRUE(WindowManagerRuns());
    auto* main = new MainWnd(AppState::Get(), exchange);
    const wxRect area = wxDisplay(0u).GetClientArea();
    wxRect placed;
    guitest::TimedSteps steps({[&] { return main->IsShownOnScreen(); },
                               [&] {
                                   // The window manager has placed it when it stands still.
                                   guitest::Settle(300);
                                   placed = main->GetScreenRect();
                                   return placed.GetTopLeft() == area.GetTopLeft();
                               }},
                              [&] { main->CallAfter([main] { main->EndWithoutQuestion(); }); }, 5000);
    main->ShowModal();
    EXPECT_FALSE(steps.TimedOut()) << "placed at " << placed.x << "," << placed.y;
    EXPECT_EQ(placed.GetTopLeft(), area.GetTopLeft());
    EXPECT_TRUE(area.Contains(placed)) << placed.width << "x" << placed.height;
    EXPECT_GE(placed.width, area.width - 2);
    // The clock at the right end of the first row is inside the work area.
    EXPECT_TRUE(area.Contains(main->Clock()->GetScreenRect()));
    main->Destroy();
    guitest::Settle(20);
}

// Without a window manager nothing keeps a dialog above its owner: the
// configuration dialog chosen from the service menu opens above the main
// window and stays there while the main window becomes active again.
TEST_F(Windows, DialogFromTheMenuOpensAboveTheMainWindow) {
    if (WindowManagerRuns()) GTEST_SKIP() << "a window manager stacks the windows here";
    auto* main = new MainWnd(AppState::Get(), exchange);
    wxWindow* service = main->FindWindow(MainWnd::ID_SERVICE);
    wxDialog* dialog = nullptr;  // gone once the menu command returns
    bool above = false, isConfig = false;
    guitest::TimedSteps steps(
        {[&] { return main->IsShownOnScreen(); },
         [&] {
             guitest::ClickOn(service);
             return true;
         },
         [&] {
             for (const guitest::PopupMenuEntry& e : guitest::OpenPopupMenuEntries()) {
                 if (e.label != "Configuration") continue;
                 guitest::ClickAt(wxPoint(e.screen.x + e.screen.width / 2, e.screen.y + e.screen.height / 2));
                 return true;
             }
             return false;
         },
         [&] { return (dialog = OpenModalDialog(main)) != nullptr; },
         [&] {
             // The main window activated again, as a click on it does.
             guitest::Settle(300);
             wxActivateEvent activate(wxEVT_ACTIVATE, true, main->GetId());
             main->GetEventHandler()->ProcessEvent(activate);
             guitest::Settle(100);
             above = StackedAbove(dialog, main);
             isConfig = dynamic_cast<CConfig*>(dialog) != nullptr;
             dialog->Close();
             return true;
         }},
        [&] {
            DismissPopupMenu();
            main->CallAfter([main] { main->EndWithoutQuestion(); });
        });
    main->ShowModal();
    EXPECT_FALSE(steps.TimedOut()) << "steps done: " << steps.Done();
    EXPECT_TRUE(isConfig);
    EXPECT_TRUE(above);
    main->Destroy();
    guitest::Settle(20);
}

// A frame window of the main window (the trend or table window) stays
// above it when the main window is activated, as owned windows stay above
// their owner.
TEST_F(Windows, FrameWindowStaysAboveTheActivatedMainWindow) {
    if (WindowManagerRuns()) GTEST_SKIP() << "a window manager stacks the windows here";
    auto* main = new MainWnd(AppState::Get(), exchange);
    main->Show();
    auto* frame = new wxFrame(main, wxID_ANY, "Trend - ", wxPoint(3, 57), wxSize(600, 400));
    frame->Show();
    guitest::Settle(300);
    wxActivateEvent activate(wxEVT_ACTIVATE, true, main->GetId());
    main->GetEventHandler()->ProcessEvent(activate);
    guitest::Settle(200);
    EXPECT_TRUE(StackedAbove(frame, main));
    frame->Destroy();
    main->EndWithoutQuestion();
    main->Destroy();
    guitest::Settle(20);
}

// "Help" says so when no help viewer can be started.
TEST_F(Windows, HelpWithoutAViewerSaysSo) {
    MainWnd main(AppState::Get(), exchange);
    wxCommandEvent help(wxEVT_MENU, MainWnd::ID_HELP);
    {
        testsupport::EnvGuard path("PATH", std::string("/nonexistent"));
        testsupport::EnvGuard viewer("TRAKVUE_HELP_VIEWER", std::nullopt);
        guitest::ExpectMessages expect({{"The help cannot be shown: no help viewer was found.", wxID_OK, "Help"}});
        main.GetEventHandler()->ProcessEvent(help);
    }
    {
        testsupport::EnvGuard viewer("TRAKVUE_HELP_VIEWER", std::string("/bin/true"));
        guitest::ExpectMessages none({});
        main.GetEventHandler()->ProcessEvent(help);
    }
    main.EndWithoutQuestion();
}
