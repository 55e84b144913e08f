/*
 * Keeps one 1920 x 1080 canvas that subclasses draw into through OffscreenDC; painting and Picture
 * copy only its top-left part of client size, cut to the canvas.
 */
#include "video/offscreen.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

COffscreenWindow::COffscreenWindow(wxWindow* parent, const wxPoint& pos, const wxSize& size, long border)
    : wxWindow(parent, wxID_ANY, pos, size, border | wxCLIP_CHILDREN, "dialogBox") {
    // The paint handler draws the window itself, so no background is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas.Create(kBitmapWidth, kBitmapHeight);
    Bind(wxEVT_PAINT, &COffscreenWindow::OnPaint, this);
}

COffscreenWindow::~COffscreenWindow() = default;

wxSize COffscreenWindow::DrawSize() const {
    const wxSize s = GetClientSize();
    return wxSize(std::min(s.x, kBitmapWidth), std::min(s.y, kBitmapHeight));
}

void COffscreenWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize s = DrawSize();
    m_canvas.CopyTo(dc, 0, 0, s.x, s.y);
}

wxImage COffscreenWindow::Picture() {
    const wxSize s = DrawSize();
    // A window without client area still yields a 1 x 1 image.
    wxBitmap bmp(std::max(1, s.x), std::max(1, s.y), 24);
    {
        wxMemoryDC dc(bmp);
        m_canvas.CopyTo(dc, 0, 0, s.x, s.y);
    }
    return bmp.ConvertToImage();
}
