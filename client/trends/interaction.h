// The band's mouse and menu rules and the view bounds dialog's texts,
// without a window.
#pragma once

#include <string>
#include <vector>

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
    int startX = 0, endX = 0;

    void Press(int x);
    // true when the band must redraw its highlight (dragged past 10 pixels).
    bool Move(int x);
    // true when the drag selected an interval (the selection menu follows).
    bool Release(int x);
    bool Shown() const { return hasSelection && endX - startX > 10; }
    void Clear() { hasSelection = false; }
};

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
};

struct BandMenuItem {
    BandCommand command = BandCommand::None;  // None: a separator
    std::string text;
    std::string icon;  // file under Res/
    bool enabled = true;
};

// The items of a band's context menu: the selection menu when an interval
// is selected, else the right-click menu with its enabling rules.
std::vector<BandMenuItem> BandContextMenu(bool selection, int scales, int visibleBands, bool scaled, int markers);

// The initial text of a view bound for a parameter's Accuracy format:
// the format applied to the integer part when it holds "%d", "%.3E" with a
// three-digit exponent when |v| < 0.001, else the format applied to v.
std::string BoundText(float v, const std::string& accuracy);
// "OK" of the view bounds dialog: both texts read as numbers (text that is
// not a number reads as 0); false when the bottom is not below the top.
bool ParseBounds(const std::string& top, const std::string& bottom, float& topValue, float& bottomValue);
constexpr const char* kBoundsError = "Top bound value must be more then bottom";
