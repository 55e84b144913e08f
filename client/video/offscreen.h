// A control drawn into a canvas of the largest screen size
// (1920 x 1080), allocated once; painting copies its client-sized part.
// The camera view, the playback view and the picture strip are built on it.
#pragma once

#include <wx/image.h>
#include <wx/window.h>

#include "widgets/canvas.h"

class COffscreenWindow : public wxWindow {
public:
    static constexpr int kBitmapWidth = 1920, kBitmapHeight = 1080;

    COffscreenWindow(wxWindow* parent, const wxPoint& pos, const wxSize& size, long border);
    ~COffscreenWindow() override;

    const wxBitmap& Offscreen() const { return m_canvas.Bitmap(); }
    // What the window shows: the client-sized part of the off-screen
    // picture, copied as painting copies it.
    wxImage Picture();

protected:
    // The context drawing into the off-screen bitmap.
    wxDC& OffscreenDC() { return m_canvas.Dc(); }
    // The client size, cut to the off-screen bitmap.
    wxSize DrawSize() const;

private:
    void OnPaint(wxPaintEvent&);

    Canvas m_canvas;
};
