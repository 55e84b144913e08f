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

// What one drawing of a tile shows.
struct CameraFrame {
    const SampleBuffer* sample = nullptr;  // none: no parameter lines
    const uint8_t* picture = nullptr;      // RGB, width x height x 3
    int width = 0, height = 0;
    int camera = 0;                        // 0..3
    std::vector<std::string> references;   // the main-view parameters of the camera
    const ParamCatalogue* catalogue = nullptr;
    // The picture already scaled to the tile's picture place (width x
    // height is then its stored size); drawn as it is instead of picture.
    const PicturePixels* scaled = nullptr;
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
    bool expiredBox = false;  // "Image has expired" over the picture
    std::array<std::string, 4> lines;  // empty: no line at that place
    // Where the drawn texts changed pixels (set by the drawing).
    wxRect captionInk;
    std::array<wxRect, 4> lineInks;
};
CameraLayout CameraViewLayout(const CameraFrame& frame, int w, int h);
// The height of the picture in a tile h pixels high.
inline int CameraPictureHeight(int h) { return h - 84; }

// Draws the tile into dc (w x h from its top-left corner); scratch holds
// the scaled picture where dc's pixels cannot take it directly.
void DrawCameraView(wxDC& dc, int w, int h, const CameraFrame& frame, PicturePixels& scratch);
// Brings a tile drawn as `drawn` to what DrawCameraView draws for frame,
// redrawing only what changed: a picture of the same place leaves the
// background, frame and caption as they are, and only the parameter lines
// whose text changed are erased and drawn again (the whole text band when
// a line's old or new pixels touch another text). now receives the new
// layout.
void RedrawCameraView(wxDC& dc, const CameraLayout& drawn, const CameraFrame& frame, int w, int h,
                      PicturePixels& scratch, CameraLayout& now);

class CCameraView : public COffscreenWindow {
public:
    CCameraView(wxWindow* parent, const wxPoint& pos, const wxSize& size, int camera);

    // Redraws the off-screen bitmap and invalidates the window.
    void ShowSample(const SampleBuffer* sample, const uint8_t* picture, int width, int height,
                    const std::vector<std::string>& references, const ParamCatalogue* catalogue);
    // The same with the picture already scaled to PictureHeight() (null:
    // none).
    void ShowSample(const SampleBuffer* sample, const ShownPicture* picture, const std::vector<std::string>& references,
                    const ParamCatalogue* catalogue);
    int PictureHeight() const { return CameraPictureHeight(DrawSize().y); }
    // Reads database's sample at `at` into buffer and its picture at this
    // tile's picture height through cache (null: none): what a refresh of
    // the tile shows next.
    std::shared_ptr<const ShownPicture> ReadShown(const DataSession& session, int database, const Instant& at,
                                                  SampleBuffer& buffer, PictureCache& cache) const {
        return ReadShownPicture(session, database, at, buffer, 0, PictureHeight(), cache);
    }
    int Camera() const { return m_camera; }

private:
    void Show(const CameraFrame& f);

    PicturePixels m_scratch;
    CameraLayout m_drawn;  // what the off-screen bitmap shows
    int m_camera;
};
