// The open-dialog count: the main window's camera refresh and the frame
// windows' live refresh do nothing while any counting dialog is open.
#pragma once

#include <atomic>

// Raises the open-dialog count for the life of a dialog; a member of every
// dialog that counts itself. Release lowers it when the dialog closes, the
// destructor when it was not closed that way.
class DialogCountGuard {
public:
    explicit DialogCountGuard(std::atomic<int>& counter) : m_counter(&counter) { ++*m_counter; }
    ~DialogCountGuard() { Release(); }
    void Release() {
        if (m_counter) --*m_counter;
        m_counter = nullptr;
    }
    bool Counted() const { return m_counter != nullptr; }
    DialogCountGuard(const DialogCountGuard&) = delete;
    DialogCountGuard& operator=(const DialogCountGuard&) = delete;

private:
    std::atomic<int>* m_counter;
};
