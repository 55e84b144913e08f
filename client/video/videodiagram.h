// CVideoDiagram: the picture strip above the data of the trend and table
// windows. The windows fill its slots (video/picturestrip.h) and call
// RedrawStrip; a double click on a slot plays the camera from the slot's
// instant in the playback dialog.
#pragma once

#include "video/offscreen.h"
#include "video/model/picturestrip.h"
#include "video/videoplay.h"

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

class CVideoDiagram : public COffscreenWindow {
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

private:
    void OnDoubleClick(wxMouseEvent& e);

    PictureStrip m_strip;
    int m_database = 0;
    WindowContext m_context;
};
