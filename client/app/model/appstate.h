// The client's process-wide state, owned in one place: the database
// session (handles, catalogue, GMT flag), the configuration block, the
// dialog and frame counters, the program folder, the camera lock and the
// logs.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "app/model/config.h"
#include "frames/model/frametable.h"
#include "app/model/logs.h"
#include "data/session.h"

class AppState {
public:
    static AppState& Get();

    // The program folder, ending in '/': $TRAKVUE_HOME, else the folder of
    // the executable.
    const std::string& ProgramFolder();
    void SetProgramFolder(const std::string& folder);  // tests

    // The database handles, GMT flag and catalogue.
    DataSession& Session() { return m_session; }
    // The configuration block (Reg_Client.ini).
    ClientConfig& Config() { return m_config; }
    FrameTable& Frames() { return m_frames; }
    // The export list: the parameter references of the export dialog, in
    // order; emptied whenever an export dialog opens.
    std::vector<std::string>& ExportList() { return m_exportList; }
    // Set when Reg_Client.ini was missing: the configuration dialog opens
    // after the first connection.
    bool FirstRun() const { return m_firstRun; }
    bool& FirstRunFlag() { return m_firstRun; }
    void SetFirstRun(bool on) { m_firstRun = on; }
    // Raised by every open counting dialog and frame window; the live
    // refreshes do nothing while either is not zero.
    std::atomic<int>& OpenDialogs() { return m_openDialogs; }
    std::atomic<int>& OpenFrames() { return m_openFrames; }
    // Held while a camera view takes a sample and while the configuration
    // dialog stores the main-view parameter lists.
    std::recursive_mutex& CameraLock() { return m_cameraLock; }
    WorkLog& WorkLogFile() { return m_workLog; }
    DebugLog& DebugLogFile() { return m_debugLog; }
    int ThemeActive() const { return m_themeActive; }

    // Opens the four databases of the configuration and rebuilds the catalogue.
    void ConnectDatabases();

private:
    AppState() = default;
    std::mutex m_folderMutex;
    std::string m_programFolder;
    DataSession m_session;
    ClientConfig m_config;
    FrameTable m_frames;
    std::vector<std::string> m_exportList;
    bool m_firstRun = false;
    std::atomic<int> m_openDialogs{0};
    std::atomic<int> m_openFrames{0};
    std::recursive_mutex m_cameraLock;
    WorkLog m_workLog;
    DebugLog m_debugLog;
    int m_themeActive = 0;
};
