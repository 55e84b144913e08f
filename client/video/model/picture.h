// Camera pictures on their way to the screen, without a window. The archive
// hands out a decoded RGB picture; it is scaled once, straight into 32-bit
// pixels laid out as the screen's off-screen surfaces keep them (one native
// 32-bit word per pixel, 0xFFRRGGBB), so showing it is a copy of rows or
// nothing at all when the scaling writes into the surface itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t PackPixel(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}
constexpr uint8_t PixelRed(uint32_t p) { return static_cast<uint8_t>(p >> 16); }
constexpr uint8_t PixelGreen(uint32_t p) { return static_cast<uint8_t>(p >> 8); }
constexpr uint8_t PixelBlue(uint32_t p) { return static_cast<uint8_t>(p); }

// A picture ready to draw; its storage is reused while it is filled again.
struct PicturePixels {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // rows of width pixels

    bool Empty() const { return width <= 0 || height <= 0; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    void Clear() {
        width = height = 0;
        pixels.clear();
    }
};

// The width of a picture of sw x sh shown at height h: sw / sh x h, in
// floating point and truncated; 0 for a picture without a size.
int FitWidth(int sw, int sh, int h);

// A rectangle of the scaled picture: columns x0..x1-1, rows y0..y1-1.
struct PixelPart {
    int x0, y0, x1, y1;
};

// Scales an RGB picture of sw x sh (rows of sw x 3 bytes) to dw x dh by
// the nearest pixel and writes the part of the result given by part, whose
// top-left pixel goes to dst; the rows of dst are stride pixels apart. The
// part must lie within dw x dh.
void ScaleRgbPart(const uint8_t* rgb, int sw, int sh, int dw, int dh, const PixelPart& part, uint32_t* dst,
                  ptrdiff_t stride);

// Scaling uses the processor's vector extensions where it has them; tests
// switch them off to check the plain code as well.
void UsePlainScaling(bool plain);

// The whole picture scaled to dw x dh into out; false (out emptied) when
// there is no picture or no size.
bool ScalePicture(const uint8_t* rgb, int sw, int sh, int dw, int dh, PicturePixels& out);
