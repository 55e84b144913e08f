// The peak searcher's walk, without a window: from a start instant,
// forwards or backwards in whole seconds, to the first sudden rise or fall
// of one parameter by more than a relative threshold.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/job.h"
#include "data/instant.h"
#include "data/sample.h"
#include "data/session.h"

enum class PeakType { Ascending = 1, Descending = 2, Both = 3 };
enum class PeakDirection { Forwards = 1, Backwards = 2 };

// The threshold of the "Threshold: " text: at least 0.0001 (text that is
// not a number reads as 0). fixedText is set to "0.0001" when raised.
float PeakThreshold(const std::string& text, std::string* fixedText);
// The step of the "Step, s: " text in whole seconds (atoi).
int PeakStepSeconds(const std::string& text);

// What the walk reads.
class PeakReader {
public:
    virtual ~PeakReader() = default;
    // The status word of the sample at the instant and the parameter's value.
    virtual uint16_t Read(const Instant& at, float& value) = 0;
    // The parameter's value text at the instant.
    virtual std::string Text(const Instant& at) = 0;
    // The instants of the oldest and newest records; false when unknown.
    virtual bool Recorded(Instant& first, Instant& last) = 0;
};

struct PeakSettings {
    float viewLow = 0, viewHigh = 0;   // the band's view bounds: the level is 5% above the low one
    float threshold = 0.03f;           // relative jump, PeakThreshold
    int stepSeconds = 1;
    PeakType type = PeakType::Ascending;
    PeakDirection direction = PeakDirection::Forwards;
    bool intervalMode = false;         // stop at the interval's ends, move the gauge
    Instant start, end;                // the interval
};

// Kept by the dialog from walk to walk.
struct PeakState {
    Instant current;       // where the walk stands
    int bothState = 3;     // "Both methods": 3 at first, 2 after a rise, 1 after a fall
    bool armed = true;
    int64_t elapsed = 0;   // ms of all steps since the dialog opened, negative backwards
};

enum class PeakEnd {
    Found,
    Stopped,          // Stop pressed
    EndOfInterval,    // "Search came to an end of the interval"
    BeginOfInterval,  // "Search came to an begin of the interval"
    LeftArchive,      // past the newest or before the oldest record, outside an interval
};

struct PeakResult {
    PeakEnd end = PeakEnd::Stopped;
    std::string previousText, peakText;  // when found
};

// The result line: "Peak found (Previous value= %s, peak= %s)" or "Peak not found".
std::string PeakResultText(const PeakResult& result);
// The message box of an interval end, or empty.
const char* PeakEndMessage(PeakEnd end);

// The first day of the oldest month a ring of `months` monthly files can
// hold when the newest record is at newest.
Instant OldestInRing(const Instant& newest, int months);

// The reader of a trend window's walk: one parameter of one database of a
// session (a snapshot taken when the walk starts). Its instants are UTC
// ones, whatever the session's clock: a walk over them moves in elapsed
// time, through both passes of an hour the local clock repeats and over
// the hour it skips (ToWalkInstant and FromWalkInstant convert).
class SessionPeakReader : public PeakReader {
public:
    SessionPeakReader(const DataSession& session, int database, std::string progId);
    ~SessionPeakReader() override;
    uint16_t Read(const Instant& at, float& value) override;
    std::string Text(const Instant& at) override;
    bool Recorded(Instant& first, Instant& last) override;

private:
    void ReadAt(const Instant& at);

    const DataSession& m_session;
    int m_database;
    std::string m_progId;
    NumberReader m_number;
    Slice m_slice;
};

// A walk's UTC instant of epoch ms, and the session's instant of a walk's.
Instant ToWalkInstant(int64_t epochMs);
Instant FromWalkInstant(const Instant& walkAt, bool utc);

// Walks until a peak, an end or a stop request. progress gets the gauge
// (elapsed seconds) in interval mode only. Reads at most one sample per
// step (and one more for the texts of a peak).
PeakResult WalkToPeak(const PeakSettings& settings, PeakState& state, PeakReader& reader, const StopToken& stop,
                      JobProgress* progress);
