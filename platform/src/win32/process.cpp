// Starting programs: wait for an exit code, or detach; the shell "open";
// stop requests through a named event per process.
#include "platform/process.h"
#include "platform/files.h"
#include "../programs.h"
#include "handle.h"
#include "text.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

// One argument as the C runtime of the started program splits it again:
// quotes around blanks, backslashes doubled before a quote.
std::wstring Quoted(const std::wstring& arg) {
    // An empty argument is not returned as it is: it falls through and becomes "" so that it still
    // counts as one argument.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Only backslashes before a quote are special. There, n of them become 2n+1, with the last
        // one escaping the quote, so a\"b becomes "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

// ShellOpen passes from = 1 to get the parameters without the program.
std::wstring CommandLineOf(const std::vector<std::string>& argv, size_t from = 0) {
    std::wstring line;
    for (size_t i = from; i < argv.size(); ++i) {
        if (i > from) line += L' ';
        line += Quoted(detail::Widen(argv[i]));
    }
    return line;
}

// Starts a command line, its standard output to outputFile when one is
// named; the process handle on success, null otherwise.
HANDLE Spawn(std::wstring commandLine, DWORD flags, const std::string& outputFile = std::string()) {
    if (commandLine.empty()) return nullptr;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    HANDLE out = INVALID_HANDLE_VALUE;
    if (!outputFile.empty()) {
        // Handles are inherited only when a file was opened, so the child gets it as its standard
        // output. This process's copy is closed right after the start.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        out = ::CreateFileW(detail::WidePath(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, &sa,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return nullptr;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command-line buffer, so the command line is taken as a
    // by-value copy.
    const BOOL ok = ::CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, out != INVALID_HANDLE_VALUE,
                                     flags | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &si, &pi);
    if (out != INVALID_HANDLE_VALUE) ::CloseHandle(out);
    if (!ok) return nullptr;
    ::CloseHandle(pi.hThread);
    return pi.hProcess;
}

// InstallStopSignals creates the event under its own id, and RequestStop opens it under the
// child's id.
std::wstring StopEventName(DWORD pid) { return L"Local\\trakvue-stop-" + std::to_wstring(pid); }

// Only the callbacks write to it, which run on other threads, and they only ever write 1.
volatile int* g_stopFlag = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD) {
    if (g_stopFlag) *g_stopFlag = 1;
    // TRUE marks the event as handled, so the default handler that ends the process does not run.
    return TRUE;
}

VOID CALLBACK OnStopEvent(PVOID, BOOLEAN) {
    if (g_stopFlag) *g_stopFlag = 1;
}

} // namespace

namespace detail {

// The programs Windows opens these documents with; the shell finds them
// through its own registration when they are not on PATH.
std::vector<std::vector<std::string>> KnownPrograms(ShellTarget kind) {
    switch (kind) {
    case ShellTarget::Spreadsheet: return {{"excel.exe"}};
    case ShellTarget::TextEditor: return {{"notepad.exe"}};
    case ShellTarget::HelpViewer: return {{"hh.exe"}};
    }
    return {};
}

} // namespace detail

// Waits with no time limit. exitCode stays -1 when the start fails or the exit code cannot be
// read.
bool RunAndWait(const char* commandLine, int& exitCode) {
    exitCode = -1;
    if (!commandLine || !*commandLine) return false;
    // The command line goes to the program as it is: on Windows each
    // program splits its own.
    HANDLE h = Spawn(detail::Widen(commandLine), 0);
    if (!h) return false;
    ::WaitForSingleObject(h, INFINITE);
    DWORD code = 0;
    const bool ok = ::GetExitCodeProcess(h, &code) != 0;
    ::CloseHandle(h);
    if (ok) exitCode = static_cast<int>(code);
    return ok;
}

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) return false;
    // The program gets no console, and the new process group keeps this console's Ctrl-C from
    // reaching it. The handle is closed and the program runs on.
    HANDLE h = Spawn(CommandLineOf(argv), CREATE_NEW_PROCESS_GROUP | DETACHED_PROCESS);
    if (!h) return false;
    ::CloseHandle(h);
    return true;
}

bool ProgramOnPath(const std::string& name) {
    if (name.empty()) return false;
    wchar_t found[MAX_PATH];
    const DWORD n = ::SearchPathW(nullptr, detail::Widen(name).c_str(), L".exe", MAX_PATH, found, nullptr);
    // A result of MAX_PATH or more is the buffer size needed, so such a path counts as not found.
    if (n == 0 || n >= MAX_PATH) return false;
    const DWORD a = ::GetFileAttributesW(found);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool ShellOpen(ShellTarget kind, const std::string& document) {
    // The shell "open": it also finds programs registered under App Paths.
    for (const std::vector<std::string>& argv : ShellCommands(kind, document)) {
        // An entry needs a program and at least one argument. Entries are tried in order until the
        // shell starts one.
        if (argv.size() < 2 || argv[0].empty()) continue;
        const std::wstring file = detail::Widen(argv[0]), params = CommandLineOf(argv, 1);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
        info.lpVerb = L"open";
        info.lpFile = file.c_str();
        info.lpParameters = params.c_str();
        info.nShow = SW_SHOWNORMAL;
        if (::ShellExecuteExW(&info)) return true;
    }
    return false;
}

bool SetLowPriority(int niceValue) {
    // A nice value of 15 or more gives idle, 1 to 14 gives below normal, 0 gives normal, and a
    // negative value gives above normal.
    const DWORD cls = niceValue >= 15  ? IDLE_PRIORITY_CLASS
                      : niceValue > 0  ? BELOW_NORMAL_PRIORITY_CLASS
                      : niceValue == 0 ? NORMAL_PRIORITY_CLASS
                                       : ABOVE_NORMAL_PRIORITY_CLASS;
    return ::SetPriorityClass(::GetCurrentProcess(), cls) != 0;
}

int ProcessId() { return static_cast<int>(::GetCurrentProcessId()); }

void InstallStopSignals(volatile int* flag) {
    g_stopFlag = flag;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // Another process asks for a stop by setting this process's event.
    static HANDLE event = nullptr;
    static HANDLE wait = nullptr;
    // The event is created only once, so later calls only replace the flag. The wait fires once,
    // on a pool thread, when another process sets the event.
    if (!event) {
        event = ::CreateEventW(nullptr, TRUE, FALSE, StopEventName(::GetCurrentProcessId()).c_str());
        if (event) ::RegisterWaitForSingleObject(&wait, event, OnStopEvent, nullptr, INFINITE, WT_EXECUTEONLYONCE);
    }
}

bool SetEnv(const char* name, const char* value) {
    if (!name || !*name) return false;
    // The runtime's copy (getenv) and the process's (children) together.
    return ::_putenv_s(name, value ? value : "") == 0;
}

// ---------------------------------------------------------- ChildProcess

ChildProcess::~ChildProcess() {
    // A child that is still running is killed and reaped before the handle is released.
    if (Started() && !m_reaped) Kill();
    if (m_handle >= 0) ::CloseHandle(detail::ToHandle(m_handle));
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
    if (Started() || argv.empty() || argv[0].empty()) return false;
    HANDLE h = Spawn(CommandLineOf(argv), 0, outputFile);
    if (!h) return false;
    m_handle = detail::FromHandle(h);
    m_id = static_cast<int>(::GetProcessId(h));
    m_reaped = false;
    return true;
}

bool ChildProcess::Wait(int& exitCode, int timeoutMs) {
    if (!Started()) return false;
    if (!m_reaped) {
        // A negative timeout waits without limit. On a timeout, false is returned with exitCode
        // untouched, and a later call can wait again.
        if (::WaitForSingleObject(detail::ToHandle(m_handle), timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) !=
            WAIT_OBJECT_0)
            return false;
        DWORD code = 0;
        if (!::GetExitCodeProcess(detail::ToHandle(m_handle), &code)) return false;
        m_exitCode = static_cast<int>(code);
        // After reaping, every later Wait returns the kept code without using the handle.
        m_reaped = true;
    }
    exitCode = m_exitCode;
    return true;
}

bool ChildProcess::RequestStop() {
    if (!Started() || m_reaped) return false;
    // The event exists only once the child has created it, as InstallStopSignals does; otherwise
    // this returns false.
    HANDLE event = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, StopEventName(static_cast<DWORD>(m_id)).c_str());
    if (!event) return false;
    const bool ok = ::SetEvent(event) != 0;
    ::CloseHandle(event);
    return ok;
}

void ChildProcess::Kill() {
    if (!Started() || m_reaped) return;
    ::TerminateProcess(detail::ToHandle(m_handle), 137);
    int code = 0;
    Wait(code);
}

} // namespace platform
