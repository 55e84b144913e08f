// CArchiveData: "Create database archive". The operator ticks months,
// chooses a camera and the zip to create; a worker packs the camera's
// files of those months while the client's databases are closed, and the
// databases are reconnected when the dialog closes.
#pragma once

#include <functional>
#include <string>

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "app/model/appstate.h"
#include "app/model/job.h"
#include "archive/model/archivejob.h"
#include "widgets/dialogcount.h"
#include "widgets/uipost.h"

class CArchiveData : public wxDialog {
public:
    enum {
        ID_MONTHS = 12, ID_CAMERA = 1, ID_DESTINATION = 3, ID_FILE_LABEL = 4, ID_FILE = 100, ID_GAUGE = 5,
        ID_SELECT = 1, ID_CREATE = 2, ID_CLOSE = 1001,
    };

    // reconnect: the main window's connection procedure, run on closing.
    CArchiveData(wxWindow* parent, AppState& state, std::function<void()> reconnect);
    ~CArchiveData() override;

    void OnSelect();  // "Select..."
    void OnCreate();  // "Create archive"
    // "Close" and the close request. While the worker packs, it is asked to
    // stop before its next file and the dialog ends when it has.
    void OnClose();
    // True from "Create archive" until the worker's end has been handled.
    bool Packing() const { return m_packing; }

    wxCheckListBox* Months() { return m_months; }
    wxComboBox* Camera() { return m_camera; }
    wxTextCtrl* Destination() { return m_destination; }
    wxTextCtrl* FileField() { return m_file; }
    wxGauge* Gauge() { return m_gauge; }
    wxButton* CreateButton() { return m_create; }
    wxButton* CloseButton() { return m_close; }

    // How the folder dialog is asked (empty: cancelled); tests answer it.
    std::function<wxString()> chooseFolder;

private:
    void OnJobEnded(const PackOutcome& outcome);
    void EndDialog();

    AppState& m_state;
    DialogCountGuard m_count;
    std::function<void()> m_reconnect;
    wxCheckListBox* m_months = nullptr;
    wxComboBox* m_camera = nullptr;
    wxTextCtrl* m_destination = nullptr;
    wxTextCtrl* m_file = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_create = nullptr;
    wxButton* m_close = nullptr;
    bool m_packing = false;
    bool m_closing = false;
    UiPoster m_poster;
    PostedProgress m_progress;
    JobThread m_job;  // last: stopped and joined before the rest goes
};
