// What every window and dialog of the client works with, built once from
// the application's state (WindowContextOf in app) and handed to each:
// the database session, the frame table, the export list, the dialog and
// frame counters, the debug log, the program folder and the desktop's
// work area. A window reads the process's state through it, never through
// the application object.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/instant.h"

class DataSession;
class DebugLog;
class GlyphMeasures;
class wxWindow;
struct FrameTable;

struct WindowContext {
    DataSession* session = nullptr;
    FrameTable* frames = nullptr;
    // The parameter references of the export dialog, in order.
    std::vector<std::string>* exportList = nullptr;
    // Raised while a counting dialog is open; live refreshes wait while not 0.
    std::atomic<int>* openDialogs = nullptr;
    // Frame windows shown; lowered when one closes.
    std::atomic<int>* openFrames = nullptr;
    DebugLog* debugLog = nullptr;
    std::string programFolder;  // ends in '/'
    int workWidth = 1280, workHeight = 1024;  // the desktop's work area
    bool themes = false;
    // Opens the export dialog on an interval (a trend band's selection) and
    // the epoch ms of its ends, which tell the passes of a repeated hour
    // apart; the table folder's dialog, reached by windows of other folders
    // through the application.
    std::function<void(wxWindow* parent, const Instant& start, const Instant& end, int64_t startEpochMs,
                       int64_t endEpochMs)>
        exportInterval;
    // Puts the main window into archive mode at an instant with its cameras
    // and values, and brings it forward (a band's "Show cameras at this
    // time"); set by the main window for the windows it opens. The epoch
    // ms of the instant tell the passes of an hour the clock repeats apart.
    std::function<void(const Instant& at, int64_t epochMs)> showCamerasAt;
    // The cameras' database folders as configured now: no file the client
    // writes goes there.
    std::function<std::vector<std::string>()> databaseFolders;
    // The name of the station the client runs on (its host), written on
    // the pictures of the frame windows.
    std::string stationName;
    // How fonts place their characters, measured once for the windows
    // that share it (null: each window measures its own).
    std::shared_ptr<GlyphMeasures> glyphs;
};
