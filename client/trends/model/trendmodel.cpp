/*
 * Keeps the shared state of a trend window's bands and time scale, and reports after each change
 * which views must be repainted; callers merge these reports with |=. A press selects a time and
 * starts a drag, moves extend it, and a release may ask for the selection menu. SelectColumns
 * records every selected end both as an Instant and as epoch ms, which tells the two passes of a
 * repeated hour apart. Markers stay sorted and free of duplicates, and RemoveMarkers drops them
 * with a full redraw.
 */
#include "trends/model/trendmodel.h"

#include <algorithm>

#include "trends/model/bandmodel.h"

TrendRedraw& TrendRedraw::operator|=(const TrendRedraw& o) {
    bands = bands || o.bands;
    lines = lines || o.lines;
    // Flags combine by OR; the readout column is replaced only when the other report names one,
    // because -2 means no readout.
    if (o.readout != -2) readout = o.readout;
    timeScale = timeScale || o.timeScale;
    interval = interval || o.interval;
    selectionMenu = selectionMenu || o.selectionMenu;
    reload = reload || o.reload;
    return *this;
}

bool EnvelopeShown(EnvelopeChoice choice, int64_t columnMs, int64_t periodMs) {
    if (choice != EnvelopeChoice::Auto) return choice == EnvelopeChoice::On;
    // Auto shows the envelope only for columns longer than one recording period: 1000 ms columns
    // over a 250 ms period show it, and an unknown period (0) hides it.
    return periodMs > 0 && columnMs > periodMs;
}

TrendRedraw TrendModel::ToggleEnvelope(bool shown) {
    // The choice only flips between On and Off; it never returns to Auto here.
    Envelope = shown ? EnvelopeChoice::Off : EnvelopeChoice::On;
    TrendRedraw r;
    r.reload = true;
    r.bands = true;
    return r;
}

void TrendModel::LayoutBand(int j, const std::vector<std::string>& entries, const ParamCatalogue* catalogue,
                            int scaledHeight, int normalHeight, int width, int normalTop) {
    BandState& b = Bands[static_cast<size_t>(j)];
    b.Entries = entries;
    b.Scaled = false;
    b.ScalesDirty = true;
    b.ScaledHeight = scaledHeight;
    b.NormalHeight = normalHeight;
    b.BandWidth = width;
    b.NormalTop = normalTop;
    // Only a band with exactly one scale takes its view bounds from the catalogue; other bands
    // keep their previous bounds.
    if (catalogue && CountScales(*catalogue, b.Entries) == 1) OneScaleBounds(*catalogue, b.Entries, b.ViewLow, b.ViewHigh);
    SelectedTimeX = -1;
}

TrendRedraw TrendModel::SetShownTime(const Instant& shown) {
    ShownTime = shown;
    // Negative times such as -1 (no readout) are not folded, which Loaded relies on.
    if (ShownTime.time >= kDayMs) ShownTime.time %= kDayMs;
    TrendRedraw r;
    r.timeScale = true;
    return r;
}

TrendRedraw TrendModel::SelectTime(int x, int width, const TimeAxis& axis, bool live) {
    // With width 1000, only x from 151 to 798 selects; anything else returns an empty report and
    // changes nothing.
    if (live || x < kPlotLeft + 1 || x > width - 202) return {};
    TrendRedraw r;
    SelectedTimeX = x;
    CursorX = -1;
    r.lines = true;
    r.readout = x - kPlotLeft;
    // The column's instant in elapsed time (the readout beside it shows that
    // column's values, also where the clock changes), given on the window
    // start's day: the time is not carried over midnight.
    const Instant column = axis.ColumnToTime(x - kPlotLeft);
    Instant at;
    at.day = axis.start.day;
    // The time is counted from midnight of the start's day, so it may exceed a day. A column at
    // 01:00 the next day gives 90,000,000 ms: SelectedTime keeps that, and ShownTime folds it to
    // 3,600,000.
    at.time = static_cast<int32_t>(ToMs(column) - static_cast<int64_t>(axis.start.day) * kDayMs);
    r |= SetShownTime(at);
    CursorColumn = x - kPlotLeft;
    SelectedTime = at;
    return r;
}

TrendRedraw TrendModel::CursorLine(int x, bool hide, int64_t period) {
    TrendRedraw r;
    CursorX = hide ? -1 : x;
    r.lines = true;
    // The "dT=" text is updated even when the line is hidden, but only inside the plot and only
    // once a marker exists.
    if (x >= kPlotLeft && LastMarker != -1) {
        IntervalText = ::IntervalText(x - kPlotLeft, LastMarker, period);
        r.interval = true;
    }
    return r;
}

TrendRedraw TrendModel::Hover(int x, int width, bool live, int64_t period) {
    if (live || x < kPlotLeft + 1 || x > width - 202) return {};
    return CursorLine(x, false, period);
}

TrendRedraw TrendModel::HideSelectedTime() {
    TrendRedraw r;
    // The lines are repainted only if a selected-time line was actually drawn.
    r.lines = SelectedTimeX != -1;
    SelectedTimeX = -1;
    return r;
}

TrendRedraw TrendModel::Press(int x, int width, const TimeAxis& axis, bool live) {
    TrendRedraw r = SelectTime(x, width, axis, live);
    // A mouse press ends any keyboard anchor, so the next Shift-key move starts a new one.
    KeyAnchored = false;
    if (SearchOpen) return r;
    // A shown selection is dropped together with the markers before a new drag starts.
    if (HasSelection()) {
        Drag.Clear();
        r |= RemoveMarkers();
    }
    Drag.Press(x);
    return r;
}

void TrendModel::SelectColumns(const TimeAxis& axis) {
    SelStartTime = axis.ColumnToTime(Drag.startX - kPlotLeft);
    SelEndTime = axis.ColumnToTime(Drag.endX - kPlotLeft);
    SelStartEpochMs = axis.ColumnEpochMs(Drag.startX - kPlotLeft);
    SelEndEpochMs = axis.ColumnEpochMs(Drag.endX - kPlotLeft);
}

TrendRedraw TrendModel::Move(int x, int width, const TimeAxis& axis, bool live) {
    TrendRedraw r = Hover(x, width, live, axis.period);
    // The selection instants are refreshed only when Drag.Move returns true.
    if (Drag.Move(x)) {
        SelectColumns(axis);
        r.bands = true;
    }
    return r;
}

TrendRedraw TrendModel::Release(int x, const TimeAxis& axis) {
    TrendRedraw r;
    if (!Drag.Release(x)) return r;
    SelectColumns(axis);
    r.bands = true;
    r.selectionMenu = !SearchOpen;
    return r;
}

bool TrendModel::RightClick(int x, int y, int width, int scaleWidth, const TimeAxis& axis, bool live,
                            TrendRedraw& redraw) {
    redraw |= CursorLine(x, true, axis.period);
    if (!MenuAllowedAt(x, width)) return false;
    if (!HasSelection()) {
        // The time is selected within the time scale's bounds (scaleWidth), while the menu test
        // uses the band's own width.
        redraw |= SelectTime(x, scaleWidth, axis, live);
        ClickColumn = ::ClickColumn(x, width);
        ClickY = y;
        ClickTime = axis.ColumnToTime(x - kPlotLeft);
        ClickEpochMs = axis.ColumnEpochMs(x - kPlotLeft);
    }
    return true;
}

TrendRedraw TrendModel::AddMarker(int column) {
    TrendRedraw r;
    LastMarker = column;
    // Markers {40, 90}: AddMarker(60) gives {40, 60, 90}, while AddMarker(90) changes only
    // LastMarker and requests no repaint.
    const auto at = std::lower_bound(Markers.begin(), Markers.end(), column);
    if (at != Markers.end() && *at == column) return r;
    Markers.insert(at, column);
    r.timeScale = true;
    return r;
}

TrendRedraw TrendModel::RemoveMarkers() {
    TrendRedraw r;
    Markers.clear();
    LastMarker = -1;
    IntervalText.clear();  // no marker to measure from
    r.bands = true;        // the curves are drawn over the marker lines
    r.timeScale = true;
    return r;
}

TrendRedraw TrendModel::ToggleScale(int j) {
    TrendRedraw r = RemoveMarkers();
    BandState& b = Bands[static_cast<size_t>(j)];
    b.Scaled = !b.Scaled;
    b.ScalesDirty = true;
    return r;
}

bool TrendModel::SetViewBounds(int j, float high, float low) {
    // The negated test also refuses equal bounds and NaN.
    if (!(low < high)) return false;
    BandState& b = Bands[static_cast<size_t>(j)];
    b.ViewHigh = high;
    b.ViewLow = low;
    b.ScalesDirty = true;
    return true;
}

TrendRedraw TrendModel::EndSearch() {
    TrendRedraw r;
    SearchOpen = false;
    Drag.Clear();
    r.bands = true;
    return r;
}

void TrendModel::SearchSpan(const Instant& now, Instant& start, Instant& end) const {
    const bool interval = HasSelection();
    // Without a selection the search runs from the right-clicked instant up to now.
    start = interval ? SelStartTime : ClickTime;
    end = interval ? SelEndTime : now;
}

TrendRedraw TrendModel::KeyCursor(const Instant& from, int column, bool extend, int width, const TimeAxis& axis,
                                  bool live, int64_t fromEpochMs) {
    if (!extend) KeyAnchored = false;
    else if (!KeyAnchored) {
        KeyAnchored = true;
        KeyAnchor = from;
        KeyAnchorEpochMs = EpochMsNaming(from, fromEpochMs, axis.utc);
    }
    TrendRedraw r = SelectTime(kPlotLeft + column, width, axis, live);
    if (!extend) return r;
    const Instant at = axis.ColumnToTime(column);
    const int64_t atEpochMs = axis.ColumnEpochMs(column);
    const int64_t anchorEpochMs = EpochMsNaming(KeyAnchor, KeyAnchorEpochMs, axis.utc);
    // Comparing epoch ms orders the ends correctly inside a repeated hour; equal ends count as
    // forwards.
    const bool forwards = anchorEpochMs <= atEpochMs;
    SelStartTime = forwards ? KeyAnchor : at;
    SelEndTime = forwards ? at : KeyAnchor;
    SelStartEpochMs = forwards ? anchorEpochMs : atEpochMs;
    SelEndEpochMs = forwards ? atEpochMs : anchorEpochMs;
    Drag.buttonDown = false;
    Drag.hasSelection = true;
    Drag.byKeys = true;
    // The anchor may have scrolled off the screen: its x is the plot's edge.
    Drag.startX = kPlotLeft + static_cast<int>(std::min<int64_t>(axis.EpochToColumn(SelStartEpochMs), 1 << 20));
    Drag.endX = kPlotLeft + static_cast<int>(std::min<int64_t>(axis.EpochToColumn(SelEndEpochMs), 1 << 20));
    r.bands = true;
    return r;
}

TrendRedraw TrendModel::ClearSelection() {
    KeyAnchored = false;
    Drag.Clear();
    return RemoveMarkers();
}

TrendRedraw TrendModel::Loaded(int shift, bool drawn) {
    // A picture that moved drops the readout by setting its time to -1, which SetShownTime leaves
    // as it is.
    if (shift == 0 || !drawn) return {};
    Instant none = ShownTime;
    none.time = -1;
    return SetShownTime(none);
}
