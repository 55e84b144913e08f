// The trend window's keys: the key model says what a key does, these run it
// with the same handlers as the mouse and the controls.
#include <algorithm>

#include "trends/trends.h"
#include "widgets/datetime.h"
#include "widgets/datetimedlg.h"
#include "widgets/keyinput.h"
#include "widgets/messages.h"
#include "widgets/windows.h"

void CTrends::OnKey(wxKeyEvent& e) {
    // The key model decides from the key, its modifiers and the window's place. This method only
    // filters that decision and runs it.
    const TrendKeyAction a = TrendKey(KeyOf(e), ModifiersOf(e), KeyPlace());
    // Enter on a focused button or the pictures is theirs.
    if (a.command == TrendKeyCommand::None || m_bandCount == 0 || EnterForFocusedControl(*this, e)) {
        // A skipped key goes on to the focused control. With no bands no key runs.
        // EnterForFocusedControl is asked only once the model has a command.
        e.Skip();
        return;
    }
    RunKey(a);
}

TrendKeyPlace CTrends::KeyPlace() const {
    TrendKeyPlace p;
    p.live = m_state.live;
    p.cursor = m_model.CursorColumn;
    // The columns a click on the time scale selects: 151 .. W - 202.
    p.first = 1;
    // std::max keeps the range from being empty: a time scale narrower than 202 plus kPlotLeft
    // still gives last = 1, the same as first.
    p.last = std::max(1, m_timeScale->GetClientSize().x - 202 - kPlotLeft);
    p.choice = m_state.choice;
    // choices counts the live or archive screen entries, the same list that FillScreenList shows.
    p.choices = static_cast<int>(ScreenEntries(m_state.live).size());
    return p;
}

void CTrends::RunKey(const TrendKeyAction& a) {
    // Live mode is held before the command runs, so the command works on a still archive screen.
    if (a.toArchive) HoldLive();
    switch (a.command) {
    case TrendKeyCommand::Cursor: KeyCursor(a.column, a.scroll, a.extend); break;
    case TrendKeyCommand::Page:
        // A page is one screen of columns: a scroll of -1 with 600 points asks MoveScreen for -600
        // columns. A scroll of zero does nothing.
        if (a.scroll != 0) KeyMoveScreen(a.scroll * m_state.points);
        break;
    case TrendKeyCommand::Oldest: KeyOldest(); break;
    case TrendKeyCommand::Live: EnterLive(); break;
    case TrendKeyCommand::Screen: KeyScreen(a.choice, a.column); break;
    case TrendKeyCommand::GoTo: KeyGoTo(); break;
    case TrendKeyCommand::Marker: KeyMarker(a.column); break;
    case TrendKeyCommand::Clear: ShowChanges(m_model.ClearSelection()); break;
    case TrendKeyCommand::Menu: KeyMenu(a.column); break;
    case TrendKeyCommand::Cameras: ShowCamerasAtCursor(); break;
    case TrendKeyCommand::None: break;
    }
}

void CTrends::HoldLive() {
    if (!m_state.live) return;
    SyncPoints();
    // The readout's column of the live screen stays the cursor's.
    const int cursor = m_model.CursorColumn;
    // The action can clear the cursor column, so the saved column is written back after Apply and
    // selected again in archive mode.
    const TrendAction a = ::HoldLive(m_state);
    SetLamps();
    m_beginButton->Enable(true);
    // As in EnterArchive, stopping the timer ends the live steps, and the list is refilled with
    // the archive screens.
    if (m_timer) m_timer->Stop();
    FillScreenList();
    Apply(a);
    m_model.CursorColumn = cursor;
    ReselectCursor();
}

CMyDiagram* CTrends::KeyBand() {
    if (m_bandCount == 0) return nullptr;
    // The index is clamped to the current bands: m_keyBand 4 left from a five-band frame gives
    // band 2 of three.
    return m_bands[std::clamp(m_keyBand, 0, m_bandCount - 1)];
}

void CTrends::ReselectCursor() {
    const int column = m_model.CursorColumn;
    if (column < 0 || m_state.live) return;
    // The plot column becomes a time-scale x by adding kPlotLeft, the coordinate SelectTime takes
    // from clicks. The false stands in the live position.
    ShowChanges(m_model.SelectTime(kPlotLeft + column, m_timeScale->GetClientSize().x, Axis(), false));
}

void CTrends::KeyCursor(int column, int64_t scroll, bool extend) {
    // With no cursor, the target column is its own anchor. The anchor's instant and epoch ms are
    // read before any scroll, so an extended selection starts at the cursor's old time, not at
    // whatever that column shows after the move.
    const int fromColumn = m_model.CursorColumn >= 0 ? m_model.CursorColumn : column;
    const Instant from = Axis().ColumnToTime(fromColumn);
    const int64_t fromEpochMs = Axis().ColumnEpochMs(fromColumn);
    if (scroll != 0) {
        SyncPoints();
        Apply(MoveScreen(m_state, scroll, m_context.session->Gmt()));
    }
    ShowChanges(m_model.KeyCursor(from, column, extend, m_timeScale->GetClientSize().x, Axis(), m_state.live,
                                   fromEpochMs));
}

void CTrends::KeyMoveScreen(int64_t columns) {
    SyncPoints();
    Apply(MoveScreen(m_state, columns, m_context.session->Gmt()));
    ReselectCursor();
}

void CTrends::KeyOldest() {
    Instant oldest;
    if (!OldestRecorded(*m_context.session, m_mask, oldest)) {
        ShowMessage("Nothing is recorded in the frame's databases.", "Trend", wxOK | wxICON_INFORMATION, this);
        return;
    }
    SyncPoints();
    Apply(PlaceAt(m_state, oldest));
    // Column 1 is the first column KeyPlace lets the cursor reach, so the cursor lands on the
    // oldest record.
    m_model.CursorColumn = 1;
    ReselectCursor();
}

void CTrends::KeyScreen(int choice, int column) {
    if (m_state.live) {
        OnSelectScreen(choice);
        return;
    }
    SyncPoints();
    // In archive mode the screen zooms around the given column, which can change the choice. So
    // the list is refilled and the cursor kept at that column.
    Apply(ZoomScreen(m_state, choice, column, m_context.session->Gmt()));
    FillScreenList();
    m_model.CursorColumn = column;
    ReselectCursor();
}

void CTrends::KeyGoTo() {
    // The dialog opens at the cursor's time, else at the middle column: 600 points give column
    // 300.
    const Instant shown = Axis().ColumnToTime(m_model.CursorColumn >= 0 ? m_model.CursorColumn : m_state.points / 2);
    Instant at;
    {
        CSelectDateTime dlg(this, m_context, "Select date/time", shown.day, shown.time);
        if (dlg.ShowModal() != kDialogDone || !dlg.Chosen().IsValid()) return;
        at = ToInstant(dlg.Chosen());
    }
    CenterOnTime(at.day, at.time);
    // The cursor goes to where the chosen instant now falls on the time scale, less kPlotLeft to
    // make it a plot column.
    m_model.CursorColumn = static_cast<int>(SelectionXOf(Axis(), at, m_timeScale->GetClientSize().x) - kPlotLeft);
    ReselectCursor();
}

void CTrends::KeyMarker(int column) {
    // As "Add marker" of the band's menu: drawn on that band.
    if (CMyDiagram* band = KeyBand()) band->DrawMarker(column);
    // The model records the marker even when no band drew it.
    ShowChanges(m_model.AddMarker(column));
}

void CTrends::KeyMenu(int column) {
    CMyDiagram* band = KeyBand();
    if (!band) return;
    // The menu opens at the column's x and halfway down the band.
    band->ContextMenu(kPlotLeft + column, band->GetClientSize().y / 2);
}
