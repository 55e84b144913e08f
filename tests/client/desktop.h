// Tests that use the program as a person does: real pointer and key events
// through the display (XTest), on the desktop as it is: under the window
// manager openbox or xfwm4, or with no window manager at all (the test program's
// --wm option says which; see desktop_main.cpp).
//
// A test is a Script: steps that act (click, type, choose a menu item) and
// steps that wait, with a time limit, until the program shows what the
// action should bring. The steps run on a timer of their own, so they go on
// inside any modal dialog, message box or popup menu an action opens.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/toplevel.h>

namespace desk {

// The time a wait gives the program unless told otherwise: long, for a
// machine busy with other work; a wait ends as soon as what it waits for
// holds.
constexpr int kWaitMs = 20000;

// ---- the desktop

// True when a window manager runs on the display.
bool WindowManagerRuns();
// What the test program was asked to run under: true for a window manager.
bool UnderWindowManager();
// Its name: "openbox", "xfwm4" or "none".
const std::string& WindowManagerName();

// ---- steps

class Script {
public:
    // An action: runs once, in order.
    Script& Do(std::function<void()> act);
    // A wait: asked every few milliseconds until it holds; after timeoutMs
    // the test fails with `what` and the script ends.
    Script& Until(std::string what, std::function<bool()> holds, int timeoutMs = kWaitMs);
    // A wait for `done` that does `act` first, and again every retryMs while
    // `done` does not hold: for an action a busy window manager may swallow
    // (a click while it is still placing a window, say).
    Script& Retry(std::string what, std::function<void()> act, std::function<bool()> done, int retryMs = 2000);
    // Steps that click into a text field (a function, as the field may be
    // found only by an earlier step), wait until it has the keyboard focus,
    // select what it holds and type text over it; then wait until the
    // field shows its line whole (a field too low hides what was typed).
    Script& TypeInto(std::function<wxWindow*()> field, std::string text);
    // Steps that wait until the window takes the keys (see TakesKeys) and
    // press a key there: keys pressed before a window manager has given a
    // window the focus are lost.
    Script& Press(int keyCode, std::function<wxTopLevelWindow*()> window);
    // Steps that wait until the open message box takes the keys and press
    // its default button with Enter.
    Script& AnswerMessageBox();
    // A wait until a modal dialog of type T is in front (and above the
    // window `under` gives, when given); the dialog goes into `dialog`.
    template <class T>
    Script& UntilDialog(std::string what, T*& dialog, std::function<wxTopLevelWindow*()> under = nullptr);
    // A wait until no modal dialog of type T is open any more.
    template <class T> Script& UntilClosed(std::string what);
    // Runs the steps in an event loop of their own. When they are done, or
    // a wait has failed, the popup menus, message boxes and modal dialogs
    // still open are closed so that every loop can end; true when all the
    // steps were done.
    bool Run();

private:
    struct Step {
        std::string what;
        std::function<void()> act;
        std::function<bool()> holds;
        int timeoutMs = 0;
    };
    std::vector<Step> m_steps;
};

// Pumps the toolkit's events until holds() or timeoutMs pass; true when it
// held. Only outside a Script, for what opens no modal loop.
bool WaitUntil(const std::function<bool()>& holds, int timeoutMs = kWaitMs);

// ---- input, through the display

void MoveTo(const wxPoint& screen);
void Click(const wxPoint& screen, int button = 1 /* wxMOUSE_BTN_LEFT */);
// A point of a window, in its client coordinates (its middle by default).
wxPoint On(wxWindow* window, wxPoint client = wxDefaultPosition);
void ClickOn(wxWindow* window, wxPoint client = wxDefaultPosition);
void RightClickOn(wxWindow* window, wxPoint client);
// Presses the left button at `from`, moves to `to` in steps, releases there.
void Drag(wxWindow* window, wxPoint from, wxPoint to);
// Types text as keys (ASCII), shift held for the characters that need it.
void Type(const std::string& text);
// One key with modifiers (wxMOD_CONTROL ...), pressed and released.
void Key(int keyCode, int modifiers = 0);
// True when the control has the keyboard focus of its window (the keys
// that reach the window go to it).
bool Focused(wxWindow* control);

// ---- popup menus (OpenPopupMenuItems of widgets/windows.h lists the items)

// The open menu's item of that label, clicked as a person does: false when
// no open menu has it or it is greyed.
bool ChooseMenuItem(const std::string& label);
// True while a popup menu is open.
bool MenuOpen();
// True while an open popup menu has an item of that label.
bool MenuShows(const std::string& label);

// ---- windows

// The shown modal dialog on top, of a type, or null.
template <class T> T* ModalDialog() {
    T* found = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<T*>(w); d && d->IsModal() && d->IsShownOnScreen()) found = d;
    return found;
}
// True when the window is on the screen and nothing of the program lies
// over it: it is the top one of the program's shown windows (popup menus
// and tooltips aside).
bool InFront(wxTopLevelWindow* window);
// True when the window has the keyboard focus (it, or a control of it).
bool HasFocus(wxTopLevelWindow* window);
// True when the keys pressed now reach the window: it has the focus, or
// another window of the program has it and the window runs modally (the
// toolkit sends the keys to the modal window; without a window manager
// nothing moves the focus to a dialog).
bool TakesKeys(wxTopLevelWindow* window);
// The same for an X window of any program.
bool HasFocus(unsigned long xwindow);
// True when `upper` is stacked above `lower` on the screen.
bool StackedAbove(wxTopLevelWindow* upper, wxTopLevelWindow* lower);

// A message box on the screen: its text, where its OK (or Yes) button is,
// and whether it lies above a window and is that window's own.
struct MessageBox {
    bool open = false;
    std::string text;
    wxRect screen;                 // the box
    unsigned long xwindow = 0;     // its X window
    void* transientFor = nullptr;  // the GtkWindow it belongs to
};
MessageBox OpenMessageBox();
// True when the keys pressed now reach the open message box (see TakesKeys).
bool MessageBoxTakesKeys();
// True when the message box lies above the window and belongs to it.
bool MessageBoxAbove(const MessageBox& box, wxTopLevelWindow* window);


// With a window manager: the screen point of the close box in the title
// bar the window manager drew for the window (none without one).
bool CloseBoxOf(wxTopLevelWindow* window, wxPoint& at);
// The same for an X window of any program.
bool CloseBoxAt(unsigned long xwindow, wxPoint& at);
// The X window on the screen with that title, of any program; 0 for none.
unsigned long FindWindowTitled(const std::string& title);

// Where a top-level window's inside is on the screen as the X server has
// it (the toolkit's own idea of its position may differ); empty when it is
// not on the screen.
wxRect PlacedOnScreen(wxTopLevelWindow* window);

// What the screen shows where the window is, as a picture of the screen
// is taken (what the toolkit computed may not be what it drew); empty when
// it cannot be read.
wxImage ScreenImage(wxWindow* window);
// Where a scroll bar's thumb is on the screen: the first and the last
// pixel along the bar, in the bar's own coordinates (-1 for none).
std::pair<int, int> ThumbDrawnAt(wxWindow* scrollBar);

// Starts a program (argv[0] looked up on the PATH) with the environment
// given (empty: this one's), its output dropped when quiet; it is
// ended when this program ends, however that happens. 0 when it could not
// be started.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}, bool quiet = false);

// CPU seconds this process has used so far.
double CpuSeconds();

template <class T>
Script& Script::UntilDialog(std::string what, T*& dialog, std::function<wxTopLevelWindow*()> under) {
    return Until(std::move(what), [&dialog, under] {
        dialog = ModalDialog<T>();
        return dialog && InFront(dialog) && (!under || StackedAbove(dialog, under()));
    });
}

template <class T> Script& Script::UntilClosed(std::string what) {
    return Until(std::move(what), [] { return !ModalDialog<T>(); });
}

} // namespace desk

class MainWnd;
class CTrends;
class CTables;

namespace desk {

// The program as the operator starts it: the main window, shown and
// connected, on the one-camera station of gui_support.h (TP101 jumps every
// ten minutes up to 12:00 UTC of 1 March 2024) in a program folder of its
// own with the program's icons, and these frames: the trend frames "Two
// bands" (TP101; TP101 and PT102, two scales) and "Pump" (the bit
// parameter RUN117), the table frame "Levels" (TP101, PT102, LT104).
class Program : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps that click a button of the main window and choose an item of
    // the popup menu it opens.
    static void Choose(Script& s, wxWindow* button, const std::string& item);
    // The frame windows, once the main window has made them.
    CTrends* Trends();
    CTables* Tables();

    MainWnd* main = nullptr;
    std::string home;
    // Set before SetUp: the local zone (TZ) and the first camera's folder
    // (the clocked station's camera 1 when empty).
    std::string zone = "UTC";
    std::string camera1;

private:
    struct Guards;
    Guards* m_guards = nullptr;
};

} // namespace desk
