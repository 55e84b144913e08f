// Bringing a worker's updates onto the user-interface thread. A UiPoster
// lives in the window that receives the updates; functions posted from any
// thread run later on the user-interface thread, and only while the poster
// (and so its window) still exists.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "app/model/job.h"

class UiPoster {
public:
    UiPoster();
    ~UiPoster();  // functions still queued are dropped
    UiPoster(const UiPoster&) = delete;
    UiPoster& operator=(const UiPoster&) = delete;

    void Post(std::function<void()> fn) const;

private:
    std::shared_ptr<std::atomic<bool>> m_alive;
};

// A JobProgress that posts each change to the user-interface thread, where
// it calls the window's own functions; repeated values are not posted again.
class PostedProgress : public JobProgress {
public:
    PostedProgress(const UiPoster& poster, std::function<void(int64_t)> range, std::function<void(int64_t)> progress,
                   std::function<void(const std::string&)> text = nullptr);
    void Range(int64_t total) override;
    void Progress(int64_t done) override;
    void Text(const std::string& text) override;

private:
    const UiPoster& m_poster;
    std::function<void(int64_t)> m_range, m_progress;
    std::function<void(const std::string&)> m_text;
    std::atomic<int64_t> m_lastProgress{-1};
};
