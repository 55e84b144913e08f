// Drives a user can copy to.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

// Where the drive lists are read from on Linux: the mount table and the
// block device folder of sysfs. Windows lists its drive letters instead
// (GetLogicalDrives, GetDriveTypeW) and has no roots to replace.
struct DriveRoots {
    std::string mounts = "/proc/mounts";
    std::string sysBlock = "/sys/block";
};

enum class DriveKind { Floppy, Optical, Removable };

struct CopyDrive {
    DriveKind kind = DriveKind::Removable;
    std::string path;    // where a user copies to: a mount point or the device node ("E:\\" on Windows)
    std::string device;  // the block device's name in sysfs ("sr0", "sdb"; "E:" on Windows)
};

// Floppy drives (the kernel's fd devices), optical drives (SCSI type 5
// in device/type) and other drives whose "removable" flag is 1, in the
// order of their device names. A drive is listed once for each place one
// of its file systems is mounted (first mount of each, in mount-table
// order), or once by its device node "/dev/<name>" when none is mounted.
PLATFORM_API std::vector<CopyDrive> ListCopyDrives(const DriveRoots& roots);
// The same with the roots in effect (the system's unless replaced).
PLATFORM_API std::vector<CopyDrive> ListCopyDrives();
// Replaces the roots (tests); a default DriveRoots restores the system's.
PLATFORM_API void SetDriveRoots(const DriveRoots& roots);

} // namespace platform
