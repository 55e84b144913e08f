#include "widgets/uipost.h"

#include <wx/app.h>

UiPoster::UiPoster() : m_alive(std::make_shared<std::atomic<bool>>(true)) {}

UiPoster::~UiPoster() { m_alive->store(false); }

void UiPoster::Post(std::function<void()> fn) const {
    wxAppConsole* app = wxAppConsole::GetInstance();
    if (!app) return;
    // CallAfter queues an event, which is safe from any thread; the alive
    // flag is read on the user-interface thread, where the window dies.
    app->CallAfter([alive = m_alive, fn = std::move(fn)] {
        if (alive->load()) fn();
    });
}

PostedProgress::PostedProgress(const UiPoster& poster, std::function<void(int64_t)> range,
                               std::function<void(int64_t)> progress, std::function<void(const std::string&)> text)
    : m_poster(poster), m_range(std::move(range)), m_progress(std::move(progress)), m_text(std::move(text)) {}

void PostedProgress::Range(int64_t total) {
    if (m_range) m_poster.Post([f = m_range, total] { f(total); });
}

void PostedProgress::Progress(int64_t done) {
    if (!m_progress || m_lastProgress.exchange(done) == done) return;
    m_poster.Post([f = m_progress, done] { f(done); });
}

void PostedProgress::Text(const std::string& text) {
    if (m_text) m_poster.Post([f = m_text, text] { f(text); });
}
