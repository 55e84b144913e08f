/*
 * Runs the archive dialog: the operator ticks months, picks one of four cameras and a zip path,
 * and "Create archive" hands a request to a worker thread. The worker reports its range, count and
 * current file through m_progress, and its outcome comes back through m_poster into OnJobEnded.
 * m_packing holds from the start of a job until that outcome is handled, and m_closing makes a
 * close during packing wait for it. Both closing paths end in EndDialog, which releases the
 * open-dialog count and runs the reconnect procedure.
 */
#include "archive/archivedlg.h"

#include <wx/dirdlg.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/icons.h"
#include "widgets/windows.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace {

const char kCaption[] = "Create database archive";
const char kFailed[] = "An error occurred during archive creating";
// Worded as the frame editor asks before it replaces a frame.
const char kReplace[] = "File already exist. Replace?";

} // namespace

CArchiveData::CArchiveData(wxWindow* parent, AppState& state, std::function<void()> reconnect)
    : wxDialog(parent, wxID_ANY, kCaption, wxDefaultPosition, wxSize(460, 420),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_state(state),
      m_count(state.OpenDialogs()),
      m_reconnect(std::move(reconnect)),
      m_progress(
          m_poster, [this](int64_t range) { m_gauge->SetRange(static_cast<int>(range)); },
          [this](int64_t done) { m_gauge->SetValue(static_cast<int>(done)); },
          [this](const std::string& file) { m_file->SetValue(ToUi(file)); }) {
    SetResIcon(*this, ToUi(m_state.ProgramFolder()), "MenuArchive_Ar.ico");
    // The dialog starts in the folder FolderToBrowseFrom derives from the destination text; a
    // cancel yields an empty string, which OnSelect ignores.
    chooseFolder = [this] {
        wxDirDialog d(this, "Select directory where archive file will created:",
                      ToUi(FolderToBrowseFrom(FromUi(m_destination->GetValue()))));
        return d.ShowModal() == wxID_OK ? d.GetPath() : wxString();
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    const int gap = 4;

    auto* monthsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Archive for months");
    wxArrayString names;
    for (const char* name : kMonthNames) names.Add(name);
    m_months = new wxCheckListBox(monthsBox->GetStaticBox(), ID_MONTHS, wxDefaultPosition, wxSize(-1, 100), names);
    monthsBox->Add(m_months, 0, wxEXPAND | wxALL, 2);
    // Space ticks or clears the month under the cursor, as a click on its
    // box does (GTK's list only moves its cursor on Space).
    m_months->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        const int at = m_months->GetSelection();
        // Only a bare Space on a selected row toggles it; other keys, and Space with modifiers, go
        // on to the list's own handling through Skip.
        if (e.GetKeyCode() == WXK_SPACE && e.GetModifiers() == wxMOD_NONE && at != wxNOT_FOUND) {
            m_months->Check(static_cast<unsigned>(at), !m_months->IsChecked(static_cast<unsigned>(at)));
        } else {
            e.Skip();
        }
    });
    top->Add(monthsBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

    auto* cameraBox = new wxStaticBoxSizer(wxVERTICAL, this, "Camera's");
    wxArrayString cameras;
    // The zero-based selection is the camera index OnCreate passes to Config().Path, so "#1" is
    // camera 0.
    for (int c = 1; c <= 4; ++c) cameras.Add(wxString::Format("#%d", c));
    m_camera = new wxComboBox(cameraBox->GetStaticBox(), ID_CAMERA, cameras[0], wxDefaultPosition, wxSize(70, 20),
                              cameras, wxCB_READONLY);
    m_camera->SetSelection(0);
    cameraBox->Add(m_camera, 0, wxALL, 2);
    top->Add(cameraBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

    auto* destBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Destination file");
    // ArchiveDestination is one static string, so the path last chosen or typed reappears when the
    // dialog is opened again.
    m_destination = new wxTextCtrl(destBox->GetStaticBox(), ID_DESTINATION, ToUi(ArchiveDestination()),
                                   wxDefaultPosition, wxSize(-1, 19));
    destBox->Add(m_destination, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    destBox->Add(new wxButton(destBox->GetStaticBox(), ID_SELECT, "Select..."), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    top->Add(destBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

    auto* progressBox = new wxStaticBoxSizer(wxVERTICAL, this, "Progress");
    progressBox->Add(new wxStaticText(progressBox->GetStaticBox(), ID_FILE_LABEL, "File:"), 0, wxLEFT, 2);
    m_file = new wxTextCtrl(progressBox->GetStaticBox(), ID_FILE, wxEmptyString, wxDefaultPosition, wxSize(-1, 40),
                            wxTE_MULTILINE | wxTE_READONLY);
    progressBox->Add(m_file, 0, wxEXPAND | wxALL, 2);
    m_gauge = new wxGauge(progressBox->GetStaticBox(), ID_GAUGE, 100, wxDefaultPosition, wxSize(-1, 16),
                          wxGA_HORIZONTAL);
    progressBox->Add(m_gauge, 0, wxEXPAND | wxALL, 2);
    top->Add(progressBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);

    top->AddStretchSpacer();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_create = new wxButton(this, ID_CREATE, "Create archive");
    m_close = new wxButton(this, ID_CLOSE, "Close");
    buttons->AddStretchSpacer();
    buttons->Add(m_create, 0, wxRIGHT, gap);
    buttons->Add(m_close, 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(top);
    Layout();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelect(); }, ID_SELECT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCreate(); }, ID_CREATE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ID_CLOSE);
    // Closing from the title bar goes the same way as "Close", so a running job is stopped and
    // waited for rather than left behind.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
    PlaceDialog(*this);
    CloseOnEscape(*this);
    // Enter in the destination field starts a job as the button does; OnCreate's m_packing check
    // makes a repeat while packing do nothing.
    ConfirmOnEnterIn(*this, {m_destination}, [this] { OnCreate(); });
}

// The worker is stopped and joined before any member is destroyed, so no thread is left running on
// this dialog's members.
CArchiveData::~CArchiveData() { m_job.Stop(); }

void CArchiveData::OnSelect() {
    const wxString folder = chooseFolder();
    if (folder.empty()) return;
    // A new file name stamped with the local time is built in the chosen folder and kept in the
    // shared destination for later openings.
    ArchiveDestination() = ArchiveFileName(FromUi(folder), platform::LocalNow());
    m_destination->SetValue(ToUi(ArchiveDestination()));
}

void CArchiveData::OnCreate() {
    if (m_packing) return;
    ArchiveRequest request;
    bool any = false;
    for (int m = 0; m < kMonthCount; ++m) {
        // Row m is month m, January first, matching kMonthNames and the month indexes MonthsToPack
        // maps onto rings.
        request.months[m] = m_months->IsChecked(static_cast<unsigned>(m));
        any = any || request.months[m];
    }
    if (!any) {
        ShowMessage("Month is not selected", kCaption, wxOK | wxICON_ERROR, this);
        return;
    }
    const int camera = m_camera->GetSelection();
    // The typed path is stored before it is checked, so even a refused path is what the next
    // opening shows.
    ArchiveDestination() = FromUi(m_destination->GetValue());
    if (ArchiveDestination().empty()) {
        ShowMessage("Destination archive file path is not selected", kCaption, wxOK | wxICON_ERROR, this);
        return;
    }
    request.folder = m_state.Config().Path(camera);
    request.destination = ArchiveDestination();
    // Every camera's folder is passed so that the check covers all the station's files, not only
    // those of the folder packed.
    for (int c = 0; c < kDatabases; ++c) request.stationFolders.push_back(m_state.Config().Path(c));
    // Never onto the station's own files, nor onto something that is no
    // regular file; an existing archive only when the operator agrees.
    switch (CheckDestination(request.destination, request.folder, nullptr, request.stationFolders)) {
    case DestinationState::Refused:
        ShowMessage(kFailed, kCaption, wxOK | wxICON_ERROR, this);
        return;
    case DestinationState::Existing:
        if (ShowMessage(kReplace, kCaption, wxYES_NO | wxICON_QUESTION, this) != wxYES) return;
        break;
    case DestinationState::New:
        break;
    }
    // The ring length of the folder that is packed: its own database's.
    // An archive made before in this dialog left the client's databases
    // closed until the dialog closes: the folder is then opened for this
    // question alone, so that a second archive is made as the first.
    const DbHandle handle = m_state.Session().Handle(camera);
    request.duration = [handle, folder = request.folder] {
        if (handle != DB_INVALID_HANDLE) return static_cast<int>(dbGetArhDuration(handle));
        const DbHandle own = dbOpenDatabase(folder.c_str(), 1, 1);
        if (own == DB_INVALID_HANDLE) return 0;
        const int duration = static_cast<int>(dbGetArhDuration(own));
        dbCloseDatabase(own);
        return duration;
    };
    DataSession& session = m_state.Session();
    // Called by the worker before it lists the files; the databases then stay closed until
    // EndDialog runs the reconnect procedure.
    request.closeDatabases = [&session] { session.CloseAllDatabases(); };

    m_create->SetLabel("Wait...");
    DisableKeepingFocus(*m_create, *m_close);
    m_packing = true;
    // The request is copied into the worker so it lives on after OnCreate returns; the outcome is
    // posted back instead of handled on the worker thread, because OnJobEnded touches widgets.
    m_job.Start([this, request](const StopToken& stop) {
        platform::SetLowPriority(10);  // this thread only: below the program's own
        const PackOutcome outcome = RunArchiveJob(request, stop, m_progress);
        m_poster.Post([this, outcome] { OnJobEnded(outcome); });
    });
}

void CArchiveData::OnJobEnded(const PackOutcome& outcome) {
    m_job.Stop();  // joins the finished thread
    m_packing = false;
    m_file->Clear();
    m_gauge->SetValue(0);
    m_create->SetLabel("Create archive");
    m_create->Enable(true);
    // A close asked during packing ends the dialog here, with no message about the outcome.
    if (m_closing) {
        EndDialog();
        return;
    }
    // A stopped job shows nothing; only a created archive is written to the work log.
    if (outcome.status == PackStatus::Failed) {
        ShowMessage(kFailed, kCaption, wxOK | wxICON_ERROR, this);
    } else if (outcome.status == PackStatus::Created) {
        m_state.WorkLogFile().Write("Database archive was created", false);
        ShowMessage("Database archive was created", kCaption, wxOK | wxICON_INFORMATION, this);
    }
}

void CArchiveData::OnClose() {
    // A second close while the worker is still finishing is ignored.
    if (m_closing) return;
    if (m_packing) {
        // The worker stops before its next file and closes the zip; the
        // dialog ends when its end arrives here.
        m_closing = true;
        // The dialog stays open until OnJobEnded sees m_closing; disabling the button shows the
        // close is pending.
        m_close->Enable(false);
        m_job.RequestStop();
        return;
    }
    EndDialog();
}

void CArchiveData::EndDialog() {
    // Set here as well so that any close arriving after the end is ignored by OnClose.
    m_closing = true;
    m_count.Release();
    // Reopens the databases a job closed; it runs even when no archive was made.
    if (m_reconnect) m_reconnect();
    // The dialog may be shown modally or not; a modeless one is hidden, not destroyed.
    if (IsModal()) EndModal(0);
    else Hide();
}
