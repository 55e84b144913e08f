/*
 * A wxWindow that shows one band of the trend window: it draws into an off-screen image from the
 * owner's model and point table, copies that image on paint and paints the cursor and
 * selected-time lines, the progress text and the focus frame over it. The band's state lives in
 * the owner's model at m_index. Model() caches the BandModel and counts its builds, and
 * m_stripBuild records which build the scale strip shows, so the strip is drawn again only when
 * ScalesDirty is set or the build changed. Relayout creates the image; drawing returns early until
 * it has, and OnSize only rebuilds an image that already exists. ShowOnViews hands a TrendRedraw
 * to the visible bands and the time scale.
 */
#include "trends/mydiagram.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/region.h>

#include "trends/timescale.h"
#include "trends/model/trendstate.h"
#include "widgets/windows.h"

// A full band redraw takes the place of the readout update, and readout −2 leaves the readout
// alone; lines are shown either way. On the time scale a full refresh takes the place of the
// interval text; null bands are skipped.
void ShowOnViews(const TrendRedraw& r, CMyDiagram* const* bands, int visible, CTimeScale* timeScale) {
    for (int j = 0; j < visible; ++j) {
        CMyDiagram* band = bands[j];
        if (!band) continue;
        if (r.bands) {
            band->RefreshBand();
        } else if (r.readout != -2) {
            band->DrawReadout(r.readout);
            band->Refresh(false);
        }
        if (r.lines) band->ShowLines();
    }
    if (!timeScale) return;
    if (r.timeScale) timeScale->Refresh(false);
    else if (r.interval) timeScale->ShowIntervalText();
}

CMyDiagram::CMyDiagram(wxWindow* parent, ITrendOwner* owner, int index)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1200, 110), wxBORDER_SUNKEN | wxFULL_REPAINT_ON_RESIZE),
      m_owner(owner),
      m_index(index) {
    m_texts.ShareMeasures(owner->Context().glyphs);
    // With wxBG_STYLE_PAINT wx does not erase the background; OnPaint covers each updated
    // rectangle from the image.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // A 1×1 layout until Relayout; the image is not created yet, so every drawing call before then
    // does nothing.
    m_layout = LayoutBand(1, 1);
    Bind(wxEVT_PAINT, &CMyDiagram::OnPaint, this);
    Bind(wxEVT_SIZE, &CMyDiagram::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CMyDiagram::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CMyDiagram::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CMyDiagram::OnMouseMove, this);
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { ContextMenu(e.GetX(), e.GetY()); });
    Bind(wxEVT_RIGHT_UP, [](wxMouseEvent&) {});  // consumed
    // The focus frame comes and goes with the keyboard focus.
    for (const auto& type : {wxEVT_SET_FOCUS, wxEVT_KILL_FOCUS})
        Bind(type, [this](wxFocusEvent& e) {
            Refresh(false);
            // Skipped so that the default focus handling still runs.
            e.Skip();
        });
}

// m_index must index the owner's model Bands; nothing here checks it.
const BandState& CMyDiagram::State() const { return m_owner->Model().Bands[static_cast<size_t>(m_index)]; }

BandState& CMyDiagram::MutableState() { return m_owner->Model().Bands[static_cast<size_t>(m_index)]; }

bool CMyDiagram::HasSelection() const { return m_owner->Model().HasSelection(); }

void CMyDiagram::Relayout() {
    // The image has the client size the band gets: its size less the border.
    const BandState& s = State();
    const wxSize border = GetWindowBorderSize();
    const int h = s.Scaled ? s.ScaledHeight : s.NormalHeight;
    m_layout = LayoutBand(std::max(1, s.BandWidth - border.x), std::max(1, h - border.y));
    // A fresh image holds neither strip nor readout, so both markers are reset and the scales
    // marked dirty to draw them again.
    m_image.Create(m_layout.width, m_layout.height);
    m_stripBuild = -1;
    m_readout.valid = false;
    MutableState().ScalesDirty = true;
}

TimeAxis CMyDiagram::Axis() const { return m_owner->Axis(m_layout.plotColumns); }

const BandModel& CMyDiagram::Model() const {
    std::shared_ptr<const ParamCatalogue> cat = m_owner->Session().Catalogue();
    const BandState& s = State();
    // The catalogue is compared by pointer, so a new catalogue object rebuilds the model even with
    // equal contents; each rebuild bumps m_modelBuilds, which the strip is compared against.
    if (m_modelHeight != m_layout.height || m_model.catalogue != cat || m_modelEntries != s.Entries ||
        m_modelLow != s.ViewLow || m_modelHigh != s.ViewHigh) {
        m_model = BuildBandModel(cat, s.Entries, s.ViewLow, s.ViewHigh, m_layout.height);
        m_modelEntries = s.Entries;
        m_modelLow = s.ViewLow;
        m_modelHigh = s.ViewHigh;
        m_modelHeight = m_layout.height;
        ++m_modelBuilds;
    }
    return m_model;
}

void CMyDiagram::Redraw(int shift) {
    if (!m_image.IsOk()) return;
    // The strip is left alone by every other drawing: a full redraw draws
    // it again only when what it shows has changed.
    Model();
    BandState& s = MutableState();
    // A shifted redraw draws a new build's strip only when ScalesDirty is set.
    if (s.ScalesDirty || (shift == 0 && m_stripBuild != m_modelBuilds)) {
        DrawScales();
        s.ScalesDirty = false;
    }
    // In archive mode the curves are always drawn; in live mode only once a live step has run.
    if (!m_owner->Live() || m_owner->LiveData()) {
        DrawTrends(shift);
        // The readout of the time scale's cursor column, when there is a time scale.
        if (m_owner->TimeScale()) DrawReadout(m_owner->Model().CursorColumn);
    }
}

void CMyDiagram::RefreshBand() {
    Redraw(0);
    Refresh(false);
}

void CMyDiagram::DrawScales() {
    DrawScaleStrip(m_image, m_texts, m_layout, Model());
    m_stripBuild = m_modelBuilds;
}

void CMyDiagram::DrawTrends(int shift) {
    const BandModel& model = Model();
    const TrendModel& window = m_owner->Model();
    BandPixels px(m_image);
    const TrendPass pass = PrepareTrendPass(*px, m_layout, shift);
    int x0 = 0, x1 = 0;
    if (window.HasSelection() && SelectionSpan(Axis(), window.SelStartTime, window.SelEndTime, x0, x1,
                                               window.SelStartEpochMs, window.SelEndEpochMs))
        DrawSelection(*px, m_layout, pass, x0, x1);
    DrawCurves(*px, m_layout, model, m_owner->Points(), pass);
}

void CMyDiagram::DrawReadout(int column) {
    if (!m_image.IsOk()) return;
    // A column outside the point table, such as −1 for no cursor, gives a null slice.
    Slice* slice = column >= 0 && column < PointTable::kPoints ? &m_owner->Points()[column] : nullptr;
    const BandModel& model = Model();
    // Units the density rule changed since the strip was drawn.
    if (m_stripBuild != m_modelBuilds) DrawScales();
    // Only the rows whose text changed are drawn again.
    RedrawReadoutPanel(m_image, m_texts, m_layout, ReadoutRows(model, m_layout, slice), m_readout);
}

void CMyDiagram::DrawMarker(int column) {
    if (!m_image.IsOk()) return;
    Slice* slice = column >= 0 && column < PointTable::kPoints ? &m_owner->Points()[column] : nullptr;
    DrawMarkerLine(m_image, m_layout, column, MarkerRows(Model(), m_layout, slice));
    // The next DrawReadout draws every row again, since the marker may have painted over them.
    m_readout.valid = false;  // its texts may reach into the readout
    Refresh(true);
}

void CMyDiagram::ShowLines() {
    const BandOverlay o = Overlay();
    auto column = [this](int x) {
        if (x >= 0) RefreshRect(wxRect(x, 0, 1, m_layout.height), false);
    };
    // Only the one-pixel columns of the old and new positions are repainted; OnPaint records the
    // painted ones, and −1 is skipped by the lambda.
    if (o.cursorX != m_paintedCursorX) {
        column(m_paintedCursorX);
        column(o.cursorX);
    }
    if (o.selectedX != m_paintedSelectedX) {
        column(m_paintedSelectedX);
        column(o.selectedX);
    }
}

void CMyDiagram::ShowProgress(int percent) {
    // Any negative percent clears the text; an unchanged text repaints nothing.
    const std::string text = percent < 0 ? std::string() : ProgressText(percent);
    if (text == m_progress) return;
    m_progress = text;
    RefreshRect(wxRect(kProgressX, 0, 150, 25), false);
    // Painted at once: the load goes on before the next event.
    if (!text.empty()) Update();
}

BandOverlay CMyDiagram::Overlay() const {
    const TrendModel& window = m_owner->Model();
    BandOverlay o;
    // The selected-time line is hidden at −1 and in live mode.
    if (window.SelectedTimeX != -1 && !m_owner->Live()) o.selectedX = window.SelectedTimeX;
    o.cursorX = window.CursorX;
    o.progress = m_progress;
    return o;
}

wxImage CMyDiagram::Picture() {
    wxBitmap bmp(std::max(1, m_layout.width), std::max(1, m_layout.height), 24);
    {
        // The inner scope releases the memory DC before the bitmap is converted; the picture has
        // the overlay but no focus frame.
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
    const BandOverlay o = Overlay();
    DrawBandOverlay(dc, m_layout, o);
    m_paintedCursorX = o.cursorX;
    m_paintedSelectedX = o.selectedX;
    // Tab reaches the band; its menu and markers of the keys go where the
    // frame is.
    if (FocusedInItsWindow(*this)) DrawFocusFrame(dc, wxRect(GetClientSize()).Deflate(1));
}

void CMyDiagram::OnSize(wxSizeEvent& e) {
    const wxSize c = GetClientSize();
    // Only an existing image is rebuilt, here from the client size rather than the model's
    // heights; the wxFULL_REPAINT_ON_RESIZE style set in the constructor repaints the whole band.
    if (c.x > 0 && c.y > 0 && (c.x != m_layout.width || c.y != m_layout.height) && m_image.IsOk()) {
        m_layout = LayoutBand(c.x, c.y);
        m_image.Create(c.x, c.y);
        m_stripBuild = -1;
        m_readout.valid = false;
        MutableState().ScalesDirty = true;
        Redraw(0);
    }
    // Skipped so that wx goes on with its own size handling.
    e.Skip();
}
