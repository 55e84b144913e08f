#include "widgets/messages.h"

#include <wx/msgdlg.h>

int ShowMessage(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style, parent);
}
