#include "video/videoview.h"

#include "video/picturepaint.h"
#include "video/picturestrip.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

namespace {
const wxColour kFill(221, 221, 221);
const wxColour kStampFill(128, 128, 255);
const wxColour kStampText(0, 0, 128);

const wxFont& SmallFont() {
    static const wxFont f = UiFont(7);
    return f;
}
const wxFont& NormalFont() {
    static const wxFont f = UiFont(10);
    return f;
}
} // namespace

wxRect VideoPictureRect(int pictureWidth, int pictureHeight, int w, int h) {
    const int ph = h - 4;
    const int pw = FitWidth(pictureWidth, pictureHeight, ph);
    return wxRect((w - pw - 4) / 2 + 2, 2, pw, ph);
}

wxRect VideoStampBox(int w, int h) { return wxRect(w / 2 - 52, h - 15, 110, 13); }
wxPoint VideoStampText(int w, int h) { return wxPoint(w / 2 - 50, h - 14); }

void DrawTimeStamp(wxDC& dc, const wxRect& box, const wxPoint& text, const Instant& at) {
    DrawBox(dc, box, *wxWHITE, &kStampFill);
    dc.SetFont(SmallFont());
    dc.SetTextForeground(kStampText);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawTextFast(dc, ToUi(TimeStampText(at)), text.x, text.y);
}

void DrawVideoView(wxDC& dc, int w, int h, const VideoFrame& f, PicturePixels& scratch) {
    const bool picture = f.picture && f.width > 0 && f.height > 0;
    const wxRect r = picture ? VideoPictureRect(f.width, f.height, w, h) : wxRect();
    FillAround(dc, wxRect(0, 0, w, h), r, kFill);
    dc.SetFont(NormalFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (picture) DrawScaledPicture(dc, f.picture, f.width, f.height, r.x, r.y, r.width, r.height, scratch);
    else DrawTextFast(dc, "No image", w / 2 - 20, (h - 80) / 2);
    if (f.status == 0) {
        // An outline only: a new view shows both texts.
        DrawBox(dc, wxRect(w / 2 - 60, (h - 80) / 2, 150, 20), *wxBLACK, nullptr);
        DrawTextFast(dc, "Image has expired", w / 2 - 35, (h - 80) / 2);
    }
    DrawTimeStamp(dc, VideoStampBox(w, h), VideoStampText(w, h), f.at);
}

CVideoView::CVideoView(wxWindow* parent, const wxSize& size)
    : COffscreenWindow(parent, wxDefaultPosition, size, wxBORDER_SUNKEN) {
    ShowFrame(nullptr, 0, 0, 0, 0, 0);
}

void CVideoView::ShowFrame(const uint8_t* picture, int width, int height, int32_t time, uint16_t day,
                           uint16_t status) {
    const wxSize s = DrawSize();
    VideoFrame f;
    f.picture = picture;
    f.width = width;
    f.height = height;
    f.at.day = day;
    f.at.time = time;
    f.status = status;
    if (s.x > 0 && s.y > 0) DrawVideoView(OffscreenDC(), s.x, s.y, f, m_scratch);
    Refresh(false);
}
