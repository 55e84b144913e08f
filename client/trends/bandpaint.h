// The painters of a trend band over its off-screen image: the scale strip
// with its scales, the curves (straight into the image's pixels), the
// readout panel, a marker, and the lines and the progress text drawn over
// the picture when it is shown.
#pragma once

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "trends/model/bandmodel.h"
#include "trends/model/plotraster.h"
#include "trends/model/trendlayout.h"

// A band's off-screen image: a bitmap selected into a memory DC for the
// texts, whose pixels the lines and curves are written into directly.
class BandImage {
public:
    BandImage() = default;
    ~BandImage();
    BandImage(const BandImage&) = delete;
    BandImage& operator=(const BandImage&) = delete;

    // A white image of w x h (at least 1 x 1).
    void Create(int w, int h);
    bool IsOk() const { return m_bitmap.IsOk(); }
    int Width() const { return m_bitmap.IsOk() ? m_bitmap.GetWidth() : 0; }
    int Height() const { return m_bitmap.IsOk() ? m_bitmap.GetHeight() : 0; }
    wxMemoryDC& Dc() { return m_dc; }

    // The pixels, for writing between BeginPixels and EndPixels; no DC
    // drawing in between.
    PixelTarget BeginPixels();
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
    bool m_direct = false;    // the pixels are the bitmap's own
    void* m_surface = nullptr;
    PixelImage m_copy;        // otherwise a copy, written back at the end
};

// The pixels of a BandImage for the life of the object.
class BandPixels {
public:
    explicit BandPixels(BandImage& image) : m_image(image), m_px(image.BeginPixels()) {}
    ~BandPixels() { m_image.EndPixels(); }
    PixelTarget& operator*() { return m_px; }
    PixelTarget* operator->() { return &m_px; }

private:
    BandImage& m_image;
    PixelTarget m_px;
};

// The scale strip (grey, black outline) and the scales of the band on it:
// axes, ticks, labels, units and names; "on", "off" and "DC" for a band of
// discrete parameters only.
void DrawScaleStrip(BandImage& image, const BandLayout& l, const BandModel& model);
// Where the upright name and units of scale number `index` of a band of
// several scales go: beside the scale's labels (UprightTextX), measured in
// the strip's fonts.
struct UprightPlaces {
    int nameX, unitsX;
};
UprightPlaces PlaceUprightTexts(wxDC& dc, const BandScale& scale, int index, int scales);

// The readout panel (grey, black outline) with its rows.
void DrawReadoutPanel(BandImage& image, const BandLayout& l, const std::vector<ReadoutRow>& rows);
// A marker: a black line at the column and the values of its rows beside
// it, in the readout's bold 7-point font.
void DrawMarkerLine(BandImage& image, const BandLayout& l, int column, const std::vector<ReadoutRow>& rows);

// What is drawn over the picture when it is shown: the red selected-time
// line (archive mode), the blue cursor line and the progress text; -1 and
// an empty text for none.
struct BandOverlay {
    int selectedX = -1;
    int cursorX = -1;
    std::string progress;
};
void DrawBandOverlay(wxDC& dc, const BandLayout& l, const BandOverlay& overlay);
// Where the progress text goes on the first band.
constexpr int kProgressX = 300, kProgressY = 5;
