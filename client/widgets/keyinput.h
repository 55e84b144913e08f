// A toolkit key event as the key names of the frame windows' key models.
#pragma once

#include <wx/event.h>

#include "app/model/keys.h"

Key KeyOf(const wxKeyEvent& e);
// The KeyModifier bits held with the key.
int ModifiersOf(const wxKeyEvent& e);
// True for a plain Space or Enter: the keys that press the focused control
// (a button, a link, a picture that plays).
bool PressesFocused(const wxKeyEvent& e);
