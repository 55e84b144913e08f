/*
 * Draws and runs the two fields of the date/time dialog: a number field with arrows (CSpinField
 * over SpinModel) and a drop-down date field (CDateField with a calendar popup). SpinLayout splits
 * a size into text and arrow rectangles, and both DrawSpinField and OnLeftDown use it, so clicks
 * land on the arrows as drawn. Every input to the number field goes through the model and then
 * Changed, which repaints and sends wxEVT_SPINCTRL only when the value moved. The date field keeps
 * the last text that read as a date in m_date and puts it back in the text when the focus leaves.
 * FormatDate and ParseDate are the one reading of "dd.mm.yyyy" that the field and its calendar
 * share.
 */
#include "widgets/timefields.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

namespace {

// The arrow column's width, used by both the layout and the best size; a held arrow first repeats
// after kFirstRepeatMs, then every kRepeatMs.
constexpr int kArrowWidth = 13;
constexpr int kFirstRepeatMs = 400, kRepeatMs = 60;

// Counts the decimal digits of the magnitude, with 0 counting as one digit: 0 gives 1, 59 gives 2,
// -123 gives 3.
int DigitsOf(int n) {
    int d = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10) ++d;
    return d;
}

// A small filled triangle pointing up or down, centred in r.
void DrawArrow(wxDC& dc, const wxRect& r, bool up, const wxColour& colour) {
    // half is the triangle's half-width, at least 2. For a 13x14 rectangle: min(9, 12) / 2 = 4, so
    // half = 4 and h = 2, and the base spans cx-4..cx+4.
    const int half = std::max(2, std::min(r.width - 4, r.height - 2) / 2);
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const int h = (half + 1) / 2;
    wxPoint p[3];
    if (up) {
        p[0] = wxPoint(cx - half, cy + h - 1);
        p[1] = wxPoint(cx + half, cy + h - 1);
        p[2] = wxPoint(cx, cy - h);
    } else {
        p[0] = wxPoint(cx - half, cy - h);
        p[1] = wxPoint(cx + half, cy - h);
        p[2] = wxPoint(cx, cy + h - 1);
    }
    dc.SetPen(wxPen(colour));
    dc.SetBrush(wxBrush(colour));
    dc.DrawPolygon(3, p);
}

} // namespace

// Example for 50x30: inner = 28 and arrowX = 36, giving text (1,1,35,28), up (36,1,13,14) and down
// (36,15,13,14). With an odd inner height, the spare pixel goes to the down arrow.
SpinGeometry SpinLayout(const wxSize& size) {
    SpinGeometry g;
    const int inner = std::max(0, size.y - 2);
    const int arrowX = std::max(1, size.x - 1 - kArrowWidth);
    g.text = wxRect(1, 1, std::max(0, arrowX - 1), inner);
    g.up = wxRect(arrowX, 1, kArrowWidth, inner / 2);
    g.down = wxRect(arrowX, 1 + inner / 2, kArrowWidth, inner - inner / 2);
    return g;
}

void DrawSpinField(wxDC& dc, wxWindow* window, const wxSize& size, const wxString& text, const SpinState& state) {
    const SpinGeometry g = SpinLayout(size);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    // The fill comes first, then the frame is drawn over it with a transparent brush. In the other
    // order, the fill would cover the frame.
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);

    dc.SetFont(window->GetFont());
    const wxSize extent = dc.GetTextExtent(text);
    // The text sits 3 pixels inside the text rectangle and is centred vertically. The same point
    // places the highlight box and the caret.
    const wxPoint at(g.text.x + 3, g.text.y + (g.text.height - extent.y) / 2);
    if (state.selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
        dc.DrawRectangle(at.x - 1, at.y, extent.x + 2, extent.y);
    }
    dc.SetTextForeground(wxSystemSettings::GetColour(!state.enabled ? wxSYS_COLOUR_GRAYTEXT
                                                     : state.selected ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                      : wxSYS_COLOUR_WINDOWTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(text, at);
    // The caret is drawn only while typing continues a number. When the number is selected, the
    // highlight alone shows that the next digit replaces it.
    if (state.focused && !state.selected) {  // the caret after the digits typed
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)));
        dc.DrawLine(at.x + extent.x + 1, at.y, at.x + extent.x + 1, at.y + extent.y);
    }

    wxRendererNative& renderer = wxRendererNative::Get();
    const wxColour arrow = wxSystemSettings::GetColour(state.enabled ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT);
    for (int k = 0; k < 2; ++k) {
        const wxRect& r = k == 0 ? g.up : g.down;
        // A held value of +1 presses the up button (k == 0) and -1 presses the down button.
        int flags = state.held == (k == 0 ? 1 : -1) ? static_cast<int>(wxCONTROL_PRESSED) : 0;
        if (!state.enabled) flags |= wxCONTROL_DISABLED;
        renderer.DrawPushButton(window, dc, r, flags);
        DrawArrow(dc, r, k == 0, arrow);
    }
}

// A max below min is raised to min, so the range is never empty. Set then clamps the starting
// value and marks it fresh.
SpinModel::SpinModel(int value, int min, int max, bool wrap)
    : m_value(value), m_min(min), m_max(max < min ? min : max), m_wrap(wrap) {
    Set(value);
}

void SpinModel::Set(int value) {
    m_value = value < m_min ? m_min : value > m_max ? m_max : value;
    m_fresh = true;
}

void SpinModel::Step(int delta) {
    // Works in long, so value + delta and the span are not computed in int.
    const long span = static_cast<long>(m_max) - m_min + 1;
    long v = static_cast<long>(m_value) + delta;
    // The double modulo keeps a negative remainder in range. With 0..59: 59 + 1 gives 60, which
    // maps to 0; 0 - 1 gives -1, and ((-1 % 60) + 60) % 60 = 59.
    if (m_wrap) v = m_min + ((v - m_min) % span + span) % span;
    else v = v < m_min ? m_min : v > m_max ? m_max : v;
    m_value = static_cast<int>(v);
    m_fresh = true;
}

// Example with max 59: 5 (not fresh) and then 3 gives 53. Another 7 starts over at 7, because 53
// already has the two digits of 59. 6 and then 8 gives 8, because 68 > 59. A fresh value is always
// replaced by the digit, clamped into the range.
void SpinModel::Type(int digit) {
    if (digit < 0 || digit > 9) return;
    const long appended = static_cast<long>(m_value) * 10 + digit;
    if (!m_fresh && DigitsOf(m_value) < DigitsOf(m_max) && appended <= m_max) m_value = static_cast<int>(appended);
    else m_value = digit > m_max ? m_max : digit < m_min ? m_min : digit;
    m_fresh = false;
}

void SpinModel::Back() {
    // Integer division drops the last digit: 53 becomes 5, and 5 becomes 0, or min when min is
    // above that. The result is not fresh, so the next digit appends.
    m_value = m_value / 10 < m_min ? m_min : m_value / 10;
    m_fresh = false;
}

// The frame is drawn by DrawSpinField, hence no border. wxWANTS_CHARS lets Tab and the arrow keys
// reach OnKey, which then has to navigate itself.
CSpinField::CSpinField(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxControl(parent, id, pos, size, style | wxBORDER_NONE | wxWANTS_CHARS),
      m_model(value, min, max, (style & wxSP_WRAP) != 0),
      m_repeat(this) {
    // A paint background style is needed by wxAutoBufferedPaintDC and keeps the toolkit from
    // erasing under the buffered drawing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (size != wxDefaultSize) SetInitialSize(size);
    Bind(wxEVT_PAINT, &CSpinField::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSpinField::OnLeftDown, this);
    // A double click counts as a second press, so quick clicks on an arrow each step.
    Bind(wxEVT_LEFT_DCLICK, &CSpinField::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CSpinField::OnLeftUp, this);
    Bind(wxEVT_MOUSEWHEEL, &CSpinField::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CSpinField::OnKey, this);
    Bind(wxEVT_SET_FOCUS, &CSpinField::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CSpinField::OnFocus, this);
    Bind(wxEVT_TIMER, &CSpinField::OnRepeat, this);
}

wxString CSpinField::Text() const { return wxString::Format("%d", m_model.Value()); }

void CSpinField::SetValue(int value) {
    m_model.Set(value);
    Refresh();
}

void CSpinField::Step(int delta) {
    const int before = m_model.Value();
    m_model.Step(delta);
    Changed(before);
}

void CSpinField::TypeDigit(int digit) {
    const int before = m_model.Value();
    m_model.Type(digit);
    Changed(before);
}

void CSpinField::Changed(int before) {
    // The repaint comes first and always happens, because a digit can change the fresh flag, and
    // with it the selection shown, without changing the value.
    Refresh();
    if (m_model.Value() == before) return;
    wxSpinEvent e(wxEVT_SPINCTRL, GetId());
    e.SetEventObject(this);
    e.SetPosition(m_model.Value());
    ProcessWindowEvent(e);
}

wxSize CSpinField::DoGetBestSize() const {
    int w = 0, h = 0;
    // Sized for as many '8's as max has digits, plus the arrow column and margins.
    GetTextExtent(wxString('8', static_cast<size_t>(DigitsOf(m_model.Max()))), &w, &h);
    return wxSize(w + kArrowWidth + 8, h + 6);
}

void CSpinField::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    SpinState state;
    state.enabled = IsEnabled();
    state.focused = HasFocus();
    // The number shows as selected only while the field has the focus and the next digit would
    // replace it.
    state.selected = state.focused && m_model.Fresh();
    state.held = m_held;
    DrawSpinField(dc, this, GetClientSize(), Text(), state);
}

void CSpinField::OnLeftDown(wxMouseEvent& e) {
    if (!IsEnabled()) return;
    SetFocus();
    const SpinGeometry g = SpinLayout(GetClientSize());
    m_held = g.up.Contains(e.GetPosition()) ? 1 : g.down.Contains(e.GetPosition()) ? -1 : 0;
    if (m_held == 0) return;
    // Capturing the mouse makes the release reach OnLeftUp even outside the field, which stops the
    // repeat timer.
    if (IsShownOnScreen() && !HasCapture()) CaptureMouse();
    Step(m_held);
    // One step right away, then a single shot. OnRepeat re-arms the timer at the faster rate for
    // as long as m_held is nonzero.
    m_repeat.StartOnce(kFirstRepeatMs);
}

void CSpinField::OnLeftUp(wxMouseEvent&) {
    if (HasCapture()) ReleaseMouse();
    m_repeat.Stop();
    m_held = 0;
    // The repaint draws the arrow as released.
    Refresh();
}

void CSpinField::OnRepeat(wxTimerEvent&) {
    if (m_held == 0) return;
    Step(m_held);
    m_repeat.StartOnce(kRepeatMs);
}

void CSpinField::OnWheel(wxMouseEvent& e) {
    // Each wheel event gives exactly one step, whatever the size of its rotation.
    if (IsEnabled() && e.GetWheelRotation() != 0) Step(e.GetWheelRotation() > 0 ? 1 : -1);
}

void CSpinField::OnKey(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    const bool arrows = HasFlag(wxSP_ARROW_KEYS);
    // With wxWANTS_CHARS the toolkit no longer moves the focus on Tab, so it is done here.
    if (key == WXK_TAB) {
        Navigate(e.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    } else if (arrows && (key == WXK_UP || key == WXK_NUMPAD_UP)) {
        Step(1);
    } else if (arrows && (key == WXK_DOWN || key == WXK_NUMPAD_DOWN)) {
        Step(-1);
    } else if (key >= '0' && key <= '9') {
        TypeDigit(key - '0');
    } else if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9) {
        TypeDigit(key - WXK_NUMPAD0);
    } else if (key == WXK_BACK) {
        const int before = m_model.Value();
        m_model.Back();
        Changed(before);
    } else {
        // Keys that are not handled go on to the parent and the dialog.
        e.Skip();
    }
}

void CSpinField::OnFocus(wxFocusEvent& e) {
    // This runs on both gaining and losing the focus, marking the value fresh.
    m_model.Set(m_model.Value());  // the next digit starts a new number
    Refresh();
    e.Skip();
}

wxString FormatDate(const wxDateTime& date) {
    if (!date.IsValid()) return wxString();
    // wxDateTime months count from 0, hence + 1. An invalid date gives an empty string.
    return wxString::Format("%.2d.%.2d.%.4d", date.GetDay(), date.GetMonth() + 1, date.GetYear());
}

// Unpadded parts read as well: "1.2.2024" gives 1 February 2024. "31.04.2024" fails the day check,
// because April has 30 days.
bool ParseDate(const wxString& text, wxDateTime& date) {
    unsigned long d = 0, m = 0, y = 0;
    const wxArrayString parts = wxSplit(text.Strip(wxString::both), '.', '\0');
    if (parts.size() != 3 || !parts[0].ToULong(&d) || !parts[1].ToULong(&m) || !parts[2].ToULong(&y)) return false;
    if (m < 1 || m > 12 || y < 1 || y > 9999 || d < 1 ||
        d > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(m - 1), static_cast<int>(y)))
        return false;
    date = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(d), static_cast<wxDateTime::Month>(m - 1),
                      static_cast<int>(y));
    return date.IsValid();
}

std::string DateNotValidMessage(const std::string& typed) {
    return "\"" + typed + "\" is not a date: enter the day, month and year as dd.mm.yyyy";
}

namespace {

// The calendar that drops down from the date field.
class CalendarPopup : public wxCalendarCtrl, public wxComboPopup {
public:
    bool Create(wxWindow* parent) override {
        // Opens at today and puts Monday first.
        if (!wxCalendarCtrl::Create(parent, wxID_ANY, wxDateTime::Today(), wxDefaultPosition, wxDefaultSize,
                                    wxCAL_MONDAY_FIRST | wxBORDER_SIMPLE))
            return false;
        Bind(wxEVT_CALENDAR_DOUBLECLICKED, &CalendarPopup::OnPicked, this);
        Bind(wxEVT_CALENDAR_SEL_CHANGED, &CalendarPopup::OnPicked, this);
        return true;
    }
    wxWindow* GetControl() override { return this; }
    void SetStringValue(const wxString& text) override {
        wxDateTime d;
        if (ParseDate(text, d)) SetDate(d);
    }
    wxString GetStringValue() const override { return FormatDate(GetDate()); }
    wxSize GetAdjustedSize(int minWidth, int, int) override {
        const wxSize best = GetBestSize();
        // The calendar is never narrower than the field it drops from.
        return wxSize(std::max(minWidth, best.x), best.y);
    }

private:
    // A day picked shows at once in the field; a double click also closes
    // the calendar, as a click outside it does.
    void OnPicked(wxCalendarEvent& e) {
        // m_combo comes from wxComboPopup and is null until the popup is attached to a combo.
        if (!m_combo) return;
        // SetValueByUser raises a text event, so CDateField::OnText updates m_date from the picked
        // day.
        m_combo->SetValueByUser(FormatDate(GetDate()));
        if (e.GetEventType() == wxEVT_CALENDAR_DOUBLECLICKED) Dismiss();
    }
};

} // namespace

CDateField::CDateField(wxWindow* parent, wxWindowID id, const wxDateTime& date, const wxPoint& pos,
                       const wxSize& size, const wxString& name) {
    // The base is default-constructed, so the window is created here, before the combo can take it
    // as parent.
    Create(parent, id, pos, size, wxBORDER_NONE, wxDefaultValidator, name);
    m_combo = new wxComboCtrl(this, wxID_ANY, wxEmptyString, wxPoint(0, 0), size);
    m_combo->SetPopupControl(new CalendarPopup);
    SetValue(date.IsValid() ? date : wxDateTime::Today());
    if (size != wxDefaultSize) SetInitialSize(size);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // The combo always fills the client area, so the field's size is the combo's size.
        m_combo->SetSize(GetClientSize());
        e.Skip();
    });
    // Escape while the calendar is down closes the calendar only: the keys
    // stay in the date, and the dialog's own Escape (it closes the dialog)
    // waits for the next press.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        // Only a plain Escape with the calendar shown is taken. The focus goes back to the text so
        // typing continues in the date.
        if (e.GetKeyCode() == WXK_ESCAPE && e.GetModifiers() == wxMOD_NONE && m_combo->IsPopupShown()) {
            m_combo->Dismiss();
            if (wxWindow* text = m_combo->GetTextCtrl()) text->SetFocus();
            else SetFocus();
        } else {
            e.Skip();
        }
    });
    m_combo->Bind(wxEVT_TEXT, &CDateField::OnText, this);
    if (m_combo->GetTextCtrl()) m_combo->GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, &CDateField::OnTextFocusLost, this);
}

bool CDateField::HoldsDate() const {
    wxDateTime d;
    return ParseDate(m_combo->GetValue(), d);
}

void CDateField::SetValue(const wxDateTime& date) {
    if (!date.IsValid()) return;
    // The time of day is dropped, so GetValue always gives midnight. An invalid date changes
    // nothing.
    m_date = date.GetDateOnly();
    // ChangeValue raises no text event; m_date is already set.
    m_combo->ChangeValue(FormatDate(m_date));
}

bool CDateField::SetFont(const wxFont& font) {
    const bool changed = wxControl::SetFont(font);
    // The combo draws the text and is a separate child, so it needs the font as well.
    m_combo->SetFont(font);
    return changed;
}

wxSize CDateField::DoGetBestSize() const { return m_combo->GetBestSize(); }

void CDateField::OnText(wxCommandEvent& e) {
    wxDateTime d;
    // A half-typed text leaves m_date at the last date that read.
    if (ParseDate(m_combo->GetValue(), d)) m_date = d;
    e.Skip();
}

void CDateField::OnTextFocusLost(wxFocusEvent& e) {
    // Text that is not a date is replaced by the last good date. A date written differently, such
    // as "1.2.2024", is rewritten as "01.02.2024".
    if (FormatDate(m_date) != m_combo->GetValue()) m_combo->ChangeValue(FormatDate(m_date));
    e.Skip();
}
