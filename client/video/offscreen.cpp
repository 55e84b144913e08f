#include "video/offscreen.h"

#include <algorithm>

#include <wx/dcclient.h>

COffscreenWindow::COffscreenWindow(wxWindow* parent, const wxPoint& pos, const wxSize& size, long border)
    : wxWindow(parent, wxID_ANY, pos, size, border | wxCLIP_CHILDREN, "dialogBox") {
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
