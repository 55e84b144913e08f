/*
 * Edits a band's top and bottom bounds in two text fields, each starting at the current value
 * formatted with the record's accuracy. OK or Enter parses both fields. Only a successful parse
 * ends a modal run with kDialogDone, after which Top() and Bottom() hold the new values.
 */
#include "trends/setbounds.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "trends/model/interaction.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"

CSetBounds::CSetBounds(wxWindow* parent, const ParamRecord& record, float top, float bottom)
    : wxDialog(parent, wxID_ANY, ToUi(std::string("Parameters view bounds [") + record.name + "]"), wxDefaultPosition,
               wxSize(380, 150), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_top(top),
      m_bottom(bottom) {
    auto* top_ = new wxBoxSizer(wxVERTICAL);
    // Each call adds one labelled row under the previous one and returns its field.
    auto row = [&](const char* label, float v) {
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        r->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, ToUi(BoundText(v, record.accuracy)), wxDefaultPosition,
                                     wxSize(80, 18));
        r->Add(field, 0, wxLEFT, 5);
        top_->Add(r, 0, wxLEFT | wxRIGHT | wxTOP, 10);
        return field;
    };
    m_topField = row("Top bound:       ", top);
    m_bottomField = row("Bottom bound: ", bottom);
    top_->Add(new wxButton(this, ID_OK, "OK"), 0, wxALIGN_CENTER | wxALL, 10);
    SetSizer(top_);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, ID_OK);
    PlaceDialog(*this);
    CloseOnEscape(*this);
    ConfirmOnEnter(*this, [this] { OnOk(); });
}

// ParseBounds checks both texts together and fills top and bottom.
void CSetBounds::OnOk() {
    float top = 0, bottom = 0;
    const bool ok = ParseBounds(FromUi(m_topField->GetValue()), FromUi(m_bottomField->GetValue()), top, bottom);
    m_top = top;
    m_bottom = bottom;
    if (!ok) {
        // On a parse error the message is shown and the dialog stays open for another try.
        ShowMessage(kBoundsError, "Error", wxOK | wxICON_ERROR | wxCENTRE, this);
        return;
    }
    // When not shown modally, a successful OK changes only the stored bounds and leaves the dialog
    // open.
    if (IsModal()) EndModal(kDialogDone);
}
