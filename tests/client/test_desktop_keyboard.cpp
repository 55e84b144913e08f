// The program used with the keyboard alone: Tab reaches each control, the
// control's keys do what it shows, and after each action the focus is
// where the next key is expected to go.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include "app/mainwnd.h"
#include "desktop.h"
#include "tables/tableswnd.h"
#include "trends/trends.h"
#include "video/videodiagram.h"
#include "video/videoplay.h"
#include "widgets/datetimedlg.h"
#include "widgets/text.h"
#include "widgets/windows.h"

namespace {

using desk::Script;

// True when the keys pressed now reach the window: it takes them (see
// desk::TakesKeys), or, without a window manager, where the keys go to the
// window under the pointer, it lies in front under the pointer.
bool KeysReach(wxTopLevelWindow* window) {
    if (!window) return false;
    if (desk::TakesKeys(window)) return true;
    return !desk::UnderWindowManager() && desk::InFront(window) &&
           desk::PlacedOnScreen(window).Contains(wxGetMousePosition());
}

// Steps that press Tab until the control has the keyboard focus, as a
// person does who watches where it goes.
void TabTo(Script& s, const std::string& what, std::function<wxWindow*()> control,
           std::function<wxTopLevelWindow*()> window) {
    s.Until("the keys reach the window", [window] { return KeysReach(window()); });
    s.Retry("the focus on " + what + " by Tab", [] { desk::Key(WXK_TAB); },
            [control] { return control() && desk::Focused(control()); }, 300);
}

class Keyboard : public desk::Program {
protected:
    std::function<wxTopLevelWindow*()> OnMain() {
        return [this] { return main; };
    }
    std::function<wxTopLevelWindow*()> OnTrends() {
        return [this] { return Trends(); };
    }
    std::function<wxTopLevelWindow*()> OnTables() {
        return [this] { return Tables(); };
    }
    // The main window in archive mode by Tab and Space, the pointer resting
    // on the window as it does when the program starts on a screen of its
    // own.
    void ArchiveModeByKeys(Script& s) {
        s.Do([this] { desk::MoveTo(desk::On(main->FindWindow(MainWnd::ID_CLOCK))); });
        TabTo(s, "\"Archive\"", [this] { return main->ArchiveButton(); }, OnMain());
        s.Do([] { desk::Key(WXK_SPACE); });
        s.Until("archive mode", [this] {
            return !main->LiveMode() && main->ForwardButton()->IsEnabled() && main->SetTimeButton()->IsEnabled();
        });
    }
};

} // namespace

// The main window has the keyboard focus as soon as it is on the screen,
// also where no window manager gives it: the first Tab moves the focus on
// among its controls (without a window manager the focus stayed with the
// root window, and the keys went to whatever lay under the pointer, or
// nowhere).
TEST_F(Keyboard, MainWindowHasTheKeysAtStart) {
    wxWindow* first = nullptr;
    Script s;
    s.Until("the main window has the focus", [this] { return desk::HasFocus(main); });
    s.Do([&] {
        for (wxWindow* c : main->GetChildren())
            if (desk::Focused(c)) first = c;
        desk::Key(WXK_TAB);
    });
    s.Until("Tab moved the focus on", [&] {
        return desk::HasFocus(main) && (!first || !desk::Focused(first)) &&
               std::any_of(main->GetChildren().begin(), main->GetChildren().end(),
                           [](wxWindow* c) { return desk::Focused(c); });
    });
    EXPECT_TRUE(s.Run());
}

// The main window's arrows pressed with Space again and again: each press
// steps, and the arrow keeps the focus (it lost it to nothing, and every
// key after the first step was lost).
TEST_F(Keyboard, MainWindowArrowsStepAgainAndAgain) {
    int64_t from = 0;
    Script s;
    ArchiveModeByKeys(s);
    for (const bool forward : {true, false}) {
        wxWindow* arrow = forward ? main->ForwardButton() : main->BackButton();
        const int64_t step = forward ? 1000 : -1000;  // "Sample = 1 s"
        TabTo(s, forward ? "\"->\"" : "\"<-\"", [arrow] { return arrow; }, OnMain());
        s.Do([&] { from = ToMs(main->ViewInstant()); });
        for (int n = 1; n <= 3; ++n) {
            s.Do([] { desk::Key(WXK_SPACE); });
            s.Until("step " + std::to_string(n) + ", the arrow still focused", [this, &from, arrow, step, n] {
                return ToMs(main->ViewInstant()) == from + n * step && desk::Focused(arrow);
            });
        }
    }
    EXPECT_TRUE(s.Run());
}

// The table window's arrows likewise; and the grid lets Tab and Shift+Tab
// go on to the window's other controls (its own Tab stopped at the end of
// a row, and the keyboard never left it).
TEST_F(Keyboard, TableWindowArrowsStepAgainAndTabLeavesTheGrid) {
    Instant start{};
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Tables");
    s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    TabTo(s, "\"->\"", [this] { return Tables()->ForwardButton(); }, OnTables());
    s.Do([&] { start = Tables()->Model().Start(); });
    for (int n = 1; n <= 3; ++n) {
        s.Do([] { desk::Key(WXK_SPACE); });
        s.Until("step " + std::to_string(n) + ", the arrow still focused", [this, &start, n] {
            const TableModel& m = Tables()->Model();
            return ToMs(m.Start()) == ToMs(start) + n * m.Period() && desk::Focused(Tables()->ForwardButton());
        });
    }
    // Tab moves the grid's cursor along its row and leaves the grid at the
    // row's end; Shift+Tab likewise backwards.
    int tabs = 0;
    TabTo(s, "the grid", [this] { return Tables()->Grid(); }, OnTables());
    for (const int modifiers : {int(wxMOD_NONE), int(wxMOD_SHIFT)}) {
        s.Do([&tabs] { tabs = 0; });
        s.Retry(modifiers ? "Shift+Tab out of the grid" : "Tab out of the grid",
                [&tabs, modifiers] {
                    ++tabs;
                    desk::Key(WXK_TAB, modifiers);
                },
                [this] { return !desk::Focused(Tables()->Grid()) && desk::HasFocus(Tables()); }, 300);
        s.Do([this, &tabs] { EXPECT_LE(tabs, Tables()->Grid()->GetNumberCols()); });
        if (!modifiers) {
            s.Do([] { desk::Key(WXK_TAB, wxMOD_SHIFT); });
            s.Until("Shift+Tab back in the grid", [this] { return desk::Focused(Tables()->Grid()); });
        }
    }
    EXPECT_TRUE(s.Run());
}

// Tab from the text of each list of the trend window goes on to the next
// control, past the list's button: PageUp there moves the screen a screen
// back. (On the button PageUp chose the list's first entry and the screen
// stayed.)
TEST_F(Keyboard, TrendListsPassTheKeysOnAfterTab) {
    Instant begin{};
    std::string frame;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
    s.Until("the trend window in front, its bands drawn",
            [this] { return Trends() && desk::InFront(Trends()) && Trends()->BandCount() > 0; });
    for (const int list : {0, 1, 2}) {
        const auto control = [this, list]() -> wxWindow* {
            CTrends* t = Trends();
            return list == 0 ? t->FrameList() : list == 1 ? t->ScreenList() : t->CameraList();
        };
        const std::string name = list == 0 ? "the frame list" : list == 1 ? "the screen list" : "the camera list";
        TabTo(s, name, control, OnTrends());
        s.Do([&] {
            begin = Trends()->State().begin;
            frame = Trends()->LoadedFrame();
            desk::Key(WXK_TAB);
        });
        s.Until("the focus past " + name, [this, control] {
            return !desk::Focused(control()) && desk::HasFocus(Trends());
        });
        s.Do([] { desk::Key(WXK_PAGEUP); });
        s.Until("a screen back from there, the frame kept", [this, &begin, &frame] {
            const TrendState& st = Trends()->State();
            return ToMs(st.begin) == ToMs(begin) - st.points * st.period && Trends()->LoadedFrame() == frame;
        });
    }
    EXPECT_TRUE(s.Run());
}

// One Shift+Right selects the ten columns the cursor passed over, and the
// Menu key then opens the selection's menu (a selection of ten columns was
// taken for a click, as a drag that short is, and only a second press
// selected anything).
TEST_F(Keyboard, OneShiftArrowSelects) {
    int column = 0;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
    s.Until("the trend window in front, its bands drawn",
            [this] { return Trends() && desk::InFront(Trends()) && Trends()->BandCount() > 0; });
    s.Until("the keys reach the window", [this] { return KeysReach(Trends()); });
    s.Do([] { desk::Key(WXK_RIGHT); });
    s.Until("a cursor", [this] { return Trends()->Model().CursorColumn > 0 && !Trends()->State().live; });
    s.Do([&] {
        column = Trends()->Model().CursorColumn;
        desk::Key(WXK_RIGHT, wxMOD_SHIFT);
    });
    s.Until("ten columns selected from the cursor", [this, &column] {
        const TrendModel& m = Trends()->Model();
        const TimeAxis axis = Trends()->Axis();
        return m.CursorColumn == column + 10 && m.HasSelection() &&
               ToMs(m.SelStartTime) == ToMs(axis.ColumnToTime(column)) &&
               ToMs(m.SelEndTime) == ToMs(axis.ColumnToTime(column + 10));
    });
    s.Do([] { desk::Key(WXK_MENU); });
    s.Until("the selection menu opened by the Menu key", [] { return desk::MenuShows("Statistics of selected interval"); });
    s.Do([] { desk::Key(WXK_ESCAPE); });
    s.Until("the menu closed", [] { return !desk::MenuOpen(); });
    EXPECT_TRUE(s.Run());
}

// "Set time" by the keys alone: the date/time dialog opens with the keys in
// its date, which takes a typed date, and Enter accepts it (the keys went
// to the date field's frame, which took none of them: no date could be
// typed without the mouse). A typed date that is no day of the calendar is
// answered with a message and the dialog stays (Enter accepted the last
// good date the field held, and the main window moved there silently).
TEST_F(Keyboard, DateTypedInTheDateTimeDialog) {
    CSelectDateTime* d = nullptr;
    Instant before{};
    Script s;
    ArchiveModeByKeys(s);
    TabTo(s, "\"Set time\"", [this] { return main->SetTimeButton(); }, OnMain());
    s.Do([&] {
        before = main->ViewInstant();
        desk::Key(WXK_SPACE);
    });
    s.UntilDialog("the date/time dialog on the main window", d);
    s.Until("the keys in the date", [&] { return desk::TakesKeys(d) && desk::Focused(d->Picker()); });
    s.Do([] {
        desk::Key('A', wxMOD_CONTROL);
        desk::Type("31.02.2024");
    });
    s.Until("the impossible date in the field", [&] { return d->Picker()->Combo()->GetValue() == "31.02.2024"; });
    s.Do([] { desk::Key(WXK_RETURN); });
    s.Until("the message above the dialog", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text == DateNotValidMessage("31.02.2024") && desk::MessageBoxAbove(box, d);
    });
    s.AnswerMessageBox();
    s.Until("the dialog open with the keys in its date, the main window where it was", [&] {
        return !desk::OpenMessageBox().open && desk::ModalDialog<CSelectDateTime>() == d && desk::TakesKeys(d) &&
               desk::Focused(d->Picker()) && ToMs(main->ViewInstant()) == ToMs(before);
    });
    s.Do([] {
        desk::Key('A', wxMOD_CONTROL);
        desk::Type("29.02.2024");
    });
    s.Until("the date read", [&] { return d->Picker()->GetValue().IsSameDate(wxDateTime(29, wxDateTime::Feb, 2024)); });
    s.Do([] { desk::Key(WXK_RETURN); });
    s.Until("the main window on 29 February 2024", [this] {
        return !desk::ModalDialog<CSelectDateTime>() && main->ViewInstant().day == DayNumber(29, 2, 2024);
    });
    EXPECT_TRUE(s.Run());
}

// Escape with the calendar dropped down from the date closes the calendar
// alone: the dialog stays, the keys in its date; the next Escape closes the
// dialog and the main window keeps its instant (the first Escape closed the
// whole dialog).
TEST_F(Keyboard, EscapeClosesTheCalendarFirst) {
    CSelectDateTime* d = nullptr;
    Instant before{};
    Script s;
    ArchiveModeByKeys(s);
    TabTo(s, "\"Set time\"", [this] { return main->SetTimeButton(); }, OnMain());
    s.Do([&] {
        before = main->ViewInstant();
        desk::Key(WXK_SPACE);
    });
    s.UntilDialog("the date/time dialog on the main window", d);
    s.Until("the keys in the date", [&] { return desk::TakesKeys(d) && desk::Focused(d->Picker()); });
    s.Do([] { desk::Key(WXK_DOWN, wxMOD_ALT); });
    s.Until("the calendar down", [&] { return d->Picker()->Combo()->IsPopupShown(); });
    s.Do([] { desk::Key(WXK_ESCAPE); });
    s.Until("the calendar closed, the dialog open with the keys in its date", [&] {
        return desk::ModalDialog<CSelectDateTime>() == d && !d->Picker()->Combo()->IsPopupShown() &&
               desk::TakesKeys(d) && desk::Focused(d->Picker());
    });
    s.Do([] { desk::Key(WXK_ESCAPE); });
    s.UntilClosed<CSelectDateTime>("the dialog closed by the second Escape");
    s.Until("the main window's instant kept", [&] { return ToMs(main->ViewInstant()) == ToMs(before); });
    EXPECT_TRUE(s.Run());
}

// Enter on a control of the trend window that takes Enter is that
// control's also while the bands have a cursor: on "Live streaming" the
// window goes live, on the pictures the camera plays (the window's own
// Enter, the cameras at the cursor, took it first: the main window came up
// and the control did nothing).
class TrendEnter : public Keyboard {
protected:
    // Steps that open the trend window and set a cursor with Right.
    void OpenWithCursor(Script& s) {
        Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
        s.Until("the trend window in front, its bands drawn",
                [this] { return Trends() && desk::InFront(Trends()) && Trends()->BandCount() > 0; });
        s.Until("the keys reach the window", [this] { return KeysReach(Trends()); });
        s.Do([] { desk::Key(WXK_RIGHT); });
        s.Until("a cursor, in archive mode",
                [this] { return Trends()->Model().CursorColumn > 0 && !Trends()->State().live; });
    }
};

TEST_F(TrendEnter, OnTheLiveButton) {
    Script s;
    OpenWithCursor(s);
    TabTo(s, "\"Live streaming\"", [this] { return Trends()->LiveButton(); }, OnTrends());
    s.Do([] { desk::Key(WXK_RETURN); });
    s.Until("live mode, the trend window in front", [this] { return Trends()->State().live && desk::InFront(Trends()); });
    s.Do([this] { EXPECT_TRUE(main->LiveMode()) << "the cameras were shown at the cursor"; });
    EXPECT_TRUE(s.Run());
}

TEST_F(TrendEnter, OnThePictures) {
    CVideoPlay* d = nullptr;
    Script s;
    OpenWithCursor(s);
    TabTo(s, "the pictures", [this] { return Trends()->CameraStrip(); }, OnTrends());
    s.Do([] { desk::Key(WXK_RETURN); });
    s.UntilDialog("the playback on the trend window", d, OnTrends());
    s.Do([this] { EXPECT_TRUE(main->LiveMode()) << "the cameras were shown at the cursor"; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed");
    EXPECT_TRUE(s.Run());
}

// The button that has the keyboard focus shows it: a dotted frame inside
// its edge, on the screen, which moves with Tab (the program's buttons,
// drawn by it, showed no focus at all: the operator could not see which
// button Space would press).
TEST_F(Keyboard, TheFocusedButtonShowsItsFrame) {
    // The dots along the top of the frame, two pixels inside the edge, as
    // the screen shows them: every other pixel black.
    auto framed = [](wxWindow* button) {
        const wxImage img = desk::ScreenImage(button);
        if (!img.IsOk() || img.GetWidth() < 10) return -1;
        int dots = 0, spots = 0;
        for (int x = 2; x <= img.GetWidth() - 3; ++x) {
            const bool black = img.GetRed(x, 2) == 0 && img.GetGreen(x, 2) == 0 && img.GetBlue(x, 2) == 0;
            if (black && x % 2 == 0) ++dots;
            spots += !black && x % 2 == 0;
        }
        return spots == 0 ? 1 : dots == 0 ? 0 : -1;  // 1 framed, 0 plain, -1 neither
    };
    Script s;
    s.Do([this] { desk::MoveTo(desk::On(main->FindWindow(MainWnd::ID_CLOCK))); });
    for (const int id : {int(MainWnd::ID_EXPORT), int(MainWnd::ID_SERVICE)}) {
        wxWindow* button = main->FindWindow(id);
        wxWindow* other = main->FindWindow(id == MainWnd::ID_EXPORT ? MainWnd::ID_SERVICE : MainWnd::ID_EXPORT);
        TabTo(s, FromUi(button->GetName()), [button] { return button; }, OnMain());
        s.Until(FromUi(button->GetName()) + " framed on the screen, the other button plain",
                [=] { return framed(button) == 1 && framed(other) == 0; });
    }
    EXPECT_TRUE(s.Run());
}

// The table window's pictures played by the keys alone: Tab reaches the
// strip, Space plays from the picture framed at the grid's cursor, and
// Escape closes the playback with the keys back in the strip (only a double
// click played them).
TEST_F(Keyboard, TablePicturesPlayedWithSpace) {
    CVideoPlay* d = nullptr;
    Instant framed{};
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Tables");
    s.Until("the table window in front, a picture framed", [this] {
        return Tables() && desk::InFront(Tables()) && Tables()->Strip()->Strip().Marked() >= 0;
    });
    TabTo(s, "the pictures", [this] { return Tables()->Strip(); }, OnTables());
    s.Do([&] {
        const PictureStrip& strip = Tables()->Strip()->Strip();
        const PictureSlot& slot = strip.Slot(strip.Marked());
        framed = Instant{slot.day, slot.time};
        desk::Key(WXK_SPACE);
    });
    s.UntilDialog("the playback on the table window", d, OnTables());
    s.Do([&] { EXPECT_EQ(ToMs(d->Model().Start()), ToMs(framed)); });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed");
    s.Until("the keys back in the strip", [this] { return desk::TakesKeys(Tables()) && desk::Focused(Tables()->Strip()); });
    EXPECT_TRUE(s.Run());
}

// Tab goes round the main window's controls and stops only at controls that
// take keys: the camera pictures, which take none, are passed by (four
// stops where the focus showed nowhere and every key was lost).
TEST_F(Keyboard, TabStopsOnlyAtControlsOfTheMainWindow) {
    std::vector<wxWindow*> controls;
    int tabs = 0;
    Script s;
    s.Do([&] {
        for (const int id : {MainWnd::ID_VIEW_ARCHIVE, MainWnd::ID_COPY_ARCHIVE, MainWnd::ID_EXPORT,
                             MainWnd::ID_SERVICE, MainWnd::ID_CLOCK, MainWnd::ID_LIVE, MainWnd::ID_ARCHIVE,
                             MainWnd::ID_SAMPLING, MainWnd::ID_BACK, MainWnd::ID_FORWARD, MainWnd::ID_SET_TIME,
                             MainWnd::ID_SHOW_IN_TRENDS, MainWnd::ID_SHOW_IN_TABLES})
            controls.push_back(main->FindWindow(id));
        desk::MoveTo(desk::On(main->FindWindow(MainWnd::ID_CLOCK)));
    });
    TabTo(s, "\"View archive\"", [this] { return main->FindWindow(MainWnd::ID_VIEW_ARCHIVE); }, OnMain());
    // Round once, back to "View archive"; each stop on one of the controls.
    s.Retry("the focus off \"View archive\"", [&] {
                ++tabs;
                desk::Key(WXK_TAB);
            },
            [&] { return !desk::Focused(controls[0]); }, 300);
    s.Retry("round the window by Tab",
            [&] {
                ++tabs;
                desk::Key(WXK_TAB);
            },
            [&] {
                const bool onControl = std::any_of(controls.begin(), controls.end(), [](wxWindow* c) { return desk::Focused(c); });
                EXPECT_TRUE(onControl) << "Tab " << tabs << " stopped where no control is";
                return !onControl || desk::Focused(controls[0]);
            },
            300);
    s.Do([&] { EXPECT_LE(tabs, int(controls.size()) + 1); });
    EXPECT_TRUE(s.Run());
}

// The table grid's menu by the keys: the Menu key opens it and "Copy
// picture", chosen with the arrow keys, puts the window's picture on the
// clipboard (only a right click opened it).
TEST_F(Keyboard, TableMenuKeyCopiesThePicture) {
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Tables");
    s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    s.Do([] {
        wxClipboardLocker locker;
        if (!!locker) wxTheClipboard->Clear();
    });
    s.Until("the keys reach the window", [this] { return KeysReach(Tables()); });
    s.Do([] { desk::Key(WXK_MENU); });
    s.Until("the grid's menu opened by the Menu key", [] { return desk::MenuShows("Copy picture"); });
    s.Do([] {
        desk::Key(WXK_DOWN);
        desk::Key(WXK_DOWN);
        desk::Key(WXK_RETURN);
    });
    s.Until("the window's picture on the clipboard", [this] {
        wxClipboardLocker locker;
        wxBitmapDataObject data;
        return !!locker && wxTheClipboard->GetData(data) && data.GetBitmap().GetSize() == Tables()->Picture().GetSize();
    });
    EXPECT_TRUE(s.Run());
}
