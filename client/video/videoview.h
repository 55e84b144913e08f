// CVideoView: the picture panel of the playback dialog. It shows one
// picture with its time stamp, drawn into an off-screen bitmap.
#pragma once

#include <cstdint>

#include "data/instant.h"
#include "video/offscreen.h"
#include "video/model/picture.h"
#include "widgets/textsprites.h"

// What one drawing of the view shows.
struct VideoFrame {
    const uint8_t* picture = nullptr;  // RGB, width x height x 3; none: "No image"
    int width = 0, height = 0;
    Instant at;
    uint16_t status = 0;  // 0: "Image has expired"
};

// Where a w x h view puts the picture: the full height less 4, centred.
wxRect VideoPictureRect(int pictureWidth, int pictureHeight, int w, int h);
// The time stamp box and the origin of its text.
wxRect VideoStampBox(int w, int h);
wxPoint VideoStampText(int w, int h);

// What a drawing of a w x h view put where.
struct VideoLayout {
    int w = -1, h = -1;
    bool hasPicture = false;
    wxRect picture;
    bool expiredBox = false;
};
VideoLayout VideoViewLayout(const VideoFrame& frame, int w, int h);

// Draws the view into dc (w x h from its top-left corner); scratch holds
// the scaled picture where dc's pixels cannot take it directly.
void DrawVideoView(wxDC& dc, int w, int h, const VideoFrame& frame, PicturePixels& scratch);
// Brings a view drawn as `drawn` to what DrawVideoView draws for frame: a
// picture in the place of the last one leaves the background as it is.
// With texts the time stamp's text is composed from its character sprites
// where they give the toolkit's pixels (no text layout per picture).
void RedrawVideoView(wxDC& dc, const VideoLayout& drawn, const VideoFrame& frame, int w, int h,
                     PicturePixels& scratch, VideoLayout& now, TextSprites* texts = nullptr);

// The time stamp box of a picture: filled with (128,128,255) and a white
// edge, the text in dark blue with the small font. Shared with the strip.
// ink (when given) receives the rectangle of the pixels its text changed.
// With texts the digits come from its character sprites where they give
// the toolkit's own pixels (TextSprites::DrawChanging): no layout per stamp.
void DrawTimeStamp(wxDC& dc, const wxRect& box, const wxPoint& text, const Instant& at, wxRect* ink = nullptr,
                   TextSprites* texts = nullptr);
// The stamp into pixels found before, inside their bounds (the caller marks
// them written): the box, and the text where texts (when given) composes
// it; false when the text is left to DrawTimeStampText, the toolkit's
// drawing of it alone.
bool DrawTimeStamp(const DirectPixels& d, const wxRect& box, const wxPoint& text, const Instant& at, wxRect* ink,
                   TextSprites* texts);
void DrawTimeStampText(wxDC& dc, const wxPoint& text, const Instant& at, wxRect* ink);
// How far right of its text's x a stamp of b drawn with texts over one of
// a changes nothing (0 where that is not known).
int TimeStampSameUntil(TextSprites& texts, const Instant& a, const Instant& b);

class CVideoView : public COffscreenWindow {
public:
    CVideoView(wxWindow* parent, const wxSize& size);

    // Redraws the off-screen bitmap and invalidates the window.
    void ShowFrame(const uint8_t* picture, int width, int height, int32_t time, uint16_t day, uint16_t status);
    // The instant whose time stamp is drawn under the picture.
    const Instant& Stamp() const { return m_stamp; }

private:
    Instant m_stamp{};
    PicturePixels m_scratch;
    VideoLayout m_drawn;  // what the off-screen bitmap shows
    TextSprites m_texts;  // the time stamp's characters
};
