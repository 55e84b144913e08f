// A toolkit key event as the key names of the frame windows' key models.
#pragma once

#include <wx/event.h>

#include "app/model/keys.h"

Key KeyOf(const wxKeyEvent& e);
// The KeyModifier bits held with the key.
int ModifiersOf(const wxKeyEvent& e);
