// The fonts of the client's windows, chosen in one place: the windows give
// sizes and weights, this file the faces.
#pragma once

#include <wx/font.h>

enum class FontFace {
    Default,  // the toolkit's default face: labels, scales, readouts
    Roman,    // the serif face of the bitmap-and-text buttons
};

wxFont UiFont(int points, bool bold = false, FontFace face = FontFace::Default);
