// The video windows: the playback view, the picture strip and the camera
// view drawn into bitmaps, the strip's double click, the playback dialog
// on a set clock, and the AVI dialog writing files that are read back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <opencv2/videoio.hpp>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "faults.h"
#include "guards.h"
#include "gui_support.h"
#include "platform/files.h"
#include "station_clock.h"
#include "tempdir.h"
#include "video/cameraview.h"
#include "video/saveavi.h"
#include "video/picturepaint.h"
#include "widgets/fonts.h"
#include "video/videodiagram.h"
#include "video/videoplay.h"
#include "widgets/datetime.h"
#include "video/videoview.h"
#include "widgets/datetimedlg.h"

using guitest::AnyPixelDiffers;
using guitest::Pixel;

namespace {

const wxColour kFill(221, 221, 221);
const wxColour kStamp(128, 128, 255);
constexpr int32_t H(int h, int m = 0, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

std::string MakeStation(const char* name, const std::string& options) {
    static testsupport::TempDir* dir = new testsupport::TempDir;
    const std::string root = dir->path() + "/" + name;
    std::system((std::string(DVRSTATION) + " create '" + root + "' " + options + testsupport::kStationClock +
                 " > /dev/null")
                    .c_str());
    return root;
}

// Two cameras with 64 x 48 pictures, and one with 80 x 60 pictures; made once.
const std::string& Station() {
    static const std::string root = MakeStation("st", "--cameras 2 --hours 0.01 --picture 64x48");
    return root;
}
const std::string& WideStation() {
    static const std::string root = MakeStation("wide", "--cameras 1 --hours 0.01 --picture 80x60");
    return root;
}

// A session over the test stations: cameras 1 and 2 of Station(), camera
// 3 of WideStation(), camera 4 not open.
struct Video {
    DataSession session;
    std::atomic<int> openDialogs{0};
    WindowContext context;
    Instant last;  // the newest recorded instant of camera 1
    Video() {
        const std::string c1 = Station() + "/cam1", c2 = Station() + "/cam2", c3 = WideStation() + "/cam1";
        const char* paths[4] = {c1.c_str(), c2.c_str(), c3.c_str(), ""};
        session.Reconnect(paths);
        context.session = &session;
        context.openDialogs = &openDialogs;
        context.programFolder = std::string(TRAKVUE_PROGRAM_DIR) + "/";
        dbGetActualRecTime(session.Handle(0), &last.day, &last.time);
    }
    ~Video() { session.CloseAllDatabases(); }
    Instant Before(int32_t ms) const {
        Instant at = last;
        dbAddMsToDateTime(&at.day, &at.time, -ms);
        return at;
    }
};

std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = r, rgb[i + 1] = g, rgb[i + 2] = b;
    return rgb;
}

template <class Draw>
wxImage Paint(int w, int h, Draw draw) {
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        draw(dc);
    }
    return bmp.ConvertToImage();
}

// Looks at each modal dialog before the answering hooks do.
struct Peek : wxModalDialogHook {
    std::function<void(wxDialog*)> fn;
    Peek() { Register(); }  // registered last, asked first
    ~Peek() override { Unregister(); }
    int Enter(wxDialog* d) override {
        fn(d);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The first pixel where two pictures differ, as a message; empty when equal.
std::string FirstDifference(const wxImage& a, const wxImage& b) {
    if (a.GetSize() != b.GetSize()) return "sizes differ";
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (Pixel(a, x, y) != Pixel(b, x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       Pixel(a, x, y).GetAsString().utf8_string() + " vs " + Pixel(b, x, y).GetAsString().utf8_string();
    return std::string();
}

} // namespace

TEST(PicturePath, ScaledContextsGetThePixelsThroughCairo) {
    REQUIRE_DISPLAY();
    // A context that scales cannot take the pixels directly: the picture,
    // fills and boxes go through the context and land where they should.
    const std::vector<uint8_t> blue = Solid(8, 8, 0, 0, 200);
    PicturePixels scratch, ready;
    ASSERT_TRUE(ScalePicture(blue.data(), 8, 8, 10, 5, ready));
    wxImage img = Paint(100, 100, [&](wxDC& dc) {
        FillPixels(dc, wxRect(0, 0, 100, 100), kFill);
        dc.SetUserScale(2, 2);
        DrawScaledPicture(dc, blue.data(), 8, 8, 5, 5, 20, 10, scratch);
        DrawPicturePixels(dc, ready, 5, 30);
        DrawBox(dc, wxRect(30, 5, 10, 10), *wxBLACK, &kStamp);
    });
    EXPECT_EQ(Pixel(img, 10, 10), wxColour(0, 0, 200));
    EXPECT_EQ(Pixel(img, 49, 29), wxColour(0, 0, 200));
    EXPECT_EQ(Pixel(img, 50, 29), kFill);
    EXPECT_EQ(Pixel(img, 9, 10), kFill);
    EXPECT_EQ(Pixel(img, 29, 69), wxColour(0, 0, 200));
    EXPECT_EQ(Pixel(img, 30, 69), kFill);
    EXPECT_EQ(Pixel(img, 70, 20), kStamp);
    EXPECT_NE(Pixel(img, 60, 20), kStamp);  // the box's edge
}

TEST(VideoView, PictureTimeStampAndBoxes) {
    REQUIRE_DISPLAY();
    const int w = 740, h = 530;
    const std::vector<uint8_t> red = Solid(64, 48, 200, 0, 0);
    PicturePixels scratch;
    VideoFrame f;
    f.picture = red.data();
    f.width = 64;
    f.height = 48;
    f.at = Instant{1156, H(1, 2, 3, 45)};
    f.status = 0xFFFF;
    wxImage img = Paint(w, h, [&](wxDC& dc) { DrawVideoView(dc, w, h, f, scratch); });
    const wxRect r = VideoPictureRect(64, 48, w, h);
    EXPECT_EQ(r, wxRect(19, 2, 701, 526));
    EXPECT_EQ(Pixel(img, r.x, r.y + 100), wxColour(200, 0, 0));
    EXPECT_EQ(Pixel(img, r.GetRight(), r.GetBottom() - 20), wxColour(200, 0, 0));
    EXPECT_EQ(Pixel(img, r.x - 1, r.y + 100), kFill);
    EXPECT_EQ(Pixel(img, r.GetRight() + 1, r.y + 100), kFill);
    const wxRect box = VideoStampBox(w, h);
    EXPECT_EQ(Pixel(img, box.x, box.y), *wxWHITE);  // the box's edge
    EXPECT_EQ(Pixel(img, box.x + 1, box.y + 1), kStamp);
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(VideoStampText(w, h), wxSize(100, 10)), kStamp));  // the time
    EXPECT_FALSE(AnyPixelDiffers(img, wxRect(w / 2 - 60, (h - 80) / 2, 150, 20), wxColour(200, 0, 0)));  // no box

    // An expired picture: the box's outline over the picture.
    f.status = 0;
    img = Paint(w, h, [&](wxDC& dc) { DrawVideoView(dc, w, h, f, scratch); });
    EXPECT_EQ(Pixel(img, w / 2 - 60, (h - 80) / 2 + 10), *wxBLACK);
    EXPECT_EQ(Pixel(img, w / 2 - 60 + 149, (h - 80) / 2 + 10), *wxBLACK);
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(w / 2 - 35, (h - 80) / 2 + 2, 100, 12), wxColour(200, 0, 0)));

    // No picture: "No image" on the grey background.
    f.picture = nullptr;
    f.status = 0xFFFF;
    img = Paint(w, h, [&](wxDC& dc) { DrawVideoView(dc, w, h, f, scratch); });
    EXPECT_EQ(Pixel(img, r.x + 10, r.y + 100), kFill);
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(w / 2 - 20, (h - 80) / 2, 60, 12), kFill));
}

TEST(VideoView, RedrawingInThePlaceOfTheLastPictureLooksLikeAWholeDrawing) {
    REQUIRE_DISPLAY();
    const int w = 736, h = 526;
    const std::vector<uint8_t> red = Solid(64, 48, 200, 0, 0), green = Solid(64, 48, 0, 150, 0),
                               tall = Solid(30, 60, 0, 0, 220);
    struct Step { const std::vector<uint8_t>* picture; int pw, ph; uint16_t status; int32_t time; } steps[] = {
        {&red, 64, 48, 0xFFFF, H(1)}, {&green, 64, 48, 0xFFFF, H(1, 0, 0, 40)}, {&red, 64, 48, 0, H(1, 0, 0, 80)},
        {&green, 64, 48, 0xFFFF, H(1, 0, 0, 120)}, {&tall, 30, 60, 0xFFFF, H(1, 0, 0, 160)},
        {&red, 64, 48, 0xFFFF, H(1, 0, 0, 200)}, {nullptr, 0, 0, 0xFFFF, H(1, 0, 0, 240)},
        {&red, 64, 48, 0xFFFF, H(23, 59, 59, 999)},
    };
    wxBitmap kept(w, h, 24);
    VideoLayout drawn;
    PicturePixels scratchA, scratchB;
    TextSprites texts;  // the redraws compose the stamps, the whole drawings lay them out
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        VideoFrame f;
        f.picture = steps[i].picture ? steps[i].picture->data() : nullptr;
        f.width = steps[i].pw;
        f.height = steps[i].ph;
        f.status = steps[i].status;
        f.at = Instant{1156, steps[i].time};
        {
            wxMemoryDC dc(kept);
            VideoLayout now;
            RedrawVideoView(dc, drawn, f, w, h, scratchA, now, &texts);
            drawn = now;
        }
        const wxImage whole = Paint(w, h, [&](wxDC& dc) { DrawVideoView(dc, w, h, f, scratchB); });
        EXPECT_EQ(FirstDifference(kept.ConvertToImage(), whole), "") << "step " << i;
    }
    // Where the toolkit's pixels allow it, the stamps were composed.
    if (texts.Composes(UiFont(7), wxColour(0, 0, 128), wxColour(128, 128, 255))) {
        EXPECT_GT(texts.Composed(), 0u);
    }
}

TEST(VideoDiagram, StripSlotsFramesPicturesAndTimeStamps) {
    REQUIRE_DISPLAY();
    const int w = 700, h = 140;
    const std::vector<uint8_t> green = Solid(64, 48, 0, 160, 0);
    PictureStrip strip;
    for (int i = 0; i < 3; ++i) {
        strip.Place(i, i * 200, 200);
        strip.Fill(i, Instant{1156, H(10, 0, i)}, i == 1 ? 0 : 0xFFFF, i == 2 ? nullptr : green.data(), 64, 48, 198,
                   132);
    }
    strip.EndAt(3);
    wxImage img = Paint(w, h, [&](wxDC& dc) { DrawStrip(dc, w, h, strip); });
    for (int i = 0; i < 3; ++i) {
        const PictureSlot& s = strip.Slot(i);
        const wxRect frame = StripSlotFrame(s, h);
        EXPECT_EQ(Pixel(img, frame.x, 60), *wxBLACK) << i;
        EXPECT_EQ(Pixel(img, frame.x + 100, frame.y), *wxBLACK) << i;
        EXPECT_EQ(Pixel(img, frame.x + 20, frame.GetBottom()), *wxBLACK) << i;
        const wxRect stamp = StripStampBox(s, h);
        EXPECT_EQ(Pixel(img, stamp.x + 1, stamp.y + 1), kStamp) << i;
        EXPECT_TRUE(AnyPixelDiffers(img, wxRect(s.left + 45, h - 11, 100, 9), kStamp)) << i;
    }
    const wxPoint p0 = StripPicturePosition(strip.Slot(0));
    EXPECT_EQ(Pixel(img, p0.x, p0.y), wxColour(0, 160, 0));
    EXPECT_EQ(Pixel(img, p0.x + 197, p0.y + 100), wxColour(0, 160, 0));
    EXPECT_EQ(Pixel(img, p0.x + 20, p0.y + 132), kFill);  // under the picture
    EXPECT_EQ(Pixel(img, 599, 60), *wxBLACK);  // a slot without a picture keeps its right edge
    EXPECT_FALSE(AnyPixelDiffers(img, wxRect(p0.x + 20, 55, 140, 20), wxColour(0, 160, 0)));  // no box in slot 0
    const wxRect box = StripExpiredBox(strip.Slot(1));
    EXPECT_EQ(Pixel(img, box.x, box.y + 10), *wxBLACK);
    EXPECT_EQ(Pixel(img, box.x + 2, box.y + 2), kFill);
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(450, 60, 60, 12), kFill));  // "No image" in slot 2
    EXPECT_EQ(Pixel(img, 450, 30), kFill);
    EXPECT_EQ(Pixel(img, 650, 70), *wxWHITE);  // beside the slots

    // A slot that starts beyond the strip ends it.
    strip.Place(1, 800, 200);
    img = Paint(w, h, [&](wxDC& dc) { DrawStrip(dc, w, h, strip); });
    EXPECT_EQ(Pixel(img, 250, 70), *wxWHITE);
    EXPECT_EQ(Pixel(img, 450, 70), *wxWHITE);
}

TEST(VideoDiagram, RedrawingChangedSlotsLooksLikeAWholeDrawing) {
    REQUIRE_DISPLAY();
    // The last slot reaches beyond the strip's edge, and so do the changing
    // digits of its stamp.
    const int w = 720, h = 140;
    // Pictures whose rows differ, so that a stamp redrawn over the wrong
    // rows shows.
    auto picture = [](uint32_t seed) {
        auto p = std::make_shared<PicturePixels>();
        p->width = 198;
        p->height = 132;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x)
                p->pixels.push_back(((seed * 37 + static_cast<uint32_t>(y) * 5) & 0xFF) << 16 |
                                    ((static_cast<uint32_t>(x) * 3 + seed) & 0xFF) << 8 | (seed * 91 & 0xFF));
        return std::shared_ptr<const PicturePixels>(p);
    };
    const std::shared_ptr<const PicturePixels> pics[3] = {picture(1), picture(2), picture(3)};
    // Each step: per slot a picture (-1: none), a status and a second of
    // the stamp; the slot count and the marked slot.
    struct Step {
        int slots;
        int pic[4];
        uint16_t status[4];
        int sec[4];
        int marked;
    } steps[] = {
        {4, {0, 1, 2, -1}, {1, 1, 1, 1}, {0, 8, 16, 24}, -1},
        {4, {0, 1, 2, -1}, {1, 1, 1, 1}, {1, 9, 17, 25}, -1},   // stamps only
        {4, {1, 2, 0, -1}, {1, 1, 1, 1}, {1, 9, 17, 25}, 2},    // pictures and the mark
        {4, {1, 2, 0, 0}, {1, 1, 0, 1}, {2, 9, 18, 26}, 1},     // expired, a picture for the empty slot
        {4, {1, 2, 0, 0}, {1, 1, 0, 1}, {3, 10, 19, 27}, 1},    // stamps only, one over a marked slot
        {3, {1, 2, 0, 0}, {1, 1, 0, 1}, {3, 10, 19, 27}, -1},   // the strip shortens
        {3, {2, 2, -1, 0}, {1, 1, 1, 1}, {4, 11, 20, 27}, 0},
    };
    // Redrawn by the toolkit's text drawing, then with the time stamps
    // composed from character sprites: both give the toolkit's pixels.
    for (const bool sprites : {false, true}) {
        TextSprites texts;
        wxBitmap kept(w, h, 24);
        StripDrawn drawn;
        for (size_t k = 0; k < sizeof steps / sizeof steps[0]; ++k) {
            const Step& st = steps[k];
            PictureStrip strip;
            for (int i = 0; i < st.slots; ++i) {
                strip.Place(i, i * 200, 200);
                strip.Show(i, Instant{1156, H(10, 0, st.sec[i]) + 40 * i}, st.status[i],
                           st.pic[i] < 0 ? nullptr : pics[st.pic[i]]);
            }
            strip.EndAt(st.slots);
            strip.Mark(st.marked);
            {
                wxMemoryDC dc(kept);
                RedrawStrip(dc, w, h, strip, drawn, sprites ? &texts : nullptr);
            }
            const wxImage whole = Paint(w, h, [&](wxDC& dc) { DrawStrip(dc, w, h, strip); });
            EXPECT_EQ(FirstDifference(kept.ConvertToImage(), whole), "") << "step " << k << (sprites ? " composed" : "");
        }
        if (sprites) {
            EXPECT_GT(texts.Composed(), 0u);
        }
    }
}

TEST(CameraView, RedrawingWhatChangedLooksLikeAWholeDrawing) {
    REQUIRE_DISPLAY();
    Video v;
    std::shared_ptr<const ParamCatalogue> cat = v.session.Catalogue();
    SampleBuffer buffers[2];
    const uint8_t* pictures[2] = {};
    int32_t sizes[2][2] = {};
    std::vector<uint8_t> copies[2];
    auto lineOf = [&](const SampleBuffer& b) {
        return ParameterLineText(CameraFrame{&b, nullptr, 0, 0, 0, {"N1: TP101"}, cat.get()}, 0);
    };
    // Two recorded samples whose first line reads differently, so that the
    // steps below change the texts too (neighbouring seconds may round to
    // the same value).
    for (int k = 0; k < 2; ++k) InitBuffer(buffers[k]);
    for (int k = 0, ago = 3000; k < 2 && ago <= 30000; ago += 1000) {
        uint8_t* data = nullptr;
        ReadSample(v.session, v.session.Handle(0), v.Before(ago), buffers[k], &sizes[k][0], &sizes[k][1], &data);
        ASSERT_TRUE(data);
        if (k == 1 && lineOf(buffers[1]) == lineOf(buffers[0])) continue;
        copies[k].assign(data, data + sizes[k][0] * sizes[k][1] * 3);
        pictures[k] = copies[k].data();
        ++k;
    }
    ASSERT_TRUE(pictures[1]);
    const uint16_t expired = 0;
    SampleBuffer old;
    InitBuffer(old);
    ReadSample(v.session, v.session.Handle(0), v.Before(2000), old);
    std::memcpy(old.section[0].current, &expired, 2);

    // kept: the tile shows the step's picture already and is not given
    // its pixels again.
    struct Step { const SampleBuffer* sample; int picture; bool kept; } steps[] = {
        {&buffers[0], 0, false}, {&buffers[0], 1, false}, {&buffers[1], 1, true}, {&buffers[0], 1, true},
        {&buffers[1], 0, false}, {&old, 0, false}, {&old, 0, true}, {&buffers[1], -1, false},
        {&buffers[0], 0, false}, {nullptr, 0, false},
    };
    const int w = 400, h = 300;
    wxBitmap kept(w, h, 24);
    GlyphTexts glyphs;
    CameraLayout drawn;
    PicturePixels scratchA, scratchB;
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        CameraFrame f;
        f.sample = steps[i].sample;
        if (steps[i].picture >= 0) {
            f.picture = pictures[steps[i].picture];
            f.width = sizes[steps[i].picture][0];
            f.height = sizes[steps[i].picture][1];
        }
        f.camera = 1;
        // Four lines, as the main view shows them; some change between
        // the samples, the others stay.
        f.references = {"N1: TP101", "N1: PT102", "N1: DN115", "N1: DU116"};
        f.catalogue = cat.get();
        CameraLayout now;
        CameraFrame shown = f;
        if (steps[i].kept) {
            shown.picture = nullptr;
            shown.pictureKept = true;
        }
        {
            wxMemoryDC dc(kept);
            RedrawCameraView(dc, glyphs, drawn, shown, w, h, scratchA, now);
        }
        drawn = now;
        const wxImage whole = Paint(w, h, [&](wxDC& dc) { DrawCameraView(dc, w, h, f, scratchB); });
        EXPECT_EQ(FirstDifference(kept.ConvertToImage(), whole), "") << "step " << i;
    }
    for (SampleBuffer& b : buffers) FreeBuffer(b);
    FreeBuffer(old);
}

TEST(VideoDiagram, DoubleClickPlaysTheSlotUnderIt) {
    REQUIRE_DISPLAY();
    Video v;
    wxFrame frame(nullptr, wxID_ANY, "strip", wxDefaultPosition, wxSize(800, 300));
    auto* diagram = new CVideoDiagram(&frame, wxPoint(0, 0), wxSize(700, 140), v.context);
    EXPECT_EQ(diagram->GetToolTipText(), "Doubleclick left button for play");
    // Before any slot has a width a double click does nothing.
    EXPECT_FALSE(diagram->PlayAt(10));

    diagram->SetDatabase(1);
    for (int i = 0; i < 3; ++i) {
        diagram->Strip().Place(i, i * 200, 200);
        diagram->Strip().Fill(i, v.Before(10000 - 1000 * i), 0xFFFF, nullptr, 0, 0, 198, 132);
    }
    diagram->Strip().EndAt(3);
    diagram->RedrawStrip();
    EXPECT_FALSE(diagram->PlayAt(650));  // beside the used slots
    EXPECT_EQ(v.openDialogs, 0);

    guitest::AnswerDialogs answers;
    int countWhileOpen = -1;
    Peek peek;
    std::string title;
    Instant start{};
    int database = -1;
    peek.fn = [&](wxDialog* d) {
        if (auto* play = dynamic_cast<CVideoPlay*>(d)) {
            title = play->GetTitle().utf8_string();
            start = play->Model().Start();
            database = play->Database();
            countWhileOpen = v.openDialogs;
        }
    };
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetEventObject(diagram);
    click.m_x = 250;
    click.m_y = 50;
    diagram->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(answers.others.size(), 1u);
    EXPECT_EQ(title, "Video play");
    EXPECT_EQ(start.day, diagram->Slot(1).day);
    EXPECT_EQ(start.time, diagram->Slot(1).time);
    EXPECT_EQ(database, 1);
    EXPECT_EQ(countWhileOpen, 1);
    EXPECT_EQ(v.openDialogs, 0);
}

TEST(VideoPlay, PacingButtonsAndTheOpenDialogCount) {
    REQUIRE_DISPLAY();
    Video v;
    int64_t now = 1'000'000'000;
    const Instant start = v.Before(20000);
    CVideoPlay play(nullptr, start.time, start.day, 0, 0, 0, v.context, [&] { return now; });
    EXPECT_EQ(play.GetTitle(), "Video play");
    EXPECT_EQ(v.openDialogs, 1);
    EXPECT_TRUE(play.TimerRunning());
    EXPECT_FALSE(play.BackButton()->IsEnabled());
    EXPECT_FALSE(play.ForwardButton()->IsEnabled());

    // A tick 120 ms later shows the picture 120 ms on.
    now += 120'000'000;
    play.OnFrame();
    EXPECT_EQ(play.Shown(), 1);
    EXPECT_EQ(ToMs(play.Model().Current()) - ToMs(start), 120);
    const wxImage img = play.View()->Offscreen().ConvertToImage();
    const wxSize vs = play.View()->GetClientSize();
    const wxRect pr = VideoPictureRect(64, 48, vs.x, vs.y);
    EXPECT_NE(Pixel(img, pr.x + pr.width / 2, pr.y + pr.height / 3), kFill);
    // 10 ms later: nothing new.
    now += 10'000'000;
    play.OnFrame();
    EXPECT_EQ(play.Shown(), 1);
    // A frame still busy makes a tick do nothing.
    now += 100'000'000;
    {
        FrameBusy busy;
        play.OnFrame();
    }
    EXPECT_EQ(play.Shown(), 1);

    // Pause: back and forward enabled, the timer stopped; they move 5 s.
    play.OnPlayPause();
    EXPECT_FALSE(play.TimerRunning());
    EXPECT_TRUE(play.BackButton()->IsEnabled());
    EXPECT_TRUE(play.ForwardButton()->IsEnabled());
    const int64_t paused = ToMs(play.Model().Current());
    play.OnBack();
    EXPECT_EQ(ToMs(play.Model().Current()), paused - 5000);
    EXPECT_EQ(play.Shown(), 2);
    play.OnForward();
    play.OnForward();
    EXPECT_EQ(ToMs(play.Model().Current()), paused + 5000);
    // However long the pause, play goes on from the instant shown.
    now += 600'000'000'000;
    play.OnPlayPause();
    EXPECT_TRUE(play.TimerRunning());
    EXPECT_FALSE(play.BackButton()->IsEnabled());
    now += 40'000'000;
    play.OnFrame();
    EXPECT_EQ(ToMs(play.Model().Current()), paused + 5040);

    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    play.OnClose(close);
    EXPECT_FALSE(play.TimerRunning());
    EXPECT_EQ(v.openDialogs, 0);
}

TEST(VideoPlay, CameraWithoutDatabaseShowsNothingNewAndStaysUsable) {
    REQUIRE_DISPLAY();
    Video v;
    int64_t now = 0;
    const Instant start = v.Before(20000);
    CVideoPlay play(nullptr, start.time, start.day, 3, H(23), 0, v.context, [&] { return now; });
    EXPECT_EQ(play.GetTitle(), "Video play (selected interval)");
    const wxImage before = play.View()->Offscreen().ConvertToImage().GetSubImage(wxRect(0, 0, 740, 530));
    now += 200'000'000;
    play.OnFrame();
    EXPECT_EQ(play.Shown(), 0);
    EXPECT_EQ(ToMs(play.Model().Current()) - ToMs(start), 200);
    const wxImage after = play.View()->Offscreen().ConvertToImage().GetSubImage(wxRect(0, 0, 740, 530));
    EXPECT_EQ(FirstDifference(before, after), "");
    play.OnPlayPause();
    play.OnBack();
    EXPECT_EQ(ToMs(play.Model().Current()) - ToMs(start), 200 - 5000);
    EXPECT_TRUE(play.ForwardButton()->IsEnabled());
}

namespace {

struct AviProbe {
    int frames = 0;
    int width = 0, height = 0;
    double fps = 0;
    std::string fourcc;
};

AviProbe ReadBack(const std::string& file) {
    AviProbe p;
    cv::VideoCapture cap(file, cv::CAP_FFMPEG);
    if (!cap.isOpened()) return p;
    p.fps = cap.get(cv::CAP_PROP_FPS);
    p.width = static_cast<int>(cap.get(cv::CAP_PROP_FRAME_WIDTH));
    p.height = static_cast<int>(cap.get(cv::CAP_PROP_FRAME_HEIGHT));
    const int f = static_cast<int>(cap.get(cv::CAP_PROP_FOURCC));
    p.fourcc = {char(f & 255), char((f >> 8) & 255), char((f >> 16) & 255), char((f >> 24) & 255)};
    cv::Mat m;
    while (cap.read(m)) ++p.frames;
    return p;
}

} // namespace

TEST(SaveAvi, RefusesIncompleteRequestsWithTheirMessages) {
    REQUIRE_DISPLAY();
    Video v;
    testsupport::TempDir dir;
    CSaveAvi dlg(nullptr, v.context);
    EXPECT_EQ(dlg.GetTitle(), "Save file as AVI");
    EXPECT_EQ(dlg.Camera()->GetCount(), 4u);
    EXPECT_EQ(dlg.Camera()->GetString(3), "Camera #4");
    EXPECT_EQ(dlg.Camera()->GetSelection(), 0);
    EXPECT_EQ(v.openDialogs, 0);  // this dialog does not count itself
    const wxDateTime from = ToDateTime(v.Before(5000)), to = ToDateTime(v.Before(4000));
    {
        guitest::ExpectMessages expect({
            {"Requested time is not defined", wxID_OK, "Operation fault"},
            {"Requested time is not defined", wxID_OK, "Operation fault"},
            {"The start time is bigger than end time", wxID_OK, "Error"},
            {"File name was not defined", wxID_OK, "Error"},
            {"Unable to write avi file", wxID_OK, "Save file as AVI"},
            {"Unable to write avi file", wxID_OK, "Save file as AVI"},
        });
        dlg.OnSave();
        dlg.SetStart(from);
        dlg.OnSave();
        dlg.SetEnd(ToDateTime(v.Before(6000)));
        dlg.OnSave();
        dlg.SetEnd(to);
        dlg.OnSave();
        // A folder that does not exist.
        dlg.Destination()->SetValue(wxString::FromUTF8(dir / "none/out.avi"));
        dlg.OnSave();
        // No picture at the start instant (before the recording): no size
        // to open a writer on.
        const wxDateTime early = ToDateTime(Instant{static_cast<uint16_t>(v.last.day - 1), 1000});
        dlg.SetStart(early);
        dlg.SetEnd(early);
        dlg.Destination()->SetValue(wxString::FromUTF8(dir / "early.avi"));
        dlg.OnSave();
    }
    EXPECT_FALSE(platform::StatPath((dir / "early.avi").c_str()).exists);
    EXPECT_TRUE(dlg.SaveButton()->IsEnabled());
}

TEST(SaveAvi, WritesTheIntervalAtRecordingSpeed) {
    REQUIRE_DISPLAY();
    Video v;
    testsupport::TempDir dir;
    CSaveAvi dlg(nullptr, v.context);
    // "Set" and "Select..." through their dialogs; cancelling keeps the value.
    dlg.chooseTime = [&](const wxString& title, const wxDateTime&) {
        return title == "Set the start time" ? ToDateTime(v.Before(10000)) : ToDateTime(v.Before(8000));
    };
    dlg.OnSetStart();
    dlg.OnSetEnd();
    EXPECT_EQ(dlg.StartText()->GetLabel(), ToDateTime(v.Before(10000)).Format("%c"));
    dlg.chooseTime = [](const wxString&, const wxDateTime&) { return wxDateTime(); };
    dlg.OnSetEnd();
    EXPECT_EQ(dlg.EndText()->GetLabel(), ToDateTime(v.Before(8000)).Format("%c"));
    const std::string file = dir / "two seconds.avi";
    dlg.chooseFile = [&] { return wxString::FromUTF8(file); };
    dlg.OnSelect();
    EXPECT_EQ(dlg.Destination()->GetValue().utf8_string(), file);

    // The camera changes after the fifth frame to one with larger pictures:
    // they are scaled to the first frame's size. Save is off while writing.
    int frames = 0;
    bool saveEnabled = true;
    int gaugeRange = 0;
    dlg.betweenFrames = [&] {
        saveEnabled = saveEnabled && dlg.SaveButton()->IsEnabled();
        gaugeRange = dlg.Gauge()->GetRange();
        if (++frames == 5) dlg.Camera()->SetSelection(2);
    };
    {
        guitest::ExpectMessages expect({{"File is saved", wxID_OK, "Save file as AVI"}});
        dlg.OnSave();
    }
    EXPECT_EQ(frames, 51);
    EXPECT_FALSE(saveEnabled);
    EXPECT_EQ(gaugeRange, 2);
    EXPECT_EQ(dlg.Gauge()->GetValue(), 0);
    EXPECT_TRUE(dlg.SaveButton()->IsEnabled());
    EXPECT_EQ(dlg.FramesWritten(), 51);
    const AviProbe p = ReadBack(file);
    EXPECT_EQ(p.frames, 51);
    EXPECT_EQ(p.width, 64);
    EXPECT_EQ(p.height, 48);
    EXPECT_DOUBLE_EQ(p.fps, 25.0);
    EXPECT_EQ(p.fourcc, "XVID");

    // Start equal to end: one frame.
    const std::string one = dir / "one.avi";
    dlg.Destination()->SetValue(wxString::FromUTF8(one));
    dlg.Camera()->SetSelection(0);
    dlg.SetEnd(dlg.Start());
    {
        guitest::ExpectMessages expect({{"File is saved", wxID_OK, "Save file as AVI"}});
        dlg.OnSave();
    }
    EXPECT_EQ(ReadBack(one).frames, 1);
}

// Close during a write into a new file leaves a playable file of the
// frames written; over a file that was there, that file stays as it was
// (the operator agreed to replace it with the whole interval).
TEST(SaveAvi, CloseDuringAWriteLeavesAPlayableFileAndNoMessage) {
    REQUIRE_DISPLAY();
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an earlier file" : "a new file");
        Video v;
        testsupport::TempDir dir;
        const std::string file = dir / "stopped.avi";
        if (existing) dir.Write("stopped.avi", "an earlier file");
        CSaveAvi dlg(nullptr, v.context, ToDateTime(v.Before(20000)), ToDateTime(v.Before(10000)));
        EXPECT_EQ(dlg.StartText()->GetLabel(), ToDateTime(v.Before(20000)).Format("%c"));
        dlg.Destination()->SetValue(wxString::FromUTF8(file));
        int frames = 0;
        bool modalWhileWriting = true;
        dlg.betweenFrames = [&] {
            // Close arrives while the loop runs inside the modal dialog: the
            // dialog stays until the loop has let go of it.
            modalWhileWriting = modalWhileWriting && dlg.IsModal();
            if (++frames == 10) dlg.OnClose();
        };
        std::vector<guitest::ExpectMessages::Expected> asked;
        if (existing) asked.push_back({"File already exist. Replace?", wxID_YES, "Save file as AVI"});
        guitest::ExpectMessages expect(asked);  // nothing else: a stopped write shows no message
        dlg.CallAfter([&] { dlg.OnSave(); });
        EXPECT_EQ(dlg.ShowModal(), 0);
        EXPECT_TRUE(modalWhileWriting);
        EXPECT_EQ(frames, 10);
        EXPECT_FALSE(dlg.Writing());
        EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::set<std::string>{"stopped.avi"}));  // nothing beside it
        if (existing) {
            EXPECT_TRUE(testsupport::ReadFile(file) == "an earlier file") << "the earlier file was replaced";
            continue;
        }
        const AviProbe p = ReadBack(file);
        EXPECT_EQ(p.frames, 10);
        EXPECT_EQ(p.fourcc, "XVID");
        if (std::system("ffmpeg -version > /dev/null 2>&1") == 0) {
            EXPECT_EQ(std::system(("ffmpeg -v error -xerror -i '" + file + "' -f null - > /dev/null 2>&1").c_str()), 0);
        }
    }
}

// Past the newest record the last picture expires: the video gets no
// frames for the instants whose picture is too old, rather than the last
// picture again and again.
TEST(SaveAvi, NoFramesWhereThePictureHasExpired) {
    REQUIRE_DISPLAY();
    Video v;
    testsupport::TempDir dir;
    const std::string file = dir / "past.avi";
    // One second before the newest record to five seconds after it.
    Instant end = v.last;
    dbAddMsToDateTime(&end.day, &end.time, 5000);
    CSaveAvi dlg(nullptr, v.context, ToDateTime(v.Before(1000)), ToDateTime(end));
    dlg.Destination()->SetValue(wxString::FromUTF8(file));
    {
        guitest::ExpectMessages expect({{"File is saved", wxID_OK, "Save file as AVI"}});
        dlg.OnSave();
    }
    // 151 instants; a picture expires 3 s after it was taken (one a second).
    EXPECT_GE(dlg.FramesWritten(), 25);
    EXPECT_LE(dlg.FramesWritten(), (1000 + 4000) / 40 + 1);
    EXPECT_EQ(ReadBack(file).frames, dlg.FramesWritten());
}

// Where the file cannot go: what is no regular file is refused at once
// (a FIFO would freeze the whole client), an existing file is replaced
// only when the operator agrees, and a full disk is reported, with nothing
// of the file left and the earlier file as it was.
TEST(SaveAvi, DestinationsAndAFullDisk) {
    REQUIRE_DISPLAY();
    Video v;
    testsupport::TempDir dir;
    CSaveAvi dlg(nullptr, v.context, ToDateTime(v.Before(3000)), ToDateTime(v.Before(1000)));
    testsupport::Fifo fifo(dir / "fifo.avi");  // after the dialog: released before it goes
    ASSERT_TRUE(fifo.Made());
    for (const std::string& refused : {fifo.Path(), dir.path()}) {
        dlg.Destination()->SetValue(wxString::FromUTF8(refused));
        guitest::ExpectMessages expect({{"Unable to write avi file", wxID_OK, "Save file as AVI"}});
        testsupport::Watchdog dog(5000, [&] { fifo.Release(); });
        dlg.OnSave();
        EXPECT_FALSE(dog.Fired()) << refused << ": the dialog waited on a fifo";
    }

    const std::string file = dir / "earlier.avi";
    dir.Write("earlier.avi", "an earlier file");
    dlg.Destination()->SetValue(wxString::FromUTF8(file));
    {
        guitest::ExpectMessages expect({{"File already exist. Replace?", wxID_NO, "Save file as AVI"}});
        dlg.OnSave();
    }
    EXPECT_EQ(testsupport::ReadFile(file), "an earlier file");
    {
        testsupport::FileSizeLimit full(4000);
        guitest::ExpectMessages expect({{"File already exist. Replace?", wxID_YES, "Save file as AVI"},
                                        {"Unable to write avi file", wxID_OK, "Save file as AVI"}});
        dlg.OnSave();
    }
    EXPECT_EQ(testsupport::ReadFile(file), "an earlier file");
    EXPECT_EQ(testsupport::NamesIn(dir.path()), (std::set<std::string>{"earlier.avi", "fifo.avi"}));  // nothing half written
    {
        guitest::ExpectMessages expect({{"File already exist. Replace?", wxID_YES, "Save file as AVI"},
                                        {"File is saved", wxID_OK, "Save file as AVI"}});
        dlg.OnSave();
    }
    EXPECT_EQ(ReadBack(file).frames, 51);
}

TEST(SaveAvi, MainWindowMenuOpensIt) {
    REQUIRE_DISPLAY();
    testsupport::TempDir home;
    AppState& s = guitest::FreshAppState(home.path(), {Station() + "/cam1"});
    SaveConfig(s.ProgramFolder(), s.Config());
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", home / "reg.ini");
    MainWnd wnd(s, "TrakvueTestExchangeAvi_" + std::to_string(getpid()));
    guitest::AnswerDialogs answers;
    std::string title;
    Peek peek;
    peek.fn = [&](wxDialog* d) {
        if (dynamic_cast<CSaveAvi*>(d)) title = d->GetTitle().utf8_string();
    };
    wxCommandEvent menu(wxEVT_MENU, MainWnd::ID_SAVE_AVI);
    wnd.GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(title, "Save file as AVI");
    wnd.EndWithoutQuestion();
    s.Session().CloseAllDatabases();
}
