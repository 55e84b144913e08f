// A control drawn into an off-screen bitmap of the largest screen size
// (1920 x 1080), allocated once; painting copies its client-sized part.
// The camera view, the playback view and the picture strip are built on it.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

class COffscreenWindow : public wxWindow {
public:
    static constexpr int kBitmapWidth = 1920, kBitmapHeight = 1080;

    COffscreenWindow(wxWindow* parent, const wxPoint& pos, const wxSize& size, long border);
    ~COffscreenWindow() override;

    const wxBitmap& Offscreen() const { return m_bitmap; }

protected:
    // The context drawing into the off-screen bitmap.
    wxDC& OffscreenDC() { return m_dc; }
    // The client size, cut to the off-screen bitmap.
    wxSize DrawSize() const;

private:
    void OnPaint(wxPaintEvent&);

    wxBitmap m_bitmap;
    wxMemoryDC m_dc;
};
