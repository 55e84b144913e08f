#include "widgets/messages.h"

#include <wx/msgdlg.h>

#include "widgets/text.h"

int ShowMessage(const std::string& text, const std::string& caption, long style, wxWindow* parent) {
    return wxMessageBox(ToUi(text), ToUi(caption), style, parent);
}
