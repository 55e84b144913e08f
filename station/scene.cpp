/*
 * Draws a synthetic camera picture into a packed RGB buffer with three bytes per pixel, row after
 * row: a gradient tinted by the camera number, a box that crosses the frame once a minute, a bar
 * that rises and falls, and a caption with the camera and local time. The caption is drawn with a
 * small bitmap font. GlyphPixel looks up each character's bit pattern, and Fill paints each lit
 * font pixel as a square, clipped to the frame. Fill writes all the shapes, so nothing is drawn
 * outside the buffer.
 */
#include "scene.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"

namespace station {
namespace {

struct Glyph {
    char c;
    uint8_t rows[kGlyphH];  // 5 bits each, bit 4 = left column
};

// A character that is not in this table, such as the blank in the caption, has no entry, so
// GlyphPixel reports no pixels for it and it shows as an empty cell.
const Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
};

// Clips the rectangle to 0..width-1 and 0..height-1 before writing, so a shape partly or wholly
// off the frame writes only its visible part or nothing. For example, x0=-10 and w=30 paint
// columns 0 to 19. The caller must size rgb to width*height*3 bytes.
void Fill(std::vector<uint8_t>& rgb, int width, int height, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0 < 0 ? 0 : y0; y < y0 + h && y < height; ++y) {
        for (int x = x0 < 0 ? 0 : x0; x < x0 + w && x < width; ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

} // namespace

// Column 0 reads the highest of the kGlyphW row bits, so glyphs are stored left to right from the
// high bit. Coordinates outside the cell and characters missing from the table give false. The
// search is linear and uses the first match.
bool GlyphPixel(char c, int col, int row) {
    if (col < 0 || col >= kGlyphW || row < 0 || row >= kGlyphH) return false;
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return (g.rows[row] >> (kGlyphW - 1 - col)) & 1;
    }
    return false;
}

// snprintf cuts the text at 63 characters, so an oversized field shortens the caption instead of
// overrunning buf.
std::string Caption(int camera, int64_t epochMs) {
    platform::CalendarTime t = platform::LocalFromEpochMs(epochMs);
    char buf[64];
    std::snprintf(buf, sizeof buf, "CAM %d %04d-%02d-%02d %02d:%02d:%02d", camera, t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return buf;
}

void RenderScene(int camera, int64_t epochMs, int width, int height, std::vector<uint8_t>& rgb) {
    // The resize sets the size for any width and height. Every pixel is then overwritten by the
    // gradient, so earlier contents never show through.
    rgb.resize(static_cast<size_t>(width) * height * 3);
    // A vertical gradient in the camera's hue.
    const uint8_t hue[4][3] = {{40, 70, 120}, {60, 110, 60}, {120, 80, 40}, {90, 60, 110}};
    // The mask wraps any camera number onto the four hues: camera 1 uses the first, 5 uses the
    // first again, and 4 uses the last.
    const uint8_t* base = hue[(camera - 1) & 3];
    for (int y = 0; y < height; ++y) {
        // shade runs from 40 in the top row up to just under 160 in the bottom row. Dividing by
        // 160 makes the bottom nearly the full hue. With height 480 and y 240, shade is 100, so a
        // component of 120 becomes 75.
        const int shade = 40 + 120 * y / height;
        uint8_t* row = &rgb[static_cast<size_t>(y) * width * 3];
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(base[0] * shade / 160);
            row[3 * x + 1] = static_cast<uint8_t>(base[1] * shade / 160);
            row[3 * x + 2] = static_cast<uint8_t>(base[2] * shade / 160);
        }
    }
    // A machine part that moves across the picture once a minute, and a
    // bar that rises and falls.
    const double phase = static_cast<double>(epochMs % 60000) / 60000.0;
    const int boxW = width / 6, boxH = height / 4;
    // bx goes from -boxW at the start of the minute to width at its end, so the box slides in from
    // fully off the left and leaves fully off the right. With width 600 (boxW 100) at phase 0.5,
    // bx is 250.
    const int bx = static_cast<int>(phase * (width + boxW)) - boxW;
    Fill(rgb, width, height, bx, height / 2, boxW, boxH, 230, 200, 40);
    // The sine of epochMs/5000 repeats about every 31.4 seconds and maps to a height from 0 to
    // height/2.
    const int bar = static_cast<int>((0.5 + 0.5 * std::sin(epochMs / 5000.0)) * (height / 2));
    // The bar's bottom stays 8 pixels above the frame's lower edge and 8 pixels from the right
    // edge, and it grows upward.
    Fill(rgb, width, height, width - width / 12 - 8, height - 8 - bar, width / 12, bar, 200, 60, 60);

    // The caption, white on black.
    const std::string text = Caption(camera, epochMs);
    // Each character takes its glyph width plus one blank column, all multiplied by the scale.
    const int cell = (kGlyphW + 1) * kTextScale;
    // The black backing reaches 4 pixels beyond the text on every side.
    Fill(rgb, width, height, kTextX - 4, kTextY - 4, static_cast<int>(text.size()) * cell + 8, kGlyphH * kTextScale + 8,
         0, 0, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        for (int row = 0; row < kGlyphH; ++row) {
            for (int col = 0; col < kGlyphW; ++col) {
                if (!GlyphPixel(text[i], col, row)) continue;
                // Each lit font pixel becomes a kTextScale by kTextScale square at its scaled
                // place within the character's cell.
                Fill(rgb, width, height, kTextX + static_cast<int>(i) * cell + col * kTextScale, kTextY + row * kTextScale,
                     kTextScale, kTextScale, 255, 255, 255);
            }
        }
    }
}

} // namespace station
