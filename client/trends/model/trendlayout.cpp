/*
 * Turns the desktop's work area into pixel rectangles for the trend window's controls, splits the
 * shared band area among the visible bands, and divides one band into scale strip, plot and
 * readout. Every window rectangle passes through R, so a cramped desktop still gives each control
 * a positive size.
 */
#include "trends/model/trendlayout.h"

#include <algorithm>

namespace {
// Width and height are clamped to at least 1; for example the camera strip of a 300-pixel window
// gets 300 - 369, so its width becomes 1.
Rect R(int x, int y, int w, int h) { return Rect{x, y, std::max(1, w), std::max(1, h)}; }
} // namespace

TrendWindowLayout LayoutTrendWindow(int workWidth, int workHeight, bool themes) {
    TrendWindowLayout l;
    l.window = R(3, themes ? 64 : 57, workWidth - 1, workHeight - 67);
    const int w = l.window.width;
    // Each band gets at least one row, whatever the desktop.
    l.bandArea = std::max(15, workHeight - 360);  // 15 bands at most
    l.frameLabel = R(5, 10, 35, 16);
    l.frameList = R(40, 7, 170, 20);
    l.modeLabel = R(215, 10, 45, 16);
    l.liveButton = R(260, 6, 120, 23);
    l.archiveButton = R(380, 6, 80, 23);
    l.screenList = R(460, 7, 125, 20);
    l.beginButton = R(595, 6, 23, 23);
    l.modifyButton = R(625, 6, 23, 23);
    l.cameraList = R(30, 90, 90, 20);
    l.cameraStrip = R(155, 40, w - 369, 140);
    // The time scale starts one row below the band area, which ends at 190 + bandArea - 1, and the
    // scroll bar follows after its 47 rows and two more.
    l.timeScale = R(5, l.bandArea + 191, w - 19, 47);
    l.scrollBar = R(5, l.bandArea + 240, w - 19, 18);
    return l;
}

Rect TrendWindowLayout::Band(int j, int bands) const {
    // Clamping to one band keeps the division below from dividing by zero.
    bands = std::max(1, bands);
    // Integer division can leave rows unused: bandArea 400 over 3 bands gives tops 190, 323 and
    // 456, each 133 high, so row 589 stays empty.
    return R(5, kBandAreaTop + (j * bandArea) / bands, window.width - 19, bandArea / bands);
}

Rect TrendWindowLayout::ScaledBand() const { return R(5, kBandAreaTop, window.width - 19, bandArea); }

BandLayout LayoutBand(int width, int height) {
    BandLayout b;
    b.width = width;
    b.height = height;
    b.plotColumns = PlotColumns(width);
    b.scaleStrip = Rect{0, 0, 151, height};
    b.plot = Rect{kPlotLeft, 0, b.plotColumns, height};
    b.readout = Rect{width - 200, 0, 200, height};
    return b;
}
