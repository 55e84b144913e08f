// The copy-drive lists over a prepared mount table and sysfs tree.
#include <gtest/gtest.h>

#include "ZorbUtils.h"
#include "platform/drives.h"
#include "tempdir.h"

using ZorbUtils::CCopyDeviceInfo;
using ZorbUtils::CCopyDevicesList;

namespace {

// Writes the given mount table into a fresh temporary folder and points the platform drive lookups
// at it and at a "block" folder beneath it, so the lists see only the drives a test prepares; the
// destructor puts back a default-constructed DriveRoots.
struct Roots {
    explicit Roots(const std::string& mounts) {
        dir.Write("mounts", mounts);
        platform::DriveRoots r;
        r.mounts = dir / "mounts";
        r.sysBlock = dir / "block";
        platform::SetDriveRoots(r);
    }
    ~Roots() { platform::SetDriveRoots(platform::DriveRoots()); }
    // Each call makes one drive entry: block/NAME/removable holds the given text, and
    // block/NAME/device/type is written only when type is given. Write creates the missing parent
    // folders.
    void Disk(const std::string& name, const char* removable, const char* type = nullptr) const {
        dir.Write("block/" + name + "/removable", removable);
        if (type) dir.Write("block/" + name + "/device/type", type);
    }
    testsupport::TempDir dir;
};

} // namespace

// Drives whose removable file holds "0" (sda) are in neither list. fd0 and the drives with type
// "5" go to the first list; the other removable drives go to the second.
TEST(CopyDevices, FloppyAndOpticalFirstOtherRemovableSecond) {
    Roots r("/dev/sr0 /media/cdrom0 iso9660 ro 0 0\n/dev/sdb1 /media/stick vfat rw 0 0\n");
    r.Disk("fd0", "1\n");
    r.Disk("sda", "0\n", "0\n");
    r.Disk("sdb", "1\n", "0\n");
    // The partition folder sdb1 ties sdb to the mount line for /dev/sdb1, so the second list names
    // sdb by its mount point /media/stick. sdc has no mounted partition and is named by its device
    // path.
    r.dir.MakeDir("block/sdb/sdb1");
    r.Disk("sdc", "1\n");
    r.Disk("sr0", "1\n", "5\n");
    r.Disk("sr1", "1\n", "5\n");

    CCopyDevicesList list;
    EXPECT_EQ(list.UDevicesCount(), 0);
    EXPECT_EQ(list.RDevicesCount(), 0);
    list.ReadUDevicesList();
    ASSERT_EQ(list.UDevicesCount(), 3);
    EXPECT_EQ(list.RDevicesCount(), 0);  // each list is read on its own
    const std::pair<const char*, CCopyDeviceInfo::EDeviceType> u[] = {
        {"/dev/fd0", CCopyDeviceInfo::DEVICE_TYPE_FLOPPY},
        {"/media/cdrom0", CCopyDeviceInfo::DEVICE_TYPE_CD},
        {"/dev/sr1", CCopyDeviceInfo::DEVICE_TYPE_CD},
    };
    // The three entries must appear in exactly this order: the mounted sr0 by its mount point, the
    // unmounted sr1 by /dev/sr1.
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(list.UDeviceInfo(i).DevicePath(), u[i].first);
        EXPECT_EQ(list.UDeviceInfo(i).DeviceType(), u[i].second);
    }
    list.ReadRDevicesList();
    ASSERT_EQ(list.RDevicesCount(), 2);
    EXPECT_STREQ(list.RDeviceInfo(0).DevicePath(), "/media/stick");
    EXPECT_STREQ(list.RDeviceInfo(1).DevicePath(), "/dev/sdc");
    EXPECT_EQ(list.RDeviceInfo(1).DeviceType(), CCopyDeviceInfo::DEVICE_TYPE_REMOVABLE);

    // Index equal to the count: the empty entry.
    EXPECT_STREQ(list.UDeviceInfo(3).DevicePath(), "");
    EXPECT_EQ(list.UDeviceInfo(3).DeviceType(), CCopyDeviceInfo::DEVICE_TYPE_NONE);
    EXPECT_EQ(list.RDeviceInfo(2).DeviceType(), CCopyDeviceInfo::DEVICE_TYPE_NONE);

    // Rebuilt on every read: the drives went away.
    r.dir.Write("mounts", "");
    // sysBlock now names a folder that does not exist, so no drive is found. Only the first list
    // is reread; the second still holds the two entries from its earlier read.
    platform::DriveRoots none;
    none.mounts = r.dir / "mounts";
    none.sysBlock = r.dir / "gone";
    platform::SetDriveRoots(none);
    list.ReadUDevicesList();
    EXPECT_EQ(list.UDevicesCount(), 0);
    EXPECT_EQ(list.RDevicesCount(), 2);
}

// sda's only partition is mounted at a 307-character point. The test expects it to be absent from
// the list, not even under /dev/sda, while 300 further removable drives overflow the count.
TEST(CopyDevices, LongPathsAndManyDrives) {
    const std::string longPoint = "/media/" + std::string(300, 'x');
    std::string mounts = "/dev/sda1 " + longPoint + " vfat rw 0 0\n";
    Roots r(mounts);
    r.Disk("sda", "1\n");
    r.dir.MakeDir("block/sda/sda1");
    for (int i = 0; i < 300; ++i) r.Disk("usb" + std::to_string(1000 + i), "1\n");
    CCopyDevicesList list;
    list.ReadRDevicesList();
    // The 8-bit count stops at 255; a path that does not fit is left out.
    ASSERT_EQ(list.RDevicesCount(), 255);
    // The first and last kept entries are usb1000 and usb1254, so of the 300 drives made, usb1255
    // to usb1299 are not in the list.
    EXPECT_STREQ(list.RDeviceInfo(0).DevicePath(), "/dev/usb1000");
    EXPECT_STREQ(list.RDeviceInfo(254).DevicePath(), "/dev/usb1254");
}
