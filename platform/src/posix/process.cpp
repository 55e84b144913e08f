// Starting programs: wait for an exit code, or detach; the shell "open".
#include "platform/process.h"
#include "platform/files.h"
#include "platform/clock.h"
#include "../programs.h"

#include <chrono>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

struct Argv {
    explicit Argv(const std::vector<std::string>& args) {
        for (const auto& a : args) ptrs.push_back(const_cast<char*>(a.c_str()));
        ptrs.push_back(nullptr);
    }
    std::vector<char*> ptrs;
};

// Spawns argv[0] (searched on PATH) with no descriptors beyond the standard
// three. Returns the child's pid, or -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& args, bool newSession, const std::string& outputFile = std::string()) {
    if (args.empty() || args[0].empty()) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    if (!outputFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGINT);
    sigaddset(&def, SIGTERM);
    posix_spawnattr_setsigdefault(&attr, &def);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (newSession) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);
    Argv argv(args);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv.ptrs[0], &actions, &attr, argv.ptrs.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // glibc reports a failed exec through the return value and has reaped
    // that child already.
    return rc == 0 ? pid : -1;
}

bool WaitFor(pid_t pid, int& status) {
    for (;;) {
        pid_t r = ::waitpid(pid, &status, 0);
        if (r == pid) return true;
        if (r < 0 && errno == EINTR) continue;
        return false;
    }
}

// Reaps a detached child when it ends, so that it leaves no zombie.
void ReapInBackground(pid_t pid) {
    std::thread([pid] {
        int status = 0;
        WaitFor(pid, status);
    }).detach();
}

} // namespace

namespace detail {

// The known programs of a kind, each a command line to which the document
// is appended.
std::vector<std::vector<std::string>> KnownPrograms(ShellTarget kind) {
    switch (kind) {
    case ShellTarget::Spreadsheet: {
        // LibreOffice would ask how to split the text and would read
        // "13.25" by the desktop's language: its import filter on the
        // command line answers both. Gnumeric reads tab-separated text
        // without asking and takes '.' as the decimal point in any language.
        const std::string filter = std::string("--infilter=") + SpreadsheetTextFilter();
        return {{"libreoffice", "--calc", filter}, {"localc", filter}, {"soffice", "--calc", filter},
                {"gnumeric", "--no-warnings"}};
    }
    case ShellTarget::TextEditor:
        return {{"gedit"}, {"mousepad"}, {"pluma"}, {"kate"}, {"xed"}, {"leafpad"}, {"xdg-open"}};
    case ShellTarget::HelpViewer:
        return {{"xdg-open"}, {"sensible-browser"}, {"firefox-esr"}, {"firefox"}, {"chromium"}};
    }
    return {};
}

} // namespace detail

bool RunAndWait(const char* commandLine, int& exitCode) {
    exitCode = -1;
    pid_t pid = Spawn(SplitCommandLine(commandLine), false);
    if (pid < 0) return false;
    int status = 0;
    if (!WaitFor(pid, status)) return false;
    if (WIFEXITED(status)) {
        exitCode = WEXITSTATUS(status);
        return true;
    }
    if (WIFSIGNALED(status)) {
        exitCode = 128 + WTERMSIG(status);
        return true;
    }
    return false;
}

bool StartDetached(const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, true);
    if (pid < 0) return false;
    ReapInBackground(pid);
    return true;
}

bool ProgramOnPath(const std::string& name) {
    if (name.empty()) return false;
    auto executable = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.find('/') != std::string::npos) return executable(name);
    std::string path = GetEnv("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (executable(dir + "/" + name)) return true;
        start = end + 1;
    }
    return false;
}

namespace {

// Starts a program of the shell "open" and watches it for a moment: one
// that gives up at once with a failing status (xdg-open or
// sensible-browser finding no browser) has opened nothing, and the next
// program is tried; one that ended well (a launcher that handed the
// document on) or still runs has opened it.
bool StartedAndKept(const std::vector<std::string>& argv) {
    const pid_t pid = Spawn(argv, true);
    if (pid < 0) return false;
    constexpr int kWatchMs = 500, kStepMs = 10;
    for (int waited = 0; waited < kWatchMs; waited += kStepMs) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR) return true;
        SleepMs(kStepMs);
    }
    ReapInBackground(pid);
    return true;
}

} // namespace

bool ShellOpen(ShellTarget kind, const std::string& document) {
    for (const std::vector<std::string>& argv : ShellCommands(kind, document)) {
        if (argv.size() < 2 || !ProgramOnPath(argv[0])) continue;
        if (StartedAndKept(argv)) return true;
    }
    return false;
}

bool SetLowPriority(int niceValue) {
    return ::setpriority(PRIO_PROCESS, 0, niceValue) == 0;
}

int ProcessId() { return static_cast<int>(::getpid()); }

namespace {
volatile int* g_stopFlag = nullptr;
void OnStop(int) {
    if (g_stopFlag) *g_stopFlag = 1;
}
} // namespace

void InstallStopSignals(volatile int* flag) {
    g_stopFlag = flag;
    struct sigaction sa{};
    sa.sa_handler = OnStop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

bool SetEnv(const char* name, const char* value) {
    if (!name || !*name) return false;
    return (value ? ::setenv(name, value, 1) : ::unsetenv(name)) == 0;
}

// ---------------------------------------------------------- ChildProcess

ChildProcess::~ChildProcess() {
    if (Started() && !m_reaped) Kill();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
    if (Started()) return false;
    const pid_t pid = Spawn(argv, false, outputFile);
    if (pid < 0) return false;
    m_id = static_cast<int>(pid);
    m_reaped = false;
    return true;
}

bool ChildProcess::Wait(int& exitCode, int timeoutMs) {
    if (!Started()) return false;
    if (m_reaped) {
        exitCode = m_exitCode;
        return true;
    }
    const int64_t until = MonotonicMicros() + static_cast<int64_t>(timeoutMs) * 1000;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_id, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (r == m_id) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
            m_exitCode = exitCode;
            m_reaped = true;
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
        if (timeoutMs >= 0 && MonotonicMicros() >= until) return false;
        if (r == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool ChildProcess::RequestStop() { return Started() && !m_reaped && ::kill(m_id, SIGTERM) == 0; }

void ChildProcess::Kill() {
    if (!Started() || m_reaped) return;
    ::kill(m_id, SIGKILL);
    int code = 0;
    Wait(code);
}

} // namespace platform
