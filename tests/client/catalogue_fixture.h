// A small catalogue for frame tests: S0..S24 share one scale, U0..U9 have
// a scale each, B0 is a bit parameter and V0 shares U0's scale.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "data/catalogue.h"

namespace testsupport {

inline std::shared_ptr<ParamCatalogue> FrameTestCatalogue() {
    auto c = std::make_shared<ParamCatalogue>();
    std::memset(c->records, 0, sizeof c->records);
    int n = 0;
    auto add = [&](const std::string& id, const std::string& units, int type) {
        ParamRecord& r = c->records[n++];
        std::strcpy(r.progId, id.c_str());
        std::strcpy(r.label, ("L" + id).c_str());
        std::strcpy(r.units, units.c_str());
        std::strcpy(r.lowBound, "0.000000");
        std::strcpy(r.highBound, "1.000000");
        r.type = type;
        r.view = 2;
    };
    for (int i = 0; i < 25; ++i) add("S" + std::to_string(i), "bar", 9);
    for (int i = 0; i < 10; ++i) add("U" + std::to_string(i), "u" + std::to_string(i), 9);
    add("B0", "", 15);
    add("V0", "u0", 9);
    c->count = n;
    return c;
}

inline std::string Ref(const std::string& id) { return "N1: " + id; }

} // namespace testsupport
