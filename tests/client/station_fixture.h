// A small station written directly with the recorder's writer: the demo
// station's parameter set, and records of chosen values at chosen local
// instants, so a test knows every value it reads back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/instant.h"
#include "prm.h"
#include "signals.h"
#include "writer.h"

namespace testsupport {

class SmallStation {
public:
    // reversedFrom: cameras from this one on lay their values out in the
    // reverse order (another record layout for the same parameters).
    SmallStation(const std::string& root, int cameras, int periodMs, int reversedFrom = 0) : m_root(root) {
        for (int cam = 1; cam <= cameras; ++cam) {
            auto w = std::make_unique<dvrdb::Writer>();
            std::string error;
            dvrdb::DbConfig config = station::MakeConfig(cam, periodMs, 12, 64, 48, 1);
            if (reversedFrom > 0 && cam >= reversedFrom) {
                std::reverse(config.params.begin(), config.params.end());
                dvrdb::AssignOffsets(config);
            }
            EXPECT_TRUE(w->Create(Folder(cam), config, &error)) << error;
            m_writers.push_back(std::move(w));
        }
    }
    std::string Folder(int camera) const { return m_root + "/cam" + std::to_string(camera); }

    // One record of a camera (1-based) at a local instant; parameters not
    // named are 0.
    void Record(int camera, const Instant& at, const std::map<std::string, double>& values) {
        dvrdb::Writer& w = *m_writers[static_cast<size_t>(camera - 1)];
        const dvrdb::DbConfig& c = w.Config();
        std::vector<uint8_t> record(static_cast<size_t>(c.recordSize), 0);
        for (const dvrdb::ParamDef& p : c.params) {
            auto it = values.find(p.progId);
            if (it != values.end()) Put(record, p.type, p.offset, it->second);
        }
        EXPECT_TRUE(w.WriteRecord(dvrdb::LocalInstantToEpochMs(at.day, at.time), record.data()));
    }
    void Close() {
        for (auto& w : m_writers) w->Close();
    }

private:
    template <typename T>
    static void PutAs(std::vector<uint8_t>& r, int offset, T v) {
        std::memcpy(&r[static_cast<size_t>(offset)], &v, sizeof v);
    }
    static void Put(std::vector<uint8_t>& r, int type, int offset, double v) {
        switch (type) {
        case 1: case 11: PutAs(r, offset, static_cast<uint8_t>(v)); break;
        case 2: PutAs(r, offset, static_cast<int8_t>(v)); break;
        case 3: case 12: PutAs(r, offset, static_cast<uint16_t>(v)); break;
        case 4: PutAs(r, offset, static_cast<int16_t>(v)); break;
        case 5: case 13: PutAs(r, offset, static_cast<uint32_t>(v)); break;
        case 6: PutAs(r, offset, static_cast<int32_t>(v)); break;
        case 7: case 14: PutAs(r, offset, static_cast<uint64_t>(v)); break;
        case 8: PutAs(r, offset, static_cast<int64_t>(v)); break;
        case 9: PutAs(r, offset, static_cast<float>(v)); break;
        case 10: PutAs(r, offset, v); break;
        default: break;
        }
    }

    std::string m_root;
    std::vector<std::unique_ptr<dvrdb::Writer>> m_writers;
};

// The station of the table and export tests: two cameras at 250 ms from
// 10:00:00.000 of 5 March 2024; camera 1 records samples 0..8 except 2,
// camera 2 records 0..8 (PT102 = 13.25 + k, TP101 = 21.5, ConfigUPO 0x21
// on odd k and 0x100 on even k, LT104 = -120 + k).
inline uint16_t SampleDay() { return DayNumber(5, 3, 2024); }
inline void WriteSampleStation(const std::string& root) {
    SmallStation st(root, 2, 250);
    for (int k = 0; k <= 8; ++k) {
        Instant at;
        at.day = SampleDay();
        at.time = 36000000 + 250 * k;
        if (k != 2) st.Record(1, at, {{"PT102", 13.25 + k}, {"TP101", 21.5}, {"ConfigUPO", k % 2 ? 0x21 : 0x100}});
        st.Record(2, at, {{"LT104", -120 + k}});
    }
    st.Close();
}

} // namespace testsupport
