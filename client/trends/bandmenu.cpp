// The band's mouse input, its context menus and their commands: selecting
// an interval by dragging, markers, band scaling, view bounds, the peak
// searcher, playback, AVI writing and export of the selected interval.
#include <wx/menu.h>

#include "platform/clock.h"
#include "trends/mydiagram.h"
#include "trends/searchpick.h"
#include "trends/setbounds.h"
#include "trends/statistics.h"
#include "trends/timescale.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "widgets/datetime.h"
#include "widgets/icons.h"
#include "widgets/messages.h"
#include "widgets/text.h"

void CMyDiagram::OnLeftDown(wxMouseEvent& e) { m_owner->Input(TrendInput::Press, m_index, e.GetX(), e.GetY()); }

void CMyDiagram::OnMouseMove(wxMouseEvent& e) { m_owner->Input(TrendInput::Move, m_index, e.GetX(), e.GetY()); }

void CMyDiagram::OnLeftUp(wxMouseEvent& e) { m_owner->Input(TrendInput::Release, m_index, e.GetX(), e.GetY()); }

int CMyDiagram::MenuId(BandCommand command) { return 2000 + static_cast<int>(command); }

std::vector<BandMenuItem> CMyDiagram::MenuItems() const {
    const TrendModel& m = m_owner->Model();
    return BandContextMenu(m.HasSelection(), Model().scales, m.VisibleBands, State().Scaled,
                           static_cast<int>(m.Markers.size()),
                           BandEnvelopeShown(Model(), m.Envelope, Axis().period, m_owner->Session()));
}

void CMyDiagram::ContextMenu(int x, int y) {
    TrendModel& m = m_owner->Model();
    const CTimeScale* ts = m_owner->TimeScale();
    const int scaleWidth = ts ? ts->GetClientSize().x : m_layout.width;
    TrendRedraw redraw;
    const bool open = m.RightClick(x, y, m_layout.width, scaleWidth, Axis(), m_owner->Live(), redraw);
    m_owner->ShowChanges(redraw);
    if (!open) return;
    const std::vector<BandMenuItem> items = MenuItems();
    const wxString folder = ToUi(m_owner->Context().programFolder);
    wxMenu menu;
    for (const BandMenuItem& item : items) {
        if (item.command == BandCommand::None) {
            menu.AppendSeparator();
            continue;
        }
        auto* entry = new wxMenuItem(&menu, MenuId(item.command), ToUi(item.text), wxString(),
                                     item.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
        // GTK shows a check mark in place of an icon and takes no bitmap on a check item.
        const wxBitmap icon = item.checkable ? wxBitmap() : ResBitmap(folder, item.icon.c_str());
        if (icon.IsOk()) entry->SetBitmap(icon);
        menu.Append(entry);
        entry->Enable(item.enabled);
        if (item.checkable) entry->Check(item.checked);
    }
    const wxPoint at(x + 5, y + 5);
    const int chosen = chooseFromMenu ? chooseFromMenu(menu, at) : GetPopupMenuSelectionFromUser(menu, at);
    // The command runs after the menu has gone, so its dialog opens alone.
    for (const BandMenuItem& item : items) {
        if (item.command != BandCommand::None && item.enabled && MenuId(item.command) == chosen) {
            RunCommand(item.command);
            return;
        }
    }
}

void CMyDiagram::RunCommand(BandCommand command) {
    switch (command) {
    case BandCommand::ViewBounds: ModifyViewBounds(); break;
    case BandCommand::ScaleBand: ScaleBand(); break;
    case BandCommand::AddMarker: AddMarker(); break;
    case BandCommand::RemoveMarkers: RemoveMarkers(); break;
    case BandCommand::PeakSearch: SearchPeak(); break;
    case BandCommand::WriteAvi: WriteAvi(); break;
    case BandCommand::Export: ExportInterval(); break;
    case BandCommand::PlayInterval: {
        const TrendModel& m = m_owner->Model();
        Play(m.SelStartTime, &m.SelEndTime, m.SelStartEpochMs, m.SelEndEpochMs);
        break;
    }
    case BandCommand::PlayFromTime:
        // The instant right-clicked: in archive mode the time scale's
        // selected time is the same, in live mode it is not taken.
        Play(FromMs(ToMs(m_owner->Model().ClickTime)), nullptr, m_owner->Model().ClickEpochMs);
        break;
    case BandCommand::Envelope: {
        // Switched from what the band shows, as the item's check mark said.
        const TrendModel& m = m_owner->Model();
        const bool shown = BandEnvelopeShown(Model(), m.Envelope, Axis().period, m_owner->Session());
        m_owner->ShowChanges(m_owner->Model().ToggleEnvelope(shown));
        break;
    }
    case BandCommand::ShowCameras: {
        // The instant right-clicked, in the main window with its cameras.
        const WindowContext& c = m_owner->Context();
        if (c.showCamerasAt) c.showCamerasAt(FromMs(ToMs(m_owner->Model().ClickTime)), m_owner->Model().ClickEpochMs);
        break;
    }
    case BandCommand::SavePicture: m_owner->SavePicture(); break;
    case BandCommand::CopyPicture: m_owner->CopyPicture(); break;
    case BandCommand::Statistics: ShowIntervalStatistics(*this, *m_owner); break;
    case BandCommand::None: break;
    }
}

void CMyDiagram::ModifyViewBounds() {
    const std::shared_ptr<const ParamCatalogue> cat = m_owner->Session().Catalogue();
    const ParamRecord* record = cat ? BoundsRecord(*cat, State().Entries) : nullptr;
    if (!record) return;
    {
        CSetBounds dlg(this, *record, State().ViewHigh, State().ViewLow);
        if (dlg.ShowModal() == kDialogDone) m_owner->Model().SetViewBounds(m_index, dlg.Top(), dlg.Bottom());
    }
    MutableState().ScalesDirty = true;
    Redraw(0);
    Refresh(true);
}

void CMyDiagram::ScaleBand() {
    const TrendRedraw redraw = m_owner->Model().ToggleScale(m_index);
    m_owner->ShowChanges(redraw);
    const BandState& s = State();
    if (!s.Scaled) {
        m_owner->ShowBands(false);
        SetSize(5, s.NormalTop, s.BandWidth, s.NormalHeight);
    } else {
        m_owner->ShowBands(true);
        Show();
        SetSize(5, kBandAreaTop, s.BandWidth, s.ScaledHeight);
    }
    Relayout();
    Redraw(0);
    Refresh(false);
}

void CMyDiagram::AddMarker() {
    const int column = m_owner->Model().ClickColumn;
    DrawMarker(column);
    m_owner->ShowChanges(m_owner->Model().AddMarker(column));
}

void CMyDiagram::RemoveMarkers() { m_owner->ShowChanges(m_owner->Model().RemoveMarkers()); }

void CMyDiagram::SearchPeak() {
    // Over the selected interval; else from the right-clicked time on,
    // with the present as an end that does not limit the walk.
    TrendModel& m = m_owner->Model();
    const BandState& s = State();
    CSearchPick::Request request;
    request.camera = m_owner->Camera();
    request.intervalMode = m.HasSelection();
    request.viewLow = s.ViewLow;
    request.viewHigh = s.ViewHigh;
    // The present in the session's clock, as the other instants of the dialog.
    const Instant now = InstantOfEpochMs(platform::NowEpochMs(), m_owner->Context().session->Gmt());
    m.SearchSpan(now, request.start, request.end);
    request.startEpochMs = request.intervalMode ? m.SelStartEpochMs : m.ClickEpochMs;
    if (request.intervalMode) request.endEpochMs = m.SelEndEpochMs;
    request.entries = s.Entries;
    const WindowContext video = m_owner->Context();
    const int camera = request.camera;
    wxWindow* searcher = nullptr;
    CSearchPick::Actions actions;
    actions.showTimeInMiddle = [this](const Instant& at, int64_t epochMs) { ShowTimeInMiddle(at, epochMs); };
    actions.play = [&searcher, camera, video](const Instant& at) {
        CVideoPlay play(searcher, at.time, at.day, camera, 0, 0, video);
        play.ShowModal();
    };
    m.BeginSearch();
    {
        CSearchPick dlg(this, video, request, actions);
        searcher = &dlg;
        dlg.ShowModal();
    }
    // The search ends the selection of the window.
    m_owner->ShowChanges(m.EndSearch());
}

void CMyDiagram::WriteAvi() {
    const TrendModel& m = m_owner->Model();
    CSaveAvi dlg(this, m_owner->Context(), ToDateTime(m.SelStartTime), ToDateTime(m.SelEndTime), m.SelStartEpochMs,
                 m.SelEndEpochMs);
    dlg.ShowModal();
}

void CMyDiagram::ExportInterval() {
    const WindowContext& c = m_owner->Context();
    const TrendModel& m = m_owner->Model();
    if (c.exportInterval) c.exportInterval(this, m.SelStartTime, m.SelEndTime, m.SelStartEpochMs, m.SelEndEpochMs);
}

void CMyDiagram::Play(const Instant& start, const Instant* end, std::optional<int64_t> startEpochMs,
                      std::optional<int64_t> endEpochMs) {
    CVideoPlay dlg(wxGetTopLevelParent(this), start.time, start.day, m_owner->Camera(), end ? end->time : 0,
                   end ? end->day : 0, m_owner->Context());
    if (startEpochMs) dlg.StartAtEpochMs(*startEpochMs);
    if (endEpochMs) dlg.EndAtEpochMs(*endEpochMs);
    dlg.ShowModal();
}

void CMyDiagram::ShowTimeInMiddle(const Instant& at, int64_t epochMs) {
    m_owner->CenterOnTime(at.day, at.time, epochMs);
    // A press and a release at the instant's column select it on every band
    // and on the time scale.
    const int x = SelectionXOf(Axis(), at, m_layout.width, epochMs);
    m_owner->Input(TrendInput::Press, m_index, x, m_layout.height / 2);
    m_owner->Input(TrendInput::Release, m_index, x, m_layout.height / 2);
    m_owner->Input(TrendInput::TimeScaleClick, -1, x, 0);
}
