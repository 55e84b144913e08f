// Hostile conditions for tests: a disk that fills up at a chosen size, code
// run in a child process under a time limit (so a crash or a hang fails the
// test instead of ending or blocking the test program), and FIFOs that
// release whatever blocks on them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Files of this process cannot grow past limit bytes while the guard lives:
// a write past it fails with EFBIG, as on a disk with that much room left.
class FileSizeLimit {
public:
    explicit FileSizeLimit(uint64_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_old;
        r.rlim_cur = static_cast<rlim_t>(limit);
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldSignal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};

// How a child run ended.
struct ChildEnd {
    bool exited = false;   // returned normally; code holds its result
    int code = -1;
    int signal = 0;        // the signal that killed it (SIGABRT for a double free)
    bool timedOut = false; // still running after the time limit: killed
    std::string Describe() const {
        if (timedOut) return "hung (killed after the time limit)";
        if (!exited) return "killed by signal " + std::to_string(signal);
        return "exited with " + std::to_string(code);
    }
};

// Runs body in a forked child and waits at most timeoutMs for it. The
// child's exit code is body's result (0..255).
inline ChildEnd RunInChild(const std::function<int()>& body, int timeoutMs = 10000) {
    ChildEnd end;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int rc = body();
        ::_exit(rc & 0xFF);
    }
    if (pid < 0) return end;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            end.timedOut = true;
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    end.exited = WIFEXITED(status);
    end.code = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

// A FIFO at path for the guard's life. Release() unblocks every open,
// read and write that waits on it (it opens both ends and drains what is
// written) until the guard goes; the destructor releases too, so a test
// that found a hang still ends.
class Fifo {
public:
    explicit Fifo(std::string path) : m_path(std::move(path)) { m_made = ::mkfifo(m_path.c_str(), 0644) == 0; }
    ~Fifo() {
        Release();
        m_stop = true;
        if (m_drain.joinable()) m_drain.join();
        if (m_read >= 0) ::close(m_read);
        if (m_write >= 0) ::close(m_write);
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }

    void Release() {
        if (m_released || !m_made) return;
        m_released = true;
        m_read = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_write = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // A reader blocked on the FIFO sees its end once the writer closes.
        if (m_write >= 0) {
            ::close(m_write);
            m_write = -1;
        }
        if (m_read >= 0) {
            m_drain = std::thread([this] {
                char buf[65536];
                while (!m_stop) {
                    if (::read(m_read, buf, sizeof buf) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
    }

private:
    std::string m_path;
    bool m_made = false;
    bool m_released = false;
    int m_read = -1, m_write = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_drain;
};

// Calls onTimeout from a thread of its own when the guard still lives after
// timeoutMs: a test whose own thread may block (on a FIFO) lets it go there.
class Watchdog {
public:
    Watchdog(int timeoutMs, std::function<void()> onTimeout)
        : m_thread([this, timeoutMs, onTimeout = std::move(onTimeout)] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
              while (!m_done && std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              if (!m_done) {
                  m_fired = true;
                  onTimeout();
              }
          }) {}
    ~Watchdog() {
        m_done = true;
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    bool Fired() const { return m_fired; }

private:
    std::atomic<bool> m_done{false}, m_fired{false};
    std::thread m_thread;
};

// Runs body on a thread and waits at most timeoutMs for it; when it has not
// finished by then, the FIFO is released so that the thread can end, and the
// result is false.
inline bool FinishesWithin(int timeoutMs, Fifo& fifo, const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        body();
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const bool inTime = done;
    if (!inTime) fifo.Release();
    t.join();
    return inTime;
}

} // namespace testsupport
