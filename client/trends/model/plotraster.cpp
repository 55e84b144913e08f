/*
 * Draws a band's plot straight into a 32-bit pixel buffer: PixelTarget clips fills, lines and
 * column moves to the image, and PixelImage owns such a buffer. A redraw starts with
 * PrepareTrendPass, which either whitens the whole plot or slides the old picture sideways and
 * whitens only the exposed strip. It returns the columns to draw, and DrawSelection, DrawEnvelope
 * and DrawCurves then keep to that pass. The envelope tint blends with the pixels under it, which
 * is why it stays inside the whitened range.
 */
#include "trends/model/plotraster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The row of a curve with no previous point; no joining line is drawn from it.
constexpr int kNoPoint = -666;
// The overlap a scrolled redraw draws again, so that the lines into the
// exposed columns join the moved picture.
constexpr int kScrollOverlap = 12;

} // namespace

void PixelTarget::Fill(int x, int y, int w, int h, uint32_t c) {
    const int x0 = std::max(0, x), x1 = std::min(width, x + w);
    const int y0 = std::max(0, y), y1 = std::min(height, y + h);
    if (x0 >= x1) return;
    for (int yy = y0; yy < y1; ++yy) std::fill(pixels + static_cast<size_t>(yy) * stride + x0, pixels + static_cast<size_t>(yy) * stride + x1, c);
}

void PixelTarget::HLine(int x1, int x2, int y, uint32_t c) {
    if (x2 < x1) std::swap(x1, x2);
    Fill(x1, y, x2 - x1 + 1, 1, c);
}

void PixelTarget::Outline(int x, int y, int w, int h, uint32_t c) {
    if (w <= 0 || h <= 0) return;
    HLine(x, x + w - 1, y, c);
    HLine(x, x + w - 1, y + h - 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
}

// For example, fromX -3, w 10, toX 5 becomes fromX 0, w 7, toX 8; memmove is used because source
// and destination overlap within one row.
void PixelTarget::MoveColumns(int fromX, int w, int toX) {
    // Only what lies inside the image on both sides moves.
    if (fromX < 0) { w += fromX; toX -= fromX; fromX = 0; }
    if (toX < 0) { w += toX; fromX -= toX; toX = 0; }
    w = std::min({w, width - fromX, width - toX});
    if (w <= 0) return;
    for (int y = 0; y < height; ++y) {
        uint32_t* row = pixels + static_cast<size_t>(y) * stride;
        std::memmove(row + toX, row + fromX, static_cast<size_t>(w) * sizeof(uint32_t));
    }
}

void PixelImage::Resize(int w, int h) {
    m_width = std::max(1, w);
    m_height = std::max(1, h);
    // The image is at least 1x1 and all white; the old picture is dropped, and a Target taken
    // before this call may still point at the old buffer.
    m_pixels.assign(static_cast<size_t>(m_width) * m_height, kWhitePixel);
}

PixelTarget PixelImage::Target() {
    PixelTarget t;
    t.pixels = m_pixels.data();
    t.stride = t.width = m_width;
    t.height = m_height;
    return t;
}

void DrawGrid(PixelTarget& px, const BandLayout& l, int x1, int x2) {
    const int k = TickIntervals(l.height);
    for (int i = 0; i <= k; ++i) px.HLine(x1, x2, TickRow(l.height, i), kGridPixel);
}

TrendPass PrepareTrendPass(PixelTarget& px, const BandLayout& l, int shift) {
    TrendPass p;
    const int a = l.plotColumns;
    const int readoutLeft = l.readout.x;
    const int n = std::abs(shift);
    // A full redraw is done when nothing moves, or when less than the overlap would survive the
    // move.
    if (shift == 0 || n >= a - kScrollOverlap) {
        p.first = 2;
        p.last = a - 1;
        p.clearFrom = kPlotLeft + 1;
    } else if (shift > 0) {
        // Columns 2 .. a - 1 move, the readout panel's outline and inside
        // past them stay.
        px.MoveColumns(kPlotLeft + 2 + n, a - 2 - n, kPlotLeft + 2);
        // With 500 columns and a shift of 30, 468 columns move left, columns 458 .. 499 are drawn,
        // and the white fill starts at column 460, two columns into the redrawn overlap.
        p.first = a - n - kScrollOverlap;
        p.last = a - 1;
        p.clearFrom = kPlotLeft + a - n - 10;
    } else {
        // On a right shift the picture moves right by n, and columns 2 .. n + 2 are drawn, one
        // past the exposed ones.
        px.MoveColumns(kPlotLeft + 2, a - 2 - n, kPlotLeft + 2 + n);
        p.first = 2;
        p.last = n + 3;
        p.clearFrom = kPlotLeft + 1;
        p.clearTo = kPlotLeft + 2 + n;
    }
    // The plot ends where the readout panel begins.
    if (p.clearTo == 0) p.clearTo = readoutLeft;
    p.clearTo = std::min(p.clearTo, readoutLeft);
    px.Fill(p.clearFrom, 0, p.clearTo - p.clearFrom, l.height, kWhitePixel);
    // A scrolled pass redraws the grid only over its drawn columns, stopping left of the readout.
    if (shift == 0 || n >= a - kScrollOverlap) DrawGrid(px, l, kPlotLeft + 2, a + kPlotLeft - 1);
    else DrawGrid(px, l, p.first + kPlotLeft, std::min(p.last + kPlotLeft, readoutLeft - 1));
    return p;
}

void DrawSelection(PixelTarget& px, const BandLayout& l, const TrendPass& pass, int x0, int x1) {
    x0 = std::max(x0, kPlotLeft);
    if (x1 < x0) return;
    // Only the filled part is drawn: the rest of the highlight moved with
    // the picture.
    PixelTarget clip = px;
    const int from = std::max(0, pass.clearFrom);
    const int to = std::min(px.width, pass.clearTo);
    if (to <= from) return;
    // The clip keeps the stride but moves the origin to clearFrom, so Fill and Outline clip to the
    // whitened strip; coordinates are offset by -from.
    clip.pixels = px.pixels + from;
    clip.width = to - from;
    clip.Fill(x0 - from, 0, x1 - x0 + 1, l.height, kPanelPixel);
    clip.Outline(x0 - from, 0, x1 - x0 + 1, l.height, kBlackPixel);
}

void DrawEnvelope(PixelTarget& px, const BandLayout& l, const BandModel& m, const PointTable& table,
                  const TrendPass& pass) {
    const EnvelopeTable& envelope = table.Envelope();
    // The overlap columns of a scrolled pass are already tinted in the moved picture. With
    // clearFrom at plot column 460 and pass.first at 458, tinting starts at 460, since a second
    // Tint over the same pixel would darken it.
    const int first = std::max({pass.first, 0, pass.clearFrom - kPlotLeft});
    const int last = std::min({pass.last, PointTable::kPoints, pass.clearTo - kPlotLeft});
    for (const BandEntry& e : m.entries) {
        if (!e.record || first >= last) continue;
        const int place = envelope.Find(e.database, e.record->progId);
        if (place < 0) continue;
        const uint32_t colour = Pack(TrendColour(e.curveColour));
        const RowMapping rows(e.low, e.high, l.height);
        for (int c = first; c < last; ++c) {
            double low = 0, high = 0;
            if (!envelope.Range(place, c, low, high)) continue;
            int top = 0, bottom = 0;
            if (e.discrete) {
                // Only a column that swung between both values.
                if (!(low < 0.5 && high >= 0.5)) continue;
                top = m.lanes.Row(e.lane, 1.0);
                bottom = m.lanes.Row(e.lane, 0.0);
            } else {
                top = rows.Row(high);
                bottom = rows.Row(low);
            }
            // Rows can come out inverted, so the span is ordered first and then clamped to the
            // band's height.
            if (top > bottom) std::swap(top, bottom);
            top = std::max(top, 0);
            bottom = std::min(bottom, l.height - 1);
            const int x = kPlotLeft + c;
            if (x < 0 || x >= px.width) continue;
            for (int y = top; y <= bottom && y < px.height; ++y) px.Set(x, y, Tint(px.At(x, y), colour));
        }
    }
}

void DrawCurves(PixelTarget& px, const BandLayout& l, const BandModel& m, const PointTable& table,
                const TrendPass& pass) {
    // Behind every curve: first all tints, then the lines over them.
    DrawEnvelope(px, l, m, table, pass);
    const int last = std::min(pass.last, PointTable::kPoints);
    if (pass.first >= last || pass.first < 0) return;
    // Each curve walks its parameter's decoded values; column by column,
    // every curve in the band's order, so that where two curves meet the
    // same one is on top as ever.
    struct Curve {
        const BandEntry* entry;
        const PointValue* values;
        RowMapping rows;
        uint32_t colour;
        // Discrete curves get the lanes' offset here and rowOf subtracts it, so each drawn row is
        // the lane's row; continuous curves use 0.
        int offset;
        uint16_t prevStatus = 0;
        int prevY = kNoPoint;
    };
    std::vector<Curve> curves;
    curves.reserve(m.entries.size());
    for (const BandEntry& e : m.entries) {
        if (!e.record) continue;
        curves.push_back(Curve{&e, table.Values(e.database, e.record->progId), RowMapping(e.low, e.high, l.height),
                               Pack(TrendColour(e.curveColour)), e.discrete ? m.lanes.offset : 0});
    }
    auto rowOf = [&m](const Curve& k, float v, int prevY) {
        const BandEntry& e = *k.entry;
        if (e.discrete) return m.lanes.Row(e.lane, v) - m.lanes.offset;
        // A value of -2.0 repeats the previous row, which is kNoPoint when there is none.
        if (v == -2.0f) return prevY;
        return k.rows.Row(v);
    };
    // The places of the columns: the screen's points go round the table's
    // ring at most once.
    thread_local std::vector<int> places;
    places.resize(static_cast<size_t>(last));
    for (int c = pass.first; c < last; ++c) places[static_cast<size_t>(c)] = table.PlaceOf(c);
    const int firstPlace = places[static_cast<size_t>(pass.first)];
    for (Curve& k : curves) {
        // The starting point: column first, its status the previous one.
        const PointValue& v = k.values[firstPlace];
        // The first column is compared with itself, so it draws a single point instead of starting
        // with a gap.
        k.prevStatus = v.status;
        k.prevY = rowOf(k, v.number, kNoPoint);
    }
    const bool inside = kPlotLeft + pass.first - 1 >= 0 && kPlotLeft + last <= px.width;
    for (int c = pass.first; c < last; ++c) {
        const int place = places[static_cast<size_t>(c)];
        const int x = kPlotLeft + c;
        // The first column joins only itself.
        const bool single = c == pass.first;
        for (Curve& k : curves) {
            const PointValue& v = k.values[place];
            // Two columns are joined only when both hold current data; any other status breaks the
            // curve there.
            const bool gap = v.status != DB_STATUS_CURRENT || v.status != k.prevStatus;
            if (gap) k.prevY = kNoPoint;
            const int y = rowOf(k, v.number, k.prevY);
            // Step is the faster path when both columns lie inside the image; otherwise Line clips
            // each pixel.
            if (!gap && k.prevY != kNoPoint) {
                if (single) px.Line(x, k.prevY + k.offset, x, y + k.offset, k.colour);
                else if (inside) px.Step(x - 1, k.prevY + k.offset, y + k.offset, k.colour);
                else px.Line(x - 1, k.prevY + k.offset, x, y + k.offset, k.colour);
            }
            k.prevY = y;
            k.prevStatus = v.status;
        }
    }
}
