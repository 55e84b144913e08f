// The twelve functions, over a table of open databases.
#include "dvrdb.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "calendar.h"
#include "database.h"
#include "platform/thread.h"
#include "ranges.h"
#include "store.h"

using dvrdb::Database;

namespace {

// A handle is a slot of the table in its low byte and the slot's
// generation in its high byte, so a handle kept across a close and a
// reopen names nothing instead of the database that took its slot. Slots
// are taken round the table, so a slot and its generation come back only
// after many thousand opens.
constexpr int kSlots = 256;

// The open databases: one owner for the library's process-wide state.
class HandleTable {
public:
    static HandleTable& Get() {
        static HandleTable table;
        return table;
    }

    DbHandle Add(std::shared_ptr<Database> db) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int n = 0; n < kSlots; ++n) {
            const int i = (m_next + n) % kSlots;
            Slot& s = m_slots[i];
            if (s.db) continue;
            m_next = (i + 1) % kSlots;
            s.db = std::move(db);
            ++s.generation;
            if (HandleOf(i, s.generation) == DB_INVALID_HANDLE) ++s.generation;
            return HandleOf(i, s.generation);
        }
        return DB_INVALID_HANDLE;
    }

    void Remove(DbHandle h) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Slot* s = Live(h)) s->db.reset();
    }

    std::shared_ptr<Database> Find(DbHandle h, uint32_t* generation = nullptr) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Slot* s = Live(h);
        if (!s) return nullptr;
        if (generation) *generation = s->generation;
        return s->db;
    }

    static int SlotOf(DbHandle h) { return h & 0xFF; }

    // Keys name a slot and the generation it had when the descriptor was
    // taken, so a key of a closed or reopened handle resolves nothing.
    static uint32_t Key(DbHandle h, uint32_t generation, bool withHeader) {
        return ((generation & 0x7FFFFFu) << 9) | (static_cast<uint32_t>(SlotOf(h)) << 1) | (withHeader ? 1u : 0u);
    }
    std::shared_ptr<Database> FromKey(uint32_t key) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Slot& s = m_slots[(key >> 1) & 0xFF];
        if (!s.db || (s.generation & 0x7FFFFFu) != (key >> 9)) return nullptr;
        return s.db;
    }

private:
    struct Slot {
        std::shared_ptr<Database> db;
        uint32_t generation = 0;
    };
    static DbHandle HandleOf(int slot, uint32_t generation) {
        return static_cast<DbHandle>(((generation & 0xFFu) << 8) | static_cast<uint32_t>(slot));
    }
    // The slot of an open handle of the current generation, else null.
    Slot* Live(DbHandle h) {
        if (h == DB_INVALID_HANDLE) return nullptr;
        Slot& s = m_slots[SlotOf(h)];
        return s.db && HandleOf(SlotOf(h), s.generation) == h ? &s : nullptr;
    }

    std::mutex m_mutex;
    Slot m_slots[kSlots];
    int m_next = 0;
};

const DbValueInfo* Resolve(uint32_t key, const char** name) {
    if (!name || !*name) return nullptr;
    std::shared_ptr<Database> db = HandleTable::Get().FromKey(key);
    return db ? db->Cat().Resolve(*name) : nullptr;
}

void PutHeader(uint8_t* at, uint16_t status, uint16_t day, int32_t time) {
    std::memset(at, 0, 16);
    std::memcpy(at, &status, 2);
    std::memcpy(at + 4, &day, 2);
    std::memcpy(at + 8, &time, 4);
}

void ClearPicture(int32_t* width, int32_t* height, uint8_t** data) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (data) *data = nullptr;
}

// Reads the samples of one call: the month files it meets, and the local
// time of the days it meets, are looked up once for the whole call.
class SeriesReader {
public:
    // Where the sample of an instant lies: the slot at or before it and
    // the one before that (null where the mapping holds none), unchecked.
    struct Place {
        int64_t slot = 0;  // epoch ms of the slot at or before the instant
        const uint8_t* slot0 = nullptr;
        const uint8_t* slot1 = nullptr;
        int8_t version0 = 0, version1 = 0;  // of the files they lie in
    };

    SeriesReader(Database& db, bool utc)
        : m_db(db), m_c(db.Config()), m_utc(utc), m_days(utc ? nullptr : &dvrdb::LocalDays::Current()),
          m_slotSize(dvrdb::kSlotHeaderSize + m_c.recordSize) {}

    // withBefore: the slot before is looked up too (the second section).
    // Written into p where it lies: a place built elsewhere and copied
    // would be read back before its narrow fields reached the cache.
    void Locate(int64_t epoch, Place& p, bool withBefore = true) {
        p = Place();
        const int64_t period = m_c.periodMs;
        // The slot's index: one step on from the last place of a series
        // by adding the step's quotient, else by a division.
        int64_t q, r;
        if (m_stepping && m_haveLast && epoch - m_lastEpoch == m_step) {
            q = m_lastQ + m_stepQ;
            r = m_lastR + m_stepR;
            if (r >= period) r -= period, ++q;
        } else {
            q = FloorDiv(epoch, period);
            r = epoch - q * period;
        }
        m_lastEpoch = epoch;
        m_haveLast = true;
        m_lastQ = q;
        m_lastR = r;
        p.slot = q * period;
        p.slot0 = SlotBytes(q, p.version0);
        if (withBefore) p.slot1 = SlotBytes(q - 1, p.version1);
    }
    // The places of a series lie stepMs apart.
    void StepBy(int64_t stepMs) {
        m_stepping = stepMs >= 0;
        m_step = stepMs;
        if (!m_stepping) return;
        m_stepQ = stepMs / m_c.periodMs;
        m_stepR = stepMs % m_c.periodMs;
        m_haveLast = false;
    }

    // Reads a byte of every cache line of a place's slots. A run of these
    // keeps many page walks and cache misses going at once; the reads of
    // the run then find them done.
    static uint32_t Touch(const Place& p, int slotSize) {
        uint32_t sum = 0;
        EachLine(p, slotSize, [&](const uint8_t* line) { sum += *line; });
        return sum;
    }
    // Asks for every cache line of a place's slots without waiting for them.
    static void Prefetch(const Place& p, int slotSize) {
        EachLine(p, slotSize, [](const uint8_t* line) { __builtin_prefetch(line); });
    }
    int SlotSize() const { return m_slotSize; }
    // Where a section takes a record, or null.
    uint8_t* Target(const DbSampleSection& s) const {
        const int size = m_c.recordSize;
        if (!s.current || !s.data || s.capacity < size + 16) return nullptr;
        if (s.current < s.data || s.current + size + 16 > s.data + s.capacity) return nullptr;
        return s.current;
    }

    // Fills the three sections with the records of the place; the status
    // of the first (DB_STATUS_CURRENT or DB_STATUS_NOT_RECORDED) in status.
    void Fill(const Place& p, DbSampleBuffer& buffer, uint16_t& status) const {
        const int64_t period = m_c.periodMs;
        const int size = m_c.recordSize;
        const uint8_t* rec0 = p.slot0 && dvrdb::SlotValid(p.slot0, p.slot, size, p.version0) ? p.slot0 + 16 : nullptr;
        const uint8_t* rec1 =
            p.slot1 && dvrdb::SlotValid(p.slot1, p.slot - period, size, p.version1) ? p.slot1 + 16 : nullptr;
        status = rec0 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED;
        uint16_t d0, d1;
        int32_t t0, t1;
        InstantOf(p.slot, d0, t0);
        InstantOf(p.slot - period, d1, t1);
        Put(buffer.section[0], status, d0, t0, rec0);
        Put(buffer.section[1], rec1 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED, d1, t1, rec1);
        Put(buffer.section[2], status, d0, t0, rec0);
    }
    // Fills only the sections named in `sections` (bit s for section s),
    // each as Fill does; the record before is looked at only for the
    // second. targets: where the sections take their records (Target; null
    // for a section that cannot take one).
    void FillSections(const Place& p, uint8_t* const targets[3], unsigned sections) const {
        const int64_t period = m_c.periodMs;
        const int size = m_c.recordSize;
        if (sections & (DB_SECTION_FIRST | DB_SECTION_THIRD)) {
            const uint8_t* rec0 =
                p.slot0 && dvrdb::SlotValid(p.slot0, p.slot, size, p.version0) ? p.slot0 + 16 : nullptr;
            const uint16_t status = rec0 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED;
            uint16_t d0;
            int32_t t0;
            InstantOf(p.slot, d0, t0);
            if (sections & DB_SECTION_FIRST) PutAt(targets[0], status, d0, t0, rec0);
            if (sections & DB_SECTION_THIRD) PutAt(targets[2], status, d0, t0, rec0);
        }
        if (sections & DB_SECTION_SECOND) {
            const uint8_t* rec1 =
                p.slot1 && dvrdb::SlotValid(p.slot1, p.slot - period, size, p.version1) ? p.slot1 + 16 : nullptr;
            uint16_t d1;
            int32_t t1;
            InstantOf(p.slot - period, d1, t1);
            PutAt(targets[1], rec1 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED, d1, t1, rec1);
        }
    }
    // The first section's status word, after a picture changed it.
    void SetStatus(DbSampleBuffer& buffer, uint16_t status) const {
        if (uint8_t* p = Target(buffer.section[0])) std::memcpy(p, &status, 2);
        if (uint8_t* p = Target(buffer.section[2])) std::memcpy(p, &status, 2);
    }

private:
    // The instant of epoch ms in the call's clock, as WallMsToInstant of
    // its local (or UTC) wall ms gives it. The samples of a call mostly lie
    // in one day: its offset from UTC and its day number are kept, so a
    // sample costs two comparisons instead of the zone lookup and the
    // divisions.
    void InstantOf(int64_t epoch, uint16_t& day, int32_t& time) const {
        int64_t wall = epoch;
        if (!m_utc) {
            if (epoch < m_steadyFrom || epoch >= m_steadyTo) {
                int64_t from = 0, offset = 0;
                if (!m_days->SteadyDay(epoch, from, offset)) {
                    dvrdb::WallMsToInstant(m_days->ToLocal(epoch), day, time);
                    return;
                }
                m_steadyFrom = from;
                m_steadyTo = from + dvrdb::kDayMs;
                m_offset = offset;
            }
            wall = epoch + m_offset;
        }
        if (wall < m_wallDay || wall >= m_wallDay + dvrdb::kDayMs) {
            dvrdb::WallMsToInstant(wall, day, time);
            m_wallDay = wall - time;
            m_dayNumber = day;
            return;
        }
        day = m_dayNumber;
        time = static_cast<int32_t>(wall - m_wallDay);
    }

    // A byte in every cache line of a place's slots, the slot before first.
    template <class F>
    static void EachLine(const Place& p, int slotSize, F&& f) {
        for (const uint8_t* s : {p.slot1, p.slot0}) {
            if (!s) continue;
            for (int at = 0; at < slotSize; at += 64) f(s + at);
            f(s + slotSize - 1);
        }
    }

    struct MonthCache {
        int64_t start = 0, end = 0;  // epoch ms of the month, empty before the first use
        int index = 0;
        std::shared_ptr<const dvrdb::MonthMap> map;
        bool grown = false;  // looked for growth in this call already
        bool whole = false;  // the month starts on a slot, at index startQ
        int64_t startQ = 0;
    };

    static int64_t FloorDiv(int64_t a, int64_t b) {
        int64_t q = a / b;
        if (a % b != 0 && (a < 0) != (b < 0)) --q;
        return q;
    }

    // The bytes of the slot of index q (it begins at epoch ms q x period),
    // or null, and the version of the file they lie in.
    const uint8_t* SlotBytes(int64_t q, int8_t& version) {
        const int64_t slot = q * m_c.periodMs;
        MonthCache* m = &m_months[0];
        if (slot < m->start || slot >= m->end) {
            m = &m_months[1];
            if (slot < m->start || slot >= m->end) {
                // Keep the month used before: series cross a month boundary
                // and the first slot's predecessor lies in the month before.
                std::swap(m_months[0], m_months[1]);
                m = &m_months[0];
                if (m->map) m_kept.push_back(m->map);
                *m = MonthCache();
                m->index = dvrdb::MonthIndexOf(slot);
                m->start = dvrdb::MonthStartEpochMs(m->index);
                m->end = dvrdb::MonthStartEpochMs(m->index + 1);
                m->map = m_db.Month(m->index);
                m->whole = m->start % m_c.periodMs == 0;
                m->startQ = m->start / m_c.periodMs;
            }
        }
        const int64_t k = m->whole ? q - m->startQ : (slot - m->start) / m_c.periodMs;
        if (m->map && k < m->map->EndSlot()) {
            version = static_cast<int8_t>(m->map->Header().version);
            return m->map->SlotBytes(k);
        }
        // Past the end of the mapping: the file may have grown since. The
        // places found in the old mapping stay valid for the call.
        if (m->grown) return nullptr;
        m->grown = true;
        if (m->map) m_kept.push_back(m->map);
        m->map = m_db.Month(m->index, k);
        if (!m->map) return nullptr;
        version = static_cast<int8_t>(m->map->Header().version);
        return m->map->SlotBytes(k);
    }

    void Put(DbSampleSection& s, uint16_t status, uint16_t day, int32_t time, const uint8_t* record) const {
        PutAt(Target(s), status, day, time, record);
    }
    void PutAt(uint8_t* p, uint16_t status, uint16_t day, int32_t time, const uint8_t* record) const {
        if (!p) return;
        PutHeader(p, status, day, time);
        if (record) std::memcpy(p + 16, record, static_cast<size_t>(m_c.recordSize));
        else std::memset(p + 16, 0, static_cast<size_t>(m_c.recordSize));
    }

    Database& m_db;
    const dvrdb::DbConfig& m_c;
    bool m_utc;
    dvrdb::LocalDays* m_days;
    int m_slotSize;
    MonthCache m_months[2];
    // The step of a series, and the last place found (its slot's index and
    // the epoch ms past the slot's start).
    bool m_stepping = false;
    int64_t m_step = 0, m_stepQ = 0, m_stepR = 0;
    bool m_haveLast = false;  // a place was located since the step was set
    int64_t m_lastEpoch = 0, m_lastQ = 0, m_lastR = 0;
    // The UTC day whose offset holds all day, and the wall day last named.
    mutable int64_t m_steadyFrom = 0, m_steadyTo = 0, m_offset = 0;
    mutable int64_t m_wallDay = INT64_MAX - 2 * dvrdb::kDayMs;
    mutable uint16_t m_dayNumber = 0;
    std::vector<std::shared_ptr<const dvrdb::MonthMap>> m_kept;  // mappings replaced during the call
};

// Where the touches of a series go, so that they are not left out.
std::atomic<uint32_t> g_touched{0};

// What the sections can hold reads as not recorded (a handle that is not open).
void FillNotRecorded(DbSampleBuffer* buffer, uint16_t day, int32_t time, unsigned sections = DB_SECTION_ALL) {
    for (int i = 0; i < 3; ++i) {
        DbSampleSection& s = buffer->section[i];
        if (!(sections & (1u << i))) continue;
        if (s.current && s.data && s.capacity >= 16 && s.current >= s.data && s.current - s.data <= s.capacity - 16) {
            std::memset(s.current, 0, static_cast<size_t>(s.capacity - (s.current - s.data)));
            PutHeader(s.current, DB_STATUS_NOT_RECORDED, day, time);
        }
    }
}

// Epoch ms of an instant in the clock of a call.
int64_t EpochOf(uint16_t day, int32_t time, bool utc) {
    return utc ? dvrdb::UtcInstantToEpochMs(day, time) : dvrdb::LocalInstantToEpochMs(day, time);
}

void InstantOf(int64_t epochMs, bool utc, uint16_t& day, int32_t& time) {
    if (utc) dvrdb::EpochMsToUtcInstant(epochMs, day, time);
    else dvrdb::EpochMsToLocalInstant(epochMs, day, time);
}

// The sections of a series of a handle that is not open, not recorded.
void FillSeriesNotRecorded(DbSampleBuffer* const* buffers, int32_t count, int64_t start, int64_t stepMs, bool utc,
                           unsigned sections) {
    for (int32_t i = 0; i < count; ++i) {
        if (!buffers[i]) continue;
        uint16_t d;
        int32_t t;
        InstantOf(start + i * stepMs, utc, d, t);
        FillNotRecorded(buffers[i], d, t, sections);
    }
}

// The picture shown with the sample just read at epoch ms at. A picture too
// old for the instant is an expired one, also where nothing was recorded (a
// pause, past the newest record): it is never passed off as the instant's
// picture.
bool LocateShown(Database& db, SeriesReader& reader, DbSampleBuffer& buffer, int64_t at, dvrdb::PictureRef& ref) {
    if (!db.LocatePicture(at, ref)) return false;
    if (at - ref.entry.instant > db.PictureBoundMs()) reader.SetStatus(buffer, DB_STATUS_EXPIRED_PICTURE);
    return true;
}

void Read(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer, int32_t* width, int32_t* height,
          uint8_t** data, bool utc) {
    const bool wantPicture = data != nullptr;
    ClearPicture(width, height, data);
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!buffer) return;
    if (!db) {
        FillNotRecorded(buffer, day, time);
        return;
    }
    SeriesReader reader(*db, utc);
    uint16_t status0 = DB_STATUS_NOT_RECORDED;
    const int64_t at = EpochOf(day, time, utc);
    SeriesReader::Place place;
    reader.Locate(at, place);
    reader.Fill(place, *buffer, status0);
    if (!wantPicture) return;

    // The last picture decoded by this thread for each slot: the live
    // views ask for the same picture many times before the next one is
    // recorded. A reopened handle reuses the buffer of the one it replaces.
    struct Shown {
        DbHandle handle = DB_INVALID_HANDLE;
        dvrdb::PictureRef ref;
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
    };
    // Per thread, as thread_local pointers (platform/thread.h says why).
    thread_local std::unordered_map<int, Shown>* shownSlot = nullptr;
    thread_local std::vector<uint8_t>* jpegSlot = nullptr;
    std::unordered_map<int, Shown>& shown = platform::ThreadOwned(shownSlot);
    std::vector<uint8_t>& jpeg = platform::ThreadOwned(jpegSlot);
    dvrdb::PictureRef ref;
    if (LocateShown(*db, reader, *buffer, at, ref)) {
        Shown& s = shown[HandleTable::SlotOf(handle)];
        const bool same = s.handle == handle && s.ref.file == ref.file && s.ref.entry.offset == ref.entry.offset &&
                          s.ref.entry.size == ref.entry.size;
        if (!same) {
            s.handle = DB_INVALID_HANDLE;
            if (db->ReadPicture(ref, jpeg) && dvrdb::DecodeJpeg(jpeg.data(), jpeg.size(), s.rgb, s.width, s.height)) {
                s.handle = handle;
                s.ref = ref;
            }
        }
        if (s.handle == handle) {
            if (width) *width = s.width;
            if (height) *height = s.height;
            *data = s.rgb.data();
        }
    }
}

std::vector<dvrdb::RangeParam> RangeParams(const Database& db, const char* const* names, int32_t count) {
    std::vector<dvrdb::RangeParam> params;
    for (int32_t i = 0; i < count; ++i) params.push_back(dvrdb::FindRangeParam(db, names ? names[i] : nullptr));
    return params;
}

} // namespace

extern "C" {

DbHandle dbOpenDatabase(const char* folder, int, int) {
    if (!folder || !*folder) return DB_INVALID_HANDLE;
    std::shared_ptr<Database> db = Database::Open(folder);
    if (!db) return DB_INVALID_HANDLE;
    return HandleTable::Get().Add(std::move(db));
}

void dbCloseDatabase(DbHandle handle) { HandleTable::Get().Remove(handle); }

DbDescriptor dbGetDBDsr(DbHandle handle) {
    DbDescriptor d{};
    uint32_t generation = 0;
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle, &generation);
    if (!db) return d;
    d.blockSize = static_cast<uint32_t>(db->Config().recordSize);
    d.recordSize = static_cast<uint32_t>(db->Config().recordSize);
    d.periodMs = static_cast<uint32_t>(db->Config().periodMs);
    d.keyNoHeader = HandleTable::Key(handle, generation, false);
    d.keyWithHeader = HandleTable::Key(handle, generation, true);
    d.resolver = &Resolve;
    return d;
}

void dbGoToFirstParameter(DbHandle handle) {
    if (std::shared_ptr<Database> db = HandleTable::Get().Find(handle)) db->parameterCursor = 0;
}

int dbGetNextParameter(DbHandle handle, DbParameterInfo* info) {
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db || !info) return 0;
    const auto& params = db->Cat().Parameters();
    const size_t i = db->parameterCursor.fetch_add(1);
    if (i >= params.size()) {
        db->parameterCursor = params.size();
        return 0;
    }
    *info = params[i];
    return 1;
}

void dbNativeGetData(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer, int32_t* width,
                     int32_t* height, uint8_t** data, int32_t) {
    Read(handle, day, time, buffer, width, height, data, false);
}

void dbNativeGetDataBySysTime(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer, int32_t* width,
                              int32_t* height, uint8_t** data, int32_t) {
    Read(handle, day, time, buffer, width, height, data, true);
}

int32_t dbGetSampleAndPicture(DbHandle handle, uint16_t day, int32_t time, int32_t utc, DbSampleBuffer* buffer,
                              DbPictureId* picture) {
    if (picture) *picture = DbPictureId{};
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!buffer) return 0;
    if (!db) {
        FillNotRecorded(buffer, day, time);
        return 0;
    }
    SeriesReader reader(*db, utc != 0);
    uint16_t status0 = DB_STATUS_NOT_RECORDED;
    const int64_t at = EpochOf(day, time, utc != 0);
    SeriesReader::Place place;
    reader.Locate(at, place);
    reader.Fill(place, *buffer, status0);
    dvrdb::PictureRef ref;
    if (!LocateShown(*db, reader, *buffer, at, ref)) return 0;
    if (picture) {
        picture->instant = ref.entry.instant;
        picture->file = dvrdb::VideoFileHash(ref.file);
        picture->offset = ref.entry.offset;
        picture->size = ref.entry.size;
    }
    return 1;
}

int32_t dbDecodePicture(DbHandle handle, const DbPictureId* picture, int32_t minWidth, int32_t minHeight,
                        int32_t* width, int32_t* height, int32_t* fullWidth, int32_t* fullHeight, uint8_t** data) {
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db || !picture || !data) return 0;
    // A name just handed out is found in the index its lookup read; any
    // other is looked up again by its instant. A name that no longer
    // matches what is stored there decodes nothing.
    dvrdb::PictureRef ref;
    if (!db->FindLocatedPicture(picture->instant, picture->file, picture->offset, picture->size, ref) &&
        (!db->LocatePicture(picture->instant, ref) || ref.entry.instant != picture->instant ||
         ref.entry.offset != picture->offset || ref.entry.size != picture->size ||
         dvrdb::VideoFileHash(ref.file) != picture->file))
        return 0;
    thread_local std::vector<uint8_t>* jpegSlot = nullptr;  // per thread (platform/thread.h)
    thread_local std::vector<uint8_t>* rgbSlot = nullptr;
    std::vector<uint8_t>& jpeg = platform::ThreadOwned(jpegSlot);
    std::vector<uint8_t>& rgb = platform::ThreadOwned(rgbSlot);
    int w = 0, h = 0, fw = 0, fh = 0;
    if (!db->ReadPicture(ref, jpeg) ||
        !dvrdb::DecodeJpegReduced(jpeg.data(), jpeg.size(), minWidth, minHeight, rgb, w, h, fw, fh))
        return 0;
    if (width) *width = w;
    if (height) *height = h;
    if (fullWidth) *fullWidth = fw;
    if (fullHeight) *fullHeight = fh;
    *data = rgb.data();
    return 1;
}

int32_t dbFindNeighbourPicture(DbHandle handle, uint16_t day, int32_t time, int32_t direction, int32_t utc,
                               uint16_t* pictureDay, int32_t* pictureTime) {
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db || direction == 0) return 0;
    const int64_t at = EpochOf(day, time, utc != 0);
    int64_t found = 0;
    if (!db->NeighbourPicture(at, direction, found)) return 0;
    dbEpochMsToInstant(found, utc, pictureDay, pictureTime);
    return 1;
}

void dbGetActualRecTime(DbHandle handle, uint16_t* day, int32_t* time) {
    uint16_t d = 1;
    int32_t t = 0;
    if (std::shared_ptr<Database> db = HandleTable::Get().Find(handle)) {
        const int64_t newest = db->NewestRecorded();
        if (newest != INT64_MIN) dvrdb::EpochMsToLocalInstant(newest, d, t);
    }
    if (day) *day = d;
    if (time) *time = t;
}

int32_t dbGetOldestRecTime(DbHandle handle, int32_t utc, uint16_t* day, int32_t* time) {
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db) return 0;
    const int64_t oldest = db->OldestRecorded();
    if (oldest == INT64_MAX) return 0;
    dbEpochMsToInstant(oldest, utc, day, time);
    return 1;
}

void dbAddMsToDateTime(uint16_t* day, int32_t* time, int64_t ms) {
    if (!day || !time) return;
    // The instants a day number can hold; a move beyond them stops at the
    // first or the last.
    constexpr int64_t kFirst = -dvrdb::kDayMs;                    // day 0, 00:00
    constexpr int64_t kLast = 0xFFFF * dvrdb::kDayMs - 1;         // day 0xFFFF, 23:59:59.999
    const int64_t from = dbDateTimeToMs(*day, *time);
    int64_t total;
    if (__builtin_add_overflow(from, ms, &total)) total = ms < 0 ? kFirst : kLast;
    if (total < kFirst) total = kFirst;
    if (total > kLast) total = kLast;
    const int64_t d = (total - kFirst) / dvrdb::kDayMs;
    *day = static_cast<uint16_t>(d);
    *time = static_cast<int32_t>(total - kFirst - d * dvrdb::kDayMs);
}

int64_t dbInstantToEpochMs(uint16_t day, int32_t time, int32_t utc) { return EpochOf(day, time, utc != 0); }

void dbEpochMsToInstant(int64_t epochMs, int32_t utc, uint16_t* day, int32_t* time) {
    uint16_t d;
    int32_t t;
    InstantOf(epochMs, utc != 0, d, t);
    if (day) *day = d;
    if (time) *time = t;
}

int64_t dbLocalOffsetMs(int64_t epochMs) { return dvrdb::LocalDays::Current().ToLocal(epochMs) - epochMs; }

int64_t dbDateTimeToMs(uint16_t day, int32_t time) {
    return (static_cast<int64_t>(day) - 1) * dvrdb::kDayMs + time;
}

void dbConvertDateTimeToUAPformat(DbSystemTime st, uint16_t* day, int32_t* ms) {
    // Fields beyond their range count as their highest value.
    const int32_t hour = st.wHour < 23 ? st.wHour : 23;
    const int32_t minute = st.wMinute < 59 ? st.wMinute : 59;
    const int32_t second = st.wSecond < 59 ? st.wSecond : 59;
    const int32_t milli = st.wMilliseconds < 999 ? st.wMilliseconds : 999;
    if (day) *day = dvrdb::DayNumberOf(st.wYear, st.wMonth, st.wDay);
    if (ms) *ms = ((hour * 60 + minute) * 60 + second) * 1000 + milli;
}

uint16_t dbDayNumber(uint32_t year, uint32_t month, uint32_t day) { return dvrdb::DayNumberOf(year, month, day); }

void dbDayNumberToDate(int32_t dayNumber, int32_t* year, int32_t* month, int32_t* day) {
    int y, m, d;
    dvrdb::DateOfDayNumber(dayNumber, y, m, d);
    if (year) *year = y;
    if (month) *month = m;
    if (day) *day = d;
}

int32_t dbGetArhDuration(DbHandle handle) {
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    return db ? db->Config().months : 0;
}

void dbReadSeries(DbHandle handle, uint16_t day, int32_t time, int64_t stepMs, int32_t count, int32_t utc,
                  DbSampleBuffer* const* buffers) {
    if (!buffers || count <= 0) return;
    // The samples lie stepMs apart in elapsed time: a local series reads
    // both passes of an hour the clock repeats and nothing of one it skips.
    const int64_t start = EpochOf(day, time, utc != 0);
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db) return FillSeriesNotRecorded(buffers, count, start, stepMs, utc != 0, DB_SECTION_ALL);
    SeriesReader reader(*db, utc != 0);
    reader.StepBy(stepMs);
    // Runs of samples: the places of the whole run are found, then their
    // slots and the sections they go to are touched in one tight loop, then
    // the samples are filled.
    constexpr int32_t kRun = 32;
    SeriesReader::Place places[kRun];
    uint32_t touched = 0;
    for (int32_t first = 0; first < count; first += kRun) {
        const int32_t n = std::min(count - first, kRun);
        // Null entries cost nothing: a caller reads the later part of a
        // series from the series' own start.
        for (int32_t i = 0; i < n; ++i)
            if (buffers[first + i]) reader.Locate(start + (first + i) * stepMs, places[i]);
        for (int32_t i = 0; i < n; ++i) {
            if (!buffers[first + i]) continue;
            touched += SeriesReader::Touch(places[i], reader.SlotSize());
            // The sections the samples go to, likewise.
            if (DbSampleBuffer* b = buffers[first + i])
                for (const DbSampleSection& sec : b->section) __builtin_prefetch(sec.current, 1);
        }
        for (int32_t i = 0; i < n; ++i) {
            if (!buffers[first + i]) continue;
            uint16_t status;
            reader.Fill(places[i], *buffers[first + i], status);
        }
    }
    g_touched = touched;
}

void dbReadSeriesSections(DbHandle handle, uint16_t day, int32_t time, int64_t stepMs, int32_t count, int32_t utc,
                          int32_t sections, DbSampleBuffer* const* buffers) {
    const unsigned wanted = static_cast<unsigned>(sections) & DB_SECTION_ALL;
    // All three: the series read every reader of trends uses, as it is.
    if (wanted == DB_SECTION_ALL) return dbReadSeries(handle, day, time, stepMs, count, utc, buffers);
    if (!buffers || count <= 0 || wanted == 0) return;
    const int64_t start = EpochOf(day, time, utc != 0);
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db) return FillSeriesNotRecorded(buffers, count, start, stepMs, utc != 0, wanted);
    SeriesReader reader(*db, utc != 0);
    reader.StepBy(stepMs);
    // In runs, one ahead of the other: the places of the next run are found
    // and their slots and sections asked for while the samples of this run
    // are filled, so that the cache misses of a run (a month on screen
    // reads a record every hundred kilobytes) overlap the work of the run
    // before it.
    constexpr int32_t kRun = 32;
    SeriesReader::Place places[2][kRun];
    // Where each sample's sections take their records: the caller's
    // buffers are read once.
    uint8_t* targets[2][kRun][3];
    const bool before = (wanted & DB_SECTION_SECOND) != 0;
    const auto ahead = [&](int32_t first, int k) {
        const int32_t n = std::min(count - first, kRun);
        for (int32_t i = 0; i < n; ++i) {
            const DbSampleBuffer* b = buffers[first + i];
            if (!b) continue;
            reader.Locate(start + (first + i) * stepMs, places[k][i], before);
            SeriesReader::Prefetch(places[k][i], reader.SlotSize());
            for (int s = 0; s < 3; ++s) {
                targets[k][i][s] = wanted & (1u << s) ? reader.Target(b->section[s]) : nullptr;
                if (targets[k][i][s]) __builtin_prefetch(targets[k][i][s], 1);
            }
        }
    };
    ahead(0, 0);
    for (int32_t first = 0, k = 0; first < count; first += kRun, k ^= 1) {
        if (first + kRun < count) ahead(first + kRun, k ^ 1);
        const int32_t n = std::min(count - first, kRun);
        for (int32_t i = 0; i < n; ++i)
            if (buffers[first + i]) reader.FillSections(places[k][i], targets[k][i], wanted);
    }
}

int32_t dbGetRangeStats(DbHandle handle, uint16_t fromDay, int32_t fromTime, uint16_t toDay, int32_t toTime,
                        int32_t utc, const char* const* progIds, int32_t count, DbRangeStats* stats) {
    if (!stats || count <= 0) return 0;
    std::memset(stats, 0, sizeof(DbRangeStats) * static_cast<size_t>(count));
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db) return 0;
    const std::vector<dvrdb::RangeParam> params = RangeParams(*db, progIds, count);
    std::vector<dvrdb::Stats> out;
    int64_t periods = 0;
    dvrdb::RangeStats(*db, EpochOf(fromDay, fromTime, utc != 0), EpochOf(toDay, toTime, utc != 0), params, out, periods);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t i = 0; i < count; ++i) {
        DbRangeStats& r = stats[i];
        const dvrdb::RangeParam& p = params[static_cast<size_t>(i)];
        if (!p.known) continue;
        const dvrdb::Stats& st = out[static_cast<size_t>(i)];
        r.known = 1;
        r.periods = periods;
        r.valid = st.count;
        r.missing = periods - st.count;
        r.minimum = st.count ? st.min : nan;
        r.maximum = st.count ? st.max : nan;
        r.mean = st.Mean(p.source.ExactSum());
        if (st.count) {
            InstantOf(st.minSlot, utc != 0, r.minimumDay, r.minimumTime);
            InstantOf(st.maxSlot, utc != 0, r.maximumDay, r.maximumTime);
            if (p.source.type == 15) {
                r.anyZero = st.min == 0;
                r.anyOne = st.max == 1;
            }
        }
    }
    return 1;
}

int32_t dbGetEnvelope(DbHandle handle, uint16_t day, int32_t time, int64_t columnMs, int32_t columns, int32_t utc,
                      const char* const* progIds, int32_t count, double* minimum, double* maximum) {
    if (columns <= 0 || count <= 0 || columnMs <= 0 || !minimum || !maximum) return 0;
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!db) return 0;
    const std::vector<dvrdb::RangeParam> params = RangeParams(*db, progIds, count);
    // Columns of columnMs elapsed time from the start, as a series steps.
    const int64_t start = EpochOf(day, time, utc != 0);
    std::vector<int64_t> edges(static_cast<size_t>(columns) + 1);
    for (int32_t c = 0; c <= columns; ++c) edges[static_cast<size_t>(c)] = start + c * columnMs;
    dvrdb::Envelope(*db, edges, params, minimum, maximum);
    return 1;
}

int32_t dbRebuildSummaries(const char* folder) {
    if (!folder || !*folder) return -1;
    std::shared_ptr<Database> db = Database::Open(folder);
    if (!db) return -1;
    return dvrdb::RebuildSummaries(db->Folder(), db->Config());
}

} // extern "C"
