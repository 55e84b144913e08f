// ZEMT_Client_App: warns about a second copy, runs the main window modally
// for the life of the process.
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "app/appstate.h"
#include "app/mainwnd.h"
#include "app/screenshots.h"
#include "widgets/messages.h"
#include "platform/files.h"
#include "platform/named.h"
#include "platform/process.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

namespace {

const char kMutexName[] = "REG_CLIENT-088FA840-B10D-11D3-BC36-006067709674";

} // namespace

class ZEMT_Client_App : public wxApp {
public:
    bool OnInit() override {
        InitUiDefaults();
        wxInitAllImageHandlers();
        wxString screenshots;
        for (int i = 1; i + 1 < argc; ++i) {
            if (argv[i] == "--screenshots") screenshots = argv[i + 1];
        }
        AppState& state = AppState::Get();
        for (int i = 0; i < 4; ++i) state.Session().SetHandle(i, DB_INVALID_HANDLE);
        if (!m_lock.TryAcquire(kMutexName))
            ShowMessage("One copy of the program \"Digital video recording - client\" already runned", "Warning!",
                         wxOK | wxICON_EXCLAMATION);
        std::string exchange = platform::GetEnv("TRAKVUE_EXCHANGE_NAME");
        if (exchange.empty()) exchange = "DVR_ExchangeMemory";
        MainWnd* wnd = new MainWnd(state, exchange);
        platform::SetLowPriority(5);
        std::unique_ptr<ScreenshotRun> run;
        if (!screenshots.empty()) run = std::make_unique<ScreenshotRun>(wnd, FromUi(screenshots), DemoScreenshotSteps());
        wnd->ShowModal();
        run.reset();
        wnd->Destroy();
        m_done = true;
        return true;
    }
    int OnRun() override { return m_done ? 0 : wxApp::OnRun(); }

private:
    platform::NamedLock m_lock;
    bool m_done = false;
};

wxIMPLEMENT_APP(ZEMT_Client_App);
