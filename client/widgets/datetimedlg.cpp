/*
 * A modal dialog picks a date and a time to the second and sets the session's GMT switch. The date
 * field starts with the date part of the given or current instant, and three wrapping spin fields
 * start with its hour, minute and second. OK, Enter or the close box all end the dialog and
 * release the open-dialog count the guard raised at construction. Only OK combines the fields into
 * m_chosen and writes the GMT choice to the session.
 */
#include "widgets/datetimedlg.h"

#include <wx/button.h>
#include <wx/combo.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "platform/clock.h"
#include "widgets/datetime.h"
#include "widgets/fonts.h"
#include "widgets/windows.h"
#include "widgets/icons.h"
#include "widgets/messages.h"
#include "widgets/text.h"

// Month index 2 prints as 03. An invalid date gives an empty text, not a formatted one.
wxString FormatDateTime(const wxDateTime& t) {
    if (!t.IsValid()) return wxString();
    return wxString::Format("%.2d.%.2d.%.4d %.2d:%.2d:%.2d", t.GetDay(), t.GetMonth() + 1, t.GetYear(), t.GetHour(),
                            t.GetMinute(), t.GetSecond());
}

CSelectDateTime::CSelectDateTime(wxWindow* parent, const WindowContext& context, const wxString& title, uint16_t day,
                                 int32_t time)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(350, 220), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_session(*context.session),
      m_count(*context.openDialogs) {
    SetResIcon(*this, ToUi(context.programFolder), "Wnd_Time.ico");
    Instant at;
    at.day = day;
    at.time = time;
    // Only day and time both 0 mean "now"; a day of 0 with a nonzero time is taken as given.
    if (day == 0 && time == 0) {
        at = InstantFromLocalTime(ToSystemTime(platform::LocalNow()));
    }
    const DateParts p = Decompose(at);

    const wxFont big = UiFont(14);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* dateRow = new wxBoxSizer(wxHORIZONTAL);
    dateRow->Add(new wxStaticText(this, wxID_ANY, "Date:      "), 0, wxALIGN_CENTER_VERTICAL);
    // The date field gets the date alone; the hour, minute and second go to the spin fields from
    // p.
    const wxDateTime start = ToDateTime(at).GetDateOnly();
    m_date = new CDateField(this, wxID_ANY, start, wxDefaultPosition, wxSize(130, 30), "datectrl");
    m_date->SetFont(big);
    dateRow->Add(m_date, 0);
    top->Add(dateRow, 0, wxALL, 10);

    auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
    timeRow->Add(new wxStaticText(this, wxID_ANY, "Time:      "), 0, wxALIGN_CENTER_VERTICAL);
    // With wxSP_WRAP the arrow keys go past the maximum back to 0 and below 0 to the maximum.
    auto spin = [&](int value, int max) {
        auto* s = new CSpinField(this, wxID_ANY, value, 0, max, wxDefaultPosition, wxSize(50, 30),
                                 wxSP_ARROW_KEYS | wxSP_WRAP);
        s->SetFont(big);
        return s;
    };
    m_hour = spin(p.hour, 23);
    m_minute = spin(p.minute, 59);
    m_second = spin(p.second, 59);
    timeRow->Add(m_hour, 0);
    timeRow->Add(new wxStaticText(this, wxID_ANY, ": "), 0, wxALIGN_CENTER_VERTICAL);
    timeRow->Add(m_minute, 0);
    timeRow->Add(new wxStaticText(this, wxID_ANY, ": "), 0, wxALIGN_CENTER_VERTICAL);
    timeRow->Add(m_second, 0);
    top->Add(timeRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    m_gmt = new wxCheckBox(this, ID_GMT, "Use GMT time");
    // Starts at the session's setting; the change takes effect only on OK, never on close.
    m_gmt->SetValue(m_session.Gmt());
    top->Add(m_gmt, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(new wxButton(this, ID_OK, "OK"), 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizer(top);

    PlaceDialog(*this);
    CloseOnEscape(*this);
    // Enter accepts what is typed as OK does (no field takes Enter for
    // itself; the calendar's own keys go to its drop-down).
    ConfirmOnEnter(
        *this,
        [this] {
            wxCommandEvent ok(wxEVT_BUTTON, ID_OK);
            OnOk(ok);
        },
        [this] { return m_date->Combo()->IsPopupShown(); });
    Bind(wxEVT_BUTTON, &CSelectDateTime::OnOk, this, ID_OK);
    Bind(wxEVT_CLOSE_WINDOW, &CSelectDateTime::OnClose, this);
}

wxString CSelectDateTime::DateTimeText() const { return FormatDateTime(m_chosen); }

void CSelectDateTime::OnOk(wxCommandEvent&) {
    // A date typed that is no day of the calendar (31.02, a year cut short)
    // is not taken for the last good one the field still holds: the
    // operator is told and corrects it.
    if (!m_date->HoldsDate()) {
        ShowMessage(DateNotValidMessage(FromUi(m_date->Combo()->GetValue())), FromUi(GetTitle()), wxOK | wxICON_WARNING,
                    this);
        m_date->Combo()->SetFocus();
        m_date->Combo()->SelectAll();
        return;
    }
    wxDateTime d = m_date->GetValue();
    // Milliseconds are always 0; the seconds come from the spin field.
    m_chosen = wxDateTime(d.GetDay(), d.GetMonth(), d.GetYear(), static_cast<wxDateTime::wxDateTime_t>(m_hour->GetValue()),
                          static_cast<wxDateTime::wxDateTime_t>(m_minute->GetValue()),
                          static_cast<wxDateTime::wxDateTime_t>(m_second->GetValue()), 0);
    m_session.SetGmt(m_gmt->GetValue());
    // Released before EndModal so refreshes resume at once; the guard's later Release in its
    // destructor then does nothing.
    m_count.Release();
    if (IsModal()) EndModal(kDialogDone);
}

void CSelectDateTime::OnClose(wxCloseEvent&) {
    m_count.Release();
    // The distinct result lets the caller tell a close-box exit from OK. A dialog not shown
    // modally is hidden, not destroyed.
    if (IsModal()) EndModal(kDialogClosedBox);
    else Hide();
}
