/*
 * Each handler changes the window's TableState and returns a TableAction naming what the window
 * must redo. ChooseFrame marks a load as running, and FrameLoaded ends it and drops the database
 * override, so the two are called as a pair. SwitchMode reuses ChooseSampling to reset the sample
 * period.
 */
#include "tables/model/tablestate.h"

#include "tables/model/tablelayout.h"
#include "tables/model/tablemodel.h"

TableAction ChooseFrame(TableState& s, const std::string& name, const FrameTable& frames) {
    TableAction a;
    if (s.loading) {
        a.log.push_back(kLogSelectTwice);
        return a;
    }
    a.log.push_back(kLogSelectStart);
    if (name == s.loadedFrame) {
        a.log.push_back(kLogSelectSame);
        return a;
    }
    s.loading = true;
    s.loadedFrame = name;
    s.frameIndex = -1;
    // The scan never stops early, so with duplicate names the last index stays; no match leaves
    // -1, which PrepareRows turns into an empty row list.
    for (int i = 0; i < frames.Count(); ++i)
        if (frames.records[static_cast<size_t>(i)].name == name) s.frameIndex = i;  // the last match wins
    a.title = true;
    a.rows = true;
    a.log.push_back(kLogBeforeHeader);
    a.header = true;
    a.values = true;
    return a;
}

TableAction FrameLoaded(TableState& s) {
    TableAction a;
    s.databaseOverride = -1;
    s.loading = false;
    a.log.push_back(kLogSelectDone);
    return a;
}

TableAction SwitchMode(TableState& s, bool live) {
    TableAction a;
    s.live = live;
    a.lamps = true;
    a.startTimer = live;
    a.stopTimer = !live;
    a.refillSampling = true;
    ChooseSampling(s, kTableInitialSampling, a);
    return a;
}

TableAction HoldLive(TableState& s) {
    TableAction a;
    if (!s.live) return a;
    s.live = false;
    a.lamps = true;
    a.stopTimer = true;
    return a;
}

bool ChooseSampling(TableState& s, int index, TableAction& a) {
    // The bound is the entry count of kTableSampling, so -1 (no combo selection) or any larger
    // index is refused and the state is left untouched.
    if (index < 0 || index >= static_cast<int>(sizeof kTableSampling / sizeof kTableSampling[0])) return false;
    s.sampling = index;
    a.header = true;
    a.values = true;
    return true;
}

TableAction CloseTable(TableState& s) {
    TableAction a;
    a.stopTimer = true;
    s.hidden = true;
    // Cleared so that the next ChooseFrame rebuilds the rows, even for the same name.
    s.loadedFrame.clear();
    return a;
}
