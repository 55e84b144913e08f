// CStatistics: the "Statistics of selected interval" window of a band's
// selection menu. It lists the statistics of the band's parameters over
// the selected interval (trends/model/intervalstats.h); a click on an
// instant centres the trend window there, as the peak searcher shows a
// peak, and "Copy" puts the list on the clipboard as tab-separated text.
#pragma once

#include <functional>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>

#include "trends/model/intervalstats.h"

class CMyDiagram;
class ITrendOwner;

class CStatistics : public wxDialog {
public:
    enum { ID_COPY = 1001 };

    // `centre` moves the trend window to an instant of the list.
    CStatistics(wxWindow* parent, const IntervalStats& stats, std::function<void(const Instant&, int64_t)> centre);

    // "Copy": the list as tab-separated text on the clipboard; false when
    // the clipboard could not be opened.
    bool OnCopy();
    const IntervalStats& Stats() const { return m_stats; }
    // The control of a cell of the list (row -1: the header); null outside.
    wxWindow* Cell(int row, int column) const;
    wxButton* CopyButton() { return m_copy; }
    wxButton* CloseButton() { return m_close; }

private:
    IntervalStats m_stats;
    std::function<void(const Instant&, int64_t)> m_centre;
    std::vector<wxWindow*> m_cells;  // (row + 1) x kStatsColumns, the header first
    wxButton *m_copy = nullptr, *m_close = nullptr;
};

// The selection menu's "Statistics of selected interval" on a band: reads
// the statistics of the band's parameters over the window's selection and
// shows them modally over the trend window; presses keep the selection
// while it is open, and it ends the selection when it closes, as the peak
// searcher does.
void ShowIntervalStatistics(CMyDiagram& band, ITrendOwner& owner);
