/*
 * Holds a band's mouse, menu and view-bounds rules as plain functions and one small state struct,
 * with no window involved. A drag runs Press, then Move for each mouse move, then Release, and
 * Shown reads the result. Selection positions turn instants into epoch milliseconds, then into
 * TimeAxis columns shifted by kPlotLeft. The bounds dialog takes its record from BoundsRecord, its
 * initial texts from BoundText and its check from ParseBounds.
 */
#include "trends/model/interaction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/sample.h"
#include "trends/model/timeaxis.h"

// There is no lower limit, so a click left of the plot gives a negative column. With W = 1000 the
// column is at most 570.
int ClickColumn(int x, int bandWidth) { return std::min(x - kPlotLeft, bandWidth - 430); }

// With W = 1000, menus open for x from 151 to 800 inclusive.
bool MenuAllowedAt(int x, int bandWidth) { return x >= 151 && x <= bandWidth - 200; }

// Starting a drag drops any earlier selection, including one made by keys.
void DragSelection::Press(int x) {
    hasSelection = false;
    byKeys = false;
    buttonDown = true;
    startX = endX = x;
}

bool DragSelection::Move(int x) {
    // Any move to the right marks a selection, but only moves more than 10 pixels past the start
    // ask for a redraw.
    if (!buttonDown || x <= startX) return false;  // dragging left selects nothing
    hasSelection = true;
    endX = x;
    return x > startX + 10;
}

bool DragSelection::Release(int x) {
    const bool wasDown = buttonDown;
    buttonDown = false;
    // The button state is cleared first, so a release without a press, or after no rightward move,
    // selects nothing. With a start at 100, a release at 110 gives false and a release at 111
    // gives true.
    if (!wasDown || !hasSelection) return false;
    endX = x;
    return endX - startX > 10;
}

bool SelectionSpan(const TimeAxis& axis, const Instant& start, const Instant& end, int& x0, int& x1,
                   int64_t startEpoch, int64_t endEpoch) {
    // By epoch ms: in the second pass of an hour the clock repeats the
    // instants' time of day names the first.
    const int64_t last = EpochMsNaming(end, endEpoch, axis.utc);
    if (last < axis.StartEpochMs()) return false;
    auto x = [&](int64_t epochMs) {
        // The column is capped at 1 << 20 so that an instant far past the window still fits in an
        // int.
        return kPlotLeft + static_cast<int>(std::min<int64_t>(axis.EpochToColumn(epochMs), 1 << 20));
    };
    x0 = x(EpochMsNaming(start, startEpoch, axis.utc));
    x1 = x(last);
    return true;
}

int SelectionXOf(const TimeAxis& axis, const Instant& at, int bandWidth, int64_t knownEpoch) {
    const int64_t column = axis.EpochToColumn(EpochMsNaming(at, knownEpoch, axis.utc));
    const int64_t x = kPlotLeft + std::min<int64_t>(column, 1 << 20);
    // The max keeps the clamp's lower bound no greater than its upper bound when the band is
    // narrower than kPlotLeft + 203.
    const int last = std::max(kPlotLeft + 1, bandWidth - 202);
    return static_cast<int>(std::clamp<int64_t>(x, kPlotLeft + 1, last));
}

std::vector<BandMenuItem> BandContextMenu(bool selection, int scales, int visibleBands, bool scaled, int markers,
                                          bool envelope) {
    // All five selection items are always enabled.
    if (selection) {
        return {
            {BandCommand::PeakSearch, "Search in selected interval", "TrendMenu_MaxMin.ico", true},
            {BandCommand::WriteAvi, "Write selected interval to AVI", "Film.ico", true},
            {BandCommand::Export, "Export selected interval", "MainMenu_Export.ico", true},
            {BandCommand::PlayInterval, "Play selected interval", "Play.ico", true},
            {BandCommand::Statistics, "Statistics of selected interval", "TrendMenu_Stats.ico", true},
        };
    }
    // View bounds need exactly one scale, scaling needs more than one visible band, and removal
    // needs a marker. Empty items are separators, since their command defaults to None.
    return {
        {BandCommand::ViewBounds, "Modify view bounds", "Wnd_Modify.ico", scales == 1},
        {BandCommand::ScaleBand, scaled ? "Cancel scaling" : "Scale band",
         scaled ? "TrendMenu_Remove.ico" : "TrendMenu_Scale.ico", visibleBands > 1},
        {},
        {BandCommand::AddMarker, "Add marker", "Razb.ico", true},
        {BandCommand::RemoveMarkers, "Remove markers", "TrendMenu_Remove.ico", markers > 0},
        {},
        {BandCommand::Envelope, "Show min/max envelope", "TrendMenu_Envelope.ico", true, true, envelope},
        {},
        {BandCommand::PeakSearch, "Search parameter peak", "MainMenu_Export.ico", true},
        {},
        {BandCommand::PlayFromTime, "Play video from selected time", "Film.ico", true},
        {BandCommand::ShowCameras, "Show cameras at this time", "MainMenu_RunFrame.ico", true},
        {},
        {BandCommand::SavePicture, "Save picture...", "MainMenu_Archive.ico", true},
        {BandCommand::CopyPicture, "Copy picture", "MainMenu_Export.ico", true},
    };
}

const ParamRecord* BoundsRecord(const ParamCatalogue& catalogue, const std::vector<std::string>& references) {
    for (const std::string& ref : references) {
        const ParamRecord* r = FindCatalogueEntry(catalogue, ref.c_str());
        if (r && !HasNoScale(*r)) return r;
    }
    // No entry has a scale, so the first reference is looked up again. The result is null when
    // that reference is not in the catalogue or when there are no references.
    return references.empty() ? nullptr : FindCatalogueEntry(catalogue, references.front().c_str());
}

std::string BoundText(float v, const std::string& accuracy) {
    DecodedValue value;
    if (accuracy.find("%d") != std::string::npos) {
        // The value is truncated toward zero and passed as a 32-bit signed integer, which the %d
        // conversion expects.
        value.type = 6;
        const int32_t n = static_cast<int32_t>(std::trunc(v));
        std::memcpy(value.bytes, &n, sizeof n);
        return FormatValue(value, accuracy.c_str());
    }
    if (std::fabs(v) < 0.001f) {
        // The exponent with three digits, as the dialog always showed it.
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.3E", static_cast<double>(v));
        std::string s = buf;
        const size_t e = s.find_first_of("+-", s.find('E'));
        // Pads the exponent to three digits: 0.0001 prints as "1.000E-04" and becomes
        // "1.000E-004". Zero also takes this path and becomes "0.000E+000".
        if (e != std::string::npos && s.size() - e - 1 < 3) s.insert(e + 1, 3 - (s.size() - e - 1), '0');
        return s;
    }
    value.type = 10;
    const double d = v;
    std::memcpy(value.bytes, &d, sizeof d);
    return FormatValue(value, accuracy.c_str());
}

bool ParseBounds(const std::string& top, const std::string& bottom, float& topValue, float& bottomValue) {
    topValue = static_cast<float>(std::atof(top.c_str()));
    bottomValue = static_cast<float>(std::atof(bottom.c_str()));
    // Strictly below, so equal bounds are rejected as well.
    return bottomValue < topValue;
}
