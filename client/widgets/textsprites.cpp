#include "widgets/textsprites.h"

#include <algorithm>
#include <cstring>

#include "widgets/text.h"

namespace {

// The pixels around a text's extent where its ink may still fall (an
// overhanging letter).
constexpr int kPad = TextSprites::kInkMargin;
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

const std::string& TextSprites::FontName(const wxFont& font) {
    // The same font objects (fonts kept by the caller for several texts);
    // the fonts kept here keep their data from being reused by another.
    for (const NamedFont& n : m_named)
        if (n.font.GetRefData() == font.GetRefData()) return n.name;
    if (m_named.size() >= 8) m_named.erase(m_named.begin());
    m_named.push_back(NamedFont{font, FromUi(font.GetNativeFontInfoDesc())});
    return m_named.back().name;
}

std::string TextSprites::Key(const wxFont& font, const wxColour& colour, const wxColour& background,
                             const std::string& text, Style style) {
    std::string key = text;
    key += '\0';
    key += FontName(font);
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
                if (s.ink[i]) s.inked.Union(wxRect(x, y, 1, 1));
            }
    }
    return m_sprites.emplace(std::move(key), std::move(s)).first->second;
}

namespace {

// a x b / 255 rounded as the toolkit's compositing rounds it, in 16 bits
// (a x b + 0x80 and its sum with its high byte stay below 65536), which
// vectorises.
inline uint16_t Mul16(uint16_t a, uint16_t b) {
    const uint16_t t = static_cast<uint16_t>(a * b + 0x80);
    return static_cast<uint16_t>((t + (t >> 8)) >> 8);
}

} // namespace

void TextSprites::Blit(uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, const Sprite& s, int x, int y) {
    if (s.inked.IsEmpty()) return;
    const int left = x + s.dx, top = y + s.dy;
    // Only the box of the sprite's ink holds pixels to put.
    const int sx0 = std::max(s.inked.x, x0 - left), sx1 = std::min(s.inked.GetRight() + 1, x1 - left);
    const int sy1 = std::min(s.inked.GetBottom() + 1, y1 - top);
    for (int sy = std::max(s.inked.y, y0 - top); sy < sy1; ++sy) {
        uint32_t* row = pixels + static_cast<ptrdiff_t>(top + sy) * stride;
        const size_t base = static_cast<size_t>(sy) * s.w;
        for (int sx = sx0; sx < sx1; ++sx) {
            if (!s.ink[base + sx]) continue;
            const int cx = left + sx;
            row[cx] = (row[cx] & 0xFF000000u) | s.px[base + sx];
        }
    }
}

const TextSprites::Sprite& TextSprites::SpriteOf(const wxFont& font, const wxColour& colour,
                                                 const wxColour& background, const std::string& text) {
    std::string key = Key(font, colour, background, text, Style::Plain);
    const auto found = m_sprites.find(key);
    if (found != m_sprites.end()) return found->second;
    return Render(std::move(key), font, colour, background, text, Style::Plain);
}

struct GlyphMeasures::Store {
    std::unordered_map<std::string, std::shared_ptr<const TextSprites::RunAdvances>> measured;  // by font
};

GlyphMeasures::GlyphMeasures() : m_store(std::make_unique<Store>()) {}
GlyphMeasures::~GlyphMeasures() = default;

TextSprites::TextSprites() : m_measures(std::make_shared<GlyphMeasures>()) {}
TextSprites::~TextSprites() = default;

void TextSprites::ShareMeasures(std::shared_ptr<GlyphMeasures> measures) {
    m_measures = measures ? std::move(measures) : std::make_shared<GlyphMeasures>();
    m_glyphs.clear();  // their advances come from the store from now on
}

TextSprites::Glyphs& TextSprites::GlyphsOf(const wxFont& font) {
    const std::string& key = FontName(font);
    const auto found = m_glyphs.find(key);
    if (found != m_glyphs.end()) return found->second;
    Glyphs& g = m_glyphs[key];
    for (const char* ch = kRunCharacters; *ch; ++ch) {
        const std::string text(1, *ch);
        g.glyph[static_cast<unsigned char>(*ch)] = SpriteOf(font, *wxWHITE, *wxBLACK, text);
        m_sprites.erase(Key(font, *wxWHITE, *wxBLACK, text, Style::Plain));
    }
    g.advances = AdvancesOf(key, font);
    return g;
}

std::shared_ptr<const TextSprites::RunAdvances> TextSprites::AdvancesOf(const std::string& fontName,
                                                                        const wxFont& font) {
    auto& measured = m_measures->m_store->measured;
    const auto found = measured.find(fontName);
    if (found != measured.end()) return found->second;
    // How far each character moves the next one on, as the toolkit lays
    // out the run characters in threes: a kerned pair takes from the widths
    // of both of its glyphs, so a width depends on both neighbours.
    auto r = std::make_shared<RunAdvances>();
    if (!m_scratch.IsOk()) m_scratch.Create(1, 1);
    wxMemoryDC& measure = m_scratch.Dc();
    measure.SetFont(font);
    std::vector<wxString> texts;
    for (int i = 0; i < kRunCount; ++i)
        for (int j = 0; j < kRunCount; ++j) {
            texts.push_back(wxString::FromAscii(std::string{kRunCharacters[i], kRunCharacters[j]}.c_str()));
            for (int k = 0; k < kRunCount; ++k)
                texts.push_back(wxString::FromAscii(
                    std::string{kRunCharacters[i], kRunCharacters[j], kRunCharacters[k]}.c_str()));
        }
    const std::vector<std::vector<GlyphAdvance>> a = GlyphAdvances(measure, texts);
    r->measured = true;
    size_t t = 0;
    for (int i = 0; i < kRunCount; ++i)
        for (int j = 0; j < kRunCount; ++j) {
            const std::vector<GlyphAdvance>& pair = a[t++];
            // A first glyph in its place, as the run's first one is taken.
            r->measured = r->measured && pair.size() == 2 && pair[0].offset == 0;
            if (pair.size() == 2) {
                r->first[i][j] = pair[0].width;
                r->offset[i][j] = pair[1].offset;
            }
            for (int k = 0; k < kRunCount; ++k) {
                const std::vector<GlyphAdvance>& three = a[t++];
                r->measured = r->measured && three.size() == 3;
                if (three.size() == 3) r->width[i][j][k] = three[1].width;
            }
        }
    // A space moves nothing: a head ending in one is as wide before a run.
    const int space = RunIndex(' ');
    for (int j = 0; j < kRunCount; ++j) r->measured = r->measured && r->offset[space][j] == 0;
    return measured.emplace(fontName, std::move(r)).first->second;
}

int TextSprites::Advance(const Glyphs& g, char before, char ch, char next) {
    const int a = RunIndex(before), b = RunIndex(ch), c = RunIndex(next);
    if (b < 0 || c < 0) return 0;
    return a >= 0 ? g.advances->width[a][b][c] : g.advances->first[b][c];
}

int TextSprites::Offset(const Glyphs& g, char before, char ch) {
    const int a = RunIndex(before), b = RunIndex(ch);
    return a >= 0 && b >= 0 ? g.advances->offset[a][b] : 0;
}

namespace {
// The whole pixel the toolkit puts a glyph at: the nearest, a half up.
int PixelOfUnits(int64_t units) {
    return static_cast<int>((units + kGlyphUnits / 2 - (units < -kGlyphUnits / 2 ? kGlyphUnits - 1 : 0)) / kGlyphUnits);
}
} // namespace

wxRect TextSprites::Compose(const Glyphs& g, const std::string& run, uint32_t colour, uint32_t* pixels, int stride,
                            int x0, int y0, int x1, int y1, int x, int y, int64_t headUnits, char before) {
    if (run.empty()) return wxRect();
    // Each glyph at the whole pixel nearest its position in the text (the
    // positions advance in fractions of a pixel, a kerned pair less).
    thread_local std::vector<int> at;
    at.resize(run.size());
    int64_t units = headUnits;
    for (size_t i = 0; i < run.size(); ++i) {
        at[i] = PixelOfUnits(units + Offset(g, i > 0 ? run[i - 1] : before, run[i]));
        units += Advance(g, i > 0 ? run[i - 1] : before, run[i], i + 1 < run.size() ? run[i + 1] : '\0');
    }
    // The box of the run, its coverage added up glyph by glyph.
    const Sprite& any = g.glyph[static_cast<unsigned char>(run[0])];
    const int first = at[0];
    const int left = x + first + any.dx, top = y + any.dy;
    int w = 0;
    for (size_t i = 0; i < run.size(); ++i)
        w = std::max(w, at[i] - first + g.glyph[static_cast<unsigned char>(run[i])].w);
    const int h = any.h;
    wxRect inked;  // in the run's box
    for (size_t i = 0; i < run.size(); ++i) {
        const Sprite& s = g.glyph[static_cast<unsigned char>(run[i])];
        if (!s.inked.IsEmpty())
            inked.Union(wxRect(s.inked.x + at[i] - first, s.inked.y, s.inked.width, s.inked.height));
    }
    if (inked.IsEmpty()) return wxRect();
    const wxRect ink(left + inked.x, top + inked.y, inked.width, inked.height);
    // Only the inked columns and rows of the box that may change are
    // composed: the mask covers [mx0, mx1) x [my0, my1) of the box.
    const int mx0 = std::max({0, x0 - left, inked.x}), mx1 = std::min({w, x1 - left, inked.GetRight() + 1});
    const int my0 = std::max({0, y0 - top, inked.y}), my1 = std::min({h, y1 - top, inked.GetBottom() + 1});
    if (mx0 >= mx1 || my0 >= my1) return ink;
    const int mw = mx1 - mx0;
    thread_local std::vector<uint32_t> mask;
    mask.assign(static_cast<size_t>(mw) * (my1 - my0), 0);
    for (size_t i = 0; i < run.size(); ++i) {
        const Sprite& s = g.glyph[static_cast<unsigned char>(run[i])];
        const int col = at[i] - first;
        // The glyph's columns inside the mask; a glyph beside it adds nothing.
        const int sx0 = std::max(0, mx0 - col), sx1 = std::min(s.w, mx1 - col);
        if (sx0 >= sx1) continue;
        // Where two glyphs cover a pixel their coverages add up, channel by
        // channel up to full (the fourth byte of a coverage is always 0).
        const int bytes = 4 * (sx1 - sx0);
        for (int sy = my0; sy < s.h && sy < my1; ++sy) {
            const auto* in = reinterpret_cast<const uint8_t*>(s.px.data() + static_cast<size_t>(sy) * s.w + sx0);
            auto* out =
                reinterpret_cast<uint8_t*>(mask.data() + static_cast<size_t>(sy - my0) * mw + (col + sx0 - mx0));
            for (int k = 0; k < bytes; ++k) {
                uint8_t sum = static_cast<uint8_t>(out[k] + in[k]);
                sum |= static_cast<uint8_t>(-(sum < out[k]));  // a saturating add
                out[k] = sum;
            }
        }
    }
    // The colour over the pixels through the coverage, channel by channel:
    // under x (255 - k) + colour x k. A channel without coverage (k = 0,
    // always so in the fourth byte) keeps its value, a full one takes the
    // colour's: one formula for every byte, in 16-bit steps.
    thread_local std::vector<uint8_t> over;
    over.resize(static_cast<size_t>(mw) * 4);
    for (int mx = 0; mx < mw; ++mx) std::memcpy(&over[static_cast<size_t>(mx) * 4], &colour, 4);
    const int bytes = mw * 4;
    for (int my = my0; my < my1; ++my) {
        auto* d = reinterpret_cast<uint8_t*>(pixels + static_cast<ptrdiff_t>(top + my) * stride + left + mx0);
        const auto* k = reinterpret_cast<const uint8_t*>(mask.data() + static_cast<size_t>(my - my0) * mw);
        const uint8_t* o = over.data();
        for (int j = 0; j < bytes; ++j) {
            const uint16_t v =
                static_cast<uint16_t>(Mul16(d[j], static_cast<uint16_t>(255 - k[j])) + Mul16(o[j], k[j]));
            d[j] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    return ink;
}

const TextSprites::Join& TextSprites::Joins(Glyphs& g, const wxFont& font, const wxColour& colour,
                                            const wxColour& background, const std::string& head,
                                            const std::string& run) {
    std::string key = Key(font, colour, background, head, Style::Plain);
    const auto found = g.joins.find(key);
    if (found != g.joins.end()) return found->second;
    if (g.joins.size() >= kMaxSprites) g.joins.clear();
    Join join;
    // Where the head's last character (a space) ends when the run follows.
    if (!head.empty() && g.advances->measured) {
        wxMemoryDC& measure = m_scratch.Dc();
        measure.SetFont(font);
        const std::vector<GlyphAdvance> a = GlyphAdvances(measure, {ToUi(head)})[0];
        // The head ends in a space, which no run character kerns with.
        join.ok = a.size() == head.size() && head.back() == ' ';
        for (size_t i = 0; join.ok && i < a.size(); ++i) join.headUnits += a[i].width;
    }
    join.ok = g.advances->measured && (head.empty() || join.ok);
    if (join.ok) {
        const std::string text = head + run;
        const Sprite whole = SpriteOf(font, colour, background, text);
        m_sprites.erase(Key(font, colour, background, text, Style::Plain));
        std::vector<uint32_t> composed(static_cast<size_t>(whole.w) * whole.h, PixelOf(background));
        if (!head.empty()) {
            const Sprite& h = SpriteOf(font, colour, background, head);
            Blit(composed.data(), whole.w, 0, 0, whole.w, whole.h, h, -whole.dx, -whole.dy);
        }
        Compose(g, run, PixelOf(colour), composed.data(), whole.w, 0, 0, whole.w, whole.h, -whole.dx, -whole.dy,
                join.headUnits, head.empty() ? '\0' : head.back());
        join.ok = composed == whole.px;
    }
    return g.joins.emplace(std::move(key), join).first->second;
}


int TextSprites::SameUntil(const wxFont& font, const wxColour& colour, const wxColour& background,
                           const std::string& a, const std::string& b) {
    size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    if (k == 0 || a[0] == ' ' || b[0] == ' ' || !Composes(font, colour, background)) return 0;
    for (const std::string* t : {&a, &b})
        for (char ch : *t)
            if (RunIndex(ch) < 0) return 0;
    const Glyphs& g = GlyphsOf(font);
    // Glyphs before k stand where they stood; glyph k may move (its left
    // neighbour's width depends on it), and its ink starts a margin left.
    int from = -1;
    for (const std::string* t : {&a, &b}) {
        if (k >= t->size()) continue;
        int64_t units = 0;
        for (size_t i = 0; i < k; ++i) units += Advance(g, i > 0 ? (*t)[i - 1] : '\0', (*t)[i], (*t)[i + 1]);
        const int at = PixelOfUnits(units + Offset(g, (*t)[k - 1], (*t)[k]));
        from = from < 0 ? at : std::min(from, at);
    }
    return std::max(0, from - kPad);
}

bool TextSprites::Composes(const wxFont& font, const wxColour& colour, const wxColour& background) {
    // Every pair of the run's characters.
    static const std::string probe = [] {
        std::string p;
        for (const char* a = kRunCharacters; *a; ++a)
            for (const char* b = kRunCharacters; *b; ++b) {
                p += *a;
                p += *b;
            }
        return p;
    }();
    return Joins(GlyphsOf(font), font, colour, background, std::string(), probe).ok;
}

bool TextSprites::ComposeChanging(const wxFont& font, const wxColour& colour, const wxColour& background,
                                  const std::string& text, int x, int y, uint32_t* pixels, int stride,
                                  const wxRect& clip, wxRect* ink) {
    // The run: the longest end of the text made of the run's characters,
    // starting after a space (or at the text's start).
    size_t start = text.size();
    while (start > 0 && RunIndex(text[start - 1]) >= 0) --start;
    while (start < text.size() && text[start] == ' ') ++start;
    if (start == text.size() || (start > 0 && text[start - 1] != ' ') || !Composes(font, colour, background))
        return false;
    Glyphs& g = GlyphsOf(font);
    const std::string head = text.substr(0, start);
    const Join* join = head.empty() ? nullptr : &Joins(g, font, colour, background, head, "0");
    if (join && !join->ok) return false;
    ++m_composed;
    const int x0 = clip.x, y0 = clip.y, x1 = clip.x + clip.width, y1 = clip.y + clip.height;
    const std::string run = text.substr(start);
    // The head's sprite first: the run lies beside it, after a space.
    wxRect inked;
    int64_t headUnits = 0;
    if (join) {
        const Sprite& h = SpriteOf(font, colour, background, head);
        Blit(pixels, stride, x0, y0, x1, y1, h, x, y);
        if (!h.inked.IsEmpty()) inked = wxRect(x + h.dx + h.inked.x, y + h.dy + h.inked.y, h.inked.width, h.inked.height);
        headUnits = join->headUnits;
    }
    const wxRect composed = Compose(g, run, PixelOf(colour), pixels, stride, x0, y0, x1, y1, x, y, headUnits,
                                    join ? head.back() : '\0');
    if (ink) *ink = inked.IsEmpty() ? composed : composed.IsEmpty() ? inked : inked.Union(composed);
    return true;
}

void TextSprites::DrawChanging(Canvas& canvas, const wxFont& font, const wxColour& colour,
                               const wxColour& background, const std::string& text, int x, int y, const wxRect* clip,
                               wxRect* ink) {
    if (ink) *ink = wxRect();
    if (text.empty() || !canvas.IsOk()) return;
    // The pixels are taken only for a font that composes (elsewhere they
    // may be a copy of the whole canvas).
    if (Composes(font, colour, background)) {
        CanvasAccess a(canvas);
        const CanvasPixels& p = a.Pixels();
        const wxRect all(0, 0, p.width, p.height);
        if (ComposeChanging(font, colour, background, text, x, y, p.pixels, p.stride, clip ? all.Intersect(*clip) : all,
                            ink))
            return;
    }
    Draw(canvas, font, colour, background, text, x, y, Style::Plain, clip);
    // Where the sprite or the drawing may have put ink.
    if (ink) *ink = wxRect(wxPoint(x, y), Extent(font, text)).Inflate(kPad, kPad);
}

wxRect TextSprites::DrawChanging(wxDC& dc, const wxFont& font, const wxColour& colour, const wxColour& background,
                                 const std::string& text, int x, int y) {
    if (text.empty()) return wxRect();
    DirectPixels d;
    wxRect ink;
    if (FindDirectPixels(dc, d) && DrawChanging(d, font, colour, background, text, x, y, &ink)) {
        const wxRect changed = ink.Intersect(d.Bounds());
        if (!changed.IsEmpty()) MarkWritten(d, changed.x, changed.y, changed.width, changed.height);
        return ink;
    }
    // The toolkit's own drawing.
    dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawTextFast(dc, ToUi(text), x, y, &ink);
    return ink;
}

bool TextSprites::DrawChanging(const DirectPixels& d, const wxFont& font, const wxColour& colour,
                               const wxColour& background, const std::string& text, int x, int y, wxRect* ink) {
    if (ink) *ink = wxRect();
    if (text.empty()) return true;
    // Bounds beside the surface (a slot beyond the strip's right edge) let
    // nothing change: the composition then only measures the ink.
    return ComposeChanging(font, colour, background, text, x, y, d.At(0, 0), static_cast<int>(d.stride), d.Bounds(),
                           ink);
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
    Blit(p.pixels, p.stride, x0, y0, x1, y1, s, x, y);
}
