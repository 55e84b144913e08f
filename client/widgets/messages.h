// Message boxes and dialog results of the client. Every message box goes
// through ShowMessage, so tests answer and check them in one place.
#pragma once

#include <string>

class wxWindow;

// The result of a dialog accepted or closed normally.
constexpr int kDialogDone = 4;
// The result of the date/time dialog closed with its close box.
constexpr int kDialogClosedBox = 16;

// Shows a modal message box with the 8-bit texts and wxMessageBox style
// bits; returns what wxMessageBox returns (wxOK, wxYES, wxNO, wxCANCEL).
int ShowMessage(const std::string& text, const std::string& caption, long style, wxWindow* parent = nullptr);
