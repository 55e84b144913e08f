// The frame table: the trend and table frames of the workstation, and
// their file Frames.ini.
#pragma once

#include <string>
#include <vector>

#include "data/catalogue.h"

enum FrameKind { FRAME_TREND = 0, FRAME_TABLE = 1 };
enum FrameTimeRange { FRAME_CURRENT = 0, FRAME_DAY = 1, FRAME_LONG = 2 };
enum FrameSource { FRAME_SOURCE_NEW = 0, FRAME_SOURCE_DVR = 1, FRAME_SOURCE_OTHER = 2 };

constexpr int kMaxFrames = 512;
constexpr int kMaxBands = 15;

struct FrameBand {
    std::vector<std::string> params;  // ParameterRef texts
    bool operator==(const FrameBand& o) const { return params == o.params; }
};

struct FrameRecord {
    int source = FRAME_SOURCE_NEW;
    int kind = FRAME_TREND;
    int timeRange = FRAME_CURRENT;
    std::string name;
    std::vector<std::string> tableParams;
    int bandCount = 0;
    FrameBand bands[kMaxBands];
};

struct FrameTable {
    std::vector<FrameRecord> records;  // at most kMaxFrames, in file order
    // Set by ParseFrames when the text was not as the writer writes it and
    // had to be read around (blanks, tabs or CRs at line ends, a missing
    // band end line, frames or bands past the limits, a frame cut off), or
    // when writing the table back would not give the text again (a name cut
    // at '>', an unknown keyword, header lines that say anything); line ends
    // of LF alone do not count.
    bool repaired = false;
    // The writer's text of the table as it was read, when repaired.
    std::string readText;
    // The bytes of Frames.ini as this process last read or wrote them: a
    // file that holds others was saved meanwhile by another client.
    std::string fileText;
    // The frames of the table that the last save, which failed, did not
    // bring to the file (new or changed since fileText): reading the file
    // again, after another client saved it, keeps them in the table.
    std::vector<FrameRecord> unsaved;
    // The frames of that file which the failed save would have removed, as
    // the file held them: reading the file again leaves them out unless
    // another client changed them meanwhile.
    std::vector<FrameRecord> unsavedRemovals;
    int Count() const { return static_cast<int>(records.size()); }
    // Index of the first record of that exact name, or -1.
    int Find(const std::string& name) const;
};

// "N%d: %s" of the reference's number and the catalogue label of the
// ProgID after its first blank; empty when the parameter is not found.
std::string FormatParameterLabel(const ParamCatalogue& catalogue, const std::string& reference);

// The file's text (CR LF lines) of the whole table.
std::string FramesText(const FrameTable& table);
// Reads the frames of a file's text. Blanks, tabs and CRs at the end of a
// line are not part of it. Reading stops at the end of every line and of
// the text; the bands of a trend frame end at " <-->" or, when that line is
// missing, at the next frame's header ("[..."); past 512 frames or 15 bands
// of a frame the rest is left out; a frame whose header lines are cut off by
// the end is dropped. Sets repaired when any of this was needed.
void ParseFrames(const std::string& text, FrameTable& table);

// Frames.ini of the program folder. A missing or unreadable file leaves
// the table empty.
void LoadFrames(const std::string& programFolder, FrameTable& table);
// Reads Frames.ini again when it no longer holds what this process last
// read or wrote there (another client on the workstation saved its frames
// meanwhile), so that a save made now keeps that client's frames; true
// when the table was read anew. The frames a failed save left unsaved
// replace those of their names or are added, and those it would have
// removed stay removed where the file still holds them as they were. A
// file that cannot be read leaves the table as it is.
bool ReloadFramesIfChanged(const std::string& programFolder, FrameTable& table);
// Writes a new file beside the old one and renames it over, so a failed or
// interrupted write keeps the old file. A file the reader had to repair is
// rewritten only when the table differs from what was read (the user
// changed something), and the first time it is, the old file is kept as
// Frames.ini.bak. False when the file could not be written; the frames it
// did not bring to the file are then kept as unsaved.
bool SaveFrames(const std::string& programFolder, FrameTable& table);
