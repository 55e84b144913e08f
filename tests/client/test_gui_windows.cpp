// "Help" without a help viewer. (Where the windows go on the desktop and
// how they come forward is tried with real input in test_desktop_*.cpp.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "gui_support.h"
#include "guards.h"
#include "tempdir.h"

namespace {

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
    testsupport::EnvGuard registry{"TRAKVUE_REGISTRY", home.path() + "/registry.ini"};
    std::string exchange;
};

} // namespace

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
