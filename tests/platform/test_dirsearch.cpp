/*
 * Tests matching names against Windows-style masks and listing folders through DirSearch and
 * DirHandle. MatchMask is checked against a table of masks and against a mask with many stars that
 * must still finish. DirSearch::First takes a folder path ending in a mask and fills a DirEntry,
 * and Next fills the following entry until it returns false. The tests expect entries in byte
 * order of their names, and attributes that reflect each entry's kind.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/dirsearch.h"
#include "platform/files.h"
#include "system.h"
#include "tempdir.h"

using testsupport::TempDir;

TEST(MatchMask, WindowsStyleMasks) {
    struct Case { const char* mask; const char* name; bool match; };
    // These cases expect matching to ignore case ("*.avi" takes "clip.AVI"), "*" to take ".",
    // "*.*" to take a name without a dot, "?" to stand for exactly one character, and an empty
    // mask to take only an empty name.
    const Case cases[] = {
        {"*", "anything", true},
        {"*", ".", true},
        {"*.*", "noext", true},
        {"*.avi", "clip.avi", true},
        {"*.avi", "clip.AVI", true},
        {"*.avi", "clip.avi.bak", false},
        {"*.avi", "avi", false},
        {"Arh1_*_03_*.avi", "Arh1_20240301_03_0001.avi", true},
        {"Arh1_*_03_*.avi", "Arh1_20240401_04_0001.avi", false},
        {"Arh1_*_03_*.avi", "Arh1__03_.avi", true},
        {"Arh1_??.pdb", "Arh1_03.pdb", true},
        {"Arh1_??.pdb", "Arh1_3.pdb", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"", "", true},
        {"", "x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::MatchMask(c.mask, c.name), c.match) << c.mask << " / " << c.name;
    EXPECT_FALSE(platform::MatchMask(nullptr, "x"));
}

// The mask has 200 stars and the name has no 'b', so every match fails. A matcher that retried
// each star at every position would try a vast number of splits, and the test finishes only if the
// matcher avoids that.
TEST(MatchMask, ManyStarsStayFast) {
    std::string name(2000, 'a');
    std::string mask;
    for (int i = 0; i < 200; ++i) mask += "*a";
    mask += "b";
    EXPECT_FALSE(platform::MatchMask(mask.c_str(), name.c_str()));
}

TEST(DirSearch, FindsEntriesInNameOrderWithAttributes) {
    TempDir t;
    t.Write("b.avi", "12345");
    t.Write("A.avi", "1");
    t.Write("c.txt", "");
    t.MakeDir("sub.avi");
    const std::string ro = t.Write("ro.avi", "xy");
    // Making the file read-only should add kAttrReadOnly to its usual kAttrArchive.
    ASSERT_TRUE(testsupport::SetWritable(ro, false));
    // A FIFO and a link where the system has them (Windows: neither).
    const bool special = !testsupport::kWindows;
    if (special) {
        ASSERT_TRUE(testsupport::MakeFifo(t / "pipe.avi"));
        ASSERT_TRUE(testsupport::MakeSymlink("b.avi", t / "link.avi"));
    }

    platform::DirSearch s;
    platform::DirEntry e;
    std::vector<std::pair<std::string, uint32_t>> found;
    // The loop runs until Next reports no further entry. It also records each entry's attributes,
    // and checks the size only for "b.avi", which holds 5 bytes.
    for (bool ok = s.First((t.path() + "/*.avi").c_str(), e); ok; ok = s.Next(e)) {
        found.emplace_back(e.name, e.attributes);
        if (e.name == "b.avi") {
            EXPECT_EQ(e.size, 5u);
        }
    }
    // "A.avi" comes before "b.avi" because byte order puts upper case first. "c.txt" fails the
    // mask. "sub.avi" is a folder and still matches.
    std::vector<std::pair<std::string, uint32_t>> expect{{"A.avi", platform::kAttrArchive},
                                                         {"b.avi", platform::kAttrArchive}};
    if (special) {
        expect.emplace_back("link.avi", platform::kAttrReparsePoint);
        expect.emplace_back("pipe.avi", platform::kAttrDevice);
    }
    expect.emplace_back("ro.avi", platform::kAttrArchive | platform::kAttrReadOnly);
    expect.emplace_back("sub.avi", platform::kAttrDirectory);
    EXPECT_EQ(found, expect);
}

// Windows paths: a drive letter, backslashes, names that differ only in
// case (one file on Windows, two on Linux), and a folder deeper than 260
// characters.
TEST(DirSearch, SeparatorsCaseAndLongPaths) {
    TempDir t;
    t.Write("sub/Name.txt", "1");
    platform::DirSearch s;
    platform::DirEntry e;
    std::string back = t.path() + "/sub/*.TXT";
    if (testsupport::kWindows) {
        for (char& c : back) c = c == '/' ? '\\' : c;
        ASSERT_EQ(back[1], ':');  // the temporary folder has a drive letter
    }
    ASSERT_TRUE(s.First(back.c_str(), e));
    EXPECT_EQ(e.name, "Name.txt");
    t.Write("sub/NAME.txt", "22");
    std::set<std::string> names;
    for (bool ok = s.First((t.path() + "/sub/*").c_str(), e); ok; ok = s.Next(e)) names.insert(e.name);
    if (testsupport::kWindows) {
        // On Windows, writing "NAME.txt" overwrote "Name.txt" and kept the old spelling.
        EXPECT_EQ(names, (std::set<std::string>{".", "..", "Name.txt"}));  // the same file, written again
        EXPECT_EQ(testsupport::ReadFile(t / "sub/name.TXT"), "22");
    } else {
        EXPECT_EQ(names, (std::set<std::string>{".", "..", "NAME.txt", "Name.txt"}));
    }

    std::string deep = t.path();
    // Each component is made on its own, because MakeDirectory fails when a parent is missing. The
    // loop stops once the path passes 300 characters.
    for (int i = 0; deep.size() < 300; ++i) {
        deep += "/folder-of-a-long-path-" + std::to_string(i);
        ASSERT_EQ(platform::MakeDirectory(deep.c_str()), platform::MakeDirResult::Created) << deep.size();
    }
    ASSERT_GT(deep.size(), 260u);
    const std::string file = deep + "/deep.bin";
    ASSERT_TRUE(platform::WriteFileAtomic(file, "deep", 4));
    std::string back2;
    ASSERT_TRUE(platform::ReadWholeFile(file, back2));
    EXPECT_EQ(back2, "deep");
    ASSERT_TRUE(s.First((deep + "/*.bin").c_str(), e));
    EXPECT_EQ(e.name, "deep.bin");
    EXPECT_EQ(platform::StatPath(file.c_str()).size, 4u);
    platform::DirHandle h;
    ASSERT_TRUE(h.Open(deep.c_str()));
    std::vector<platform::DirEntry> list;
    ASSERT_TRUE(h.List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(h.RemoveFile("deep.bin"));
    EXPECT_FALSE(platform::StatPath(file.c_str()).exists);
}

// An empty temporary folder lists only "." and "..". A mask with no match, a missing folder, a
// path with no mask and a null pattern all make First fail, and Next then fails as well.
TEST(DirSearch, DotEntriesAndFailures) {
    TempDir t;
    platform::DirSearch s;
    platform::DirEntry e;
    std::set<std::string> names;
    for (bool ok = s.First((t.path() + "/*").c_str(), e); ok; ok = s.Next(e)) names.insert(e.name);
    EXPECT_EQ(names, (std::set<std::string>{".", ".."}));
    EXPECT_FALSE(s.First((t.path() + "/*.none").c_str(), e));
    EXPECT_FALSE(s.First((t.path() + "/missing/*").c_str(), e));
    EXPECT_FALSE(s.First((t.path() + "/").c_str(), e));
    EXPECT_FALSE(s.First(nullptr, e));
    EXPECT_FALSE(s.Next(e));
}
