// The station keeps one archive database per camera, up to four: database
// d (0-based) holds the samples and pictures of camera d + 1.
#pragma once

constexpr int kDatabases = 4;

inline bool IsDatabase(int database) { return database >= 0 && database < kDatabases; }
