// One refresh of the table window (14 columns: a 1440-pixel work area, so
// run it under xvfb-run -s "-screen 0 1440x1080x24") against the bare reads
// it is made of: one slice per used database and time column, and the
// pictures of the strip (640 x 480, read and decoded).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/model/logs.h"
#include "data/sample.h"
#include "data/session.h"
#include "frames/model/frametable.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "tables/model/tablelayout.h"
#include "tables/tableswnd.h"
#include "widgets/fonts.h"

namespace {

// Removes and recreates the station on every run: two cameras of 0.02 h, that is 72 s of
// recording.
struct Fixture {
    std::string root;
    DataSession session;
    FrameTable frames;
    std::atomic<int> dialogs{0}, openFrames{0};
    DebugLog log;
    Instant at;
    CTables* window = nullptr;
    Fixture() {
        root = platform::TempDirectory() + "trakvue-bench-tablewnd";
        std::system(("rm -rf '" + root + "'").c_str());
        // The benchmark needs the station, so a failed create stops the program.
        if (std::system((std::string(DVRSTATION) + " create '" + root + "' --cameras 2 --hours 0.02 > /dev/null").c_str()) != 0)
            std::abort();
        const std::string a = root + "/cam1", b = root + "/cam2";
        const char* p[4] = {a.c_str(), b.c_str(), "", ""};
        session.Reconnect(p);
        dbGetActualRecTime(session.Handle(0), &at.day, &at.time);
        // One minute before the newest record, which still lies within the 72 s that were
        // recorded.
        at.time -= 60000;
        FrameRecord f;
        f.kind = FRAME_TABLE;
        f.name = "Boiler house";
        for (const char* id : {"TP101", "PT102", "FT103", "LT104", "ST105", "DN115", "DU116", "RUN117"})
            f.tableParams.push_back(std::string("N1: ") + id);
        for (const char* id : {"TP101", "PT102", "LT104", "RUN117", "CNT106"})
            f.tableParams.push_back(std::string("N2: ") + id);
        frames.records.push_back(f);
        WindowContext context;
        context.session = &session;
        context.frames = &frames;
        context.openDialogs = &dialogs;
        context.openFrames = &openFrames;
        context.debugLog = &log;
        context.programFolder = root + "/";
        // Created only after the context is filled, since the window is given pointers to this
        // fixture's members. The static fixture keeps those members alive for the whole run.
        window = new CTables(nullptr, context, "Boiler house", -1, false, at.day, at.time);
        window->Show();
        // A different column count only warns, and the benchmarks still run.
        if (window->Model().Columns() != 14)
            std::fprintf(stderr, "bench_tablewnd: %d columns (a 1440-pixel wide screen gives 14)\n",
                         window->Model().Columns());
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

// As the live refresh moves the table: every refresh shows other instants,
// so every time and value text is set anew.
void BM_TableRefresh(benchmark::State& state) {
    Fixture& f = F();
    int direction = 1;
    for (auto _ : state) {
        // Alternating directions moves the table back and forth between two places, so it stays
        // within the short recording while every step shows other instants.
        f.window->Step(direction);
        direction = -direction;
    }
}

void BM_TableBarePictureReads(benchmark::State& state) {
    Fixture& f = F();
    Slice slice;
    InitSlice(slice);
    SampleBuffer buffer;
    InitBuffer(buffer);
    const TableModel& m = f.window->Model();
    // The strip's slots are computed once, outside the timing, from the strip's width, the column
    // count, the period and the start.
    const std::vector<StripSlot> slots =
        TableStripSlots(f.window->Strip()->GetClientSize().x, m.Columns(), m.Period(), m.Start());
    for (auto _ : state) {
        for (int i = 0; i < m.TimeColumns(); ++i) {
            // Databases 0 and 1 are read for each time column into one reused slice.
            ReadSlice(f.session, m.ColumnTime(i), 0, slice);
            ReadSlice(f.session, m.ColumnTime(i), 1, slice);
        }
        for (const StripSlot& s : slots) {
            int32_t w = 0, h = 0;
            uint8_t* picture = nullptr;
            // One picture per strip slot, read from database 0 at the slot's instant.
            ReadSample(f.session, f.session.Handle(0), s.at, buffer, &w, &h, &picture);
            benchmark::DoNotOptimize(picture);
        }
    }
    FreeSlice(slice);
    FreeBuffer(buffer);
}

BENCHMARK(BM_TableRefresh)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_TableBarePictureReads)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    // The application instance must be set before wxInitialize.
    wxApp::SetInstance(new wxApp);
    if (!wxInitialize(argc, argv)) {
        std::fprintf(stderr, "bench_tablewnd needs a display: run it under xvfb-run\n");
        return 1;
    }
    wxInitAllImageHandlers();
    InitUiDefaults();  // the program's fonts, as it draws its texts
    const int rc = benchsupport::RunWithRatios(argc, argv, {
        {"table refresh / its bare slice and picture reads (goal <= 1.3)", "BM_TableRefresh/repeats:5",
         "BM_TableBarePictureReads/repeats:5", false},
    });
    std::fflush(stdout);
    // _Exit skips static destructors, so the fixture's window and session are not torn down after
    // the program ends its run.
    std::_Exit(rc);
}
