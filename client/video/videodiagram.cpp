#include "video/videodiagram.h"

#include <algorithm>

#include "video/picturepaint.h"
#include "video/videoview.h"
#include "widgets/fonts.h"

namespace {
const wxColour kSlotFill(221, 221, 221);
} // namespace

const wxColour kStripMarkColour(0, 96, 255);

wxRect StripSlotFrame(const PictureSlot& s, int h) { return wxRect(s.left, 0, s.width, h); }
wxPoint StripPicturePosition(const PictureSlot& s) { return wxPoint(s.left + 2, 2); }
wxRect StripExpiredBox(const PictureSlot& s) { return wxRect(s.left + 20, 55, 140, 20); }
wxRect StripStampBox(const PictureSlot& s, int h) { return wxRect(s.left + 43, h - 12, 110, 11); }

void DrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip) {
    static const wxFont normal = UiFont(10);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int shown = strip.ShownSlots(w);
    // Every pixel is written once: white only beside the slots, a slot's
    // grey only around its picture.
    int covered = 0;
    for (int i = 0; i < shown; ++i) {
        const PictureSlot& s = strip.Slot(i);
        if (s.left > covered) FillPixels(dc, wxRect(covered, 0, s.left - covered, h), *wxWHITE);
        covered = std::max(covered, s.left + s.width);
    }
    if (covered < w) FillPixels(dc, wxRect(covered, 0, w - covered, h), *wxWHITE);
    for (int i = 0; i < shown; ++i) {
        const PictureSlot& s = strip.Slot(i);
        const wxRect frame = StripSlotFrame(s, h);
        DrawBox(dc, frame, *wxBLACK, nullptr);
        const wxRect inside(frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2);
        const wxPoint place = StripPicturePosition(s);
        if (s.hasPicture) FillAround(dc, inside, wxRect(place.x, place.y, s.Bitmap().width, s.Bitmap().height), kSlotFill);
        else FillPixels(dc, inside, kSlotFill);
        dc.SetFont(normal);
        dc.SetTextForeground(*wxBLACK);
        if (s.hasPicture) {
            DrawPicturePixels(dc, s.Bitmap(), place.x, place.y);
            if (s.status == 0) {
                DrawBox(dc, StripExpiredBox(s), *wxBLACK, &kSlotFill);
                DrawTextFast(dc, "Image has expired", s.left + 45, 57);
            }
        } else {
            DrawTextFast(dc, "No image", s.left + 50, 60);
        }
        Instant at;
        at.day = s.day;
        at.time = s.time;
        DrawTimeStamp(dc, StripStampBox(s, h), wxPoint(s.left + 45, h - 12), at);
    }
    // The marked slot: a frame over its edges, where its picture leaves room.
    const int marked = strip.Marked();
    if (marked >= 0 && marked < shown) {
        const wxRect f = StripSlotFrame(strip.Slot(marked), h);
        const int t = kStripMarkWidth;
        for (const wxRect& edge : {wxRect(f.x, f.y, f.width, t), wxRect(f.x, f.GetBottom() - t + 1, f.width, t),
                                   wxRect(f.x, f.y, t, f.height), wxRect(f.GetRight() - t + 1, f.y, t, f.height)})
            FillPixels(dc, edge.Intersect(wxRect(0, 0, w, h)), kStripMarkColour);
    }
}

CVideoDiagram::CVideoDiagram(wxWindow* parent, const wxPoint& pos, const wxSize& size, const WindowContext& context)
    : COffscreenWindow(parent, pos, size, wxBORDER_SUNKEN), m_context(context) {
    SetToolTip("Doubleclick left button for play");
    Bind(wxEVT_LEFT_DCLICK, &CVideoDiagram::OnDoubleClick, this);
    RedrawStrip();
}

void CVideoDiagram::RedrawStrip() {
    const wxSize s = DrawSize();
    if (s.x > 0 && s.y > 0) DrawStrip(OffscreenDC(), s.x, s.y, m_strip);
    Refresh(false);
}

bool CVideoDiagram::PlayAt(int x) {
    const int i = m_strip.SlotAt(x, DrawSize().x);
    if (i < 0) return false;
    const PictureSlot& s = m_strip.Slot(i);
    CVideoPlay play(GetParent(), s.time, s.day, m_database, 0, 0, m_context);
    play.ShowModal();
    return true;
}

void CVideoDiagram::OnDoubleClick(wxMouseEvent& e) { PlayAt(e.GetX()); }
