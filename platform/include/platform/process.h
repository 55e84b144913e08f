// Programs: starting and waiting, the shell "open", priority, the process's
// own id and its stop signals.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

// Splits a command line into arguments: blanks separate, double quotes
// group, a backslash before a quote makes it literal.
PLATFORM_API std::vector<std::string> SplitCommandLine(const char* commandLine);

// Starts the program of the command line (searched on PATH) with the
// caller's environment and folder, waits for it and reports its exit code.
// Returns false when it cannot be started. No child is left unreaped.
PLATFORM_API bool RunAndWait(const char* commandLine, int& exitCode);

// Starts a program without waiting; it is reaped in the background.
PLATFORM_API bool StartDetached(const std::vector<std::string>& argv);

// True when a program of that name is found on PATH.
PLATFORM_API bool ProgramOnPath(const std::string& name);

// Spreadsheet: a tab-separated text file, UTF-8, numbers with a '.'
// decimal point, whatever its name ends in; it opens in one step, split at
// tabs only, numbers read as numbers in any desktop language.
enum class ShellTarget { Spreadsheet, TextEditor, HelpViewer };
// The command lines that open a document of that kind, in the order they
// are tried: the program named by the kind's environment variable (its
// command line with the document appended), then the known programs.
PLATFORM_API std::vector<std::vector<std::string>> ShellCommands(ShellTarget kind, const std::string& document);
// Opens a document with the first of its commands whose program is on
// PATH, starts and does not give up at once with a failing exit status;
// false when none did.
PLATFORM_API bool ShellOpen(ShellTarget kind, const std::string& document);
// The LibreOffice text import filter of a spreadsheet document: tab the
// only separator, '"' quotes, UTF-8, from line 1, the first two columns
// (date, time) kept as text, numbers in US English, no special numbers.
PLATFORM_API const char* SpreadsheetTextFilter();

PLATFORM_API bool SetLowPriority(int niceValue);

PLATFORM_API int ProcessId();

// Lets a stop request set *flag instead of ending the process: SIGINT and
// SIGTERM; on Windows Ctrl+C, closing the console, and ChildProcess's
// RequestStop from another process.
PLATFORM_API void InstallStopSignals(volatile int* flag);

// Sets an environment variable of this process (and of the programs it
// starts from now on); a null value removes it.
PLATFORM_API bool SetEnv(const char* name, const char* value);

// A program started without waiting, for a caller that watches it. A child
// still running when its object goes is ended and reaped.
class PLATFORM_API ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched on PATH) with argv as its arguments; its
    // standard output goes to outputFile when one is named (replaced).
    bool Start(const std::vector<std::string>& argv, const std::string& outputFile = std::string());
    bool Started() const { return m_id > 0; }
    int Id() const { return m_id; }
    // Waits up to timeoutMs (negative: without limit) for the program to
    // end; true with its exit code once it has (128 + the signal when a
    // signal ended it).
    bool Wait(int& exitCode, int timeoutMs = -1);
    // Asks the program to stop (what InstallStopSignals watches).
    bool RequestStop();
    // Ends the program at once and reaps it.
    void Kill();

private:
    int m_id = -1;
    [[maybe_unused]] int m_handle = -1;  // the process handle, where the system has one
    int m_exitCode = -1;
    bool m_reaped = false;
};

} // namespace platform
