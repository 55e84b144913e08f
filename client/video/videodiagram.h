// CVideoDiagram: the picture strip above the data of the trend and table
// windows. The windows fill its slots (video/picturestrip.h) and call
// RedrawStrip; a double click on a slot plays the camera from the slot's
// instant in the playback dialog.
#pragma once

#include <vector>

#include "video/offscreen.h"
#include "video/model/picturestrip.h"
#include "video/videoplay.h"
#include "widgets/textsprites.h"
#include "widgets/windows.h"

// Slot i's frame, and where its parts go, in a strip h pixels high.
wxRect StripSlotFrame(const PictureSlot& slot, int h);
wxPoint StripPicturePosition(const PictureSlot& slot);
wxRect StripExpiredBox(const PictureSlot& slot);
wxRect StripStampBox(const PictureSlot& slot, int h);

// The frame around the marked slot: its colour and width.
extern const wxColour kStripMarkColour;
constexpr int kStripMarkWidth = 2;

// Draws the strip into dc (w x h from its top-left corner).
void DrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip);

// What a drawing of a strip put where: per shown slot what it showed and
// where its texts changed pixels.
struct StripDrawn {
    struct Slot {
        PictureSlot shown;
        wxRect stampInk, textInk;  // textInk: "Image has expired" or "No image"
    };
    int w = -1, h = -1;
    int marked = -1;
    std::vector<Slot> slots;
};
// Draws the strip as DrawStrip does and records it in drawn; with texts
// the time stamps are composed from its sprites (the same pixels).
void DrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip, StripDrawn& drawn, TextSprites* texts = nullptr);
// Brings a strip drawn as `drawn` to what DrawStrip draws, redrawing only
// the slots that changed: a slot whose picture stays and whose time stamp
// changed gets its stamp's band again, over the picture's own rows; a slot
// whose picture, status or mark changed is redrawn whole. A strip whose
// size or slot places changed, or whose texts reach beyond their slot, is
// drawn whole. drawn is updated. texts as for DrawStrip.
void RedrawStrip(wxDC& dc, int w, int h, const PictureStrip& strip, StripDrawn& drawn, TextSprites* texts = nullptr);

class CVideoDiagram : public COffscreenWindow, public TakesEnter {
public:
    CVideoDiagram(wxWindow* parent, const wxPoint& pos, const wxSize& size, const WindowContext& context);

    // The database (0..3) whose pictures the slots hold and playback reads.
    void SetDatabase(int index) { m_database = index; }
    int Database() const { return m_database; }

    // The 20 slots.
    PictureStrip& Strip() { return m_strip; }
    PictureSlot& Slot(int i) { return m_strip.Slot(i); }

    // Draws the slots into the off-screen bitmap and invalidates the window.
    void RedrawStrip();

    // A double click at x: plays the slot under it modally; false when x is
    // beside the shown slots.
    bool PlayAt(int x);
    // Plays slot i modally; false when it is not shown. Space or Enter in
    // the strip, which Tab reaches, plays the framed slot, or the first
    // when none is framed.
    bool PlaySlot(int i);

private:
    void OnDoubleClick(wxMouseEvent& e);
    void OnKey(wxKeyEvent& e);

    PictureStrip m_strip;
    StripDrawn m_drawn;  // what the off-screen bitmap shows
    TextSprites m_texts;  // the time stamps' characters
    int m_database = 0;
    WindowContext m_context;
};
