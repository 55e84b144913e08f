// The desktop test program: the tests of desktop.h on the display as it is
// given (Xvfb), under the window manager openbox (--wm=openbox, which this
// program starts and stops) or with none (--wm=none). Without a display
// every test is skipped.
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

bool g_windowManager = false;

// openbox on the test display for the life of the program.
class Openbox {
public:
    bool Start() {
        m_pid = desk::Spawn({"openbox"}, {}, true);
        return m_pid > 0 && desk::WaitUntil([] { return desk::WindowManagerRuns(); }, 10000);
    }
    void Stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
    }
    ~Openbox() { Stop(); }

private:
    pid_t m_pid = 0;
};

} // namespace

namespace desk {
bool UnderWindowManager() { return g_windowManager; }
} // namespace desk

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string wm = "none";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--wm=", 5) == 0) wm = argv[i] + 5;
    if (wm != "none" && wm != "openbox") {
        std::fprintf(stderr, "usage: %s [--wm=openbox|none] [gtest options]\n", argv[0]);
        return 2;
    }
    g_windowManager = wm == "openbox";
    Openbox openbox;
    if (!::testing::GTEST_FLAG(list_tests) && guitest::StartToolkit(argc, argv)) {
        if (g_windowManager && !desk::WindowManagerRuns() && !openbox.Start()) {
            std::fprintf(stderr, "openbox could not be started (scripts/deps.sh installs it)\n");
            return 1;
        }
        if (!g_windowManager && desk::WindowManagerRuns()) {
            std::fprintf(stderr, "a window manager runs on this display: --wm=none needs a bare display\n");
            return 1;
        }
    }
    const int rc = RUN_ALL_TESTS();
    openbox.Stop();
    // Leave without tearing the toolkit down (see gui_main.cpp).
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
