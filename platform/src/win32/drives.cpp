// Drives a user can copy to, from the system's drive letters.
#include "platform/drives.h"

#include <windows.h>

namespace platform {

// Floppy drives (removable drives A: and B:), optical drives and other
// removable drives, each once by its root ("E:\"), in letter order. The
// roots of Linux's drive tables do not apply here.
std::vector<CopyDrive> ListCopyDrives(const DriveRoots&) {
    std::vector<CopyDrive> drives;
    const DWORD mask = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        const char letter = static_cast<char>('A' + i);
        const std::string root = std::string(1, letter) + ":\\";
        const wchar_t wroot[] = {static_cast<wchar_t>(L'A' + i), L':', L'\\', L'\0'};
        CopyDrive d;
        d.path = root;
        d.device = root.substr(0, 2);
        switch (::GetDriveTypeW(wroot)) {
        case DRIVE_REMOVABLE:
            d.kind = i < 2 ? DriveKind::Floppy : DriveKind::Removable;
            drives.push_back(d);
            break;
        case DRIVE_CDROM:
            d.kind = DriveKind::Optical;
            drives.push_back(d);
            break;
        default:
            break;
        }
    }
    return drives;
}

std::vector<CopyDrive> ListCopyDrives() { return ListCopyDrives(DriveRoots()); }

void SetDriveRoots(const DriveRoots&) {}

} // namespace platform
