// The one pair of conversions between the 8-bit texts of files and the
// toolkit's strings. Every text that goes from a file or the catalogue into
// a control, and back, passes here.
//
// Texts are UTF-8, but not every file a user has is: a byte that is not
// part of valid UTF-8 (a Latin-1 "ü", say) is shown as the replacement
// character U+FFFD followed by an invisible variation selector that holds
// the byte. The control shows "�" in its place, and FromUi gives back the
// very byte, so a text the user did not edit goes back to its file byte for
// byte, and an edited one keeps the bytes the user left alone.
#pragma once

#include <string>

#include <wx/string.h>

// The bytes as the toolkit's string.
wxString ToUi(const std::string& bytes);
// The bytes behind a control's text.
std::string FromUi(const wxString& text);
