// The one pair of conversions between the toolkit's date type and our
// instants: the calendar date and time of an instant, milliseconds
// included, and the instant of a calendar date and time.
#pragma once

#include <wx/datetime.h>

#include "data/instant.h"

wxDateTime ToDateTime(const Instant& at);
Instant ToInstant(const wxDateTime& t);
