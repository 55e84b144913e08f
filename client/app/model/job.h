// Worker jobs (export, archive creation, peak search): a job runs on a
// thread owned by a JobThread, checks its StopToken between steps and
// reports through a JobProgress sink. The owner (a dialog) keeps the
// JobThread as a member; destroying it asks the job to stop and joins the
// thread, so a job never outlives what it reports to.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class StopToken {
public:
    bool StopRequested() const { return m_stop.load(std::memory_order_acquire); }
    void RequestStop() { m_stop.store(true, std::memory_order_release); }
    void Reset() { m_stop.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_stop{false};
};

// What a job reports while it runs, from its own thread.
class JobProgress {
public:
    virtual ~JobProgress() = default;
    virtual void Range(int64_t total) = 0;
    virtual void Progress(int64_t done) = 0;
    virtual void Text(const std::string&) {}
};

class JobThread {
public:
    JobThread() = default;
    ~JobThread() { Stop(); }
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Starts the job on a new thread; false while an earlier job still runs.
    // A finished earlier job's thread is joined first.
    bool Start(std::function<void(const StopToken&)> job);
    // Asks the running job to stop at its next check, without waiting.
    void RequestStop() { m_token.RequestStop(); }
    // Asks it to stop and waits for its thread.
    void Stop();
    bool Running() const { return m_running.load(std::memory_order_acquire); }

private:
    StopToken m_token;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};
