#include "widgets/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include <wx/graphics.h>
#include <wx/rawbmp.h>

#include "widgets/text.h"

#ifdef __WXGTK3__
#include <cairo.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#endif

namespace {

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
            p.Red() = static_cast<unsigned char>(v >> 16);
            p.Green() = static_cast<unsigned char>(v >> 8);
            p.Blue() = static_cast<unsigned char>(v);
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
#endif

} // namespace

#ifdef __WXGTK3__
// A memory context draws into an image surface: writable directly when the
// context only translates by whole pixels.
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

void MarkWritten(const DirectPixels& d, int x, int y, int w, int h) {
    cairo_surface_mark_dirty_rectangle(static_cast<cairo_surface_t*>(d.surface), x + d.offsetX, y + d.offsetY, w, h);
}

// Cairo reads the pixels where they are.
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
void MarkWritten(const DirectPixels&, int, int, int, int) {}
void PaintPixels(wxDC& dc, const uint32_t* pixels, int w, int h, int x, int y) {
    PaintThroughBitmap(dc, pixels, w, h, x, y);
}
#endif

void DrawTextFast(wxDC& dc, const wxString& text, int x, int y, wxRect* ink) {
    if (ink) *ink = wxRect();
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
        if (ink) {
            // The layout's own ink box, with a pixel for the edges that
            // antialiasing touches.
            PangoRectangle inked, logical;
            pango_layout_get_pixel_extents(layout, &inked, &logical);
            *ink = wxRect(x + inked.x, y + inked.y, inked.width, inked.height).Inflate(1, 1);
        }
        return;
    }
#endif
    dc.DrawText(text, x, y);
    // Without the layout at hand: the text's extent with room for letters
    // that overhang it.
    if (ink) *ink = wxRect(wxPoint(x, y), dc.GetTextExtent(text)).Inflate(4, 4);
}

#ifdef __WXGTK3__
namespace {

// The characters of a text's ending, whose glyphs are kept one by one.
constexpr const char* kEndingCharacters = "0123456789.,:+- ";
constexpr int kEndings = 16;
// Where a text starts or ends: no character before or after.
constexpr int kNone = kEndings;
// Heads kept per font; the set starts again when it is full.
constexpr size_t kMaxHeads = 512;

int EndingIndex(char c) {
    const char* at = c ? std::strchr(kEndingCharacters, c) : nullptr;
    return at ? static_cast<int>(at - kEndingCharacters) : -1;
}

// A text as a layout gives it in one run of one font.
struct Shaped {
    PangoFont* font = nullptr;  // the layout's, valid until its text changes
    int baseline = 0;           // pango units below the top
    std::vector<PangoGlyphInfo> glyphs;
};

// False where the layout makes more than one line or run of the text, or
// moves a glyph off the baseline.
bool ShapeOneRun(PangoLayout* layout, const std::string& text, Shaped& out) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (pango_layout_get_line_count(layout) != 1) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    if (!line || !line->runs || line->runs->next) return false;
    const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    if (!run || !run->item || !run->glyphs) return false;
    out.font = run->item->analysis.font;
    out.baseline = pango_layout_get_baseline(layout);
    out.glyphs.assign(run->glyphs->glyphs, run->glyphs->glyphs + run->glyphs->num_glyphs);
    for (const PangoGlyphInfo& g : out.glyphs)
        if (g.geometry.y_offset != 0) return false;
    return out.font != nullptr;
}

bool SameGlyph(const PangoGlyphInfo& a, const PangoGlyphInfo& b) {
    return a.glyph == b.glyph && a.geometry.width == b.geometry.width && a.geometry.x_offset == b.geometry.x_offset &&
           a.geometry.y_offset == b.geometry.y_offset;
}

bool SameGlyphs(const std::vector<PangoGlyphInfo>& a, const PangoGlyphInfo* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!SameGlyph(a[i], b[i])) return false;
    return true;
}

// The font options a layout drawn on cr takes: the surface's, with cr's
// own over them.
unsigned long FontOptionsHash(cairo_t* cr) {
    cairo_font_options_t* merged = cairo_font_options_create();
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), merged);
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(merged, own);
    const unsigned long hash = cairo_font_options_hash(merged);
    cairo_font_options_destroy(own);
    cairo_font_options_destroy(merged);
    return hash;
}

} // namespace

struct GlyphTexts::Impl {
    // A head's glyphs: alone (the whole text) and before an ending.
    struct Head {
        bool aloneKnown = false, aloneUsable = false, beforeKnown = false, beforeUsable = false;
        std::vector<PangoGlyphInfo> alone, before;
    };
    struct Font {
        PangoFontDescription* description = nullptr;
        unsigned long options = 0;
        PangoFont* font = nullptr;  // held
        int baseline = 0;
        // The glyph of each ending character between the characters before
        // and after it (kNone: the text's start or end), where shaping
        // shows that nothing further away moves it.
        bool usable = false;
        PangoGlyphInfo glyph[kEndings + 1][kEndings][kEndings + 1] = {};
        std::unordered_map<std::string, Head> heads;
        ~Font() {
            if (font) g_object_unref(font);
            if (description) pango_font_description_free(description);
        }
    };

    PangoLayout* layout = nullptr;  // for shaping
    PangoGlyphString* glyphs = nullptr;
    std::vector<std::unique_ptr<Font>> fonts;

    ~Impl() {
        if (glyphs) pango_glyph_string_free(glyphs);
        if (layout) g_object_unref(layout);
    }

    // The layout, made to lay out texts as DrawTextFast does on cr.
    PangoLayout* LayoutFor(cairo_t* cr, const PangoFontDescription* description) {
        if (!layout) layout = pango_cairo_create_layout(cr);
        else pango_cairo_update_layout(cr, layout);
        pango_layout_set_attributes(layout, nullptr);
        pango_layout_set_font_description(layout, description);
        return layout;
    }

    // Shapes text and takes each ending character's glyph between its
    // neighbours, or checks it against the one taken before; false where
    // the text is not one run of the font or a glyph differs.
    static bool Learn(PangoLayout* l, Font& f, const std::string& text, bool (&known)[kEndings + 1][kEndings][kEndings + 1]) {
        Shaped s;
        if (!ShapeOneRun(l, text, s) || s.glyphs.size() != text.size()) return false;
        if (!f.font) {
            f.font = s.font;
            g_object_ref(f.font);
            f.baseline = s.baseline;
        }
        if (s.font != f.font || s.baseline != f.baseline) return false;
        for (size_t i = 0; i < text.size(); ++i) {
            const int before = i == 0 ? kNone : EndingIndex(text[i - 1]);
            const int after = i + 1 == text.size() ? kNone : EndingIndex(text[i + 1]);
            const int c = EndingIndex(text[i]);
            if (!known[before][c][after]) {
                known[before][c][after] = true;
                f.glyph[before][c][after] = s.glyphs[i];
            } else if (!SameGlyph(f.glyph[before][c][after], s.glyphs[i])) {
                return false;
            }
        }
        return true;
    }

    Font& FontOf(cairo_t* cr, const PangoFontDescription* description, unsigned long options) {
        for (const std::unique_ptr<Font>& f : fonts)
            if (f->options == options && pango_font_description_equal(f->description, description)) return *f;
        if (fonts.size() >= 8) fonts.erase(fonts.begin());
        fonts.push_back(std::make_unique<Font>());
        Font& f = *fonts.back();
        f.description = pango_font_description_copy(description);
        f.options = options;
        PangoLayout* l = LayoutFor(cr, description);
        // Each character alone and each pair (the texts' edges), then every
        // three in a row: a glyph that differs between two places with the
        // same neighbours depends on more than them, and the font is not
        // drawn this way.
        bool known[kEndings + 1][kEndings][kEndings + 1] = {};
        for (int a = 0; a < kEndings; ++a) {
            if (!Learn(l, f, std::string(1, kEndingCharacters[a]), known)) return f;
            for (int b = 0; b < kEndings; ++b)
                if (!Learn(l, f, std::string{kEndingCharacters[a], kEndingCharacters[b]}, known)) return f;
        }
        std::string triples;
        for (int a = 0; a < kEndings; ++a)
            for (int b = 0; b < kEndings; ++b)
                for (int c = 0; c < kEndings; ++c) {
                    triples += kEndingCharacters[a];
                    triples += kEndingCharacters[b];
                    triples += kEndingCharacters[c];
                }
        f.usable = Learn(l, f, triples, known);
        return f;
    }

    // The glyphs of a head alone, or before an ending (whatever its first
    // character); null where they cannot be kept.
    const std::vector<PangoGlyphInfo>* HeadGlyphs(cairo_t* cr, Font& f, const std::string& text, bool beforeEnding) {
        auto found = f.heads.find(text);
        if (found == f.heads.end()) {
            if (f.heads.size() >= kMaxHeads) f.heads.clear();
            found = f.heads.emplace(text, Head()).first;
        }
        Head& h = found->second;
        bool& known = beforeEnding ? h.beforeKnown : h.aloneKnown;
        bool& usable = beforeEnding ? h.beforeUsable : h.aloneUsable;
        std::vector<PangoGlyphInfo>& glyphs = beforeEnding ? h.before : h.alone;
        if (!known) {
            known = true;
            usable = ShapeHead(cr, f, text, beforeEnding, glyphs);
        }
        return usable ? &glyphs : nullptr;
    }

    bool ShapeHead(cairo_t* cr, Font& f, const std::string& text, bool beforeEnding, std::vector<PangoGlyphInfo>& out) {
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return false;
        PangoLayout* l = LayoutFor(cr, f.description);
        Shaped s;
        if (!beforeEnding) {
            if (!ShapeOneRun(l, text, s) || s.font != f.font || s.baseline != f.baseline) return false;
            out = std::move(s.glyphs);
            return true;
        }
        // Before each ending character the head's glyphs stay the same, and
        // the character's own is the kept one after a blank.
        for (int c = 0; c < kEndings; ++c) {
            if (!ShapeOneRun(l, text + kEndingCharacters[c], s) || s.font != f.font || s.baseline != f.baseline ||
                s.glyphs.empty() || !SameGlyph(s.glyphs.back(), f.glyph[EndingIndex(' ')][c][kNone]))
                return false;
            s.glyphs.pop_back();
            if (c == 0) out = s.glyphs;
            else if (!SameGlyphs(out, s.glyphs.data(), s.glyphs.size())) return false;
        }
        return true;
    }

    // False (nothing drawn) where the text cannot be drawn from kept glyphs.
    bool Draw(wxDC& dc, const std::string& text, int x, int y) {
        cairo_t* cr = CairoOf(dc);
        const wxFont& font = dc.GetFont();
        const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
        if (!cr || !info || !info->description || font.GetUnderlined() || font.GetStrikethrough()) return false;
        // Glyphs are shaped for an unscaled image surface.
        cairo_surface_t* target = cairo_get_target(cr);
        if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
        Font& f = FontOf(cr, info->description, FontOptionsHash(cr));
        if (!f.usable) return false;
        // The ending: the longest end made of its characters that follows
        // a blank (or starts the text), without its leading blanks.
        size_t start = text.size();
        while (start > 0 && EndingIndex(text[start - 1]) >= 0) --start;
        while (start < text.size() && text[start] == ' ') ++start;
        if (start > 0 && text[start - 1] != ' ') start = text.size();
        const std::vector<PangoGlyphInfo>* head = nullptr;
        if (start > 0 && !(head = HeadGlyphs(cr, f, text.substr(0, start), start < text.size()))) return false;
        const size_t headGlyphs = head ? head->size() : 0, n = headGlyphs + (text.size() - start);
        if (!glyphs) glyphs = pango_glyph_string_new();
        pango_glyph_string_set_size(glyphs, static_cast<int>(n));
        if (head) std::copy(head->begin(), head->end(), glyphs->glyphs);
        for (size_t i = start; i < text.size(); ++i) {
            const int before = i == 0 ? kNone : EndingIndex(text[i - 1]);
            const int after = i + 1 == text.size() ? kNone : EndingIndex(text[i + 1]);
            glyphs->glyphs[headGlyphs + i - start] = f.glyph[before][EndingIndex(text[i])][after];
        }
        // The line's baseline as the glyphs' offset: the layout's places,
        // to the last bit.
        for (size_t i = 0; i < n; ++i) {
            glyphs->glyphs[i].geometry.y_offset = f.baseline;
            glyphs->log_clusters[i] = static_cast<int>(i);
        }
        const wxColour c = dc.GetTextForeground();
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, c.Alpha() / 255.0);
        cairo_move_to(cr, x, y);
        pango_cairo_show_glyph_string(cr, f.font, glyphs);
        cairo_restore(cr);
        return true;
    }
};
#else
struct GlyphTexts::Impl {
    bool Draw(wxDC&, const std::string&, int, int) { return false; }
};
#endif

GlyphTexts::GlyphTexts() : m_impl(std::make_unique<Impl>()) {}
GlyphTexts::~GlyphTexts() = default;

void GlyphTexts::Draw(wxDC& dc, const std::string& text, int x, int y) {
    if (text.empty()) return;
    if (m_impl->Draw(dc, text, x, y)) ++m_composed;
    else DrawTextFast(dc, ToUi(text), x, y);
}

std::vector<std::vector<GlyphAdvance>> GlyphAdvances(wxDC& dc, const std::vector<wxString>& texts) {
    std::vector<std::vector<GlyphAdvance>> all(texts.size());
#ifdef __WXGTK3__
    static_assert(kGlyphUnits == PANGO_SCALE, "glyph units are pango's");
    cairo_t* cr = CairoOf(dc);
    const wxFont& font = dc.GetFont();
    const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
    if (!cr || !info || !info->description) return all;
    // Laid out as DrawTextFast lays them out, one layout for all.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, info->description);
    for (size_t t = 0; t < texts.size(); ++t) {
        const wxScopedCharBuffer utf8 = texts[t].utf8_str();
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
        font.GTKSetPangoAttrs(layout);
        std::vector<GlyphAdvance>& advances = all[t];
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        bool whole = line && pango_layout_get_line_count(layout) == 1;
        for (GSList* r = whole ? line->runs : nullptr; r; r = r->next) {
            const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(r->data);
            for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
                const PangoGlyphInfo& g = run->glyphs->glyphs[i];
                whole = whole && g.geometry.y_offset == 0;
                advances.push_back(GlyphAdvance{g.geometry.width, g.geometry.x_offset});
            }
        }
        if (!whole || advances.size() != texts[t].length()) advances.clear();
    }
    g_object_unref(layout);
#else
    (void)dc;
#endif
    return all;
}

Canvas::~Canvas() {
    if (m_dc.IsOk()) m_dc.SelectObject(wxNullBitmap);
}

void Canvas::Create(int w, int h) {
    if (m_dc.IsOk()) m_dc.SelectObject(wxNullBitmap);
    m_bitmap = wxBitmap(std::max(1, w), std::max(1, h), 24);
    m_dc.SelectObject(m_bitmap);
    m_dc.SetBackground(*wxWHITE_BRUSH);
    m_dc.Clear();
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

CanvasPixels Canvas::BeginPixels() {
    CanvasPixels px;
    m_direct = DirectPixels();
    // The bitmap's own pixels, with no copy of the picture.
    if (m_allowDirect && FindDirectPixels(m_dc, m_direct) && m_direct.offsetX == 0 && m_direct.offsetY == 0) {
        px.pixels = m_direct.origin;
        px.stride = static_cast<int>(m_direct.stride);
        px.width = std::min(m_direct.right, m_bitmap.GetWidth());
        px.height = std::min(m_direct.bottom, m_bitmap.GetHeight());
        return px;
    }
    m_direct = DirectPixels();
    // Elsewhere: a copy of the picture, written back by EndPixels.
    m_dc.SelectObject(wxNullBitmap);
    px.width = m_bitmap.GetWidth();
    px.height = m_bitmap.GetHeight();
    px.stride = px.width;
    m_copy.assign(static_cast<size_t>(px.width) * px.height, 0xFFFFFFFFu);
    px.pixels = m_copy.data();
    wxNativePixelData data(m_bitmap);
    if (data) {
        wxNativePixelData::Iterator row(data);
        for (int y = 0; y < px.height; ++y) {
            wxNativePixelData::Iterator p = row;
            uint32_t* out = px.pixels + static_cast<size_t>(y) * px.stride;
            for (int x = 0; x < px.width; ++x, ++p)
                out[x] = 0xFF000000u | (uint32_t(p.Red()) << 16) | (uint32_t(p.Green()) << 8) | p.Blue();
            row.OffsetY(data, 1);
        }
    }
    return px;
}

void Canvas::EndPixels() {
    if (m_direct.surface) {
        MarkWritten(m_direct, 0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight());
        m_direct = DirectPixels();
        return;
    }
    {
        wxNativePixelData data(m_bitmap);
        if (data) {
            const int w = m_bitmap.GetWidth(), h = m_bitmap.GetHeight();
            wxNativePixelData::Iterator row(data);
            for (int y = 0; y < h; ++y) {
                wxNativePixelData::Iterator p = row;
                const uint32_t* in = m_copy.data() + static_cast<size_t>(y) * w;
                for (int x = 0; x < w; ++x, ++p) {
                    p.Red() = static_cast<unsigned char>(in[x] >> 16);
                    p.Green() = static_cast<unsigned char>(in[x] >> 8);
                    p.Blue() = static_cast<unsigned char>(in[x]);
                }
                row.OffsetY(data, 1);
            }
        }
    }
    m_dc.SelectObject(m_bitmap);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

wxImage Canvas::ToImage() {
    m_dc.SelectObject(wxNullBitmap);
    wxImage img = m_bitmap.ConvertToImage();
    m_dc.SelectObject(m_bitmap);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    return img;
}

void Canvas::CopyTo(wxDC& dc, int x, int y, int w, int h) {
    if (m_dc.IsOk() && w > 0 && h > 0) dc.Blit(x, y, w, h, &m_dc, x, y);
}
