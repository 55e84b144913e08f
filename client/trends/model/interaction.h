// The band's mouse and menu rules and the view bounds dialog's texts,
// without a window.
#pragma once

#include <string>
#include <vector>

#include "data/catalogue.h"
#include "trends/model/timeaxis.h"

// The column of a right-click, kept for "Add marker": never past W - 430.
int ClickColumn(int x, int bandWidth);
// Whether a right-click at x opens a menu: not in the scale strip nor the
// readout panel.
bool MenuAllowedAt(int x, int bandWidth);

// A selection dragged with the left button: shown and acted upon only
// when dragged more than 10 pixels to the right.
struct DragSelection {
    bool buttonDown = false;
    bool hasSelection = false;
    // Made by Shift and the cursor keys: every column counts, the drag's
    // 10-pixel allowance for a click is not asked of it.
    bool byKeys = false;
    int startX = 0, endX = 0;

    void Press(int x);
    // true when the band must redraw its highlight (dragged past 10 pixels).
    bool Move(int x);
    // true when the drag selected an interval (the selection menu follows).
    bool Release(int x);
    bool Shown() const { return hasSelection && endX - startX > (byKeys ? 0 : 10); }
    void Clear() { hasSelection = false; }
};

// The x positions of a selection's highlight in the window of `axis`: from
// the column of its start (at least the plot's left edge) to the column of
// its end, over whole instants, so that in a window across midnight it is
// drawn where its data are. False when it ends before the window starts.
// startEpoch, endEpoch: their epoch ms where known (EpochMsNaming).
bool SelectionSpan(const TimeAxis& axis, const Instant& start, const Instant& end, int& x0, int& x1,
                   int64_t startEpoch = 0, int64_t endEpoch = 0);
// The x at which a band selects an instant it was moved to: the instant's
// column (the middle of the plot once the window is centred on it), kept
// within the columns a click on the time scale takes (151 .. W - 202).
int SelectionXOf(const TimeAxis& axis, const Instant& at, int bandWidth, int64_t knownEpoch = 0);

enum class BandCommand {
    None,
    ViewBounds,
    ScaleBand,
    AddMarker,
    RemoveMarkers,
    PeakSearch,
    WriteAvi,
    Export,
    PlayInterval,
    PlayFromTime,
    Envelope,
    ShowCameras,
    SavePicture,
    CopyPicture,
    Statistics,
};

struct BandMenuItem {
    BandCommand command = BandCommand::None;  // None: a separator
    std::string text;
    std::string icon;  // file under Res/
    bool enabled = true;
    bool checkable = false, checked = false;  // a check item and its mark
};

// The items of a band's context menu: the selection menu when an interval
// is selected, else the right-click menu with its enabling rules; its
// envelope item is checked while the envelope is shown.
std::vector<BandMenuItem> BandContextMenu(bool selection, int scales, int visibleBands, bool scaled, int markers,
                                          bool envelope = false);

// The record the view bounds dialog shows a band's bounds with: the first
// entry found in the catalogue that is not discrete, else the first
// entry's record; null when there is none.
const ParamRecord* BoundsRecord(const ParamCatalogue& catalogue, const std::vector<std::string>& references);

// The initial text of a view bound for a parameter's Accuracy format:
// the format applied to the integer part when it holds "%d", "%.3E" with a
// three-digit exponent when |v| < 0.001, else the format applied to v.
std::string BoundText(float v, const std::string& accuracy);
// "OK" of the view bounds dialog: both texts read as numbers (text that is
// not a number reads as 0); false when the bottom is not below the top.
bool ParseBounds(const std::string& top, const std::string& bottom, float& topValue, float& bottomValue);
constexpr const char* kBoundsError = "Top bound value must be more then bottom";
