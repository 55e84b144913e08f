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
    int64_t startEpoch = 0;      // its epoch ms where known (EpochMsNaming)
    int64_t period = 1;          // ms per column
    bool utc = false;            // the session's clock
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

// A view of the time scale's part of the window's model: it paints the
// model's window start, clicked time, markers and "dT=" text, and hands its
// mouse input to the owner.
class CTimeScale : public wxWindow {
public:
    static constexpr int kHeight = 47;

    CTimeScale(wxWindow* parent, ITrendOwner* owner, const wxPoint& pos, const wxSize& size);

    // The window start changed: painted again.
    void SetWindowStart(const Instant& start, int64_t knownEpoch = 0);
    Instant WindowStart() const { return m_start; }
    // Repaints the "dT=" text only.
    void ShowIntervalText();
    int PlotColumns() const;
    int64_t Period() const;
    TimeScaleView View() const;

private:
    void OnPaint(wxPaintEvent&);

    ITrendOwner* m_owner;
    Instant m_start;
    int64_t m_startEpoch = 0;
};
