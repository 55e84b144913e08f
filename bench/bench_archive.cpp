// Packing one month of a demo camera (its database file deflated at the
// default level, its videos stored) against Info-ZIP zip packing the same
// files with the same levels (-6, and -n .avi to store the videos as -0
// does). TRAKVUE_BENCH_HOURS sets the recorded history (default 1, as the
// demo records).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archivejob.h"
#include "platform/files.h"
#include "ratio_reporter.h"

namespace {

struct Station {
    std::string dir, db, pdb, videos;
    int month = 0;
    Station() {
        std::string hours = "1";
        if (const char* e = std::getenv("TRAKVUE_BENCH_HOURS")) hours = e;
        dir = platform::TempDirectory() + "trakvue-bench-archive";
        db = dir + "/st/cam1";
        std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
        const std::string create = std::string(DVRSTATION) + " create '" + dir + "/st' --cameras 1 --hours " + hours +
                                   " > /dev/null";
        if (std::system(create.c_str()) != 0) std::abort();
        // The month with the most recorded: the one whose database file is largest.
        uint64_t largest = 0;
        for (int m = 0; m < kMonthCount; ++m) {
            char name[32];
            std::snprintf(name, sizeof name, "/Arh1_%.2d.pdb", RingNumber(m, 12));
            const uint64_t size = platform::StatPath((db + name).c_str()).size;
            if (size > largest) {
                largest = size;
                month = m;
                pdb = name + 1;
            }
        }
        char mask[32];
        std::snprintf(mask, sizeof mask, "video/Arh1_*_%.2d_*.avi", RingNumber(month, 12));
        videos = mask;
    }
    ~Station() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Station& St() {
    static Station st;
    return st;
}

struct NoProgress : JobProgress {
    void Range(int64_t) override {}
    void Progress(int64_t) override {}
};

void BM_PackMonth(benchmark::State& state) {
    Station& st = St();
    ArchiveRequest r;
    r.folder = st.db;
    r.months[st.month] = true;
    r.destination = st.dir + "/trakvue.zip";
    r.duration = [] { return 12; };
    NoProgress progress;
    StopToken stop;
    for (auto _ : state) {
        std::remove(r.destination.c_str());
        if (RunArchiveJob(r, stop, progress).status != PackStatus::Created) state.SkipWithError("packing failed");
    }
}

void BM_InfoZipMonth(benchmark::State& state) {
    Station& st = St();
    const std::string zip = st.dir + "/infozip.zip";
    const std::string cmd = "cd '" + st.db + "' && zip -q -6 -n .avi '" + zip + "' Prm.cfg Server.log " + st.pdb +
                            " video/ " + st.videos;
    for (auto _ : state) {
        std::remove(zip.c_str());
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zip failed");
    }
}

BENCHMARK(BM_PackMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();
BENCHMARK(BM_InfoZipMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithRatios(argc, argv, {
        {"Pack one month vs zip -6 / stored (throughput)", "BM_PackMonth/iterations:1/repeats:7/real_time",
         "BM_InfoZipMonth/iterations:1/repeats:7/real_time", true},
    });
}
