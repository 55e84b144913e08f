// CSearchPick: the "Peak searcher" dialog. Each walk runs on a worker
// thread over a snapshot of the session; a 20 ms timer learns when it ended
// and the band then shows the peak in the middle of the window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "widgets/context.h"
#include "app/model/job.h"
#include "data/session.h"
#include "trends/model/peaksearch.h"
#include "widgets/uipost.h"

class CSearchPick : public wxDialog {
public:
    enum { ID_STOP = 1001, ID_PLAY = 1002, ID_NEXT = 1004, ID_PREVIOUS = 1005, ID_TIMER = 1 };

    // What the dialog does to the trend window and the video: centre and
    // select an instant on every band; play the camera from an instant.
    struct Actions {
        std::function<void(const Instant&, int64_t epochMs)> showTimeInMiddle;
        std::function<void(const Instant&)> play;
    };

    // What a band asks to search: the camera of the trend window, the
    // band's view bounds and parameters, the interval (a selection, or an
    // open end).
    struct Request {
        int camera = 0;
        bool intervalMode = false;
        float viewLow = 0, viewHigh = 0;
        Instant start, end;
        // The start's and the end's epoch ms where they are known: they
        // tell the passes of an hour the clock repeats apart.
        std::optional<int64_t> startEpochMs, endEpochMs;
        std::vector<std::string> entries;
    };

    CSearchPick(wxWindow* parent, const WindowContext& context, const Request& request, Actions actions);
    ~CSearchPick() override;

    // "Next peak" (forwards) and "Previous peak" (backwards).
    void StartWalk(PeakDirection direction);
    void OnStop();
    void OnPlay();
    // The 20 ms poll: when the walk has ended, its results are shown.
    void Poll();
    bool Searching() const { return m_thread.Running() || m_pending; }
    // The walk's state; its instants are UTC ones (ToWalkInstant).
    const PeakState& State() const { return m_state; }

    wxTextCtrl* Threshold() { return m_threshold; }
    wxTextCtrl* Step() { return m_step; }
    wxChoice* Parameter() { return m_parameter; }
    wxChoice* SearchType() { return m_type; }
    wxStaticText* Result() { return m_result; }
    wxButton* StopButton() { return m_stop; }
    wxButton* PlayButton() { return m_play; }
    wxButton* NextButton() { return m_next; }
    wxButton* PreviousButton() { return m_previous; }
    wxGauge* Gauge() { return m_gauge; }
    wxTextCtrl* StartText() { return m_startText; }
    wxTextCtrl* EndText() { return m_endText; }

private:
    void Finish();
    void EnableWalkButtons(bool play, bool walks);

    std::unique_ptr<DataSession> m_session;  // the snapshot the walks read
    int m_camera;
    PeakSettings m_settings;
    PeakState m_state;
    PeakResult m_walk;  // what the last walk found
    std::vector<std::string> m_progIds;  // of the entries, empty without a record
    std::vector<int> m_databases;        // of the entries: the database (0-based) each names
    Actions m_actions;
    bool m_pending = false;  // a walk started whose end is not yet shown
    // The button that started the walk by the keyboard: it takes the focus
    // back from "Stop" when the walk ends, so the next Space walks on.
    wxButton* m_walkedFrom = nullptr;
    wxTextCtrl *m_startText, *m_endText, *m_threshold, *m_step;
    wxChoice *m_parameter, *m_type;
    wxStaticText* m_result;
    wxButton *m_stop, *m_play, *m_previous, *m_next;
    wxGauge* m_gauge;
    wxTimer m_timer;
    UiPoster m_poster;
    PostedProgress m_progress;
    JobThread m_thread;  // last: stopped and joined before anything it uses goes
};
