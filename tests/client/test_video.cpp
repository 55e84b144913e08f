// The video windows' logic without a window: picture scaling, the picture
// strip's slots, playback pacing on a set clock, the AVI frame plan and
// write loop, and AVI files read back with OpenCV and ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <opencv2/videoio.hpp>

#include "faults.h"
#include "guards.h"
#include "platform/platform.h"
#include "tempdir.h"
#include "video/avi/avifile.h"
#include "video/model/aviplan.h"
#include "video/model/picture.h"
#include "video/model/picturestrip.h"
#include "video/model/playback.h"

namespace {

Instant At(uint16_t day, int32_t time) { return Instant{day, time}; }
constexpr int32_t H(int h, int m = 0, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A picture whose every pixel tells where it is: red = x, green = y, blue = x + y.
std::vector<uint8_t> Gradient(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x + y);
        }
    return rgb;
}

// The nearest source pixel of every target pixel, computed plainly.
uint32_t Expected(const std::vector<uint8_t>& rgb, int sw, int sh, int dw, int dh, int x, int y) {
    const int sx = static_cast<int>(static_cast<int64_t>(x) * sw / dw), sy = static_cast<int>(static_cast<int64_t>(y) * sh / dh);
    const uint8_t* p = &rgb[(static_cast<size_t>(sy) * sw + sx) * 3];
    return PackPixel(p[0], p[1], p[2]);
}

} // namespace

TEST(Picture, ScalesEveryPixelFromItsNearestSource) {
    // Enlarged, reduced, equal, odd and extreme sizes: each goes through
    // another of the scaler's paths. The source is allocated to its exact
    // size, so a read past its end shows under the address sanitizer.
    struct Case { int sw, sh, dw, dh; } cases[] = {
        {64, 48, 701, 526}, {640, 480, 504, 378}, {64, 48, 64, 48}, {33, 17, 198, 132},
        {250, 140, 198, 132}, {3, 2, 17, 9}, {1, 1, 5, 3}, {200, 100, 7, 3}, {9, 9, 1, 1},
        {640, 480, 616, 462}, {101, 20, 51, 10}, {100, 20, 49, 10},
    };
    for (const bool plain : {false, true}) {
        UsePlainScaling(plain);
        for (const Case& c : cases) {
            const std::vector<uint8_t> rgb = Gradient(c.sw, c.sh);
            const std::unique_ptr<uint8_t[]> exact(new uint8_t[rgb.size()]);
            std::copy(rgb.begin(), rgb.end(), exact.get());
            PicturePixels out;
            ASSERT_TRUE(ScalePicture(exact.get(), c.sw, c.sh, c.dw, c.dh, out));
            ASSERT_EQ(out.width, c.dw);
            ASSERT_EQ(out.height, c.dh);
            int wrong = 0;
            for (int y = 0; y < c.dh; ++y)
                for (int x = 0; x < c.dw; ++x)
                    if (out.At(x, y) != Expected(rgb, c.sw, c.sh, c.dw, c.dh, x, y)) ++wrong;
            EXPECT_EQ(wrong, 0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << (plain ? " plain" : "");
        }
    }
    UsePlainScaling(false);
    PicturePixels out;
    EXPECT_FALSE(ScalePicture(nullptr, 4, 4, 2, 2, out));
    EXPECT_TRUE(out.Empty());
}

TEST(Picture, PartGoesWhereTheWholeWouldPutIt) {
    // A part of the scaled picture written into a wider buffer with its own
    // row step: exactly the pixels of the whole at those places, and nothing
    // around them touched.
    const int sw = 80, sh = 60, dw = 130, dh = 100;
    const std::vector<uint8_t> rgb = Gradient(sw, sh);
    PicturePixels whole;
    ASSERT_TRUE(ScalePicture(rgb.data(), sw, sh, dw, dh, whole));
    const PixelPart part{17, 9, 121, 88};
    const int stride = 200;
    std::vector<uint32_t> target(static_cast<size_t>(stride) * 120, 0x12345678u);
    ScaleRgbPart(rgb.data(), sw, sh, dw, dh, part, &target[static_cast<size_t>(5) * stride + 3], stride);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < stride; ++x) {
            const int px = x - 3 + part.x0, py = y - 5 + part.y0;
            const bool inside = px >= part.x0 && px < part.x1 && py >= part.y0 && py < part.y1;
            const uint32_t want = inside ? whole.At(px, py) : 0x12345678u;
            ASSERT_EQ(target[static_cast<size_t>(y) * stride + x], want) << x << "," << y;
        }
    EXPECT_EQ(FitWidth(640, 480, 378), 504);
    EXPECT_EQ(FitWidth(64, 48, 526), 701);
    EXPECT_EQ(FitWidth(0, 48, 100), 0);
}

TEST(PictureStrip, SlotsFilledByTheirHosts) {
    PictureStrip strip;
    for (int i = 0; i < kStripSlots; ++i) {
        EXPECT_EQ(strip.Slot(i).left, -1);
        EXPECT_EQ(strip.Slot(i).hasPicture, 0);
    }
    EXPECT_EQ(strip.ShownSlots(1000), 0);

    // The trend window's strip: one slot per 200 points, pictures 198 x 132.
    const std::vector<uint8_t> rgb = Gradient(64, 48);
    for (int i = 0; i < 5; ++i) {
        strip.Place(i, i * 200, 200);
        strip.Fill(i, At(100, H(12, 0, i)), 0xFFFF, i == 3 ? nullptr : rgb.data(), 64, 48, 198, 132);
    }
    strip.EndAt(5);
    EXPECT_EQ(strip.Slot(2).hasPicture, 1);
    EXPECT_EQ(strip.Slot(2).Bitmap().width, 198);
    EXPECT_EQ(strip.Slot(2).Bitmap().height, 132);
    EXPECT_EQ(strip.Slot(2).Bitmap().At(197, 131), PackPixel(63, 47, 110));
    EXPECT_EQ(strip.Slot(3).hasPicture, 0);  // no picture: no pixels either
    EXPECT_TRUE(strip.Slot(3).Bitmap().Empty());
    EXPECT_EQ(strip.Slot(3).time, H(12, 0, 3));  // the instant is kept anyway
    EXPECT_EQ(strip.Slot(5).left, -1);
    EXPECT_EQ(strip.ShownSlots(1000), 5);
    EXPECT_EQ(strip.ShownSlots(700), 4);  // slot 4 starts beyond 700 pixels

    // A double click plays slot x / 200, and nothing beside the shown slots.
    struct Case { int x, w, slot; } clicks[] = {
        {0, 1000, 0}, {199, 1000, 0}, {200, 1000, 1}, {999, 1000, 4}, {1000, 1200, -1},
        {1150, 1200, -1}, {650, 700, 3}, {-1, 1000, -1},
    };
    for (const Case& c : clicks) EXPECT_EQ(strip.SlotAt(c.x, c.w), c.slot) << c.x << " in " << c.w;

    // Before any slot has a width nothing plays.
    PictureStrip unplaced;
    EXPECT_EQ(unplaced.SlotAt(10, 500), -1);
    unplaced.Place(0, 0, 0);
    EXPECT_EQ(unplaced.SlotAt(10, 500), -1);

    // Indexes outside the 20 slots change nothing.
    strip.Place(20, 0, 5);
    strip.Place(-1, 0, 5);
    strip.Fill(20, At(1, 0), 0, rgb.data(), 64, 48, 10, 10);
    EXPECT_EQ(strip.Slot(19).left, -1);
    EXPECT_EQ(strip.Slot(0).width, 200);

    // A later, shorter fill ends the strip earlier.
    strip.EndAt(2);
    EXPECT_EQ(strip.ShownSlots(1000), 2);
    EXPECT_EQ(strip.SlotAt(450, 1000), -1);
}

TEST(PictureStrip, TimeStampText) {
    EXPECT_EQ(TimeStampText(At(1156, H(1, 2, 3, 45))), "01.03.2004  01:02:03.045");
    EXPECT_EQ(TimeStampText(At(365, H(23, 59, 59, 999))), "31.12.2001  23:59:59.999");
}

class PacedClock {
public:
    SteadyClock Clock() {
        return [this] { return m_ns; };
    }
    void Advance(double ms) { m_ns += static_cast<int64_t>(ms * 1e6); }

private:
    int64_t m_ns = 5'000'000'000;
};

TEST(Playback, TicksFollowTheClockAtMostOnePicturePer40Ms) {
    PacedClock clock;
    PlaybackModel m(At(100, H(10)), 0, clock.Clock());
    EXPECT_TRUE(m.Playing());
    clock.Advance(120);
    std::optional<Instant> shown = m.Tick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->time, H(10) + 120);
    // Less than 40 ms later: no picture, and the time is kept for the next.
    clock.Advance(30);
    EXPECT_FALSE(m.Tick());
    clock.Advance(20);
    shown = m.Tick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->time, H(10) + 170);
    // Fractions of a millisecond are not lost: 3 x 40.5 ms move 121 ms.
    for (int i = 0; i < 3; ++i) {
        clock.Advance(40.5);
        ASSERT_TRUE(m.Tick());
    }
    EXPECT_EQ(m.Current().time, H(10) + 291);
    // Across midnight.
    PlaybackModel late(At(100, H(23, 59, 59, 990)), 0, clock.Clock());
    clock.Advance(45);
    shown = late.Tick();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->day, 101);
    EXPECT_EQ(shown->time, 35);
}

TEST(Playback, PauseResumesFromTheShownInstantAndStepsOnlyWhilePaused) {
    PacedClock clock;
    PlaybackModel m(At(100, H(10)), 0, clock.Clock());
    EXPECT_FALSE(m.Step(kStepMs));  // playing: no stepping
    clock.Advance(80);
    ASSERT_TRUE(m.Tick());
    EXPECT_FALSE(m.TogglePlay());
    clock.Advance(3'600'000);  // an hour of pause
    EXPECT_FALSE(m.Tick());
    EXPECT_EQ(m.Current().time, H(10) + 80);
    std::optional<Instant> at = m.Step(-kStepMs);
    ASSERT_TRUE(at);
    EXPECT_EQ(at->time, H(10) + 80 - 5000);
    at = m.Step(kStepMs);
    at = m.Step(kStepMs);
    EXPECT_EQ(at->time, H(10) + 80 + 5000);
    EXPECT_TRUE(m.TogglePlay());
    clock.Advance(40);
    at = m.Tick();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->time, H(10) + 80 + 5000 + 40);
    // Back from just after midnight lands on the day before.
    PlaybackModel early(At(100, 1000), 0, clock.Clock());
    early.TogglePlay();
    at = early.Step(-kStepMs);
    EXPECT_EQ(at->day, 99);
    EXPECT_EQ(at->time, H(24) - 4000);
}

// Recorded pictures at uneven instants: the steps land on each of them in
// order both ways, across the hour and the day, over a gap in the
// recording, and stop at the first and the last.
TEST(Playback, PictureStepsLandOnEachRecordedPictureInOrder) {
    // Pictures around midnight and in both runs of the hour the clock
    // repeats (Berlin, 25 October 2026: 02:30 CEST, then 02:30 CET an hour
    // later), as epoch ms.
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const int64_t midnight = EpochMsOf(At(DayNumber(25, 10, 2026), 0), false);
    const std::vector<int64_t> pictures = {midnight - 100, midnight + 20, midnight + 60, midnight + H(2, 30),
                                           midnight + H(3, 30), midnight + H(4, 0, 0, 30)};
    int asked = 0;
    const PictureFinder find = [&](int64_t from, int direction) -> std::optional<int64_t> {
        ++asked;
        if (direction > 0) {
            for (int64_t p : pictures)
                if (p > from) return p;
        } else {
            for (auto p = pictures.rbegin(); p != pictures.rend(); ++p)
                if (*p < from) return *p;
        }
        return std::nullopt;
    };
    PacedClock clock;
    PlaybackModel m(InstantOfEpochMs(midnight - H(0, 30), false), 0, clock.Clock());
    EXPECT_FALSE(m.StepPicture(1, find));  // playing: no stepping
    EXPECT_EQ(asked, 0);
    m.TogglePlay();
    for (int64_t p : pictures) {
        const std::optional<Instant> at = m.StepPicture(1, find);
        ASSERT_TRUE(at);
        EXPECT_EQ(m.CurrentEpochMs(), p);
        EXPECT_EQ(EpochMsOf(*at, false), EpochMsOf(InstantOfEpochMs(p, false), false));
    }
    EXPECT_FALSE(m.StepPicture(1, find));  // the last picture
    EXPECT_EQ(m.CurrentEpochMs(), pictures.back());
    for (size_t i = pictures.size() - 1; i-- > 0;) {
        const std::optional<Instant> at = m.StepPicture(-1, find);
        ASSERT_TRUE(at);
        EXPECT_EQ(m.CurrentEpochMs(), pictures[i]);
        // Both runs of the repeated hour show 02:30 under the picture.
        if (i == 3 || i == 4) {
            EXPECT_EQ(at->time, H(2, 30)) << i;
        }
    }
    EXPECT_FALSE(m.StepPicture(-1, find));  // the first picture
    EXPECT_EQ(m.CurrentEpochMs(), pictures.front());
    // After a 5 s step (to 00:00:04.900) the next picture is the first after it.
    m.Step(kStepMs);
    m.StepPicture(1, find);
    EXPECT_EQ(m.CurrentEpochMs(), pictures[3]);
    // A finder that answers the wrong way round does not move the instant.
    const PictureFinder wrong = [](int64_t from, int) -> std::optional<int64_t> { return from; };
    EXPECT_FALSE(m.StepPicture(1, wrong));
    EXPECT_EQ(m.CurrentEpochMs(), pictures[3]);
    // Playing on from the first run of the repeated hour passes through the
    // second: an hour of ticks later the shown time is 02:30 again.
    m.TogglePlay();
    for (int i = 0; i < 90; ++i) {
        clock.Advance(40000);
        m.Tick();
    }
    EXPECT_EQ(m.CurrentEpochMs(), pictures[4]);
    EXPECT_EQ(m.Current().time, H(2, 30));
}

TEST(Playback, IntervalLoopsBackToItsStart) {
    PacedClock clock;
    PlaybackModel m(At(100, H(10)), H(10, 0, 0, 100), clock.Clock());
    EXPECT_EQ(PlaybackTitle(m.EndTime()), "Video play (selected interval)");
    EXPECT_EQ(PlaybackTitle(0), "Video play");
    clock.Advance(60);
    EXPECT_EQ(m.Tick()->time, H(10) + 60);
    clock.Advance(60);
    EXPECT_EQ(m.Tick()->time, H(10) + 120);  // shown, then back to the start
    EXPECT_EQ(m.Current().time, H(10));
    clock.Advance(40);
    EXPECT_EQ(m.Tick()->time, H(10) + 40);

    // Intervals across midnight, with the end's day given and without it:
    // they play through midnight and loop back only after their end.
    for (const uint16_t endDay : {0, 101}) {
        PlaybackModel night(At(100, H(23, 59, 59, 900)), H(0, 0, 0, 100), clock.Clock(), false, endDay);
        clock.Advance(120);
        EXPECT_EQ(night.Tick()->time, H(23, 59, 59, 900) + 120 - H(24)) << endDay;
        EXPECT_EQ(night.Current().day, 101) << endDay;
        clock.Advance(100);
        EXPECT_EQ(night.Tick()->time, H(0, 0, 0, 120)) << endDay;  // shown, then back to the start
        EXPECT_EQ(night.Current().time, H(23, 59, 59, 900)) << endDay;
        EXPECT_EQ(night.Current().day, 100) << endDay;
    }
    // One of more than a day, its end's day given: a time of day past the
    // end's on the first day does not end it.
    PlaybackModel days(At(100, H(10)), H(9), clock.Clock(), false, 102);
    clock.Advance(H(24));
    days.Tick();
    EXPECT_EQ(days.Current().day, 101);
    EXPECT_EQ(days.Current().time, H(10));
}

// Started at epoch ms in the second pass of Berlin's repeated hour (02:10
// CET on 25 October 2026): the picture read is of that pass, the time shown
// 02:10, and an interval loops back to that pass, not an hour earlier.
TEST(Playback, StartsInTheSecondPassOfTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const Instant wall = At(DayNumber(25, 10, 2026), H(2, 10));
    const int64_t second = EpochMsOf(wall, false) + H(1);
    PacedClock clock;
    PlaybackModel m(wall, H(2, 10, 0, 100), clock.Clock());
    m.StartAtEpochMs(second);
    EXPECT_EQ(m.CurrentEpochMs(), second);
    EXPECT_EQ(m.Start().time, H(2, 10));
    clock.Advance(120);
    EXPECT_EQ(m.Tick()->time, H(2, 10) + 120);  // shown, then back to the start
    EXPECT_EQ(m.CurrentEpochMs(), second);
    clock.Advance(40);
    m.Tick();
    EXPECT_EQ(m.CurrentEpochMs(), second + 40);

    // An interval from 02:59:59.900 CEST into the second pass (02:00:00.100
    // CET), its ends given as epoch ms: it plays 200 ms across the change,
    // where its times of day alone put its end before its start.
    const int64_t late = EpochMsOf(At(DayNumber(25, 10, 2026), H(2, 59, 59, 900)), false);
    PlaybackModel across(At(DayNumber(25, 10, 2026), H(2, 59, 59, 900)), H(2, 0, 0, 100), clock.Clock());
    across.StartAtEpochMs(late);
    across.EndAtEpochMs(late + 200);
    clock.Advance(150);
    EXPECT_EQ(across.Tick()->time, H(2, 0, 0, 50));  // the second pass, not back to the start
    EXPECT_EQ(across.CurrentEpochMs(), late + 150);
    clock.Advance(100);
    across.Tick();
    EXPECT_EQ(across.CurrentEpochMs(), late);  // past the end: from the start again
}

TEST(Playback, BusyFrameMakesTicksDoNothing) {
    FrameBusy first;
    EXPECT_TRUE(first.Acquired());
    {
        FrameBusy nested;
        EXPECT_FALSE(nested.Acquired());
    }
    FrameBusy stillBusy;
    EXPECT_FALSE(stillBusy.Acquired());  // the nested one did not free it
}

TEST(AviPlan, FramesEvery40MsOfTheInterval) {
    struct Case { Instant start, end; int64_t frames, gauge; } cases[] = {
        {At(100, H(10)), At(100, H(10)), 1, 0},
        {At(100, H(10)), At(100, H(10, 0, 1)), 26, 1},
        {At(100, H(10)), At(100, H(10, 0, 1, 39)), 26, 1},
        {At(100, H(10)), At(100, H(10, 0, 1, 40)), 27, 1},
        {At(100, H(23, 59, 59, 500)), At(101, H(0, 0, 0, 500)), 26, 1},
        {At(100, H(10)), At(100, H(11)), 90001, 3600},
        {At(100, H(10, 0, 1)), At(100, H(10)), 0, -1},
    };
    for (const Case& c : cases) {
        const AviFramePlan plan{c.start, c.end};
        EXPECT_EQ(plan.Count(), c.frames) << c.start.time << " .. " << c.end.time;
        EXPECT_EQ(plan.GaugeSeconds(), c.gauge);
        EXPECT_EQ(plan.Valid(), c.frames > 0);
    }
    const AviFramePlan midnight{At(100, H(23, 59, 59, 980)), At(101, 100)};
    EXPECT_EQ(midnight.At(1).day, 101);
    EXPECT_EQ(midnight.At(1).time, 20);
}

// An interval of the local clock on the nights it changes: frames every
// 40 ms of elapsed time over UTC instants, through both passes of the
// repeated hour and past the skipped one; known epoch ms put an end in the
// second pass, where its time of day alone names the first.
TEST(AviPlan, StepsInElapsedTimeAcrossTheClockChanges) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    const uint16_t autumn = DayNumber(25, 10, 2026), spring = DayNumber(29, 3, 2026);
    struct Case { uint16_t day; int32_t from, to; int64_t known; int64_t frames; } cases[] = {
        {autumn, H(1, 30), H(3, 30), 0, H(3) / 40 + 1},
        {spring, H(1, 30), H(3, 30), 0, H(1) / 40 + 1},
        {autumn, H(1, 30), H(2, 10), 0, H(0, 40) / 40 + 1},         // the end's first pass
        {autumn, H(1, 30), H(2, 10), H(1), H(1, 40) / 40 + 1},      // its second pass, known
    };
    for (const Case& c : cases) {
        const Instant from = At(c.day, c.from), to = At(c.day, c.to);
        const int64_t known = c.known ? EpochMsOf(to, false) + c.known : 0;
        const AviFramePlan plan = AviPlanBetween(from, to, false, 0, known);
        EXPECT_EQ(plan.Count(), c.frames) << c.day << " " << c.to << " " << c.known;
        EXPECT_EQ(EpochMsOf(plan.start, true), EpochMsOf(from, false));
        EXPECT_EQ(EpochMsOf(plan.At(plan.Count() - 1), true), known ? known : EpochMsOf(to, false));
    }
    // In GMT mode the instants are UTC already.
    const AviFramePlan gmt = AviPlanBetween(At(autumn, H(1)), At(autumn, H(2)), true);
    EXPECT_EQ(ToMs(gmt.start), ToMs(At(autumn, H(1))));
    EXPECT_EQ(gmt.Count(), H(1) / 40 + 1);
}

// The destination gets the ".avi" its file dialog names when it has no
// extension of its own.
TEST(AviPlan, DestinationWithoutExtensionGetsAvi) {
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/interval", "/tmp/interval.avi"},
        {"/tmp/interval.avi", "/tmp/interval.avi"},
        {"/tmp/interval.AVI", "/tmp/interval.AVI"},
        {"/tmp/interval.mkv", "/tmp/interval.mkv"},
        {"/tmp/v1.2/interval", "/tmp/v1.2/interval.avi"},
        {"/tmp/.avi", "/tmp/.avi.avi"},
        {"interval", "interval.avi"},
        {"/tmp/", "/tmp/"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(WithAviExtension(path), expected) << path;
}

namespace {
struct Recorder : FrameSink {
    std::vector<std::pair<int, int>> sizes;
    std::vector<uint8_t> firstBytes;
    std::function<void()> afterWrite;
    bool Write(const RgbPicture& p) override {
        sizes.emplace_back(p.width, p.height);
        firstBytes.push_back(p.data[0]);
        if (afterWrite) afterWrite();
        return true;
    }
};
} // namespace

TEST(AviPlan, LoopSkipsMissingPicturesAndFollowsTheCameraOfTheMoment) {
    // Two cameras: camera 0's pictures hold byte 10, camera 1's byte 20 and
    // another size; camera 0 has no picture in the second 200 ms.
    std::vector<uint8_t> cam0(8 * 6 * 3, 10), cam1(4 * 4 * 3, 20);
    int camera = 0;
    const AviFramePlan plan{At(100, H(10)), At(100, H(10, 0, 1))};
    auto read = [&](const Instant& at) {
        if (camera == 1) return RgbPicture{cam1.data(), 4, 4};
        if (at.time >= H(10, 0, 0, 200) && at.time < H(10, 0, 0, 400)) return RgbPicture{};
        return RgbPicture{cam0.data(), 8, 6};
    };
    Recorder sink;
    AviWriteLoop loop(plan, read, sink);
    while (!loop.Done()) loop.Step();
    EXPECT_EQ(loop.Written(), 26 - 5);  // 200, 240, 280, 320, 360 ms missing
    EXPECT_EQ(loop.ElapsedMs(), 26 * 40);
    EXPECT_EQ(loop.GaugeValue(), 1);

    // The camera chosen while frame 3 is written is read from frame 4 on.
    Recorder switched;
    camera = 0;
    int written = 0;
    switched.afterWrite = [&] {
        if (++written == 3) camera = 1;
    };
    AviWriteLoop second(AviFramePlan{At(100, H(11)), At(100, H(11, 0, 0, 200))}, read, switched);
    while (!second.Done()) second.Step();
    ASSERT_EQ(switched.firstBytes.size(), 6u);
    EXPECT_EQ(switched.firstBytes, (std::vector<uint8_t>{10, 10, 10, 20, 20, 20}));
    EXPECT_EQ(switched.sizes[3], std::make_pair(4, 4));

    // An expired picture (status 0) gives no frame, any other one does.
    const RgbPicture picture{cam0.data(), 8, 6};
    EXPECT_FALSE(FramePicture(picture, 0).Ok());
    EXPECT_EQ(FramePicture(picture, 0xFFFF).data, cam0.data());
    EXPECT_EQ(FramePicture(picture, 1).data, cam0.data());  // not recorded, but the picture is recent
}

namespace {

// What ffprobe says of the video stream, as name=value lines; empty when
// ffprobe is not installed.
std::map<std::string, std::string> Probe(const std::string& file, bool countFrames) {
    std::map<std::string, std::string> out;
    const std::string cmd = "ffprobe -v error -select_streams v:0 " + std::string(countFrames ? "-count_frames " : "") +
                            "-show_entries stream=codec_name,codec_tag_string,width,height,r_frame_rate,nb_frames"
                            ",nb_read_frames -of default=nw=1 '" + file + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t eq = s.find('=');
        if (eq != std::string::npos) out[s.substr(0, eq)] = s.substr(eq + 1);
    }
    pclose(p);
    return out;
}

bool HaveFfmpeg() { return std::system("ffprobe -version > /dev/null 2>&1") == 0; }

// Decodes the whole file with ffmpeg; true when it reports no error.
bool FfmpegPlays(const std::string& file) {
    return std::system(("ffmpeg -v error -xerror -i '" + file + "' -f null - > /dev/null 2>&1").c_str()) == 0;
}

} // namespace

TEST(AviFile, WritesXvidAt25FramesPerSecondInTheWritersChannelOrder) {
    testsupport::TempDir dir;
    const std::string file = dir / "out.avi";
    {
        AviFile avi;
        ASSERT_TRUE(avi.Open(file, 64, 48));
        // Red 200, green 30, blue 60; and a picture of another size, scaled.
        std::vector<uint8_t> rgb(64 * 48 * 3), other(100 * 80 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200, rgb[i + 1] = 30, rgb[i + 2] = 60;
        for (size_t i = 0; i < other.size(); i += 3) other[i] = 20, other[i + 1] = 180, other[i + 2] = 40;
        for (int k = 0; k < 30; ++k) ASSERT_TRUE(avi.Write(RgbPicture{rgb.data(), 64, 48}));
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(avi.Write(RgbPicture{other.data(), 100, 80}));
    }  // the destructor completes the file

    cv::VideoCapture cap(file, cv::CAP_FFMPEG);
    ASSERT_TRUE(cap.isOpened());
    EXPECT_EQ(cap.get(cv::CAP_PROP_FRAME_COUNT), 40);
    EXPECT_DOUBLE_EQ(cap.get(cv::CAP_PROP_FPS), 25.0);
    EXPECT_EQ(cap.get(cv::CAP_PROP_FRAME_WIDTH), 64);
    EXPECT_EQ(cap.get(cv::CAP_PROP_FRAME_HEIGHT), 48);
    const int fourcc = static_cast<int>(cap.get(cv::CAP_PROP_FOURCC));
    EXPECT_EQ(std::string({char(fourcc & 255), char((fourcc >> 8) & 255), char((fourcc >> 16) & 255),
                           char((fourcc >> 24) & 255)}),
              "XVID");
    cv::Mat frame;
    int frames = 0;
    cv::Vec3b first, last;
    while (cap.read(frame)) {
        ASSERT_EQ(frame.cols, 64);
        ASSERT_EQ(frame.rows, 48);
        (frames == 0 ? first : last) = frame.at<cv::Vec3b>(24, 32);  // blue, green, red
        ++frames;
    }
    EXPECT_EQ(frames, 40);
    EXPECT_NEAR(first[2], 200, 12);  // red stays red: the channels were swapped for the writer
    EXPECT_NEAR(first[1], 30, 12);
    EXPECT_NEAR(first[0], 60, 12);
    EXPECT_NEAR(last[1], 180, 12);   // the scaled picture

    if (!HaveFfmpeg()) GTEST_SKIP() << "ffprobe is not installed";
    std::map<std::string, std::string> p = Probe(file, true);
    EXPECT_EQ(p["codec_name"], "mpeg4");
    EXPECT_EQ(p["codec_tag_string"], "XVID");
    EXPECT_EQ(p["r_frame_rate"], "25/1");
    EXPECT_EQ(p["width"], "64");
    EXPECT_EQ(p["height"], "48");
    EXPECT_EQ(p["nb_frames"], "40");
    EXPECT_EQ(p["nb_read_frames"], "40");
    EXPECT_TRUE(FfmpegPlays(file));
}

TEST(AviFile, RefusesWhatCannotBeWritten) {
    testsupport::TempDir dir;
    AviFile avi;
    EXPECT_FALSE(avi.Open(dir / "no/such/folder/out.avi", 64, 48));
    EXPECT_FALSE(avi.Open(dir / "empty.avi", 0, 0));
    EXPECT_FALSE(avi.IsOpen());
    std::vector<uint8_t> rgb(12, 0);
    EXPECT_FALSE(avi.Write(RgbPicture{rgb.data(), 2, 2}));
}

namespace {

// Writes frames of a solid picture into an AviFile; 0 when the file was
// completed and put in place, 1 when opening failed, 2 when closing did.
int WriteSolid(const std::string& file, int frames) {
    std::vector<uint8_t> rgb(64 * 48 * 3, 120);
    AviFile avi;
    if (!avi.Open(file, 64, 48)) return 1;
    for (int k = 0; k < frames; ++k) avi.Write(RgbPicture{rgb.data(), 64, 48});
    return avi.Close() ? 0 : 2;
}

} // namespace

// A disk that fills up at any point of the writing: the file is never
// reported as written; nothing of it is left and an earlier file at the
// path keeps its content.
TEST(AviFile, FullDiskIsReportedAndLeavesNothingHalfWritten) {
    testsupport::TempDir dir;
    const std::string file = dir / "out.avi";
    ASSERT_EQ(WriteSolid(file, 60), 0);
    const std::string whole = testsupport::ReadFile(file);
    EXPECT_TRUE(AviFileIsWhole(file));
    testsupport::TempDir cut;
    for (size_t at : {size_t(12), whole.size() / 2, whole.size() - 1}) {
        cut.Write("cut.avi", whole.substr(0, at));
        EXPECT_FALSE(AviFileIsWhole(cut / "cut.avi")) << at;
    }
    const std::string earlier = "an earlier file";
    for (uint64_t room : {uint64_t(0), uint64_t(3000), uint64_t(whole.size() / 2), uint64_t(whole.size() - 100)}) {
        dir.Write("out.avi", earlier);
        const testsupport::ChildEnd end = testsupport::RunInChild([&] {
            testsupport::FileSizeLimit limit(room);
            return WriteSolid(file, 60);
        }, 30000);
        ASSERT_TRUE(end.exited) << end.Describe();
        EXPECT_NE(end.code, 0) << "room for " << room << " bytes: reported as written";
        EXPECT_EQ(testsupport::ReadFile(file), earlier) << "room for " << room << " bytes";
        EXPECT_EQ(testsupport::NamesIn(dir.path()), std::set<std::string>{"out.avi"}) << "room for " << room << " bytes";
    }
}

// A place in a camera's database folder is refused, a link into it too:
// an AVI written there could replace an hour of recorded pictures.
TEST(AviFile, RefusesAPlaceInTheStationsFolders) {
    testsupport::TempDir dir;
    const std::string video = dir.Write("st/cam1/video/Arh1_20240301_03_000000.avi", "recorded");
    dir.MakeDir("st/cam2");
    dir.MakeDir("st/cam1 copy");
    ASSERT_EQ(symlink(video.c_str(), (dir / "link.avi").c_str()), 0);
    const std::vector<std::string> folders = {dir / "st/cam1", dir / "st/cam2/", "", dir / "gone"};
    const struct {
        std::string path;
        OutputPlace place;
    } cases[] = {
        {video, OutputPlace::Refused},
        {dir / "st/cam1/video/new.avi", OutputPlace::Refused},
        {dir / "st/cam1/new.avi", OutputPlace::Refused},
        {dir / "st/cam2/new.avi", OutputPlace::Refused},
        {dir / "st/cam1/../cam1/video/x.avi", OutputPlace::Refused},
        {dir / "link.avi", OutputPlace::Refused},
        {dir / "st/cam1 copy/new.avi", OutputPlace::New},
        {dir / "st/new.avi", OutputPlace::New},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckOutputPlace(c.path, folders), c.place) << c.path;
    // Without the folders only what stands there counts.
    EXPECT_EQ(CheckOutputPlace(video), OutputPlace::Existing);
}

// A destination that is no regular file is never opened: a FIFO would
// block the writer (and the dialog that runs it) for ever.
TEST(AviFile, RefusesAFifoAFolderAndADeviceWithoutWaiting) {
    // The device is only looked at: a writer that went wrong must never be
    // let near a system device.
    testsupport::TempDir dir;
    testsupport::Fifo fifo(dir / "fifo.avi");
    ASSERT_TRUE(fifo.Made());
    EXPECT_EQ(CheckOutputPlace(fifo.Path()), OutputPlace::Refused);
    EXPECT_EQ(CheckOutputPlace(dir.path()), OutputPlace::Refused);
    EXPECT_EQ(CheckOutputPlace("/dev/null"), OutputPlace::Refused);
    EXPECT_EQ(CheckOutputPlace(dir / "new.avi"), OutputPlace::New);
    EXPECT_EQ(CheckOutputPlace(dir.Write("old.avi", "x")), OutputPlace::Existing);
    for (const std::string& path : {fifo.Path(), dir.path()}) {
        int result = -1;
        ASSERT_TRUE(testsupport::FinishesWithin(10000, fifo, [&] { result = WriteSolid(path, 3); })) << path;
        EXPECT_EQ(result, 1) << path;
    }
}

// The slot nearest the window's cursor is the one the strip marks.
TEST(PictureStrip, NearestSlotToAnInstant) {
    PictureStrip strip;
    EXPECT_EQ(strip.NearestSlot(At(100, 0), 1000), -1);  // nothing shown
    // Four slots a minute apart, the last across midnight.
    const Instant slots[] = {At(100, H(23, 57)), At(100, H(23, 58)), At(100, H(23, 59)), At(101, 0)};
    for (int i = 0; i < 4; ++i) {
        strip.Place(i, i * 200, 200);
        strip.Fill(i, slots[i], 0xFFFF, nullptr, 0, 0, 198, 132);
    }
    strip.EndAt(4);
    struct Case { Instant at; int w, slot; } cases[] = {
        {At(100, 0), 1000, 0},                    // long before: the first
        {At(100, H(23, 57, 29)), 1000, 0},
        {At(100, H(23, 57, 30)), 1000, 0},        // half-way: the earlier
        {At(100, H(23, 57, 31)), 1000, 1},
        {At(100, H(23, 59, 40)), 1000, 3},        // nearest across midnight
        {At(102, 0), 1000, 3},                    // long after: the last
        {At(102, 0), 500, 2},                     // the slot beyond the strip's width is not shown
    };
    for (const Case& c : cases) EXPECT_EQ(strip.NearestSlot(c.at, c.w), c.slot) << c.at.day << " " << c.at.time;
    strip.Mark(2);
    EXPECT_EQ(strip.Marked(), 2);
    strip.Mark(20);
    EXPECT_EQ(strip.Marked(), -1);
}
