// The registry file: "[ROOT\Key]" sections of "Name=value" lines.
#include "platform/registry.h"
#include "platform/files.h"

#include <vector>

namespace platform {
namespace {

// Root "HKCU" and key "Software\X" give "[HKCU\Software\X]"; headers are compared as whole lines,
// so any space inside the brackets prevents a match.
std::string SectionName(const std::string& root, const std::string& key) {
    return "[" + root + "\\" + key + "]";
}

// Splits at '\n' and drops one trailing '\r' per line; a final newline adds no empty line, while
// empty lines in the middle are kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Only ASCII letters are folded; every other byte must match exactly.
bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

#ifdef _WIN32
const char kSeparators[] = "/\\";
#else
const char kSeparators[] = "/";
#endif

// Makes each ancestor folder from the top down by cutting path at each separator after the first
// character, so a leading root separator gives no empty prefix and the last component is not made.
// "/h/u/.config/t/registry.ini" makes "/h", "/h/u", "/h/u/.config", "/h/u/.config/t".
void MakeParents(const std::string& path) {
    for (size_t i = path.find_first_of(kSeparators, 1); i != std::string::npos; i = path.find_first_of(kSeparators, i + 1))
        MakeDirectory(path.substr(0, i).c_str());
}

} // namespace

// The environment override wins; on POSIX, with no HOME set, the path falls under /root.
std::string RegistryPath() {
    std::string p = GetEnv("TRAKVUE_REGISTRY");
    if (!p.empty()) return p;
#ifdef _WIN32
    return GetEnv("APPDATA") + "\\trakvue\\registry.ini";
#else
    std::string home = GetEnv("HOME");
    if (home.empty()) home = "/root";
    return home + "/.config/trakvue/registry.ini";
#endif
}

// Re-reads the whole file on each call. Every section with a matching header is searched, and the
// first matching name in the file wins; the value is everything after its first '=', untrimmed.
bool RegistryReadString(const std::string& root, const std::string& key, const std::string& name,
                        std::string& value) {
    std::string text;
    if (!ReadWholeFile(RegistryPath(), text)) return false;
    const std::string section = SectionName(root, key);
    bool inSection = false;
    for (const std::string& line : Lines(text)) {
        // Any line starting with '[' is a header, and every header switches inSection on or off.
        if (!line.empty() && line[0] == '[') {
            inSection = SameName(line, section);
            continue;
        }
        if (!inSection) continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (SameName(line.substr(0, eq), name)) {
            value = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

bool RegistryWriteString(const std::string& root, const std::string& key, const std::string& name,
                         const std::string& value) {
    // A name holding '=' or a line break, or a value holding a line break, would change how the
    // line splits on the next read.
    if (name.find_first_of("=\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
        return false;
    const std::string path = RegistryPath();
    std::string text;
    // What stands there and cannot be read (no permission, no regular file)
    // is never replaced by a file of this one value.
    if (!ReadWholeFile(path, text) && LstatPath(path.c_str()).exists) return false;
    const std::string section = SectionName(root, key);
    std::vector<std::string> lines = Lines(text);
    bool inSection = false, done = false;
    size_t sectionEnd = std::string::npos;
    // Unlike reading, only the first section with this header is changed; the loop stops at the
    // next header after it.
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        const std::string& line = lines[i];
        if (!line.empty() && line[0] == '[') {
            if (inSection) break;
            inSection = SameName(line, section);
            // sectionEnd is the index just past the section's last line, where a new name goes:
            // with the header at 3 and entries at 4 and 5, the new line lands at 6.
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        sectionEnd = i + 1;
        size_t eq = line.find('=');
        if (eq != std::string::npos && SameName(line.substr(0, eq), name)) {
            lines[i] = name + "=" + value;
            done = true;
        }
    }
    if (!done) {
        // With no such section, its header and the value are appended at the end of the file.
        if (sectionEnd == std::string::npos) {
            lines.push_back(section);
            lines.push_back(name + "=" + value);
        } else {
            lines.insert(lines.begin() + static_cast<long>(sectionEnd), name + "=" + value);
        }
    }
    std::string out;
    // Every line ends in '\n' when written, so lines read with "\r\n" are written back without the
    // '\r'.
    for (const std::string& l : lines) out += l + "\n";
    // Parent folders are made first, so the first write works where no folder exists yet.
    MakeParents(path);
    return WriteFileAtomic(path, out.data(), out.size());
}

bool RegistryWriteDword(const std::string& root, const std::string& key, const std::string& name,
                        uint32_t value) {
    // Stored as decimal text: 42 becomes "42".
    return RegistryWriteString(root, key, name, std::to_string(value));
}

} // namespace platform
