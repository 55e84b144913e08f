// The configuration of the small databases the tests write directly: one
// 32-bit value "N" recorded once a second.
#pragma once

#include "prm.h"

namespace testdb {

inline dvrdb::DbConfig OneValue(int months) {
    dvrdb::DbConfig c;
    c.periodMs = 1000;
    c.months = months;
    c.pictureWidth = 32;
    c.pictureHeight = 32;
    dvrdb::ParamDef p;
    p.type = 6;
    p.progId = "N";
    p.name = "Number";
    p.accuracy = "%d";
    c.params.push_back(p);
    dvrdb::AssignOffsets(c);
    return c;
}

} // namespace testdb
