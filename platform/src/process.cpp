// What starting programs has in common on every system: command lines,
// the order in which a document's programs are tried.
#include "platform/process.h"
#include "platform/files.h"
#include "programs.h"

namespace platform {
namespace {

// Handed out by SpreadsheetTextFilter for spreadsheet command lines.
const char kTextFilter[] = "Text - txt - csv (StarCalc):9,34,76,1,1/2/2/2,1033,false,false";

const char* OverrideVariable(ShellTarget kind) {
    switch (kind) {
    case ShellTarget::Spreadsheet: return "TRAKVUE_SPREADSHEET";
    case ShellTarget::TextEditor: return "TRAKVUE_TEXT_EDITOR";
    case ShellTarget::HelpViewer: return "TRAKVUE_HELP_VIEWER";
    }
    return "";
}

} // namespace

// Splits at unquoted spaces and tabs; double quotes toggle quoting and are dropped, \" gives a
// literal quote, and other backslashes stay. Example: a "b c" \"d gives [a], [b c], ["d].
std::vector<std::string> SplitCommandLine(const char* commandLine) {
    std::vector<std::string> args;
    if (!commandLine) return args;
    std::string cur;
    bool inArg = false, quoted = false;
    for (const char* p = commandLine; *p; ++p) {
        char c = *p;
        if (c == '\\' && p[1] == '"') {
            cur += '"';
            inArg = true;
            ++p;
        } else if (c == '"') {
            quoted = !quoted;
            // Setting inArg here makes a bare "" yield an empty argument.
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(cur);
    return args;
}

const char* SpreadsheetTextFilter() { return kTextFilter; }

// An override command from the environment, when set, is tried before the known programs; the
// document is appended to every command as its last argument.
std::vector<std::vector<std::string>> ShellCommands(ShellTarget kind, const std::string& document) {
    std::vector<std::vector<std::string>> commands;
    const std::string over = GetEnv(OverrideVariable(kind));
    if (!over.empty()) commands.push_back(SplitCommandLine(over.c_str()));
    for (std::vector<std::string>& c : detail::KnownPrograms(kind)) commands.push_back(std::move(c));
    for (std::vector<std::string>& c : commands) c.push_back(document);
    return commands;
}

} // namespace platform
