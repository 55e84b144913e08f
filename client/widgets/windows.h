// Where the client's top-level windows go and how they stack.
#pragma once

class wxDialog;
class wxTopLevelWindow;

// Centres a dialog on its parent window, or on the screen when it has none,
// kept whole on the display. Every dialog calls it once it has its size,
// unless its place is given.
void PlaceDialog(wxDialog& dialog);

// Raises a window above the others, then the shown windows it owns (frame
// windows and dialogs) and any modal dialog above it again, in the order
// they were made: raising a window never hides what it owns (without a
// window manager nothing else keeps them above it). Nothing takes the
// keyboard focus.
void RaiseKeepingDialogsOnTop(wxTopLevelWindow& window);

// The main window runs modally for the life of the program, and GTK keeps
// the input from every other window of the modal window's group: a frame
// window takes a group of its own, so the operator can use it.
void TakeOwnInputGroup(wxTopLevelWindow& window);

// Closes the popup menu that is open, if any; false when none was. For the
// demo's screenshots and for tests, which cannot click beside the menu.
bool DismissPopupMenu();
