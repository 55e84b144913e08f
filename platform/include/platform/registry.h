// The registry file: a small key/value file standing in for the system
// registry.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace platform {

// Sections named "[ROOT\Key\Path]" with "Name=value" lines. TRAKVUE_REGISTRY
// names the file; the default is ~/.config/trakvue/registry.ini, on Windows
// %APPDATA%\trakvue\registry.ini.
PLATFORM_API std::string RegistryPath();
PLATFORM_API bool RegistryReadString(const std::string& root, const std::string& key,
                        const std::string& name, std::string& value);
PLATFORM_API bool RegistryWriteString(const std::string& root, const std::string& key,
                         const std::string& name, const std::string& value);
PLATFORM_API bool RegistryWriteDword(const std::string& root, const std::string& key,
                        const std::string& name, uint32_t value);

} // namespace platform
