// Files that are held open or mapped keep their name on Windows until the
// last holder closes them, whether deleted or replaced; the name can be
// neither replaced nor made again meanwhile. Moved aside first (a rename,
// which their holders allow when they share deleting), such a file frees
// its name at once, as on other systems.
#pragma once

#include <string>

namespace platform {
namespace detail {

// Moves the file at path to a free name beside it ("path.<tag>~old") and
// returns that name as the system takes it; empty when it could not.
std::wstring MoveAside(const std::string& path);

} // namespace detail
} // namespace platform
