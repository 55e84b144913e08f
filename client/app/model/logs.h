// The client's two logs: the work log Reg_Client.log and the debug log
// ClientLog.log.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class WorkLog {
public:
    ~WorkLog();
    // Opens (creates) the log of the folder; its lines are kept. Every line
    // is added at the end of the file as it is written, so two clients on
    // one folder keep each other's lines.
    bool Open(const std::string& path);
    void Write(const std::string& message, bool spaced);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_readable = false;  // opened for reading too: a line cut off at its end can be ended
};

class DebugLog {
public:
    ~DebugLog();
    bool Open(const std::string& path);  // truncates
    void Write(const std::string& message);

private:
    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
};

// "dd.mm.yyyy hh:mm:ss -> message" of the work log, at the local time.
std::string WorkLogLine(const std::string& message);
