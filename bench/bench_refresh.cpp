// The picture path to the screen, against reading and decoding the same
// pictures alone: one refresh of the main window (four camera views at
// 640 x 480 tiles: the samples read, each picture found, read and decoded
// at the decoder's reduced size, scaled to its place in the off-screen
// bitmap and drawn there with the parameter lines), against reading the
// same four pictures from their video files and decoding them at the same
// reduced size; and one step of playback (read, decode, scale to the
// 740 x 530 view, draw off-screen). Each refresh and step meets new
// pictures (the benchmark fails if a view finds its picture shown already),
// cycling over instants a picture period apart inside the recorded time.
// Needs a display (run under xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/sample.h"
#include "data/session.h"
#include "database.h"
#include "platform/files.h"
#include "platform/posfile.h"
#include "ratio_reporter.h"
#include "video.h"
#include "video/cameraview.h"
#include "video/model/picturecache.h"
#include "video/videoview.h"
#include "widgets/fonts.h"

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

// Where the picture shown for an instant lies in its video file.
struct PictureFile {
    std::string path;
    uint64_t offset = 0;
    uint32_t size = 0;
};
PictureFile PictureFileAt(const std::string& folder, const Instant& at) {
    auto db = dvrdb::Database::Open(folder);
    dvrdb::PictureRef ref;
    if (!db || !db->LocatePicture(dvrdb::LocalInstantToEpochMs(at.day, at.time), ref)) std::abort();
    return {folder + "/video/" + ref.file, ref.entry.offset, ref.entry.size};
}

Instant Moved(Instant at, int32_t ms) {
    dbAddMsToDateTime(&at.day, &at.time, ms);
    return at;
}

// A 1280 x 1024 work area's camera view size.
constexpr int kW = (1280 - 20) / 2, kH = (1024 - 100) / 2;
// Refreshes cycled through, each with four pictures no other shows: 80
// pictures.
constexpr int kRefreshes = 20;
// Playback steps cycled through: 4 s of a 25 pictures/s camera.
constexpr int kSteps = 100;

struct Fixture {
    DataSession refresh, playback;
    Instant at;         // shown by the refreshes of one instant: no picture of the cycle
    Instant playStart;  // the first instant of the playback cycle
    std::vector<Instant> refreshAt;     // the refreshes of the cycle
    std::vector<PictureFile> pictures;  // refresh k, camera c at k * 4 + c
    std::vector<std::vector<uint8_t>> playJpegs;
    int next = 0;  // the next refresh of the cycle, shared so that none meets a kept picture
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
        // Instants of the last minute at which every camera shows a picture
        // that no earlier instant of the cycle showed (the recording has
        // gaps, where one picture stays shown for several seconds), and one
        // more for the refreshes of one instant, so that the views never
        // show a picture of the cycle when a refresh of the cycle begins.
        const Instant last = at;
        std::set<std::pair<std::string, uint64_t>> seen;
        for (int ms = -60000; ms < 0 && static_cast<int>(refreshAt.size()) <= kRefreshes; ms += 500) {
            const Instant when = Moved(last, ms);
            PictureFile four[4];
            bool fresh = true;
            for (int c = 0; c < 4; ++c) {
                four[c] = PictureFileAt(paths[c], when);
                fresh = fresh && !seen.count({four[c].path, four[c].offset});
            }
            if (!fresh) continue;
            refreshAt.push_back(when);
            for (const PictureFile& p : four) {
                seen.insert({p.path, p.offset});
                pictures.push_back(p);
            }
        }
        if (static_cast<int>(refreshAt.size()) <= kRefreshes) std::abort();
        at = refreshAt.back();
        refreshAt.pop_back();
        pictures.resize(refreshAt.size() * 4);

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
    Instant RefreshInstant(int k) const { return refreshAt[static_cast<size_t>(k)]; }
    // What the main window's refresh does for each camera
    // (MainWnd::ReadCameras); the number of pictures the views kept.
    int Refresh(const Instant& when) {
        std::shared_ptr<const ParamCatalogue> cat = refresh.Catalogue();
        int kept = 0;
        for (int c = 0; c < 4; ++c) {
            const TilePicture picture = views[c]->ReadShown(refresh, c, when, buffer);
            if (!picture.HasPicture()) std::abort();
            kept += picture.kept;
            views[c]->ShowSample(&buffer, picture, refs[c], cat.get());
        }
        return kept;
    }
};

Fixture& F() {
    static Fixture f;
    return f;
}

void BM_RefreshMainView(benchmark::State& state) {
    Fixture& f = F();
    int kept = 0;
    for (auto _ : state) {
        kept += f.Refresh(f.RefreshInstant(f.next));
        f.next = (f.next + 1) % kRefreshes;
    }
    // Every refresh must have read and decoded its four pictures.
    if (kept != 0) state.SkipWithError("a view found its picture shown already");
}

// The same instant again and again: the views keep their pictures and
// lines, and only the samples and the pictures' names are read.
void BM_RefreshSameInstant(benchmark::State& state) {
    Fixture& f = F();
    f.Refresh(f.at);
    for (auto _ : state) f.Refresh(f.at);
}

// The reads alone: the samples, and the pictures found, read and decoded
// for the tiles, without scaling or drawing.
void BM_ReadFour(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c) {
            TilePicture p;
            if (!ReadTilePicture(f.refresh, c, f.RefreshInstant(f.next), f.buffer, f.views[c]->PictureHeight(), nullptr,
                                 p))
                state.SkipWithError("picture not read");
            benchmark::DoNotOptimize(p.rgb);
        }
        f.next = (f.next + 1) % kRefreshes;
    }
}

// The reference: the same four pictures read from their video files (opened,
// read at their place, closed, as any reader of a picture does) and decoded
// at the size the refresh decodes them at.
void BM_ReadDecodeFour(benchmark::State& state) {
    Fixture& f = F();
    std::vector<uint8_t> jpeg, rgb;
    int k = 0;
    for (auto _ : state) {
        for (int c = 0; c < 4; ++c) {
            const PictureFile& p = f.pictures[static_cast<size_t>(k * 4 + c)];
            platform::PositionedFile file;
            jpeg.resize(p.size);
            if (!file.OpenRead(p.path) || file.ReadAt(p.offset, jpeg.data(), p.size) != p.size)
                state.SkipWithError("picture file not read");
            int w, h, fw, fh;
            if (!dvrdb::DecodeJpegReduced(jpeg.data(), jpeg.size(), 0, f.views[c]->PictureHeight(), rgb, w, h, fw, fh))
                state.SkipWithError("picture not decoded");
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

BENCHMARK(BM_RefreshMainView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshSameInstant)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDecodeFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePlayback)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxInitialize(argc, argv)) {
        std::fprintf(stderr, "bench_refresh needs a display: run it under xvfb-run\n");
        return 1;
    }
    wxInitAllImageHandlers();
    InitUiDefaults();  // the program's fonts, as it draws its texts
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    int rc = benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"main view refresh / four reads and decodes (goal <= 1.3)", "BM_RefreshMainView",
         "BM_ReadDecodeFour", false},
        {"refresh, same instant / four reads and decodes", "BM_RefreshSameInstant",
         "BM_ReadDecodeFour", false},
        {"refresh's reads alone / four reads and decodes", "BM_ReadFour", "BM_ReadDecodeFour",
         false},
        {"playback step / decode (goal <= 1.5)", "BM_PlaybackStep", "BM_DecodePlayback", false},
    });
    std::fflush(stdout);
    std::_Exit(rc);
}
