// Value scales of a trend band, without a window: tick positions, label
// texts and places, the mapping of values to rows, discrete lanes and the
// grid.
#pragma once

#include <cstdint>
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

// The x of an upright text (a scale's name or units on a band of several
// scales) of the given height, whose usual place is usualX: there when it
// stays clear of the scale's labels, which begin at labelsLeft; else just
// left of them, but not left of the scale's column (columnLeft). Where the
// column has no room for both, the labels are drawn over the text.
int UprightTextX(int usualX, int textHeight, int labelsLeft, int columnLeft);
// The first x of a scale's column (index of scales) on the scale strip.
int ScaleColumnLeft(int index, int scales);

// The row of an analog value: clamped into [low, high] and mapped onto the
// rows 1 .. h-2 (high at the top): trunc(s - (v - low) * (s / (high - low))
// + 1) with s = h - 2. A range whose bounds are equal (or not
// numbers) maps its value to the middle row, values below to the bottom and
// values above to the top.
int ValueRow(double v, double low, double high, int height);

// ValueRow for one range, many values (the curves).
class RowMapping {
public:
    RowMapping(double low, double high, int height);
    int Row(double v) const {
        if (m_degenerate) return ValueRow(v, m_low, m_high, m_height);
        if (!(v >= m_min)) v = v != v ? m_low : m_min;  // below, or not a number
        if (v > m_max) v = m_max;
        return static_cast<int>(m_span - (v - m_low) * m_scale + 1);
    }

private:
    double m_low, m_high, m_min, m_max, m_span, m_scale;
    int m_height;
    bool m_degenerate;
};

// Discrete lanes: D lanes with pitch G = min(20, h/D - 1), moved down by
// O = h - D*G - 15, or by 0 where that would lift the first lane above the
// band's top. A band too low for its lanes gets a pitch of 0 (every lane on
// one row) rather than a negative one.
struct DiscreteLanes {
    int count = 0, pitch = 0, offset = 0;
    // The row of lane k for value v: its base when v < 0.5, else 5/6 of a
    // pitch higher.
    int Row(int lane, double v) const;
};
DiscreteLanes LayoutLanes(int discreteCount, int height);

// The colours of a band's parameters; entry i colours the i-th one.
struct Rgb {
    uint8_t r, g, b;
};
constexpr int kTrendColourCount = 20;
extern const Rgb kTrendColours[kTrendColourCount];
// The colour of parameter i. A band read from a file may hold more than
// 20 parameters: the table starts again from its first entry.
inline Rgb TrendColour(int i) { return kTrendColours[((i % kTrendColourCount) + kTrendColourCount) % kTrendColourCount]; }
