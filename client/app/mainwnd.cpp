/*
 * The main window: a toolbar of menus and mode buttons above a 2x2 grid of camera views, driven by
 * two timers. A one-shot connect timer calls Reconnect 20 ms after construction; this connects the
 * databases and, on a first run, opens the configuration. A 40 ms clock timer updates the clock
 * and reconnects when the shared exchange value becomes nonzero; in live mode it also moves the
 * view instant to now and redraws. In archive mode, the instant (m_view with its epoch
 * m_viewEpoch) moves only by stepping, by the time dialog or by a frame window, and the trends and
 * tables buttons offer it back to those windows. ShutDown runs at most once, whichever close path
 * reaches it.
 */
#include "app/mainwnd.h"

#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/configdlg.h"
#include "app/model/config.h"
#include "archive/archivedlg.h"
#include "frames/createframe.h"
#include "tables/exportdlg.h"
#include "tables/tableswnd.h"
#include "video/saveavi.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "app/model/mainlogic.h"
#include "widgets/messages.h"
#include "widgets/fonts.h"
#include "widgets/text.h"
#include "widgets/textsprites.h"
#include "trends/trends.h"
#include "widgets/windows.h"
#include "widgets/icons.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/registry.h"

MainWnd::MainWnd(AppState& state, const std::string& exchangeName)
    : wxFrame(nullptr, wxID_ANY, "Digital Video Recording - client v2.1", wxPoint(0, 0), wxSize(1280, 1024),
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX, "dialogBox"),
      m_state(state),
      m_context(WindowContextOf(state)),
      m_connectTimer(this, ID_CONNECT_TIMER),
      m_clockTimer(this, ID_CLOCK_TIMER) {
    // The buffer is allocated here and freed in the destructor. ReadCameras decodes every camera
    // into this single buffer.
    InitBuffer(m_buffer);
    // Frame windows opened from here receive this context, and they call back through it to move
    // the main view to an instant.
    m_context.showCamerasAt = [this](const Instant& at, int64_t epochMs) { ShowCamerasAt(at, epochMs); };
    m_context.glyphs = std::make_shared<GlyphMeasures>();  // for every window opened from here
    const std::string folder = m_state.ProgramFolder();
    SetResIcon(*this, ToUi(folder), "MainWnd.ico");
    m_state.DebugLogFile().Open(folder + "ClientLog.log");
    m_on = Icon("Button_ON.ico");
    m_off = Icon("Button_OFF.ico");

    m_splash = new CSplashWnd(this);
    m_splash->SetText("Loading parameters...");
    m_splash->Show();
    // The exchange value is cleared at start, so only a later nonzero write makes ClockTick
    // reconnect.
    if (m_exchange.Open(exchangeName)) m_exchange.Set(0);
    // The configuration is loaded before the frames and controls, and before the first Reconnect,
    // which comes from the connect timer.
    LoadConfig(folder, m_state.Config(), m_state.FirstRunFlag());
    // Maximised over the work area from its top-left corner. The window has
    // no sizing border, so a window manager neither maximises nor places
    // it by itself: it gets the work area's size here and is moved to its
    // corner once shown.
    const wxRect area = wxDisplay(0u).GetClientArea();
    SetSize(area);
    Maximize();
    TakeFocusWhenShownWithoutWindowManager(*this);
    // CallAfter delays the move until the show event has been handled. Skip lets other show
    // handlers run too.
    Bind(wxEVT_SHOW, [this, area](wxShowEvent& e) {
        if (e.IsShown()) CallAfter([this, area] { Move(area.GetTopLeft()); });
        e.Skip();
    });
    m_splash->SetText("Main window creating...");
    LoadFrames(folder, m_state.Frames());
    BuildControls();
    SetLiveInstant();
    m_state.WorkLogFile().Open(folder + "Reg_Client.log");
    m_state.WorkLogFile().Write("Start of working DVR Client", true);

    Bind(wxEVT_TIMER, &MainWnd::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &MainWnd::OnCloseWindow, this);
    KeepModalDialogInFront(*this);
    Bind(wxEVT_MENU, &MainWnd::OnMenu, this);
    // Connecting starts from the event loop, once, 20 ms later, not inside the constructor.
    m_connectTimer.StartOnce(20);
    m_clockTimer.Start(40);
    // This must come after BuildControls, because EnterLive sets the mode buttons' bitmaps and
    // disables the step and time buttons.
    EnterLive();
}

MainWnd::~MainWnd() {
    m_clockTimer.Stop();
    m_connectTimer.Stop();
    FreeBuffer(m_buffer);
}

wxBitmap MainWnd::Icon(const char* file) { return ResBitmap(ToUi(m_state.ProgramFolder()), file); }

void MainWnd::BuildControls() {
    const long style = kBtnAutoDraw | kBtnLeft;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_viewArchive = new wxBitmapTextButton(this, ID_VIEW_ARCHIVE, Icon("MainMenu_RunFrame.ico"), wxDefaultPosition,
                                           wxSize(110, 30), style, wxDefaultValidator, "View archive");
    m_copyArchive = new wxBitmapTextButton(this, ID_COPY_ARCHIVE, Icon("MainMenu_Archive.ico"), wxDefaultPosition,
                                           wxSize(110, 30), style, wxDefaultValidator, "Copy archive");
    m_export = new wxBitmapTextButton(this, ID_EXPORT, Icon("MainMenu_Export.ico"), wxDefaultPosition, wxSize(85, 30),
                                      style, wxDefaultValidator, "Export");
    m_service = new wxBitmapTextButton(this, ID_SERVICE, Icon("MainMenu_PO.ico"), wxDefaultPosition, wxSize(80, 30),
                                       style, wxDefaultValidator, "Service");
    for (wxWindow* w : {static_cast<wxWindow*>(m_viewArchive), static_cast<wxWindow*>(m_copyArchive),
                        static_cast<wxWindow*>(m_export), static_cast<wxWindow*>(m_service)})
        row1->Add(w, 0, wxALL, 2);
    row1->Add(new wxStaticText(this, wxID_ANY, "           "), 0);
    row1->AddStretchSpacer();
    m_clock = new wxButton(this, ID_CLOCK, ToUi(ClockLabel(platform::LocalNow())), wxDefaultPosition,
                           wxSize(80, 30));
    m_clock->SetToolTip("Current time");
    // Two lines in 30 pixels: a small font.
    m_clock->SetFont(UiFont(7));
    m_clock->SetBackgroundColour(wxColour(128, 255, 128));
    m_clock->SetForegroundColour(wxColour(0, 0, 255));
    row1->Add(m_clock, 0, wxALL, 2);
    top->Add(row1, 0, wxEXPAND);

    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    m_liveButton = new wxBitmapTextButton(this, ID_LIVE, m_off, wxDefaultPosition, wxSize(120, 23), style,
                                          wxDefaultValidator, "Live streaming");
    m_archiveButton = new wxBitmapTextButton(this, ID_ARCHIVE, m_off, wxDefaultPosition, wxSize(80, 23), style,
                                             wxDefaultValidator, "Archive");
    wxArrayString entries;
    for (const SamplingEntry& e : kSamplingEntries) entries.Add(e.label);
    m_sampling = new wxComboBox(this, ID_SAMPLING, entries[kInitialSampling], wxDefaultPosition, wxSize(130, 20),
                                entries, wxCB_READONLY);
    m_sampling->SetFont(UiFont(8));
    SetSampling(kInitialSampling);
    // Drawn like the other buttons: the toolkit's own push button has no
    // room for its label at 25 x 23.
    m_back = new wxBitmapTextButton(this, ID_BACK, wxBitmap(), wxDefaultPosition, wxSize(25, 23), kBtnAutoDraw,
                                    wxDefaultValidator, "<-");
    m_forward = new wxBitmapTextButton(this, ID_FORWARD, wxBitmap(), wxDefaultPosition, wxSize(25, 23), kBtnAutoDraw,
                                       wxDefaultValidator, "->");
    m_setTime = new wxBitmapTextButton(this, ID_SET_TIME, Icon("Wnd_Time.ico"), wxDefaultPosition, wxSize(23, 23),
                                       style, wxDefaultValidator, wxEmptyString);
    m_setTime->SetToolTip("Set time");
    // Room for the whole label, kept as it changes (many times a second in
    // live mode): the controls after it stay where they are, and a new
    // label is not measured again.
    m_dateText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_dateText->SetMinSize(m_dateText->GetTextExtent(ToUi(DateTimeLabel(Instant{9999, 86399999}, "+00:00"))) + wxSize(8, 0));
    for (wxWindow* w : {static_cast<wxWindow*>(m_liveButton), static_cast<wxWindow*>(m_archiveButton),
                        static_cast<wxWindow*>(m_sampling), static_cast<wxWindow*>(m_back),
                        static_cast<wxWindow*>(m_forward), static_cast<wxWindow*>(m_setTime)})
        row2->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    row2->Add(m_dateText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    m_showInTrends = new wxBitmapTextButton(this, ID_SHOW_IN_TRENDS, Icon("MenuFrame_Trend.ico"), wxDefaultPosition,
                                            wxSize(120, 23), style, wxDefaultValidator, "Show in trends");
    m_showInTrends->SetToolTip("Move the trend window to this instant");
    m_showInTables = new wxBitmapTextButton(this, ID_SHOW_IN_TABLES, Icon("MenuFrame_Table.ico"), wxDefaultPosition,
                                            wxSize(120, 23), style, wxDefaultValidator, "Show in tables");
    m_showInTables->SetToolTip("Move the table window to this instant");
    // Both offer buttons start disabled. UpdateOffers enables them only in archive mode, after an
    // instant chosen in this window.
    for (wxWindow* w : {static_cast<wxWindow*>(m_showInTrends), static_cast<wxWindow*>(m_showInTables)}) {
        w->Enable(false);
        row2->Add(w, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    }
    top->Add(row2, 0, wxEXPAND);

    const wxRect work = wxDisplay(0u).GetClientArea();
    // Each of the 2x2 views gets half of the work area, minus room for the margins and the two
    // button rows.
    const wxSize viewSize((work.width - 20) / 2, (work.height - 100) / 2);
    auto* grid = new wxGridSizer(2, 2, 2, 2);
    for (int c = 0; c < kDatabases; ++c) {
        m_views[c] = new CCameraView(this, wxDefaultPosition, viewSize, c);
        grid->Add(m_views[c], 0);
    }
    top->Add(grid, 0, wxALL, 4);
    SetSizer(top);
    Layout();

    // Each menu button opens a popup, and the chosen item arrives as a menu event in OnMenu.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxMenu menu;
        AddMenuItem(menu, ID_TRENDS, "Trends", "MenuFrame_Trend.ico", true);
        AddMenuItem(menu, ID_TABLES, "Tables", "MenuFrame_Table.ico", true);
        menu.AppendSeparator();
        AddMenuItem(menu, ID_NEW_FRAME, "New frame", "Wnd_Modify.ico", true);
        PopupAt(m_viewArchive, menu);
    }, ID_VIEW_ARCHIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxMenu menu;
        AddMenuItem(menu, ID_CREATE_ARCHIVE, "Create database archive", "MenuArchive_Ar.ico", true);
        AddMenuItem(menu, ID_SAVE_AVI, "Save file as AVI", "Film.ico", true);
        PopupAt(m_copyArchive, menu);
    }, ID_COPY_ARCHIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxMenu menu;
        AddMenuItem(menu, ID_CONFIGURATION, "Configuration", "MainMenu_Access.ico", true);
        AddMenuItem(menu, ID_HELP, "Help", "MainMenu_Print.ico", true);
        AddMenuItem(menu, ID_KEYS, "Keys", "MainMenu_Print.ico", true);
        menu.AppendSeparator();
        AddMenuItem(menu, ID_ABOUT, "About program", "MainMenu_Help.ico", true);
        PopupAt(m_service, menu);
    }, ID_SERVICE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        CExport dlg(this, m_context);
        dlg.ShowModal();
    }, ID_EXPORT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterLive(); }, ID_LIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterArchive(); }, ID_ARCHIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StepForward(); }, ID_FORWARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StepBack(); }, ID_BACK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSetTime(); }, ID_SET_TIME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowInTrends(); }, ID_SHOW_IN_TRENDS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ShowInTables(); }, ID_SHOW_IN_TABLES);
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SetSampling(m_sampling->GetSelection()); }, ID_SAMPLING);
}

void MainWnd::AddMenuItem(wxMenu& menu, int id, const char* label, const char* icon, bool enabled) {
    auto* item = new wxMenuItem(&menu, id, label);
    wxBitmap bmp = Icon(icon);
    if (bmp.IsOk()) item->SetBitmap(bmp);
    menu.Append(item);
    item->Enable(enabled);
}

// The menu opens at y 30, just below the first row, 15 pixels right of the button's left edge.
void MainWnd::PopupAt(wxWindow* button, wxMenu& menu) { PopupMenu(&menu, button->GetPosition().x + 15, 30); }

void MainWnd::SetSampling(int index) {
    // An index out of range, such as -1 for no selection, leaves the period unchanged.
    if (index < 0 || index >= static_cast<int>(sizeof kSamplingEntries / sizeof kSamplingEntries[0])) return;
    m_period = kSamplingEntries[index].period;
    // The combo is set only when its selection differs, so a selection event from the combo does
    // not set it again.
    if (m_sampling && m_sampling->GetSelection() != index) m_sampling->SetSelection(index);
}

// Reconnect is called by the connect timer, by ClockTick on an exchange request, and by the
// configuration and archive dialogs. m_reconnections counts every call.
void MainWnd::Reconnect() {
    m_splash->SetText("Connection to database...");
    m_state.ConnectDatabases();
    ++m_reconnections;
    if (m_trends) m_trends->Reconnected();
    m_splash->Hide();
    // The first-run flag is cleared before the dialog opens, so the dialog's own Reconnect calls
    // do not open it again.
    if (m_state.FirstRun()) {
        m_state.SetFirstRun(false);
        RunConfiguration();
    }
}

void MainWnd::RunConfiguration() {
    CConfig dlg(this, m_state, [this] { Reconnect(); });
    dlg.ShowModal();
    // Saved at once: a configuration the disk does not take would be gone
    // at the next start, so the operator is told.
    if (!SaveConfig(m_state.ProgramFolder(), m_state.Config()))
        ShowMessage(kConfigurationNotSaved, "Configuration", wxOK | wxICON_ERROR, this);
}

void MainWnd::ClockTick() {
    ShowLabel(*m_clock, ToUi(ClockLabel(platform::LocalNow())));
    // A nonzero exchange value is a reconnect request. It is reset to 0 first, so one request
    // gives one reconnect.
    if (m_exchange.IsOpen() && m_exchange.Get() != 0) {
        m_exchange.Set(0);
        Reconnect();
    }
    if (m_live) RefreshMainView();
    UpdateOffers();
}

void MainWnd::RefreshMainView() {
    if (m_live) SetLiveInstant();
    // The cameras are read only while no frame window or dialog is open. The date label is updated
    // in every case.
    if (m_state.OpenFrames() == 0 && m_state.OpenDialogs() == 0) ReadCameras();
    ShowLabel(*m_dateText, ToUi(DateTimeLabel(m_view, RepeatedHourOffset(ViewEpoch(), m_state.Session().Gmt()))));
}

void MainWnd::ReadCameras() {
    std::shared_ptr<const ParamCatalogue> cat = m_state.Session().Catalogue();
    const int64_t at = ViewEpoch();
    for (int c = 0; c < kDatabases; ++c) {
        const DbHandle h = m_state.Session().Handle(c);
        if (h == DB_INVALID_HANDLE) continue;
        // Shown before the next camera's picture is decoded: the decoded
        // pixels are the archive library's until then.
        const TilePicture picture = m_views[c]->ReadShown(m_state.Session(), c, at, m_buffer);
        // The lock is held only while printing, so CConfig cannot replace a camera's references in
        // the middle of its print.
        std::lock_guard<std::recursive_mutex> lock(m_state.CameraLock());
        m_views[c]->ShowSample(&m_buffer, picture, m_state.Config().References(c), cat.get());
    }
}

// The epoch is resolved from m_view together with m_viewEpoch and the session's GMT setting.
int64_t MainWnd::ViewEpoch() const { return EpochMsNaming(m_view, m_viewEpoch, m_state.Session().Gmt()); }

void MainWnd::SetLiveInstant() {
    const ViewTime v = LiveView(platform::NowEpochMs(), m_state.Session().Gmt());
    m_view = v.at;
    m_viewEpoch = v.epochMs;
}

void MainWnd::ArchiveInstantChanged() {
    // Asked for by the operator: read also while a frame window is open
    // (the live refresh waits for them), not while a dialog is, which may
    // have the databases closed.
    RefreshMainView();
    if (!m_live && m_state.OpenFrames() != 0 && m_state.OpenDialogs() == 0) ReadCameras();
    // Only an instant chosen in archive mode is offered to the trends and tables windows.
    m_offer = !m_live;
    UpdateOffers();
}

CTables* MainWnd::TablesWindow() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<CTables*>(w); t && t->GetParent() == this) return t;
    return nullptr;
}

void MainWnd::UpdateOffers() {
    CTables* tables = TablesWindow();
    // An offer needs four things: an instant chosen here, archive mode, and a target window that
    // exists, is not hidden and is shown.
    const bool trends = m_offer && !m_live && m_trends && !m_trends->Hidden() && m_trends->IsShown();
    const bool table = m_offer && !m_live && tables && !tables->Hidden() && tables->IsShown();
    if (m_showInTrends->IsEnabled() != trends) m_showInTrends->Enable(trends);
    if (m_showInTables->IsEnabled() != table) m_showInTables->Enable(table);
}

// Frame windows call this through the context. Entering archive mode first keeps the next clock
// tick from replacing the instant with now.
void MainWnd::ShowCamerasAt(const Instant& at, std::optional<int64_t> epochMs) {
    if (m_live) EnterArchive();
    m_view = at;
    // Without an epoch, the previous m_viewEpoch is kept.
    if (epochMs) m_viewEpoch = *epochMs;
    RefreshMainView();
    // Together with RefreshMainView, this reads the cameras exactly once: there when no frame is
    // open, here when one is. Neither reads while a dialog is open.
    if (m_state.OpenFrames() != 0 && m_state.OpenDialogs() == 0) ReadCameras();
    // The instant came from a frame window: nothing to offer back.
    m_offer = false;
    UpdateOffers();
    BringToFront(*this);
}

void MainWnd::ShowInTrends() {
    if (m_live || !m_trends || m_trends->Hidden()) return;
    m_trends->ShowInstant(m_view);
    BringToFront(*m_trends);
}

void MainWnd::ShowInTables() {
    CTables* tables = TablesWindow();
    if (m_live || !tables || tables->Hidden()) return;
    tables->ShowInstant(m_view, ViewEpoch());
    BringToFront(*tables);
}

void MainWnd::EnterLive() {
    m_live = true;
    m_offer = false;
    m_archiveButton->SetBitmapLabel(m_off);
    m_liveButton->SetBitmapLabel(m_on);
    m_setTime->Enable(false);
    m_forward->Enable(false);
    m_back->Enable(false);
}

void MainWnd::EnterArchive() {
    m_live = false;
    m_liveButton->SetBitmapLabel(m_off);
    m_archiveButton->SetBitmapLabel(m_on);
    m_setTime->Enable(true);
    m_forward->Enable(true);
    m_back->Enable(true);
}

void MainWnd::StepForward() {
    DisabledWhileBusy busy{m_forward, m_back};
    // The step is the sampling period chosen in the combo; StepBack uses the same period negated.
    const ViewTime v = StepView(m_view, m_viewEpoch, m_period, m_state.Session().Gmt());
    m_view = v.at;
    m_viewEpoch = v.epochMs;
    ArchiveInstantChanged();
}

void MainWnd::StepBack() {
    DisabledWhileBusy busy{m_forward, m_back};
    const ViewTime v = StepView(m_view, m_viewEpoch, -m_period, m_state.Session().Gmt());
    m_view = v.at;
    m_viewEpoch = v.epochMs;
    ArchiveInstantChanged();
}

void MainWnd::SetViewInstant(const Instant& at) {
    // Only the instant changes; m_viewEpoch is left as it was.
    m_view = at;
    ArchiveInstantChanged();
}

void MainWnd::ApplyChosenTime(int year, int month, int day, int hour, int minute, int second, int ms) {
    // wxDateTime months count from 0, hence month - 1.
    SetViewInstant(ToInstant(wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                                        static_cast<wxDateTime::Month>(month - 1), year,
                                        static_cast<wxDateTime::wxDateTime_t>(hour),
                                        static_cast<wxDateTime::wxDateTime_t>(minute),
                                        static_cast<wxDateTime::wxDateTime_t>(second),
                                        static_cast<wxDateTime::wxDateTime_t>(ms))));
}

void MainWnd::OnSetTime() {
    CSelectDateTime dlg(this, m_context, "Select date/time", m_view.day, m_view.time);
    // The chosen time is applied only when the dialog ends with result 4. Any other result leaves
    // the view unchanged.
    if (dlg.ShowModal() != 4) return;
    SetViewInstant(ToInstant(dlg.Chosen()));
}

void MainWnd::OnMenu(wxCommandEvent& e) {
    switch (e.GetId()) {
    case ID_CONFIGURATION:
        RunConfiguration();
        break;
    case ID_NEW_FRAME: {
        CCreateFrame dlg(this, m_context, std::string());
        dlg.ShowModal();
        break;
    }
    case ID_TRENDS:
        OpenTrends();
        break;
    case ID_TABLES:
        OpenTables();
        break;
    case ID_CREATE_ARCHIVE: {
        CArchiveData dlg(this, m_state, [this] { Reconnect(); });
        dlg.ShowModal();
        break;
    }
    case ID_SAVE_AVI: {
        CSaveAvi dlg(this, m_context);
        dlg.ShowModal();
        break;
    }
    case ID_ABOUT: {
        CAboutDialog dlg(this, ToUi(m_state.ProgramFolder()));
        dlg.ShowModal();
        break;
    }
    case ID_KEYS:
        ShowMessage(KeyHelpText("Trend window", TrendKeyHelp()) + "\n" + KeyHelpText("Table window", TableKeyHelp()),
                    "Keys", wxOK | wxICON_INFORMATION, this);
        break;
    case ID_HELP:
        if (!platform::ShellOpen(platform::ShellTarget::HelpViewer, m_state.ProgramFolder() + "Help.html"))
            ShowMessage("The help cannot be shown: no help viewer was found.", "Help", wxOK | wxICON_WARNING, this);
        break;
    default:
        e.Skip();
    }
}

void MainWnd::OnTimer(wxTimerEvent& e) {
    if (e.GetId() == ID_CONNECT_TIMER) Reconnect();
    else if (e.GetId() == ID_CLOCK_TIMER) ClockTick();
}

bool MainWnd::AskAndShutDown() {
    const int answer = ShowMessage("Do you want to close client program?", "Completion of the program",
                                    wxYES_NO | wxNO_DEFAULT, this);
    // Any answer other than Yes keeps the program running, and OnCloseWindow then vetoes the
    // close.
    if (answer != wxYES) return false;
    ShutDown();
    return true;
}

void MainWnd::ShutDown() {
    // This guard makes ShutDown run at most once, since both close paths and EndWithoutQuestion
    // can reach it.
    if (m_shutDown) return;
    m_shutDown = true;
    m_exchange.Close();
    m_clockTimer.Stop();
    m_connectTimer.Stop();
    // The configuration is saved on every shutdown, before the databases are closed.
    SaveConfig(m_state.ProgramFolder(), m_state.Config());
    m_state.WorkLogFile().Write("Finishing of DVR Client working", true);
    m_state.WorkLogFile().Close();
    // On shutdown, the value 0 is written for DisableTaskMgr under the current user's policy key.
    platform::RegistryWriteDword("HKEY_CURRENT_USER", "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                 "DisableTaskMgr", 0);
    m_state.Session().CloseAllDatabases();
}

void MainWnd::EndWithoutQuestion() { ShutDown(); }

void MainWnd::OpenTrends() {
    // An existing trend window is reused. If it was hidden, it counts as an open frame again and
    // is shown; in either case its loaded frame is cleared and reopened empty.
    if (m_trends) {
        if (m_trends->Hidden()) {
            ++m_state.OpenFrames();
            m_trends->ShowAgain();
        }
        m_trends->ClearLoadedFrame();
        m_trends->OpenFrame(std::string(), false);
        BringToFront(*m_trends);
        return;
    }
    // The window is counted as an open frame before it is created, so the live refresh stops
    // reading the cameras from now on.
    ++m_state.OpenFrames();
    m_trends = new CTrends(this, m_context);
    m_trends->Show();
    m_trends->OpenFrame(std::string(), true);
    BringToFront(*m_trends);
}

void MainWnd::OpenTables() {
    if (CTables* tables = ShowTablesWindow(this, m_context, m_view)) BringToFront(*tables);
}

void MainWnd::OnCloseWindow(wxCloseEvent& e) {
    // Asked while the program can still say no; a forced close (the
    // session ending) shuts down without the question.
    if (e.CanVeto() && !AskAndShutDown()) {
        e.Veto();
        return;
    }
    // If AskAndShutDown has already run ShutDown, this call returns at once.
    ShutDown();
    // The frame windows and the splash go with the window; the program
    // ends when its last top-level window is gone.
    Destroy();
}
