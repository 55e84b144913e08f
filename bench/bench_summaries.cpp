// Reads over long spans and the per-period summaries, on a station of four
// cameras recording one sample a second for 30 days (kept between runs):
//
// - the trend's full load of "Screen = 1 month" against "Screen = 30 min"
//   (the same number of reads, a month scattered over the files against
//   consecutive records), and the month's load against bare copies of the
//   same records out of mapped files into the same sections;
// - the min/max envelope of 1920 columns x 10 parameters x 4 databases on
//   "Screen = 1 month" against the point load of "Screen = 30 min", drawn
//   again (the nodes checked once) and first after opening;
// - the statistics of a month's selection against those of an hour, and a
//   brute-force scan of the month's records against the month's statistics;
// - the recorder with its summaries against the recorder without;
// - the summaries of a month built again against one sequential read of
//   its month file, and against the same read checking every slot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "dvrdb.h"
#include "platform/filemap.h"
#include "platform/platform.h"
#include "prm.h"
#include "pagecache.h"
#include "ratio_reporter.h"
#include "signals.h"
#include "store.h"
#include "summary.h"
#include "trend_load.h"
#include "trends/model/pointtable.h"
#include "writer.h"

namespace {

constexpr int kPoints = 1920;
const char* const kBand[10] = {"TP101", "PT102", "FT103", "LT104", "ST105", "VP107", "TR108", "DN115", "CNT106", "OH113"};

struct Station {
    std::string root = platform::TempDirectory() + "trakvue-bench-summaries-31d";
    DataSession session;
    Instant newest;
    int64_t newestEpoch = 0;
    Station() {
        // 31 days of four cameras at one sample a second (a month on screen
        // is 30.75 days),
        // pictures rare: about 300 MB a camera.
        if (!platform::StatPath((root + "/cam4/Arh1_01.sum").c_str()).exists &&
            !platform::StatPath((root + "/done").c_str()).exists) {
            std::system(("rm -rf '" + root + "'").c_str());
            const std::string cmd = std::string(DVRSTATION) + " create '" + root +
                                    "' --hours 745 --period 1000 --fps 0.01 --picture 32x24 > /dev/null";
            if (std::system(cmd.c_str()) != 0) std::abort();
            platform::WriteFileAtomic(root + "/done", "", 0);
        }
        // Summaries as this build writes them, whatever built the station.
        if (std::system((std::string(DVRSTATION) + " summarize '" + root + "' > /dev/null").c_str()) != 0) std::abort();
        benchsupport::SetPageCache(root);
        ConnectFourCameras(session, root);
        dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
        newestEpoch = dvrdb::LocalInstantToEpochMs(newest.day, newest.time);
    }
};

Station& TheStation() {
    static Station* s = new Station;
    return *s;
}

LoadRequest Request(int screen) { return FullScreenLoad(TheStation().newest, screen, kPoints); }

PointTable& Table() { return BenchPointTable(); }

void FullLoad(benchmark::State& state, int screen) {
    const LoadRequest r = Request(screen);
    Station& s = TheStation();
    for (auto _ : state) LoadTrendData(Table(), s.session, r);
    benchmark::DoNotOptimize(Table()[0].buffers[0].section[0].current);
}
void BM_FullLoadMonth(benchmark::State& state) { FullLoad(state, 0); }
void BM_FullLoad30Min(benchmark::State& state) { FullLoad(state, 6); }

// The records of the month's load copied straight out of mapped month
// files, at offsets worked out before: for every point and database the
// slot of the point. Into the sections of the point table that a load
// fills (the point's record into the first and the third), and for
// comparison into one array in a row.
struct BareMonth {
    std::vector<std::unique_ptr<platform::MappedFile>> files;
    std::vector<const uint8_t*> slots;  // each point's slot
    std::vector<int64_t> instants;      // of each point's slot
    std::vector<uint8_t*> sections;     // three a point
    size_t slotSize = 0, recordSize = 0;
    std::vector<uint8_t> out;
    BareMonth() {
        Station& s = TheStation();
        const LoadRequest r = Request(0);
        LoadTrendData(Table(), s.session, r);  // the buffers prepared
        for (int d = 0; d < 4; ++d) {
            const std::string cam = s.root + "/cam" + std::to_string(d + 1);
            std::vector<std::pair<int, const platform::MappedFile*>> maps;
            for (int i = 0; i < kPoints; ++i) {
                const Instant at = FromMs(ToMs(r.begin) + i * r.period);
                const int64_t epoch = dvrdb::LocalInstantToEpochMs(at.day, at.time);
                const int m = dvrdb::MonthIndexOf(epoch);
                const platform::MappedFile* map = nullptr;
                for (const auto& known : maps)
                    if (known.first == m) map = known.second;
                if (!map) {
                    files.push_back(std::make_unique<platform::MappedFile>());
                    files.back()->Open(cam + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(m, 12)));
                    map = files.back().get();
                    maps.emplace_back(m, map);
                }
                dvrdb::MonthFileHeader h;
                dvrdb::ParseMonthHeader(map->Data(), map->Size(), h);
                recordSize = h.recordSize;
                slotSize = 16 + h.recordSize;
                const uint64_t at0 = dvrdb::SlotOffset(dvrdb::SlotIndex(epoch, 1000), h.baseSlot, static_cast<int>(h.recordSize));
                if (at0 + slotSize > map->Size()) std::abort();  // the station covers the screen
                slots.push_back(map->Data() + at0);
                instants.push_back(epoch / 1000 * 1000);
                for (const DbSampleSection& sec : Table()[i].buffers[d].section) sections.push_back(sec.current + 16);
            }
        }
        out.resize(slots.size() * slotSize);
    }
};

BareMonth& Bare() {
    static BareMonth* bare = new BareMonth;
    return *bare;
}

void BM_BareCopiesToSectionsMonth(benchmark::State& state) {
    BareMonth& b = Bare();
    for (auto _ : state) {
        uint8_t* const* to = b.sections.data();
        for (const uint8_t* from : b.slots) {
            std::memcpy(to[0], from + 16, b.recordSize);
            std::memcpy(to[2], from + 16, b.recordSize);
            to += 3;
        }
        benchmark::DoNotOptimize(b.sections[0][0]);
    }
}

// The same, each slot checked first as any reader of the format must
// (marker, instant, checksum): the bare work of reading these records.
void BM_BareCheckedCopiesMonth(benchmark::State& state) {
    BareMonth& b = Bare();
    const int size = static_cast<int>(b.recordSize);
    for (auto _ : state) {
        uint8_t* const* to = b.sections.data();
        for (size_t i = 0; i < b.slots.size(); ++i, to += 3) {
            const uint8_t* at = b.slots[i];
            if (dvrdb::SlotValid(at, b.instants[i], size, 2)) {
                std::memcpy(to[0], at + 16, b.recordSize);
                std::memcpy(to[2], at + 16, b.recordSize);
            }
        }
        benchmark::DoNotOptimize(b.sections[0][0]);
    }
}

void BM_BareCopiesInARowMonth(benchmark::State& state) {
    BareMonth& b = Bare();
    for (auto _ : state) {
        uint8_t* to = b.out.data();
        for (const uint8_t* from : b.slots) {
            std::memcpy(to, from, b.slotSize);
            to += b.slotSize;
        }
        benchmark::DoNotOptimize(b.out.data());
    }
}

// The half hour's load, then a byte read from each record the month's load
// reads: the least the month costs beyond the half hour. Its records lie
// apart, so each read is a cache miss, and a page walk where the files lie
// in 4 KiB pages (the half hour's records share a few lines and pages).
void BM_FullLoad30MinAndMonthTouches(benchmark::State& state) {
    BareMonth& b = Bare();
    Station& s = TheStation();
    const LoadRequest r = Request(6);
    for (auto _ : state) {
        LoadTrendData(Table(), s.session, r);
        unsigned sum = 0;
        for (const uint8_t* slot : b.slots) sum += *slot;
        benchmark::DoNotOptimize(sum);
    }
}

// What a page costs this machine: each line of the month's slots read
// (each slot in a 4 KiB page of its own), against the same number of
// slots and lines lying 25 to a page (slots 160 bytes apart). Both in one
// shuffled order, so neither is a stream the prefetchers follow; both
// working sets stay in the caches between repetitions. Where the ratio is
// well above 1, the translation of a 4 KiB page (a page walk, under a
// hypervisor a two-level one) is what the month's load pays beyond the
// half hour's, whatever the pages the files lie in here.
struct PageTouches {
    std::vector<const uint8_t*> spread, packed;
    PageTouches() {
        BareMonth& b = Bare();
        const size_t n = b.slots.size();
        constexpr size_t kPerPage = 25, kApart = 160;
        const size_t span = (kPerPage - 1) * kApart + b.slotSize;  // within a page while slots are at most 256 bytes
        for (size_t g = 0; g * kPerPage < n; ++g) {
            const uint8_t* at = b.slots[g * kPerPage];
            for (const auto& f : b.files) {
                const uint8_t* begin = f->Data();  // a mapping starts on a page
                const uint8_t* end = begin + f->Size();
                if (at < begin || at >= end) continue;
                at = begin + ((static_cast<size_t>(at - begin) & ~size_t{4095}));
                if (at + span > end) at = end - span;
            }
            for (size_t j = 0; j < kPerPage && packed.size() < n; ++j) packed.push_back(at + j * kApart);
        }
        spread = b.slots;
        // The same shuffle for both (a fixed linear congruential one).
        uint64_t x = 12345;
        for (size_t i = n - 1; i > 0; --i) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            const size_t k = static_cast<size_t>((x >> 33) % (i + 1));
            std::swap(spread[i], spread[k]);
            std::swap(packed[i], packed[k]);
        }
    }
};

void TouchSlots(benchmark::State& state, bool packed) {
    static PageTouches* t = new PageTouches;
    const std::vector<const uint8_t*>& slots = packed ? t->packed : t->spread;
    const size_t slotSize = Bare().slotSize;
    for (auto _ : state) {
        unsigned sum = 0;
        for (const uint8_t* s : slots) sum += s[0] + s[slotSize - 1];
        benchmark::DoNotOptimize(sum);
    }
}
void BM_TouchMonthSlots(benchmark::State& state) { TouchSlots(state, false); }
void BM_TouchSlotsInFewPages(benchmark::State& state) { TouchSlots(state, true); }

// 1920 columns of "Screen = 1 month", 10 parameters, each database, as a
// trend window draws it again and again (a load, a scroll, a live step):
// the nodes that the first draw of the session's mappings checked and
// decoded are not checked again. The reference, the point load of
// "Screen = 30 min", reads the same station from the same mappings.
void EnvelopeMonth(benchmark::State& state, bool fresh) {
    Station& s = TheStation();
    const LoadRequest r = Request(0);
    std::vector<double> lo(10 * kPoints), hi(10 * kPoints);
    DbHandle handles[4];
    for (int d = 0; d < 4; ++d) handles[d] = s.session.Handle(d);
    for (auto _ : state) {
        if (fresh) {
            // Databases opened anew: every node is checked and decoded.
            state.PauseTiming();
            for (int d = 0; d < 4; ++d) handles[d] = dbOpenDatabase((s.root + "/cam" + std::to_string(d + 1)).c_str(), 1, 1);
            state.ResumeTiming();
        }
        for (int d = 0; d < 4; ++d)
            dbGetEnvelope(handles[d], r.begin.day, r.begin.time, r.period, kPoints, 0, kBand, 10, lo.data(), hi.data());
        benchmark::DoNotOptimize(lo.data());
        if (fresh) {
            state.PauseTiming();
            for (DbHandle h : handles) dbCloseDatabase(h);
            state.ResumeTiming();
        }
    }
    // Every column holds something: the envelope is not empty.
    for (int c = 0; c < kPoints; c += 97)
        if (std::isnan(hi[static_cast<size_t>(c)])) state.SkipWithError("an empty column");
}
void BM_EnvelopeMonth(benchmark::State& state) { EnvelopeMonth(state, false); }
void BM_EnvelopeMonthFirst(benchmark::State& state) { EnvelopeMonth(state, true); }

// The curves of a band of 10 over the four databases: parameters
// d, d + 4 and d + 8 of the band from database d.
std::vector<const char*> BandOf(int database) {
    std::vector<const char*> names;
    for (int i = database; i < 10; i += 4) names.push_back(kBand[i]);
    return names;
}

// The statistics window of the band, over selections ending at 16 ends
// 16 s apart (and starting as far before each): what a selection reads
// record by record at its two ends depends on where the ends fall in the
// summary's nodes (64 and 256 slots of the first two levels), so a single
// end would make the ratio a matter of the instant the station was made.
constexpr int kEnds = 16;
void Statistics(benchmark::State& state, int64_t from, int64_t to, int ends = kEnds) {
    Station& s = TheStation();
    constexpr int64_t kApart = 16000;
    uint16_t d0[kEnds], d1[kEnds];
    int32_t t0[kEnds], t1[kEnds];
    for (int e = 0; e < kEnds; ++e) {
        dvrdb::EpochMsToUtcInstant(from - e * kApart, d0[e], t0[e]);
        dvrdb::EpochMsToUtcInstant(to - e * kApart, d1[e], t1[e]);
    }
    DbRangeStats stats[3];
    for (auto _ : state) {
        for (int e = 0; e < ends; ++e)
            for (int d = 0; d < 4; ++d) {
                const std::vector<const char*> names = BandOf(d);
                dbGetRangeStats(s.session.Handle(d), d0[e], t0[e], d1[e], t1[e], 1, names.data(),
                                static_cast<int32_t>(names.size()), stats);
            }
        benchmark::DoNotOptimize(stats[0].mean);
    }
    if (stats[0].valid == 0) state.SkipWithError("no samples");
}
// The month's selections and the hours', none on whole minutes.
void BM_StatisticsMonth(benchmark::State& state) {
    const int64_t end = TheStation().newestEpoch - 17321;
    Statistics(state, end - 30 * 86400000LL, end);
}
void BM_StatisticsHour(benchmark::State& state) {
    const int64_t end = TheStation().newestEpoch - 15 * 86400000LL - 17321;
    Statistics(state, end - 3600000, end);
}
// One month's selection, as the brute-force scan below reads it.
void BM_StatisticsOneMonth(benchmark::State& state) {
    const int64_t end = TheStation().newestEpoch - 17321;
    Statistics(state, end - 30 * 86400000LL, end, 1);
}

double ValueOf(int type, const uint8_t* p) {
    switch (type) {
    case 1: return p[0];
    case 2: return static_cast<int8_t>(p[0]);
    case 3: { uint16_t x; std::memcpy(&x, p, 2); return x; }
    case 4: { int16_t x; std::memcpy(&x, p, 2); return x; }
    case 5: case 13: { uint32_t x; std::memcpy(&x, p, 4); return x; }
    case 6: { int32_t x; std::memcpy(&x, p, 4); return x; }
    case 9: { float x; std::memcpy(&x, p, 4); return x; }
    case 10: { double x; std::memcpy(&x, p, 8); return x; }
    default: return 0;
    }
}

// The same statistics from every record of the month: series of samples
// read through the library, the values folded one by one.
void BM_BruteForceMonth(benchmark::State& state) {
    Station& s = TheStation();
    const int64_t end = s.newestEpoch - 17321;
    const int64_t from = (end - 30 * 86400000LL) / 1000 * 1000 + 1000;
    constexpr int kChunk = 4096;
    std::vector<SampleBuffer> bufs(kChunk);
    std::vector<SampleBuffer*> ptrs;
    for (SampleBuffer& b : bufs) {
        InitBuffer(b);
        PrepareBuffer(s.session.Handle(0), b);
        ptrs.push_back(&b);
    }
    double sink = 0;
    for (auto _ : state) {
        for (int d = 0; d < 4; ++d) {
            const DbHandle h = s.session.Handle(d);
            const DbDescriptor desc = dbGetDBDsr(h);
            const std::vector<const char*> names = BandOf(d);
            std::vector<const DbValueInfo*> info;
            for (const char* n : names) info.push_back(desc.resolver(desc.keyWithHeader, &n));
            std::vector<double> lo(names.size(), 1e300), hi(names.size(), -1e300), sum(names.size(), 0);
            for (int64_t t = from; t < end; t += 1000LL * kChunk) {
                const int n = static_cast<int>(std::min<int64_t>(kChunk, (end - t + 999) / 1000));
                uint16_t day;
                int32_t time;
                dvrdb::EpochMsToUtcInstant(t, day, time);
                dbReadSeries(h, day, time, 1000, n, 1, ptrs.data());
                for (int i = 0; i < n; ++i) {
                    if (StatusWord(bufs[static_cast<size_t>(i)]) != DB_STATUS_CURRENT) continue;
                    const uint8_t* rec = bufs[static_cast<size_t>(i)].section[2].current + 16;
                    for (size_t k = 0; k < info.size(); ++k) {
                        const double v = ValueOf(info[k]->type, rec + info[k]->offset);
                        lo[k] = std::min(lo[k], v);
                        hi[k] = std::max(hi[k], v);
                        sum[k] += v;
                    }
                }
            }
            sink += lo[0] + hi[1] + sum[0];
        }
        benchmark::DoNotOptimize(sink);
    }
    for (SampleBuffer& b : bufs) FreeBuffer(b);
}

// The recorder's records, with and without summaries, into fresh folders.
void Recorder(benchmark::State& state, bool summaries) {
    const std::string dir = platform::TempDirectory() + (summaries ? "trakvue-bench-rec-sum" : "trakvue-bench-rec-plain");
    std::system(("rm -rf '" + dir + "'").c_str());
    dvrdb::Writer w;
    w.SetSummaries(summaries);
    w.Create(dir, station::MakeConfig(1, 1000, 12, 32, 32, 1), nullptr);
    std::vector<std::vector<uint8_t>> records(64);
    for (size_t i = 0; i < records.size(); ++i) station::FillRecord(w.Config(), 1, static_cast<int64_t>(i) * 1000, records[i]);
    int64_t t = dvrdb::MonthStartEpochMs(311);
    size_t i = 0;
    for (auto _ : state) {
        w.WriteRecord(t, records[i++ % records.size()].data());
        t += 1000;
    }
    w.Close();
    std::system(("rm -rf '" + dir + "'").c_str());
}
void BM_RecorderWithSummaries(benchmark::State& state) { Recorder(state, true); }
void BM_RecorderWithoutSummaries(benchmark::State& state) { Recorder(state, false); }

// The month before the newest of camera 1: a whole month file.
std::string WholeMonthFile(dvrdb::DbConfig& config) {
    Station& s = TheStation();
    const std::string cam = s.root + "/cam1";
    std::string text;
    platform::ReadWholeFile(cam + "/Prm.cfg", text);
    dvrdb::ParsePrm(text, config);
    const int m = dvrdb::MonthIndexOf(s.newestEpoch) - 1;
    return cam + "/" + dvrdb::MonthFileName(dvrdb::RingNumber(m, config.months));
}

void BM_RebuildMonth(benchmark::State& state) {
    dvrdb::DbConfig config;
    const std::string month = WholeMonthFile(config);
    const std::string out = platform::TempDirectory() + "trakvue-bench-rebuilt.sum";
    for (auto _ : state)
        if (!dvrdb::RebuildSummary(month, out, config)) state.SkipWithError("rebuild failed");
    platform::RemoveFile(out.c_str());
}

void BM_SequentialReadMonth(benchmark::State& state) {
    dvrdb::DbConfig config;
    platform::PositionedFile f;
    f.OpenRead(WholeMonthFile(config));
    std::vector<uint8_t> buf(1 << 20);
    for (auto _ : state) {
        uint64_t at = 0, sum = 0;
        for (long long n; (n = f.ReadAt(at, buf.data(), buf.size())) > 0; at += static_cast<uint64_t>(n)) sum += buf[0];
        benchmark::DoNotOptimize(sum);
    }
}

// The same read, every slot checked as any reader of the records must
// (marker, instant, checksum): the part of the rebuild's work that is
// not the summaries' own.
void BM_CheckedSequentialReadMonth(benchmark::State& state) {
    dvrdb::DbConfig config;
    platform::PositionedFile f;
    f.OpenRead(WholeMonthFile(config));
    dvrdb::MonthFileHeader h;
    if (!dvrdb::ReadMonthHeader(f, h)) state.SkipWithError("no month header");
    const uint64_t slotSize = 16 + h.recordSize;
    const int64_t monthStart = dvrdb::MonthStartEpochMs(h.monthIndex);
    std::vector<uint8_t> buf((1 << 20) / slotSize * slotSize);
    for (auto _ : state) {
        int64_t slot = h.baseSlot, valid = 0;
        uint64_t at = dvrdb::SlotOffset(h.baseSlot, h.baseSlot, static_cast<int>(h.recordSize));
        for (long long n; (n = f.ReadAt(at, buf.data(), buf.size())) > 0; at += static_cast<uint64_t>(n)) {
            for (uint64_t k = 0; k + slotSize <= static_cast<uint64_t>(n); k += slotSize, ++slot)
                valid += dvrdb::SlotValid(buf.data() + k, monthStart + slot * h.periodMs, static_cast<int>(h.recordSize), h.version);
        }
        benchmark::DoNotOptimize(valid);
    }
}

BENCHMARK(BM_FullLoadMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoad30Min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullLoad30MinAndMonthTouches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCopiesToSectionsMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCopiesInARowMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCheckedCopiesMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchMonthSlots)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TouchSlotsInFewPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnvelopeMonthFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatisticsHour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatisticsOneMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BruteForceMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecorderWithSummaries);
BENCHMARK(BM_RecorderWithoutSummaries);
BENCHMARK(BM_RebuildMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReadMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedSequentialReadMonth)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    TheStation();
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    // Seven pairs of every ratio unless asked otherwise.
    static char sevenPairs[] = "--benchmark_repetitions=7";
    bool pairsGiven = false;
    for (int i = 1; i < argc; ++i) pairsGiven = pairsGiven || std::strncmp(argv[i], "--benchmark_repetitions=", 24) == 0;
    if (!pairsGiven) args.insert(args.end() - 1, sevenPairs);
    const int rc = benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"full load: 1 month / 30 min on screen (goal <= 1.2)", "BM_FullLoadMonth", "BM_FullLoad30Min", false},
        {"full load: 1 month / 30 min and a byte of each of the month's records read (what only the month pays)",
         "BM_FullLoadMonth", "BM_FullLoad30MinAndMonthTouches", false},
        {"full load of 1 month / bare reads of its records from mapped files: slots checked, copied into its sections (goal <= 1.5)",
         "BM_FullLoadMonth", "BM_BareCheckedCopiesMonth", false},
        {"full load of 1 month / the same copies without the checks", "BM_FullLoadMonth",
         "BM_BareCopiesToSectionsMonth", false},
        {"full load of 1 month / copies of its records in a row", "BM_FullLoadMonth",
         "BM_BareCopiesInARowMonth", false},
        {"the month's slots read / as many slots and lines, 25 to a 4 KiB page (what a page costs here)",
         "BM_TouchMonthSlots", "BM_TouchSlotsInFewPages", false},
        {"envelope 1920 x 10 x 4, 1 month / load of 30 min (goal <= 1.2)", "BM_EnvelopeMonth",
         "BM_FullLoad30Min", false},
        {"the first envelope of newly opened databases / load of 30 min", "BM_EnvelopeMonthFirst",
         "BM_FullLoad30Min", false},
        {"statistics: 1 month / 1 hour selected (goal <= 2)", "BM_StatisticsMonth", "BM_StatisticsHour",
         false},
        {"statistics of 1 month: brute-force scan / range read (goal >= 100)", "BM_StatisticsOneMonth",
         "BM_BruteForceMonth", true},
        {"recorder: with summaries / without (goal <= 1.1)", "BM_RecorderWithSummaries",
         "BM_RecorderWithoutSummaries", false},
        {"summaries of a month rebuilt / one sequential read (goal <= 2)", "BM_RebuildMonth",
         "BM_SequentialReadMonth", false},
        {"summaries of a month rebuilt / one sequential read checking every slot", "BM_RebuildMonth",
         "BM_CheckedSequentialReadMonth", false},
    });
    benchsupport::PrintHugeMapped(TheStation().root);
    return rc;
}
