// The picture path to the screen, against decoding the same pictures alone:
// one refresh of the main window (four camera views at 640 x 480: read,
// decode, scale, draw into the off-screen bitmaps) and one step of playback
// (read, decode, scale to the 740 x 530 view, draw off-screen). Each
// refresh and step meets new pictures (the archive keeps the last decoded
// one), cycling over instants a picture period apart; the same pictures
// are what the references decode. Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/sample.h"
#include "data/session.h"
#include "database.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "video.h"
#include "video/cameraview.h"
#include "video/videoview.h"

namespace {

std::string MakeStation(const std::string& name, const std::string& options) {
    const std::string root = platform::TempDirectory() + name;
    std::system(("rm -rf '" + root + "'").c_str());
    if (std::system((std::string(DVRSTATION) + " create '" + root + "' " + options + " > /dev/null").c_str()) != 0)
        std::abort();
    return root;
}

// The JPEG stored for an instant of a database folder.
std::vector<uint8_t> JpegAt(const std::string& folder, const Instant& at) {
    auto db = dvrdb::Database::Open(folder);
    int64_t when;
    std::vector<uint8_t> j;
    if (!db || !db->FindPicture(dvrdb::LocalInstantToEpochMs(at.day, at.time), when, j)) std::abort();
    return j;
}

Instant Moved(Instant at, int32_t ms) {
    dbAddMsToDateTime(&at.day, &at.time, ms);
    return at;
}

// A 1280 x 1024 work area's camera view size.
constexpr int kW = (1280 - 20) / 2, kH = (1024 - 100) / 2;
// Refreshes cycled through: 20 s of cameras recording a picture a second.
constexpr int kRefreshes = 20;
// Playback steps cycled through: 4 s of a 25 pictures/s camera.
constexpr int kSteps = 100;

struct Fixture {
    DataSession refresh, playback;
    Instant at, playStart;  // the first instants of the cycles
    std::vector<std::vector<uint8_t>> jpegs, playJpegs;
    wxFrame* frame;
    CCameraView* views[4];
    CVideoView* video;
    SampleBuffer buffer;
    std::vector<std::string> refs[4];
    Fixture() {
        const std::string root = MakeStation("trakvue-bench-refresh", "--hours 0.02");
        std::string paths[4];
        const char* p[4];
        for (int c = 0; c < 4; ++c) {
            paths[c] = root + "/cam" + std::to_string(c + 1);
            p[c] = paths[c].c_str();
            const std::string n = "N" + std::to_string(c + 1) + ": ";
            refs[c] = {n + "TP101", n + "PT102", n + "DN115", n + "DU116"};
        }
        refresh.Reconnect(p);
        dbGetActualRecTime(refresh.Handle(0), &at.day, &at.time);
        at = Moved(at, -30000);
        for (int k = 0; k < kRefreshes; ++k)
            for (int c = 0; c < 4; ++c) jpegs.push_back(JpegAt(paths[c], RefreshInstant(k)));

        const std::string play = MakeStation("trakvue-bench-playback", "--cameras 1 --hours 0.005 --fps 25") + "/cam1";
        const char* pp[4] = {play.c_str(), "", "", ""};
        playback.Reconnect(pp);
        dbGetActualRecTime(playback.Handle(0), &playStart.day, &playStart.time);
        playStart = Moved(playStart, -10000);
        for (int k = 0; k < kSteps; ++k) playJpegs.push_back(JpegAt(play, Moved(playStart, k * 40)));

        frame = new wxFrame(nullptr, wxID_ANY, "bench");
        for (int c = 0; c < 4; ++c) views[c] = new CCameraView(frame, wxPoint(0, 0), wxSize(kW, kH), c);
        video = new CVideoView(frame, wxSize(740, 530));
        InitBuffer(buffer);
    }
    Instant RefreshInstant(int k) const { return Moved(at, k * 1000); }
    // What the main window's refresh does for each camera.
    void Refresh(const Instant& when) {
        std::shared_ptr<const ParamCatalogue> cat = refresh.Catalogue();
        for (int c = 0; c < 4; ++c) {
            int32_t w = 0, h = 0;
            uint8_t* data = nullptr;
            ReadSample(refresh, refresh.Handle(c), when, buffer, &w, &h, &data);
            views[c]->ShowSample(&buffer, data, w, h, refs[c], cat.get());
        }
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_RefreshMainView(benchmark::State& state) {
    Fixture& f = F();
    int k = 0;
    for (auto _ : state) {
        f.Refresh(f.RefreshInstant(k));
        k = (k + 1) % kRefreshes;
    }
}

// The same instant again and again: the archive hands out the picture it
// decoded last, and the views redraw only the picture.
void BM_RefreshSameInstant(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) f.Refresh(f.at);
}

// The reads alone (the archive's share of a refresh: finding, reading and
// decoding the pictures, reading the samples).
void BM_ReadFour(benchmark::State& state) {
    Fixture& f = F();
    int k = 0;
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c) {
            int32_t w = 0, h = 0;
            uint8_t* data = nullptr;
            ReadSample(f.refresh, f.refresh.Handle(c), f.RefreshInstant(k), f.buffer, &w, &h, &data);
            benchmark::DoNotOptimize(data);
        }
        k = (k + 1) % kRefreshes;
    }
}

void BM_DecodeFour(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> rgb;
    int k = 0;
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c) {
            const std::vector<uint8_t>& j = f.jpegs[static_cast<size_t>(k * 4 + c)];
            int w, h;
            dvrdb::DecodeJpeg(j.data(), j.size(), rgb, w, h);
            benchmark::DoNotOptimize(rgb.data());
        }
        k = (k + 1) % kRefreshes;
    }
}

// What one frame tick of the playback dialog does.
void BM_PlaybackStep(benchmark::State& state) {
    Fixture& f = F();
    int k = 0;
    for (auto _ : state) {
        const Instant at = Moved(f.playStart, k * 40);
        int32_t w = 0, h = 0;
        uint8_t* data = nullptr;
        ReadSample(f.playback, f.playback.Handle(0), at, f.buffer, &w, &h, &data);
        f.video->ShowFrame(data, w, h, at.time, at.day, StatusWord(f.buffer));
        k = (k + 1) % kSteps;
    }
}

void BM_DecodePlayback(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> rgb;
    int k = 0;
    for (auto _ : state) {
        int w, h;
        dvrdb::DecodeJpeg(f.playJpegs[static_cast<size_t>(k)].data(), f.playJpegs[static_cast<size_t>(k)].size(), rgb,
                          w, h);
        benchmark::DoNotOptimize(rgb.data());
        k = (k + 1) % kSteps;
    }
}

BENCHMARK(BM_RefreshMainView)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_RefreshSameInstant)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadFour)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodeFour)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DecodePlayback)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxInitialize(argc, argv)) {
        std::fprintf(stderr, "bench_refresh needs a display: run it under xvfb-run\n");
        return 1;
    }
    wxInitAllImageHandlers();
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    int rc = benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"refresh / four decodes (goal <= 1.5)", "BM_RefreshMainView/repeats:5", "BM_DecodeFour/repeats:5", false},
        {"refresh, same instant / four decodes", "BM_RefreshSameInstant/repeats:5", "BM_DecodeFour/repeats:5", false},
        {"four reads alone / four decodes", "BM_ReadFour/repeats:5", "BM_DecodeFour/repeats:5", false},
        {"playback step / decode (goal <= 1.5)", "BM_PlaybackStep/repeats:5", "BM_DecodePlayback/repeats:5", false},
    });
    std::fflush(stdout);
    std::_Exit(rc);
}
