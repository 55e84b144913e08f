// CCameraView: one tile of the main window's camera grid. It draws into an
// off-screen bitmap and copies that bitmap to the screen when painted.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/sample.h"
#include "video/offscreen.h"
#include "video/model/picture.h"
#include "video/model/picturecache.h"
#include "widgets/canvas.h"

// What one drawing of a tile shows.
struct CameraFrame {
    const SampleBuffer* sample = nullptr;  // none: no parameter lines
    const uint8_t* picture = nullptr;      // RGB, width x height x 3
    int width = 0, height = 0;
    int camera = 0;                        // 0..3
    std::vector<std::string> references;   // the main-view parameters of the camera
    const ParamCatalogue* catalogue = nullptr;
    // The stored picture's size where the picture was decoded smaller (0:
    // width x height): its place in the tile follows the stored shape.
    int fullWidth = 0, fullHeight = 0;
    // The tile already shows this picture in its place: it is not drawn
    // again (picture is then not needed).
    bool pictureKept = false;
};

// Where the k-th parameter line of a w x h tile goes.
wxPoint ParameterLinePosition(int k, int w, int h);
// The text of the k-th line, or empty when its parameter is not found.
std::string ParameterLineText(const CameraFrame& frame, int k);
// Where a drawing of a w x h tile puts its parts, and its parameter lines.
struct CameraLayout {
    int w = -1, h = -1;
    bool hasPicture = false;
    wxRect picture;           // the scaled picture
    bool pictureIntact = false;  // its pixels are there (drawn, or kept from before)
    bool expiredBox = false;  // "Image has expired" over the picture
    std::array<std::string, 4> lines;  // empty: no line at that place
};
CameraLayout CameraViewLayout(const CameraFrame& frame, int w, int h);
// The height of the picture in a tile h pixels high.
inline int CameraPictureHeight(int h) { return h - 84; }

// Draws the tile into dc (w x h from its top-left corner); scratch holds
// the scaled picture where dc's pixels cannot take it directly.
void DrawCameraView(wxDC& dc, int w, int h, const CameraFrame& frame, PicturePixels& scratch);
// Brings a tile drawn as `drawn` to what DrawCameraView draws for frame,
// redrawing only what changed: a picture of the same place leaves the
// background, frame and texts as they are, a kept picture is not touched,
// and the text band below the frame is drawn again only when a line's
// text changed. The texts come from glyphs kept in glyphs. now receives
// the new layout.
void RedrawCameraView(wxDC& dc, GlyphTexts& glyphs, const CameraLayout& drawn, const CameraFrame& frame, int w, int h,
                      PicturePixels& scratch, CameraLayout& now);

class CCameraView : public COffscreenWindow {
public:
    CCameraView(wxWindow* parent, const wxPoint& pos, const wxSize& size, int camera);

    // Redraws the off-screen bitmap and invalidates the window.
    void ShowSample(const SampleBuffer* sample, const uint8_t* picture, int width, int height,
                    const std::vector<std::string>& references, const ParamCatalogue* catalogue);
    // The same with a picture read by ReadShown (before the thread decodes
    // another).
    void ShowSample(const SampleBuffer* sample, const TilePicture& picture,
                    const std::vector<std::string>& references, const ParamCatalogue* catalogue);
    int PictureHeight() const { return CameraPictureHeight(DrawSize().y); }
    // Reads database's sample at `at` into buffer and the picture shown
    // with it, decoded for this tile unless the tile shows it already and
    // keeps showing it where it is: what a refresh of the tile shows next.
    TilePicture ReadShown(const DataSession& session, int database, const Instant& at, SampleBuffer& buffer) const;
    // The same at epoch ms (which name either pass of an hour the clock repeats).
    TilePicture ReadShown(const DataSession& session, int database, int64_t epochMs, SampleBuffer& buffer) const;
    int Camera() const { return m_camera; }
    // A picture takes no key: Tab passes it by.
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void Show(const CameraFrame& f, const TilePicture* picture);

    PicturePixels m_scratch;
    GlyphTexts m_texts;
    CameraLayout m_drawn;   // what the off-screen bitmap shows
    TilePicture m_shown;    // the picture it shows (no pixels), when it shows one intact
    int m_camera;
};
