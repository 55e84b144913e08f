// Folder listings: find-first/find-next with masks, and folders opened by
// handle for walks that never follow a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

// Windows-style entry attributes, as a directory search reports them.
enum : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrDevice = 0x40,        // fifo, socket, device
    kAttrReparsePoint = 0x400, // symbolic link
};

struct DirEntry {
    std::string name;
    uint64_t size = 0;
    uint32_t attributes = 0;
};

// Matches a name against a Windows-style mask: '*' any run, '?' one
// character, ASCII letters compared without case; "*.*" matches every name.
PLATFORM_API bool MatchMask(const char* mask, const char* name);

// Find-first/find-next over one folder. The pattern is a folder path and a
// mask in its last component ("/data/cam1/Arh1_*_03_*.avi", "dir/*");
// "." and ".." are reported like every other entry when they match.
// Entries come in name order (letters without case first, then bytes), so
// listings are the same on every run and file system.
class PLATFORM_API DirSearch {
public:
    DirSearch() = default;
    ~DirSearch();
    DirSearch(const DirSearch&) = delete;
    DirSearch& operator=(const DirSearch&) = delete;

    bool First(const char* pattern, DirEntry& entry);
    bool Next(DirEntry& entry);
    void Close();

private:
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
};

// An open folder whose entries are named relative to it, so that a walk
// down a tree never depends on the length of the path above an entry and
// never follows a link into another tree.
class PLATFORM_API DirHandle {
public:
    DirHandle() = default;
    ~DirHandle();
    DirHandle(DirHandle&& other) noexcept;
    DirHandle& operator=(DirHandle&& other) noexcept;
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;

    // Opens path as a folder; false when it is missing, not a folder, or a
    // symbolic link (also one to a folder).
    bool Open(const char* path);
    // Opens the entry name of parent as a folder, under the same rule.
    bool OpenChild(const DirHandle& parent, const std::string& name);
    // What tells one folder from another (its device and inode), so that a
    // folder closed on the way down is recognised when it is reopened.
    struct Id {
        uint64_t device = 0, inode = 0;
        bool operator==(const Id& o) const { return device == o.device && inode == o.inode; }
    };
    Id FolderId() const;
    // Opens the folder above child (its ".."); false unless that is the
    // folder expected, so a tree moved meanwhile is never walked elsewhere.
    bool OpenParent(const DirHandle& child, const Id& expected);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The entries without "." and "..", in the order and with the
    // attributes that DirSearch gives.
    bool List(std::vector<DirEntry>& entries) const;
    bool RemoveFile(const std::string& name) const;
    bool RemoveDirectory(const std::string& name) const;
    bool SetWritable(const std::string& name, bool writable) const;

private:
    int m_fd = -1;
    // The folder's path, on systems that name entries by path only; the
    // open handle keeps the folder from being moved or removed meanwhile.
    std::string m_path;
};

} // namespace platform
