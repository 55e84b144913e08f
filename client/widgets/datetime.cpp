/*
 * Converts between instants and the toolkit's dates through calendar fields: Decompose gives the
 * parts of an instant, and a filled DbSystemTime goes back through InstantFromLocalTime.
 */
#include "widgets/datetime.h"

wxDateTime ToDateTime(const Instant& at) {
    const DateParts p = Decompose(at);
    // The toolkit's months count from 0.
    return wxDateTime(p.day, static_cast<wxDateTime::Month>(p.month - 1), p.year, p.hour, p.minute, p.second, p.ms);
}

Instant ToInstant(const wxDateTime& t) {
    DbSystemTime st{};
    st.wYear = static_cast<uint16_t>(t.GetYear());
    // The toolkit counts months from 0, the system time from 1.
    st.wMonth = static_cast<uint16_t>(t.GetMonth() + 1);
    st.wDay = static_cast<uint16_t>(t.GetDay());
    st.wHour = static_cast<uint16_t>(t.GetHour());
    st.wMinute = static_cast<uint16_t>(t.GetMinute());
    st.wSecond = static_cast<uint16_t>(t.GetSecond());
    st.wMilliseconds = static_cast<uint16_t>(t.GetMillisecond());
    return InstantFromLocalTime(st);
}
