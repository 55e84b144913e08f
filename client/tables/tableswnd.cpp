/*
 * Builds and runs the table window: a frame combo, mode buttons, sampling and camera choices, a
 * picture strip and a grid with a time header in row 0, one row per item and a unit column last.
 * User events go through the state handlers, and Apply carries out their TableAction in a fixed
 * order: log, title, lamps, timer, sampling, rows, header, values, then FrameLoaded. Values come
 * from TableModel reading the session, while m_shown and m_shownHeader keep the texts already in
 * the grid so only changed cells are written. Closing only hides the window, and ShowTablesWindow
 * shows the hidden one again.
 */
#include "tables/tableswnd.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/model/logs.h"
#include "app/model/snapshot.h"
#include "frames/createframe.h"
#include "platform/clock.h"
#include "tables/exportdlg.h"
#include "tables/model/tablelayout.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "widgets/icons.h"

namespace {

const wxColour kRowLabelColour(221, 221, 255);
const wxColour kTimeColour(255, 255, 0);
const wxColour kUnitsColour(208, 255, 208);

// Client area of the first display; the constructor takes the window size, its width and height
// margins and the column count from it.
wxRect WorkArea() { return wxDisplay(0u).GetClientArea(); }

} // namespace

// The order matters: the controls and the frame combo exist before OnSelectFrame loads a frame,
// and the mode is entered last, after the rows are built.
CTables::CTables(wxWindow* parent, const WindowContext& context, const std::string& frameName, int databaseOverride,
                 bool live, uint16_t startDay, int32_t startTime)
    : wxFrame(parent, wxID_ANY, "Table", wxPoint(0, 0), WorkArea().GetSize()),
      m_ctx(context),
      m_width(WorkArea().width - 9),
      m_height(WorkArea().height - 70),
      m_model(TableColumns(WorkArea().width - 9)),
      m_timer(this) {
    // Set before the first OnSelectFrame so that PrepareRows moves the items; FrameLoaded then
    // resets it to -1, so it acts on this load only.
    m_state.databaseOverride = databaseOverride;
    InitBuffer(m_pictureBuffer);
    SetResIcon(*this, ToUi(m_ctx.programFolder), "MenuFrame_Table.ico");
    m_on = Icon("Button_ON.ico");
    m_off = Icon("Button_OFF.ico");
    BuildControls();

    FillFrameCombo();
    // The match is exact and case-sensitive; a name not in the combo falls back to entry 0, and an
    // empty combo leaves no selection, so ChooseFrame gets an empty name.
    const int named = frameName.empty() ? wxNOT_FOUND : m_frameCombo->FindString(ToUi(frameName), true);
    if (m_frameCombo->GetCount() > 0) m_frameCombo->SetSelection(named != wxNOT_FOUND ? named : 0);
    OnSelectFrame();

    Bind(wxEVT_TIMER, &CTables::OnTimer, this);
    Bind(wxEVT_CLOSE_WINDOW, &CTables::OnCloseWindow, this);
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
    // The grid's context menu: the picture of the window, to a file or the clipboard.
    auto pictureMenu = [this](wxGridEvent& e) { PictureMenu(ScreenToClient(m_grid->ClientToScreen(e.GetPosition()))); };
    m_grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, pictureMenu);
    m_grid->Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, pictureMenu);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
        e.Skip();
        // The cursor moves after the event.
        CallAfter([this] {
            // The strip is redrawn only when the marked slot changes, so moving the cursor between
            // rows of one column costs no redraw.
            const int marked = m_strip->Strip().Marked();
            MarkStripAtCursor();
            if (m_strip->Strip().Marked() != marked) m_strip->RedrawStrip();
        });
    });
    // Archive mode needs the given day and time: SetUtc comes first because SetStart converts the
    // instant to epoch ms in the model's current clock.
    if (live) {
        EnterLive();
    } else {
        m_model.SetUtc(m_ctx.session->Gmt());
        m_model.SetStart(Instant{startDay, startTime});
        EnterArchive();
    }
}

CTables::~CTables() {
    // Stopped first so that no tick reaches LiveRefresh while the window is torn down.
    m_timer.Stop();
    // The children's handlers reach into this window: they go while it is
    // still whole.
    DestroyChildren();
    FreeBuffer(m_pictureBuffer);
}

wxBitmap CTables::Icon(const char* file) const { return ResBitmap(ToUi(m_ctx.programFolder), file); }

void CTables::BuildControls() {
    const long style = kBtnAutoDraw | kBtnLeft;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    m_frameCombo = new wxChoice(this, ID_FRAME, wxDefaultPosition, wxSize(190, -1));
    m_liveButton = new wxBitmapTextButton(this, ID_LIVE, m_off, wxDefaultPosition, wxSize(120, 23), style,
                                          wxDefaultValidator, "Live streaming");
    m_archiveButton = new wxBitmapTextButton(this, ID_ARCHIVE, m_off, wxDefaultPosition, wxSize(80, 23), style,
                                             wxDefaultValidator, "Archive");
    // At least 130 and 90 pixels wide, and wide enough for the longest
    // entry: GTK's drop-down takes more room than the 130 x 20 it had.
    m_sampleCombo = new wxChoice(this, ID_SAMPLING, wxDefaultPosition, wxDefaultSize);
    // Filled before its best size is asked, so the minimum width covers the longest sampling
    // label.
    FillSampleCombo();
    m_sampleCombo->SetFont(UiFont(8));
    m_sampleCombo->SetMinSize(wxSize(std::max(130, m_sampleCombo->GetBestSize().x), -1));
    // Drawn like the other buttons: the toolkit's push button has no room
    // for its label at 25 x 23.
    m_back = new wxBitmapTextButton(this, ID_BACK, wxBitmap(), wxDefaultPosition, wxSize(25, 23), kBtnAutoDraw,
                                    wxDefaultValidator, "<-");
    m_forward = new wxBitmapTextButton(this, ID_FORWARD, wxBitmap(), wxDefaultPosition, wxSize(25, 23), kBtnAutoDraw,
                                       wxDefaultValidator, "->");
    m_begin = new wxBitmapTextButton(this, ID_BEGIN, Icon("Wnd_Time.ico"), wxDefaultPosition, wxSize(23, 23), style,
                                     wxDefaultValidator, wxEmptyString);
    m_begin->SetToolTip("Set begin date/time\nCtrl+G: go to a date and time");
    m_modify = new wxBitmapTextButton(this, ID_MODIFY, Icon("Wnd_Modify.ico"), wxDefaultPosition, wxSize(23, 23),
                                      style, wxDefaultValidator, wxEmptyString);
    m_modify->SetToolTip("Modify frame");
    row1->Add(new wxStaticText(this, wxID_ANY, "Frame:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row1->Add(m_frameCombo, 0, wxALIGN_CENTER_VERTICAL);
    row1->Add(new wxStaticText(this, wxID_ANY, " Mode:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    for (wxWindow* w : {static_cast<wxWindow*>(m_liveButton), static_cast<wxWindow*>(m_archiveButton),
                        static_cast<wxWindow*>(m_sampleCombo), static_cast<wxWindow*>(m_back),
                        static_cast<wxWindow*>(m_forward), static_cast<wxWindow*>(m_begin),
                        static_cast<wxWindow*>(m_modify)})
        row1->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
    row1->AddStretchSpacer();
    row1->AddStretchSpacer();
    top->Add(row1, 0, wxALL | wxEXPAND, 10);

    auto* row2 = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString cameras;
    // Four entries, matching the 0..3 range that SetCamera accepts.
    for (int c = 1; c <= 4; ++c) cameras.Add(wxString::Format("Camera #%d", c));
    m_cameraCombo = new wxChoice(this, ID_CAMERA, wxDefaultPosition, wxDefaultSize, cameras);
    m_cameraCombo->SetSelection(0);
    m_cameraCombo->SetFont(UiFont(8));
    m_cameraCombo->SetMinSize(wxSize(std::max(90, m_cameraCombo->GetBestSize().x), -1));
    row2->Add(m_cameraCombo, 0, wxLEFT | wxALIGN_TOP, 10);
    m_strip = new CVideoDiagram(this, wxDefaultPosition, wxSize(m_width - 410, 140), m_ctx);
    row2->Add(m_strip, 0, wxLEFT, 10);
    top->Add(row2, 0);

    const int columns = m_model.Columns();
    m_grid = new wxGrid(this, ID_GRID, wxDefaultPosition, wxSize(m_width - 25, m_height - 55),
                        wxVSCROLL | wxSUNKEN_BORDER);
    // One row until PrepareRows rebuilds the grid; row 0 holds the time header and the items
    // follow from row 1.
    m_grid->CreateGrid(1, columns);
    m_grid->SetRowLabelSize(kRowLabelWidth);
    m_grid->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTRE);
    m_grid->SetLabelBackgroundColour(kRowLabelColour);
    // Column labels are hidden: the times are written into the cells of row 0 instead.
    m_grid->SetColLabelSize(0);
    m_grid->SetDefaultRowSize(kRowHeight, true);
    m_grid->SetDefaultCellBackgroundColour(*wxWHITE);
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    // "hh:mm:ss.mmm" whole in a 78-pixel column.
    m_grid->SetDefaultCellFont(UiFont(8));
    m_grid->SetLabelFont(UiFont(8, true));
    m_grid->EnableEditing(false);
    // Tab and Shift+Tab go on to the window's other controls: the grid's
    // own Tab moved its cursor along a row and stopped at its end, so the
    // keyboard never left it.
    m_grid->SetTabBehaviour(wxGrid::Tab_Leave);
    m_grid->DisableDragRowSize();
    m_grid->DisableDragColSize();
    m_grid->DisableDragGridSize();
    // Every column but the last shows a time; the last one holds the units.
    for (int c = 0; c < columns - 1; ++c) m_grid->SetColSize(c, kTimeColumnWidth);
    m_grid->SetColSize(columns - 1, kUnitColumnWidth);
    top->Add(m_grid, 0, wxLEFT | wxTOP, 10);
    SetSizer(top);

    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectFrame(); }, ID_FRAME);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetSampling(m_sampleCombo->GetSelection()); }, ID_SAMPLING);
    Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { SetCamera(m_cameraCombo->GetSelection()); }, ID_CAMERA);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterLive(); }, ID_LIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EnterArchive(); }, ID_ARCHIVE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(+1); }, ID_FORWARD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(-1); }, ID_BACK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetBeginTime(); }, ID_BEGIN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ModifyFrame(); }, ID_MODIFY);
    // The keys reach the window whichever control has the focus.
    Bind(wxEVT_CHAR_HOOK, &CTables::OnKey, this);
    m_back->SetToolTip("One sample back (Left; PageUp: a screen)");
    m_forward->SetToolTip("One sample forward (Right; PageDown: a screen)");
    m_liveButton->SetToolTip("Live mode (End)");
}

void CTables::FillFrameCombo() {
    m_frameCombo->Clear();
    for (const FrameRecord& r : m_ctx.frames->records)
        if (r.kind == FRAME_TABLE) m_frameCombo->Append(ToUi(r.name));
}

void CTables::FillSampleCombo() {
    m_sampleCombo->Clear();
    for (const SamplingChoice& c : kTableSampling) m_sampleCombo->Append(c.label);
}

void CTables::OnSelectFrame() {
    Apply(ChooseFrame(m_state, FromUi(m_frameCombo->GetStringSelection()), *m_ctx.frames));
}

// The order is what the window needs: the model's period is set before the header and values use
// it, the rows exist before they are filled, and FrameLoaded runs last, so its log line comes
// after the others and the override is dropped only after PrepareRows has used it.
void CTables::Apply(const TableAction& a) {
    if (m_ctx.debugLog)
        for (const std::string& line : a.log) m_ctx.debugLog->Write(line);
    if (a.title) SetTitle(ToUi("Table - " + m_state.loadedFrame));
    if (a.lamps) {
        const bool live = m_state.live;
        m_archiveButton->SetBitmapLabel(live ? m_off : m_on);
        m_liveButton->SetBitmapLabel(live ? m_on : m_off);
        m_archiveButton->Refresh();
        m_liveButton->Refresh();
        m_begin->Enable(!live);
        m_forward->Enable(!live);
        m_back->Enable(!live);
    }
    if (a.startTimer) m_timer.Start(500);
    if (a.stopTimer) m_timer.Stop();
    if (a.refillSampling) FillSampleCombo();
    // Runs on every action, not only a sampling change, so the combo and the model's period follow
    // the state; with sampling -1 neither is touched.
    if (m_state.sampling >= 0) {
        if (m_sampleCombo->GetSelection() != m_state.sampling) m_sampleCombo->SetSelection(m_state.sampling);
        m_model.SetPeriod(kTableSampling[m_state.sampling].period);
    }
    if (a.rows) {
        PrepareRows();
        const wxRect work = WorkArea();
        m_height = work.height - 140;
        // The width comes from the work area and the height from TableGridHeight for the current
        // item count.
        const wxSize size(work.width - 44, TableGridHeight(m_grid->GetColLabelSize(),
                                                           static_cast<int>(m_model.Rows().size()), work.height));
        m_grid->SetSize(size);
        m_grid->SetMinSize(size);
        Layout();
    }
    if (a.header) DrawTimeHeader();
    if (a.values) FillValues();
    // The recursion ends at once: FrameLoaded's action sets no rows, header or values.
    if (a.rows) Apply(FrameLoaded(m_state));
}

// refs refers into the frame table when a frame was found, so the override rewrites that record's
// items; with no frame it binds to the empty local list and the table gets no item rows.
void CTables::PrepareRows() {
    std::vector<std::string> none;
    std::vector<std::string>& refs =
        m_state.frameIndex >= 0 ? m_ctx.frames->records[static_cast<size_t>(m_state.frameIndex)].tableParams : none;
    // The override moves the items of the frame in memory; Frames.ini keeps them.
    if (m_state.databaseOverride != -1) ApplyDatabaseOverride(refs, m_state.databaseOverride);
    m_model.SetRows(TableRows(*m_ctx.session->Catalogue(), refs));

    const int columns = m_model.Columns();
    const int n = static_cast<int>(m_model.Rows().size());
    m_grid->BeginBatch();
    // Every row goes, the header included, and n + 1 come back: row 0 for the times and rows 1..n
    // for the items, so item k - 1 of the model sits in grid row k.
    if (m_grid->GetNumberRows() > 0) m_grid->DeleteRows(0, m_grid->GetNumberRows());
    m_grid->AppendRows(n + 1);
    // One empty shown text per item and time column, so the next FillValues writes every set cell;
    // clearing m_shownHeader does the same for the header.
    m_shown.assign(static_cast<size_t>(n), std::vector<std::string>(static_cast<size_t>(columns - 1)));
    m_shownHeader.clear();
    m_headerTwoLines = false;  // the new first row has the default height
    for (int k = 1; k <= n; ++k) {
        const TableRow& row = m_model.Rows()[static_cast<size_t>(k - 1)];
        m_grid->SetRowLabelValue(k, ToUi(row.label));
        // An item the catalogue does not know gets only its row label; its cells keep the
        // defaults, with no units, colour or alignment.
        if (!row.found) continue;
        m_grid->SetCellValue(k, columns - 1, ToUi(row.units));
        m_grid->SetCellBackgroundColour(k, columns - 1, kUnitsColour);
        for (int j = 0; j < columns; ++j) {
            // Row 0's time cells are coloured here, once per found item; with no found item they
            // keep the default white.
            if (j < columns - 1) m_grid->SetCellBackgroundColour(0, j, kTimeColour);
            m_grid->SetCellAlignment(k, j, wxALIGN_CENTRE, wxALIGN_CENTRE);
        }
    }
    // The header row is centred whether or not any item was found.
    for (int j = 0; j < columns; ++j) m_grid->SetCellAlignment(0, j, wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->EndBatch();
}

void CTables::DrawTimeHeader() {
    // The columns are told in the session's clock of the moment.
    m_model.SetUtc(m_ctx.session->Gmt());
    const std::vector<std::string> texts = m_model.TimeHeader();
    m_grid->BeginBatch();
    m_shownHeader.resize(texts.size());
    bool twoLines = false;
    for (size_t i = 0; i < texts.size(); ++i) {
        // A zone offset goes on a line of its own: "hh:mm:ss.mmm" fills the column.
        const std::string cell = TimeHeaderCellText(texts[i]);
        // Computed before the skip below, so an unchanged split cell still counts towards the
        // two-line height.
        twoLines = twoLines || cell != texts[i];
        // Only header cells whose text changed are written.
        if (cell == m_shownHeader[i]) continue;
        m_grid->SetCellValue(0, static_cast<int>(i), ToUi(cell));
        m_shownHeader[i] = cell;
    }
    // The height changes only when the split state flips: AutoSizeRow grows row 0 to fit two
    // lines, and going back sets kRowHeight, since max(kRowHeight, 0) is kRowHeight.
    if (twoLines != m_headerTwoLines) {
        m_headerTwoLines = twoLines;
        if (twoLines) m_grid->AutoSizeRow(0, false);
        m_grid->SetRowSize(0, std::max(kRowHeight, twoLines ? m_grid->GetRowSize(0) : 0));
    }
    m_grid->EndBatch();
}

void CTables::FillValues() {
    const size_t n = m_model.Rows().size();
    // A grid whose rows are not built yet is not filled.
    if (m_grid->GetNumberRows() >= static_cast<int>(n) + 1) {
        m_model.ReadValues(*m_ctx.session);
        const auto& cells = m_model.Cells();
        m_grid->BeginBatch();
        for (size_t k = 0; k < n; ++k) {
            for (int i = 0; i < m_model.TimeColumns(); ++i) {
                const TableCell& cell = cells[k][static_cast<size_t>(i)];
                // An unset cell keeps whatever the grid showed before, as TableCell describes for
                // unknown parameters.
                if (!cell.set) continue;
                // Value cells keep the grid's white background and black
                // text; only a changed text is set.
                std::string& shown = m_shown[k][static_cast<size_t>(i)];
                // After PrepareRows every shown text is empty, so only an empty value is skipped
                // on the first fill; later, any unchanged text is.
                if (cell.text == shown) continue;
                m_grid->SetCellValue(static_cast<int>(k) + 1, i, ToUi(cell.text));
                // Called with the old text before shown is updated, so FitValue can tell when a
                // long value is replaced.
                FitValue(static_cast<int>(k) + 1, i, cell.text, shown);
                shown = cell.text;
            }
        }
        m_grid->SetRowLabelValue(0, wxEmptyString);
        m_grid->EndBatch();
    }
    // The strip is refilled even when the grid rows are not ready, sized to the strip's current
    // client width and read from the chosen camera's database.
    FillTableStrip(*m_ctx.session, m_camera, m_strip->GetClientSize().x, m_model, m_strip->Strip(), m_pictureBuffer,
                   m_pictures);
    // Marked after the fill, so the mark refers to the slots just built.
    MarkStripAtCursor();
    m_strip->RedrawStrip();
}

void CTables::FitValue(int row, int column, const std::string& text, const std::string& before) {
    // A value wider than its cell ends in "...": centred and cut at both
    // ends, a long number (an energy counter's 13 digits) would read as
    // another number.
    const bool mayNotFit = text.size() >= kCellTextMayNotFit;
    // When both the old and the new text are short, the fit mode stays as it is. When only the old
    // text was long, the width stays 0 without measuring, and CellTextCut decides with that width.
    if (!mayNotFit && before.size() < kCellTextMayNotFit) return;
    int width = 0, height = 0;
    if (mayNotFit) {
        const wxFont font = m_grid->GetDefaultCellFont();
        // Measured in the grid's default cell font, the one the value cells are drawn in.
        m_grid->GetTextExtent(ToUi(text), &width, &height, nullptr, nullptr, &font);
    }
    m_grid->SetCellFitMode(row, column,
                           CellTextCut(width, m_grid->GetColSize(column)) ? wxGridFitMode::Ellipsize() : wxGridFitMode());
}

void CTables::MarkStripAtCursor() {
    PictureStrip& strip = m_strip->Strip();
    const int column = m_grid->GetGridCursorCol();
    // The mark goes to the slot nearest the cursor column's instant; the unit column or no cursor
    // (-1) clears it with -1.
    strip.Mark(column >= 0 && column < m_model.TimeColumns()
                   ? strip.NearestSlot(m_model.ColumnTime(column), m_strip->GetClientSize().x)
                   : -1);
}

// Leaves live mode first, since a live tick would move the start again; an epoch value, when
// given, is used instead of the instant, so it can name one run of a repeated hour.
void CTables::ShowInstant(const Instant& at, std::optional<int64_t> epochMs) {
    if (m_state.live) EnterArchive();
    if (epochMs) m_model.SetStartEpochMs(*epochMs);
    else m_model.SetStart(at);
    DrawTimeHeader();
    // The cursor goes to the first item row, or to the header when there is none, so the strip
    // mark follows the new columns.
    if (m_grid->GetNumberRows() > 0) m_grid->SetGridCursor(m_grid->GetNumberRows() > 1 ? 1 : 0, 0);
    FillValues();
}

// Composes the strip and the whole grid, each at its offset in this window, under a caption with
// the frame, the start and the last column's time.
wxImage CTables::Picture() {
    std::vector<SnapshotPiece> pieces;
    auto place = [this](wxWindow* w) { return ScreenToClient(w->ClientToScreen(wxPoint(0, 0))); };
    const wxSize strip = m_strip->GetClientSize();
    if (strip.x > 0 && strip.y > 0)
        pieces.push_back({m_strip->Picture(), place(m_strip)});
    // The whole grid, every row, as the grid draws itself.
    int width = m_grid->GetRowLabelSize() + 1, height = m_grid->GetColLabelSize() + 1;
    for (int c = 0; c < m_grid->GetNumberCols(); ++c) width += m_grid->GetColSize(c);
    for (int r = 0; r < m_grid->GetNumberRows(); ++r) height += m_grid->GetRowSize(r);
    if (m_grid->GetNumberRows() > 0 && m_grid->GetNumberCols() > 0) {
        wxBitmap bmp(width, height, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            m_grid->Render(dc, wxPoint(0, 0), wxSize(width, height));
        }
        pieces.push_back({bmp.ConvertToImage(), place(m_grid)});
    }
    // max with 0 keeps the index at 0 for a model with no time column.
    const Instant end = m_model.ColumnTime(std::max(0, m_model.TimeColumns() - 1));
    return ComposeSnapshot(pieces, SnapshotCaption(m_state.loadedFrame, m_model.Start(), end, m_ctx.stationName));
}

void CTables::SavePicture() {
    const wxImage picture = Picture();
    const std::string path =
        SaveSnapshot(this, picture, SnapshotFileName(m_state.loadedFrame, m_model.Start()), chooseFile);
    // Only a non-empty path, that is a file that was written, is kept in m_savedPicture.
    if (!path.empty()) m_savedPicture = path;
}

void CTables::CopyPicture() { CopySnapshot(this, Picture()); }

void CTables::EnterLive() { Apply(SwitchMode(m_state, true)); }

void CTables::EnterArchive() { Apply(SwitchMode(m_state, false)); }

void CTables::SetSampling(int index) {
    TableAction a;
    // An index that ChooseSampling refuses changes nothing, and no action is applied.
    if (ChooseSampling(m_state, index, a)) Apply(a);
}

void CTables::SetCamera(int index) {
    // Only cameras 0..3 are taken; the combo is set only when it differs, as when the call does
    // not come from the combo itself.
    if (index < 0 || index > 3) return;
    m_camera = index;
    if (m_cameraCombo->GetSelection() != index) m_cameraCombo->SetSelection(index);
    m_strip->SetDatabase(index);
    FillValues();
}

void CTables::Step(int steps) {
    DisabledWhileBusy busy{m_forward, m_back};
    m_model.Step(steps);
    DrawTimeHeader();
    FillValues();
}

void CTables::PictureMenu(const wxPoint& at) {
    wxMenu menu;
    menu.Append(ID_SAVE_PICTURE, "Save picture...");
    menu.Append(ID_COPY_PICTURE, "Copy picture");
    const int chosen = GetPopupMenuSelectionFromUser(menu, at);
    if (chosen == ID_SAVE_PICTURE) SavePicture();
    else if (chosen == ID_COPY_PICTURE) CopyPicture();
}

void CTables::SetBeginTime() {
    const Instant start = m_model.Start();
    // The dialog opens on the first column's current day and time.
    CSelectDateTime dlg(this, m_ctx, "Select date/time", start.day, start.time);
    // Any result but kDialogDone leaves the start as it was.
    if (dlg.ShowModal() != kDialogDone) return;
    ApplyBeginTime(dlg.Chosen());
}

void CTables::ApplyBeginTime(const wxDateTime& chosen) {
    m_model.SetStart(ToInstant(chosen));
    DrawTimeHeader();
    FillValues();
}

void CTables::ModifyFrame() {
    const std::string name = FromUi(m_frameCombo->GetStringSelection());
    {
        // Scoped so the dialog is gone before the combo and the rows are rebuilt.
        CCreateFrame dlg(this, m_ctx, name);
        dlg.ShowModal();
    }
    const int selected = m_frameCombo->GetSelection();
    // If the selected name is no longer in the frame table, its entry is removed and the first
    // remaining one is selected, or none when the combo is empty.
    if (selected != wxNOT_FOUND && m_ctx.frames->Find(FromUi(m_frameCombo->GetString(selected))) < 0) {
        m_frameCombo->Delete(static_cast<unsigned>(selected));
        if (m_frameCombo->GetCount() > 0) m_frameCombo->SetSelection(0);
        else m_frameCombo->SetSelection(wxNOT_FOUND);
    }
    if (m_ctx.debugLog) m_ctx.debugLog->Write(kLogModifyDone);
    // Cleared so that OnSelectFrame rebuilds the rows even when the name is unchanged, and the
    // edited items show.
    m_state.loadedFrame.clear();
    OnSelectFrame();
}

void CTables::LiveRefresh() {
    // A tick is skipped while the openDialogs count is not zero.
    if (*m_ctx.openDialogs != 0) return;
    // The clock is read again on each tick, so a change of the session's GMT setting reaches the
    // header; SetLive then replaces the start.
    m_model.SetUtc(m_ctx.session->Gmt());
    m_model.SetLive(platform::NowEpochMs());
    DrawTimeHeader();
    FillValues();
}

void CTables::OnTimer(wxTimerEvent&) {
    // Ticks that arrive after leaving live mode are ignored.
    if (m_state.live) LiveRefresh();
}

void CTables::CloseWindow() {
    Apply(CloseTable(m_state));
    Hide();
    // The window is only hidden; the openFrames count goes down here and back up in
    // ShowTablesWindow when the hidden window is shown.
    --*m_ctx.openFrames;
}

void CTables::OnCloseWindow(wxCloseEvent& e) {
    // The close is vetoed whenever it can be, so the window stays for ShowTablesWindow to reuse;
    // the hidden flag keeps a second close from lowering openFrames twice.
    if (e.CanVeto()) e.Veto();
    if (!m_state.hidden) CloseWindow();
}

// The frame list may have changed while the window was hidden, so the combo is refilled and set to
// its first entry; CloseTable cleared loadedFrame, so OnSelectFrame rebuilds. The timer that
// CloseTable stopped starts again only in live mode.
void CTables::ShowAgain() {
    FillFrameCombo();
    if (m_frameCombo->GetCount() > 0) m_frameCombo->SetSelection(0);
    else m_frameCombo->SetSelection(wxNOT_FOUND);
    OnSelectFrame();
    if (m_state.live) m_timer.Start(500);
    m_state.hidden = false;
}

// Looks among all top-level windows for a table window whose parent is the main window (the last
// match wins) and counts it again only if it was hidden. Otherwise a new window opens in archive
// mode with no named frame and no override.
CTables* ShowTablesWindow(wxWindow* mainWindow, const WindowContext& context, Instant& viewInstant) {
    CTables* tables = nullptr;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* t = dynamic_cast<CTables*>(w); t && t->GetParent() == mainWindow) tables = t;
    if (tables) {
        if (tables->Hidden()) ++*context.openFrames;
        tables->ShowAgain();
    } else {
        uint16_t day = 1;
        int32_t time = 0;
        dbGetActualRecTime(context.session->Handle(0), &day, &time);
        // The newest record's local instant, named in the session's clock.
        if (day != 1 && time != 0)
            viewInstant = InstantOfEpochMs(EpochMsOf(Instant{day, time}, false), context.session->Gmt());
        ++*context.openFrames;
        tables = new CTables(mainWindow, context, std::string(), -1, false, viewInstant.day, viewInstant.time);
    }
    tables->Show();
    tables->Iconize(false);
    return tables;
}
