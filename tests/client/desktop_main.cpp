// The desktop test program: the tests of desktop.h on the display as it is
// given (Xvfb), under the window manager openbox (--wm=openbox) or xfwm4
// (--wm=xfwm4, with focus-stealing prevention and without compositing),
// which this program starts and stops, or with none (--wm=none). Without a
// display every test is skipped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "desktop.h"
#include "gui_support.h"

namespace {

std::string g_windowManager = "none";

// The window manager on the test display for the life of the program.
// xfwm4 reads its settings over a session bus: one of its own is started,
// ending with the display, the settings are set on it, and the shell then
// becomes xfwm4 (ended with this program as the shell would be).
class WindowManager {
public:
    bool Start(const std::string& name) {
        if (name == "xfwm4")
            m_pid = desk::Spawn({"sh", "-c",
                                 "eval \"$(dbus-launch --sh-syntax --exit-with-x11)\" && "
                                 "xfconf-query -c xfwm4 -p /general/prevent_focus_stealing -n -t bool -s true && "
                                 "xfconf-query -c xfwm4 -p /general/use_compositing -n -t bool -s false && "
                                 "exec xfwm4 --compositor=off"},
                                {}, true);
        else
            m_pid = desk::Spawn({name}, {}, true);
        return m_pid > 0 && desk::WaitUntil([] { return desk::WindowManagerRuns(); }, 10000);
    }
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    ~WindowManager() { Stop(); }

private:
    pid_t m_pid = 0;
};

} // namespace

namespace desk {
bool UnderWindowManager() { return g_windowManager != "none"; }
const std::string& WindowManagerName() { return g_windowManager; }
} // namespace desk

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string wm = "none";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wm=", 5) == 0) wm = argv[i] + 5;
    if (wm != "none" && wm != "openbox" && wm != "xfwm4") {
        std::fprintf(stderr, "usage: %s [--wm=openbox|xfwm4|none] [gtest options]\n", argv[0]);
        return 2;
    }
    g_windowManager = wm;
    WindowManager manager;
    if (!::testing::GTEST_FLAG(list_tests) && guitest::StartToolkit(argc, argv)) {
        if (desk::UnderWindowManager() && !desk::WindowManagerRuns() && !manager.Start(wm)) {
            std::fprintf(stderr, "%s could not be started (scripts/deps.sh installs it)\n", wm.c_str());
            return 1;
        }
        if (!desk::UnderWindowManager() && desk::WindowManagerRuns()) {
            std::fprintf(stderr, "a window manager runs on this display: --wm=none needs a bare display\n");
            return 1;
        }
    }
    const int rc = RUN_ALL_TESTS();
    manager.Stop();
    // Leave without tearing the toolkit down (see gui_main.cpp).
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
