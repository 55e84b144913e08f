#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "system.h"
#include "tempdir.h"

#ifndef _WIN32
#include <cerrno>
#include <sys/wait.h>
#endif

namespace {

// No child left unreaped; Windows keeps no zombies to look for.
bool NoChildLeft() {
#ifdef _WIN32
    return true;
#else
    int status;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
#endif
}

const std::string kHelper = TRAKVUE_TEST_HELPER;

} // namespace

TEST(Process, SplitCommandLine) {
    using V = std::vector<std::string>;
    EXPECT_EQ(platform::SplitCommandLine("a b  c"), (V{"a", "b", "c"}));
    EXPECT_EQ(platform::SplitCommandLine("sh -c \"exit 2\""), (V{"sh", "-c", "exit 2"}));
    EXPECT_EQ(platform::SplitCommandLine("\"/my dir/prog\" \"\" x"), (V{"/my dir/prog", "", "x"}));
    EXPECT_EQ(platform::SplitCommandLine("say \\\"hi\\\""), (V{"say", "\"hi\""}));
    EXPECT_EQ(platform::SplitCommandLine("  "), V{});
    EXPECT_EQ(platform::SplitCommandLine(nullptr), V{});
}

TEST(Process, RunAndWaitReportsExitCodesAndLeavesNoZombie) {
    int code = 99;
    EXPECT_TRUE(platform::RunAndWait(("\"" + kHelper + "\" exit 0").c_str(), code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(platform::RunAndWait(("\"" + kHelper + "\" exit 2").c_str(), code));
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(platform::RunAndWait("/nonexistent/program --flag", code));
    EXPECT_EQ(code, -1);
    EXPECT_FALSE(platform::RunAndWait("", code));
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(NoChildLeft());
}

// Windows starts programs without inherited handles unless asked to; the
// descriptors of a POSIX process are listed in /proc.
#ifndef _WIN32
TEST(Process, ChildGetsNoInheritedDescriptors) {
    testsupport::TempDir t;
    const std::string out = t / "fds";
    int code = -1;
    std::string cmd = "sh -c \"ls /proc/self/fd > " + out + "\"";
    ASSERT_TRUE(platform::RunAndWait(cmd.c_str(), code));
    // 0, 1 (redirected), 2 and the descriptor ls opens to read the folder.
    std::string listing = testsupport::ReadFile(out);
    int count = 0;
    for (char c : listing) count += c == '\n';
    EXPECT_LE(count, 4) << listing;
}
#endif

TEST(Process, ShellOpenUsesTheOverrideAndFailsWithoutPrograms) {
    testsupport::TempDir t;
    const std::string marker = t / "opened";
    const std::string viewer = "\"" + kHelper + "\" write \"" + marker + "\"";
    testsupport::SetEnv("TRAKVUE_HELP_VIEWER", viewer.c_str());
    ASSERT_TRUE(platform::ShellOpen(platform::ShellTarget::HelpViewer, "/x/Help.html"));
    for (int i = 0; i < 2000 && testsupport::ReadFile(marker).empty(); ++i) platform::SleepMs(10);
    EXPECT_EQ(testsupport::ReadFile(marker), "/x/Help.html\n");
    testsupport::SetEnv("TRAKVUE_HELP_VIEWER", nullptr);

    std::string oldPath = platform::GetEnv("PATH");
    testsupport::SetEnv("PATH", t.path().c_str());
    EXPECT_FALSE(platform::ShellOpen(platform::ShellTarget::Spreadsheet, "/x/Export.xls"));
    testsupport::SetEnv("PATH", oldPath.c_str());
}

TEST(Process, ProgramOnPath) {
    // The system's shell, by name and by path ("cmd" finds cmd.exe).
    EXPECT_TRUE(platform::ProgramOnPath(testsupport::kWindows ? "cmd" : "sh"));
    EXPECT_TRUE(platform::ProgramOnPath(kHelper));
    EXPECT_FALSE(platform::ProgramOnPath("no-such-program-xyz"));
    EXPECT_FALSE(platform::ProgramOnPath(""));
}

// A started child is watched: its exit code after a wait, a stop request
// it sees (SIGTERM; on Windows its stop event), and a wait that gives up.
TEST(Process, ChildProcessWaitsStopsAndKills) {
    testsupport::TempDir t;
    {
        platform::ChildProcess c;
        ASSERT_TRUE(c.Start({kHelper, "exit", "3"}));
        EXPECT_GT(c.Id(), 0);
        int code = -1;
        ASSERT_TRUE(c.Wait(code));
        EXPECT_EQ(code, 3);
    }
    const std::string note = t / "note";
    platform::ChildProcess c;
    ASSERT_TRUE(c.Start({kHelper, "wait-stop", note}));
    for (int i = 0; i < 2000 && testsupport::ReadFile(note) != "ready"; ++i) platform::SleepMs(10);
    ASSERT_EQ(testsupport::ReadFile(note), "ready");
    int code = -1;
    EXPECT_FALSE(c.Wait(code, 50));  // still running
    ASSERT_TRUE(c.RequestStop());
    ASSERT_TRUE(c.Wait(code, 20000));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testsupport::ReadFile(note), "stopped");

    platform::ChildProcess k;
    ASSERT_TRUE(k.Start({kHelper, "wait-stop", t / "k"}));
    k.Kill();
    ASSERT_TRUE(k.Wait(code, 0));
    EXPECT_NE(code, 0);
    platform::ChildProcess none;
    EXPECT_FALSE(none.Start({"/nonexistent/program"}));
    EXPECT_TRUE(NoChildLeft());
}
