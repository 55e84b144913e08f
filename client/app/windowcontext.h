// The context every window and dialog of the client is given, built from
// the application's state.
#pragma once

#include "widgets/context.h"

class AppState;

// The state's session, frames, export list, counters, debug log and
// program folder, the work area of the first display, and the export
// dialog for the windows that open it on an interval.
WindowContext WindowContextOf(AppState& state);
