// Database archive creation without windows: the month ring, the zip's
// name, and packing a database folder into a zip that other tools read,
// also while the station records into it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "wait.h"
#include "Arcvo.h"
#include "archive/model/archivejob.h"
#include "dvrdb.h"
#include "faults.h"
#include "guards.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "station_clock.h"
#include "tempdir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;

std::string Capture(const std::string& cmd, int* status = nullptr) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        const int rc = pclose(p);
        if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    return out;
}

// The entry names of `unzip -l`, in archive order.
std::vector<std::string> UnzipList(const std::string& zip) {
    int status = -1;
    std::istringstream in(Capture("unzip -l '" + zip + "'", &status));
    EXPECT_EQ(status, 0) << zip;
    std::vector<std::string> names;
    std::string line;
    int rules = 0;
    while (std::getline(in, line)) {
        if (line.rfind("---------", 0) == 0) {
            ++rules;
            continue;
        }
        if (rules != 1) continue;
        // "   length  mm-dd-yyyy hh:mm   name"
        std::istringstream fields(line);
        std::string length, date, time;
        fields >> length >> date >> time;
        std::string name;
        std::getline(fields, name);
        names.push_back(name.substr(name.find_first_not_of(' ')));
    }
    return names;
}

// unzip and Python's zipfile both find every entry intact.
void ExpectIntact(const std::string& zip) {
    EXPECT_EQ(std::system(("unzip -tqq '" + zip + "'").c_str()), 0) << zip;
    const std::string py = "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                           "sys.exit(1 if z.testzip() else 0)\" '" + zip + "'";
    EXPECT_EQ(std::system(py.c_str()), 0) << zip;
}

struct Recorded : JobProgress {
    int64_t range = -1, last = -1;
    std::vector<std::string> texts;
    std::function<void(const std::string&)> onText;
    void Range(int64_t total) override { range = total; }
    void Progress(int64_t done) override { last = done; }
    void Text(const std::string& t) override {
        texts.push_back(t);
        if (onText) onText(t);
    }
};

MonthTicks Ticks(std::initializer_list<int> months) {
    MonthTicks t{};
    for (int m : months) t[m] = true;
    return t;
}

// A database folder of hand-made files: ring files 01 and 03 with their
// videos, a video of ring 13 (not 03), an index file, and names of ring 03
// that cannot be opened.
struct Folder {
    TempDir dir;
    std::string db = dir.path() + "/cam1";
    Folder() {
        dir.Write("cam1/Prm.cfg", "DVRDB 1\nmonths=12\n");
        dir.Write("cam1/Server.log", "01.03.2024 00:00:00 -> live recording started\n");
        dir.Write("cam1/Arh1_01.pdb", std::string(5000, 'a'));
        dir.Write("cam1/Arh1_03.pdb", Text(20000));
        dir.Write("cam1/video/Arh1_20240301_03_000000.avi", Noise(30000, 1));
        dir.Write("cam1/video/Arh1_20240301_03_010000.avi", Noise(20000, 2));
        dir.Write("cam1/video/Arh1_20240301_03_010000.avi.idx", "idx");
        dir.Write("cam1/video/Arh1_20240101_01_000000.avi", Noise(1000, 3));
        dir.Write("cam1/video/Arh1_20250101_13_000000.avi", Noise(1000, 4));
        // A link to nothing and a fifo: listed, but not openable.
        EXPECT_EQ(symlink("gone.avi", (db + "/video/Arh1_20240301_03_020000.avi").c_str()), 0);
        EXPECT_EQ(mkfifo((db + "/video/Arh1_20240301_03_030000.avi").c_str(), 0644), 0);
    }
    static std::string Text(size_t n) {
        std::string s;
        for (int i = 0; s.size() < n; ++i) s += "slot " + std::to_string(i) + " value " + std::to_string(i * 7 % 13) + "\n";
        return s.substr(0, n);
    }
    static std::string Noise(size_t n, uint32_t seed) {
        std::string s(n, '\0');
        for (char& c : s) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 24);
        }
        return s;
    }
    ArchiveRequest Request(MonthTicks months, int duration = 12) {
        ArchiveRequest r;
        r.folder = db;
        r.months = months;
        r.destination = dir.path() + "/out.zip";
        r.duration = [duration] { return duration; };
        r.closeDatabases = [this] { ++closed; };
        return r;
    }
    int closed = 0;
};

} // namespace

TEST(ArchiveMonths, RingFilesOfTheTickedMonths) {
    EXPECT_EQ(RingNumber(2, 12), 3);   // March in a ring of 12
    EXPECT_EQ(RingNumber(8, 6), 3);    // September in a ring of 6
    EXPECT_EQ(RingNumber(11, 12), 12);
    EXPECT_EQ(RingNumber(11, 1), 1);

    std::vector<std::pair<int, int>> everyMonth;
    for (int m = 0; m < 12; ++m) everyMonth.push_back({m, m + 1});
    struct Case {
        MonthTicks ticked;
        int duration;
        std::vector<std::pair<int, int>> packed;  // month, ring
    };
    const Case cases[] = {
        {Ticks({2}), 12, {{2, 3}}},
        {Ticks({8}), 6, {{8, 3}}},
        // Only as many months as the ring holds, the first in calendar order.
        {Ticks({0, 1, 2}), 2, {{0, 1}, {1, 2}}},
        {Ticks({3, 7}), 1, {{3, 1}}},
        // Months that share a ring file pack it once.
        {Ticks({0, 2}), 2, {{0, 1}}},
        {Ticks({11, 5, 9}), 2, {{5, 2}}},
        {Ticks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 12, everyMonth},
        {Ticks({4}), 0, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const RingMonth& m : MonthsToPack(c.ticked, c.duration)) got.push_back({m.month, m.ring});
        EXPECT_EQ(got, c.packed) << "duration " << c.duration;
    }
}

TEST(ArchiveName, DestinationAtTheLocalTimeOfChoosing) {
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2012, 2, 3, 14, 5, 9, 700));
    EXPECT_EQ(ArchiveFileName("/Backup", platform::LocalNow()), "/Backup/DVR_Archive - [03_02_2012 14_05_09].zip");
    EXPECT_EQ(ArchiveFileName("/Backup/", platform::LocalNow()), "/Backup/DVR_Archive - [03_02_2012 14_05_09].zip");
    EXPECT_EQ(ArchiveFileName("/", platform::LocalNow()), "/DVR_Archive - [03_02_2012 14_05_09].zip");
}

// The folder chooser opens where the destination lies, else at home, never
// on nothing (which showed the chooser's recent files, no folder to take).
TEST(ArchiveName, FolderToBrowseFrom) {
    testsupport::TempDir home, backup;
    testsupport::EnvGuard guard("HOME", home.path());
    const struct {
        std::string destination, folder;
    } cases[] = {
        {backup / "DVR_Archive - [03_02_2012 14_05_09].zip", backup.path()},
        {backup / "no such folder/a.zip", home.path()},
        {"/a.zip", "/"},
        {"a.zip", home.path()},
        {"", home.path()},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderToBrowseFrom(c.destination), c.folder) << c.destination;
    testsupport::EnvGuard noHome("HOME", std::nullopt);
    EXPECT_EQ(FolderToBrowseFrom(""), "/");
}

TEST(ArchivePacking, MonthWithItsVideosDeflatedAndStored) {
    Folder f;
    Recorded progress;
    StopToken stop;
    const PackOutcome out = RunArchiveJob(f.Request(Ticks({2})), stop, progress);
    EXPECT_EQ(out.status, PackStatus::Created);
    EXPECT_EQ(f.closed, 1);
    const std::string zip = f.dir.path() + "/out.zip";
    // The unopenable names of ring 03 are left out, other rings were never
    // listed; a video's index goes just before its video.
    const std::vector<std::string> expected = {"Prm.cfg", "Server.log", "video/", "Arh1_03.pdb",
                                               "video/Arh1_20240301_03_000000.avi",
                                               "video/Arh1_20240301_03_010000.avi.idx",
                                               "video/Arh1_20240301_03_010000.avi"};
    EXPECT_EQ(UnzipList(zip), expected);
    EXPECT_EQ(out.entries, 7);
    ExpectIntact(zip);
    ASSERT_EQ(std::system(("unzip -qq '" + zip + "' -d '" + f.dir.path() + "/x'").c_str()), 0);
    for (const std::string& name : expected) {
        if (name.back() == '/') continue;
        EXPECT_EQ(ReadFile(f.dir.path() + "/x/" + name), ReadFile(f.db + "/" + name)) << name;
    }
    // The database file deflated, the videos stored.
    const std::string sizes = Capture(
        "python3 -c \"import sys,zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist(): "
        "print(i.filename, i.compress_size, i.file_size)\" '" + zip + "'");
    std::istringstream in(sizes);
    std::string name;
    uint64_t packed = 0, size = 0;
    while (in >> name >> packed >> size) {
        if (name == "Arh1_03.pdb") {
            EXPECT_LT(packed, size / 3);
        }
        if (name.rfind("video/Arh1", 0) == 0) {
            EXPECT_GE(packed, size);
        }
    }
    // One gauge unit for the configuration, the log and the folder, one per
    // file of the month, the two unopenable ones included: the gauge ends full.
    EXPECT_EQ(progress.range, 1 + 1 + 4);
    EXPECT_EQ(progress.last, progress.range);
    EXPECT_EQ(progress.texts, (std::vector<std::string>{f.db + "/Arh1_03.pdb", f.db + "/" + expected[4],
                                                        f.db + "/" + expected[5], f.db + "/" + expected[6]}));
}

using testsupport::NamesIn;

// Packs January to the folder's destination: the earlier archive that
// later packings must leave as it is. Its bytes.
std::string EarlierArchive(Folder& f) {
    Recorded progress;
    StopToken stop;
    EXPECT_EQ(RunArchiveJob(f.Request(Ticks({0})), stop, progress).status, PackStatus::Created);
    return ReadFile(f.dir.path() + "/out.zip");
}

TEST(ArchivePacking, FileThatCannotBeAddedFailsAndLeavesTheDestinationAsItWas) {
    Folder f;
    const std::string zip = f.dir.path() + "/out.zip";
    const std::string earlier = EarlierArchive(f);
    const std::set<std::string> before = NamesIn(f.dir.path());
    Recorded progress;
    StopToken stop;

    // January packs; March's database file is a folder and cannot be added.
    platform::RemoveFile((f.db + "/Arh1_03.pdb").c_str());
    f.dir.MakeDir("cam1/Arh1_03.pdb");
    PackOutcome out = RunArchiveJob(f.Request(Ticks({0, 2})), stop, progress);
    EXPECT_EQ(out.status, PackStatus::Failed);
    EXPECT_EQ(out.file, f.db + "/Arh1_03.pdb");
    EXPECT_NE(out.code, 0);
    EXPECT_TRUE(ReadFile(zip) == earlier) << "the earlier archive was replaced";
    EXPECT_EQ(NamesIn(f.dir.path()), before);  // nothing half written is left beside it

    // A month that was never recorded has no database file; a fifo in a
    // database file's place fails the same way instead of blocking the
    // worker, and one in place of the log is left out like a missing log.
    ASSERT_EQ(mkfifo((f.db + "/Arh1_06.pdb").c_str(), 0644), 0);
    platform::RemoveFile((f.db + "/Server.log").c_str());
    ASSERT_EQ(mkfifo((f.db + "/Server.log").c_str(), 0644), 0);
    for (int month : {4, 5}) {
        out = RunArchiveJob(f.Request(Ticks({month})), stop, progress);
        EXPECT_EQ(out.status, PackStatus::Failed);
        EXPECT_EQ(out.file, f.db + (month == 4 ? "/Arh1_05.pdb" : "/Arh1_06.pdb"));
        EXPECT_EQ(out.code, 8);
        EXPECT_TRUE(ReadFile(zip) == earlier) << "the earlier archive was replaced";
    }
    // Without an earlier archive nothing at all is left.
    platform::RemoveFile(zip.c_str());
    EXPECT_EQ(RunArchiveJob(f.Request(Ticks({5})), stop, progress).status, PackStatus::Failed);
    EXPECT_FALSE(platform::LstatPath(zip.c_str()).exists);
    EXPECT_EQ(NamesIn(f.dir.path()).count("out.zip"), 0u);
}

// A disk that fills up at any point: the packing fails (never reports the
// archive created), the process lives on, and the earlier archive at the
// destination keeps its content.
TEST(ArchivePacking, FullDiskFailsAndKeepsTheEarlierArchive) {
    Folder f;
    const std::string zip = f.dir.path() + "/out.zip";
    const std::string earlier = EarlierArchive(f);
    Recorded progress;
    StopToken stop;
    ASSERT_EQ(RunArchiveJob(f.Request(Ticks({2})), stop, progress).status, PackStatus::Created);
    const uint64_t full = ReadFile(zip).size();
    platform::WriteFileAtomic(zip, earlier.data(), earlier.size());
    const std::set<std::string> before = NamesIn(f.dir.path());
    for (uint64_t limit = 0; limit < full; limit += full / 23 + 1) {
        const testsupport::ChildEnd end = testsupport::RunInChild([&] {
            testsupport::FileSizeLimit room(limit);
            Recorded p;
            StopToken s;
            const PackOutcome o = RunArchiveJob(f.Request(Ticks({2})), s, p);
            return o.status == PackStatus::Failed ? 0 : 1;
        });
        ASSERT_TRUE(end.exited) << "room for " << limit << " bytes: " << end.Describe();
        EXPECT_EQ(end.code, 0) << "room for " << limit << " bytes: not reported as a failure";
        EXPECT_EQ(ReadFile(zip), earlier) << "room for " << limit << " bytes";
        EXPECT_EQ(NamesIn(f.dir.path()), before) << "room for " << limit << " bytes";
    }
}

// Where the zip must never go: onto the station's files, into the database
// folder, onto something that is no regular file. Nothing is written there
// and the packing fails before the zip is begun; a FIFO never blocks it.
TEST(ArchivePacking, DestinationsThatAreRefused) {
    Folder f;
    const std::string pdb = f.db + "/Arh1_03.pdb";
    const std::string video = f.db + "/video/Arh1_20240301_03_000000.avi";
    const std::string station = ReadFile(pdb), pictures = ReadFile(video);
    f.dir.MakeDir("elsewhere");
    ASSERT_EQ(link(pdb.c_str(), (f.dir / "elsewhere/hard.zip").c_str()), 0);
    ASSERT_EQ(symlink(pdb.c_str(), (f.dir / "elsewhere/soft.zip").c_str()), 0);
    ASSERT_EQ(symlink((f.dir / "none").c_str(), (f.dir / "elsewhere/dangling.zip").c_str()), 0);
    testsupport::Fifo fifo(f.dir / "elsewhere/fifo.zip");
    ASSERT_TRUE(fifo.Made());
    const std::vector<std::string> refused = {
        pdb, video, f.db + "/Prm.cfg", f.db + "/new.zip", f.db + "/video/new.zip", f.db + "/../cam1/x.zip",
        f.dir / "elsewhere/hard.zip", f.dir / "elsewhere/soft.zip", f.dir / "elsewhere/dangling.zip",
        fifo.Path(), f.dir / "elsewhere", f.dir / "elsewhere/"};
    for (const std::string& destination : refused) {
        ArchiveRequest r = f.Request(Ticks({2}));
        r.destination = destination;
        EXPECT_EQ(CheckDestination(destination, f.db), destination == f.dir / "elsewhere/hard.zip"
                                                              ? DestinationState::Existing
                                                              : DestinationState::Refused)
            << destination;
        Recorded progress;
        StopToken stop;
        bool failed = false;
        ASSERT_TRUE(testsupport::FinishesWithin(10000, fifo, [&] {
            failed = RunArchiveJob(r, stop, progress).status == PackStatus::Failed;
        })) << destination << ": waited on a fifo";
        EXPECT_TRUE(failed) << destination;
    }
    EXPECT_TRUE(ReadFile(pdb) == station) << "the station's month file was changed";
    EXPECT_TRUE(ReadFile(video) == pictures) << "a video of the station was changed";
    EXPECT_EQ(NamesIn(f.dir / "elsewhere"),
              (std::set<std::string>{"hard.zip", "soft.zip", "dangling.zip", "fifo.zip"}));
    EXPECT_EQ(CheckDestination("/dev/null", f.db), DestinationState::Refused);  // looked at only
    EXPECT_EQ(CheckDestination(f.dir / "elsewhere/new.zip", f.db), DestinationState::New);
    EXPECT_EQ(CheckDestination(f.dir / "elsewhere/new.zip", ""), DestinationState::New);
}

// Nor into another camera's database folder: its month file there would
// be replaced by the zip once the operator agrees to replace "a file".
TEST(ArchivePacking, NeverIntoAnotherCamerasFolder) {
    Folder f;
    const std::string other = f.dir.path() + "/cam2";
    const std::string pdb = f.dir.Write("cam2/Arh1_03.pdb", Folder::Text(3000));
    f.dir.Write("cam2/video/Arh1_20240301_03_000000.avi", Folder::Noise(2000, 5));
    f.dir.MakeDir("cam2 copy");  // a name that only begins like it
    const std::string month = ReadFile(pdb);
    const std::vector<std::string> folders = {f.db, other, "", f.dir / "no such folder"};
    for (const std::string& destination : {pdb, other + "/video/new.zip", other + "/new.zip"}) {
        EXPECT_EQ(CheckDestination(destination, f.db, nullptr, folders), DestinationState::Refused) << destination;
        ArchiveRequest r = f.Request(Ticks({2}));
        r.destination = destination;
        r.stationFolders = folders;
        Recorded progress;
        StopToken stop;
        EXPECT_EQ(RunArchiveJob(r, stop, progress).status, PackStatus::Failed) << destination;
    }
    EXPECT_TRUE(ReadFile(pdb) == month) << "another camera's month file was changed";
    EXPECT_EQ(NamesIn(other), (std::set<std::string>{"Arh1_03.pdb", "video"}));
    EXPECT_EQ(NamesIn(other + "/video"), (std::set<std::string>{"Arh1_20240301_03_000000.avi"}));
    EXPECT_EQ(CheckDestination(f.dir / "cam2 copy/a.zip", f.db, nullptr, folders), DestinationState::New);
}

// The disk fills up while the zip's directory is written: the job reports
// the failure instead of "created". Run in a child whose file size limit
// stands for the free space.
TEST(ArchivePacking, ZipThatCannotBeCompletedOnAFullDiskFails) {
    Folder f;
    Recorded progress;
    StopToken stop;
    ASSERT_EQ(RunArchiveJob(f.Request(Ticks({2})), stop, progress).status, PackStatus::Created);
    const uint64_t size = platform::StatPath((f.dir.path() + "/out.zip").c_str()).size;
    EXPECT_EXIT(
        {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = size - 40;  // every entry fits, the central directory does not
            setrlimit(RLIMIT_FSIZE, &limit);
            const PackOutcome out = RunArchiveJob(f.Request(Ticks({2})), stop, progress);
            std::exit(out.status == PackStatus::Failed && out.code != 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ArchivePacking, RingLengthZeroFailsBeforeTouchingAnything) {
    Folder f;
    Recorded progress;
    StopToken stop;
    const PackOutcome out = RunArchiveJob(f.Request(Ticks({2}), 0), stop, progress);
    EXPECT_EQ(out.status, PackStatus::Failed);
    EXPECT_EQ(f.closed, 0);
    EXPECT_EQ(progress.range, -1);
    EXPECT_FALSE(platform::StatPath((f.dir.path() + "/out.zip").c_str()).exists);
}

// March of the folder packed, the stop arriving while its first video is
// being added.
PackOutcome PackStoppedAtTheFirstVideo(Folder& f) {
    Recorded progress;
    StopToken stop;
    progress.onText = [&](const std::string& t) {
        if (t.find("_000000.avi") != std::string::npos) stop.RequestStop();
    };
    return RunArchiveJob(f.Request(Ticks({2})), stop, progress);
}

TEST(ArchivePacking, StopBetweenFilesKeepsAValidZipOfWhatWasAdded) {
    Folder f;
    const PackOutcome out = PackStoppedAtTheFirstVideo(f);
    EXPECT_EQ(out.status, PackStatus::Stopped);
    const std::string zip = f.dir.path() + "/out.zip";
    EXPECT_EQ(UnzipList(zip), (std::vector<std::string>{"Prm.cfg", "Server.log", "video/", "Arh1_03.pdb",
                                                        "video/Arh1_20240301_03_000000.avi"}));
    ExpectIntact(zip);
}

// Stopped over an archive made before: that archive stays as it was, and
// nothing of the stopped job is left beside it.
TEST(ArchivePacking, StopKeepsAnEarlierArchiveInPlace) {
    Folder f;
    const std::string zip = f.dir.path() + "/out.zip";
    const std::string earlier = Folder::Noise(4000, 7);
    f.dir.Write("out.zip", earlier);
    EXPECT_EQ(PackStoppedAtTheFirstVideo(f).status, PackStatus::Stopped);
    EXPECT_TRUE(ReadFile(zip) == earlier) << "the earlier archive was replaced";
    EXPECT_EQ(NamesIn(f.dir.path()), (std::set<std::string>{"cam1", "out.zip"}));
    // Not stopped, the new archive takes its place.
    StopToken go;
    Recorded quiet;
    EXPECT_EQ(RunArchiveJob(f.Request(Ticks({2})), go, quiet).status, PackStatus::Created);
    ExpectIntact(zip);
    EXPECT_EQ(NamesIn(f.dir.path()), (std::set<std::string>{"cam1", "out.zip"}));
}

// Writes more than 4 GiB; run with TRAKVUE_LARGE_TESTS=1.
TEST(ArchivePacking, ArchivePastFourGiBIsReadByOtherTools) {
    if (platform::GetEnv("TRAKVUE_LARGE_TESTS").empty()) GTEST_SKIP() << "set TRAKVUE_LARGE_TESTS=1";
    TempDir dir;
    dir.Write("cam1/Prm.cfg", "DVRDB 1\n");
    dir.Write("cam1/Arh1_03.pdb", Folder::Text(5000));
    // One video past the 4 GiB of a classic entry, one more behind it.
    ASSERT_EQ(truncate(dir.Write("cam1/video/Arh1_20240301_03_000000.avi", "").c_str(), (4096ll + 300) << 20), 0);
    const std::string last = dir.Write("cam1/video/Arh1_20240301_03_020000.avi", Folder::Noise(100000, 9));
    ArchiveRequest r;
    r.folder = dir.path() + "/cam1";
    r.months = Ticks({2});
    r.destination = dir.path() + "/big.zip";
    r.duration = [] { return 12; };
    Recorded progress;
    StopToken stop;
    ASSERT_EQ(RunArchiveJob(r, stop, progress).status, PackStatus::Created);
    EXPECT_GT(platform::StatPath(r.destination.c_str()).size, 0x100000000ull);
    EXPECT_EQ(UnzipList(r.destination).size(), 5u);
    // Both videos, through the Zip64 records: the large one's size, the
    // other one's offset.
    EXPECT_EQ(std::system(("unzip -tqq '" + r.destination + "'").c_str()), 0);
    const std::string entry = "video/Arh1_20240301_03_020000.avi";
    const std::string py = "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                           "sys.exit(0 if z.read(sys.argv[2]) == open(sys.argv[3],'rb').read() else 1)\" '" +
                           r.destination + "' '" + entry + "' '" + last + "'";
    EXPECT_EQ(std::system(py.c_str()), 0);
}

namespace {

// A station of one camera with a few seconds of history on the tests'
// station clock, made per test.
struct Station {
    TempDir dir;
    std::string root = dir.path() + "/st";
    std::string db = root + "/cam1";
    Station() {
        const std::string cmd = std::string(DVRSTATION) + " create '" + root +
                                "' --cameras 1 --hours 0.01 --picture 64x48" + testsupport::kStationClock +
                                " > /dev/null";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // The month being recorded, in the ring's calendar (UTC).
    static MonthTicks ThisMonth() { return Ticks({testsupport::kStationMonth - 1}); }
    ArchiveRequest Request(DbHandle& handle) {
        handle = dbOpenDatabase(db.c_str(), 1, 1);
        EXPECT_NE(handle, DB_INVALID_HANDLE);
        ArchiveRequest r;
        r.folder = db;
        r.months = ThisMonth();
        r.destination = dir.path() + "/DVR_Archive.zip";
        r.duration = [&handle] { return static_cast<int>(dbGetArhDuration(handle)); };
        r.closeDatabases = [&handle] {
            dbCloseDatabase(handle);
            handle = DB_INVALID_HANDLE;
        };
        return r;
    }
    // The files of the station that the month's zip holds, as entry names.
    std::vector<std::string> MonthEntries(int ring) const {
        char pdb[32], mask[48];
        std::snprintf(pdb, sizeof pdb, "Arh1_%.2d.pdb", ring);
        std::snprintf(mask, sizeof mask, "/video/Arh1_*_%.2d_*.avi", ring);
        std::vector<std::string> names = {"Prm.cfg", "Server.log", "video/", pdb};
        platform::DirSearch s;
        platform::DirEntry e;
        for (bool ok = s.First((db + mask).c_str(), e); ok; ok = s.Next(e)) {
            if (platform::StatPath((db + "/video/" + e.name + ".idx").c_str()).isRegular)
                names.push_back("video/" + e.name + ".idx");  // an index goes just before its video
            names.push_back("video/" + e.name);
        }
        return names;
    }
};

int RingOfThisMonth() { return RingNumber(testsupport::kStationMonth - 1, 12); }

} // namespace

TEST(ArchiveStation, MonthOfTheStationByteForByte) {
    Station st;
    DbHandle handle = DB_INVALID_HANDLE;
    ArchiveRequest r = st.Request(handle);
    Recorded progress;
    StopToken stop;
    ASSERT_EQ(RunArchiveJob(r, stop, progress).status, PackStatus::Created);
    EXPECT_EQ(handle, DB_INVALID_HANDLE);  // closed for the packing
    const std::vector<std::string> names = st.MonthEntries(RingOfThisMonth());
    ASSERT_GE(names.size(), 5u);  // at least one video
    EXPECT_EQ(UnzipList(r.destination), names);
    ExpectIntact(r.destination);
    const std::string out = st.dir.path() + "/x";
    ASSERT_EQ(std::system(("unzip -qq '" + r.destination + "' -d '" + out + "'").c_str()), 0);
    for (const std::string& name : names) {
        if (name.back() == '/') continue;
        const std::string packed = ReadFile(out + "/" + name);
        EXPECT_FALSE(packed.empty()) << name;
        EXPECT_EQ(packed, ReadFile(st.db + "/" + name)) << name;
    }
}

namespace {

// `dvrstation record` in the background, for the life of the object; its
// clock goes on a second after the station clock where the history ends.
class Recorder {
public:
    explicit Recorder(const std::string& root) {
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            execl(DVRSTATION, DVRSTATION, "record", root.c_str(), "--clock", testsupport::kRecorderClock, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    bool Running() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // Stops it as Ctrl-C does; its exit status.
    int Stop() {
        if (m_pid <= 0) return -1;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~Recorder() { Stop(); }

private:
    pid_t m_pid = -1;
};

uint64_t SizeOf(const std::string& path) { return platform::StatPath(path.c_str()).size; }


} // namespace

TEST(ArchiveStation, PackingWhileTheStationRecords) {
    Station st;
    char pdbName[32];
    std::snprintf(pdbName, sizeof pdbName, "Arh1_%.2d.pdb", RingOfThisMonth());
    const std::string pdb = st.db + "/" + pdbName;
    Recorder recorder(st.root);
    // Recording live: a new video file of this hour and a growing month file.
    const uint64_t before = SizeOf(pdb);
    ASSERT_TRUE(testsupport::Eventually([&] { return SizeOf(pdb) > before + 2000; }, 10000));

    for (int round = 0; round < 3; ++round) {
        // What each file holds when the packing starts.
        const std::vector<std::string> names = st.MonthEntries(RingOfThisMonth());
        std::vector<std::string> heldBefore;
        for (const std::string& name : names) heldBefore.push_back(name.back() == '/' ? "" : ReadFile(st.db + "/" + name));

        DbHandle handle = DB_INVALID_HANDLE;
        ArchiveRequest r = st.Request(handle);
        Recorded progress;
        StopToken stop;
        ASSERT_EQ(RunArchiveJob(r, stop, progress).status, PackStatus::Created);
        ExpectIntact(r.destination);
        const std::string out = st.dir.path() + "/x" + std::to_string(round);
        ASSERT_EQ(std::system(("unzip -qq '" + r.destination + "' -d '" + out + "'").c_str()), 0);
        // Each entry is the file as it was read: everything it held before,
        // byte for byte, and no more than it holds now. The headers in front
        // of an hour's first picture are rewritten when that hour ends.
        const std::vector<std::string> listed = UnzipList(r.destination);
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].back() == '/') continue;
            ASSERT_NE(std::find(listed.begin(), listed.end(), names[i]), listed.end()) << names[i];
            const std::string packed = ReadFile(out + "/" + names[i]);
            const std::string now = ReadFile(st.db + "/" + names[i]);
            const bool avi = names[i].size() > 4 && names[i].compare(names[i].size() - 4, 4, ".avi") == 0;
            const size_t skip = avi ? 224 : 0;
            ASSERT_GE(packed.size(), heldBefore[i].size()) << names[i];
            ASSERT_LE(packed.size(), now.size()) << names[i];
            EXPECT_EQ(packed.substr(skip, heldBefore[i].size() - std::min(skip, heldBefore[i].size())),
                      heldBefore[i].substr(std::min(skip, heldBefore[i].size())))
                << names[i];
            EXPECT_EQ(packed.substr(skip), now.substr(skip, packed.size() - std::min(skip, packed.size()))) << names[i];
        }
    }
    // The recorder went on recording and stops cleanly.
    const uint64_t after = SizeOf(pdb);
    EXPECT_TRUE(testsupport::Eventually([&] { return SizeOf(pdb) > after; }, 5000));
    EXPECT_TRUE(recorder.Running());
    EXPECT_EQ(recorder.Stop(), 0);
}

namespace {

// The status word and whether a picture came with a read at a UTC instant.
struct Read {
    uint16_t status = 0;
    bool picture = false;
};

Read ReadAt(DbHandle h, int64_t epochMs) {
    const DbDescriptor d = dbGetDBDsr(h);
    std::vector<std::vector<uint8_t>> blocks(3, std::vector<uint8_t>(d.recordSize + 16));
    DbSampleBuffer b{};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(b.section[i].descriptor, &d, sizeof d);
        b.section[i].data = blocks[static_cast<size_t>(i)].data();
        b.section[i].capacity = static_cast<int32_t>(d.recordSize + 16);
        b.section[i].current = b.section[i].data;
    }
    const int64_t since2001 = epochMs - 978307200000LL;
    int32_t w = 0, hh = 0;
    uint8_t* rgb = nullptr;
    dbNativeGetDataBySysTime(h, static_cast<uint16_t>(since2001 / 86400000 + 1),
                             static_cast<int32_t>(since2001 % 86400000), &b, &w, &hh, &rgb, 0);
    Read r;
    std::memcpy(&r.status, b.section[0].current, 2);
    r.picture = rgb && w > 0 && hh > 0;
    return r;
}

} // namespace

// The hour being recorded while the month is packed: a station extracted
// from the zip shows its pictures (the video has no index inside it yet).
TEST(ArchiveStation, ExtractedStationShowsTheHourBeingRecorded) {
    Station st;
    Recorder recorder(st.root);
    const std::string pdb = st.db + "/" + st.MonthEntries(RingOfThisMonth())[3];
    const uint64_t before = SizeOf(pdb);
    ASSERT_TRUE(testsupport::Eventually([&] { return SizeOf(pdb) > before + 4000; }, 15000));
    DbHandle handle = DB_INVALID_HANDLE;
    ArchiveRequest r = st.Request(handle);
    Recorded progress;
    StopToken stop;
    ASSERT_EQ(RunArchiveJob(r, stop, progress).status, PackStatus::Created);
    EXPECT_EQ(recorder.Stop(), 0);

    const std::string out = st.dir.path() + "/extracted";
    Arcvo::CZipArchive zip(r.destination.c_str(), Arcvo::CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(zip.OpenArchive(), 0);
    ASSERT_EQ(zip.Extract(out.c_str(), nullptr), 0);
    DbHandle extracted = dbOpenDatabase(out.c_str(), 1, 1);
    ASSERT_NE(extracted, DB_INVALID_HANDLE);
    uint16_t day;
    int32_t time;
    dbGetActualRecTime(extracted, &day, &time);  // a local instant
    const int64_t newest = dbInstantToEpochMs(day, time, 0);
    platform::CalendarTime live;
    live.year = 2026, live.month = 5, live.day = 20, live.hour = 12, live.minute = 30, live.second = 2;
    const int64_t from = platform::EpochMsFromUtc(live);
    ASSERT_GT(newest, from + 2000) << "the live recording is in the archive";
    int reads = 0;
    for (int64_t at = from; at <= newest; at += 250, ++reads) {
        const Read got = ReadAt(extracted, at);
        EXPECT_EQ(got.status, DB_STATUS_CURRENT) << (at - from) << " ms into the live recording";
        EXPECT_TRUE(got.picture) << (at - from) << " ms into the live recording";
    }
    EXPECT_GT(reads, 8);
    dbCloseDatabase(extracted);
}
