// Drives a user can copy to, from the mount table and sysfs.
#include "platform/drives.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <sys/stat.h>

namespace platform {
namespace {

// Guards g_roots, which SetDriveRoots replaces while ListCopyDrives may be reading it.
std::mutex g_rootsMutex;
DriveRoots g_roots;

bool IsDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first line of a small sysfs attribute, without its line end.
std::string ReadAttribute(const std::string& path) {
    // A missing or unreadable attribute gives an empty string, which matches none of the values
    // tested below.
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

// Undoes the octal escapes of the mount table ("\040" for a blank).
std::string DecodeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Decodes a backslash followed by three octal digits as one byte. For example,
        // "/media/my\040disk" becomes "/media/my disk". A first digit of 0 to 3 keeps the value at
        // most 255.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

struct Mount {
    std::string deviceName;  // last component of the device node, links resolved
    std::string mountPoint;
};

// Takes the first two blank-separated fields of each line: the device and the mount point. Lines
// whose device does not start with "/dev/" are skipped, as are lines with an empty mount point.
std::vector<Mount> ReadMounts(const std::string& path) {
    std::vector<Mount> mounts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t p = line.find_first_not_of(" \t");
        if (p == std::string::npos) continue;
        size_t e = line.find_first_of(" \t", p);
        if (e == std::string::npos) continue;
        std::string device = DecodeMountField(line.substr(p, e - p));
        p = line.find_first_not_of(" \t", e);
        if (p == std::string::npos) continue;
        e = line.find_first_of(" \t", p);
        std::string point = DecodeMountField(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
        if (device.compare(0, 5, "/dev/") != 0 || point.empty()) continue;
        // "/dev/cdrom" or "/dev/disk/by-label/..." name the real node
        // through a link.
        char resolved[PATH_MAX];
        // If realpath fails, the path is kept as it was written.
        if (::realpath(device.c_str(), resolved)) device = resolved;
        size_t slash = device.rfind('/');
        // Only the last component is kept, so "/dev/sr0" gives "sr0", the name that the sysfs
        // block folder uses.
        std::string name = device.substr(slash + 1);
        if (!name.empty()) mounts.push_back({name, point});
    }
    return mounts;
}

std::vector<std::string> BlockDevices(const std::string& sysBlock) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(sysBlock.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        names.push_back(name);
    }
    ::closedir(dir);
    // Sorted names give drives in the same order on every call.
    std::sort(names.begin(), names.end());
    return names;
}

// True for "fd" followed by one or more digits, such as "fd0"; "fd" and "fdx" are false.
bool IsFloppyName(const std::string& name) {
    return name.size() > 2 && name.compare(0, 2, "fd") == 0 &&
           std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when name is the drive itself or one of its partitions (a folder
// of that name inside the drive's sysfs folder).
bool BelongsTo(const std::string& name, const std::string& disk, const std::string& diskDir) {
    // For disk "sdb", "sdb1" belongs only if the folder sdb/sdb1 exists under the block folder; a
    // prefix match such as "sdba" without that folder does not.
    if (name == disk) return true;
    return name.size() > disk.size() && name.compare(0, disk.size(), disk) == 0 &&
           IsDirectory(diskDir + "/" + name);
}

} // namespace

// Only floppies, drives whose device/type attribute reads "5", and drives whose removable
// attribute reads "1" are listed; every other block device is skipped. Each distinct mount point
// of the drive or its partitions yields one entry of kind, place and disk name.
std::vector<CopyDrive> ListCopyDrives(const DriveRoots& roots) {
    std::vector<CopyDrive> drives;
    const std::vector<Mount> mounts = ReadMounts(roots.mounts);
    for (const std::string& disk : BlockDevices(roots.sysBlock)) {
        const std::string dir = roots.sysBlock + "/" + disk;
        DriveKind kind;
        if (IsFloppyName(disk))
            kind = DriveKind::Floppy;
        else if (ReadAttribute(dir + "/device/type") == "5")
            kind = DriveKind::Optical;
        else if (ReadAttribute(dir + "/removable") == "1")
            kind = DriveKind::Removable;
        else
            continue;
        std::vector<std::string> points;
        std::vector<std::string> seenDevices;
        for (const Mount& m : mounts) {
            if (!BelongsTo(m.deviceName, disk, dir)) continue;
            // A file system mounted twice is listed at its first place.
            if (std::find(seenDevices.begin(), seenDevices.end(), m.deviceName) != seenDevices.end()) continue;
            // The device is marked as seen before its point is added, so a second mount of the
            // same partition elsewhere is ignored.
            seenDevices.push_back(m.deviceName);
            if (std::find(points.begin(), points.end(), m.mountPoint) == points.end()) points.push_back(m.mountPoint);
        }
        // A drive with nothing mounted is still listed, with its device node as the place.
        if (points.empty()) points.push_back("/dev/" + disk);
        for (const std::string& p : points) drives.push_back({kind, p, disk});
    }
    return drives;
}

// Copies the roots under the lock and does the slow filesystem reads without it.
std::vector<CopyDrive> ListCopyDrives() {
    DriveRoots roots;
    {
        std::lock_guard<std::mutex> lock(g_rootsMutex);
        roots = g_roots;
    }
    return ListCopyDrives(roots);
}

// Affects listings started after this call; a listing already running keeps the roots it copied.
void SetDriveRoots(const DriveRoots& roots) {
    std::lock_guard<std::mutex> lock(g_rootsMutex);
    g_roots = roots;
}

} // namespace platform
