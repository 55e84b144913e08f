// What the table window does with its frame choice, its mode and its
// sampling, without a window, in the shape of the trend window's state:
// each handler changes the state and says what the window has to do with
// its grid, its strip, its timer and its debug log.
#pragma once

#include <string>
#include <vector>

#include "frames/model/frametable.h"

struct TableState {
    bool live = false;
    int sampling = -1;          // entry of the sample combo, -1 none
    std::string loadedFrame;    // the frame whose rows are built; cleared to force a rebuild
    int frameIndex = -1;        // in the frame table
    // -1, or the database (0-based) every item of the next loaded frame is
    // moved to; it acts once.
    int databaseOverride = -1;
    // A frame is being loaded: a second load (a combo event while the grid
    // is rebuilt) is refused.
    bool loading = false;
    bool hidden = false;
};

// What the window does after a handler.
struct TableAction {
    std::vector<std::string> log;  // debug log lines, in order
    bool title = false;            // "Table - %s" of the loaded frame
    bool rows = false;             // rows built again (override applied) and the grid sized
    bool header = false;           // the time header written
    bool values = false;           // the values and the pictures read
    bool startTimer = false, stopTimer = false;  // the live refresh
    bool refillSampling = false;   // the sample combo filled again
    bool lamps = false;            // mode buttons' lamps and enabling
};

// The frame combo chose `name`: refused while a load runs, nothing but a
// log line for the loaded frame, else the frame of that name is found (the
// last match wins) and loaded. The window then builds the rows, writes the
// header, reads the values and calls FrameLoaded.
TableAction ChooseFrame(TableState& s, const std::string& name, const FrameTable& frames);
// The end of a load: the override has acted.
TableAction FrameLoaded(TableState& s);
// The mode buttons: each switch starts again at "Sample = 250 ms".
TableAction SwitchMode(TableState& s, bool live);
// Leaves live mode where the table is: the sampling and the columns stay.
TableAction HoldLive(TableState& s);
// A sample combo entry; false for one outside the table.
bool ChooseSampling(TableState& s, int index, TableAction& action);
// The window is closed (hidden) and shown again by the main window.
TableAction CloseTable(TableState& s);
