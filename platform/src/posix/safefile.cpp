// Work files that another program reads: created new and private.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* CreatePrivateFile(const char* path) {
    if (!path || !*path) return nullptr;
    ::unlink(path);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(path);
    }
    return f;
}

int ProcessId() { return static_cast<int>(::getpid()); }

} // namespace platform
