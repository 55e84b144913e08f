// A picture of a frame window, without a window: where the window's parts
// (bands, time scale, picture strip, or a table's grid and strip) go in the
// picture, the caption written above them (the frame, the interval shown,
// the station), the file name offered, and the write that leaves the old
// file or the whole new one, never a part.
#pragma once

#include <string>
#include <vector>

#include "data/instant.h"

struct SnapshotRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SnapshotRect& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

// Space around the caption's lines and around the parts.
constexpr int kSnapshotMargin = 6;
constexpr int kSnapshotLineHeight = 18;

struct SnapshotLayout {
    int width = 0, height = 0;       // of the whole picture
    SnapshotRect caption;            // the caption's band across the top
    std::vector<int> lineY;          // the top of each caption line
    int textX = kSnapshotMargin;     // where the caption's lines start
    std::vector<SnapshotRect> parts; // where each part goes, in the order given
};

// The parts, given where they lie in the window, keep their places towards
// each other within their bounding box, framed by the margin, under a
// caption of `lines` lines; the picture is at least as wide as the widest
// caption line (captionWidth pixels). Parts without a size are left out of
// the bounding box and placed nowhere (a zero rectangle).
SnapshotLayout LayoutSnapshot(const std::vector<SnapshotRect>& parts, int lines, int captionWidth = 0);

// The caption: "Frame: <name>", "Interval: <from> - <to>" (dd.mm.yyyy
// hh:mm:ss) and "Station: <name>"; a station without a name is left out.
std::vector<std::string> SnapshotCaption(const std::string& frame, const Instant& from, const Instant& to,
                                         const std::string& station);

// The file name offered for the picture: the frame's name and the start
// of the interval, "<frame> yyyy-mm-dd hh-mm-ss.png", with the characters
// a file name cannot hold on either system replaced by '_'.
std::string SnapshotFileName(const std::string& frame, const Instant& from);

// The path the picture is written to: the chosen one, with ".png" added
// when it has no extension of that name.
std::string SnapshotPath(const std::string& chosen);

// Writes the encoded picture to path: a new file beside it renamed over
// it, so a failed write leaves nothing behind and an old file whole. An
// empty answer on success, else the message shown to the operator.
std::string WriteSnapshot(const std::string& path, const std::string& png);
