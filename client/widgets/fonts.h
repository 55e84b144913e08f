// The fonts of the client's windows, chosen in one place: the windows give
// sizes and weights, this file the faces. The windows were laid out for the
// narrow classic Windows faces; the Liberation faces have the same advance
// widths, so every label fits the size its window gives it.
#pragma once

#include <wx/font.h>

enum class FontFace {
    Default,  // the sans-serif face: labels, lists, scales, readouts
    Roman,    // the serif face of the bitmap-and-text buttons
};

// The point size of the windows' own texts where a window gives none.
constexpr int kUiPoints = 8;
// The height of a one-line text field whose window gives none: its line of
// kUiPoints text whole. (With the slim frames of InitUiDefaults the
// toolkit's own height cuts the line.)
constexpr int kFieldHeight = 19;

// The face name behind a FontFace.
const char* FontFaceName(FontFace face);

wxFont UiFont(int points, bool bold = false, FontFace face = FontFace::Default);

// Makes the toolkit's defaults the client's, once, before the first window:
// every control, dialog and menu takes UiFont(kUiPoints) unless it sets its
// own; controls keep the slim frames and paddings the window sizes were
// made for; menus show their icons.
void InitUiDefaults();
