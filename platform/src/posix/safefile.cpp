// File output that never writes through an existing entry or a link.
#include "platform/safefile.h"
#include "platform/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {

// Creates a new file next to path named path + ".<12 hex digits>~" + ending and reports its name
// in tempPath; on failure tempPath stays empty and null is returned.
std::FILE* CreateFileBeside(const std::string& path, std::string& tempPath, const char* ending) {
    tempPath.clear();
    // A trailing '/' names a folder, beside which no file name can be formed.
    if (path.empty() || path.back() == '/') return nullptr;
    static std::atomic<unsigned> counter{0};
    // O_EXCL creates the name or fails: an entry that exists (a FIFO, a
    // link, another name of a hard link) is never opened.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The tag mixes the pid in the high bits, a process-wide counter and the microsecond
        // clock; only its low 48 bits are printed, and a name that is taken already just costs
        // another of the 100 tries.
        const unsigned long long tag =
            (static_cast<unsigned long long>(::getpid()) << 32) ^ (counter++ * 2654435761u) ^
            static_cast<unsigned long long>(MonotonicMicros());
        // Room for '.', 12 hex digits, '~' and the terminator.
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%012llx~", tag & 0xFFFFFFFFFFFFull);
        const std::string candidate = path + suffix + (ending ? ending : "");
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is retried; any other error, such as a missing folder, ends the
            // search at once.
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* f = ::fdopen(fd, "wb");
        // The empty file just made is removed so that a failure leaves nothing behind.
        if (!f) {
            ::close(fd);
            ::unlink(candidate.c_str());
            return nullptr;
        }
        tempPath = candidate;
        return f;
    }
    return nullptr;
}

// rename replaces an existing 'to' in one step, with no moment where neither name exists.
bool RenameOver(const std::string& from, const std::string& to) {
    return !from.empty() && !to.empty() && ::rename(from.c_str(), to.c_str()) == 0;
}

// Walks relative one component at a time under base with lstat, so a link at any level is found,
// not only the last; empty components from "//" are skipped.
bool HasLinkBelow(const std::string& base, const std::string& relative) {
    std::string cur = base;
    if (!cur.empty() && cur.back() != '/') cur += '/';
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        cur += part;
        struct stat st;
        if (::lstat(cur.c_str(), &st) != 0) return false;  // nothing further exists yet
        if (S_ISLNK(st.st_mode)) return true;
        cur += '/';
    }
    return false;
}

// Whatever stands at path is removed first, then the file is made anew with owner-only mode 0600;
// O_EXCL and O_NOFOLLOW make the open fail if an entry reappears there in between.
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

} // namespace platform
