// Archives written here are read by Info-ZIP and Python; archives written by
// them are listed and extracted here byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <zlib.h>

#include <cstdio>
#include <ctime>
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
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "value " + std::to_string(i * 7) + "\t\n";
    std::string binary;
    unsigned x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        binary += static_cast<char>(x >> 24);
    }
    t.Write(root + "/Prm.cfg", text);
    t.Write(root + "/empty.log", "");
    t.Write(root + "/video/Arh1_x_03_1.avi", binary);
    t.Write(root + "/video/nested/deep/n.txt", "nested");
    t.MakeDir(root + "/emptydir");
    // Even seconds: zip dates keep two-second steps.
    const std::string files[] = {"/Prm.cfg", "/empty.log", "/video/Arh1_x_03_1.avi", "/video/nested/deep/n.txt"};
    for (const std::string& f : files) {
        struct timeval tv[2] = {{1600000000, 0}, {1600000000, 0}};
        utimes((t.path() + "/" + root + f).c_str(), tv);
    }
}

std::string PythonList(const std::string& zip) {
    std::string out = zip + ".list";
    EXPECT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' list '" + zip + "' > '" + out + "'"), 0);
    return ReadFile(out);
}

} // namespace

TEST(Interop, ArcvoArchivesPassUnzipAndPython) {
    setenv("TZ", "UTC", 1);
    tzset();
    TempDir t;
    MakeTree(t, "src");
    const std::string zip = t / "arcvo.zip";
    {
        CZipArchive a(zip.c_str(), CZipArchive::OPEN_MODE_CREATE);
        ASSERT_EQ(a.OpenArchive(), 0);
        ASSERT_EQ(a.AddDirectory((t / "src").c_str(), CZip::COMPRESSION_FAST, "db"), 0);
        ASSERT_EQ(a.AddFile((t / "src/Prm.cfg").c_str(), CZip::COMPRESSION_STORE, nullptr), 0);
        ASSERT_EQ(a.CloseArchive(), 0);
    }
    EXPECT_EQ(Shell("unzip -tqq '" + zip + "'"), 0);
    const std::string listing = PythonList(zip);
    // Names, order, sizes, times (UTC here) and directory flags.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        lines.push_back(listing.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 9u) << listing;
    auto prefix = [&](size_t i) { return lines[i].substr(0, lines[i].rfind('|')); };
    EXPECT_EQ(prefix(0), "db/empty.log|0|2020-09-13 12:26:40|0");
    EXPECT_EQ(prefix(1).substr(0, 15), "db/emptydir/|0|");
    EXPECT_EQ(prefix(1).substr(prefix(1).size() - 2), "|1");
    EXPECT_EQ(prefix(2), "db/Prm.cfg|" + std::to_string(ReadFile(t / "src/Prm.cfg").size()) + "|2020-09-13 12:26:40|0");
    EXPECT_EQ(prefix(4), "db/video/Arh1_x_03_1.avi|300000|2020-09-13 12:26:40|0");
    EXPECT_EQ(lines[5].substr(0, 14), "db/video/neste");
    EXPECT_EQ(prefix(7), "db/video/nested/deep/n.txt|6|2020-09-13 12:26:40|0");
    EXPECT_EQ(prefix(8).substr(0, 8), "Prm.cfg|");

    // Info-ZIP extracts the same bytes.
    ASSERT_EQ(Shell("cd '" + t.path() + "' && unzip -qq arcvo.zip -d unz"), 0);
    EXPECT_EQ(Shell("diff -r '" + t.path() + "/src' '" + t.path() + "/unz/db'"), 0);
}

TEST(Interop, PeerArchivesExtractByteForByte) {
    TempDir t;
    MakeTree(t, "src");
    // Info-ZIP, deflated and (for -0) stored; Python, deflated and stored mixed.
    ASSERT_EQ(Shell("cd '" + t.path() + "/src' && zip -qr ../infozip.zip . && zip -qr0 ../infozip0.zip ."), 0);
    ASSERT_EQ(Shell("python3 '" + std::string(ARCVO_PEER) + "' write '" + t.path() + "/python.zip' '" + t.path() + "/src'"), 0);
    for (const char* name : {"infozip.zip", "infozip0.zip", "python.zip"}) {
        CZipArchive r((t / name).c_str(), CZipArchive::OPEN_MODE_READ);
        ASSERT_EQ(r.OpenArchive(), 0) << name;
        bool sawDir = false, sawEmpty = false;
        for (uint32_t i = 0; i < r.ArchiveObjectsCount(); ++i) {
            const CZipObjectInfo* o = r.ArchiveObjectByIndex(i);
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
        ASSERT_EQ(r.Extract(out.c_str(), nullptr), 0) << name;
        EXPECT_EQ(Shell("diff -r '" + t.path() + "/src' '" + out + "'"), 0) << name;
        struct stat st;
        ASSERT_EQ(stat((out + "/Prm.cfg").c_str(), &st), 0);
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
    const size_t sizes[] = {0, 1, 65535, 65536, 16 * 65535, 1 << 20, (1 << 20) + 1, data.size()};
    std::vector<std::string> names;
    for (size_t n : sizes) {
        names.push_back("f" + std::to_string(n) + ".bin");
        t.Write("src/" + names.back(), data.substr(0, n));
    }
    const CZip::ECompressionMethod methods[] = {CZip::COMPRESSION_STORE, CZip::COMPRESSION_FAST,
                                                CZip::COMPRESSION_DEFAULT, CZip::COMPRESSION_BEST};
    for (CZip::ECompressionMethod method : methods) {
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
        if (method == CZip::COMPRESSION_STORE) continue;
        // The joined stream against one compressed in a piece.
        CZipMemory whole;
        ASSERT_EQ(whole.Zip(data.data(), static_cast<uint32_t>(data.size()), method), 0);
        const std::string sizes2 = zip + ".sizes";
        ASSERT_EQ(Shell("python3 -c \"import sys,zipfile; print(zipfile.ZipFile(sys.argv[1]).getinfo("
                        "'d/" + names.back() + "').compress_size)\" '" + zip + "' > '" + sizes2 + "'"),
                  0);
        const double joined = std::stod(ReadFile(sizes2));
        EXPECT_LT(joined, whole.DataSize() * 1.01) << method;
    }
}
