// The application's state without a window: the configuration block and
// file, the logs and the main window's texts, worker jobs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/model/config.h"
#include "wait.h"
#include "app/model/job.h"
#include "app/model/logs.h"
#include "app/model/mainlogic.h"
#include "faults.h"
#include "guards.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tempdir.h"

namespace {
std::string Folder(const testsupport::TempDir& t) { return t.path() + "/"; }
} // namespace

TEST(ClientConfigBlock, LayoutOfTheTwentyThousandBytes) {
    ClientConfig c;
    c.SetPath(2, "/srv/cam3");
    c.SetReferences(1, {"N2: A", "N2: B", "N2: C", "N2: D", "N2: E"});  // five stored as four
    const uint8_t* b = c.Bytes();
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 2048), "/srv/cam3");
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 4096 + 4097 + 1024 * 3), "N2: D");
    EXPECT_EQ(b[4096 + 4097 + 4096], 4);
    EXPECT_EQ(c.Count(1), 4);
    EXPECT_EQ(c.References(1).back(), "N2: D");
    EXPECT_EQ(ClientConfig::kSize, 20484u);
}

TEST(ClientConfigBlock, BadFilesReadSafely) {
    struct Case { std::string bytes; };
    std::string overlong(30000, 'x');
    std::string counts(ClientConfig::kSize, '\0');
    counts[4096 + 4096] = 9;                          // camera 1's count above 4
    std::memcpy(&counts[4096], "N1: A", 5);
    std::string noNul(ClientConfig::kSize, 'p');      // texts without terminators
    for (const std::string& bytes : {std::string("short"), overlong, counts, noNul, std::string()}) {
        ClientConfig c;
        c.Parse(bytes);
        for (int cam = 0; cam < 4; ++cam) {
            EXPECT_LE(c.Path(cam).size(), 1023u);
            EXPECT_LE(c.Count(cam), 4);
        }
        // A clean block: every text terminated, counts in range.
        const uint8_t* b = c.Bytes();
        for (int cam = 0; cam < 4; ++cam) {
            EXPECT_EQ(b[1024 * cam + 1023], 0);
            EXPECT_LE(b[4096 + 4097 * cam + 4096], 4);
        }
    }
    ClientConfig c;
    c.Parse(counts);
    EXPECT_EQ(c.Count(0), 4);
    EXPECT_EQ(c.Reference(0, 0), "N1: A");
    c.SetPath(0, std::string(5000, 'q'));
    EXPECT_EQ(c.Path(0).size(), 1023u);
}

TEST(ClientConfigFile, BytesAfterATerminatorStayUntilTheTextChanges) {
    testsupport::TempDir t;
    // Texts with leftovers of longer texts after their terminators, as
    // another program may leave them.
    std::string file(ClientConfig::kSize, '\0');
    const std::string path = std::string("/srv/cam1\0old/longer/path", 25);
    const std::string ref = std::string("N1: TP101\0XY", 12);
    std::memcpy(&file[0], path.data(), path.size());
    std::memcpy(&file[1024], path.data(), path.size());
    std::memcpy(&file[4096], ref.data(), ref.size());
    file[4096 + 4096] = 1;
    t.Write("Reg_Client.ini", file);
    ClientConfig c;
    bool first = true;
    LoadConfig(Folder(t), c, first);
    ASSERT_FALSE(first);
    EXPECT_EQ(c.Path(0), "/srv/cam1");
    // What the configuration dialog's "Close" does with nothing changed.
    c.SetPath(0, "/srv/cam1");
    c.SetReferences(0, {"N1: TP101"});
    c.SetPath(1, "/srv/cam2");  // changed: written clean
    ASSERT_TRUE(SaveConfig(Folder(t), c));
    const std::string saved = testsupport::ReadFile(t / "Reg_Client.ini");
    ASSERT_EQ(saved.size(), ClientConfig::kSize);
    EXPECT_EQ(saved.substr(0, 1024), file.substr(0, 1024));
    EXPECT_EQ(saved.substr(4096, 1024), file.substr(4096, 1024));
    EXPECT_EQ(saved.substr(1024, 1024), "/srv/cam2" + std::string(1024 - 9, '\0'));
}

// A file that the block cannot hold as it is (too long, a text without a
// terminator, a count above 4) is kept once as Reg_Client.ini.bak before it
// is first rewritten; a short file only lacks zeros and is not.
TEST(ClientConfigFile, BytesTheBlockCannotKeepAreKeptOnceAsBak) {
    std::string block(ClientConfig::kSize, '\0');
    std::memcpy(&block[0], "/srv/cam1", 9);
    std::string counted = block;
    counted[4096 + 4096] = 9;
    std::string unterminated = block;
    std::memset(&unterminated[1024], 'p', 1024);
    struct Case {
        const char* what;
        std::string bytes;
        bool kept;
    };
    const Case cases[] = {
        {"longer than the block", block + "trailing bytes of another program", true},
        {"a count above 4", counted, true},
        {"a text without terminator", unterminated, true},
        {"exactly the block", block, false},
        {"shorter than the block", block.substr(0, 100), false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir t;
        t.Write("Reg_Client.ini", c.bytes);
        ClientConfig config;
        bool first = true;
        LoadConfig(Folder(t), config, first);
        EXPECT_FALSE(first) << c.what;
        EXPECT_EQ(config.Repaired(), c.kept) << c.what;
        ASSERT_TRUE(SaveConfig(Folder(t), config)) << c.what;
        EXPECT_EQ(testsupport::ReadFile(t / "Reg_Client.ini").size(), ClientConfig::kSize) << c.what;
        const std::string bak = t / "Reg_Client.ini.bak";
        if (!c.kept) {
            EXPECT_FALSE(platform::LstatPath(bak.c_str()).exists) << c.what;
            continue;
        }
        EXPECT_EQ(testsupport::ReadFile(bak), c.bytes) << c.what;
        config.SetPath(3, "/srv/cam4");
        ASSERT_TRUE(SaveConfig(Folder(t), config)) << c.what;
        EXPECT_EQ(testsupport::ReadFile(bak), c.bytes) << c.what;  // once
    }
}

// Reg_Client.ini or the work log in a FIFO's place: start-up reads them as
// missing and never waits.
TEST(ClientConfigFile, AFifoInPlaceOfTheFilesNeverBlocks) {
    testsupport::TempDir t;
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", t.path() + "/reg.ini");
    for (const char* name : {"Reg_Client.ini", "Reg_Client.log", "ClientLog.log", "reg.ini"}) {
        ASSERT_EQ(mkfifo((t / name).c_str(), 0644), 0);
    }
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
        ClientConfig c;
        bool first = false;
        LoadConfig(Folder(t), c, first);
        WorkLog work;
        DebugLog debug;
        work.Open(t / "Reg_Client.log");
        work.Write("Start of working DVR Client", false);
        const bool debugOpened = debug.Open(t / "ClientLog.log");
        return first && !debugOpened && SaveConfig(Folder(t), c) ? 0 : 1;
    }, 5000);
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.code, 0);
}

TEST(ClientConfigFile, FirstRunTakesTheRegistryAndSavesExactly) {
    testsupport::TempDir t;
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", t.path() + "/reg.ini");
    ASSERT_TRUE(platform::RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", "/srv/dvr/cam1"));
    ClientConfig c;
    bool first = false;
    LoadConfig(Folder(t), c, first);
    EXPECT_TRUE(first);
    EXPECT_EQ(c.Path(0), "/srv/dvr/cam1");
    EXPECT_TRUE(platform::StatPath((t.path() + "/Reg_Client.ini").c_str()).exists);  // created
    // Ended before it saved: the empty file it left is a first run again.
    ClientConfig interrupted;
    LoadConfig(Folder(t), interrupted, first);
    EXPECT_TRUE(first);
    EXPECT_EQ(interrupted.Path(0), "/srv/dvr/cam1");
    c.SetReferences(0, {"N1: TP101"});
    ASSERT_TRUE(SaveConfig(Folder(t), c));
    EXPECT_EQ(platform::StatPath((t.path() + "/Reg_Client.ini").c_str()).size, ClientConfig::kSize);
    ClientConfig again;
    LoadConfig(Folder(t), again, first);
    EXPECT_FALSE(first);
    EXPECT_EQ(again.Reference(0, 0), "N1: TP101");
    EXPECT_EQ(std::memcmp(again.Bytes(), c.Bytes(), ClientConfig::kSize), 0);
}

// Two clients on one folder: the one that changed nothing leaves the
// file to the one that saved a change (at shut-down it wrote back the
// configuration it had read at start); a change of its own is written with
// the other's changes of other cameras kept, and a file gone meanwhile is
// written again.
TEST(ClientConfigFile, AClientWithoutAChangeKeepsAnotherClientsSave) {
    testsupport::TempDir t;
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", t.path() + "/reg.ini");
    const std::string folder = Folder(t);
    ClientConfig start;
    start.SetPath(0, "/station/cam1");
    ASSERT_TRUE(SaveConfig(folder, start));
    ClientConfig a, b;
    bool first = true;
    LoadConfig(folder, a, first);
    LoadConfig(folder, b, first);
    a.SetPath(1, "/station/cam2");
    ASSERT_TRUE(SaveConfig(folder, a));
    ASSERT_TRUE(SaveConfig(folder, b));  // B closes without a change
    ClientConfig back;
    LoadConfig(folder, back, first);
    EXPECT_EQ(back.Path(1), "/station/cam2");
    // B changes another camera: A's change stays, and B takes it too.
    b.SetPath(2, "/station/cam3");
    a.SetReferences(3, {"N4: TP101"});
    ASSERT_TRUE(SaveConfig(folder, a));
    ASSERT_TRUE(SaveConfig(folder, b));
    LoadConfig(folder, back, first);
    EXPECT_EQ(back.Path(1), "/station/cam2");
    EXPECT_EQ(back.Path(2), "/station/cam3");
    EXPECT_EQ(back.References(3), (std::vector<std::string>{"N4: TP101"}));
    EXPECT_EQ(b.Path(1), "/station/cam2");
    // A camera both changed: the later save's.
    a.SetPath(0, "/a/cam1");
    b.SetPath(0, "/b/cam1");
    ASSERT_TRUE(SaveConfig(folder, a));
    ASSERT_TRUE(SaveConfig(folder, b));
    LoadConfig(folder, back, first);
    EXPECT_EQ(back.Path(0), "/b/cam1");
    EXPECT_EQ(back.Path(2), "/station/cam3");
    ASSERT_EQ(::unlink((folder + "Reg_Client.ini").c_str()), 0);
    ASSERT_TRUE(SaveConfig(folder, b));
    EXPECT_EQ(platform::StatPath((folder + "Reg_Client.ini").c_str()).size, ClientConfig::kSize);
}

TEST(ClientLogs, WorkAndDebugLines) {
    testsupport::TempDir t;
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2012, 2, 1, 9, 5, 3));
    WorkLog work;
    work.Write("before opening", false);
    ASSERT_TRUE(work.Open(t.path() + "/Reg_Client.log"));
    work.Write("Start of working DVR Client", true);
    work.Write("Database archive was created", false);
    EXPECT_EQ(testsupport::ReadFile(t.path() + "/Reg_Client.log"),
              "\r\n01.02.2012 09:05:03 -> Start of working DVR Client\r\n\r\n"
              "01.02.2012 09:05:03 -> Database archive was created\r\n");
    DebugLog debug;
    ASSERT_TRUE(debug.Open(t.path() + "/ClientLog.log"));
    debug.Write("table loaded");
    EXPECT_EQ(testsupport::ReadFile(t.path() + "/ClientLog.log"), "09:05:03 > table loaded\n");
    EXPECT_EQ(ClockLabel(platform::LocalNow()), "01.02.2012\n09:05:03");
    Instant i;
    i.day = DayNumber(1, 2, 2012);
    i.time = 32703007;
    EXPECT_EQ(DateTimeLabel(i), " Date/time: 01.02.2012  09:05:03:007");
    EXPECT_EQ(DateTimeLabel(i, "+01"), " Date/time: 01.02.2012  09:05:03:007 +01");
}

// Two clients on one folder write into one work log: every line of both
// stays, after what the file held (a last line without its end is ended).
TEST(ClientLogs, TwoClientsKeepEachOthersLines) {
    testsupport::TempDir t;
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2012, 2, 1, 9, 5, 3));
    const std::string path = t.path() + "/Reg_Client.log";
    t.Write("Reg_Client.log", "old line");
    WorkLog a, b;
    ASSERT_TRUE(a.Open(path));
    ASSERT_TRUE(b.Open(path));
    a.Write("A", false);
    b.Write("B", false);
    a.Write("A again", false);
    b.Close();
    b.Write("after closing", false);
    EXPECT_EQ(testsupport::ReadFile(path), "old line\r\n01.02.2012 09:05:03 -> A\r\n01.02.2012 09:05:03 -> B\r\n"
                                           "01.02.2012 09:05:03 -> A again\r\n");
}

// A work log its user may write but not read (mode 0222) still takes the
// lines, after what it held. Root reads any file, so there the writing
// client runs as nobody.
TEST(ClientLogs, AWriteOnlyLogTakesTheLines) {
    testsupport::TempDir t;
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2012, 2, 1, 9, 5, 3));
    const std::string path = t.path() + "/Reg_Client.log";
    t.Write("Reg_Client.log", "old line\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0222), 0);
    const auto write = [&] {
        WorkLog log;
        const bool opened = log.Open(path);
        log.Write("A", false);
        return opened;
    };
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        ASSERT_EQ(::chown(t.path().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            ::_exit(write() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
        EXPECT_TRUE(write());
    }
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(testsupport::ReadFile(path), "old line\r\n01.02.2012 09:05:03 -> A\r\n");
}

// The main window's steps move in elapsed time. In Berlin on 25 October
// 2026 02:00-03:00 passes twice: a second after 02:59:59 CEST is 02:00:00
// CET, and stepping on goes through that second pass and back out of it;
// on 29 March a second after 01:59:59 CET is 03:00:00 CEST. At midnight
// every step moves by the period, the remainder kept.
TEST(MainWindowText, StepsInElapsedTime) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const auto at = [](unsigned d, unsigned m, unsigned y, int32_t ms) { return Instant{DayNumber(d, m, y), ms}; };
    constexpr int32_t h = 3600000;
    // Forwards out of the first pass, into the second and out of it.
    const Instant first = at(25, 10, 2026, 3 * h - 1000);
    ViewTime v = StepView(first, 0, 1000, false);
    EXPECT_EQ(ToMs(v.at), ToMs(at(25, 10, 2026, 2 * h)));
    EXPECT_EQ(v.epochMs, EpochMsOf(first, false) + 1000);
    EXPECT_EQ(RepeatedHourOffset(v.epochMs, false), "+01");
    v = StepView(v.at, v.epochMs, 1000, false);
    EXPECT_EQ(v.at.time, 2 * h + 1000);
    EXPECT_EQ(v.epochMs, EpochMsOf(first, false) + 2000);
    v = StepView(at(25, 10, 2026, 3 * h - 1000), v.epochMs + h - 2000, 1000, false);
    EXPECT_EQ(v.epochMs, EpochMsOf(first, false) + h + 1000);
    EXPECT_EQ(ToMs(v.at), ToMs(at(25, 10, 2026, 3 * h)));
    // Back from the second pass's start to the first pass's end.
    v = StepView(at(25, 10, 2026, 2 * h), EpochMsOf(first, false) + 1000, -1000, false);
    EXPECT_EQ(v.epochMs, EpochMsOf(first, false));
    EXPECT_EQ(RepeatedHourOffset(v.epochMs, false), "+02");
    // A known instant that no longer names the time shown: the time's own.
    EXPECT_EQ(EpochMsNaming(at(25, 10, 2026, 2 * h), 12345, false), EpochMsOf(at(25, 10, 2026, 2 * h), false));
    // Spring: the hour that does not exist is stepped over.
    v = StepView(at(29, 3, 2026, 2 * h - 1000), 0, 1000, false);
    EXPECT_EQ(ToMs(v.at), ToMs(at(29, 3, 2026, 3 * h)));
    v = StepView(v.at, v.epochMs, -1000, false);
    EXPECT_EQ(ToMs(v.at), ToMs(at(29, 3, 2026, 2 * h - 1000)));
    // Midnight in UTC: 23:59:59.000 and 23:59:59.500 on a month's and a
    // year's last day, a second on; back from 00:00:00.500.
    struct Case {
        Instant from;
        int32_t ms;
        Instant to;
    } cases[] = {
        {at(31, 12, 2026, 24 * h - 1000), 1000, at(1, 1, 2027, 0)},
        {at(31, 10, 2026, 24 * h - 500), 1000, at(1, 11, 2026, 500)},
        {at(1, 1, 2027, 500), -1000, at(31, 12, 2026, 24 * h - 500)},
        {at(28, 2, 2028, 24 * h - 1000), 60000, at(29, 2, 2028, 59000)},
    };
    for (const Case& c : cases) {
        v = StepView(c.from, 0, c.ms, true);
        EXPECT_EQ(v.at.day, c.to.day);
        EXPECT_EQ(v.at.time, c.to.time);
        EXPECT_EQ(StepView(v.at, v.epochMs, c.ms, true).epochMs - v.epochMs, c.ms);
    }
}

// Live mode shows 5 s before now, named in the session's clock: in GMT mode
// the present in UTC (not the local time of day read as UTC), and 5 s into
// the second pass of the repeated hour that pass; 2 s after the spring
// change 01:59:57 CET (not 02:59:57, which never was).
TEST(MainWindowText, LiveInstantFromTheClock) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    constexpr int32_t h = 3600000;
    const int64_t summerNoon = EpochMsOf(Instant{DayNumber(1, 7, 2026), 12 * h}, false);  // 10:00 UTC
    ViewTime v = LiveView(summerNoon, true);
    EXPECT_EQ(v.epochMs, summerNoon - 5000);
    EXPECT_EQ(v.at.day, DayNumber(1, 7, 2026));
    EXPECT_EQ(v.at.time, 10 * h - 5000);
    v = LiveView(summerNoon, false);
    EXPECT_EQ(v.at.time, 12 * h - 5000);
    // 02:00:10 CET on 25 October 2026, an hour after 02:00:10 CEST.
    const int64_t secondPass = EpochMsOf(Instant{DayNumber(25, 10, 2026), 2 * h + 10000}, false) + h;
    v = LiveView(secondPass, false);
    EXPECT_EQ(v.at.time, 2 * h + 5000);
    EXPECT_EQ(RepeatedHourOffset(v.epochMs, false), "+01");
    EXPECT_EQ(EpochMsNaming(v.at, v.epochMs, false), secondPass - 5000);
    const int64_t spring = EpochMsOf(Instant{DayNumber(29, 3, 2026), 3 * h + 2000}, false);
    v = LiveView(spring, false);
    EXPECT_EQ(v.at.time, 2 * h - 3000);
    EXPECT_EQ(EpochMsNaming(v.at, v.epochMs, false), spring - 5000);
}


TEST(Jobs, StopMidwayJoinsAndRestarts) {
    JobThread thread;
    std::atomic<int> steps{0};
    std::atomic<bool> sawStop{false};
    ASSERT_TRUE(thread.Start([&](const StopToken& stop) {
        while (!stop.StopRequested()) {
            ++steps;
            platform::SleepMs(1);
        }
        sawStop = true;
    }));
    ASSERT_TRUE(testsupport::Eventually([&] { return steps >= 5; }));
    EXPECT_TRUE(thread.Running());
    EXPECT_FALSE(thread.Start([](const StopToken&) {}));  // one job at a time
    thread.Stop();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(thread.Running());
    // A new job starts with a fresh token and runs to its end.
    std::atomic<bool> ran{false};
    ASSERT_TRUE(thread.Start([&](const StopToken& stop) { ran = !stop.StopRequested(); }));
    ASSERT_TRUE(testsupport::Eventually([&] { return !thread.Running(); }));
    EXPECT_TRUE(ran);
}

TEST(Jobs, DestroyingTheOwnerStopsTheJob) {
    std::atomic<bool> finished{false};
    {
        JobThread thread;
        thread.Start([&](const StopToken& stop) {
            while (!stop.StopRequested()) platform::SleepMs(1);
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

// The picture of a frame window: the parts keep their places towards each
// other under the caption; the file name and the write.
#include <algorithm>
#include <filesystem>

#include "app/model/snapshot.h"

TEST(Snapshot, PartsKeepTheirPlacesUnderTheCaption) {
    // A strip above two bands and a time scale, as the trend window has them.
    const std::vector<SnapshotRect> window = {
        {155, 40, 900, 140}, {5, 190, 1260, 300}, {5, 490, 1260, 300}, {5, 791, 1260, 47}, {0, 0, 0, 0}};
    const SnapshotLayout l = LayoutSnapshot(window, 3, 200);
    const int top = 3 * kSnapshotLineHeight + 2 * kSnapshotMargin;
    EXPECT_EQ(l.caption, (SnapshotRect{0, 0, 1260 + 2 * kSnapshotMargin, top}));
    EXPECT_EQ(l.lineY, (std::vector<int>{kSnapshotMargin, kSnapshotMargin + kSnapshotLineHeight,
                                         kSnapshotMargin + 2 * kSnapshotLineHeight}));
    ASSERT_EQ(l.parts.size(), window.size());
    EXPECT_EQ(l.parts[0], (SnapshotRect{kSnapshotMargin + 150, top, 900, 140}));
    EXPECT_EQ(l.parts[1], (SnapshotRect{kSnapshotMargin, top + 150, 1260, 300}));
    EXPECT_EQ(l.parts[3], (SnapshotRect{kSnapshotMargin, top + 751, 1260, 47}));
    EXPECT_EQ(l.parts[4], SnapshotRect{});  // a part without a size goes nowhere
    EXPECT_EQ(l.width, 1260 + 2 * kSnapshotMargin);
    EXPECT_EQ(l.height, top + 798 + kSnapshotMargin);
    // No part is covered by the caption or cut by the picture's edge.
    for (const SnapshotRect& p : l.parts) {
        if (p.width == 0) continue;
        EXPECT_GE(p.y, l.caption.height);
        EXPECT_LE(p.x + p.width, l.width);
        EXPECT_LE(p.y + p.height, l.height);
    }
    // A caption wider than the parts widens the picture.
    EXPECT_EQ(LayoutSnapshot({{10, 10, 100, 50}}, 1, 400).width, 400 + 2 * kSnapshotMargin);
    // Nothing to show: the caption alone.
    const SnapshotLayout empty = LayoutSnapshot({}, 2, 50);
    EXPECT_EQ(empty.height, 2 * kSnapshotLineHeight + 2 * kSnapshotMargin);
}

TEST(Snapshot, CaptionAndFileName) {
    const Instant from{DayNumber(1, 3, 2024), ((11 * 60 + 5) * 60 + 7) * 1000 + 250};
    const Instant to{static_cast<uint16_t>(from.day + 1), 30 * 1000};
    EXPECT_EQ(SnapshotCaption("Two bands", from, to, "station-7"),
              (std::vector<std::string>{"Frame: Two bands", "Interval: 01.03.2024 11:05:07 - 02.03.2024 00:00:30",
                                        "Station: station-7"}));
    EXPECT_EQ(SnapshotCaption("Pump", from, from, "").size(), 2u);  // no station: no line
    struct Case {
        const char* frame;
        const char* file;
    } cases[] = {
        {"Two bands", "Two bands 2024-03-01 11-05-07.png"},
        {"Boiler/Drum: 1*2?", "Boiler_Drum_ 1_2_ 2024-03-01 11-05-07.png"},
        {"..hidden ", "hidden 2024-03-01 11-05-07.png"},
        {"", "Picture 2024-03-01 11-05-07.png"},
        {"tab\there", "tab_here 2024-03-01 11-05-07.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(SnapshotFileName(c.frame, from), c.file) << c.frame;
    for (const auto& [chosen, path] : std::vector<std::pair<std::string, std::string>>{
             {"/tmp/a", "/tmp/a.png"}, {"/tmp/a.PNG", "/tmp/a.PNG"}, {"/tmp/a.png", "/tmp/a.png"},
             {"/tmp/a.jpg", "/tmp/a.jpg.png"}, {"png", "png.png"}})
        EXPECT_EQ(SnapshotPath(chosen), path) << chosen;
}

TEST(Snapshot, WriteLeavesTheWholeFileOrNothing) {
    testsupport::TempDir t;
    const std::string png(5000, 'p');
    const std::string path = t / "picture.png";
    EXPECT_EQ(WriteSnapshot(path, png), "");
    std::string back;
    ASSERT_TRUE(platform::ReadWholeFile(path, back));
    EXPECT_EQ(back, png);
    // A folder that cannot be written (even by root), one that is not there,
    // no name, a name that is a folder: a message, nothing written.
    for (const std::string& bad : {std::string("/proc/picture.png"), t / "missing/picture.png", t.path() + "/",
                                   t.MakeDir("folder.png")}) {
        const std::string error = WriteSnapshot(bad, png);
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_FALSE(platform::ReadWholeFile(bad, back)) << bad;
    }
    EXPECT_NE(WriteSnapshot("/proc/picture.png", png).find("cannot be written"), std::string::npos);
    // The disk full in the middle: the old picture stays whole, no part of
    // the new one is left beside it.
    {
        testsupport::FileSizeLimit full(1000);
        EXPECT_FALSE(WriteSnapshot(path, std::string(4000, 'n')).empty());
    }
    ASSERT_TRUE(platform::ReadWholeFile(path, back));
    EXPECT_EQ(back, png);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.png", "picture.png"}));
}
