// What tests do to the system beside the code under test: environment
// variables, links and FIFOs, running programs. No system header here, so
// the tests build for every system; where a system lacks a thing (FIFOs,
// symbolic links a user may make on Windows) the helper says so and the
// test states what that system does instead.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// True on Windows builds, for the few tests whose cases differ by nature.
#ifdef _WIN32
inline constexpr bool kWindows = true;
#else
inline constexpr bool kWindows = false;
#endif

// The system's name of a zone given by its IANA name: the name itself on
// Linux, the zone key name on Windows ("Europe/Berlin" -> "W. Europe
// Standard Time"). Only the zones the tests use are known.
std::string SystemZone(const std::string& iana);

// Sets (null: removes) an environment variable; TZ values are IANA zone
// names and are given to the system under its own name for the zone.
void SetEnv(const char* name, const char* value);

// Creates a symbolic link; false where the system lets no user make one.
bool MakeSymlink(const std::string& target, const std::string& link);
// Creates a FIFO; false on systems without them.
bool MakeFifo(const std::string& path);
// Lets everyone run a file (a stand-in script).
bool MakeExecutable(const std::string& path);
// Owner's write permission (the read-only attribute on Windows).
bool SetWritable(const std::string& path, bool writable);

// Runs a program with arguments, waits, returns its exit code (-1 when it
// could not be started).
int Run(const std::vector<std::string>& argv);
// Runs a program with its standard output sent to a file.
int RunToFile(const std::vector<std::string>& argv, const std::string& outFile);

// Copies a folder tree (files and folders).
bool CopyTree(const std::string& from, const std::string& to);

// A program's file name on this system ("dvrstation" -> "dvrstation.exe").
std::string ProgramFile(const std::string& path);

} // namespace testsupport
