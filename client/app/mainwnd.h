// MainWnd: the operator's console: menu buttons, time controls, clock and
// the 2 x 2 grid of camera views. An ordinary top-level window: the program
// runs as long as it is open, and closing it (after the close question)
// ends the program.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/windowcontext.h"
#include "app/model/appstate.h"
#include "widgets/bitmaptextbutton.h"
#include "video/cameraview.h"
#include "platform/named.h"
#include "data/sample.h"
#include "widgets/splashabout.h"
#include "widgets/windows.h"

class CTrends;
class CTables;

class MainWnd : public wxFrame {
public:
    enum {
        ID_CONNECT_TIMER = 0, ID_CLOCK_TIMER = 2, ID_CLOCK = 102, ID_LIVE = 3000, ID_ARCHIVE = 3001,
        ID_SAMPLING = 4, ID_BACK = 1003, ID_FORWARD = 1002, ID_SET_TIME = 1006, ID_VIEW_ARCHIVE = 5017,
        ID_COPY_ARCHIVE = 5020, ID_EXPORT = 5021, ID_SERVICE = 5025, ID_TRENDS = 5049, ID_TABLES = 5050,
        ID_NEW_FRAME = 5018, ID_CREATE_ARCHIVE = 5045, ID_SAVE_AVI = 5046, ID_CONFIGURATION = 5027,
        ID_HELP = 5030, ID_ABOUT = 5029, ID_SHOW_IN_TRENDS = 5060, ID_SHOW_IN_TABLES = 5061,
        // Above the toolkit's stock ids, whose items get stock accelerators
        // (5031 is "Cut", shown with Ctrl+X).
        ID_KEYS = 6031,
    };

    // exchangeName: the shared memory through which other programs ask for
    // a reconnection.
    MainWnd(AppState& state, const std::string& exchangeName);
    ~MainWnd() override;

    void Reconnect();
    void RefreshMainView();
    void ClockTick();
    void EnterLive();
    void EnterArchive();
    void StepForward();
    void StepBack();
    void SetViewInstant(const Instant& at);
    // A frame window's "Show cameras at this time": archive mode at the
    // instant, the cameras and their values read there (also while frame
    // windows are open), the window brought forward; at its epoch ms when
    // given (the pass of an hour the clock repeats).
    void ShowCamerasAt(const Instant& at, std::optional<int64_t> epochMs = std::nullopt);
    // "Show in trends" and "Show in tables": the open frame window moves
    // to the archive instant chosen here and comes forward. Offered (the
    // buttons enabled) once the operator has changed the instant here in
    // archive mode, while that window is shown.
    void ShowInTrends();
    void ShowInTables();
    wxBitmapTextButton* ShowInTrendsButton() { return m_showInTrends; }
    wxBitmapTextButton* ShowInTablesButton() { return m_showInTables; }
    // Applies a time chosen in the date/time dialog.
    void ApplyChosenTime(int year, int month, int day, int hour, int minute, int second, int ms);
    void SetSampling(int index);
    // The close question; true when the program ends: the window has shut
    // down and is on its way out.
    bool AskAndShutDown();

    bool LiveMode() const { return m_live; }
    Instant ViewInstant() const { return m_view; }
    int32_t SamplePeriod() const { return m_period; }
    CCameraView* View(int camera) { return m_views[camera]; }
    wxStaticText* DateTimeText() { return m_dateText; }
    wxButton* Clock() { return m_clock; }
    wxBitmapTextButton* LiveButton() { return m_liveButton; }
    wxBitmapTextButton* ArchiveButton() { return m_archiveButton; }
    wxBitmapTextButton* SetTimeButton() { return m_setTime; }
    wxBitmapTextButton* ForwardButton() { return m_forward; }
    wxBitmapTextButton* BackButton() { return m_back; }
    CSplashWnd* Splash() { return m_splash; }
    int Reconnections() const { return m_reconnections; }
    // Shuts down without the question (demo screenshots, tests): saves the
    // configuration, closes the work log and the databases. The window
    // stays until it is destroyed.
    void EndWithoutQuestion();
    // "Trends": creates the trend window the first time, shows it again
    // afterwards, opens its first frame and brings it to the front.
    void OpenTrends();
    // "Tables": the same for the table window.
    void OpenTables();
    CTrends* Trends() { return m_trends; }

private:
    // The configuration dialog, then its configuration saved (a save the
    // disk does not take is reported).
    void RunConfiguration();
    wxBitmap Icon(const char* file);
    void BuildControls();
    void PopupAt(wxWindow* button, wxMenu& menu);
    void AddMenuItem(wxMenu& menu, int id, const char* label, const char* icon, bool enabled);
    void OnSetTime();
    void OnCloseWindow(wxCloseEvent& e);
    void OnTimer(wxTimerEvent& e);
    void OnMenu(wxCommandEvent& e);
    void ShutDown();
    // Reads each open camera's sample at the view instant into its view.
    void ReadCameras();
    // The instant changed here by the operator in archive mode: the
    // cameras read there, the frame windows offered the instant.
    void ArchiveInstantChanged();
    // The live instant: the local time 5 s back, with its epoch ms.
    void SetLiveInstant();
    // The epoch ms of the archive instant, in the pass a step reached.
    int64_t ViewEpoch() const;
    void UpdateOffers();
    CTables* TablesWindow();

    AppState& m_state;
    // What the windows and dialogs opened from here work with.
    WindowContext m_context;
    CSplashWnd* m_splash = nullptr;
    FocusReturn m_focusReturn;  // dialogs closed from dialogs hand the focus back
    platform::SharedByte m_exchange;
    wxTimer m_connectTimer, m_clockTimer;
    wxBitmapTextButton *m_viewArchive = nullptr, *m_copyArchive = nullptr, *m_export = nullptr, *m_service = nullptr;
    wxBitmapTextButton *m_liveButton = nullptr, *m_archiveButton = nullptr, *m_setTime = nullptr;
    wxButton* m_clock = nullptr;
    wxBitmapTextButton *m_forward = nullptr, *m_back = nullptr;
    wxBitmapTextButton *m_showInTrends = nullptr, *m_showInTables = nullptr;
    // The operator changed the archive instant here: the frame windows
    // are offered it.
    bool m_offer = false;
    wxComboBox* m_sampling = nullptr;
    wxStaticText* m_dateText = nullptr;
    CCameraView* m_views[4] = {};
    wxBitmap m_on, m_off;
    bool m_live = true;
    Instant m_view;
    int64_t m_viewEpoch = 0;  // which pass of a repeated hour m_view is (EpochMsNaming)
    int32_t m_period = 1000;
    SampleBuffer m_buffer;
    int m_reconnections = 0;
    bool m_shutDown = false;
    CTrends* m_trends = nullptr;
};
