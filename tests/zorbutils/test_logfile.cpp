/*
 * Exercises CLogFile end to end against files in a fresh temporary folder. Writes and closes fail
 * until OpenLogFile succeeds. The time stamp is checked under a fixed clock and time zone. The
 * tests also cover rewrite versus append, a name change closing the open stream, and names and
 * formatted lines cut to their buffers. On POSIX, opening a FIFO or a folder must fail at once
 * rather than block. The clock override set in one test is cleared at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "ZorbUtils.h"
#include "platform/clock.h"
#include "system.h"
#include "platform/platform.h"
#ifndef _WIN32
#include "faults.h"
#endif
#include "tempdir.h"

using ZorbUtils::CLogFile;

// Constructing with a name does not open the file, so both calls report failure and nothing
// reaches disk.
TEST(LogFile, WritesNothingBeforeOpening) {
    testsupport::TempDir t;
    CLogFile log((t / "x.log").c_str(), CLogFile::LOG_FILE_MODE_REWRITE);
    EXPECT_FALSE(log.AddLogString(false, "line\n"));
    EXPECT_FALSE(log.CloseLogFile());
    EXPECT_TRUE(testsupport::ReadFile(t / "x.log").empty());
}

namespace {
// Log files are text: lines end in CR LF on Windows.
const std::string NL = testsupport::kWindows ? "\r\n" : "\n";
} // namespace

TEST(LogFile, TimeStampAtASetClock) {
    // The zone is fixed so that EpochMsFromLocal and the local-time stamp the log writes agree,
    // making the expected text independent of the machine's zone.
    testsupport::SetEnv("TZ", "Europe/Berlin");
    platform::CalendarTime at;
    at.year = 2012; at.month = 2; at.day = 1; at.hour = 9; at.minute = 5; at.second = 3; at.millisecond = 7;
    const int64_t ms = platform::EpochMsFromLocal(at);
    // Every time query now returns this one instant, so the stamp is deterministic.
    platform::SetClock([ms] { return ms; });

    testsupport::TempDir t;
    CLogFile log;
    // The name is printf-formatted: "%s/work_%d.log" with the folder and 3 gives the folder's
    // work_3.log.
    log.SetLogFileName("%s/work_%d.log", t.path().c_str(), 3);
    EXPECT_EQ(std::string(log.LogFileName()), t / "work_3.log");
    ASSERT_TRUE(log.OpenLogFile());
    EXPECT_TRUE(log.AddLogString(true, "started %s\n", "ok"));
    EXPECT_TRUE(log.AddLogString(false, "%d%%\n", 50));
    // A null format and a format that prints zero characters both return false and add nothing, as
    // the final file content shows.
    EXPECT_FALSE(log.AddLogString(false, nullptr));
    EXPECT_FALSE(log.AddLogString(false, "%s", ""));  // nothing printed
    ASSERT_TRUE(log.CloseLogFile());
    // Fields are zero-padded: minute 5 becomes "05" and millisecond 7 becomes "007". Each "\n"
    // written reaches disk as NL because the file is text.
    EXPECT_EQ(testsupport::ReadFile(t / "work_3.log"), "01.02.2012 09:05:03.007 started ok" + NL + "50%" + NL);
    platform::SetClock(nullptr);
}

TEST(LogFile, ModesRewriteAndAppend) {
    testsupport::TempDir t;
    const std::string path = t.Write("m.log", "old\n");
    CLogFile log(path.c_str(), CLogFile::LOG_FILE_MODE_APPEND);
    ASSERT_TRUE(log.OpenLogFile());
    log.AddLogString(false, "new\n");
    log.CloseLogFile();
    // The existing "old\n" was written raw and is kept by append mode; only the line written
    // through the log gets NL.
    EXPECT_EQ(testsupport::ReadFile(path), "old\nnew" + NL);

    log.SetLogFileMode(CLogFile::LOG_FILE_MODE_REWRITE);
    ASSERT_TRUE(log.OpenLogFile());
    // Opening in rewrite mode empties the file at once, before any line is added.
    EXPECT_TRUE(testsupport::ReadFile(path).empty());
    log.AddLogString(false, "only\n");
    // Changing the name closes the open stream; the line is on disk.
    log.SetLogFileName("%s", (t / "other.log").c_str());
    // The stream was already closed by the name change, so there is nothing left to close.
    EXPECT_FALSE(log.CloseLogFile());
    EXPECT_EQ(testsupport::ReadFile(path), "only" + NL);

    // 7 is neither enumerator, and OpenLogFile refuses it.
    log.SetLogFileMode(static_cast<CLogFile::ELogFileMode>(7));
    EXPECT_FALSE(log.OpenLogFile());
    log.SetLogFileName(nullptr);
    EXPECT_STREQ(log.LogFileName(), "");
    // A file inside a folder that does not exist cannot be created.
    CLogFile bad((t / "missing/dir.log").c_str(), CLogFile::LOG_FILE_MODE_REWRITE);
    EXPECT_FALSE(bad.OpenLogFile());
}

TEST(LogFile, LongNamesAndFormatsAreCut) {
    testsupport::TempDir t;
    std::string longName(400, 'n');
    CLogFile log(longName.c_str(), CLogFile::LOG_FILE_MODE_REWRITE);
    // 400 characters are cut to 259, leaving room for the terminator in a 260-byte name buffer.
    // The constructor and SetLogFileName cut the same way.
    EXPECT_EQ(std::string(log.LogFileName()).size(), 259u);
    log.SetLogFileName("%s", longName.c_str());
    EXPECT_EQ(std::string(log.LogFileName()).size(), 259u);

    // A format cut inside a conversion must not read a missing argument.
    log.SetLogFileName("%s/long.log", t.path().c_str());
    ASSERT_TRUE(log.OpenLogFile());
    // The expected output holds only the 1022 'a' characters, so the conversion falling past the
    // cut contributes nothing, and the call still reports success.
    std::string fmt(1022, 'a');
    fmt += "%s";
    EXPECT_TRUE(log.AddLogString(false, fmt.c_str(), "tail"));
    log.CloseLogFile();
    EXPECT_EQ(testsupport::ReadFile(t / "long.log"), std::string(1022, 'a'));
}

#ifndef _WIN32
// A log that is no regular file (a FIFO, a folder) is not opened, in either
// mode, and the open never waits.
TEST(LogFile, OnlyARegularFileIsOpened) {
    testsupport::TempDir t;
    testsupport::Fifo fifo(t / "fifo.log");
    ASSERT_TRUE(fifo.Made());
    // The FIFO and the temporary folder itself are each tried in both modes, giving four opens.
    for (const std::string& path : {fifo.Path(), t.path()}) {
        for (ZorbUtils::CLogFile::ELogFileMode mode :
             {ZorbUtils::CLogFile::LOG_FILE_MODE_REWRITE, ZorbUtils::CLogFile::LOG_FILE_MODE_APPEND}) {
            // This starts as true, so the later check passes only if OpenLogFile really ran and
            // returned false.
            bool opened = true;
            // The open runs under FinishesWithin with a limit of 5000, so a blocking open fails
            // this assertion instead of hanging the test run.
            ASSERT_TRUE(testsupport::FinishesWithin(5000, fifo, [&] {
                ZorbUtils::CLogFile log(path.c_str(), mode);
                opened = log.OpenLogFile();
            })) << path << " waited";
            EXPECT_FALSE(opened) << path;
        }
    }
}
#endif
