// The trend window's keys, without a window: what a key does given the
// mode, the cursor and the screen list, and the window's list of keys.
#pragma once

#include <cstdint>
#include <vector>

#include "app/model/keys.h"
#include "data/instant.h"
#include "data/session.h"

enum class TrendKeyCommand {
    None,    // not a key of the window: it goes on to the focused control
    Cursor,  // the cursor to `column`, the window moved by `scroll` columns first
    Page,    // the window moved by `scroll` screens (0: only the live switch)
    Oldest,  // the screen starts at the oldest recorded instant
    Live,    // live mode
    Screen,  // the screen list's entry `choice`, the cursor's instant kept at `column`
    GoTo,    // the date/time dialog; the chosen instant in the middle
    Marker,  // a marker at `column`
    Clear,   // no selection, no markers
    Menu,    // the band's menu at `column`
    Cameras, // the main window's cameras at the cursor's instant
};

// Where the window stands when a key is pressed.
struct TrendKeyPlace {
    bool live = false;
    int cursor = -1;           // the readout's plot column, -1 none
    int first = 1, last = 0;   // the columns the cursor may take (a click's)
    int choice = -1;           // entry of the screen list, -1 none
    int choices = 0;           // entries of the list
};

struct TrendKeyAction {
    TrendKeyCommand command = TrendKeyCommand::None;
    bool toArchive = false;  // first leave live mode where the screen is
    int column = -1;
    int64_t scroll = 0;
    bool extend = false;     // Cursor: the selection reaches from where Shift began to the cursor
    int choice = -1;

    bool operator==(const TrendKeyAction& o) const {
        return command == o.command && toArchive == o.toArchive && column == o.column && scroll == o.scroll &&
               extend == o.extend && choice == o.choice;
    }
};

// Columns a Shift+Left/Right moves.
constexpr int kTrendKeyLongStep = 10;

// The action of a key with its modifiers (KeyModifier bits).
TrendKeyAction TrendKey(Key key, int modifiers, const TrendKeyPlace& place);

// The window's keys, for its help and tool tips.
const std::vector<KeyHelpLine>& TrendKeyHelp();

// The oldest recorded instant of the databases of `mask` (bit n-1: database
// n), in the session's clock; false when none of them holds a record.
bool OldestRecorded(const DataSession& session, uint8_t mask, Instant& oldest);
