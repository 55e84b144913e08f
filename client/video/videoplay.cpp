/*
 * Runs the modal playback dialog: a wxTimer ticks the PlaybackModel, and each instant the model
 * returns from a tick, a 5 s step or a picture step is read from the camera's database and handed
 * to the CVideoView. The dialog opens playing, with the timer running and the step buttons
 * disabled; pausing stops the timer and enables them. The model owns the current instant, and this
 * code only chooses which model call to make and shows what it returns. Picture steps give the
 * model a finder that asks the database for the neighbouring recorded picture.
 */
#include "video/videoplay.h"

#include <wx/icon.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/icons.h"
#include "widgets/windows.h"

// The icon is looked up by file name in the program folder, converted to the toolkit's string
// form.
void SetFilmIcon(wxDialog& dialog, const std::string& programFolder) {
    SetResIcon(dialog, ToUi(programFolder), "Film.ico");
}

CVideoPlay::CVideoPlay(wxWindow* parent, int32_t startTime, uint16_t startDay, int database, int32_t endTime,
                       uint16_t endDay, const WindowContext& context, SteadyClock clock)
    : wxDialog(parent, wxID_ANY, ToUi(PlaybackTitle(endTime)), wxDefaultPosition, wxSize(765, 620),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_count(*context.openDialogs),
      m_context(context),
      m_database(database),
      m_model(Instant{startDay, startTime}, endTime, std::move(clock), context.session->Gmt(), endDay),
      m_timer(this, ID_FRAME_TIMER) {
    // The sample buffer is set up here and freed in the destructor only after the timer has been
    // stopped.
    InitBuffer(m_buffer);
    SetFilmIcon(*this, m_context.programFolder);
    m_playIcon = Icon("Play.ico");
    m_pauseIcon = Icon("Pause.ico");

    auto* top = new wxBoxSizer(wxVERTICAL);
    m_view = new CVideoView(this, wxSize(740, 530));
    top->Add(m_view, 0, wxALL, 10);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const long style = kBtnAutoDraw | kBtnLeft;
    m_back = new wxBitmapTextButton(this, ID_BACK, Icon("Back.ico"), wxDefaultPosition, wxSize(24, 24), style);
    // The play button starts with the pause icon because the dialog opens playing.
    m_play = new wxBitmapTextButton(this, ID_PLAY, m_pauseIcon, wxDefaultPosition, wxSize(24, 24), style);
    m_forward = new wxBitmapTextButton(this, ID_FORWARD, Icon("Forward.ico"), wxDefaultPosition, wxSize(24, 24), style);
    for (wxWindow* b : {static_cast<wxWindow*>(m_back), static_cast<wxWindow*>(m_play),
                        static_cast<wxWindow*>(m_forward)})
        row->Add(b, 0, wxLEFT | wxRIGHT, 2);
    top->Add(row, 0, wxALIGN_CENTER | wxBOTTOM, 10);
    SetSizer(top);
    m_back->SetToolTip("5 seconds back (Shift+Left); Left: previous picture");
    m_play->SetToolTip("Pause or play (Space)");
    m_forward->SetToolTip("5 seconds forward (Shift+Right); Right: next picture");
    // The 5 s steps are offered only while paused; OnPlayPause switches these together with the
    // timer.
    m_back->Enable(false);
    m_forward->Enable(false);

    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnFrame(); }, ID_FRAME_TIMER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); }, ID_BACK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlayPause(); }, ID_PLAY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnForward(); }, ID_FORWARD);
    Bind(wxEVT_CLOSE_WINDOW, &CVideoPlay::OnClose, this);
    PlaceDialog(*this);
    // Bound last, so it sees the keys first; it passes Escape on.
    CloseOnEscape(*this);
    Bind(wxEVT_CHAR_HOOK, &CVideoPlay::OnKey, this);
    // Playback starts at once, one tick per kFrameIntervalMs.
    m_timer.Start(kFrameIntervalMs);
}

CVideoPlay::~CVideoPlay() {
    m_timer.Stop();
    FreeBuffer(m_buffer);
}

wxBitmap CVideoPlay::Icon(const char* file) const { return ResBitmap(ToUi(m_context.programFolder), file); }

void CVideoPlay::OnFrame() {
    // A tick whose FrameBusy guard is not acquired returns before the model is ticked, so that
    // tick leaves the instant unchanged.
    FrameBusy busy;
    if (!busy.Acquired()) return;
    // When Tick gives no instant, the view keeps the picture it shows.
    if (const std::optional<Instant> at = m_model.Tick()) ShowInstant(*at);
}

// The picture of the model's current instant, read by its UTC instant so
// that the second run of a repeated hour shows its own pictures; the time
// under it is the session's.
void CVideoPlay::ShowInstant(const Instant& at) {
    // A camera whose database is not open shows nothing new.
    if (m_database < 0 || m_database > 3) return;
    // A handle is asked for only with an index 0..3; an invalid handle also leaves the last
    // picture on screen.
    const DbHandle handle = m_context.session->Handle(m_database);
    if (handle == DB_INVALID_HANDLE) return;
    // w, h and data start as 0 and null, so a read that sets none of them makes the view draw "No
    // image", since VideoViewLayout needs a picture and a positive size.
    int32_t w = 0, h = 0;
    uint8_t* data = nullptr;
    ReadSampleUtc(handle, InstantOfEpochMs(m_model.CurrentEpochMs(), true), m_buffer, &w, &h, &data);
    m_view->ShowFrame(data, w, h, at.time, at.day, StatusWord(m_buffer));
    // Counted for every frame handed to the view, "No image" included.
    ++m_shown;
}

void CVideoPlay::OnPlayPause() {
    // TogglePlay returns the new state, true while playing.
    const bool playing = m_model.TogglePlay();
    m_play->SetBitmapLabel(playing ? m_pauseIcon : m_playIcon);
    m_back->Enable(!playing);
    m_forward->Enable(!playing);
    if (playing) m_timer.Start(kFrameIntervalMs);
    else m_timer.Stop();
}

void CVideoPlay::OnBack() {
    if (const std::optional<Instant> at = m_model.Step(-kStepMs)) ShowInstant(*at);
}

void CVideoPlay::OnForward() {
    if (const std::optional<Instant> at = m_model.Step(kStepMs)) ShowInstant(*at);
}

// Answers the model's PictureFinder: the epoch ms become a UTC instant, the database is asked for
// the recorded picture next to it in that direction, and the found instant goes back as epoch ms.
// It is nullopt when the database index is outside 0..3, the handle is invalid or no picture is
// found.
std::optional<int64_t> CVideoPlay::NeighbourPicture(int64_t fromEpochMs, int direction) const {
    if (m_database < 0 || m_database > 3) return std::nullopt;
    const DbHandle handle = m_context.session->Handle(m_database);
    if (handle == DB_INVALID_HANDLE) return std::nullopt;
    const Instant from = InstantOfEpochMs(fromEpochMs, true);
    Instant found{};
    if (!dbFindNeighbourPicture(handle, from.day, from.time, direction, 1, &found.day, &found.time))
        return std::nullopt;
    return EpochMsOf(found, true);
}

void CVideoPlay::OnStepPicture(int direction) {
    // The model decides from the finder's answer whether and where to move; no instant from it
    // leaves nothing to show.
    const PictureFinder find = [this](int64_t from, int d) { return NeighbourPicture(from, d); };
    if (const std::optional<Instant> at = m_model.StepPicture(direction, find)) ShowInstant(*at);
}

void CVideoPlay::OnKey(wxKeyEvent& e) {
    const int mods = e.GetModifiers();
    const int key = e.GetKeyCode();
    // Only no modifier or Shift alone is taken here; Ctrl+Left, for example, falls through to
    // e.Skip.
    if ((key == WXK_LEFT || key == WXK_RIGHT) && (mods == wxMOD_NONE || mods == wxMOD_SHIFT)) {
        const int direction = key == WXK_LEFT ? -1 : 1;
        if (mods == wxMOD_SHIFT) {
            if (direction < 0) OnBack();
            else OnForward();
        } else {
            OnStepPicture(direction);
        }
        return;
    }
    // Space here, so that a focused button does not take it as well.
    if (key == WXK_SPACE && mods == wxMOD_NONE) {
        // Handled without Skip, so the key goes no further.
        OnPlayPause();
        return;
    }
    e.Skip();
}

void CVideoPlay::OnClose(wxCloseEvent&) {
    // The timer is stopped first so that no tick reads a picture after the dialog ends; the dialog
    // count is released as the dialog closes.
    m_timer.Stop();
    m_count.Release();
    // A dialog that was not run modally is hidden instead of ended.
    if (IsModal()) EndModal(kDialogDone);
    else Hide();
}
