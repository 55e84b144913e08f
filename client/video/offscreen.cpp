#include "video/offscreen.h"

#include <algorithm>

#include <wx/dcclient.h>

COffscreenWindow::COffscreenWindow(wxWindow* parent, const wxPoint& pos, const wxSize& size, long border)
    : wxWindow(parent, wxID_ANY, pos, size, border | wxCLIP_CHILDREN, "dialogBox"),
      m_bitmap(kBitmapWidth, kBitmapHeight, 24) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_dc.SelectObject(m_bitmap);
    Bind(wxEVT_PAINT, &COffscreenWindow::OnPaint, this);
}

COffscreenWindow::~COffscreenWindow() { m_dc.SelectObject(wxNullBitmap); }

wxSize COffscreenWindow::DrawSize() const {
    const wxSize s = GetClientSize();
    return wxSize(std::min(s.x, kBitmapWidth), std::min(s.y, kBitmapHeight));
}

void COffscreenWindow::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize s = DrawSize();
    dc.Blit(0, 0, s.x, s.y, &m_dc, 0, 0);
}
