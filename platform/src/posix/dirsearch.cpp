// Find-first/find-next directory search with Windows-style masks.
#include "platform/dirsearch.h"
#include "fileat.h"
#include "../listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

// Maps the lstat result of one folder entry to listing attributes, without following links, and
// sets size only for regular files. An entry that cannot be stat'ed comes back as a device of size
// 0.
uint32_t AttributesOf(int dirFd, const char* name, uint64_t& size) {
    struct stat st;
    size = 0;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return kAttrDevice;
    if (S_ISLNK(st.st_mode)) return kAttrReparsePoint;
    // A folder whose name starts with a dot is hidden, but "." and ".." never are.
    if (S_ISDIR(st.st_mode)) {
        uint32_t a = kAttrDirectory;
        if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) a |= kAttrHidden;
        return a;
    }
    // Anything that is neither a link, a folder nor a regular file (FIFO, socket, device node)
    // reports as a device.
    if (!S_ISREG(st.st_mode)) return kAttrDevice;
    size = static_cast<uint64_t>(st.st_size);
    uint32_t a = kAttrArchive;
    // Read-only reflects only the owner's write bit, not whether this process may write.
    if (!(st.st_mode & S_IWUSR)) a |= kAttrReadOnly;
    if (name[0] == '.') a |= kAttrHidden;
    return a;
}

} // namespace

bool DirSearch::First(const char* pattern, DirEntry& entry) {
    Close();
    if (!pattern || !*pattern) return false;
    std::string p(pattern);
    std::string folder, mask;
    size_t slash = p.find_last_of('/');
    if (slash == std::string::npos) {
        folder = ".";
        mask = p;
    } else {
        folder = slash == 0 ? std::string("/") : p.substr(0, slash);
        mask = p.substr(slash + 1);
    }
    // A pattern that ends in '/' has no mask and finds nothing.
    if (mask.empty()) return false;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    while (struct dirent* de = ::readdir(d)) {
        // "." and ".." are kept here whenever the mask matches them, as "*" does.
        if (!MatchMask(mask.c_str(), de->d_name)) continue;
        DirEntry e;
        e.name = de->d_name;
        e.attributes = AttributesOf(::dirfd(d), de->d_name, e.size);
        m_entries.push_back(std::move(e));
    }
    ::closedir(d);
    detail::SortByName(m_entries);
    // Returns false when no entry matched.
    return Next(entry);
}


// ------------------------------------------------------------- DirHandle

DirHandle::~DirHandle() { Close(); }

// The moved-from handle is left at -1, so only one of the two closes the descriptor.
DirHandle::DirHandle(DirHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
    // Without the self check, Close would shut the descriptor that is about to be kept.
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

void DirHandle::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool DirHandle::Open(const char* path) {
    Close();
    if (!path || !*path) return false;
    // O_DIRECTORY makes anything but a folder fail, and O_NOFOLLOW makes a path whose last part is
    // a link fail.
    m_fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

bool DirHandle::OpenChild(const DirHandle& parent, const std::string& name) {
    Close();
    if (parent.m_fd < 0 || name.empty()) return false;
    // The child is looked up relative to the parent's descriptor, not by path.
    m_fd = ::openat(parent.m_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

// Returns a default Id when the handle is closed or fstat fails.
DirHandle::Id DirHandle::FolderId() const {
    Id id;
    struct stat st;
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0) {
        id.device = static_cast<uint64_t>(st.st_dev);
        id.inode = static_cast<uint64_t>(st.st_ino);
    }
    return id;
}

bool DirHandle::OpenParent(const DirHandle& child, const Id& expected) {
    Close();
    if (child.m_fd < 0) return false;
    // The ".." that was reached is kept only if its device and inode equal expected; otherwise the
    // handle is closed and false returned.
    m_fd = ::openat(child.m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd >= 0 && !(FolderId() == expected)) Close();
    return m_fd >= 0;
}

bool DirHandle::List(std::vector<DirEntry>& entries) const {
    entries.clear();
    if (m_fd < 0) return false;
    // The stream gets its own descriptor, so closing it leaves this one open.
    int fd = ::dup(m_fd);
    if (fd < 0) return false;
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    ::rewinddir(d);
    while (struct dirent* de = ::readdir(d)) {
        if (std::strcmp(de->d_name, ".") == 0 || std::strcmp(de->d_name, "..") == 0) continue;
        DirEntry e;
        e.name = de->d_name;
        // Attributes are looked up through m_fd, which names the same folder as the stream.
        e.attributes = AttributesOf(m_fd, de->d_name, e.size);
        entries.push_back(std::move(e));
    }
    ::closedir(d);
    detail::SortByName(entries);
    return true;
}

bool DirHandle::RemoveFile(const std::string& name) const {
    // With flags 0, unlinkat removes only entries that are not folders.
    return m_fd >= 0 && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}

bool DirHandle::RemoveDirectory(const std::string& name) const {
    // AT_REMOVEDIR removes only an empty folder.
    return m_fd >= 0 && ::unlinkat(m_fd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool DirHandle::SetWritable(const std::string& name, bool writable) const {
    return m_fd >= 0 && detail::SetWritableAt(m_fd, name.c_str(), writable);
}

} // namespace platform
