/*
 * Shows one trend frame as a stack of bands over a time scale, a scroll bar and a camera strip,
 * and moves it through the archive or steps it live on a timer. Each handler first calls
 * SyncPoints, then asks a state function such as ChooseScreen, SwitchMode, Scroll or MoveScreen
 * for a TrendAction, and passes that action to Apply. Apply updates the scroll bar and, when the
 * action asks, calls LoadTrendData, which fills the PointTable, reloads the strip and redraws the
 * bands. Mouse and key changes come back from the model as a TrendRedraw through ShowChanges,
 * which can reload, set density units and repaint the views and the strip's mark. A close that can
 * be vetoed only hides the window, and the open-frame count tracks that.
 */
#include "trends/trends.h"

#include <algorithm>

#include <wx/icon.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "app/model/snapshot.h"
#include "frames/createframe.h"
#include "platform/clock.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/icons.h"
#include "widgets/windows.h"

CTrends::CTrends(wxWindow* parent, const WindowContext& context)
    : m_context(context), m_layout(LayoutTrendWindow(context.workWidth, context.workHeight, context.themes)) {
    const Rect& w = m_layout.window;
    Create(parent, wxID_ANY, "Trend - ", wxPoint(w.x, w.y), wxSize(w.width, w.height),
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
    // The minimum and maximum sizes are the same, so the window cannot be resized away from its
    // computed layout.
    SetSizeHints(wxSize(w.width, w.height), wxSize(w.width, w.height));
    SetResIcon(*this, ToUi(m_context.programFolder), "MenuFrame_Trend.ico");
    m_on = Icon("Button_ON.ico");
    m_off = Icon("Button_OFF.ico");
    InitBuffer(m_pictureSample);
    BuildControls();
    // The buffers are prepared before SyncPoints, and SyncPoints needs the time scale that
    // BuildControls has just made.
    m_points.Prepare(*m_context.session);
    SyncPoints();
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // A close that cannot be vetoed destroys the window. Any other close is vetoed and only
        // hides it through OnClose, so it can be shown again.
        if (!e.CanVeto()) {
            e.Skip();
            return;
        }
        e.Veto();
        OnClose();
    });
    CloseOnAltF4(*this);
    KeepModalDialogInFront(*this);
    // Ctrl+S saves the picture; every other key goes on to the window.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (IsSavePictureKey(e)) {
            SavePicture();
            return;
        }
        e.Skip();
    });
}

CTrends::~CTrends() {
    // The timer is stopped first, so that no live step reaches a window that is being torn down.
    if (m_timer) m_timer->Stop();
    // The bands, the time scale and the strip ask this window for its state
    // while they paint: they go while it is still whole, not after its
    // members, when the frame's destructor would take them.
    DestroyChildren();
    FreeBuffer(m_pictureSample);
}

wxBitmap CTrends::Icon(const char* file) const { return ResBitmap(ToUi(m_context.programFolder), file); }

void CTrends::BuildControls() {
    m_panel = new wxPanel(this, wxID_ANY, wxPoint(0, 0), GetClientSize());
    const TrendWindowLayout& l = m_layout;
    auto at = [](const Rect& r) { return wxPoint(r.x, r.y); };
    auto size = [](const Rect& r) { return wxSize(r.width, r.height); };
    const long style = kBtnAutoDraw | kBtnLeft;
    // A label takes the largest font that fits before the control after it.
    auto label = [this](const char* text, const Rect& r, int room) {
        auto* t = new wxStaticText(m_panel, wxID_ANY, text, wxPoint(r.x, r.y));
        wxSize need;
        // The font goes from 9 down to 6 points. For example, with room 40 and text 45 wide at 9
        // points and 38 at 8, the label uses 8. If even 6 points is too wide, the label keeps 6
        // and is sized to its text anyway.
        for (int points = 9; points >= 6; --points) {
            t->SetFont(UiFont(points));
            need = t->GetTextExtent(text);
            if (need.x <= room) break;
        }
        const wxSize best = t->GetBestSize();
        t->SetSize(std::max(best.x, need.x), std::max(best.y, need.y));
    };
    label("Frame:", l.frameLabel, l.frameList.x - l.frameLabel.x - 2);
    m_frameList = new wxComboBox(m_panel, ID_FRAMES, wxEmptyString, at(l.frameList), size(l.frameList), 0, nullptr,
                                 wxCB_READONLY);
    label("   Mode:", l.modeLabel, l.liveButton.x - l.modeLabel.x - 2);
    m_liveButton = new wxBitmapTextButton(m_panel, ID_LIVE, m_off, at(l.liveButton), size(l.liveButton), style,
                                          wxDefaultValidator, "Live streaming");
    m_archiveButton = new wxBitmapTextButton(m_panel, ID_ARCHIVE, m_off, at(l.archiveButton), size(l.archiveButton),
                                             style, wxDefaultValidator, "Archive");
    m_screenList = new wxComboBox(m_panel, ID_SCREENS, wxEmptyString, at(l.screenList), size(l.screenList), 0, nullptr,
                                  wxCB_READONLY);
    m_beginButton = new wxBitmapTextButton(m_panel, ID_BEGIN, Icon("Wnd_Time.ico"), at(l.beginButton),
                                           size(l.beginButton), style, wxDefaultValidator, wxEmptyString);
    m_beginButton->SetToolTip("Set begin date/time\nCtrl+G: go to a date and time");
    m_modifyButton = new wxBitmapTextButton(m_panel, ID_MODIFY, Icon("Wnd_Modify.ico"), at(l.modifyButton),
                                            size(l.modifyButton), style, wxDefaultValidator, wxEmptyString);
    m_modifyButton->SetToolTip("Modify frame");
    wxArrayString cameras;
    for (int c = 1; c <= 4; ++c) cameras.Add(wxString::Format("Camera #%d", c));
    m_cameraList = new wxComboBox(m_panel, ID_CAMERAS, cameras[0], at(l.cameraList), size(l.cameraList), cameras,
                                  wxCB_READONLY);
    m_cameraList->SetSelection(0);
    // The three lists get the same small font and pass their keys on to the window, so that the
    // trend keys work while a list has the focus.
    for (wxComboBox* c : {m_frameList, m_screenList, m_cameraList}) {
        c->SetFont(UiFont(8));
        KeysToWindowAfterList(*c);
    }
    // The toolkit's combo needs room for its button beside "Camera #4".
    m_cameraList->SetSize(std::max(l.cameraList.width, m_cameraList->GetBestSize().x), -1);
    m_strip = new CVideoDiagram(m_panel, at(l.cameraStrip), size(l.cameraStrip), m_context);
    // Every possible band is made once and hidden. LoadFrameLayout shows and lays out only as many
    // as the chosen frame has.
    for (int j = 0; j < kMaxBands; ++j) {
        m_bands[j] = new CMyDiagram(m_panel, this, j);
        m_bands[j]->Hide();
        // A band reached by Tab takes the menus and markers of the keys, as
        // one pressed with the mouse does.
        m_bands[j]->Bind(wxEVT_SET_FOCUS, [this, j](wxFocusEvent& e) {
            m_keyBand = j;
            e.Skip();
        });
    }
    m_timeScale = new CTimeScale(m_panel, this, at(l.timeScale), size(l.timeScale));
    m_scroll = new wxScrollBar(m_panel, ID_SCROLL, at(l.scrollBar), size(l.scrollBar), wxSB_HORIZONTAL);
    // With thumb size 80 and range kScrollMax + 80, the thumb position runs from 0 to kScrollMax.
    m_scroll->SetScrollbar(0, 80, kScrollMax + 80, 5);

    m_frameList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelectFrame(); });
    m_screenList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnSelectScreen(m_screenList->GetSelection()); });
    m_cameraList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnCamera(m_cameraList->GetSelection()); });
    m_liveButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterLive(); });
    m_archiveButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterArchive(); });
    m_beginButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBegin(); });
    m_modifyButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnModify(); });
    auto scroll = [this](ScrollKind kind) {
        return [this, kind](wxScrollEvent& e) { OnScroll(kind, e.GetPosition()); };
    };
    m_scroll->Bind(wxEVT_SCROLL_THUMBTRACK, scroll(ScrollKind::Track));
    m_scroll->Bind(wxEVT_SCROLL_THUMBRELEASE, scroll(ScrollKind::Release));
    // Line and page clicks are Step scrolls. Dragging the thumb gives Track while it moves and
    // Release at the end.
    for (const auto& type : {wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN})
        m_scroll->Bind(type, scroll(ScrollKind::Step));
    for (const auto& type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_CHANGED})
        m_scroll->Bind(type, scroll(ScrollKind::Other));
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LiveTick(); }, ID_TIMER);
    // The keys reach the window whichever control has the focus.
    Bind(wxEVT_CHAR_HOOK, &CTrends::OnKey, this);
    m_liveButton->SetToolTip("Live mode (End)");
    m_archiveButton->SetToolTip("Archive mode (PageUp, PageDown: a screen back, forward; Home: the oldest record)");
    m_screenList->SetToolTip("Screen period (+: shorter, -: longer)");
    m_scroll->SetToolTip("Left, Right: the cursor a column (Shift: ten, selecting)\nPageUp, PageDown: a screen");
}

TimeAxis CTrends::Axis(int columns) const {
    // The period comes from the screen choice and the column count, so one begin spans a different
    // time for each screen.
    return TimeAxis{m_state.begin, PeriodForScreen(m_state.choice, columns, m_state.live, m_state.period),
                    m_context.session->Gmt(), m_state.beginEpoch};
}

// When the list has no selection it returns -1, and this turns it into camera 0.
int CTrends::Camera() const { return std::max(0, m_cameraList->GetSelection()); }

// Keeps the state's point count equal to the time scale's plot columns. The handlers call it
// before any state function so that widths agree.
void CTrends::SyncPoints() { m_state.SetPoints(m_timeScale->PlotColumns()); }

void CTrends::SetLamps() {
    m_liveButton->SetBitmapLabel(m_state.live ? m_on : m_off);
    m_archiveButton->SetBitmapLabel(m_state.live ? m_off : m_on);
}

void CTrends::FillFrameList(const std::string& name, int fallbackIndex) {
    m_frameList->Clear();
    int select = -1;
    // Only trend frames are listed. The first entry with the given name is selected.
    for (const FrameRecord& r : m_context.frames->records) {
        if (r.kind != FRAME_TREND) continue;
        if (select < 0 && !name.empty() && r.name == name) select = static_cast<int>(m_frameList->GetCount());
        m_frameList->Append(ToUi(r.name));
    }
    const int count = static_cast<int>(m_frameList->GetCount());
    // An unknown or empty name falls back to the clamped index: a fallback of 5 with 3 entries
    // selects entry 2. An empty list leaves nothing selected.
    if (select < 0 && count > 0) select = std::clamp(fallbackIndex, 0, count - 1);
    if (select >= 0) m_frameList->SetSelection(select);
}

void CTrends::FillScreenList() {
    wxArrayString entries;
    for (const std::string& e : ScreenEntries(m_state.live)) entries.Add(e);
    m_screenList->Set(entries);
    // The stored choice is selected only if the new entry list has that index.
    if (m_state.choice >= 0 && m_state.choice < static_cast<int>(entries.size()))
        m_screenList->SetSelection(m_state.choice);
}

void CTrends::OpenFrame(const std::string& name, bool createTimers) {
    // Index 0 as the fallback opens the first trend frame when the name is empty or unknown.
    FillFrameList(name, 0);
    // The layout is built without reading data; the forced EnterArchive below does the reading.
    LoadFrameLayout(false);
    // The timer is created at most once, so a second OpenFrame keeps the one that exists.
    if (createTimers && !m_timer) m_timer = std::make_unique<wxTimer>(this, ID_TIMER);
    Instant newest;
    dbGetActualRecTime(m_context.session->Handle(0), &newest.day, &newest.time);
    SyncPoints();
    PlaceAtNewest(m_state, newest, m_context.session->Gmt());
    // The force makes SwitchMode run even when the window is already in archive mode.
    EnterArchive(true);
}

void CTrends::ShowAgain() {
    m_hidden = false;
    // The timer restarts only in live mode, matching OnClose, which stopped it.
    if (m_state.live && m_timer) m_timer->Start(kLiveStepMs);
    Show();
}

void CTrends::OnClose() {
    if (m_timer) m_timer->Stop();
    Hide();
    // m_hidden makes sure the shared open-frame count drops only once, however many times the
    // window is closed while hidden.
    if (!m_hidden && m_context.openFrames) --*m_context.openFrames;
    m_hidden = true;
}

void CTrends::Reconnected() {
    m_points.Prepare(*m_context.session);
    // In live mode the next step reads the whole screen. In archive mode the data is read now, but
    // only when a frame is open and the window is visible.
    if (m_state.live) m_state.reloadPending = true;
    else if (m_frameIndex >= 0 && !m_hidden) LoadTrendData(true, 0);
}

void CTrends::LoadFrameLayout(bool readData) {
    // The live flags are reset on every call, even when the same frame is selected again.
    m_state.hasLastLive = false;
    m_state.liveData = false;
    const int sel = m_frameList->GetSelection();
    const std::string name = sel >= 0 ? FromUi(m_frameList->GetString(static_cast<unsigned>(sel))) : std::string();
    // Selecting the frame already laid out does nothing more. ClearLoadedFrame empties the name to
    // force a rebuild.
    if (name == m_loadedName) return;
    m_loadedName = name;
    m_frameIndex = m_context.frames->Find(name);
    SetTitle(ToUi("Trend - " + name));
    const FrameRecord* f = nullptr;
    // A name that is not found, or a record that is not a trend frame, leaves f null. Then the
    // window has no bands, no mask and zeros for source and time range.
    if (m_frameIndex >= 0 && m_context.frames->records[static_cast<size_t>(m_frameIndex)].kind == FRAME_TREND)
        f = &m_context.frames->records[static_cast<size_t>(m_frameIndex)];
    m_bandCount = f ? std::clamp(f->bandCount, 0, kMaxBands) : 0;
    m_mask = 0;
    m_model.VisibleBands = m_bandCount;
    const std::shared_ptr<const ParamCatalogue> cat = m_context.session->Catalogue();
    for (int j = 0; j < kMaxBands; ++j) {
        CMyDiagram* band = m_bands[j];
        if (j >= m_bandCount) {
            band->Hide();
            continue;
        }
        // The mask collects the database bit of every parameter of the shown bands. It limits what
        // loads and the oldest-record search read.
        for (const std::string& ref : f->bands[j].params) m_mask |= DatabaseBit(ref);
        const Rect r = m_layout.Band(j, m_bandCount);
        m_model.LayoutBand(j, f->bands[j].params, cat.get(), m_layout.bandArea, r.height, r.width, r.y);
        band->Relayout();
        band->SetSize(r.x, r.y, r.width, r.height);
        band->Show();
    }
    m_source = f ? f->source : 0;
    m_timeRange = f ? f->timeRange : 0;
    m_model.TimeRange = m_timeRange;
    m_timeScale->SetSize(m_layout.timeScale.x, m_layout.timeScale.y, m_layout.timeScale.width,
                         m_layout.timeScale.height);
    m_scroll->SetSize(m_layout.scrollBar.x, m_layout.scrollBar.y, m_layout.scrollBar.width,
                      m_layout.scrollBar.height);
    m_strip->SetSize(m_layout.cameraStrip.x, m_layout.cameraStrip.y, m_layout.cameraStrip.width,
                     m_layout.cameraStrip.height);
    // The points follow the time scale's width after the resize, before any read.
    SyncPoints();
    if (readData) LoadTrendData(true, 0);
}

void CTrends::HideSelectedTime() { ShowChanges(m_model.HideSelectedTime()); }

void CTrends::Apply(const TrendAction& a) {
    // The selected time is hidden before the scroll bar changes or a load starts.
    if (a.hideSelectedTime) HideSelectedTime();
    if (a.clearCursorColumn) m_model.CursorColumn = -1;
    if (a.setWindowStart) m_timeScale->SetWindowStart(m_state.begin, m_state.beginEpoch);
    // The thumb is set only when it differs, so a thumb that is being dragged is not moved back to
    // where it already is.
    if (m_scroll->GetThumbPosition() != m_state.scrollPosition) m_scroll->SetThumbPosition(m_state.scrollPosition);
    m_scroll->Enable(m_state.scrollEnabled);
    if (a.load) LoadTrendData(a.full, a.shift);
    // A load paints its progress at once, also in the middle of the scroll
    // bar's own handling of a click, which then leaves its thumb drawn where
    // it was: the bar is drawn again.
    m_scroll->Refresh();
}

void CTrends::LoadTrendData(bool full, int shift) {
    SyncPoints();
    LoadRequest r;
    // A reload left pending by live mode or a reconnection turns any load into a full one. A full
    // load ignores the shift.
    r.full = full || m_state.reloadPending;
    r.shift = r.full ? 0 : shift;
    r.points = m_state.points;
    r.period = m_state.period;
    r.begin = m_state.begin;
    r.beginEpoch = m_state.beginEpoch;
    r.mask = m_mask;
    for (int j = 0; j < m_bandCount; ++j)
        AddEnvelopeParameters(m_bands[j]->Model(), m_model.Envelope, r.period, *m_context.session, r);
    CMyDiagram* first = m_bandCount > 0 ? m_bands[0] : nullptr;
    // The progress text is painted at once over the first band; no other
    // event runs in the middle of a load.
    ::LoadTrendData(m_points, *m_context.session, r, [first](int percent) {
        if (first) first->ShowProgress(percent);
    });
    // -1 clears the progress text once the load has ended.
    if (first) first->ShowProgress(-1);
    LoadCameraStrip();
    // The pending flag is cleared only after the read, so ShowChanges or Reconnected can set it
    // again for the next live step.
    m_state.reloadPending = false;
    ++m_loads;
    // The units the readout's column asks for, before the bands draw.
    ApplyDensityUnits(m_model.CursorColumn);
    RedrawBands(r.shift);
}

void CTrends::LoadCameraStrip() {
    const int camera = Camera();
    m_strip->SetDatabase(camera);
    PictureStrip& strip = m_strip->Strip();
    // One slot is laid out per strip picture across the screen's time. Slots beyond kStripSlots
    // are dropped.
    std::vector<TrendStripSlot> slots = TrendStripSlots(m_state.points, m_state.period, m_state.begin,
                                                        m_context.session->Gmt(), m_state.beginEpoch);
    if (slots.size() > static_cast<size_t>(kStripSlots)) slots.resize(kStripSlots);
    ReadStripPictures(*m_context.session, camera, slots, m_pictureSample, m_pictures,
                      [&](int i, uint16_t status, std::shared_ptr<const PicturePixels> picture) {
                          const TrendStripSlot& slot = slots[static_cast<size_t>(i)];
                          strip.Place(i, slot.left, slot.width);
                          // Each read picture is placed and shown in its slot as it arrives.
                          strip.Show(i, slot.at, status, std::move(picture));
                      });
    // EndAt ends the strip at the slot count. The mark is cleared and then set again at the
    // cursor's instant.
    strip.EndAt(static_cast<int>(slots.size()));
    strip.Mark(-1);
    MarkStripAtCursor();
    m_strip->RedrawStrip();
}

void CTrends::OnCamera(int) { LoadCameraStrip(); }

void CTrends::RedrawBands(int shift) {
    for (int j = 0; j < m_bandCount; ++j) {
        m_bands[j]->Redraw(shift);
        m_bands[j]->Refresh(false);
    }
    // The model is told the load is complete only when there are bands and the window is either in
    // archive mode or has live data.
    ShowChanges(m_model.Loaded(shift, m_bandCount > 0 && (!m_state.live || m_state.liveData)));
}

void CTrends::ApplyDensityUnits(int column) {
    // -1, meaning no cursor, and columns outside the PointTable leave the units as they are.
    if (column < 0 || column >= PointTable::kPoints) return;
    for (int j = 0; j < m_bandCount; ++j)
        ::ApplyDensityUnits(*m_context.session, m_model.Bands[static_cast<size_t>(j)].Entries, m_points[column]);
}

void CTrends::OnSelectFrame() {
    // A frame can only be chosen in archive mode, so live mode is left first.
    if (m_state.live) EnterArchive();
    LoadFrameLayout(true);
}

void CTrends::OnSelectScreen(int choice) {
    SyncPoints();
    Apply(ChooseScreen(m_state, choice, m_model.CursorColumn, m_frameIndex >= 0, m_frameList->GetSelection() >= 0,
                       m_context.session->Gmt()));
    FillScreenList();
}

void CTrends::EnterLive() {
    // Entering live mode twice does nothing. In live mode the begin button is disabled and the
    // timer drives the steps.
    if (m_state.live) return;
    SyncPoints();
    const TrendAction a =
        SwitchMode(m_state, true, false, m_model.CursorColumn, m_frameIndex >= 0, m_frameList->GetSelection() >= 0);
    SetLamps();
    m_beginButton->Enable(false);
    if (m_timer) m_timer->Start(kLiveStepMs);
    FillScreenList();
    Apply(a);
}

void CTrends::EnterArchive(bool force) {
    // Without force, archive mode is entered only from live mode.
    if (!m_state.live && !force) return;
    SyncPoints();
    const TrendAction a = SwitchMode(m_state, false, force, m_model.CursorColumn, m_frameIndex >= 0,
                                     m_frameList->GetSelection() >= 0);
    SetLamps();
    m_beginButton->Enable(true);
    if (m_timer) m_timer->Stop();
    FillScreenList();
    Apply(a);
}

void CTrends::OnScroll(ScrollKind kind, int position) {
    SyncPoints();
    Apply(Scroll(m_state, kind, position, m_context.session->Gmt()));
}

void CTrends::OnBegin() {
    CSelectDateTime dlg(this, m_context, "Select date/time", m_state.begin.day, m_state.begin.time);
    // A cancelled or invalid choice still reaches ApplyBegin, with confirmed false and p left as
    // default-constructed.
    const bool confirmed = dlg.ShowModal() == kDialogDone && dlg.Chosen().IsValid();
    DateParts p;
    if (confirmed) {
        p = Decompose(ToInstant(dlg.Chosen()));
        // The milliseconds are dropped, so the begin falls on a whole second.
        p.ms = 0;
    }
    SyncPoints();
    Apply(ApplyBegin(m_state, confirmed, p));
}

void CTrends::OnModify() {
    const int previous = m_frameList->GetSelection();
    const std::string name =
        previous >= 0 ? FromUi(m_frameList->GetString(static_cast<unsigned>(previous))) : std::string();
    {
        CCreateFrame dlg(this, m_context, name);
        dlg.ShowModal();
    }
    // The list is filled again after the dialog. If the frame was renamed or removed, the previous
    // index is used, clamped to the list.
    FillFrameList(name, previous);
    // Forgetting the loaded name makes OnSelectFrame rebuild the layout even when the name is
    // unchanged, since the frame's bands may have been edited.
    ClearLoadedFrame();
    OnSelectFrame();
}

void CTrends::CenterOnTime(uint16_t day, int32_t time, int64_t epochMs) {
    SyncPoints();
    Instant at;
    at.day = day;
    at.time = time;
    Apply(::CenterOnTime(m_state, at, epochMs, m_context.session->Gmt()));
}

void CTrends::LiveTick() {
    if (!m_state.live) return;
    SyncPoints();
    // The number of open dialogs goes to ::LiveTick along with the clock, and ::LiveTick decides
    // between redrawing only the readout and moving the screen.
    const LiveStep step = ::LiveTick(m_state, platform::NowEpochMs(), m_context.openDialogs ? m_context.openDialogs->load() : 0,
                                        m_context.session->Gmt());
    if (step.kind == LiveStepKind::ReadoutOnly) {
        if (m_bandCount > 0) {
            // A readout-only step repaints just the readout on the first band and reads nothing.
            m_bands[0]->DrawReadout(m_model.CursorColumn);
            m_bands[0]->Refresh(false);
        }
    } else if (step.kind == LiveStepKind::Move) {
        // After a move the cursor sits two columns before the end: with 600 points, column 598.
        m_model.CursorColumn = m_state.points - 2;
        Apply(step.action);
    }
}

void CTrends::Input(TrendInput kind, int band, int x, int y) {
    const TimeAxis axis = Axis();
    const int width = m_timeScale->GetClientSize().x;
    const bool live = m_state.live;
    // A press on a band makes it the band that the marker and menu keys use.
    if (kind == TrendInput::Press && band >= 0) m_keyBand = band;
    TrendRedraw r;
    switch (kind) {
    case TrendInput::Press: r = m_model.Press(x, width, axis, live); break;
    case TrendInput::Release: r = m_model.Release(x, axis); break;
    case TrendInput::Move: r = m_model.Move(x, width, axis, live); break;
    case TrendInput::TimeScaleClick: r = m_model.SelectTime(x, width, axis, live); break;
    case TrendInput::TimeScaleMove: r = m_model.Hover(x, width, live, axis.period); break;
    case TrendInput::TimeScaleLeave: r = m_model.CursorLine(x, true, axis.period); break;
    }
    ShowChanges(r);
    // The drag ends with the selection menu on the band where it was made.
    if (r.selectionMenu && band >= 0 && band < m_bandCount) m_bands[band]->ContextMenu(x, y);
}

void CTrends::ShowChanges(const TrendRedraw& r) {
    if (r.reload) {
        // In live mode the next step reads the whole screen.
        if (m_state.live) m_state.reloadPending = true;
        else if (m_frameIndex >= 0 && !m_hidden) LoadTrendData(true, 0);
    }
    // -2 means the redraw carries no readout column, so the units stay. Other values, -1 included,
    // go to ApplyDensityUnits, which ignores out-of-range columns.
    if (r.readout != -2) ApplyDensityUnits(r.readout);
    ShowOnViews(r, m_bands, m_bandCount, m_timeScale);
    const int marked = m_strip->Strip().Marked();
    MarkStripAtCursor();
    // The strip is repainted only when the cursor moved its mark to another slot.
    if (m_strip->Strip().Marked() != marked) m_strip->RedrawStrip();
}

int CTrends::CursorColumnShown() const {
    // A drawn cursor line, at an x of kPlotLeft or more, takes precedence over the readout's
    // column.
    if (m_model.CursorX >= kPlotLeft) return m_model.CursorX - kPlotLeft;
    return m_model.CursorColumn;
}

bool CTrends::CursorInstant(Instant& at) const {
    const int column = CursorColumnShown();
    // Columns outside the screen's points give no instant.
    if (column < 0 || column >= m_state.points) return false;
    at = Axis().ColumnToTime(column);
    return true;
}

void CTrends::MarkStripAtCursor() {
    PictureStrip& strip = m_strip->Strip();
    Instant at;
    strip.Mark(CursorInstant(at) ? strip.NearestSlot(at, m_strip->GetClientSize().x) : -1);
}

void CTrends::ShowCamerasAtCursor() {
    Instant at;
    // Nothing is shown when there is no cursor instant or the main window has not set the
    // callback.
    if (CursorInstant(at) && m_context.showCamerasAt)
        m_context.showCamerasAt(at, Axis().ColumnEpochMs(CursorColumnShown()));
}

void CTrends::ShowInstant(const Instant& at) {
    if (m_state.live) EnterArchive();
    // With bands, the first band centres and selects the instant. Without bands, the window is
    // centred on it directly.
    if (m_bandCount > 0) m_bands[0]->ShowTimeInMiddle(at);
    else CenterOnTime(at.day, at.time);
}

wxImage CTrends::Picture() {
    std::vector<SnapshotPiece> pieces;
    // Each piece is placed at the window's offset inside the panel, found through screen
    // coordinates.
    auto place = [this](wxWindow* w) { return m_panel->ScreenToClient(w->ClientToScreen(wxPoint(0, 0))); };
    const wxSize strip = m_strip->GetClientSize();
    // Windows with no area are left out of the picture.
    if (strip.x > 0 && strip.y > 0)
        pieces.push_back({m_strip->Picture(), place(m_strip)});
    for (int j = 0; j < m_bandCount; ++j)
        if (m_bands[j]->IsShown()) pieces.push_back({m_bands[j]->Picture(), place(m_bands[j])});
    const wxSize scale = m_timeScale->GetClientSize();
    if (scale.x > 0 && scale.y > 0) {
        wxBitmap bmp(scale.x, scale.y, 24);
        {
            // The time scale is drawn fresh into a bitmap. The DC's scope closes before
            // ConvertToImage so that the bitmap is no longer selected into it.
            wxMemoryDC dc(bmp);
            DrawTimeScale(dc, m_timeScale->View());
        }
        pieces.push_back({bmp.ConvertToImage(), place(m_timeScale)});
    }
    const TimeAxis axis = Axis();
    // The caption's end is the start plus points times period: 600 points at a 1000 ms period end
    // 600000 ms later.
    const Instant end = FromMs(ToMs(axis.start) + static_cast<int64_t>(m_state.points) * axis.period);
    return ComposeSnapshot(pieces, SnapshotCaption(m_loadedName, axis.start, end, m_context.stationName));
}

void CTrends::SavePicture() {
    const wxImage picture = Picture();
    const std::string path = SaveSnapshot(this, picture, SnapshotFileName(m_loadedName, Axis().start), chooseFile);
    // An empty path means nothing was saved, and the last saved path stays.
    if (!path.empty()) m_savedPicture = path;
}

void CTrends::CopyPicture() { CopySnapshot(this, Picture()); }

void CTrends::CursorLine(int x, bool hide) { ShowChanges(m_model.CursorLine(x, hide, Axis().period)); }

void CTrends::ShowBands(bool hide) {
    // Only the frame's bands are shown or hidden; the unused ones stay hidden.
    for (int j = 0; j < m_bandCount; ++j) m_bands[j]->Show(!hide);
}
