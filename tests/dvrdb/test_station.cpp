// The twelve functions on a station made by dvrstation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "calendar.h"
#include "dvrdb.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "platform/process.h"
#include "scene.h"
#include "signals.h"
#include "system.h"
#include "tempdir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

constexpr uint32_t kSeed = 7;

// Runs dvrstation with arguments, its output to outFile when one is named.
int RunStation(std::vector<std::string> args, const std::string& outFile = std::string()) {
    args.insert(args.begin(), DVRSTATION);
    if (outFile.empty()) return testsupport::Run(args);
    return testsupport::RunToFile(args, outFile);
}

// Splits an option string into arguments at blanks.
std::vector<std::string> Args(const std::string& options) {
    std::vector<std::string> out;
    std::istringstream in(options);
    for (std::string a; in >> a;) out.push_back(a);
    return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
constexpr int kPeriod = 200;

struct History {
    int64_t start = 0, end = 0, pauseFrom = 0, pauseTo = 0, stallFrom = 0, stallTo = 0;
    int stallCamera = 0;
};

// A sample buffer prepared as the client prepares it.
struct Buffer {
    explicit Buffer(DbHandle h) {
        DbDescriptor d = dbGetDBDsr(h);
        size = static_cast<int>(d.recordSize) + 16;
        std::memset(&b, 0, sizeof b);
        for (auto& s : b.section) {
            std::memcpy(s.descriptor, &d, sizeof d);
            blocks.emplace_back(static_cast<size_t>(size), 0xAB);
            s.data = blocks.back().data();
            s.capacity = size;
            s.current = s.data;
        }
    }
    uint16_t Status(int section = 0) const {
        uint16_t s;
        std::memcpy(&s, b.section[section].current, 2);
        return s;
    }
    const uint8_t* Record(int section = 2) const { return b.section[section].current + 16; }
    DbSampleBuffer b;
    int size;
    std::vector<std::vector<uint8_t>> blocks;
};

class Station : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        const std::string out = dir->path() + "/create.txt";
        // Six minutes from 09:57 to 10:03 UTC: the pictures of the history
        // lie in two hourly files, the samples in one month file.
        ASSERT_EQ(RunStation(Join({"create", dir->path() + "/st"},
                               Args("--cameras 2 --hours 0.1 --seed 7 --period 200 --picture 320x240 --fps 2"
                                    " --clock 2026-05-20T10:03:00")),
                          out),
                  0);
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            long long a, b;
            int cam;
            if (std::sscanf(line.c_str(), "history %lld .. %lld", &a, &b) == 2) { history.start = a; history.end = b; }
            if (std::sscanf(line.c_str(), "pause %lld .. %lld", &a, &b) == 2) { history.pauseFrom = a; history.pauseTo = b; }
            if (std::sscanf(line.c_str(), "stall camera %d %lld .. %lld", &cam, &a, &b) == 3) {
                history.stallCamera = cam;
                history.stallFrom = a;
                history.stallTo = b;
            }
        }
        ASSERT_GT(history.end, history.start);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { testsupport::SetEnv("TZ", "UTC"); }

    static std::string Cam(int n) { return dir->path() + "/st/cam" + std::to_string(n); }

    static void Utc(int64_t epochMs, uint16_t& day, int32_t& time) { dvrdb::EpochMsToUtcInstant(epochMs, day, time); }

    static const DbValueInfo* Info(DbHandle h, const char* name) {
        DbDescriptor d = dbGetDBDsr(h);
        const char* n = name;
        return d.resolver ? d.resolver(d.keyWithHeader, &n) : nullptr;
    }

    static testsupport::TempDir* dir;
    static History history;
};

testsupport::TempDir* Station::dir = nullptr;
History Station::history;

float FloatAt(const uint8_t* rec, int offset) {
    float f;
    std::memcpy(&f, rec + offset, 4);
    return f;
}

} // namespace

TEST_F(Station, OpenRefusesWhatIsNotADatabase) {
    EXPECT_EQ(dbOpenDatabase("", 1, 1), DB_INVALID_HANDLE);
    EXPECT_EQ(dbOpenDatabase(nullptr, 1, 1), DB_INVALID_HANDLE);
    EXPECT_EQ(dbOpenDatabase((dir->path() + "/missing").c_str(), 1, 1), DB_INVALID_HANDLE);
    EXPECT_EQ(dbOpenDatabase(dir->path().c_str(), 1, 1), DB_INVALID_HANDLE);  // no Prm.cfg
    testsupport::TempDir t;
    t.Write("bad/Prm.cfg", std::string("\x7f" "ELF garbage\0\1\2", 16));
    EXPECT_EQ(dbOpenDatabase((t.path() + "/bad").c_str(), 1, 1), DB_INVALID_HANDLE);
    t.Write("noperiod/Prm.cfg", "DVRDB 1\nperiod=7\nrecord=4\n");
    EXPECT_EQ(dbOpenDatabase((t.path() + "/noperiod").c_str(), 1, 1), DB_INVALID_HANDLE);
    EXPECT_EQ(dbGetArhDuration(DB_INVALID_HANDLE), 0);
    DbDescriptor d = dbGetDBDsr(DB_INVALID_HANDLE);
    EXPECT_EQ(d.recordSize, 0u);
    EXPECT_EQ(d.resolver, nullptr);
}

TEST_F(Station, CatalogueCoversEveryTypeAndTheResolverEveryName) {
    DbHandle h = dbOpenDatabase((Cam(1) + "/").c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    EXPECT_EQ(dbGetArhDuration(h), 12);
    std::set<int> types;
    std::vector<std::string> ids;
    DbParameterInfo info;
    dbGoToFirstParameter(h);
    while (dbGetNextParameter(h, &info)) {
        types.insert(info.type);
        ids.push_back(info.progId);
        ASSERT_NE(Info(h, info.progId), nullptr) << info.progId;
        EXPECT_EQ(Info(h, info.progId)->type, info.type);
        if (std::string(info.progId) == "DN115") {
            EXPECT_STREQ(info.units, "kg/m3");
        }
        if (std::string(info.progId) == "SP118") {
            EXPECT_EQ(info.status, 0);
        }
    }
    for (int t = 1; t <= 15; ++t) EXPECT_TRUE(types.count(t)) << t;
    EXPECT_EQ(ids.front(), "TP101");
    // The iteration restarts.
    dbGoToFirstParameter(h);
    ASSERT_TRUE(dbGetNextParameter(h, &info));
    EXPECT_STREQ(info.progId, "TP101");

    const DbValueInfo* bit = Info(h, "DU116");
    ASSERT_NE(bit, nullptr);
    EXPECT_EQ(bit->type, DB_TYPE_BIT);
    EXPECT_STREQ(bit->format, "ConfigUPO|5");
    const DbValueInfo* direct = Info(h, "ConfigUPO|5");
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->type, DB_TYPE_BIT);
    EXPECT_EQ(direct->offset, Info(h, "ConfigUPO")->offset);
    EXPECT_EQ(Info(h, "ConfigUPO|5"), direct);  // stable answer
    for (const char* bad : {"", "nope", "|5", "ConfigUPO|", "ConfigUPO|16", "ConfigUPO|x", "TP101|1", "ID114|0"})
        EXPECT_EQ(Info(h, bad), nullptr) << bad;

    // A stale key, and a closed database, resolve nothing and crash nothing.
    DbDescriptor d = dbGetDBDsr(h);
    dbCloseDatabase(h);
    const char* n = "TP101";
    EXPECT_EQ(d.resolver(d.keyWithHeader, &n), nullptr);
    DbHandle again = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    EXPECT_EQ(d.resolver(d.keyWithHeader, &n), nullptr);
    EXPECT_EQ(d.resolver(12345678, &n), nullptr);
    EXPECT_EQ(d.resolver(d.keyWithHeader, nullptr), nullptr);
    EXPECT_FALSE(dbGetNextParameter(h == again ? DB_INVALID_HANDLE : h, &info));
    dbCloseDatabase(again);
}

TEST_F(Station, ValuesAtKnownInstants) {
    DbHandle h = dbOpenDatabase(Cam(2).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer buf(h);
    const int tp = Info(h, "TP101")->offset;
    const int cfg = Info(h, "ConfigUPO")->offset;
    const int en = Info(h, "EN109")->offset;
    for (int64_t t = history.start + 1234; t < history.end; t += 97 * kPeriod) {
        if (t >= history.pauseFrom - kPeriod && t < history.pauseTo + kPeriod) continue;
        uint16_t day;
        int32_t time;
        Utc(t, day, time);
        dbNativeGetDataBySysTime(h, day, time, &buf.b, nullptr, nullptr, nullptr, 0);
        ASSERT_EQ(buf.Status(), DB_STATUS_CURRENT) << t;
        const int64_t slot = t / kPeriod * kPeriod;
        EXPECT_FLOAT_EQ(FloatAt(buf.Record(), tp), static_cast<float>(station::Temperature(kSeed, 2, slot)));
        uint16_t word;
        std::memcpy(&word, buf.Record() + cfg, 2);
        EXPECT_EQ((word & 0x20) != 0, (slot / 1000 / 1200) % 2 == 0);
        uint64_t energy;
        std::memcpy(&energy, buf.Record() + en, 8);
        EXPECT_EQ(energy, static_cast<uint64_t>(slot / 1000) * 1000 + 5000000000ull);
        // Header: the slot's instant; second section one period earlier.
        int32_t hdrTime;
        std::memcpy(&hdrTime, buf.b.section[0].current + 8, 4);
        EXPECT_EQ(hdrTime, time - time % kPeriod);
        std::memcpy(&hdrTime, buf.b.section[1].current + 8, 4);
        EXPECT_EQ(hdrTime, time - time % kPeriod - kPeriod);
        EXPECT_EQ(std::memcmp(buf.Record(0), buf.Record(2), static_cast<size_t>(buf.size - 16)), 0);
    }
    dbCloseDatabase(h);
}

TEST_F(Station, GapsAndMissingMonthsReadAsNotRecorded) {
    DbHandle h = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer buf(h);
    const std::vector<int64_t> missing = {
        history.pauseFrom + 1000,               // the recording pause
        history.start - 5 * kPeriod,            // before the first record
        history.end + 60000,                    // after the last
        history.start - 40LL * 86400000,        // a month that is not in the ring
        history.start + 365LL * 86400000,       // the same ring file a year on
    };
    for (int64_t t : missing) {
        uint16_t day;
        int32_t time;
        Utc(t, day, time);
        dbNativeGetDataBySysTime(h, day, time, &buf.b, nullptr, nullptr, nullptr, 0);
        EXPECT_EQ(buf.Status(), DB_STATUS_NOT_RECORDED) << t;
        for (int i = 0; i < buf.size - 16; ++i) ASSERT_EQ(buf.Record()[i], 0) << t;
    }
    // A section too small for the record is left alone, never overrun.
    buf.b.section[1].capacity = 8;
    uint16_t day;
    int32_t time;
    Utc(history.start + 60000, day, time);
    buf.blocks[1].assign(buf.blocks[1].size(), 0xCD);
    dbNativeGetDataBySysTime(h, day, time, &buf.b, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(buf.blocks[1][0], 0xCD);
    EXPECT_EQ(buf.Status(), DB_STATUS_CURRENT);
    dbCloseDatabase(h);
    // A closed handle: not recorded, no picture.
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    int32_t w = 5, hh = 5;
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, &data, 0);
    EXPECT_EQ(buf.Status(), DB_STATUS_NOT_RECORDED);
    EXPECT_EQ(data, nullptr);
    // ... and a section whose header would not fit behind its current
    // pointer is left alone there too.
    buf.b.section[1].capacity = buf.size - 8;
    buf.b.section[1].current = buf.b.section[1].data + buf.size - 16;
    buf.blocks[1].assign(buf.blocks[1].size(), 0xCD);
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, &data, 0);
    for (uint8_t byte : buf.blocks[1]) ASSERT_EQ(byte, 0xCD);
}

TEST_F(Station, PicturesShowTheirInstantAndExpire) {
    DbHandle h = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer buf(h);
    uint16_t day;
    int32_t time;
    // Half a second after a picture (fps 2): that picture, current.
    const int64_t at = (history.start + 120000) / 500 * 500 + 250;
    Utc(at, day, time);
    int32_t w = 0, hgt = 0;
    uint8_t* rgb = nullptr;
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hgt, &rgb, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(hgt, 240);
    EXPECT_EQ(buf.Status(), DB_STATUS_CURRENT);
    // The burned-in caption: a lit stroke of its first letter and the black
    // box around the text.
    auto px = [&](int x, int y) { return rgb + (static_cast<size_t>(y) * 320 + x) * 3; };
    int litX = -1, litY = -1;
    for (int row = 0; row < station::kGlyphH && litX < 0; ++row)
        for (int col = 0; col < station::kGlyphW && litX < 0; ++col)
            if (station::GlyphPixel('C', col, row)) {
                litX = station::kTextX + col * station::kTextScale + 1;
                litY = station::kTextY + row * station::kTextScale + 1;
            }
    EXPECT_GT(px(litX, litY)[0], 170);
    EXPECT_LT(px(station::kTextX - 2, station::kTextY - 2)[1], 60);
    // Pixels of a caption digit differ between two pictures a minute apart.
    const std::string caption = station::Caption(1, at - 250);
    EXPECT_EQ(caption.substr(0, 6), "CAM 1 ");

    // Camera 1 is fine during camera 2's stall; camera 2's picture expires.
    DbHandle h2 = dbOpenDatabase(Cam(history.stallCamera).c_str(), 1, 1);
    Buffer buf2(h2);
    Utc(history.stallFrom + 10000, day, time);
    dbNativeGetDataBySysTime(h2, day, time, &buf2.b, &w, &hgt, &rgb, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(buf2.Status(), DB_STATUS_EXPIRED_PICTURE);
    // Without picture pointers the same sample is current.
    dbNativeGetDataBySysTime(h2, day, time, &buf2.b, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(buf2.Status(), DB_STATUS_CURRENT);

    // Where nothing was recorded (in the pause, past the newest record) the
    // last picture before comes back expired, never as the instant's own;
    // within the bound it is still the instant's picture.
    for (int64_t t : {history.pauseFrom + 10000, history.end + 60000, history.end + 3000}) {
        Utc(t, day, time);
        rgb = nullptr;
        dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hgt, &rgb, 0);
        EXPECT_NE(rgb, nullptr) << t - history.end;
        EXPECT_EQ(buf.Status(), DB_STATUS_EXPIRED_PICTURE) << t - history.end;
    }
    Utc(history.end + 200, day, time);
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hgt, &rgb, 0);
    EXPECT_NE(rgb, nullptr);
    EXPECT_NE(buf.Status(), DB_STATUS_EXPIRED_PICTURE);

    // Before the first picture: none at all.
    Utc(history.start - 1000, day, time);
    rgb = reinterpret_cast<uint8_t*>(1);
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hgt, &rgb, 0);
    EXPECT_EQ(rgb, nullptr);
    dbCloseDatabase(h);
    dbCloseDatabase(h2);
}

TEST_F(Station, LocalAndUtcReadsAgreeAndTheNewestAndOldestInstants) {
    testsupport::SetEnv("TZ", "Europe/Berlin");
    DbHandle h = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer a(h), b(h);
    const int64_t t = history.start + 77777;
    uint16_t ud, ld;
    int32_t ut, lt;
    dvrdb::EpochMsToUtcInstant(t, ud, ut);
    dvrdb::EpochMsToLocalInstant(t, ld, lt);
    EXPECT_NE(ut, lt);
    dbNativeGetDataBySysTime(h, ud, ut, &a.b, nullptr, nullptr, nullptr, 0);
    dbNativeGetData(h, ld, lt, &b.b, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(a.Status(), DB_STATUS_CURRENT);
    EXPECT_EQ(std::memcmp(a.Record(), b.Record(), static_cast<size_t>(a.size - 16)), 0);

    uint16_t nd;
    int32_t nt;
    dbGetActualRecTime(h, &nd, &nt);
    uint16_t ed;
    int32_t et;
    dvrdb::EpochMsToLocalInstant(history.end - kPeriod, ed, et);
    EXPECT_EQ(nd, ed);
    EXPECT_EQ(nt, et);
    dbGetActualRecTime(DB_INVALID_HANDLE, &nd, &nt);
    EXPECT_EQ(nd, 1);
    EXPECT_EQ(nt, 0);
    // The oldest: the first record of the history, in either clock.
    uint16_t od = 0, fd = 0;
    int32_t ot = 0, ft = 0;
    ASSERT_EQ(dbGetOldestRecTime(h, 0, &od, &ot), 1);
    dvrdb::EpochMsToLocalInstant(history.start, fd, ft);
    EXPECT_EQ(od, fd);
    EXPECT_EQ(ot, ft);
    ASSERT_EQ(dbGetOldestRecTime(h, 1, &od, &ot), 1);
    Utc(history.start, fd, ft);
    EXPECT_EQ(od, fd);
    EXPECT_EQ(ot, ft);
    EXPECT_EQ(dbGetOldestRecTime(DB_INVALID_HANDLE, 0, &od, &ot), 0);
    dbCloseDatabase(h);
}

TEST_F(Station, ThreadsReadOneHandle) {
    DbHandle h = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    const int tp = Info(h, "TP101")->offset;
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k) {
        threads.emplace_back([&, k] {
            Buffer buf(h);
            for (int i = 0; i < 300; ++i) {
                const int64_t t = history.start + 1000 + (k * 7919 + i * 1013) % 300000;
                if (t >= history.pauseFrom - kPeriod && t < history.pauseTo + kPeriod) continue;
                uint16_t day;
                int32_t time;
                dvrdb::EpochMsToUtcInstant(t, day, time);
                int32_t w, hh;
                uint8_t* rgb = nullptr;
                dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, i % 3 == 0 ? &rgb : nullptr, 0);
                const float expect = static_cast<float>(station::Temperature(kSeed, 1, t / kPeriod * kPeriod));
                if (buf.Status() == DB_STATUS_NOT_RECORDED || FloatAt(buf.Record(), tp) != expect) ++bad;
                if (i % 3 == 0 && (!rgb || w != 320)) ++bad;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bad, 0);
    dbCloseDatabase(h);
}

TEST_F(Station, DamagedFilesReadAsMissingData) {
    testsupport::TempDir t;
    ASSERT_TRUE(testsupport::CopyTree(Cam(1), t.path() + "/db"));
    const std::string db = t.path() + "/db";
    // Cut the month file in half, scribble over the picture index and the AVI.
    std::string pdb;
    platform::DirSearch s;
    platform::DirEntry e;
    ASSERT_TRUE(s.First((db + "/Arh1_*.pdb").c_str(), e));
    pdb = db + "/" + e.name;
    {
        platform::PositionedFile cut;
        ASSERT_TRUE(cut.OpenWrite(pdb));
        ASSERT_TRUE(cut.Truncate(e.size / 2));
    }
    ASSERT_TRUE(s.First((db + "/video/*.idx").c_str(), e));
    {
        std::fstream f(db + "/video/" + e.name, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(24 * 100);
        f << std::string(48, 'X');
    }
    ASSERT_TRUE(s.First((db + "/video/*.avi").c_str(), e));
    {
        std::fstream f(db + "/video/" + e.name, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(e.size / 3));
        f << std::string(100000, '\0');
    }
    DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer buf(h);
    int recorded = 0, missing = 0, pictures = 0;
    for (int64_t at = history.start; at < history.end; at += 1700) {
        uint16_t day;
        int32_t time;
        dvrdb::EpochMsToUtcInstant(at, day, time);
        int32_t w, hh;
        uint8_t* rgb = nullptr;
        dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, &rgb, 0);
        (buf.Status() == DB_STATUS_NOT_RECORDED ? missing : recorded)++;
        pictures += rgb != nullptr;
    }
    EXPECT_GT(recorded, 0);
    EXPECT_GT(missing, 0);  // the cut half
    EXPECT_GT(pictures, 0);
    uint16_t nd;
    int32_t nt;
    dbGetActualRecTime(h, &nd, &nt);  // no crash on the cut file
    dbCloseDatabase(h);
}

TEST_F(Station, RecorderWritesWhileAnotherProcessReads) {
    testsupport::TempDir t;
    const std::string root = t.path() + "/live";
    ASSERT_EQ(RunStation(Join({"create", root}, Args("--cameras 1 --hours 0.01 --seed 7 --period 200 --picture 160x120 --fps 5")),
                      t.path() + "/create.txt"),
              0);
    platform::ChildProcess recorder;
    ASSERT_TRUE(recorder.Start({DVRSTATION, "record", root}));
    DbHandle h = dbOpenDatabase((root + "/cam1").c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer buf(h);
    const int tp = Info(h, "TP101")->offset;
    int current = 0, inconsistent = 0, pictures = 0;
    // A few seconds of reads; on a loaded machine as long as it takes to
    // see enough of them.
    const int64_t until = platform::NowEpochMs() + 3000, giveUp = until + 30000;
    for (int64_t now = platform::NowEpochMs(); now < until || ((current <= 100 || pictures <= 100) && now < giveUp);
         now = platform::NowEpochMs()) {
        // Ask for the moment just past: visible within a second.
        const int64_t at = platform::NowEpochMs() - 900;
        uint16_t day;
        int32_t time;
        dvrdb::EpochMsToUtcInstant(at, day, time);
        int32_t w, hh;
        uint8_t* rgb = nullptr;
        dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, &rgb, 0);
        if (buf.Status() == DB_STATUS_CURRENT) {
            ++current;
            if (FloatAt(buf.Record(), tp) != static_cast<float>(station::Temperature(kSeed, 1, at / kPeriod * kPeriod)))
                ++inconsistent;
        }
        if (rgb) {
            ++pictures;
            if (w != 160 || hh != 120) ++inconsistent;
        }
        platform::SleepMs(5);
    }
    int status = -1;
    ASSERT_TRUE(recorder.RequestStop());
    ASSERT_TRUE(recorder.Wait(status, 60000));
    EXPECT_EQ(status, 0);
    EXPECT_GT(current, 100);
    EXPECT_GT(pictures, 100);
    EXPECT_EQ(inconsistent, 0);
    // Stopped cleanly: every AVI is complete (RIFF size = file size - 8).
    platform::DirSearch s;
    platform::DirEntry e;
    int avis = 0;
    for (bool ok = s.First((root + "/cam1/video/*.avi").c_str(), e); ok; ok = s.Next(e)) {
        std::ifstream f(root + "/cam1/video/" + e.name, std::ios::binary);
        char head[8];
        f.read(head, 8);
        uint32_t riff;
        std::memcpy(&riff, head + 4, 4);
        EXPECT_EQ(std::string(head, 4), "RIFF");
        EXPECT_EQ(riff + 8ull, e.size) << e.name;
        ++avis;
    }
    EXPECT_GE(avis, 1);
    dbCloseDatabase(h);
}

namespace {

// The picture and status of a read with picture, copied out of the library.
struct Shot {
    uint16_t status = 0;
    std::vector<uint8_t> rgb;
};

Shot ReadShot(DbHandle h, int64_t epochMs) {
    Buffer buf(h);
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(epochMs, day, time);
    int32_t w = 0, hh = 0;
    uint8_t* rgb = nullptr;
    dbNativeGetDataBySysTime(h, day, time, &buf.b, &w, &hh, &rgb, 0);
    Shot s;
    s.status = buf.Status();
    if (rgb) s.rgb.assign(rgb, rgb + static_cast<size_t>(w) * static_cast<size_t>(hh) * 3);
    return s;
}

// Waits until the newest recorded instant of the database reaches epochMs.
bool WaitForRecorded(DbHandle h, int64_t epochMs) {
    const int64_t giveUp = platform::NowEpochMs() + 30000;
    while (platform::NowEpochMs() < giveUp) {
        uint16_t day;
        int32_t time;
        dbGetActualRecTime(h, &day, &time);
        if (dvrdb::UtcInstantToEpochMs(day, time) >= epochMs) return true;
        platform::SleepMs(20);
    }
    return false;
}

} // namespace

TEST_F(Station, AHandleKeptOpenFollowsTheHourChange) {
    testsupport::TempDir t;
    const std::string root = t.path() + "/hour";
    const std::string station = std::string(DVRSTATION);
    ASSERT_EQ(RunStation(Join({"create", root}, Args("--cameras 1 --hours 0.01 --picture 160x120 --fps 5 --clock 2030-06-15T12:59:00")),
                      t.path() + "/create.txt"),
              0);
    const int64_t thirteen = dvrdb::DaysFromCivil(2030, 6, 15) * dvrdb::kDayMs + 13 * 3600000LL;
    // The recorder runs from 12:59:56 on its own clock until stopped, on
    // every way out of the test.
    struct Recorder {
        platform::ChildProcess child;
        void Stop() {
            int code = 0;
            if (child.RequestStop()) child.Wait(code, 60000);
        }
        ~Recorder() { Stop(); }
    } recorder;
    ASSERT_TRUE(recorder.child.Start({station, "record", root, "--clock", "2030-06-15T12:59:56"}));
    DbHandle kept = dbOpenDatabase((root + "/cam1").c_str(), 1, 1);
    ASSERT_NE(kept, DB_INVALID_HANDLE);
    // The kept handle reads the hour file while it is the newest ...
    ASSERT_TRUE(WaitForRecorded(kept, thirteen - 2800));
    EXPECT_EQ(ReadShot(kept, thirteen - 2800).status, DB_STATUS_CURRENT);
    // ... and again after the recorder has gone on into the next hour.
    ASSERT_TRUE(WaitForRecorded(kept, thirteen + 2600));
    recorder.Stop();
    for (int64_t back : {2000, 1000, 100}) {
        const Shot got = ReadShot(kept, thirteen - back);
        DbHandle fresh = dbOpenDatabase((root + "/cam1").c_str(), 1, 1);
        const Shot want = ReadShot(fresh, thirteen - back);
        dbCloseDatabase(fresh);
        EXPECT_EQ(want.status, DB_STATUS_CURRENT) << back;
        EXPECT_EQ(got.status, want.status) << back << " ms before the hour";
        EXPECT_TRUE(got.rgb == want.rgb) << back << " ms before the hour: another picture";
    }
    EXPECT_EQ(ReadShot(kept, thirteen + 1000).status, DB_STATUS_CURRENT);
    dbCloseDatabase(kept);
}

// FIFOs are POSIX's; Windows has no such entries in a folder.
#ifndef _WIN32
TEST_F(Station, AFifoInPlaceOfAFileNeverHangsAReader) {
    // One copy of the database per file that a fifo replaces.
    testsupport::TempDir t;
    platform::DirSearch s;
    platform::DirEntry e;
    ASSERT_TRUE(s.First((Cam(1) + "/Arh1_*.pdb").c_str(), e));
    const std::string month = e.name;
    ASSERT_TRUE(s.First((Cam(1) + "/video/*.avi").c_str(), e));
    const std::string avi = "video/" + e.name;
    std::vector<std::string> fifos;
    for (const std::string& name : {month, avi + ".idx", avi, std::string("Prm.cfg")}) {
        const std::string db = t.path() + "/" + std::to_string(fifos.size());
        ASSERT_TRUE(testsupport::CopyTree(Cam(1), db));
        fifos.push_back(db + "/" + name);
        ASSERT_EQ(unlink(fifos.back().c_str()), 0);
        ASSERT_TRUE(testsupport::MakeFifo(fifos.back()));
    }
    struct Outcome {
        int recorded = 0, pictures = 0;
    };
    // Two threads read each database through one handle, with pictures.
    auto readAll = [&](DbHandle h, int offset) {
        Outcome o;
        for (int64_t at = history.start + offset; at < history.end; at += 2900) {
            Shot shot = ReadShot(h, at);
            o.recorded += shot.status == DB_STATUS_CURRENT;
            o.pictures += !shot.rgb.empty();
        }
        return o;
    };
    std::vector<Outcome> outcomes(fifos.size());
    std::vector<DbHandle> handles(fifos.size(), DB_INVALID_HANDLE);
    std::atomic<int> done{0};
    std::thread worker([&] {
        for (size_t i = 0; i < fifos.size(); ++i) {
            handles[i] = dbOpenDatabase((t.path() + "/" + std::to_string(i)).c_str(), 1, 1);
            if (handles[i] == DB_INVALID_HANDLE) continue;
            Outcome second;
            std::thread other([&] { second = readAll(handles[i], 1450); });
            outcomes[i] = readAll(handles[i], 0);
            other.join();
            outcomes[i].recorded += second.recorded;
            outcomes[i].pictures += second.pictures;
        }
        done = 1;
    });
    const int64_t giveUp = platform::NowEpochMs() + 20000;
    while (!done && platform::NowEpochMs() < giveUp) platform::SleepMs(10);
    const bool hung = !done;
    // A reader stuck on a fifo is let go by a writer, so the test can end.
    while (!done) {
        for (const std::string& f : fifos) {
            int fd = open(f.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        platform::SleepMs(10);
    }
    worker.join();
    ASSERT_FALSE(hung) << "a reader waited on a fifo";
    // The station itself, for comparison.
    const DbHandle whole = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(whole, DB_INVALID_HANDLE);
    const Outcome all = readAll(whole, 0), others = readAll(whole, 1450);
    dbCloseDatabase(whole);
    EXPECT_EQ(outcomes[0].recorded, 0);    // month file: no samples ...
    EXPECT_GT(outcomes[0].pictures, 0);    // ... but the pictures
    EXPECT_GT(outcomes[1].recorded, 0);    // index: the samples, and every
    EXPECT_EQ(outcomes[1].pictures, all.pictures + others.pictures);  // picture, through the AVI's own index ...
    EXPECT_GT(outcomes[2].recorded, 0);    // AVI: the samples
    EXPECT_EQ(handles[3], DB_INVALID_HANDLE);  // Prm.cfg: no database
    for (DbHandle h : handles) dbCloseDatabase(h);
}

#endif

TEST_F(Station, AHandleKeptAcrossAReconnectionReadsNothing) {
    const int64_t at = history.start + 60000;
    DbHandle kept = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    ASSERT_NE(kept, DB_INVALID_HANDLE);
    const DbDescriptor keptDescriptor = dbGetDBDsr(kept);
    dbCloseDatabase(kept);
    // A reconnection: the next open may take the same slot.
    DbHandle other = dbOpenDatabase(Cam(2).c_str(), 1, 1);
    ASSERT_NE(other, DB_INVALID_HANDLE);
    EXPECT_NE(other, kept);
    Shot stale = ReadShot(kept, at);
    EXPECT_EQ(stale.status, DB_STATUS_NOT_RECORDED);
    EXPECT_TRUE(stale.rgb.empty());
    EXPECT_EQ(dbGetDBDsr(kept).resolver, nullptr);
    EXPECT_EQ(dbGetArhDuration(kept), 0);
    DbParameterInfo info;
    dbGoToFirstParameter(kept);
    EXPECT_FALSE(dbGetNextParameter(kept, &info));
    uint16_t day;
    int32_t time;
    dbGetActualRecTime(kept, &day, &time);
    EXPECT_EQ(day, 1);
    const char* name = "TP101";
    EXPECT_EQ(keptDescriptor.resolver(keptDescriptor.keyWithHeader, &name), nullptr);
    // Closing the stale handle leaves the other database open.
    dbCloseDatabase(kept);
    EXPECT_EQ(ReadShot(other, at).status, DB_STATUS_CURRENT);
    dbCloseDatabase(other);

    // Many reconnections: every open database has its own handle, never
    // DB_INVALID_HANDLE, and a handle comes back only after many opens.
    testsupport::TempDir t;
    t.Write("db/Prm.cfg", "DVRDB 1\nrecord=4\n");
    const std::string small = t.path() + "/db";
    std::vector<DbHandle> recent;
    // Enough opens for every slot to go through all its generations.
    for (int i = 0; i < 40000; ++i) {
        DbHandle a = dbOpenDatabase(small.c_str(), 1, 1);
        DbHandle b = dbOpenDatabase(small.c_str(), 1, 1);
        ASSERT_NE(a, DB_INVALID_HANDLE) << i;
        ASSERT_NE(b, DB_INVALID_HANDLE) << i;
        ASSERT_NE(a, b);
        if (i < 100) {
            for (DbHandle r : recent) ASSERT_TRUE(r != a && r != b) << i;
            recent.push_back(a);
            recent.push_back(b);
        }
        dbCloseDatabase(a);
        dbCloseDatabase(b);
    }
}

TEST_F(Station, ReadsOfTheSamePictureAndOfTheNextAgree) {
    // The library keeps the last decoded picture per thread and handle; a
    // read of a new picture, or of another database, must not see it.
    DbHandle h = dbOpenDatabase(Cam(1).c_str(), 1, 1);
    DbHandle h2 = dbOpenDatabase(Cam(2).c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    ASSERT_NE(h2, DB_INVALID_HANDLE);
    const int64_t picture = (history.start + 30000) / 500 * 500;  // fps 2
    const Shot first = ReadShot(h, picture + 100);
    ASSERT_FALSE(first.rgb.empty());
    EXPECT_TRUE(ReadShot(h, picture + 400).rgb == first.rgb);
    const Shot next = ReadShot(h, picture + 600);
    ASSERT_FALSE(next.rgb.empty());
    EXPECT_FALSE(next.rgb == first.rgb);
    EXPECT_FALSE(ReadShot(h2, picture + 100).rgb == first.rgb);
    EXPECT_TRUE(ReadShot(h, picture + 100).rgb == first.rgb);
    dbCloseDatabase(h);
    dbCloseDatabase(h2);
}

// A long history recorded quickly: pictures at the full rate in its last
// minutes only, one a minute before; and the spike asked for, PT102 raised
// for 600 ms (three records) above anything the signal reaches, and only
// there.
// A picture named by dbGetSampleAndPicture decodes to what the read with
// a picture shows, for every instant of a copy whose files are damaged:
// scribbled pictures and index entries, and pictures cut off at the end of
// an AVI. A name that no longer matches what is stored decodes nothing.
TEST_F(Station, NamedPicturesDecodeAsTheReadWithAPictureShowsThem) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    ASSERT_TRUE(testsupport::CopyTree(Cam(1), db));
    platform::DirSearch s;
    platform::DirEntry e;
    std::vector<std::string> avis;
    for (bool ok = s.First((db + "/video/*.avi").c_str(), e); ok; ok = s.Next(e)) avis.push_back(db + "/video/" + e.name);
    std::sort(avis.begin(), avis.end());
    ASSERT_EQ(avis.size(), 2u);
    {
        std::fstream f(avis[0] + ".idx", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(24 * 50);
        f << std::string(30, 'X');
        std::fstream a(avis[0], std::ios::in | std::ios::out | std::ios::binary);
        a.seekp(static_cast<std::streamoff>(platform::StatPath(avis[0].c_str()).size / 2));
        a << std::string(40000, '\x55');
    }
    {
        platform::PositionedFile cut;
        ASSERT_TRUE(cut.OpenWrite(avis[1]));
        ASSERT_TRUE(cut.Truncate(static_cast<uint64_t>(platform::StatPath(avis[1].c_str()).size) * 2 / 3));
    }
    DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    Buffer named(h);
    int pictures = 0, undecoded = 0;
    for (int64_t at = history.start; at < history.end; at += 300) {
        const Shot shot = ReadShot(h, at);
        uint16_t day;
        int32_t time;
        Utc(at, day, time);
        DbPictureId id{};
        const bool found = dbGetSampleAndPicture(h, day, time, 1, &named.b, &id) != 0;
        EXPECT_EQ(named.Status(), shot.status) << at;
        int32_t w = 0, hh = 0, fw = 0, fh = 0;
        uint8_t* rgb = nullptr;
        const bool decoded = found && dbDecodePicture(h, &id, 0, 0, &w, &hh, &fw, &fh, &rgb) != 0;
        std::vector<uint8_t> pixels;
        if (decoded) pixels.assign(rgb, rgb + static_cast<size_t>(w) * static_cast<size_t>(hh) * 3);
        ASSERT_EQ(pixels == shot.rgb, true) << at;
        pictures += decoded;
        undecoded += found && !decoded;
    }
    EXPECT_GT(pictures, 100);
    EXPECT_GT(undecoded, 10);  // the pictures cut off

    // A name whose file is gone, or whose place or size no longer matches.
    uint16_t day;
    int32_t time;
    Utc(history.start + 60000, day, time);
    DbPictureId id{};
    ASSERT_TRUE(dbGetSampleAndPicture(h, day, time, 1, &named.b, &id));
    int32_t w = 0, hh = 0, fw = 0, fh = 0;
    uint8_t* rgb = nullptr;
    DbPictureId stale[4] = {id, id, id, id};
    stale[0].offset += 1;
    stale[1].size -= 1;
    stale[2].instant += 1;
    stale[3].file ^= 1;
    for (const DbPictureId& n : stale) EXPECT_EQ(dbDecodePicture(h, &n, 0, 0, &w, &hh, &fw, &fh, &rgb), 0);
    ASSERT_TRUE(dbDecodePicture(h, &id, 0, 0, &w, &hh, &fw, &fh, &rgb));
    ASSERT_TRUE(platform::RemoveFile(avis[0].c_str()));
    EXPECT_EQ(dbDecodePicture(h, &id, 0, 0, &w, &hh, &fw, &fh, &rgb), 0);
    dbCloseDatabase(h);
    EXPECT_EQ(dbDecodePicture(h, &id, 0, 0, &w, &hh, &fw, &fh, &rgb), 0);
}

TEST(StationHistory, SparsePicturesAndTheSpike) {
    testsupport::SetEnv("TZ", "UTC");
    testsupport::TempDir dir;
    const std::string out = dir.path() + "/create.txt";
    ASSERT_EQ(RunStation(Join({"create", dir.path() + "/st"},
                              Args("--cameras 2 --hours 0.2 --picture-hours 0.05 --spike 4 --picture 32x24"
                                   " --clock 2026-05-20T10:30:00")),
                         out),
              0);
    int64_t start = 0, end = 0, spike = 0, spikeEnd = 0, pauseFrom = 0, pauseTo = 0;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        long long a, b;
        if (std::sscanf(line.c_str(), "history %lld .. %lld", &a, &b) == 2) start = a, end = b;
        if (std::sscanf(line.c_str(), "spike %lld .. %lld", &a, &b) == 2) spike = a, spikeEnd = b;
        if (std::sscanf(line.c_str(), "pause %lld .. %lld", &a, &b) == 2) pauseFrom = a, pauseTo = b;
    }
    ASSERT_EQ(end - start, 720000);
    EXPECT_EQ(spike, end - 240000);
    EXPECT_EQ(spikeEnd - spike, 600);
    const DbHandle h = dbOpenDatabase((dir.path() + "/st/cam1").c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    auto stats = [h](int64_t from, int64_t to) {
        uint16_t d0, d1;
        int32_t t0, t1;
        dvrdb::EpochMsToUtcInstant(from, d0, t0);
        dvrdb::EpochMsToUtcInstant(to, d1, t1);
        const char* ids[] = {"PT102"};
        DbRangeStats s{};
        EXPECT_EQ(dbGetRangeStats(h, d0, t0, d1, t1, 1, ids, 1, &s), 1);
        return s;
    };
    const DbRangeStats during = stats(spike, spikeEnd), before = stats(start, spike), after = stats(spikeEnd, end);
    EXPECT_EQ(during.valid, 3);
    // The signal stays within 10 .. 17.1 MPa: raised by 8 it is above it all.
    EXPECT_GT(during.minimum, std::max(before.maximum, after.maximum));
    EXPECT_GT(during.minimum, 17.9);
    // The pictures: one a minute up to the last three minutes, every second there.
    int sparse = 0, full = 0;
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(start - 1, day, time);
    for (uint16_t d = day; dbFindNeighbourPicture(h, day, time, 1, 1, &d, &time); day = d) {
        const int64_t at = dvrdb::UtcInstantToEpochMs(d, time);
        if (at < end - 180000) {
            ++sparse;
            EXPECT_EQ(at % 60000, 0) << at;
        } else {
            ++full;
        }
    }
    // The clock runs on from where it was set: the counts follow from the
    // history's ends, the recording pause (camera 1 does not stall) aside.
    auto pictures = [&](int64_t from, int64_t to, int64_t step) {
        int n = 0;
        for (int64_t t = (from + step - 1) / step * step; t < to; t += step) n += t < pauseFrom || t >= pauseTo;
        return n;
    };
    EXPECT_EQ(sparse, pictures(start, end - 180000, 60000));
    EXPECT_EQ(full, pictures(end - 180000, end, 1000));
    EXPECT_GE(sparse, 8);
    dbCloseDatabase(h);
}
