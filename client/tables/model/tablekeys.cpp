/*
 * Turns a key and its modifier bits into the action the table window should carry out, and keeps
 * the help lines that describe those keys; no window is involved.
 */
#include "tables/model/tablekeys.h"

#include <algorithm>

TableKeyAction TableKey(Key key, int m, bool live, int timeColumns) {
    TableKeyAction a;
    switch (key) {
    case Key::Left:
    case Key::Right:
    case Key::PageUp:
    case Key::PageDown: {
        if (m != kModNone) return a;
        const bool back = key == Key::Left || key == Key::PageUp;
        const bool page = key == Key::PageUp || key == Key::PageDown;
        a.command = TableKeyCommand::Step;
        a.toArchive = live;
        // A page moves by the number of time columns, at least one: with 5 time columns PageUp
        // gives steps -5, while Left gives -1.
        a.steps = (back ? -1 : 1) * (page ? std::max(1, timeColumns) : 1);
        return a;
    }
    case Key::End:
        // End is no action when the table is already live, so the key goes on to the focused
        // control.
        if (m != kModNone || live) return a;
        a.command = TableKeyCommand::Live;
        return a;
    case Key::G:
        if (m != kModCtrl) return a;
        a.command = TableKeyCommand::GoTo;
        a.toArchive = live;
        return a;
    case Key::Menu:
    case Key::F10:
        // Menu counts only with no modifier, and F10 only with Shift alone.
        if (m != (key == Key::Menu ? kModNone : kModShift)) return a;
        a.command = TableKeyCommand::Menu;
        return a;
    default: return a;
    }
}

const std::vector<KeyHelpLine>& TableKeyHelp() {
    static const std::vector<KeyHelpLine> lines = {
        {"Left, Right", "one sample back or forward"},
        {"PageUp, PageDown", "one screen back or forward"},
        {"End", "live mode"},
        {"Ctrl+G", "go to a date and time"},
        {"Ctrl+S", "save a picture of the window"},
        {"Menu, Shift+F10", "the grid's menu: save or copy a picture of the window"},
        {"Space, Enter in the pictures", "play the camera from the framed picture"},
        {"Alt+F4", "close the window"},
    };
    return lines;
}
