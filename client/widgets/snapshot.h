// The picture of a frame window as the operator keeps or sends it: the
// window's parts drawn where LayoutSnapshot (app/model/snapshot.h) puts
// them under their caption, saved as a PNG file chosen in a file dialog or
// put on the clipboard.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxKeyEvent;
class wxWindow;

// One part of the window: its picture and where it lies in the window.
struct SnapshotPiece {
    wxImage image;
    wxPoint at;
};

// The font and colours of the caption.
wxFont SnapshotFont();
extern const wxColour kSnapshotTextColour, kSnapshotBackground;

// The picture: a white background, the caption's lines in the caption
// font, each piece drawn whole at its place.
wxImage ComposeSnapshot(const std::vector<SnapshotPiece>& pieces, const std::vector<std::string>& caption);

// The picture encoded as PNG; empty when it cannot be.
std::string EncodePng(const wxImage& picture);

// Asks for a file: the chosen path, empty when the operator cancelled
// (tests give their own).
using ChooseSnapshotFile = std::function<std::string(wxWindow* parent, const std::string& suggested)>;

// "Save picture...": the file dialog (or `choose`, when set) offers the
// suggested name; the picture is written there with ".png" added when the
// name has no such extension. A file that cannot be written is reported in
// a message box and nothing of it is left; the dialog then opens again, so
// the operator can choose another folder or cancel. The path written, or
// empty when nothing was.
std::string SaveSnapshot(wxWindow* parent, const wxImage& picture, const std::string& suggested,
                         const ChooseSnapshotFile& choose = nullptr);

// "Copy picture": the picture on the clipboard; false when the clipboard
// could not be opened (reported in a message box).
bool CopySnapshot(wxWindow* parent, const wxImage& picture);

// Ctrl+S, the frame windows' key for "Save picture...".
bool IsSavePictureKey(const wxKeyEvent& e);
