// Month files read through a mapping: a ring reuse while a reader holds the
// old file, a file that grows, a missing month, damaged and cut slots, the
// older file version, and series reads against single reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calendar.h"
#include "dvrdb.h"
#include "guards.h"
#include "platform/platform.h"
#include "prm.h"
#include "small_db.h"
#include "store.h"
#include "system.h"
#include "tempdir.h"
#include "writer.h"

namespace {

using testdb::OneValue;

// The value recorded at an instant names the instant, so a value read
// from another month or slot shows.
int32_t ValueAt(int64_t t) { return static_cast<int32_t>(t / 1000 % 1000000007); }

void Record(dvrdb::Writer& w, int64_t t) {
    const int32_t v = ValueAt(t);
    ASSERT_TRUE(w.WriteRecord(t, reinterpret_cast<const uint8_t*>(&v))) << t;
}

struct Sample {
    uint16_t status = 0;
    int32_t value = 0;
    std::vector<uint8_t> bytes;  // the three sections
};

struct Buffer {
    Buffer() {
        for (int i = 0; i < 3; ++i) {
            blocks[i].assign(20, 0xAB);
            b.section[i].data = blocks[i].data();
            b.section[i].capacity = 20;
            b.section[i].current = b.section[i].data;
        }
    }
    Sample Get() const {
        Sample s;
        std::memcpy(&s.status, blocks[0].data(), 2);
        std::memcpy(&s.value, blocks[2].data() + 16, 4);
        for (const auto& block : blocks) s.bytes.insert(s.bytes.end(), block.begin(), block.end());
        return s;
    }
    DbSampleBuffer b{};
    std::vector<uint8_t> blocks[3];
};

Sample ReadUtc(DbHandle h, int64_t t) {
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(t, day, time);
    Buffer buf;
    dbNativeGetDataBySysTime(h, day, time, &buf.b, nullptr, nullptr, nullptr, 0);
    return buf.Get();
}

int64_t Syscr() {
    std::ifstream in("/proc/self/io");
    std::string key;
    long long value;
    while (in >> key >> value)
        if (key == "syscr:") return value;
    return -1;
}

class MappedMonth : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string db = dir.path() + "/db";
    const int64_t m0 = dvrdb::MonthStartEpochMs(12 * 25);  // January 2026
};

} // namespace

TEST_F(MappedMonth, ARingReuseWhileAReaderHoldsTheOldFile) {
    // One month per ring: every month replaces the file of the month before.
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(1), nullptr));
    constexpr int kRecords = 400;
    for (int i = 0; i < kRecords; ++i) Record(w, m0 + i * 1000);
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_EQ(ReadUtc(h, m0 + 200500).value, ValueAt(m0 + 200000));

    // Two threads read instants of every month so far while the writer
    // moves on month by month: a read gives the record of its own instant
    // or none, never another month's and never a crash.
    std::atomic<int> month{0}, wrong{0}, current{0};
    std::atomic<bool> stop{false};
    auto reader = [&](unsigned seed) {
        std::mt19937 rng(seed);
        while (!stop) {
            const int m = static_cast<int>(rng() % static_cast<unsigned>(month + 1));
            const int64_t t = dvrdb::MonthStartEpochMs(12 * 25 + m) + static_cast<int64_t>(rng() % kRecords) * 1000;
            const Sample s = ReadUtc(h, t + 300);
            if (s.status == DB_STATUS_CURRENT) {
                ++current;
                if (s.value != ValueAt(t)) ++wrong;
            }
        }
    };
    std::thread a(reader, 1u), b(reader, 2u);
    for (int m = 1; m <= 8; ++m) {
        const int64_t start = dvrdb::MonthStartEpochMs(12 * 25 + m);
        for (int i = 0; i < kRecords; ++i) Record(w, start + i * 1000);
        month = m;
        platform::SleepMs(20);
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(current, 0);
    // The replaced months read as not recorded, the newest as recorded.
    EXPECT_EQ(ReadUtc(h, m0 + 200500).status, DB_STATUS_NOT_RECORDED);
    const int64_t last = dvrdb::MonthStartEpochMs(12 * 25 + 8);
    EXPECT_EQ(ReadUtc(h, last + 1000).value, ValueAt(last + 1000));
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, AFileThatGrowsIsReadToItsEnd) {
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    for (int i = 0; i < 100; ++i) Record(w, m0 + i * 1000);
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    EXPECT_EQ(ReadUtc(h, m0 + 99000).status, DB_STATUS_CURRENT);
    EXPECT_EQ(ReadUtc(h, m0 + 100000).status, DB_STATUS_NOT_RECORDED);
    // Each record is read right after it was written, singly and in a series.
    for (int i = 100; i < 300; ++i) {
        Record(w, m0 + i * 1000);
        const Sample s = ReadUtc(h, m0 + i * 1000);
        ASSERT_EQ(s.status, DB_STATUS_CURRENT) << i;
        ASSERT_EQ(s.value, ValueAt(m0 + i * 1000));
    }
    for (int i = 300; i < 320; ++i) Record(w, m0 + i * 1000);
    std::vector<Buffer> bufs(320);
    std::vector<DbSampleBuffer*> ptrs;
    for (Buffer& b : bufs) ptrs.push_back(&b.b);
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(m0, day, time);
    dbReadSeries(h, day, time, 1000, 320, 1, ptrs.data());
    for (int i = 0; i < 320; ++i) EXPECT_EQ(bufs[static_cast<size_t>(i)].Get().value, ValueAt(m0 + i * 1000)) << i;
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, AMissingMonthReadsAsNotRecordedUntilItsFileAppears) {
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    Record(w, m0 + 5000);
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    const int64_t feb = dvrdb::MonthStartEpochMs(12 * 25 + 1);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(ReadUtc(h, feb + i * 1000).status, DB_STATUS_NOT_RECORDED);
    Record(w, feb + 3000);
    // A missing file is remembered for a second at most.
    platform::SleepMs(1100);
    EXPECT_EQ(ReadUtc(h, feb + 3000).value, ValueAt(feb + 3000));
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, ReadsOfAMappedMonthMakeNoReadCall) {
    // Linux counts a process's read calls. Windows has no such file; under
    // Wine the path reaches the Linux count of Wine's own process, whose
    // calls to its server are read calls too.
    if (testsupport::kWindows || Syscr() < 0) GTEST_SKIP() << "no count of read calls (Linux's /proc/self/io)";
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    for (int i = 0; i < 2000; ++i) Record(w, m0 + i * 1000);
    w.Close();
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ReadUtc(h, m0);
    // Reading /proc/self/io takes read calls of its own.
    const int64_t first = Syscr();
    const int64_t own = Syscr() - first;
    const int64_t before = Syscr();
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ReadUtc(h, m0 + i * 1000 + 1).value, ValueAt(m0 + i * 1000));
    EXPECT_EQ(Syscr() - before, own);
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, DamagedSlotsReadAsNotRecordedAndTheirNeighboursRead) {
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    for (int i = 0; i < 10; ++i) Record(w, m0 + i * 1000);
    w.Close();
    const std::string pdb = db + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(12 * 25, 12));
    // Slot k lies at 64 + k * 20: instant, checksum, marker, record.
    const struct {
        int slot, offset;
        const char* what;
    } damages[] = {{2, 17, "a byte of the record"}, {4, 0, "the instant"}, {6, 9, "the checksum"}, {8, 13, "the marker"}};
    {
        platform::PositionedFile f;
        ASSERT_TRUE(f.OpenWrite(pdb));
        for (const auto& d : damages) {
            const uint8_t junk = 0x5A;
            ASSERT_TRUE(f.WriteAt(static_cast<uint64_t>(64 + d.slot * 20 + d.offset), &junk, 1));
        }
    }
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    for (const auto& d : damages) {
        EXPECT_EQ(ReadUtc(h, m0 + d.slot * 1000).status, DB_STATUS_NOT_RECORDED) << d.what;
        const Sample next = ReadUtc(h, m0 + (d.slot + 1) * 1000);
        EXPECT_EQ(next.value, ValueAt(m0 + (d.slot + 1) * 1000)) << d.what;
        uint16_t before;
        std::memcpy(&before, next.bytes.data() + 20, 2);  // the second section: the slot before
        EXPECT_EQ(before, DB_STATUS_NOT_RECORDED) << d.what;
    }
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, AFileCutUnderItsReaderNeverEndsTheReader) {
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    for (int i = 0; i < 3000; ++i) Record(w, m0 + i * 1000);
    w.Close();
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_EQ(ReadUtc(h, m0 + 2900000).value, ValueAt(m0 + 2900000));
    // Another program cuts the file in place (the recorder never does).
    // Windows refuses to cut a file below a view of it: there the reader
    // goes on reading the whole file.
    const std::string pdb = db + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(12 * 25, 12));
    platform::PositionedFile f;
    ASSERT_TRUE(f.OpenWrite(pdb));
    const bool cut = f.Truncate(64 + 1000 * 20);
    EXPECT_EQ(cut, !testsupport::kWindows);
    const uint16_t lost = cut ? DB_STATUS_NOT_RECORDED : DB_STATUS_CURRENT;
    EXPECT_EQ(ReadUtc(h, m0 + 2900000).status, lost);
    EXPECT_EQ(ReadUtc(h, m0 + 2000000).status, lost);
    EXPECT_EQ(ReadUtc(h, m0 + 500000).value, ValueAt(m0 + 500000));
    dbCloseDatabase(h);
}

TEST_F(MappedMonth, FilesOfTheFirstVersionAreReadAndContinued) {
    // The end of January in a month file as recorders wrote it before
    // (FNV-1a slot checksums), the recorder of now going on into February.
    platform::MakeDirectory(db.c_str());
    const dvrdb::DbConfig c = OneValue(12);
    const std::string prm = dvrdb::FormatPrm(c);
    ASSERT_TRUE(platform::WriteFileAtomic(db + "/Prm.cfg", prm.data(), prm.size()));
    const int64_t feb = dvrdb::MonthStartEpochMs(12 * 25 + 1);
    const int64_t first = feb - 10000;
    dvrdb::MonthFileHeader h;
    h.monthIndex = 12 * 25;
    h.periodMs = 1000;
    h.recordSize = 4;
    h.baseSlot = dvrdb::SlotIndex(first, 1000);
    h.version = 1;
    std::string bytes(64, '\0');
    dvrdb::FormatMonthHeader(h, reinterpret_cast<uint8_t*>(&bytes[0]));
    for (int64_t t = first; t < first + 5000; t += 1000) {
        uint8_t slot[20];
        const int32_t v = ValueAt(t);
        dvrdb::FormatSlot(slot, t, reinterpret_cast<const uint8_t*>(&v), 4, 1);
        bytes.append(reinterpret_cast<const char*>(slot), sizeof slot);
    }
    const std::string pdb = db + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(12 * 25, 12));
    ASSERT_TRUE(platform::WriteFileAtomic(pdb, bytes.data(), bytes.size()));
    dvrdb::Writer w;
    ASSERT_TRUE(w.Open(db, nullptr));
    for (int64_t t = first + 5000; t < feb + 10000; t += 1000) Record(w, t);
    w.Close();
    platform::PositionedFile f;
    ASSERT_TRUE(f.OpenRead(pdb));
    dvrdb::MonthFileHeader back;
    ASSERT_TRUE(dvrdb::ReadMonthHeader(f, back));
    EXPECT_EQ(back.version, 1);  // January kept its version
    // Singly and in one series across both files.
    const DbHandle d = dbOpenDatabase(db.c_str(), 1, 1);
    for (int64_t t = first; t < feb + 10000; t += 1000) EXPECT_EQ(ReadUtc(d, t).value, ValueAt(t)) << t - feb;
    std::vector<Buffer> bufs(20);
    std::vector<DbSampleBuffer*> ptrs;
    for (Buffer& b : bufs) ptrs.push_back(&b.b);
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(first + 500, day, time);
    dbReadSeries(d, day, time, 1000, 20, 1, ptrs.data());
    for (int i = 0; i < 20; ++i) {
        const Sample s = bufs[static_cast<size_t>(i)].Get();
        EXPECT_EQ(s.status, DB_STATUS_CURRENT) << i;
        EXPECT_EQ(s.value, ValueAt(first + i * 1000)) << i;
        uint16_t before;
        std::memcpy(&before, s.bytes.data() + 20, 2);
        EXPECT_EQ(before, i == 0 ? DB_STATUS_NOT_RECORDED : DB_STATUS_CURRENT) << i;
    }
    dbCloseDatabase(d);
}

TEST_F(MappedMonth, SeriesReadsEqualSingleReads) {
    // Across a daylight-saving change and a month boundary, local and UTC,
    // steps that are and are not whole periods, before and after the records.
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    const int64_t from = dvrdb::DaysFromCivil(2026, 3, 28) * dvrdb::kDayMs + 22 * 3600000LL;
    for (int64_t t = from; t < from + 8 * 3600000LL; t += 1000)
        if ((t / 1000) % 97 != 0) Record(w, t);  // with holes
    const int64_t april = dvrdb::MonthStartEpochMs(12 * 25 + 3);
    for (int64_t t = april - 600000; t < april + 600000; t += 1000) Record(w, t);
    w.Close();
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    const struct {
        int64_t start, step;
        int count;
    } series[] = {{from - 7000, 1000, 500}, {from + 3500, 777, 3000}, {from, 60000, 480},
                  {april - 700000, 1500, 900}, {april - 1, 1, 5}};
    for (const auto& s : series) {
        for (int utc = 0; utc < 2; ++utc) {
            uint16_t day;
            int32_t time;
            if (utc) dvrdb::EpochMsToUtcInstant(s.start, day, time);
            else dvrdb::EpochMsToLocalInstant(s.start, day, time);
            std::vector<Buffer> bufs(static_cast<size_t>(s.count));
            std::vector<DbSampleBuffer*> ptrs;
            for (Buffer& b : bufs) ptrs.push_back(&b.b);
            dbReadSeries(h, day, time, s.step, s.count, utc, ptrs.data());
            int differ = 0;
            for (int i = 0; i < s.count; ++i) {
                // The series steps in elapsed time from its start.
                uint16_t d;
                int32_t t;
                dbEpochMsToInstant(dbInstantToEpochMs(day, time, utc) + i * s.step, utc, &d, &t);
                Buffer one;
                if (utc) dbNativeGetDataBySysTime(h, d, t, &one.b, nullptr, nullptr, nullptr, 0);
                else dbNativeGetData(h, d, t, &one.b, nullptr, nullptr, nullptr, 0);
                differ += one.Get().bytes != bufs[static_cast<size_t>(i)].Get().bytes;
            }
            EXPECT_EQ(differ, 0) << "start " << s.start << " step " << s.step << (utc ? " UTC" : " local");
            // A read of some sections fills those as the whole read does
            // and leaves the others as they were.
            for (int32_t mask : {0, DB_SECTION_FIRST, DB_SECTION_SECOND, DB_SECTION_THIRD,
                                 DB_SECTION_FIRST | DB_SECTION_THIRD}) {
                std::vector<Buffer> part(static_cast<size_t>(s.count));
                std::vector<DbSampleBuffer*> partPtrs;
                for (Buffer& b : part) partPtrs.push_back(&b.b);
                dbReadSeriesSections(h, day, time, s.step, s.count, utc, mask, partPtrs.data());
                int wrong = 0;
                for (size_t i = 0; i < part.size(); ++i)
                    for (int k = 0; k < 3; ++k)
                        wrong += part[i].blocks[k] !=
                                 ((mask & (1 << k)) ? bufs[i].blocks[k] : std::vector<uint8_t>(20, 0xAB));
                EXPECT_EQ(wrong, 0) << "sections " << mask << ", start " << s.start << (utc ? " UTC" : " local");
            }
        }
    }
    // A handle that is not open: the sections asked for read as not recorded.
    dbCloseDatabase(h);
    Buffer closed;
    DbSampleBuffer* closedPtr = &closed.b;
    dbReadSeriesSections(h, 9000, 0, 1000, 1, 1, DB_SECTION_THIRD, &closedPtr);
    uint16_t status;
    std::memcpy(&status, closed.blocks[2].data(), 2);
    EXPECT_EQ(status, DB_STATUS_NOT_RECORDED);
    EXPECT_EQ(closed.blocks[0], std::vector<uint8_t>(20, 0xAB));
}

TEST_F(MappedMonth, LocalSeriesReadBothPassesOfARepeatedHourAndNoSkippedHour) {
    // Berlin: 25 October 2026 03:00 CEST goes back to 02:00 CET; 29 March
    // 2026 02:00 CET goes forward to 03:00 CEST.
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, OneValue(12), nullptr));
    const int64_t autumn = dvrdb::DaysFromCivil(2026, 10, 24) * dvrdb::kDayMs + 22 * 3600000LL;  // 00:00 CEST
    const int64_t spring = dvrdb::DaysFromCivil(2026, 3, 28) * dvrdb::kDayMs + 23 * 3600000LL;  // 00:00 CET
    for (int64_t from : {autumn, spring})
        for (int64_t t = from; t < from + 6 * 3600000LL; t += 1000) Record(w, t);
    w.Close();
    const DbHandle h = dbOpenDatabase(db.c_str(), 1, 1);
    struct Case {
        int64_t from;
        int wallHours[5];  // the local hour of each sample, an hour apart in elapsed time
    } cases[] = {{autumn, {0, 1, 2, 2, 3}}, {spring, {0, 1, 3, 4, 5}}};
    for (const Case& c : cases) {
        uint16_t day;
        int32_t time;
        dvrdb::EpochMsToLocalInstant(c.from + 1800000, day, time);  // hh:30 local
        std::vector<Buffer> bufs(5);
        std::vector<DbSampleBuffer*> ptrs;
        for (Buffer& b : bufs) ptrs.push_back(&b.b);
        dbReadSeries(h, day, time, 3600000, 5, 0, ptrs.data());
        for (int i = 0; i < 5; ++i) {
            const Sample s = bufs[static_cast<size_t>(i)].Get();
            const int64_t at = c.from + 1800000 + i * 3600000LL;
            EXPECT_EQ(s.status, DB_STATUS_CURRENT) << i;
            EXPECT_EQ(s.value, ValueAt(at)) << "sample " << i << " reads the record of its elapsed time";
            int32_t shown;
            std::memcpy(&shown, s.bytes.data() + 8, 4);
            EXPECT_EQ(shown, c.wallHours[i] * 3600000 + 1800000) << "sample " << i << " carries its wall time";
        }
        // The envelope's columns step alike: one an hour, each the hour's
        // own values.
        const char* ids[] = {"N"};
        double mn[5], mx[5];
        ASSERT_EQ(dbGetEnvelope(h, day, time, 3600000, 5, 0, ids, 1, mn, mx), 1);
        for (int i = 0; i < 5; ++i) {
            const int64_t at = c.from + 1800000 + i * 3600000LL;
            // (whole summary nodes, and floats: near, but an hour apart)
            EXPECT_NEAR(mn[i], ValueAt(at), 1200) << i;
            EXPECT_NEAR(mx[i], ValueAt(at + 3599000), 1200) << i;
        }
        EXPECT_EQ(dbLocalOffsetMs(c.from), c.from == autumn ? 7200000 : 3600000);
    }
    dbCloseDatabase(h);
}
