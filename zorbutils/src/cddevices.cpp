// CCopyDeviceInfo and CCopyDevicesList: the drives a user can copy to.
#include "ZorbUtils.h"

#include <new>
#include <vector>

#include "platform/drives.h"

namespace ZorbUtils {

CCopyDeviceInfo::CCopyDeviceInfo() : m_type(DEVICE_TYPE_NONE) { m_path[0] = '\0'; }

CCopyDeviceInfo::CCopyDeviceInfo(const char* path, EDeviceType type) : m_type(type) {
    std::snprintf(m_path, sizeof m_path, "%s", path ? path : "");
}

const char* CCopyDeviceInfo::DevicePath() const { return m_path; }
CCopyDeviceInfo::EDeviceType CCopyDeviceInfo::DeviceType() const { return m_type; }

CCopyDevicesList::CCopyDevicesList() : m_uCount(0), m_uDevices(nullptr), m_rCount(0), m_rDevices(nullptr) {}

CCopyDevicesList::~CCopyDevicesList() {
    FreeList(m_uCount, m_uDevices);
    FreeList(m_rCount, m_rDevices);
}

void CCopyDevicesList::FreeList(uint8_t& count, CCopyDeviceInfo**& list) {
    for (unsigned int i = 0; i < count; ++i) delete list[i];
    delete[] list;
    list = nullptr;
    count = 0;
}

// Floppy drives are type 1 and optical drives type 2 in the first list;
// other removable drives type 3 in the second. A drive whose path does not
// fit the path buffer is left out rather than listed by a cut path, and
// the lists stop at MAX_DEVICES entries.
void CCopyDevicesList::ReadList(bool firstList, uint8_t& count, CCopyDeviceInfo**& list) {
    FreeList(count, list);
    std::vector<CCopyDeviceInfo> found;
    for (const platform::CopyDrive& d : platform::ListCopyDrives()) {
        const CCopyDeviceInfo::EDeviceType type = d.kind == platform::DriveKind::Floppy
                                                      ? CCopyDeviceInfo::DEVICE_TYPE_FLOPPY
                                                  : d.kind == platform::DriveKind::Optical
                                                      ? CCopyDeviceInfo::DEVICE_TYPE_CD
                                                      : CCopyDeviceInfo::DEVICE_TYPE_REMOVABLE;
        if ((type != CCopyDeviceInfo::DEVICE_TYPE_REMOVABLE) != firstList) continue;
        if (d.path.size() >= MAX_PATH_LENGTH) continue;
        found.emplace_back(d.path.c_str(), type);
        if (found.size() == MAX_DEVICES) break;
    }
    if (found.empty()) return;
    list = new (std::nothrow) CCopyDeviceInfo*[found.size()];
    if (!list) return;
    for (const CCopyDeviceInfo& info : found) {
        CCopyDeviceInfo* copy = new (std::nothrow) CCopyDeviceInfo(info);
        if (!copy) {
            FreeList(count, list);
            return;
        }
        list[count++] = copy;
    }
}

void CCopyDevicesList::ReadUDevicesList() { ReadList(true, m_uCount, m_uDevices); }
void CCopyDevicesList::ReadRDevicesList() { ReadList(false, m_rCount, m_rDevices); }
uint8_t CCopyDevicesList::UDevicesCount() const { return m_uCount; }
uint8_t CCopyDevicesList::RDevicesCount() const { return m_rCount; }

const CCopyDeviceInfo& CCopyDevicesList::UDeviceInfo(uint8_t index) const {
    return index < m_uCount ? *m_uDevices[index] : m_emptyDevice;
}

const CCopyDeviceInfo& CCopyDevicesList::RDeviceInfo(uint8_t index) const {
    return index < m_rCount ? *m_rDevices[index] : m_emptyDevice;
}

} // namespace ZorbUtils
