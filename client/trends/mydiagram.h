// CMyDiagram: one band of a trend window. It draws the values of its
// parameters from the owner's point table into an off-screen image (scales
// on the left, curves over the plot columns, readout on the right) and
// copies that image to the screen when painted.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "data/instant.h"
#include "data/session.h"
#include "trends/bandmodel.h"
#include "trends/bandpaint.h"
#include "trends/interaction.h"
#include "trends/pointtable.h"
#include "trends/timeaxis.h"
#include "trends/trendlayout.h"
#include "video/videoplay.h"

class wxMenu;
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
    // Moves the window so that the instant is in the middle of the plot,
    // and reads it.
    virtual void CenterOnTime(uint16_t day, int32_t time) = 0;
    // What the bands' dialogs open with: the session, the open-dialog count
    // and the program folder.
    virtual VideoContext DialogContext() = 0;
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
    // Set while the owner replays another band's mouse event here: no
    // forwarding and no menu then.
    bool Mirrored = false;
    // Set while the peak searcher opened from this band is on screen: a
    // press starts no selection, a drag opens no menu.
    bool SearchOpen = false;
    // The interval being or last dragged (x of the press and of the drag),
    // and its instants, taken while dragging: the highlight and every
    // command follow the instants when the window moves.
    DragSelection Drag;
    Instant SelStartTime, SelEndTime;
    // The plot column (at most W - 430) and the y of the last right-click.
    int ClickColumn = 0, ClickY = 0;
    // Shows a context menu at a point of the band and returns the id of the
    // item chosen, wxID_NONE when none was; tests set their own.
    std::function<int(wxMenu&, const wxPoint&)> chooseFromMenu;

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
    // and every other band gets the same press, drag and release. A drag of
    // more than 10 pixels to the right selects an interval and ends with
    // the selection menu; a press clears a selection and the markers.
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnMouseMove(wxMouseEvent& e);
    // A selected interval is shown and acted upon.
    bool HasSelection() const { return Drag.Shown(); }

    // The context menu of a right-click (or of the end of a drag) at x, y:
    // none in the scale strip or the readout panel; the selection menu when
    // an interval is selected, else the right-click menu, which first
    // selects the clicked time. The chosen command runs once the menu has
    // closed.
    void ContextMenu(int x, int y);
    // The menu's items with their enabling for the band as it is now.
    std::vector<BandMenuItem> MenuItems() const;
    void RunCommand(BandCommand command);
    // The menu item id of a command.
    static int MenuId(BandCommand command);
    // Moves the owner's window so that the instant is in its middle and
    // selects it there on every band and on the time scale (the peak
    // searcher's result).
    void ShowTimeInMiddle(const Instant& at);

private:
    void MakeImage();
    TimeAxis Axis() const;
    void ModifyViewBounds();
    void ScaleBand();
    void AddMarker();
    void RemoveMarkers();
    void SearchPeak();
    void WriteAvi();
    void ExportInterval();
    void Play(const Instant& start, const Instant* end);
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
    // The instant of the last right-click outside a selection.
    Instant m_clickTime;
    // The model build whose scales the image's strip shows; -1 none.
    int m_stripBuild = -1;
};
