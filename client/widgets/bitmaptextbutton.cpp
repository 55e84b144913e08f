/*
 * Draws a push button's face as an image from a plain description, and wires mouse, key and focus
 * events to that drawing. MakeButtonLook fills the description. RenderButton paints the
 * background, a two-pixel 3-D edge, the icon, the text, the disabled checker and the focus dots,
 * placing the icon and text with ButtonIconPosition and ButtonTextPosition. wxBitmapTextButton
 * keeps one ButtonLook and a pressed flag. Its handlers change the flag and call Refresh, and
 * OnPaint renders the whole face anew each time.
 */
#include "widgets/bitmaptextbutton.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include "widgets/fonts.h"
#include "widgets/windows.h"

namespace {
constexpr int kMargin = 4;
constexpr int kFocusInset = 2;  // the focus frame lies inside the two-pixel edge
}

ButtonLook MakeButtonLook(const wxBitmap& icon, const wxString& name, long style) {
    ButtonLook look;
    look.icon = icon;
    look.name = name;
    look.style = style;
    look.font = UiFont(11, false, FontFace::Roman);
    return look;
}

// The left flag is tested before the right one and the top before the bottom, so left and top win
// when both are set; with neither, the icon is centred. Example: a 16x16 icon on an 80x26 face
// with kBtnLeft lands at (4,5), or at (5,6) when pressed with kBtnAutoDraw.
wxPoint ButtonIconPosition(const ButtonLook& look, const wxSize& size, bool pressed) {
    const int iw = look.icon.IsOk() ? look.icon.GetWidth() : 0;
    const int ih = look.icon.IsOk() ? look.icon.GetHeight() : 0;
    int x, y;
    if (look.style & kBtnLeft) x = kMargin;
    else if (look.style & kBtnRight) x = size.x - iw - kMargin;
    else x = (size.x - iw) / 2;
    if (look.style & kBtnTop) y = kMargin;
    else if (look.style & kBtnBottom) y = size.y - ih - kMargin;
    else y = (size.y - ih) / 2;
    if (pressed && (look.style & kBtnAutoDraw)) {
        ++x;
        ++y;
    }
    return wxPoint(x, y);
}

wxPoint ButtonTextPosition(const ButtonLook& look, const wxSize& size, bool pressed) {
    // The icon position is taken unpressed so that the one-pixel pressed shift is added only once,
    // below. The text's x ignores the icon's real width.
    const wxPoint icon = ButtonIconPosition(look, size, false);
    // Without an icon the text stands where a 16-pixel icon would.
    wxPoint p((look.style & kBtnLeft) ? 23 : 3, look.icon.IsOk() ? icon.y : (size.y - 16) / 2);
    if (pressed && (look.style & kBtnAutoDraw)) {
        ++p.x;
        ++p.y;
    }
    return p;
}

wxImage RenderButton(const ButtonLook& look, const wxSize& size, bool pressed, bool enabled, bool focused) {
    // Zero or negative sizes become 1 so that the bitmap can still be created.
    const int w = size.x > 0 ? size.x : 1, h = size.y > 0 ? size.y : 1;
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        const bool autodraw = (look.style & kBtnAutoDraw) != 0;
        if (autodraw) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(look.background));
            dc.DrawRectangle(0, 0, w, h);
            wxColour hi = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
            wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
            wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
            wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
            // Swapping the light and dark colours turns the raised edge into a sunken one.
            if (pressed) {
                std::swap(hi, dark);
                std::swap(light, shadow);
            }
            // Draws one rectangular ring: top and left in the first colour, bottom and right in
            // the second. Example: with w=80 and inset 0, the top line runs from (0,0) to (79,0).
            auto edge = [&](int inset, const wxColour& topLeft, const wxColour& bottomRight) {
                dc.SetPen(wxPen(topLeft));
                dc.DrawLine(inset, inset, w - 1 - inset, inset);
                dc.DrawLine(inset, inset, inset, h - 1 - inset);
                dc.SetPen(wxPen(bottomRight));
                dc.DrawLine(inset, h - 1 - inset, w - inset, h - 1 - inset);
                dc.DrawLine(w - 1 - inset, inset, w - 1 - inset, h - inset);
            };
            edge(0, hi, dark);
            edge(1, light, shadow);
        }
        // The disabled icon is used only while disabled and only if it loaded; otherwise the
        // normal icon is drawn.
        const wxBitmap& icon = (!enabled && look.disabledIcon.IsOk()) ? look.disabledIcon : look.icon;
        // A missing icon file leaves the face with its text only.
        if (icon.IsOk()) dc.DrawBitmap(icon, ButtonIconPosition(look, size, pressed), true);
        dc.SetFont(look.font);
        dc.SetTextForeground(*wxBLACK);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawText(look.name, ButtonTextPosition(look, size, pressed));
    }
    wxImage img = bmp.ConvertToImage();
    // Pixels where x+y is odd are ORed with the background colour, which gives the checker; the
    // 4-pixel margin keeps the edge untouched. Example: (4,5) is changed, while (4,4) is left as
    // it is.
    if (!enabled && (look.style & kBtnAutoDraw)) {
        const unsigned char br = look.background.Red(), bg = look.background.Green(), bb = look.background.Blue();
        for (int y = kMargin; y < h - kMargin; ++y) {
            for (int x = kMargin; x < w - kMargin; ++x) {
                if (((x + y) & 1) == 0) continue;  // the black squares leave the face as it is
                img.SetRGB(x, y, img.GetRed(x, y) | br, img.GetGreen(x, y) | bg, img.GetBlue(x, y) | bb);
            }
        }
    }
    // The guard keeps the frame's far corner beyond its near one. On an 80-pixel face the dots
    // span x=2 to 77.
    if (focused && w > 2 * kFocusInset && h > 2 * kFocusInset)
        ForEachFocusDot(kFocusInset, kFocusInset, w - 1 - kFocusInset, h - 1 - kFocusInset,
                        [&img](int x, int y) { img.SetRGB(x, y, 0, 0, 0); });
    return img;
}

wxBitmapTextButton::wxBitmapTextButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                       const wxSize& size, long style, const wxValidator& validator,
                                       const wxString& name)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, validator, name) {
    m_look = MakeButtonLook(bitmap, name, style);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Goes through the override, so m_look.background and the window colour stay the same.
    SetBackgroundColour(wxColour(224, 224, 255));
    if (size != wxDefaultSize) SetInitialSize(size);
    Bind(wxEVT_PAINT, &wxBitmapTextButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &wxBitmapTextButton::OnLeftDown, this);
    // A double click counts as a press, so a quick second click still works the button.
    Bind(wxEVT_LEFT_DCLICK, &wxBitmapTextButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &wxBitmapTextButton::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxBitmapTextButton::OnLeave, this);
    Bind(wxEVT_KEY_DOWN, &wxBitmapTextButton::OnKey, this);
    for (const auto& type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
        Bind(type, [this](wxFocusEvent& e) {
            // Skip keeps the default focus handling, and Refresh shows or hides the focus frame.
            e.Skip();
            Refresh();
        });
}

void wxBitmapTextButton::SetBitmapLabel(const wxBitmap& bitmap) {
    m_look.icon = bitmap;
    Refresh();
}

bool wxBitmapTextButton::SetBackgroundColour(const wxColour& colour) {
    m_look.background = colour;
    Refresh();
    return wxControl::SetBackgroundColour(colour);
}

wxSize wxBitmapTextButton::DoGetBestSize() const {
    // Text is not counted: a 16x16 icon gives 24x24, and no icon gives 80x26.
    if (m_look.icon.IsOk()) return wxSize(m_look.icon.GetWidth() + 2 * kMargin, m_look.icon.GetHeight() + 2 * kMargin);
    return wxSize(80, 26);
}

void wxBitmapTextButton::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0) return;
    dc.DrawBitmap(wxBitmap(RenderButton(m_look, size, m_pressed, IsEnabled(), FocusedInItsWindow(*this))), 0, 0);
}

void wxBitmapTextButton::OnLeftDown(wxMouseEvent&) {
    if (!IsEnabled()) return;
    m_pressed = true;
    // The capture lets the release arrive here even when the pointer is outside the button.
    if (IsShownOnScreen() && !HasCapture()) CaptureMouse();
    Refresh();
}

void wxBitmapTextButton::OnLeftUp(wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    // The button clicks only if the press began here and the release lands inside the client area.
    const bool inside = wxRect(GetClientSize()).Contains(e.GetPosition());
    const bool was = m_pressed;
    m_pressed = false;
    Refresh();
    if (was && inside && IsEnabled()) Click();
}

void wxBitmapTextButton::OnLeave(wxMouseEvent&) {
    // While the mouse is captured, leaving the button keeps it pressed, so returning before
    // release still clicks.
    if (m_pressed && !HasCapture()) {
        m_pressed = false;
        Refresh();
    }
}

void wxBitmapTextButton::OnKey(wxKeyEvent& e) {
    if ((e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN) && IsEnabled()) Click();
    else e.Skip();
}

void wxBitmapTextButton::Click() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // As a command event it can propagate to the parent windows' handlers.
    ProcessWindowEvent(event);
}
