/*
 * Builds a window's key list as plain text, one line per entry.
 */
#include "app/model/keys.h"

std::string KeyHelpText(const std::string& title, const std::vector<KeyHelpLine>& lines) {
    std::string out = title + "\n";
    for (const KeyHelpLine& l : lines) out += l.keys + ": " + l.does + "\n";
    return out;
}
