// CSelectDateTime: picks an instant to the second, and switches the reads
// of the whole process between local time and GMT.
#pragma once

#include <atomic>

#include <wx/checkbox.h>
#include <wx/datetime.h>
#include <wx/dialog.h>

#include "data/instant.h"
#include "data/session.h"
#include "widgets/dialogcount.h"
#include "widgets/messages.h"
#include "widgets/context.h"
#include "widgets/timefields.h"

class CSelectDateTime : public wxDialog {
public:
    enum { ID_OK = 1001, ID_GMT = 10001 };

    // Day 0 with time 0 starts at the current local time.
    CSelectDateTime(wxWindow* parent, const WindowContext& context, const wxString& title, uint16_t day,
                    int32_t time);

    // Valid after OK; its ms part is 0.
    const wxDateTime& Chosen() const { return m_chosen; }
    wxString DateTimeText() const;

    CDateField* Picker() { return m_date; }
    CSpinField* Hour() { return m_hour; }
    CSpinField* Minute() { return m_minute; }
    CSpinField* Second() { return m_second; }
    wxCheckBox* Gmt() { return m_gmt; }

    void OnOk(wxCommandEvent&);
    void OnClose(wxCloseEvent&);

private:
    CDateField* m_date;
    CSpinField *m_hour, *m_minute, *m_second;
    wxCheckBox* m_gmt;
    wxDateTime m_chosen;
    DataSession& m_session;
    DialogCountGuard m_count;
};

// The text of a chosen instant, "dd.mm.yyyy hh:mm:ss".
wxString FormatDateTime(const wxDateTime& t);
