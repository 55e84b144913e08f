// What the bands and the time scale of a trend window show, in one place
// and without a window: the selection, the markers, the cursor and
// selected-time lines, the clicked time, each band's parameters, view
// bounds and scaling. The bands and the time scale are views of it: they
// turn the operator's input into the calls below and draw from it. Each
// call changes the model and says which views have to be drawn again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/instant.h"
#include "frames/model/frametable.h"
#include "trends/model/interaction.h"
#include "trends/model/timeaxis.h"

// One band's own state.
struct BandState {
    std::vector<std::string> Entries;  // parameter references, in colour order
    float ViewHigh = 0, ViewLow = 0;   // bounds of a band with one scale
    bool Scaled = false;               // enlarged with "Scale band"
    // The scale strip must be drawn again at the next redraw.
    bool ScalesDirty = true;
    int ScaledHeight = 0, NormalHeight = 0, BandWidth = 0, NormalTop = 0;
};

// The min/max envelope of a window: shown where a column spans more than
// one recording period (Auto), or switched on or off by the operator.
enum class EnvelopeChoice { Auto, On, Off };
// The envelope is shown for columns of columnMs over a database recording
// every periodMs (0: unknown, taken as one column).
bool EnvelopeShown(EnvelopeChoice choice, int64_t columnMs, int64_t periodMs);

// What the views have to do after a change of the model.
struct TrendRedraw {
    bool bands = false;      // every visible band draws its picture again (a full redraw)
    bool lines = false;      // the selected-time and cursor lines moved
    int readout = -2;        // every visible band shows the readout of this column; -2 none
    bool timeScale = false;  // the time scale is painted again
    bool interval = false;   // only the time scale's "dT=" text changed
    bool selectionMenu = false;  // a drag selected an interval: its menu opens on the band
    bool reload = false;     // the points and the envelope are read again (then drawn)

    TrendRedraw& operator|=(const TrendRedraw& o);
};

class TrendModel {
public:
    // The selection: the interval being or last dragged (x of the press and
    // of the drag) and its instants, taken while dragging, so that the
    // highlight and every command follow the instants when the window moves.
    DragSelection Drag;
    Instant SelStartTime, SelEndTime;
    // Their epoch ms, which tell the passes of a repeated hour apart (the
    // highlight of a selection in the second pass stays there).
    int64_t SelStartEpochMs = 0, SelEndEpochMs = 0;
    // The peak searcher is on screen: a press starts no selection and keeps
    // the one searched in, a drag opens no menu.
    bool SearchOpen = false;
    // The plot column (at most W - 430), y and instant of the last
    // right-click outside a selection.
    int ClickColumn = 0, ClickY = 0;
    Instant ClickTime;
    int64_t ClickEpochMs = 0;  // the same instant, which tells the passes of a repeated hour apart
    // The lines drawn over every band: the mouse's cursor line and the red
    // selected-time line; -1 none.
    int CursorX = -1;
    int SelectedTimeX = -1;
    // The time scale: the plot column the readouts show (-1 none), the
    // instant last clicked (playback and the peak search start there), the
    // clicked-time readout (time -1 none), the markers (ascending plot
    // columns), the last one added (-1 none), the "dT=" text.
    int CursorColumn = 1;
    Instant SelectedTime{0, 0};
    Instant ShownTime{0, -1};
    std::vector<int> Markers;
    int LastMarker = -1;
    std::string IntervalText;
    int TimeRange = 0;  // the frame's; kept, it changes nothing
    EnvelopeChoice Envelope = EnvelopeChoice::Auto;
    // The bands of the frame; the first VisibleBands are shown.
    std::array<BandState, kMaxBands> Bands;
    int VisibleBands = 0;

    // Where a selection made with Shift and the cursor keys began; none
    // once the cursor moves without Shift or the mouse is pressed.
    bool KeyAnchored = false;
    Instant KeyAnchor;
    int64_t KeyAnchorEpochMs = 0;

    // A selected interval is shown and acted upon.
    bool HasSelection() const { return Drag.Shown(); }

    // A new frame's band j: its references, normal place and size; the
    // view bounds of a band with one scale from the catalogue; no scaling,
    // no selected-time line.
    void LayoutBand(int j, const std::vector<std::string>& entries, const ParamCatalogue* catalogue, int scaledHeight,
                    int normalHeight, int width, int normalTop);

    // The time scale. `width` is its client width, `axis` the window's.
    // A click at x selects that time on every band and on the time scale;
    // nothing in live mode or outside 151 .. W - 202.
    TrendRedraw SelectTime(int x, int width, const TimeAxis& axis, bool live);
    // The mouse over the bands or the time scale at x (archive mode, inside
    // 151 .. W - 202): the cursor line and the "dT=" text follow it.
    TrendRedraw Hover(int x, int width, bool live, int64_t period);
    // The cursor line at x, or none (hide); the "dT=" text for x.
    TrendRedraw CursorLine(int x, bool hide, int64_t period);
    // The clicked-time readout; a time of a day or more is taken modulo a day.
    TrendRedraw SetShownTime(const Instant& shown);
    TrendRedraw HideSelectedTime();

    // Mouse input on a band of client width `width`: a press selects its
    // time on the time scale, clears a shown selection and the markers and
    // starts a drag; a drag of more than 10 pixels to the right selects an
    // interval and its release asks for the selection menu.
    TrendRedraw Press(int x, int width, const TimeAxis& axis, bool live);
    TrendRedraw Move(int x, int width, const TimeAxis& axis, bool live);
    TrendRedraw Release(int x, const TimeAxis& axis);
    // The dragged columns' instants and epoch ms into the selection.
    void SelectColumns(const TimeAxis& axis);
    // A right-click at x, y: hides the cursor line; false when no menu opens
    // there (the scale strip, the readout panel). Outside a selection it
    // selects the clicked time and keeps its column for "Add marker".
    bool RightClick(int x, int y, int width, int scaleWidth, const TimeAxis& axis, bool live, TrendRedraw& redraw);

    // "Add marker" at the kept column; only LastMarker changes when the
    // column has one already.
    TrendRedraw AddMarker(int column);
    // "Remove markers": the marker lines go with a full redraw of the bands.
    TrendRedraw RemoveMarkers();
    // "Scale band" and "Cancel scaling" of band j: the markers go, the
    // band's scaling toggles.
    TrendRedraw ToggleScale(int j);
    // New view bounds of band j; refused (false, nothing changes) unless
    // the bottom is below the top.
    bool SetViewBounds(int j, float high, float low);
    // "Show min/max envelope" chosen while it is shown (`shown`) or not:
    // switches it the other way for the window; the data is read again.
    TrendRedraw ToggleEnvelope(bool shown);
    // The peak searcher opened and closed: its end clears the selection.
    void BeginSearch() { SearchOpen = true; }
    TrendRedraw EndSearch();
    // The interval a peak search walks: the selection, else from the
    // right-clicked instant to `now`.
    void SearchSpan(const Instant& now, Instant& start, Instant& end) const;

    // The keyboard's cursor moved from the instant `from` to plot column
    // `column` of `axis`: it is selected there as by a click; with extend
    // the selection reaches from the instant where the extension began to
    // the cursor.
    TrendRedraw KeyCursor(const Instant& from, int column, bool extend, int width, const TimeAxis& axis, bool live,
                          int64_t fromEpochMs = 0);
    // Escape: no selection and no markers.
    TrendRedraw ClearSelection();

    // The window's data moved by `shift` columns (0: read anew) and the
    // bands drew it: a moved picture drops the clicked-time readout.
    TrendRedraw Loaded(int shift, bool drawn);
};
