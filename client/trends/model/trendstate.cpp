#include "trends/model/trendstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "trends/model/timeaxis.h"

namespace {

const char* const kScreenTexts[kArchiveScreens] = {
    "Screen = 1 month", "Screen = 1 week",  "Screen = 24 h",   "Screen = 16 h",    "Screen = 8 h",
    "Screen = 1 h",     "Screen = 30 min",  "Sample = 10 s",   "Sample = 5 s",     "Sample = 1 s",
    "Sample = 250 ms",  "Sample = 100 ms",  "Sample = 40 ms",
};

// The scroll position of the begin, as every handler that moves the begin
// sets it.
void SyncScroll(TrendState& s) { s.scrollPosition = ScrollFromBegin(s.begin.time, s.points, s.period); }

} // namespace

std::vector<std::string> ScreenEntries(bool live) {
    std::vector<std::string> out;
    for (int i = live ? kLiveFirstArchiveEntry : 0; i < kArchiveScreens; ++i) out.push_back(kScreenTexts[i]);
    return out;
}

int ArchiveToLive(int archiveChoice) {
    return archiveChoice >= 4 && archiveChoice <= 7 ? archiveChoice - 4 : 6;
}

int LiveToArchive(int liveChoice) { return liveChoice >= 0 && liveChoice <= 3 ? liveChoice + 4 : 10; }

int64_t TrendState::PeriodOf(int c) const { return PeriodForScreen(c, points, live, period); }

void TrendState::SetPoints(int p) {
    points = std::clamp(p, 1, kMaxPoints);
    period = PeriodOf(choice);
}

namespace {
// The begin at epoch ms, named in the session's clock.
void BeginAt(TrendState& s, int64_t epochMs, bool utc) {
    s.begin = InstantOfEpochMs(epochMs, utc);
    s.beginEpoch = epochMs;
}
} // namespace

TrendAction ChooseScreen(TrendState& s, int newChoice, int cursorColumn, bool frameLoaded, bool frameSelected,
                         bool utc) {
    TrendAction a;
    a.hideSelectedTime = true;
    const int64_t oldPeriod = s.period;
    // The moment under the cursor, as a time of the begin's day, and as
    // epoch ms in elapsed time from the begin (which tell the passes of a
    // repeated hour apart).
    const int64_t moment = s.begin.time + static_cast<int64_t>(cursorColumn) * oldPeriod;
    const int64_t momentEpoch = BeginEpochMs(s, utc) + static_cast<int64_t>(cursorColumn) * oldPeriod;
    s.choice = newChoice;
    s.period = s.PeriodOf(newChoice);
    s.hasLastLive = false;
    if (newChoice >= 0 && newChoice < 3) {
        // The longest screens start at midnight of the cursor's day and do
        // not scroll.
        if (moment >= kDayMs) s.begin.day = static_cast<uint16_t>(s.begin.day + moment / kDayMs);
        s.scrollEnabled = false;
        s.begin.time = 0;
        s.beginEpoch = 0;
        a.setWindowStart = true;
    } else if (cursorColumn != -1 && !s.live) {
        int64_t candidate = moment - static_cast<int64_t>(s.points / 2) * s.period;
        if (candidate < 0 || candidate > kDayMs - 1) candidate = 0;
        if (!s.modeSwitching) {
            // Half the new screen before the cursor's moment, in elapsed
            // time while that stays in the begin's day; else its midnight.
            const int64_t at = momentEpoch - static_cast<int64_t>(s.points / 2) * s.period;
            const uint16_t day = s.begin.day;
            if (candidate != 0 && at >= EpochMsOf(Instant{day, 0}, utc) &&
                at < EpochMsOf(Instant{static_cast<uint16_t>(day + 1), 0}, utc)) {
                BeginAt(s, at, utc);
            } else {
                s.begin.time = static_cast<int32_t>(candidate);
                s.beginEpoch = 0;
            }
        }
        SyncScroll(s);
        a.setWindowStart = true;
    }
    s.modeSwitching = false;
    if (frameLoaded && s.live) {
        s.reloadPending = true;
    } else if (frameSelected) {
        a.setWindowStart = true;
        a.load = true;
        a.full = true;
    }
    return a;
}

TrendAction SwitchMode(TrendState& s, bool live, bool force, int cursorColumn, bool frameLoaded, bool frameSelected) {
    if (s.live == live && !(force && !live)) return TrendAction();
    const int mapped = live ? ArchiveToLive(s.choice) : LiveToArchive(s.choice);
    s.live = live;
    s.scrollEnabled = !live;
    if (live) s.reloadPending = true;
    // The period of the old choice stays the one the cursor moment is
    // measured with.
    s.modeSwitching = true;
    TrendAction a = ChooseScreen(s, mapped, cursorColumn, frameLoaded, frameSelected, false);
    a.hideSelectedTime = true;
    return a;
}

TrendAction Scroll(TrendState& s, ScrollKind kind, int position, bool utc) {
    TrendAction a;
    a.hideSelectedTime = true;
    a.clearCursorColumn = true;
    if (kind == ScrollKind::Other) return a;
    const Instant old = s.begin;
    const int64_t oldEpoch = BeginEpochMs(s, utc);
    s.scrollPosition = std::clamp(position, 0, kScrollMax);
    s.begin.time = BeginFromScroll(s.scrollPosition, s.points, s.period);
    s.beginEpoch = 0;
    a.setWindowStart = true;
    if (kind == ScrollKind::Track) return a;
    a.load = true;
    if (kind == ScrollKind::Release) return a;
    const int64_t rc = (static_cast<int64_t>(s.begin.time) - old.time) / s.period;
    if (std::llabs(rc) >= s.points / 2 || s.reloadPending) return a;
    // The loaded points move by whole points: the begin moves by as many
    // periods, so that every moved point keeps its instant. The bar places
    // the begin by its time of day: where that is not as much elapsed time
    // (the clock changed in between, or the old begin lay in the second
    // pass of a repeated hour, which a time of day cannot name) the moved
    // points would stand at other instants than the points read beside
    // them, so every point is read.
    Instant moved = old;
    moved.time = static_cast<int32_t>(old.time + rc * s.period);
    if (EpochMsOf(moved, utc) != oldEpoch + rc * s.period) return a;
    s.begin = moved;
    a.full = false;
    a.shift = static_cast<int>(rc);
    return a;
}

int64_t BeginEpochMs(const TrendState& s, bool utc) { return EpochMsNaming(s.begin, s.beginEpoch, utc); }

TrendAction ApplyBegin(TrendState& s, bool confirmed, const DateParts& c) {
    TrendAction a;
    a.hideSelectedTime = true;
    if (confirmed) {
        s.begin.time = c.ms + c.second * 1000 + c.minute * 60000 + c.hour * 3600000;
        s.begin.day = DayNumber(c.day, c.month, c.year);
        s.beginEpoch = 0;
    }
    a.setWindowStart = true;
    if (s.begin.time > 0) SyncScroll(s);
    a.load = true;
    return a;
}

TrendAction CenterOnTime(TrendState& s, const Instant& at, int64_t atEpoch, bool utc) {
    TrendAction a;
    a.hideSelectedTime = true;
    // The begin half a screen of elapsed time before the instant (in the
    // pass of a repeated hour its epoch ms name), at the earliest at the
    // midnight of its day. Half a screen as a time of day would not centre
    // an instant just after the clock changed: after 03:00 the night the
    // clock goes back that is an hour more of elapsed time.
    const int64_t half = static_cast<int64_t>(s.points / 2) * s.period;
    Instant midnight = at;
    midnight.time = 0;
    BeginAt(s, std::max(EpochMsNaming(at, atEpoch, utc) - half, EpochMsOf(midnight, utc)), utc);
    a.setWindowStart = true;
    if (s.begin.time > 0) SyncScroll(s);
    a.load = true;
    return a;
}

TrendAction MoveScreen(TrendState& s, int64_t columns, bool utc) {
    TrendAction a;
    a.hideSelectedTime = true;
    BeginAt(s, BeginEpochMs(s, utc) + columns * s.period, utc);
    SyncScroll(s);
    a.setWindowStart = true;
    a.load = true;
    if (columns != 0 && std::llabs(columns) < s.points / 2 && !s.reloadPending) {
        a.full = false;
        a.shift = static_cast<int>(columns);
    }
    return a;
}

TrendAction PlaceAt(TrendState& s, const Instant& at) {
    TrendAction a;
    a.hideSelectedTime = true;
    s.begin = at;
    s.beginEpoch = 0;
    SyncScroll(s);
    a.setWindowStart = true;
    a.load = true;
    return a;
}

TrendAction ZoomScreen(TrendState& s, int newChoice, int column, bool utc) {
    TrendAction a;
    a.hideSelectedTime = true;
    const int64_t moment = BeginEpochMs(s, utc) + static_cast<int64_t>(column) * s.period;
    s.choice = newChoice;
    s.period = s.PeriodOf(newChoice);
    s.hasLastLive = false;
    if (newChoice >= 0 && newChoice < 3) {
        // The longest screens start at the midnight of the cursor's day.
        s.begin = InstantOfEpochMs(moment, utc);
        s.begin.time = 0;
        s.beginEpoch = 0;
        s.scrollEnabled = false;
    } else {
        BeginAt(s, moment - static_cast<int64_t>(column) * s.period, utc);
    }
    SyncScroll(s);
    a.setWindowStart = true;
    a.load = true;
    return a;
}

TrendAction HoldLive(TrendState& s) {
    TrendAction a;
    if (!s.live) return a;
    a.hideSelectedTime = true;
    s.live = false;
    s.choice = s.choice >= 0 ? s.choice + kLiveFirstArchiveEntry : LiveToArchive(s.choice);
    s.period = s.PeriodOf(s.choice);
    s.hasLastLive = false;
    s.modeSwitching = false;
    s.scrollEnabled = s.choice >= 3;
    SyncScroll(s);
    a.setWindowStart = true;
    a.load = true;
    return a;
}

void PlaceAtNewest(TrendState& s, const Instant& newest, bool utc) {
    const int64_t back = static_cast<int64_t>(s.points / 10) * PeriodForScreen(6, s.points, false, s.period);
    const bool recorded = newest.day != 1 && newest.time != 0;
    BeginAt(s, (recorded ? EpochMsOf(newest, false) : BeginEpochMs(s, utc)) - back, utc);
}

LiveStep LiveTick(TrendState& s, int64_t nowEpochMs, int openDialogs, bool utc) {
    LiveStep step;
    if (openDialogs != 0) return step;
    s.liveData = true;
    const int64_t begin = nowEpochMs - s.period * s.points - kLiveDelayMs;
    int64_t start = begin;
    bool full = !s.hasLastLive || s.reloadPending;
    int shift = 0;
    if (s.hasLastLive) {
        const int64_t d = begin - s.lastLiveBegin;
        if (d > 0 && d < kLiveMinMoveMs) {
            step.kind = LiveStepKind::TooSoon;
            return step;
        }
        if (d >= 0 && d <= s.period) {
            step.kind = LiveStepKind::ReadoutOnly;
            return step;
        }
        if (d < 0) {
            full = true;  // the clock went back: read the screen again
        } else {
            // The smallest n with (n + 1) periods reaching the new begin.
            const int64_t n = (d + s.period - 1) / s.period - 1;
            if (n >= s.points) {
                full = true;
            } else {
                shift = static_cast<int>(n);
                if (!full) start = s.lastLiveBegin + n * s.period;
            }
        }
    }
    BeginAt(s, start, utc);
    s.hasLastLive = true;
    s.lastLiveBegin = start;
    step.kind = LiveStepKind::Move;
    step.action.setWindowStart = true;
    step.action.load = true;
    step.action.full = full;
    step.action.shift = full ? 0 : shift;
    return step;
}

PointRange PointsToRead(bool full, int shift, int points) {
    PointRange r;
    points = std::max(0, points);
    if (full) {
        r.count = points;
    } else if (shift > 0) {
        r.first = std::max(0, points - shift - kRereadPoints);
        r.count = points - r.first;
    } else {
        r.count = std::min(points, -shift);
    }
    return r;
}

LoadProgress::LoadProgress(const PointRange& range, int64_t period)
    : m_shown(static_cast<int64_t>(range.count) * period > 25000), m_count(std::max(1, range.count)) {}

int LoadProgress::Before(int point) {
    if (!m_shown) return -1;
    const int q = static_cast<int>(static_cast<int64_t>(point) * 100 / m_count);
    if (q > 100 || q == m_last) return -1;
    m_last = q;
    return q + 1;
}

std::string ProgressText(int percent) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Data loading: %d%%", percent);
    return buf;
}
