// Texts drawn once. A text in a font and colour drawn over a plain
// background always gives the same pixels: a text drawn a second time is
// rendered into pixels of its own, and every later drawing of it copies
// them into the canvas. (A text seen for the first time, such as a live
// value that will not come again, is drawn straight.) The pixels are those
// DrawText (or DrawRotatedText at 90 degrees) gives on that background.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include "widgets/canvas.h"

// How the toolkit places the characters of fonts, measured once per font
// and shared by the TextSprites given the same store: a font's layout does
// not change, and measuring it takes longer than a window's first drawing.
// The main window keeps one for the windows it opens (WindowContext).
class GlyphMeasures {
public:
    GlyphMeasures();
    ~GlyphMeasures();
    GlyphMeasures(const GlyphMeasures&) = delete;
    GlyphMeasures& operator=(const GlyphMeasures&) = delete;

private:
    friend class TextSprites;
    struct Store;
    std::unique_ptr<Store> m_store;
};

class TextSprites {
public:
    TextSprites();
    ~TextSprites();
    // Measures fonts into `measures` (null: a store of its own).
    void ShareMeasures(std::shared_ptr<GlyphMeasures> measures);
    // How far beyond its extent a text's ink may reach: the margin of the
    // sprites around the extent, and of the pixels a drawing may change.
    static constexpr int kInkMargin = 4;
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
    // the text drawn whole. Other texts go to Draw. Only the pixels inside
    // clip (when given) change. ink (when given) receives a rectangle
    // holding every pixel the text changed (or may have, where it went to
    // Draw).
    void DrawChanging(Canvas& canvas, const wxFont& font, const wxColour& colour, const wxColour& background,
                      const std::string& text, int x, int y, const wxRect* clip = nullptr, wxRect* ink = nullptr);
    // The same into any device context, inside its clipping region: where
    // its pixels cannot be written directly, or the text is not composed,
    // drawn by the toolkit in the font and colour (the context's font and
    // text colour are then those).
    wxRect DrawChanging(wxDC& dc, const wxFont& font, const wxColour& colour, const wxColour& background,
                        const std::string& text, int x, int y);
    // The same into pixels found before, inside their bounds, without
    // marking them written; false (nothing drawn) where the text is not
    // composed: the caller then draws it with the toolkit.
    bool DrawChanging(const DirectPixels& d, const wxFont& font, const wxColour& colour, const wxColour& background,
                      const std::string& text, int x, int y, wxRect* ink);
    // How far from x two texts drawn at x by DrawChanging give the same
    // pixels: both made of run characters alone, composed, the same up to
    // a character; 0 where that is not known.
    int SameUntil(const wxFont& font, const wxColour& colour, const wxColour& background, const std::string& a,
                  const std::string& b);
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
    friend struct GlyphMeasures::Store;  // keeps RunAdvances
    struct Sprite {
        int w = 0, h = 0;        // the box of the pixels
        int dx = 0, dy = 0;      // from (x, y) of a drawing to the box
        wxSize extent;           // of the text, unrotated
        std::vector<uint32_t> px;  // 0: the background's own pixel
        std::vector<uint8_t> ink;  // 1 where the pixel differs from the background
        wxRect inked;            // the box of those pixels, in the box of the pixels
    };
    // The characters of a run drawn from single sprites.
    static constexpr const char* kRunCharacters = "0123456789.,:+- ";
    static constexpr int kRunCount = 16;  // characters in kRunCharacters
    // The index of each byte in kRunCharacters, -1 for the others: looked
    // up for every character a composition places.
    struct RunTable {
        int8_t index[256];
        constexpr RunTable() : index() {
            for (int i = 0; i < 256; ++i) index[i] = -1;
            for (int i = 0; kRunCharacters[i]; ++i)
                index[static_cast<unsigned char>(kRunCharacters[i])] = static_cast<int8_t>(i);
        }
    };
    static int RunIndex(char ch) {
        static constexpr RunTable kTable{};
        return kTable.index[static_cast<unsigned char>(ch)];
    }
    // Whether a head followed by a run composes as the whole text; where
    // the run starts after it (1/1024 pixel).
    struct Join {
        bool ok = false;
        int64_t headUnits = 0;
    };
    // How the toolkit places the run characters of a font, in 1/1024
    // pixel: the width of one between two others, or first before another;
    // the offset of one after another. Measured once per font.
    struct RunAdvances {
        bool measured = false;  // the advances are known
        int width[kRunCount][kRunCount][kRunCount] = {};
        int first[kRunCount][kRunCount] = {}, offset[kRunCount][kRunCount] = {};
    };
    std::shared_ptr<const RunAdvances> AdvancesOf(const std::string& fontName, const wxFont& font);
    // Per font: the coverage sprites (white drawn on black) of the run's
    // characters, how they are placed, and per colour, background and head
    // whether the composition gives the whole text's pixels.
    struct Glyphs {
        Sprite glyph[128];
        std::shared_ptr<const RunAdvances> advances;
        std::unordered_map<std::string, Join> joins;  // colour, background and head (empty: the run's pairs)
    };
    Glyphs& GlyphsOf(const wxFont& font);
    // Whether the head's sprite (none for an empty head) with the run
    // composed beside it gives what the toolkit draws; checked once per
    // colour, background and head.
    const Join& Joins(Glyphs& g, const wxFont& font, const wxColour& colour, const wxColour& background,
                      const std::string& head, const std::string& run);
    // How far a run character between two others moves the next one on
    // ('\0' before: the first of a text), and how far a character is
    // drawn from its place after another (1/1024 pixel).
    static int Advance(const Glyphs& g, char before, char ch, char next);
    static int Offset(const Glyphs& g, char before, char ch);
    // Composes a text as DrawChanging does over pixels whose part clip may
    // change, and gives the box of its ink; false where it is not composed.
    bool ComposeChanging(const wxFont& font, const wxColour& colour, const wxColour& background,
                         const std::string& text, int x, int y, uint32_t* pixels, int stride, const wxRect& clip,
                         wxRect* ink);
    // Composes a run of a text drawn at (x, y), starting headUnits after
    // x after the character `before` ('\0': none), over pixels whose part
    // [x0, x1) x [y0, y1) may change; answers the box of its ink.
    static wxRect Compose(const Glyphs& g, const std::string& run, uint32_t colour, uint32_t* pixels, int stride,
                          int x0, int y0, int x1, int y1, int x, int y, int64_t headUnits, char before);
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
    std::shared_ptr<GlyphMeasures> m_measures;
};
