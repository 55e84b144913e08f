// What the trend and summary benchmarks share: the session on a station's
// four cameras, and the full load of a screen, which ends a second before
// the station's newest record, so its data are valid for the whole run.
#pragma once

#include <string>

#include "data/session.h"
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

// Connects the session to the four cameras of a station made by dvrstation.
inline void ConnectFourCameras(DataSession& session, const std::string& root) {
    std::string paths[4];
    const char* p[4];
    for (int c = 0; c < 4; ++c) {
        paths[c] = root + "/cam" + std::to_string(c + 1);
        p[c] = paths[c].c_str();
    }
    session.Reconnect(p);
}
