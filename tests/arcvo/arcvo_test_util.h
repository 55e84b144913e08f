// Helpers for the zip library's tests.
#pragma once

#include <cstdlib>
#include <string>

#include "tempdir.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace arcvotest {

#ifndef _WIN32
// Info-ZIP and Python's zipfile read back what the library writes; they
// run on Linux, and the same code writes the archives on Windows.
inline int Shell(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
#endif

inline std::string Fixture(const std::string& name) {
    return std::string(ARCVO_FIXTURE_DIR) + "/" + name;
}

} // namespace arcvotest
