// The one pair of conversions between the 8-bit texts of files and the
// toolkit's strings. Every text that goes from a file or the catalogue into
// a control, and back, passes here.
#pragma once

#include <string>

#include <wx/string.h>

// The bytes as the toolkit's string.
wxString ToUi(const std::string& bytes);
// The bytes behind a control's text.
std::string FromUi(const wxString& text);
