// The 16 x 16 icons under Res/ of the program folder. A missing or bad file
// gives an empty bitmap, or leaves the window without its icon, silently.
#pragma once

#include <string>

#include <wx/bitmap.h>
#include <wx/string.h>

class wxTopLevelWindow;

wxBitmap ResBitmap(const wxString& programFolder, const char* file);
void SetResIcon(wxTopLevelWindow& window, const wxString& programFolder, const char* file);
