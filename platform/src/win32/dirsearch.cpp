// Find-first/find-next directory search with the masks and the order of
// every system; folders held open while their entries are named.
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "../listing.h"
#include "handle.h"
#include "text.h"

#include <windows.h>

namespace platform {
namespace {

// The attributes other systems report: folders, links, and files with the
// archive bit and their read-only and hidden bits.
uint32_t AttributesOf(const WIN32_FIND_DATAW& fd) {
    // A reparse point is reported as that alone, whatever other bits it carries, and so is a
    // device below.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return kAttrReparsePoint;
    const uint32_t hidden = (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) ? kAttrHidden : 0u;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return kAttrDirectory | hidden;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return kAttrDevice;
    return kAttrArchive | hidden | ((fd.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? kAttrReadOnly : 0u);
}

// A '\' is added only when folder lacks a trailing separator or drive colon, so "C:" and "x" give
// "C:x", which is relative to the drive's current folder.
std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return (last == '/' || last == '\\' || last == ':') ? folder + name : folder + "\\" + name;
}

// Every entry of folder whose name matches mask (null: all but "." and "..").
bool ListFolder(const std::string& folder, const char* mask, std::vector<DirEntry>& out) {
    WIN32_FIND_DATAW fd;
    // Lists every name with "*" and filters with MatchMask afterwards, so masks match by the same
    // rules on each system rather than by the system's own wildcard matching.
    HANDLE h = ::FindFirstFileExW(detail::WidePath(Joined(folder, "*")).c_str(), FindExInfoBasic, &fd,
                                  FindExSearchNameMatch, nullptr, 0);
    // ERROR_FILE_NOT_FOUND means nothing matched and counts as success with no entries; any other
    // error fails.
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        DirEntry e;
        e.name = detail::Narrow(fd.cFileName);
        // With a mask, "." and ".." stay in the list whenever the mask matches them.
        if (mask ? !MatchMask(mask, e.name.c_str()) : (e.name == "." || e.name == "..")) continue;
        e.attributes = AttributesOf(fd);
        // Only plain files get a size; folders, links and devices keep DirEntry's default.
        if (e.attributes & kAttrArchive) e.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        out.push_back(std::move(e));
    } while (::FindNextFileW(h, &fd));
    ::FindClose(h);
    return true;
}

} // namespace

// Splits pattern at its last separator into folder and mask, collects the matching entries sorted
// by name into m_entries, and returns the first through Next. "logs\*.txt" gives "logs\" and
// "*.txt"; "C:*.txt" gives "C:" and "*.txt"; "*.txt" gives "." and "*.txt".
bool DirSearch::First(const char* pattern, DirEntry& entry) {
    Close();
    if (!pattern || !*pattern) return false;
    const std::string p(pattern);
    std::string folder, mask;
    const size_t slash = p.find_last_of("/\\");
    if (slash == std::string::npos) {
        // "C:*.txt" names the drive's current folder.
        const bool drive = p.size() >= 2 && p[1] == ':';
        folder = drive ? p.substr(0, 2) : std::string(".");
        mask = drive ? p.substr(2) : p;
    } else {
        folder = p.substr(0, slash + 1);
        mask = p.substr(slash + 1);
    }
    // A pattern ending in a separator has no mask and finds nothing.
    if (mask.empty()) return false;
    // A missing folder fails here, so ERROR_FILE_NOT_FOUND in ListFolder can only mean an empty
    // match.
    if (::GetFileAttributesW(detail::WidePath(folder).c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    if (!ListFolder(folder, mask.c_str(), m_entries)) return false;
    detail::SortByName(m_entries);
    return Next(entry);
}

// ------------------------------------------------------------- DirHandle

DirHandle::~DirHandle() { Close(); }

// The moved-from object is left with -1, so only one of the two closes the handle.
DirHandle::DirHandle(DirHandle&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

void DirHandle::Close() {
    // m_fd holds the HANDLE as converted by FromHandle; -1 means none is open.
    if (m_fd >= 0) ::CloseHandle(detail::ToHandle(m_fd));
    m_fd = -1;
    m_path.clear();
}

bool DirHandle::Open(const char* path) {
    Close();
    if (!path || !*path) return false;
    // Shared for reading and writing but not deleting: while it is open the
    // folder cannot be renamed or removed, so its path keeps naming it. A
    // link is opened as itself and refused.
    HANDLE h = ::CreateFileW(detail::WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION fi;
    // Because the link itself was opened, its attributes show the reparse bit, so a link to a
    // folder is refused as well.
    if (!::GetFileInformationByHandle(h, &fi) || !(fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (fi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::CloseHandle(h);
        return false;
    }
    m_fd = detail::FromHandle(h);
    m_path = path;
    return true;
}

bool DirHandle::OpenChild(const DirHandle& parent, const std::string& name) {
    Close();
    // Only a single name component is accepted; anything with a separator is refused before
    // opening.
    if (parent.m_fd < 0 || name.empty() || name.find_first_of("/\\") != std::string::npos) return false;
    return Open(Joined(parent.m_path, name).c_str());
}

// Volume serial number plus the 64-bit file index identify the folder; a closed handle or a failed
// query gives a default Id.
DirHandle::Id DirHandle::FolderId() const {
    Id id;
    BY_HANDLE_FILE_INFORMATION fi;
    if (m_fd >= 0 && ::GetFileInformationByHandle(detail::ToHandle(m_fd), &fi)) {
        id.device = fi.dwVolumeSerialNumber;
        id.inode = (static_cast<uint64_t>(fi.nFileIndexHigh) << 32) | fi.nFileIndexLow;
    }
    return id;
}

bool DirHandle::OpenParent(const DirHandle& child, const Id& expected) {
    if (child.m_fd < 0) {
        Close();
        return false;
    }
    // The parent is opened by the path child + "\..", then the Id check confirms that it is the
    // expected folder; on a mismatch this handle is closed and false returned.
    const std::string parent = Joined(child.m_path, "..");
    if (!Open(parent.c_str())) return false;
    if (!(FolderId() == expected)) Close();
    return m_fd >= 0;
}

// Lists through the stored path rather than through the handle; holding the handle keeps that path
// naming this folder. The entries are cleared first, so a failure leaves them empty.
bool DirHandle::List(std::vector<DirEntry>& entries) const {
    entries.clear();
    if (m_fd < 0 || !ListFolder(m_path, nullptr, entries)) return false;
    detail::SortByName(entries);
    return true;
}

// Deletes by the held folder's path joined with name; only a closed handle or an empty name is
// refused here.
bool DirHandle::RemoveFile(const std::string& name) const {
    if (m_fd < 0 || name.empty()) return false;
    return ::DeleteFileW(detail::WidePath(Joined(m_path, name)).c_str()) != 0;
}

bool DirHandle::RemoveDirectory(const std::string& name) const {
    if (m_fd < 0 || name.empty()) return false;
    return ::RemoveDirectoryW(detail::WidePath(Joined(m_path, name)).c_str()) != 0;
}

// Goes through the path-based platform::SetWritable with the joined path.
bool DirHandle::SetWritable(const std::string& name, bool writable) const {
    return m_fd >= 0 && !name.empty() && platform::SetWritable(Joined(m_path, name).c_str(), writable);
}

} // namespace platform
