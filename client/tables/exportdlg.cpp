/*
 * The export dialog: the operator chooses a sampling step (or a manual step in ms), a start and
 * end time and a list of parameter keys, and StartExport runs RunExport on a background job that
 * writes Export.xls in the program folder. The key list is the context's exportList, cleared on
 * opening and filled through Contains and Add, which the parameter selection dialog calls on this
 * owner. While a job runs, m_busy is set and Add and Export are disabled; the worker reports
 * progress to the gauge and its result through m_poster, and Finished restores the controls.
 */
#include "tables/exportdlg.h"

#include <algorithm>
#include <memory>

#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "frames/selectparams.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "widgets/icons.h"

namespace {

// Above the export dialog, which it belongs to.
void ShowExportMessage(const ExportMessage& m, wxWindow* dialog) {
    ShowMessage(m.text, m.caption, wxOK | wxICON_ERROR | wxCENTRE, dialog);
}

} // namespace

// The progress callbacks keep the gauge's range within 1 to INT32_MAX (a count of 0 gives 1) and
// each value within the range. A zero startEpochMs or endEpochMs counts as unknown in StartExport.
CExport::CExport(wxWindow* parent, const WindowContext& context, const wxDateTime& start, const wxDateTime& end,
                 int64_t startEpochMs, int64_t endEpochMs)
    : wxDialog(parent, wxID_ANY, "Export database", wxDefaultPosition, wxSize(385, 540),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_context(context),
      m_session(*context.session),
      m_keys(*context.exportList),
      m_folder(context.programFolder),
      m_count(*context.openDialogs),
      m_startKnown(startEpochMs),
      m_endKnown(endEpochMs),
      m_progress(m_poster, [this](int64_t r) { m_gauge->SetRange(static_cast<int>(std::clamp<int64_t>(r, 1, INT32_MAX))); },
                 [this](int64_t v) { m_gauge->SetValue(static_cast<int>(std::min<int64_t>(v, m_gauge->GetRange()))); }) {
    // Each dialog starts from an empty list, which is the context's list, not a copy.
    m_keys.clear();
    SetResIcon(*this, ToUi(m_folder), "MainMenu_Export.ico");

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* sampling = new wxStaticBoxSizer(wxHORIZONTAL, this, "Discrete sampling");
    wxArrayString steps;
    for (const SamplingChoice& c : kExportSampling) steps.Add(c.label);
    // As large as the toolkit draws the longest step whole (70 x 20 pixels
    // cut "250 ms" in GTK's choice).
    m_sampling = new wxChoice(sampling->GetStaticBox(), ID_SAMPLING, wxDefaultPosition, wxDefaultSize, steps);
    m_sampling->SetFont(UiFont(8));
    m_sampling->SetSelection(kExportInitialSampling);
    m_manual = new wxCheckBox(sampling->GetStaticBox(), ID_MANUAL, "Manual, ms:");
    m_manualText = new wxTextCtrl(sampling->GetStaticBox(), ID_MANUAL_TEXT, wxEmptyString, wxDefaultPosition,
                                  wxSize(100, kFieldHeight));
    // The manual field is enabled only while Manual is checked, as SetManual keeps it.
    m_manualText->Enable(false);
    sampling->Add(m_sampling, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    sampling->Add(m_manual, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    sampling->Add(m_manualText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    top->Add(sampling, 0, wxEXPAND | wxALL, 5);

    auto* interval = new wxStaticBoxSizer(wxVERTICAL, this, "Time interval");
    // Each row holds its label, a fixed-width value text that SetStart or SetEnd fills, and a Set
    // button with the given id.
    auto row = [&](const char* label, wxStaticText*& value, int id) {
        auto* r = new wxBoxSizer(wxHORIZONTAL);
        r->Add(new wxStaticText(interval->GetStaticBox(), wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        value = new wxStaticText(interval->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(210, -1), wxST_NO_AUTORESIZE);
        r->Add(value, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        r->Add(new wxButton(interval->GetStaticBox(), id, "Set"), 0, wxALL, 3);
        interval->Add(r, 0, wxEXPAND);
    };
    row("Begin:", m_startText, ID_SET_START);
    row("End:  ", m_endText, ID_SET_END);
    top->Add(interval, 0, wxEXPAND | wxALL, 5);

    auto* params = new wxStaticBoxSizer(wxVERTICAL, this, "Parameters");
    m_list = new wxListBox(params->GetStaticBox(), ID_LIST, wxDefaultPosition, wxSize(330, 192));
    m_add = new wxButton(params->GetStaticBox(), ID_ADD, "Add...");
    params->Add(m_list, 1, wxALL | wxEXPAND, 5);
    params->Add(m_add, 0, wxALL, 5);
    top->Add(params, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_export = new wxButton(this, ID_EXPORT, "Export");
    buttons->Add(m_export, 0, wxALL, 5);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_CLOSE, "Close"), 0, wxALL, 5);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_gauge = new wxGauge(this, ID_GAUGE, 100, wxDefaultPosition, wxSize(350, 16), wxGA_HORIZONTAL);
    top->Add(m_gauge, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 8);
    SetSizer(top);
    Layout();

    // An invalid time leaves its row empty and its member invalid, which StartExport passes on as
    // not set.
    if (start.IsValid()) SetStart(start);
    if (end.IsValid()) SetEnd(end);
    PlaceDialog(*this);
    CloseOnEscape(*this);

    Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetManual(m_manual->GetValue()); }, ID_MANUAL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseTime(false); }, ID_SET_START);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseTime(true); }, ID_SET_END);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenParameterDialog(); }, ID_ADD);
    // With no row selected the index is -1, which RemoveEntry ignores.
    Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { RemoveEntry(m_list->GetSelection()); }, ID_LIST);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartExport(); }, ID_EXPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CloseDialog(); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, &CExport::OnClose, this);
}

bool CExport::Contains(const std::string& key) { return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end(); }

AddResult CExport::Add(const std::string& label, const std::string& key) {
    // A duplicate key is refused; the selection dialog shows the message for it.
    if (Contains(key)) return AddResult::AlreadyInFrame;
    m_keys.push_back(key);
    m_list->Append(ToUi(label));
    return AddResult::Added;
}

void CExport::OpenParameterDialog() {
    CSelectParameters::Request request;
    // List kind 1 lists every entry of a camera, not only those shown in trends, and the camera
    // can be changed.
    request.listKind = 1;
    request.frameName = kListName;
    request.owner = this;
    CSelectParameters dlg(this, m_context, request);
    dlg.ShowModal();
}

void CExport::RemoveEntry(int index) {
    // Keys and list rows share indexes; an index out of range, or any removal during an export,
    // changes nothing.
    if (index < 0 || index >= static_cast<int>(m_keys.size()) || Exporting()) return;
    m_keys.erase(m_keys.begin() + index);
    m_list->Delete(static_cast<unsigned>(index));
}

void CExport::SetManual(bool on) {
    m_manual->SetValue(on);
    m_manualText->Enable(on);
    m_sampling->Enable(!on);
    if (on) m_manualText->SetFocus();
}

void CExport::SetStart(const wxDateTime& t) {
    m_start = t;
    m_startText->SetLabel(t.Format("%c"));
}

void CExport::SetEnd(const wxDateTime& t) {
    m_end = t;
    m_endText->SetLabel(t.Format("%c"));
}

void CExport::ChooseTime(bool end) {
    const wxDateTime& current = end ? m_end : m_start;
    // An unset time opens the date dialog at day 0.
    const Instant at = current.IsValid() ? ToInstant(current) : Instant{0, 0};
    CSelectDateTime dlg(this, m_context, end ? "Set the end time" : "Set the start time", current.IsValid() ? at.day : 0,
                        at.time);
    // A dialog closed any other way leaves the time as it was.
    if (dlg.ShowModal() != kDialogDone) return;
    if (end) SetEnd(dlg.Chosen());
    else SetStart(dlg.Chosen());
}

void CExport::StartExport() {
    // Only one export runs at a time.
    if (Exporting()) return;
    // Everything the worker needs is read here, on this thread.
    ExportInput in;
    in.manual = m_manual->GetValue();
    in.manualText = FromUi(m_manualText->GetValue());
    in.choice = m_sampling->GetSelection();
    in.keys = m_keys.size();
    in.startSet = m_start.IsValid();
    in.endSet = m_end.IsValid();
    if (in.startSet) in.start = ToInstant(m_start);
    if (in.endSet) in.end = ToInstant(m_end);
    // The interval's own epoch ms, while its ends are the ones given.
    if (in.startSet && in.endSet && m_startKnown && m_endKnown) {
        in.startEpochMs = EpochMsNaming(in.start, m_startKnown, m_session.Gmt());
        in.endEpochMs = EpochMsNaming(in.end, m_endKnown, m_session.Gmt());
    }
    // CheckExport gives the message of a problem with the input, or null; with a message nothing
    // starts.
    if (const ExportMessage* m = CheckExport(in)) {
        ShowExportMessage(*m, this);
        return;
    }
    ExportRequest request;
    request.keys = m_keys;
    request.start = in.start;
    request.end = in.end;
    request.startEpochMs = in.startEpochMs;
    request.endEpochMs = in.endEpochMs;
    request.step = ExportStep(in);
    request.path = m_folder + "Export.xls";

    // Close stays enabled and keeps the focus, so the operator can still stop the job by closing.
    DisableKeepingFocus(*m_add, *FindWindow(ID_CLOSE));
    DisableKeepingFocus(*m_export, *FindWindow(ID_CLOSE));
    m_export->SetLabel("Wait...");
    m_busy = true;
    // The worker reads a snapshot of the session taken now, and copies of the request and the open
    // callback.
    std::shared_ptr<const DataSession> session(m_session.Snapshot());
    std::function<bool(const std::string&)> open = openFile;
    m_job.Start([this, request, session, open](const StopToken& stop) {
        const ExportResult result = RunExport(*session, request, stop, m_progress);
        // The file is opened only after it was written, and only when an open callback exists.
        const bool opened = result == ExportResult::Written && open && open(request.path);
        // A stopped job posts nothing, so Finished never runs after CloseDialog stopped it.
        if (result != ExportResult::Stopped) m_poster.Post([this, result, opened] { Finished(result, opened); });
    });
}

void CExport::Finished(ExportResult result, bool opened) {
    m_gauge->SetValue(0);
    // Any other result whose file was not opened, including a written file the open callback
    // refused, shows the cannot-open message.
    if (result == ExportResult::CannotCreate) ShowExportMessage(kCannotCreate, this);
    else if (!opened) ShowExportMessage(kCannotOpen, this);
    // Also after a file that could not be created: the operator may retry.
    m_add->Enable(true);
    m_export->Enable(true);
    m_export->SetLabel("Export");
    m_busy = false;
}

void CExport::CloseDialog() {
    // m_busy is cleared here, since a stopped job posts no Finished to clear it.
    m_job.Stop();
    m_busy = false;
    m_count.Release();
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
}

// Closing the window goes the same way as the Close button.
void CExport::OnClose(wxCloseEvent&) { CloseDialog(); }
