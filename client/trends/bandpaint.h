// The painters of a trend band over its canvas: the scale strip
// with its scales, the curves (straight into the image's pixels), the
// readout panel, a marker, and the lines and the progress text drawn over
// the picture when it is shown.
#pragma once

#include <string>
#include <vector>

#include <wx/dc.h>

#include "trends/model/bandmodel.h"
#include "trends/model/plotraster.h"
#include "trends/model/trendlayout.h"
#include "widgets/canvas.h"
#include "widgets/textsprites.h"

// The pixels of a band's canvas as the curve drawing takes them, for the
// life of the object.
class BandPixels {
public:
    explicit BandPixels(Canvas& canvas) : m_access(canvas) {
        const CanvasPixels& p = m_access.Pixels();
        m_px.pixels = p.pixels;
        m_px.stride = p.stride;
        m_px.width = p.width;
        m_px.height = p.height;
    }
    PixelTarget& operator*() { return m_px; }
    PixelTarget* operator->() { return &m_px; }

private:
    CanvasAccess m_access;
    PixelTarget m_px;
};

// The scale strip (grey, black outline) and the scales of the band on it:
// axes, ticks, labels, units and names; "on", "off" and "DC" for a band of
// discrete parameters only.
// Their texts come from the band's sprites: drawn once, copied after.
void DrawScaleStrip(Canvas& image, TextSprites& texts, const BandLayout& l, const BandModel& model);
// Where the upright name and units of scale number `index` of a band of
// several scales go: beside the scale's labels (UprightTextX), measured in
// the strip's fonts.
struct UprightPlaces {
    int nameX, unitsX;
};
UprightPlaces PlaceUprightTexts(wxDC& dc, const BandScale& scale, int index, int scales);

// What a readout panel shows.
struct ReadoutDrawn {
    bool valid = false;
    std::vector<ReadoutRow> rows;
};
// The readout panel (grey, black outline) with its rows; drawn (when
// given) records them.
void DrawReadoutPanel(Canvas& image, TextSprites& texts, const BandLayout& l, const std::vector<ReadoutRow>& rows,
                      ReadoutDrawn* drawn = nullptr);
// Brings a panel drawn as `drawn` to what DrawReadoutPanel draws for rows,
// drawing again only the lines of the rows whose text or colour changed
// (with every row whose ink may reach into them); the whole panel where
// the rows moved. drawn is updated.
void RedrawReadoutPanel(Canvas& image, TextSprites& texts, const BandLayout& l, const std::vector<ReadoutRow>& rows,
                        ReadoutDrawn& drawn);
// A marker: a black line at the column and the values of its rows beside
// it, in the readout's bold 7-point font.
void DrawMarkerLine(Canvas& image, const BandLayout& l, int column, const std::vector<ReadoutRow>& rows);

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
