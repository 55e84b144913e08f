#include "app/screenshots.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "app/windowcontext.h"
#include "trends/trends.h"
#include "archive/archivedlg.h"
#include "tables/exportdlg.h"
#include "tables/tableswnd.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "widgets/datetime.h"
#include "widgets/text.h"
#include "widgets/windows.h"

namespace {

// Clicks a button of the main window as the operator does, through the
// pointer: a popup menu opens only from a real click.
void Click(MainWnd& w, int id) {
    wxWindow* b = w.FindWindow(id);
    if (!b) return;
    const wxRect r = b->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

// Clicks the item of the open popup menu that has the label, as the
// operator does. (A menu takes a click only half a second after it opened:
// the steps wait longer.)
void ChooseFromMenu(const char* label) {
    for (const PopupMenuItem& item : OpenPopupMenuItems()) {
        if (item.label != label) continue;
        wxUIActionSimulator sim;
        sim.MouseMove(item.screen.x + item.screen.width / 2, item.screen.y + item.screen.height / 2);
        sim.MouseClick();
        return;
    }
    std::fprintf(stderr, "Trakvue: no menu item \"%s\" to choose\n", label);
}

void PressKey(int key) { wxUIActionSimulator().Char(key); }

// What the steps wait for.
// A popup menu on the screen for a moment, so that it has been drawn.
bool MenuOpen(MainWnd&) {
    static int64_t seen = 0;
    if (OpenPopupMenuItems().empty()) {
        seen = 0;
        return false;
    }
    const int64_t now = platform::MonotonicMicros();
    if (seen == 0) seen = now;
    return now - seen >= 300000;
}
bool DialogOpen(MainWnd&) {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal() && d->IsShownOnScreen()) return true;
    return false;
}

// The pointer off the buttons and the bands, so that no tooltip or cursor
// line covers a picture.
void PointerAside(wxWindow& w) {
    const wxRect r = w.GetScreenRect();
    wxUIActionSimulator().MouseMove(r.GetRight() - 5, r.GetBottom() - 5);
}

// Closes the modal dialog on top, as its close box does.
void CloseDialog(MainWnd&) {
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* d = dynamic_cast<wxDialog*>(*it);
        if (d && d->IsModal()) {
            d->Close();
            return;
        }
    }
}

} // namespace

namespace {

// A table frame of the demo in the table window, in live mode.
void ShowLiveTable(CTables& tables, const char* name) {
    const int frame = tables.FrameCombo()->FindString(name);
    if (frame != wxNOT_FOUND) {
        tables.FrameCombo()->SetSelection(frame);
        tables.OnSelectFrame();
    }
    tables.EnterLive();
}

// The table window in live mode over the demo's table frame, then the
// export dialog with an interval and parameters chosen.
void AddTableSteps(std::vector<ScreenshotStep>& steps) {
    static CTables* tables = nullptr;
    static CExport* exportDialog = nullptr;
    // "Tables" of "View archive", chosen with the pointer.
    steps.push_back({0, [](MainWnd& w) { Click(w, MainWnd::ID_VIEW_ARCHIVE); }, ""});
    steps.push_back({700, [](MainWnd&) { ChooseFromMenu("Tables"); }, "", MenuOpen});
    steps.push_back({500, [](MainWnd& w) {
                         for (wxWindow* top : wxTopLevelWindows)
                             if (auto* t = dynamic_cast<CTables*>(top)) tables = t;
                         if (!tables) return;
                         // The pointer away from the strip, whose tooltip would cover it.
                         PointerAside(w);
                         // The demo's largest table frame, in live mode.
                         ShowLiveTable(*tables, "Boiler house table");
                     },
                     ""});
    // Live, the table stands 30 s behind the clock: long enough after the
    // start for the recorder's live samples (the history ends when it was
    // made, a few seconds before the recorder starts).
    steps.push_back({10000, nullptr, "tables.png"});
    steps.push_back({0, [](MainWnd&) {
                         if (tables) tables->Close();
                     },
                     ""});
    steps.push_back({500, [](MainWnd& w) {
                         AppState& s = AppState::Get();
                         const wxDateTime end = wxDateTime::Now();
                         exportDialog = new CExport(&w, WindowContextOf(s), end - wxTimeSpan::Hour(), end);
                         exportDialog->Add("N1: Boiler temperature", "N1: TP101");
                         exportDialog->Add("N1: Steam pressure", "N1: PT102");
                         exportDialog->Add("N1: Pump running", "N1: RUN117");
                         exportDialog->Add("N2: Drum level", "N2: LT104");
                         exportDialog->Show();
                     },
                     ""});
    steps.push_back({1500, nullptr, "export.png"});
    steps.push_back({0, [](MainWnd&) {
                         exportDialog->CloseDialog();
                         exportDialog->Destroy();
                     },
                     ""});
}

} // namespace

namespace {

// A point of a trend band, as a fraction of its plot's width and of its height.
wxPoint OnBand(MainWnd& w, int band, double across, double down) {
    CTrends* t = w.Trends();
    CMyDiagram* b = t ? t->Band(band) : nullptr;
    if (!b) return wxPoint(0, 0);
    const BandLayout& l = b->Layout();
    return b->ClientToScreen(wxPoint(kPlotLeft + static_cast<int>(l.plotColumns * across),
                                     static_cast<int>(l.height * down)));
}

// On the trend window: a band's context menu opened with a right-click; a
// marker added where it was opened; an interval dragged on another band,
// which ends with the selection menu (the drag draws the bands again, so
// the marker stays on the time scale only); a click that clears both.
void AddTrendMenuSteps(std::vector<ScreenshotStep>& steps) {
    steps.push_back({300, [](MainWnd& w) {
                         wxUIActionSimulator sim;
                         sim.MouseMove(OnBand(w, 0, 0.3, 0.3));
                         sim.MouseClick(wxMOUSE_BTN_RIGHT);
                     },
                     ""});
    steps.push_back({800, nullptr, "trends_menu.png", MenuOpen});
    // "Add marker" at the column the menu was opened on, chosen with a click.
    steps.push_back({0, [](MainWnd&) { ChooseFromMenu("Add marker"); }, ""});
    // The time clicked further on and the pointer over the band there: the
    // marker's line, its values and the "dT=" from it to the pointer.
    steps.push_back({300, [](MainWnd& w) {
                         CTrends* t = w.Trends();
                         if (!t) return;
                         CTimeScale* ts = t->TimeScale();
                         wxUIActionSimulator sim;
                         sim.MouseMove(ts->ClientToScreen(wxPoint(kPlotLeft + ts->PlotColumns() * 45 / 100, 30)));
                         sim.MouseClick();
                         sim.MouseMove(OnBand(w, 0, 0.45, 0.8));
                     },
                     ""});
    steps.push_back({500, nullptr, "trends_marker.png"});
    steps.push_back({300, [](MainWnd& w) {
                         wxUIActionSimulator sim;
                         sim.MouseMove(OnBand(w, 1, 0.5, 0.5));
                         sim.MouseDown();
                         for (double at = 0.52; at <= 0.7; at += 0.02) {
                             sim.MouseMove(OnBand(w, 1, at, 0.5));
                         }
                         sim.MouseUp();
                     },
                     ""});
    steps.push_back({1000, nullptr, "trends_selection.png", MenuOpen});
    // The selection menu left with Escape, the selection with a click.
    steps.push_back({0, [](MainWnd&) { PressKey(WXK_ESCAPE); }, ""});
    steps.push_back({300, [](MainWnd& w) {
                         wxUIActionSimulator sim;
                         sim.MouseMove(OnBand(w, 1, 0.9, 0.5));
                         sim.MouseClick();
                         // The pointer off the bands and the controls: no cursor
                         // line or tooltip in the next pictures.
                         if (w.Trends()) PointerAside(*w.Trends());
                     },
                     ""});
}

// The x on band 0 of an instant (within the plot); -1 without a window.
int BandXOf(MainWnd& w, const Instant& at) {
    CTrends* t = w.Trends();
    CMyDiagram* b = t ? t->Band(0) : nullptr;
    if (!b) return -1;
    return SelectionXOf(t->Axis(), at, b->Layout().width);
}

// "Screen = 24 h" chosen in the screen list with clicks: a column spans
// some 95 s, so the demo's 600 ms pressure spike lies between column
// instants and shows only through the min/max envelope behind the curve.
void AddEnvelopeSteps(std::vector<ScreenshotStep>& steps) {
    steps.push_back({300, [](MainWnd& w) {
                         CTrends* t = w.Trends();
                         if (!t) return;
                         // On the list's button: the toolkit opens the list from there.
                         const wxRect r = t->ScreenList()->GetScreenRect();
                         wxUIActionSimulator sim;
                         sim.MouseMove(r.x + r.width - 8, r.y + r.height / 2);
                         sim.MouseClick();
                     },
                     ""});
    steps.push_back({700, [](MainWnd&) { ChooseFromMenu("Screen = 24 h"); }, "", MenuOpen});
    steps.push_back({500, [](MainWnd& w) {
                         if (w.Trends()) PointerAside(*w.Trends());
                     },
                     ""});
    steps.push_back({2500, nullptr, "trends_envelope.png"});
}

// The statistics of the last two hours (the spike among them): dragged on
// the first band, chosen in the selection menu with a click.
void AddStatisticsSteps(std::vector<ScreenshotStep>& steps) {
    steps.push_back({300, [](MainWnd& w) {
                         CTrends* t = w.Trends();
                         CMyDiagram* b = t ? t->Band(0) : nullptr;
                         if (!b) return;
                         Instant newest;
                         dbGetActualRecTime(t->Session().Handle(0), &newest.day, &newest.time);
                         const int to = BandXOf(w, newest);
                         const int from =
                             std::max(kPlotLeft + 1, std::min(BandXOf(w, FromMs(ToMs(newest) - 2 * 3600000)), to - 40));
                         const int y = b->Layout().height / 2;
                         wxUIActionSimulator sim;
                         sim.MouseMove(b->ClientToScreen(wxPoint(from, y)));
                         sim.MouseDown();
                         for (int x = from + 10; x < to; x += 10) sim.MouseMove(b->ClientToScreen(wxPoint(x, y)));
                         sim.MouseMove(b->ClientToScreen(wxPoint(to, y)));
                         sim.MouseUp();
                     },
                     ""});
    steps.push_back({700, [](MainWnd&) { ChooseFromMenu("Statistics of selected interval"); }, "", MenuOpen});
    steps.push_back({1500, nullptr, "trends_statistics.png", DialogOpen});
    steps.push_back({0, CloseDialog, ""});
}

// From the trend window to the main window at one instant and back: a
// band's context menu opened with a right-click, "Show cameras at this
// time" chosen, and the main window in front in archive mode at the
// clicked instant with its cameras and values; then "->" there, which
// offers the new instant to the trend window, and "Show in trends", which
// brings the trend window forward at it.
void AddMainFollowsTrendSteps(std::vector<ScreenshotStep>& steps) {
    steps.push_back({300, [](MainWnd& w) {
                         wxUIActionSimulator sim;
                         // Where the demo station recorded (it paused a while half an hour before its newest record).
                         sim.MouseMove(OnBand(w, 0, 0.35, 0.3));
                         sim.MouseClick(wxMOUSE_BTN_RIGHT);
                     },
                     ""});
    steps.push_back({800, [](MainWnd&) { ChooseFromMenu("Show cameras at this time"); }, "", MenuOpen});
    steps.push_back({300, [](MainWnd& w) { PointerAside(w); }, "", [](MainWnd& w) {
                         return !w.LiveMode() && OpenPopupMenuItems().empty();
                     }});
    steps.push_back({1500, nullptr, "main_follows_trend.png"});
    steps.push_back({0, [](MainWnd& w) { Click(w, MainWnd::ID_FORWARD); }, ""});
    steps.push_back({300, [](MainWnd& w) { Click(w, MainWnd::ID_SHOW_IN_TRENDS); }, "",
                     [](MainWnd& w) { return w.ShowInTrendsButton()->IsEnabled(); }});
    steps.push_back({500, [](MainWnd& w) {
                         if (w.Trends()) PointerAside(*w.Trends());
                     },
                     ""});
}

// On the trend window: the cursor set by a click on a band, then moved by
// the Right key, ten columns at a time with Shift and one column without;
// the readout shows the values at the cursor. Escape clears the selection
// Shift made.
void AddTrendKeySteps(std::vector<ScreenshotStep>& steps) {
    steps.push_back({300, [](MainWnd& w) {
                         wxUIActionSimulator sim;
                         sim.MouseMove(OnBand(w, 0, 0.35, 0.5));
                         sim.MouseClick();
                         if (w.Trends()) PointerAside(*w.Trends());
                     },
                     ""});
    steps.push_back({300, [](MainWnd&) {
                         wxUIActionSimulator sim;
                         for (int i = 0; i < 6; ++i) sim.Char(WXK_RIGHT, wxMOD_SHIFT);
                         sim.Char(WXK_ESCAPE);
                         for (int i = 0; i < 4; ++i) sim.Char(WXK_RIGHT);
                     },
                     ""});
    steps.push_back({1000, nullptr, "trends_keys.png"});
}

} // namespace

std::vector<ScreenshotStep> DemoScreenshotSteps() {
    std::vector<ScreenshotStep> steps;
    // The first picture waits until the live view (5 s behind the clock)
    // reaches what the recorder started recording when the client started.
    steps.push_back({8000, nullptr, "live.png"});
    // The service menu, open with its icons, and its "Configuration"
    // chosen: the dialog over the live view, left with Escape.
    steps.push_back({0, [](MainWnd& w) { Click(w, MainWnd::ID_SERVICE); }, ""});
    steps.push_back({800, nullptr, "menu.png", MenuOpen});
    steps.push_back({0, [](MainWnd&) { ChooseFromMenu("Configuration"); }, ""});
    steps.push_back({1000, nullptr, "config.png", DialogOpen});
    steps.push_back({0, [](MainWnd&) { PressKey(WXK_ESCAPE); }, ""});
    // "New frame" of "View archive": the frame editor.
    steps.push_back({300, [](MainWnd& w) { Click(w, MainWnd::ID_VIEW_ARCHIVE); }, ""});
    steps.push_back({700, [](MainWnd&) { ChooseFromMenu("New frame"); }, "", MenuOpen});
    steps.push_back({1000, nullptr, "editor.png", DialogOpen});
    steps.push_back({0, CloseDialog, ""});
    steps.push_back({300, [](MainWnd& w) {
                         w.EnterArchive();
                         Instant at = w.ViewInstant();
                         dbAddMsToDateTime(&at.day, &at.time, -600000);
                         w.SetViewInstant(at);
                         w.StepForward();
                     },
                     ""});
    steps.push_back({1500, nullptr, "archive.png"});
    // The date/time dialog of "Set time".
    steps.push_back({0, [](MainWnd& w) { Click(w, MainWnd::ID_SET_TIME); }, ""});
    steps.push_back({1000, nullptr, "datetime.png", DialogOpen});
    steps.push_back({0, CloseDialog, ""});
    // "Create database archive", ready to pack the current month of camera 1
    // into the program folder; shown without its modal loop, so the run goes on.
    static CArchiveData* archiveDialog = nullptr;
    steps.push_back({0, [](MainWnd& w) {
                         archiveDialog = new CArchiveData(&w, AppState::Get(), [&w] { w.Reconnect(); });
                         const int month = platform::LocalNow().month - 1;
                         archiveDialog->Months()->Check(month);
                         archiveDialog->Months()->SetSelection(month);
                         archiveDialog->Months()->EnsureVisible(month);
                         archiveDialog->chooseFolder = [] { return ToUi(AppState::Get().ProgramFolder()); };
                         archiveDialog->OnSelect();
                         archiveDialog->CentreOnParent();
                         archiveDialog->Show();
                     },
                     ""});
    steps.push_back({500, nullptr, "archive_dialog.png"});
    steps.push_back({0, [](MainWnd&) {
                         archiveDialog->OnClose();
                         archiveDialog->Destroy();
                         archiveDialog = nullptr;
                     },
                     ""});
    // The AVI dialog set to the minute before the archive instant, and the
    // playback dialog a moment after it starts playing there; each shown
    // without its modal loop and closed after its picture.
    auto dialog = std::make_shared<wxDialog*>(nullptr);
    steps.push_back({0, [dialog](MainWnd& w) {
                         const Instant end = w.ViewInstant();
                         Instant start = end;
                         dbAddMsToDateTime(&start.day, &start.time, -60000);
                         auto at = [](const Instant& i) { return ToDateTime(Instant{i.day, i.time / 1000 * 1000}); };
                         auto* d = new CSaveAvi(&w, WindowContextOf(AppState::Get()), at(start), at(end));
                         d->Destination()->SetValue("/tmp/camera1.avi");
                         d->Centre();
                         d->Show();
                         *dialog = d;
                     },
                     ""});
    steps.push_back({500, nullptr, "saveavi.png"});
    steps.push_back({0, [dialog](MainWnd& w) {
                         (*dialog)->Destroy();
                         const Instant at = w.ViewInstant();
                         auto* d = new CVideoPlay(&w, at.time, at.day, 0, 0, 0, WindowContextOf(AppState::Get()));
                         d->Centre();
                         d->Show();
                         *dialog = d;
                     },
                     ""});
    steps.push_back({1500, nullptr, "playback.png"});
    steps.push_back({0, [dialog](MainWnd&) { (*dialog)->Destroy(); }, ""});
    // The trend window ("Trends" of "View archive"): the frame "Process"
    // over the last recorded hour; then the frame "Cameras" in live mode.
    auto selectFrame = [](CTrends* t, const char* name) {
        const int i = t->FrameList()->FindString(name);
        if (i == wxNOT_FOUND) return;
        t->FrameList()->SetSelection(i);
        t->OnSelectFrame();
    };
    steps.push_back({300, [](MainWnd& w) { Click(w, MainWnd::ID_VIEW_ARCHIVE); }, ""});
    steps.push_back({700, [](MainWnd&) { ChooseFromMenu("Trends"); }, "", MenuOpen});
    steps.push_back({500, [selectFrame](MainWnd& w) {
                         // The pointer off the buttons, so no tooltip covers the picture.
                         PointerAside(w);
                         CTrends* t = w.Trends();
                         if (!t) return;
                         // The window opens a tenth of "Screen = 30 min" before the newest record.
                         const Instant newest = FromMs(ToMs(t->State().begin) + 180000);
                         selectFrame(t, "Process");
                         t->OnSelectScreen(5);  // "Screen = 1 h"
                         const Instant middle = FromMs(ToMs(newest) - 29 * 60000);
                         t->CenterOnTime(middle.day, middle.time);
                     },
                     ""});
    steps.push_back({2500, nullptr, "trends_archive.png"});
    AddTrendMenuSteps(steps);
    AddMainFollowsTrendSteps(steps);
    AddTrendKeySteps(steps);
    AddEnvelopeSteps(steps);
    AddStatisticsSteps(steps);
    steps.push_back({0, [selectFrame](MainWnd& w) {
                         if (CTrends* t = w.Trends()) {
                             selectFrame(t, "Cameras");
                             t->EnterLive();
                         }
                     },
                     ""});
    // After the first move of the live screen.
    steps.push_back({6000, nullptr, "trends_live.png"});
    steps.push_back({0, [](MainWnd& w) {
                         if (w.Trends()) w.Trends()->Close();
                     },
                     ""});
    AddTableSteps(steps);
    return steps;
}

std::vector<ScreenshotStep> LiveWindowSteps(int seconds) {
    std::vector<ScreenshotStep> steps;
    // The main window in front, so that the pointer reaches its button.
    auto viewArchive = [&steps](const char* item) {
        steps.push_back({500, [](MainWnd& w) { w.Raise(); }, ""});
        steps.push_back({500, [](MainWnd& w) { Click(w, MainWnd::ID_VIEW_ARCHIVE); }, ""});
        steps.push_back({700, [item](MainWnd&) { ChooseFromMenu(item); }, "", MenuOpen});
    };
    viewArchive("Trends");
    steps.push_back({1000, [](MainWnd& w) {
                         CTrends* t = w.Trends();
                         if (!t) return;
                         const int i = t->FrameList()->FindString("Cameras");
                         if (i != wxNOT_FOUND) {
                             t->FrameList()->SetSelection(i);
                             t->OnSelectFrame();
                         }
                         t->EnterLive();
                     },
                     ""});
    viewArchive("Tables");
    steps.push_back({1000, [](MainWnd&) {
                         for (wxWindow* top : wxTopLevelWindows)
                             if (auto* t = dynamic_cast<CTables*>(top)) ShowLiveTable(*t, "Boiler house table");
                         std::printf("Trakvue: live windows open\n");
                         std::fflush(stdout);
                     },
                     ""});
    steps.push_back({seconds * 1000, nullptr, ""});
    return steps;
}

ScreenshotRun::ScreenshotRun(MainWnd* wnd, std::string dir, std::vector<ScreenshotStep> steps)
    : m_wnd(wnd), m_dir(std::move(dir)), m_steps(std::move(steps)) {
    Next();
}

void ScreenshotRun::Next() {
    // After the last step the program ends, once the windows that step
    // closed are gone.
    StartOnce(m_step < m_steps.size() ? std::max(1, m_steps[m_step].waitMs) : 500);
}

void ScreenshotRun::Notify() {
    if (m_step >= m_steps.size()) {
        m_wnd->EndWithoutQuestion();
        m_wnd->Destroy();
        return;
    }
    if (const ScreenshotStep& next = m_steps[m_step]; next.ready && !next.ready(*m_wnd)) {
        const int64_t now = platform::MonotonicMicros();
        if (m_waitingSince == 0) m_waitingSince = now;
        if (now - m_waitingSince < 10000000) {
            StartOnce(50);
            return;
        }
        std::fprintf(stderr, "Trakvue: step %zu of the screenshots went on without what it waits for\n", m_step);
    }
    m_waitingSince = 0;
    // The next step is timed before an act: an act that opens a modal
    // dialog or a menu returns only when it closes, and the steps that
    // picture and close it run inside that loop. After a picture: nothing
    // may change the screen while it is taken.
    const ScreenshotStep s = m_steps[m_step++];
    if (s.act) {
        Next();
        s.act(*m_wnd);
    }
    if (!s.file.empty()) Grab(s.file);
    if (!s.act) Next();
}

void ScreenshotRun::Grab(const std::string& name) {
    m_wnd->Update();
    wxYield();
    int code = 0;
    // -screen: read the screen as shown, popup menus included (they have a
    // visual of their own, which a read of the root window leaves out).
    const std::string cmd = "import -screen -window root \"" + m_dir + "/" + name + "\"";
    if (!platform::RunAndWait(cmd.c_str(), code) || code != 0)
        std::fprintf(stderr, "Trakvue: could not save %s/%s\n", m_dir.c_str(), name.c_str());
}
