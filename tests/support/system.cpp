/*
 * Carries out the helpers declared in system.h on Windows and elsewhere: SetEnv passes TZ values
 * through SystemZone, program runs go through platform::ChildProcess, and the file helpers wrap
 * std::filesystem or POSIX calls, reporting failure as false or -1.
 */
#include "system.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/process.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace testsupport {

std::string SystemZone(const std::string& iana) {
#ifdef _WIN32
    // Each IANA name the tests use is paired with its Windows zone key name, and the lookup is an
    // exact string match.
    static const struct { const char* iana; const char* windows; } kZones[] = {
        {"UTC", "UTC"},
        {"Europe/Berlin", "W. Europe Standard Time"},
        {"Europe/Moscow", "Russian Standard Time"},
        {"America/New_York", "Eastern Standard Time"},
        {"America/St_Johns", "Newfoundland Standard Time"},
        {"Australia/Lord_Howe", "Lord Howe Standard Time"},
        {"Asia/Kolkata", "India Standard Time"},
        {"America/Santiago", "Pacific SA Standard Time"},
        {"Africa/Casablanca", "Morocco Standard Time"},
        {"Pacific/Chatham", "Chatham Islands Standard Time"},
    };
    for (const auto& z : kZones) {
        if (iana == z.iana) return z.windows;
    }
    std::abort();  // a zone the tests do not know yet: add it above
#else
    return iana;
#endif
}

void SetEnv(const char* name, const char* value) {
    // Only the name TZ is translated: on Windows, SetEnv("TZ", "Europe/Berlin") stores W. Europe
    // Standard Time.
    const bool tz = std::string(name) == "TZ";
    std::string v;
    if (value) v = tz ? SystemZone(value) : std::string(value);
    // A null value removes the variable, and v keeps the translated text alive for the call.
    platform::SetEnv(name, value ? v.c_str() : nullptr);
#ifndef _WIN32
    // The C library reads TZ only on tzset; Windows' platform half reads
    // it itself (and Wine's tzset takes a second or two).
    if (tz) tzset();
#endif
}

bool MakeSymlink(const std::string& target, const std::string& link) {
#ifdef _WIN32
    (void)target;
    (void)link;
    return false;
#else
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec;
#endif
}

bool MakeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    // Mode 0600 lets only the owner read or write the FIFO.
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

bool MakeExecutable(const std::string& path) {
    std::error_code ec;
    // perm_options::add sets the three execute bits and leaves the read and write bits as they
    // were.
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                    ec);
    return !ec;
}

bool SetWritable(const std::string& path, bool writable) { return platform::SetWritable(path.c_str(), writable); }

int Run(const std::vector<std::string>& argv) {
    platform::ChildProcess child;
    int code = -1;
    // A start that fails and a wait that fails both give -1.
    if (!child.Start(argv) || !child.Wait(code)) return -1;
    return code;
}

int RunToFile(const std::vector<std::string>& argv, const std::string& outFile) {
    platform::ChildProcess child;
    int code = -1;
    if (!child.Start(argv, outFile) || !child.Wait(code)) return -1;
    return code;
}

bool CopyTree(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy(from, to, fs::copy_options::recursive, ec);
    return !ec;
}

// Only the Windows build appends .exe, so "bin/dvrstation" becomes "bin/dvrstation.exe" there and
// stays as given elsewhere.
std::string ProgramFile(const std::string& path) { return kWindows ? path + ".exe" : path; }

} // namespace testsupport
