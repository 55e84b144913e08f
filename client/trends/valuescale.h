// Value scales of a trend band, without a window: tick positions, label
// texts and places, the mapping of values to rows, discrete lanes and the
// grid.
#pragma once

#include <string>
#include <vector>

#include "data/catalogue.h"

// "1.5E+003" -> "1.5E+3", "1.0E+000" -> "1.0E+0": the zeros after the
// exponent's sign are dropped.
std::string CompactExponent(const std::string& text);

// The text of a scale label for value v: the Accuracy format of an integer
// parameter ("%d") applied to trunc(v), else "%.1E" (compacted) for
// 0 < |v| < 0.001 or |v| > 1000, else "%.2f".
std::string ScaleLabelText(double v, const std::string& accuracy);

// The horizontal grid lines and scale ticks of a band of height h: U =
// h/50 intervals (at least 1), rows trunc(h - j * h/U) for j = 0..U.
int TickIntervals(int height);
int TickRow(int height, int j);

struct ScaleLabel {
    int j;
    double value;
    int x, y;
    std::string text;
};
struct ScaleColumn {
    int axisX;  // x of the scale's axis line
    std::vector<int> tickRows;           // the inner ticks, j = 1..U-1
    std::vector<ScaleLabel> labels;      // the labels drawn
    int unitsX, unitsY;                  // "[units]": rotated when scales > 1
    int nameX, nameY;                    // the name: rotated when scales > 1
};
// Scale number `index` of `scales` distinct scales of a band of height h,
// from low to high, with the parameter's Accuracy text.
ScaleColumn LayoutScale(int index, int scales, int height, double low, double high, const std::string& accuracy);

// The row of an analog value: clamped into [low, high] and mapped onto the
// rows 1 .. h-2 (high at the top). A range whose bounds are equal (or not
// numbers) maps its value to the middle row, values below to the bottom and
// values above to the top.
int ValueRow(double v, double low, double high, int height);

// Discrete lanes: D lanes with pitch G = min(20, h/D - 1), moved down by
// O = h - D*G - 15.
struct DiscreteLanes {
    int count = 0, pitch = 0, offset = 0;
    // The row of lane k for value v: its base when v < 0.5, else 5/6 of a
    // pitch higher.
    int Row(int lane, double v) const;
};
DiscreteLanes LayoutLanes(int discreteCount, int height);
