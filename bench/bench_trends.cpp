// The trend window: a full load with its picture strip against the bare
// reads of the same samples and pictures, a month on screen against half an hour, drawing 15 bands of
// 10 curves over 1920 columns, and a live step on "Sample = 40 ms" against
// its bare reads and one band redraw. Needs a display (xvfb-run).
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "ratio_reporter.h"
#include "trends/bandpaint.h"
#include "trends/mydiagram.h"
#include "trends/model/plotraster.h"
#include "trend_load.h"
#include "trends/model/pointtable.h"
#include "trends/trends.h"
#include "video/model/picturestrip.h"

namespace {

constexpr int kPoints = 1920;

// A station of four cameras, made once per run and kept between runs.
std::string MakeStation(const std::string& name, const std::string& options) {
    const std::string root = platform::TempDirectory() + name;
    if (!platform::StatPath((root + "/cam4/Prm.cfg").c_str()).exists) {
        std::system(("rm -rf '" + root + "'").c_str());
        if (std::system((std::string(DVRSTATION) + " create '" + root + "' " + options + " > /dev/null").c_str()) != 0)
            std::abort();
    }
    return root;
}

struct Station {
    std::string root;
    DataSession session;
    Instant newest;
    explicit Station(const std::string& r) : root(r) {
        std::string paths[4];
        const char* p[4];
        for (int c = 0; c < 4; ++c) {
            paths[c] = root + "/cam" + std::to_string(c + 1);
            p[c] = paths[c].c_str();
        }
        session.Reconnect(p);
        dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    }
};

// An hour at 200 ms with 640 x 480 pictures; a month at one second (1.1 GB,
// kept between runs), so that half an hour on screen reads as many
// distinct records as a month does.
Station& Hour() {
    static Station s(MakeStation("trakvue-bench-trends-hour", "--hours 1"));
    return s;
}
Station& Month() {
    static Station s(MakeStation("trakvue-bench-trends-month", "--hours 745 --period 1000 --fps 0.01 --picture 64x48"));
    return s;
}
// The same month recorded once a minute (4.5 MB a camera): the archive's
// reads stay in the processor's caches on both spans.
Station& MinuteMonth() {
    static Station s(MakeStation("trakvue-bench-trends-minutes", "--hours 745 --period 60000 --fps 0.01 --picture 64x48"));
    return s;
}

LoadRequest Request(Station& s, int screen) { return FullScreenLoad(s.newest, screen, kPoints); }

PointTable& Table() { return BenchPointTable(); }

void FullLoad(benchmark::State& state, Station& s, int screen) {
    const LoadRequest r = Request(s, screen);
    int shown = 0;
    for (auto _ : state) LoadTrendData(Table(), s.session, r, [&](int) { ++shown; });
    benchmark::DoNotOptimize(shown);
}

// A full load with the picture strip of camera 1 (a picture per 200
// points, scaled to 198 x 132) as the trend window makes it.
void BM_FullLoadAndStrip30Min(benchmark::State& state) {
    Station& s = Hour();
    const LoadRequest r = Request(s, 6);
    PictureStrip strip;
    SampleBuffer scratch;
    InitBuffer(scratch);
    for (auto _ : state) {
        LoadTrendData(Table(), s.session, r, [](int) {});
        const std::vector<TrendStripSlot> slots = TrendStripSlots(r.points, r.period, r.begin);
        // A load at a new place finds none of its pictures kept.
        PictureCache cache;
        ReadStripPictures(s.session, 0, slots, scratch, cache, [&](int i, uint16_t status, const PicturePixels* p) {
            strip.Place(i, slots[i].left, slots[i].width);
            strip.Show(i, slots[i].at, status, p);
        });
        strip.EndAt(static_cast<int>(slots.size()));
    }
    FreeBuffer(scratch);
}

// The same samples and pictures read bare.
void BM_BareReadsAndPictures30Min(benchmark::State& state) {
    Station& s = Hour();
    const LoadRequest r = Request(s, 6);
    SampleBuffer scratch;
    InitBuffer(scratch);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const Instant at = FromMs(ToMs(r.begin) + i * r.period);
            for (int d = 0; d < 4; ++d) ReadSlice(s.session, at, d, Table()[i]);
        }
        for (int i = 0; i < kPoints; i += kStripPointsPerSlot) {
            int32_t w = 0, h = 0;
            uint8_t* rgb = nullptr;
            ReadSample(s.session, s.session.Handle(0), FromMs(ToMs(r.begin) + i * r.period), scratch, &w, &h, &rgb);
            benchmark::DoNotOptimize(rgb);
        }
    }
    FreeBuffer(scratch);
}
void BM_MonthFullLoadMonth(benchmark::State& state) { FullLoad(state, Month(), 0); }
void BM_MonthFullLoad30Min(benchmark::State& state) { FullLoad(state, Month(), 6); }
void BM_MinutesFullLoadMonth(benchmark::State& state) { FullLoad(state, MinuteMonth(), 0); }
void BM_MinutesFullLoad30Min(benchmark::State& state) { FullLoad(state, MinuteMonth(), 6); }

// 15 bands of 10 curves over 1920 columns, 48 pixels high (a 1080-pixel
// work area), from an hour of the station on "Screen = 30 min": the bands
// of a trend window, drawn by the band's own redraw.
class BenchOwner : public ITrendOwner {
public:
    TrendModel& Model() override { return model; }
    bool Live() const override { return false; }
    bool LiveData() const override { return true; }
    TimeAxis Axis(int) const override { return TimeAxis{Request(Hour(), 6).begin, Request(Hour(), 6).period}; }
    PointTable& Points() override { return *table; }
    DataSession& Session() override { return Hour().session; }
    CTimeScale* TimeScale() override { return nullptr; }
    PointTable* table = nullptr;
    CMyDiagram* Band(int) override { return nullptr; }
    int Camera() const override { return 0; }
    void Input(TrendInput, int, int, int) override {}
    void ShowChanges(const TrendRedraw&) override {}
    void ShowBands(bool) override {}
    void CenterOnTime(uint16_t, int32_t) override {}
    const WindowContext& Context() const override { return context; }
    TrendModel model;
    WindowContext context;
};

struct Bands {
    BenchOwner owner;
    PointTable table;
    wxFrame* frame = nullptr;
    std::vector<CMyDiagram*> bands;
    Bands() {
        owner.table = &table;
        owner.model.VisibleBands = 15;
        LoadTrendData(table, Hour().session, Request(Hour(), 6));
        frame = new wxFrame(nullptr, wxID_ANY, "bands");
        const char* ids[10] = {"TP101", "PT102", "FT103", "LT104", "ST105", "VP107", "TR108", "DN115", "CNT106", "OH113"};
        const int height = (1080 - 360) / 15;
        for (int b = 0; b < 15; ++b) {
            auto* band = new CMyDiagram(frame, &owner, b);
            std::vector<std::string> entries;
            for (int i = 0; i < 10; ++i) entries.push_back("N" + std::to_string((b + i) % 4 + 1) + ": " + ids[i]);
            const wxSize border = band->GetWindowBorderSize();
            const int width = kPoints + kPlotMargin + border.x;
            owner.model.LayoutBand(b, entries, Hour().session.Catalogue().get(), 720, height + border.y, width, 190);
            band->Relayout();
            band->SetSize(0, b * height, width, height + border.y);
            if (band->Layout().plotColumns != kPoints) std::abort();
            band->Redraw(0);
            bands.push_back(band);
        }
    }
};

Bands& TheBands() {
    static Bands* b = new Bands;
    return *b;
}

// A full redraw of every band's curves (the scales stay as they are).
void BM_DrawBandCurves(benchmark::State& state) {
    Bands& b = TheBands();
    for (auto _ : state)
        for (CMyDiagram* band : b.bands) band->Redraw(0);
    state.counters["points/ms"] =
        benchmark::Counter(15 * 10 * (kPoints - 3) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The same with the scale strips and the readouts (their texts) drawn again.
void BM_DrawBandsWithTexts(benchmark::State& state) {
    Bands& b = TheBands();
    for (auto _ : state)
        for (CMyDiagram* band : b.bands) {
            b.owner.model.Bands[static_cast<size_t>(band->Index())].ScalesDirty = true;
            band->Redraw(0);
            band->DrawReadout(5);
        }
    state.counters["points/ms"] =
        benchmark::Counter(15 * 10 * (kPoints - 3) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

// A trend window in live mode on "Sample = 40 ms" with one band of ten
// parameters of all four cameras; the clock moves 480 ms per step, so
// every step moves 12 points and reads 19.
struct LiveWindow {
    FrameTable frames;
    std::atomic<int> dialogs{0}, open{0};
    CTrends* w = nullptr;
    int64_t clock = 0;
    LiveWindow() {
        FrameRecord f;
        f.name = "Live";
        f.bandCount = 1;
        f.bands[0].params = {"N1: TP101", "N2: PT102", "N3: FT103", "N4: LT104", "N1: ST105",
                             "N2: VP107", "N3: TR108", "N4: DN115", "N1: DU116", "N2: RUN117"};
        frames.records.push_back(f);
        WindowContext c;
        c.session = &Hour().session;
        c.frames = &frames;
        c.openDialogs = &dialogs;
        c.openFrames = &open;
        c.workWidth = kPoints + 400;  // the plot is cut to 1920 points
        c.workHeight = 1080;
        w = new CTrends(nullptr, c);
        w->Show();
        w->OpenFrame(std::string(), true);
        w->EnterLive();
        w->OnSelectScreen(8);  // "Sample = 40 ms"
        w->Timer()->Stop();
        clock = platform::NowEpochMs() - 60000;
        platform::SetClock([this] { return clock; });
        w->LiveTick();  // every point
        clock += 520;
        w->LiveTick();  // 12 points, and from now on 40 ms left over each step
    }
};

LiveWindow& Live() {
    static LiveWindow* l = new LiveWindow;
    return *l;
}

void BM_LiveStep40ms(benchmark::State& state) {
    LiveWindow& l = Live();
    for (auto _ : state) {
        l.clock += 480;
        l.w->LiveTick();
    }
    if (l.w->State().points != kPoints) state.SkipWithError("the plot is not 1920 points wide");
}

// The bare reads of a live step and one band redraw of its 12 columns;
// with `pictures`, also the bare reads of the strip's pictures, which every
// load reads again.
void LiveStepReference(benchmark::State& state, bool pictures) {
    LiveWindow& l = Live();
    const TrendState& s = l.w->State();
    CMyDiagram* band = l.w->Band(0);
    SampleBuffer scratch;
    InitBuffer(scratch);
    for (auto _ : state) {
        for (int i = s.points - 19; i < s.points; ++i) {
            const Instant at = FromMs(ToMs(s.begin) + i * s.period);
            for (int d = 0; d < 4; ++d) ReadSlice(Hour().session, at, d, l.w->Points()[i]);
        }
        band->Redraw(12);
        for (int i = 0; pictures && i < s.points; i += kStripPointsPerSlot) {
            int32_t w = 0, h = 0;
            uint8_t* rgb = nullptr;
            ReadSample(Hour().session, Hour().session.Handle(0), FromMs(ToMs(s.begin) + i * s.period), scratch, &w,
                       &h, &rgb);
            benchmark::DoNotOptimize(rgb);
        }
    }
    FreeBuffer(scratch);
}
void BM_LiveStepReference(benchmark::State& state) { LiveStepReference(state, false); }
void BM_LiveStepReferenceWithPictures(benchmark::State& state) { LiveStepReference(state, true); }

BENCHMARK(BM_FullLoadAndStrip30Min)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BareReadsAndPictures30Min)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MonthFullLoadMonth)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MonthFullLoad30Min)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MinutesFullLoadMonth)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_MinutesFullLoad30Min)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_DrawBandCurves)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_DrawBandsWithTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->UseRealTime();
BENCHMARK(BM_LiveStep40ms)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LiveStepReference)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_LiveStepReferenceWithPictures)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxInitialize(argc, argv)) {
        std::fprintf(stderr, "bench_trends needs a display: run it under xvfb-run\n");
        return 1;
    }
    wxInitAllImageHandlers();
    // Repetitions interleaved: a load that drifts weighs on both sides of a ratio.
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    int rc = benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"full load + strip / bare reads and pictures, 1920 points x 4 databases (goal <= 1.3)",
         "BM_FullLoadAndStrip30Min/repeats:5", "BM_BareReadsAndPictures30Min/repeats:5", false},
        {"full load: 1 month / 30 min on screen, 1 s records (goal <= 1.2)", "BM_MonthFullLoadMonth/repeats:5",
         "BM_MonthFullLoad30Min/repeats:5", false},
        {"full load: 1 month / 30 min on screen, 1 min records", "BM_MinutesFullLoadMonth/repeats:5",
         "BM_MinutesFullLoad30Min/repeats:5", false},
        {"live step 40 ms / 19 bare reads + one 12-column band redraw (goal <= 2)", "BM_LiveStep40ms/repeats:5",
         "BM_LiveStepReference/repeats:5", false},
        {"live step 40 ms / the same + the strip's 10 bare picture reads", "BM_LiveStep40ms/repeats:5",
         "BM_LiveStepReferenceWithPictures/repeats:5", false},
    });
    platform::SetClock(nullptr);
    std::fflush(stdout);
    std::_Exit(rc);
}
