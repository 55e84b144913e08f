// Reads a station through the archive database's functions and prints
// what it reads: per camera the catalogue, then for every recording period
// of a span the status, the record's bytes and the picture's size and
// bytes (as FNV-1a hashes). Two builds that print the same for the same
// folder read it byte for byte alike.
//   station_dump ROOT CAMERAS FROM_EPOCH_MS TO_EPOCH_MS
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dvrdb.h"

namespace {

uint64_t Fnv(const uint8_t* p, size_t n, uint64_t h = 14695981039346656037ull) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

const char* Text(const char* s) { return s ? s : "(null)"; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: station_dump ROOT CAMERAS FROM_EPOCH_MS TO_EPOCH_MS\n");
        return 2;
    }
    const std::string root = argv[1];
    const int cameras = std::atoi(argv[2]);
    const int64_t from = std::strtoll(argv[3], nullptr, 10), to = std::strtoll(argv[4], nullptr, 10);
    const int64_t epochOfDay1 = 978307200000LL;  // 2001-01-01 UTC, day number 1
    for (int cam = 1; cam <= cameras; ++cam) {
        const std::string folder = root + "/cam" + std::to_string(cam);
        DbHandle h = dbOpenDatabase(folder.c_str(), 1, 1);
        if (h == DB_INVALID_HANDLE) {
            std::printf("cam%d: not a database\n", cam);
            continue;
        }
        const DbDescriptor d = dbGetDBDsr(h);
        std::printf("cam%d: record %u period %u months %d\n", cam, d.recordSize, d.periodMs, dbGetArhDuration(h));
        dbGoToFirstParameter(h);
        DbParameterInfo p;
        while (dbGetNextParameter(h, &p)) {
            std::printf("  %d %s|%s|%s|%s|%s %.6g..%.6g %d %d\n", p.type, Text(p.progId), Text(p.name), Text(p.units),
                        Text(p.accuracy), Text(p.description), p.lowBound, p.highBound, p.view, p.status);
        }
        const int size = static_cast<int>(d.recordSize) + 16;
        std::vector<std::vector<uint8_t>> blocks(3, std::vector<uint8_t>(static_cast<size_t>(size)));
        DbSampleBuffer b;
        std::memset(&b, 0, sizeof b);
        for (int s = 0; s < 3; ++s) {
            std::memcpy(b.section[s].descriptor, &d, sizeof d);
            b.section[s].data = blocks[static_cast<size_t>(s)].data();
            b.section[s].capacity = size;
        }
        const int64_t step = d.periodMs ? d.periodMs : 1000;
        for (int64_t at = from; at < to; at += step) {
            for (int s = 0; s < 3; ++s) b.section[s].current = b.section[s].data;
            const int64_t since = at - epochOfDay1;
            const uint16_t day = static_cast<uint16_t>(since / 86400000 + 1);
            const int32_t time = static_cast<int32_t>(since % 86400000);
            int32_t w = 0, hh = 0;
            uint8_t* rgb = nullptr;
            dbNativeGetDataBySysTime(h, day, time, &b, &w, &hh, &rgb, 0);
            uint16_t status;
            std::memcpy(&status, b.section[0].current, 2);
            const uint64_t record = Fnv(b.section[2].current, static_cast<size_t>(size));
            const uint64_t picture = rgb ? Fnv(rgb, static_cast<size_t>(w) * static_cast<size_t>(hh) * 3) : 0;
            std::printf("%" PRId64 " %04x %016" PRIx64 " %dx%d %016" PRIx64 "\n", at, status, record, rgb ? w : 0,
                        rgb ? hh : 0, picture);
        }
        dbCloseDatabase(h);
    }
    return 0;
}
