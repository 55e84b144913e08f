// GUI test support: a wxApp for the test process, pixels of drawn bitmaps,
// and message boxes answered without a screen.
#pragma once

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/timer.h>

#include <atomic>

#include "trends/searchpick.h"
#include "widgets/context.h"
#include "widgets/windows.h"

class AppState;
class DataSession;
struct FrameTable;

namespace guitest {

bool HaveDisplay();

// Starts the toolkit as the program does when a display is set (a wxApp,
// the program's defaults, the image handlers); from then on a failed
// toolkit assertion, a GTK warning or a wxWidgets error fails the running
// test. Returns HaveDisplay().
bool StartToolkit(int& argc, char** argv);

#define REQUIRE_DISPLAY() \
    if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display"

// Answers every modal dialog at once: message boxes with `answer`, other
// dialogs with their ShowModal result; records message texts and captions.
class AnswerDialogs : public wxModalDialogHook {
public:
    explicit AnswerDialogs(int answer = wxID_OK) : m_answer(answer) { Register(); }
    ~AnswerDialogs() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        if (auto* m = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(m->GetMessage().utf8_string());
            captions.push_back(m->GetTitle().utf8_string());
            return m_answer;
        }
        others.push_back(dialog);
        return m_otherResult;
    }
    void Exit(wxDialog*) override {}
    void SetOtherResult(int r) { m_otherResult = r; }

    std::vector<std::string> messages, captions;
    std::vector<wxDialog*> others;

private:
    int m_answer;
    int m_otherResult = 4;
};

// Answers message boxes in the order they are expected, each with its own
// answer. A message box that is not the next expected one fails the test,
// as does an expectation still unmet when the object goes.
class ExpectMessages : public wxModalDialogHook {
public:
    struct Expected {
        std::string text;
        int answer;  // wxID_OK, wxID_YES, wxID_NO
        std::string caption;  // checked when not empty
    };
    explicit ExpectMessages(std::vector<Expected> expected) : m_expected(std::move(expected)) { Register(); }
    ~ExpectMessages() override {
        Unregister();
        for (size_t i = m_next; i < m_expected.size(); ++i)
            ADD_FAILURE() << "expected message box not shown: " << m_expected[i].text;
    }
    int Enter(wxDialog* dialog) override {
        auto* m = dynamic_cast<wxMessageDialog*>(dialog);
        if (!m) return wxID_NONE;
        const std::string text = m->GetMessage().utf8_string();
        if (m_next >= m_expected.size()) {
            ADD_FAILURE() << "unexpected message box: " << text;
            return wxID_CANCEL;
        }
        const Expected& e = m_expected[m_next++];
        EXPECT_EQ(text, e.text);
        if (!e.caption.empty()) {
            EXPECT_EQ(m->GetTitle().utf8_string(), e.caption);
        }
        return e.answer;
    }
    void Exit(wxDialog*) override {}

private:
    std::vector<Expected> m_expected;
    size_t m_next = 0;
};

inline wxColour Pixel(const wxImage& img, int x, int y) {
    return wxColour(img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y));
}

// Checks that `text` is written at (x, y) of img in the font and colour
// (turned by angle degrees): the pixels the text inks on a plain
// background of bg have those colours in img too (a few edge pixels may
// blend with what lies beside them).
::testing::AssertionResult TextAt(const wxImage& img, const std::string& text, int x, int y, const wxFont& font,
                                  const wxColour& fg, const wxColour& bg, double angle = 0);

// True when some pixel of the rectangle differs from colour (text drawn there).
bool AnyPixelDiffers(const wxImage& img, const wxRect& r, const wxColour& colour);

// The one event pump of the window tests: handles the toolkit's events and
// the events posted to the user-interface thread until holds() is true or
// timeoutMs have passed; true when it held. Outside a modal loop (inside
// one, TimedSteps or the desktop tests' Script ask on a timer).
bool WaitUntil(const std::function<bool()>& holds, int timeoutMs = 20000);
// Waits until the window is on the screen and the toolkit has handled what
// showing it asked for (its size, its layout, its first paint).
bool WaitShown(wxWindow* window, int timeoutMs = 20000);
// Handles the events due for about ms milliseconds, for a window that is
// going (nothing to wait for but the toolkit's own clean-up).
void Settle(int ms = 150);

// Every label of a window and of all its descendants that does not fit its
// control, one line each naming the control, its text, the room it has and
// the room it needs; empty when all fit. The window must be shown (Show
// and Settle). It measures static texts, group boxes, buttons (the
// toolkit's and the client's drawn ones), check boxes, radio buttons and
// boxes, combo boxes and choices (every entry), the number and date fields
// of the date/time dialog: each text's extent against its control's client
// size, or the control's own minimum size for the text against the size it
// was given. One-line text fields are measured for the height of their
// line; their width, lists and trees scroll and are not measured.
std::vector<std::string> LabelsThatDoNotFit(wxWindow* window);

// Steps run one after another on a timer while a modal loop (a dialog's or
// a menu's) runs: each is asked again every 50 ms until it returns true.
// After the last, or when timeoutMs have passed, onEnd runs once (it ends
// the loop); TimedOut() tells which.
class TimedSteps : public wxTimer {
public:
    TimedSteps(std::vector<std::function<bool()>> steps, std::function<void()> onEnd, int timeoutMs = 10000);
    void Notify() override;
    bool TimedOut() const { return m_timedOut; }
    size_t Done() const { return m_next; }

private:
    std::vector<std::function<bool()>> m_steps;
    std::function<void()> m_onEnd;
    int64_t m_deadline;
    size_t m_next = 0;
    bool m_timedOut = false;
};

// Clicks the left mouse button at a point of the screen, through the
// display (a popup menu opens only from a real click).
void ClickAt(const wxPoint& screen);
void ClickOn(wxWindow* window);

// A station of two cameras with a minute of history, made once per test
// program (dvrstation create).
const std::string& TestStation();
// A station of one camera with an hour of history up to 12:00:00 UTC of
// 1 March 2024, whose TP101 jumps by 60 every ten minutes (down at 11:10,
// up at 11:20, down at 11:30, up at 11:40); made once per test program.
const std::string& ClockedStation();
// Opens its camera as the session's database 0.
void ConnectClockedStation(DataSession& session);

// The application's state as a test starts it: the program folder, a new
// configuration with the given camera folders, not a first run, no dialog
// or frame window counted.
AppState& FreshAppState(const std::string& programFolder, const std::vector<std::string>& cameraFolders);

// A window's context over a session, counting its dialogs in `dialogs`;
// the icons of `folder`.
WindowContext Context(DataSession& session, std::atomic<int>& dialogs, const std::string& folder = std::string());
// A trend window's context over a session and a frame table, counting its
// dialogs and frame windows in the given counters, with the program
// folder's icons.
WindowContext TrendContext(DataSession& session, FrameTable& frames, std::atomic<int>& dialogs,
                           std::atomic<int>& openFrames);

// What a band asks the peak searcher: camera, interval mode, view bounds,
// interval and parameters.
CSearchPick::Request SearchRequest(int camera, bool interval, float viewLow, float viewHigh, const Instant& start,
                                   const Instant& end, const std::vector<std::string>& entries);

// Two steps of a TimedSteps run: read the open popup menu's entries (once
// there are any), then dismiss it.
void AddReadAndDismissPopupMenu(std::vector<std::function<bool()>>& steps, std::vector<PopupMenuItem>& entries,
                                bool& dismissed);

} // namespace guitest
