// The export of one day at 250 ms (345,600 lines) of 10 parameters from 2
// databases, against the bare slice reads of the same instants.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/sample.h"
#include "data/session.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "signals.h"
#include "tables/model/export.h"
#include "writer.h"

namespace {

const uint16_t kDay = DayNumber(5, 3, 2024);
constexpr int kPeriod = 250;
constexpr int kSamples = 86400000 / kPeriod;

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
                if (!w.Create(root + "/cam" + std::to_string(cam), station::MakeConfig(cam, kPeriod, 12, 64, 48, 1), &error))
                    std::abort();
                std::vector<uint8_t> record;
                for (int k = 0; k < kSamples; ++k) {
                    const int64_t t = dvrdb::LocalInstantToEpochMs(kDay, k * kPeriod);
                    station::FillRecord(w.Config(), 1, t, record);
                    w.WriteRecord(t, record.data());
                }
                w.Close();
            }
            platform::WriteFileAtomic(done, "", 0);
        }
        const std::string a = root + "/cam1", b = root + "/cam2";
        const char* p[4] = {a.c_str(), b.c_str(), "", ""};
        session.Reconnect(p);
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

class NoProgress : public JobProgress {
public:
    void Range(int64_t) override {}
    void Progress(int64_t) override {}
};

void BM_ExportDay(benchmark::State& state) {
    Fixture& f = F();
    ExportRequest r;
    r.keys = {"N1: TP101", "N1: PT102", "N1: FT103", "N1: DN115", "N1: RUN117",
              "N2: TP101", "N2: LT104", "N2: ST105", "N2: CNT106", "N2: DU116"};
    r.start.day = kDay;
    r.start.time = 0;
    r.end.day = kDay;
    r.end.time = 86400000 - kPeriod;
    r.step = kPeriod;
    r.path = f.root + "/Export.xls";
    for (auto _ : state) {
        StopToken stop;
        NoProgress progress;
        if (RunExport(f.session, r, stop, progress) != ExportResult::Written) state.SkipWithError("export failed");
    }
}

void BM_ReadSlicesDay(benchmark::State& state) {
    Fixture& f = F();
    Slice slice;
    InitSlice(slice);
    for (auto _ : state) {
        for (int k = 0; k < kSamples; ++k) {
            Instant at;
            at.day = kDay;
            at.time = k * kPeriod;
            ReadSlice(f.session, at, 0, slice);
            ReadSlice(f.session, at, 1, slice);
        }
        benchmark::DoNotOptimize(slice.buffers[1].section[0].data);
    }
    FreeSlice(slice);
}

BENCHMARK(BM_ExportDay)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ReadSlicesDay)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char** argv) {
    const int rc = benchsupport::RunWithRatios(argc, argv, {
        {"export of a day / bare slice reads (goal <= 1.3)", "BM_ExportDay/iterations:1/repeats:3",
         "BM_ReadSlicesDay/iterations:1/repeats:3", false},
    });
    std::fflush(stdout);
    return rc;
}
