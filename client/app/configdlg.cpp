/*
 * A modal dialog that edits each camera's database folder and the list of parameter references
 * shown in its view. The constructor copies each camera's references into m_refs, keeping only
 * those found in the session catalogue, and the list box shows the selected camera's m_refs by
 * label. Add, OnRemove and the parameter chooser change only m_refs. A folder picked with "Select"
 * is stored and reconnected at once. Typed paths and reference lists reach the configuration only
 * in OnCloseButton, so closing with the close box drops them.
 */
#include "app/configdlg.h"

#include <iterator>
#include <vector>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include "app/windowcontext.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "widgets/icons.h"

CConfig::CConfig(wxWindow* parent, AppState& state, std::function<void()> reconnect)
    : wxDialog(parent, wxID_ANY, "Configuration", wxDefaultPosition, wxSize(600, 390),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_state(state),
      m_count(state.OpenDialogs()),
      m_reconnect(std::move(reconnect)) {
    const wxString folder = ToUi(m_state.ProgramFolder());
    SetResIcon(*this, folder, "MainMenu_Access.ico");
    // An empty result stands for Cancel, and OnSelect then leaves the field alone.
    chooseFolder = [this](int camera, const wxString& start) {
        wxDirDialog d(this, wxString::Format("Select camera #%d database catalog", camera + 1), start);
        return d.ShowModal() == wxID_OK ? d.GetPath() : wxString();
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    // One catalogue snapshot is held for the whole loop, so all four cameras are filtered against
    // the same catalogue.
    std::shared_ptr<const ParamCatalogue> cat = m_state.Session().Catalogue();
    for (int c = 0; c < kDatabases; ++c) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, wxString::Format("Camera #%d database path:   ", c + 1)), 0,
                 wxALIGN_CENTER_VERTICAL);
        m_paths[c] = new wxTextCtrl(this, wxID_ANY, ToUi(m_state.Config().Path(c)), wxDefaultPosition,
                                    wxSize(360, 20));
        row->Add(m_paths[c], 0, wxALIGN_CENTER_VERTICAL);
        row->Add(new wxButton(this, ID_SELECT + c, "Select", wxDefaultPosition, wxSize(60, 22)), 0, wxLEFT, 5);
        top->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, 5);
        // Each Select button's id is ID_SELECT plus its camera number, and the lambda captures c,
        // so OnSelect knows which field to fill.
        Bind(wxEVT_BUTTON, [this, c](wxCommandEvent&) { OnSelect(c); }, ID_SELECT + c);
        // Keep the references whose parameters are still in the catalogue.
        for (const std::string& ref : m_state.Config().References(c))
            if (FindCatalogueEntry(*cat, ref.c_str())) m_refs[c].push_back(ref);
    }
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    top->Add(new wxStaticText(this, wxID_ANY,
                              "                                                                      Cameras main view "
                              "parameters list:"),
             0, wxLEFT, 5);
    auto* mid = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(380, 120));
    mid->Add(m_list, 1, wxALL, 5);
    auto* side = new wxBoxSizer(wxVERTICAL);
    wxArrayString cams;
    for (int c = 1; c <= 4; ++c) cams.Add(wxString::Format("Camera #%d", c));
    // The combo's selection is the index into m_refs used by Contains, Add, ShowCameraList and
    // OnRemove.
    m_camera = new wxComboBox(this, ID_CAMERA, cams[0], wxDefaultPosition, wxSize(90, 20), cams, wxCB_READONLY);
    m_camera->SetSelection(0);
    side->Add(m_camera, 0, wxBOTTOM, 5);
    side->Add(new wxButton(this, ID_ADD, "Add parameter"), 0, wxBOTTOM, 5);
    side->Add(new wxButton(this, ID_REMOVE, "Remove parameter"), 0);
    mid->Add(side, 0, wxALL, 5);
    top->Add(mid, 1, wxEXPAND);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);
    top->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizer(top);

    PlaceDialog(*this);
    CloseOnEscape(*this);
    // Enter in a typed path takes it as "Close" does.
    ConfirmOnEnterIn(*this, std::vector<wxWindow*>(std::begin(m_paths), std::end(m_paths)),
                     [this] { OnCloseButton(); });
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ShowCameraList(); }, ID_CAMERA);
    // The chooser is given this dialog as its owner, so whatever it picks arrives through Contains
    // and Add. Those use the camera selected in the combo at the time of each call.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CSelectParameters::Request request;
        request.listKind = 1;
        request.frameName = "Cameras main view parameters list";
        request.owner = this;
        request.startCamera = m_camera->GetSelection();
        CSelectParameters dlg(this, WindowContextOf(m_state), request);
        dlg.ShowModal();
    }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, ID_REMOVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseButton(); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCloseBox(); });
    ShowCameraList();
}

void CConfig::ShowCameraList() {
    m_list->Clear();
    std::shared_ptr<const ParamCatalogue> cat = m_state.Session().Catalogue();
    // References with no catalogue record get no row. This means a row number and an m_refs index
    // can differ, and OnRemove maps a row back by the same rule.
    for (const std::string& ref : m_refs[m_camera->GetSelection()]) {
        if (const ParamRecord* r = FindCatalogueEntry(*cat, ref.c_str())) m_list->Append(ToUi(r->label));
    }
}

bool CConfig::Contains(const std::string& reference) {
    const auto& refs = m_refs[m_camera->GetSelection()];
    return std::find(refs.begin(), refs.end(), reference) != refs.end();
}

AddResult CConfig::Add(const std::string&, const std::string& reference) {
    // A reference already in the camera's list is refused. A reference with no catalogue record is
    // still kept in m_refs but gets no row.
    if (Contains(reference)) return AddResult::AlreadyInFrame;
    m_refs[m_camera->GetSelection()].push_back(reference);
    std::shared_ptr<const ParamCatalogue> cat = m_state.Session().Catalogue();
    if (const ParamRecord* r = FindCatalogueEntry(*cat, reference.c_str())) m_list->Append(ToUi(r->label));
    return AddResult::Added;
}

void CConfig::OnSelect(int camera) {
    const wxString chosen = chooseFolder(camera, m_paths[camera]->GetValue());
    // Cancelled: the field keeps its path. Emptied, "Close" would have
    // stored no folder for the camera, and the camera lost its archive.
    if (chosen.empty()) return;
    m_paths[camera]->SetValue(chosen);
    // The folder is stored in the configuration and reconnected at once, without waiting for
    // Close.
    m_state.Config().SetPath(camera, FromUi(chosen));
    if (m_reconnect) m_reconnect();
}

void CConfig::OnRemove() {
    if (m_list->GetCount() == 0) {
        ShowMessage("No parameters in list", "Remove parameter", wxOK, this);
        return;
    }
    const int sel = m_list->GetSelection();
    if (sel == wxNOT_FOUND) {
        ShowMessage("Select parameter, please", "Remove parameter", wxOK, this);
        return;
    }
    // The list box shows the references whose records exist, in order.
    auto& refs = m_refs[m_camera->GetSelection()];
    std::shared_ptr<const ParamCatalogue> cat = m_state.Session().Catalogue();
    // Only references that have a record are counted, as in ShowCameraList, so the sel-th shown
    // one is erased. For example, with refs a, x, b where x is missing and sel is 1, b is erased
    // at index 2.
    int shown = -1;
    for (size_t i = 0; i < refs.size(); ++i) {
        if (FindCatalogueEntry(*cat, refs[i].c_str()) && ++shown == sel) {
            refs.erase(refs.begin() + static_cast<long>(i));
            break;
        }
    }
    m_list->Delete(static_cast<unsigned>(sel));
}

void CConfig::OnCloseButton() {
    for (int c = 0; c < kDatabases; ++c) {
        const std::string field = FromUi(m_paths[c]->GetValue());
        // Only a path that changed is written, so an untouched field leaves the stored path as it
        // was.
        if (field != m_state.Config().Path(c)) m_state.Config().SetPath(c, field);
    }
    {
        // The reference lists are replaced under the camera lock, which the main window's
        // ReadCameras also holds while it prints them.
        std::lock_guard<std::recursive_mutex> lock(m_state.CameraLock());
        for (int c = 0; c < kDatabases; ++c) m_state.Config().SetReferences(c, m_refs[c]);
    }
    if (m_reconnect) m_reconnect();
    // The dialog count is released here, as in OnCloseBox. The main window reads the cameras only
    // while OpenDialogs() is 0.
    m_count.Release();
    if (IsModal()) EndModal(kDialogDone);
}

void CConfig::OnCloseBox() {
    m_count.Release();
    // When the dialog is not modal, it is only hidden.
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
}
