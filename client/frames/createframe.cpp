/*
 * Runs the frame editor dialog. The widgets mirror a FrameDraft, which holds the lists and the
 * editing rules, while the context's FrameTable holds the stored frames that SaveFrames writes to
 * Frames.ini. Choosing a name in the combo loads that record into the draft through LoadFrame.
 * Each edit goes through a draft method first, and then the list boxes are refilled or patched to
 * match. Parameters arrive from CSelectParameters, which calls back Add while it is shown. A save
 * or removal first takes in frames another client wrote, then changes the table and writes the
 * whole file. Closing asks about unsaved changes before it releases the open-dialog count.
 */
#include "frames/createframe.h"

#include <algorithm>

#include <wx/icon.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "data/session.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "widgets/icons.h"

CCreateFrame::CCreateFrame(wxWindow* parent, const WindowContext& context, const std::string& frameName)
    : wxDialog(parent, wxID_ANY, "Create frame", wxDefaultPosition, wxSize(490, 490),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_context(context),
      m_frames(*context.frames),
      m_catalogue(context.session->Catalogue()),
      m_count(*context.openDialogs),
      m_folder(context.programFolder) {
    // A session without a catalogue gets an empty one, so the *m_catalogue uses in labels and
    // scale counts always have an object.
    if (!m_catalogue) m_catalogue = std::make_shared<ParamCatalogue>();
    SetResIcon(*this, ToUi(m_folder), "Wnd_Modify.ico");

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Frame name:"), 0, wxLEFT | wxTOP, 8);
    m_name = new wxComboBox(this, ID_NAME, wxEmptyString, wxDefaultPosition, wxSize(370, 20));
    top->Add(m_name, 0, wxALL, 5);
    wxString kinds[] = {"Trend" + wxString(' ', 31), "Table"};
    m_view = new wxRadioBox(this, ID_VIEW, "Data view", wxDefaultPosition, wxDefaultSize, 2, kinds, 2, wxRA_SPECIFY_COLS);
    top->Add(m_view, 0, wxALL, 5);

    auto* data = new wxStaticBoxSizer(wxHORIZONTAL, this, "Frame data");
    m_bandsGroup = new wxStaticBoxSizer(wxVERTICAL, data->GetStaticBox(), "Bands");
    m_bandList = new wxListBox(m_bandsGroup->GetStaticBox(), ID_BANDS, wxDefaultPosition, wxSize(75, 200));
    m_bandsGroup->Add(m_bandList, 0, wxALL, 3);
    auto* bandButtons = new wxBoxSizer(wxHORIZONTAL);
    bandButtons->Add(new wxButton(m_bandsGroup->GetStaticBox(), ID_ADD_BAND, "Add", wxDefaultPosition, wxSize(32, 23)));
    bandButtons->Add(new wxButton(m_bandsGroup->GetStaticBox(), ID_REMOVE_BAND, "Remove", wxDefaultPosition, wxSize(46, 23)));
    m_bandsGroup->Add(bandButtons, 0, wxALL, 3);
    data->Add(m_bandsGroup, 0, wxALL, 3);
    auto* params = new wxStaticBoxSizer(wxVERTICAL, data->GetStaticBox(), "Parameters");
    m_paramList = new wxListBox(params->GetStaticBox(), ID_PARAMS, wxDefaultPosition, wxSize(315, 200));
    params->Add(m_paramList, 0, wxALL, 3);
    auto* paramButtons = new wxBoxSizer(wxHORIZONTAL);
    paramButtons->Add(new wxButton(params->GetStaticBox(), ID_ADD_PARAM, "Add"));
    paramButtons->Add(new wxButton(params->GetStaticBox(), ID_REMOVE_PARAM, "Remove"));
    paramButtons->Add(new wxButton(params->GetStaticBox(), ID_REMOVE_ALL, "Remove all"));
    params->Add(paramButtons, 0, wxALL, 3);
    data->Add(params, 1, wxALL, 3);
    top->Add(data, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_SAVE, "Save frame"), 0, wxALL, 3);
    buttons->Add(new wxButton(this, ID_REMOVE_FRAME, "Remove frame"), 0, wxALL, 3);
    buttons->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxALL, 3);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    PlaceDialog(*this);
    CloseOnEscape(*this);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { LoadFrame(); }, ID_NAME);
    Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { SelectKind(m_view->GetSelection()); }, ID_VIEW);
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowBand(); }, ID_BANDS);
    // The parameter selection is kept in the draft because Add inserts right after it.
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { m_draft.selectedEntry = e.GetSelection(); }, ID_PARAMS);
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { RemoveBand(); }, ID_BANDS);
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& e) { RemoveParameter(e.GetSelection()); }, ID_PARAMS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddBand(); }, ID_ADD_BAND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveBand(); }, ID_REMOVE_BAND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenParameterDialog(); }, ID_ADD_PARAM);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveParameter(m_paramList->GetSelection()); }, ID_REMOVE_PARAM);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveAll(); }, ID_REMOVE_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveFrame(false); }, ID_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveFrame(); }, ID_REMOVE_FRAME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseFrame(); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseFrame(); });

    // A name that is not in the table opens as a new trend frame. A stored frame keeps its own
    // kind.
    const int found = m_frames.Find(frameName);
    const int kind = found >= 0 ? m_frames.records[static_cast<size_t>(found)].kind : FRAME_TREND;
    m_draft.kind = kind;
    m_view->SetSelection(kind);
    // Opened on a table frame, the editor cannot turn it into a trend.
    if (kind == FRAME_TABLE) m_view->Enable(0, false);
    m_bandsGroup->Show(kind == FRAME_TREND);
    // An unknown frameName is passed on as empty, so the combo selects the first frame of the kind
    // instead.
    RefillNames(found >= 0 ? frameName : std::string());
    // The editor opens with no pending change, so Close asks nothing until an edit is made.
    m_draft.changed = false;
}

std::string CCreateFrame::Label(const std::string& ref) const { return FormatParameterLabel(*m_catalogue, ref); }

std::string CCreateFrame::NameText() const { return FromUi(m_name->GetValue()); }

void CCreateFrame::Error(const char* text) { ShowMessage(text, "Error create frame", wxOK, this); }

void CCreateFrame::ShowBands() {
    m_bandList->Clear();
    // The bands are labelled from 1: three bands show as "Band 1" to "Band 3".
    for (size_t j = 0; j < m_draft.bands.size(); ++j) m_bandList->Append(wxString::Format("Band %d", int(j) + 1));
    if (m_draft.currentBand >= 0) m_bandList->SetSelection(m_draft.currentBand);
    ShowParams();
}

void CCreateFrame::ShowParams() {
    m_paramList->Clear();
    for (const std::string& ref : m_draft.ShownList()) m_paramList->Append(ToUi(Label(ref)));
    // selectedEntry may come from an earlier, longer list, so it is applied only when it is in
    // range.
    if (m_draft.selectedEntry >= 0 && m_draft.selectedEntry < static_cast<int>(m_paramList->GetCount()))
        m_paramList->SetSelection(m_draft.selectedEntry);
}

// The index counts only frames of the draft's kind, so it matches combo positions, not table
// indices. For example, with records Trend A, Table B, Trend C and a trend draft, the combo lists
// A and C, and the name C gives 1.
int CCreateFrame::ListNames(const std::string& name) {
    m_name->Clear();
    int index = -1, n = 0;
    for (const FrameRecord& r : m_frames.records) {
        if (r.kind != m_draft.kind) continue;
        m_name->Append(ToUi(r.name));
        if (r.name == name) index = n;
        ++n;
    }
    return index;
}

void CCreateFrame::RefillNames(const std::string& name) {
    const int index = ListNames(name);
    // A selection set from code sends no combo event, so the frame is loaded explicitly below.
    // With no frames of this kind, the empty text makes LoadFrame clear the lists.
    if (m_name->GetCount() > 0) m_name->SetSelection(index < 0 ? 0 : index);
    else m_name->SetValue(wxEmptyString);
    LoadFrame();
}

void CCreateFrame::TakeFramesSavedElsewhere(const std::string& typed) {
    // Nothing happens when the file cannot be read or still reads as last seen.
    if (!ReloadFramesIfChanged(m_folder, m_frames)) return;
    ListNames(typed);
    // Rebuilding the list clears the combo's text, so the name the user typed is put back.
    m_name->SetValue(ToUi(typed));
}

void CCreateFrame::LoadFrame() {
    const std::string name = NameText();
    if (name.empty()) {
        m_draft.ClearLists();
        ShowBands();
        return;
    }
    const int index = m_frames.Find(name);
    // A typed name that is not stored leaves the draft untouched, so its lists can be saved under
    // the new name.
    if (index < 0) return;
    m_draft.Load(m_frames.records[static_cast<size_t>(index)]);
    ShowBands();
}

void CCreateFrame::ShowBand() {
    const int sel = m_bandList->GetSelection();
    if (sel == wxNOT_FOUND) return;
    m_draft.SelectBand(sel);
    ShowParams();
}

void CCreateFrame::SelectKind(int kind) {
    // The kind is set before RefillNames, because ListNames filters names by it.
    m_draft.kind = kind;
    m_view->SetSelection(kind);
    m_bandsGroup->Show(kind == FRAME_TREND);
    // Layout is needed after the bands group is shown or hidden, or the dialog keeps the old
    // arrangement.
    Layout();
    RefillNames(std::string());
}

void CCreateFrame::AddBand() {
    // The draft refuses once kMaxBands bands exist.
    if (!m_draft.AddBand()) {
        Error("Number of band's must be less then 15");
        return;
    }
    ShowBands();
}

void CCreateFrame::RemoveBand() {
    const int sel = m_bandList->GetSelection();
    if (m_bandList->GetCount() == 0 || sel == wxNOT_FOUND) return;
    if (ShowMessage("Remove band #" + std::to_string(sel + 1) + " ?", "Create frame",
                    wxYES_NO | wxICON_WARNING, this) != wxYES)
        return;
    m_draft.RemoveBand(sel);
    ShowBands();
}

// The label from the selection dialog is not used; the shown label is rebuilt from the catalogue.
AddResult CCreateFrame::AddParameter(const std::string&, const std::string& reference) {
    const int sel = m_paramList->GetSelection();
    m_draft.selectedEntry = sel == wxNOT_FOUND ? -1 : sel;
    // A trend with no highlighted band gets no current band, so Add answers NoBand instead of
    // filling a band the user does not see selected.
    if (m_draft.kind == FRAME_TREND && m_bandList->GetSelection() == wxNOT_FOUND) m_draft.SelectBand(-1);
    // The position is taken before Add grows the list. With no selection, this gives the old end,
    // which is where the new entry goes.
    const size_t at = m_draft.InsertPosition();
    const AddResult code = m_draft.Add(*m_catalogue, reference);
    if (code == AddResult::Added) {
        m_paramList->Insert(ToUi(Label(reference)), static_cast<unsigned>(at));
        // Every add goes right after the selected entry. With [a,b] and entry 0 selected, adding x
        // and then y gives [a,y,x,b].
        if (sel != wxNOT_FOUND) m_paramList->SetSelection(sel);
    }
    return code;
}

void CCreateFrame::OpenParameterDialog() {
    int band = 0;
    if (m_draft.kind == FRAME_TREND) {
        // Both must hold: a highlighted row and a band the draft recognises.
        if (m_bandList->GetSelection() == wxNOT_FOUND || m_draft.currentBand < 0) {
            ShowMessage("Select band, please", "Attention!", wxOK, this);
            return;
        }
        band = m_draft.currentBand;
    }
    const std::vector<std::string>& list = m_draft.ShownList();
    // The camera of the list's last parameter.
    const int camera = list.empty() ? 0 : std::max(0, ParameterNumber(list.back().c_str()));
    CSelectParameters::Request request;
    // listKind is 1 for a table frame and 0 for a trend.
    request.listKind = m_draft.kind == FRAME_TABLE ? 1 : 0;
    request.frameName = NameText();
    request.band = band;
    request.owner = this;
    request.startCamera = camera;
    CSelectParameters dlg(this, m_context, request);
    // This call blocks while the dialog is shown; parameters come back through Add in that time.
    dlg.ShowModal();
    if (m_paramList->GetCount() > 0) m_paramList->EnsureVisible(static_cast<int>(m_paramList->GetCount()) - 1);
}

void CCreateFrame::RemoveParameter(int entry) {
    if (entry == wxNOT_FOUND || entry < 0 || entry >= static_cast<int>(m_paramList->GetCount())) return;
    // The box is changed only when the draft removed the entry, so the two stay in step.
    if (!m_draft.RemoveParameter(entry)) return;
    m_paramList->Delete(static_cast<unsigned>(entry));
}

void CCreateFrame::RemoveAll() {
    if (m_paramList->GetCount() == 0) return;
    if (ShowMessage("Are you ure to remove all parameters?", "Create frame", wxYES_NO, this) != wxYES) return;
    m_draft.RemoveAll();
    m_paramList->Clear();
}

// The steps run in order: take in foreign changes, check the name, ask about replacing, check the
// content, store, then write the file. Any failure returns false with the draft still marked
// changed.
bool CCreateFrame::SaveFrame(bool autoSave) {
    const std::string name = NameText();
    // The file is rewritten from the whole table: frames another client
    // saved since are read first, or this save would drop them.
    TakeFramesSavedElsewhere(name);
    // The frame count is checked after the reload, so frames another client added count too.
    SaveCheck check = FrameDraft::CheckName(name, m_frames);
    if (check != SaveCheck::Ok) {
        Error(SaveCheckMessage(check));
        return false;
    }
    const bool exists = m_frames.Find(name) >= 0;
    // The autoSave from Close replaces an existing frame without asking.
    if (exists && !autoSave && ShowMessage("Frame already exist. Replace?", "Create frame", wxYES_NO, this) != wxYES)
        return false;
    check = m_draft.CheckContent(*m_catalogue);
    if (check != SaveCheck::Ok) {
        Error(SaveCheckMessage(check));
        return false;
    }
    m_draft.Store(name, m_frames);
    // Only a new name is appended to the combo, so a replaced frame is not listed twice.
    if (!exists) m_name->Append(ToUi(name));
    // When the write fails, SaveFrames keeps the unsaved frames in the table so a later reload
    // does not lose them.
    if (!SaveFrames(m_folder, m_frames)) {
        m_draft.changed = true;  // so that Close offers the save again
        Error(kFramesNotSaved);
        return false;
    }
    return true;
}

void CCreateFrame::RemoveFrame() {
    const std::string name = NameText();
    if (name.empty()) {
        Error("No frames selected");
        return;
    }
    if (ShowMessage("Are you sure to remove selected frame?", "Create frame", wxYES_NO, this) != wxYES) return;
    // The file is reloaded before the erase, so the rewrite keeps frames that other clients saved.
    TakeFramesSavedElsewhere(name);
    const int index = m_frames.Find(name);
    if (index >= 0) m_frames.records.erase(m_frames.records.begin() + index);
    const int entry = m_name->FindString(ToUi(name), true);
    if (entry != wxNOT_FOUND) m_name->Delete(static_cast<unsigned>(entry));
    // After the removal, the first remaining frame of the kind is loaded, or the lists are
    // cleared.
    if (m_name->GetCount() > 0) m_name->SetSelection(0);
    else m_name->SetValue(wxEmptyString);
    LoadFrame();
    // The file is written only when a stored record was erased; a name that was never saved
    // changes nothing on disk.
    if (index >= 0 && !SaveFrames(m_folder, m_frames)) Error(kFramesNotSaved);
}

bool CCreateFrame::CloseFrame() {
    if (m_draft.changed) {
        const int answer =
            ShowMessage("Frame has been changed. Do you want to save changes?", "Create frame", wxYES_NO, this);
        // The question put away unanswered (Escape, its close box): the
        // editor stays with its change, which neither answer was given for.
        if (answer != wxYES && answer != wxNO) return false;
        if (answer == wxYES) {
            // A failed check returns before Store, and a failed write sets changed again. Either
            // way, changed stays true and the dialog stays open.
            SaveFrame(true);
            if (m_draft.changed) return false;
        }
    }
    // This is reached only when the dialog actually ends.
    m_count.Release();
    // Close works whether the dialog was shown modal or modeless.
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
    return true;
}
