// Where the client's top-level windows go and how they stack.
#pragma once

class wxDialog;
class wxTopLevelWindow;

// Centres a dialog on its parent window, or on the screen when it has none,
// kept whole on the display. Every dialog calls it once it has its size,
// unless its place is given.
void PlaceDialog(wxDialog& dialog);

// Raises a window above the others, then the shown dialogs it owns and any
// modal dialog above it again, in the order they were made: raising a
// window never hides its dialogs (without a window manager nothing else
// keeps them above it). Nothing takes the keyboard focus.
void RaiseKeepingDialogsOnTop(wxTopLevelWindow& window);

// Closes the popup menu that is open, if any; false when none was. For the
// demo's screenshots and for tests, which cannot click beside the menu.
bool DismissPopupMenu();
