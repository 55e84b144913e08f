/*
 * Runs one job at a time on a thread of its own, joining a finished job's thread first.
 */
#include "app/model/job.h"

bool JobThread::Start(std::function<void(const StopToken&)> job) {
    if (Running()) return false;
    if (m_thread.joinable()) m_thread.join();
    // A stop asked of the earlier job must not stop this one.
    m_token.Reset();
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this, job = std::move(job)] {
        job(m_token);
        m_running.store(false, std::memory_order_release);
    });
    return true;
}

void JobThread::Stop() {
    m_token.RequestStop();
    if (m_thread.joinable()) m_thread.join();
}
