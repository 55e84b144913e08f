// The trend window's drawing under Xvfb: a band's scale strip, curves,
// lanes, readout and lines at the positions its layout gives, the time
// scale's labels and readouts, and the window on a recorded station.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "app/model/appstate.h"
#include "calendar.h"
#include "app/mainwnd.h"
#include "gui_support.h"
#include "platform/clock.h"
#include "guards.h"
#include "tempdir.h"
#include "trend_fixture.h"
#include "trends/bandpaint.h"
#include "trends/mydiagram.h"
#include "trends/timescale.h"
#include "trends/trends.h"
#include "widgets/datetimedlg.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

using namespace trendtest;
using guitest::Pixel;
using guitest::TextAt;


namespace {

const wxColour kGrey(238, 238, 238);

wxColour C(const Rgb& c) { return wxColour(c.r, c.g, c.b); }

// A trend window stand-in for one band: its point table, catalogue and
// window start.
class FakeOwner : public ITrendOwner {
public:
    bool live = false, liveData = false;
    Instant start;
    int64_t period = 1000;
    PointTable table;
    DataSession session;
    TrendModel model;
    TrendModel& Model() override { return model; }
    bool Live() const override { return live; }
    bool LiveData() const override { return liveData; }
    TimeAxis Axis(int) const override { return TimeAxis{start, period}; }
    PointTable& Points() override { return table; }
    DataSession& Session() override { return session; }
    CTimeScale* TimeScale() override { return nullptr; }
    CMyDiagram* Band(int j) override { return j == 0 ? band : nullptr; }
    int Camera() const override { return 0; }
    void Input(TrendInput, int, int, int) override {}
    void ShowChanges(const TrendRedraw& r) override { ShowOnViews(r, &band, band ? 1 : 0, nullptr); }
    void ShowBands(bool) override {}
    void CenterOnTime(uint16_t day, int32_t time, int64_t) override { start = Instant{day, time}; }
    const WindowContext& Context() const override { return context; }
    CMyDiagram* band = nullptr;
    std::atomic<int> dialogs{0};
    WindowContext context = guitest::Context(session, dialogs);
};

class BandFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        owner.session.PublishCatalogue(StandardCatalogue());
        frame = new wxFrame(nullptr, wxID_ANY, "band", wxPoint(0, 0), wxSize(1300, 400));
        band = new CMyDiagram(frame, &owner, 0);
        owner.band = band;
    }
    void TearDown() override {
        // Gone before the owner it paints from.
        if (frame) frame->Destroy();
        guitest::Settle(20);
    }
    // A band of the given height with these references, drawn.
    void Make(const std::vector<std::string>& refs, int height = 221) {
        owner.model.VisibleBands = 1;
        owner.model.LayoutBand(0, refs, owner.session.Catalogue().get(), height, height, 1260, 190);
        band->Relayout();
        band->SetSize(5, 0, 1260, height);
        l = band->Layout();
        band->Redraw(0);
    }
    wxImage Image() { return band->Image().ToImage(); }
    // The readout of a column as the window shows it: the density unit rule
    // with the column's data, then the drawing.
    void Readout(int column) {
        ApplyDensityUnits(owner.session, owner.model.Bands[0].Entries, owner.table[column]);
        band->DrawReadout(column);
    }
    FakeOwner owner;
    wxFrame* frame = nullptr;
    CMyDiagram* band = nullptr;
    BandLayout l;
};

} // namespace

TEST_F(BandFixture, OneScaleStripAxisTicksLabels) {
    SetRun(owner.table, 0, 910, 0, "A0", 25);
    Make({Ref(1, "A0")});
    wxImage img = Image();
    const BandModel m = band->Model();
    ASSERT_EQ(m.scaleList.size(), 1u);
    const ScaleColumn& s = m.scaleList[0].column;
    EXPECT_EQ(Pixel(img, 3, l.height - 3), kGrey);
    EXPECT_EQ(Pixel(img, 0, l.height / 3), *wxBLACK);
    EXPECT_EQ(Pixel(img, 150, l.height / 3), *wxBLACK);
    EXPECT_EQ(Pixel(img, s.axisX, 3), wxColour(0, 128, 0));
    EXPECT_EQ(Pixel(img, s.axisX, l.height - 4), wxColour(0, 128, 0));
    for (int y : s.tickRows) EXPECT_EQ(Pixel(img, s.axisX + 2, y), wxColour(0, 128, 0)) << y;
    // Every label of one scale, the name and the units, where the layout puts them.
    for (const ScaleLabel& label : s.labels)
        EXPECT_TRUE(TextAt(img, label.text, label.x, label.y, UiFont(7), *wxBLACK, kGrey));
    EXPECT_TRUE(TextAt(img, "Analog 0", 5, 5, UiFont(8), wxColour(0, 0, 255), kGrey));
    EXPECT_TRUE(TextAt(img, "[u0]", 5, l.height - 20, UiFont(10), wxColour(177, 78, 29), kGrey));
    // The curve at its row, white plot, grey readout with its outline.
    band->DrawReadout(1);
    img = Image();
    const int y = ValueRow(25, 0, 100, l.height);
    EXPECT_EQ(Pixel(img, kPlotLeft + 300, y), C(TrendColour(0)));
    EXPECT_EQ(Pixel(img, kPlotLeft + 300, y + 3), *wxWHITE);
    EXPECT_EQ(Pixel(img, l.readout.x + 50, l.height - 3), kGrey);
    EXPECT_EQ(Pixel(img, l.readout.x, l.height / 2), *wxBLACK);
}

// With several scales every label the layout keeps is drawn whole (the
// bottom one and the one above the middle are left out), and the upright
// names and units stand beside the labels where the column has room.
TEST_F(BandFixture, SeveralScalesEveryLabelAndUprightNamesBesideThem) {
    const std::vector<std::string> refs = {Ref(1, "A0"), Ref(1, "A1"), Ref(1, "A2")};
    for (int scales : {2, 3}) {
        for (int height : {110, 221, 300}) {
            SCOPED_TRACE(std::to_string(scales) + " scales, " + std::to_string(height) + " pixels");
            Make(std::vector<std::string>(refs.begin(), refs.begin() + scales), height);
            const wxImage img = Image();
            const BandModel m = band->Model();
            ASSERT_EQ(m.scales, scales);
            for (size_t k = 0; k < m.scaleList.size(); ++k) {
                const BandScale& s = m.scaleList[k];
                EXPECT_EQ(Pixel(img, s.column.axisX, l.height / 2), wxColour(0, 128, 0));
                ASSERT_FALSE(s.column.labels.empty());
                int labelsLeft = s.column.labels.front().x;
                for (const ScaleLabel& label : s.column.labels) {
                    EXPECT_NE(label.j, 0);  // no bottom label
                    EXPECT_TRUE(TextAt(img, label.text, label.x, label.y, UiFont(7), *wxBLACK, kGrey)) << label.j;
                    labelsLeft = std::min(labelsLeft, label.x);
                }
                const UprightPlaces at = PlaceUprightTexts(band->Image().Dc(), s, static_cast<int>(k), m.scales);
                if (scales != 2) continue;  // three leave no room beside the labels
                wxMemoryDC& dc = band->Image().Dc();
                dc.SetFont(UiFont(8));
                EXPECT_LT(at.nameX + dc.GetTextExtent(ToUi(s.name)).y, labelsLeft);
                EXPECT_TRUE(TextAt(img, s.name, at.nameX, s.column.nameY, UiFont(8), wxColour(0, 0, 255), kGrey, 90));
                EXPECT_TRUE(TextAt(img, "[" + s.units + "]", at.unitsX, s.column.unitsY, UiFont(10),
                                   wxColour(177, 78, 29), kGrey, 90));
            }
        }
    }
}

TEST_F(BandFixture, DiscreteLanesOnOffDc) {
    for (int c = 0; c < 910; ++c) SetColumn(owner.table, c, 0, DB_STATUS_CURRENT, {{"W", c < 400 ? 1 : 2}});
    Make({Ref(1, "B0"), Ref(1, "B1")}, 110);
    const wxImage img = Image();
    EXPECT_TRUE(TextAt(img, "on", 133, 5, UiFont(7), *wxBLACK, kGrey));
    EXPECT_TRUE(TextAt(img, "off", 133, l.height - 18, UiFont(7), *wxBLACK, kGrey));
    EXPECT_TRUE(TextAt(img, "DC", 5, l.height / 2, UiFont(7), wxColour(0, 0, 255), kGrey));
    const DiscreteLanes lanes = LayoutLanes(2, l.height);
    EXPECT_EQ(Pixel(img, kPlotLeft + 100, lanes.Row(0, 1)), C(TrendColour(0)));
    EXPECT_EQ(Pixel(img, kPlotLeft + 100, lanes.Row(1, 0)), C(TrendColour(1)));
    EXPECT_EQ(Pixel(img, kPlotLeft + 600, lanes.Row(0, 0)), C(TrendColour(0)));
    EXPECT_EQ(Pixel(img, kPlotLeft + 600, lanes.Row(1, 1)), C(TrendColour(1)));
}

TEST_F(BandFixture, CurvesGapsMinusTwoClampAndColours) {
    for (int c = 0; c < 910; ++c) {
        double v = 40;
        if (c >= 200 && c < 220) v = -2.0;
        if (c >= 300 && c < 320) v = 1000;
        if (c >= 400 && c < 420) v = -1000;
        SetColumn(owner.table, c, 0, DB_STATUS_CURRENT, {{"A0", v}, {"A1", 70}});
    }
    SetColumn(owner.table, 500, 0, DB_STATUS_NOT_RECORDED);
    // A missing entry between the two takes no colour.
    Make({Ref(1, "A0"), Ref(1, "GONE"), Ref(1, "A1")});
    for (bool direct : {true, false}) {
        band->Image().SetDirect(direct);
        band->Redraw(0);
        const wxImage img = Image();
        const wxColour first = C(TrendColour(0)), second = C(TrendColour(1));
        const int y40 = ValueRow(40, 0, 100, l.height);
        EXPECT_EQ(Pixel(img, kPlotLeft + 210, y40), first) << direct;       // -2.0: the previous height
        EXPECT_EQ(Pixel(img, kPlotLeft + 310, 1), first) << direct;         // clamped to the top line
        EXPECT_EQ(Pixel(img, kPlotLeft + 410, l.height - 1), first) << direct;  // and to the bottom line
        EXPECT_EQ(ValueRow(-1000, 0, 100, l.height), l.height - 1);
        EXPECT_EQ(Pixel(img, kPlotLeft + 499, y40), first) << direct;
        EXPECT_EQ(Pixel(img, kPlotLeft + 500, y40), *wxWHITE) << direct;    // the gap
        EXPECT_EQ(Pixel(img, kPlotLeft + 501, y40), first) << direct;
        EXPECT_EQ(Pixel(img, kPlotLeft + 600, ValueRow(70, 0, 100, l.height)), second) << direct;
    }
}

TEST_F(BandFixture, ReadoutRowsDensityUnitsAndLines) {
    auto cat = Catalogue({{"A0", "Density", "kg/m3", "700.000000", "1100.000000", "%.1f", 9},
                          {"GONE", "Gone", "", "0", "1", "%d", 9},
                          {"ConfigUPO", "UPO", "", "0", "65535", "%d", 12},
                          {"A1", "Flow", "t/h", "0.000000", "10.000000", "%.2f", 9}});
    std::strcpy(cat->records[1].progId, "ELSEWHERE");
    owner.session.PublishCatalogue(cat);
    for (int c = 0; c < 910; ++c)
        SetColumn(owner.table, c, 1, DB_STATUS_CURRENT, {{"A0", 850.5}, {"A1", 2.5}, {"ConfigUPO", c < 100 ? 0x20 : 0}});
    SetColumn(owner.table, 50, 1, DB_STATUS_NOT_RECORDED);
    Make({Ref(2, "A0"), Ref(2, "GONE"), Ref(2, "A1")});
    // Column 20: kg/m3 stays.
    Readout(20);
    wxImage img = Image();
    const int pitch = l.height / 3;
    EXPECT_TRUE(TextAt(img, "N2: Density= 850.5", l.ReadoutX(), 5, UiFont(7, true), C(TrendColour(0)), kGrey));
    // The third entry's row follows the first (the missing one takes no
    // row) in the third colour.
    // (values print with the database's own format)
    EXPECT_TRUE(TextAt(img, "N2: Flow= 2.5", l.ReadoutX(), 5 + pitch, UiFont(7, true), C(TrendColour(2)), kGrey));
    EXPECT_STREQ(owner.session.Catalogue()->records[0].units, "kg/m3");
    // Column 200: ConfigUPO's bit 0x20 is clear: g/kg, for every window.
    const std::shared_ptr<const ParamCatalogue> before = owner.session.Catalogue();
    band->DrawReadout(200);  // drawing alone changes no units
    EXPECT_STREQ(owner.session.Catalogue()->records[0].units, "kg/m3");
    Readout(200);
    EXPECT_STREQ(owner.session.Catalogue()->records[0].units, "g/kg");
    EXPECT_STREQ(before->records[0].units, "kg/m3");  // a published snapshot never changes
    img = Image();
    const BandModel m = band->Model();
    const UprightPlaces at = PlaceUprightTexts(band->Image().Dc(), m.scaleList[0], 0, m.scales);
    EXPECT_TRUE(TextAt(img, "[g/kg]", at.unitsX, m.scaleList[0].column.unitsY, UiFont(10, false),
                       wxColour(177, 78, 29), kGrey, 90));
    // A gap leaves the value empty and the units as they are.
    Readout(50);
    img = Image();
    EXPECT_TRUE(TextAt(img, "N2: Density= ", l.ReadoutX(), 5, UiFont(7, true), C(TrendColour(0)), kGrey));
    EXPECT_STREQ(owner.session.Catalogue()->records[0].units, "g/kg");

    // A marker: the line and "n/d" or the values beside it.
    band->DrawMarker(50);
    img = Image();
    EXPECT_EQ(Pixel(img, kPlotLeft + 50, l.height / 2), *wxBLACK);
    EXPECT_TRUE(TextAt(img, "n/d", kPlotLeft + 53, 0, UiFont(7, true), C(TrendColour(0)), *wxWHITE));

    // The red selected-time line in archive mode only, the cursor line, the progress text.
    owner.ShowChanges(owner.model.SelectTime(400, l.width, owner.Axis(l.plotColumns), owner.live));
    owner.ShowChanges(owner.model.CursorLine(600, false, owner.period));
    band->ShowProgress(37);
    img = band->Picture();
    EXPECT_EQ(Pixel(img, 400, l.height / 2), wxColour(254, 0, 0));
    EXPECT_EQ(Pixel(img, 600, l.height / 2), wxColour(0, 0, 254));
    EXPECT_TRUE(TextAt(img, "Data loading: 37%", kProgressX, kProgressY, UiFont(7, true), *wxBLACK, *wxWHITE));
    owner.live = true;
    owner.ShowChanges(owner.model.CursorLine(600, true, owner.period));
    band->ShowProgress(-1);
    img = band->Picture();
    EXPECT_NE(Pixel(img, 400, l.height / 2), wxColour(254, 0, 0));
    EXPECT_NE(Pixel(img, 600, l.height / 2), wxColour(0, 0, 254));
    // In live mode before a live step nothing of the curves is drawn again.
    const wxImage still = Image();
    SetRun(owner.table, 0, 910, 1, "A1", 9);
    band->Redraw(0);
    EXPECT_EQ(Pixel(Image(), kPlotLeft + 300, ValueRow(9, 0, 10, l.height)),
              Pixel(still, kPlotLeft + 300, ValueRow(9, 0, 10, l.height)));
}

TEST_F(BandFixture, TinyBandAndManyEntries) {
    // A band of 3 rows and 25 entries: drawn without a fault; the colours
    // start again after the twentieth.
    std::vector<std::string> refs;
    for (int i = 0; i < 25; ++i) refs.push_back(Ref(1, "A" + std::to_string(i % 10)));
    SetRun(owner.table, 0, 910, 0, "A3", 50);
    Make(refs, 5);
    band->DrawReadout(3);
    band->DrawMarker(3);
    Make({Ref(1, "A0")}, 1);
    EXPECT_GE(band->Layout().height, 1);
}

// A readout brought from one set of rows to the next by drawing only the
// lines of the rows that changed looks like the panel drawn whole: values
// composed and drawn by the toolkit, rows close enough for their ink to
// touch, a colour change, an emptied value, rows that move.
TEST(ReadoutPaint, RedrawingChangedRowsLooksLikeAWholeDrawing) {
    const BandLayout l = LayoutBand(600, 160);
    auto rows = [&](int pitch, std::vector<std::pair<std::string, int>> texts) {
        std::vector<ReadoutRow> r;
        for (size_t i = 0; i < texts.size(); ++i) {
            ReadoutRow row;
            row.entry = static_cast<int>(i);
            row.y = 5 + static_cast<int>(i) * pitch;
            row.colour = TrendColour(texts[i].second);
            row.text = texts[i].first;
            r.push_back(row);
        }
        return r;
    };
    const std::vector<std::vector<ReadoutRow>> steps = {
        rows(9, {{"N1: TP101= 12.5", 0}, {"N2: PT102= -0.25", 1}, {"N3: FT103= 7", 2}, {"N4: LT104= 1,000", 3}}),
        rows(9, {{"N1: TP101= 12.5", 0}, {"N2: PT102= -0.5", 1}, {"N3: FT103= 7", 2}, {"N4: LT104= 1,000", 3}}),
        rows(9, {{"N1: TP101= 13.75", 0}, {"N2: PT102= -0.5", 1}, {"N3: FT103= 7", 4}, {"N4: LT104= 999", 3}}),
        rows(9, {{"N1: TP101= 13.75", 0}, {"N2: PT102= ", 1}, {"N3: FT103= 1.2e+03", 4}, {"N4: LT104= 999", 3}}),
        rows(9, {{"N1: TP101= 13.75", 0}, {"N2: PT102= 8", 1}, {"N3: FT103= 1.3e+03", 4}, {"N4: LT104= 999", 3}}),
        rows(30, {{"N1: TP101= 14", 0}, {"N2: PT102= 8", 1}, {"N3: FT103= 1.3e+03", 4}, {"N4: LT104= 999", 3}}),
        rows(30, {{"N1: TP101= 14", 0}, {"N2: PT102= 8", 1}, {"N3: FT103= 1.3e+03", 4}, {"N4: LT104= 998", 3}}),
    };
    TextSprites texts, wholeTexts;
    Canvas kept;
    kept.Create(l.width, l.height);
    ReadoutDrawn drawn;
    for (size_t k = 0; k < steps.size(); ++k) {
        RedrawReadoutPanel(kept, texts, l, steps[k], drawn);
        Canvas whole;
        whole.Create(l.width, l.height);
        DrawReadoutPanel(whole, wholeTexts, l, steps[k]);
        const wxImage a = kept.ToImage(), b = whole.ToImage();
        int differ = 0;
        for (int y = 0; y < l.height; ++y)
            for (int x = 0; x < l.width; ++x) differ += Pixel(a, x, y) != Pixel(b, x, y);
        EXPECT_EQ(differ, 0) << "step " << k;
    }
    EXPECT_GT(texts.Composed(), 0u);
    // The lines of rows that stay are left alone: a pixel put below the
    // rows stays where only the first row changes.
    const int below = steps.back().back().y + 30;
    {
        CanvasAccess access(kept);
        access.Pixels().pixels[static_cast<size_t>(below) * access.Pixels().stride + l.ReadoutX() + 5] = 0x123456u;
    }
    std::vector<ReadoutRow> next = steps.back();
    next[0].text = "N1: TP101= 15";
    RedrawReadoutPanel(kept, texts, l, next, drawn);
    EXPECT_EQ(Pixel(kept.ToImage(), l.ReadoutX() + 5, below), wxColour(0x12, 0x34, 0x56));
}

TEST(TimeScalePaint, QuarterLabelsAcrossMidnightAndReadouts) {
    REQUIRE_DISPLAY();
    TimeScaleView v;
    v.width = 1256;
    v.height = 47;
    v.start.day = DayNumber(31, 12, 2012);
    v.start.time = 23 * 3600000;
    v.period = 5000;  // 906 points: 23:00:00 .. 00:15:30 of 1 January
    v.shownText = ShownTimeText(FromMs(ToMs(v.start) + 400 * 5000));
    v.markers = {100, 350};
    wxBitmap bmp(v.width, v.height, 24);
    {
        wxMemoryDC dc(bmp);
        DrawTimeScale(dc, v);
    }
    const wxImage img = bmp.ConvertToImage();
    const wxColour bg(192, 255, 192);
    const int p = PlotColumns(v.width);
    EXPECT_EQ(Pixel(img, 40, 44), bg);
    EXPECT_EQ(Pixel(img, 150 + p / 3, 14), *wxBLACK);
    for (int k = 0; k <= 4; ++k) {
        const QuarterTick t = QuarterTickAt(v.start, p, v.period, k);
        EXPECT_EQ(Pixel(img, t.x, 11), *wxBLACK) << k;
        EXPECT_TRUE(TextAt(img, t.time, t.labelX, 24, UiFont(7, true), *wxBLACK, bg)) << k;
        EXPECT_TRUE(TextAt(img, t.date, t.dateX, 33, UiFont(7, true), *wxBLACK, bg)) << k;
    }
    EXPECT_EQ(QuarterTickAt(v.start, p, v.period, 4).time, "00:15:30");
    EXPECT_EQ(QuarterTickAt(v.start, p, v.period, 4).date, "01.01.2013");
    EXPECT_TRUE(TextAt(img, "Time:", 5, 5, UiFont(9), wxColour(0, 0, 255), bg));
    EXPECT_TRUE(TextAt(img, "31:12:2012", v.width - 91, 5, UiFont(9), *wxBLACK, bg));
    EXPECT_TRUE(TextAt(img, "\xD0\xA2=23:33:20.000", v.width - 121, 20, UiFont(9, true), wxColour(255, 0, 128), bg));
    // Markers: carets, their times, the interval between them.
    EXPECT_TRUE(guitest::AnyPixelDiffers(img, wxRect(100 + 146, 0, 9, 5), bg));
    EXPECT_FALSE(guitest::AnyPixelDiffers(img, wxRect(100 + 160, 0, 9, 5), bg));
    EXPECT_TRUE(TextAt(img, "23:08:20.000", 100 + 120, 14, UiFont(7), wxColour(0, 0, 255), bg));
    EXPECT_TRUE(TextAt(img, "00:20:50.000", 100 + 125 + 120, 0, UiFont(7), wxColour(129, 78, 29), bg));
    // The interval from the last marker to the mouse, left of it.
    v.intervalText = IntervalText(500, 700, 5000);
    {
        wxMemoryDC dc(bmp);
        DrawTimeScale(dc, v);
    }
    EXPECT_TRUE(TextAt(bmp.ConvertToImage(), "dT=-00:16:40.000", 6, 20, UiFont(9, true), wxColour(255, 0, 128), bg));
}

// The trend window on a recorded station.
namespace {

// The local instant of epoch ms.
Instant LocalInstant(int64_t epochMs) { return InstantFromLocalTime(ToSystemTime(platform::LocalFromEpochMs(epochMs))); }

class TrendWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        ConnectStation(session);
        FrameRecord f;
        f.name = "Boiler";
        f.bandCount = 2;
        f.bands[0].params = {"N1: TP101", "N2: TP101"};
        f.bands[1].params = {"N2: PT102", "N2: RUN117"};
        frames.records.push_back(f);
        FrameRecord t;
        t.name = "Only camera 2";
        t.bandCount = 1;
        t.bands[0].params = {"N2: ST105"};
        frames.records.push_back(t);
        FrameRecord table;
        table.name = "A table";
        table.kind = FRAME_TABLE;
        frames.records.push_back(table);
        context = guitest::TrendContext(session, frames, dialogs, openFrames);
    }
    void TearDown() override {
        // Gone before the session and frames it paints from.
        if (w) w->Destroy();
        guitest::Settle(20);
        session.CloseAllDatabases();
    }
    CTrends* Open() {
        ++openFrames;
        w = new CTrends(nullptr, context);
        w->Show();
        w->OpenFrame(std::string(), true);
        return w;
    }
    DataSession session;
    FrameTable frames;
    std::atomic<int> dialogs{0}, openFrames{0};
    WindowContext context;
    CTrends* w = nullptr;
};

} // namespace

TEST_F(TrendWindow, OpensOnTheFirstFrameInArchiveMode) {
    Open();
    EXPECT_EQ(w->GetTitle(), "Trend - Boiler");
    EXPECT_EQ(w->FrameList()->GetCount(), 2u);  // trend frames only
    EXPECT_EQ(w->BandCount(), 2);
    EXPECT_EQ(w->DatabaseMask(), 3);
    EXPECT_FALSE(w->Live());
    EXPECT_EQ(w->ScreenList()->GetCount(), 13u);
    EXPECT_EQ(w->ScreenList()->GetStringSelection(), "Sample = 250 ms");
    EXPECT_EQ(w->Loads(), 1);
    EXPECT_TRUE(w->Band(0)->IsShown());
    EXPECT_FALSE(w->Band(2)->IsShown());
    const TrendWindowLayout& l = w->WindowLayout();
    EXPECT_EQ(w->Band(1)->GetPosition(), wxPoint(5, l.Band(1, 2).y));
    EXPECT_EQ(w->Band(1)->GetSize(), wxSize(l.Band(1, 2).width, l.Band(1, 2).height));
    EXPECT_EQ(w->TimeScale()->GetPosition().y, l.timeScale.y);
    EXPECT_EQ(w->State().points, PlotColumns(w->TimeScale()->GetClientSize().x));
    // The window starts a tenth of "Screen = 30 min" before the newest record.
    Instant newest;
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    EXPECT_EQ(ToMs(newest) - ToMs(w->State().begin), (w->State().points / 10) * PeriodForScreen(6, w->State().points, false, 0));
    EXPECT_EQ(w->TimeScale()->WindowStart().time, w->State().begin.time);
    // A frame of camera 2 reads only the second database.
    w->FrameList()->SetSelection(1);
    w->OnSelectFrame();
    EXPECT_EQ(w->DatabaseMask(), 2);
    EXPECT_EQ(w->BandCount(), 1);
    EXPECT_EQ(w->GetTitle(), "Trend - Only camera 2");
    // The same frame again changes nothing.
    const int loads = w->Loads();
    w->OnSelectFrame();
    EXPECT_EQ(w->Loads(), loads);
    // "Screen = 24 h" starts at midnight and turns the scroll bar off.
    w->OnSelectScreen(2);
    EXPECT_EQ(w->State().begin.time, 0);
    EXPECT_FALSE(w->ScrollBar()->IsEnabled());
    // Closing hides the window and lowers the open-frame count.
    w->Close();
    EXPECT_FALSE(w->IsShown());
    EXPECT_TRUE(w->Hidden());
    EXPECT_EQ(openFrames, 0);
}

TEST_F(TrendWindow, CameraStripOnePicturePerTwoHundredPoints) {
    Open();
    CVideoDiagram* strip = w->CameraStrip();
    const TrendWindowLayout& l = w->WindowLayout();
    EXPECT_EQ(strip->GetPosition(), wxPoint(l.cameraStrip.x, l.cameraStrip.y));
    const TrendState& st = w->State();
    const int slots = st.points / 200 + 1;
    EXPECT_EQ(strip->Database(), 0);
    for (int i = 0; i < slots; ++i) {
        const PictureSlot& s = strip->Slot(i);
        EXPECT_EQ(s.left, i * 200);
        EXPECT_EQ(s.width, 200);
        const Instant at = FromMs(ToMs(st.begin) + static_cast<int64_t>(i) * 200 * st.period);
        EXPECT_EQ(s.day, at.day);
        EXPECT_EQ(s.time, at.time);
        EXPECT_EQ(s.hasPicture, 1) << i;
        EXPECT_EQ(s.Bitmap().width, 198);
        EXPECT_EQ(s.Bitmap().height, 132);
    }
    EXPECT_EQ(strip->Slot(slots).left, -1);  // the strip ends there
    // The picture is drawn in its slot.
    const wxImage img = strip->Offscreen().ConvertToImage();
    const wxPoint p = StripPicturePosition(strip->Slot(1));
    EXPECT_TRUE(guitest::AnyPixelDiffers(img, wxRect(p.x, p.y, 198, 132), *wxWHITE));
    // Another camera: its database's pictures; a camera without a database: none.
    w->CameraList()->SetSelection(1);
    w->OnCamera(1);
    EXPECT_EQ(strip->Database(), 1);
    EXPECT_EQ(strip->Slot(0).hasPicture, 1);
    w->CameraList()->SetSelection(3);
    w->OnCamera(3);
    EXPECT_EQ(strip->Slot(0).hasPicture, 0);
    // The strip follows every load: a scroll step moves its instants too.
    w->CameraList()->SetSelection(0);
    w->OnScroll(ScrollKind::Step, w->ScrollBar()->GetThumbPosition() - 1);
    EXPECT_EQ(strip->Slot(0).time, w->State().begin.time);
    EXPECT_EQ(strip->Slot(0).hasPicture, 1);
}

TEST_F(TrendWindow, StepJumpAtItsColumn) {
    Open();
    // TP101 jumps by 60 at every multiple of ten minutes (epoch time); take
    // one with samples around it (the recorder leaves a pause and a stall).
    Instant newest;
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    Instant at;
    bool found = false;
    Slice probe;
    const int64_t last = dvrdb::LocalInstantToEpochMs(newest.day, newest.time);
    for (int64_t jump = last / 600000 * 600000; !found && jump > last - 3600000; jump -= 600000) {
        at = LocalInstant(jump);
        found = ToMs(at) + 10000 < ToMs(newest);
        for (int sec = -10; found && sec <= 10; ++sec) {
            ReadSlice(session, FromMs(ToMs(at) + sec * 1000), 0, probe);
            found = StatusWord(probe.buffers[0]) == DB_STATUS_CURRENT;
        }
    }
    ASSERT_TRUE(found);
    w->OnSelectScreen(9);  // "Sample = 1 s"
    w->CenterOnTime(at.day, at.time);
    const int points = w->State().points;
    const int column = static_cast<int>((ToMs(at) - ToMs(w->State().begin)) / 1000);
    EXPECT_EQ(column, points / 2);
    CMyDiagram* band = w->Band(0);
    const wxImage img = band->Image().ToImage();
    const int h = band->Layout().height;
    // The curve of camera 1 (the first colour) in a column.
    auto rowOf = [&](int c, int colour = 0) {
        for (int y = 0; y < h; ++y)
            if (Pixel(img, kPlotLeft + c, y) == C(TrendColour(colour))) return y;
        return -1;
    };
    const int before = rowOf(column - 3), after = rowOf(column + 3);
    // Camera 2's TP101 (the second colour, drawn later) jumps at the same
    // instant and may cover part of the first step (its levels are read a
    // few columns away, hence a margin of a few rows).
    const int before2 = rowOf(column - 3, 1), after2 = rowOf(column + 3, 1);
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    const double pixels = 60.0 / 400.0 * (h - 2);
    EXPECT_NEAR(std::abs(after - before), pixels, 4);
    // The step is drawn between the column before the jump and the jump's
    // column, and nowhere else.
    auto near = [&](int c, int row) {
        for (int y = row - 2; y <= row + 2; ++y)
            if (y >= 0 && y < h && Pixel(img, kPlotLeft + c, y) == C(TrendColour(0))) return true;
        return false;
    };
    EXPECT_TRUE(near(column - 1, before));
    EXPECT_TRUE(near(column, after));
    EXPECT_FALSE(near(column - 2, after));
    EXPECT_FALSE(near(column + 1, before));
    // Every row between the two levels is drawn in one of the two columns.
    auto drawn = [&](int y, int colour) {
        return Pixel(img, kPlotLeft + column - 1, y) == C(TrendColour(colour)) ||
               Pixel(img, kPlotLeft + column, y) == C(TrendColour(colour));
    };
    const bool second = before2 >= 0 && after2 >= 0;
    int missing = 0;
    for (int y = std::min(before, after) + 1; y < std::max(before, after); ++y)
        if (!drawn(y, 0) && !(second && y >= std::min(before2, after2) - 3 && y <= std::max(before2, after2) + 3 && drawn(y, 1)))
            ++missing;
    EXPECT_EQ(missing, 0);
    // A line step moves the points and draws the same picture a full load draws.
    const int position = w->ScrollBar()->GetThumbPosition();
    w->OnScroll(ScrollKind::Step, position + 1);
    EXPECT_FALSE(w->State().reloadPending);
    const wxImage moved = band->Image().ToImage();
    const Instant begin = w->State().begin;
    w->CenterOnTime(begin.day, begin.time + points / 2 * 1000);
    EXPECT_EQ(w->State().begin.time, begin.time);
    const wxImage full = band->Image().ToImage();
    const BandLayout& bl = band->Layout();
    for (int x = kPlotLeft + 2; x < bl.readout.x; x += 1)
        for (int y = 0; y < h; y += 1) ASSERT_EQ(Pixel(moved, x, y), Pixel(full, x, y)) << x << "," << y;
}

TEST_F(TrendWindow, LiveModeStepsAndReconnection) {
    // The clock stands a second after the station's newest record, so the
    // live window's place does not depend on how long a load takes.
    Instant newest;
    Open();
    dbGetActualRecTime(session.Handle(0), &newest.day, &newest.time);
    testsupport::ClockGuard clock(dvrdb::LocalInstantToEpochMs(newest.day, newest.time) + 1000);
    w->EnterLive();
    EXPECT_TRUE(w->Live());
    EXPECT_EQ(w->ScreenList()->GetCount(), 9u);
    EXPECT_EQ(w->ScreenList()->GetStringSelection(), "Sample = 250 ms");
    EXPECT_FALSE(w->BeginButton()->IsEnabled());
    EXPECT_FALSE(w->ScrollBar()->IsEnabled());
    ASSERT_NE(w->Timer(), nullptr);
    EXPECT_TRUE(w->Timer()->IsRunning());
    int loads = w->Loads();
    // A dialog open: nothing happens.
    dialogs = 1;
    w->LiveTick();
    EXPECT_EQ(w->Loads(), loads);
    EXPECT_FALSE(w->LiveData());
    dialogs = 0;
    w->LiveTick();
    EXPECT_EQ(w->Loads(), loads + 1);
    EXPECT_TRUE(w->LiveData());
    const Instant now = InstantFromLocalTime(ToSystemTime(platform::LocalNow()));
    EXPECT_NEAR(static_cast<double>(ToMs(now) - ToMs(w->State().begin)),
                static_cast<double>(250 * w->State().points + 5000), 1000);
    EXPECT_EQ(w->Model().CursorColumn, w->State().points - 2);
    // A reconnection makes the next live step read every point again.
    w->Reconnected();
    EXPECT_TRUE(w->State().reloadPending);
    // Back to archive: the list, the lamps and the timer follow.
    w->EnterArchive();
    EXPECT_FALSE(w->Live());
    EXPECT_FALSE(w->Timer()->IsRunning());
    EXPECT_EQ(w->ScreenList()->GetStringSelection(), "Sample = 250 ms");
    EXPECT_TRUE(w->ScrollBar()->IsEnabled());
    loads = w->Loads();
    w->Reconnected();
    EXPECT_EQ(w->Loads(), loads + 1);
}

// Answers the date/time dialog with a date and time, as OK does.
class ChooseTime : public wxModalDialogHook {
public:
    explicit ChooseTime(const wxDateTime& t) : m_time(t) { Register(); }
    ~ChooseTime() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        auto* d = dynamic_cast<CSelectDateTime*>(dialog);
        if (!d) return wxID_NONE;
        d->CallAfter([d, t = m_time] {
            d->Picker()->SetValue(t);
            d->Hour()->SetValue(t.GetHour());
            d->Minute()->SetValue(t.GetMinute());
            d->Second()->SetValue(t.GetSecond());
            wxCommandEvent ok;
            d->OnOk(ok);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    wxDateTime m_time;
};

TEST_F(TrendWindow, BeginDialogAndFrameEditor) {
    Open();
    int loads = w->Loads();
    {
        ChooseTime answer(wxDateTime(4, wxDateTime::Mar, 2026, 10, 20, 30));
        w->OnBegin();
    }
    EXPECT_EQ(w->State().begin.day, DayNumber(4, 3, 2026));
    EXPECT_EQ(w->State().begin.time, H(10, 20, 30));
    EXPECT_EQ(w->TimeScale()->WindowStart().time, H(10, 20, 30));
    EXPECT_EQ(w->ScrollBar()->GetThumbPosition(), ScrollFromBegin(H(10, 20, 30), w->State().points, 250));
    EXPECT_EQ(w->Loads(), loads + 1);
    EXPECT_EQ(dialogs, 0);
    // The frame editor: afterwards the list is filled again and the frame
    // laid out and read again.
    loads = w->Loads();
    {
        guitest::AnswerDialogs answers;
        w->OnModify();
        EXPECT_EQ(answers.others.size(), 1u);
    }
    EXPECT_EQ(w->FrameList()->GetStringSelection(), "Boiler");
    EXPECT_EQ(w->Loads(), loads + 1);
}

TEST_F(TrendWindow, TinyDesktopStillOpens) {
    context.workWidth = 300;
    context.workHeight = 200;
    Open();
    EXPECT_EQ(w->BandCount(), 2);
    EXPECT_GE(w->Band(0)->Layout().height, 1);
    w->OnSelectScreen(12);
    w->EnterLive();
    w->LiveTick();
    EXPECT_GE(w->State().points, 1);
}

// The application's state over the station, with one trend frame.
class TrendMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        AppState& s = guitest::FreshAppState(home.path(), {Station() + "/cam1"});
        SaveConfig(s.ProgramFolder(), s.Config());
        FrameTable frames;
        frames.records.emplace_back();
        frames.records[0].name = "Temperatures";
        frames.records[0].bandCount = 1;
        frames.records[0].bands[0].params = {"N1: TP101"};
        ASSERT_TRUE(SaveFrames(s.ProgramFolder(), frames));
    }
    void TearDown() override {
        AppState::Get().Session().CloseAllDatabases();
        AppState::Get().OpenFrames() = 0;
    }
    testsupport::TempDir home;
    testsupport::EnvGuard reg{"TRAKVUE_REGISTRY", home.path() + "/reg.ini"};
};

TEST_F(TrendMainWindow, TrendsEntryCountsTheOpenFrame) {
    AppState& s = AppState::Get();
    {
        MainWnd wnd(s, "TrakvueTrendExchange_" + std::to_string(getpid()));
        wnd.Reconnect();
        wnd.OpenTrends();
        ASSERT_NE(wnd.Trends(), nullptr);
        EXPECT_EQ(s.OpenFrames(), 1);
        EXPECT_TRUE(wnd.Trends()->IsShown());
        wnd.Trends()->Close();
        EXPECT_EQ(s.OpenFrames(), 0);
        wnd.OpenTrends();
        EXPECT_EQ(s.OpenFrames(), 1);
        EXPECT_FALSE(wnd.Trends()->Hidden());
        wnd.OpenTrends();  // already shown: counted once
        EXPECT_EQ(s.OpenFrames(), 1);
        const int loads = wnd.Trends()->Loads();
        wnd.Reconnect();  // the trend window reads again
        EXPECT_EQ(wnd.Trends()->Loads(), loads + 1);
        wnd.EndWithoutQuestion();
    }
}
