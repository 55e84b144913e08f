/*
 * Loads .ico files from Res/ under the program folder. Each function checks that the file exists
 * before loading.
 */
#include "widgets/icons.h"

#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/toplevel.h>

namespace {
// The names are joined with no separator added, so programFolder must end in '/' as the context's
// folder does.
wxString ResPath(const wxString& programFolder, const char* file) { return programFolder + "Res/" + file; }
} // namespace

wxBitmap ResBitmap(const wxString& programFolder, const char* file) {
    const wxString path = ResPath(programFolder, file);
    wxImage img;
    if (wxFileExists(path) && img.LoadFile(path, wxBITMAP_TYPE_ICO)) return wxBitmap(img);
    return wxBitmap();
}

void SetResIcon(wxTopLevelWindow& window, const wxString& programFolder, const char* file) {
    const wxString path = ResPath(programFolder, file);
    wxIcon icon;
    if (wxFileExists(path) && icon.LoadFile(path, wxBITMAP_TYPE_ICO)) window.SetIcon(icon);
}
