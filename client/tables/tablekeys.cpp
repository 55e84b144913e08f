// The table window's keys: the key model says what a key does, these run it
// with the handlers of the buttons.
#include "tables/tableswnd.h"
#include "widgets/keyinput.h"

void CTables::OnKey(wxKeyEvent& e) {
    const TableKeyAction a = TableKey(KeyOf(e), ModifiersOf(e), m_state.live, m_model.TimeColumns());
    if (a.command == TableKeyCommand::None) {
        e.Skip();
        return;
    }
    RunKey(a);
}

void CTables::RunKey(const TableKeyAction& a) {
    if (a.toArchive) Apply(HoldLive(m_state));
    switch (a.command) {
    case TableKeyCommand::Step: Step(a.steps); break;
    case TableKeyCommand::Live: EnterLive(); break;
    case TableKeyCommand::GoTo: SetBeginTime(); break;
    // Over the grid's first cell, where a right click would open it.
    case TableKeyCommand::Menu: PictureMenu(ScreenToClient(m_grid->GetGridWindow()->ClientToScreen(wxPoint(20, 10)))); break;
    case TableKeyCommand::None: break;
    }
}
