// The trend window used with the mouse and the keyboard: every item of a
// band's menu and of the selection menu, chosen by a click, runs its
// command; typing reaches the window's dialogs; message boxes lie above
// the dialog that opened them; the playback dialog closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/utils.h>

#include "app/mainwnd.h"
#include "app/model/mainlogic.h"
#include "app/model/snapshot.h"
#include "clock_change_fixture.h"
#include "tempdir.h"
#include "video/cameraview.h"
#include "video/videodiagram.h"
#include "widgets/snapshot.h"
#include "desktop.h"
#include "gui_support.h"
#include "frames/createframe.h"
#include "tables/exportdlg.h"
#include "trends/bandpaint.h"
#include "trends/model/plotraster.h"
#include "trends/searchpick.h"
#include "trends/setbounds.h"
#include "trends/statistics.h"
#include "trends/trends.h"
#include "video/model/picturestrip.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "widgets/fonts.h"
#include "widgets/text.h"
#include "widgets/windows.h"

namespace {

using desk::Script;

constexpr int32_t H(int h, int m = 0, int s = 0) { return ((h * 60 + m) * 60 + s) * 1000; }
const uint16_t kDay = DayNumber(1, 3, 2024);
constexpr int kY = 30;  // where the bands are clicked, from their top

// True when the screen shows the dotted focus frame along the top of the
// control: a row near its top edge black every other pixel between x0 and
// x1 (a solid edge is not a frame of dots).
bool FocusFrameDrawn(wxWindow* control, int x0, int x1) {
    const wxImage screen = control ? desk::ScreenImage(control) : wxImage();
    if (!screen.IsOk()) return false;
    auto black = [&screen](int x, int y) {
        return screen.GetRed(x, y) == 0 && screen.GetGreen(x, y) == 0 && screen.GetBlue(x, y) == 0;
    };
    x1 = std::min(x1, screen.GetWidth() - 1);
    for (int y = 0; y < 6 && y < screen.GetHeight(); ++y) {
        int dots = 0;
        for (int x = x0; x < x1; ++x)
            if (black(x, y) && !black(x + 1, y)) ++dots;
        if (dots >= (x1 - x0) * 3 / 8) return true;
    }
    return false;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

class TrendWindow : public desk::Program {
protected:
    // Steps that open the trend window from the main window's menu, on the
    // frame "Two bands" at "Sample = 1 s" centred on 11:15, in archive
    // mode (or live).
    void Open(Script& s, bool live = false) {
        Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
        s.Until("the trend window in front", [this] { return Trends() && desk::InFront(Trends()); });
        s.Do([this, live] {
            CTrends* t = Trends();
            if (live) {
                t->EnterLive();
                t->OnSelectScreen(3);  // "Sample = 10 s"
            } else {
                t->OnSelectScreen(9);  // "Sample = 1 s"
                t->CenterOnTime(kDay, H(11, 15));
            }
        });
        s.Until("the bands drawn", [this] { return Band(1) && Band(1)->IsShownOnScreen(); });
    }
    CMyDiagram* Band(int j) { return Trends() && j < Trends()->BandCount() ? Trends()->Band(j) : nullptr; }
    // The instant of x on the bands, and the x of a time of the day.
    Instant At(int x) { return FromMs(ToMs(Trends()->State().begin) + int64_t(x - kPlotLeft) * Trends()->State().period); }
    int X(int32_t time) { return kPlotLeft + static_cast<int>((time - Trends()->State().begin.time) / Trends()->State().period); }
    // A right-click on a band and an item of its menu.
    void MenuItem(Script& s, int band, int x, const std::string& item) {
        s.Retry("the band's menu opened by a right-click", [this, band, x] { desk::RightClickOn(Band(band), wxPoint(x, kY)); },
                [] { return desk::MenuOpen(); });
        s.Until("\"" + item + "\" chosen", [item] { return desk::ChooseMenuItem(item); });
    }
    // A drag on a band from one time of the day to another and an item of
    // the selection menu it ends with.
    void SelectionItem(Script& s, int band, int32_t from, int32_t to, const std::string& item) {
        s.Retry("the selection menu opened by a drag",
                [this, band, from, to] { desk::Drag(Band(band), wxPoint(X(from), kY), wxPoint(X(to), kY)); },
                [] { return desk::MenuOpen(); });
        s.Until("\"" + item + "\" chosen", [item] { return desk::ChooseMenuItem(item); });
    }
    std::function<wxTopLevelWindow*()> OnTrends() {
        return [this] { return Trends(); };
    }
    // Steps that wait for the selection menu the Menu key opened and choose
    // its second item, "Write selected interval to AVI", by the keys.
    static void AviChosenByKeys(Script& s, std::string what) {
        s.Until(std::move(what), [] { return desk::MenuShows("Write selected interval to AVI"); });
        s.Do([] {
            desk::Key(WXK_DOWN);
            desk::Key(WXK_DOWN);
            desk::Key(WXK_RETURN);
        });
    }
    // A wait until the peak searcher is open and its walk has ended.
    static void UntilWalked(Script& s, CSearchPick*& d, std::string what) {
        s.Until(std::move(what), [&d] {
            d = desk::ModalDialog<CSearchPick>();
            return d && !d->Searching();
        });
    }
    static ::testing::AssertionResult PeakFound(CSearchPick* d) {
        const std::string result = FromUi(d->Result()->GetLabel());
        if (result.rfind("Peak found", 0) == 0) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the searcher says \"" << result << "\"";
    }
};

} // namespace

TEST_F(TrendWindow, MarkersAndScalingFromTheMenu) {
    Script s;
    Open(s);
    MenuItem(s, 0, 400, "Add marker");
    s.Until("a marker at the clicked column", [this] { return Trends()->Model().Markers == std::vector<int>{400 - kPlotLeft}; });
    MenuItem(s, 1, 500, "Remove markers");
    s.Until("no marker", [this] { return Trends()->Model().Markers.empty(); });
    MenuItem(s, 0, 400, "Scale band");
    s.Until("the band scaled, the other hidden", [this] { return Band(0)->State().Scaled && !Band(1)->IsShown(); });
    MenuItem(s, 0, 400, "Cancel scaling");
    s.Until("both bands back", [this] { return !Band(0)->State().Scaled && Band(1)->IsShown(); });
    EXPECT_TRUE(s.Run());
}

// The min/max envelope on "Screen = 1 h" (a column spans several recording
// periods): TP101's jumps tint their columns on the screen; unchecking the
// band menu's item by a click takes the tint away, checking it brings it back.
TEST_F(TrendWindow, EnvelopeSwitchedFromTheBandMenu) {
    const uint32_t tint = Tint(kWhitePixel, Pack(TrendColour(0)));
    auto tinted = [this, tint] {
        const wxImage screen = desk::ScreenImage(Band(0));
        if (!screen.IsOk()) return -1;
        int n = 0;
        for (int y = 0; y < screen.GetHeight(); ++y)
            for (int x = kPlotLeft; x < screen.GetWidth(); ++x)
                if (Pack(screen.GetRed(x, y), screen.GetGreen(x, y), screen.GetBlue(x, y)) == tint) ++n;
        return n;
    };
    Script s;
    Open(s);
    s.Do([this] {
        Trends()->OnSelectScreen(5);  // "Screen = 1 h"
        Trends()->CenterOnTime(kDay, H(11, 25));
    });
    s.Until("the jumps tinted on the screen", [&] { return tinted() > 0; });
    MenuItem(s, 0, 400, "Show min/max envelope");
    s.Until("no tint left on the screen", [&] { return Trends()->Model().Envelope == EnvelopeChoice::Off && tinted() == 0; });
    MenuItem(s, 0, 400, "Show min/max envelope");
    s.Until("the tint back", [&] { return Trends()->Model().Envelope == EnvelopeChoice::On && tinted() > 0; });
    EXPECT_TRUE(s.Run());
}

// "Modify view bounds": the dialog above the trend window takes the typed
// bounds; equal bounds bring the error message above the dialog, which
// gives the dialog the focus back when answered (without a window manager
// too, with the pointer left over the dialog's OK button); Enter in a field
// confirms as OK does, and the trend window has the focus again.
TEST_F(TrendWindow, ViewBoundsTyped) {
    CSetBounds* d = nullptr;
    Script s;
    Open(s);
    MenuItem(s, 0, 400, "Modify view bounds");
    s.UntilDialog("the view bounds dialog on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->TopField(); }, "5");
    s.TypeInto([&] { return d->BottomField(); }, "5");
    s.Until("the typed bounds in the fields",
            [&] { return d->TopField()->GetValue() == "5" && d->BottomField()->GetValue() == "5"; });
    s.Do([&] { desk::ClickOn(d->FindWindow(CSetBounds::ID_OK)); });
    s.Until("the error above the dialog", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text == "Top bound value must be more then bottom" && desk::MessageBoxAbove(box, d);
    });
    s.AnswerMessageBox();
    s.Until("the message box gone", [] { return !desk::OpenMessageBox().open; });
    s.Until("the dialog has the focus again", [&] { return desk::HasFocus(d); });
    s.TypeInto([&] { return d->TopField(); }, "150");
    s.Until("150 in the field", [&] { return d->TopField()->GetValue() == "150"; });
    s.Do([] { desk::Key(WXK_RETURN); });
    s.Until("the dialog closed by Enter and the bounds taken",
            [&] { return !desk::ModalDialog<CSetBounds>() && Band(0)->State().ViewHigh == 150.0f && Band(0)->State().ViewLow == 5.0f; });
    s.Until("the trend window has the focus", [this] { return desk::HasFocus(Trends()); });
    EXPECT_TRUE(s.Run());
}

// "Search parameter peak" from the clicked time: the searcher walks at
// once, "Next" and "Previous" walk on as clicked; its threshold takes what
// is typed; Escape closes it.
TEST_F(TrendWindow, PeakSearcherFromTheMenu) {
    CSearchPick* d = nullptr;
    Instant clicked;
    Script s;
    Open(s);
    s.Do([&] { clicked = At(400); });
    MenuItem(s, 0, 400, "Search parameter peak");
    UntilWalked(s, d, "the peak searcher, its walk done");
    s.Do([&] {
        EXPECT_EQ(FromUi(d->StartText()->GetValue()), TimeStampText(clicked));
        EXPECT_TRUE(PeakFound(d));
        EXPECT_EQ(d->State().current.time, H(11, 20));  // the first rise after the click
    });
    // TP101 falls at 11:30 and rises at 11:40: "Next" finds the rise at
    // 11:40; "Previous" goes back over the fall to the rise at 11:20.
    s.Do([&] { desk::ClickOn(d->NextButton()); });
    s.Until("the next rise found", [&] { return !d->Searching() && d->State().current.time != H(11, 20); });
    s.Do([&] { EXPECT_EQ(d->State().current.time, H(11, 40)); });
    s.Do([&] { desk::ClickOn(d->PreviousButton()); });
    s.Until("the previous rise found", [&] { return !d->Searching() && d->State().current.time != H(11, 40); });
    s.Do([&] {
        EXPECT_EQ(d->State().current.time, H(11, 20));
        EXPECT_TRUE(PeakFound(d));
    });
    s.TypeInto([&] { return d->Threshold(); }, "0.5");
    s.Until("0.5 in the threshold", [&] { return d->Threshold()->GetValue() == "0.5"; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// The searcher's walk buttons pressed with Space: the button keeps the
// focus once the walk has ended, so the next Space walks on (it went to
// "Stop", which says "Close" after the walk: the next Space closed the
// searcher).
TEST_F(TrendWindow, PeakSearcherWalksOnWithSpace) {
    CSearchPick* d = nullptr;
    Script s;
    Open(s);
    MenuItem(s, 0, 400, "Search parameter peak");
    UntilWalked(s, d, "the peak searcher, its walk done at the rise at 11:20");
    s.Until("the searcher takes the keys", [&] { return desk::TakesKeys(d); });
    s.Retry("the focus on \"Next peak\" by Tab", [] { desk::Key(WXK_TAB); },
            [&] { return desk::Focused(d->NextButton()); }, 300);
    s.Do([] { desk::Key(WXK_SPACE); });
    s.Until("the rise at 11:40 found, \"Next peak\" focused again", [&] {
        return !d->Searching() && d->State().current.time == H(11, 40) && desk::Focused(d->NextButton());
    });
    s.Do([] { desk::Key(WXK_TAB, wxMOD_SHIFT); });
    s.Until("the focus on \"Previous peak\"", [&] { return desk::Focused(d->PreviousButton()); });
    s.Do([] { desk::Key(WXK_SPACE); });
    s.Until("back at the rise at 11:20, \"Previous peak\" focused again", [&] {
        return !d->Searching() && d->State().current.time == H(11, 20) && desk::Focused(d->PreviousButton());
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// The searcher walks the database its parameter names, whichever camera
// the window shows pictures of: camera #2, chosen from its list, has none.
TEST_F(TrendWindow, PeakSearcherReadsTheDatabaseOfItsParameter) {
    CSearchPick* d = nullptr;
    Script s;
    Open(s);
    s.Retry("the camera list opened by a click on its button", [this] {
        wxComboBox* cameras = Trends()->CameraList();
        const wxSize size = cameras->GetSize();
        desk::ClickOn(cameras, wxPoint(size.x - 8, size.y / 2));
    }, [] { return desk::MenuOpen(); });
    s.Until("\"Camera #2\" chosen", [] { return desk::ChooseMenuItem("Camera #2"); });
    s.Until("the window on camera #2", [this] { return Trends()->Camera() == 1; });
    MenuItem(s, 0, 400, "Search parameter peak");
    UntilWalked(s, d, "the peak searcher, its walk done");
    s.Do([&] {
        EXPECT_TRUE(PeakFound(d));
        EXPECT_EQ(d->State().current.time, H(11, 20));
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// "Play video from selected time" plays the trend window's camera from the
// clicked instant; Escape closes the playback.
TEST_F(TrendWindow, PlayFromTheClickedTime) {
    CVideoPlay* d = nullptr;
    Instant clicked;
    Script s;
    Open(s);
    s.Do([&] { clicked = At(420); });
    MenuItem(s, 0, 420, "Play video from selected time");
    s.UntilDialog("the playback dialog on the trend window", d, OnTrends());
    s.Do([&] {
        EXPECT_EQ(d->Model().Start().day, clicked.day);
        EXPECT_EQ(d->Model().Start().time, clicked.time);
        EXPECT_EQ(d->GetParent(), Trends());
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed by Escape");
    EXPECT_TRUE(s.Run());
}

// In live mode too the playback starts at the instant clicked, as the
// bands show it.
TEST_F(TrendWindow, PlayFromTheClickedTimeInLiveMode) {
    CVideoPlay* d = nullptr;
    Instant clicked;
    Script s;
    Open(s, true);
    s.Until("the live screen drawn", [this] { return Trends()->LiveData(); });
    s.Do([&] { clicked = At(420); });
    MenuItem(s, 0, 420, "Play video from selected time");
    s.Until("the playback dialog", [&] { return (d = desk::ModalDialog<CVideoPlay>()) != nullptr; });
    s.Do([&] {
        // The live screen moves on every 10 s: the clicked instant is at
        // most a few columns from the one read before the click.
        const int64_t off = ToMs(d->Model().Start()) - ToMs(clicked);
        EXPECT_GE(off, 0);
        EXPECT_LE(off, 3 * 10000);
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed");
    EXPECT_TRUE(s.Run());
}

// Paused by Space, the playback steps with the arrow keys from one recorded
// picture to the next and back, and by 5 s with Shift; the time stamp under
// the picture follows. The buttons' tooltips name the keys.
TEST_F(TrendWindow, PlaybackStepsByPictureWithTheKeys) {
    CVideoPlay* d = nullptr;
    Instant paused{}, first{}, second{};
    const auto ms = [](const Instant& i) { return ToMs(i); };
    const auto stamp = [&] { return d->View()->Stamp(); };
    const auto dialog = [&]() -> wxTopLevelWindow* { return d; };
    Script s;
    Open(s);
    MenuItem(s, 0, 420, "Play video from selected time");
    s.UntilDialog("the playback dialog on the trend window", d, OnTrends());
    s.Until("a picture shown", [&] { return d->Shown() > 0; });
    s.Press(WXK_SPACE, dialog);
    s.Until("paused by Space", [&] { return !d->Model().Playing() && d->BackButton()->IsEnabled(); });
    s.Do([&] {
        paused = d->Model().Current();
        EXPECT_NE(d->PlayButton()->GetToolTipText().Find("Space"), wxNOT_FOUND);
        EXPECT_NE(d->BackButton()->GetToolTipText().Find("Left"), wxNOT_FOUND);
        EXPECT_NE(d->ForwardButton()->GetToolTipText().Find("Right"), wxNOT_FOUND);
    });
    s.Press(WXK_RIGHT, dialog);
    s.Until("the next picture", [&] { return ms(d->Model().Current()) > ms(paused); });
    s.Do([&] {
        first = stamp();
        EXPECT_EQ(ms(first), ms(d->Model().Current()));
    });
    s.Press(WXK_RIGHT, dialog);
    s.Until("the picture after it", [&] { return ms(stamp()) > ms(first); });
    s.Do([&] {
        second = stamp();
        // The station records several pictures a second: no fixed 5 s step.
        EXPECT_LT(ms(second) - ms(first), 5000);
    });
    s.Press(WXK_LEFT, dialog);
    s.Until("back on the first picture", [&] { return ms(stamp()) < ms(second); });
    s.Do([&] { EXPECT_EQ(ms(stamp()), ms(first)); });
    s.Do([] { desk::Key(WXK_RIGHT, wxMOD_SHIFT); });
    s.Until("5 s on", [&] { return ms(stamp()) != ms(first); });
    s.Do([&] {
        EXPECT_EQ(ms(stamp()), ms(first) + 5000);
        EXPECT_FALSE(d->Model().Playing());
    });
    s.Press(WXK_SPACE, dialog);
    s.Until("playing again", [&] { return d->Model().Playing(); });
    s.Press(WXK_ESCAPE, dialog);
    s.UntilClosed<CVideoPlay>("the playback closed");
    EXPECT_TRUE(s.Run());
}

// The playback's close box, where there is one.
TEST_F(TrendWindow, PlaybackClosesWithItsCloseBox) {
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "no close box without a window manager";
    CVideoPlay* d = nullptr;
    wxPoint closeBox;
    Script s;
    Open(s);
    MenuItem(s, 0, 420, "Play video from selected time");
    s.Until("the playback dialog with its close box",
            [&] { return (d = desk::ModalDialog<CVideoPlay>()) != nullptr && desk::CloseBoxOf(d, closeBox); });
    s.Do([&] { desk::Click(closeBox); });
    s.UntilClosed<CVideoPlay>("the playback closed");
    EXPECT_TRUE(s.Run());
}

TEST_F(TrendWindow, SearchInTheSelectedInterval) {
    CSearchPick* d = nullptr;
    Script s;
    Open(s);
    SelectionItem(s, 0, H(11, 12), H(11, 22), "Search in selected interval");
    UntilWalked(s, d, "the peak searcher over the interval, its walk done");
    s.Do([&] {
        EXPECT_EQ(FromUi(d->StartText()->GetValue()), TimeStampText(Instant{kDay, H(11, 12)}));
        EXPECT_EQ(FromUi(d->EndText()->GetValue()), TimeStampText(Instant{kDay, H(11, 22)}));
        EXPECT_TRUE(PeakFound(d));
    });
    // The next walk reaches the end of the interval: the message lies above
    // the searcher.
    s.Do([&] { desk::ClickOn(d->NextButton()); });
    s.Until("the end of the interval said above the searcher", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text == "Search came to an end of the interval" && desk::MessageBoxAbove(box, d);
    });
    s.AnswerMessageBox();
    s.Until("the walk ended", [&] { return !desk::OpenMessageBox().open && !d->Searching(); });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// The selected interval written to AVI: the destination typed without its
// extension gets ".avi", and "File is saved" lies above the dialog; saved
// with the button, and again under another name with Enter in the name.
TEST_F(TrendWindow, SelectedIntervalWrittenToAvi) {
    CSaveAvi* d = nullptr;
    Script s;
    Open(s);
    SelectionItem(s, 1, H(11, 15), H(11, 15, 12), "Write selected interval to AVI");
    s.UntilDialog("the AVI dialog on the trend window", d, OnTrends());
    s.Do([&] {
        EXPECT_EQ(ToInstant(d->Start()).time, H(11, 15));
        EXPECT_EQ(ToInstant(d->End()).time, H(11, 15, 12));
    });
    for (const bool enter : {false, true}) {
        const std::string base = home + (enter ? "typed" : "interval");
        s.TypeInto([&] { return d->Destination(); }, base);
        s.Until("the path typed", [&, base] { return FromUi(d->Destination()->GetValue()) == base; });
        if (enter) s.Press(WXK_RETURN, [&] { return d; });
        else s.Do([&] { desk::ClickOn(d->SaveButton()); });
        s.Until("\"File is saved\" above the AVI dialog", [&] {
            const desk::MessageBox box = desk::OpenMessageBox();
            return box.text == "File is saved" && desk::MessageBoxAbove(box, d);
        }, 20000);
        s.AnswerMessageBox();
        s.Until("the message box gone", [] { return !desk::OpenMessageBox().open; });
        s.Do([&, base] {
            EXPECT_TRUE(FileExists(base + ".avi"));
            EXPECT_FALSE(FileExists(base));
            EXPECT_EQ(FromUi(d->Destination()->GetValue()), base + ".avi");
        });
    }
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSaveAvi>("the AVI dialog closed");
    EXPECT_TRUE(s.Run());
}

// A destination typed into the station's own video folder is refused with
// "Unable to write avi file": a file written there could replace an hour
// of recorded pictures that the station's index points into.
TEST_F(TrendWindow, AviNeverWrittenIntoTheStationsFolder) {
    CSaveAvi* d = nullptr;
    const std::string inside = guitest::ClockedStation() + "/cam1/video/clip.avi";
    Script s;
    Open(s);
    SelectionItem(s, 1, H(11, 15), H(11, 15, 12), "Write selected interval to AVI");
    s.UntilDialog("the AVI dialog on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->Destination(); }, inside);
    s.Until("the path typed", [&] { return FromUi(d->Destination()->GetValue()) == inside; });
    s.Do([&] { desk::ClickOn(d->SaveButton()); });
    s.Until("\"Unable to write avi file\" above the AVI dialog", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text == "Unable to write avi file" && desk::MessageBoxAbove(box, d);
    }, 20000);
    s.AnswerMessageBox();
    s.Until("the message box gone", [] { return !desk::OpenMessageBox().open; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSaveAvi>("the AVI dialog closed");
    EXPECT_TRUE(s.Run());
    const bool written = FileExists(inside);
    std::remove(inside.c_str());  // the shared station stays as it was
    EXPECT_FALSE(written);
}

// The selected interval exported: the interval shown, "Manual, ms:" ticked
// and typed into.
TEST_F(TrendWindow, SelectedIntervalExported) {
    CExport* d = nullptr;
    Script s;
    Open(s);
    SelectionItem(s, 0, H(11, 10), H(11, 20), "Export selected interval");
    s.UntilDialog("the export dialog on the trend window", d, OnTrends());
    s.Do([&] {
        EXPECT_NE(d->StartText()->GetLabel().Find("11:10:00"), wxNOT_FOUND) << d->StartText()->GetLabel();
        EXPECT_NE(d->EndText()->GetLabel().Find("11:20:00"), wxNOT_FOUND) << d->EndText()->GetLabel();
        desk::ClickOn(d->Manual(), wxPoint(8, d->Manual()->GetSize().y / 2));
    });
    s.Until("\"Manual, ms:\" ticked", [&] { return d->Manual()->GetValue() && d->ManualText()->IsEnabled(); });
    s.TypeInto([&] { return d->ManualText(); }, "500");
    s.Until("500 typed", [&] { return d->ManualText()->GetValue() == "500"; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CExport>("the export dialog closed");
    EXPECT_TRUE(s.Run());
}

TEST_F(TrendWindow, SelectedIntervalPlayed) {
    CVideoPlay* d = nullptr;
    Script s;
    Open(s);
    SelectionItem(s, 0, H(11, 15), H(11, 16), "Play selected interval");
    s.Until("the playback of the interval", [&] { return (d = desk::ModalDialog<CVideoPlay>()) != nullptr; });
    s.Do([&] {
        EXPECT_EQ(d->Model().Start().time, H(11, 15));
        EXPECT_EQ(FromUi(d->GetTitle()), "Video play (selected interval)");
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed");
    EXPECT_TRUE(s.Run());
}

// The statistics by the keys alone: Shift+Left selects, the Menu key opens
// the selection menu, the statistics are its last item; Tab reaches the
// instant of the maximum, which shows the focus frame (nothing showed where
// the keys were), and Enter centres the trend there, as a click does (the
// link took no key).
TEST_F(TrendWindow, StatisticsInstantFollowedWithEnter) {
    CStatistics* d = nullptr;
    Instant before;
    Script s;
    Open(s);
    s.Press(WXK_RIGHT, OnTrends());
    s.Until("a cursor", [this] { return Trends()->Model().CursorColumn > 0; });
    s.Do([] { desk::Key(WXK_LEFT, wxMOD_SHIFT); });
    s.Until("an interval selected", [this] { return Trends()->Model().HasSelection(); });
    s.Do([] { desk::Key(WXK_MENU); });
    s.Until("the selection menu", [] { return desk::MenuOpen(); });
    s.Do([] {
        desk::Key(WXK_UP);
        desk::Key(WXK_RETURN);
    });
    s.UntilDialog("the statistics window on the trend window", d, OnTrends());
    s.Until("the window takes the keys", [&] { return desk::TakesKeys(d); });
    s.Retry("the maximum's instant focused by Tab", [] { desk::Key(WXK_TAB); },
            [&] { return d->Cell(0, kStatsMaximumTime) && desk::Focused(d->Cell(0, kStatsMaximumTime)); }, 300);
    s.Until("the focus frame around that instant alone", [&] {
        wxWindow* link = d->Cell(0, kStatsMaximumTime);
        wxWindow* other = d->Cell(0, kStatsMinimumTime);
        return FocusFrameDrawn(link, 0, link->GetSize().x) && !FocusFrameDrawn(other, 0, other->GetSize().x);
    });
    s.Do([&] {
        before = Trends()->State().begin;
        desk::Key(WXK_RETURN);
    });
    s.Until("the trend centred on the maximum's instant, the window still open", [&] {
        const TrendState& st = Trends()->State();
        const int64_t at = ToMs(d->Stats().rows[0].maximumAt);
        const int64_t column = (at - ToMs(st.begin)) / st.period;
        return ToMs(st.begin) != ToMs(before) && std::abs(column - st.points / 2) <= 1 &&
               desk::ModalDialog<CStatistics>() == d;
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CStatistics>("the statistics window closed");
    EXPECT_TRUE(s.Run());
}

// The statistics of a dragged selection, chosen by a click in the
// selection menu: the band's parameter with the range read's maximum; a
// click on its instant centres the trend there; "Copy" puts the list on the
// clipboard.
TEST_F(TrendWindow, StatisticsOfTheSelectedInterval) {
    CStatistics* d = nullptr;
    DbRangeStats expected{};
    Instant before;
    Script s;
    Open(s);
    SelectionItem(s, 0, H(11, 12), H(11, 22), "Statistics of selected interval");
    s.UntilDialog("the statistics window on the trend window", d, OnTrends());
    s.Do([&] {
        const char* ids[] = {"TP101"};
        DataSession& session = Trends()->Session();
        ASSERT_EQ(dbGetRangeStats(session.Handle(0), kDay, H(11, 12), kDay, H(11, 22), session.Gmt() ? 1 : 0, ids, 1,
                                  &expected), 1);
        ASSERT_GT(expected.valid, 0);
        ASSERT_FALSE(d->Stats().rows.empty());
        auto text = [&](int column) { return FromUi(d->Cell(0, column)->GetLabel()); };
        EXPECT_EQ(text(kStatsParameter), "N1: " + std::string(FindCatalogueEntry(*session.Catalogue(), "N1: TP101")->name));
        char maximum[32];
        std::snprintf(maximum, sizeof maximum, "%.1f", expected.maximum);
        EXPECT_EQ(text(kStatsMaximum), maximum);
        EXPECT_EQ(text(kStatsValid), std::to_string(expected.valid));
        EXPECT_EQ(text(kStatsMaximumTime), TimeStampText(Instant{expected.maximumDay, expected.maximumTime}));
        before = Trends()->State().begin;
        // The instant is clicked as a person does.
        desk::ClickOn(d->Cell(0, kStatsMaximumTime));
    });
    s.Until("the trend centred on the maximum's instant", [&] {
        const TrendState& st = Trends()->State();
        const int64_t at = ToMs(Instant{expected.maximumDay, expected.maximumTime});
        const int64_t column = (at - ToMs(st.begin)) / st.period;
        return ToMs(st.begin) != ToMs(before) && std::abs(column - st.points / 2) <= 1 &&
               ToMs(Trends()->Model().SelectedTime) == at;
    });
    s.Do([&] { desk::ClickOn(d->CopyButton()); });
    s.Until("the list on the clipboard", [&] {
        wxTextDataObject data;
        if (!wxTheClipboard->Open()) return false;
        const bool read = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return read && FromUi(data.GetText()) == StatsClipboardText(d->Stats());
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CStatistics>("the statistics window closed");
    EXPECT_TRUE(s.Run());
    // Closed, it ends the selection as the peak searcher does.
    EXPECT_FALSE(Trends()->Model().HasSelection());
}

// The begin button's date/time dialog takes a typed hour, and the window
// moves there.
TEST_F(TrendWindow, BeginTimeTyped) {
    CSelectDateTime* d = nullptr;
    Script s;
    Open(s);
    s.Do([this] { desk::ClickOn(Trends()->BeginButton()); });
    s.UntilDialog("the date/time dialog on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->Hour(); }, "7");
    s.Until("7 in the hour field", [&] { return d->Hour()->GetValue() == 7; });
    s.Do([&] { desk::ClickOn(d->FindWindow(CSelectDateTime::ID_OK)); });
    s.Until("the window begins at 7 o'clock",
            [this] { return !desk::ModalDialog<CSelectDateTime>() && Trends()->State().begin.time / 3600000 == 7; });
    EXPECT_TRUE(s.Run());
}

// The modify button's frame editor takes a typed frame name.
TEST_F(TrendWindow, FrameNameTyped) {
    CCreateFrame* d = nullptr;
    Script s;
    Open(s);
    s.Do([this] { desk::ClickOn(Trends()->FindWindow(CTrends::ID_MODIFY)); });
    s.UntilDialog("the frame editor on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->Name(); }, "Typed name");
    s.Until("the name typed", [&] { return d->Name()->GetValue() == "Typed name"; });
    s.Do([&] { d->EndModal(kDialogDone); });
    s.UntilClosed<CCreateFrame>("the editor closed");
    EXPECT_TRUE(s.Run());
}

// The band of two scales on the screen: every label of each scale is
// there (the middle ones too, which the scale's upright name would cover
// at its usual place), with the name beside them.
TEST_F(TrendWindow, EveryScaleLabelOnTheScreen) {
    const wxColour strip(238, 238, 238);
    std::string missing;
    Script s;
    Open(s);
    s.Until("the band's two scales on the screen with all their labels", [&] {
        const BandModel m = Band(1)->Model();
        const wxImage screen = desk::ScreenImage(Band(1));
        if (m.scales != 2 || !screen.IsOk()) return false;
        missing.clear();
        for (size_t k = 0; k < m.scaleList.size(); ++k) {
            const BandScale& scale = m.scaleList[k];
            const UprightPlaces at = PlaceUprightTexts(Band(1)->Image().Dc(), scale, static_cast<int>(k), m.scales);
            if (!guitest::TextAt(screen, scale.name, at.nameX, scale.column.nameY, UiFont(8), wxColour(0, 0, 255), strip, 90))
                missing += " the name " + scale.name;
            for (const ScaleLabel& label : scale.column.labels)
                if (!guitest::TextAt(screen, label.text, label.x, label.y, UiFont(7), *wxBLACK, strip))
                    missing += " " + scale.name + "'s label " + label.text;
        }
        return missing.empty();
    });
    EXPECT_TRUE(s.Run()) << "not on the screen:" << missing;
}

// A click in the scroll bar's trough moves the window there, and the thumb
// is drawn where the window went.
TEST_F(TrendWindow, ScrollBarTroughClickMovesTheThumb) {
    Script s;
    Open(s);
    Instant begin;
    int clickX = 0;
    s.Do([&] {
        begin = Trends()->State().begin;
        // Far right of the thumb, in the trough.
        const wxSize size = Trends()->ScrollBar()->GetClientSize();
        clickX = size.x * 9 / 10;
        desk::ClickOn(Trends()->ScrollBar(), wxPoint(clickX, size.y / 2));
    });
    s.Until("the window moved", [&] { return Trends()->State().begin.time != begin.time; });
    s.Until("the thumb drawn where it was clicked, at the window's place", [&] {
        const auto [first, last] = desk::ThumbDrawnAt(Trends()->ScrollBar());
        return first <= clickX && clickX <= last &&
               Trends()->ScrollBar()->GetThumbPosition() == Trends()->State().scrollPosition;
    });
    EXPECT_TRUE(s.Run()) << "clicked at " << clickX << ", thumb drawn from "
                         << desk::ThumbDrawnAt(Trends()->ScrollBar()).first << " to "
                         << desk::ThumbDrawnAt(Trends()->ScrollBar()).second;
}

// The keys through the toolkit: the cursor moved by Right shows the readout
// a click at its column shows; Shift+Right selects an interval whose menu
// the Menu key opens, and a command of it runs from the keyboard; Escape
// clears the selection, Shift+F10 opens the band's menu;
// PageUp moves a screen back, End enters live mode, PageUp there holds the
// screen shown in archive mode.
TEST_F(TrendWindow, KeysMoveTheCursorSelectAndPage) {
    constexpr int kX = 400;
    wxImage byKey;
    Instant begin{}, liveBegin{};
    CSaveAvi* d = nullptr;
    // The readout panel of the first band as drawn for the screen.
    auto readout = [this] {
        const wxImage picture = Band(0)->Picture();
        const int w = Band(0)->Layout().width;
        return picture.GetSubImage(wxRect(w - 195, 2, 190, picture.GetHeight() - 4));
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    };
    Script s;
    Open(s);
    s.Retry("the cursor where the band is clicked", [this] { desk::ClickOn(Band(0), wxPoint(kX, kY)); },
            [this] { return Trends()->Model().CursorColumn == kX - kPlotLeft; });
    s.Press(WXK_RIGHT, OnTrends());
    s.Until("the cursor a column on, its instant shown", [this] {
        const TrendModel& m = Trends()->Model();
        return m.CursorColumn == kX + 1 - kPlotLeft && m.SelectedTimeX == kX + 1 &&
               ToMs(m.ShownTime) == ToMs(At(kX + 1));
    });
    s.Press(WXK_RIGHT, OnTrends());
    s.Until("two columns on", [this] { return Trends()->Model().CursorColumn == kX + 2 - kPlotLeft; });
    s.Do([&] { byKey = readout(); });
    // The mouse elsewhere and back at the key's column: the same readout.
    s.Do([this] { desk::ClickOn(Band(0), wxPoint(kX + 300, kY)); });
    s.Until("the cursor moved by the mouse", [this] { return Trends()->Model().CursorColumn == kX + 300 - kPlotLeft; });
    s.Do([this] { desk::ClickOn(Band(0), wxPoint(kX + 2, kY)); });
    s.Until("the readout of a click at that column is the key's", [&] {
        return Trends()->Model().CursorColumn == kX + 2 - kPlotLeft && same(readout(), byKey);
    });
    // Shift+Right twice: twenty columns selected from the cursor.
    s.Do([] { desk::Key(WXK_RIGHT, wxMOD_SHIFT); });
    s.Do([] { desk::Key(WXK_RIGHT, wxMOD_SHIFT); });
    s.Until("an interval selected by the keys", [this] {
        const TrendModel& m = Trends()->Model();
        return m.HasSelection() && ToMs(m.SelStartTime) == ToMs(At(kX + 2)) && ToMs(m.SelEndTime) == ToMs(At(kX + 22));
    });
    s.Do([] { desk::Key(WXK_MENU); });
    AviChosenByKeys(s, "the selection menu opened by the Menu key");
    s.UntilDialog("the AVI dialog over the selected interval", d, OnTrends());
    s.Do([&] {
        EXPECT_EQ(ToMs(ToInstant(d->Start())), ToMs(At(kX + 2)));
        EXPECT_EQ(ToMs(ToInstant(d->End())), ToMs(At(kX + 22)));
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSaveAvi>("the AVI dialog closed");
    // Escape in the window clears the selection; then Shift+F10 opens the
    // band's own menu.
    s.Press(WXK_ESCAPE, OnTrends());
    s.Until("no selection", [this] { return !Trends()->Model().HasSelection(); });
    s.Press(WXK_F10, OnTrends());  // F10 alone is not the window's
    s.Do([] { desk::Key(WXK_F10, wxMOD_SHIFT); });
    s.Until("the band's menu opened by Shift+F10", [] { return desk::MenuShows("Add marker"); });
    s.Do([] { desk::Key(WXK_ESCAPE); });
    s.Until("the menu closed", [] { return !desk::MenuOpen(); });
    s.Do([&] { begin = Trends()->State().begin; });
    s.Press(WXK_PAGEUP, OnTrends());
    s.Until("a screen back", [&] {
        const TrendState& st = Trends()->State();
        return ToMs(st.begin) == ToMs(begin) - st.points * st.period;
    });
    s.Press(WXK_END, OnTrends());
    s.Until("live mode", [this] { return Trends()->State().live && Trends()->State().liveData; });
    s.Do([&] { liveBegin = Trends()->State().begin; });
    s.Press(WXK_PAGEUP, OnTrends());
    s.Until("archive mode where the live screen was", [&] {
        const TrendState& st = Trends()->State();
        return !st.live && ToMs(st.begin) >= ToMs(liveBegin) && ToMs(st.begin) - ToMs(liveBegin) < 10000;
    });
    s.Press(WXK_END, OnTrends());
    s.Until("live again", [this] { return Trends()->State().live; });
    EXPECT_TRUE(s.Run());
}

// The AVI dialog chosen from the selection menu by the keys and closed
// with Escape the moment it takes the keys, over and over: each time the
// window has the keys again. Without a window manager the key can close
// the dialog before the toolkit has seen the focus arrive there.
TEST_F(TrendWindow, KeysComeBackAfterADialogClosedAtOnce) {
    constexpr int kX = 400;
    CSaveAvi* d = nullptr;
    Script s;
    Open(s);
    s.Retry("the cursor where the band is clicked", [this] { desk::ClickOn(Band(0), wxPoint(kX, kY)); },
            [this] { return Trends()->Model().CursorColumn == kX - kPlotLeft; });
    s.Until("the window takes the keys", [this] { return desk::TakesKeys(Trends()); });
    s.Do([] { desk::Key(WXK_RIGHT, wxMOD_SHIFT); });
    s.Until("an interval selected by the keys", [this] { return Trends()->Model().HasSelection(); });
    for (int round = 1; round <= 6; ++round) {
        const std::string n = " (" + std::to_string(round) + ")";
        s.Press(WXK_MENU, OnTrends());
        AviChosenByKeys(s, "the selection menu opened by the Menu key" + n);
        s.UntilDialog("the AVI dialog" + n, d, OnTrends());
        s.Press(WXK_ESCAPE, [&] { return d; });
        s.UntilClosed<CSaveAvi>("the AVI dialog closed" + n);
    }
    s.Until("the window has the keys at the end", [this] { return desk::TakesKeys(Trends()); });
    EXPECT_TRUE(s.Run());
}

// Tab reaches each band: the band with the keys shows the dotted focus
// frame, and the Menu key opens that band's menu, whose "Scale band" chosen
// by the keys scales it (the keys' menu was the first band's whatever band
// Tab had reached, and no other band's menu could be had without the mouse).
TEST_F(TrendWindow, MenuKeyOpensTheMenuOfTheBandTabReached) {
    auto dotted = [this](int band) { return FocusFrameDrawn(Band(band), kPlotLeft + 20, kPlotLeft + 420); };
    Script s;
    Open(s);
    s.Until("the keys reach the trend window", [this] { return desk::TakesKeys(Trends()); });
    s.Retry("the focus on the second band by Tab", [] { desk::Key(WXK_TAB); },
            [this] { return desk::Focused(Band(1)); }, 300);
    s.Until("the focus frame on the second band alone", [&] { return dotted(1) && !dotted(0); });
    s.Do([] { desk::Key(WXK_MENU); });
    s.Until("the band's menu", [] { return desk::MenuShows("Scale band"); });
    s.Do([this] {
        // Down goes from item to item that can be chosen, down to "Scale band".
        for (const BandMenuItem& item : Band(1)->MenuItems()) {
            if (item.command == BandCommand::None || !item.enabled) continue;
            desk::Key(WXK_DOWN);
            if (item.text == "Scale band") break;
        }
        desk::Key(WXK_RETURN);
    });
    s.Until("the second band scaled, the first hidden", [this] { return Band(1)->State().Scaled && !Band(0)->IsShown(); });
    EXPECT_TRUE(s.Run());
}

// + and - change the screen with the cursor's instant kept at its column,
// M sets a marker there, Escape takes it away, Right at the plot's edge
// scrolls, Home goes to the oldest record and Ctrl+G to a typed time in the
// middle of the screen.
TEST_F(TrendWindow, KeysZoomMarkGoToAndHome) {
    constexpr int kX = 400;
    Instant cursor{}, begin{};
    int edge = 0;
    CSelectDateTime* d = nullptr;
    auto cursorAt = [this](const Instant& at) {
        const TrendModel& m = Trends()->Model();
        return m.CursorColumn >= 0 && ToMs(Trends()->Axis().ColumnToTime(m.CursorColumn)) == ToMs(at);
    };
    Script s;
    Open(s);
    s.Retry("the cursor where the band is clicked", [this] { desk::ClickOn(Band(0), wxPoint(kX, kY)); },
            [this] { return Trends()->Model().CursorColumn == kX - kPlotLeft; });
    s.Do([&] { cursor = At(kX); });
    s.Press('=', OnTrends());  // "=" alone is not a key of the window
    s.Do([] { desk::Type("+"); });
    s.Until("\"Sample = 250 ms\", the cursor's instant at its column", [&] {
        return Trends()->State().choice == 10 && Trends()->Model().CursorColumn == kX - kPlotLeft && cursorAt(cursor) &&
               FromUi(Trends()->ScreenList()->GetValue()) == "Sample = 250 ms";
    });
    s.Do([] { desk::Key(WXK_NUMPAD_SUBTRACT); });
    s.Do([] { desk::Type("-"); });
    s.Until("two screens longer: \"Sample = 5 s\"", [&] {
        return Trends()->State().choice == 8 && Trends()->Model().CursorColumn == kX - kPlotLeft && cursorAt(cursor);
    });
    s.Press('M', OnTrends());
    s.Until("a marker at the cursor", [this] { return Trends()->Model().Markers == std::vector<int>{kX - kPlotLeft}; });
    s.Press(WXK_ESCAPE, OnTrends());
    s.Until("no marker", [this] { return Trends()->Model().Markers.empty(); });
    // At the plot's right edge Right moves the window by a column.
    s.Do([&] {
        edge = Trends()->KeyPlace().last;
        begin = Trends()->State().begin;
    });
    s.Retry("the cursor at the right edge", [&] { desk::ClickOn(Band(0), wxPoint(kPlotLeft + edge, kY)); },
            [&] { return Trends()->Model().CursorColumn == edge; });
    s.Press(WXK_RIGHT, OnTrends());
    s.Until("the window a column on, the cursor at the edge", [&] {
        const TrendState& st = Trends()->State();
        return ToMs(st.begin) == ToMs(begin) + st.period && Trends()->Model().CursorColumn == edge &&
               Trends()->Model().SelectedTimeX == kPlotLeft + edge;
    });
    s.Press(WXK_HOME, OnTrends());
    s.Until("the oldest record at the start", [this] {
        Instant oldest;
        return OldestRecorded(Trends()->Session(), Trends()->DatabaseMask(), oldest) &&
               ToMs(Trends()->State().begin) == ToMs(oldest);
    });
    // Last: without a window manager nothing gives the window the keys
    // back after a dialog.
    s.Do([] { desk::Key('G', wxMOD_CONTROL); });
    s.UntilDialog("the date/time dialog on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->Hour(); }, "10");
    s.Until("10 in the hour field", [&] { return d->Hour()->GetValue() == 10; });
    s.Do([&] { desk::ClickOn(d->FindWindow(CSelectDateTime::ID_OK)); });
    s.Until("10 o'clock in the middle, the cursor on it", [&] {
        if (desk::ModalDialog<CSelectDateTime>()) return false;
        const TrendState& st = Trends()->State();
        const Instant middle = FromMs(ToMs(st.begin) + static_cast<int64_t>(st.points / 2) * st.period);
        return middle.time / 3600000 == 10 && cursorAt(middle) && Trends()->Model().SelectedTimeX >= 0;
    });
    EXPECT_TRUE(s.Run());
}

// A choice from one of the window's lists with the mouse leaves the keys to
// the window: PageUp, PageDown and Home move the screen, and the list keeps
// what was chosen. (The list's button kept the focus and took them as its
// own, choosing its first or last entry: PageUp loaded another frame. After
// a screen was chosen no control had the focus and every key was lost.)
TEST_F(TrendWindow, KeysMoveTheScreenAfterAChoiceFromAList) {
    struct Case {
        wxComboBox* (CTrends::*list)();
        std::string item;
        int key;
    };
    const Case cases[] = {
        {&CTrends::FrameList, "Pump", WXK_PAGEUP},
        {&CTrends::ScreenList, "Sample = 5 s", WXK_PAGEDOWN},
        {&CTrends::CameraList, "Camera #2", WXK_HOME},
    };
    Script s;
    Open(s);
    for (const Case& c : cases) {
        auto list = [this, c] { return (Trends()->*c.list)(); };
        auto begin = std::make_shared<int64_t>(0);
        s.Retry("the list opened by a click on its button for \"" + c.item + "\"", [list] {
            const wxSize size = list()->GetSize();
            desk::ClickOn(list(), wxPoint(size.x - 8, size.y / 2));
        }, [] { return desk::MenuOpen(); });
        s.Until("\"" + c.item + "\" chosen", [c] { return desk::ChooseMenuItem(c.item); });
        // The keys stay with the window: a list's button takes no focus, so
        // the next key goes to the control that had it (or to the list, when
        // refilling it left no control focused).
        // A click the open list did not take yet is made again.
        s.Until("\"" + c.item + "\" shown, the list closed, the keys with the window", [this, list, c] {
            if (desk::MenuOpen()) {
                desk::ChooseMenuItem(c.item);
                return false;
            }
            return FromUi(list()->GetValue()) == c.item && desk::TakesKeys(Trends());
        });
        s.Do([this, begin] { *begin = ToMs(Trends()->State().begin); });
        s.Press(c.key, OnTrends());
        s.Until("the screen moved by the key, \"" + c.item + "\" still chosen", [this, list, c, begin] {
            const TrendState& st = Trends()->State();
            const int64_t now = ToMs(st.begin);
            const bool moved = c.key == WXK_PAGEUP     ? now == *begin - int64_t(st.points) * st.period
                               : c.key == WXK_PAGEDOWN ? now == *begin + int64_t(st.points) * st.period
                                                       : now < *begin;
            return moved && FromUi(list()->GetValue()) == c.item;
        });
    }
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(FromUi(Trends()->FrameList()->GetValue()), "Pump");
}

// ---- one instant across windows

namespace {

// What camera 1's tile shows when it is drawn whole for the recorded
// sample of an instant, with TP101 as its parameter line (but for its
// corners, as Shown).
wxImage CameraTileAt(const Instant& at, const wxSize& size) {
    AppState& state = AppState::Get();
    SampleBuffer buffer;
    InitBuffer(buffer);
    int32_t w = 0, h = 0;
    uint8_t* data = nullptr;
    ReadSample(state.Session(), state.Session().Handle(0), at, buffer, &w, &h, &data);
    const std::shared_ptr<const ParamCatalogue> cat = state.Session().Catalogue();
    const CameraFrame frame{&buffer, data, w, h, 0, state.Config().References(0), cat.get()};
    wxBitmap bmp(size.x, size.y, 24);
    {
        wxMemoryDC dc(bmp);
        PicturePixels scratch;
        DrawCameraView(dc, size.x, size.y, frame, scratch);
    }
    FreeBuffer(buffer);
    return bmp.ConvertToImage().GetSubImage(wxRect(wxPoint(0, 0), size).Deflate(4));
}

// The tile as the screen shows it, but for its corners (which the theme
// may round).
wxImage Shown(CCameraView* view) {
    const wxImage screen = desk::ScreenImage(view);
    const wxRect client =
        wxRect(view->ClientToScreen(wxPoint(0, 0)) - view->GetScreenRect().GetTopLeft(), view->GetClientSize())
            .Deflate(4);
    return screen.IsOk() && wxRect(screen.GetSize()).Contains(client) ? screen.GetSubImage(client) : wxImage();
}

bool SameImage(const wxImage& a, const wxImage& b) {
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

} // namespace

// "Show cameras at this time" of a band's menu: the main window comes to
// the front in archive mode at the clicked instant, its camera tile showing
// the picture and value recorded then; the trend window stays where it was.
// Then "->" there offers the new instant to the trend window, which moves
// only when "Show in trends" is clicked.
TEST_F(TrendWindow, MainWindowFollowsShowCamerasAndOffersItsInstantBack) {
    AppState::Get().Config().SetReferences(0, {"N1: TP101"});
    Instant clicked, begin;
    wxImage before;
    Script s;
    Open(s);
    s.Do([&] {
        clicked = At(420);
        begin = Trends()->State().begin;
        before = Shown(main->View(0));
    });
    MenuItem(s, 0, 420, "Show cameras at this time");
    s.Until("the main window in front, in archive mode at the clicked instant", [&] {
        return desk::InFront(main) && !main->LiveMode() && ToMs(main->ViewInstant()) == ToMs(clicked);
    });
    s.Until("camera 1 showing what was recorded then",
            [&] { return SameImage(Shown(main->View(0)), CameraTileAt(clicked, main->View(0)->GetClientSize())); });
    s.Do([&] {
        EXPECT_FALSE(SameImage(Shown(main->View(0)), before));
        EXPECT_EQ(FromUi(main->DateTimeText()->GetLabel()), DateTimeLabel(clicked));
        EXPECT_TRUE(main->ForwardButton()->IsEnabled());
        // Nothing else moved: the trend window, and no offer of its own instant back to it.
        EXPECT_EQ(ToMs(Trends()->State().begin), ToMs(begin));
        EXPECT_FALSE(main->ShowInTrendsButton()->IsEnabled());
        desk::ClickOn(main->ForwardButton());
    });
    s.Until("one second on, offered to the trend window", [&] {
        return ToMs(main->ViewInstant()) == ToMs(clicked) + 1000 && main->ShowInTrendsButton()->IsEnabled();
    });
    s.Until("camera 1 at the new instant", [&] {
        return SameImage(Shown(main->View(0)), CameraTileAt(main->ViewInstant(), main->View(0)->GetClientSize()));
    });
    s.Do([&] {
        EXPECT_EQ(ToMs(Trends()->State().begin), ToMs(begin));  // offered, not moved
        EXPECT_FALSE(main->ShowInTablesButton()->IsEnabled());   // no table window open
        desk::ClickOn(main->ShowInTrendsButton());
    });
    s.Until("the trend window in front with the instant in its middle, selected there", [&] {
        const TimeAxis axis = Trends()->Axis();
        const int64_t column = axis.TimeToColumn(main->ViewInstant());
        return desk::InFront(Trends()) && std::abs(column - Trends()->State().points / 2) <= 1 &&
               ToMs(Trends()->Model().SelectedTime) == ToMs(axis.ColumnToTime(static_cast<int>(column)));
    });
    EXPECT_TRUE(s.Run());
}

// Enter on the cursor the keys moved shows the main window's cameras at
// the cursor's instant, as the band menu's item does.
TEST_F(TrendWindow, EnterShowsTheCamerasAtTheKeysCursor) {
    constexpr int kX = 500;
    Script s;
    Open(s);
    s.Retry("the cursor where the band is clicked", [this] { desk::ClickOn(Band(0), wxPoint(kX, kY)); },
            [this] { return Trends()->Model().CursorColumn == kX - kPlotLeft; });
    s.Press(WXK_RIGHT, OnTrends());
    s.Until("the cursor a column on", [this] { return Trends()->Model().CursorColumn == kX + 1 - kPlotLeft; });
    s.Press(WXK_RETURN, OnTrends());
    s.Until("the main window in front, in archive mode at the cursor's instant", [&] {
        return desk::InFront(main) && !main->LiveMode() && ToMs(main->ViewInstant()) == ToMs(At(kX + 1));
    });
    EXPECT_TRUE(s.Run());
}

// The picture strip frames the slot nearest the cursor line as the mouse
// moves over the bands.
TEST_F(TrendWindow, StripFramesTheSlotNearestTheCursor) {
    CVideoDiagram* strip = nullptr;
    int expected = -1;
    auto framedOnScreen = [&](int slot) {
        const wxImage screen = desk::ScreenImage(strip);
        const PictureSlot& s = strip->Strip().Slot(slot);
        return screen.IsOk() && guitest::Pixel(screen, s.left, 70) == kStripMarkColour &&
               guitest::Pixel(screen, s.left + s.width / 2, 0) == kStripMarkColour;
    };
    Script s;
    Open(s);
    for (int x : {160, 700, 1000}) {
        s.Do([&] { strip = Trends()->CameraStrip(); });
        // Moved there from beside it, again while a window manager busy
        // placing the window lets the motion go by.
        s.Retry("the cursor line at the pointer",
                [&, x] {
                    desk::MoveTo(desk::On(Band(1), wxPoint(x, kY + 10)));
                    desk::MoveTo(desk::On(Band(1), wxPoint(x, kY)));
                },
                [&, x] { return Trends()->Model().CursorX == x; });
        s.Do([&, x] {
            expected = strip->Strip().NearestSlot(At(x), strip->GetClientSize().x);
            EXPECT_GE(expected, 0);
        });
        s.Until("the slot nearest the cursor framed on the screen",
                [&] { return strip->Strip().Marked() == expected && framedOnScreen(expected); });
    }
    // What Enter at the cursor does: the main window at the cursor's instant.
    s.Do([&] { Trends()->ShowCamerasAtCursor(); });
    s.Until("the main window at the cursor's instant",
            [&] { return !main->LiveMode() && ToMs(main->ViewInstant()) == ToMs(At(1000)); });
    EXPECT_TRUE(s.Run());
}

// ---- a picture of the screen

namespace {

// Where a part of a trend window lies in its picture (0 the strip, 1 band
// 0): the window's parts placed as the picture places them.
SnapshotRect PartInPicture(CTrends* t, int lines, int part = 1) {
    const wxPoint origin = t->ClientToScreen(wxPoint(0, 0));
    auto rect = [&](wxWindow* w) {
        const wxPoint p = w->ClientToScreen(wxPoint(0, 0)) - origin;
        return SnapshotRect{p.x, p.y, w->GetClientSize().x, w->GetClientSize().y};
    };
    std::vector<SnapshotRect> parts = {rect(t->CameraStrip())};
    for (int j = 0; j < t->BandCount(); ++j) parts.push_back(rect(t->Band(j)));
    parts.push_back(rect(t->TimeScale()));
    return LayoutSnapshot(parts, lines).parts[static_cast<size_t>(part)];
}

} // namespace

// "Save picture..." of a band's menu: a folder that cannot be written
// brings a message over the trend window and the file dialog again; the
// picture then goes where chosen, ".png" added. Read back, it holds the
// band as the window drew it and the caption's texts. "Copy picture" puts
// the same picture on the clipboard.
TEST_F(TrendWindow, PictureSavedFromTheBandMenu) {
    testsupport::TempDir folder;
    std::vector<std::string> offered;
    Script s;
    Open(s);
    s.Do([&] {
        Trends()->chooseFile = [&](wxWindow*, const std::string& suggested) {
            offered.push_back(suggested);
            return offered.size() == 1 ? std::string("/proc/trends") : folder / "trends";
        };
    });
    MenuItem(s, 0, 420, "Save picture...");
    s.Until("the message over the trend window", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text.find("could not be saved to \"/proc/trends.png\"") != std::string::npos &&
               desk::MessageBoxAbove(box, Trends());
    });
    s.AnswerMessageBox();
    s.Until("the picture saved on the second choice", [&] { return Trends()->SavedPicture() == folder / "trends.png"; });
    s.Do([&] {
        ASSERT_EQ(offered.size(), 2u);
        EXPECT_EQ(offered[0], SnapshotFileName("Two bands", Trends()->State().begin));
        EXPECT_FALSE(FileExists("/proc/trends.png"));
        wxImage png;
        ASSERT_TRUE(png.LoadFile(folder / "trends.png", wxBITMAP_TYPE_PNG));
        const std::string station = FromUi(wxGetHostName());
        const std::vector<std::string> caption = SnapshotCaption(
            "Two bands", Trends()->State().begin,
            FromMs(ToMs(Trends()->State().begin) + int64_t(Trends()->State().points) * Trends()->State().period),
            station);
        ASSERT_EQ(caption.size(), 3u);
        // As large as the window's parts and the caption.
        const SnapshotRect band = PartInPicture(Trends(), 3);
        EXPECT_EQ(png.GetWidth(), Band(0)->GetClientSize().x + 2 * kSnapshotMargin);
        EXPECT_GT(png.GetHeight(), band.y + band.height);
        // The band's scales and curves as the band drew them.
        const wxImage drawn = Band(0)->Picture();
        int curve = 0;
        for (int y = 0; y < band.height; y += 3)
            for (int x = 0; x < band.width; x += 7) {
                if (x >= 150 && x < band.width - 200 && guitest::Pixel(drawn, x, y) != *wxWHITE) ++curve;
                ASSERT_EQ(guitest::Pixel(png, band.x + x, band.y + y), guitest::Pixel(drawn, x, y)) << x << "," << y;
            }
        EXPECT_GT(curve, 0);
        // The strip as the screen shows it, its framed slot included.
        const SnapshotRect stripAt = PartInPicture(Trends(), 3, 0);
        CVideoDiagram* strip = Trends()->CameraStrip();
        const wxImage screen = desk::ScreenImage(strip);
        const wxPoint client = strip->ClientToScreen(wxPoint(0, 0)) - strip->GetScreenRect().GetTopLeft();
        ASSERT_TRUE(screen.IsOk());
        for (int y = 4; y < stripAt.height - 4; y += 3)
            for (int x = 4; x < stripAt.width - 4; x += 5)
                ASSERT_EQ(guitest::Pixel(png, stripAt.x + x, stripAt.y + y),
                          guitest::Pixel(screen, client.x + x, client.y + y))
                    << "strip " << x << "," << y;
        for (size_t i = 0; i < caption.size(); ++i)
            EXPECT_TRUE(guitest::TextAt(png, caption[i], kSnapshotMargin, kSnapshotMargin + int(i) * kSnapshotLineHeight,
                                        SnapshotFont(), kSnapshotTextColour, kSnapshotBackground))
                << caption[i];
    });
    MenuItem(s, 0, 420, "Copy picture");
    s.Until("the picture on the clipboard", [&] {
        wxClipboardLocker locker;
        wxBitmapDataObject data;
        if (!locker || !wxTheClipboard->GetData(data)) return false;
        wxImage png;
        return png.LoadFile(folder / "trends.png", wxBITMAP_TYPE_PNG) && data.GetBitmap().GetSize() == png.GetSize();
    });
    EXPECT_TRUE(s.Run());
}

namespace {

// The trend window in Berlin over the autumn night of 2026, on which
// 02:00-03:00 passes twice (a record a minute from 01:00 to 05:00 elapsed
// after midnight, TP101 jumping from 100 to 200 at 02:10 of the second
// pass, and a picture every ten minutes), at "Sample = 10 s" centred on
// 02:30 of the first pass.
class AutumnNight : public TrendWindow {
protected:
    void SetUp() override {
        zone = "Europe/Berlin";
        camera1 = m_station.path() + "/cam1";
        ASSERT_NO_FATAL_FAILURE(testsupport::WriteAroundMidnights(camera1, {testsupport::kAutumn}, true, jumpMinutes));
        TrendWindow::SetUp();
    }
    // screen 7: "Sample = 10 s"; centre: a time of day (its first pass).
    void OpenOnTheNight(Script& s, int screen = 7, int32_t centre = H(2, 30)) {
        Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Trends");
        s.Until("the trend window in front", [this] { return Trends() && desk::InFront(Trends()); });
        s.Do([this, screen, centre] {
            Trends()->OnSelectScreen(screen);
            Trends()->CenterOnTime(DayNumber(25, 10, 2026), centre);
        });
        s.Until("the bands drawn", [this] { return Band(0) && Band(0)->IsShownOnScreen(); });
    }
    // The plot column of epoch ms (whole periods after the window start).
    int ColumnOf(int64_t epochMs) {
        const TimeAxis axis = Trends()->Axis();
        return static_cast<int>((epochMs - axis.ColumnEpochMs(0)) / axis.period);
    }
    // A right-click on the first band at the column of epoch ms and an item
    // of its menu.
    void MenuItemAt(Script& s, int64_t epochMs, const std::string& item) {
        s.Retry("the band's menu opened by a right-click",
                [this, epochMs] { desk::RightClickOn(Band(0), wxPoint(kPlotLeft + ColumnOf(epochMs), kY)); },
                [] { return desk::MenuOpen(); });
        s.Until("\"" + item + "\" chosen", [item] { return desk::ChooseMenuItem(item); });
    }
    // A drag on the first band from the column of epoch ms to that of
    // another, and an item of the selection's menu.
    void SelectionItemAt(Script& s, int64_t fromEpochMs, int64_t toEpochMs, const std::string& item) {
        s.Retry("the selection menu opened by a drag",
                [this, fromEpochMs, toEpochMs] {
                    desk::Drag(Band(0), wxPoint(kPlotLeft + ColumnOf(fromEpochMs), kY),
                               wxPoint(kPlotLeft + ColumnOf(toEpochMs), kY));
                },
                [] { return desk::MenuOpen(); });
        s.Until("\"" + item + "\" chosen", [item] { return desk::ChooseMenuItem(item); });
    }
    testsupport::TempDir m_station;
    int jumpMinutes = 190;  // TP101 jumps at 02:10 CET
};

// TP101 jumps at 03:10 CET, just after the repeated hour.
class AutumnNightLateJump : public AutumnNight {
protected:
    void SetUp() override {
        jumpMinutes = 250;
        AutumnNight::SetUp();
    }
};

} // namespace

// A click on a band in the second pass of the repeated hour: the clicked
// time reads 02:11:40 (CET), the column's own instant, not an hour later.
TEST_F(AutumnNight, ClickedTimeInTheRepeatedHour) {
    const int64_t second = testsupport::kAutumn + 3 * 3600000LL + H(0, 11, 40);  // 02:11:40 CET
    int column = -1;
    Script s;
    OpenOnTheNight(s);
    s.Do([&] {
        column = ColumnOf(second);
        ASSERT_GT(column, 0);
        ASSERT_LT(column, Trends()->State().points);
    });
    s.Retry("the column in the second pass clicked", [&] { desk::ClickOn(Band(0), wxPoint(kPlotLeft + column, kY)); },
            [&] { return Trends()->Model().CursorColumn == column; });
    s.Do([&] {
        const TrendModel& m = Trends()->Model();
        EXPECT_EQ(ShownTimeText(m.ShownTime), "\xD0\xA2=02:11:40.000");
        EXPECT_EQ(ColumnClockText(Trends()->Axis(), column), "02:11:40.000 +01");
    });
    EXPECT_TRUE(s.Run());
}

// PageDown through the autumn night: each press moves the screen on by
// its whole span of elapsed time, into the second pass of the repeated hour
// (the time scale's first label shows it with "+01", the first band's
// first point TP101's 200 recorded there) and on out of it, instead of
// naming the first pass again and going round in the repeated hour.
TEST_F(AutumnNight, PageDownThroughTheRepeatedHour) {
    int64_t start = 0, span = 0;
    Script s;
    OpenOnTheNight(s);
    s.Do([&] {
        const TimeAxis axis = Trends()->Axis();
        start = axis.ColumnEpochMs(0);
        span = axis.period * Trends()->State().points;
        ASSERT_GT(span, 0);
    });
    for (int page = 1; page <= 3; ++page) {
        s.Press(WXK_PAGEDOWN, OnTrends());
        s.Until("screen " + std::to_string(page) + " on", [&, page] {
            return Trends()->Axis().ColumnEpochMs(0) == start + page * span;
        });
        s.Do([&, page] {
            const int64_t at = start + page * span;
            const TimeScaleView v = Trends()->TimeScale()->View();
            const std::string label = QuarterTickAt(v.start, Trends()->TimeScale()->PlotColumns(), v.period, 0,
                                                    v.utc, v.startEpoch).time;
            EXPECT_EQ(label, QuarterTickAt(InstantOfEpochMs(at, false), 1, 1, 0, false, at).time) << page;
            // The second pass: "+01" after its time.
            const bool second = at >= testsupport::kAutumn + H(3) && at < testsupport::kAutumn + H(4);
            EXPECT_EQ(label.find("+01") != std::string::npos, second) << label;
        });
    }
    EXPECT_TRUE(s.Run());
}

// "Play video from selected time" on a column in the second pass of the
// repeated hour plays that pass (02:10 CET, its picture of 190 minutes
// after midnight), not the first an hour earlier.
TEST_F(AutumnNight, PlayFromTheRepeatedHoursSecondPass) {
    const int64_t second = testsupport::kAutumn + 3 * 3600000LL + H(0, 10);  // 02:10:00 CET
    CVideoPlay* d = nullptr;
    Script s;
    OpenOnTheNight(s);
    MenuItemAt(s, second, "Play video from selected time");
    s.UntilDialog("the playback dialog on the trend window", d, OnTrends());
    s.Do([&] {
        const int64_t at = d->Model().CurrentEpochMs();
        EXPECT_GE(at, second);
        EXPECT_LT(at, second + 60000);
        EXPECT_EQ(d->Model().Start().time, H(2, 10));
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CVideoPlay>("the playback closed by Escape");
    EXPECT_TRUE(s.Run());
}

// "Search parameter peak" from 01:50 CEST walks on through both passes of
// the repeated hour and finds TP101's jump at 02:10 CET, where it was
// recorded, not at 03:00 CET an hour later, and shows it in the middle of
// the trend window in that pass.
TEST_F(AutumnNight, PeakFoundInTheRepeatedHoursSecondPass) {
    const int64_t from = testsupport::kAutumn + 110 * 60000LL;  // 01:50 CEST
    CSearchPick* d = nullptr;
    Script s;
    OpenOnTheNight(s);
    MenuItemAt(s, from, "Search parameter peak");
    UntilWalked(s, d, "the searcher's walk ended");
    s.Do([&] {
        EXPECT_TRUE(PeakFound(d));
        EXPECT_EQ(FromUi(d->Result()->GetLabel()), "Peak found (Previous value= 100.0, peak= 200.0)");
        EXPECT_EQ(EpochMsOf(d->State().current, true), testsupport::kAutumn + 190 * 60000LL);
        // Shown in the middle of the trend window and selected there, at
        // 02:10 CET.
        const TimeAxis axis = Trends()->Axis();
        const int column = Trends()->Model().CursorColumn;
        EXPECT_EQ(axis.ColumnEpochMs(column), testsupport::kAutumn + 190 * 60000LL);
        EXPECT_EQ(ColumnClockText(axis, column), "02:10:00.000 +01");
        EXPECT_EQ(ShownTimeText(Trends()->Model().ShownTime), "\xD0\xA2=02:10:00.000");
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// A peak found just after the repeated hour (03:10 CET) is shown in the
// middle of the trend window: half a screen of elapsed time after the
// start, not an hour and a half (03:10 less half a screen as a time of
// day names the first pass).
TEST_F(AutumnNightLateJump, PeakFoundAfterTheRepeatedHourInTheMiddle) {
    const int64_t from = testsupport::kAutumn + 200 * 60000LL;  // 02:20 CET
    const int64_t peak = testsupport::kAutumn + 250 * 60000LL;  // 03:10 CET
    CSearchPick* d = nullptr;
    Script s;
    OpenOnTheNight(s);
    MenuItemAt(s, from, "Search parameter peak");
    UntilWalked(s, d, "the searcher's walk ended");
    s.Do([&] {
        EXPECT_TRUE(PeakFound(d));
        EXPECT_EQ(EpochMsOf(d->State().current, true), peak);
        const TimeAxis axis = Trends()->Axis();
        const int column = Trends()->Model().CursorColumn;
        EXPECT_EQ(axis.ColumnEpochMs(column), peak);
        EXPECT_NEAR(column, Trends()->State().points / 2, 1);
        EXPECT_EQ(ColumnClockText(axis, column), "03:10:00.000");
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// A selection dragged from 02:40 CEST into the second pass of the repeated
// hour (02:20 CET) covers the 40 minutes between: its statistics count the
// 40 records of the interval and find TP101's 200 at 02:10 CET (by their
// times of day alone the interval would end before it starts and hold
// nothing).
TEST_F(AutumnNight, StatisticsOfASelectionAcrossTheRepeatedHour) {
    const int64_t from = testsupport::kAutumn + 160 * 60000LL;  // 02:40 CEST
    const int64_t to = testsupport::kAutumn + 200 * 60000LL;    // 02:20 CET
    CStatistics* d = nullptr;
    Script s;
    OpenOnTheNight(s);
    SelectionItemAt(s, from, to, "Statistics of selected interval");
    s.UntilDialog("the statistics window on the trend window", d, OnTrends());
    s.Do([&] {
        ASSERT_FALSE(d->Stats().rows.empty());
        auto text = [&](int column) { return FromUi(d->Cell(0, column)->GetLabel()); };
        EXPECT_EQ(text(kStatsValid), "40");
        EXPECT_EQ(text(kStatsMaximum), "200.0");
        EXPECT_EQ(text(kStatsMaximumTime), "25.10.2026  02:10:00.000");
        EXPECT_EQ(d->Stats().rows[0].maximumEpochMs, testsupport::kAutumn + 190 * 60000LL);
        // Its instant clicked: the trend centred on that pass.
        desk::ClickOn(d->Cell(0, kStatsMaximumTime));
    });
    s.Until("the trend centred on 02:10 CET", [&] {
        const TimeAxis axis = Trends()->Axis();
        const int column = Trends()->Model().CursorColumn;
        return axis.ColumnEpochMs(column) == testsupport::kAutumn + 190 * 60000LL &&
               std::abs(column - Trends()->State().points / 2) <= 1;
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CStatistics>("the statistics window closed");
    EXPECT_TRUE(s.Run());
}

// "Write selected interval to AVI" from just after the picture of 02:50
// CEST to 02:01 CET, on a screen of a second a column: written across the
// change with the pictures of 02:50 CEST and 02:00 CET (by the times of day
// the interval ends before it starts, "The start time is bigger than end
// time").
TEST_F(AutumnNight, AviOfASelectionAcrossTheRepeatedHour) {
    const int64_t from = testsupport::kAutumn + 170 * 60000LL + 1000;  // 02:50:01 CEST
    const int64_t to = testsupport::kAutumn + 181 * 60000LL;           // 02:01 CET
    const std::string base = home + "night";
    CSaveAvi* d = nullptr;
    Script s;
    OpenOnTheNight(s, 9, H(2, 55, 30));  // "Sample = 1 s"
    SelectionItemAt(s, from, to, "Write selected interval to AVI");
    s.UntilDialog("the AVI dialog on the trend window", d, OnTrends());
    s.TypeInto([&] { return d->Destination(); }, base);
    s.Until("the path typed", [&] { return FromUi(d->Destination()->GetValue()) == base; });
    s.Do([&] { desk::ClickOn(d->SaveButton()); });
    s.Until("\"File is saved\" above the AVI dialog", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.text == "File is saved" && desk::MessageBoxAbove(box, d);
    }, 30000);
    s.AnswerMessageBox();
    s.Until("the message box gone", [] { return !desk::OpenMessageBox().open; });
    s.Do([&] {
        // The frames within a picture's 3 s: from 02:50:01 CEST (51) and
        // from 02:00 CET (76).
        EXPECT_EQ(d->FramesWritten(), 51 + 76);
        EXPECT_TRUE(FileExists(base + ".avi"));
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSaveAvi>("the AVI dialog closed");
    EXPECT_TRUE(s.Run());
}

// "Search in selected interval" over a selection in the second pass
// (02:00 to 02:30 CET) walks that pass and finds TP101's jump at 02:10 CET,
// not the first pass an hour earlier, where there is none.
TEST_F(AutumnNight, SearchInASelectionInTheRepeatedHoursSecondPass) {
    const int64_t from = testsupport::kAutumn + 181 * 60000LL;  // 02:01 CET
    const int64_t to = testsupport::kAutumn + 210 * 60000LL;    // 02:30 CET
    CSearchPick* d = nullptr;
    Script s;
    OpenOnTheNight(s);
    SelectionItemAt(s, from, to, "Search in selected interval");
    UntilWalked(s, d, "the peak searcher over the interval, its walk done");
    s.Do([&] {
        EXPECT_TRUE(PeakFound(d));
        EXPECT_EQ(EpochMsOf(d->State().current, true), testsupport::kAutumn + 190 * 60000LL);
    });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CSearchPick>("the searcher closed");
    EXPECT_TRUE(s.Run());
}

// "Show cameras at this time" on a column in the second pass: the main
// window shows 02:10 CET with that pass's picture (190 minutes after
// midnight), not 02:10 CEST.
TEST_F(AutumnNight, CamerasShownInTheRepeatedHoursSecondPass) {
    const int64_t second = testsupport::kAutumn + 190 * 60000LL;  // 02:10:00 CET
    const auto grey = [this] {
        const wxImage tile = main->View(0)->Offscreen().ConvertToImage();
        const wxSize size = main->View(0)->GetClientSize();
        return tile.GetRed(size.x / 2, CameraPictureHeight(size.y) / 2);
    };
    Script s;
    OpenOnTheNight(s);
    MenuItemAt(s, second, "Show cameras at this time");
    s.Until("the main window at 02:10 CET with its picture", [&] {
        return FromUi(main->DateTimeText()->GetLabel()) == " Date/time: 25.10.2026  02:10:00:000 +01" &&
               std::abs(grey() - testsupport::PictureGrey(190)) <= 3;
    });
    EXPECT_TRUE(s.Run());
}
