// Copy drives from a prepared mount table and sysfs block folder on Linux,
// from the drive letters on Windows.
#include <gtest/gtest.h>

#include "platform/drives.h"
#include "platform/files.h"
#include "system.h"
#include "tempdir.h"

using platform::CopyDrive;
using platform::DriveKind;

#ifdef _WIN32

// Windows lists its drive letters by their type: removable A: and B: are
// floppy drives, other removable ones removable, CD drives optical; fixed
// and network drives never. scripts/test-windows.sh gives Wine's prefix a
// floppy A:, a CD drive D: and a removable E: (TRAKVUE_TEST_WINE_DRIVES).
TEST(Drives, DriveLettersByTheirType) {
    const std::vector<CopyDrive> drives = platform::ListCopyDrives();
    for (const CopyDrive& d : drives) {
        EXPECT_NE(d.path, "C:\\");
        EXPECT_EQ(d.path, d.device + "\\");
    }
    if (platform::GetEnv("TRAKVUE_TEST_WINE_DRIVES").empty()) GTEST_SKIP() << "no prepared drives";
    std::vector<std::pair<DriveKind, std::string>> got;
    for (const CopyDrive& d : drives) got.emplace_back(d.kind, d.path);
    const std::vector<std::pair<DriveKind, std::string>> expect{
        {DriveKind::Floppy, "A:\\"}, {DriveKind::Optical, "D:\\"}, {DriveKind::Removable, "E:\\"}};
    EXPECT_EQ(got, expect);
}

#else

namespace {

// fd0: floppy; sda: fixed disk; sdb: USB stick, first partition mounted
// under a name with a blank; sdc: removable, nothing mounted; sdd: two
// partitions mounted; sr0: optical drive mounted twice (under its link
// name "cdrom" once); sr1: optical drive reached through a link, as in
// the real sysfs; loop0, sde: not removable.
platform::DriveRoots Prepare(const testsupport::TempDir& dir) {
    const std::string b = "sys/block/";
    dir.Write(b + "fd0/removable", "1\n");
    dir.Write(b + "loop0/removable", "0\n");
    dir.Write(b + "sda/removable", "0\n");
    dir.Write(b + "sda/device/type", "0\n");
    dir.MakeDir(b + "sda/sda1");
    dir.Write(b + "sdb/removable", "1\n");
    dir.Write(b + "sdb/device/type", "0\n");
    dir.Write(b + "sdb/sdb1/partition", "1\n");
    dir.Write(b + "sdb/sdb2/partition", "2\n");
    dir.Write(b + "sdc/removable", "1\n");
    dir.Write(b + "sdd/removable", "1\n");
    dir.MakeDir(b + "sdd/sdd1");
    dir.MakeDir(b + "sdd/sdd2");
    dir.Write(b + "sde/removable", "0\n");
    dir.Write(b + "sr0/removable", "1\n");
    dir.Write(b + "sr0/device/type", "5\n");
    dir.Write("sys/devices/sr1/removable", "1\n");
    dir.Write("sys/devices/sr1/device/type", "5\n");
    EXPECT_TRUE(testsupport::MakeSymlink("../devices/sr1", dir / (b + "sr1")));
    dir.Write("mounts",
              "sysfs /sys sysfs rw,nosuid 0 0\n"
              "/dev/sda1 / ext4 rw,relatime 0 0\n"
              "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
              "/dev/sde /media/fixed ext4 rw 0 0\n"
              "/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n"
              "/dev/sdd2 /media/b vfat rw 0 0\n"
              "/dev/sdd1 /media/a vfat rw 0 0\n"
              "/dev/sr0 /mnt/again iso9660 ro 0 0\n"
              "/dev/sdb10 /media/not-a-partition vfat rw 0 0\n"
              "tmpfs /run tmpfs rw 0 0\n");
    platform::DriveRoots roots;
    roots.mounts = dir / "mounts";
    roots.sysBlock = dir / "sys/block";
    return roots;
}

std::vector<std::pair<DriveKind, std::string>> Paths(const std::vector<CopyDrive>& drives) {
    std::vector<std::pair<DriveKind, std::string>> out;
    for (const CopyDrive& d : drives) out.emplace_back(d.kind, d.path);
    return out;
}

} // namespace

TEST(Drives, ListedByMountPointOrDeviceNode) {
    testsupport::TempDir dir;
    std::vector<std::pair<DriveKind, std::string>> expect{
        {DriveKind::Floppy, "/dev/fd0"},
        {DriveKind::Removable, "/media/usb stick"},
        {DriveKind::Removable, "/dev/sdc"},
        {DriveKind::Removable, "/media/b"},
        {DriveKind::Removable, "/media/a"},
        {DriveKind::Optical, "/media/cdrom0"},
        {DriveKind::Optical, "/dev/sr1"},
    };
    std::vector<CopyDrive> drives = platform::ListCopyDrives(Prepare(dir));
    EXPECT_EQ(Paths(drives), expect);
    ASSERT_EQ(drives.size(), expect.size());
    EXPECT_EQ(drives[1].device, "sdb");
    EXPECT_EQ(drives[6].device, "sr1");
}

TEST(Drives, MissingTablesAndTheRootsSeam) {
    testsupport::TempDir dir;
    platform::DriveRoots roots = Prepare(dir);
    platform::DriveRoots noMounts = roots;
    noMounts.mounts = dir / "no-such-file";
    std::vector<CopyDrive> drives = platform::ListCopyDrives(noMounts);
    ASSERT_EQ(drives.size(), 6u);  // every drive by its device node
    EXPECT_EQ(drives[1].path, "/dev/sdb");
    platform::DriveRoots noSys = roots;
    noSys.sysBlock = dir / "no-such-folder";
    EXPECT_TRUE(platform::ListCopyDrives(noSys).empty());

    platform::SetDriveRoots(roots);
    EXPECT_EQ(Paths(platform::ListCopyDrives()), Paths(platform::ListCopyDrives(roots)));
    platform::SetDriveRoots(platform::DriveRoots());
    EXPECT_EQ(Paths(platform::ListCopyDrives()), Paths(platform::ListCopyDrives(platform::DriveRoots())));
}

#endif
