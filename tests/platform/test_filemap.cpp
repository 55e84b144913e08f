// Files read through a mapping: what is mapped, writes and growth seen
// through it, and a mapped file replaced, removed or cut while it is held,
// in this process and in another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "platform/clock.h"
#include "platform/filemap.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "platform/process.h"
#include "system.h"
#include "tempdir.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

std::string Viewed(const platform::MappedFile& m, uint64_t at, size_t n) {
    if (!m.Data() || at + n > m.Size()) return std::string();
    return std::string(reinterpret_cast<const char*>(m.Data() + at), n);
}

// What the path names now: its identity and size (false when nothing).
bool IdentityOf(const std::string& path, platform::FileIdentity& id, uint64_t& size) {
    return platform::RegularFileIdentity(path, id, size);
}

} // namespace

TEST(FileMap, MapsRegularFilesOnlyAndAnEmptyOneAsNoBytes) {
    TempDir t;
    platform::MappedFile m;
    EXPECT_FALSE(m.Open(t / "none"));
    EXPECT_FALSE(m.Open(t.path()));  // a folder
    EXPECT_FALSE(m.IsOpen());
    platform::FileIdentity id;
    uint64_t size = 1;
    EXPECT_FALSE(IdentityOf(t / "none", id, size));
    EXPECT_FALSE(IdentityOf(t.path(), id, size));
    // A FIFO is refused without waiting for a writer (Windows has none).
    if (testsupport::MakeFifo(t / "fifo")) {
        EXPECT_FALSE(m.Open(t / "fifo"));
        EXPECT_FALSE(IdentityOf(t / "fifo", id, size));
    }
    const std::string empty = t.Write("empty", "");
    ASSERT_TRUE(m.Open(empty));
    EXPECT_TRUE(m.IsOpen());
    EXPECT_EQ(m.Size(), 0u);
    EXPECT_EQ(m.CurrentSize(), 0);
    ASSERT_TRUE(IdentityOf(empty, id, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(id, m.Identity());
    m.Close();
    EXPECT_FALSE(m.IsOpen());
}

TEST(FileMap, WritesShowThroughTheViewAndAGrownFileIsMappedAgain) {
    TempDir t;
    const std::string f = t.Write("f", std::string(10000, 'a'));
    platform::PositionedFile w;
    ASSERT_TRUE(w.OpenWrite(f));
    platform::MappedFile m;
    ASSERT_TRUE(m.Open(f, true));
    EXPECT_EQ(m.Size(), 10000u);
    platform::FileIdentity id;
    uint64_t size = 0;
    ASSERT_TRUE(IdentityOf(f, id, size));
    EXPECT_EQ(id, m.Identity());
    EXPECT_FALSE(m.Unlinked());

    // The writer's bytes within the mapped length show at once.
    ASSERT_TRUE(w.WriteAt(5000, "XYZ", 3));
    EXPECT_EQ(Viewed(m, 5000, 3), "XYZ");
    // Appended bytes need a new mapping; the old one stays as it was.
    ASSERT_TRUE(w.WriteAt(200000, "tail", 4));
    EXPECT_EQ(m.Size(), 10000u);
    EXPECT_EQ(m.CurrentSize(), 200004);
    platform::MappedFile grown;
    ASSERT_TRUE(grown.Remap(m));
    EXPECT_EQ(grown.Size(), 200004u);
    EXPECT_EQ(Viewed(grown, 200000, 4), "tail");
    EXPECT_EQ(Viewed(grown, 5000, 3), "XYZ");
    EXPECT_EQ(grown.Identity(), m.Identity());
    EXPECT_EQ(Viewed(m, 0, 3), "aaa");
    EXPECT_FALSE(grown.Unlinked());
    // A copy of the mapping outlives the one it was made from.
    m.Close();
    EXPECT_EQ(Viewed(grown, 9997, 3), "aaa");
    EXPECT_FALSE(platform::MappedFile().Remap(m));
}

// The recorder replaces a ring file by renaming a new one over it while its
// readers map the old one and it still holds the old one itself. Windows
// renames over no file that anyone holds open or mapped; the platform's
// rename moves the held file aside first there (or replaces it in one step
// where the system can). On both systems the holders keep the old file,
// the name goes to the new one, and nothing is left aside once the holders
// are gone.
TEST(FileMap, AHeldFileIsReplacedAndItsHoldersKeepIt) {
    const std::string old = std::string(70000, 'o') + "end";
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "mapped in another process" : "mapped and written in this process");
        TempDir t;
        const std::string f = t.Write("f", old);
        platform::MappedFile m;
        platform::PositionedFile w;
        platform::ChildProcess holder;
        const std::string note = t / "note";
        if (otherProcess) {
            ASSERT_TRUE(holder.Start({TRAKVUE_TEST_HELPER, "map", f, note}));
            for (int i = 0; i < 2000 && ReadFile(note) != "mapped"; ++i) platform::SleepMs(10);
            ASSERT_EQ(ReadFile(note), "mapped");
        } else {
            ASSERT_TRUE(m.Open(f));
            ASSERT_TRUE(w.OpenWrite(f));
        }

        ASSERT_TRUE(platform::WriteFileAtomic(f, "new", 3));
        EXPECT_EQ(ReadFile(f), "new");
        if (otherProcess) {
            int code = -1;
            ASSERT_TRUE(holder.RequestStop());
            ASSERT_TRUE(holder.Wait(code, 20000));
            EXPECT_EQ(code, 0) << "the other process's view changed";
        } else {
            EXPECT_EQ(Viewed(m, 69999, 4), "oend");
            EXPECT_TRUE(m.Unlinked());
            platform::FileIdentity now;
            uint64_t size = 0;
            ASSERT_TRUE(IdentityOf(f, now, size));
            EXPECT_NE(now, m.Identity());
            EXPECT_EQ(size, 3u);
            // The writer's handle went with the old file: what it writes
            // (the recorder's mark that the file is retired) reaches the
            // readers of the old file, not the new one.
            ASSERT_TRUE(w.WriteAt(0, "R", 1));
            EXPECT_EQ(Viewed(m, 0, 2), "Ro");
            EXPECT_EQ(ReadFile(f), "new");
            m.Close();
            w.Close();
        }
        std::set<std::string> want = {"f"};
        if (otherProcess) want.insert("note");
        EXPECT_EQ(testsupport::NamesIn(t.path()), want);
    }
}

// A held file that is removed frees its name at once on both systems (on
// Windows the platform moves it aside before deleting it; deleted in
// place, it would keep its name until its holders close it, and a new file
// of that name could not be made meanwhile).
TEST(FileMap, AHeldFileIsRemovedAtOnceAndItsHoldersKeepIt) {
    TempDir t;
    const std::string f = t.Write("f", "old bytes");
    platform::MappedFile m;
    ASSERT_TRUE(m.Open(f));
    EXPECT_TRUE(platform::RemoveFile(f.c_str()));
    EXPECT_FALSE(platform::StatPath(f.c_str()).exists);
    EXPECT_TRUE(m.Unlinked());
    EXPECT_EQ(Viewed(m, 0, 9), "old bytes");
    t.Write("f", "new");
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(Viewed(m, 0, 9), "old bytes");
    m.Close();
    EXPECT_EQ(ReadFile(f), "new");
    EXPECT_EQ(testsupport::NamesIn(t.path()), std::set<std::string>{"f"});
}

// A page of a view that can no longer be read reads as zeros, never ends
// the reader. On Linux the file is cut below the view. Windows refuses to
// cut a file below a view of it (the reader keeps every byte); a page fails
// there when a share goes away or a disk fails, which the tests cannot
// cause, but under Wine a Linux program can cut the file below the view.
TEST(FileMap, APageThatCannotBeReadReadsAsZeros) {
    constexpr uint64_t kSize = 4 * 65536;
    TempDir t;
    const std::string f = t.Write("f", std::string(kSize, 'c'));
    platform::MappedFile m;
    ASSERT_TRUE(m.Open(f));
    platform::PositionedFile w;
    ASSERT_TRUE(w.OpenWrite(f));
    const bool cut = w.Truncate(100);
    EXPECT_EQ(cut, !testsupport::kWindows);
    if (!cut) {
        EXPECT_EQ(m.CurrentSize(), static_cast<long long>(kSize));
        EXPECT_EQ(Viewed(m, kSize - 3, 3), "ccc");
#if defined(_WIN32) && defined(TRAKVUE_TEST_UNIX_DIR)
        if (std::getenv("TRAKVUE_TEST_WINE_DRIVES") == nullptr) GTEST_SKIP() << "not under Wine";
        // Wine shows the Linux root as drive Z:.
        const std::string unixPath = std::string(TRAKVUE_TEST_UNIX_DIR) + "/filemap-cut";
        const std::string path = "Z:" + unixPath;
        platform::RemoveFile(path.c_str());
        std::string bytes(kSize, 'c');
        ASSERT_TRUE(platform::WriteFileAtomic(path, bytes.data(), bytes.size()));
        platform::MappedFile u;
        ASSERT_TRUE(u.Open(path));
        // Wine starts a Linux program as a process without an id or exit
        // code of its own: the file's size tells when it is done.
        platform::ChildProcess cut;
        cut.Start({"Z:\\usr\\bin\\truncate", "-s", "100", unixPath});
        for (int i = 0; i < 1000 && u.CurrentSize() != 100; ++i) platform::SleepMs(10);
        ASSERT_EQ(u.CurrentSize(), 100);
        EXPECT_EQ(u.Data()[kSize - 1], 0);
        EXPECT_EQ(u.Data()[65536], 0);
        u.Close();
        platform::RemoveFile(path.c_str());
#endif
        return;
    }
    EXPECT_EQ(m.CurrentSize(), 100);
    EXPECT_EQ(Viewed(m, 0, 3), "ccc");
    EXPECT_EQ(m.Data()[kSize - 1], 0);
    EXPECT_EQ(m.Data()[65536], 0);
}

// A file of several MiB is mapped whole (on Linux on a 2 MiB boundary, so
// that the system may map it in huge pages), two such files side by side
// keep their own bytes, and once one is cut its lost pages read as zeros.
TEST(FileMap, LargeFilesMapWholeAndACutOneReadsZerosBeyondItsEnd) {
    constexpr uint64_t kSize = (uint64_t{5} << 20) + 4099;
    TempDir t;
    auto pattern = [](uint64_t i, char salt) { return static_cast<char>((i * 131 + i / 4096 + salt) & 0xFF); };
    std::string a(kSize, '\0'), b(kSize, '\0');
    for (uint64_t i = 0; i < kSize; ++i) a[i] = pattern(i, 1), b[i] = pattern(i, 7);
    const std::string fa = t.Write("a", a), fb = t.Write("b", b);
#ifndef _WIN32
    // Read back from disk through the mappings, in the large pieces the
    // page cache may then hold them in.
    for (const std::string& f : {fa, fb}) {
        const int fd = ::open(f.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
#endif
    platform::MappedFile ma, mb;
    ASSERT_TRUE(ma.Open(fa));
    ASSERT_TRUE(mb.Open(fb));
    ASSERT_EQ(ma.Size(), kSize);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), reinterpret_cast<const char*>(ma.Data())));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), reinterpret_cast<const char*>(mb.Data())));
#ifndef _WIN32
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ma.Data()) % (uintptr_t{2} << 20), 0u);
#endif
    platform::PositionedFile w;
    ASSERT_TRUE(w.OpenWrite(fa));
    if (!w.Truncate(100)) return;  // a mapped file cannot be cut on Windows
    EXPECT_EQ(Viewed(ma, 0, 3), a.substr(0, 3));
    EXPECT_EQ(ma.Data()[kSize - 1], 0);
    EXPECT_EQ(ma.Data()[(uint64_t{2} << 20) + 5], 0);
    EXPECT_EQ(Viewed(mb, kSize - 5, 5), b.substr(kSize - 5));
    ma.Close();
    EXPECT_TRUE(std::equal(b.begin(), b.end(), reinterpret_cast<const char*>(mb.Data())));
}
