// Folder listings: what every system's half shares.
#pragma once

#include <vector>

#include "platform/dirsearch.h"

namespace platform {
namespace detail {

// Name order: letters without case first, then bytes.
void SortByName(std::vector<DirEntry>& entries);

} // namespace detail
} // namespace platform
