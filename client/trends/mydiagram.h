// CMyDiagram: one band of a trend window, a view of the window's model.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/window.h>

#include "data/instant.h"
#include "data/session.h"
#include "trends/model/bandmodel.h"
#include "trends/bandpaint.h"
#include "trends/model/interaction.h"
#include "trends/model/pointtable.h"
#include "trends/model/timeaxis.h"
#include "trends/model/trendlayout.h"
#include "trends/model/trendmodel.h"
#include "video/videoplay.h"

class wxMenu;
class CMyDiagram;
class CTimeScale;

// The operator's input on the bands and the time scale, handed to the
// trend window, which changes its model and draws the views again.
enum class TrendInput {
    Press,           // left button down on a band
    Release,         // left button up on a band
    Move,            // motion over a band
    TimeScaleClick,  // left button down on the time scale
    TimeScaleMove,   // motion over the time scale
    TimeScaleLeave,  // the mouse leaves the time scale
};

// What the bands and the time scale read from, and call in, their trend
// window.
class ITrendOwner {
public:
    virtual ~ITrendOwner() = default;
    // The state the views show.
    virtual TrendModel& Model() = 0;
    virtual bool Live() const = 0;
    // In live mode the bands draw their curves only once a live step ran.
    virtual bool LiveData() const = 0;
    // The instant of plot column 0 and the period of a column for a plot of
    // that many columns.
    virtual TimeAxis Axis(int columns) const = 0;
    virtual PointTable& Points() = 0;
    virtual DataSession& Session() = 0;
    virtual CTimeScale* TimeScale() = 0;
    virtual CMyDiagram* Band(int j) = 0;
    virtual int Camera() const = 0;
    // Input on band `band` (-1: the time scale) at x, y.
    virtual void Input(TrendInput kind, int band, int x, int y) = 0;
    // Draws again what a change of the model asks for.
    virtual void ShowChanges(const TrendRedraw& redraw) = 0;
    // Hides (hide) or shows again the visible bands.
    virtual void ShowBands(bool hide) = 0;
    // Moves the window so that the instant is in the middle of the plot,
    // and reads it.
    // epochMs: the instant's epoch ms where known (the pass of a repeated hour).
    virtual void CenterOnTime(uint16_t day, int32_t time, int64_t epochMs = 0) = 0;
    // What the bands' dialogs open with.
    virtual const WindowContext& Context() const = 0;
    // "Save picture..." and "Copy picture": a picture of the window's bands,
    // time scale and strip, to a file or the clipboard. A window without
    // one does nothing.
    virtual void SavePicture() {}
    virtual void CopyPicture() {}
};

// Draws again on the visible bands and the time scale what a change of the
// model asks for.
void ShowOnViews(const TrendRedraw& redraw, CMyDiagram* const* bands, int visible, CTimeScale* timeScale);

// A view of one band of the window's model: it draws the values of the
// band's parameters from the owner's point table into an off-screen image
// (scales on the left, curves over the plot columns, readout on the right),
// copies that image to the screen when painted with the model's lines over
// it, and hands its mouse input to the owner.
class CMyDiagram : public wxWindow {
public:
    CMyDiagram(wxWindow* parent, ITrendOwner* owner, int index);

    int Index() const { return m_index; }
    // The band's state in the window's model.
    const BandState& State() const;
    // Shows a context menu at a point of the band and returns the id of the
    // item chosen, wxID_NONE when none was; tests set their own.
    std::function<int(wxMenu&, const wxPoint&)> chooseFromMenu;

    // A white image for the band's size in the model (scaled or normal).
    void Relayout();
    // Redraws the image after the window's data moved by `shift` columns
    // (positive left, negative right, 0 a full redraw): the scales when
    // dirty or on a full redraw, the curves and the readout (not in live
    // mode before a live step ran).
    void Redraw(int shift);
    // Redraw(0) and a repaint.
    void RefreshBand();
    void DrawReadout(int column);
    // A marker at a plot column: a line and the values of the band's
    // parameters there; it lasts until the next redraw.
    void DrawMarker(int column);
    // Repaints where the model's cursor and selected-time lines were and are.
    void ShowLines();
    // "Data loading: %d%%" over the picture; -1 removes it.
    void ShowProgress(int percent);

    // The band as drawn now: the client size and its layout.
    BandLayout Layout() const { return m_layout; }
    // What the band shows with the current catalogue; built again only when
    // the catalogue, the entries, the view bounds or the height change.
    const BandModel& Model() const;
    Canvas& Image() { return m_image; }
    // The picture with what is drawn over it (tests, screenshots).
    wxImage Picture();

    // Mouse input on the band, handed to the owner.
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent& e);
    void OnMouseMove(wxMouseEvent& e);
    // A selected interval is shown and acted upon.
    bool HasSelection() const;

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
    void ShowTimeInMiddle(const Instant& at, int64_t epochMs = 0);

private:
    BandState& MutableState();
    TimeAxis Axis() const;
    void ModifyViewBounds();
    void ScaleBand();
    void AddMarker();
    void RemoveMarkers();
    void SearchPeak();
    void WriteAvi();
    void ExportInterval();
    // From start (or from startEpochMs, which tell the passes of a repeated
    // hour apart), looping up to end when there is one.
    // Plays from start (to end, looped); the epoch ms, where given, tell
    // the passes of a repeated hour apart.
    void Play(const Instant& start, const Instant* end, std::optional<int64_t> startEpochMs = std::nullopt,
              std::optional<int64_t> endEpochMs = std::nullopt);
    void DrawScales();
    void DrawTrends(int shift);
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    BandOverlay Overlay() const;

    ITrendOwner* m_owner;
    int m_index;
    BandLayout m_layout;
    Canvas m_image;
    std::string m_progress;
    // Where the lines were painted last, so that a move repaints only them.
    int m_paintedCursorX = -1, m_paintedSelectedX = -1;
    // The model and what it was built from.
    mutable BandModel m_model;
    mutable std::vector<std::string> m_modelEntries;
    mutable float m_modelLow = 0, m_modelHigh = 0;
    mutable int m_modelHeight = -1;
    mutable int m_modelBuilds = 0;
    // The model build whose scales the image's strip shows; -1 none.
    int m_stripBuild = -1;
    // The texts of the strip and the readout, drawn once each.
    TextSprites m_texts;
    // The readout rows the image shows; a row is drawn again only when its
    // text changes.
    ReadoutDrawn m_readout;
};
