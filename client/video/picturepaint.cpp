#include "video/picturepaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/rawbmp.h>

#ifdef __WXGTK3__
#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#endif

namespace {

// The pixels of a device context that draws into memory: where pixel (x, y)
// of the context lies, and the part of the context they cover.
struct DirectPixels {
    uint32_t* origin = nullptr;  // the context's pixel (0, 0), possibly outside the memory
    ptrdiff_t stride = 0;        // pixels
    int left = 0, top = 0, right = 0, bottom = 0;  // writable context pixels: [left, right) x [top, bottom)
#ifdef __WXGTK3__
    cairo_surface_t* surface = nullptr;
    int offsetX = 0, offsetY = 0;  // surface pixel of context pixel (0, 0)
#endif
};

// Pixels drawn through a bitmap of the toolkit: where no cairo context is
// at hand.
void PaintThroughBitmap(wxDC& dc, const uint32_t* pixels, int w, int h, int x, int y) {
    wxBitmap bmp(w, h, 24);
    wxNativePixelData data(bmp);
    if (!data) return;
    wxNativePixelData::Iterator row(data);
    for (int j = 0; j < h; ++j, row.OffsetY(data, 1)) {
        wxNativePixelData::Iterator p = row;
        for (int i = 0; i < w; ++i, ++p) {
            const uint32_t v = pixels[static_cast<size_t>(j) * w + i];
            p.Red() = PixelRed(v);
            p.Green() = PixelGreen(v);
            p.Blue() = PixelBlue(v);
        }
    }
    dc.DrawBitmap(bmp, x, y);
}

#ifdef __WXGTK3__
cairo_t* CairoOf(wxDC& dc) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    return gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
}

bool IsWhole(double v) { return std::fabs(v - std::round(v)) < 1e-9; }

// On GTK 3 a memory device context draws with cairo into an image surface:
// writable directly when the context only translates by whole pixels.
bool FindDirectPixels(wxDC& dc, DirectPixels& d) {
    cairo_t* cr = CairoOf(dc);
    if (!cr) return false;
    cairo_surface_t* s = cairo_get_target(cr);
    if (!s || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t f = cairo_image_surface_get_format(s);
    if (f != CAIRO_FORMAT_RGB24 && f != CAIRO_FORMAT_ARGB32) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    double ox = 0, oy = 0;
    cairo_surface_get_device_offset(s, &ox, &oy);
    const double tx = m.x0 + ox, ty = m.y0 + oy;
    if (!IsWhole(tx) || !IsWhole(ty)) return false;
    cairo_surface_flush(s);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    if (!data) return false;
    d.surface = s;
    d.offsetX = static_cast<int>(std::lround(tx));
    d.offsetY = static_cast<int>(std::lround(ty));
    d.stride = cairo_image_surface_get_stride(s) / 4;
    const int sw = cairo_image_surface_get_width(s), sh = cairo_image_surface_get_height(s);
    // The clip, in context pixels, narrowed to the surface.
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    d.left = std::max(static_cast<int>(std::ceil(cx1)), -d.offsetX);
    d.top = std::max(static_cast<int>(std::ceil(cy1)), -d.offsetY);
    d.right = std::min(static_cast<int>(std::floor(cx2)), sw - d.offsetX);
    d.bottom = std::min(static_cast<int>(std::floor(cy2)), sh - d.offsetY);
    d.origin = data;
    return true;
}

uint32_t* PixelAddress(const DirectPixels& d, int x, int y) {
    return d.origin + static_cast<ptrdiff_t>(y + d.offsetY) * d.stride + (x + d.offsetX);
}

void MarkWritten(const DirectPixels& d, int x, int y, int w, int h) {
    cairo_surface_mark_dirty_rectangle(d.surface, x + d.offsetX, y + d.offsetY, w, h);
}

// Pixels handed to a context that does not draw into memory (a window):
// cairo reads them where they are.
void PaintPixels(wxDC& dc, const uint32_t* pixels, int w, int h, int x, int y) {
    cairo_t* cr = CairoOf(dc);
    if (cr) {
        cairo_surface_t* s = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels)), CAIRO_FORMAT_RGB24, w, h, w * 4);
        cairo_save(cr);
        cairo_set_source_surface(cr, s, x, y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, x, y, w, h);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
        return;
    }
    PaintThroughBitmap(dc, pixels, w, h, x, y);
}
#else
// Other toolkits: the pixels go through a bitmap of the toolkit.
bool FindDirectPixels(wxDC&, DirectPixels&) { return false; }
uint32_t* PixelAddress(const DirectPixels& d, int x, int y) { return d.origin + static_cast<ptrdiff_t>(y) * d.stride + x; }
void MarkWritten(const DirectPixels&, int, int, int, int) {}
void PaintPixels(wxDC& dc, const uint32_t* pixels, int w, int h, int x, int y) {
    PaintThroughBitmap(dc, pixels, w, h, x, y);
}
#endif

// The part of a w x h picture at (x, y) that lands on writable pixels, in
// picture coordinates; false when none does.
bool VisiblePart(const DirectPixels& d, int x, int y, int w, int h, PixelPart& part) {
    part.x0 = std::max(0, d.left - x);
    part.y0 = std::max(0, d.top - y);
    part.x1 = std::min(w, d.right - x);
    part.y1 = std::min(h, d.bottom - y);
    return part.x0 < part.x1 && part.y0 < part.y1;
}

} // namespace

void FillPixels(wxDC& dc, const wxRect& r, const wxColour& colour) {
    if (r.width <= 0 || r.height <= 0) return;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(colour));
        dc.DrawRectangle(r);
        return;
    }
    PixelPart part;
    if (!VisiblePart(d, r.x, r.y, r.width, r.height, part)) return;
    const uint32_t p = PackPixel(colour.Red(), colour.Green(), colour.Blue());
    for (int j = part.y0; j < part.y1; ++j) std::fill_n(PixelAddress(d, r.x + part.x0, r.y + j), part.x1 - part.x0, p);
    MarkWritten(d, r.x + part.x0, r.y + part.y0, part.x1 - part.x0, part.y1 - part.y0);
}

void DrawBox(wxDC& dc, const wxRect& r, const wxColour& edge, const wxColour* fill) {
    if (r.width <= 0 || r.height <= 0) return;
    FillPixels(dc, wxRect(r.x, r.y, r.width, 1), edge);
    if (r.height > 1) FillPixels(dc, wxRect(r.x, r.GetBottom(), r.width, 1), edge);
    if (r.height > 2) {
        FillPixels(dc, wxRect(r.x, r.y + 1, 1, r.height - 2), edge);
        if (r.width > 1) FillPixels(dc, wxRect(r.GetRight(), r.y + 1, 1, r.height - 2), edge);
        if (fill) FillPixels(dc, wxRect(r.x + 1, r.y + 1, r.width - 2, r.height - 2), *fill);
    }
}

void DrawTextFast(wxDC& dc, const wxString& text, int x, int y) {
    if (text.empty()) return;
#ifdef __WXGTK3__
    cairo_t* cr = CairoOf(dc);
    const wxFont& font = dc.GetFont();
    const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
    if (cr && info && info->description) {
        // One layout for the thread, made to fit each context it draws on.
        thread_local PangoLayout* layout = nullptr;
        if (!layout) layout = pango_cairo_create_layout(cr);
        else pango_cairo_update_layout(cr, layout);
        pango_layout_set_attributes(layout, nullptr);
        pango_layout_set_font_description(layout, info->description);
        const wxScopedCharBuffer utf8 = text.utf8_str();
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
        font.GTKSetPangoAttrs(layout);
        const wxColour c = dc.GetTextForeground();
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
        return;
    }
#endif
    dc.DrawText(text, x, y);
}

void FillAround(wxDC& dc, const wxRect& area, const wxRect& hole, const wxColour& colour) {
    const wxRect h = hole.Intersect(area);
    if (h.IsEmpty()) {
        FillPixels(dc, area, colour);
        return;
    }
    const wxRect parts[4] = {
        wxRect(area.x, area.y, area.width, h.y - area.y),                          // above
        wxRect(area.x, h.GetBottom() + 1, area.width, area.GetBottom() - h.GetBottom()),  // below
        wxRect(area.x, h.y, h.x - area.x, h.height),                                // left
        wxRect(h.GetRight() + 1, h.y, area.GetRight() - h.GetRight(), h.height),   // right
    };
    for (const wxRect& r : parts) FillPixels(dc, r, colour);
}

void DrawPicturePixels(wxDC& dc, const PicturePixels& picture, int x, int y) {
    if (picture.Empty()) return;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        PaintPixels(dc, picture.pixels.data(), picture.width, picture.height, x, y);
        return;
    }
    PixelPart part;
    if (!VisiblePart(d, x, y, picture.width, picture.height, part)) return;
    const size_t bytes = static_cast<size_t>(part.x1 - part.x0) * sizeof(uint32_t);
    for (int j = part.y0; j < part.y1; ++j)
        std::memcpy(PixelAddress(d, x + part.x0, y + j), &picture.pixels[static_cast<size_t>(j) * picture.width + part.x0],
                    bytes);
    MarkWritten(d, x + part.x0, y + part.y0, part.x1 - part.x0, part.y1 - part.y0);
}

void DrawScaledPicture(wxDC& dc, const uint8_t* rgb, int sw, int sh, int x, int y, int pw, int ph,
                       PicturePixels& scratch) {
    if (!rgb || sw <= 0 || sh <= 0 || pw <= 0 || ph <= 0) return;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        if (ScalePicture(rgb, sw, sh, pw, ph, scratch)) PaintPixels(dc, scratch.pixels.data(), pw, ph, x, y);
        return;
    }
    PixelPart part;
    if (!VisiblePart(d, x, y, pw, ph, part)) return;
    ScaleRgbPart(rgb, sw, sh, pw, ph, part, PixelAddress(d, x + part.x0, y + part.y0), d.stride);
    MarkWritten(d, x + part.x0, y + part.y0, part.x1 - part.x0, part.y1 - part.y0);
}
