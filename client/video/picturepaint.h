// The one path by which camera pictures reach the screen (camera views,
// picture strip, playback view). Each window draws into an off-screen
// bitmap; a picture is scaled straight into that bitmap's own pixels, so
// neither a drawing nor a paint converts it again. Where a device context
// does not draw into memory the pixels are handed to it as they are.
#pragma once

#include <wx/dc.h>

#include "video/model/picture.h"
#include "widgets/canvas.h"

// Fills a rectangle with a colour.
void FillPixels(wxDC& dc, const wxRect& r, const wxColour& colour);
// A rectangle as DrawRectangle draws it with a one-pixel pen: edges on its
// outermost pixels, the inside filled unless fill is null.
void DrawBox(wxDC& dc, const wxRect& r, const wxColour& edge, const wxColour* fill);

// Fills area with colour except the hole, where a picture is drawn next:
// the pixels under a picture are written once.
void FillAround(wxDC& dc, const wxRect& area, const wxRect& hole, const wxColour& colour);

// Draws a picture ready to draw with its top-left corner at (x, y).
void DrawPicturePixels(wxDC& dc, const PicturePixels& picture, int x, int y);

// The same into pixels found before (FindDirectPixels), each inside their
// bounds: a drawing of many parts finds them once. The caller marks the
// pixels written (MarkWritten) before the context draws again.
void FillPixels(const DirectPixels& d, const wxRect& r, const wxColour& colour);
void DrawBox(const DirectPixels& d, const wxRect& r, const wxColour& edge, const wxColour* fill);
void FillAround(const DirectPixels& d, const wxRect& area, const wxRect& hole, const wxColour& colour);
void DrawPicturePixels(const DirectPixels& d, const PicturePixels& picture, int x, int y);
// Marks the part of r inside the bounds of d written.
void MarkWrittenIn(const DirectPixels& d, const wxRect& r);

// Draws an RGB picture of sw x sh scaled to pw x ph at (x, y); scratch is
// used only where the device context's pixels cannot be written directly.
void DrawScaledPicture(wxDC& dc, const uint8_t* rgb, int sw, int sh, int x, int y, int pw, int ph,
                       PicturePixels& scratch);
