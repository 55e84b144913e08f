/*
 * Shows one interval's statistics as a grid with one header row and then one row per parameter.
 * m_cells is filled in the same row-major order, which Cell relies on. Non-empty minimum and
 * maximum time cells are links whose click, Enter or Space calls the centre callback with that
 * row's instant and epoch ms. ShowIntervalStatistics reads the stats, brackets the modal run with
 * the model's BeginSearch and EndSearch, and forwards the changes EndSearch returns to the owner.
 */
#include "trends/statistics.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dataobj.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "trends/mydiagram.h"
#include "widgets/fonts.h"
#include "widgets/keyinput.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"

namespace {

// An instant of the list: a link (the generic one, which opens no browser:
// its click is ours) that shows the program's focus frame while Tab has
// brought the keys to it; the toolkit's own focus mark was not drawn, and
// the operator could not see which instant Enter would follow.
class InstantLink : public wxGenericHyperlinkCtrl {
public:
    InstantLink(wxWindow* parent, const wxString& label)
        : wxGenericHyperlinkCtrl(parent, wxID_ANY, label, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxHL_ALIGN_LEFT | wxBORDER_NONE) {
        // The whole label is painted here, so the focus frame can be drawn over it when the link
        // has the keyboard focus.
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetFont(GetFont());
            dc.SetTextForeground(GetForegroundColour());
            dc.DrawText(GetLabel(), GetLabelRect().GetTopLeft());
            if (FocusedInItsWindow(*this)) DrawFocusFrame(dc, wxRect(GetClientSize()));
        });
    }
};

} // namespace

CStatistics::CStatistics(wxWindow* parent, const IntervalStats& stats, std::function<void(const Instant&, int64_t)> centre)
    : wxDialog(parent, wxID_ANY, "Statistics of selected interval", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_stats(stats),
      m_centre(std::move(centre)) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* interval = new wxStaticText(this, wxID_ANY, ToUi(StatsIntervalText(m_stats)));
    interval->SetFont(UiFont(9, true));
    top->Add(interval, 0, wxALL, 8);

    // kStatsColumns columns, with 3 pixels between rows and 14 between columns.
    auto* grid = new wxFlexGridSizer(kStatsColumns, 3, 14);
    for (const std::string& h : StatsHeader()) {
        auto* t = new wxStaticText(this, wxID_ANY, ToUi(h));
        t->SetFont(UiFont(8, true));
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        // Header cells go first, so row -1 in Cell maps to indices 0..kStatsColumns-1.
        m_cells.push_back(t);
    }
    for (const StatsRow& row : m_stats.rows) {
        for (int c = 0; c < kStatsColumns; ++c) {
            const std::string& text = row.cells[static_cast<size_t>(c)];
            // An empty time text stays plain text, because there is no instant to centre on.
            const bool instant = (c == kStatsMinimumTime || c == kStatsMaximumTime) && !text.empty();
            wxWindow* cell = nullptr;
            if (instant) {
                auto* link = new InstantLink(this, ToUi(text));
                const Instant at = c == kStatsMinimumTime ? row.minimumAt : row.maximumAt;
                const int64_t epochMs = c == kStatsMinimumTime ? row.minimumEpochMs : row.maximumEpochMs;
                // The instant and epoch ms are captured by value for this cell; the callback may
                // be empty, and then nothing happens.
                auto centre = [this, at, epochMs] {
                    if (m_centre) m_centre(at, epochMs);
                };
                link->Bind(wxEVT_HYPERLINK, [centre](wxHyperlinkEvent&) { centre(); });
                // Tab reaches the link: Enter or Space follows it as a click does.
                link->Bind(wxEVT_KEY_DOWN, [centre](wxKeyEvent& e) {
                    // Other keys are skipped on, so Tab still moves the focus out of the link.
                    if (PressesFocused(e)) centre();
                    else e.Skip();
                });
                cell = link;
            } else {
                cell = new wxStaticText(this, wxID_ANY, ToUi(text));
            }
            cell->SetFont(UiFont(8));
            grid->Add(cell, 0, wxALIGN_CENTER_VERTICAL);
            m_cells.push_back(cell);
        }
    }
    top->Add(grid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_copy = new wxButton(this, ID_COPY, "Copy");
    m_close = new wxButton(this, wxID_CLOSE, "Close");
    buttons->Add(m_copy, 0, wxALL, 3);
    buttons->Add(m_close, 0, wxALL, 3);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(top);
    PlaceDialog(*this);

    m_copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCopy(); });
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // Every close, whether by the button, Escape or the caption box, ends a modal run with
        // kDialogDone.
        if (IsModal()) EndModal(kDialogDone);
        else Hide();
    });
    CloseOnEscape(*this);
    // The focus starts on Close, so Enter or Space there closes the dialog at once.
    m_close->SetFocus();
}

wxWindow* CStatistics::Cell(int row, int column) const {
    // With kStatsColumns of 8, row 0 column 2 gives index (0+1)*8+2 = 10. Anything outside the
    // header and data rows returns null.
    if (column < 0 || column >= kStatsColumns || row < -1 || row >= static_cast<int>(m_stats.rows.size()))
        return nullptr;
    return m_cells[static_cast<size_t>((row + 1) * kStatsColumns + column)];
}

bool CStatistics::OnCopy() {
    if (!wxTheClipboard->Open()) return false;
    wxTheClipboard->SetData(new wxTextDataObject(ToUi(StatsClipboardText(m_stats))));
    // The text stays on the clipboard after the program ends.
    wxTheClipboard->Flush();
    wxTheClipboard->Close();
    return true;
}

void ShowIntervalStatistics(CMyDiagram& band, ITrendOwner& owner) {
    TrendModel& m = owner.Model();
    const IntervalStats stats = ReadIntervalStats(owner.Session(), band.Model(), m.SelStartEpochMs, m.SelEndEpochMs);
    // While the search is begun, presses on the trend window keep the selection.
    m.BeginSearch();
    {
        // The dialog lives only in this block, so the callback's reference to the band cannot
        // outlive the call, and the dialog is gone before EndSearch.
        CStatistics dlg(wxGetTopLevelParent(&band), stats,
                        [&band](const Instant& at, int64_t epochMs) { band.ShowTimeInMiddle(at, epochMs); });
        dlg.ShowModal();
    }
    owner.ShowChanges(m.EndSearch());
}
