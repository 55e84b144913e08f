// CVideoPlay: the modal playback dialog. It reads the camera's pictures at
// successive instants in real time from a start instant, or loops over a
// selected interval, and shows them in a CVideoView.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "data/sample.h"
#include "data/session.h"
#include "video/model/playback.h"
#include "video/videoview.h"
#include "widgets/bitmaptextbutton.h"
#include "widgets/context.h"
#include "widgets/dialogcount.h"

// Gives a video dialog the film icon of the program folder, when there is one.
void SetFilmIcon(wxDialog& dialog, const std::string& programFolder);

class CVideoPlay : public wxDialog {
public:
    enum { ID_FRAME_TIMER = 0, ID_BACK = 20012, ID_PLAY = 20013, ID_FORWARD = 20014 };

    // endTime: end of the selected interval as time of day, 0 for none; the
    // end day is accepted and not used.
    CVideoPlay(wxWindow* parent, int32_t startTime, uint16_t startDay, int database, int32_t endTime,
               uint16_t endDay, const WindowContext& context, SteadyClock clock = DefaultSteadyClock());
    ~CVideoPlay() override;
    // Plays from epoch ms instead of the start instant given (called before
    // the dialog runs): they name either pass of an hour the clock repeats.
    void StartAtEpochMs(int64_t epochMs) { m_model.StartAtEpochMs(epochMs); }
    // Ends the selected interval at epoch ms (after StartAtEpochMs).
    void EndAtEpochMs(int64_t epochMs) { m_model.EndAtEpochMs(epochMs); }

    // The frame timer's tick.
    void OnFrame();
    void OnPlayPause();
    void OnBack();
    void OnForward();
    // One recorded picture back (direction < 0) or forward, while paused.
    void OnStepPicture(int direction);
    // Left/Right: one picture; with Shift, 5 s; Space: pause or play.
    void OnKey(wxKeyEvent& e);
    // The close box: stops the timer and ends the dialog with 4.
    void OnClose(wxCloseEvent&);

    const PlaybackModel& Model() const { return m_model; }
    int Database() const { return m_database; }
    CVideoView* View() { return m_view; }
    wxBitmapTextButton* BackButton() { return m_back; }
    wxBitmapTextButton* PlayButton() { return m_play; }
    wxBitmapTextButton* ForwardButton() { return m_forward; }
    bool TimerRunning() const { return m_timer.IsRunning(); }
    // Pictures shown so far.
    int Shown() const { return m_shown; }

private:
    wxBitmap Icon(const char* file) const;
    void ShowInstant(const Instant& at);
    void ShowPlaying();
    std::optional<int64_t> NeighbourPicture(int64_t fromEpochMs, int direction) const;

    DialogCountGuard m_count;
    WindowContext m_context;
    int m_database;
    PlaybackModel m_model;
    wxTimer m_timer;
    CVideoView* m_view = nullptr;
    wxBitmapTextButton *m_back = nullptr, *m_play = nullptr, *m_forward = nullptr;
    wxBitmap m_playIcon, m_pauseIcon;
    SampleBuffer m_buffer;
    int m_shown = 0;
};
