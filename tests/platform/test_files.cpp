#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "platform/process.h"
#include "platform/clock.h"
#include "system.h"
#include "platform/platform.h"
#ifndef _WIN32
#include "faults.h"
#endif
#include "tempdir.h"

using testsupport::ReadFile;
using testsupport::TempDir;

TEST(Files, MakeDirectoryReportsCreatedExistingAndBlocked) {
    TempDir t;
    const std::string d = t / "d";
    EXPECT_EQ(platform::MakeDirectory(d.c_str()), platform::MakeDirResult::Created);
    EXPECT_EQ(platform::MakeDirectory(d.c_str()), platform::MakeDirResult::AlreadyExists);
    const std::string f = t.Write("f", "x");
    EXPECT_EQ(platform::MakeDirectory(f.c_str()), platform::MakeDirResult::Failed);
    EXPECT_EQ(platform::MakeDirectory((t / "missing/child").c_str()), platform::MakeDirResult::Failed);
    EXPECT_EQ(platform::MakeDirectory(nullptr), platform::MakeDirResult::Failed);
}

TEST(Files, CopyOverwritesAndRefusesSelfCopy) {
    TempDir t;
    const std::string a = t.Write("a", std::string(200000, 'a'));
    const std::string b = t.Write("b", "old content that is longer");
    ASSERT_TRUE(platform::CopyFileOverwrite(a.c_str(), b.c_str()));
    EXPECT_EQ(ReadFile(b), std::string(200000, 'a'));
    EXPECT_FALSE(platform::CopyFileOverwrite(a.c_str(), a.c_str()));
    EXPECT_EQ(ReadFile(a).size(), 200000u);  // not emptied
    EXPECT_FALSE(platform::CopyFileOverwrite((t / "none").c_str(), b.c_str()));
    EXPECT_FALSE(platform::CopyFileOverwrite(t.path().c_str(), b.c_str()));  // a folder
}

TEST(Files, StatWritableAndTimes) {
    TempDir t;
    const std::string f = t.Write("f", "1234");
    platform::PathInfo i = platform::StatPath(f.c_str());
    EXPECT_TRUE(i.exists && i.isRegular && i.writable);
    EXPECT_EQ(i.size, 4u);
    ASSERT_TRUE(platform::SetWritable(f.c_str(), false));
    EXPECT_FALSE(platform::StatPath(f.c_str()).writable);
    ASSERT_TRUE(platform::SetFileTimes(f.c_str(), 1000000000));
    EXPECT_EQ(platform::StatPath(f.c_str()).modifiedEpochSec, 1000000000);
    EXPECT_FALSE(platform::StatPath((t / "none").c_str()).exists);
    EXPECT_TRUE(platform::StatPath(t.path().c_str()).isDirectory);
}

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir t;
    const std::string f = t / "data.bin";
    ASSERT_TRUE(platform::WriteFileAtomic(f, "first", 5));
    ASSERT_TRUE(platform::WriteFileAtomic(f, "second", 6));
    EXPECT_EQ(ReadFile(f), "second");
    platform::DirSearch s;
    platform::DirEntry e;
    int files = 0;
    for (bool ok = s.First((t.path() + "/*").c_str(), e); ok; ok = s.Next(e)) files += e.name[0] != '.';
    EXPECT_EQ(files, 1);
    EXPECT_FALSE(platform::WriteFileAtomic(t / "missing/x", "a", 1));
}

// Folders end in the system's separator ('\\' on Windows, with a drive
// letter in front).
TEST(Files, FoldersEndInSlash) {
    const char sep = testsupport::kWindows ? '\\' : '/';
    EXPECT_EQ(platform::TempDirectory().back(), sep);
    EXPECT_EQ(platform::ExecutableDirectory().back(), sep);
    if (testsupport::kWindows) {
        EXPECT_EQ(platform::ExecutableDirectory()[1], ':');
    }
}

// A file open while it is replaced or deleted. Linux removes the name and
// the reader keeps its bytes. Windows does the same for files opened as
// the platform opens them (shared for deleting); a file that another
// program holds without that sharing cannot be replaced or deleted until it
// is closed.
TEST(Files, OpenFileReplacedOrDeleted) {
    testsupport::TempDir t;
    const std::string f = t.Write("held.bin", "old bytes");
    platform::PositionedFile reader;
    ASSERT_TRUE(reader.OpenRead(f));
    ASSERT_TRUE(platform::WriteFileAtomic(f, "new", 3));
    EXPECT_EQ(testsupport::ReadFile(f), "new");
    char buf[16] = {};
    EXPECT_EQ(reader.ReadAt(0, buf, sizeof buf), 9);  // the reader still has the old file
    EXPECT_EQ(std::string(buf, 9), "old bytes");
    reader.Close();

    ASSERT_TRUE(reader.OpenRead(f));
    EXPECT_TRUE(platform::RemoveFile(f.c_str()));
    EXPECT_EQ(reader.ReadAt(0, buf, sizeof buf), 3);
    reader.Close();
    EXPECT_FALSE(platform::StatPath(f.c_str()).exists);

    // Another process holds the file open through the C runtime.
    const std::string g = t.Write("stdio.bin", "x");
    const std::string note = t / "note";
    platform::ChildProcess holder;
    ASSERT_TRUE(holder.Start({TRAKVUE_TEST_HELPER, "hold", g, note}));
    for (int i = 0; i < 2000 && testsupport::ReadFile(note) != "open"; ++i) platform::SleepMs(10);
    ASSERT_EQ(testsupport::ReadFile(note), "open");
    EXPECT_EQ(platform::WriteFileAtomic(g, "y", 1), !testsupport::kWindows);
    EXPECT_EQ(platform::RemoveFile(g.c_str()), !testsupport::kWindows);
    int code = -1;
    ASSERT_TRUE(holder.RequestStop());
    ASSERT_TRUE(holder.Wait(code, 20000));
    EXPECT_EQ(code, 0);
    if (testsupport::kWindows) {
        EXPECT_TRUE(platform::WriteFileAtomic(g, "y", 1));
        EXPECT_EQ(testsupport::ReadFile(g), "y");
        EXPECT_TRUE(platform::RemoveFile(g.c_str()));
    }
}

#ifndef _WIN32
// What is not a regular file (a FIFO, a device, a folder) reads as missing
// and is never copied from or onto, and nothing waits on a FIFO.
TEST(Files, SpecialFilesReadAsMissingWithoutWaiting) {
    TempDir t;
    const std::string fifo = t / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string plain = t.Write("plain", "content");
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
        std::string text = "left over";
        int failures = 0;
        for (const std::string& path : {fifo, std::string("/dev/zero"), t.path(), t / "none"}) {
            if (platform::ReadWholeFile(path, text) || !text.empty()) ++failures;
        }
        if (platform::CopyFileOverwrite(fifo.c_str(), plain.c_str())) ++failures;
        if (platform::CopyFileOverwrite(plain.c_str(), fifo.c_str())) ++failures;
        if (platform::CopyFileOverwrite(plain.c_str(), "/dev/null")) ++failures;
        if (!platform::ReadWholeFile(plain, text) || text != "content") ++failures;
        return failures;
    }, 5000);
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(platform::LstatPath(fifo.c_str()).exists && !platform::StatPath(fifo.c_str()).isRegular);
}
#endif
