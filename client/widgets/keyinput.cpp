#include "widgets/keyinput.h"

// Maps toolkit key events onto the frame windows' Key names. The main-keyboard and keypad versions
// of a key give the same name, and unnamed keys give Key::Other.
Key KeyOf(const wxKeyEvent& e) {
    switch (e.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return Key::Left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return Key::Right;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return Key::PageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return Key::PageDown;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return Key::Home;
    case WXK_END:
    case WXK_NUMPAD_END: return Key::End;
    case WXK_NUMPAD_ADD:
    case '+': return Key::Plus;
    case WXK_NUMPAD_SUBTRACT:
    case '-': return Key::Minus;
    // "+" is Shift and "=" on the main keyboard.
    case '=': return e.ShiftDown() ? Key::Plus : Key::Other;
    // Both letter cases map, so the result does not depend on the case the event carries.
    case 'G':
    case 'g': return Key::G;
    case 'M':
    case 'm': return Key::M;
    case WXK_ESCAPE: return Key::Escape;
    case WXK_MENU:
    case WXK_WINDOWS_MENU: return Key::Menu;
    case WXK_F10: return Key::F10;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: return Key::Enter;
    default: return Key::Other;
    }
}

int ModifiersOf(const wxKeyEvent& e) {
    int m = kModNone;
    if (e.ShiftDown()) m |= kModShift;
    if (e.ControlDown()) m |= kModCtrl;
    if (e.AltDown()) m |= kModAlt;
    return m;
}

bool PressesFocused(const wxKeyEvent& e) {
    // Any modifier, Shift included, rules the key out. Enter goes through KeyOf, so the keypad's
    // Enter counts too.
    return e.GetModifiers() == wxMOD_NONE && (e.GetKeyCode() == WXK_SPACE || KeyOf(e) == Key::Enter);
}
