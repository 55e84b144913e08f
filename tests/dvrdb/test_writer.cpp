// The ring of month files and reads around daylight-saving changes, on
// small databases written directly.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "calendar.h"
#include "dvrdb.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "prm.h"
#include "signals.h"
#include "small_db.h"
#include "store.h"
#include "system.h"
#include "tempdir.h"
#include "video.h"
#include "writer.h"

namespace {

// The argument is passed through as the ring length. With 2, January and March 2026 share one
// month file.
dvrdb::DbConfig SmallConfig(int months) { return testdb::OneValue(months); }

// The value's four bytes in host order form the whole record. ASSERT_TRUE returns only from this
// helper, so a failed write is reported but the caller keeps running.
void Record(dvrdb::Writer& w, int64_t t, int32_t v) {
    uint8_t rec[4];
    std::memcpy(rec, &v, 4);
    ASSERT_TRUE(w.WriteRecord(t, rec));
}

// The one 4-byte value of the small databases at an instant, UTC or local.
int32_t ReadValue(DbHandle h, uint16_t day, int32_t time, bool utc, uint16_t& status) {
    // Builds three zeroed 20-byte sections with their cursors at the start, for the read to fill.
    DbSampleBuffer b{};
    std::vector<uint8_t> blocks[3];
    for (int i = 0; i < 3; ++i) {
        blocks[i].assign(20, 0);
        b.section[i].data = blocks[i].data();
        b.section[i].capacity = 20;
        b.section[i].current = b.section[i].data;
    }
    // utc chooses the UTC read or the local-time read; both take the same day and time pair.
    if (utc) dbNativeGetDataBySysTime(h, day, time, &b, nullptr, nullptr, nullptr, 0);
    else dbNativeGetData(h, day, time, &b, nullptr, nullptr, nullptr, 0);
    // The 16-bit status opens section 0, and the value sits at byte 16 of section 2. Bytes the
    // read leaves untouched stay 0 from the zeroing.
    std::memcpy(&status, blocks[0].data(), 2);
    int32_t v;
    std::memcpy(&v, blocks[2].data() + 16, 4);
    return v;
}

int32_t ReadUtc(DbHandle h, int64_t t, uint16_t& status) {
    uint16_t day;
    int32_t time;
    // Gives the UTC day number and ms of day, matching the UTC read that follows.
    dvrdb::EpochMsToUtcInstant(t, day, time);
    return ReadValue(h, day, time, true, status);
}

} // namespace

TEST(Ring, ANewCycleReplacesTheOldMonthAndItsVideos) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    dvrdb::Writer w;
    std::string error;
    ASSERT_TRUE(w.Create(db, SmallConfig(2), &error)) << error;
    // Month 300 counts from January 2001. With a ring of two, month 302 lands in the same file.
    const int64_t jan = dvrdb::MonthStartEpochMs(12 * 25);  // January 2026, ring file 1
    const int64_t feb = dvrdb::MonthStartEpochMs(12 * 25 + 1);
    const int64_t mar = dvrdb::MonthStartEpochMs(12 * 25 + 2);  // file 1 again
    Record(w, jan + 5000, 11);
    Record(w, feb + 5000, 22);
    std::vector<uint8_t> jpeg, rgb(32 * 32 * 3, 100);
    ASSERT_TRUE(dvrdb::EncodeJpeg(rgb.data(), 32, 32, 80, jpeg));
    ASSERT_TRUE(w.WritePicture(jan + 5000, jpeg.data(), jpeg.size()));
    ASSERT_TRUE(w.WritePicture(feb + 5000, jpeg.data(), jpeg.size()));
    // Builds the expected path of January's video from the picture's instant and ring number 1.
    const std::string janVideo = db + "/video/" + dvrdb::FormatVideoFileName(jan + 5000, 1);
    EXPECT_TRUE(platform::StatPath(janVideo.c_str()).exists);

    // The handle is opened before March is written, so the later reads check that an open handle
    // follows the rewritten file.
    DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    uint16_t status;
    EXPECT_EQ(ReadUtc(h, jan + 5300, status), 11);
    EXPECT_EQ(status, DB_STATUS_CURRENT);

    // Writing into March starts a new cycle in January's file. After Close, January's video and
    // its .idx must be gone while February stays readable.
    Record(w, mar + 7000, 33);
    w.Close();
    EXPECT_FALSE(platform::StatPath(janVideo.c_str()).exists);
    EXPECT_FALSE(platform::StatPath((janVideo + ".idx").c_str()).exists);
    ReadUtc(h, jan + 5300, status);  // the same handle sees the new cycle
    EXPECT_EQ(status, DB_STATUS_NOT_RECORDED);
    EXPECT_EQ(ReadUtc(h, mar + 7000, status), 33);
    EXPECT_EQ(status, DB_STATUS_CURRENT);
    EXPECT_EQ(ReadUtc(h, feb + 5000, status), 22);
    // The month file starts at its first record: its size follows the
    // recorded time, not the calendar.
    EXPECT_LT(platform::StatPath((db + "/Arh1_01.pdb").c_str()).size, 1000u);
    dbCloseDatabase(h);
}

TEST(Ring, LocalReadsAcrossDaylightSaving) {
    testsupport::SetEnv("TZ", "Europe/Berlin");
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, SmallConfig(12), nullptr));
    // 29 March 2026, 00:00 to 02:00 UTC: the local clock skips 02:00-03:00.
    const int64_t from = dvrdb::DaysFromCivil(2026, 3, 29) * dvrdb::kDayMs;
    // Writes one record per second for two UTC hours, each holding its seconds past 00:00 UTC, so
    // a read's value shows which UTC instant it resolved to.
    for (int64_t s = 0; s < 7200; ++s) Record(w, from + s * 1000, static_cast<int32_t>(s));
    w.Close();
    DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    auto readLocal = [&](int hour, int minute, uint16_t& status) {
        DbSystemTime st{};
        st.wYear = 2026;
        st.wMonth = 3;
        st.wDay = 29;
        st.wHour = static_cast<uint16_t>(hour);
        st.wMinute = static_cast<uint16_t>(minute);
        uint16_t day;
        int32_t time;
        dbConvertDateTimeToUAPformat(st, &day, &time);
        return ReadValue(h, day, time, false, status);
    };
    uint16_t status;
    // Local 01:30 is CET, UTC+1, so it reads 00:30 UTC = 1800 s. 03:30 CEST is UTC+2, so it reads
    // 01:30 UTC = 5400 s.
    EXPECT_EQ(readLocal(1, 30, status), 1800);  // 00:30 UTC
    EXPECT_EQ(status, DB_STATUS_CURRENT);
    EXPECT_EQ(readLocal(3, 30, status), 5400);  // 01:30 UTC, summer time
    EXPECT_EQ(readLocal(2, 30, status), 5400);  // the skipped hour reads as 03:30
    testsupport::SetEnv("TZ", nullptr);
    dbCloseDatabase(h);
}

TEST(Formats, VideoNamesAndPrmRoundTrip) {
    const int64_t t = dvrdb::DaysFromCivil(2026, 3, 5) * dvrdb::kDayMs + (13 * 3600 + 4 * 60 + 9) * 1000LL;
    const std::string name = dvrdb::FormatVideoFileName(t, 3);
    // The name is Arh1_, then the date as yyyymmdd, the two-digit ring number, the time as hhmmss
    // and .avi.
    EXPECT_EQ(name, "Arh1_20260305_03_130409.avi");
    EXPECT_TRUE(platform::MatchMask("Arh1_*_03_*.avi", name.c_str()));
    EXPECT_FALSE(platform::MatchMask("Arh1_*_05_*.avi", name.c_str()));
    dvrdb::VideoFileName v;
    ASSERT_TRUE(dvrdb::ParseVideoFileName(name, v));
    EXPECT_EQ(v.startEpochMs, t);
    EXPECT_EQ(v.ringNumber, 3);
    // Rejected names: an index file's name, a seven-digit date, month 13, ring number 13 and a
    // name without the pattern.
    for (const char* bad : {"Arh1_20260305_03_130409.avi.idx", "Arh1_2026030_03_130409.avi", "Arh1_20261305_03_130409.avi",
                            "Arh1_20260305_13_130409.avi", "x"})
        EXPECT_FALSE(dvrdb::ParseVideoFileName(bad, v)) << bad;

    // Of MakeConfig's arguments, only months (6) and fps (2.5) are checked by value. The rest is
    // compared through counts, record size and units.
    dvrdb::DbConfig c = station::MakeConfig(3, 200, 6, 320, 240, 2.5);
    dvrdb::DbConfig back;
    ASSERT_TRUE(dvrdb::ParsePrm(dvrdb::FormatPrm(c), back));
    EXPECT_EQ(back.params.size(), c.params.size());
    EXPECT_EQ(back.recordSize, c.recordSize);
    EXPECT_EQ(back.months, 6);
    EXPECT_EQ(back.fps, 2.5);
    EXPECT_EQ(back.params[0].units, c.params[0].units);
    // Lines that do not fit are dropped; the rest stays.
    std::string text = dvrdb::FormatPrm(c) + "param\tX\t6\t99999\tx\t\t%d\t0\t1\t0\t1\t\nparam\tbroken\n";
    ASSERT_TRUE(dvrdb::ParsePrm(text, back));
    EXPECT_EQ(back.params.size(), c.params.size());
    std::string error;
    // A header with months and record size but no parameter lines must fail and fill the error
    // text.
    EXPECT_FALSE(dvrdb::ParsePrm("DVRDB 1\nmonths=5\nrecord=4\n", back, &error));
    EXPECT_FALSE(error.empty());
}

// A small grey picture as the camera writes it; empty when it cannot be encoded.
std::vector<uint8_t> GreyJpeg() {
    std::vector<uint8_t> jpeg, rgb(32 * 32 * 3, 90);
    if (!dvrdb::EncodeJpeg(rgb.data(), 32, 32, 80, jpeg)) jpeg.clear();
    return jpeg;
}

// The next and previous picture through the library's interface: each
// picture in order both ways, across the files of two hours and a gap of
// several hours, and none beyond the first and the last.
TEST(Video, NeighbourPicturesInOrderAcrossHoursAndGaps) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, SmallConfig(12), nullptr));
    const std::vector<uint8_t> jpeg = GreyJpeg();
    ASSERT_FALSE(jpeg.empty());
    // Sets the start at 03:00 UTC on the first day of month 311. Two pictures fall in the hour
    // before, two in this hour and one five hours later, so the search crosses hour files and an
    // empty stretch.
    const int64_t hour = dvrdb::MonthStartEpochMs(311) + 3 * 3600000;
    const std::vector<int64_t> at = {hour - 900, hour - 250, hour + 40, hour + 1500, hour + 5 * 3600000 + 7};
    for (int64_t a : at) ASSERT_TRUE(w.WritePicture(a, jpeg.data(), jpeg.size()));
    w.Close();

    DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_NE(h, DB_INVALID_HANDLE);
    uint16_t day = 0;
    int32_t time = 0;
    // The search starts a minute before the first picture. Each found instant becomes the start of
    // the next search until none is left.
    dvrdb::EpochMsToUtcInstant(at.front() - 60000, day, time);
    std::vector<int64_t> forward, back;
    while (dbFindNeighbourPicture(h, day, time, 1, 1, &day, &time)) forward.push_back(dvrdb::UtcInstantToEpochMs(day, time));
    EXPECT_EQ(forward, at);
    while (dbFindNeighbourPicture(h, day, time, -1, 1, &day, &time)) back.push_back(dvrdb::UtcInstantToEpochMs(day, time));
    // Searching backwards from the last picture yields all the others, newest first, but not the
    // last one itself.
    EXPECT_EQ(back, std::vector<int64_t>(at.rbegin() + 1, at.rend()));
    // From an instant between pictures, and with no direction.
    dvrdb::EpochMsToUtcInstant(hour + 1000, day, time);
    // From 1 s past the hour, the previous picture is the one at +40 ms. Direction 0 finds
    // nothing.
    ASSERT_EQ(dbFindNeighbourPicture(h, day, time, -1, 1, &day, &time), 1);
    EXPECT_EQ(dvrdb::UtcInstantToEpochMs(day, time), hour + 40);
    EXPECT_EQ(dbFindNeighbourPicture(h, day, time, 0, 1, &day, &time), 0);
    dbCloseDatabase(h);
    // A closed handle must find nothing.
    EXPECT_EQ(dbFindNeighbourPicture(h, day, time, 1, 1, &day, &time), 0);
}

TEST(Video, AnAviWithoutItsIndexFileKeepsItsPictures) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, SmallConfig(12), nullptr));
    const std::vector<uint8_t> jpeg = GreyJpeg();
    ASSERT_FALSE(jpeg.empty());
    const int64_t start = dvrdb::MonthStartEpochMs(311) + 3600000;
    // Irregular instants, as a stalling camera gives them.
    const std::vector<int64_t> at = {start, start + 1000, start + 2000, start + 9000, start + 9500};
    for (int64_t a : at) ASSERT_TRUE(w.WritePicture(a, jpeg.data(), jpeg.size()));
    w.Close();

    // Each search uses a fresh VideoLibrary, so nothing read before the index is removed carries
    // over. A result counts only when its bytes equal the written picture; otherwise -1.
    auto find = [&](int64_t when) {
        dvrdb::VideoLibrary lib(db + "/video");
        int64_t got = -1;
        std::vector<uint8_t> bytes;
        if (!lib.FindPicture(when, 3600000, got, bytes) || bytes != jpeg) return int64_t(-1);
        return got;
    };
    const std::vector<int64_t> asked = {start + 500, start + 8000, start + 9200, start + 20000};
    std::vector<int64_t> withIndex;
    for (int64_t a : asked) withIndex.push_back(find(a));
    // Each search returns the latest picture at or before the asked instant, not the nearest one.
    // start+8000 gives start+2000 though start+9000 is closer, and start+20000 gives the last
    // picture.
    EXPECT_EQ(withIndex, (std::vector<int64_t>{start, start + 2000, start + 9000, start + 9500}));
    platform::DirSearch s;
    platform::DirEntry e;
    // Removes the first .idx beside the videos. The same searches must then give the same answers
    // from the .avi alone.
    ASSERT_TRUE(s.First((db + "/video/*.idx").c_str(), e));
    const std::string idx = db + "/video/" + e.name;
    ASSERT_TRUE(platform::RemoveFile(idx.c_str()));
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(find(asked[i]), withIndex[i]);
    // Something that is no index file in its place reads as a missing one.
#ifndef _WIN32
    ASSERT_EQ(mkfifo(idx.c_str(), 0644), 0);
    // With a fifo at the index path, the searches must still return and answer as if there were no
    // index.
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(find(asked[i]), withIndex[i]) << "a fifo as index";
    ASSERT_TRUE(platform::RemoveFile(idx.c_str()));
#endif
    // A folder in the index's place must also read as no index.
    ASSERT_EQ(platform::MakeDirectory(idx.c_str()), platform::MakeDirResult::Created);
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(find(asked[i]), withIndex[i]) << "a folder as index";
}
