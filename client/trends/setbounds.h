// CSetBounds: the vertical range of a band with one scale.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "data/catalogue.h"

class CSetBounds : public wxDialog {
public:
    enum { ID_OK = 1001 };
    // record: the band's first analog parameter, whose Name and Accuracy
    // the dialog shows its bounds with.
    CSetBounds(wxWindow* parent, const ParamRecord& record, float top, float bottom);

    // After a run that ended with kDialogDone: the new bounds.
    float Top() const { return m_top; }
    float Bottom() const { return m_bottom; }
    void OnOk();
    wxTextCtrl* TopField() { return m_topField; }
    wxTextCtrl* BottomField() { return m_bottomField; }

private:
    float m_top, m_bottom;
    wxTextCtrl *m_topField, *m_bottomField;
};
