// CTrends: the trend frame window. It stacks one band per band of the
// chosen trend frame over a time scale and a scroll bar, keeps one slice
// of samples per plot column, and moves through the archive (archive mode)
// or follows the clock (live mode, a step every 100 ms).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>

#include "data/session.h"
#include "frames/model/frametable.h"
#include "trends/mydiagram.h"
#include "trends/model/keys.h"
#include "trends/model/pointtable.h"
#include "trends/timescale.h"
#include "trends/model/trendlayout.h"
#include "trends/model/trendmodel.h"
#include "trends/model/trendstate.h"
#include "video/videodiagram.h"
#include "widgets/bitmaptextbutton.h"
#include "widgets/context.h"
#include "widgets/snapshot.h"

class CTrends : public wxFrame, public ITrendOwner {
public:
    enum {
        ID_FRAMES = 1, ID_SCREENS = 2, ID_CAMERAS = 3, ID_SCROLL = 4, ID_TIMER = 1,
        ID_LIVE = 3000, ID_ARCHIVE = 3001, ID_BEGIN = 1005, ID_MODIFY = 1006,
    };
    static constexpr int kLiveStepMs = 100;

    CTrends(wxWindow* parent, const WindowContext& context);
    ~CTrends() override;

    // Fills the frame list, lays out the named frame (the first one when the
    // name is empty or unknown), places the screen at the newest recorded
    // time and enters archive mode, which reads the points.
    void OpenFrame(const std::string& name, bool createTimers);
    // Shows the hidden window again (the live step restarts in live mode).
    void ShowAgain();
    bool Hidden() const { return m_hidden; }
    // Forgets the laid-out frame so that the next layout builds it again.
    void ClearLoadedFrame() { m_loadedName.clear(); }
    // After a reconnection: the buffers fit the databases again and the
    // points are read again.
    void Reconnected();

    // The handlers.
    void OnSelectFrame();
    void OnSelectScreen(int choice);
    void EnterLive();
    void EnterArchive(bool force = false);
    void OnScroll(ScrollKind kind, int position);
    void OnBegin();
    void OnModify();
    void OnCamera(int camera);
    void LiveTick();
    void OnClose();

    // What the window shows.
    const TrendState& State() const { return m_state; }
    const PictureCache& StripPictures() const { return m_pictures; }
    const std::string& LoadedFrame() const { return m_loadedName; }
    int BandCount() const { return m_bandCount; }
    uint8_t DatabaseMask() const { return m_mask; }
    const TrendWindowLayout& WindowLayout() const { return m_layout; }
    wxComboBox* FrameList() { return m_frameList; }
    wxComboBox* ScreenList() { return m_screenList; }
    wxComboBox* CameraList() { return m_cameraList; }
    wxScrollBar* ScrollBar() { return m_scroll; }
    CVideoDiagram* CameraStrip() { return m_strip; }
    wxBitmapTextButton* LiveButton() { return m_liveButton; }
    wxBitmapTextButton* ArchiveButton() { return m_archiveButton; }
    wxBitmapTextButton* BeginButton() { return m_beginButton; }
    wxTimer* Timer() { return m_timer.get(); }
    // How many loads ran and how many points the last one read (tests).
    int Loads() const { return m_loads; }

    // The keys (trendkeys.cpp): a key event of the window, where the window
    // stands for the key model, and the run of a key's action.
    void OnKey(wxKeyEvent& e);
    TrendKeyPlace KeyPlace() const;
    void RunKey(const TrendKeyAction& a);

    // The cursor lines of all bands at x (none: hide) and the time scale's
    // "dT=" readout for x.
    void CursorLine(int x, bool hide);
    // The window's time axis for its plot width.
    TimeAxis Axis() const { return Axis(m_state.points); }

    // One instant across windows. The cursor's instant: the cursor line's
    // column, else the column the readout shows; false when there is none.
    bool CursorInstant(Instant& at) const;
    // Enter at the cursor: the main window shows its cameras at the
    // cursor's instant (as a band's "Show cameras at this time").
    void ShowCamerasAtCursor();
    // The main window's "Show in trends": archive mode, the instant in the
    // middle of the screen and selected there.
    void ShowInstant(const Instant& at);

    // The picture of the window: the strip, the bands and the time scale
    // under a caption with the frame, the interval shown and the station.
    wxImage Picture();
    // The file dialog of "Save picture..." (tests set their own).
    ChooseSnapshotFile chooseFile;
    // Where the last picture was saved (empty: none).
    const std::string& SavedPicture() const { return m_savedPicture; }

    // ITrendOwner
    TrendModel& Model() override { return m_model; }
    const TrendModel& Model() const { return m_model; }
    bool Live() const override { return m_state.live; }
    bool LiveData() const override { return m_state.liveData; }
    TimeAxis Axis(int columns) const override;
    PointTable& Points() override { return m_points; }
    DataSession& Session() override { return *m_context.session; }
    CTimeScale* TimeScale() override { return m_timeScale; }
    CMyDiagram* Band(int j) override { return j >= 0 && j < kMaxBands ? m_bands[j] : nullptr; }
    int Camera() const override;
    void Input(TrendInput kind, int band, int x, int y) override;
    void ShowChanges(const TrendRedraw& redraw) override;
    void ShowBands(bool hide) override;
    void CenterOnTime(uint16_t day, int32_t time, int64_t epochMs = 0) override;
    const WindowContext& Context() const override { return m_context; }
    // "Save picture..." (also Ctrl+S) and "Copy picture".
    void SavePicture() override;
    void CopyPicture() override;

private:
    wxBitmap Icon(const char* file) const;
    void BuildControls();
    void LoadFrameLayout(bool readData);
    void FillFrameList(const std::string& name, int fallbackIndex);
    void FillScreenList();
    void SyncPoints();
    void HideSelectedTime();
    void Apply(const TrendAction& a);
    void LoadTrendData(bool full, int shift);
    void LoadCameraStrip();
    void RedrawBands(int shift);
    // The density unit rule for the bands' parameters at a plot column.
    void ApplyDensityUnits(int column);
    void SetLamps();
    // The strip's slot nearest the cursor framed.
    void MarkStripAtCursor();
    int CursorColumnShown() const;
    // What the keys run.
    void HoldLive();
    void KeyCursor(int column, int64_t scroll, bool extend);
    void KeyMoveScreen(int64_t columns);
    void KeyOldest();
    void KeyScreen(int choice, int column);
    void KeyGoTo();
    void KeyMarker(int column);
    void KeyMenu(int column);
    // The cursor selected again at its column after the window moved.
    void ReselectCursor();
    CMyDiagram* KeyBand();

    WindowContext m_context;
    TrendState m_state;
    TrendModel m_model;
    PointTable m_points;
    TrendWindowLayout m_layout;
    int m_bandCount = 0;
    int m_frameIndex = -1;
    std::string m_loadedName;
    uint8_t m_mask = 0;
    int m_source = 0, m_timeRange = 0;
    bool m_hidden = false;
    int m_loads = 0;
    std::string m_savedPicture;
    int m_keyBand = 0;  // the band last pressed or focused: markers and menus of the keys go there

    wxPanel* m_panel = nullptr;
    wxComboBox *m_frameList = nullptr, *m_screenList = nullptr, *m_cameraList = nullptr;
    wxBitmapTextButton *m_liveButton = nullptr, *m_archiveButton = nullptr, *m_beginButton = nullptr,
                       *m_modifyButton = nullptr;
    CMyDiagram* m_bands[kMaxBands] = {};
    CTimeScale* m_timeScale = nullptr;
    wxScrollBar* m_scroll = nullptr;
    CVideoDiagram* m_strip = nullptr;
    SampleBuffer m_pictureSample;  // the samples the strip's pictures come with
    PictureCache m_pictures;       // the strip's pictures, decoded once
    wxBitmap m_on, m_off;
    std::unique_ptr<wxTimer> m_timer;
};
