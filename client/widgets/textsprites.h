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
    // The extent of a text as GetTextExtent gives it, kept with its pixels.
    wxSize Extent(const wxFont& font, const std::string& text);

    size_t Count() const { return m_sprites.size(); }
    uint64_t Renders() const { return m_renders; }

private:
    struct Sprite {
        int w = 0, h = 0;        // the box of the pixels
        int dx = 0, dy = 0;      // from (x, y) of a drawing to the box
        wxSize extent;           // of the text, unrotated
        std::vector<uint32_t> px;  // 0: the background's own pixel
        std::vector<uint8_t> ink;  // 1 where the pixel differs from the background
    };
    static std::string Key(const wxFont& font, const wxColour& colour, const wxColour& background,
                           const std::string& text, Style style);
    const Sprite& Render(std::string key, const wxFont& font, const wxColour& colour, const wxColour& background,
                         const std::string& text, Style style);

    std::unordered_map<std::string, Sprite> m_sprites;
    std::unordered_set<std::string> m_seen;  // drawn once, straight
    Canvas m_scratch;
    uint64_t m_renders = 0;
};
