/*
 * Draws the playback dialog's picture panel into an off-screen bitmap: a grey background, the
 * picture scaled to the full height and centred, "No image" or an expired box, and a time stamp
 * box under the picture. VideoViewLayout records where a drawing put things, and RedrawVideoView
 * compares the last layout with the new one to decide whether the background is filled again. The
 * stamp drawing is shared with the picture strip, in a device-context form and a direct-pixel
 * form, and either can compose the digits from character sprites. CVideoView keeps the last
 * layout, the scratch pixels and the sprites from one frame to the next.
 */
#include "video/videoview.h"

#include "video/picturepaint.h"
#include "video/model/picturestrip.h"
#include "widgets/fonts.h"
#include "widgets/text.h"

namespace {
// Background grey; the stamp box has a blue fill and dark blue text.
const wxColour kFill(221, 221, 221);
const wxColour kStampFill(128, 128, 255);
const wxColour kStampText(0, 0, 128);

// Each font is built once, on first use, and shared by every later drawing.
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
    // The picture takes the height less a 2 px margin above and below; for w=740 and pw=700,
    // x=(740-700-4)/2+2=20, centred within a 2 px margin on each side.
    const int ph = h - 4;
    const int pw = FitWidth(pictureWidth, pictureHeight, ph);
    return wxRect((w - pw - 4) / 2 + 2, 2, pw, ph);
}

// For w=740, h=530 the box is (318, 515, 110, 13) and its text starts at (320, 516), 2 px right of
// and 1 px below the box corner.
wxRect VideoStampBox(int w, int h) { return wxRect(w / 2 - 52, h - 15, 110, 13); }
wxPoint VideoStampText(int w, int h) { return wxPoint(w / 2 - 50, h - 14); }

void DrawTimeStamp(wxDC& dc, const wxRect& box, const wxPoint& text, const Instant& at, wxRect* ink,
                   TextSprites* texts) {
    // The box is drawn before the text in both forms, so the text lies on the fill.
    DrawBox(dc, box, *wxWHITE, &kStampFill);
    if (texts) {
        // DrawChanging returns the rectangle of pixels it changed, which becomes ink.
        const wxRect inked = texts->DrawChanging(dc, SmallFont(), kStampText, kStampFill, TimeStampText(at), text.x, text.y);
        if (ink) *ink = inked;
        return;
    }
    DrawTimeStampText(dc, text, at, ink);
}

bool DrawTimeStamp(const DirectPixels& d, const wxRect& box, const wxPoint& text, const Instant& at, wxRect* ink,
                   TextSprites* texts) {
    DrawBox(d, box, *wxWHITE, &kStampFill);
    // False when no sprites are given or DrawChanging does not compose the text; the caller then
    // draws the text with DrawTimeStampText.
    return texts && texts->DrawChanging(d, SmallFont(), kStampText, kStampFill, TimeStampText(at), text.x, text.y, ink);
}

void DrawTimeStampText(wxDC& dc, const wxPoint& text, const Instant& at, wxRect* ink) {
    // DrawTextFast takes no font or colour, so the context's are set first; the transparent mode
    // leaves the box's fill under the glyphs.
    dc.SetFont(SmallFont());
    dc.SetTextForeground(kStampText);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DrawTextFast(dc, ToUi(TimeStampText(at)), text.x, text.y, ink);
}

int TimeStampSameUntil(TextSprites& texts, const Instant& a, const Instant& b) {
    // Both instants are turned into stamp texts and compared with the font and colours that
    // DrawTimeStamp composes with.
    return texts.SameUntil(SmallFont(), kStampText, kStampFill, TimeStampText(a), TimeStampText(b));
}

VideoLayout VideoViewLayout(const VideoFrame& f, int w, int h) {
    VideoLayout l;
    l.w = w;
    l.h = h;
    // A null picture or a zero width or height counts as no picture, and the picture rectangle
    // stays empty.
    l.hasPicture = f.picture && f.width > 0 && f.height > 0;
    if (l.hasPicture) l.picture = VideoPictureRect(f.width, f.height, w, h);
    // The expired box depends only on status, with or without a picture.
    l.expiredBox = f.status == 0;
    return l;
}

namespace {
// Everything over the background.
void DrawOverBackground(wxDC& dc, const VideoLayout& l, const VideoFrame& f, PicturePixels& scratch,
                        TextSprites* texts) {
    const int w = l.w, h = l.h;
    const wxRect& r = l.picture;
    dc.SetFont(NormalFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Without a picture, "No image" goes at the height the expired text also uses.
    if (l.hasPicture) DrawScaledPicture(dc, f.picture, f.width, f.height, r.x, r.y, r.width, r.height, scratch);
    else DrawTextFast(dc, "No image", w / 2 - 20, (h - 80) / 2);
    if (l.expiredBox) {
        // An outline only: a new view shows both texts.
        DrawBox(dc, wxRect(w / 2 - 60, (h - 80) / 2, 150, 20), *wxBLACK, nullptr);
        DrawTextFast(dc, "Image has expired", w / 2 - 35, (h - 80) / 2);
    }
    DrawTimeStamp(dc, VideoStampBox(w, h), VideoStampText(w, h), f.at, nullptr, texts);
}
} // namespace

void DrawVideoView(wxDC& dc, int w, int h, const VideoFrame& f, PicturePixels& scratch) {
    const VideoLayout l = VideoViewLayout(f, w, h);
    // The background is filled on every call, and no sprites are passed, so the toolkit lays out
    // the stamp text.
    FillAround(dc, wxRect(0, 0, w, h), l.picture, kFill);
    DrawOverBackground(dc, l, f, scratch, nullptr);
}

void RedrawVideoView(wxDC& dc, const VideoLayout& drawn, const VideoFrame& f, int w, int h,
                     PicturePixels& scratch, VideoLayout& now, TextSprites* texts) {
    now = VideoViewLayout(f, w, h);
    // The picture covers the last one, and the time stamp with a margin for
    // a text wider than its box.
    const wxRect stamp = VideoStampBox(w, h).Inflate(30, 2);
    // The background is kept only when both drawings have the same size, both show a picture in
    // the same rectangle, neither has the expired box, and the picture contains the widened stamp
    // area; otherwise it is filled around the new picture.
    const bool samePlace = drawn.w == w && drawn.h == h && drawn.hasPicture && now.hasPicture &&
                           drawn.picture == now.picture && !drawn.expiredBox && !now.expiredBox &&
                           now.picture.Contains(stamp);
    if (!samePlace) FillAround(dc, wxRect(0, 0, w, h), now.picture, kFill);
    DrawOverBackground(dc, now, f, scratch, texts);
}

CVideoView::CVideoView(wxWindow* parent, const wxSize& size)
    : COffscreenWindow(parent, wxDefaultPosition, size, wxBORDER_SUNKEN) {
    // The view opens with "No image" and the stamp of day 0, time 0.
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
    // The stamp is recorded even when the view has no drawing size yet; then nothing is drawn and
    // m_drawn keeps the last layout.
    m_stamp = f.at;
    if (s.x > 0 && s.y > 0) {
        VideoLayout now;
        RedrawVideoView(OffscreenDC(), m_drawn, f, s.x, s.y, m_scratch, now, &m_texts);
        // The next frame is compared with what was drawn just now.
        m_drawn = now;
    }
    Refresh(false);
}
