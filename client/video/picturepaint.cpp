/*
 * Draws fills, boxes and pictures into a device context, writing straight into its pixels when
 * FindDirectPixels finds them and otherwise through the context's own drawing or PaintPixels. The
 * DirectPixels overloads clip each shape to the writable bounds; the wxDC overloads call them,
 * then mark the touched rectangle written. BoxParts and PartsAround break shapes into plain
 * rectangles, so both paths fill the same pixels.
 */
#include "video/picturepaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "widgets/canvas.h"

namespace {

// The part of a w x h picture at (x, y) that lands on writable pixels, in
// picture coordinates; false when none does.
bool VisiblePart(const DirectPixels& d, int x, int y, int w, int h, PixelPart& part) {
    // Clips in picture coordinates: with bounds left 0 and right 100, a picture 30 wide at x = -10
    // gets x0 = 10 and x1 = 30, so its columns 10 to 29 land on pixels 0 to 19.
    part.x0 = std::max(0, d.left - x);
    part.y0 = std::max(0, d.top - y);
    part.x1 = std::min(w, d.right - x);
    part.y1 = std::min(h, d.bottom - y);
    return part.x0 < part.x1 && part.y0 < part.y1;
}

// The rectangles of a box, each with its colour: the edges, then the
// inside where it is filled.
template <class Fill>
void BoxParts(const wxRect& r, const wxColour& edge, const wxColour* fill, Fill&& f) {
    // Matches a one-pixel pen: a 5 x 3 box gives top and bottom rows, side columns 1 high and a 3
    // x 1 inside; a box 2 high has only its two rows, and a box 1 wide no right column, which
    // would repeat the left.
    if (r.width <= 0 || r.height <= 0) return;
    f(wxRect(r.x, r.y, r.width, 1), edge);
    if (r.height > 1) f(wxRect(r.x, r.GetBottom(), r.width, 1), edge);
    if (r.height > 2) {
        f(wxRect(r.x, r.y + 1, 1, r.height - 2), edge);
        if (r.width > 1) f(wxRect(r.GetRight(), r.y + 1, 1, r.height - 2), edge);
        if (fill) f(wxRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2), *fill);
    }
}

// The rectangles of area around the hole.
template <class Fill>
void PartsAround(const wxRect& area, const wxRect& hole, Fill&& f) {
    // Clipping the hole to area keeps every part inside area; for area (0,0,10,10) and hole
    // (3,4,2,2) the parts are (0,0,10,4), (0,6,10,4), (0,4,3,2) and (5,4,5,2), and a hole touching
    // an edge gives parts of zero size, which FillPixels skips.
    const wxRect h = hole.Intersect(area);
    if (h.IsEmpty()) {
        f(area);
        return;
    }
    f(wxRect(area.x, area.y, area.width, h.y - area.y));                                 // above
    f(wxRect(area.x, h.GetBottom() + 1, area.width, area.GetBottom() - h.GetBottom()));  // below
    f(wxRect(area.x, h.y, h.x - area.x, h.height));                                      // left
    f(wxRect(h.GetRight() + 1, h.y, area.GetRight() - h.GetRight(), h.height));          // right
}

} // namespace

void FillPixels(const DirectPixels& d, const wxRect& r, const wxColour& colour) {
    PixelPart part;
    if (r.width <= 0 || r.height <= 0 || !VisiblePart(d, r.x, r.y, r.width, r.height, part)) return;
    const uint32_t p = PackPixel(colour.Red(), colour.Green(), colour.Blue());
    for (int j = part.y0; j < part.y1; ++j) std::fill_n(d.At(r.x + part.x0, r.y + j), part.x1 - part.x0, p);
}

void DrawBox(const DirectPixels& d, const wxRect& r, const wxColour& edge, const wxColour* fill) {
    BoxParts(r, edge, fill, [&](const wxRect& part, const wxColour& c) { FillPixels(d, part, c); });
}

void FillAround(const DirectPixels& d, const wxRect& area, const wxRect& hole, const wxColour& colour) {
    PartsAround(area, hole, [&](const wxRect& part) { FillPixels(d, part, colour); });
}

void DrawPicturePixels(const DirectPixels& d, const PicturePixels& picture, int x, int y) {
    PixelPart part;
    if (picture.Empty() || !VisiblePart(d, x, y, picture.width, picture.height, part)) return;
    const size_t bytes = static_cast<size_t>(part.x1 - part.x0) * sizeof(uint32_t);
    for (int j = part.y0; j < part.y1; ++j)
        std::memcpy(d.At(x + part.x0, y + j), &picture.pixels[static_cast<size_t>(j) * picture.width + part.x0],
                    bytes);
}

void MarkWrittenIn(const DirectPixels& d, const wxRect& r) {
    PixelPart part;
    if (r.width > 0 && r.height > 0 && VisiblePart(d, r.x, r.y, r.width, r.height, part))
        MarkWritten(d, r.x + part.x0, r.y + part.y0, part.x1 - part.x0, part.y1 - part.y0);
}

void FillPixels(wxDC& dc, const wxRect& r, const wxColour& colour) {
    if (r.width <= 0 || r.height <= 0) return;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        // No pen, so the rectangle covers exactly r in the fill colour.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(r);
        return;
    }
    FillPixels(d, r, colour);
    MarkWrittenIn(d, r);
}

void DrawBox(wxDC& dc, const wxRect& r, const wxColour& edge, const wxColour* fill) {
    DirectPixels d;
    if (FindDirectPixels(dc, d)) {
        DrawBox(d, r, edge, fill);
        MarkWrittenIn(d, r);
        return;
    }
    BoxParts(r, edge, fill, [&](const wxRect& part, const wxColour& c) { FillPixels(dc, part, c); });
}

void FillAround(wxDC& dc, const wxRect& area, const wxRect& hole, const wxColour& colour) {
    DirectPixels d;
    if (FindDirectPixels(dc, d)) {
        FillAround(d, area, hole, colour);
        MarkWrittenIn(d, area);
        return;
    }
    PartsAround(area, hole, [&](const wxRect& part) { FillPixels(dc, part, colour); });
}

void DrawPicturePixels(wxDC& dc, const PicturePixels& picture, int x, int y) {
    if (picture.Empty()) return;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        PaintPixels(dc, picture.pixels.data(), picture.width, picture.height, x, y);
        return;
    }
    DrawPicturePixels(d, picture, x, y);
    MarkWrittenIn(d, wxRect(x, y, picture.width, picture.height));
}

void DrawScaledPicture(wxDC& dc, const uint8_t* rgb, int sw, int sh, int x, int y, int pw, int ph,
                       PicturePixels& scratch) {
    if (!rgb || sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0) return;
    DirectPixels d;
    // Without writable pixels the whole picture is scaled into scratch and handed to the context;
    // with them only the visible part is scaled, straight into target rows spaced by d.stride, its
    // coordinates mapped through the full pw x ph size so a clipped picture shows the same pixels
    // as an unclipped one.
    if (!FindDirectPixels(dc, d)) {
        if (ScalePicture(rgb, sw, sh, pw, ph, scratch)) PaintPixels(dc, scratch.pixels.data(), pw, ph, x, y);
        return;
    }
    PixelPart part;
    if (!VisiblePart(d, x, y, pw, ph, part)) return;
    ScaleRgbPart(rgb, sw, sh, pw, ph, part, d.At(x + part.x0, y + part.y0), d.stride);
    MarkWritten(d, x + part.x0, y + part.y0, part.x1 - part.x0, part.y1 - part.y0);
}
