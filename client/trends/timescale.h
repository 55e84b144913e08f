// CTimeScale: the time axis under the bands of a trend window: the times
// and dates of the quarters of the screen, the date of the window start,
// the clicked time ("Т="), the markers and the interval from the last
// marker to the mouse ("dT=").
#pragma once

#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/window.h>

#include "data/instant.h"

class ITrendOwner;

// What the time scale shows.
struct TimeScaleView {
    int width = 0, height = 47;  // client size
    Instant start;               // instant of plot column 0
    int64_t period = 1;          // ms per column
    std::string shownText;       // "Т=..." or empty
    std::string intervalText;    // "dT=..." or empty
    std::vector<int> markers;    // ascending plot columns
};
// Places of the texts.
constexpr int kShownTextX = -121;  // from the right edge
constexpr int kReadoutTextY = 20;
constexpr int kIntervalTextX = 6;
void DrawTimeScale(wxDC& dc, const TimeScaleView& view);
// A marker's caret at a plot column.
void DrawMarkerCaret(wxDC& dc, int column);

class CTimeScale : public wxWindow {
public:
    static constexpr int kHeight = 47;

    CTimeScale(wxWindow* parent, ITrendOwner* owner, const wxPoint& pos, const wxSize& size);

    // The plot column whose values the bands' readouts show; -1 none.
    int CursorColumn = 1;
    // The instant last clicked; read by playback and the peak search.
    Instant SelectedTime{0, 0};
    // The frame's time range; kept, it changes nothing.
    int TimeRange = 0;

    void SetWindowStart(const Instant& start);
    Instant WindowStart() const { return m_start; }
    void AddMarker(int column);
    void RemoveAllMarkers();
    const std::vector<int>& Markers() const { return m_markers; }
    int LastMarker() const { return m_lastMarker; }
    // The clicked-time readout; a time of -1 shows none.
    void SetShownTime(const Instant& shown);
    Instant ShownTime() const { return m_shown; }
    // The "dT=" readout for the mouse at x.
    void ShowInterval(int x);
    int PlotColumns() const;
    int64_t Period() const;
    TimeScaleView View() const;

    // A click at x selects that time on every band and here.
    void OnTimeScaleClick(int x);
    // The mouse moves over the bands or the time scale at x.
    void OnMotion(int x);

private:
    void OnPaint(wxPaintEvent&);

    ITrendOwner* m_owner;
    Instant m_start;
    Instant m_shown{0, -1};
    std::vector<int> m_markers;
    int m_lastMarker = -1;
    std::string m_intervalText;
};
