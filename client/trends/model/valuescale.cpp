/*
 * Computes a trend band's value scales: label texts, tick rows, label and name places per scale,
 * value-to-row mapping, discrete lanes and the parameter colours. LayoutScale splits a 150-pixel
 * strip evenly among the scales and takes its tick rows from TickIntervals/TickRow and its texts
 * from ScaleLabelText, which compacts exponents through CompactExponent. The functions keep no
 * state between calls.
 */
#include "trends/model/valuescale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/sample.h"

// "1.5E+003": e = 3, out = "1.5E+", the zeros at 5..6 are skipped, rest = "3", giving "1.5E+3";
// for "1.0E+000" rest is empty, so "0" is added to keep one exponent digit.
std::string CompactExponent(const std::string& text) {
    size_t e = text.find("E+");
    if (e == std::string::npos) e = text.find("E-");
    if (e == std::string::npos) return text;
    std::string out = text.substr(0, e + 2);
    size_t i = e + 2;
    while (i < text.size() && text[i] == '0') ++i;
    const std::string rest = text.substr(i);
    bool digit = false;
    for (char c : rest) digit = digit || (c >= '0' && c <= '9');
    return out + rest + (digit ? "" : "0");
}

std::string ScaleLabelText(double v, const std::string& accuracy) {
    char buf[64];
    // An integer accuracy skips the magnitude rule: trunc sends 2.9 to 2 and -2.9 to -2 before the
    // value goes through FormatValue.
    if (accuracy == "%d") {
        DecodedValue value;
        value.type = 6;  // a signed 32-bit value through the parameter's own format
        const int32_t n = static_cast<int32_t>(std::trunc(v));
        std::memcpy(value.bytes, &n, sizeof n);
        return FormatValue(value, accuracy.c_str());
    }
    const double a = std::fabs(v);
    // Zero is left out so that it prints as "0.00" and not in exponent form.
    if ((a < 0.001 || a > 1000) && v != 0) {
        std::snprintf(buf, sizeof buf, "%.1E", v);
        return CompactExponent(buf);
    }
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// A band lower than 100 pixels still gets one interval; h = 110 gives U = 2.
int TickIntervals(int height) { return std::max(1, height / 50); }

// Rows count up from the bottom: h = 110, U = 2 gives step 55, so j = 0 → 110, j = 1 → 55, j = 2 →
// 0.
int TickRow(int height, int j) {
    const int u = TickIntervals(height);
    const float step = static_cast<float>(height) / static_cast<float>(u);
    return static_cast<int>(static_cast<float>(height) - static_cast<float>(j) * step);
}

ScaleColumn LayoutScale(int index, int scales, int height, double low, double high, const std::string& accuracy) {
    ScaleColumn c;
    // Three scales get 50 pixels each, axes at x 48, 98, 148; scales = 0 is treated as 1.
    const int width = 150 / std::max(1, scales);
    c.axisX = width - 2 + index * width;
    const int u = TickIntervals(height);
    const bool integer = accuracy == "%d";
    for (int j = 0; j <= u; ++j) {
        if (j > 0 && j < u) c.tickRows.push_back(TickRow(height, j));
        // With several scales the bottom label and the one above the middle
        // are left out so that neighbouring scales' labels do not collide.
        if (scales > 1 && (j == 0 || j == u / 2 + 1)) continue;
        ScaleLabel l;
        l.j = j;
        l.value = low + (high - low) / u * j;
        l.text = ScaleLabelText(l.value, accuracy);
        l.x = c.axisX + 2 - (integer ? 21 : 37);
        // The bottom label is lifted 13 pixels above the band's bottom; the others sit on their
        // tick row.
        l.y = j == 0 ? height - 13 : TickRow(height, j);
        c.labels.push_back(l);
    }
    if (scales == 1) {
        c.unitsX = 5;
        c.unitsY = height - 20;
        c.nameX = 5;
        c.nameY = 5;
    } else {
        c.unitsX = c.axisX - 18;
        c.unitsY = height - 1;
        c.nameX = c.axisX - 18;
        c.nameY = height / 2 + 10;
    }
    return c;
}

// usualX 10, height 12, labelsLeft 30: 22 < 30 keeps 10; with labelsLeft 20 it becomes
// max(columnLeft + 1, 7).
int UprightTextX(int usualX, int textHeight, int labelsLeft, int columnLeft) {
    if (usualX + textHeight < labelsLeft) return usualX;
    return std::max(columnLeft + 1, labelsLeft - 1 - textHeight);
}

int ScaleColumnLeft(int index, int scales) { return index * (150 / std::max(1, scales)); }

int ValueRow(double v, double low, double high, int height) {
    const double span = height - 2;
    // !(high != low) is also true when a bound is NaN.
    if (!(high != low) || !std::isfinite(high - low)) {
        if (v < low) return height - 1;
        if (v > high) return 1;
        return static_cast<int>(span / 2 + 1);
    }
    // h = 110, range 0..10: s = 108, so v = 5 → 55, v = 10 → 1, v = 0 → 109; a NaN value is drawn
    // as low.
    if (std::isnan(v)) v = low;
    v = std::clamp(v, std::min(low, high), std::max(low, high));
    return static_cast<int>(span - (v - low) * (span / (high - low)) + 1);
}

// Holds what ValueRow works out on each call, so Row only clamps and scales.
RowMapping::RowMapping(double low, double high, int height)
    : m_low(low), m_high(high), m_min(std::min(low, high)), m_max(std::max(low, high)), m_span(height - 2),
      m_scale(m_span / (high - low)), m_height(height), m_degenerate(!(high != low) || !std::isfinite(high - low)) {}

int DiscreteLanes::Row(int lane, double v) const {
    const int base = (lane + 1) * pitch;
    // Pitch 20, lane 0: base 20, and a value ≥ 0.5 gives trunc(20 − 16.67) = 3, before the offset
    // is added.
    const int row = v < 0.5 ? base : static_cast<int>(base - pitch * 0.8333333333333334);
    return row + offset;
}

DiscreteLanes LayoutLanes(int discreteCount, int height) {
    DiscreteLanes l;
    l.count = discreteCount;
    // Four lanes on h = 110: 110/4 − 1 = 26, capped at 20, and offset 110 − 80 − 15 = 15; no lanes
    // give pitch 0.
    l.pitch = discreteCount >= 1 ? std::max(0, std::min(20, height / discreteCount - 1)) : 0;
    // Below a band's usual 15-pixel margin the lanes would leave its top:
    // they start at its top instead.
    l.offset = std::max(0, height - discreteCount * l.pitch - 15);
    return l;
}

const Rgb kTrendColours[kTrendColourCount] = {
    {0, 0, 255},     {0, 0, 128},   {0, 112, 0},    {186, 147, 29}, {255, 128, 128},
    {255, 0, 255},   {128, 0, 255}, {0, 0, 0},      {128, 64, 64},  {128, 128, 255},
    {0, 187, 0},     {128, 0, 0},   {187, 187, 0},  {255, 128, 0},  {255, 0, 128},
    {0, 128, 255},   {144, 144, 144}, {128, 223, 0}, {0, 223, 128}, {0, 223, 223},
};
