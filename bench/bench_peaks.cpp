// The peak searcher's walk over one day at 1 s steps (86,400 reads of one
// parameter) against the bare ReadSlice calls of the same instants.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "data/sample.h"
#include "data/session.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "trends/model/peaksearch.h"

namespace {

// Records, once, a day of one camera with a sample each second, which both measured sides read.
struct Station {
    std::string root = platform::TempDirectory() + "trakvue-bench-peaks";
    DataSession session;
    Instant start;
    Station() {
        std::system(("rm -rf '" + root + "'").c_str());
        // A day of one camera at one sample per second, pictures rare.
        const std::string cmd = std::string(DVRSTATION) + " create '" + root +
                                "' --cameras 1 --hours 24 --period 1000 --fps 0.01 --picture 32x24 > /dev/null";
        if (std::system(cmd.c_str()) != 0) std::abort();
        const std::string cam = root + "/cam1";
        const char* paths[4] = {cam.c_str(), "", "", ""};
        session.Reconnect(paths);
        // Start is set a day before the last recorded instant plus 1 s. If the recording ends at t
        // ms, start is t − 86,399,000, and the 86,400th step lands on t itself.
        dbGetActualRecTime(session.Handle(0), &start.day, &start.time);
        start = FromMs(ToMs(start) - 86400000 + 1000);
    }
    // The databases are closed before their folder is removed.
    ~Station() {
        session.CloseAllDatabases();
        std::system(("rm -rf '" + root + "'").c_str());
    }
};

Station& TheStation() {
    static Station s;
    return s;
}

constexpr int kSteps = 86400;

// Reads all 86,400 instants per iteration with one slice, which is freed only after the loop.
void BareReads(benchmark::State& state) {
    Station& st = TheStation();
    Slice slice;
    InitSlice(slice);
    for (auto _ : state) {
        int64_t at = ToMs(st.start);
        for (int i = 0; i < kSteps; ++i, at += 1000) ReadSlice(st.session, FromMs(at), 0, slice);
        benchmark::DoNotOptimize(slice.buffers[0].section[0].current);
    }
    FreeSlice(slice);
}

void Walk(benchmark::State& state) {
    Station& st = TheStation();
    PeakSettings s;
    s.viewLow = 0;
    s.viewHigh = 400;
    s.threshold = 100;  // never a peak: the whole day is walked
    s.intervalMode = true;
    s.start = st.start;
    // The last of the 86,400 instants, t − 86,399,000 + 86,399,000 = t, which is the same span the
    // bare reads cover; the ll keeps the product 64-bit.
    s.end = FromMs(ToMs(st.start) + (kSteps - 1) * 1000ll);
    StopToken stop;
    for (auto _ : state) {
        PeakState ps;
        ps.current = st.start;
        // A new state and reader for each iteration, so every walk starts again at the first
        // instant.
        SessionPeakReader reader(st.session, 0, "TP101");
        const PeakResult r = WalkToPeak(s, ps, reader, stop, nullptr);
        // Any other end means the walk stopped short of the day, and its time would not match the
        // bare reads.
        if (r.end != PeakEnd::EndOfInterval) state.SkipWithError("the walk ended early");
    }
}

// These settings make the names "…/iterations:2/repeats:5" that main pairs.
BENCHMARK(BareReads)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);
BENCHMARK(Walk)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWithRatios(argc, argv, {{"peak walk / bare reads (goal <= 1.2)", "Walk/iterations:2/repeats:5", "BareReads/iterations:2/repeats:5", false}});
}
