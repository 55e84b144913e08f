// The trend benchmarks' full load of a screen: it ends a second before the
// station's newest record, so its data are valid for the whole run.
#pragma once

#include "trends/model/pointtable.h"

inline LoadRequest FullScreenLoad(const Instant& newest, int screen, int points) {
    LoadRequest r;
    r.full = true;
    r.points = points;
    r.period = PeriodForScreen(screen, points, false, 1);
    r.begin = FromMs(ToMs(newest) - r.period * points - 1000);
    r.mask = 0x0F;
    return r;
}

// One point table for a benchmark program, as large as a window's.
inline PointTable& BenchPointTable() {
    static PointTable* t = new PointTable;
    return *t;
}
