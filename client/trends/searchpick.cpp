/*
 * Runs the peak searcher dialog: a walk over one parameter's values between two instants, repeated
 * forwards or backwards from wherever the last one stopped. The constructor turns the request's
 * interval into UTC walk instants in m_settings and fills the parameter choice alongside two
 * vectors at the same indices. StartWalk reads the controls, marks the walk pending and hands a
 * copy of the settings to m_thread, which writes m_state and m_walk. The timer's Poll sees the
 * thread end and calls Finish. Finish joins the thread, shows the result and re-enables the
 * buttons. m_pending keeps Searching() true from the start of a walk until its result is shown.
 */
#include "trends/searchpick.h"

#include <algorithm>
#include <cstdint>

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/sizer.h>

#include "video/model/picturestrip.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/fonts.h"
#include "widgets/icons.h"
#include "widgets/windows.h"

CSearchPick::CSearchPick(wxWindow* parent, const WindowContext& context, const Request& request, Actions actions)
    : wxDialog(parent, wxID_ANY, "Peak searcher", wxDefaultPosition, wxSize(380, 340),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_session(context.session->Snapshot()),
      m_camera(request.camera),
      m_actions(std::move(actions)),
      m_timer(this, ID_TIMER),
      m_progress(m_poster, nullptr, [this](int64_t s) { m_gauge->SetValue(static_cast<int>(std::clamp<int64_t>(s, 0, m_gauge->GetRange()))); }) {
    SetResIcon(*this, ToUi(context.programFolder), "MainMenu_Export.ico");
    const Instant& start = request.start;
    const Instant& end = request.end;
    const std::vector<std::string>& entries = request.entries;
    m_settings.viewLow = request.viewLow;
    m_settings.viewHigh = request.viewHigh;
    m_settings.intervalMode = request.intervalMode;
    // The walk goes over UTC instants, in elapsed time.
    const bool utc = m_session->Gmt();
    // A known epoch ms is preferred; otherwise it is derived from the Instant with the session's
    // clock.
    m_settings.start = ToWalkInstant(request.startEpochMs ? *request.startEpochMs : EpochMsOf(start, utc));
    m_settings.end = ToWalkInstant(request.endEpochMs ? *request.endEpochMs : EpochMsOf(end, utc));
    // A fresh dialog walks from the interval's start; later walks go on from wherever the previous
    // one left m_state.current.
    m_state.current = m_settings.start;

    auto* grid = new wxFlexGridSizer(2, 4, 6);
    auto add = [&](const char* label, wxWindow* control) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(control, 0);
    };
    m_startText = new wxTextCtrl(this, wxID_ANY, ToUi(TimeStampText(start)), wxDefaultPosition, wxSize(140, 18),
                                 wxTE_READONLY);
    add("Start time:       ", m_startText);
    m_endText = new wxTextCtrl(this, wxID_ANY, ToUi(TimeStampText(end)), wxDefaultPosition, wxSize(140, 18),
                               wxTE_READONLY);
    add("End time: ", m_endText);
    m_threshold = new wxTextCtrl(this, wxID_ANY, "0.03", wxDefaultPosition, wxSize(-1, kFieldHeight));
    add("Threshold: ", m_threshold);
    m_step = new wxTextCtrl(this, wxID_ANY, "1", wxDefaultPosition, wxSize(-1, kFieldHeight));
    add("Step, s: ", m_step);
    m_parameter = new wxChoice(this, wxID_ANY);
    std::shared_ptr<const ParamCatalogue> cat = m_session->Catalogue();
    // m_parameter, m_progIds and m_databases stay index-aligned. An entry without a catalogue
    // record still adds an empty name, an empty progId and its parsed number.
    for (const std::string& e : entries) {
        const ParamRecord* r = FindCatalogueEntry(*cat, e.c_str());
        m_parameter->Append(ToUi(r ? r->name : ""));
        m_progIds.push_back(r ? r->progId : "");
        m_databases.push_back(ParameterNumber(e.c_str()));
    }
    // With no entries nothing is selected, and StartWalk falls back to the camera with an empty
    // progId.
    if (!entries.empty()) m_parameter->SetSelection(0);
    add("Parameter: ", m_parameter);
    m_type = new wxChoice(this, wxID_ANY);
    for (const char* t : {"Ascending", "Descending", "Both methods"}) m_type->Append(t);
    m_type->SetSelection(0);
    add("Search type: ", m_type);
    m_result = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 20),
                                wxST_NO_AUTORESIZE);
    add("Result: ", m_result);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_stop = new wxButton(this, ID_STOP, "Stop");
    m_play = new wxButton(this, ID_PLAY, "Play");
    m_previous = new wxButton(this, ID_PREVIOUS, "Previous peak");
    m_next = new wxButton(this, ID_NEXT, "Next peak");
    for (wxButton* b : {m_stop, m_play, m_previous, m_next}) buttons->Add(b, 0, wxALL, 3);
    const int64_t range = IntervalSeconds(start, end);
    // A wxGauge range is an int. The seconds are clamped to 1..INT32_MAX, so an interval with
    // equal start and end still gets a range of 1.
    m_gauge = new wxGauge(this, wxID_ANY, static_cast<int>(std::clamp<int64_t>(range, 1, INT32_MAX)),
                          wxDefaultPosition, wxSize(340, 16), wxGA_HORIZONTAL);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 10);
    top->Add(buttons, 0, wxLEFT | wxRIGHT, 7);
    top->Add(m_gauge, 0, wxALL, 10);
    SetSizer(top);
    // Centred across the screen, 92 pixels from its top.
    const wxRect screen = wxDisplay(0u).GetGeometry();
    // 380 is the dialog's own width, so the dialog sits horizontally centred.
    SetPosition(wxPoint(screen.x + (screen.width - 380) / 2, screen.y + 92));

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); }, ID_STOP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlay(); }, ID_PLAY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartWalk(PeakDirection::Forwards); }, ID_NEXT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartWalk(PeakDirection::Backwards); }, ID_PREVIOUS);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); }, ID_TIMER);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (Searching()) {
            e.Veto();  // a walk runs: nothing happens
            return;
        }
        // When shown modally, closing ends the modal loop; otherwise the dialog only hides and can
        // be shown again.
        if (IsModal()) EndModal(kDialogDone);
        else Hide();
    });
    CloseOnEscape(*this);
    // The dialog opens with a forward walk from the start.
    StartWalk(PeakDirection::Forwards);
}

CSearchPick::~CSearchPick() {
    // The timer stops first so no Poll runs while the thread is being stopped.
    m_timer.Stop();
    m_thread.Stop();
}

void CSearchPick::EnableWalkButtons(bool play, bool walks) {
    // "Stop" stays enabled: it keeps the focus while the others are off.
    for (auto [button, on] : {std::pair{m_play, play}, std::pair{m_next, walks}, std::pair{m_previous, walks}}) {
        if (on) button->Enable(true);
        else DisableKeepingFocus(*button, *m_stop);
    }
}

void CSearchPick::StartWalk(PeakDirection direction) {
    // This also guards the gap after the thread has ended but before Finish has shown its result.
    if (Searching()) return;
    // The settings are read here, on the user-interface thread.
    std::string fixed;
    // PeakThreshold may rewrite the text it accepted into `fixed`. ChangeValue puts that text back
    // into the field without raising a text event.
    m_settings.threshold = PeakThreshold(FromUi(m_threshold->GetValue()), &fixed);
    if (!fixed.empty()) m_threshold->ChangeValue(ToUi(fixed));
    m_settings.stepSeconds = PeakStepSeconds(FromUi(m_step->GetValue()));
    // The choice's positions 0..2 map to PeakType values 1..3, so "Ascending" becomes 1.
    m_settings.type = static_cast<PeakType>(m_type->GetSelection() + 1);
    m_settings.direction = direction;
    const int sel = m_parameter->GetSelection();
    const bool chosen = sel >= 0 && sel < static_cast<int>(m_progIds.size());
    const std::string progId = chosen ? m_progIds[sel] : std::string();
    const int named = chosen ? m_databases[sel] : -1;
    // When no entry is chosen or its number is not a database IsDatabase accepts, the trend
    // window's camera database is read instead.
    const int database = IsDatabase(named) ? named : m_camera;
    m_walkedFrom = nullptr;
    for (wxButton* b : {m_next, m_previous})
        if (FocusedInItsWindow(*b)) m_walkedFrom = b;
    m_stop->SetLabel("Stop");
    EnableWalkButtons(false, false);
    // This is set before the thread starts, so a walk that ends before the first poll still counts
    // as searching.
    m_pending = true;
    // The thread gets its own copy of the settings. m_state and m_walk are read on this thread
    // only after Finish has joined it.
    const PeakSettings settings = m_settings;
    m_thread.Start([this, settings, progId, database](const StopToken& stop) {
        // The parameter's own database, the one its reference names: the
        // camera chosen for the pictures may record other parameters.
        SessionPeakReader reader(*m_session, database, progId);
        m_walk = WalkToPeak(settings, m_state, reader, stop, &m_progress);
    });
    m_timer.Start(20);
}

void CSearchPick::Poll() {
    // Once the thread has ended, the timer stops and Finish runs only if a walk is still pending,
    // so it runs once per walk.
    if (m_thread.Running()) return;
    m_timer.Stop();
    if (m_pending) Finish();
}

void CSearchPick::Finish() {
    m_pending = false;
    m_thread.Stop();  // joined: the walk's state is complete
    // An empty message means the end needs no message box.
    if (const char* message = PeakEndMessage(m_walk.end); *message)
        ShowMessage(message, "Peak searcher", wxOK | wxICON_INFORMATION | wxCENTRE, this);
    m_result->SetLabel(ToUi(PeakResultText(m_walk)));
    m_stop->SetLabel("Close");
    if (m_walk.end == PeakEnd::Found) {
        if (m_actions.showTimeInMiddle)
            m_actions.showTimeInMiddle(FromWalkInstant(m_state.current, m_session->Gmt()), EpochMsOf(m_state.current, true));
        EnableWalkButtons(true, true);
    } else {
        // With no peak found, Play stays disabled, but the walk can be tried again in either
        // direction.
        EnableWalkButtons(false, true);
    }
    // Unless the operator has moved the focus during the walk.
    if (m_walkedFrom && FocusedInItsWindow(*m_stop)) m_walkedFrom->SetFocus();
    m_walkedFrom = nullptr;
}

void CSearchPick::OnStop() {
    // The button reads "Stop" during a walk and "Close" afterwards, and this handler serves both
    // meanings.
    if (Searching()) {
        m_thread.RequestStop();  // the poll shows "Peak not found" when the walk has ended
        return;
    }
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
}

void CSearchPick::OnPlay() {
    if (!m_actions.play) return;
    // Playback starts 2000 ms before the peak: a peak at 12:00:05.000 plays from 12:00:03.000.
    m_actions.play(FromWalkInstant(FromMs(ToMs(m_state.current) - 2000), m_session->Gmt()));
}
