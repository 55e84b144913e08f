// Range statistics and the envelope against a brute-force oracle of the
// records, on a station recorded with known spikes; the summaries after a
// recorder kill, a clock step backwards, a ring reuse, a rebuild, and with
// damaged, cut, foreign or misplaced summary files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calendar.h"
#include "database.h"
#include "dvrdb.h"
#include "guards.h"
#include "platform/platform.h"
#include "prm.h"
#include "signals.h"
#include "store.h"
#include "summary.h"
#include "system.h"
#include "tempdir.h"
#include "writer.h"

namespace {

constexpr uint32_t kSeed = 5;
constexpr int kPeriod = 1000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every parameter of the demo catalogue, a bit that only the resolver
// knows, and a name nobody knows.
const std::vector<std::string> kNames = {"TP101", "PT102", "FT103",  "LT104",     "ST105", "CNT106", "VP107",
                                         "TR108", "EN109", "EV110",  "AL111",     "ConfigUPO", "OH113", "ID114",
                                         "DN115", "DU116", "RUN117", "ConfigUPO|8", "SP118", "NOPE"};

// A parameter's value in a record as the client reads it, decoded here
// from the resolver's answer alone; NaN when it has no number.
struct Decoder {
    bool known = false;
    int type = 0, offset = 0, bit = 0;

    Decoder(DbHandle h, const std::string& name) {
        const DbDescriptor d = dbGetDBDsr(h);
        const char* n = name.c_str();
        const DbValueInfo* info = d.resolver(d.keyWithHeader, &n);
        if (!info) return;
        type = info->type;
        offset = info->offset;
        if (type == 15) {
            const std::string text = info->format;
            const size_t bar = text.find('|');
            const std::string base = text.substr(0, bar);
            const int b = std::atoi(text.c_str() + bar + 1);
            const char* bn = base.c_str();
            const DbValueInfo* baseInfo = d.resolver(d.keyWithHeader, &bn);
            offset = baseInfo->offset + b / 8;
            bit = b % 8;
        }
        known = type != 7 && type != 14;
    }
    double Value(const uint8_t* r) const {
        r += offset;
        switch (type) {
        case 1: case 11: return r[0];
        case 2: return static_cast<int8_t>(r[0]);
        case 3: case 12: { uint16_t x; std::memcpy(&x, r, 2); return x; }
        case 4: { int16_t x; std::memcpy(&x, r, 2); return x; }
        case 5: case 13: { uint32_t x; std::memcpy(&x, r, 4); return x; }
        case 6: { int32_t x; std::memcpy(&x, r, 4); return x; }
        case 8: { int64_t x; std::memcpy(&x, r, 8); return static_cast<double>(x); }
        case 9: { float x; std::memcpy(&x, r, 4); return x; }
        case 10: { double x; std::memcpy(&x, r, 8); return x; }
        case 15: return (r[0] >> bit) & 1;
        default: return kNaN;
        }
    }
    bool Integer() const { return type != 8 && type != 9 && type != 10; }
};

// Every slot of [from, to) read one by one through the public reads.
class Oracle {
public:
    Oracle(const std::string& folder, int64_t from, int64_t to) : m_from(from / kPeriod * kPeriod) {
        const DbHandle h = dbOpenDatabase(folder.c_str(), 1, 1);
        for (const std::string& n : kNames) m_decoders.emplace_back(h, n);
        const DbDescriptor d = dbGetDBDsr(h);
        const int size = static_cast<int>(d.recordSize) + 16;
        std::vector<uint8_t> blocks[3];
        DbSampleBuffer b{};
        for (int i = 0; i < 3; ++i) {
            blocks[i].assign(static_cast<size_t>(size), 0);
            b.section[i].data = b.section[i].current = blocks[i].data();
            b.section[i].capacity = size;
        }
        m_values.resize(kNames.size());
        for (int64_t t = m_from; t < to; t += kPeriod) {
            uint16_t day;
            int32_t time;
            dvrdb::EpochMsToUtcInstant(t, day, time);
            dbNativeGetDataBySysTime(h, day, time, &b, nullptr, nullptr, nullptr, 0);
            uint16_t status;
            std::memcpy(&status, blocks[0].data(), 2);
            for (size_t p = 0; p < kNames.size(); ++p)
                m_values[p].push_back(status == DB_STATUS_CURRENT && m_decoders[p].known
                                          ? m_decoders[p].Value(blocks[2].data() + 16)
                                          : kNaN);
        }
        dbCloseDatabase(h);
    }
    int64_t From() const { return m_from; }
    int64_t To() const { return m_from + static_cast<int64_t>(m_values[0].size()) * kPeriod; }

    // What dbGetRangeStats should answer (instants as epoch ms in the day/time fields' place).
    struct Want {
        bool known = false;
        int64_t periods = 0, valid = 0;
        double min = kNaN, max = kNaN, mean = kNaN;
        int64_t minAt = 0, maxAt = 0;
    };
    Want Stats(size_t p, int64_t a, int64_t b) const {
        Want w;
        w.known = m_decoders[p].known;
        if (!w.known || b <= a) return w;
        const auto ceilDiv = [](int64_t x) { return x >= 0 ? (x + kPeriod - 1) / kPeriod : -((-x) / kPeriod); };
        w.periods = ceilDiv(b) - ceilDiv(a);
        int64_t exact = 0;
        double sum = 0;
        for (int64_t k = std::max<int64_t>(0, ceilDiv(a - m_from)); k < ceilDiv(b - m_from) && k < Slots(); ++k) {
            const double v = m_values[p][static_cast<size_t>(k)];
            if (std::isnan(v)) continue;
            const int64_t at = m_from + k * kPeriod;
            if (w.valid == 0 || v < w.min) { w.min = v; w.minAt = at; }
            if (w.valid == 0 || v > w.max) { w.max = v; w.maxAt = at; }
            if (m_decoders[p].Integer()) exact += static_cast<int64_t>(v);
            else sum += v;
            ++w.valid;
        }
        if (w.valid) w.mean = (m_decoders[p].Integer() ? static_cast<double>(exact) : sum) / static_cast<double>(w.valid);
        return w;
    }
    // The values of a column [a, b): smallest and largest, NaN for none.
    void Column(size_t p, int64_t a, int64_t b, double& lo, double& hi) const {
        lo = hi = kNaN;
        for (int64_t t = (a + kPeriod - 1) / kPeriod * kPeriod; t < b; t += kPeriod) {
            const int64_t k = (t - m_from) / kPeriod;
            if (k < 0 || k >= Slots()) continue;
            const double v = m_values[p][static_cast<size_t>(k)];
            if (std::isnan(v)) continue;
            if (!(lo <= v)) lo = v;
            if (!(hi >= v)) hi = v;
        }
    }
    bool Integer(size_t p) const { return m_decoders[p].Integer(); }

private:
    int64_t Slots() const { return static_cast<int64_t>(m_values[0].size()); }
    int64_t m_from;
    std::vector<Decoder> m_decoders;
    std::vector<std::vector<double>> m_values;
};

std::vector<DbRangeStats> RangeStats(DbHandle h, int64_t a, int64_t b) {
    std::vector<const char*> names;
    for (const std::string& n : kNames) names.push_back(n.c_str());
    std::vector<DbRangeStats> out(kNames.size());
    uint16_t d0, d1;
    int32_t t0, t1;
    dvrdb::EpochMsToUtcInstant(a, d0, t0);
    dvrdb::EpochMsToUtcInstant(b, d1, t1);
    dbGetRangeStats(h, d0, t0, d1, t1, 1, names.data(), static_cast<int32_t>(names.size()), out.data());
    return out;
}
std::vector<DbRangeStats> RangeStats(const std::string& folder, int64_t a, int64_t b) {
    const DbHandle h = dbOpenDatabase(folder.c_str(), 1, 1);
    std::vector<DbRangeStats> out = RangeStats(h, a, b);
    dbCloseDatabase(h);
    return out;
}

int64_t EpochOf(uint16_t day, int32_t time) { return dvrdb::UtcInstantToEpochMs(day, time); }

// Differences between the range reads and the oracle over the intervals,
// as text (empty when they agree); read through a handle held open when
// one is given, else each through a handle of its own.
std::string Compare(const std::string& folder, const Oracle& oracle, const std::vector<std::pair<int64_t, int64_t>>& intervals,
                    DbHandle held = DB_INVALID_HANDLE) {
    std::ostringstream out;
    for (const auto& iv : intervals) {
        const std::vector<DbRangeStats> got = held != DB_INVALID_HANDLE ? RangeStats(held, iv.first, iv.second) : RangeStats(folder, iv.first, iv.second);
        for (size_t p = 0; p < kNames.size(); ++p) {
            const Oracle::Want w = oracle.Stats(p, iv.first, iv.second);
            const DbRangeStats& g = got[p];
            std::ostringstream e;
            if (g.known != (w.known ? 1 : 0)) e << " known " << g.known;
            if (w.known) {
                if (g.periods != w.periods) e << " periods " << g.periods << " want " << w.periods;
                if (g.valid != w.valid) e << " valid " << g.valid << " want " << w.valid;
                if (g.missing != w.periods - w.valid) e << " missing " << g.missing;
                if (w.valid) {
                    if (g.minimum != w.min || EpochOf(g.minimumDay, g.minimumTime) != w.minAt)
                        e << " min " << g.minimum << "@" << EpochOf(g.minimumDay, g.minimumTime) << " want " << w.min << "@" << w.minAt;
                    if (g.maximum != w.max || EpochOf(g.maximumDay, g.maximumTime) != w.maxAt)
                        e << " max " << g.maximum << "@" << EpochOf(g.maximumDay, g.maximumTime) << " want " << w.max << "@" << w.maxAt;
                    const bool meanOk = oracle.Integer(p) ? g.mean == w.mean
                                                          : std::fabs(g.mean - w.mean) <= 1e-12 * std::max(1.0, std::fabs(w.mean));
                    if (!meanOk) e << " mean " << g.mean << " want " << w.mean;
                } else if (!std::isnan(g.minimum) || !std::isnan(g.maximum) || !std::isnan(g.mean)) {
                    e << " values without samples";
                }
            }
            if (!e.str().empty()) out << kNames[p] << " [" << iv.first << ", " << iv.second << "):" << e.str() << "\n";
        }
    }
    return out.str();
}

std::vector<std::pair<int64_t, int64_t>> RandomIntervals(int64_t from, int64_t to, int count, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int i = 0; i < count; ++i) {
        const int64_t a = from + static_cast<int64_t>(rng() % static_cast<uint64_t>(to - from));
        // Lengths from a few ms to the whole span, spread over the scales.
        const double scale = std::pow(10.0, 1 + static_cast<double>(rng() % 7000) / 1000.0);
        const int64_t b = std::min(to, a + static_cast<int64_t>(scale));
        out.emplace_back(a, b);
    }
    return out;
}

// Whole nodes of the month's summary that are missing or damaged (nodes
// below a valid empty node are not looked at); -1 without a summary.
int MissingNodes(const std::string& folder, int monthIndex) {
    std::shared_ptr<dvrdb::Database> db = dvrdb::Database::Open(folder);
    const dvrdb::MonthSnapshot s = db->Snapshot(monthIndex, INT64_MAX);
    if (!s.month) return 0;
    if (!s.summary) return -1;
    const int64_t monthSlots = (s.monthEnd - s.monthStart) / kPeriod;
    // A month that is over has every node; the newest has its open node.
    const bool over = dvrdb::MonthStartEpochMs(monthIndex + 1) <= db->NewestRecorded();
    const int64_t end = over ? monthSlots : (s.month->EndSlot() - 1) / dvrdb::kBucketSlots * dvrdb::kBucketSlots;
    int missing = 0;
    std::function<void(int, int64_t)> check = [&](int level, int64_t index) {
        const int64_t slots = dvrdb::SummaryFormat::Slots(level);
        if (s.shape.BeforeFirst(level, index) || index * slots >= end) return;
        if ((index + 1) * slots <= end) {
            const uint8_t* node = s.summary->NodeBytes(s.shape, level, index);
            if (!node || !dvrdb::NodeValid(node, db->Format(), dvrdb::NodeSeed(s.month->Header(), level, index))) {
                ++missing;
                return;
            }
            if (dvrdb::NodeRecords(node) == 0) return;
        }
        if (level > 1)
            for (int64_t c = index * 4; c < index * 4 + 4; ++c) check(level - 1, c);
    };
    const int top = s.shape.levels;
    for (int64_t t = 0; t * dvrdb::SummaryFormat::Slots(top) < end; ++t) check(top, t);
    return missing;
}

// A station of one database, recorded in this process.
struct Recording {
    dvrdb::DbConfig config = station::MakeConfig(1, kPeriod, 12, 32, 32, 1);
    std::vector<uint8_t> record;
    int Offset(const char* id) const {
        for (const dvrdb::ParamDef& p : config.params)
            if (p.progId == id) return p.offset;
        return -1;
    }
    template <typename T>
    void Set(const char* id, T v) {
        std::memcpy(&record[static_cast<size_t>(Offset(id))], &v, sizeof v);
    }
};

// Cuts a file to size bytes.
void Cut(const std::string& path, uint64_t size) {
    platform::PositionedFile f;
    ASSERT_TRUE(f.OpenWrite(path));
    ASSERT_TRUE(f.Truncate(size));
}

void CorruptSlot(const std::string& folder, int64_t t) {
    const int m = dvrdb::MonthIndexOf(t);
    const std::string path = folder + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(m, 12));
    platform::PositionedFile f;
    ASSERT_TRUE(f.OpenWrite(path));
    dvrdb::MonthFileHeader h;
    ASSERT_TRUE(dvrdb::ReadMonthHeader(f, h));
    const uint64_t at = dvrdb::SlotOffset(dvrdb::SlotIndex(t, kPeriod), h.baseSlot, static_cast<int>(h.recordSize));
    const uint8_t junk[3] = {0xDE, 0xAD, 0xBF};
    ASSERT_TRUE(f.WriteAt(at + 16 + 5, junk, sizeof junk));
}

// 48 hours at one second, from 30 May 2026 12:00 UTC across the end of
// May, with known spikes.
class Spikes : public ::testing::Test {
protected:
    static constexpr int64_t kT0 = 1780142400000;  // 2026-05-30 12:00 UTC
    static constexpr int64_t kT1 = kT0 + 48 * 3600000LL;
    static constexpr int64_t kJune = 1780272000000;  // 2026-06-01 00:00 UTC
    static constexpr int64_t kOneSample = kT0 + 10 * 3600000LL + 17000;
    static constexpr int64_t kOneMinute = kT0 + 20 * 3600000LL + 33000;
    static constexpr int64_t kPause = kT0 + 30 * 3600000LL, kPauseEnd = kPause + 607000;
    static constexpr int64_t kTorn = kT0 + 5 * 3600000LL + 3000;
    static constexpr int64_t kNotANumber = kT0 + 7 * 3600000LL;

    static void SetUpTestSuite() {
        ASSERT_EQ(dvrdb::MonthStartEpochMs(dvrdb::MonthIndexOf(kT1)), kJune);
        dir = new testsupport::TempDir;
        folder = dir->path() + "/db";
        Record(folder, true);
        oracle = new Oracle(folder, kT0 - 3600000, kT1 + 3600000);
    }
    static void TearDownTestSuite() {
        delete oracle;
        delete dir;
    }

    // Records the station; the recorder crashes once, leaving its last
    // slot torn with an extreme value in it, and starts again.
    static void Record(const std::string& where, bool summaries) {
        Recording r;
        dvrdb::Writer w;
        w.SetSummaries(summaries);
        ASSERT_TRUE(w.Create(where, r.config, nullptr));
        for (int64_t t = kT0; t < kT1; t += kPeriod) {
            if (t >= kPause && t < kPauseEnd) continue;
            station::FillRecord(r.config, kSeed, t, r.record);
            if (t == kOneSample) r.Set("TP101", 999.0f);
            if (t >= kOneMinute && t < kOneMinute + 60000) r.Set("PT102", 50.0);
            if (t == kJune - kPeriod) r.Set("FT103", int32_t{99999});
            if (t == kJune) r.Set("FT103", int32_t{-99999});
            if (t == kPause - kPeriod) r.Set("LT104", int16_t{3000});
            if (t == kPauseEnd) r.Set("LT104", int16_t{-3000});
            if (t == kNotANumber) r.Set("DN115", std::numeric_limits<float>::quiet_NaN());
            if (t == kTorn) r.Set("TP101", 5000.0f);
            ASSERT_TRUE(w.WriteRecord(t, r.record.data())) << t;
            if (t == kTorn) {
                w.Close();
                CorruptSlot(where, t);
                ASSERT_TRUE(w.Open(where, nullptr));
            }
        }
        w.Close();
    }

    static testsupport::TempDir* dir;
    static std::string folder;
    static Oracle* oracle;
};

testsupport::TempDir* Spikes::dir = nullptr;
std::string Spikes::folder;
Oracle* Spikes::oracle = nullptr;

} // namespace

TEST_F(Spikes, RangeReadsEqualTheOracle) {
    std::vector<std::pair<int64_t, int64_t>> intervals = {
        {kT0, kT1},
        {kT0 - 3600000, kT1 + 3600000},
        {kOneSample, kOneSample + 1},
        {kOneSample - 1, kOneSample + 1000},
        {kOneSample + 1, kOneSample + 3600000},
        {kOneMinute + 30000, kOneMinute + 90000},
        {kJune - 1000, kJune + 1000},
        {kJune - 64000, kJune},
        {kJune, kJune + 7 * 64000 + 5},
        {kPause - 500, kPause + 100},
        {kPause + 1000, kPauseEnd - 1000},
        {kPauseEnd - 1, kPauseEnd + 1},
        {kTorn - 64000, kTorn + 64000},
        {kNotANumber, kNotANumber + 1000},
        {kT0 + 4096000, kT0 + 4096000 * 5},
        {kT0, kT0},
        {kT1, kT0},
    };
    const std::vector<std::pair<int64_t, int64_t>> random = RandomIntervals(kT0 - 3600000, kT1 + 3600000, 250, 11);
    intervals.insert(intervals.end(), random.begin(), random.end());
    EXPECT_EQ(Compare(folder, *oracle, intervals), "");
    // The summaries are whole: the recorder's crash was repaired.
    EXPECT_EQ(MissingNodes(folder, dvrdb::MonthIndexOf(kT0)), 0);
    EXPECT_EQ(MissingNodes(folder, dvrdb::MonthIndexOf(kT1)), 0);
}

TEST_F(Spikes, TheSpikesAreWhereTheOracleHasThem) {
    const std::vector<DbRangeStats> all = RangeStats(folder, kT0, kT1);
    EXPECT_EQ(all[0].maximum, 999.0);  // the torn 5000 is not a sample
    EXPECT_EQ(EpochOf(all[0].maximumDay, all[0].maximumTime), kOneSample);
    EXPECT_EQ(all[1].maximum, 50.0);
    EXPECT_EQ(EpochOf(all[1].maximumDay, all[1].maximumTime), kOneMinute);
    EXPECT_EQ(all[2].maximum, 99999.0);
    EXPECT_EQ(all[2].minimum, -99999.0);
    EXPECT_EQ(EpochOf(all[2].minimumDay, all[2].minimumTime), kJune);
    EXPECT_EQ(all[3].maximum, 3000.0);
    EXPECT_EQ(all[3].minimum, -3000.0);
    EXPECT_EQ(all[14].valid, all[14].periods - all[14].missing);
    EXPECT_EQ(all[0].missing, 607 + 1);       // the pause and the torn slot
    EXPECT_EQ(all[14].missing, 607 + 1 + 1);  // and the NaN
    EXPECT_EQ(all[15].anyZero + all[15].anyOne, 2);
    EXPECT_EQ(all[8].known, 0);   // no numeric reading
    EXPECT_EQ(all[13].known, 0);
    EXPECT_EQ(all[19].known, 0);  // no such parameter
}

TEST_F(Spikes, TheEnvelopeHoldsEverySpikeInItsColumnAndNothingBeyondItsColumn) {
    const DbHandle h = dbOpenDatabase(folder.c_str(), 1, 1);
    std::vector<const char*> names;
    for (const std::string& n : kNames) names.push_back(n.c_str());
    const size_t params = names.size();
    constexpr int kColumns = 1920;
    struct Spike {
        size_t param;
        int64_t at;
        double value;
        bool max;
    };
    const std::vector<Spike> spikes = {{0, kOneSample, 999, true},    {1, kOneMinute, 50, true},
                                       {2, kJune - 1000, 99999, true}, {2, kJune, -99999, false},
                                       {3, kPause - 1000, 3000, true}, {3, kPauseEnd, -3000, false}};
    int checked = 0;
    for (const int64_t width : {2000LL, 15000LL, 30000LL, 90000LL, 1395000LL}) {
        for (const Spike& spike : spikes) {
            // Screens with the spike at a few places, also at a column's edge.
            for (const int64_t shift : {int64_t{0}, width / 2, width - kPeriod}) {
                const int64_t start = spike.at - kColumns / 3 * width - shift;
                std::vector<double> lo(params * kColumns), hi(params * kColumns);
                uint16_t day;
                int32_t time;
                dvrdb::EpochMsToUtcInstant(start, day, time);
                ASSERT_EQ(dbGetEnvelope(h, day, time, width, kColumns, 1, names.data(), static_cast<int32_t>(params),
                                        lo.data(), hi.data()),
                          1);
                for (size_t p = 0; p < params; ++p) {
                    for (int c = 0; c < kColumns; ++c) {
                        const size_t i = p * kColumns + static_cast<size_t>(c);
                        double wantLo, wantHi;
                        oracle->Column(p, start + c * width, start + (c + 1) * width, wantLo, wantHi);
                        if (width < 64 * kPeriod) {
                            // Made of the records: exactly the column's range.
                            const bool same = (lo[i] == wantLo || (std::isnan(lo[i]) && std::isnan(wantLo))) &&
                                              (hi[i] == wantHi || (std::isnan(hi[i]) && std::isnan(wantHi)));
                            ASSERT_TRUE(same) << kNames[p] << " column " << c << " width " << width;
                        } else if (!std::isnan(lo[i])) {
                            // Never more than the column holds.
                            ASSERT_FALSE(std::isnan(wantLo)) << kNames[p] << " column " << c;
                            ASSERT_TRUE(wantLo <= lo[i] && lo[i] <= hi[i] && hi[i] <= wantHi)
                                << kNames[p] << " column " << c << " width " << width;
                        }
                    }
                }
                const int c = static_cast<int>((spike.at - start) / width);
                const size_t i = spike.param * kColumns + static_cast<size_t>(c);
                EXPECT_EQ(spike.max ? hi[i] : lo[i], spike.value)
                    << kNames[spike.param] << " width " << width << " shift " << shift;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 5 * 6 * 3);
    dbCloseDatabase(h);
}

TEST_F(Spikes, ARebuildGivesTheSummariesTheRecorderWrote) {
    testsupport::TempDir t;
    const std::string plain = t.path() + "/db";
    Record(plain, false);
    for (const char* name : {"/Arh1_05.sum", "/Arh1_06.sum"}) EXPECT_FALSE(platform::StatPath((plain + name).c_str()).exists);
    EXPECT_EQ(Compare(plain, *oracle, RandomIntervals(kT0, kT1, 40, 3)), "");  // from the records alone
    {
        // Rebuilt while June is the newest month, as the recorder left it.
        testsupport::ClockGuard clock(kT1 + 3600000);
        EXPECT_EQ(dbRebuildSummaries(plain.c_str()), 2);
    }
    const int64_t node = dvrdb::SummaryFormat(Recording().config).NodeBytes();
    for (const char* name : {"/Arh1_05.sum", "/Arh1_06.sum"}) {
        // The same records in other month files: the same nodes (their
        // hashes name the file).
        const std::string a = testsupport::ReadFile(folder + name), b = testsupport::ReadFile(plain + name);
        ASSERT_GT(a.size(), 64u);
        ASSERT_EQ(a.size(), b.size()) << name;
        int differ = 0;
        // Nodes: marker and records, then entries of 36 bytes and a check.
        for (size_t at = 64; at + static_cast<size_t>(node) <= a.size(); at += static_cast<size_t>(node)) {
            differ += a.compare(at, 8, b, at, 8) != 0;
            for (size_t e = at + 16; e < at + static_cast<size_t>(node); e += 40) differ += a.compare(e, 36, b, e, 36) != 0;
        }
        EXPECT_EQ(differ, 0) << name;
    }
    EXPECT_EQ(MissingNodes(plain, dvrdb::MonthIndexOf(kT0)), 0);
    EXPECT_EQ(MissingNodes(plain, dvrdb::MonthIndexOf(kT1)), 0);
    EXPECT_EQ(Compare(plain, *oracle, RandomIntervals(kT0, kT1, 100, 4)), "");
    // A month that a recorder holds is left to it.
    dvrdb::Writer w;
    ASSERT_TRUE(w.Open(plain, nullptr));
    Recording r;
    station::FillRecord(r.config, kSeed, kT1, r.record);
    ASSERT_TRUE(w.WriteRecord(kT1, r.record.data()));
    EXPECT_EQ(dbRebuildSummaries(plain.c_str()), 1);
    EXPECT_EQ(dbRebuildSummaries((t.path() + "/none").c_str()), -1);
}

TEST_F(Spikes, DamagedCutForeignOrMisplacedSummariesGiveTheRecordsAnswer) {
    const std::string june = "/Arh1_06.sum";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage;
        bool repairable;
    };
    std::vector<Case> cases = {
        {"bytes changed", [&](const std::string& db) {
             std::string s = testsupport::ReadFile(db + june);
             std::mt19937 rng(7);
             for (int i = 0; i < 60; ++i) s[64 + rng() % (s.size() - 64)] ^= static_cast<char>(1 + rng() % 255);
             platform::WriteFileAtomic(db + june, s.data(), s.size());
         }, true},
        {"cut in half", [&](const std::string& db) { Cut(db + june, testsupport::ReadFile(db + june).size() / 2); }, true},
        {"cut in the header", [&](const std::string& db) { Cut(db + june, 40); }, true},
        {"empty", [&](const std::string& db) { Cut(db + june, 0); }, true},
        {"an empty folder", [&](const std::string& db) {
             ASSERT_TRUE(platform::RemoveFile((db + june).c_str()));
             ASSERT_EQ(platform::MakeDirectory((db + june).c_str()), platform::MakeDirResult::Created);
         }, true},
        {"a folder with a file", [&](const std::string& db) {
             ASSERT_TRUE(platform::RemoveFile((db + june).c_str()));
             ASSERT_EQ(platform::MakeDirectory((db + june).c_str()), platform::MakeDirResult::Created);
             ASSERT_TRUE(platform::WriteFileAtomic(db + june + "/x", "x", 1));
         }, false},
        {"May's summary in June's place", [&](const std::string& db) {
             const std::string may = testsupport::ReadFile(db + "/Arh1_05.sum");
             platform::WriteFileAtomic(db + june, may.data(), may.size());
         }, true},
        {"June's summary of another recording", [&](const std::string& db) {
             // The same month and records, another month file.
             testsupport::TempDir other;
             Record(other.path() + "/db", true);
             const std::string s = testsupport::ReadFile(other.path() + "/db" + june);
             platform::WriteFileAtomic(db + june, s.data(), s.size());
         }, true},
    };
    // Windows has no FIFOs in a folder.
    if (!testsupport::kWindows) {
        cases.push_back({"a fifo", [&](const std::string& db) {
                             ASSERT_TRUE(platform::RemoveFile((db + june).c_str()));
                             ASSERT_TRUE(testsupport::MakeFifo(db + june));
                         }, true});
    }
    const std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(kJune - 3600000, kT1, 60, 5);
    for (const Case& c : cases) {
        testsupport::TempDir t;
        const std::string db = t.path() + "/db";
        ASSERT_TRUE(testsupport::CopyTree(folder, db));
        c.damage(db);
        EXPECT_EQ(Compare(db, *oracle, intervals), "") << c.what;
        // The recorder that records on repairs the summary.
        dvrdb::Writer w;
        ASSERT_TRUE(w.Open(db, nullptr)) << c.what;
        Recording r;
        station::FillRecord(r.config, kSeed, kT1, r.record);
        ASSERT_TRUE(w.WriteRecord(kT1, r.record.data())) << c.what;
        w.Close();
        if (c.repairable) {
            EXPECT_EQ(MissingNodes(db, dvrdb::MonthIndexOf(kJune)), 0) << c.what;
        }
        EXPECT_EQ(Compare(db, *oracle, intervals), "") << c.what;
    }
}

// A recorder killed while it records leaves records whose summaries were
// not written (or half written): the range reads still agree with the
// records, and the next recorder completes the summaries.
TEST(Summaries, AKilledRecorderLeavesNothingThatDisagreesAndTheNextRepairs) {
    testsupport::TempDir t;
    std::mt19937 rng(3);
    for (int round = 0; round < 3; ++round) {
        const std::string root = t.path() + "/st" + std::to_string(round);
        const std::string db = root + "/cam1";
        platform::ChildProcess recorder;
        ASSERT_TRUE(recorder.Start({DVRSTATION, "create", root, "--cameras", "1", "--hours", "30", "--period", "1000",
                                    "--fps", "0.01", "--picture", "32x32", "--clock", "2026-06-01T06:00:00"}));
        // Once it records (a program starts slower under Wine or on a
        // loaded machine), killed at some point of its history, most likely
        // within a node: SIGKILL, TerminateProcess on Windows.
        auto recording = [&] {
            std::shared_ptr<dvrdb::Database> d = dvrdb::Database::Open(db);
            return d && d->NewestRecorded() != INT64_MIN;
        };
        for (int i = 0; i < 3000 && !recording(); ++i) platform::SleepMs(5);
        platform::SleepMs(static_cast<int>(rng() % 150));
        recorder.Kill();
        std::shared_ptr<dvrdb::Database> database = dvrdb::Database::Open(db);
        ASSERT_TRUE(database) << "round " << round;
        const int64_t newest = database->NewestRecorded();
        ASSERT_NE(newest, INT64_MIN) << "round " << round << ": killed before the first record";
        const int64_t start = dvrdb::DaysFromCivil(2026, 5, 31) * dvrdb::kDayMs;
        const Oracle oracle(db, start, newest + 200000);
        std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(start, newest + 100000, 80, round);
        intervals.emplace_back(start, newest + 100000);
        intervals.emplace_back(newest - 300000, newest + 1);
        EXPECT_EQ(Compare(db, oracle, intervals), "") << "round " << round;
        // The next recorder goes on from where the history stopped.
        dvrdb::Writer w;
        ASSERT_TRUE(w.Open(db, nullptr));
        Recording r;
        r.config = w.Config();
        station::FillRecord(r.config, 1, newest + kPeriod, r.record);
        ASSERT_TRUE(w.WriteRecord(newest + kPeriod, r.record.data()));
        w.Close();
        for (int m = dvrdb::MonthIndexOf(start); m <= dvrdb::MonthIndexOf(newest); ++m)
            EXPECT_EQ(MissingNodes(db, m), 0) << "round " << round << " month " << m;
        const Oracle after(db, start, newest + 200000);
        EXPECT_EQ(Compare(db, after, intervals), "") << "round " << round;
    }
}

// Records written to the month file whose summaries never came (the state
// a kill between the two leaves, at any moment).
TEST(Summaries, RecordsWithoutTheirSummariesAreReadFromTheRecords) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    Recording r;
    const int64_t start = dvrdb::MonthStartEpochMs(12 * 25 + 4) + 3600000;
    {
        dvrdb::Writer w;
        ASSERT_TRUE(w.Create(db, r.config, nullptr));
        for (int64_t t = start; t < start + 7200000; t += kPeriod) {
            station::FillRecord(r.config, kSeed, t, r.record);
            ASSERT_TRUE(w.WriteRecord(t, r.record.data()));
        }
    }
    {
        platform::PositionedFile f;
        ASSERT_TRUE(f.OpenWrite(db + "/" + dvrdb::MonthFileName(5)));
        dvrdb::MonthFileHeader h;
        ASSERT_TRUE(dvrdb::ReadMonthHeader(f, h));
        for (int64_t t = start + 7200000; t < start + 7200000 + 1000 * kPeriod; t += kPeriod) {
            station::FillRecord(r.config, kSeed + 1, t, r.record);
            r.Set("TP101", static_cast<float>(t % 977));
            ASSERT_TRUE(dvrdb::WriteSlot(f, h, t, r.record.data()));
        }
    }
    const Oracle oracle(db, start, start + 10800000);
    std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(start, start + 10800000, 100, 9);
    intervals.emplace_back(start, start + 10800000);
    EXPECT_EQ(Compare(db, oracle, intervals), "");
    EXPECT_GT(MissingNodes(db, 12 * 25 + 4), 0);
    dvrdb::Writer w;
    ASSERT_TRUE(w.Open(db, nullptr));
    station::FillRecord(r.config, kSeed, start + 8200000, r.record);
    ASSERT_TRUE(w.WriteRecord(start + 8200000, r.record.data()));
    w.Close();
    EXPECT_EQ(MissingNodes(db, 12 * 25 + 4), 0);
    const Oracle after(db, start, start + 10800000);
    EXPECT_EQ(Compare(db, after, intervals), "");
}

// A recorder over four hours of a month whose clock steps back over what
// it recorded; FT103's values tell the seed of each run of records.
class ClockSteps : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.Create(db, r.config, nullptr)); }
    void record(int64_t from, int64_t to, uint32_t seed) {
        for (int64_t at = from; at < to; at += kPeriod) {
            station::FillRecord(r.config, seed, at, r.record);
            r.Set("FT103", static_cast<int32_t>(seed * 1000000 + (at / 1000) % 100000));
            ASSERT_TRUE(w.WriteRecord(at, r.record.data()));
        }
    }

    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    const int64_t start = dvrdb::MonthStartEpochMs(12 * 25 + 4) + 3600000;
    const int64_t end = start + 4 * 3600000LL;
    Recording r;
    dvrdb::Writer w;
};

TEST_F(ClockSteps, AClockThatStepsBackRewritesItsNodes) {
    const std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(start, end, 120, 21);
    record(start, start + 3 * 3600000LL, 1);
    // The clock steps back 50 minutes, then runs on past where it was.
    record(start + 3 * 3600000LL - 3000000, start + 3 * 3600000LL - 2000000, 2);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals), "") << "while the writer records";
    record(start + 3 * 3600000LL - 2000000, end, 3);
    // And back by 17 s within the node being written.
    record(end - 17000, end, 4);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals), "") << "while the writer records";
    w.Close();
    EXPECT_EQ(MissingNodes(db, 12 * 25 + 4), 0);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals), "") << "after it stopped";
}

// The envelope of 240 columns of `columnMs` from `from`, every parameter.
std::vector<double> EnvelopeOf(DbHandle h, int64_t from, int64_t columnMs) {
    std::vector<const char*> names;
    for (const std::string& n : kNames) names.push_back(n.c_str());
    constexpr int kColumns = 240;
    std::vector<double> both(2 * kColumns * names.size());
    uint16_t day;
    int32_t time;
    dvrdb::EpochMsToUtcInstant(from, day, time);
    dbGetEnvelope(h, day, time, columnMs, kColumns, 1, names.data(), static_cast<int32_t>(names.size()), both.data(),
                  both.data() + both.size() / 2);
    return both;
}

// Text of the columns where two envelopes differ (NaN equal to NaN).
std::string EnvelopeDifferences(const std::vector<double>& got, const std::vector<double>& want) {
    std::ostringstream out;
    for (size_t i = 0; i < want.size(); ++i)
        if (!(got[i] == want[i]) && !(std::isnan(got[i]) && std::isnan(want[i])))
            out << "[" << i << "] " << got[i] << " want " << want[i] << "\n";
    return out.str();
}

// A reader that keeps the nodes it has checked for the life of its mapping
// sees the nodes a clock step rewrites: their writer counts them as changed.
TEST_F(ClockSteps, AReaderHeldOpenSeesTheNodesAClockStepRewrites) {
    std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(start, end, 60, 33);
    intervals.emplace_back(start, end);
    record(start, start + 3 * 3600000LL, 1);
    const DbHandle held = dbOpenDatabase(db.c_str(), 1, 1);
    ASSERT_NE(held, DB_INVALID_HANDLE);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals, held), "");
    const std::vector<double> before = EnvelopeOf(held, start, 64 * 4 * kPeriod);
    // The clock steps back 50 minutes into nodes the reader has used.
    record(start + 3 * 3600000LL - 3000000, start + 3 * 3600000LL - 2000000, 2);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals, held), "") << "while the writer records";
    record(start + 3 * 3600000LL - 2000000, end, 3);
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals, held), "") << "after it recorded on";
    w.Close();
    EXPECT_EQ(Compare(db, Oracle(db, start, end), intervals, held), "") << "after it stopped";
    const DbHandle fresh = dbOpenDatabase(db.c_str(), 1, 1);
    const std::vector<double> want = EnvelopeOf(fresh, start, 64 * 4 * kPeriod);
    EXPECT_NE(EnvelopeDifferences(before, want), "");  // the step changed what the envelope shows
    EXPECT_EQ(EnvelopeDifferences(EnvelopeOf(held, start, 64 * 4 * kPeriod), want), "");
    dbCloseDatabase(fresh);
    dbCloseDatabase(held);
}

TEST(Summaries, ARingReuseStartsASummaryOfTheNewMonth) {
    testsupport::TempDir t;
    const std::string db = t.path() + "/db";
    Recording r;
    r.config = station::MakeConfig(1, kPeriod, 1, 32, 32, 1);  // one month per ring
    const int64_t june = dvrdb::MonthStartEpochMs(12 * 25 + 5);
    dvrdb::Writer w;
    ASSERT_TRUE(w.Create(db, r.config, nullptr));
    for (int64_t at = june - 7200000; at < june + 7200000; at += kPeriod) {
        station::FillRecord(r.config, kSeed, at, r.record);
        if (at == june - 3600000) {
            w.Close();  // May's last summary kept aside
            ASSERT_TRUE(platform::CopyFileOverwrite((db + "/Arh1_01.sum").c_str(), (t.path() + "/may.sum").c_str()));
            ASSERT_TRUE(w.Open(db, nullptr));
        }
        ASSERT_TRUE(w.WriteRecord(at, r.record.data()));
    }
    // A record from the month the ring file held before is refused: the
    // clock stepped back over the month's start.
    EXPECT_FALSE(w.WriteRecord(june - 5000, r.record.data()));
    w.Close();
    const Oracle oracle(db, june - 7200000, june + 7200000);
    std::vector<std::pair<int64_t, int64_t>> intervals = RandomIntervals(june - 7200000, june + 7200000, 80, 8);
    intervals.emplace_back(june - 7200000, june + 7200000);
    EXPECT_EQ(Compare(db, oracle, intervals), "");
    EXPECT_EQ(MissingNodes(db, 12 * 25 + 5), 0);
    const std::vector<DbRangeStats> may = RangeStats(db, june - 7200000, june);
    EXPECT_EQ(may[0].valid, 0);
    EXPECT_EQ(may[0].periods, 7200);
    // May's summary put back in June's place, as if from before the reuse.
    ASSERT_TRUE(platform::CopyFileOverwrite((t.path() + "/may.sum").c_str(), (db + "/Arh1_01.sum").c_str()));
    EXPECT_EQ(Compare(db, oracle, intervals), "");
}

namespace {

// Values of one type at a place of a record, from a small set so that
// equal values fall in every lane of a node; floating-point ones with 0
// and -0 among them.
void PutValue(uint8_t* p, int type, int pick) {
    static const double kValues[] = {3, -0.0, 7, 0.0, 3, -2, 7, -2};
    const double v = kValues[pick & 7];
    switch (type) {
    case 1: case 11: { const uint8_t x = static_cast<uint8_t>(v + 2); std::memcpy(p, &x, 1); break; }
    case 2: { const int8_t x = static_cast<int8_t>(v); std::memcpy(p, &x, 1); break; }
    case 3: case 12: { const uint16_t x = static_cast<uint16_t>(v + 2); std::memcpy(p, &x, 2); break; }
    case 4: { const int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); break; }
    case 5: case 13: { const uint32_t x = static_cast<uint32_t>(v + 2); std::memcpy(p, &x, 4); break; }
    case 6: { const int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); break; }
    case 8: { const int64_t x = static_cast<int64_t>(v) * 1000000007; std::memcpy(p, &x, 8); break; }
    case 9: { const float x = static_cast<float>(v); std::memcpy(p, &x, 4); break; }
    case 10: std::memcpy(p, &v, 8); break;
    default: break;
    }
}

} // namespace

// A whole node folded one value at a time in lanes gives what adding the
// values in slot order gives: the extremes as the first of equal values
// holds them (0 or -0), their first slots, the count and the sums; a
// missing record or a NaN takes the slot-order way, infinities of both
// signs (a sum that is NaN) do not; records at equal distances fold as
// the same records anywhere.
TEST(Summaries, AWholeNodeFoldsAsTheSlotsInOrder) {
    const dvrdb::DbConfig config = station::MakeConfig(1, kPeriod, 12, 32, 32, 1);
    const dvrdb::SummaryFormat format(config);
    ASSERT_GE(format.Count(), 10);
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        std::vector<std::vector<uint8_t>> records(dvrdb::kBucketSlots, std::vector<uint8_t>(static_cast<size_t>(config.recordSize)));
        const uint8_t* pointers[dvrdb::kBucketSlots];
        for (int k = 0; k < dvrdb::kBucketSlots; ++k) {
            for (uint8_t& b : records[static_cast<size_t>(k)]) b = static_cast<uint8_t>(random());
            for (int i = 0; i < format.Count(); ++i)
                PutValue(records[static_cast<size_t>(k)].data() + format.Source(i).offset, format.Source(i).type,
                         static_cast<int>(random()));
            pointers[k] = records[static_cast<size_t>(k)].data();
        }
        if (round % 3 == 1) {  // a NaN in every floating-point value of one slot
            for (int i = 0; i < format.Count(); ++i) {
                const dvrdb::ValueSource& s = format.Source(i);
                uint8_t* p = records[static_cast<size_t>(round % 64)].data() + s.offset;
                const double nan = std::numeric_limits<double>::quiet_NaN();
                const float nanf = std::numeric_limits<float>::quiet_NaN();
                if (s.type == 9) std::memcpy(p, &nanf, 4);
                if (s.type == 10) std::memcpy(p, &nan, 8);
            }
        }
        if (round % 3 == 2) pointers[(round * 7) % 64] = nullptr;
        if (round % 4 == 3) {  // infinities of both signs: a sum that is NaN without a NaN value
            for (int i = 0; i < format.Count(); ++i) {
                const dvrdb::ValueSource& s = format.Source(i);
                for (int k : {(round * 5) % 64, (round * 11 + 3) % 64}) {
                    const double inf = k == (round * 5) % 64 ? HUGE_VAL : -HUGE_VAL;
                    const float inff = static_cast<float>(inf);
                    uint8_t* p = records[static_cast<size_t>(k)].data() + s.offset;
                    if (s.type == 9) std::memcpy(p, &inff, 4);
                    if (s.type == 10) std::memcpy(p, &inf, 8);
                }
            }
        }
        const int64_t first = 4096 + 64 * round;
        // The same records at equal distances, as in a month file.
        std::vector<uint8_t> row(records.size() * (records[0].size() + 16));
        const uint8_t* evenPointers[dvrdb::kBucketSlots];
        for (int k = 0; k < dvrdb::kBucketSlots; ++k) {
            uint8_t* at = row.data() + static_cast<size_t>(k) * (records[0].size() + 16);
            std::memcpy(at, records[static_cast<size_t>(k)].data(), records[0].size());
            evenPointers[k] = pointers[k] ? at : nullptr;
        }
        int64_t count = 0, evenCount = 0;
        std::vector<dvrdb::Stats> folded, evenFolded;
        dvrdb::FoldRun(format, pointers, first, dvrdb::kBucketSlots, count, folded);
        dvrdb::FoldRun(format, evenPointers, first, dvrdb::kBucketSlots, evenCount, evenFolded);
        EXPECT_EQ(count, round % 3 == 2 ? 63 : 64);
        EXPECT_EQ(evenCount, count);
        for (int i = 0; i < format.Count(); ++i) {
            const dvrdb::ValueSource& s = format.Source(i);
            dvrdb::Stats want;
            for (int k = 0; k < dvrdb::kBucketSlots; ++k) {
                double v;
                if (pointers[k] && s.Read(pointers[k], v)) want.Add(v, first + k, s.ExactSum());
            }
            const dvrdb::Stats& got = folded[static_cast<size_t>(i)];
            SCOPED_TRACE("round " + std::to_string(round) + ", source " + std::to_string(i) + " of type " + std::to_string(s.type));
            ASSERT_EQ(got.count, want.count);
            EXPECT_EQ(got.min, want.min);
            EXPECT_EQ(std::signbit(got.min), std::signbit(want.min));
            EXPECT_EQ(got.max, want.max);
            EXPECT_EQ(std::signbit(got.max), std::signbit(want.max));
            EXPECT_EQ(got.minSlot, want.minSlot);
            EXPECT_EQ(got.maxSlot, want.maxSlot);
            EXPECT_EQ(got.exactSum, want.exactSum);
            if (std::isnan(want.sum)) EXPECT_TRUE(std::isnan(got.sum));
            else EXPECT_DOUBLE_EQ(got.sum, want.sum);
            const dvrdb::Stats& even = evenFolded[static_cast<size_t>(i)];
            EXPECT_TRUE(std::memcmp(&even.min, &got.min, 8) == 0 && std::memcmp(&even.max, &got.max, 8) == 0 &&
                        even.minSlot == got.minSlot && even.maxSlot == got.maxSlot && even.count == got.count &&
                        even.exactSum == got.exactSum && (std::memcmp(&even.sum, &got.sum, 8) == 0 || std::isnan(got.sum)));
        }
    }
}
