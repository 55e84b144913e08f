/*
 * Test support for the client's GUI tests. StartToolkit creates the wxApp and installs handlers so
 * that toolkit assertions, GTK or GLib warnings and wxWidgets errors fail the running test instead
 * of opening dialogs. TextAt and AnyPixelDiffers compare drawn images with a reference rendering
 * or a plain colour. WaitUntil is the event pump outside modal loops, while TimedSteps drives
 * steps from a timer inside them. LabelsThatDoNotFit walks a window tree and lists each control
 * whose text needs more room than it has. The remaining helpers build stations, application state
 * and window contexts; the waiting helpers return at once when no wxApp exists.
 */
#include "gui_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <wx/anybutton.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combo.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "tables/exportdlg.h"
#include "widgets/datetime.h"
#include "app/model/appstate.h"
#include "data/session.h"
#include "platform/clock.h"
#include "station_clock.h"
#include "tempdir.h"
#include "trends/trends.h"
#include "widgets/windows.h"
#include "widgets/bitmaptextbutton.h"
#include "widgets/fonts.h"
#include "widgets/text.h"
#include "widgets/timefields.h"

namespace guitest {

namespace {

// Set only by StartToolkit, to the result of wxInitialize; HaveDisplay reads it, so
// REQUIRE_DISPLAY skips every test when it stays false.
bool g_display = false;

// A failed toolkit assertion fails the test instead of opening a dialog
// that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    // Records a non-fatal failure and returns, so the test goes on past the failed assertion.
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << " at "
                  << file.utf8_string() << ":" << line << ": " << msg.utf8_string();
}
#ifdef __WXGTK__
// A GTK or GLib warning or critical message fails the running test: each
// one is a control the toolkit could not lay out or a call it refused.
GLogWriterOutput FailOnToolkitWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    // Only error, critical and warning levels fail the test; every message, whatever its level,
    // still reaches GLib's default writer below.
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            const std::string key = fields[i].key;
            const char* value = static_cast<const char*>(fields[i].value);
            if (!value) continue;
            // A negative length marks a nul-terminated value; any other length counts bytes, and
            // the value may lack a terminator.
            if (key == "GLIB_DOMAIN") domain = fields[i].length < 0 ? value : std::string(value, size_t(fields[i].length));
            if (key == "MESSAGE") message = fields[i].length < 0 ? value : std::string(value, size_t(fields[i].length));
        }
        ADD_FAILURE() << "toolkit message (" << domain << "): " << message;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}
#endif

// wxWidgets' own error and warning messages (a file it could not read, a
// call it refused) fail the running test: in the program they would open a
// message window of their own. The test output shows them either way.
class FailOnLoggedErrors : public wxLog {
protected:
    // Every message is printed. wxLOG_FatalError, wxLOG_Error and wxLOG_Warning are the lowest
    // levels, so the comparison fails the test on exactly those and only prints info, status and
    // debug text.
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
        std::fprintf(stderr, "%s\n", text.utf8_string().c_str());
        if (level <= wxLOG_Warning) ADD_FAILURE() << "wxWidgets message: " << text.utf8_string();
    }
};


// The class name, the window name, the quoted text, and the id only when it is not negative.
std::string Describe(wxWindow* w, const wxString& text) {
    std::ostringstream s;
    s << wxString(w->GetClassInfo()->GetClassName()).utf8_string() << " " << w->GetName().utf8_string() << " \"" << text.utf8_string() << "\"";
    if (w->GetId() >= 0) s << " (id " << w->GetId() << ")";
    return s.str();
}

void Fault(std::vector<std::string>& out, wxWindow* w, const wxString& text, const wxSize& room, const wxSize& need) {
    // A label fails when either dimension of need exceeds its room; for example, room 80x20
    // against need 85x18 gives the line "...: room 80x20, needs 85x18".
    if (need.x <= room.x && need.y <= room.y) return;
    std::ostringstream s;
    s << Describe(w, text) << ": room " << room.x << "x" << room.y << ", needs " << need.x << "x" << need.y;
    out.push_back(s.str());
}

// The extent of a text of one or more lines in the window's font.
wxSize Extent(wxWindow* w, const wxString& text, const wxFont& font) {
    wxSize total(0, 0);
    // wxTOKEN_RET_EMPTY_ALL keeps empty lines, so "a\n\nb" adds three line heights; the width is
    // that of the widest line.
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (lines.HasMoreTokens()) {
        int x = 0, y = 0;
        w->GetTextExtent(lines.GetNextToken(), &x, &y, nullptr, nullptr, &font);
        total.x = std::max(total.x, x);
        total.y += y;
    }
    return total;
}

// The room a one-line text field has for its line.
wxSize LineRoom(wxTextCtrl* field) {
#ifdef __WXGTK__
    // Under GTK the entry's text area leaves out its frame and padding, which the client size
    // would include.
    GdkRectangle area;
    gtk_entry_get_text_area(GTK_ENTRY(field->GetHandle()), &area);
    return wxSize(area.width, area.height);
#else
    return field->GetClientSize();
#endif
}

#ifdef __WXGTK__
// The toolkit's own minimum size of a native control (its text, frame and
// padding) against the size it was given.
void CheckNative(std::vector<std::string>& out, wxWindow* w, const wxString& text) {
    GtkWidget* g = w->GetHandle();
    if (!g) return;
    int minW = 0, minH = 0;
    // The minimum (first out-parameter) of the preferred size is compared against the allocation
    // the widget was actually given.
    gtk_widget_get_preferred_width(g, &minW, nullptr);
    gtk_widget_get_preferred_height(g, &minH, nullptr);
    GtkAllocation a;
    gtk_widget_get_allocation(g, &a);
    Fault(out, w, text, wxSize(a.width, a.height), wxSize(minW, minH));
}
#else
void CheckNative(std::vector<std::string>&, wxWindow*, const wxString&) {}
#endif

void Check(std::vector<std::string>& out, wxWindow* w) {
    // Only this window is skipped when hidden; Walk still visits its children.
    if (!w->IsShown()) return;
    const wxSize client = w->GetClientSize();
    // The first matching cast decides how a window is measured, so the client's own controls are
    // tried before the general wx classes.
    if (auto* b = dynamic_cast<wxBitmapTextButton*>(w)) {
        const ButtonLook& look = b->Look();
        if (look.name.empty()) return;
        const wxPoint at = ButtonTextPosition(look, client, true);  // pressed: one pixel further
        const wxSize ext = Extent(w, look.name, look.font);
        // The text is placed as when pressed, and 2 pixels are added for the right edge: text at
        // (6,4) with extent 40x15 needs 48x19.
        Fault(out, w, look.name, client, wxSize(at.x + ext.x + 2, at.y + ext.y));  // inside the 2-pixel edge
    } else if (auto* s = dynamic_cast<CSpinField*>(w)) {
        const SpinGeometry g = SpinLayout(client);
        // One '8' for each digit of the maximum: a maximum of 59 measures "88", plus 4 pixels
        // across, against the text part of the spin layout.
        const wxString widest = wxString('8', wxString::Format("%d", s->GetMax()).size());
        const wxSize ext = Extent(w, widest, w->GetFont());
        Fault(out, w, s->Text(), g.text.GetSize(), wxSize(ext.x + 4, ext.y));
    } else if (auto* d = dynamic_cast<CDateField*>(w)) {
        wxTextCtrl* text = d->Combo()->GetTextCtrl();
        if (!text) return;
        Fault(out, w, text->GetValue(), LineRoom(text), Extent(text, text->GetValue(), text->GetFont()));
    } else if (auto* field = dynamic_cast<wxTextCtrl*>(w); field && !field->IsMultiLine()) {
        // A one-line field scrolls sideways, but its line must be whole.
        const wxSize room = LineRoom(field), ext = Extent(w, "Ag", field->GetFont());
        // Widening the room to at least the text's width means the width never faults; only the
        // height of "Ag" (ascender and descender) is checked.
        Fault(out, w, field->GetValue(), wxSize(std::max(room.x, ext.x), room.y), ext);
    } else if (auto* t = dynamic_cast<wxStaticText*>(w)) {
        Fault(out, w, t->GetLabelText(), client, Extent(w, t->GetLabelText(), w->GetFont()));
    } else if (auto* c = dynamic_cast<wxComboBox*>(w)) {
        for (unsigned i = 0; i < c->GetCount(); ++i) {
            const wxSize ext = Extent(w, c->GetString(i), w->GetFont());
            // Each entry is compared as the control's whole size against the size the control
            // reports it needs to show that entry's text.
            Fault(out, w, c->GetString(i), w->GetSize(), c->GetSizeFromTextSize(ext.x, ext.y));
        }
    } else if (auto* ch = dynamic_cast<wxChoice*>(w)) {
        for (unsigned i = 0; i < ch->GetCount(); ++i) {
            const wxSize ext = Extent(w, ch->GetString(i), w->GetFont());
            Fault(out, w, ch->GetString(i), w->GetSize(), ch->GetSizeFromTextSize(ext.x, ext.y));
        }
    } else if (dynamic_cast<wxAnyButton*>(w) || dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w) ||
               dynamic_cast<wxRadioBox*>(w) || dynamic_cast<wxStaticBox*>(w)) {
        // Native controls are judged by GTK's own minimum size; on other platforms CheckNative
        // does nothing.
        CheckNative(out, w, w->GetLabel());
    }
}

// Depth-first, a parent before its children, which fixes the order of the output lines.
void Walk(std::vector<std::string>& out, wxWindow* w) {
    Check(out, w);
    for (wxWindow* child : w->GetChildren()) Walk(out, child);
}

} // namespace

bool HaveDisplay() { return g_display; }

bool StartToolkit(int& argc, char** argv) {
#ifdef __WXGTK__
    g_log_set_writer_func(FailOnToolkitWarnings, nullptr, nullptr);
#endif
    // Without DISPLAY no wxApp is made, g_display stays false and the assert handler is not set;
    // the GLib writer above is installed either way.
    if (!std::getenv("DISPLAY")) return false;
    wxApp::SetInstance(new wxApp);
    g_display = wxInitialize(argc, argv);
    if (g_display) {
        InitUiDefaults();  // as the program does
        // SetActiveTarget returns the previous target, which is deleted here.
        delete wxLog::SetActiveTarget(new FailOnLoggedErrors);
        wxInitAllImageHandlers();
    }
    // Set even when wxInitialize failed.
    wxSetAssertHandler(FailOnAssert);
    return g_display;
}

::testing::AssertionResult TextAt(const wxImage& img, const std::string& text, int x, int y, const wxFont& font,
                                  const wxColour& fg, const wxColour& bg, double angle) {
    // The reference is drawn with the same text, position, font and colours on a plain bg; the
    // DC's scope closes before ConvertToImage, so the bitmap is out of the DC.
    wxBitmap ref(img.GetWidth(), img.GetHeight(), 24);
    {
        wxMemoryDC dc(ref);
        dc.SetBackground(wxBrush(bg));
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(fg);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        if (angle == 0) dc.DrawText(ToUi(text), x, y);
        else dc.DrawRotatedText(ToUi(text), x, y, angle);
    }
    const wxImage r = ref.ConvertToImage();
    // ink counts reference pixels that are not bg; wrong counts those where img differs from the
    // reference.
    int ink = 0, wrong = 0;
    for (int yy = 0; yy < img.GetHeight(); ++yy)
        for (int xx = 0; xx < img.GetWidth(); ++xx) {
            if (Pixel(r, xx, yy) == bg) continue;
            ++ink;
            if (Pixel(img, xx, yy) != Pixel(r, xx, yy)) ++wrong;
        }
    if (ink < 10) return ::testing::AssertionFailure() << "\"" << text << "\" inks nothing";
    // More than one in twenty inked pixels differing fails: with 200 inked pixels, 10 wrong passes
    // and 11 fail.
    if (wrong * 20 > ink)
        return ::testing::AssertionFailure() << "\"" << text << "\" at " << x << "," << y << ": " << wrong << " of "
                                             << ink << " pixels differ";
    return ::testing::AssertionSuccess();
}

bool AnyPixelDiffers(const wxImage& img, const wxRect& r, const wxColour& colour) {
    // The rectangle is clipped to the image; GetBottom and GetRight are inclusive, hence the +1. A
    // rectangle wholly outside the image gives false.
    for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom() + 1); ++y)
        for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight() + 1); ++x)
            if (Pixel(img, x, y) != colour) return true;
    return false;
}

namespace {

// One turn of the pump: the events posted from other threads, then the
// toolkit's.
void PumpOnce() {
    wxTheApp->ProcessPendingEvents();
    // Yield(true) returns without nesting when a yield is already running; the 2 ms sleep keeps
    // the loop from spinning.
    wxTheApp->Yield(true);
    platform::SleepMs(2);
}

} // namespace

bool WaitUntil(const std::function<bool()>& holds, int timeoutMs) {
    // The deadline is in microseconds: the default 20000 ms becomes 20,000,000.
    const int64_t end = platform::MonotonicMicros() + int64_t(timeoutMs) * 1000;
    while (!holds()) {
        // holds() is asked first, so a condition that already holds returns true even without an
        // app.
        if (!wxTheApp || platform::MonotonicMicros() > end) return false;
        PumpOnce();
    }
    return true;
}

bool WaitShown(wxWindow* window, int timeoutMs) {
    // Also waits until GTK has no pending events, so the size allocation, layout and first paint
    // that showing asked for are handled.
    return WaitUntil([window] { return window->IsShownOnScreen() && !gtk_events_pending(); }, timeoutMs);
}

void Settle(int ms) {
    if (!wxTheApp) return;  // no display: the tests skip and there is no loop
    // The condition never holds, so this always pumps for the full ms.
    WaitUntil([] { return false; }, ms);
}

std::vector<std::string> LabelsThatDoNotFit(wxWindow* window) {
    std::vector<std::string> out;
    Walk(out, window);
    return out;
}

TimedSteps::TimedSteps(std::vector<std::function<bool()>> steps, std::function<void()> onEnd, int timeoutMs)
    : m_steps(std::move(steps)), m_onEnd(std::move(onEnd)),
      m_deadline(platform::MonotonicMicros() + int64_t(timeoutMs) * 1000) {
    // A repeating 50 ms timer; the deadline was fixed when the object was built.
    Start(50);
}

void TimedSteps::Notify() {
    // The deadline counts only while steps remain, so finishing the last step late is not a
    // timeout.
    if (m_next < m_steps.size() && platform::MonotonicMicros() > m_deadline) m_timedOut = true;
    while (!m_timedOut && m_next < m_steps.size() && m_steps[m_next]()) ++m_next;
    if (m_timedOut || m_next >= m_steps.size()) {
        Stop();
        if (m_onEnd) {
            // onEnd is moved out and cleared before it runs, so a Notify re-entered while end()
            // ends the modal loop cannot run it twice.
            auto end = std::move(m_onEnd);
            m_onEnd = nullptr;
            end();
        }
    }
}

void ClickAt(const wxPoint& screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    sim.MouseClick();
}

void ClickOn(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    // Centre of the screen rectangle, by integer division: at (100,50) with size 41x21 the click
    // lands at (120,60).
    ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

const std::string& TestStation() {
    // Allocated and never deleted, so its destructor does not run while the program lives.
    static testsupport::TempDir* dir = new testsupport::TempDir;
    // The lambda runs once, on the first call; later calls return the same path.
    static std::string root = [] {
        const std::string r = dir->path() + "/st";
        std::system((std::string(DVRSTATION) + " create '" + r + "' --cameras 2 --hours 0.01 --picture 64x48" +
                     testsupport::kStationClock + " > /dev/null")
                        .c_str());
        return r;
    }();
    return root;
}

const std::string& ClockedStation() {
    static testsupport::TempDir* dir = new testsupport::TempDir;
    static const std::string root = [] {
        const std::string r = dir->path() + "/st";
        const std::string cmd = std::string(DVRSTATION) + " create '" + r +
                                "' --cameras 1 --hours 1 --picture 32x24 --clock 2024-03-01T12:00:00 > /dev/null";
        // A failed create fails the test that first asks for this station.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return r;
    }();
    return root;
}

void ConnectClockedStation(DataSession& session) {
    const std::string cam1 = ClockedStation() + "/cam1";
    // Reconnect gets four paths; only the first is set, so the camera opens in slot 0.
    const char* paths[4] = {cam1.c_str(), "", "", ""};
    session.Reconnect(paths);
    // ASSERT_NE returns only from this helper, not from the calling test.
    ASSERT_NE(session.Handle(0), DB_INVALID_HANDLE);
}

AppState& FreshAppState(const std::string& programFolder, const std::vector<std::string>& cameraFolders) {
    // AppState is one object shared by every test, so each field the tests depend on is reset
    // here.
    AppState& s = AppState::Get();
    s.SetProgramFolder(programFolder);
    s.Config() = ClientConfig();
    for (size_t i = 0; i < cameraFolders.size(); ++i) s.Config().SetPath(static_cast<int>(i), cameraFolders[i]);
    s.SetFirstRun(false);
    s.Session().SetGmt(false);  // every run of the program starts in local time
    s.OpenDialogs() = 0;
    s.OpenFrames() = 0;
    return s;
}

WindowContext Context(DataSession& session, std::atomic<int>& dialogs, const std::string& folder) {
    WindowContext context;
    context.session = &session;
    context.openDialogs = &dialogs;
    context.programFolder = folder;
    return context;
}

CSearchPick::Request SearchRequest(int camera, bool interval, float viewLow, float viewHigh, const Instant& start,
                                   const Instant& end, const std::vector<std::string>& entries) {
    CSearchPick::Request r;
    r.camera = camera;
    r.intervalMode = interval;
    r.viewLow = viewLow;
    r.viewHigh = viewHigh;
    r.start = start;
    r.end = end;
    r.entries = entries;
    return r;
}

WindowContext TrendContext(DataSession& session, FrameTable& frames, std::atomic<int>& dialogs,
                           std::atomic<int>& openFrames) {
    // The program folder gets a trailing slash.
    WindowContext context = Context(session, dialogs, std::string(TRAKVUE_PROGRAM_DIR) + "/");
    context.frames = &frames;
    context.openFrames = &openFrames;
    // The export dialog as the application opens it from a band.
    static std::vector<std::string> exportList;
    context.exportList = &exportList;
    // The lambda captures a copy of the context as it is here, without exportInterval itself.
    context.exportInterval = [context](wxWindow* parent, const Instant& start, const Instant& end,
                                       int64_t startEpochMs, int64_t endEpochMs) {
        CExport dlg(parent, context, ToDateTime(start), ToDateTime(end), startEpochMs, endEpochMs);
        dlg.ShowModal();
    };
    return context;
}

void AddReadAndDismissPopupMenu(std::vector<std::function<bool()>>& steps, std::vector<PopupMenuItem>& entries,
                                bool& dismissed) {
    // Asked every 50 ms until the menu lists entries; entries and dismissed are captured by
    // reference and must outlive the TimedSteps run.
    steps.push_back([&entries] {
        entries = OpenPopupMenuItems();
        return !entries.empty();
    });
    steps.push_back([&dismissed] {
        // Always true so the run ends even when dismissing fails; the outcome is left in
        // dismissed.
        dismissed = DismissPopupMenu();
        return true;
    });
}

} // namespace guitest
