#include "trends/timescale.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "trends/mydiagram.h"
#include "trends/timeaxis.h"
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
    dc.DrawRectangle(0, 0, w, v.height);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(kPlotLeft, 14, w - 199, 14);
    for (int k = 0; k <= 4; ++k) {
        const int x = QuarterTickAt(v.start, p, v.period, k).x;
        dc.DrawLine(x, 10, x, 14);
    }
    dc.SetFont(UiFont(9));
    Text(dc, "Time:", 5, 5, wxColour(0, 0, 255));
    Text(dc, "Date:", w - 136, 5, wxColour(0, 0, 255));
    Text(dc, HeaderDate(v.start), w - 91, 5, *wxBLACK);
    dc.SetFont(UiFont(7, true));
    for (int k = 0; k <= 4; ++k) {
        const QuarterTick t = QuarterTickAt(v.start, p, v.period, k);
        Text(dc, t.time, t.labelX, 24, *wxBLACK);
        Text(dc, t.date, t.dateX, 33, *wxBLACK);
    }
    dc.SetFont(UiFont(9, true));
    if (!v.shownText.empty()) Text(dc, v.shownText, w + kShownTextX, kReadoutTextY, kReadout);
    if (!v.intervalText.empty()) Text(dc, v.intervalText, kIntervalTextX, kReadoutTextY, kReadout);
    dc.SetFont(UiFont(7));
    int previous = -1;
    for (int m : v.markers) {
        DrawMarkerCaret(dc, m);
        Text(dc, ClockText(v.start.time + static_cast<int64_t>(m) * v.period), m + 120, 14, wxColour(0, 0, 255));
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
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnTimeScaleClick(e.GetX()); });
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { OnMotion(e.GetX()); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) { m_owner->CursorLine(e.GetX(), true); });
}

int CTimeScale::PlotColumns() const { return ::PlotColumns(GetClientSize().x); }

int64_t CTimeScale::Period() const { return m_owner->PeriodFor(std::max(1, PlotColumns())); }

TimeScaleView CTimeScale::View() const {
    TimeScaleView v;
    v.width = GetClientSize().x;
    v.height = GetClientSize().y;
    v.start = m_start;
    v.period = Period();
    if (m_shown.time != -1) v.shownText = ShownTimeText(m_shown);
    v.intervalText = m_intervalText;
    v.markers = m_markers;
    return v;
}

void CTimeScale::SetWindowStart(const Instant& start) {
    m_start = start;
    Refresh(true);
}

void CTimeScale::AddMarker(int column) {
    m_lastMarker = column;
    const auto at = std::lower_bound(m_markers.begin(), m_markers.end(), column);
    if (at != m_markers.end() && *at == column) return;
    m_markers.insert(at, column);
    Refresh(true);
}

void CTimeScale::RemoveAllMarkers() {
    m_markers.clear();
    m_lastMarker = -1;
    m_intervalText.clear();  // no marker to measure from
    Refresh(true);
}

void CTimeScale::SetShownTime(const Instant& shown) {
    m_shown = shown;
    if (m_shown.time >= kDayMs) m_shown.time %= kDayMs;
    Refresh(false);
}

void CTimeScale::ShowInterval(int x) {
    if (x < kPlotLeft || m_lastMarker == -1) return;
    m_intervalText = IntervalText(x - kPlotLeft, m_lastMarker, Period());
    RefreshRect(wxRect(0, kReadoutTextY, kPlotLeft, GetClientSize().y - kReadoutTextY), false);
}

void CTimeScale::OnTimeScaleClick(int x) {
    const int w = GetClientSize().x;
    if (m_owner->Live() || x < kPlotLeft + 1 || x > w - 202) return;
    for (int j = 0; j < m_owner->VisibleBands(); ++j)
        if (CMyDiagram* band = m_owner->Band(j)) band->SetSelectedTime(x);
    const int64_t t = m_start.time + static_cast<int64_t>(x - kPlotLeft) * Period();
    Instant at;
    at.day = m_start.day;
    at.time = static_cast<int32_t>(t);
    SetShownTime(at);
    CursorColumn = x - kPlotLeft;
    SelectedTime = at;
}

void CTimeScale::OnMotion(int x) {
    if (m_owner->Live()) return;
    if (x >= kPlotLeft + 1 && x <= GetClientSize().x - 202) m_owner->CursorLine(x, false);
}

void CTimeScale::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawTimeScale(dc, View());
}
