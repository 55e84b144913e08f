#include "app/model/logs.h"

#include "platform/clock.h"
#include "platform/files.h"

std::string WorkLogLine(const std::string& message) {
    platform::CalendarTime t = platform::LocalNow();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%2.2d.%2.2d.%4.4d %2.2d:%2.2d:%2.2d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return std::string(buf) + " -> " + message;
}

WorkLog::~WorkLog() { Close(); }

bool WorkLog::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    // Appending: a file that cannot be read is never replaced, and lines
    // another client adds meanwhile stay.
    m_file = platform::OpenFile(path, "a+");
    m_readable = m_file != nullptr;
    // A log the user may write but not read is still written to.
    if (!m_file) m_file = platform::OpenFile(path, "a");
    return m_file != nullptr;
}

void WorkLog::Write(const std::string& message, bool spaced) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file) return;
    // A file that ends inside a line (written by hand, or cut off by a
    // full disk) gets that line ended first.
    std::string text;
    if (m_readable && std::fseek(m_file, -1, SEEK_END) == 0 && std::fgetc(m_file) != '\n') text = "\r\n";
    if (spaced) text += "\r\n";
    text += WorkLogLine(message) + "\r\n";
    if (spaced) text += "\r\n";
    std::fseek(m_file, 0, SEEK_END);
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() || std::fflush(m_file) != 0)
        std::clearerr(m_file);
}

void WorkLog::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

DebugLog::~DebugLog() {
    if (m_file) std::fclose(m_file);
}

bool DebugLog::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_file) std::fclose(m_file);
    m_file = platform::OpenFile(path, "w");  // a FIFO there would block the start
    return m_file != nullptr;
}

void DebugLog::Write(const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_file) return;
    platform::CalendarTime t = platform::LocalNow();
    std::fprintf(m_file, "%.2d:%.2d:%.2d > %s\n", t.hour, t.minute, t.second, message.c_str());
    std::fflush(m_file);
}
