// CUtils::RunApplication.
#include "ZorbUtils.h"

#include "platform/process.h"

namespace ZorbUtils {

// Returns true only when the command ran and exited with 0; a null command leaves *exitCode at -1.
bool CUtils::RunApplication(const char* commandLine, int* exitCode) {
    if (exitCode) *exitCode = -1;
    if (!commandLine) return false;
    int code = -1;
    bool ran = platform::RunAndWait(commandLine, code);
    if (exitCode) *exitCode = code;
    return ran && code == 0;
}

} // namespace ZorbUtils
