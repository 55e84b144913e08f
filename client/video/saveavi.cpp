#include "video/saveavi.h"

#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "video/avi/avifile.h"
#include "widgets/datetimedlg.h"
#include "widgets/datetime.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"

namespace {
// One waiting event of the user-interface thread, if there is one.
void DispatchOneEvent() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop && loop->Pending()) loop->Dispatch();
}

const char kCaption[] = "Save file as AVI";
const char kCannotWrite[] = "Unable to write avi file";
// Worded as the frame editor asks before it replaces a frame.
const char kReplace[] = "File already exist. Replace?";

// Above the dialog they belong to.
void Fault(wxWindow* dialog, const char* text, const char* caption) {
    ShowMessage(text, caption, wxOK | wxICON_ERROR | wxCENTRE, dialog);
}
void Note(wxWindow* dialog, const char* text) { ShowMessage(text, kCaption, wxOK | wxICON_NONE | wxCENTRE, dialog); }
} // namespace

CSaveAvi::CSaveAvi(wxWindow* parent, const WindowContext& context, const wxDateTime& start, const wxDateTime& end,
                   int64_t startEpochMs, int64_t endEpochMs)
    : wxDialog(parent, wxID_ANY, "Save file as AVI", wxDefaultPosition, wxSize(385, 360),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_context(context),
      m_startKnown(startEpochMs),
      m_endKnown(endEpochMs) {
    InitBuffer(m_buffer);
    SetFilmIcon(*this, m_context.programFolder);

    chooseTime = [this](const wxString& title, const wxDateTime& current) {
        Instant at{0, 0};  // day 0, time 0: the dialog starts at the current time
        if (current.IsValid()) at = ToInstant(current);
        CSelectDateTime dlg(this, m_context, title, at.day, at.time);
        return dlg.ShowModal() == kDialogDone ? dlg.Chosen() : wxDateTime();
    };
    chooseFile = [this] {
        wxFileDialog d(this, "Select destination file", wxEmptyString, wxEmptyString, "Avi files (*.avi)|*.avi",
                       wxFD_SAVE);
        return d.ShowModal() == wxID_OK ? d.GetPath() : wxString();
    };
    betweenFrames = DispatchOneEvent;

    auto* top = new wxBoxSizer(wxVERTICAL);
    wxArrayString cameras;
    for (int c = 1; c <= 4; ++c) cameras.Add(wxString::Format("Camera #%d", c));
    // GTK needs more than 20 pixels for a choice control: its own height.
    m_camera = new wxChoice(this, ID_CAMERA, wxDefaultPosition, wxDefaultSize, cameras);
    m_camera->SetSelection(0);
    top->Add(m_camera, 0, wxALL | wxEXPAND, 8);

    auto* interval = new wxStaticBoxSizer(wxVERTICAL, this, "Time interval");
    auto timeRow = [&](const char* label, wxStaticText*& value, int id) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(interval->GetStaticBox(), wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        value = new wxStaticText(interval->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                 wxSize(170, -1), wxST_NO_AUTORESIZE);
        row->Add(value, 1, wxALIGN_CENTER_VERTICAL);
        row->Add(new wxButton(interval->GetStaticBox(), id, "Set"), 0, wxALIGN_CENTER_VERTICAL);
        interval->Add(row, 0, wxALL | wxEXPAND, 4);
    };
    timeRow("Begin:", m_startText, ID_SET_START);
    timeRow("End:  ", m_endText, ID_SET_END);
    top->Add(interval, 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* destination = new wxStaticBoxSizer(wxVERTICAL, this, "Destination file");
    m_destination = new wxTextCtrl(destination->GetStaticBox(), ID_DESTINATION, wxEmptyString, wxDefaultPosition,
                                   wxSize(320, 19));
    destination->Add(m_destination, 0, wxALL | wxEXPAND, 4);
    destination->Add(new wxButton(destination->GetStaticBox(), ID_SELECT, "Select..."), 0,
                     wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    top->Add(destination, 0, wxALL | wxEXPAND, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_save = new wxButton(this, ID_SAVE, "Save");
    buttons->Add(m_save, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, ID_CLOSE, "Close"), 0);
    top->Add(buttons, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 8);
    m_gauge = new wxGauge(this, wxID_ANY, 1, wxDefaultPosition, wxSize(-1, 16), wxGA_HORIZONTAL);
    top->Add(m_gauge, 0, wxALL | wxEXPAND, 8);
    SetSizer(top);

    SetStart(start);
    SetEnd(end);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetStart(); }, ID_SET_START);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetEnd(); }, ID_SET_END);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelect(); }, ID_SELECT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, ID_SAVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, ID_CLOSE);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnClose(); });
    PlaceDialog(*this);
    CloseOnEscape(*this);
    ConfirmOnEnterIn(*this, {m_destination}, [this] { OnSave(); });
}

CSaveAvi::~CSaveAvi() { FreeBuffer(m_buffer); }

void CSaveAvi::SetStart(const wxDateTime& t) {
    m_start = t;
    m_startText->SetLabel(t.IsValid() ? t.Format("%c") : wxString());
}

void CSaveAvi::SetEnd(const wxDateTime& t) {
    m_end = t;
    m_endText->SetLabel(t.IsValid() ? t.Format("%c") : wxString());
}

void CSaveAvi::OnSetStart() {
    const wxDateTime t = chooseTime("Set the start time", m_start);
    if (t.IsValid()) SetStart(t);
}

void CSaveAvi::OnSetEnd() {
    const wxDateTime t = chooseTime("Set the end time", m_end);
    if (t.IsValid()) SetEnd(t);
}

void CSaveAvi::OnSelect() {
    const wxString path = chooseFile();
    if (!path.empty()) m_destination->SetValue(ToUi(WithAviExtension(FromUi(path))));
}

RgbPicture CSaveAvi::ReadPicture(const Instant& utcAt) {
    const int camera = m_camera->GetSelection() < 0 ? 0 : m_camera->GetSelection();
    RgbPicture p;
    uint8_t* data = nullptr;
    int32_t w = 0, h = 0;
    ReadSampleUtc(m_context.session->Handle(camera), utcAt, m_buffer, &w, &h, &data);
    p.data = data;
    p.width = w;
    p.height = h;
    return FramePicture(p, StatusWord(m_buffer));
}

void CSaveAvi::OnSave() {
    if (m_writing) return;
    if (m_startText->GetLabel().empty() || m_endText->GetLabel().empty()) {
        Fault(this, "Requested time is not defined", "Operation fault");
        return;
    }
    const AviFramePlan plan =
        AviPlanBetween(ToInstant(m_start), ToInstant(m_end), m_context.session->Gmt(), m_startKnown, m_endKnown);
    if (!plan.Valid()) {
        Fault(this, "The start time is bigger than end time", "Error");
        return;
    }
    if (m_destination->GetValue().empty()) {
        Fault(this, "File name was not defined", "Error");
        return;
    }
    // A typed name without extension gets one too, shown where it was typed;
    // a folder (or a FIFO) typed as it is stays refused, not written beside.
    const std::string typed = FromUi(m_destination->GetValue());
    const std::string path = CheckOutputPlace(typed) == OutputPlace::Refused ? typed : WithAviExtension(typed);
    if (path != typed) m_destination->ChangeValue(ToUi(path));
    // The station's recordings are never replaced: a video there is what
    // its index points into.
    const std::vector<std::string> stations =
        m_context.databaseFolders ? m_context.databaseFolders() : std::vector<std::string>{};
    const OutputPlace place = CheckOutputPlace(path, stations);
    switch (place) {
    case OutputPlace::Refused:  // a FIFO would block the writer for ever
        Note(this, kCannotWrite);
        return;
    case OutputPlace::Existing:
        if (ShowMessage(kReplace, kCaption, wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES) return;
        break;
    case OutputPlace::New:
        break;
    }
    Write(plan, path, place == OutputPlace::Existing);
}

void CSaveAvi::Write(const AviFramePlan& plan, const std::string& path, bool replacing) {
    m_gauge->SetRange(static_cast<int>(std::min<int64_t>(std::max<int64_t>(plan.GaugeSeconds(), 1), INT32_MAX)));
    // The frame size is that of the picture at the start; without one there
    // is no size to write.
    const RgbPicture first = ReadPicture(plan.start);
    AviFile file;
    if (!first.Ok() || !file.Open(path, first.width, first.height)) {
        Note(this, kCannotWrite);
        return;
    }
    DisableKeepingFocus(*m_save, *FindWindow(ID_CLOSE));
    m_writing = true;
    AviWriteLoop loop(plan, [this](const Instant& utcAt) { return ReadPicture(utcAt); }, file);
    while (!m_stop && !loop.Done()) {
        loop.Step();
        if (betweenFrames) betweenFrames();
        m_gauge->SetValue(static_cast<int>(std::min<int64_t>(loop.GaugeValue(), m_gauge->GetRange())));
    }
    // A file that could not be written whole (a full disk) is removed. A
    // write stopped by Close keeps the frames written so far, but never in
    // place of a file that was there: the operator agreed to replace it with
    // the whole interval.
    const bool keepEarlier = m_stop && replacing;
    if (keepEarlier) file.Discard();
    const bool saved = !keepEarlier && file.Close();
    m_framesWritten = saved ? loop.Written() : 0;
    m_writing = false;
    if (!m_stop) Note(this, saved ? "File is saved" : kCannotWrite);
    m_gauge->SetValue(0);
    m_save->Enable(true);
    if (m_closeAfterWrite && IsModal()) EndModal(0);
}

void CSaveAvi::OnClose() {
    m_stop = true;
    // A running write still uses the dialog: it ends the dialog when it
    // has finished its file.
    if (m_writing) {
        m_closeAfterWrite = true;
        return;
    }
    if (IsModal()) EndModal(0);
    else Hide();
}
