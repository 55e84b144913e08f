// The twelve functions, over a table of open databases.
#include "dvrdb.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "calendar.h"
#include "database.h"
#include "platform/thread.h"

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

// Space for header and record in a section, or null.
uint8_t* Target(DbSampleSection& s, int recordSize) {
    if (!s.current || !s.data || s.capacity < recordSize + 16) return nullptr;
    if (s.current < s.data || s.current + recordSize + 16 > s.data + s.capacity) return nullptr;
    return s.current;
}

void ClearPicture(int32_t* width, int32_t* height, uint8_t** data) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (data) *data = nullptr;
}

void Read(DbHandle handle, uint16_t day, int32_t time, DbSampleBuffer* buffer, int32_t* width, int32_t* height,
          uint8_t** data, bool utc) {
    const bool wantPicture = data != nullptr;
    ClearPicture(width, height, data);
    std::shared_ptr<Database> db = HandleTable::Get().Find(handle);
    if (!buffer) return;
    if (!db) {
        // Nothing to read: whatever the sections can hold reads as not recorded.
        for (DbSampleSection& s : buffer->section) {
            if (s.current && s.data && s.capacity >= 16 && s.current >= s.data && s.current - s.data <= s.capacity - 16) {
                std::memset(s.current, 0, static_cast<size_t>(s.capacity - (s.current - s.data)));
                PutHeader(s.current, DB_STATUS_NOT_RECORDED, day, time);
            }
        }
        return;
    }
    const dvrdb::DbConfig& c = db->Config();
    const int64_t at = utc ? dvrdb::UtcInstantToEpochMs(day, time) : dvrdb::LocalInstantToEpochMs(day, time);
    const int64_t slot0 = at - (((at % c.periodMs) + c.periodMs) % c.periodMs);
    auto instantOf = [&](int64_t epoch, uint16_t& d, int32_t& t) {
        if (utc) dvrdb::EpochMsToUtcInstant(epoch, d, t);
        else dvrdb::EpochMsToLocalInstant(epoch, d, t);
    };

    // Per thread, as thread_local pointers (platform/thread.h says why).
    thread_local std::vector<uint8_t>* rec0Slot = nullptr;
    thread_local std::vector<uint8_t>* rec1Slot = nullptr;
    std::vector<uint8_t>& rec0 = platform::ThreadOwned(rec0Slot);
    std::vector<uint8_t>& rec1 = platform::ThreadOwned(rec1Slot);
    rec0.resize(static_cast<size_t>(c.recordSize));
    rec1.resize(static_cast<size_t>(c.recordSize));
    bool have0 = false, have1 = false;
    db->ReadRecordPair(at, rec0.data(), rec1.data(), have0, have1);
    uint16_t status0 = have0 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED;

    if (wantPicture) {
        // The last picture decoded by this thread for each slot: the live
        // views ask for the same picture many times before the next one is
        // recorded. A reopened handle reuses the buffer of the one it replaces.
        struct Shown {
            DbHandle handle = DB_INVALID_HANDLE;
            dvrdb::PictureRef ref;
            int width = 0, height = 0;
            std::vector<uint8_t> rgb;
        };
        thread_local std::unordered_map<int, Shown>* shownSlot = nullptr;
        thread_local std::vector<uint8_t>* jpegSlot = nullptr;
        std::unordered_map<int, Shown>& shown = platform::ThreadOwned(shownSlot);
        std::vector<uint8_t>& jpeg = platform::ThreadOwned(jpegSlot);
        dvrdb::PictureRef ref;
        if (db->LocatePicture(at, ref)) {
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
                // A picture too old for the instant is an expired one, also
                // where nothing was recorded (a pause, past the newest
                // record): it is never passed off as the instant's picture.
                if (at - ref.entry.instant > db->PictureBoundMs()) status0 = DB_STATUS_EXPIRED_PICTURE;
            }
        }
    }

    uint16_t d0, d1;
    int32_t t0, t1;
    instantOf(slot0, d0, t0);
    instantOf(slot0 - c.periodMs, d1, t1);
    const struct {
        const std::vector<uint8_t>* rec;
        uint16_t status, day;
        int32_t time;
    } fill[3] = {{&rec0, status0, d0, t0},
                 {&rec1, static_cast<uint16_t>(have1 ? DB_STATUS_CURRENT : DB_STATUS_NOT_RECORDED), d1, t1},
                 {&rec0, status0, d0, t0}};
    for (int i = 0; i < 3; ++i) {
        uint8_t* p = Target(buffer->section[i], c.recordSize);
        if (!p) continue;
        PutHeader(p, fill[i].status, fill[i].day, fill[i].time);
        std::memcpy(p + 16, fill[i].rec->data(), fill[i].rec->size());
    }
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

} // extern "C"
