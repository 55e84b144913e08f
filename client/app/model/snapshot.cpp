/*
 * Computes where a frame picture's parts and caption go, the caption's lines, the file name
 * offered and the final path, and writes the encoded picture, returning any failure as a message
 * for the operator.
 */
#include "app/model/snapshot.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "platform/files.h"

SnapshotLayout LayoutSnapshot(const std::vector<SnapshotRect>& parts, int lines, int captionWidth) {
    // Sentinels: each part with a size pulls them out to its edges, so left still at INT_MAX
    // afterwards means no part had one.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const SnapshotRect& p : parts) {
        if (p.width <= 0 || p.height <= 0) continue;
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x + p.width);
        bottom = std::max(bottom, p.y + p.height);
    }
    const bool any = left != INT_MAX;
    const int boxWidth = any ? right - left : 0;
    const int boxHeight = any ? bottom - top : 0;
    SnapshotLayout l;
    lines = std::max(0, lines);
    // The caption band holds its lines plus a margin above and below: 2 lines give 2*18+12 = 48.
    const int captionHeight = lines > 0 ? lines * kSnapshotLineHeight + 2 * kSnapshotMargin : 0;
    l.width = std::max(boxWidth, std::max(0, captionWidth)) + 2 * kSnapshotMargin;
    // The caption band already ends in a margin, so the top margin is added only without a
    // caption, and the bottom margin only with parts. Example: one 100x50 part and 2 lines give a
    // 112x104 picture with the part at (6,48).
    l.height = captionHeight + boxHeight + (any ? kSnapshotMargin : 0) + (captionHeight > 0 ? 0 : kSnapshotMargin);
    l.caption = SnapshotRect{0, 0, l.width, captionHeight};
    for (int i = 0; i < lines; ++i) l.lineY.push_back(kSnapshotMargin + i * kSnapshotLineHeight);
    const int originX = kSnapshotMargin, originY = captionHeight > 0 ? captionHeight : kSnapshotMargin;
    for (const SnapshotRect& p : parts) {
        // A sizeless part keeps its slot as a zero rectangle, so the output stays index-aligned
        // with the input.
        if (p.width <= 0 || p.height <= 0) {
            l.parts.push_back(SnapshotRect{});
            continue;
        }
        l.parts.push_back(SnapshotRect{originX + p.x - left, originY + p.y - top, p.width, p.height});
    }
    return l;
}

namespace {

std::string Stamp(const Instant& at, const char* format) {
    const DateParts p = Decompose(at);
    char text[48];
    std::snprintf(text, sizeof text, format, p.day, p.month, p.year, p.hour, p.minute, p.second);
    return text;
}

} // namespace

std::vector<std::string> SnapshotCaption(const std::string& frame, const Instant& from, const Instant& to,
                                         const std::string& station) {
    std::vector<std::string> lines;
    lines.push_back("Frame: " + frame);
    const char* format = "%.2d.%.2d.%.4d %.2d:%.2d:%.2d";
    lines.push_back("Interval: " + Stamp(from, format) + " - " + Stamp(to, format));
    if (!station.empty()) lines.push_back("Station: " + station);
    return lines;
}

std::string SnapshotFileName(const std::string& frame, const Instant& from) {
    const DateParts p = Decompose(from);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.4d-%.2d-%.2d %.2d-%.2d-%.2d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    std::string name;
    for (const char c : frame) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control characters and the characters file names forbid become '_', so "..Boiler: A "
        // ends as "Boiler_ A" after the trims below.
        const bool bad = u < 0x20 || u == 0x7f || std::string("/\\:*?\"<>|").find(c) != std::string::npos;
        name += bad ? '_' : c;
    }
    // A leading dot would hide the file; blanks at the ends are lost by some shells.
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A name that was all dots and blanks falls back to "Picture".
    if (name.empty()) name = "Picture";
    return name + " " + stamp + ".png";
}

std::string SnapshotPath(const std::string& chosen) {
    // The extension is compared case-insensitively: "a.PNG" stays as it is, while "a" and "a.jpg"
    // get ".png" appended.
    if (chosen.size() >= 4) {
        std::string end = chosen.substr(chosen.size() - 4);
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
        if (end == ".png") return chosen;
    }
    return chosen + ".png";
}

std::string WriteSnapshot(const std::string& path, const std::string& png) {
    if (path.empty() || path.back() == '/') return "Choose a file name for the picture.";
    if (png.empty()) return "The picture could not be made.";
    const size_t slash = path.find_last_of('/');
    // The folder is what comes before the last slash: "/x.png" gives "/", and a bare name gives
    // the current folder ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    // An empty resolved path is taken as a missing folder.
    if (platform::RealPath(folder).empty()) return "The folder \"" + folder + "\" does not exist.";
    if (!platform::WriteFileAtomic(path, png.data(), png.size()))
        return "The picture could not be saved to \"" + path +
               "\": the folder cannot be written or the disk is full. Choose another folder.";
    return std::string();
}
