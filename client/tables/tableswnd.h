// CTables: the table frame window. One row per parameter of a table frame,
// one column per sampling instant, in archive mode or live 30 s behind the
// clock.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/timer.h>

#include "app/model/logs.h"
#include "data/session.h"
#include "frames/model/frametable.h"
#include "tables/model/tablekeys.h"
#include "tables/model/tablemodel.h"
#include "tables/model/tablestate.h"
#include "video/videodiagram.h"
#include "widgets/bitmaptextbutton.h"
#include "widgets/context.h"
#include "widgets/snapshot.h"

class CTables : public wxFrame {
public:
    enum {
        ID_FRAME = 2, ID_CAMERA = 3, ID_SAMPLING = 4, ID_GRID = 100, ID_FORWARD = 1002, ID_BACK = 1003,
        ID_MODIFY = 1005, ID_BEGIN = 1006, ID_LIVE = 3000, ID_ARCHIVE = 3001, ID_SAVE_PICTURE = 2020,
        ID_COPY_PICTURE = 2021,
    };
    // frameName: the frame to show (empty or unknown: the first table
    // frame); databaseOverride: -1, or the database (0-based) every item of
    // the first loaded frame is moved to.
    CTables(wxWindow* parent, const WindowContext& context, const std::string& frameName, int databaseOverride, bool live,
            uint16_t startDay, int32_t startTime);
    ~CTables() override;

    void OnSelectFrame();
    void DrawTimeHeader();
    void FillValues();
    void EnterLive();
    void EnterArchive();
    void SetSampling(int index);
    void SetCamera(int index);
    // "->" (+1) and "<-" (-1); the keys step by a screen too.
    void Step(int steps);
    void SetBeginTime();
    void ApplyBeginTime(const wxDateTime& chosen);
    void ModifyFrame();
    void LiveRefresh();
    // The keys (tablekeys.cpp): a key event of the window and the run of
    // its action.
    void OnKey(wxKeyEvent& e);
    void RunKey(const TableKeyAction& a);
    // The close request: the window is hidden, not destroyed.
    void CloseWindow();
    // The main window showing the hidden or shown window again: the frame
    // combo refilled, the first frame loaded, the live timer restarted.
    void ShowAgain();

    // The main window's "Show in tables": archive mode, the instant in the
    // first time column (at its epoch ms when given: they tell the passes
    // of an hour the clock repeats apart), the grid's cursor there.
    void ShowInstant(const Instant& at, std::optional<int64_t> epochMs = std::nullopt);
    // The picture of the window: the strip and the grid under a caption
    // with the frame, the interval shown and the station.
    wxImage Picture();
    // "Save picture..." (Ctrl+S) and "Copy picture".
    void SavePicture();
    void CopyPicture();
    // The grid's menu of the picture, at a point of the window: a right
    // click on the grid, or the Menu key.
    void PictureMenu(const wxPoint& at);
    // The file dialog of "Save picture..." (tests set their own).
    ChooseSnapshotFile chooseFile;
    const std::string& SavedPicture() const { return m_savedPicture; }

    bool Hidden() const { return m_state.hidden; }
    bool Live() const { return m_state.live; }
    const TableModel& Model() const { return m_model; }
    TableState& State() { return m_state; }
    const std::string& LoadedFrame() const { return m_state.loadedFrame; }
    int FrameIndex() const { return m_state.frameIndex; }
    int StoredWidth() const { return m_width; }
    wxGrid* Grid() { return m_grid; }
    wxChoice* FrameCombo() { return m_frameCombo; }
    wxChoice* SampleCombo() { return m_sampleCombo; }
    wxChoice* CameraCombo() { return m_cameraCombo; }
    wxBitmapTextButton* LiveButton() { return m_liveButton; }
    wxBitmapTextButton* ArchiveButton() { return m_archiveButton; }
    wxBitmapTextButton* BeginButton() { return m_begin; }
    wxBitmapTextButton* ForwardButton() { return m_forward; }
    wxBitmapTextButton* BackButton() { return m_back; }
    wxTimer& Timer() { return m_timer; }
    CVideoDiagram* Strip() { return m_strip; }

private:
    wxBitmap Icon(const char* file) const;
    void BuildControls();
    void FillFrameCombo();
    void FillSampleCombo();
    void Apply(const TableAction& a);
    void PrepareRows();
    // A value cell ellipsized where its text (before: the one it replaces)
    // is wider than the cell, as the toolkit would otherwise cut it.
    void FitValue(int row, int column, const std::string& text, const std::string& before);
    void OnTimer(wxTimerEvent&);
    void OnCloseWindow(wxCloseEvent&);
    // The strip's slot nearest the instant of the grid cursor's column framed.
    void MarkStripAtCursor();

    WindowContext m_ctx;
    TableState m_state;
    CVideoDiagram* m_strip = nullptr;
    wxBitmapTextButton *m_liveButton = nullptr, *m_archiveButton = nullptr;
    wxBitmap m_on, m_off;
    wxGrid* m_grid = nullptr;
    int m_width = 0;   // W: the work area's width minus 9, at construction
    int m_height = 0;  // H
    TableModel m_model;
    // Read-only drop-down lists: GTK draws them without the cut text of its
    // read-only combo box entry.
    wxChoice *m_frameCombo = nullptr, *m_sampleCombo = nullptr, *m_cameraCombo = nullptr;
    wxBitmapTextButton *m_back = nullptr, *m_forward = nullptr, *m_begin = nullptr, *m_modify = nullptr;
    wxTimer m_timer;
    // The texts the grid shows, so a refresh sets only the cells that change.
    std::vector<std::vector<std::string>> m_shown;
    std::vector<std::string> m_shownHeader;
    bool m_headerTwoLines = false;  // a time header cell shows a zone offset under its time
    int m_camera = 0;
    SampleBuffer m_pictureBuffer;
    PictureCache m_pictures;  // the strip's pictures, decoded once
    std::string m_savedPicture;
};

// The main window's "Tables": shows its table window again, or creates it
// on the last recorded instant of the first database (which becomes the
// main window's view instant).
CTables* ShowTablesWindow(wxWindow* mainWindow, const WindowContext& context, Instant& viewInstant);
