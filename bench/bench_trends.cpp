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
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "pagecache.h"
#include "ratio_reporter.h"
#include "trends/bandpaint.h"
#include "trends/mydiagram.h"
#include "trends/model/plotraster.h"
#include "trend_load.h"
#include "trends/model/pointtable.h"
#include "trends/trends.h"
#include "video/model/picturestrip.h"
#include "widgets/fonts.h"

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
        ConnectFourCameras(session, root);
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
// Its files are read from disk into the page cache at the start of the
// run (benchsupport::SetPageCache), whatever ran before.
Station& Month() {
    static Station s([] {
        const std::string root =
            MakeStation("trakvue-bench-trends-month", "--hours 745 --period 1000 --fps 0.01 --picture 64x48");
        benchsupport::SetPageCache(root);
        return root;
    }());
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
        ReadStripPictures(s.session, 0, slots, scratch, cache, [&](int i, uint16_t status, std::shared_ptr<const PicturePixels> p) {
            strip.Place(i, slots[i].left, slots[i].width);
            strip.Show(i, slots[i].at, status, std::move(p));
        });
        strip.EndAt(static_cast<int>(slots.size()));
    }
    FreeBuffer(scratch);
}

// The same samples and pictures read bare, the pictures decoded at the
// strip's size.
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
        // Each picture named and decoded at the strip's size, as the strip
        // decodes what it has not kept.
        for (int i = 0; i < kPoints; i += kStripPointsPerSlot) {
            DbPictureId id{};
            if (!ReadSampleAndPictureId(s.session, s.session.Handle(0), FromMs(ToMs(r.begin) + i * r.period), scratch,
                                        id))
                continue;
            int32_t w = 0, h = 0, fw = 0, fh = 0;
            uint8_t* rgb = nullptr;
            dbDecodePicture(s.session.Handle(0), &id, kStripPictureWidth, kStripPictureHeight, &w, &h, &fw, &fh, &rgb);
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
    void CenterOnTime(uint16_t, int32_t, int64_t) override {}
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
// The readout shows columns 5 and 6 in turn: a readout of the column it
// shows already is left as it is, and its values are to be drawn anew.
void BM_DrawBandsWithTexts(benchmark::State& state) {
    Bands& b = TheBands();
    int column = 5;
    for (auto _ : state) {
        column = column == 5 ? 6 : 5;
        for (CMyDiagram* band : b.bands) {
            b.owner.model.Bands[static_cast<size_t>(band->Index())].ScalesDirty = true;
            band->Redraw(0);
            band->DrawReadout(column);
        }
    }
    state.counters["points/ms"] =
        benchmark::Counter(15 * 10 * (kPoints - 3) / 1000.0, benchmark::Counter::kIsIterationInvariantRate);
}

// Epoch ms of a local instant.
int64_t EpochOf(const Instant& at) {
    int32_t y = 0, mo = 0, d = 0;
    dbDayNumberToDate(at.day, &y, &mo, &d);
    platform::CalendarTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = at.time / 3600000;
    t.minute = at.time / 60000 % 60;
    t.second = at.time / 1000 % 60;
    t.millisecond = at.time % 1000;
    return platform::EpochMsFromLocal(t);
}

// The live clock runs over the last part of the hour the station recorded,
// after its recording pause (minutes 36 to 39) and never past its newest
// record: it starts 18 minutes before the newest record (the screen then
// begins 82 s earlier, at minute 40.6) and, when a step would go beyond a
// minute before it, starts again (outside the timing), so every step of
// every repetition reads recorded samples and pictures.
struct LiveClock {
    int64_t start = 0, end = 0, now = 0;
    void Begin(const Instant& newest) {
        end = EpochOf(newest) - 60000;
        start = end - 17 * 60000;
        now = start;
    }
    // True when the clock started again.
    bool Step(int64_t ms) {
        now += ms;
        if (now <= end) return false;
        now = start;
        return true;
    }
};

// A trend window in live mode on "Sample = 40 ms" with one band of ten
// parameters of all four cameras; the clock moves 480 ms per step, so
// every step moves 12 points and reads 19, and the strip's ten pictures
// (one a second) move by 480 ms: about half of them change each step.
struct LiveWindow {
    FrameTable frames;
    std::atomic<int> dialogs{0}, open{0};
    CTrends* w = nullptr;
    LiveClock clock;
    // Brings the window to the clock with a full load, as on entering live
    // mode, then one step of 12 points.
    void Restart() {
        w->LiveTick();  // every point
        clock.now += 520;
        w->LiveTick();  // 12 points, and from now on 40 ms left over each step
    }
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
        clock.Begin(Hour().newest);
        platform::SetClock([this] { return clock.now; });
        Restart();
    }
};

LiveWindow& Live() {
    static LiveWindow* l = new LiveWindow;
    return *l;
}

void BM_LiveStep40ms(benchmark::State& state) {
    LiveWindow& l = Live();
    int64_t decodes = 0, kept = 0, steps = 0;
    for (auto _ : state) {
        if (l.clock.Step(480)) {
            state.PauseTiming();
            l.Restart();
            state.ResumeTiming();
            continue;
        }
        const PictureCache& cache = l.w->StripPictures();
        const uint64_t before = cache.Decodes(), found = cache.Hits();
        l.w->LiveTick();
        decodes += static_cast<int64_t>(cache.Decodes() - before);
        kept += static_cast<int64_t>(cache.Hits() - found);
        ++steps;
    }
    if (l.w->State().points != kPoints) state.SkipWithError("the plot is not 1920 points wide");
    if (!IsCurrent(StatusWord(l.w->Points()[kPoints - 2].buffers[0])))
        state.SkipWithError("the live step read no recorded sample");
    state.counters["decodes/step"] = steps ? static_cast<double>(decodes) / steps : 0.0;
    state.counters["kept/step"] = steps ? static_cast<double>(kept) / steps : 0.0;
}

// What a live step has to do at the least, on its own clock over the same
// hour: the bare reads of its 19 points, one band redraw of its 12
// columns and, with `pictures`, the strip's ten pictures named (a bare
// read of each slot's sample) and each picture read and decoded at the
// strip's size the first time the strip shows it. (The slots are 8 s
// apart and the strip moves 480 ms a step: a slot mostly shows what the
// slot to its right showed some steps before, and about one new picture
// comes in every second step.) The pictures decoded are remembered by
// name only, as many as the window keeps.
void LiveStepReference(benchmark::State& state, bool pictures) {
    LiveWindow& l = Live();
    const TrendState& s = l.w->State();
    CMyDiagram* band = l.w->Band(0);
    SampleBuffer scratch;
    InitBuffer(scratch);
    Slice slice;
    LiveClock clock;
    clock.Begin(Hour().newest);
    const size_t remembered = PictureCache::kDefaultBytes / (kStripPictureWidth * kStripPictureHeight * 4);
    std::vector<DbPictureId> decoded;
    size_t next = 0;
    const DataSession& session = Hour().session;
    auto now = [&] { return InstantFromLocalTime(ToSystemTime(platform::LocalFromEpochMs(clock.now))); };
    int64_t decodes = 0, steps = 0;
    for (auto _ : state) {
        clock.Step(480);
        // The plot's start at the clock, as the live window has it.
        const int64_t begin = ToMs(now()) - s.period * s.points - kLiveDelayMs;
        for (int i = s.points - 19; i < s.points; ++i) {
            const Instant at = FromMs(begin + i * s.period);
            for (int d = 0; d < 4; ++d) ReadSlice(session, at, d, slice);
        }
        band->Redraw(12);
        for (int i = 0; pictures && i < s.points; i += kStripPointsPerSlot) {
            DbPictureId id{};
            if (!ReadSampleAndPictureId(session, session.Handle(0), FromMs(begin + i * s.period), scratch, id))
                continue;
            bool seen = false;
            for (const DbPictureId& p : decoded) seen = seen || std::memcmp(&id, &p, sizeof id) == 0;
            if (seen) continue;
            if (decoded.size() < remembered) decoded.push_back(id);
            else decoded[next++ % remembered] = id;
            int32_t w = 0, h = 0, fw = 0, fh = 0;
            uint8_t* rgb = nullptr;
            dbDecodePicture(session.Handle(0), &id, kStripPictureWidth, kStripPictureHeight, &w, &h, &fw, &fh, &rgb);
            benchmark::DoNotOptimize(rgb);
            ++decodes;
        }
        ++steps;
    }
    FreeBuffer(scratch);
    if (pictures) state.counters["decodes/step"] = steps ? static_cast<double>(decodes) / steps : 0.0;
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
BENCHMARK(BM_LiveStep40ms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveStepReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveStepReferenceWithPictures)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxInitialize(argc, argv)) {
        std::fprintf(stderr, "bench_trends needs a display: run it under xvfb-run\n");
        return 1;
    }
    wxInitAllImageHandlers();
    InitUiDefaults();  // the program's fonts, as it draws its texts
    // Repetitions interleaved: a load that drifts weighs on both sides of a ratio.
    std::vector<char*> args = benchsupport::Interleaved(argc, argv);
    int rc = benchsupport::RunWithRatios(static_cast<int>(args.size()) - 1, args.data(), {
        {"full load + strip / bare reads and pictures, 1920 points x 4 databases (goal <= 1.3)",
         "BM_FullLoadAndStrip30Min/repeats:5", "BM_BareReadsAndPictures30Min/repeats:5", false},
        {"full load: 1 month / 30 min on screen, 1 s records (goal <= 1.2)", "BM_MonthFullLoadMonth/repeats:5",
         "BM_MonthFullLoad30Min/repeats:5", false},
        {"full load: 1 month / 30 min on screen, 1 min records", "BM_MinutesFullLoadMonth/repeats:5",
         "BM_MinutesFullLoad30Min/repeats:5", false},
        {"live step 40 ms / 19 bare reads + one 12-column band redraw", "BM_LiveStep40ms", "BM_LiveStepReference",
         false},
        {"live step 40 ms / the same + the strip's pictures named, the new ones read and decoded (goal <= 1.5)",
         "BM_LiveStep40ms", "BM_LiveStepReferenceWithPictures", false},
    });
    benchsupport::PrintHugeMapped(platform::TempDirectory() + "trakvue-bench-trends-month");
    platform::SetClock(nullptr);
    std::fflush(stdout);
    std::_Exit(rc);
}
