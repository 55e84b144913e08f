// Databases recorded across Berlin's clock changes of 2026: on 25 October
// 03:00 CEST goes back to 02:00 CET (02:00-03:00 passes twice), on 29 March
// 02:00 CET goes on to 03:00 CEST (02:00-03:00 never passes).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "calendar.h"
#include "data/instant.h"
#include "signals.h"
#include "video.h"
#include "writer.h"

namespace testsupport {

// Berlin's midnights before the clock changes, in epoch ms.
const int64_t kAutumn = dvrdb::DaysFromCivil(2026, 10, 24) * kDayMs + 22 * 3600000LL;  // 00:00 CEST
const int64_t kSpring = dvrdb::DaysFromCivil(2026, 3, 28) * kDayMs + 23 * 3600000LL;   // 00:00 CET

// A database with a record a minute from 01:00 to 05:00 elapsed after each
// of the midnights (epoch ms), its counter CNT106 the seconds since that
// midnight. With `pictures`, a 64 x 48 picture every ten minutes, all of
// one grey: PictureGrey of its minutes since the midnight. With jumpMinutes
// at 0 or more, TP101 is 100 and jumps to 200 that many minutes of elapsed
// time after each midnight.
inline int PictureGrey(int64_t minutes) { return static_cast<int>(minutes / 10) * 8 % 256; }
inline void WriteAroundMidnights(const std::string& folder, std::initializer_list<int64_t> midnights,
                                 bool pictures = false, int jumpMinutes = -1) {
    const int64_t hour = 3600000;
    dvrdb::Writer w;
    std::string error;
    ASSERT_TRUE(w.Create(folder, station::MakeConfig(1, 1000, 12, 64, 48, 1), &error)) << error;
    int offset = -1, jumpOffset = -1;
    for (const dvrdb::ParamDef& p : w.Config().params) {
        if (p.progId == "CNT106") offset = p.offset;
        if (p.progId == "TP101") jumpOffset = p.offset;
    }
    ASSERT_GE(offset, 0);
    ASSERT_GE(jumpOffset, 0);
    std::vector<uint8_t> record(static_cast<size_t>(w.Config().recordSize), 0);
    for (int64_t midnight : midnights)
        for (int64_t t = midnight + hour; t <= midnight + 5 * hour; t += 60000) {
            const uint32_t seconds = static_cast<uint32_t>((t - midnight) / 1000);
            std::memcpy(&record[static_cast<size_t>(offset)], &seconds, 4);
            if (jumpMinutes >= 0) {
                const float level = t - midnight < jumpMinutes * 60000LL ? 100.0f : 200.0f;
                std::memcpy(&record[static_cast<size_t>(jumpOffset)], &level, 4);
            }
            ASSERT_TRUE(w.WriteRecord(t, record.data()));
            if (!pictures || (t - midnight) % 600000 != 0) continue;
            const std::vector<uint8_t> rgb(64 * 48 * 3, static_cast<uint8_t>(PictureGrey((t - midnight) / 60000)));
            std::vector<uint8_t> jpeg;
            ASSERT_TRUE(dvrdb::EncodeJpeg(rgb.data(), 64, 48, 90, jpeg));
            ASSERT_TRUE(w.WritePicture(t, jpeg.data(), jpeg.size()));
        }
    w.Close();
}

} // namespace testsupport
