#include "video/videodiagram.h"

#include <algorithm>

#include "video/picturepaint.h"
#include "video/videoview.h"
#include "widgets/fonts.h"
#include "widgets/keyinput.h"

namespace {
const wxColour kSlotFill(221, 221, 221);
} // namespace

const wxColour kStripMarkColour(0, 96, 255);

wxRect StripSlotFrame(const PictureSlot& s, int h) { return wxRect(s.left, 0, s.width, h); }
wxPoint StripPicturePosition(const PictureSlot& s) { return wxPoint(s.left + 2, 2); }
wxRect StripExpiredBox(const PictureSlot& s) { return wxRect(s.left + 20, 55, 140, 20); }
wxRect StripStampBox(const PictureSlot& s, int h) { return wxRect(s.left + 43, h - 12, 110, 11); }

namespace {

const wxFont& NormalFont() {
    static const wxFont normal = UiFont(10);
    return normal;
}

Instant SlotInstant(const PictureSlot& s) {
    Instant at;
    at.day = s.day;
    at.time = s.time;
    return at;
}

wxPoint StampTextAt(const PictureSlot& s, int h) { return wxPoint(s.left + 45, h - 12); }

// The texts the toolkit draws over a slot: "No image", or "Image has
// expired" over an expired picture; their ink into drawn.textInk.
void DrawSlotTexts(wxDC& dc, const PictureSlot& s, StripDrawn::Slot& drawn) {
    drawn.textInk = wxRect();
    const char* text = !s.hasPicture ? "No image" : s.status == 0 ? "Image has expired" : nullptr;
    if (!text) return;
    // The font is set only for a text the toolkit draws: setting it costs
    // a font of the drawing context.
    dc.SetFont(NormalFont());
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (s.hasPicture) DrawTextFast(dc, text, s.left + 45, 57, &drawn.textInk);
    else DrawTextFast(dc, text, s.left + 50, 60, &drawn.textInk);
}

// The slot's frame, fill and picture, into a context or into pixels found
// before (the same shapes either way).
template <class Target>
void DrawSlotPixels(Target& target, int h, const PictureSlot& s) {
    const wxRect frame = StripSlotFrame(s, h);
    DrawBox(target, frame, *wxBLACK, nullptr);
    const wxRect inside(frame.x + 1, frame.y + 1, frame.width - 2, frame.height - 2);
    const wxPoint place = StripPicturePosition(s);
    if (!s.hasPicture) {
        FillPixels(target, inside, kSlotFill);
        return;
    }
    FillAround(target, inside, wxRect(place.x, place.y, s.Bitmap().width, s.Bitmap().height), kSlotFill);
    DrawPicturePixels(target, s.Bitmap(), place.x, place.y);
    if (s.status == 0) DrawBox(target, StripExpiredBox(s), *wxBLACK, &kSlotFill);
}

// Slot s over its frame: every pixel of the frame is written; with part,
// only those inside part, where the slot's texts (the same as before) do
// not lie. Its pixels are found once and written directly.
void DrawSlot(wxDC& dc, int h, const PictureSlot& s, StripDrawn::Slot& drawn, TextSprites* texts,
              const wxRect* part = nullptr) {
    drawn.shown = s;
    DirectPixels d;
    if (!FindDirectPixels(dc, d)) {
        if (part) dc.SetClippingRegion(*part);
        DrawSlotPixels(dc, h, s);
        DrawSlotTexts(dc, s, drawn);
        DrawTimeStamp(dc, StripStampBox(s, h), StampTextAt(s, h), SlotInstant(s), &drawn.stampInk, texts);
        if (part) dc.DestroyClippingRegion();
        return;
    }
    if (part) d.LimitTo(*part);
    const wxRect frame = StripSlotFrame(s, h), stampBox = StripStampBox(s, h);
    const wxPoint stampText = StampTextAt(s, h);
    DrawSlotPixels(d, h, s);
    if (!part && (!s.hasPicture || s.status == 0)) {
        // The toolkit's texts over the pixels written so far.
        MarkWrittenIn(d, frame);
        DrawSlotTexts(dc, s, drawn);
        if (!FindDirectPixels(dc, d)) {
            DrawTimeStamp(dc, stampBox, stampText, SlotInstant(s), &drawn.stampInk, texts);
            return;
        }
    }
    const bool composed = DrawTimeStamp(d, stampBox, stampText, SlotInstant(s), &drawn.stampInk, texts);
    MarkWrittenIn(d, frame);
    if (composed) return;
    if (part) dc.SetClippingRegion(*part);
    DrawTimeStampText(dc, stampText, SlotInstant(s), &drawn.stampInk);
    if (part) dc.DestroyClippingRegion();
}

// The frame over the marked slot's edges (only inside part, when given).
void DrawMark(wxDC& dc, int w, int h, const PictureSlot& s, const wxRect* part = nullptr) {
    const wxRect f = StripSlotFrame(s, h);
    const int t = kStripMarkWidth;
    const wxRect within = part ? part->Intersect(wxRect(0, 0, w, h)) : wxRect(0, 0, w, h);
    for (const wxRect& edge : {wxRect(f.x, f.y, f.width, t), wxRect(f.x, f.GetBottom() - t + 1, f.width, t),
                               wxRect(f.x, f.y, t, f.height), wxRect(f.GetRight() - t + 1, f.y, t, f.height)})
        FillPixels(dc, edge.Intersect(within), kStripMarkColour);
}

bool Within(const wxRect& ink, const wxRect& area) { return ink.IsEmpty() || area.Contains(ink); }

// Whether every text of the slot stayed inside its frame: then a redrawing
// of the frame alone brings back all of the slot's pixels.
bool SlotSelfContained(const StripDrawn::Slot& d, int h) {
    const wxRect frame = StripSlotFrame(d.shown, h);
    const PictureSlot& s = d.shown;
    const wxRect picture(StripPicturePosition(s), wxSize(s.Bitmap().width, s.Bitmap().height));
    return Within(d.stampInk, frame) && Within(d.textInk, frame) && (!s.hasPicture || Within(picture, frame));
}

// The rows of a slot's inside that its time stamp changes.
wxRect StampBand(const PictureSlot& s, int h) {
    const wxRect frame = StripSlotFrame(s, h);
    const wxRect box = StripStampBox(s, h);
    const int top = box.y - 3;
    return wxRect(frame.x + 1, top, frame.width - 2, frame.GetBottom() - top);
}

bool SamePicture(const PictureSlot& a, const PictureSlot& b) {
    return a.hasPicture == b.hasPicture && a.status == b.status && a.picture == b.picture;
}

bool SamePlace(const PictureSlot& a, const PictureSlot& b) { return a.left == b.left && a.width == b.width; }

} // namespace

void DrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip) {
    StripDrawn drawn;
    DrawStrip(dc, w, h, strip, drawn);
}

void DrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip, StripDrawn& drawn, TextSprites* texts) {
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
    drawn.w = w;
    drawn.h = h;
    drawn.slots.assign(static_cast<size_t>(shown), StripDrawn::Slot());
    for (int i = 0; i < shown; ++i) DrawSlot(dc, h, strip.Slot(i), drawn.slots[static_cast<size_t>(i)], texts);
    // The marked slot: a frame over its edges, where its picture leaves room.
    const int marked = strip.Marked();
    drawn.marked = marked >= 0 && marked < shown ? marked : -1;
    if (drawn.marked >= 0) DrawMark(dc, w, h, strip.Slot(marked));
}

void RedrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip, StripDrawn& drawn, TextSprites* texts) {
    const int shown = strip.ShownSlots(w);
    const int marked = strip.Marked() >= 0 && strip.Marked() < shown ? strip.Marked() : -1;
    // Slots side by side, each holding its own texts, in the same places.
    bool inPlace = drawn.w == w && drawn.h == h && static_cast<int>(drawn.slots.size()) == shown;
    for (int i = 0; inPlace && i < shown; ++i) {
        const StripDrawn::Slot& d = drawn.slots[static_cast<size_t>(i)];
        inPlace = SamePlace(d.shown, strip.Slot(i)) && SlotSelfContained(d, h) &&
                  (i == 0 || d.shown.left >= drawn.slots[static_cast<size_t>(i - 1)].shown.left +
                                                  drawn.slots[static_cast<size_t>(i - 1)].shown.width);
    }
    if (!inPlace) {
        DrawStrip(dc, w, h, strip, drawn, texts);
        return;
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (int i = 0; i < shown; ++i) {
        const PictureSlot& s = strip.Slot(i);
        StripDrawn::Slot& d = drawn.slots[static_cast<size_t>(i)];
        const bool markChanged = (i == marked) != (i == drawn.marked);
        const bool sameStamp = d.shown.day == s.day && d.shown.time == s.time;
        if (SamePicture(d.shown, s) && sameStamp && !markChanged) continue;
        bool whole = !SamePicture(d.shown, s) || markChanged;
        if (!whole) {
            // The stamp's band drawn again, its pixels limited to the band;
            // the old text must lie in it, and so must the new one.
            const wxRect band = StampBand(s, h);
            whole = !Within(d.stampInk, band) || !Within(d.textInk, StripSlotFrame(s, h)) ||
                    d.textInk.Intersects(band);
            if (!whole) {
                // Only right of where the old and new stamps start to differ.
                wxRect changed = band;
                if (texts) {
                    const int from = StampTextAt(s, h).x + TimeStampSameUntil(*texts, SlotInstant(d.shown), SlotInstant(s));
                    changed = band.Intersect(wxRect(from, band.y, band.GetRight() + 1 - from, band.height));
                }
                DrawSlot(dc, h, s, d, texts, &changed);
                if (i == marked) DrawMark(dc, w, h, s, &changed);
                whole = !Within(d.stampInk, band);
            }
        }
        if (whole) {
            DrawSlot(dc, h, s, d, texts);
            if (i == marked) DrawMark(dc, w, h, s);
            if (!SlotSelfContained(d, h)) {
                // A text beyond the slot: only a drawing of all of them
                // puts the neighbours' pixels in order.
                DrawStrip(dc, w, h, strip, drawn, texts);
                return;
            }
        }
    }
    drawn.marked = marked;
}

CVideoDiagram::CVideoDiagram(wxWindow* parent, const wxPoint& pos, const wxSize& size, const WindowContext& context)
    : COffscreenWindow(parent, pos, size, wxBORDER_SUNKEN), m_context(context) {
    m_texts.ShareMeasures(context.glyphs);
    SetToolTip("Doubleclick left button for play");
    Bind(wxEVT_LEFT_DCLICK, &CVideoDiagram::OnDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &CVideoDiagram::OnKey, this);
    RedrawStrip();
}

void CVideoDiagram::RedrawStrip() {
    const wxSize s = DrawSize();
    if (s.x > 0 && s.y > 0) ::RedrawStrip(OffscreenDC(), s.x, s.y, m_strip, m_drawn, &m_texts);
    Refresh(false);
}

bool CVideoDiagram::PlayAt(int x) { return PlaySlot(m_strip.SlotAt(x, DrawSize().x)); }

bool CVideoDiagram::PlaySlot(int i) {
    if (i < 0 || i >= m_strip.ShownSlots(DrawSize().x)) return false;
    const PictureSlot& s = m_strip.Slot(i);
    CVideoPlay play(GetParent(), s.time, s.day, m_database, 0, 0, m_context);
    play.ShowModal();
    return true;
}

void CVideoDiagram::OnDoubleClick(wxMouseEvent& e) { PlayAt(e.GetX()); }

void CVideoDiagram::OnKey(wxKeyEvent& e) {
    if (!PressesFocused(e)) {
        e.Skip();
        return;
    }
    PlaySlot(m_strip.Marked() >= 0 ? m_strip.Marked() : 0);
}
