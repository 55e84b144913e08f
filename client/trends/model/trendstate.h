// What the trend window does with its begin instant, its screen choice and
// its mode, without a window: the screen/sample lists and the mapping
// between them, the screen-list handler, the mode buttons, the scroll bar,
// the begin dialog, centring on a time, the first placement of a frame and
// the live step. Each handler changes the state and says what the window
// has to do with its controls and its point table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/instant.h"

// The entries of the screen/sample list of a mode: archive entries 0..12,
// live entries 0..8 (the archive entries from "Screen = 8 h" on).
std::vector<std::string> ScreenEntries(bool live);
constexpr int kLiveFirstArchiveEntry = 4;
// The list selection after a mode switch: archive 4..7 become live 0..3,
// any other selection live 6 ("Sample = 250 ms"); live 0..3 become archive
// 4..7, any other selection (also none, -1) archive 10 ("Sample = 250 ms").
int ArchiveToLive(int archiveChoice);
int LiveToArchive(int liveChoice);

// A move the live step and the scroll bar leave to at least half a second.
constexpr int64_t kLiveMinMoveMs = 500;
// The live screen ends this far behind the clock.
constexpr int64_t kLiveDelayMs = 5000;

struct TrendState {
    Instant begin;            // the window start: instant of point 0
    int64_t beginEpoch = 0;   // its epoch ms where a move in elapsed time set them (BeginEpochMs)
    int choice = -1;          // entry of the current list, -1 when none
    bool live = false;
    int points = 1;           // plot columns, 1..1920
    int64_t period = 250;     // ms between two points for the choice
    bool reloadPending = true;  // the next load reads every point
    bool liveData = false;      // a live step has run since the last layout
    bool modeSwitching = false;
    bool scrollEnabled = true;
    int scrollPosition = 0;
    // The begin of the last live move in epoch ms, so that a screen whose
    // begin passes midnight or a clock change keeps moving.
    bool hasLastLive = false;
    int64_t lastLiveBegin = 0;

    // PeriodForScreen of a choice of the current list for the points; the
    // current period for a choice outside the list.
    int64_t PeriodOf(int choice) const;
    // A new plot width (at least 1 point, at most 1920); the period follows.
    void SetPoints(int points);
};

// The begin's epoch ms: those a move in elapsed time left while they still
// name the begin (so that a screen in the second pass of an hour the clock
// repeats stays there and moves on from there), else the begin's own.
int64_t BeginEpochMs(const TrendState& s, bool utc);

// What the window does after a handler, besides showing the state.
struct TrendAction {
    bool hideSelectedTime = false;  // -1 into every band's SelectedTimeX
    bool clearCursorColumn = false; // -1 into the time scale's CursorColumn
    bool setWindowStart = false;    // hand the begin to the time scale
    bool load = false;              // read points, then give the bands the shift
    bool full = true;               // all points, else `shift` of them
    int shift = 0;
};

// The screen-list handler for a new choice of the current list.
// cursorColumn: the time scale's, -1 when none; frameLoaded: a frame's
// layout is built; frameSelected: the frame list has a selection; utc: the
// session's clock.
TrendAction ChooseScreen(TrendState& s, int newChoice, int cursorColumn, bool frameLoaded, bool frameSelected,
                         bool utc = false);
// The mode buttons: the list of the other mode with the mapped selection,
// then the screen-list handler. `force` runs the archive switch also when
// the window is in archive mode already (the first placement of a frame).
// Nothing happens (load false) when the mode is already the asked one.
TrendAction SwitchMode(TrendState& s, bool live, bool force, int cursorColumn, bool frameLoaded, bool frameSelected);

enum class ScrollKind {
    Track,    // the thumb is dragged: the begin follows, nothing is read
    Release,  // the thumb is let go: every point is read
    Step,     // line and page steps: the loaded points move when they can
    Other,    // top, bottom, end of scroll
};
// The scroll bar at position 0..5000. utc: the session's clock.
TrendAction Scroll(TrendState& s, ScrollKind kind, int position, bool utc = false);

// The begin dialog: confirmed with the chosen date and time (ms 0), or not.
TrendAction ApplyBegin(TrendState& s, bool confirmed, const DateParts& chosen);
// Puts an instant in the middle of the screen.
// atEpoch: the epoch ms of at where known (EpochMsNaming); an instant in the
// second pass of a repeated hour is centred in elapsed time.
TrendAction CenterOnTime(TrendState& s, const Instant& at, int64_t atEpoch = 0, bool utc = false);
// The first placement of a frame: the newest recorded instant as the
// archive gives it, in local time (day 1 or time 0 when there is none),
// moved back by a tenth of a "Screen = 30 min" and named in the session's
// clock (utc: in GMT mode the screen shows the same records).
void PlaceAtNewest(TrendState& s, const Instant& newest, bool utc = false);

// The keys' moves, in archive mode.
// The screen moved by `columns` plot columns over whole instants (across
// midnight); a move of less than half a screen keeps the loaded points.
TrendAction MoveScreen(TrendState& s, int64_t columns, bool utc = false);
// The screen starts at the instant.
TrendAction PlaceAt(TrendState& s, const Instant& at);
// A new entry of the archive list with the instant of `column` kept at that
// column (the three longest screens start at midnight of its day).
TrendAction ZoomScreen(TrendState& s, int newChoice, int column, bool utc = false);
// Leaves live mode where the screen is: the same entry in the archive list,
// the same begin; every point is read.
TrendAction HoldLive(TrendState& s);

// The live step, every 100 ms in live mode.
enum class LiveStepKind {
    Paused,       // a modal dialog is open: nothing changes
    TooSoon,      // less than half a second since the last move
    ReadoutOnly,  // no whole point has passed: only the readout is redrawn
    Move,         // the screen moves: set the cursor column, the window
                  // start, load (action.full or action.shift) and redraw
};
struct LiveStep {
    LiveStepKind kind = LiveStepKind::Paused;
    TrendAction action;
};
// nowEpochMs: the clock, as epoch ms (the screen ends at the present in
// GMT mode as in local time, and in the second pass of an hour the clock
// repeats shows that pass). A moved screen starts a whole number
// of points after the last one, so the points that are moved keep the
// instants they were read at; a screen that moves by a whole screen or
// more, the first step after a load of the layout, and a clock that went
// back start at the clock's begin and read every point.
// utc: the session's clock, in which the screen's instants are named.
LiveStep LiveTick(TrendState& s, int64_t nowEpochMs, int openDialogs, bool utc = false);

// The points a load reads: [first, first + count).
struct PointRange {
    int first = 0, count = 0;
};
// Every point for a full load; for shift > 0 the newest shift points and
// the seven before them; for shift < 0 the first |shift| points; nothing
// for shift 0.
PointRange PointsToRead(bool full, int shift, int points);
constexpr int kRereadPoints = 7;

// "Data loading: %d%%" of a load: shown when the points read span more
// than 25 s; Before(i) gives the percentage to show before reading point i
// (counted from point 0 of the screen), or -1 when the text stays.
class LoadProgress {
public:
    LoadProgress(const PointRange& range, int64_t period);
    bool Shown() const { return m_shown; }
    int Before(int point);

private:
    bool m_shown;
    int m_count;
    int m_last = 0;
};
std::string ProgressText(int percent);
