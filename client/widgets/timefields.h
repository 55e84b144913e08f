// The two fields of the date/time dialog: a number field with arrows that
// keeps its given size, and a drop-down date field that reads
// day.month.year like every other date of the program.
#pragma once

#include <string>

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/containr.h>
#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>

// The parts of a number field of a given size: the text, and the up and
// down arrows in a column at the right, inside a one-pixel frame.
struct SpinGeometry {
    wxRect text, up, down;
};
SpinGeometry SpinLayout(const wxSize& size);

// How a number field is drawn at a moment.
struct SpinState {
    bool enabled = true;
    bool focused = false;
    bool selected = false;  // focused, and the next digit starts a new number
    int held = 0;           // +1 or -1 while an arrow is held down
};
// Draws a number field of the given size: frame, text, the two arrows.
// window gives the toolkit's look of the arrow buttons and the font.
void DrawSpinField(wxDC& dc, wxWindow* window, const wxSize& size, const wxString& text, const SpinState& state);

// What the number field holds and how keys change it, without a window.
class SpinModel {
public:
    SpinModel(int value, int min, int max, bool wrap);
    int Value() const { return m_value; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    // Clamped into the range; the next digit typed starts a new number.
    void Set(int value);
    // One step up or down: wraps at the ends with wrap, else stops there.
    void Step(int delta);
    // A digit typed: appended to the number being typed while that stays
    // within the range, else it starts a new number.
    void Type(int digit);
    // Removes the last digit typed.
    void Back();
    // True when the next digit starts a new number (the field shows its
    // number selected).
    bool Fresh() const { return m_fresh; }

private:
    int m_value, m_min, m_max;
    bool m_wrap;
    bool m_fresh = true;
};

// A number field with up and down arrows drawn by the program. The
// toolkit's own spin control needs far more than 50 x 30 pixels for its
// buttons; this one shows its number and arrows at any size. The arrows
// (held down they repeat), the arrow keys (style wxSP_ARROW_KEYS), the
// mouse wheel and typed digits change the value; style wxSP_WRAP wraps it
// at the ends of its range. Sends wxEVT_SPINCTRL when the value changes.
class CSpinField : public wxControl {
public:
    CSpinField(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos, const wxSize& size,
               long style = wxSP_ARROW_KEYS);

    int GetValue() const { return m_model.Value(); }
    void SetValue(int value);
    int GetMin() const { return m_model.Min(); }
    int GetMax() const { return m_model.Max(); }
    // The text shown, "%d" of the value.
    wxString Text() const;
    // What the arrows, keys and wheel do.
    void Step(int delta);
    void TypeDigit(int digit);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent&);
    void OnLeftUp(wxMouseEvent&);
    void OnWheel(wxMouseEvent&);
    void OnKey(wxKeyEvent&);
    void OnFocus(wxFocusEvent&);
    void OnRepeat(wxTimerEvent&);
    void Changed(int before);

    SpinModel m_model;
    int m_held = 0;  // +1 or -1 while an arrow is held down
    wxTimer m_repeat;
};

// A drop-down date field: the date as "dd.mm.yyyy" in a text field, and a
// calendar that drops down from its button. A typed date that does not
// read as one is replaced by the last good date when the field loses the
// focus. Used as the toolkit's date picker is: GetValue and SetValue. The
// keyboard focus goes through to the text field (Tab, and SetFocus), where
// the date is typed and Alt+Down drops the calendar down; Escape there
// closes the calendar alone and leaves the keys in the date.
class CDateField : public wxNavigationEnabled<wxControl> {
public:
    CDateField(wxWindow* parent, wxWindowID id, const wxDateTime& date, const wxPoint& pos, const wxSize& size,
               const wxString& name);

    // The date, at 00:00:00.
    wxDateTime GetValue() const { return m_date; }
    // Whether the text shown is a date (else GetValue is the last one it was).
    bool HoldsDate() const;
    void SetValue(const wxDateTime& date);
    bool SetFont(const wxFont& font) override;
    wxComboCtrl* Combo() { return m_combo; }

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnText(wxCommandEvent&);
    void OnTextFocusLost(wxFocusEvent&);

    wxComboCtrl* m_combo;
    wxDateTime m_date;
};

// "dd.mm.yyyy", and its reading (false when the text is not such a date).
wxString FormatDate(const wxDateTime& date);
bool ParseDate(const wxString& text, wxDateTime& date);
// What the operator is told of a typed date that is none.
std::string DateNotValidMessage(const std::string& typed);
