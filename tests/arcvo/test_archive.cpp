#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Arcvo.h"
#include "arcvo_test_util.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "system.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifndef _WIN32
#include "faults.h"
#endif

using Arcvo::CZip;
using Arcvo::CZipArchive;
using Arcvo::CZipObjectInfo;
#ifndef _WIN32
using arcvotest::Shell;
#endif
using testsupport::kWindows;
using R = Arcvo::CZip::EResultCode;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

std::vector<std::string> List(const std::string& zip) {
    CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    std::vector<std::string> out;
    if (a.OpenArchive() != 0) return {"<open failed>"};
    for (uint32_t i = 0; i < a.ArchiveObjectsCount(); ++i) out.push_back(a.ArchiveObjectByIndex(i)->ObjectName());
    return out;
}

bool Exists(const std::string& p) { return platform::LstatPath(p.c_str()).exists; }

// Writes an archive of the given entries (a name ending in "/" is a
// directory) through CreateFile and AddData.
void MakeArchive(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries) {
    CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
    ASSERT_EQ(a.OpenArchive(), R::RESULT_SUCCESS);
    for (const auto& e : entries) {
        if (!e.first.empty() && e.first.back() == '/') {
            ASSERT_EQ(a.CreateDir(e.first.c_str()), R::RESULT_SUCCESS);
            continue;
        }
        ASSERT_EQ(a.CreateFile(e.first.c_str(), CZip::COMPRESSION_FAST), R::RESULT_SUCCESS);
        if (!e.second.empty()) {
            ASSERT_EQ(a.AddData(e.second.data(), static_cast<uint32_t>(e.second.size())), R::RESULT_SUCCESS);
        }
        ASSERT_EQ(a.CloseFile(), R::RESULT_SUCCESS);
    }
    ASSERT_EQ(a.CloseArchive(), R::RESULT_SUCCESS);
}

std::set<std::string> Listing(const std::string& dir) {
    platform::DirHandle h;
    std::vector<platform::DirEntry> entries;
    if (!h.Open(dir.c_str()) || !h.List(entries)) return {"<missing>"};
    std::set<std::string> out;
    for (const platform::DirEntry& e : entries) out.insert(e.name);
    return out;
}

} // namespace

TEST(ZipArchive, AddFileNamesEntriesByFolder) {
    TempDir t;
    const std::string src = t.Write("data/a.txt", "alpha");
    const std::string zip = t / "out.zip";
    CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
    ASSERT_EQ(a.OpenArchive(), 0);
    EXPECT_EQ(a.AddFile(src.c_str(), CZip::COMPRESSION_FAST, "video"), 0);
    EXPECT_EQ(a.AddFile(src.c_str(), CZip::COMPRESSION_STORE, "video/"), 0);
    EXPECT_EQ(a.AddFile(src.c_str(), CZip::COMPRESSION_BEST, nullptr), 0);
    EXPECT_EQ(a.AddFile(src.c_str(), CZip::COMPRESSION_DEFAULT, "x\\y"), 0);
    EXPECT_EQ(a.AddFile((t.path() + "/data/").c_str(), CZip::COMPRESSION_FAST, nullptr), 2);  // ends in '/'
    EXPECT_EQ(a.AddFile("", CZip::COMPRESSION_FAST, nullptr), 2);
    EXPECT_EQ(a.AddFile((t / "missing").c_str(), CZip::COMPRESSION_FAST, nullptr), 8);
    EXPECT_EQ(a.AddFile((t / "data").c_str(), CZip::COMPRESSION_FAST, nullptr), 4);  // a directory
    ASSERT_EQ(a.CloseArchive(), 0);
    EXPECT_EQ(List(zip), (std::vector<std::string>{"video/a.txt", "video/a.txt", "a.txt", "x/y/a.txt"}));
#ifndef _WIN32
    EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0);
#endif
}

TEST(ZipArchive, AddDirectoryWalksInListingOrder) {
    TempDir t;
    t.Write("src/x.pdb", "pdb");
    t.Write("src/sub/y.avi", "avi");
    t.Write("src/a_empty.txt", "");
    t.MakeDir("src/sub/deeper");
    const std::string zip = t / "d.zip";
    CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
    ASSERT_EQ(a.OpenArchive(), 0);
    ASSERT_EQ(a.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_FAST, "d"), 0);
    ASSERT_EQ(a.AddDirectory((t.path() + "/src/sub/").c_str(), CZip::COMPRESSION_FAST, nullptr), 0);
    EXPECT_EQ(a.AddDirectory((t / "none").c_str(), CZip::COMPRESSION_FAST, nullptr), 8);
    ASSERT_EQ(a.CloseArchive(), 0);
    EXPECT_EQ(List(zip), (std::vector<std::string>{"d/a_empty.txt", "d/sub/", "d/sub/deeper/", "d/sub/y.avi",
                                                   "d/x.pdb", "deeper/", "y.avi"}));
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    EXPECT_EQ(r.ArchiveObjectByIndex(0)->ObjectSize(), 0u);
    EXPECT_EQ(r.ArchiveObjectByIndex(0)->ObjectType(), CZipObjectInfo::OBJECT_TYPE_FILE);
    EXPECT_EQ(r.ArchiveObjectByIndex(1)->ObjectType(), CZipObjectInfo::OBJECT_TYPE_DIRECTORY);
    EXPECT_EQ(r.ArchiveObjectByIndex(4)->ObjectSize(), 3u);
}

TEST(ZipArchive, CreateDirCreateFileAndReadBack) {
    TempDir t;
    const std::string zip = t / "m.zip";
    {
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), 0);
        EXPECT_EQ(a.CreateDir("video"), 0);
        EXPECT_EQ(a.CreateDir("video/"), 0);
        EXPECT_EQ(a.CreateDir(""), 2);
        ASSERT_EQ(a.CreateFile("notes\\log.txt", CZip::COMPRESSION_BEST), 0);
        EXPECT_EQ(a.AddData("hello ", 6), 0);
        EXPECT_EQ(a.AddData("world", 5), 0);
        EXPECT_EQ(a.AddData(nullptr, 5), 2);
        EXPECT_EQ(a.AddFile(zip.c_str(), CZip::COMPRESSION_FAST, nullptr), 1);  // an entry is open
        EXPECT_EQ(a.CloseFile(), 0);
        EXPECT_EQ(a.CloseFile(), 1);
        EXPECT_EQ(a.AddData("x", 1), 1);
        ASSERT_EQ(a.CreateFile("left-open.txt", CZip::COMPRESSION_FAST), 0);
        EXPECT_EQ(a.AddData("tail", 4), 0);
        // Closing the archive closes the open entry too.
    }
    EXPECT_EQ(List(zip), (std::vector<std::string>{"video/", "video/", "notes/log.txt", "left-open.txt"}));
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    EXPECT_EQ(r.OpenArchive(), 1);
    EXPECT_EQ(r.OpenFile("Notes/log.txt"), 17);  // case-sensitive
    ASSERT_EQ(r.OpenFile("notes/log.txt"), 0);
    EXPECT_EQ(r.OpenFile("notes/log.txt"), 1);
    EXPECT_EQ(r.Extract(t.path().c_str(), nullptr), 1);  // an entry is open
    char buf[4];
    uint32_t n = 99;
    std::string got;
    for (;;) {
        ASSERT_EQ(r.GetData(buf, sizeof buf, &n), 0);
        if (n == 0) break;
        got.append(buf, n);
    }
    EXPECT_EQ(got, "hello world");
    EXPECT_EQ(r.GetData(nullptr, 4, &n), 2);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(r.CloseFile(), 0);
    EXPECT_EQ(r.GetData(buf, sizeof buf, &n), 1);
    EXPECT_EQ(r.AddFile(zip.c_str(), CZip::COMPRESSION_FAST, nullptr), 1);  // read mode
    EXPECT_EQ(r.CreateDir("x"), 1);
}

TEST(ZipArchive, StatesAndModes) {
    TempDir t;
    CZipArchive none;
    EXPECT_EQ(none.OpenArchive(), 2);
    none.SetArchiveFileName((t / "a.zip").c_str());
    EXPECT_EQ(none.OpenArchive(), 2);  // mode not set
    none.SetArchiveOpenMode(CZipArchive::OPEN_MODE_READ);
    EXPECT_EQ(none.OpenArchive(), 10);  // missing file
    EXPECT_EQ(none.CloseArchive(), 1);
    EXPECT_EQ(none.AddFile("x", CZip::COMPRESSION_FAST, nullptr), 1);
    EXPECT_EQ(none.Extract(t.path().c_str(), nullptr), 1);
    EXPECT_EQ(none.Extract("", nullptr), 2);

    // Mode 2 adds to an existing archive.
    const std::string zip = t / "add.zip";
    const std::string f = t.Write("f.txt", "f");
    {
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), 0);
        ASSERT_EQ(a.AddFile(f.c_str(), CZip::COMPRESSION_FAST, "one"), 0);
        ASSERT_EQ(a.CloseArchive(), 0);
        a.SetArchiveOpenMode(CZipArchive::OPEN_MODE_ADD);
        ASSERT_EQ(a.OpenArchive(), 0);
        ASSERT_EQ(a.AddFile(f.c_str(), CZip::COMPRESSION_FAST, "two"), 0);
        // Changing the name force-closes and completes the archive.
        a.SetArchiveFileName(nullptr);
        EXPECT_STREQ(a.ArchiveFileName(), "");
    }
    EXPECT_EQ(List(zip), (std::vector<std::string>{"one/f.txt", "two/f.txt"}));

    // An empty archive opens with an empty list.
    const std::string empty = t / "empty.zip";
    {
        CZipArchive a(empty.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), 0);
        ASSERT_EQ(a.CloseArchive(), 0);
    }
    CZipArchive e(empty.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(e.OpenArchive(), 0);
    EXPECT_EQ(e.ArchiveObjectsCount(), 0u);
    const CZipObjectInfo* o = e.ArchiveObjectByIndex(0);
    EXPECT_STREQ(o->ObjectName(), "");
    EXPECT_EQ(o->ObjectSize(), 0u);
    EXPECT_EQ(o->ObjectType(), CZipObjectInfo::OBJECT_TYPE_UNKNOWN);
    EXPECT_EQ(e.Extract((t / "out").c_str(), nullptr), 0);
}

TEST(ZipArchive, ExtractWithPrefixTimesAndReadOnly) {
    TempDir t;
    const std::string a = t.Write("src/video/clip.avi", std::string(500000, 'v'));
    const std::string b = t.Write("src/Arh1_01.pdb", "pdb");
    ASSERT_TRUE(testsupport::SetWritable(b, false));
    ASSERT_TRUE(platform::SetFileTimes(a.c_str(), 1500000000));
    const std::string zip = t / "x.zip";
    {
        CZipArchive w(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(w.OpenArchive(), 0);
        ASSERT_EQ(w.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_FAST, nullptr), 0);
    }
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    ASSERT_EQ(r.Extract((t.path() + "/only\\").c_str(), "video/"), 0);
    EXPECT_TRUE(Exists(t / "only/video/clip.avi"));
    EXPECT_FALSE(Exists(t / "only/Arh1_01.pdb"));
    ASSERT_EQ(r.Extract((t / "all").c_str(), nullptr), 0);
    EXPECT_EQ(ReadFile(t / "all/video/clip.avi"), std::string(500000, 'v'));
    const platform::PathInfo clip = platform::StatPath((t / "all/video/clip.avi").c_str());
    EXPECT_EQ(clip.modifiedEpochSec, 1500000000);  // DOS times have 2-second steps; this one is even
    EXPECT_TRUE(clip.writable);
    EXPECT_FALSE(platform::StatPath((t / "all/Arh1_01.pdb").c_str()).writable);
}

TEST(ZipArchive, ExtractFailures) {
    TempDir t;
    const std::string zip = t / "x.zip";
    t.Write("src/dir/f.txt", "f");
    {
        CZipArchive w(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(w.OpenArchive(), 0);
        ASSERT_EQ(w.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_FAST, nullptr), 0);
    }
    // A file where a folder must go.
    t.Write("blocked/dir", "a file");
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    EXPECT_EQ(r.Extract((t / "blocked").c_str(), nullptr), 7);
    // A link inside the target is never written through (Windows lets no
    // user make one).
    if (kWindows) return;
    t.MakeDir("outside");
    t.MakeDir("linked");
    ASSERT_TRUE(testsupport::MakeSymlink(t / "outside", t / "linked/dir"));
    EXPECT_EQ(r.Extract((t / "linked").c_str(), nullptr), 14);
    EXPECT_FALSE(Exists(t / "outside/f.txt"));
}

TEST(ZipArchive, UnsafeNamesAreRefusedAndNothingIsWritten) {
    const char* fixtures[] = {"dotdot.zip", "dotdot_inner.zip", "dotdot_backslash.zip", "absolute.zip", "drive.zip"};
    for (const char* f : fixtures) {
        TempDir t;
        const std::string target = t.MakeDir("target/inner");
        CZipArchive r(arcvotest::Fixture(f).c_str(), CZipArchive::OPEN_MODE_READ);
        ASSERT_EQ(r.OpenArchive(), 0) << f;
        EXPECT_EQ(r.Extract(target.c_str(), nullptr), 14) << f;
        EXPECT_FALSE(Exists(target + "/ok.txt")) << f;
        EXPECT_FALSE(Exists(t / "target/evil.txt")) << f;
        EXPECT_FALSE(Exists(t / "evil.txt")) << f;
        EXPECT_FALSE(Exists(platform::TempDirectory() + "trakvue-evil.txt")) << f;
        // A prefix that leaves the bad entry out extracts the rest.
        EXPECT_EQ(r.Extract(target.c_str(), "ok"), 0) << f;
        EXPECT_EQ(ReadFile(target + "/ok.txt"), "fine") << f;
    }
}

// Names Windows would turn into a device or cut (CON, nul.txt, COM1, a
// trailing dot or blank) or into a file's stream (':'), and a UNC path, are
// refused on every system before anything is written.
TEST(ZipArchive, NamesWindowsWouldAlterAreRefused) {
    for (const char* bad : {"CON", "sub/nul.txt", "Com1", "lpt9.log", "aux", "name.", "dir./f.txt", "trail ",
                            "file.txt:stream", "\\\\server\\share\\evil.txt"}) {
        TempDir t;
        const std::string zip = t / "w.zip";
        MakeArchive(zip, {{"ok.txt", "fine"}, {bad, "bad"}});
        CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
        ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS) << bad;
        const std::string target = t.MakeDir("target");
        EXPECT_EQ(r.Extract(target.c_str(), nullptr), R::RESULT_ENTRY_INFO) << bad;
        EXPECT_EQ(Listing(target), std::set<std::string>{}) << bad;
    }
    // Names that only look alike are kept.
    TempDir t;
    const std::string zip = t / "ok.zip";
    MakeArchive(zip, {{"CONSOLE.txt", "1"}, {"com10", "2"}, {"a.b.c", "3"}, {"./x", "4"}, {".hidden", "5"}});
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS);
    ASSERT_EQ(r.Extract(t.MakeDir("target").c_str(), nullptr), R::RESULT_SUCCESS);
    EXPECT_EQ(Listing(t / "target"), (std::set<std::string>{".hidden", "CONSOLE.txt", "a.b.c", "com10", "x"}));
}

TEST(ZipArchive, LinkEntriesBecomeNoLinks) {
    TempDir t;
    CZipArchive r(arcvotest::Fixture("symlink.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    const std::string target = t.MakeDir("target");
    EXPECT_EQ(r.Extract(target.c_str(), nullptr), 7);  // "link" is a plain file, so link/ cannot be a folder
    EXPECT_TRUE(platform::LstatPath((target + "/link").c_str()).isRegular);
    EXPECT_EQ(ReadFile(target + "/link"), "/tmp");
    EXPECT_FALSE(Exists("/tmp/evil.txt"));
}

TEST(ZipArchive, DeclaredSizesAreNotTrusted) {
    TempDir t;
    CZipArchive r(arcvotest::Fixture("lying_size.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), 0);
    EXPECT_EQ(r.ArchiveObjectByIndex(0)->ObjectSize(), 1u);
    EXPECT_EQ(r.Extract(t.path().c_str(), nullptr), 18);  // checksum of what was inflated
    EXPECT_FALSE(Exists(t / "big.bin"));
}

TEST(ZipArchive, DamagedEntryDeclaringMoreThanItHoldsIsRefused) {
    // The data end before the declared size, so the inflater never checks
    // the CRC; the damaged byte must not pass as success.
    TempDir t;
    CZipArchive r(arcvotest::Fixture("lying_larger.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS);
    const std::string out = t.MakeDir("out");
    EXPECT_EQ(r.Extract(out.c_str(), nullptr), R::RESULT_ENTRY_CLOSE_READ);
    EXPECT_EQ(Listing(out), std::set<std::string>{});  // neither the file nor a part of it

    ASSERT_EQ(r.OpenFile("short.bin"), R::RESULT_SUCCESS);
    char buf[4096];
    uint32_t n = 0;
    size_t total = 0;
    while (r.GetData(buf, sizeof buf, &n) == R::RESULT_SUCCESS && n > 0) total += n;
    EXPECT_EQ(total, 1000u);
    EXPECT_EQ(r.CloseFile(), R::RESULT_ENTRY_CLOSE_READ);
}

TEST(ZipArchive, ExtractNeverCutsAPath) {
    TempDir t;
    const std::string zip = t / "x.zip";
    const std::string longName = std::string(20, 'n') + "/" + std::string(20, 'm');
    MakeArchive(zip, {{"a.txt", "alpha"}, {"d/", ""}, {"d/b", "b"}, {longName, "long"}});
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS);
    const std::string parent = t.MakeDir("p");
    // A target of 259 characters has no room for its final slash; one of
    // 230 has room for a.txt and d/b but not for the long name. Either is
    // refused before anything is written, inside the target or beside it.
    for (size_t length : {259u, 260u, 300u, 230u}) {
        const std::string target = parent + "/" + std::string(length - parent.size() - 1, 'x');
        ASSERT_EQ(target.size(), length);
        EXPECT_EQ(r.Extract(target.c_str(), nullptr), R::RESULT_INVALID_ARGUMENT) << length;
        EXPECT_EQ(Listing(parent), std::set<std::string>{}) << length;
    }
    // Without the long entry the 230-character target takes the rest.
    const std::string target = parent + "/" + std::string(230 - parent.size() - 1, 'x');
    EXPECT_EQ(r.Extract(target.c_str(), "d/"), R::RESULT_SUCCESS);
    EXPECT_EQ(ReadFile(target + "/d/b"), "b");
}

TEST(ZipArchive, ExtractReplacesWhatStandsInTheWay) {
    TempDir t;
    const std::string zip = t / "x.zip";
    MakeArchive(zip, {{"a.txt", "new"}});
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS);

    // A read-only file is replaced as well.
    const std::string roDir = t.MakeDir("ro");
    ASSERT_TRUE(testsupport::SetWritable(t.Write("ro/a.txt", "old"), false));
    EXPECT_EQ(r.Extract(roDir.c_str(), nullptr), R::RESULT_SUCCESS);
    EXPECT_EQ(ReadFile(roDir + "/a.txt"), "new");

#ifndef _WIN32
    // A hard link to a file outside the target: the link is replaced, the
    // file outside keeps its content.
    const std::string outside = t.Write("outside/keep.txt", "keep");
    const std::string linked = t.MakeDir("linked");
    ASSERT_EQ(::link(outside.c_str(), (linked + "/a.txt").c_str()), 0);
    EXPECT_EQ(r.Extract(linked.c_str(), nullptr), R::RESULT_SUCCESS);
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_EQ(ReadFile(linked + "/a.txt"), "new");
    struct stat st;
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);

    // A FIFO is replaced without being opened. Should extraction open it
    // after all, a reader shows up after a while, so the test fails rather
    // than hangs.
    const std::string fifoDir = t.MakeDir("fifo");
    const std::string fifo = fifoDir + "/a.txt";
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread unblock([&] {
        std::unique_lock<std::mutex> lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(3), [&] { return done; })) return;
        int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) {
            char buf[64];
            while (read(fd, buf, sizeof buf) != 0) {
            }
            close(fd);
        }
    });
    const uint8_t code = r.Extract(fifoDir.c_str(), nullptr);
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    unblock.join();
    EXPECT_EQ(code, R::RESULT_SUCCESS);
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));  // reading a FIFO here would wait for a writer
    EXPECT_EQ(ReadFile(fifo), "new");
#endif

    // A folder in the file's place cannot be replaced: a write error, not
    // a silent skip, and nothing left beside it.
    const std::string dirDir = t.MakeDir("dir");
    t.Write("dir/a.txt/inside", "i");
    EXPECT_EQ(r.Extract(dirDir.c_str(), nullptr), R::RESULT_EXTRACT_WRITE);
    EXPECT_EQ(ReadFile(dirDir + "/a.txt/inside"), "i");
    EXPECT_EQ(Listing(dirDir), std::set<std::string>{"a.txt"});
}

TEST(ZipArchive, Utf8NamesCarryTheFlag) {
    TempDir t;
    const std::string video = t.Write("Видео.avi", "v");
    const std::string zip = t / "u.zip";
    {
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), R::RESULT_SUCCESS);
        ASSERT_EQ(a.CreateDir("Камера 1"), R::RESULT_SUCCESS);
        ASSERT_EQ(a.AddFile(video.c_str(), CZip::COMPRESSION_FAST, "Камера 1"), R::RESULT_SUCCESS);
        for (const char* name : {"plain.txt", "\xC8\xE7.txt", "T=\xD0.txt"}) {  // ASCII; two not UTF-8
            ASSERT_EQ(a.CreateFile(name, CZip::COMPRESSION_FAST), R::RESULT_SUCCESS);
            ASSERT_EQ(a.CloseFile(), R::RESULT_SUCCESS);
        }
        ASSERT_EQ(a.CloseArchive(), R::RESULT_SUCCESS);
    }
#ifndef _WIN32
    EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0);
#endif
#ifndef _WIN32
    const std::string out = zip + ".check";
    ASSERT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' check '" + zip + "' > '" + out + "'"), 0);
    std::vector<std::string> flagged;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.back() == '1') flagged.push_back(line.substr(0, line.find('|')));
    }
    EXPECT_EQ(flagged, (std::vector<std::string>{"Камера 1/", "Камера 1/Видео.avi"}));
#endif
    // The names themselves are stored as given.
    EXPECT_EQ(List(zip), (std::vector<std::string>{"Камера 1/", "Камера 1/Видео.avi", "plain.txt", "\xC8\xE7.txt",
                                                   "T=\xD0.txt"}));
}

TEST(ZipArchive, TruncatedAndDamagedArchives) {
    TempDir t;
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "line " + std::to_string(i) + "\n";
    t.Write("src/a.txt", content);
    const std::string zip = t / "good.zip";
    {
        CZipArchive w(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(w.OpenArchive(), 0);
        ASSERT_EQ(w.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_BEST, nullptr), 0);
    }
    const std::string bytes = ReadFile(zip);
    // Truncated: the central directory is gone.
    t.Write("trunc.zip", bytes.substr(0, bytes.size() / 2));
    CZipArchive a((t / "trunc.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    EXPECT_EQ(a.OpenArchive(), 10);
    // Damaged data: the entry lists but does not inflate.
    std::string damaged = bytes;
    for (size_t i = 100; i < 400; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    t.Write("damaged.zip", damaged);
    CZipArchive d((t / "damaged.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(d.OpenArchive(), 0);
    uint8_t code = d.Extract((t / "out").c_str(), nullptr);
    EXPECT_TRUE(code == 16 || code == 18) << int(code);
    EXPECT_FALSE(Exists(t / "out/a.txt"));
    // Not a zip file at all.
    t.Write("foreign.zip", std::string(1000, 'Z'));
    CZipArchive f((t / "foreign.zip").c_str(), CZipArchive::OPEN_MODE_READ);
    EXPECT_EQ(f.OpenArchive(), 10);
}

#ifndef _WIN32
// A disk that fills up at any point of the writing: each call answers with
// its code, a close that could not complete says so, and the object goes
// without a crash (minizip frees its handle also when closing fails).
TEST(ZipArchive, FullDiskAtAnySizeAnswersAndNeverCrashes) {
    TempDir t;
    std::string noise(30000, '\0');
    uint32_t seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const std::string a = t.Write("src/a.bin", noise);
    const std::string b = t.Write("src/b.txt", std::string(5000, 'b'));
    const std::string zip = t / "full.zip";
    // 0: everything written; 1: an entry failed; 2: only the close failed.
    auto write = [&](const std::string& path) {
        CZipArchive z(path.c_str(), CZipArchive::OPEN_MODE_CREATE);
        if (z.OpenArchive() != 0) return 1;
        int result = 0;
        if (z.AddFile(a.c_str(), CZip::COMPRESSION_STORE, "video") != 0) result = 1;
        if (z.CreateDir("video") != 0) result = 1;
        if (z.AddFile(b.c_str(), CZip::COMPRESSION_DEFAULT, nullptr) != 0) result = 1;
        const uint8_t closed = z.CloseArchive();
        if (closed != 0 && closed != R::RESULT_ARCHIVE_CLOSE) return 3;
        if (closed != 0 && result == 0) result = 2;
        if (z.CloseArchive() != R::RESULT_WRONG_STATE) return 3;  // nothing left to close
        return result;
    };
    ASSERT_EQ(write(zip), 0);
    const uint64_t full = ReadFile(zip).size();
    std::vector<uint64_t> limits;
    for (uint64_t l = 0; l < full; l += 997) limits.push_back(l);
    for (uint64_t l = full - 120; l < full; ++l) limits.push_back(l);  // the central directory and end record
    limits.push_back(full);
    for (uint64_t limit : limits) {
        const testsupport::ChildEnd end = testsupport::RunInChild([&] {
            testsupport::FileSizeLimit room(limit);
            return write(zip);
        });
        ASSERT_TRUE(end.exited) << "room for " << limit << " bytes: " << end.Describe();
        if (limit == full) {
            EXPECT_EQ(end.code, 0);
            EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0);
        } else {
            EXPECT_TRUE(end.code == 1 || end.code == 2) << "room for " << limit << " bytes: " << end.Describe();
        }
    }
}
#endif

#ifndef _WIN32
// What is not a regular file is never opened as an archive, in any mode: a
// FIFO would block the open for ever, a device or folder is not written.
TEST(ZipArchive, OnlyARegularFileIsOpenedAsAnArchive) {
    TempDir t;
    testsupport::Fifo fifo(t / "fifo.zip");
    ASSERT_TRUE(fifo.Made());
    ASSERT_EQ(symlink((t / "none").c_str(), (t / "dangling.zip").c_str()), 0);
    for (const std::string& path : {fifo.Path(), std::string("/dev/full"), t.path(), t / "dangling.zip"}) {
        for (CZipArchive::EArchiveOpenMode mode :
             {CZipArchive::OPEN_MODE_CREATE, CZipArchive::OPEN_MODE_ADD, CZipArchive::OPEN_MODE_READ}) {
            uint8_t code = 0;
            ASSERT_TRUE(testsupport::FinishesWithin(5000, fifo, [&] {
                CZipArchive a(path.c_str(), mode);
                code = a.OpenArchive();
            })) << path << " waited in mode " << mode;
            EXPECT_EQ(code, R::RESULT_ARCHIVE_OPEN) << path << " in mode " << mode;
        }
    }
    EXPECT_FALSE(Exists(t / "none"));
}
#endif

TEST(ZipArchive, EntriesAndArchivesPast4GiBUseZip64) {
    // A sparse source just past 4 GiB, stored, then a small file: the first
    // entry's sizes and the second's offset, the central directory's
    // offset with them, need the Zip64 records.
    TempDir t;
    const std::string big = t / "big.bin";
    const uint64_t bigSize = 0x100000000ull + 0x100000;
    {
        platform::PositionedFile f;
        ASSERT_TRUE(f.OpenWrite(big));
        ASSERT_TRUE(f.Truncate(bigSize));
    }
    const std::string small = t.Write("small.txt", "small");
    const std::string zip = t / "z.zip";
    {
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), R::RESULT_SUCCESS);
        ASSERT_EQ(a.AddFile(big.c_str(), CZip::COMPRESSION_STORE, nullptr), R::RESULT_SUCCESS);
        ASSERT_EQ(a.AddFile(small.c_str(), CZip::COMPRESSION_FAST, nullptr), R::RESULT_SUCCESS);
        ASSERT_EQ(a.CloseArchive(), R::RESULT_SUCCESS);
    }
    remove(big.c_str());
    // Python tests every entry (the big one's CRC over all its bytes);
    // Info-ZIP tests the entry that lies past 4 GiB (testing the big one
    // as well would take it half a minute).
#ifndef _WIN32
    const std::string out = zip + ".check";
    ASSERT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' check '" + zip + "' > '" + out + "'"), 0);
    std::ifstream in(out);
    std::string bigLine, smallLine;
    std::getline(in, bigLine);
    std::getline(in, smallLine);
    EXPECT_EQ(bigLine.substr(0, bigLine.find('|', 8) + 1), "big.bin|" + std::to_string(bigSize) + "|");
    EXPECT_GT(std::stoull(bigLine.substr(bigLine.find('|', 8) + 1)), bigSize);  // stored: headers on top
    EXPECT_EQ(smallLine.substr(0, 12), "small.txt|5|");
    EXPECT_GT(std::stoull(smallLine.substr(smallLine.rfind('|', smallLine.size() - 3) + 1)), bigSize);
    EXPECT_EQ(Shell("unzip -tqq '" + zip + "' small.txt"), 0);
#endif

    // Read back here: the list's size field stops at its maximum. Debian's
    // minizip does not apply Zip64 sizes and offsets when it reads (it
    // compares them with a 64-bit -1), so the entry past 4 GiB may not
    // open; what matters is that it never reads as other bytes.
    CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
    ASSERT_EQ(r.OpenArchive(), R::RESULT_SUCCESS);
    ASSERT_EQ(r.ArchiveObjectsCount(), 2u);
    EXPECT_EQ(r.ArchiveObjectByIndex(0)->ObjectSize(), 0xFFFFFFFFu);
    if (r.OpenFile("small.txt") == R::RESULT_SUCCESS) {
        char buf[16];
        uint32_t n = 0;
        std::string got;
        while (r.GetData(buf, sizeof buf, &n) == R::RESULT_SUCCESS && n > 0) got.append(buf, n);
        EXPECT_EQ(got, "small");
        EXPECT_EQ(r.CloseFile(), R::RESULT_SUCCESS);
    }
    const uint8_t code = r.Extract((t / "out").c_str(), "small");
    if (code == R::RESULT_SUCCESS) {
        EXPECT_EQ(ReadFile(t / "out/small.txt"), "small");
    } else {
        EXPECT_FALSE(Exists(t / "out/small.txt"));
    }
}

TEST(ZipArchive, NamesTooLongForTheirFieldAreRefused) {
    TempDir t;
    const std::string zip = t / "n.zip";
    CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
    ASSERT_EQ(a.OpenArchive(), 0);
    EXPECT_EQ(a.CreateDir(std::string(300, 'd').c_str()), 2);
    EXPECT_EQ(a.CreateDir(std::string(200, 'd').c_str()), 0);

    // An archive path past its field is not cut into the name of another
    // file (here a file that must keep its content): nothing is opened.
    const std::string keep = t.Write(std::string(259 - t.path().size() - 1, 'k'), "keep");
    ASSERT_EQ(keep.size(), 259u);
    for (const std::string& name : {keep + ".zip", keep + std::string(100, 'z')}) {
        CZipArchive over(name.c_str(), CZipArchive::OPEN_MODE_CREATE);
        EXPECT_EQ(over.OpenArchive(), 2);
        EXPECT_STREQ(over.ArchiveFileName(), "");
        CZipArchive renamed;
        renamed.SetArchiveFileName(name.c_str());
        renamed.SetArchiveOpenMode(CZipArchive::OPEN_MODE_CREATE);
        EXPECT_EQ(renamed.OpenArchive(), 2);
    }
    EXPECT_EQ(ReadFile(keep), "keep");
}

#ifndef _WIN32
// Sources that are no regular files are refused at once, in new archives
// and in archives added to: a FIFO would wait for a writer for ever, a
// device might never end. The child process gets a time limit, so that a
// hang fails the test.
TEST(ZipArchive, SpecialFilesAsSourcesAreRefusedWithoutWaiting) {
    TempDir t;
    const std::string fifo = t / "fifo.avi";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string zip = t / "s.zip";
    MakeArchive(zip, {{"first.txt", "1"}});
    EXPECT_EXIT(
        {
            alarm(10);
            int bad = 0;
            for (auto mode : {CZipArchive::OPEN_MODE_CREATE, CZipArchive::OPEN_MODE_ADD}) {
                CZipArchive a((t / (mode == CZipArchive::OPEN_MODE_ADD ? "s.zip" : "new.zip")).c_str(), mode);
                if (a.OpenArchive() != R::RESULT_SUCCESS) ++bad;
                for (const char* source : {fifo.c_str(), "/dev/zero"}) {
                    if (a.AddFile(source, CZip::COMPRESSION_FAST, nullptr) != R::RESULT_SOURCE_OPEN) ++bad;
                }
                if (a.CloseArchive() != R::RESULT_SUCCESS) ++bad;
            }
            std::exit(bad);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(List(zip), std::vector<std::string>{"first.txt"});
}
#endif
