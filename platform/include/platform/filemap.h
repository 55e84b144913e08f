// Files read through a read-only memory mapping, behind a neutral
// interface: no system header leaks through, so the code above it stays
// portable.
//
// A mapping shows the file's bytes as they are on disk, also bytes that
// another process writes after the mapping was made, within the mapped
// length. It never grows by itself: a reader that finds the file longer
// maps it again (Remap). A file that shrinks under its mapping would make
// the lost pages unreadable; the pages of a mapping made here read as zeros
// instead, so a reader checking what it reads sees damaged data, never a
// crash. Writers that reuse such a file replace it (new file, rename) rather
// than cut it.
//
// Windows differs in two ways. A file with a mapping cannot be cut at all
// (the system refuses it), and the mapping counts as an open of the file,
// so renaming another file over it takes the platform's RenameOver, which
// moves the held file aside first where the system cannot replace it
// directly. The file is opened sharing reading, writing and deleting, so a
// mapping never keeps a writer from going on or from replacing the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace platform {

// What a file is, independent of its name: a renamed-over path names
// another file.
struct FileIdentity {
    uint64_t device = 0, file = 0;
    bool operator==(const FileIdentity& o) const { return device == o.device && file == o.file; }
    bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// The identity and size of what a path names now (links followed); false
// when nothing is there or it is not a regular file.
PLATFORM_API bool RegularFileIdentity(const std::string& path, FileIdentity& identity, uint64_t& size);

class PLATFORM_API MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps a regular file whole, read-only, never waiting on what is not a
    // regular file (a fifo, a device); false for those and for a missing
    // file. An empty file maps as zero bytes. readAll: the whole file is
    // about to be read through, so all its pages are mapped at once.
    bool Open(const std::string& path, bool readAll = false);
    // Maps the file that other maps (not whatever its path names by now)
    // again at its current size: how a reader takes in what a writer has
    // appended. The other mapping stays valid.
    bool Remap(const MappedFile& other);
    void Close();
    bool IsOpen() const { return m_handle >= 0; }

    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    const FileIdentity& Identity() const { return m_identity; }
    // The size of the mapped file now (it may have grown or shrunk since it
    // was mapped); -1 on error.
    long long CurrentSize() const;
    // True once the mapped file has no name left (replaced or removed).
    bool Unlinked() const;

private:
    bool MapHandle(long long handle, bool readAll);

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    long long m_handle = -1;
    FileIdentity m_identity;
    // The path it was opened by: where the system cannot tell whether an
    // open file still has a name, what the path names now tells.
    std::string m_path;
};

} // namespace platform
