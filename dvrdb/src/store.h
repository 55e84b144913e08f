// The month files "Arh1_NN.pdb": a 64-byte header, then one slot per
// recording period from the first recorded one (base) on, at an offset
// found by arithmetic:
//   slot k at 64 + (k - base) * (16 + record size)
//   slot header: int64 instant (epoch ms, UTC), uint32 checksum of the
//   instant and the record, uint32 marker; then the record.
// A slot that was never written (a hole of the sparse file) or that a
// reader catches half-written fails its marker or checksum and reads as
// not recorded. Files of version 1 check their slots with FNV-1a, files of
// version 2 with XXH3, which a reader checks ten times faster.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/filemap.h"
#include "platform/posfile.h"

namespace dvrdb {

constexpr int kFileHeaderSize = 64;
constexpr int kSlotHeaderSize = 16;
// The version new month files are written in.
constexpr int kMonthVersion = 2;

uint32_t Fnv1a(const void* data, size_t size, uint32_t seed = 2166136261u);
// 64-bit XXH3 of the bytes with a seed.
uint64_t Hash64(const void* data, size_t size, uint64_t seed);

// "Arh1_NN.pdb" of month index m in a ring of D months: NN = m mod D + 1,
// and the summary file beside it, "Arh1_NN.sum".
int RingNumber(int monthIndex, int ringMonths);
std::string MonthFileName(int ringNumber);
std::string SummaryFileName(int ringNumber);

struct MonthFileHeader {
    int32_t monthIndex = -1;
    uint32_t periodMs = 0;
    uint32_t recordSize = 0;
    int64_t baseSlot = 0;  // slot index of the file's first slot
    int version = kMonthVersion;
    uint64_t fileId = 0;   // version 2: names this file among all files of this month
};

// The header of a month file from its first 64 bytes; false for anything
// that is not a valid header of version 1 or 2.
bool ParseMonthHeader(const uint8_t* bytes, size_t size, MonthFileHeader& header);
void FormatMonthHeader(const MonthFileHeader& header, uint8_t out[kFileHeaderSize]);
bool ReadMonthHeader(const platform::PositionedFile& file, MonthFileHeader& header);
bool WriteMonthHeader(platform::PositionedFile& file, const MonthFileHeader& header);

// Header bytes 56-59 of a month or summary file that has been replaced by a
// new file of the same name: a reader that finds them opens the name again.
constexpr int kRetiredOffset = 56;
constexpr uint32_t kRetiredMarker = 0x44525452;  // "RTRD"
bool IsRetired(const uint8_t* header, size_t size);
bool MarkRetired(platform::PositionedFile& file);

// The name of the lock a writer of a ring file holds (platform::NamedLock):
// named after the folder's Prm.cfg, whatever path names the folder.
std::string RingLockName(const std::string& folder, int ringNumber);

// A fresh identity for a new file (never 0).
uint64_t NewFileId();

// Slot index of an instant within its month, and the instant the slot holds.
int64_t SlotIndex(int64_t epochMs, int periodMs);
int64_t SlotInstant(int64_t epochMs, int periodMs);
uint64_t SlotOffset(int64_t slotIndex, int64_t baseSlot, int recordSize);

// True when the slot bytes hold a complete record for instant.
bool SlotValid(const uint8_t* slot, int64_t instant, int recordSize, int version);
// The slot bytes (16 + recordSize) of a record at instant.
void FormatSlot(uint8_t* slot, int64_t instant, const uint8_t* record, int recordSize, int version);

// Writes the slot of epochMs in one positioned write; slots before the
// file's base cannot be written.
bool WriteSlot(platform::PositionedFile& file, const MonthFileHeader& header, int64_t epochMs, const uint8_t* record);

// A month file mapped for reading, as it was when mapped: its header and
// the slots the mapping holds. Immutable; a reader that needs more of a
// grown file maps it again.
class MonthMap {
public:
    // Maps the file at path; null when it cannot be mapped. The header may
    // still be invalid (Usable() false): such a file holds nothing.
    static std::shared_ptr<const MonthMap> Open(const std::string& path);
    // The same file mapped again at its current size.
    std::shared_ptr<const MonthMap> Remapped() const;

    bool Usable() const { return m_usable; }
    const MonthFileHeader& Header() const { return m_header; }
    const platform::MappedFile& File() const { return m_file; }
    int64_t MonthStart() const { return m_monthStart; }
    int64_t FirstSlot() const { return m_header.baseSlot; }
    // One past the last slot the mapping holds.
    int64_t EndSlot() const { return m_endSlot; }
    bool Retired() const { return IsRetired(m_file.Data(), m_file.Size()); }

    // The bytes of a slot the mapping holds (not checked), or null.
    const uint8_t* SlotBytes(int64_t slot) const {
        if (slot < m_header.baseSlot || slot >= m_endSlot) return nullptr;
        return m_file.Data() + kFileHeaderSize + static_cast<uint64_t>(slot - m_header.baseSlot) * m_slotSize;
    }
    // The record of a complete slot, or null.
    const uint8_t* Record(int64_t slot) const {
        const uint8_t* p = SlotBytes(slot);
        if (!p || !SlotValid(p, m_monthStart + slot * m_header.periodMs, static_cast<int>(m_header.recordSize),
                             m_header.version))
            return nullptr;
        return p + kSlotHeaderSize;
    }

private:
    void Describe();

    platform::MappedFile m_file;
    MonthFileHeader m_header;
    bool m_usable = false;
    int64_t m_monthStart = 0;
    int64_t m_endSlot = 0;
    uint64_t m_slotSize = 0;
};

} // namespace dvrdb
