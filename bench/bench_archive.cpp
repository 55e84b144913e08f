// The archive job packing one month of a recorded camera (the database
// file deflated at the default level, the videos stored) against what the
// standard tools do with the same files: pigz -6 of the database file, the
// configuration and the log, plus a copy of the month's videos and their
// index files; and against
// Info-ZIP zip packing the same zip (-6, the videos and indexes stored).
// TRAKVUE_BENCH_HOURS sets the recorded history (default 24: a month with
// a day recorded).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/model/archivejob.h"
#include "platform/files.h"
#include "ratio_reporter.h"

namespace {

struct Station {
    std::string dir, db, pdb, videos;
    int month = 0;
    Station() {
        std::string hours = "24";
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
        // The videos and their index files, as the job packs them.
        char mask[32];
        std::snprintf(mask, sizeof mask, "video/Arh1_*_%.2d_*.avi*", RingNumber(month, 12));
        videos = mask;
        std::fprintf(stderr, "station: %s hours recorded, %s of %.1f MB and its videos:\n", hours.c_str(), pdb.c_str(),
                     largest / 1e6);
        std::system(("cd '" + db + "' && du -ch " + videos + " | tail -1 >&2").c_str());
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

// Every side removes what it wrote right after it was measured, outside the
// measured time, so that no side's unwritten pages are flushed to disk
// while another side is measured.
void Untimed(benchmark::State& state, const std::string& cmd) {
    state.PauseTiming();
    std::system(cmd.c_str());
    state.ResumeTiming();
}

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
        if (RunArchiveJob(r, stop, progress).status != PackStatus::Created) state.SkipWithError("packing failed");
        Untimed(state, "rm -f '" + r.destination + "'");
    }
}

void BM_PigzAndCopy(benchmark::State& state) {
    Station& st = St();
    const std::string out = st.dir + "/reference";
    const std::string cmd = "cd '" + st.db + "' && pigz -6 -c Prm.cfg Server.log " + st.pdb + " > '" + out +
                            "/month.gz' && cp " + st.videos + " '" + out + "/'";
    std::system(("mkdir -p '" + out + "'").c_str());
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("pigz or cp failed");
        Untimed(state, "rm -f '" + out + "'/*");
    }
}

void BM_InfoZipMonth(benchmark::State& state) {
    Station& st = St();
    const std::string zip = st.dir + "/infozip.zip";
    const std::string cmd = "cd '" + st.db + "' && zip -q -6 -n .avi:.idx '" + zip + "' Prm.cfg Server.log " + st.pdb +
                            " video/ " + st.videos;
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("zip failed");
        Untimed(state, "rm -f '" + zip + "'");
    }
}

// One repetition each time a benchmark runs: RunWithRatios pairs them.
BENCHMARK(BM_PackMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PigzAndCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_InfoZipMonth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    St();  // the station is recorded before anything is measured
    return benchsupport::RunWithRatios(argc, argv, {
        {"Pack one month / pigz -6 + copy of the videos (throughput, goal >= 1.2)",
         "BM_PackMonth/iterations:1/real_time", "BM_PigzAndCopy/iterations:1/real_time", true},
        {"Pack one month / zip -6, videos stored (throughput)", "BM_PackMonth/iterations:1/real_time",
         "BM_InfoZipMonth/iterations:1/real_time", true},
    });
}
