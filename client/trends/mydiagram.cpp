#include "trends/mydiagram.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/region.h>

#include "trends/timescale.h"
#include "trends/trendstate.h"

CMyDiagram::CMyDiagram(wxWindow* parent, ITrendOwner* owner)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1200, 110), wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      m_owner(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_layout = LayoutBand(1, 1);
    Bind(wxEVT_PAINT, &CMyDiagram::OnPaint, this);
    Bind(wxEVT_SIZE, &CMyDiagram::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CMyDiagram::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CMyDiagram::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CMyDiagram::OnMouseMove, this);
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { ContextMenu(e.GetX(), e.GetY()); });
    Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});  // consumed
}

void CMyDiagram::SetBandGeometry(int scaledHeight, int normalHeight, int width, int normalTop) {
    ScaledHeight = scaledHeight;
    NormalHeight = normalHeight;
    BandWidth = width;
    NormalTop = normalTop;
    MakeImage();
    std::shared_ptr<const ParamCatalogue> cat = m_owner->Session().Catalogue();
    if (cat && CountScales(*cat, Entries) == 1) OneScaleBounds(*cat, Entries, ViewLow, ViewHigh);
    SelectedTimeX = -1;
}

void CMyDiagram::MakeImage() {
    // The image has the client size the band gets: its size less the border.
    const wxSize border = GetWindowBorderSize();
    const int h = Scaled ? ScaledHeight : NormalHeight;
    m_layout = LayoutBand(std::max(1, BandWidth - border.x), std::max(1, h - border.y));
    m_image.Create(m_layout.width, m_layout.height);
    m_stripBuild = -1;
    ScrollShift = 0;
    ScalesDirty = true;
}

TimeAxis CMyDiagram::Axis() const { return TimeAxis{m_owner->WindowStart(), m_owner->PeriodFor(m_layout.plotColumns)}; }

const BandModel& CMyDiagram::Model() const {
    std::shared_ptr<const ParamCatalogue> cat = m_owner->Session().Catalogue();
    if (m_modelHeight != m_layout.height || m_model.catalogue != cat || m_modelEntries != Entries ||
        m_modelLow != ViewLow || m_modelHigh != ViewHigh) {
        m_model = BuildBandModel(cat, Entries, ViewLow, ViewHigh, m_layout.height);
        m_modelEntries = Entries;
        m_modelLow = ViewLow;
        m_modelHigh = ViewHigh;
        m_modelHeight = m_layout.height;
        ++m_modelBuilds;
    }
    return m_model;
}

void CMyDiagram::RedrawBand(bool full) {
    if (!m_image.IsOk()) return;
    // The strip is left alone by every other drawing: a full redraw draws
    // it again only when what it shows has changed.
    Model();
    if (ScalesDirty || (ScrollShift == 0 && m_stripBuild != m_modelBuilds)) {
        DrawScales();
        ScalesDirty = false;
    }
    if (!m_owner->Live() || m_owner->LiveData()) {
        DrawTrends(full);
        if (CTimeScale* ts = m_owner->TimeScale()) DrawReadout(ts->CursorColumn);
        ScrollShift = 0;
    }
}

void CMyDiagram::RefreshBand() {
    RedrawBand(true);
    Refresh(false);
}

void CMyDiagram::DrawScales() {
    DrawScaleStrip(m_image, m_layout, Model());
    m_stripBuild = m_modelBuilds;
}

void CMyDiagram::DrawTrends(bool full) {
    if (!full) return;
    if (ScrollShift != 0) {
        if (CTimeScale* ts = m_owner->TimeScale()) {
            Instant none = ts->WindowStart();
            none.time = -1;
            ts->SetShownTime(none);
        }
    }
    const BandModel& model = Model();
    BandPixels px(m_image);
    const TrendPass pass = PrepareTrendPass(*px, m_layout, ScrollShift);
    int x0 = 0, x1 = 0;
    if (HasSelection() && SelectionSpan(Axis(), SelStartTime, SelEndTime, x0, x1))
        DrawSelection(*px, m_layout, pass, x0, x1);
    DrawCurves(*px, m_layout, model, m_owner->Points(), pass);
}

void CMyDiagram::ApplyDensityUnits(Slice& slice) {
    DataSession& session = m_owner->Session();
    std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    if (!cat) return;
    bool changed = false;
    for (const std::string& ref : Entries) {
        const ParamRecord* r = FindCatalogueEntry(*cat, ref.c_str());
        if (!r) continue;
        const std::string units = DensityUnits(*cat, *r, slice, ParameterNumber(ref.c_str()));
        if (units.empty() || units == r->units) continue;
        // Published catalogues are never changed: the new units go into a
        // copy that every window reads from now on, while workers keep the
        // snapshot they took.
        auto copy = std::make_shared<ParamCatalogue>(*cat);
        ParamRecord& mine = copy->records[r - cat->records];
        std::memset(mine.units, 0, sizeof mine.units);
        std::memcpy(mine.units, units.data(), std::min(units.size(), sizeof mine.units - 1));
        session.PublishCatalogue(copy);
        cat = copy;
        changed = true;
    }
    if (changed) DrawScales();
}

void CMyDiagram::DrawReadout(int column) {
    if (!m_image.IsOk()) return;
    Slice* slice = column >= 0 && column < PointTable::kPoints ? &m_owner->Points()[column] : nullptr;
    if (slice) ApplyDensityUnits(*slice);
    DrawReadoutPanel(m_image, m_layout, ReadoutRows(Model(), m_layout, slice));
}

void CMyDiagram::DrawMarker(int column) {
    if (!m_image.IsOk()) return;
    Slice* slice = column >= 0 && column < PointTable::kPoints ? &m_owner->Points()[column] : nullptr;
    DrawMarkerLine(m_image, m_layout, column, MarkerRows(Model(), m_layout, slice));
    Refresh(true);
}

void CMyDiagram::SetSelectedTime(int x) {
    SelectedTimeX = x;
    DrawReadout(x - kPlotLeft);
    CursorX = -1;
    Refresh(false);
}

void CMyDiagram::ShowCursorLine(int x, bool hide) {
    const int old = CursorX;
    CursorX = hide ? -1 : x;
    if (old >= 0) RefreshRect(wxRect(old, 0, 1, m_layout.height), false);
    if (CursorX >= 0) RefreshRect(wxRect(CursorX, 0, 1, m_layout.height), false);
}

void CMyDiagram::ShowProgress(int percent) {
    const std::string text = percent < 0 ? std::string() : ProgressText(percent);
    if (text == m_progress) return;
    m_progress = text;
    RefreshRect(wxRect(kProgressX, 0, 150, 25), false);
    // Painted at once: the load goes on before the next event.
    if (!text.empty()) Update();
}

BandOverlay CMyDiagram::Overlay() const {
    BandOverlay o;
    if (SelectedTimeX != -1 && !m_owner->Live()) o.selectedX = SelectedTimeX;
    o.cursorX = CursorX;
    o.progress = m_progress;
    return o;
}

wxImage CMyDiagram::Picture() {
    wxBitmap bmp(std::max(1, m_layout.width), std::max(1, m_layout.height), 24);
    {
        wxMemoryDC dc(bmp);
        m_image.CopyTo(dc, 0, 0, m_layout.width, m_layout.height);
        DrawBandOverlay(dc, m_layout, Overlay());
    }
    return bmp.ConvertToImage();
}

void CMyDiagram::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it) {
        const wxRect r = it.GetRect();
        m_image.CopyTo(dc, r.x, r.y, r.width, r.height);
    }
    DrawBandOverlay(dc, m_layout, Overlay());
}

void CMyDiagram::OnSize(wxSizeEvent& e) {
    const wxSize c = GetClientSize();
    if (c.x > 0 && c.y > 0 && (c.x != m_layout.width || c.y != m_layout.height) && m_image.IsOk()) {
        m_layout = LayoutBand(c.x, c.y);
        m_image.Create(c.x, c.y);
        m_stripBuild = -1;
        ScrollShift = 0;
        ScalesDirty = true;
        RedrawBand(true);
    }
    e.Skip();
}
