// Texts drawn once. A text in a font and colour drawn over a plain
// background always gives the same pixels: a text drawn a second time is
// rendered into pixels of its own, and every later drawing of it copies
// them into the canvas. (A text seen for the first time, such as a live
// value that will not come again, is drawn straight.) The pixels are those
// DrawText (or DrawRotatedText at 90 degrees) gives on that background.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "widgets/canvas.h"

class TextSprites {
public:
    // How the text stands and what it covers.
    enum class Style {
        Plain,    // left to right, its top-left corner at (x, y); transparent
        Solid,    // the same over a box of its extent filled with the background
        Upright,  // written upwards from (x, y), the letters standing on their left side
    };
    // Draws text into canvas (not between BeginPixels and EndPixels), where
    // the pixels under it are `background`; only the pixels inside clip
    // (when given) change.
    void Draw(Canvas& canvas, const wxFont& font, const wxColour& colour, const wxColour& background,
              const std::string& text, int x, int y, Style style = Style::Plain, const wxRect* clip = nullptr);
    // Draws a text that changes often (a live value) as Draw does in
    // Style::Plain, over whatever lies under it, without laying it out:
    // the part up to its last space before a run of digits and signs comes
    // from its sprite, the run from coverage sprites of single characters
    // at their advances, joined as the toolkit joins the glyphs of a whole
    // text (their coverages added, then the colour put over the pixels
    // through them). Only where that was shown to give
    // exactly the pixels of the whole text: every pair of the run's
    // characters, and each head followed by a digit, compared once with
    // the text drawn whole. Other texts go to Draw.
    void DrawChanging(Canvas& canvas, const wxFont& font, const wxColour& colour, const wxColour& background,
                      const std::string& text, int x, int y);
    // Whether DrawChanging composes the runs of the font, colour and
    // background (tests).
    bool Composes(const wxFont& font, const wxColour& colour, const wxColour& background);
    // The extent of a text as GetTextExtent gives it, kept with its pixels.
    wxSize Extent(const wxFont& font, const std::string& text);

    size_t Count() const { return m_sprites.size(); }
    uint64_t Renders() const { return m_renders; }
    // Texts DrawChanging composed (tests).
    uint64_t Composed() const { return m_composed; }

private:
    struct Sprite {
        int w = 0, h = 0;        // the box of the pixels
        int dx = 0, dy = 0;      // from (x, y) of a drawing to the box
        wxSize extent;           // of the text, unrotated
        std::vector<uint32_t> px;  // 0: the background's own pixel
        std::vector<uint8_t> ink;  // 1 where the pixel differs from the background
    };
    // The characters of a run drawn from single sprites.
    static constexpr const char* kRunCharacters = "0123456789.,:+- ";
    // Per font: the coverage sprites (white drawn on black) of the run's
    // characters, and per colour, background and head whether the
    // composition gives the whole text's pixels.
    struct Glyphs {
        Sprite glyph[128];
        std::unordered_map<std::string, bool> joins;  // colour, background and head (empty: the run's pairs)
    };
    Glyphs& GlyphsOf(const wxFont& font);
    // Whether the head's sprite (none for an empty head) with the run
    // composed beside it gives what the toolkit draws; checked once per
    // colour, background and head.
    bool Joins(Glyphs& g, const wxFont& font, const wxColour& colour, const wxColour& background,
               const std::string& head, const std::string& run);
    // Composes a run at (x, y) over pixels whose part [x0, x1) x [y0, y1)
    // may change.
    static void Compose(const Glyphs& g, const std::string& run, uint32_t colour, uint32_t* pixels, int stride,
                        int x0, int y0, int x1, int y1, int x, int y);
    // A text's pixels in a box, over the background (Render).
    const Sprite& SpriteOf(const wxFont& font, const wxColour& colour, const wxColour& background,
                           const std::string& text);
    // The sprite's ink at (x, y), inside [x0, x1) x [y0, y1).
    static void Blit(uint32_t* pixels, int stride, int x0, int y0, int x1, int y1, const Sprite& s, int x, int y);
    // The font's description, kept for the font objects last asked about:
    // taking it from the toolkit costs more than drawing a short text.
    const std::string& FontName(const wxFont& font);
    std::string Key(const wxFont& font, const wxColour& colour, const wxColour& background,
                           const std::string& text, Style style);
    const Sprite& Render(std::string key, const wxFont& font, const wxColour& colour, const wxColour& background,
                         const std::string& text, Style style);

    std::unordered_map<std::string, Sprite> m_sprites;
    std::unordered_map<std::string, Glyphs> m_glyphs;  // by font
    std::unordered_set<std::string> m_seen;  // drawn once, straight
    Canvas m_scratch;
    uint64_t m_renders = 0;
    struct NamedFont {
        wxFont font;
        std::string name;
    };
    std::vector<NamedFont> m_named;  // the font objects last asked about
    uint64_t m_composed = 0;
};
