/*
 * Exercises CDirectory, CDirectoryNode and CFile against real folders made in a TempDir for each
 * test: listing with masks and type filters, how a folder path is stored, making folder sequences,
 * and deleting whole trees. The deletion tests build trees deeper than one path can name and, on
 * POSIX, deeper than the open-file limit, which is applied in a child process so the test process
 * keeps its own limit. FIFOs and links are made only where testsupport::kWindows is false. Names
 * and IsDir turn results into sets and yes/no answers, so the checks do not depend on listing
 * order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "ZorbUtils.h"
#include "platform/files.h"
#include "system.h"
#ifndef _WIN32
#include "faults.h"
#endif
#include "tempdir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#endif

using ZorbUtils::CDirectory;
using ZorbUtils::CDirectoryNode;
using ZorbUtils::CFile;
using testsupport::TempDir;

namespace {

// Collected into a set, so the checks do not depend on listing order.
std::set<std::string> Names(const CDirectory& d) {
    std::set<std::string> out;
    for (unsigned int i = 0; i < d.Count(); ++i) out.insert(d.DirectoryNodeByIndex(i).DirectoryNodeName());
    return out;
}

bool IsDir(const std::string& p) { return platform::StatPath(p.c_str()).isDirectory; }

} // namespace

// Without a path, or with an empty one, the path is "./". A '/' is appended to "/tmp", but a path
// that already ends in a backslash is kept as given.
TEST(Directory, PathIsStoredWithSlash) {
    CDirectory none;
    EXPECT_STREQ(none.DirectoryPath(), "./");
    CDirectory empty("");
    EXPECT_STREQ(empty.DirectoryPath(), "./");
    CDirectory d("/tmp");
    EXPECT_STREQ(d.DirectoryPath(), "/tmp/");
    d.setDirectoryPath("C:\\x\\");
    EXPECT_STREQ(d.DirectoryPath(), "C:\\x\\");
}

TEST(Directory, ReadWithMasksAndFilters) {
    TempDir t;
    t.Write("Arh1_01.pdb", "abc");
    t.Write("Arh1_02.pdb", "");
    t.Write("video/Arh1_x_03_1.avi", "v");
    t.Write("video/Arh1_x_04_1.avi", "v");
    t.Write(".hidden", "h");
    t.MakeDir("sub");
    // A FIFO and a link, where the system has them, are never listed.
    if (!testsupport::kWindows) {
        ASSERT_TRUE(testsupport::MakeFifo(t / "fifo"));
        ASSERT_TRUE(testsupport::MakeSymlink("Arh1_01.pdb", t / "link"));
    }

    CDirectory d(t.path().c_str());
    // The defaults list files, folders and dot files.
    ASSERT_TRUE(d.Read());
    EXPECT_EQ(Names(d), (std::set<std::string>{"Arh1_01.pdb", "Arh1_02.pdb", "video", "sub", ".hidden"}));

    // A null mask with READ_DIRECTORIES keeps only the folders.
    ASSERT_TRUE(d.Read(nullptr, CDirectory::READ_DIRECTORIES));
    EXPECT_EQ(Names(d), (std::set<std::string>{"video", "sub"}));
    for (unsigned int i = 0; i < d.Count(); ++i)
        EXPECT_EQ(d.DirectoryNodeByIndex(i).DirectoryNodeType(), CDirectoryNode::NODE_TYPE_DIRECTORY);

    // Asking only for files removes "video" and "sub"; index 0 must be Arh1_01.pdb.
    ASSERT_TRUE(d.Read("*.pdb", CDirectory::READ_FILES));
    ASSERT_EQ(d.Count(), 2u);
    EXPECT_STREQ(d.DirectoryNodeByIndex(0).DirectoryNodeName(), "Arh1_01.pdb");
    // The size is the file's three bytes, "abc".
    EXPECT_EQ(d.DirectoryNodeByIndex(0).DirectoryNodeSize(), 3u);
    EXPECT_EQ(d.DirectoryNodeByIndex(0).DirectoryNodeType(), CDirectoryNode::NODE_TYPE_FILE);
    // A plain file has an empty link name.
    EXPECT_STREQ(d.DirectoryNodeByIndex(0).DirectoryNodeNameBySymLink(), "");

    CDirectory v((t / "video").c_str());
    // Two wildcards within one name match only the "03" file.
    ASSERT_TRUE(v.Read("Arh1_*_03_*.avi"));
    EXPECT_EQ(Names(v), (std::set<std::string>{"Arh1_x_03_1.avi"}));

    // No match at all: false and no nodes; a mask matching only dot
    // entries: true and no nodes.
    EXPECT_FALSE(d.Read("*.none"));
    EXPECT_EQ(d.Count(), 0u);
    CDirectory emptyDir(t.MakeDir("emptydir").c_str());
    EXPECT_TRUE(emptyDir.Read());
    EXPECT_EQ(emptyDir.Count(), 0u);
    // A folder that does not exist makes Read fail.
    CDirectory missing((t / "missing").c_str());
    EXPECT_FALSE(missing.Read());
}

// A folder below the test's folder whose whole path is exactly length
// characters long.
std::string PathOfLength(const TempDir& t, size_t length) {
    std::string path = t.path() + "/";
    while (path.size() + 101 < length) path += std::string(100, 'd') + "/";
    path += std::string(length - path.size(), 'x');
    // The path is made relative to the root, with every missing level created.
    t.MakeDir(path.substr(t.path().size() + 1));
    return path;
}

TEST(Directory, PathsThatDoNotFitAreNotCut) {
    // Folders whose paths take 258 and 259 characters: with its final
    // slash only the first fits 260. Cut, the second would list entries of
    // its parent that share its leading characters (itself among them).
    TempDir t;
    const std::string fits = PathOfLength(t, 258);
    const std::string tooLong = fits + "y";
    t.Write(fits.substr(t.path().size() + 1) + "/own.txt", "o");
    t.Write(tooLong.substr(t.path().size() + 1) + "/inner.txt", "i");
    struct Case { std::string path; bool stored; };
    // Each path is tried with and without a final slash. The stored form is the 258-character path
    // plus '/', and the 259-character path is refused either way.
    const Case cases[] = {{fits, true}, {fits + "/", true}, {tooLong, false}, {tooLong + "/", false}};
    for (const Case& c : cases) {
        CDirectory d(c.path.c_str());
        if (c.stored) {
            EXPECT_EQ(d.DirectoryPath(), fits + "/");
            ASSERT_TRUE(d.Read()) << c.path;
            EXPECT_EQ(Names(d), std::set<std::string>{"own.txt"});
        } else {
            // A path that does not fit is stored as empty, and Read fails instead of listing a
            // shortened path.
            EXPECT_STREQ(d.DirectoryPath(), "") << c.path;
            EXPECT_FALSE(d.Read()) << c.path;
            EXPECT_EQ(d.Count(), 0u) << c.path;
        }
    }
}

TEST(Directory, IndexAtCountGivesTheEmptyNode) {
    TempDir t;
    t.Write("a", "1");
    CDirectory d(t.path().c_str());
    ASSERT_TRUE(d.Read());
    ASSERT_EQ(d.Count(), 1u);
    // Indices equal to the count, past it, and the largest unsigned value all give the empty node,
    // whose type is unknown.
    for (unsigned int i : {1u, 2u, 0xFFFFFFFFu}) {
        const CDirectoryNode& n = d.DirectoryNodeByIndex(i);
        EXPECT_STREQ(n.DirectoryNodeName(), "");
        EXPECT_EQ(n.DirectoryNodeSize(), 0u);
        EXPECT_EQ(n.DirectoryNodeType(), CDirectoryNode::NODE_TYPE_UNKNOWN);
    }
}

TEST(Directory, NodeCopiesAndCutsNames) {
    std::string longName(300, 'n');
    CDirectoryNode n(CDirectoryNode::NODE_TYPE_FILE, longName.c_str(), 7, nullptr);
    // The name is cut to 259 characters.
    EXPECT_EQ(std::string(n.DirectoryNodeName()), longName.substr(0, 259));
    EXPECT_STREQ(n.DirectoryNodeNameBySymLink(), "");
    CDirectoryNode m;
    // Assignment copies both the name and the size.
    m = n;
    EXPECT_EQ(std::string(m.DirectoryNodeName()), longName.substr(0, 259));
    EXPECT_EQ(m.DirectoryNodeSize(), 7u);
    // A null name becomes an empty name, while the link name is kept.
    CDirectoryNode none(CDirectoryNode::NODE_TYPE_DIRECTORY, nullptr, 0, "link");
    EXPECT_STREQ(none.DirectoryNodeName(), "");
    EXPECT_STREQ(none.DirectoryNodeNameBySymLink(), "link");
}

TEST(Directory, MakeDirAndSequence) {
    TempDir t;
    const std::string out = t.MakeDir("out");
    t.MakeDir("out/a");  // an existing part does not stop it
    ASSERT_TRUE(CDirectory::MakeDirSequence(out.c_str(), "a\\b/c"));
    EXPECT_TRUE(IsDir(out + "/a/b/c"));
    // A leading, doubled or trailing separator is skipped, and a base that ends in '/' is
    // accepted.
    ASSERT_TRUE(CDirectory::MakeDirSequence((out + "/").c_str(), "/x//y/"));
    EXPECT_TRUE(IsDir(out + "/x/y"));
    // An empty sequence succeeds, and a null base or null sequence fails.
    EXPECT_TRUE(CDirectory::MakeDirSequence(out.c_str(), ""));
    EXPECT_FALSE(CDirectory::MakeDirSequence(nullptr, "a"));
    EXPECT_FALSE(CDirectory::MakeDirSequence(out.c_str(), nullptr));

    // A file in the way stops the sequence.
    t.Write("out/blocked", "f");
    // MakeDir on the path of a file fails, and on an existing folder it succeeds.
    EXPECT_FALSE(CDirectory::MakeDir((out + "/blocked").c_str()));
    EXPECT_FALSE(CDirectory::MakeDirSequence(out.c_str(), "blocked/inner"));
    EXPECT_TRUE(CDirectory::MakeDir((out + "/a").c_str()));
    EXPECT_FALSE(CDirectory::MakeDir(nullptr));

    // A final slash is accepted; a file, a null path and an empty path are not folders, while "/"
    // is.
    EXPECT_TRUE(CDirectory::IsDirectoryExists((out + "/a/").c_str()));
    EXPECT_FALSE(CDirectory::IsDirectoryExists((out + "/blocked").c_str()));
    EXPECT_FALSE(CDirectory::IsDirectoryExists(nullptr));
    EXPECT_FALSE(CDirectory::IsDirectoryExists(""));
    EXPECT_TRUE(CDirectory::IsDirectoryExists("/"));
}

TEST(Directory, MakeDirSequenceTakesBackslashesAsSeparators) {
    TempDir t;
    const std::string out = t.MakeDir("out");
    ASSERT_TRUE(CDirectory::MakeDirSequence((out + "\\").c_str(), "a\\b"));
    EXPECT_TRUE(IsDir(out + "/a/b"));
    // A backslash also joins the base to its last part.
    ASSERT_TRUE(CDirectory::MakeDirSequence((t.path() + "\\out").c_str(), "c"));
    EXPECT_TRUE(IsDir(out + "/c"));
    CDirectory top(t.path().c_str());
    ASSERT_TRUE(top.Read());
    // The backslashes were taken as separators, so no name in the parent contains one.
    EXPECT_EQ(Names(top), (std::set<std::string>{"out"}));  // no sibling named with a backslash

    // Paths past 259 characters are made whole, never cut into another name.
    const std::string deep = std::string(150, 'p') + "/" + std::string(150, 'q');
    ASSERT_TRUE(CDirectory::MakeDirSequence(out.c_str(), deep.c_str()));
    EXPECT_TRUE(IsDir(out + "/" + deep));
    CDirectory o(out.c_str());
    ASSERT_TRUE(o.Read());
    EXPECT_EQ(Names(o), (std::set<std::string>{"a", "c", std::string(150, 'p')}));
}

TEST(Directory, DeleteDirWithContent) {
    TempDir t;
    const std::string root = t.MakeDir("tree");
    t.Write("tree/a.txt", "a");
    // A read-only file two levels down and an empty subfolder must go too.
    const std::string ro = t.Write("tree/sub/deeper/ro.txt", "r");
    ASSERT_TRUE(testsupport::SetWritable(ro, false));
    t.MakeDir("tree/sub/empty");
    ASSERT_TRUE(CDirectory::DeleteDirWithContent(root.c_str()));
    EXPECT_FALSE(IsDir(root));

    const std::string empty = t.MakeDir("empty");
    // A final slash is accepted, while a missing folder and a null path fail.
    EXPECT_TRUE(CDirectory::DeleteDirWithContent((empty + "/").c_str()));
    EXPECT_FALSE(IsDir(empty));
    EXPECT_FALSE(CDirectory::DeleteDirWithContent((t / "missing").c_str()));
    EXPECT_FALSE(CDirectory::DeleteDirWithContent(nullptr));
}

TEST(Directory, DeleteDirWithContentOfDeepAndLongTrees) {
    // Paths far past 259 characters, and past what one system call takes,
    // built one folder at a time relative to the last.
    TempDir t;
    const std::string root = t.MakeDir("tree");
    const std::string name(200, 'n');
#ifdef _WIN32
    // Windows takes paths of up to 32767 characters in their long form
    // (Wine no longer than its host system: 4096).
    std::string dir = root;
    for (size_t i = 0; i < 15; ++i) {
        ASSERT_TRUE(platform::WriteFileAtomic(dir + "/f.txt", "f", 1));
        ASSERT_TRUE(platform::SetWritable((dir + "/f.txt").c_str(), false));  // read-only files go too
        ASSERT_EQ(platform::MakeDirectory((dir + "/empty").c_str()), platform::MakeDirResult::Created);
        dir += "/" + name;
        ASSERT_EQ(platform::MakeDirectory(dir.c_str()), platform::MakeDirResult::Created);
    }
    ASSERT_GT(dir.size(), 3000u);
#else
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // With a PATH_MAX of 4096 this makes 20 + 5 = 25 levels of 201 characters, more than 5000 in
    // all. Each level holds a read-only f.txt, an empty folder and the next level. Every call
    // works relative to the last opened level, so no single path grows long.
    const size_t levels = PATH_MAX / name.size() + 5;
    for (size_t i = 0; i < levels; ++i) {
        int file = openat(fd, "f.txt", O_WRONLY | O_CREAT, 0444);  // read-only files go too
        ASSERT_GE(file, 0);
        close(file);
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        ASSERT_EQ(mkdirat(fd, "empty", 0755), 0);
        int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        // The previous level is closed before the next is checked, so a failure leaves no
        // descriptor open but the new one.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
#endif
    EXPECT_TRUE(CDirectory::DeleteDirWithContent(root.c_str()));
    EXPECT_FALSE(IsDir(root));
}

#ifndef _WIN32
// A tree far deeper than the descriptors a process may hold: the walk must
// not keep one open per level.
TEST(Directory, DeleteDirWithContentOfATreeDeeperThanTheOpenFileLimit) {
    TempDir t;
    const std::string root = t.MakeDir("tree");
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // 10000 nested folders named "d", with a file every 1000 levels.
    for (int i = 0; i < 10000; ++i) {
        if (i % 1000 == 0) {
            int file = openat(fd, "f.txt", O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(file, 0);
            close(file);
        }
        ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
        int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);
    // The limit of 1024 descriptors is set only in the child. The child returns 2 if the limit
    // cannot be set, 1 if deletion fails and 0 on success.
    const testsupport::ChildEnd end = testsupport::RunInChild([&] {
        rlimit files{1024, 1024};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) return 2;
        return CDirectory::DeleteDirWithContent(root.c_str()) ? 0 : 1;
    }, 60000);
    // The child must have exited before its code is read; Describe reports how it ended instead.
    ASSERT_TRUE(end.exited) << end.Describe();
    EXPECT_EQ(end.code, 0);
    EXPECT_FALSE(IsDir(root));
}
#endif

TEST(Directory, DeleteDirWithContentRefusesTheCurrentFolderAndLinks) {
    TempDir t;
    const std::string keep = t.Write("cwd/keep.txt", "keep");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(t / "cwd");
    // The empty path is tried from inside the folder, and the previous folder is restored right
    // after the call, before any check.
    const bool emptyPath = CDirectory::DeleteDirWithContent("");
    std::filesystem::current_path(previous);
    EXPECT_FALSE(emptyPath);
    EXPECT_EQ(testsupport::ReadFile(keep), "keep");

    // A link to a folder is refused: neither the link nor anything in the
    // folder it points to is removed. (Windows lets no user make links.)
    if (testsupport::kWindows) return;
    const std::string target = t.Write("target/inner/t.txt", "t");
    ASSERT_TRUE(testsupport::MakeSymlink(t / "target", t / "link"));
    // The link is tried with no, one and two final slashes. Each is refused, the target's content
    // is kept, and the link is still a link.
    for (const std::string& path : {t / "link", t / "link/", t / "link//"}) {
        EXPECT_FALSE(CDirectory::DeleteDirWithContent(path.c_str())) << path;
        EXPECT_EQ(testsupport::ReadFile(target), "t") << path;
        EXPECT_TRUE(platform::LstatPath((t / "link").c_str()).isLink) << path;
    }
}

TEST(Directory, DeleteDirWithContentNeverFollowsLinks) {
    TempDir t;
    const std::string outside = t.Write("outside/keep.txt", "keep");
    t.Write("tree/file", "f");
    if (testsupport::kWindows) GTEST_SKIP() << "Windows lets no user make links";
    ASSERT_TRUE(testsupport::MakeSymlink(t / "outside", t / "tree/link"));
    // The link is not taken, so the folder cannot be emptied; nothing
    // outside the tree is touched.
    EXPECT_FALSE(CDirectory::DeleteDirWithContent((t / "tree").c_str()));
    EXPECT_EQ(testsupport::ReadFile(outside), "keep");
}

TEST(File, ExistsAndCopy) {
    TempDir t;
    const std::string a = t.Write("a", "content");
    const std::string b = t.Write("b", "old");
    EXPECT_TRUE(CFile::IsFileExists(a.c_str()));
    // A folder, a missing path and a null path are not files.
    EXPECT_FALSE(CFile::IsFileExists(t.path().c_str()));
    EXPECT_FALSE(CFile::IsFileExists((t / "none").c_str()));
    EXPECT_FALSE(CFile::IsFileExists(nullptr));
    // CopyFileTo replaces the content of the existing b and creates c when it is missing. Null
    // arguments and a missing source fail.
    ASSERT_TRUE(CFile::CopyFileTo(a.c_str(), b.c_str()));
    EXPECT_EQ(testsupport::ReadFile(b), "content");
    EXPECT_TRUE(CFile::CopyFileTo(a.c_str(), (t / "c").c_str()));
    EXPECT_FALSE(CFile::CopyFileTo(nullptr, b.c_str()));
    EXPECT_FALSE(CFile::CopyFileTo(a.c_str(), nullptr));
    EXPECT_FALSE(CFile::CopyFileTo((t / "none").c_str(), b.c_str()));
}
