// Layout of the trend window and of one band, from the desktop's work area
// and the sizes the window is defined with; no window.
#pragma once

#include "trends/model/timeaxis.h"

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int Right() const { return x + width - 1; }
    int Bottom() const { return y + height - 1; }
    bool Contains(int px, int py) const { return px >= x && px <= Right() && py >= y && py <= Bottom(); }
};

// The top of the band area: the first band, and a band enlarged with
// "Scale band", start there.
constexpr int kBandAreaTop = 190;

struct TrendWindowLayout {
    Rect window;                  // on the desktop
    int bandArea = 0;             // H: height shared by the visible bands
    Rect frameLabel, frameList, modeLabel, liveButton, archiveButton, screenList, beginButton, modifyButton;
    Rect cameraList, cameraStrip;
    Rect timeScale, scrollBar;
    // Band j of `bands` visible bands.
    Rect Band(int j, int bands) const;
    // The place of a band enlarged with "Scale band".
    Rect ScaledBand() const;
};
// workWidth x workHeight: the desktop's work area; themes: whether visual
// themes are active (the window then sits 7 pixels lower). A work area too
// small for the fixed layout still gives every control a size of at least
// one pixel, so the window opens and draws what fits.
TrendWindowLayout LayoutTrendWindow(int workWidth, int workHeight, bool themes);

// Inside a band of client size w x h.
struct BandLayout {
    int width = 0, height = 0;
    Rect scaleStrip;  // x 0..150, grey
    Rect plot;        // columns 0 .. w-351 at x = 150 + c
    Rect readout;     // from x = w - 200 to the right edge
    int plotColumns = 0;
    // Readout rows: pitch h / n for n entries, first at y = 5, text at w - 197.
    int ReadoutPitch(int entries) const { return entries > 0 ? height / entries : height; }
    int ReadoutX() const { return width - 197; }
};
BandLayout LayoutBand(int width, int height);
