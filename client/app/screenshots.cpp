#include "app/screenshots.h"

#include <cstdio>

#include <wx/app.h>
#include <wx/utils.h>

#include "app/mainwnd.h"
#include "trends/trends.h"
#include "archive/archivedlg.h"
#include "platform/platform.h"

std::vector<ScreenshotStep> DemoScreenshotSteps() {
    std::vector<ScreenshotStep> steps;
    // The first picture waits until the live view (5 s behind the clock)
    // reaches what the recorder started recording when the client started.
    steps.push_back({8000, nullptr, "live.png"});
    steps.push_back({0, [](MainWnd& w) {
                         w.EnterArchive();
                         Instant at = w.ViewInstant();
                         dbAddMsToDateTime(&at.day, &at.time, -600000);
                         w.SetViewInstant(at);
                         w.StepForward();
                     },
                     ""});
    steps.push_back({1500, nullptr, "archive.png"});
    // The trend window on the first frame, the last hour of the archive on
    // one screen; then the second frame in live mode.
    steps.push_back({0, [](MainWnd& w) {
                         w.OpenTrends();
                         CTrends* t = w.Trends();
                         // The window opens a tenth of "Screen = 30 min" before the newest record.
                         const Instant newest = FromMs(ToMs(t->State().begin) + 180000);
                         t->OnSelectScreen(5);  // "Screen = 1 h"
                         const Instant middle = FromMs(ToMs(newest) - 29 * 60000);
                         t->CenterOnTime(middle.day, middle.time);
                     },
                     ""});
    steps.push_back({2500, nullptr, "trends_archive.png"});
    steps.push_back({0, [](MainWnd& w) {
                         CTrends* t = w.Trends();
                         if (t->FrameList()->GetCount() > 1) {
                             t->FrameList()->SetSelection(1);
                             t->OnSelectFrame();
                         }
                         t->EnterLive();
                     },
                     ""});
    steps.push_back({6000, nullptr, "trends_live.png"});
    steps.push_back({0, [](MainWnd& w) { w.Trends()->Close(); }, ""});
    // "Create database archive", ready to pack the current month of camera 1
    // into the program folder; shown without its modal loop, so the run goes on.
    static CArchiveData* archiveDialog = nullptr;
    steps.push_back({0, [](MainWnd& w) {
                         archiveDialog = new CArchiveData(&w, AppState::Get(), [&w] { w.Reconnect(); });
                         const int month = platform::LocalNow().month - 1;
                         archiveDialog->Months()->Check(month);
                         archiveDialog->Months()->SetSelection(month);
                         archiveDialog->Months()->EnsureVisible(month);
                         archiveDialog->chooseFolder = [] { return wxString::FromUTF8(AppState::Get().ProgramFolder()); };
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
    return steps;
}

ScreenshotRun::ScreenshotRun(MainWnd* wnd, std::string dir, std::vector<ScreenshotStep> steps)
    : m_wnd(wnd), m_dir(std::move(dir)), m_steps(std::move(steps)) {
    Next();
}

void ScreenshotRun::Next() {
    if (m_step >= m_steps.size()) {
        m_wnd->EndWithoutQuestion();
        return;
    }
    StartOnce(std::max(1, m_steps[m_step].waitMs));
}

void ScreenshotRun::Notify() {
    const ScreenshotStep& s = m_steps[m_step];
    if (s.act) s.act(*m_wnd);
    if (!s.file.empty()) Grab(s.file);
    ++m_step;
    Next();
}

void ScreenshotRun::Grab(const std::string& name) {
    m_wnd->Update();
    wxYield();
    int code = 0;
    const std::string cmd = "import -window root \"" + m_dir + "/" + name + "\"";
    if (!platform::RunAndWait(cmd.c_str(), code) || code != 0)
        std::fprintf(stderr, "Trakvue: could not save %s/%s\n", m_dir.c_str(), name.c_str());
}
