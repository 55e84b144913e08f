// Files and folders: status, creation, removal, copying, atomic writes.
#include "platform/files.h"
#include "fileat.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

// writable reflects the owner's write bit only. isLink can be true only for lstat results, since
// stat follows links.
PathInfo FromStat(const struct stat& st) {
    PathInfo info;
    info.exists = true;
    info.isDirectory = S_ISDIR(st.st_mode);
    info.isRegular = S_ISREG(st.st_mode);
    info.isLink = S_ISLNK(st.st_mode);
    info.writable = (st.st_mode & S_IWUSR) != 0;
    info.size = static_cast<uint64_t>(st.st_size);
    info.modifiedEpochSec = static_cast<int64_t>(st.st_mtime);
    info.mode = static_cast<uint32_t>(st.st_mode);
    info.device = static_cast<uint64_t>(st.st_dev);
    info.inode = static_cast<uint64_t>(st.st_ino);
    return info;
}

// Loops over partial writes and retries those interrupted by a signal; any other error stops with
// false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

PathInfo StatPath(const char* path) {
    struct stat st;
    // A null path or a failed stat gives a default PathInfo.
    if (!path || ::stat(path, &st) != 0) return PathInfo{};
    return FromStat(st);
}

PathInfo LstatPath(const char* path) {
    struct stat st;
    if (!path || ::lstat(path, &st) != 0) return PathInfo{};
    return FromStat(st);
}

MakeDirResult MakeDirectory(const char* path) {
    if (!path || !*path) return MakeDirResult::Failed;
    // The mode 0777 is reduced by the process umask.
    if (::mkdir(path, 0777) == 0) return MakeDirResult::Created;
    if (errno == EEXIST) {
        // Only an existing folder counts; a file of that name blocks it.
        struct stat st;
        if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return MakeDirResult::AlreadyExists;
    }
    return MakeDirResult::Failed;
}

bool RemoveDirectory(const char* path) {
    return path && ::rmdir(path) == 0;
}

bool RemoveFile(const char* path) {
    return path && ::unlink(path) == 0;
}

namespace detail {

bool SetWritableAt(int dirFd, const char* name, bool writable) {
    struct stat st;
    if (!name || ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;  // links carry no permissions of their own
    // The 07777 mask keeps the setuid, setgid and sticky bits. Clearing removes all three write
    // bits, while setting adds only the owner's. For example, 0664 made read-only becomes 0444,
    // and 0444 made writable becomes 0644.
    mode_t mode = st.st_mode & 07777;
    if (writable) {
        mode |= S_IWUSR;
    } else {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    }
    return ::fchmodat(dirFd, name, mode, 0) == 0;
}

} // namespace detail

// A relative path is taken from the current folder.
bool SetWritable(const char* path, bool writable) { return detail::SetWritableAt(AT_FDCWD, path, writable); }

bool SetFileTimes(const char* path, int64_t epochSec) {
    if (!path) return false;
    struct timeval tv[2];
    // Both the access time and the modification time are set to epochSec, in whole seconds.
    tv[0].tv_sec = static_cast<time_t>(epochSec);
    tv[0].tv_usec = 0;
    tv[1] = tv[0];
    return ::utimes(path, tv) == 0;
}

bool CopyFileOverwrite(const char* source, const char* target) {
    if (!source || !target || !*source || !*target) return false;
    // Neither open waits: a FIFO at either end would block it. Both ends
    // must be regular files; the target is emptied only once it is known
    // to be one.
    int in = ::open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    struct stat tst;
    // Comparing device and inode catches the same file reached through another name or a link.
    if (::stat(target, &tst) == 0 && tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) {
        ::close(in);  // same file: opening it for writing would empty it
        return false;
    }
    // There is no O_TRUNC here: the target is emptied only after fstat confirms it is a regular
    // file. A newly created target gets the source's permission bits, reduced by the umask.
    int out = ::open(target, O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    if (::fstat(out, &tst) != 0 || !S_ISREG(tst.st_mode) || ::ftruncate(out, 0) != 0) {
        ::close(out);
        ::close(in);
        return false;
    }
    bool ok = true;
    off_t remaining = st.st_size;
    while (remaining > 0) {
        // Each sendfile call is capped at 1 GiB, 1 << 30 bytes.
        ssize_t n = ::sendfile(out, in, nullptr, static_cast<size_t>(remaining > (1 << 30) ? (1 << 30) : remaining));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;  // source shrank meanwhile
        remaining -= n;
    }
    if (ok) {
        // Bytes appended to the source while copying are taken as well.
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            if (n == 0) break;
            if (!WriteAll(out, buf, static_cast<size_t>(n))) {
                ok = false;
                break;
            }
        }
    }
    ::fchmod(out, st.st_mode & 07777);
    // A failed close counts as failure, since write errors can first show up there.
    if (::close(out) != 0) ok = false;
    ::close(in);
    return ok;
}

bool WriteFileAtomic(const std::string& path, const void* data, size_t size) {
    // mkstemp replaces the six X's and creates the file in the target's folder, so the rename
    // stays on one file system and replaces the old file in one step.
    std::string tmp = path + ".tmp-XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    // fsync puts the data on disk before the name is switched to it.
    bool ok = WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    ::fchmod(fd, 0644);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(name.data(), path.c_str()) != 0) ok = false;
    // On any failure the temporary file is removed and the old file at path is left untouched.
    if (!ok) ::unlink(name.data());
    return ok;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    // Only a regular file has content to read. The open does not wait (a
    // FIFO would block it until a writer came), and anything that is not a
    // regular file (a FIFO, a device, a folder) reads as missing.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        // On a read error, false is returned and out may hold the bytes read so far.
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    if (path.empty() || !mode || !*mode) return nullptr;
    int flags = 0;
    // Only the first letter of mode picks the access. "w" creates the file and "a" creates and
    // appends. Letters such as 'b' reach only fdopen.
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return nullptr;
    }
    // For example, "r+" becomes O_RDWR, and "a+" becomes O_RDWR | O_CREAT | O_APPEND.
    if (std::strchr(mode, '+')) flags = (flags & ~O_WRONLY) | O_RDWR;
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // "w" empties the file only after it is known to be a regular file.
    if (ok && mode[0] == 'w') ok = ::ftruncate(fd, 0) == 0;
    // O_NONBLOCK is needed only for the open; it is cleared so that later stdio reads and writes
    // block as usual.
    if (ok) ok = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    std::FILE* f = ok ? ::fdopen(fd, mode) : nullptr;
    if (!f) ::close(fd);
    return f;
}

std::string RealPath(const std::string& path) {
    if (path.empty()) return std::string();
    // With a null buffer, realpath allocates the result, which must be released with free. A
    // missing path or any other failure gives an empty string.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

std::string TempDirectory() {
    std::string dir = GetEnv("TMPDIR");
    if (dir.empty()) dir = "/tmp";
    // The result always ends in '/', so "/var/tmp" becomes "/var/tmp/".
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string ExecutableDirectory() {
    char buf[PATH_MAX];
    // readlink does not add a terminating NUL, so one byte is kept free for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    buf[n] = '\0';
    std::string path(buf);
    size_t slash = path.rfind('/');
    // Returns the folder with its trailing '/'; "./" is the fallback.
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string GetEnv(const char* name) {
    // An unset variable and a null name both give an empty string, just as a variable set to ""
    // does.
    const char* v = name ? std::getenv(name) : nullptr;
    return v ? std::string(v) : std::string();
}

} // namespace platform
