// Archives written where the disk fills up: every writer answers an error
// code and none of them crashes, whatever the point where writing stops.
// Each case runs in a child process, so that a crash fails the test rather
// than ending the test program.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Arcvo.h"
#include "arcvo_test_util.h"

using Arcvo::CZip;
using Arcvo::CZipArchive;
using arcvotest::Shell;
using R = Arcvo::CZip::EResultCode;
using testsupport::TempDir;

namespace {

// A deflated text, a stored binary and an entry written from memory.
struct Sources {
    std::string text, binary;
    explicit Sources(const TempDir& t) {
        std::string s;
        for (int i = 0; i < 20000; ++i) s += "sample " + std::to_string(i * 7919 % 100003) + "\n";
        text = t.Write("src/Arh1_03.pdb", s);
        std::string b;
        unsigned x = 2463534242u;
        for (int i = 0; i < 150000; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b += static_cast<char>(x);
        }
        binary = t.Write("src/video.avi", b);
    }
};

// Writes the archive, new or added to; the first code that is not
// success, or success.
uint8_t WriteArchive(const std::string& zip, const Sources& s,
                     CZipArchive::EArchiveOpenMode mode = CZipArchive::OPEN_MODE_CREATE) {
    uint8_t first = R::RESULT_SUCCESS;
    auto keep = [&](uint8_t code) {
        if (first == R::RESULT_SUCCESS) first = code;
    };
    CZipArchive a(zip.c_str(), mode);
    keep(a.OpenArchive());
    keep(a.AddFile(s.text.c_str(), CZip::COMPRESSION_DEFAULT, nullptr));
    keep(a.CreateDir("video"));
    keep(a.AddFile(s.binary.c_str(), CZip::COMPRESSION_STORE, "video"));
    keep(a.CreateFile("notes.txt", CZip::COMPRESSION_BEST));
    const std::string note(5000, 'n');
    keep(a.AddData(note.data(), static_cast<uint32_t>(note.size())));
    // The entry is left open: closing the archive closes it.
    keep(a.CloseArchive());
    // Nothing is open any more, whatever the close answered.
    if (a.CloseArchive() != R::RESULT_WRONG_STATE) return 0xFF;
    return first;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool LimitFileSize(rlim_t bytes) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    limit.rlim_cur = bytes;
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace

TEST(FullDisk, ClosingOnAFullDeviceAnswersAnErrorOnce) {
    TempDir t;
    const Sources s(t);
    EXPECT_EXIT(
        {
            const uint8_t code = WriteArchive("/dev/full", s);
            std::fprintf(stderr, "code %d\n", code);
            std::exit(code != R::RESULT_SUCCESS && code != 0xFF ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The plain interface on a disk with no room left: only a regular file is
// taken as an archive (a device is refused at once), so the full disk is a
// file that cannot grow.
TEST(FullDisk, PlainInterfaceClosesOnAFullDiskOnce) {
    TempDir t;
    const Sources s(t);
    const std::string zip = t / "full.zip";
    EXPECT_EXIT(
        {
            IgnoreFileSizeSignal();
            ArchiveHandle h = OpenArchive(zip.c_str(), 0);
            if (!h || GetLastArchiveError() != R::RESULT_SUCCESS) std::exit(2);
            if (!LimitFileSize(0)) std::exit(3);
            AddFileOrDirectoryToArchive(h, (t / "src").c_str());
            const uint8_t closed = CloseArchive(h);
            const uint8_t code = GetLastArchiveError();
            std::fprintf(stderr, "closed %d code %d\n", closed, code);
            std::exit(closed == 0 && code != R::RESULT_SUCCESS ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// New archives and archives added to (written by different code), at
// file size limits from nothing to the archive's size.
class FullDiskLevels : public ::testing::TestWithParam<CZipArchive::EArchiveOpenMode> {};

TEST_P(FullDiskLevels, EveryFreeSpaceTooSmallIsAnErrorAndEnoughIsAValidZip) {
    TempDir t;
    const Sources s(t);
    const bool adding = GetParam() == CZipArchive::OPEN_MODE_ADD;
    // Added to: an archive of one entry that every level leaves in place.
    const std::string base = t / "base.zip";
    if (adding) {
        CZipArchive a(base.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), R::RESULT_SUCCESS);
        ASSERT_EQ(a.CreateDir("first"), R::RESULT_SUCCESS);
        ASSERT_EQ(a.CloseArchive(), R::RESULT_SUCCESS);
    }
    const size_t baseSize = adding ? testsupport::ReadFile(base).size() : 0;
    auto write = [&](const std::string& zip) {
        if (adding) Shell("cp '" + base + "' '" + zip + "'");
        return WriteArchive(zip, s, GetParam());
    };
    const std::string whole = t / "whole.zip";
    ASSERT_EQ(write(whole), R::RESULT_SUCCESS);
    const size_t size = testsupport::ReadFile(whole).size();
    ASSERT_GT(size, 100000u);
    // Levels from nothing to one byte short, closer together near the end
    // where only the central directory is missing, and the exact size.
    std::vector<size_t> levels;
    for (size_t l = baseSize; l < size; l += size / 40) levels.push_back(l);
    for (size_t l = size > 300 ? size - 300 : 0; l < size; l += 7) levels.push_back(l);
    levels.push_back(size - 1);
    levels.push_back(size);
    EXPECT_EXIT(
        {
            IgnoreFileSizeSignal();
            int bad = 0;
            for (size_t level : levels) {
                const std::string zip = t / ("at-" + std::to_string(level) + ".zip");
                if (adding) Shell("cp '" + base + "' '" + zip + "'");
                if (!LimitFileSize(level)) std::exit(3);
                const uint8_t code = WriteArchive(zip, s, GetParam());
                LimitFileSize(RLIM_INFINITY);
                const bool ok = level < size ? code != R::RESULT_SUCCESS && code != 0xFF
                                             : code == R::RESULT_SUCCESS && Shell("unzip -tqq '" + zip + "'") == 0;
                if (!ok) {
                    std::fprintf(stderr, "level %zu of %zu: code %d\n", level, size, code);
                    ++bad;
                }
                std::remove(zip.c_str());
            }
            std::exit(bad == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(NewAndAddedTo, FullDiskLevels,
                         ::testing::Values(CZipArchive::OPEN_MODE_CREATE, CZipArchive::OPEN_MODE_ADD));
