/*
 * The parameter selection dialog: a tree of one camera's catalogue entries, a panel of property
 * lines for the selected entry, and an Add button that passes that entry to the owning list. The
 * catalogue is taken from the session once, at construction, and the tree is rebuilt from it each
 * time the camera changes. m_nodes maps catalogue indexes to tree nodes, so RefreshMarks can bold
 * the entries the owner already holds after each rebuild and each addition. FillTree clears the
 * selection state (m_selected, m_selectedLabel, m_selectedProgId), SelectEntry sets it and
 * AddSelected reads it.
 */
#include "frames/selectparams.h"

#include <wx/button.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "data/databases.h"
#include "data/session.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "widgets/icons.h"

CSelectParameters::CSelectParameters(wxWindow* parent, const WindowContext& context, const Request& request)
    : wxDialog(parent, wxID_ANY, "Parameters", wxDefaultPosition, wxSize(750, 400),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_listKind(request.listKind),
      m_band(request.band),
      m_frameName(request.frameName),
      m_owner(request.owner),
      m_catalogue(context.session->Catalogue()),
      m_count(*context.openDialogs) {
    // Without a session catalogue, an empty one keeps every later use of m_catalogue valid and the
    // tree empty.
    if (!m_catalogue) m_catalogue = std::make_shared<ParamCatalogue>();
    SetResIcon(*this, ToUi(context.programFolder), "MenuFrame_Trend.ico");
    const int listKind = request.listKind, band = request.band, startCamera = request.startCamera;
    const bool lockCamera = request.lockCamera;
    const std::string& frameName = request.frameName;
    // One node slot per catalogue index up to kMaxCatalogue, filled by FillTree and read by
    // RefreshMarks and IsBold.
    m_nodes.resize(kMaxCatalogue);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, ToUi(SelectionHeader(listKind, frameName, band))), 0,
             wxALL, 5);
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "All parameters:"), 0, wxBOTTOM, 3);
    m_tree = new wxTreeCtrl(this, ID_TREE, wxDefaultPosition, wxSize(310, 260),
                            wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS | wxTR_ROW_LINES | wxTR_SINGLE);
    auto* images = new wxImageList(16, 16, true);
    // The order sets the image indexes: FillTree uses 0 for the group node and 1 for parameter
    // nodes.
    const char* icons[] = {"ParamGroups", "Parameter", "Archive", "ChannelBlock", "ComplectBlock", "Cfg",
                           "Param", "DC", "PP_AZ", "Wrk", "Razb", "Slave"};
    for (const char* name : icons) {
        wxIcon ic;
        const wxString path = ToUi(context.programFolder) + "Res/" + name + ".ico";
        // An icon that is missing or fails to load becomes a blank 16x16 bitmap, so the icons
        // after it keep their indexes.
        if (wxFileExists(path) && ic.LoadFile(path, wxBITMAP_TYPE_ICO)) images->Add(ic);
        else images->Add(wxBitmap(16, 16));
    }
    m_tree->AssignImageList(images);
    left->Add(m_tree, 0);
    body->Add(left, 0, wxALL, 5);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Parameter properties");
    // Eight labels, one per line that PropertyLines returns.
    for (int i = 0; i < 8; ++i) {
        auto* t = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(380, -1),
                                   wxST_NO_AUTORESIZE);
        m_lines.push_back(t);
        box->Add(t, 0, wxALL, 3);
    }
    right->Add(box, 0, wxEXPAND);
    right->Add(new wxButton(this, ID_ADD, "Add parameter"), 0, wxTOP, 8);
    auto* cams = new wxBoxSizer(wxHORIZONTAL);
    cams->Add(new wxStaticText(this, wxID_ANY, "Cameras:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    wxArrayString names;
    for (int c = 1; c <= 4; ++c) names.Add(wxString::Format("Camera #%d", c));
    m_camera = new wxComboBox(this, ID_CAMERA, names[0], wxDefaultPosition, wxSize(130, 20), names, wxCB_READONLY);
    // A start camera that IsDatabase rejects falls back to the first one; selection index c is
    // shown as "Camera #c+1".
    m_camera->SetSelection(IsDatabase(startCamera) ? startCamera : 0);
    m_camera->Enable(!lockCamera);
    cams->Add(m_camera, 0);
    right->Add(cams, 0, wxTOP, 8);
    right->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxTOP, 8);
    body->Add(right, 1, wxALL, 5);
    top->Add(body, 1, wxEXPAND);
    SetSizer(top);

    PlaceDialog(*this);
    CloseOnEscape(*this);
    Bind(wxEVT_TREE_SEL_CHANGED, &CSelectParameters::OnSelChanged, this, ID_TREE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CSelectParameters::OnActivated, this, ID_TREE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddSelected(); }, ID_ADD);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { FillTree(); }, ID_CAMERA);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &CSelectParameters::OnClose, this);
    // Filled last, once the camera selection is set, since FillTree reads it.
    FillTree();
}

void CSelectParameters::FillTree() {
    const int c = m_camera->GetSelection();
    m_tree->DeleteAllItems();
    // Clears the ids of the previous tree, so RefreshMarks and IsBold skip entries that are not
    // shown now.
    std::fill(m_nodes.begin(), m_nodes.end(), wxTreeItemId());
    // The old selection belonged to the deleted tree; with it cleared, Add does nothing until an
    // entry of the new tree is chosen.
    m_selected = -1;
    m_selectedLabel.clear();
    m_selectedProgId.clear();
    for (wxStaticText* t : m_lines) t->SetLabel(wxEmptyString);
    wxTreeItemId root = m_tree->AddRoot("root");
    wxTreeItemId group = m_tree->AppendItem(root, "Parameters", 0);
    int n = 0;
    for (int i : TreeEntries(*m_catalogue, c, m_listKind)) {
        wxTreeItemId node = m_tree->AppendItem(group, ToUi(m_catalogue->records[i].label), 1);
        // The tree owns the item data; n counts the entry's position among the shown entries.
        m_tree->SetItemData(node, new CMyItemData(i, n++));
        m_nodes[static_cast<size_t>(i)] = node;
    }
    m_tree->Expand(group);
    RefreshMarks();
}

void CSelectParameters::RefreshMarks() {
    const int c = m_camera->GetSelection();
    for (int i = 0; i < m_catalogue->count && i < kMaxCatalogue; ++i) {
        if (!m_nodes[static_cast<size_t>(i)].IsOk()) continue;
        // The reference takes the one-based camera number, as AddSelected builds it, so Contains
        // matches entries added from this dialog.
        const std::string ref = MakeParameterRef(c + 1, m_catalogue->records[i].progId);
        m_tree->SetItemBold(m_nodes[static_cast<size_t>(i)], m_owner && m_owner->Contains(ref));
    }
}

bool CSelectParameters::IsBold(int i) const {
    return i >= 0 && i < kMaxCatalogue && m_nodes[static_cast<size_t>(i)].IsOk() &&
           m_tree->IsBold(m_nodes[static_cast<size_t>(i)]);
}

void CSelectParameters::SelectEntry(int catalogueIndex) {
    m_selected = -1;
    m_selectedLabel.clear();
    m_selectedProgId.clear();
    const ParamRecord* r = nullptr;
    if (catalogueIndex >= 0 && catalogueIndex < m_catalogue->count) {
        r = &m_catalogue->records[catalogueIndex];
        m_selected = catalogueIndex;
        m_selectedLabel = r->label;
        m_selectedProgId = r->progId;
    }
    const std::vector<std::string> lines = PropertyLines(r);
    for (size_t i = 0; i < m_lines.size(); ++i) m_lines[i]->SetLabel(ToUi(lines[i]));
}

std::vector<std::string> CSelectParameters::Lines() const {
    std::vector<std::string> out;
    for (wxStaticText* t : m_lines) out.push_back(FromUi(t->GetLabel()));
    return out;
}

void CSelectParameters::OnSelChanged(wxTreeEvent& e) {
    auto* data = e.GetItem().IsOk() ? dynamic_cast<CMyItemData*>(m_tree->GetItemData(e.GetItem())) : nullptr;
    SelectEntry(data ? data->catalogueIndex : -1);
}

void CSelectParameters::OnActivated(wxTreeEvent& e) {
    auto* data = e.GetItem().IsOk() ? dynamic_cast<CMyItemData*>(m_tree->GetItemData(e.GetItem())) : nullptr;
    if (data) AddSelected();
}

void CSelectParameters::AddSelected() {
    // Nothing is added without a selected entry or an owner.
    if (m_selectedLabel.empty() || !m_owner) return;
    const int c = m_camera->GetSelection();
    // Example: camera selection 1 and label "Flow" give "N2: Flow".
    const std::string label = "N" + std::to_string(c + 1) + ": " + m_selectedLabel;
    const std::string ref = MakeParameterRef(c + 1, m_selectedProgId.c_str());
    const char* message = AddResultMessage(m_owner->Add(label, ref));
    // Added gives an empty message and shows nothing; the owner's refusals are shown as errors
    // above this dialog.
    if (*message) ShowMessage(message, "Add a parameter", wxOK | wxICON_ERROR, this);
    // Marks again, so an entry just added turns bold.
    RefreshMarks();
}

void CSelectParameters::SetCamera(int camera) {
    m_camera->SetSelection(camera);
    // The tree is rebuilt here for the new camera, as a combobox change does through its binding.
    FillTree();
}

void CSelectParameters::OnClose(wxCloseEvent&) {
    // Releases the open dialog count first; a modal dialog then ends with kDialogDone, a modeless
    // one is only hidden.
    m_count.Release();
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
}
