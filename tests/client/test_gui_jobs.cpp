// Worker jobs reporting to a window: updates arrive on the user-interface
// thread while the window exists; destroying the window stops the job and
// drops what it still had queued.
#include <gtest/gtest.h>

#include <atomic>

#include <wx/app.h>
#include <wx/dialog.h>

#include "app/model/job.h"
#include "gui_support.h"
#include "platform/clock.h"
#include "widgets/uipost.h"

namespace {

std::atomic<int> g_updatesAfterDeath{0};
std::atomic<bool> g_jobEnded{false};

class JobWindow : public wxDialog {
public:
    JobWindow() : wxDialog(nullptr, wxID_ANY, "job") {}
    ~JobWindow() override { dead = true; }
    void Start() {
        thread.Start([this](const StopToken& stop) {
            progress.Range(1000000);
            for (int64_t i = 0; !stop.StopRequested(); ++i) {
                progress.Progress(i);
                platform::SleepMs(1);
            }
            g_jobEnded = true;
        });
    }
    void OnProgress(int64_t v) {
        if (dead) ++g_updatesAfterDeath;
        shown = v;
        ++updates;
    }

    bool dead = false;
    int64_t shown = -1;
    int updates = 0;
    UiPoster poster;
    PostedProgress progress{poster, [this](int64_t r) { range = r; }, [this](int64_t v) { OnProgress(v); }};
    int64_t range = 0;
    JobThread thread;  // last: destroyed first, so the job ends before what it reports to
};


} // namespace

TEST(Jobs, UpdatesReachTheWindowAndStopWithIt) {
    REQUIRE_DISPLAY();
    auto* w = new JobWindow;
    w->Start();
    // Until the first update is in (the worker may start late on a loaded machine).
    EXPECT_TRUE(guitest::WaitUntil([w] { return w->updates > 0; }));
    EXPECT_EQ(w->range, 1000000);
    EXPECT_GT(w->updates, 0);
    EXPECT_GE(w->shown, 0);
    // Destroyed mid-way: the job is stopped and joined, its queued updates dropped.
    EXPECT_FALSE(g_jobEnded);
    delete w;
    EXPECT_TRUE(g_jobEnded);
    // Every update posted before the end is handled: none reaches the window.
    EXPECT_TRUE(guitest::WaitUntil([] { return !wxTheApp->HasPendingEvents(); }));
    EXPECT_EQ(g_updatesAfterDeath, 0);
}
