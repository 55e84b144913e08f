#include "store.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "bytes.h"
#include "calendar.h"
#include "platform/posfile.h"
#include "platform/process.h"
#include "platform/thread.h"

namespace dvrdb {
namespace {

const char kMagic1[8] = {'D', 'V', 'R', 'P', 'D', 'B', '1', '\0'};
const char kMagic2[8] = {'D', 'V', 'R', 'P', 'D', 'B', '2', '\0'};
constexpr uint32_t kSlotMarker1 = 0x31525644;  // "DVR1"
constexpr uint32_t kSlotMarker2 = 0x32525644;  // "DVR2"


uint32_t SlotChecksum(const uint8_t* slot, const uint8_t* record, int recordSize, int version) {
    if (version == 1) return Fnv1a(record, static_cast<size_t>(recordSize), Fnv1a(slot, 8));
    return static_cast<uint32_t>(XXH3_64bits_withSeed(record, static_cast<size_t>(recordSize), Get64(slot)));
}

} // namespace

uint32_t Fnv1a(const void* data, size_t size, uint32_t h) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    return h;
}

uint64_t Hash64(const void* data, size_t size, uint64_t seed) { return XXH3_64bits_withSeed(data, size, seed); }

int RingNumber(int monthIndex, int ringMonths) {
    if (ringMonths <= 0) return 1;
    int r = monthIndex % ringMonths;
    if (r < 0) r += ringMonths;
    return r + 1;
}

std::string MonthFileName(int ringNumber) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Arh1_%.2d.pdb", ringNumber);
    return buf;
}

std::string SummaryFileName(int ringNumber) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Arh1_%.2d.sum", ringNumber);
    return buf;
}

bool ParseMonthHeader(const uint8_t* b, size_t size, MonthFileHeader& header) {
    if (!b || size < static_cast<size_t>(kFileHeaderSize)) return false;
    MonthFileHeader h;
    if (std::memcmp(b, kMagic1, 8) == 0) {
        if (Fnv1a(b, 28) != Get32(b + 28)) return false;
        h.version = 1;
        h.fileId = 0;
    } else if (std::memcmp(b, kMagic2, 8) == 0) {
        if (Fnv1a(b, 36) != Get32(b + 36)) return false;
        h.version = 2;
        h.fileId = Get64(b + 28);
    } else {
        return false;
    }
    h.monthIndex = static_cast<int32_t>(Get32(b + 8));
    h.periodMs = Get32(b + 12);
    h.recordSize = Get32(b + 16);
    h.baseSlot = static_cast<int64_t>(Get64(b + 20));
    // The first slot lies within the month's 31 days at most, which keeps
    // the slot arithmetic of a damaged header inside 64 bits.
    if (h.periodMs == 0 || h.recordSize == 0 || h.recordSize > (1u << 20) || h.baseSlot < 0 ||
        h.baseSlot >= 31 * kDayMs / h.periodMs)
        return false;
    header = h;
    return true;
}

void FormatMonthHeader(const MonthFileHeader& h, uint8_t b[kFileHeaderSize]) {
    std::memset(b, 0, kFileHeaderSize);
    std::memcpy(b, h.version == 1 ? kMagic1 : kMagic2, 8);
    Put32(b + 8, static_cast<uint32_t>(h.monthIndex));
    Put32(b + 12, h.periodMs);
    Put32(b + 16, h.recordSize);
    Put64(b + 20, static_cast<uint64_t>(h.baseSlot));
    if (h.version == 1) {
        Put32(b + 28, Fnv1a(b, 28));
    } else {
        Put64(b + 28, h.fileId);
        Put32(b + 36, Fnv1a(b, 36));
    }
}

bool ReadMonthHeader(const platform::PositionedFile& file, MonthFileHeader& header) {
    uint8_t b[kFileHeaderSize];
    if (file.ReadAt(0, b, sizeof b) != static_cast<long long>(sizeof b)) return false;
    return ParseMonthHeader(b, sizeof b, header);
}

bool WriteMonthHeader(platform::PositionedFile& file, const MonthFileHeader& header) {
    uint8_t b[kFileHeaderSize];
    FormatMonthHeader(header, b);
    return file.WriteAt(0, b, sizeof b);
}

bool IsRetired(const uint8_t* header, size_t size) {
    return header && size >= static_cast<size_t>(kFileHeaderSize) && Get32(header + kRetiredOffset) == kRetiredMarker;
}

bool MarkRetired(platform::PositionedFile& file) {
    uint8_t b[4];
    Put32(b, kRetiredMarker);
    return file.Size() >= kFileHeaderSize && file.WriteAt(kRetiredOffset, b, sizeof b);
}

std::string RingLockName(const std::string& folder, int ringNumber) {
    platform::FileIdentity id;
    uint64_t size = 0;
    platform::RegularFileIdentity(folder + "/Prm.cfg", id, size);
    char name[96];
    std::snprintf(name, sizeof name, "dvrdb-%llx-%llx-%02d", static_cast<unsigned long long>(id.device),
                  static_cast<unsigned long long>(id.file), ringNumber);
    return name;
}

uint64_t NewFileId() {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = [] {
        std::random_device rd;
        return (static_cast<uint64_t>(rd()) << 32) ^ rd() ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }();
    uint64_t id = 0;
    while (id == 0) {
        const uint64_t n = counter.fetch_add(1) + 1;
        id = XXH3_64bits_withSeed(&n, sizeof n, seed ^ static_cast<uint64_t>(platform::ProcessId()));
    }
    return id;
}

int64_t SlotIndex(int64_t epochMs, int periodMs) {
    const int64_t start = MonthStartEpochMs(MonthIndexOf(epochMs));
    return (epochMs - start) / periodMs;
}

int64_t SlotInstant(int64_t epochMs, int periodMs) {
    const int64_t start = MonthStartEpochMs(MonthIndexOf(epochMs));
    return start + (epochMs - start) / periodMs * periodMs;
}

uint64_t SlotOffset(int64_t slotIndex, int64_t baseSlot, int recordSize) {
    return kFileHeaderSize +
           static_cast<uint64_t>(slotIndex - baseSlot) * static_cast<uint64_t>(kSlotHeaderSize + recordSize);
}

bool SlotValid(const uint8_t* slot, int64_t instant, int recordSize, int version) {
    if (Get32(slot + 12) != (version == 1 ? kSlotMarker1 : kSlotMarker2)) return false;
    if (static_cast<int64_t>(Get64(slot)) != instant) return false;
    return SlotChecksum(slot, slot + kSlotHeaderSize, recordSize, version) == Get32(slot + 8);
}

void FormatSlot(uint8_t* slot, int64_t instant, const uint8_t* record, int recordSize, int version) {
    Put64(slot, static_cast<uint64_t>(instant));
    std::memcpy(slot + kSlotHeaderSize, record, static_cast<size_t>(recordSize));
    Put32(slot + 8, SlotChecksum(slot, slot + kSlotHeaderSize, recordSize, version));
    Put32(slot + 12, version == 1 ? kSlotMarker1 : kSlotMarker2);
}

bool WriteSlot(platform::PositionedFile& file, const MonthFileHeader& h, int64_t epochMs, const uint8_t* record) {
    const int period = static_cast<int>(h.periodMs);
    const int size = static_cast<int>(h.recordSize);
    const int64_t slot = SlotIndex(epochMs, period);
    if (slot < h.baseSlot) return false;
    thread_local std::vector<uint8_t>* bufSlot = nullptr;  // per thread (platform/thread.h)
    std::vector<uint8_t>& buf = platform::ThreadOwned(bufSlot);
    buf.resize(static_cast<size_t>(kSlotHeaderSize + size));
    FormatSlot(buf.data(), SlotInstant(epochMs, period), record, size, h.version);
    return file.WriteAt(SlotOffset(slot, h.baseSlot, size), buf.data(), buf.size());
}

// ------------------------------------------------------------- MonthMap

std::shared_ptr<const MonthMap> MonthMap::Open(const std::string& path) {
    auto m = std::make_shared<MonthMap>();
    if (!m->m_file.Open(path)) return nullptr;
    m->Describe();
    return m;
}

std::shared_ptr<const MonthMap> MonthMap::Remapped() const {
    auto m = std::make_shared<MonthMap>();
    if (!m->m_file.Remap(m_file)) return nullptr;
    m->Describe();
    return m;
}

void MonthMap::Describe() {
    m_usable = ParseMonthHeader(m_file.Data(), m_file.Size(), m_header);
    if (!m_usable) return;
    m_monthStart = MonthStartEpochMs(m_header.monthIndex);
    m_slotSize = static_cast<uint64_t>(kSlotHeaderSize) + m_header.recordSize;
    m_endSlot = m_header.baseSlot + static_cast<int64_t>((m_file.Size() - kFileHeaderSize) / m_slotSize);
}

} // namespace dvrdb
