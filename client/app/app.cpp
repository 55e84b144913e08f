// ZEMT_Client_App: warns about a second copy and opens the main window; the
// program runs until the main window is closed.
#include <memory>

#include <wx/app.h>
#include <wx/image.h>

#include "app/model/appstate.h"
#include "data/databases.h"
#include "app/mainwnd.h"
#include "app/screenshots.h"
#include "platform/files.h"
#include "platform/named.h"
#include "platform/process.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "widgets/text.h"

namespace {

const char kMutexName[] = "REG_CLIENT-088FA840-B10D-11D3-BC36-006067709674";

} // namespace

// The wxWidgets application object. wxIMPLEMENT_APP makes it the program's entry point, and OnInit
// runs before the main loop.
class ZEMT_Client_App : public wxApp {
public:
    bool OnInit() override {
        InitUiDefaults();
        wxInitAllImageHandlers();
        wxString screenshots;
        long liveSeconds = 0;
        // Each option takes the next argument as its value, so an option given last is ignored. A
        // --live-windows value that is not a number leaves liveSeconds at 0.
        for (int i = 1; i + 1 < argc; ++i) {
            if (argv[i] == "--screenshots") screenshots = argv[i + 1];
            if (argv[i] == "--live-windows" && !argv[i + 1].ToLong(&liveSeconds)) liveSeconds = 0;
        }
        AppState& state = AppState::Get();
        // Every database handle is made invalid before MainWnd is built and starts connecting.
        for (int i = 0; i < kDatabases; ++i) state.Session().SetHandle(i, DB_INVALID_HANDLE);
        // If the lock is already held, the operator only gets a warning and startup continues.
        if (!m_lock.TryAcquire(kMutexName))
            ShowMessage("One copy of the program \"Digital video recording - client\" already runned", "Warning!",
                         wxOK | wxICON_EXCLAMATION);
        std::string exchange = platform::GetEnv("TRAKVUE_EXCHANGE_NAME");
        if (exchange.empty()) exchange = "DVR_ExchangeMemory";
        MainWnd* wnd = new MainWnd(state, exchange);
        platform::SetLowPriority(5);
        // The main loop ends when the main window, the last top-level
        // window, is gone.
        SetTopWindow(wnd);
        SetExitOnFrameDelete(true);
        wnd->Show();
        // --screenshots wins over --live-windows. m_run lives as long as the app and is reset in
        // OnExit, before the base class cleans up.
        if (!screenshots.empty()) m_run = std::make_unique<ScreenshotRun>(wnd, FromUi(screenshots), DemoScreenshotSteps());
        else if (liveSeconds > 0)
            m_run = std::make_unique<ScreenshotRun>(wnd, std::string(), LiveWindowSteps(static_cast<int>(liveSeconds)));
        return true;
    }
    int OnExit() override {
        m_run.reset();
        return wxApp::OnExit();
    }

private:
    platform::NamedLock m_lock;
    std::unique_ptr<ScreenshotRun> m_run;
};

wxIMPLEMENT_APP(ZEMT_Client_App);
