// The main window's texts and tables, without a window.
#pragma once

#include <cstdint>
#include <string>

#include "data/instant.h"
#include "platform/clock.h"

struct SamplingEntry {
    const char* label;
    int32_t period;
};
constexpr SamplingEntry kSamplingEntries[] = {
    {"Sample = 1 h", 3600000}, {"Sample = 10 min", 600000}, {"Sample = 1 min", 60000}, {"Sample = 10 s", 10000},
    {"Sample = 1 s", 1000},    {"Sample = 250 ms", 250},    {"Sample = 100 ms", 100},  {"Sample = 40 ms", 40},
};
constexpr int kInitialSampling = 4;  // "Sample = 1 s"

// The clock button: "dd.mm.yyyy\nhh:mm:ss".
std::string ClockLabel(const platform::CalendarTime& t);
// The selected instant: " Date/time: dd.mm.yyyy  hh:mm:ss:mmm", and the
// zone's offset after it when one is given (in an hour the clock repeats).
std::string DateTimeLabel(const Instant& at, const std::string& offset = std::string());

// The main window's archive instant moves in elapsed time, so that on the
// nights the clock changes a step lands on the next sample that was
// recorded: epoch ms tell the two passes of a repeated hour apart, which
// the time of day cannot.
struct ViewTime {
    Instant at;
    int64_t epochMs = 0;
};
// A step of ms (negative: back) from at, whose epoch ms are known.
ViewTime StepView(const Instant& at, int64_t known, int32_t ms, bool utc);
// The live instant: 5 s before now (epoch ms), named in the session's clock
// (UTC or local time). From the epoch, so that live mode reads the present
// in GMT mode too, and on the nights the clock changes the second pass of
// a repeated hour and no time the clock skipped.
ViewTime LiveView(int64_t nowEpochMs, bool utc);
