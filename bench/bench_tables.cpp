// The export of one day at 250 ms (345,600 lines) of 10 parameters from 2
// databases, against one sequential read of the two month files' bytes and
// the formatting of the same values into the same lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/sample.h"
#include "data/session.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "store.h"
#include "signals.h"
#include "tables/model/export.h"
#include "writer.h"

namespace {

const uint16_t kDay = DayNumber(5, 3, 2024);
constexpr int kPeriod = 250;
// One sample per 250 ms period over a whole day: 86,400,000 / 250 = 345,600 records per database
// and lines per export.
constexpr int kSamples = 86400000 / kPeriod;

// Builds the two databases once and keeps them between runs. The marker file `complete` is written
// only after both are finished, so a build that was cut short is found by its missing marker,
// removed and made again.
struct Fixture {
    std::string root;
    DataSession session;
    Fixture() {
        root = platform::TempDirectory() + "trakvue-bench-tables";
        const std::string done = root + "/complete";
        if (!platform::StatPath(done.c_str()).exists) {
            std::system(("rm -rf '" + root + "'").c_str());
            platform::MakeDirectory(root.c_str());
            for (int cam = 1; cam <= 2; ++cam) {
                dvrdb::Writer w;
                std::string error;
                // Without the databases neither benchmark can run, so a failed create stops the
                // program.
                if (!w.Create(root + "/cam" + std::to_string(cam), station::MakeConfig(cam, kPeriod, 12, 64, 48, 1), &error))
                    std::abort();
                std::vector<uint8_t> record;
                for (int k = 0; k < kSamples; ++k) {
                    // Record k is stamped k × 250 ms into kDay, as epoch ms of that local instant;
                    // k = 4 gives one second after midnight.
                    const int64_t t = dvrdb::LocalInstantToEpochMs(kDay, k * kPeriod);
                    station::FillRecord(w.Config(), 1, t, record);
                    w.WriteRecord(t, record.data());
                }
                w.Close();
            }
            // Written last, so its presence means every record of both databases is on disk.
            platform::WriteFileAtomic(done, "", 0);
        }
        const std::string a = root + "/cam1", b = root + "/cam2";
        const char* p[4] = {a.c_str(), b.c_str(), "", ""};
        session.Reconnect(p);
    }
};

// A function-local static: built on first use and shared by both benchmarks, so the build cost
// falls outside their timing.
Fixture& F() {
    static Fixture f;
    return f;
}

// Discards the export's progress reports.
class NoProgress : public JobProgress {
public:
    void Range(int64_t) override {}
    void Progress(int64_t) override {}
};

const std::vector<std::string> kKeys = {"N1: TP101", "N1: PT102", "N1: FT103", "N1: DN115", "N1: RUN117",
                                        "N2: TP101", "N2: LT104", "N2: ST105", "N2: CNT106", "N2: DU116"};

void BM_ExportDay(benchmark::State& state) {
    Fixture& f = F();
    ExportRequest r;
    r.keys = kKeys;
    r.start.day = kDay;
    r.start.time = 0;
    r.end.day = kDay;
    // The last sample of the day: 86,400,000 − 250 = 86,399,750 ms. With a step of 250 ms the
    // export spans all 345,600 instants.
    r.end.time = 86400000 - kPeriod;
    r.step = kPeriod;
    r.path = f.root + "/Export.xls";
    for (auto _ : state) {
        StopToken stop;
        NoProgress progress;
        // Any result other than Written marks the run as failed instead of timing it.
        if (RunExport(f.session, r, stop, progress) != ExportResult::Written) state.SkipWithError("export failed");
    }
}

// The reference: each camera's month file read whole, in order, into
// memory; then every line of the export built from the records found there
// by arithmetic, with the same decoding and formatting of the values (the
// text of a value kept while it does not change, as the export keeps it)
// and nothing written.
void BM_ReadMonthsAndFormat(benchmark::State& state) {
    Fixture& f = F();
    const int64_t dayStart = dvrdb::LocalInstantToEpochMs(kDay, 0);
    // Per-database state. `bytes` holds the whole month file, and `section` is repointed at one
    // record slot at a time.
    struct Camera {
        std::string path;
        std::vector<uint8_t> bytes;
        SampleBuffer prepared;
        SampleSection section{};
        int64_t firstSlot = 0;  // of the day, from the file's first slot
        uint64_t slotSize = 0;
    } cams[2];
    for (int d = 0; d < 2; ++d) {
        const DbHandle h = f.session.Handle(d);
        cams[d].path = f.root + "/cam" + std::to_string(d + 1) + "/" +
                       dvrdb::MonthFileName(dvrdb::RingNumber(dvrdb::MonthIndexOf(dayStart), dbGetArhDuration(h)));
        InitBuffer(cams[d].prepared);
        PrepareBuffer(h, cams[d].prepared);
        // A copy of the prepared section, used as the template whose data pointer the loop moves
        // from slot to slot.
        cams[d].section = cams[d].prepared.section[2];
        cams[d].slotSize = 16 + dbGetDBDsr(h).recordSize;
        std::FILE* file = std::fopen(cams[d].path.c_str(), "rb");
        if (!file) return state.SkipWithError("no month file");
        uint8_t header[dvrdb::kFileHeaderSize];
        dvrdb::MonthFileHeader mh;
        // The header is read only to get baseSlot, the slot index the file starts at.
        if (std::fread(header, 1, sizeof header, file) != sizeof header || !dvrdb::ParseMonthHeader(header, sizeof header, mh))
            return state.SkipWithError("bad month file");
        std::fseek(file, 0, SEEK_END);
        // The buffer is sized to the whole file here, outside the timing. It is filled in the
        // timed loop.
        cams[d].bytes.resize(static_cast<size_t>(std::ftell(file)));
        std::fclose(file);
        // Index of midnight's slot within this file, counted from the file's first slot.
        cams[d].firstSlot = dvrdb::SlotIndex(dayStart, kPeriod) - mh.baseSlot;
        // Every slot the loop touches, up to firstSlot + 345,599, must lie inside the buffer.
        if (dvrdb::kFileHeaderSize + (cams[d].firstSlot + kSamples) * cams[d].slotSize > cams[d].bytes.size())
            return state.SkipWithError("the month file does not hold the day");
    }
    // Per-key decoding state. `last` and `text` let a value that has not changed reuse its
    // formatted text.
    struct Column {
        int database;
        PreparedValue value;
        bool bit;
        DecodedValue last;
        std::string text;
    };
    std::string out;
    out.reserve((size_t{1} << 20) + 4096);
    for (auto _ : state) {
        for (Camera& c : cams) {
            std::FILE* file = std::fopen(c.path.c_str(), "rb");
            // Unbuffered, so each fread of up to 1 MiB goes straight into `bytes`.
            std::setvbuf(file, nullptr, _IONBF, 0);
            size_t got = 0;
            while (got < c.bytes.size()) {
                const size_t n = std::fread(c.bytes.data() + got, 1, std::min<size_t>(size_t{1} << 20, c.bytes.size() - got), file);
                // A short file or a read error ends the loop, with the rest of `bytes` left as it
                // was.
                if (n == 0) break;
                got += n;
            }
            std::fclose(file);
        }
        // Rebuilt in every iteration, so preparing the columns counts in the time, as it would in
        // an export.
        std::vector<Column> columns;
        for (const std::string& key : kKeys) {
            Column col;
            col.database = ParameterNumber(key.c_str());
            col.value = PreparedValue(cams[col.database].section, key.c_str() + 4);
            // Values of type 15 are written as 1 or 0 and skip the text cache.
            col.bit = col.value.Decode(cams[col.database].section).type == 15;
            // No decoded value has type −1, so the first value of each column is always formatted.
            col.last.type = -1;
            columns.push_back(std::move(col));
        }
        size_t bytes = 0;
        out.clear();
        for (int k = 0; k < kSamples; ++k) {
            for (Camera& c : cams)
                c.section.data = c.bytes.data() + dvrdb::kFileHeaderSize + (c.firstSlot + k) * c.slotSize;
            Instant at;
            at.day = kDay;
            at.time = k * kPeriod;
            AppendExportInstantText(out, at);
            for (Column& col : columns) {
                out += '\t';
                const DecodedValue v = col.value.Decode(cams[col.database].section);
                if (col.bit) {
                    out += NumericValue(v) != 0 ? '1' : '0';
                    continue;
                }
                // Formats again only when the type or the raw bytes differ from the previous
                // value.
                if (v.type != col.last.type || std::memcmp(v.bytes, col.last.bytes, sizeof v.bytes) != 0) {
                    col.value.Format(v, col.text);
                    col.last = v;
                }
                out += col.text;
            }
            out += "\r\n";
            // Counts and drops each full MiB, so memory stays bounded as it would when writing to
            // a file.
            if (out.size() >= size_t{1} << 20) {
                bytes += out.size();
                out.clear();
            }
        }
        bytes += out.size();
        // Keeps the count alive so the formatting cannot be optimized away.
        benchmark::DoNotOptimize(bytes);
    }
    for (Camera& c : cams) {
        c.section.data = nullptr;
        FreeBuffer(c.prepared);
    }
}

// One iteration each: a single export already lasts the whole day's 345,600 lines.
BENCHMARK(BM_ExportDay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadMonthsAndFormat)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Reports the export's time divided by the reference's, against a goal of at most 1.3.
    const int rc = benchsupport::RunWithRatios(argc, argv, {
        {"export of a day at 250 ms / sequential read of its months + formatting (goal <= 1.3)",
         "BM_ExportDay/iterations:1", "BM_ReadMonthsAndFormat/iterations:1", false},
    });
    std::fflush(stdout);
    return rc;
}
