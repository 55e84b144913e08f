#include "trends/model/peaksearch.h"

#include <cstdio>
#include <cstdlib>

float PeakThreshold(const std::string& text, std::string* fixedText) {
    float t = static_cast<float>(std::atof(text.c_str()));
    if (!(t >= 0.0001f)) {
        t = 0.0001f;
        if (fixedText) *fixedText = "0.0001";
    }
    return t;
}

int PeakStepSeconds(const std::string& text) { return std::atoi(text.c_str()); }

std::string PeakResultText(const PeakResult& r) {
    if (r.end != PeakEnd::Found) return "Peak not found";
    return "Peak found (Previous value= " + r.previousText + ", peak= " + r.peakText + ")";
}

const char* PeakEndMessage(PeakEnd end) {
    switch (end) {
    case PeakEnd::EndOfInterval: return "Search came to an end of the interval";
    case PeakEnd::BeginOfInterval: return "Search came to an begin of the interval";
    default: return "";
    }
}

Instant OldestInRing(const Instant& newest, int months) {
    if (months <= 0) return Instant{0, 0};
    const DateParts p = Decompose(newest);
    int index = p.year * 12 + (p.month - 1) - (months - 1);
    Instant first;
    first.day = DayNumber(1, static_cast<unsigned>(index % 12 + 1), static_cast<unsigned>(index / 12));
    first.time = 0;
    return first;
}

SessionPeakReader::SessionPeakReader(const DataSession& session, int database, std::string progId)
    : m_session(session), m_database(database), m_progId(progId), m_number(std::move(progId)) {}

SessionPeakReader::~SessionPeakReader() = default;

Instant ToWalkInstant(int64_t epochMs) { return InstantOfEpochMs(epochMs, true); }

Instant FromWalkInstant(const Instant& walkAt, bool utc) { return InstantOfEpochMs(EpochMsOf(walkAt, true), utc); }

void SessionPeakReader::ReadAt(const Instant& at) {
    if (m_database < 0 || m_database > 3) return;
    ReadSampleUtc(m_session.Handle(m_database), at, m_slice.buffers[m_database]);
}

uint16_t SessionPeakReader::Read(const Instant& at, float& value) {
    if (m_database < 0 || m_database > 3) return 0;
    ReadAt(at);
    return m_number.Read(m_slice.buffers[m_database], &value);
}

std::string SessionPeakReader::Text(const Instant& at) {
    ReadAt(at);
    std::string text;
    ReadValue(m_slice, m_progId.c_str(), m_database, &text, nullptr);
    return text;
}

bool SessionPeakReader::Recorded(Instant& first, Instant& last) {
    const DbHandle h = m_session.Handle(m_database);
    if (h == DB_INVALID_HANDLE) return false;
    uint16_t day = 0;
    int32_t time = 0;
    dbGetActualRecTime(h, &day, &time);
    if (day == 1 || time == 0) return false;  // nothing recorded
    // In local time, from the library: the newest record (an hour later,
    // as it may lie in the second pass of an hour the clock repeats) and
    // the start of the oldest month the ring can hold, as UTC instants.
    const Instant newest{day, time};
    last = ToWalkInstant(EpochMsOf(newest, false) + 3600000);
    first = ToWalkInstant(EpochMsOf(OldestInRing(newest, dbGetArhDuration(h)), false));
    return true;
}

namespace {

bool PastEnd(const Instant& at, const Instant& end) {
    return at.day > end.day || (at.time > end.time && at.day >= end.day);
}

bool BeforeStart(const Instant& at, const Instant& start) {
    return at.day < start.day || (at.time < start.time && at.day <= start.day);
}

} // namespace

PeakResult WalkToPeak(const PeakSettings& s, PeakState& st, PeakReader& reader, const StopToken& stop,
                      JobProgress* progress) {
    PeakResult result;
    const float level = (s.viewHigh - s.viewLow) * 0.05f + s.viewLow;
    const float factor = s.threshold + 1.0f;
    const bool forwards = s.direction == PeakDirection::Forwards;
    const int64_t step = static_cast<int64_t>(s.stepSeconds) * 1000 * (forwards ? 1 : -1);
    Instant first, last;
    const bool bounded = !s.intervalMode && reader.Recorded(first, last);

    // The previous value is the sample where the walk stands; when that
    // sample holds no data, the first value with data takes its place
    // rather than a zero that every value would "jump" from.
    float previous = 0;
    bool havePrevious = IsCurrent(reader.Read(st.current, previous));
    Instant previousAt = st.current;
    while (!stop.StopRequested()) {
        if (s.intervalMode) {
            if (forwards && PastEnd(st.current, s.end)) {
                result.end = PeakEnd::EndOfInterval;
                return result;
            }
            if (!forwards && BeforeStart(st.current, s.start)) {
                result.end = PeakEnd::BeginOfInterval;
                return result;
            }
        } else if (bounded && step != 0 &&
                   ((forwards && ToMs(st.current) > ToMs(last)) || (!forwards && ToMs(st.current) < ToMs(first)))) {
            // Nothing more to read in this direction: the walk would only
            // spin until Stop.
            result.end = PeakEnd::LeftArchive;
            return result;
        }
        float v = 0;
        // A sample without data, or not above the level, changes nothing.
        const bool counts = IsCurrent(reader.Read(st.current, v)) && v > level;
        if (counts && !havePrevious) {
            havePrevious = true;
            previous = v;
            previousAt = st.current;
        } else if (counts) {
            // A jump is judged in the order of time, whichever way the walk
            // goes: `before` is the earlier of the two samples, `after` the
            // later one. Backwards the walk meets the later one first.
            const float before = forwards ? previous : v;
            const float after = forwards ? v : previous;
            switch (s.type) {
            case PeakType::Ascending:
                if (after < before) st.armed = true;
                break;
            case PeakType::Descending:
                if (after > before) st.armed = true;
                break;
            case PeakType::Both:
                if ((st.bothState == 1 && after > before) || (st.bothState == 2 && after < before) ||
                    st.bothState == 3)
                    st.armed = true;
                break;
            }
            bool peak = false;
            if (st.armed) {
                if (s.type == PeakType::Ascending) {
                    peak = after > before * factor;
                } else if (s.type == PeakType::Descending) {
                    peak = after < before / factor;
                } else if (after > before * factor) {
                    peak = true;
                    st.bothState = 2;
                } else if (after < before / factor) {
                    peak = true;
                    st.bothState = 1;
                }
            }
            if (peak) {
                // The peak is the sample after the jump: the walk stands
                // there, whichever way it came.
                const Instant beforeAt = forwards ? previousAt : st.current;
                const Instant afterAt = forwards ? st.current : previousAt;
                result.end = PeakEnd::Found;
                result.peakText = reader.Text(afterAt);
                result.previousText = reader.Text(beforeAt);
                st.elapsed += ToMs(afterAt) - ToMs(st.current);
                st.current = afterAt;
                st.armed = false;
                return result;
            }
            previous = v;
            previousAt = st.current;
        }
        st.current = FromMs(ToMs(st.current) + step);
        st.elapsed += step;
        if (s.intervalMode && progress) progress->Progress(st.elapsed / 1000);
    }
    result.end = PeakEnd::Stopped;
    return result;
}
