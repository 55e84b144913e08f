// Archives written here are read by Info-ZIP and Python; archives written by
// them are listed and extracted here byte for byte.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "Arcvo.h"
#include "arcvo_test_util.h"

using Arcvo::CZip;
using Arcvo::CZipArchive;
using Arcvo::CZipMemory;
using Arcvo::CZipObjectInfo;
using arcvotest::Shell;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// A small tree with text, binary, an empty file and nested folders.
void MakeTree(const TempDir& t, const std::string& root) {
    // 5000 short lines that deflate well, beside the barely compressible binary below.
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "value " + std::to_string(i * 7) + "\t\n";
    std::string binary;
    unsigned x = 12345;
    for (int i = 0; i < 300000; ++i) {
        // A linear congruential step on unsigned arithmetic, which wraps modulo 2^32; keeping the
        // high byte gives 300000 bytes that are the same on every run yet barely compress.
        x = x * 1103515245u + 12345u;
        binary += static_cast<char>(x >> 24);
    }
    t.Write(root + "/Prm.cfg", text);
    t.Write(root + "/empty.log", "");
    t.Write(root + "/video/Arh1_x_03_1.avi", binary);
    t.Write(root + "/video/nested/deep/n.txt", "nested");
    // The folder holds nothing, so it can reach an archive only as a directory entry of its own,
    // which the tests look for as "emptydir/".
    t.MakeDir(root + "/emptydir");
    // Even seconds: zip dates keep two-second steps.
    const std::string files[] = {"/Prm.cfg", "/empty.log", "/video/Arh1_x_03_1.avi", "/video/nested/deep/n.txt"};
    for (const std::string& f : files) {
        // Access and modification times both become 1600000000 seconds, an even count, so the
        // two-second zip time keeps them exactly and an extraction can give back that very
        // st_mtime. Only the four files get it; the folders keep the time they were made.
        struct timeval tv[2] = {{1600000000, 0}, {1600000000, 0}};
        utimes((t.path() + "/" + root + f).c_str(), tv);
    }
}

// The peer's list output goes to a file beside the archive and is read back. EXPECT rather than
// ASSERT, since gtest's ASSERT cannot stand in a function returning a value; on failure the caller
// gets whatever text was written.
std::string PythonList(const std::string& zip) {
    std::string out = zip + ".list";
    EXPECT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' list '" + zip + "' > '" + out + "'"), 0);
    return ReadFile(out);
}

} // namespace

TEST(Interop, ArcvoArchivesPassUnzipAndPython) {
    // Child processes inherit TZ, so the peer converts the stored zip times with UTC too, and the
    // expected listing times are fixed strings.
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir t;
    MakeTree(t, "src");
    const std::string zip = t / "arcvo.zip";
    {
        // The scope ends the archive object before unzip and Python open the file.
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), 0);
        ASSERT_EQ(a.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_FAST, "db"), 0);
        // The same file again, at the root and stored, so one archive mixes methods and holds one
        // file under two names.
        ASSERT_EQ(a.AddFile((t / "src/Prm.cfg").c_str(), CZip::COMPRESSION_STORE, nullptr), 0);
        ASSERT_EQ(a.CloseArchive(), 0);
    }
    EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0);
    const std::string listing = PythonList(zip);
    // Names, order, sizes, times (UTC here) and directory flags.
    std::vector<std::string> lines;
    size_t start = 0;
    // Each line ending in '\n' becomes one element, its newline dropped; the peer ends every line
    // with one.
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        lines.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    // The eight entries of the tree, its folders included, then the root Prm.cfg: for example,
    // index 0 is db/empty.log and index 8 the stored copy.
    ASSERT_EQ(lines.size(), 9u) << listing;
    // Fields are name|size|time|directory flag, then a last field that is dropped here; the
    // large-file test matches it as the CRC in hex.
    auto prefix = [&](size_t i) { return lines[i].substr(0, lines[i].rfind('|')); };
    EXPECT_EQ(prefix(0), "db/empty.log|0|2020-09-13 12:26:40|0");
    // The empty folder's time was never set, so only its name, size 0 and the directory flag 1 at
    // the end are checked.
    EXPECT_EQ(prefix(1).substr(0, 15), "db/emptydir/|0|");
    EXPECT_EQ(prefix(1).substr(prefix(1).size() - 2), "|1");
    // The size comes from the file itself, so the text made by MakeTree can change without
    // touching this line.
    EXPECT_EQ(prefix(2), "db/Prm.cfg|" + std::to_string(ReadFile(t / "src/Prm.cfg").size()) + "|2020-09-13 12:26:40|0");
    EXPECT_EQ(prefix(4), "db/video/Arh1_x_03_1.avi|300000|2020-09-13 12:26:40|0");
    EXPECT_EQ(lines[5].substr(0, 14), "db/video/neste");
    EXPECT_EQ(prefix(7), "db/video/nested/deep/n.txt|6|2020-09-13 12:26:40|0");
    EXPECT_EQ(prefix(8).substr(0, 8), "Prm.cfg|");

    // Info-ZIP extracts the same bytes.
    ASSERT_EQ(Shell("cd '" + t.path() + "' && unzip -qq arcvo.zip -d unz"), 0);
    // The root copy of Prm.cfg lands in unz/, outside unz/db, so it does not take part in the
    // comparison.
    EXPECT_EQ(Shell("diff -r '" + t.path() + "/src' '" + t.path() + "/unz/db'"), 0);
}

TEST(Interop, PeerArchivesExtractByteForByte) {
    TempDir t;
    MakeTree(t, "src");
    // Info-ZIP, deflated and (for -0) stored; Python, deflated and stored mixed.
    ASSERT_EQ(Shell("cd '" + t.path() + "/src' && zip -qr ../infozip.zip . && zip -qr0 ../infozip0.zip ."), 0);
    ASSERT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' write '" + t.path() + "/python.zip' '" + t.path() + "/src'"), 0);
    // The same checks and extraction for each archive, so a failure message carries the archive's
    // name.
    for (const char* name : {"infozip.zip", "infozip0.zip", "python.zip"}) {
        CZipArchive r((t / name).c_str(), CZipArchive::OPEN_MODE_READ);
        ASSERT_EQ(r.OpenArchive(), 0) << name;
        bool sawDir = false, sawEmpty = false;
        for (uint32_t i = 0; i < r.ArchiveObjectsCount(); ++i) {
            const CZipObjectInfo* o = r.ArchiveObjectByIndex(i);
            // Directory names end in '/' in every one of the three archives; a folder entry
            // without it would leave sawDir false.
            if (std::string(o->ObjectName()) == "emptydir/") {
                sawDir = true;
                EXPECT_EQ(o->ObjectType(), CZipObjectInfo::OBJECT_TYPE_DIRECTORY);
            }
            if (std::string(o->ObjectName()) == "empty.log") {
                sawEmpty = true;
                EXPECT_EQ(o->ObjectType(), CZipObjectInfo::OBJECT_TYPE_FILE);
                EXPECT_EQ(o->ObjectSize(), 0u);
            }
        }
        EXPECT_TRUE(sawDir && sawEmpty) << name;
        const std::string out = t / (std::string("out-") + name);
        // The whole archive goes under out-<name>, and diff -r then compares every file and folder
        // with src.
        ASSERT_EQ(r.Extract(out.c_str(), nullptr), 0) << name;
        EXPECT_EQ(Shell("diff -r '" + t.path() + "/src' '" + out + "'"), 0) << name;
        struct stat st;
        ASSERT_EQ(stat((out + "/Prm.cfg").c_str(), &st), 0);
        // The even second count set by MakeTree survives each writer's zip time and Arcvo's
        // extraction.
        EXPECT_EQ(st.st_mtime, 1600000000) << name;
    }
}

// Files of many deflate blocks, deflated on every core and joined into one
// stream per entry, at each level and at the sizes around block edges:
// Info-ZIP tests them, Python reads the same CRCs, Arcvo extracts the same
// bytes, and the joined stream compresses as well as one made in a piece.
TEST(Interop, LargeFilesAtEveryLevelReadByEveryone) {
    TempDir t;
    std::string data;
    unsigned x = 7;
    // About 3.5 MiB ((7 << 20) / 2 = 3670016 bytes). Of every 12000 steps of i, the last 4000 each
    // add 64 pseudo-random bytes; the others add one text line.
    for (int i = 0; data.size() < (7u << 20) / 2; ++i) {
        if ((i / 4000) % 3 == 2) {
            for (int k = 0; k < 64; ++k) {
                x = x * 1103515245u + 12345u;
                data += static_cast<char>(x >> 24);
            }
        } else {
            data += "11.12.2026 13:" + std::to_string(i % 60) + " -> value " + std::to_string(i * 37 % 1000) + "\n";
        }
    }
    // Each size is a prefix of data: empty, one byte, either side of 64 KiB, 16 × 65535 = 1048560,
    // and either side of 1 MiB, then the whole of data.
    const size_t sizes[] = {0, 1, 65535, 65536, 16 * 65535, 1 << 20, (1 << 20) + 1, data.size()};
    std::vector<std::string> names;
    for (size_t n : sizes) {
        names.push_back("f" + std::to_string(n) + ".bin");
        t.Write("src/" + names.back(), data.substr(0, n));
    }
    const CZip::ECompressionMethod methods[] = {CZip::COMPRESSION_STORE, CZip::COMPRESSION_FAST,
                                                CZip::COMPRESSION_DEFAULT, CZip::COMPRESSION_BEST};
    for (CZip::ECompressionMethod method : methods) {
        // The archive is named by the enum's integer value, so each method gets a file of its own.
        const std::string zip = t / ("m" + std::to_string(method) + ".zip");
        {
            CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
            ASSERT_EQ(a.OpenArchive(), 0);
            for (const std::string& n : names) ASSERT_EQ(a.AddFile((t / ("src/" + n)).c_str(), method, "d"), 0) << n;
            ASSERT_EQ(a.CloseArchive(), 0);
        }
        EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0) << method;
        const std::string listing = PythonList(zip);
        for (size_t i = 0; i < names.size(); ++i) {
            char crc[16];
            // Every file is a prefix of data, so its CRC is crc32 of the first sizes[i] bytes,
            // written as the listing line's end; for size 0 zlib's crc32 gives 0, so
            // "|00000000\n".
            std::snprintf(crc, sizeof crc, "|%08x\n", static_cast<unsigned>(
                                                         crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                               static_cast<uInt>(sizes[i]))));
            EXPECT_NE(listing.find("d/" + names[i] + "|" + std::to_string(sizes[i]) + "|"), std::string::npos)
                << method << " " << names[i];
            EXPECT_NE(listing.find(crc), std::string::npos) << method << " " << names[i];
        }
        CZipArchive r(zip.c_str(), CZipArchive::OPEN_MODE_READ);
        ASSERT_EQ(r.OpenArchive(), 0);
        const std::string out = t / ("out" + std::to_string(method));
        ASSERT_EQ(r.Extract(out.c_str(), nullptr), 0) << method;
        EXPECT_EQ(Shell("diff -r '" + t.path() + "/src' '" + out + "/d'"), 0) << method;
        // A stored entry has nothing to compare with a deflated whole.
        if (method == CZip::COMPRESSION_STORE) continue;
        // The joined stream against one compressed in a piece.
        CZipMemory whole;
        // The whole of data compressed by one call with the same method, as the yardstick.
        ASSERT_EQ(whole.Zip(data.data(), static_cast<uint32_t>(data.size()), method), 0);
        const std::string sizes2 = zip + ".sizes";
        // names.back() is the file holding all of data, so Python reports the compressed size of
        // the entry that matches whole.
        ASSERT_EQ(Shell("python3 -c \"import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("
                        "'d/" + names.back() + "').compress_size)\" '" + zip + "' > '" + sizes2 + "'"),
                  0);
        const double joined = std::stod(ReadFile(sizes2));
        // The joined entry may be at most 1% larger: a whole of 1000000 bytes allows up to
        // 1009999.
        EXPECT_LT(joined, whole.DataSize() * 1.01) << method;
    }
}

// libZorbZlib's pieces, compressed apart and joined in order, inflate to
// the input at every level and at sizes that end the pieces' last blocks
// at every bit of a byte, with stored, fixed and dynamic blocks.
TEST(Interop, DeflatedPiecesJoinIntoOneStream) {
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here
    // rather than at a call.
    void* lib = dlopen((std::string(ARCVO_PROGRAM_DIR) + "/libZorbZlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto coderNew = reinterpret_cast<void* (*)(int)>(dlsym(lib, "ZorbPieceCoderNew"));
    auto coderFree = reinterpret_cast<void (*)(void*)>(dlsym(lib, "ZorbPieceCoderFree"));
    auto bound = reinterpret_cast<size_t (*)(void*, size_t)>(dlsym(lib, "ZorbPieceBound"));
    auto piece = reinterpret_cast<long (*)(void*, const void*, size_t, int, void*, size_t)>(dlsym(lib, "ZorbDeflatePiece"));
    // Without any one of the four entry points the test is skipped, the library first closed.
    if (!coderNew || !coderFree || !bound || !piece) {
        dlclose(lib);
        GTEST_SKIP() << "libZorbZlib without libdeflate";
    }
    // Text, random bytes (stored blocks) and runs, in stretches.
    std::mt19937 rng(11);
    std::string data;
    // Stretches of 1000 to 60999 bytes until at least 600000: kind 0 random bytes, kind 1 the
    // 19-character line repeated, kind 2 a run of 'x'.
    while (data.size() < 600000) {
        const int kind = static_cast<int>(rng() % 3);
        const size_t n = 1000 + rng() % 60000;
        for (size_t i = 0; i < n; ++i)
            data += kind == 0 ? static_cast<char>(rng()) : kind == 1 ? "t=13:05 value 42.5\n"[i % 19] : 'x';
    }
    for (int level : {0, 1, 6, 9}) {
        void* coder = coderNew(level);
        ASSERT_NE(coder, nullptr) << level;
        for (int round = 0; round < 24; ++round) {
            // Three pieces, the middle one possibly empty.
            const size_t a = 1 + rng() % 200000, b = round % 6 == 0 ? 0 : rng() % 200000, c = rng() % 5000;
            const size_t cuts[4] = {0, a, a + b, a + b + c};
            std::vector<unsigned char> joined;
            for (int k = 0; k < 3; ++k) {
                const size_t n = cuts[k + 1] - cuts[k];
                // The output buffer is sized by the coder's bound for this piece's length.
                std::vector<unsigned char> out(bound(coder, n));
                // Only the third piece passes the final flag, so only it may end the stream; the
                // first two must join on without an end.
                const long got = piece(coder, data.data() + cuts[k], n, k == 2, out.data(), out.size());
                ASSERT_GE(got, 0) << level << " " << round << " " << k;
                joined.insert(joined.end(), out.begin(), out.begin() + got);
            }
            // One spare byte: if inflate produces more than the input, it shows as a total_out
            // mismatch rather than filling the buffer exactly.
            std::vector<unsigned char> back(cuts[3] + 1);
            z_stream z{};
            // Negative window bits read a raw deflate stream with no zlib header or trailer, the
            // form zip entries use.
            ASSERT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
            z.next_in = joined.data();
            z.avail_in = static_cast<uInt>(joined.size());
            z.next_out = back.data();
            z.avail_out = static_cast<uInt>(back.size());
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << level << " " << round;
            EXPECT_EQ(z.avail_in, 0u) << level << " " << round;  // nothing after the end
            EXPECT_EQ(z.total_out, cuts[3]) << level << " " << round;
            EXPECT_EQ(std::string(back.begin(), back.begin() + static_cast<long>(z.total_out)), data.substr(0, cuts[3]))
                << level << " " << round;
            inflateEnd(&z);
        }
        // One coder serves all 24 rounds of a level before it is freed.
        coderFree(coder);
    }
    dlclose(lib);
}
