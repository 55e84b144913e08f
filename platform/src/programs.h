// The programs that open a document of a kind, per system.
#pragma once

#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {
namespace detail {

// The known programs of a kind, each a command line to which the document
// is appended, in the order they are tried.
std::vector<std::vector<std::string>> KnownPrograms(ShellTarget kind);

} // namespace detail
} // namespace platform
