/*
 * Builds the start-up splash line, the logo panel and the about dialog from toolkit controls and
 * sizers. The splash is a fixed-size dialog holding one sunken text. The logo panel reads a bitmap
 * once when it is built and draws it on each paint event. The about dialog puts such a panel to
 * the left of a column of texts and a Close button.
 */
#include "widgets/splashabout.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/icon.h>
#include <wx/sizer.h>

#include "widgets/windows.h"
#include "widgets/icons.h"

CSplashWnd::CSplashWnd(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(350, 35),
               wxSTAY_ON_TOP | wxBORDER_DOUBLE, "111") {
    auto* s = new wxBoxSizer(wxHORIZONTAL);
    m_text = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(333, 20),
                              wxBORDER_SUNKEN | wxST_NO_AUTORESIZE);
    s->Add(m_text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, 5);
    SetSizer(s);
    Centre();
}

void CSplashWnd::SetText(const wxString& text) {
    m_text->SetLabel(text);
    // Update repaints at once, so new text appears even while the caller is busy; a hidden splash
    // only keeps the label.
    if (IsShown()) Update();
}

CZorbLogo::CZorbLogo(wxWindow* parent, const wxString& programFolder)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(320, 240), wxBORDER_SUNKEN, "dialogBox") {
    wxImage img;
    // The folder is joined as given, so it must end with a separator.
    const wxString path = programFolder + "Res/Logo.bmp";
    if (wxFileExists(path) && img.LoadFile(path, wxBITMAP_TYPE_BMP)) m_bitmap = wxBitmap(img);
    Bind(wxEVT_PAINT, &CZorbLogo::OnPaint, this);
}

void CZorbLogo::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    // The bitmap is drawn unscaled at the corner, so a picture larger than 320x240 is cut off, and
    // an invalid bitmap draws nothing.
    if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, 0, 0, false);
}

CAboutDialog::CAboutDialog(wxWindow* parent, const wxString& programFolder)
    : wxDialog(parent, wxID_ANY, "About program", wxDefaultPosition, wxSize(600, 295),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "About DVR Client program") {
    SetResIcon(*this, programFolder, "MainMenu_Help.ico");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_logo = new CZorbLogo(this, programFolder);
    row->Add(m_logo, 0, wxALL, 10);
    auto* col = new wxBoxSizer(wxVERTICAL);
    col->Add(new wxStaticText(this, wxID_ANY, "Digital video recording client", wxDefaultPosition, wxSize(400, 50)));
    col->Add(new wxStaticText(this, wxID_ANY, "Version:  2.1"));
    col->Add(new wxStaticText(this, wxID_ANY, "Last update:  11.06.2012"));
    col->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxTOP, 10);
    row->Add(col, 1, wxALL, 10);
    SetSizer(row);
    PlaceDialog(*this);
    CloseOnEscape(*this);
    // Shown modelessly, the dialog's button does nothing.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { if (IsModal()) EndModal(0); }, ID_CLOSE);
}
