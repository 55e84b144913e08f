// The curves of a band drawn straight into the pixels of its image,
// without a window: the preparation of a full or a scrolled redraw (white
// fill, the picture moved sideways, grid), the selection highlight, and
// the curves with their gaps, the -2.0 rule, the clamping to the bounds and
// the discrete lanes. One pixel write per pixel of a line, no call per
// segment, so 1920 columns x 10 curves x 15 bands draw in a few
// milliseconds.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "trends/model/bandmodel.h"
#include "trends/model/pointtable.h"
#include "trends/model/trendlayout.h"
#include "trends/model/valuescale.h"

// A pixel of 0xFFRRGGBB.
constexpr uint32_t Pack(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
inline uint32_t Pack(const Rgb& c) { return Pack(c.r, c.g, c.b); }
constexpr uint32_t kWhitePixel = Pack(255, 255, 255);
constexpr uint32_t kBlackPixel = Pack(0, 0, 0);
constexpr uint32_t kPanelPixel = Pack(238, 238, 238);  // scale strip, readout, selection
constexpr uint32_t kGridPixel = Pack(221, 221, 221);

// Pixels of an image, rows of `stride` pixels; every drawing is clipped to
// width x height.
struct PixelTarget {
    uint32_t* pixels = nullptr;
    int stride = 0, width = 0, height = 0;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * stride + x] | 0xFF000000u; }
    void Set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * stride + x] = c;
    }
    void Fill(int x, int y, int w, int h, uint32_t c);
    // Both ends included.
    void HLine(int x1, int x2, int y, uint32_t c);
    void Line(int x0, int y0, int x1, int y1, uint32_t c);
    // The pixels of Line(x0, y0, x0 + 1, y1, c) as two runs down the two
    // columns, which must lie inside the image; rows outside it are
    // clipped.
    void Step(int x0, int y0, int y1, uint32_t c);
    // Rows y0 .. y1 (either order, clipped) of column x, inside the image.
    void Column(int x, int y0, int y1, uint32_t c) {
        if (y0 > y1) std::swap(y0, y1);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, height - 1);
        uint32_t* p = pixels + static_cast<size_t>(y0) * stride + x;
        for (int y = y0; y <= y1; ++y, p += stride) *p = c;
    }
    void Outline(int x, int y, int w, int h, uint32_t c);
    // Copies the columns fromX .. fromX + w - 1 of every row to toX.
    void MoveColumns(int fromX, int w, int toX);
};

inline void PixelTarget::Line(int x0, int y0, int x1, int y1, uint32_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool inside = x0 >= 0 && x1 >= 0 && x0 < width && x1 < width && y0 >= 0 && y1 >= 0 && y0 < height &&
                        y1 < height;
    int err = dx + dy;
    for (;;) {
        if (inside) pixels[static_cast<size_t>(y0) * stride + x0] = c;
        else Set(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

inline void PixelTarget::Step(int x0, int y0, int y1, uint32_t c) {
    // Line runs down the first column for half the rise, rounded down,
    // and down the second for the rest; a level step puts one pixel in each.
    const int n = std::abs(y1 - y0), s = y0 < y1 ? 1 : -1;
    const int k = n >= 1 ? (n - 1) / 2 : 0;
    Column(x0, y0, y0 + s * k, c);
    if (n == 0) Column(x0 + 1, y0, y0, c);
    else Column(x0 + 1, y0 + s * (k + 1), y1, c);
}

// An image held in memory, for the tests and for toolkits whose bitmaps
// give no direct access to their pixels.
class PixelImage {
public:
    void Resize(int w, int h);
    PixelTarget Target();

private:
    int m_width = 0, m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// The horizontal grid lines of a band from x1 to x2: they fall on the
// scale ticks.
void DrawGrid(PixelTarget& px, const BandLayout& l, int x1, int x2);

// What a redraw of the curves covers.
struct TrendPass {
    int first = 2, last = 2;      // plot columns drawn: first .. last - 1
    int clearFrom = 0, clearTo = 0;  // x range filled white (exclusive end)
};
// Prepares a redraw for the scroll shift of its request: 0 fills the plot white and
// draws the whole grid; a positive shift moves the picture left by that
// many columns (negative: right), fills the exposed columns and draws
// their grid. A shift that leaves nothing of the picture redraws fully.
TrendPass PrepareTrendPass(PixelTarget& px, const BandLayout& l, int shift);
// The selection highlight from x0 to x1 (both included, x0 at least 150),
// inside the part of the plot the pass filled.
void DrawSelection(PixelTarget& px, const BandLayout& l, const TrendPass& pass, int x0, int x1);
// A light tint of a curve's colour: a quarter of it over the pixel.
inline uint32_t Tint(uint32_t under, uint32_t colour) {
    auto mix = [&](int shift) {
        const uint32_t a = (under >> shift) & 0xFF, b = (colour >> shift) & 0xFF;
        return ((3 * a + b) / 4) << shift;
    };
    return 0xFF000000u | mix(16) | mix(8) | mix(0);
}
// The min/max envelope of the band's entries that the point table holds
// one for, as a tint of each curve's colour from its column's minimum to its
// maximum, clamped to the band's bounds as the curve is; a discrete lane is
// tinted over its swing where a column holds both 0 and 1. Only the columns
// the pass filled are tinted, so a moved picture is never tinted twice.
void DrawEnvelope(PixelTarget& px, const BandLayout& l, const BandModel& model, const PointTable& table,
                  const TrendPass& pass);
// The envelope (DrawEnvelope), then the curves of the band's entries over
// the pass's columns, from the samples of the point table.
void DrawCurves(PixelTarget& px, const BandLayout& l, const BandModel& model, const PointTable& table,
                const TrendPass& pass);
