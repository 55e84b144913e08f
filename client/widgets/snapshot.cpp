/*
 * Builds the snapshot picture, stores it and puts it on the clipboard. ComposeSnapshot measures
 * the caption, lets LayoutSnapshot place the pieces and the caption lines, and paints them on
 * white. SaveSnapshot encodes the PNG once, then asks for a file until one is written or the
 * operator cancels. CopySnapshot puts the same picture on the clipboard as a 24-bit bitmap, and
 * IsSavePictureKey recognises Ctrl+S.
 */
#include "widgets/snapshot.h"

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/event.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "app/model/snapshot.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "widgets/text.h"

const wxColour kSnapshotTextColour(0, 0, 0);
const wxColour kSnapshotBackground(255, 255, 255);

wxFont SnapshotFont() { return UiFont(10, true); }

wxImage ComposeSnapshot(const std::vector<SnapshotPiece>& pieces, const std::vector<std::string>& caption) {
    const wxFont font = SnapshotFont();
    int captionWidth = 0;
    {
        // The caption width must be known before the layout gives the picture's size, so it is
        // measured on a 1 x 1 probe bitmap.
        wxBitmap probe(1, 1, 24);
        wxMemoryDC dc(probe);
        dc.SetFont(font);
        for (const std::string& line : caption) captionWidth = std::max(captionWidth, dc.GetTextExtent(ToUi(line)).x);
    }
    std::vector<SnapshotRect> rects;
    for (const SnapshotPiece& p : pieces)
        rects.push_back(p.image.IsOk() ? SnapshotRect{p.at.x, p.at.y, p.image.GetWidth(), p.image.GetHeight()}
                                       : SnapshotRect{});
    const SnapshotLayout l = LayoutSnapshot(rects, static_cast<int>(caption.size()), captionWidth);
    // Kept at least 1 x 1, so an empty layout still gives a bitmap.
    wxBitmap bmp(std::max(1, l.width), std::max(1, l.height), 24);
    {
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(kSnapshotBackground));
        dc.Clear();
        for (size_t i = 0; i < pieces.size(); ++i) {
            const SnapshotRect& r = l.parts[i];
            if (r.width > 0) dc.DrawBitmap(wxBitmap(pieces[i].image, 24), r.x, r.y);
        }
        dc.SetFont(font);
        dc.SetTextForeground(kSnapshotTextColour);
        // Transparent, so the caption lines paint no background boxes over the pieces beneath
        // them.
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (size_t i = 0; i < caption.size(); ++i) dc.DrawText(ToUi(caption[i]), l.textX, l.lineY[i]);
    }
    return bmp.ConvertToImage();
}

std::string EncodePng(const wxImage& picture) {
    // An invalid picture or a failed encoding gives an empty string, which SaveSnapshot treats as
    // failure.
    if (!picture.IsOk()) return std::string();
    // The handler's own errors would open the toolkit's log window.
    wxLogNull quiet;
    wxMemoryOutputStream out;
    if (!picture.SaveFile(out, wxBITMAP_TYPE_PNG)) return std::string();
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

std::string SaveSnapshot(wxWindow* parent, const wxImage& picture, const std::string& suggested,
                         const ChooseSnapshotFile& choose) {
    // Encoded before the dialog, so the file holds what was on the screen
    // when the operator asked.
    const std::string png = EncodePng(picture);
    if (png.empty()) {
        ShowMessage("The picture could not be made.", "Save picture", wxOK | wxICON_WARNING, parent);
        return std::string();
    }
    std::string folder;
    // Repeats the choice when the operator declines to replace a file or the write fails. After a
    // failure the next file dialog opens in the failed path's folder; on the first round folder is
    // empty.
    for (;;) {
        std::string chosen;
        if (choose) {
            chosen = choose(parent, suggested);
        } else {
            wxFileDialog dlg(parent, "Save picture", ToUi(folder), ToUi(suggested), "PNG pictures (*.png)|*.png",
                             wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            if (dlg.ShowModal() == wxID_OK) chosen = FromUi(dlg.GetPath());
        }
        // An empty choice means the operator cancelled; nothing is written.
        if (chosen.empty()) return std::string();
        // SnapshotPath may change the name as typed, so the file finally written can differ from
        // the one the dialog checked.
        const std::string path = SnapshotPath(chosen);
        // The dialog asked about the name as typed, not about the one with
        // the extension added.
        if (path != chosen && wxFileExists(ToUi(path)) &&
            ShowMessage("The file \"" + path + "\" already exists. Do you want to replace it?", "Save picture",
                        wxYES_NO | wxNO_DEFAULT, parent) != wxYES)
            continue;
        const std::string error = WriteSnapshot(path, png);
        if (error.empty()) return path;
        ShowMessage(error, "Save picture", wxOK | wxICON_WARNING, parent);
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos) folder = path.substr(0, slash);
    }
}

bool CopySnapshot(wxWindow* parent, const wxImage& picture) {
    wxClipboardLocker locker;
    // Both a clipboard that cannot be opened and an invalid picture give the same warning.
    if (!locker || !picture.IsOk()) {
        ShowMessage("The picture could not be put on the clipboard.", "Copy picture", wxOK | wxICON_WARNING, parent);
        return false;
    }
    wxTheClipboard->SetData(new wxBitmapDataObject(wxBitmap(picture, 24)));
    // Flush keeps the picture on the clipboard after the program exits.
    wxTheClipboard->Flush();
    return true;
}

bool IsSavePictureKey(const wxKeyEvent& e) {
    // Only Ctrl alone matches; Ctrl+Shift+S does not. Both letter cases are accepted.
    return e.GetModifiers() == wxMOD_CONTROL && (e.GetKeyCode() == 'S' || e.GetKeyCode() == 's');
}
