/*
 * Checks that RunApplication returns true only for exit code 0, and reports -1 when nothing ran: a
 * missing program, an empty command line or a null one. The exit-code pointer may be null. On
 * POSIX, it also checks that the child is reaped.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZorbUtils.h"
#include "system.h"

#ifndef _WIN32
#include <cerrno>
#include <sys/wait.h>
#endif

using ZorbUtils::CUtils;

TEST(RunApplication, ExitCodes) {
    struct Case { std::string cmd; bool result; int code; };
    // The helper's path is quoted so that spaces in it survive command-line splitting.
    const std::string helper = std::string("\"") + TRAKVUE_TEST_HELPER + "\"";
    const Case cases[] = {
        {helper + " exit 0", true, 0},
        {helper + " exit 2", false, 2},
        {"/no/such/program", false, -1},
        {"", false, -1},
    };
    for (const Case& c : cases) {
        // Preset to a value no case expects, so each case proves that RunApplication wrote the
        // code.
        int code = 1234;
        EXPECT_EQ(CUtils::RunApplication(c.cmd.c_str(), &code), c.result) << c.cmd;
        EXPECT_EQ(code, c.code) << c.cmd;
    }
    int code = 5;
    EXPECT_FALSE(CUtils::RunApplication(nullptr, &code));
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(CUtils::RunApplication((helper + " exit 0").c_str(), nullptr));
#ifndef _WIN32
    int status;
    // With WNOHANG, waitpid(-1) fails with ECHILD only when no child, finished or running, remains
    // to be reaped.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);  // no zombie left
    EXPECT_EQ(errno, ECHILD);
#endif
}
