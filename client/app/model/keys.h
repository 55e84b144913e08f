// The keys the frame windows answer, without a toolkit: the windows turn
// their key events into these names and ask their key model what to do.
#pragma once

#include <string>
#include <vector>

enum class Key {
    Other,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Plus,    // "+" of either keyboard part
    Minus,   // "-" of either keyboard part
    G,
    M,
    Escape,
    Menu,    // the context menu key
    F10,
    Enter,   // Return or the keypad's Enter
};

// Modifier bits held with a key.
enum KeyModifier : int { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// One line of a window's key list: the keys as written and what they do.
struct KeyHelpLine {
    std::string keys;
    std::string does;
};

// A window's keys as text: the title on a line, then "keys: does" a line each.
std::string KeyHelpText(const std::string& title, const std::vector<KeyHelpLine>& lines);
