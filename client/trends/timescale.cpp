/*
 * Draws the time axis under a trend window's bands and forwards its mouse input to the owner.
 * CTimeScale keeps only the window start and its known epoch. View() gathers that start together
 * with the owner's axis period and clock and the model's clicked time, "dT=" text and markers into
 * a TimeScaleView. DrawTimeScale paints that view as a free function, on each paint through an
 * auto-buffered DC.
 */
#include "trends/timescale.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "trends/mydiagram.h"
#include "trends/model/timeaxis.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

namespace {

const wxColour kBackground(192, 255, 192);
const wxColour kReadout(255, 0, 128);
const wxColour kCaret(177, 78, 29);
const wxColour kMarkerInterval(129, 78, 29);

void Text(wxDC& dc, const std::string& text, int x, int y, const wxColour& colour) {
    dc.SetTextForeground(colour);
    dc.DrawText(ToUi(text), x, y);
}

} // namespace

// A two-pixel chevron 8 pixels wide with its peak at column + 150, at the top edge.
void DrawMarkerCaret(wxDC& dc, int column) {
    dc.SetPen(wxPen(kCaret, 2));
    dc.DrawLine(column + 146, 4, column + 150, 0);
    dc.DrawLine(column + 150, 0, column + 154, 4);
}

void DrawTimeScale(wxDC& dc, const TimeScaleView& v) {
    const int w = v.width;
    const int p = PlotColumns(w);
    dc.SetPen(wxPen(kBackground));
    dc.SetBrush(wxBrush(kBackground));
    // The background is filled here, since wxBG_STYLE_PAINT leaves all erasing to this painter.
    dc.DrawRectangle(0, 0, w, v.height);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(kPlotLeft, 14, w - 199, 14);
    for (int k = 0; k <= 4; ++k) {
        // k runs from 0 to 4, giving a tick at each quarter of the plot, both ends included.
        const int x = QuarterTickAt(v.start, p, v.period, k, v.utc, v.startEpoch).x;
        dc.DrawLine(x, 10, x, 14);
    }
    dc.SetFont(UiFont(9));
    Text(dc, "Time:", 5, 5, wxColour(0, 0, 255));
    Text(dc, "Date:", w - 136, 5, wxColour(0, 0, 255));
    Text(dc, HeaderDate(v.start), w - 91, 5, *wxBLACK);
    dc.SetFont(UiFont(7, true));
    for (int k = 0; k <= 4; ++k) {
        const QuarterTick t = QuarterTickAt(v.start, p, v.period, k, v.utc, v.startEpoch);
        Text(dc, t.time, t.labelX, 24, *wxBLACK);
        Text(dc, t.date, t.dateX, 33, *wxBLACK);
    }
    dc.SetFont(UiFont(9, true));
    // kShownTextX is negative, so the text starts 121 pixels left of the right edge.
    if (!v.shownText.empty()) Text(dc, v.shownText, w + kShownTextX, kReadoutTextY, kReadout);
    if (!v.intervalText.empty()) Text(dc, v.intervalText, kIntervalTextX, kReadoutTextY, kReadout);
    dc.SetFont(UiFont(7));
    // -1 means no earlier marker, so the first marker draws no interval.
    int previous = -1;
    for (int m : v.markers) {
        DrawMarkerCaret(dc, m);
        Text(dc, ColumnClockText(TimeAxis{v.start, v.period, v.utc, v.startEpoch}, m), m + 120, 14, wxColour(0, 0, 255));
        // Intervals are labelled only for gaps over 100 columns: markers at 100 and 300 with a
        // 1000 ms period show 200000 ms at x 320.
        if (previous >= 0 && m - previous > 100) {
            const int d = m - previous;
            Text(dc, ClockText(static_cast<int64_t>(d) * v.period), previous + d / 2 + 120, 0, kMarkerInterval);
        }
        previous = m;
    }
}

CTimeScale::CTimeScale(wxWindow* parent, ITrendOwner* owner, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE), m_owner(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTimeScale::OnPaint, this);
    // A band index of -1 marks input from the time scale rather than from a band.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { m_owner->Input(TrendInput::TimeScaleClick, -1, e.GetX(), e.GetY()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { m_owner->Input(TrendInput::TimeScaleMove, -1, e.GetX(), e.GetY()); });
    Bind(wxEVT_LEAVE_WINDOW,
         [this](wxMouseEvent& e) { m_owner->Input(TrendInput::TimeScaleLeave, -1, e.GetX(), e.GetY()); });
}

int CTimeScale::PlotColumns() const { return ::PlotColumns(GetClientSize().x); }

// Asks for at least one column, so a client area narrower than the plot still gets an axis.
int64_t CTimeScale::Period() const { return m_owner->Axis(std::max(1, PlotColumns())).period; }

TimeScaleView CTimeScale::View() const {
    const TrendModel& m = m_owner->Model();
    TimeScaleView v;
    v.width = GetClientSize().x;
    v.height = GetClientSize().y;
    v.start = m_start;
    v.startEpoch = m_startEpoch;
    v.period = Period();
    v.utc = m_owner->Axis(std::max(1, PlotColumns())).utc;
    // A time of -1 means nothing was clicked, and no "Т=" text is drawn.
    if (m.ShownTime.time != -1) v.shownText = ShownTimeText(m.ShownTime);
    v.intervalText = m.IntervalText;
    v.markers = m.Markers;
    return v;
}

void CTimeScale::SetWindowStart(const Instant& start, int64_t knownEpoch) {
    m_start = start;
    m_startEpoch = knownEpoch;
    Refresh(true);
}

void CTimeScale::ShowIntervalText() {
    // Invalidates the strip left of the plot from the readout row down, without erasing, which is
    // where the "dT=" text sits.
    RefreshRect(wxRect(0, kReadoutTextY, kPlotLeft, GetClientSize().y - kReadoutTextY), false);
}

void CTimeScale::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawTimeScale(dc, View());
}
