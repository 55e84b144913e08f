// Samples made by hand for the trend tests: a resolver over a fixed set of
// parameters, a catalogue of them, and a point table whose columns hold
// chosen values and status words.
//
// Parameters: A0..A9 32-bit floats at offsets 0..36, W an unsigned 16-bit
// word at 40 with the bit parameters B0..B3 ("W|0".."W|3"), ConfigUPO an
// unsigned 16-bit word at 42, I0 a signed 32-bit integer at 44.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"
#include "data/sample.h"
#include "data/session.h"
#include "station_clock.h"
#include "tempdir.h"
#include "trends/model/pointtable.h"

namespace trendtest {

inline Instant At(uint16_t day, int32_t time) {
    Instant i;
    i.day = day;
    i.time = time;
    return i;
}
// ms of a time of day.
constexpr int32_t H(int h, int m = 0, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// A recorded station of two cameras (24 minutes of history, on the tests'
// station clock), made once.
inline const std::string& Station() {
    static testsupport::TempDir* dir = new testsupport::TempDir;
    static std::string root = [] {
        const std::string r = dir->path() + "/st";
        const std::string cmd = std::string(DVRSTATION) + " create '" + r + "' --cameras 2 --hours 0.4 --picture 32x24" +
                                testsupport::kStationClock + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
        return r;
    }();
    return root;
}
// Opens its two cameras as databases 0 and 1.
inline void ConnectStation(DataSession& session) {
    const std::string p1 = Station() + "/cam1", p2 = Station() + "/cam2";
    const char* paths[4] = {p1.c_str(), p2.c_str(), "", ""};
    session.Reconnect(paths);
}

constexpr uint32_t kKey = 4242;
constexpr int kRecordSize = 48;

inline std::map<std::string, DbValueInfo>& Params() {
    static std::map<std::string, DbValueInfo> p = [] {
        std::map<std::string, DbValueInfo> m;
        static const char* const names[10] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9"};
        for (int i = 0; i < 10; ++i) m[names[i]] = DbValueInfo{9, "%.1f", 4 * i};
        m["W"] = DbValueInfo{3, "%u", 40};
        m["B0"] = DbValueInfo{15, "W|0", 0};
        m["B1"] = DbValueInfo{15, "W|1", 0};
        m["B2"] = DbValueInfo{15, "W|2", 0};
        m["B3"] = DbValueInfo{15, "W|3", 0};
        m["ConfigUPO"] = DbValueInfo{12, "%d", 42};
        m["I0"] = DbValueInfo{6, "%d", 44};
        return m;
    }();
    return p;
}

inline const DbValueInfo* Resolver(uint32_t key, const char** name) {
    if (key != kKey || !name || !*name) return nullptr;
    auto it = Params().find(*name);
    return it == Params().end() ? nullptr : &it->second;
}

// Column `column` of database `db`: a read sample with the status word and
// a zeroed record, then the values.
inline void SetColumn(PointTable& t, int column, int db, uint16_t status,
                      const std::map<std::string, double>& values = {}) {
    SampleBuffer& b = t[column].buffers[db];
    DbDescriptor d{};
    d.recordSize = kRecordSize;
    d.keyWithHeader = kKey;
    d.resolver = &Resolver;
    for (SampleSection& s : b.section) {
        if (s.capacity != kRecordSize + 16) {
            delete[] s.data;
            s.data = new uint8_t[kRecordSize + 16];
            s.capacity = kRecordSize + 16;
        }
        std::memcpy(s.descriptor, &d, sizeof d);
        std::memset(s.data, 0, kRecordSize + 16);
        s.current = s.data;
        std::memcpy(s.data, &status, 2);
    }
    uint8_t* record = b.section[2].data + 16;
    for (const auto& v : values) {
        const DbValueInfo& info = Params().at(v.first);
        if (info.type == 9) {
            const float f = static_cast<float>(v.second);
            std::memcpy(record + info.offset, &f, 4);
        } else if (info.type == 3 || info.type == 12) {
            const uint16_t w = static_cast<uint16_t>(v.second);
            std::memcpy(record + info.offset, &w, 2);
        } else if (info.type == 6) {
            const int32_t n = static_cast<int32_t>(v.second);
            std::memcpy(record + info.offset, &n, 4);
        }
    }
}

// The same value of one parameter in columns [from, to).
inline void SetRun(PointTable& t, int from, int to, int db, const std::string& id, double v) {
    for (int c = from; c < to; ++c) SetColumn(t, c, db, DB_STATUS_CURRENT, {{id, v}});
}

struct Rec {
    std::string id, name, units, low, high, accuracy;
    int type;
};

// A catalogue of the given records, in order.
inline std::shared_ptr<ParamCatalogue> Catalogue(const std::vector<Rec>& recs) {
    auto c = std::make_shared<ParamCatalogue>();
    std::memset(c->records, 0, sizeof c->records);
    for (const Rec& r : recs) {
        ParamRecord& p = c->records[c->count++];
        std::strcpy(p.progId, r.id.c_str());
        std::strcpy(p.name, r.name.c_str());
        std::strcpy(p.label, r.name.c_str());
        std::strcpy(p.units, r.units.c_str());
        std::strcpy(p.lowBound, r.low.c_str());
        std::strcpy(p.highBound, r.high.c_str());
        std::strcpy(p.accuracy, r.accuracy.c_str());
        p.type = r.type;
        p.view = 2;
        p.status = 1;
    }
    return c;
}

// A0..A9 with ranges 0..100 and units "u<i>" (a scale each), B0..B3 bits,
// ConfigUPO and I0 (0..50, "%d").
inline std::shared_ptr<ParamCatalogue> StandardCatalogue() {
    std::vector<Rec> recs;
    for (int i = 0; i < 10; ++i)
        recs.push_back({"A" + std::to_string(i), "Analog " + std::to_string(i), "u" + std::to_string(i), "0.000000",
                        "100.000000", "%.1f", 9});
    for (int i = 0; i < 4; ++i) recs.push_back({"B" + std::to_string(i), "Bit " + std::to_string(i), "", "0.000000", "1.000000", "%d", 15});
    recs.push_back({"ConfigUPO", "UPO configuration", "", "0.000000", "65535.000000", "%d", 12});
    recs.push_back({"I0", "Integer", "pcs", "0.000000", "50.000000", "%d", 6});
    return Catalogue(recs);
}

inline std::string Ref(int db1, const std::string& id) { return "N" + std::to_string(db1) + ": " + id; }

} // namespace trendtest
