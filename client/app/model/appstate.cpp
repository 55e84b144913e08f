/*
 * Creates the one process-wide AppState on first use, resolves the program folder once under a
 * lock and always ends it in '/', and opens the configured databases through the session.
 */
#include "app/model/appstate.h"

#include "platform/files.h"

AppState& AppState::Get() {
    static AppState state;
    return state;
}

const std::string& AppState::ProgramFolder() {
    std::lock_guard<std::mutex> lock(m_folderMutex);
    if (m_programFolder.empty()) {
        std::string home = platform::GetEnv("TRAKVUE_HOME");
        if (home.empty()) home = platform::ExecutableDirectory();
        if (home.back() != '/') home += '/';
        m_programFolder = home;
    }
    return m_programFolder;
}

void AppState::SetProgramFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_folderMutex);
    m_programFolder = folder;
    // An empty folder stays empty, so the next ProgramFolder call resolves it again.
    if (!m_programFolder.empty() && m_programFolder.back() != '/') m_programFolder += '/';
}

void AppState::ConnectDatabases() {
    std::string paths[4];
    const char* p[4];
    for (int i = 0; i < kDatabases; ++i) {
        paths[i] = m_config.Path(i);
        p[i] = paths[i].c_str();
    }
    // The pointers stay valid because paths outlives this call.
    m_session.Reconnect(p);
}
