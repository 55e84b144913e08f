// Where the client's top-level windows go and how they come forward.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>

class wxComboBox;
class wxControl;
class wxDC;
class wxDialog;
class wxKeyEvent;
class wxString;
class wxTopLevelWindow;
class wxWindow;

// Centres a dialog on its parent window, or on the screen when it has none,
// kept whole on the display. Every dialog calls it once it has its size,
// unless its place is given.
void PlaceDialog(wxDialog& dialog);

// Escape closes the dialog as its close box does: the client's dialogs
// have no Cancel button for the toolkit to press, and without a window
// manager there is no close box to click.
void CloseOnEscape(wxDialog& dialog);

// Enter (plain or the keypad's) does what the dialog's OK button does,
// wherever its focus is: confirm is called, unless passOn says the key
// belongs to a control of its own (an open drop-down).
void ConfirmOnEnter(wxDialog& dialog, std::function<void()> confirm, std::function<bool()> passOn = nullptr);

// Enter (plain or the keypad's) in one of the fields does what the dialog's
// main button does, so a typed name or path is taken at once; elsewhere in
// the dialog Enter stays with the focused control.
void ConfirmOnEnterIn(wxDialog& dialog, std::vector<wxWindow*> fields, std::function<void()> confirm);

// A modal dialog open anywhere in the program comes to the front whenever
// the window is activated: the window takes no input while the dialog is
// open, and a window manager's Alt+Tab (or a click on the window) left the
// dialog hidden behind it, taking the keys typed there.
void KeepModalDialogInFront(wxTopLevelWindow& window);

// Alt+F4 closes the window as its close box does. A window manager takes
// the key first where there is one; without one, nothing else closes a
// frame window that covers the main window.
void CloseOnAltF4(wxTopLevelWindow& window);

// Disables a control of a dialog; when it has the keyboard focus, the
// focus goes to `next` first, so that the dialog still takes keys
// (Escape among them).
void DisableKeepingFocus(wxWindow& control, wxWindow& next);

// Disables the controls for the life of the object, as a step in progress
// does, and enables them again when it ends. The one of them that had the
// keyboard focus has it back then: a disabled control passes the focus to
// no other, and every key after the step reached nothing.
class DisabledWhileBusy {
public:
    explicit DisabledWhileBusy(std::initializer_list<wxWindow*> controls);
    ~DisabledWhileBusy();
    DisabledWhileBusy(const DisabledWhileBusy&) = delete;
    DisabledWhileBusy& operator=(const DisabledWhileBusy&) = delete;

private:
    std::vector<wxWindow*> m_controls;
    wxWindow* m_focused = nullptr;
};

// True when the control is its window's focused control, also while the
// window itself is not the active one (a click gives a control the focus
// of its window, and without a window manager the window stays inactive).
bool FocusedInItsWindow(wxWindow& control);

// The pixels of the dotted focus frame along the inside of the rectangle
// from (left, top) to (right, bottom), both included: every other pixel,
// those where x + y is even. dot(x, y) is called for each.
template <class Dot> void ForEachFocusDot(int left, int top, int right, int bottom, Dot&& dot) {
    const auto at = [&dot](int x, int y) {
        if (((x + y) & 1) == 0) dot(x, y);
    };
    for (int x = left; x <= right; ++x) {
        at(x, top);
        at(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        at(left, y);
        at(right, y);
    }
}

// That black frame drawn by the program's own drawn controls while they
// have the keyboard focus, as its buttons do: the operator sees where the
// keys go.
void DrawFocusFrame(wxDC& dc, const wxRect& rect);

// A control that acts on Enter itself while it has the keyboard focus (a
// button presses, the picture strip plays). The toolkit's buttons are
// taken as such controls without the mark.
class TakesEnter {
public:
    virtual ~TakesEnter() = default;
};

// True when the key is a plain Enter and the control with the keyboard
// focus in the window takes Enter itself (see TakesEnter). A window whose
// own keys include Enter sees every key in its char hook before any
// control does: it leaves such an Enter to the control.
bool EnterForFocusedControl(wxWindow& window, const wxKeyEvent& key);

// Keeps the keyboard focus of a read-only combo box off its list's
// button, which takes PageUp, PageDown, Home and End as its own (they
// choose the first or the last entry) before the window's keys see them:
// after the list has closed the text part takes the focus (GTK leaves it
// on the button), and Tab passes the button by (Alt+Down in the text part
// opens the list).
void KeysToWindowAfterList(wxComboBox& combo);

// Sets the label of a control that a timer updates only where it differs
// from the one shown: setting a label lays the control out again, which
// costs more than the rest of a live tick.
void ShowLabel(wxControl& control, const wxString& label);

// Shows a top-level window (restored when minimised), raises it above the
// program's other windows and gives it the keyboard focus: a frame window
// chosen from a menu comes to the front whether it is new, hidden or
// behind another window.
void BringToFront(wxTopLevelWindow& window);

// True when a window manager runs on the display (one manages the windows
// of the screen, the keyboard focus among them).
bool WindowManagerRuns();

// True when the X input focus is on the X window of that id or on a window
// inside it; false while the focus follows the pointer.
bool XFocusOnOrInside(unsigned long xwindow);

// Where no window manager runs, the window takes the keyboard focus when it
// is first on the screen, as a window manager gives it to a new window;
// else the keys went to whatever lay under the pointer, or nowhere, until
// a click. Under a window manager nothing changes.
void TakeFocusWhenShownWithoutWindowManager(wxTopLevelWindow& window);

// While it lives: when a modal dialog or message box that has the keyboard
// focus closes, the window it belongs to takes the focus back. Some window
// managers (xfwm4) give it to the program's main window instead, even when
// a dialog opened the closed one: that dialog then looked inactive and the
// window manager's keys (Alt+F4) went to the main window. Likewise a modal
// dialog or message box opened from the window that has the focus takes
// it, also where no window manager gives it. The main window holds one for
// the program's life.
class FocusReturn {
public:
    FocusReturn();
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Closes the popup menu that is open, if any; false when none was. For the
// demo's screenshots and for tests, which cannot click beside the menu.
bool DismissPopupMenu();

// The items of the popup menu that is open (a combo box's open list too),
// in order (none open: empty):
// the label, whether it can be chosen, the size of its icon on the screen
// (0 x 0 without one) and where it is on the screen. For the demo's
// screenshots and for tests, which click on them as the operator does.
struct PopupMenuItem {
    std::string label;
    bool enabled = false;
    wxSize icon;
    wxRect screen;
};
std::vector<PopupMenuItem> OpenPopupMenuItems();
