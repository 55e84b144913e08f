// Shared libraries loaded at run time.
#include "platform/dynlib.h"

#include <dlfcn.h>

#include <string>

namespace platform {

// Tries the folder of the module that contains addressInCaller first, found through dladdr, then
// the bare name through dlopen's own search. RTLD_NOW makes a missing symbol fail the load here,
// and RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
void* LoadLibraryBeside(const void* addressInCaller, const char* fileName) {
    if (!fileName || !*fileName) return nullptr;
    Dl_info info{};
    if (addressInCaller && ::dladdr(addressInCaller, &info) != 0 && info.dli_fname) {
        std::string own(info.dli_fname);
        size_t slash = own.rfind('/');
        if (slash != std::string::npos) {
            std::string path = own.substr(0, slash + 1) + fileName;
            if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
        }
    }
    return ::dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) {
    if (!library || !name) return nullptr;
    return ::dlsym(library, name);
}

void FreeLibrary(void* library) {
    if (library) ::dlclose(library);
}

// For example, "foo" gives "libfoo.so".
std::string LibraryFileName(const std::string& baseName) { return "lib" + baseName + ".so"; }

} // namespace platform
