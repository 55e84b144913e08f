// The toolkit seam for drawing straight into pixels. On GTK 3 a memory
// device context draws with cairo into an image surface whose pixels
// (0x00RRGGBB words) can be written in place; FindDirectPixels finds them.
// Canvas is the one off-screen picture of the client: a bitmap selected
// into a memory context for the texts, whose pixels the curves, pictures
// and fills are written into directly (through a copy where the toolkit
// gives no direct access). The only place that includes cairo and pango.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

// The pixels of a device context that draws into memory: where pixel
// (x, y) of the context lies, and the part of the context they cover.
struct DirectPixels {
    uint32_t* origin = nullptr;  // the surface's first pixel
    ptrdiff_t stride = 0;        // pixels
    int left = 0, top = 0, right = 0, bottom = 0;  // writable context pixels: [left, right) x [top, bottom)
    int offsetX = 0, offsetY = 0;  // surface pixel of context pixel (0, 0)
    void* surface = nullptr;

    uint32_t* At(int x, int y) const { return origin + static_cast<ptrdiff_t>(y + offsetY) * stride + (x + offsetX); }
    // The writable pixels as a rectangle (empty where there are none).
    wxRect Bounds() const { return wxRect(left, top, std::max(0, right - left), std::max(0, bottom - top)); }
    // The writable pixels limited to those inside r.
    void LimitTo(const wxRect& r) {
        left = std::max(left, r.x);
        top = std::max(top, r.y);
        right = std::min(right, r.GetRight() + 1);
        bottom = std::min(bottom, r.GetBottom() + 1);
    }
};
// False where the context's pixels cannot be written directly (a window,
// a scaled or rotated context, another toolkit).
bool FindDirectPixels(wxDC& dc, DirectPixels& d);
// Tells the context that the pixels of a rectangle were written.
void MarkWritten(const DirectPixels& d, int x, int y, int w, int h);
// Hands w x h pixels to a context whose pixels are not at hand (a window):
// drawn at (x, y) as they are.
void PaintPixels(wxDC& dc, const uint32_t* pixels, int w, int h, int x, int y);
// One line of text with the context's font and text colour, its top-left
// corner at (x, y), drawn as DrawText draws it but without measuring it.
// ink (when given) receives a rectangle that holds every pixel the text
// changed (empty for an empty text).
void DrawTextFast(wxDC& dc, const wxString& text, int x, int y, wxRect* ink = nullptr);

// Texts that change often (live values) drawn as DrawTextFast draws them
// but without laying each one out. A text is a head, up to the blank
// before its ending of digits and signs, and that ending: the head's glyphs
// are shaped once per head and font, the ending's characters once each,
// and the glyphs go to the toolkit at the places a layout of the whole
// text gives them, so the pixels are the same. A font is drawn that way
// only where its shaping shows the places to be the same (every pair of the
// ending's characters, and each head before a digit, shaped whole); other
// texts, fonts and contexts go to DrawTextFast.
class GlyphTexts {
public:
    GlyphTexts();
    ~GlyphTexts();
    GlyphTexts(const GlyphTexts&) = delete;
    GlyphTexts& operator=(const GlyphTexts&) = delete;

    // The text (UTF-8) with the context's font and text colour, its
    // top-left corner at (x, y).
    void Draw(wxDC& dc, const std::string& text, int x, int y);
    // Texts drawn from kept glyphs (tests).
    uint64_t Composed() const { return m_composed; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint64_t m_composed = 0;
};

// Where the glyphs of one-line texts go as the toolkit lays them out in the
// context's font, one per character, in 1/1024 pixel: each glyph moves the
// next on by its width and is drawn offset from its place (the font's
// kerning of a pair changes both glyphs' widths and moves the second); the
// toolkit then puts each glyph at the whole pixel nearest its position.
// Per text; empty where the layout is not at hand or a character does not
// make one glyph.
struct GlyphAdvance {
    int width = 0, offset = 0;
};
std::vector<std::vector<GlyphAdvance>> GlyphAdvances(wxDC& dc, const std::vector<wxString>& texts);
constexpr int kGlyphUnits = 1024;

// Rows of `stride` pixels of a canvas, width x height of them.
struct CanvasPixels {
    uint32_t* pixels = nullptr;
    int stride = 0, width = 0, height = 0;
};

class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // A white picture of w x h (at least 1 x 1).
    void Create(int w, int h);
    bool IsOk() const { return m_bitmap.IsOk(); }
    int Width() const { return m_bitmap.IsOk() ? m_bitmap.GetWidth() : 0; }
    int Height() const { return m_bitmap.IsOk() ? m_bitmap.GetHeight() : 0; }
    wxMemoryDC& Dc() { return m_dc; }
    const wxBitmap& Bitmap() const { return m_bitmap; }

    // The pixels, for writing between BeginPixels and EndPixels; no drawing
    // through the context in between.
    CanvasPixels BeginPixels();
    void EndPixels();

    // A copy of the picture (tests).
    wxImage ToImage();
    // Draws the part (x, y, w, h) of the picture into dc at the same place.
    void CopyTo(wxDC& dc, int x, int y, int w, int h);
    // Turns off the direct access to the bitmap's own pixels (tests of the
    // way other toolkits go).
    void SetDirect(bool on) { m_allowDirect = on; }

private:
    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
    bool m_allowDirect = true;
    DirectPixels m_direct;      // surface set while the pixels are the bitmap's own
    std::vector<uint32_t> m_copy;  // otherwise a copy, written back at the end
};

// The pixels of a canvas for the life of the object.
class CanvasAccess {
public:
    explicit CanvasAccess(Canvas& canvas) : m_canvas(canvas), m_px(canvas.BeginPixels()) {}
    ~CanvasAccess() { m_canvas.EndPixels(); }
    CanvasAccess(const CanvasAccess&) = delete;
    CanvasAccess& operator=(const CanvasAccess&) = delete;
    const CanvasPixels& Pixels() const { return m_px; }

private:
    Canvas& m_canvas;
    CanvasPixels m_px;
};
