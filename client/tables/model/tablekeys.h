// The table window's keys, without a window.
#pragma once

#include <vector>

#include "app/model/keys.h"

enum class TableKeyCommand {
    None,  // not a key of the window: it goes on to the focused control
    Step,  // the time columns moved by `steps` sample periods
    Live,  // live mode
    GoTo,  // the date/time dialog of the begin button
    Menu,  // the grid's menu (the picture of the window)
};

struct TableKeyAction {
    TableKeyCommand command = TableKeyCommand::None;
    bool toArchive = false;  // first leave live mode where the table is
    int steps = 0;

    bool operator==(const TableKeyAction& o) const {
        return command == o.command && toArchive == o.toArchive && steps == o.steps;
    }
};

// The action of a key with its modifiers (KeyModifier bits) in a table of
// timeColumns time columns.
TableKeyAction TableKey(Key key, int modifiers, bool live, int timeColumns);

// The window's keys, for its help and tool tips.
const std::vector<KeyHelpLine>& TableKeyHelp();
