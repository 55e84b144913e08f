// The trend bands under the mouse: selecting by dragging on every band,
// the context menus with their icons and enabling, markers, band scaling,
// the dialogs the commands open and the peak found, centred and selected
// on a station whose TP101 jumps every ten minutes (down at 11:10, up at
// 11:20, down at 11:30, up at 11:40).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "gui_support.h"
#include "guards.h"
#include "tables/exportdlg.h"
#include "trends/searchpick.h"
#include "trends/setbounds.h"
#include "trends/trends.h"
#include "video/model/picturestrip.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "widgets/datetime.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"

using guitest::Pixel;

namespace {

constexpr int32_t H(int h, int m = 0, int s = 0) { return ((h * 60 + m) * 60 + s) * 1000; }
const wxColour kHighlight(238, 238, 238);

// Answers the dialogs of ours as they open: `answer` sees each and returns
// its result; wxID_NONE shows it. Message boxes go on to the other hooks.
class DialogsSeen : public wxModalDialogHook {
public:
    explicit DialogsSeen(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~DialogsSeen() override { Unregister(); }
    int Enter(wxDialog* d) override { return dynamic_cast<wxMessageDialog*>(d) ? wxID_NONE : m_answer(d); }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> m_answer;
};

// One item of a menu a band opened.
struct SeenItem {
    std::string label;
    bool enabled;
    bool icon;
    bool checked;
};

class Interaction : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        guitest::ConnectClockedStation(session);
        if (HasFatalFailure()) return;
        FrameRecord two;
        two.name = "Two bands";
        two.bandCount = 2;
        two.bands[0].params = {"N1: TP101"};
        two.bands[1].params = {"N1: PT102", "N1: LT104"};  // two scales
        frames.records.push_back(two);
        FrameRecord one;
        one.name = "Pump";
        one.bandCount = 1;
        one.bands[0].params = {"N1: RUN117"};  // a bit parameter only
        frames.records.push_back(one);
        context = guitest::TrendContext(session, frames, dialogs, openFrames);
    }
    void TearDown() override {
        if (w) w->Destroy();
        guitest::Settle(20);
        session.CloseAllDatabases();
    }
    // The window on the frame, at "Sample = 1 s" centred on `middle`; every
    // band's menu is recorded and answered with `choose`.
    CTrends* Open(const char* frame = "Two bands", Instant middle = Instant{DayNumber(1, 3, 2024), H(11, 15)}) {
        ++openFrames;
        w = new CTrends(nullptr, context);
        w->Show();
        w->OpenFrame(frame, true);
        w->OnSelectScreen(9);
        w->CenterOnTime(middle.day, middle.time);
        for (int j = 0; j < w->BandCount(); ++j) {
            w->Band(j)->chooseFromMenu = [this, j](wxMenu& m, const wxPoint&) {
                std::vector<SeenItem> items;
                for (wxMenuItem* i : m.GetMenuItems())
                    if (!i->IsSeparator())
                        items.push_back({FromUi(i->GetItemLabelText()), i->IsEnabled(), i->GetBitmap().IsOk(),
                                         i->IsCheckable() && i->IsChecked()});
                menus.push_back(items);
                menuBands.push_back(j);
                return choose == BandCommand::None ? wxID_NONE : CMyDiagram::MenuId(choose);
            };
        }
        return w;
    }
    // The instant of a plot column and the x of an instant in the window.
    Instant At(int x) const { return FromMs(ToMs(w->State().begin) + int64_t(x - kPlotLeft) * w->State().period); }
    int X(int32_t time) const {
        return kPlotLeft + static_cast<int>((time - w->State().begin.time) / w->State().period);
    }
    static void Mouse(CMyDiagram* band, wxEventType type, int x, int y = 20) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        if (type == wxEVT_LEFT_DOWN) band->OnLeftDown(e);
        else if (type == wxEVT_MOTION) band->OnMouseMove(e);
        else if (type == wxEVT_LEFT_UP) band->OnLeftUp(e);
        else band->ContextMenu(x, y);
    }
    // A press at x0, a drag to x1 and a release there.
    static void Drag(CMyDiagram* band, int x0, int x1) {
        Mouse(band, wxEVT_LEFT_DOWN, x0);
        Mouse(band, wxEVT_MOTION, (x0 + x1) / 2);
        Mouse(band, wxEVT_MOTION, x1);
        Mouse(band, wxEVT_LEFT_UP, x1);
    }
    static void RightClick(CMyDiagram* band, int x, int y = 20) { Mouse(band, wxEVT_RIGHT_DOWN, x, y); }
    static bool Highlighted(CMyDiagram* band, int x) { return Pixel(band->Image().ToImage(), x, 3) == kHighlight; }
    static bool Enabled(const std::vector<SeenItem>& items, const std::string& label) {
        for (const SeenItem& i : items)
            if (i.label == label) return i.enabled;
        ADD_FAILURE() << "no item " << label;
        return false;
    }

    testsupport::EnvGuard tz{"TZ", std::string("UTC")};
    DataSession session;
    FrameTable frames;
    std::atomic<int> dialogs{0}, openFrames{0};
    WindowContext context;
    CTrends* w = nullptr;
    BandCommand choose = BandCommand::None;
    std::vector<std::vector<SeenItem>> menus;
    std::vector<int> menuBands;
};

} // namespace

TEST_F(Interaction, DragSelectsOnEveryBandAndAPressClearsSelectionAndMarkers) {
    Open();
    CMyDiagram *b0 = w->Band(0), *b1 = w->Band(1);
    CTimeScale* ts = w->TimeScale();
    const int h = b1->Layout().height;
    // A marker on the second band, at the right-clicked column.
    choose = BandCommand::AddMarker;
    RightClick(b1, 700);
    EXPECT_EQ(w->Model().Markers, std::vector<int>{550});
    EXPECT_EQ(Pixel(b1->Image().ToImage(), 700, h - 5), *wxBLACK);
    menus.clear();
    menuBands.clear();
    choose = BandCommand::None;

    // 10 pixels: nothing is selected and no menu opens.
    Drag(b0, 300, 310);
    EXPECT_TRUE(menus.empty());
    EXPECT_FALSE(b0->HasSelection());
    EXPECT_FALSE(b1->HasSelection());
    // 11 pixels: selected on both bands, with the selection menu on the band
    // where the drag was made, every item with its icon.
    Drag(b0, 300, 311);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menuBands[0], 0);
    ASSERT_EQ(menus[0].size(), 5u);
    EXPECT_EQ(menus[0][0].label, "Search in selected interval");
    EXPECT_EQ(menus[0][1].label, "Write selected interval to AVI");
    EXPECT_EQ(menus[0][2].label, "Export selected interval");
    EXPECT_EQ(menus[0][3].label, "Play selected interval");
    EXPECT_EQ(menus[0][4].label, "Statistics of selected interval");
    for (const SeenItem& i : menus[0]) EXPECT_TRUE(i.icon && i.enabled) << i.label;
    for (CMyDiagram* b : {b0, b1}) {
        EXPECT_TRUE(b->HasSelection());
        EXPECT_EQ(ToMs(w->Model().SelStartTime), ToMs(At(300)));
        EXPECT_EQ(ToMs(w->Model().SelEndTime), ToMs(At(311)));
        EXPECT_TRUE(Highlighted(b, 305));
        EXPECT_FALSE(Highlighted(b, 320));
    }
    EXPECT_EQ(w->Model().Markers.size(), 1u);  // a press without a selection keeps the markers
    w->CursorLine(750, false);  // the mouse 50 columns right of the marker
    EXPECT_EQ(ts->View().intervalText, "dT=00:00:50.000");

    // A press on any band clears the selection and the markers on all.
    Mouse(b1, wxEVT_LEFT_DOWN, 800);
    Mouse(b1, wxEVT_LEFT_UP, 800);
    EXPECT_FALSE(b0->HasSelection());
    EXPECT_FALSE(b1->HasSelection());
    EXPECT_TRUE(w->Model().Markers.empty());
    EXPECT_EQ(ts->View().intervalText, "");  // nothing to measure from
    EXPECT_NE(Pixel(b1->Image().ToImage(), 700, h - 5), *wxBLACK);
    EXPECT_FALSE(Highlighted(b0, 305));
    EXPECT_EQ(menus.size(), 1u);

    // While the searcher is open, a press selects its time on every band but
    // starts no selection and keeps the one searched in, on every band.
    Drag(b0, 300, 400);
    EXPECT_EQ(menus.size(), 2u);
    w->Model().SearchOpen = true;
    Mouse(b0, wxEVT_LEFT_DOWN, 500);
    Mouse(b0, wxEVT_LEFT_UP, 500);
    EXPECT_TRUE(b0->HasSelection());
    EXPECT_TRUE(b1->HasSelection());
    EXPECT_TRUE(Highlighted(b1, 350));
    EXPECT_EQ(w->Model().SelectedTimeX, 500);
    w->Model().SearchOpen = false;
    Mouse(b0, wxEVT_LEFT_DOWN, 500);
    Mouse(b0, wxEVT_LEFT_UP, 500);
    EXPECT_FALSE(b0->HasSelection());
    // Dragging to the left selects nothing.
    Drag(b1, 600, 450);
    EXPECT_FALSE(b0->HasSelection());
    EXPECT_FALSE(b1->HasSelection());
    EXPECT_EQ(menus.size(), 2u);
}

TEST_F(Interaction, MenuItemsGreyedClickColumnAndNoMenuBesideThePlot) {
    Open();
    CMyDiagram *b0 = w->Band(0), *b1 = w->Band(1);
    const int width = b0->Layout().width;
    // The right-click selects the clicked time on every band and the time scale.
    RightClick(b0, 400);
    ASSERT_EQ(menus.size(), 1u);
    const std::vector<std::string> labels = {"Modify view bounds", "Scale band", "Add marker", "Remove markers",
                                             "Show min/max envelope", "Search parameter peak",
                                             "Play video from selected time", "Show cameras at this time",
                                             "Save picture...", "Copy picture"};
    ASSERT_EQ(menus[0].size(), labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(menus[0][i].label, labels[i]);
        // GTK draws a check mark, not an icon, on a check item.
        if (labels[i] != "Show min/max envelope") {
            EXPECT_TRUE(menus[0][i].icon) << labels[i];
        }
    }
    EXPECT_TRUE(Enabled(menus[0], "Modify view bounds"));  // one scale
    EXPECT_TRUE(Enabled(menus[0], "Scale band"));          // two bands
    EXPECT_FALSE(Enabled(menus[0], "Remove markers"));     // no marker yet
    // By default the envelope shows where a column spans several recording periods.
    const int64_t periodMs = dbGetDBDsr(session.Handle(0)).periodMs;
    EXPECT_EQ(menus[0][4].checked, EnvelopeShown(EnvelopeChoice::Auto, 1000, periodMs)) << periodMs;
    EXPECT_EQ(w->Model().SelectedTimeX, 400);
    EXPECT_EQ(w->Model().SelectedTimeX, 400);
    EXPECT_EQ(ToMs(w->Model().SelectedTime), ToMs(At(400)));
    // Two scales: no view bounds.
    RightClick(b1, 400);
    EXPECT_FALSE(Enabled(menus.back(), "Modify view bounds"));
    // Near the right edge the marker goes to column W - 430 at most.
    choose = BandCommand::AddMarker;
    RightClick(b1, width - 201);
    EXPECT_EQ(w->Model().ClickColumn, width - 430);
    EXPECT_EQ(w->Model().Markers, std::vector<int>{width - 430});
    EXPECT_EQ(w->Model().LastMarker, width - 430);
    choose = BandCommand::None;
    RightClick(b0, 500);
    EXPECT_TRUE(Enabled(menus.back(), "Remove markers"));
    EXPECT_EQ(w->Model().ClickColumn, 350);
    // No menu in the scale strip or the readout panel.
    const size_t seen = menus.size();
    RightClick(b0, 150);
    RightClick(b0, width - 199);
    EXPECT_EQ(menus.size(), seen);
    RightClick(b0, 151);
    RightClick(b0, width - 200);
    EXPECT_EQ(menus.size(), seen + 2);
    // The right button's release is taken and does nothing.
    wxMouseEvent up(wxEVT_RIGHT_UP);
    EXPECT_TRUE(b0->GetEventHandler()->ProcessEvent(up));
    EXPECT_EQ(menus.size(), seen + 2);

    // A single band of a bit parameter: neither view bounds nor scaling.
    w->FrameList()->SetSelection(1);
    w->OnSelectFrame();
    ASSERT_EQ(w->BandCount(), 1);
    RightClick(w->Band(0), 400);
    EXPECT_FALSE(Enabled(menus.back(), "Modify view bounds"));
    EXPECT_FALSE(Enabled(menus.back(), "Scale band"));
    EXPECT_TRUE(Enabled(menus.back(), "Add marker"));
}

TEST_F(Interaction, ScaleBandAndCancelScaling) {
    Open();
    CMyDiagram *b0 = w->Band(0), *b1 = w->Band(1);
    const wxPoint normal = b1->GetPosition();
    const wxSize normalSize = b1->GetSize();
    choose = BandCommand::AddMarker;
    RightClick(b0, 500);
    ASSERT_EQ(w->Model().Markers.size(), 1u);
    // "Scale band" removes the markers and gives the band the whole area.
    choose = BandCommand::ScaleBand;
    RightClick(b1, 500);
    EXPECT_TRUE(w->Model().Markers.empty());
    EXPECT_TRUE(b1->State().Scaled);
    EXPECT_FALSE(b0->IsShown());
    EXPECT_TRUE(b1->IsShown());
    EXPECT_EQ(b1->GetPosition(), wxPoint(5, kBandAreaTop));
    EXPECT_EQ(b1->GetSize(), wxSize(b1->State().BandWidth, b1->State().ScaledHeight));
    EXPECT_EQ(b1->Layout().height, b1->GetClientSize().y);
    EXPECT_EQ(b1->Image().Height(), b1->GetClientSize().y);
    // Its curves are drawn at the new height: the readout panel's outline
    // reaches the bottom.
    EXPECT_EQ(Pixel(b1->Image().ToImage(), b1->Layout().readout.x, b1->Layout().height - 10), *wxBLACK);
    // Its menu now cancels the scaling, with the remove icon.
    choose = BandCommand::None;
    RightClick(b1, 500);
    EXPECT_EQ(menus.back()[1].label, "Cancel scaling");
    EXPECT_TRUE(menus.back()[1].enabled);
    choose = BandCommand::ScaleBand;
    RightClick(b1, 500);
    EXPECT_FALSE(b1->State().Scaled);
    EXPECT_TRUE(b0->IsShown());
    EXPECT_EQ(b1->GetPosition(), normal);
    EXPECT_EQ(b1->GetSize(), normalSize);
    EXPECT_EQ(b1->Layout().height, b1->GetClientSize().y);
}

TEST_F(Interaction, ViewBoundsTakenOnlyWhenConfirmed) {
    Open();
    CMyDiagram* b0 = w->Band(0);
    ASSERT_FLOAT_EQ(b0->State().ViewHigh, 400);
    std::string title, top, bottom;
    {
        DialogsSeen seen([&](wxDialog* d) -> int {
            auto* b = dynamic_cast<CSetBounds*>(d);
            if (!b) return wxID_CANCEL;
            title = FromUi(b->GetTitle());
            top = FromUi(b->TopField()->GetValue());
            bottom = FromUi(b->BottomField()->GetValue());
            b->TopField()->SetValue("300");
            b->BottomField()->SetValue("100");
            b->OnOk();
            return kDialogDone;
        });
        choose = BandCommand::ViewBounds;
        RightClick(b0, 400);
    }
    EXPECT_EQ(title, "Parameters view bounds [Boiler temperature]");
    EXPECT_EQ(top, "400.0");
    EXPECT_EQ(bottom, "0.000E+000");
    EXPECT_FLOAT_EQ(b0->State().ViewHigh, 300);
    EXPECT_FLOAT_EQ(b0->State().ViewLow, 100);
    EXPECT_FALSE(b0->State().ScalesDirty);  // redrawn with the new scale
    EXPECT_EQ(b0->Model().entries[0].high, 300);
    // Closed with the close box: the bounds stay, even after an error.
    {
        guitest::ExpectMessages expect({{"Top bound value must be more then bottom", wxID_OK, "Error"}});
        DialogsSeen seen([&](wxDialog* d) -> int {
            auto* b = dynamic_cast<CSetBounds*>(d);
            if (!b) return wxID_CANCEL;
            b->TopField()->SetValue("5");
            b->BottomField()->SetValue("50");
            b->OnOk();
            return wxID_CANCEL;
        });
        RightClick(b0, 400);
    }
    EXPECT_FLOAT_EQ(b0->State().ViewHigh, 300);
    EXPECT_FLOAT_EQ(b0->State().ViewLow, 100);
}

TEST_F(Interaction, CommandsOpenTheirDialogsWithTheSelectedInterval) {
    Open();
    CMyDiagram *b0 = w->Band(0), *b1 = w->Band(1);
    Drag(b0, 300, 500);
    ASSERT_TRUE(b0->HasSelection());
    const Instant start = At(300), end = At(500);
    std::vector<std::string> seen;
    wxDateTime aviStart, aviEnd;
    std::string exportStart, exportEnd;
    Instant playStart;
    int32_t playEnd = -1;
    int playDatabase = -1;
    wxWindow* playParent = nullptr;
    std::string searchStart, searchEnd;
    int gauge = -1;
    bool searchOpen = false;
    DialogsSeen hook([&](wxDialog* d) -> int {
        if (auto* a = dynamic_cast<CSaveAvi*>(d)) {
            seen.push_back("avi");
            aviStart = a->Start();
            aviEnd = a->End();
        } else if (auto* e = dynamic_cast<CExport*>(d)) {
            seen.push_back("export");
            exportStart = FromUi(e->StartText()->GetLabel());
            exportEnd = FromUi(e->EndText()->GetLabel());
        } else if (auto* p = dynamic_cast<CVideoPlay*>(d)) {
            seen.push_back("play");
            playStart = p->Model().Start();
            playEnd = p->Model().EndTime();
            playDatabase = p->Database();
            playParent = p->GetParent();
        } else if (auto* s = dynamic_cast<CSearchPick*>(d)) {
            seen.push_back("search");
            searchStart = FromUi(s->StartText()->GetValue());
            searchEnd = FromUi(s->EndText()->GetValue());
            gauge = s->Gauge()->GetRange();
            searchOpen = w->Model().SearchOpen;
        }
        return wxID_CANCEL;
    });
    // The selection menu's commands, with the selected interval.
    b0->RunCommand(BandCommand::WriteAvi);
    EXPECT_TRUE(aviStart.IsEqualTo(ToDateTime(start)));
    EXPECT_TRUE(aviEnd.IsEqualTo(ToDateTime(end)));
    b0->RunCommand(BandCommand::Export);
    EXPECT_EQ(exportStart, FromUi(ToDateTime(start).Format("%c")));
    EXPECT_EQ(exportEnd, FromUi(ToDateTime(end).Format("%c")));
    EXPECT_EQ(dialogs, 0);
    b0->RunCommand(BandCommand::PlayInterval);
    EXPECT_EQ(ToMs(playStart), ToMs(start));
    EXPECT_EQ(playEnd, end.time);
    EXPECT_EQ(playDatabase, 0);
    EXPECT_EQ(playParent, w);
    choose = BandCommand::PeakSearch;
    RightClick(b0, 450);  // the selection menu
    EXPECT_TRUE(searchOpen);
    EXPECT_EQ(searchStart, TimeStampText(start));
    EXPECT_EQ(searchEnd, TimeStampText(end));
    EXPECT_EQ(gauge, 200);
    // Its end clears the selection on every band.
    EXPECT_FALSE(w->Model().SearchOpen);
    EXPECT_FALSE(b0->HasSelection());
    EXPECT_FALSE(b1->HasSelection());
    EXPECT_FALSE(Highlighted(b0, 400));

    // Without a selection: from the right-clicked time to now, and the
    // video from the time selected on the time scale.
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2024, 3, 1, 12, 30, 0));
    RightClick(b0, 600);
    EXPECT_EQ(searchStart, TimeStampText(At(600)));
    EXPECT_EQ(searchEnd, "01.03.2024  12:30:00.000");
    choose = BandCommand::PlayFromTime;
    RightClick(b1, 650);
    EXPECT_EQ(ToMs(playStart), ToMs(At(650)));
    EXPECT_EQ(playEnd, 0);
    EXPECT_EQ((std::vector<std::string>{"avi", "export", "play", "search", "search", "play"}), seen);
}

TEST_F(Interaction, SelectionAcrossMidnightDrawnWhereItsDataAre) {
    // A window across midnight: the selection after midnight is drawn at its
    // columns, and follows its instants when the window moves.
    const uint16_t day = DayNumber(1, 3, 2024);
    Open("Two bands", Instant{day, int32_t(kDayMs - 1)});
    CMyDiagram* b0 = w->Band(0);
    const int points = w->State().points;
    const int midnight = kPlotLeft + points / 2;  // 23:59:59.999 at 1 s a column
    ASSERT_EQ(ToMs(At(midnight)), ToMs(Instant{day, int32_t(kDayMs - 1)}));
    Drag(b0, midnight + 100, midnight + 200);
    EXPECT_EQ(w->Model().SelStartTime.day, day + 1);
    EXPECT_EQ(w->Model().SelStartTime.time, H(0, 1, 39) + 999);
    EXPECT_TRUE(Highlighted(b0, midnight + 150));
    EXPECT_FALSE(Highlighted(b0, kPlotLeft + 50));
    // The window 60 columns earlier: the highlight 60 columns on.
    w->CenterOnTime(day, int32_t(kDayMs - 1 - 60000));
    EXPECT_TRUE(b0->HasSelection());
    EXPECT_TRUE(Highlighted(b0, midnight + 100 + 65));
    EXPECT_TRUE(Highlighted(b0, midnight + 200 + 55));
    EXPECT_FALSE(Highlighted(b0, midnight + 100 + 55));
    EXPECT_FALSE(Highlighted(b0, midnight + 200 + 65));
    EXPECT_TRUE(Highlighted(w->Band(1), midnight + 150 + 60));
}

// The menu of a real right-click, on screen with its icons.
TEST_F(Interaction, RightClickMenuShowsItsIcons) {
    Open();
    CMyDiagram* b0 = w->Band(0);
    b0->chooseFromMenu = nullptr;  // the program's own popup
    std::vector<PopupMenuItem> entries;
    bool dismissed = false;
    wxGUIEventLoop loop;
    std::vector<std::function<bool()>> open = {[&] { return b0->IsShownOnScreen(); },
                                               [&] {
                                                   guitest::Settle(100);
                                                   wxUIActionSimulator sim;
                                                   sim.MouseMove(b0->ClientToScreen(wxPoint(400, 30)));
                                                   sim.MouseDown(wxMOUSE_BTN_RIGHT);
                                                   sim.MouseUp(wxMOUSE_BTN_RIGHT);
                                                   return true;
                                               }};
    guitest::AddReadAndDismissPopupMenu(open, entries, dismissed);
    open.push_back([] { return OpenPopupMenuItems().empty(); });
    guitest::TimedSteps steps(
        open,
        [&] {
            DismissPopupMenu();
            w->CallAfter([&loop] { loop.Exit(); });
        });
    loop.Run();
    EXPECT_FALSE(steps.TimedOut()) << "steps done: " << steps.Done();
    EXPECT_TRUE(dismissed);
    ASSERT_EQ(entries.size(), 10u);
    EXPECT_EQ(entries[0].label, "Modify view bounds");
    EXPECT_EQ(entries[4].label, "Show min/max envelope");
    EXPECT_EQ(entries[6].label, "Play video from selected time");
    for (const auto& e : entries)
        if (e.label != "Show min/max envelope") {
            EXPECT_EQ(e.icon, wxSize(16, 16)) << e.label;
        }
    EXPECT_EQ(w->Model().SelectedTimeX, 400);
}

// On the station: an interval selected on the trend, the next peak of
// TP101 in it found, centred and selected on every band, and the video
// played from two seconds before it.
TEST_F(Interaction, PeakOfTheSelectedIntervalCentredAndSelectedOnEveryBand) {
    Open();
    const uint16_t day = DayNumber(1, 3, 2024);
    const int points = w->State().points;
    CSearchPick* searcher = nullptr;
    wxWindow* searcherWindow = nullptr;
    std::vector<Instant> played;
    wxWindow* playParent = nullptr;
    std::string result;
    std::vector<int> selectedX;
    Instant begin;
    DialogsSeen hook([&](wxDialog* d) -> int {
        if (auto* s = dynamic_cast<CSearchPick*>(d)) {
            searcher = s;
            searcherWindow = s;
            return wxID_NONE;  // shown: its walk runs
        }
        if (auto* p = dynamic_cast<CVideoPlay*>(d)) {
            played.push_back(p->Model().Start());
            playParent = p->GetParent();
            return kDialogDone;
        }
        return wxID_CANCEL;
    });
    guitest::TimedSteps steps(
        {[&] { return searcher && searcher->IsModal() && !searcher->Searching(); },
         [&] {
             result = FromUi(searcher->Result()->GetLabel());
             begin = w->State().begin;
             for (int j = 0; j < w->BandCount(); ++j) selectedX.push_back(w->Model().SelectedTimeX);
             searcher->OnPlay();
             searcher->OnStop();  // "Close"
             searcher = nullptr;
             return true;
         }},
        [&] {
            if (searcher && searcher->IsModal()) searcher->EndModal(wxID_CANCEL);
        },
        20000);
    // 11:12 .. 11:22 selected on the first band; its menu's search.
    choose = BandCommand::PeakSearch;
    Drag(w->Band(0), X(H(11, 12)), X(H(11, 22)));
    EXPECT_FALSE(steps.TimedOut());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(result.rfind("Peak found (Previous value= ", 0), 0u) << result;
    // The window is centred on the rise at 11:20, selected there on every
    // band and on the time scale.
    EXPECT_EQ(begin.day, day);
    EXPECT_EQ(begin.time, H(11, 20) - points / 2 * 1000);
    EXPECT_EQ(selectedX, (std::vector<int>{kPlotLeft + points / 2, kPlotLeft + points / 2}));
    EXPECT_EQ(w->Model().SelectedTime.day, day);
    EXPECT_EQ(w->Model().SelectedTime.time, H(11, 20));
    EXPECT_EQ(w->Model().ShownTime.time, H(11, 20));
    EXPECT_EQ(w->Model().CursorColumn, points / 2);
    for (int j = 0; j < w->BandCount(); ++j) {
        CMyDiagram* b = w->Band(j);
        EXPECT_EQ(Pixel(b->Picture(), kPlotLeft + points / 2, b->Layout().height / 2), wxColour(254, 0, 0)) << j;
        EXPECT_FALSE(b->HasSelection()) << j;  // the search's end clears it
        EXPECT_FALSE(w->Model().SearchOpen);
    }
    // "Play": the camera of the trend window from two seconds before the peak.
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].day, day);
    EXPECT_EQ(played[0].time, H(11, 19, 58));
    EXPECT_EQ(playParent, searcherWindow);
}
