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
// PATH and starts; false when none could be started.
PLATFORM_API bool ShellOpen(ShellTarget kind, const std::string& document);
// The LibreOffice text import filter of a spreadsheet document: tab the
// only separator, '"' quotes, UTF-8, from line 1, the first two columns
// (date, time) kept as text, numbers in US English, no special numbers.
PLATFORM_API const char* SpreadsheetTextFilter();

PLATFORM_API bool SetLowPriority(int niceValue);

PLATFORM_API int ProcessId();

// Lets SIGINT and SIGTERM set *flag instead of ending the process.
PLATFORM_API void InstallStopSignals(volatile int* flag);

} // namespace platform
