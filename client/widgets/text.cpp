#include "widgets/text.h"

wxString ToUi(const std::string& bytes) { return wxString::FromUTF8(bytes.data(), bytes.size()); }

std::string FromUi(const wxString& text) { return text.utf8_string(); }
