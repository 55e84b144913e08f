// CMyDiagram: one band of a trend window. It draws the values of its
// parameters from the owner's point table into an off-screen image (scales
// on the left, curves over the plot columns, readout on the right) and
// copies that image to the screen when painted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "data/instant.h"
#include "data/session.h"
#include "trends/bandmodel.h"
#include "trends/bandpaint.h"
#include "trends/pointtable.h"
#include "trends/timeaxis.h"
#include "trends/trendlayout.h"

class CMyDiagram;
class CTimeScale;

// What the bands and the time scale read from, and call in, their trend
// window.
class ITrendOwner {
public:
    virtual ~ITrendOwner() = default;
    virtual bool Live() const = 0;
    // In live mode the bands draw their curves only once a live step ran.
    virtual bool LiveData() const = 0;
    virtual Instant WindowStart() const = 0;
    // The period of one plot column for a plot of that many columns.
    virtual int64_t PeriodFor(int columns) const = 0;
    virtual PointTable& Points() = 0;
    virtual DataSession& Session() = 0;
    virtual CTimeScale* TimeScale() = 0;
    virtual int VisibleBands() const = 0;
    virtual CMyDiagram* Band(int j) = 0;
    virtual int Camera() const = 0;
    // Replays a mouse event of band `source` on the other visible bands:
    // kind 1 button down, 2 button up, 3 motion.
    virtual void MirrorMouse(int kind, int source, wxMouseEvent& event) = 0;
    // The cursor lines of all bands and the time scale's "dT=" readout.
    virtual void CursorLine(int x, bool hide) = 0;
    // Hides (hide) or shows again the visible bands.
    virtual void ShowBands(bool hide) = 0;
};

class CMyDiagram : public wxWindow {
public:
    static constexpr int kNoPoint = -666;

    CMyDiagram(wxWindow* parent, ITrendOwner* owner);

    int BandIndex = 0;
    std::vector<std::string> Entries;  // parameter references, in colour order
    float ViewHigh = 0, ViewLow = 0;   // bounds of a band with one scale
    int CursorX = -1;                  // the cursor line, -1 none
    int SelectedTimeX = -1;            // the red selected-time line, -1 none
    bool Scaled = false;
    int ScaledHeight = 0, NormalHeight = 0, BandWidth = 0, NormalTop = 0;
    // Columns the picture moves at the next redraw: positive left,
    // negative right, 0 a full redraw.
    int ScrollShift = 0;
    bool ScalesDirty = true;
    // The state of selecting with the mouse.
    bool Mirrored = false, SearchOpen = false, HasSelection = false, ButtonDown = false;
    int SelStartX = 0, SelEndX = 0;
    Instant SelStartTime, SelEndTime;

    // Stores the geometry, makes a white image of the band's size and takes
    // the view bounds of a band with one scale.
    void SetBandGeometry(int scaledHeight, int normalHeight, int width, int normalTop);
    // Redraws the image: the scales when dirty or on a full redraw, the
    // curves and the readout (not in live mode before a live step ran).
    void RedrawBand(bool full);
    // RedrawBand(true) and a repaint.
    void RefreshBand();
    void ShowCursorLine(int x, bool hide);
    void DrawReadout(int column);
    // A marker at a plot column: a line and the values of the band's
    // parameters there; it lasts until the next redraw.
    void DrawMarker(int column);
    // The selected-time line at x and the readout of its column.
    void SetSelectedTime(int x);
    // "Data loading: %d%%" over the picture; -1 removes it.
    void ShowProgress(int percent);

    // The band as drawn now: the client size and its layout.
    BandLayout Layout() const { return m_layout; }
    // What the band shows with the current catalogue; built again only when
    // the catalogue, the entries, the view bounds or the height change.
    const BandModel& Model() const;
    BandImage& Image() { return m_image; }
    // The picture with what is drawn over it (tests, screenshots).
    wxImage Picture();

    // Mouse input on the band: the time scale sees every press and motion,
    // and every other band gets the same event.
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnMouseMove(wxMouseEvent& e);

private:
    void DrawScales();
    void DrawTrends(bool full);
    void ApplyDensityUnits(Slice& slice);
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    BandOverlay Overlay() const;

    ITrendOwner* m_owner;
    BandLayout m_layout;
    BandImage m_image;
    std::string m_progress;
    // The model and what it was built from.
    mutable BandModel m_model;
    mutable std::vector<std::string> m_modelEntries;
    mutable float m_modelLow = 0, m_modelHigh = 0;
    mutable int m_modelHeight = -1;
    mutable int m_modelBuilds = 0;
    // The model build whose scales the image's strip shows; -1 none.
    int m_stripBuild = -1;
};
