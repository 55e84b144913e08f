// CSelectParameters: picks parameters of one camera from the catalogue tree
// and hands each addition to the list's owner.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>

#include "widgets/context.h"
#include "data/catalogue.h"
#include "frames/model/selectmodel.h"
#include "widgets/dialogcount.h"

class CMyItemData : public wxTreeItemData {
public:
    CMyItemData(int index, int item) : catalogueIndex(index), treeItem(item) {}
    int catalogueIndex;
    int treeItem;
};

class CSelectParameters : public wxDialog {
public:
    enum { ID_TREE = 1, ID_ADD = 1002, ID_CAMERA = 1006, ID_CLOSE = 1001 };

    // The list the dialog adds to: its kind (0 a trend band, 1 a table or
    // another list), the frame's name and band for the header, its owner,
    // the camera shown first and whether that choice is locked.
    struct Request {
        int listKind = 0;
        std::string frameName;
        int band = 0;
        IParameterListOwner* owner = nullptr;
        int startCamera = 0;
        bool lockCamera = false;
    };

    // Over the context session's catalogue as it is now.
    CSelectParameters(wxWindow* parent, const WindowContext& context, const Request& request);

    void FillTree();
    void RefreshMarks();
    void SelectEntry(int catalogueIndex);  // as a click on its node does
    void AddSelected();
    void SetCamera(int camera);

    wxTreeCtrl* Tree() { return m_tree; }
    wxComboBox* CameraList() { return m_camera; }
    std::vector<std::string> Lines() const;
    bool IsBold(int catalogueIndex) const;

private:
    void OnSelChanged(wxTreeEvent&);
    void OnActivated(wxTreeEvent&);
    void OnClose(wxCloseEvent&);

    int m_listKind, m_band;
    std::string m_frameName;
    IParameterListOwner* m_owner;
    std::shared_ptr<const ParamCatalogue> m_catalogue;
    DialogCountGuard m_count;
    wxTreeCtrl* m_tree;
    wxComboBox* m_camera;
    std::vector<wxStaticText*> m_lines;
    std::vector<wxTreeItemId> m_nodes;  // by catalogue index
    int m_selected = -1;
    std::string m_selectedLabel, m_selectedProgId;
};
