// CSaveAvi: the modal dialog "Save file as AVI". It writes the pictures one
// camera recorded between a start and an end instant into an AVI file, one
// frame per 40 ms of recorded time at 25 frames per second, so the video
// plays at recording speed. The writing runs in the "Save" handler on the
// user-interface thread and lets one waiting event through per frame.
#pragma once

#include <functional>

#include <wx/choice.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/sample.h"
#include "video/model/aviplan.h"
#include "video/videoplay.h"

class CSaveAvi : public wxDialog {
public:
    enum {
        ID_CAMERA = 1, ID_SET_START = 11000, ID_SET_END = 11001, ID_DESTINATION = 11002, ID_SELECT = 11003,
        ID_SAVE = 1002, ID_CLOSE = 1001,
    };

    // start and end: the interval to show at first; invalid ones are not
    // set. startEpochMs, endEpochMs: their epoch ms where known (0 none),
    // which tell the passes of a repeated hour apart while they are shown.
    CSaveAvi(wxWindow* parent, const WindowContext& context, const wxDateTime& start = wxDefaultDateTime,
             const wxDateTime& end = wxDefaultDateTime, int64_t startEpochMs = 0, int64_t endEpochMs = 0);
    ~CSaveAvi() override;

    void OnSetStart();
    void OnSetEnd();
    void OnSelect();
    // "Save": checks the interval and the file name, then writes.
    void OnSave();
    // "Close" and the close box: stops a running write; the dialog ends
    // with 0 once the write has let go of it.
    void OnClose();

    void SetStart(const wxDateTime& t);
    void SetEnd(const wxDateTime& t);
    const wxDateTime& Start() const { return m_start; }
    const wxDateTime& End() const { return m_end; }
    bool Writing() const { return m_writing; }
    // Frames in the last file written.
    int64_t FramesWritten() const { return m_framesWritten; }

    wxChoice* Camera() { return m_camera; }
    wxStaticText* StartText() { return m_startText; }
    wxStaticText* EndText() { return m_endText; }
    wxTextCtrl* Destination() { return m_destination; }
    wxButton* SaveButton() { return m_save; }
    wxGauge* Gauge() { return m_gauge; }

    // How the date/time dialog is asked (invalid: cancelled), how the file
    // dialog is asked (empty: cancelled), and what runs between two frames
    // of a write (one waiting event of the user-interface thread); tests
    // set their own.
    std::function<wxDateTime(const wxString& title, const wxDateTime& current)> chooseTime;
    std::function<wxString()> chooseFile;
    std::function<void()> betweenFrames;

private:
    // The picture at a UTC instant.
    RgbPicture ReadPicture(const Instant& utcAt);
    void Write(const AviFramePlan& plan, const std::string& path, bool replacing);

    WindowContext m_context;
    wxDateTime m_start, m_end;
    int64_t m_startKnown, m_endKnown;  // epoch ms given with the interval, 0 none
    wxChoice* m_camera;
    wxStaticText *m_startText, *m_endText;
    wxTextCtrl* m_destination;
    wxButton* m_save;
    wxGauge* m_gauge;
    SampleBuffer m_buffer;
    bool m_stop = false;
    bool m_writing = false;
    bool m_closeAfterWrite = false;
    int64_t m_framesWritten = 0;
};
