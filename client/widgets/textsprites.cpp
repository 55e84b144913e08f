#include "widgets/textsprites.h"

#include <algorithm>

#include "widgets/text.h"

namespace {

// The pixels around a text's extent where its ink may still fall (an
// overhanging letter).
constexpr int kPad = 4;
// Texts kept; the set starts again when it is full.
constexpr size_t kMaxSprites = 4096;

uint32_t PixelOf(const wxColour& c) {
    return (static_cast<uint32_t>(c.Red()) << 16) | (static_cast<uint32_t>(c.Green()) << 8) | c.Blue();
}

} // namespace

wxSize TextSprites::Extent(const wxFont& font, const std::string& text) {
    std::string key = Key(font, *wxBLACK, *wxWHITE, text, Style::Plain);
    const auto found = m_sprites.find(key);
    if (found != m_sprites.end()) return found->second.extent;
    return Render(std::move(key), font, *wxBLACK, *wxWHITE, text, Style::Plain).extent;
}

std::string TextSprites::Key(const wxFont& font, const wxColour& colour, const wxColour& background,
                             const std::string& text, Style style) {
    std::string key = text;
    key += '\0';
    key += FromUi(font.GetNativeFontInfoDesc());
    key += '\0';
    const uint32_t c = PixelOf(colour), b = PixelOf(background);
    key.append(reinterpret_cast<const char*>(&c), sizeof c);
    key.append(reinterpret_cast<const char*>(&b), sizeof b);
    key += static_cast<char>(style);
    return key;
}

const TextSprites::Sprite& TextSprites::Render(std::string key, const wxFont& font, const wxColour& colour,
                                               const wxColour& background, const std::string& text, Style style) {
    if (m_sprites.size() >= kMaxSprites) m_sprites.clear();
    const uint32_t b = PixelOf(background);

    ++m_renders;
    Sprite s;
    if (!m_scratch.IsOk()) m_scratch.Create(1, 1);
    wxMemoryDC& measure = m_scratch.Dc();
    measure.SetFont(font);
    s.extent = measure.GetTextExtent(ToUi(text));
    const bool upright = style == Style::Upright;
    const int tw = upright ? s.extent.y : s.extent.x, th = upright ? s.extent.x : s.extent.y;
    s.w = tw + 2 * kPad;
    s.h = th + 2 * kPad;
    s.dx = -kPad;
    s.dy = upright ? -s.extent.x - kPad : -kPad;
    if (m_scratch.Width() < s.w || m_scratch.Height() < s.h)
        m_scratch.Create(std::max(s.w, m_scratch.Width()), std::max(s.h, m_scratch.Height()));
    {
        CanvasAccess a(m_scratch);
        const CanvasPixels& p = a.Pixels();
        for (int y = 0; y < s.h && y < p.height; ++y)
            std::fill(p.pixels + static_cast<size_t>(y) * p.stride,
                      p.pixels + static_cast<size_t>(y) * p.stride + std::min(s.w, p.width), b);
    }
    wxMemoryDC& dc = m_scratch.Dc();
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetTextBackground(background);
    dc.SetBackgroundMode(style == Style::Solid ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
    if (upright) dc.DrawRotatedText(ToUi(text), kPad, kPad + s.extent.x, 90);
    else dc.DrawText(ToUi(text), kPad, kPad);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    s.px.assign(static_cast<size_t>(s.w) * s.h, 0);
    s.ink.assign(static_cast<size_t>(s.w) * s.h, 0);
    {
        CanvasAccess a(m_scratch);
        const CanvasPixels& p = a.Pixels();
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x) {
                const uint32_t v = p.pixels[static_cast<size_t>(y) * p.stride + x] & 0xFFFFFFu;
                const size_t i = static_cast<size_t>(y) * s.w + x;
                s.px[i] = v;
                // A solid box covers what lies under it with the background.
                const bool box = style == Style::Solid && x >= kPad && y >= kPad && x < kPad + tw && y < kPad + th;
                s.ink[i] = v != b || box ? 1 : 0;
            }
    }
    return m_sprites.emplace(std::move(key), std::move(s)).first->second;
}

void TextSprites::Draw(Canvas& canvas, const wxFont& font, const wxColour& colour, const wxColour& background,
                       const std::string& text, int x, int y, Style style, const wxRect* clip) {
    if (text.empty() || !canvas.IsOk()) return;
    std::string key = Key(font, colour, background, text, style);
    auto found = m_sprites.find(key);
    if (found == m_sprites.end() && m_seen.insert(key).second) {
        if (m_seen.size() >= kMaxSprites) m_seen.clear();
        wxMemoryDC& dc = canvas.Dc();
        dc.SetFont(font);
        dc.SetTextForeground(colour);
        dc.SetTextBackground(background);
        dc.SetBackgroundMode(style == Style::Solid ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
        if (clip) dc.SetClippingRegion(*clip);
        if (style == Style::Upright) dc.DrawRotatedText(ToUi(text), x, y, 90);
        else if (style == Style::Plain) DrawTextFast(dc, ToUi(text), x, y);  // no box to measure
        else dc.DrawText(ToUi(text), x, y);
        if (clip) dc.DestroyClippingRegion();
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        return;
    }
    const Sprite& s = found != m_sprites.end() ? found->second
                                               : Render(std::move(key), font, colour, background, text, style);
    CanvasAccess a(canvas);
    const CanvasPixels& p = a.Pixels();
    int x0 = 0, y0 = 0, x1 = p.width, y1 = p.height;
    if (clip) {
        x0 = std::max(x0, clip->x);
        y0 = std::max(y0, clip->y);
        x1 = std::min(x1, clip->x + clip->width);
        y1 = std::min(y1, clip->y + clip->height);
    }
    const int left = x + s.dx, top = y + s.dy;
    for (int sy = 0; sy < s.h; ++sy) {
        const int cy = top + sy;
        if (cy < y0 || cy >= y1) continue;
        uint32_t* row = p.pixels + static_cast<size_t>(cy) * p.stride;
        const size_t base = static_cast<size_t>(sy) * s.w;
        for (int sx = 0; sx < s.w; ++sx) {
            const int cx = left + sx;
            if (cx < x0 || cx >= x1 || !s.ink[base + sx]) continue;
            row[cx] = (row[cx] & 0xFF000000u) | s.px[base + sx];
        }
    }
}
