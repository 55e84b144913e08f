/*
 * Maps a key and its modifiers, given where the trend window stands, to a TrendKeyAction that the
 * window then carries out. A key that does not apply returns the default action, whose command is
 * None. Cursor moves and the menu fall back to the plot's middle column when there is no cursor,
 * and a cursor move past the plot's edge turns into a scroll.
 */
#include "trends/model/keys.h"

#include <algorithm>

#include "data/databases.h"

namespace {

// The modifiers must match exactly, so Ctrl+Left, for one, has no action and goes on to the
// focused control.
bool Only(int modifiers, int wanted) { return modifiers == wanted; }

// The cursor moved by `step` columns from where it is (the middle when there
// is none); past the plot's edge the window moves by the overshoot and the
// cursor stays at the edge.
TrendKeyAction MoveCursor(const TrendKeyPlace& p, int step, bool extend) {
    TrendKeyAction a;
    a.command = TrendKeyCommand::Cursor;
    a.toArchive = p.live;
    // An empty column range, such as the default first 1 and last 0, is treated as the single
    // column first.
    const int last = std::max(p.first, p.last);
    const bool has = p.cursor >= p.first && p.cursor <= last;
    // With first 2, last 100 and no cursor (-1), the move starts from 51; a cursor of 150, outside
    // the range, starts from 100.
    const int from = has ? p.cursor : (p.cursor < 0 ? (p.first + last) / 2 : std::clamp(p.cursor, p.first, last));
    const int to = from + step;
    // With cursor 98 and step 10, the target 108 is clamped to column 100 and the remaining 8
    // become the scroll; an overshoot to the left gives a negative scroll.
    a.column = std::clamp(to, p.first, last);
    a.scroll = to - a.column;
    // A selection needs a cursor to start from.
    a.extend = extend && p.cursor >= 0;
    return a;
}

// The column that Screen and Menu keep in place: the cursor clamped into the plot's columns, or
// their middle when there is no cursor.
int CursorOrMiddle(const TrendKeyPlace& p) {
    const int last = std::max(p.first, p.last);
    return p.cursor >= 0 ? std::clamp(p.cursor, p.first, last) : (p.first + last) / 2;
}

} // namespace

TrendKeyAction TrendKey(Key key, int m, const TrendKeyPlace& p) {
    TrendKeyAction a;
    switch (key) {
    case Key::Left:
    case Key::Right: {
        const int direction = key == Key::Left ? -1 : 1;
        if (Only(m, kModNone)) return MoveCursor(p, direction, false);
        if (Only(m, kModShift)) return MoveCursor(p, direction * kTrendKeyLongStep, true);
        return a;
    }
    case Key::PageUp:
    case Key::PageDown:
        if (!Only(m, kModNone)) return a;
        a.command = TrendKeyCommand::Page;
        // From live mode the first press holds the screen shown.
        a.toArchive = p.live;
        a.scroll = p.live ? 0 : (key == Key::PageUp ? -1 : 1);
        return a;
    case Key::Home:
        if (!Only(m, kModNone)) return a;
        a.command = TrendKeyCommand::Oldest;
        a.toArchive = p.live;
        return a;
    case Key::End:
        // In live mode End has nothing to do and is left to the focused control.
        if (!Only(m, kModNone) || p.live) return a;
        a.command = TrendKeyCommand::Live;
        return a;
    case Key::Plus:
    case Key::Minus: {
        // "+" is a shifted key on many keyboards: Shift does not matter.
        if ((m & ~kModShift) != 0 || p.choice < 0) return a;
        // The list runs from the longest screen to the shortest.
        const int choice = p.choice + (key == Key::Plus ? 1 : -1);
        // Past either end of the list the key does nothing, e.g. Plus at the last, shortest entry.
        if (choice < 0 || choice >= p.choices) return a;
        a.command = TrendKeyCommand::Screen;
        a.choice = choice;
        a.column = CursorOrMiddle(p);
        return a;
    }
    case Key::G:
        if (!Only(m, kModCtrl)) return a;
        a.command = TrendKeyCommand::GoTo;
        a.toArchive = p.live;
        return a;
    case Key::M:
        // A marker needs a cursor; without one the key is left to the focused control.
        if (!Only(m, kModNone) || p.cursor < 0) return a;
        a.command = TrendKeyCommand::Marker;
        a.column = p.cursor;
        return a;
    case Key::Escape:
        if (!Only(m, kModNone)) return a;
        a.command = TrendKeyCommand::Clear;
        return a;
    case Key::Menu:
    case Key::F10:
        // Menu takes no modifier and F10 takes only Shift; a plain F10 is left alone.
        if (key == Key::Menu ? !Only(m, kModNone) : !Only(m, kModShift)) return a;
        a.command = TrendKeyCommand::Menu;
        a.column = CursorOrMiddle(p);
        return a;
    case Key::Enter:
        if (!Only(m, kModNone) || p.cursor < 0) return a;
        a.command = TrendKeyCommand::Cameras;
        a.column = p.cursor;
        return a;
    case Key::Other: return a;
    }
    return a;
}

// Built on the first call and shared afterwards; the order here is the order the help shows.
const std::vector<KeyHelpLine>& TrendKeyHelp() {
    static const std::vector<KeyHelpLine> lines = {
        {"Left, Right", "cursor one column back or forward; the window scrolls at the edge"},
        {"Shift+Left, Shift+Right", "cursor ten columns, selecting the interval passed over"},
        {"PageUp, PageDown", "one screen back or forward (from live mode: hold the screen shown)"},
        {"Home", "the oldest recorded instant"},
        {"End", "live mode"},
        {"+, -", "next shorter or longer screen, the cursor's instant kept in its place"},
        {"Ctrl+G", "go to a date and time"},
        {"M", "marker at the cursor"},
        {"Escape", "clear the selection and the markers"},
        {"Menu, Shift+F10", "the band's menu at the cursor (the selection menu when an interval is selected)"},
        {"Enter", "the main window's cameras at the cursor's instant"},
        {"Ctrl+S", "save a picture of the window"},
        {"Alt+F4", "close the window"},
    };
    return lines;
}

bool OldestRecorded(const DataSession& session, uint8_t mask, Instant& oldest) {
    bool found = false;
    // The library takes the clock as a 1/0 flag: UTC when the session is on GMT, local time
    // otherwise.
    const int32_t utc = session.Gmt() ? 1 : 0;
    for (int database = 0; database < kDatabases; ++database) {
        if (!(mask & (1u << database))) continue;
        Instant first;
        // A database whose oldest time cannot be read is skipped, and the scan goes on with the
        // others.
        if (!dbGetOldestRecTime(session.Handle(database), utc, &first.day, &first.time)) continue;
        if (!found || ToMs(first) < ToMs(oldest)) oldest = first;
        found = true;
    }
    return found;
}
