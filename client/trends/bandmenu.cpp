// The band's mouse input, its context menus and their commands: selecting
// an interval by dragging, markers, band scaling, view bounds, the peak
// searcher, playback, AVI writing and export of the selected interval.
#include <wx/menu.h>

#include "app/appstate.h"
#include "platform/clock.h"
#include "tables/exportdlg.h"
#include "trends/mydiagram.h"
#include "trends/searchpick.h"
#include "trends/setbounds.h"
#include "trends/timescale.h"
#include "video/saveavi.h"
#include "video/videoplay.h"
#include "widgets/icons.h"
#include "widgets/messages.h"
#include "widgets/text.h"

namespace {

// The calendar date and time of an instant, milliseconds included.
wxDateTime DateTimeOf(const Instant& at) {
    const DateParts p = Decompose(at);
    return wxDateTime(p.day, static_cast<wxDateTime::Month>(p.month - 1), p.year, p.hour, p.minute, p.second, p.ms);
}

} // namespace

void CMyDiagram::OnLeftDown(wxMouseEvent& e) {
    // A replayed press selects the same time: the time scale takes it once.
    if (!Mirrored) {
        if (CTimeScale* ts = m_owner->TimeScale()) ts->OnTimeScaleClick(e.GetX());
        m_owner->MirrorMouse(1, BandIndex, e);
    }
    if (SearchOpen) return;
    if (HasSelection()) {
        // Every band gets the press: the selection and the markers go from all.
        Drag.Clear();
        if (CTimeScale* ts = m_owner->TimeScale()) ts->RemoveAllMarkers();
        RefreshBand();
    }
    Drag.Press(e.GetX());
}

void CMyDiagram::OnMouseMove(wxMouseEvent& e) {
    if (!Mirrored) {
        if (CTimeScale* ts = m_owner->TimeScale()) ts->OnMotion(e.GetX());
        m_owner->MirrorMouse(3, BandIndex, e);
    }
    if (Drag.Move(e.GetX())) {
        const TimeAxis axis = Axis();
        SelStartTime = axis.ColumnToTime(Drag.startX - kPlotLeft);
        SelEndTime = axis.ColumnToTime(Drag.endX - kPlotLeft);
        RefreshBand();
    }
}

void CMyDiagram::OnLeftUp(wxMouseEvent& e) {
    if (!Mirrored) m_owner->MirrorMouse(2, BandIndex, e);
    if (!Drag.Release(e.GetX())) return;
    const TimeAxis axis = Axis();
    SelStartTime = axis.ColumnToTime(Drag.startX - kPlotLeft);
    SelEndTime = axis.ColumnToTime(Drag.endX - kPlotLeft);
    RefreshBand();
    // The drag ends with the selection menu on the band where it was made.
    if (!Mirrored && !SearchOpen) ContextMenu(e.GetX(), e.GetY());
}

int CMyDiagram::MenuId(BandCommand command) { return 2000 + static_cast<int>(command); }

std::vector<BandMenuItem> CMyDiagram::MenuItems() const {
    const CTimeScale* ts = m_owner->TimeScale();
    const int markers = ts ? static_cast<int>(ts->Markers().size()) : 0;
    return BandContextMenu(HasSelection(), Model().scales, m_owner->VisibleBands(), Scaled, markers);
}

void CMyDiagram::ContextMenu(int x, int y) {
    m_owner->CursorLine(x, true);
    if (!MenuAllowedAt(x, m_layout.width)) return;
    if (!HasSelection()) {
        if (CTimeScale* ts = m_owner->TimeScale()) ts->OnTimeScaleClick(x);
        ClickColumn = ::ClickColumn(x, m_layout.width);
        ClickY = y;
        m_clickTime = Axis().ColumnToTime(x - kPlotLeft);
    }
    const std::vector<BandMenuItem> items = MenuItems();
    const wxString folder = ToUi(m_owner->DialogContext().programFolder);
    wxMenu menu;
    for (const BandMenuItem& item : items) {
        if (item.command == BandCommand::None) {
            menu.AppendSeparator();
            continue;
        }
        auto* entry = new wxMenuItem(&menu, MenuId(item.command), ToUi(item.text));
        const wxBitmap icon = ResBitmap(folder, item.icon.c_str());
        if (icon.IsOk()) entry->SetBitmap(icon);
        menu.Append(entry);
        entry->Enable(item.enabled);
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
    case BandCommand::PlayInterval: Play(SelStartTime, &SelEndTime); break;
    case BandCommand::PlayFromTime:
        // The instant right-clicked: in archive mode the time scale's
        // selected time is the same, in live mode it is not taken.
        Play(FromMs(ToMs(m_clickTime)), nullptr);
        break;
    case BandCommand::None: break;
    }
}

void CMyDiagram::ModifyViewBounds() {
    const std::shared_ptr<const ParamCatalogue> cat = m_owner->Session().Catalogue();
    const ParamRecord* record = cat ? BoundsRecord(*cat, Entries) : nullptr;
    if (!record) return;
    {
        CSetBounds dlg(this, *record, ViewHigh, ViewLow);
        if (dlg.ShowModal() == kDialogDone) {
            ViewHigh = dlg.Top();
            ViewLow = dlg.Bottom();
        }
    }
    ScrollShift = 0;
    ScalesDirty = true;
    RedrawBand(true);
    Refresh(true);
}

void CMyDiagram::ScaleBand() {
    RemoveMarkers();
    if (Scaled) {
        m_owner->ShowBands(false);
        SetSize(5, NormalTop, BandWidth, NormalHeight);
    } else {
        m_owner->ShowBands(true);
        Show();
        SetSize(5, kBandAreaTop, BandWidth, ScaledHeight);
    }
    Scaled = !Scaled;
    MakeImage();
    RedrawBand(true);
    Refresh(false);
}

void CMyDiagram::AddMarker() {
    DrawMarker(ClickColumn);
    if (CTimeScale* ts = m_owner->TimeScale()) ts->AddMarker(ClickColumn);
}

void CMyDiagram::RemoveMarkers() {
    // A full redraw paints the curves over the marker lines.
    for (int j = 0; j < m_owner->VisibleBands(); ++j) {
        if (CMyDiagram* band = m_owner->Band(j)) {
            band->ScrollShift = 0;
            band->RefreshBand();
        }
    }
    if (CTimeScale* ts = m_owner->TimeScale()) ts->RemoveAllMarkers();
}

void CMyDiagram::SearchPeak() {
    // Over the selected interval; else from the right-clicked time on,
    // with the present as an end that does not limit the walk.
    const bool interval = HasSelection();
    const Instant start = interval ? SelStartTime : m_clickTime;
    const Instant end = interval ? SelEndTime : InstantFromLocalTime(ToSystemTime(platform::LocalNow()));
    const VideoContext video = m_owner->DialogContext();
    const int camera = m_owner->Camera();
    wxWindow* searcher = nullptr;
    CSearchPick::Actions actions;
    actions.showTimeInMiddle = [this](const Instant& at) { ShowTimeInMiddle(at); };
    actions.play = [&searcher, camera, video](const Instant& at) {
        CVideoPlay play(searcher, at.time, at.day, camera, 0, 0, video);
        play.ShowModal();
    };
    SearchOpen = true;
    {
        CSearchPick dlg(this, m_owner->Session(), camera, interval, ViewLow, ViewHigh, start, end, Entries, actions,
                        video.programFolder);
        searcher = &dlg;
        dlg.ShowModal();
    }
    SearchOpen = false;
    // The search ends the selection of the window, on every band.
    for (int j = 0; j < m_owner->VisibleBands(); ++j) {
        CMyDiagram* band = m_owner->Band(j);
        if (!band || band == this || !band->HasSelection()) continue;
        band->Drag.Clear();
        band->RefreshBand();
    }
    Drag.Clear();
    RefreshBand();
}

void CMyDiagram::WriteAvi() {
    CSaveAvi dlg(this, m_owner->DialogContext(), DateTimeOf(SelStartTime), DateTimeOf(SelEndTime));
    dlg.ShowModal();
}

void CMyDiagram::ExportInterval() {
    const VideoContext c = m_owner->DialogContext();
    if (!c.session || !c.openDialogs) return;
    CExport dlg(this, *c.session, AppState::Get().ExportList(), *c.openDialogs, c.programFolder,
                DateTimeOf(SelStartTime), DateTimeOf(SelEndTime));
    dlg.ShowModal();
}

void CMyDiagram::Play(const Instant& start, const Instant* end) {
    CVideoPlay dlg(wxGetTopLevelParent(this), start.time, start.day, m_owner->Camera(), end ? end->time : 0,
                   end ? end->day : 0, m_owner->DialogContext());
    dlg.ShowModal();
}

void CMyDiagram::ShowTimeInMiddle(const Instant& at) {
    m_owner->CenterOnTime(at.day, at.time);
    // A press and a release at the instant's column select it on every band
    // and on the time scale.
    const int x = SelectionXOf(Axis(), at, m_layout.width);
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.m_x = x;
    e.m_y = m_layout.height / 2;
    OnLeftDown(e);
    e.SetEventType(wxEVT_LEFT_UP);
    OnLeftUp(e);
    if (CTimeScale* ts = m_owner->TimeScale()) ts->OnTimeScaleClick(x);
}
