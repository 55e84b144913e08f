// Shared libraries loaded at run time.
#include "platform/dynlib.h"
#include "text.h"

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Tries fileName in the folder of the module that contains addressInCaller, then through the
// system's usual search; returns the module handle as void*, or null for an empty name or when
// both loads fail.
void* LoadLibraryBeside(const void* addressInCaller, const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    HMODULE own = nullptr;
    // The address is passed where a module name would go, as the FROM_ADDRESS flag requires;
    // UNCHANGED_REFCOUNT means this lookup takes no reference, so nothing has to be freed
    // afterwards.
    if (addressInCaller &&
        ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCWSTR>(addressInCaller), &own)) {
        std::vector<wchar_t> buf(32768);
        const DWORD n = ::GetModuleFileNameW(own, buf.data(), static_cast<DWORD>(buf.size()));
        // A result equal to the buffer size means the path was cut short, so only a shorter one is
        // used.
        if (n > 0 && n < buf.size()) {
            std::wstring path(buf.data(), n);
            const size_t slash = path.find_last_of(L"\\/");
            if (slash != std::wstring::npos) {
                // The trailing separator is kept: "C:\app\viewer.exe" gives "C:\app\" plus
                // fileName.
                path = path.substr(0, slash + 1) + detail::Widen(fileName);
                // Its own dependencies are looked for beside it too.
                if (HMODULE h = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) return h;
            }
        }
    }
    // Reached with no caller address, no module found, or a failed load from the module's folder.
    return ::LoadLibraryW(detail::Widen(fileName).c_str());
}

void* LibrarySymbol(void* library, const char* name) {
    if (!library || !name) return nullptr;
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeLibrary(void* library) {
    if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

// "codec" becomes "codec.dll"; a name that already ends in ".dll" gets a second suffix.
std::string LibraryFileName(const std::string& baseName) { return baseName + ".dll"; }

} // namespace platform
