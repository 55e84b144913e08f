#include "database.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "calendar.h"
#include "store.h"
#include "platform/files.h"
#include "platform/posfile.h"

namespace dvrdb {

// ---------------------------------------------------------------- Catalogue

Catalogue::Catalogue(DbConfig config) : m_config(std::move(config)) {
    for (const ParamDef& p : m_config.params) {
        DbParameterInfo info{};
        info.type = p.type;
        info.progId = p.progId.c_str();
        info.name = p.name.c_str();
        info.units = p.units.c_str();
        info.accuracy = p.accuracy.c_str();
        info.description = p.description.c_str();
        info.lowBound = p.low;
        info.highBound = p.high;
        info.view = p.view;
        info.status = p.status;
        m_infos.push_back(info);
        m_values.emplace(p.progId, DbValueInfo{p.type, p.accuracy.c_str(), p.offset});
    }
}

const DbValueInfo* Catalogue::Resolve(const char* name) const {
    if (!name) return nullptr;
    auto it = m_values.find(name);
    if (it != m_values.end()) return &it->second;
    // "name|bit" of an integer parameter.
    const char* bar = std::strchr(name, '|');
    if (!bar || bar == name || !bar[1]) return nullptr;
    std::string base(name, static_cast<size_t>(bar - name));
    auto b = m_values.find(base);
    if (b == m_values.end()) return nullptr;
    const int t = b->second.type;
    const bool integer = (t >= 1 && t <= 8) || (t >= 11 && t <= 13);
    if (!integer) return nullptr;
    char* end = nullptr;
    unsigned long bit = std::strtoul(bar + 1, &end, 10);
    if (*end != '\0' || bar[1] < '0' || bar[1] > '9' || bit >= static_cast<unsigned long>(TypeSize(t) * 8))
        return nullptr;
    std::lock_guard<std::mutex> lock(m_bitsMutex);
    auto& slot = m_bits[name];
    if (!slot) {
        slot = std::make_unique<std::pair<std::string, DbValueInfo>>();
        slot->first = name;
        slot->second = DbValueInfo{DB_TYPE_BIT, slot->first.c_str(), b->second.offset};
    }
    return &slot->second;
}

std::shared_ptr<const Catalogue> Catalogue::Intern(const std::string& folder, const std::string& prmText,
                                                   const DbConfig& config) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Catalogue>> all;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = all[folder + '\0' + prmText];
    if (!slot) slot = std::make_shared<const Catalogue>(config);
    return slot;
}

// ----------------------------------------------------------------- Database

namespace {

// How long a mapping is used before its path is looked at again, and how
// long a missing month file is remembered.
constexpr int64_t kRecheckMicros = 1000000;

} // namespace

Database::Database(std::string folder, std::shared_ptr<const Catalogue> catalogue)
    : m_folder(std::move(folder)),
      m_catalogue(std::move(catalogue)),
      m_format(m_catalogue->Config()),
      m_video(m_folder + "/video") {
    for (int i = 0; i < std::max(1, Config().months); ++i) m_rings.push_back(std::make_unique<Ring>());
}

std::shared_ptr<Database> Database::Open(const std::string& folder) {
    if (folder.empty() || !platform::StatPath(folder.c_str()).isDirectory) return nullptr;
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Opened without blocking and read only when it is a regular file of a
    // sensible size: a fifo in its place must not hang the caller.
    platform::PositionedFile prm;
    if (!prm.OpenRead(dir + "/Prm.cfg")) return nullptr;
    const long long size = prm.Size();
    if (size < 0 || size > (4 << 20)) return nullptr;
    std::string text(static_cast<size_t>(size), '\0');
    if (prm.ReadAt(0, &text[0], text.size()) != size) return nullptr;
    DbConfig config;
    if (!ParsePrm(text, config)) return nullptr;
    return std::shared_ptr<Database>(new Database(dir, Catalogue::Intern(dir, text, config)));
}

bool Database::Matches(const MonthMap& m, int monthIndex) const {
    const MonthFileHeader& h = m.Header();
    return m.Usable() && h.monthIndex == monthIndex && h.periodMs == static_cast<uint32_t>(Config().periodMs) &&
           h.recordSize == static_cast<uint32_t>(Config().recordSize);
}

namespace {

// The mapping of a file as it is now: the one held while it is recent and
// not marked replaced, else the file the path names (none when nothing
// is there), kept when it is the same file (mapped again when remapOnSize
// and its size changed).
template <typename Map, typename PathOf>
std::shared_ptr<const Map> Current(std::shared_ptr<const Map>& held, int64_t& checkedAt, const PathOf& pathOf,
                                   int64_t now, bool remapOnSize) {
    const bool retired = held && held->Retired();
    if (!retired && checkedAt != INT64_MIN && now - checkedAt < kRecheckMicros) return held;
    checkedAt = now;
    const std::string path = pathOf();
    platform::FileIdentity id;
    uint64_t size = 0;
    if (!platform::RegularFileIdentity(path, id, size)) {
        held = nullptr;
        return nullptr;
    }
    if (held && !retired && held->File().Identity() == id) {
        // The same file, grown or cut since it was mapped.
        if (remapOnSize && size != held->File().Size()) held = held->Remapped();
        return held;
    }
    held = Map::Open(path);
    return held;
}

} // namespace

std::shared_ptr<const MonthMap> Database::CurrentMonth(Ring& ring, int ringNumber, int64_t now) {
    return Current(ring.month, ring.monthCheckedAt, [&] { return m_folder + "/" + MonthFileName(ringNumber); }, now, true);
}

std::shared_ptr<const SummaryMap> Database::CurrentSummary(Ring& ring, int ringNumber, int64_t now) {
    return Current(ring.summary, ring.summaryCheckedAt, [&] { return m_folder + "/" + SummaryFileName(ringNumber); }, now,
                   false);
}

std::shared_ptr<const MonthMap> Database::Month(int monthIndex, int64_t needSlot) {
    const int nn = RingNumber(monthIndex, Config().months);
    Ring& ring = *m_rings[static_cast<size_t>(nn - 1)];
    std::lock_guard<std::mutex> lock(ring.mutex);
    std::shared_ptr<const MonthMap> m = CurrentMonth(ring, nn, platform::MonotonicMicros());
    if (!m || !Matches(*m, monthIndex)) return nullptr;
    if (needSlot >= m->EndSlot() && m->File().CurrentSize() > static_cast<long long>(m->File().Size())) {
        // The writer has appended since the file was mapped.
        if (std::shared_ptr<const MonthMap> grown = m->Remapped()) ring.month = m = grown;
    }
    return m;
}

MonthSnapshot Database::Snapshot(int monthIndex, int64_t needSlot) {
    MonthSnapshot s;
    s.monthIndex = monthIndex;
    s.monthStart = MonthStartEpochMs(monthIndex);
    s.monthEnd = MonthStartEpochMs(monthIndex + 1);
    const int nn = RingNumber(monthIndex, Config().months);
    Ring& ring = *m_rings[static_cast<size_t>(nn - 1)];
    std::lock_guard<std::mutex> lock(ring.mutex);
    const int64_t now = platform::MonotonicMicros();
    std::shared_ptr<const MonthMap> m = CurrentMonth(ring, nn, now);
    if (!m || !Matches(*m, monthIndex)) return s;
    if (needSlot >= m->EndSlot() && m->File().CurrentSize() > static_cast<long long>(m->File().Size())) {
        if (std::shared_ptr<const MonthMap> grown = m->Remapped()) ring.month = m = grown;
    }
    s.month = m;
    std::shared_ptr<const SummaryMap> sum = CurrentSummary(ring, nn, now);
    if (!sum || !sum->Matches(m_format, m->Header())) return s;
    s.shape = SummaryShape(m_format, m->Header().baseSlot);
    // The nodes the writer has written by now reach at least the first
    // level node before the one holding the last mapped slot.
    const int64_t lastWhole = (m->EndSlot() - 1) / kBucketSlots - 1;
    if (lastWhole >= s.shape.firstBucket &&
        s.shape.Offset(1, lastWhole) + static_cast<uint64_t>(s.shape.nodeBytes) > sum->File().Size() &&
        sum->File().CurrentSize() > static_cast<long long>(sum->File().Size())) {
        if (std::shared_ptr<const SummaryMap> grown = sum->Remapped()) ring.summary = sum = grown;
    }
    s.summary = sum;
    return s;
}

bool Database::ReadRecord(int64_t epochMs, uint8_t* out) {
    const DbConfig& c = Config();
    const int m = MonthIndexOf(epochMs);
    const int64_t slot = (epochMs - MonthStartEpochMs(m)) / c.periodMs;
    const std::shared_ptr<const MonthMap> map = Month(m, slot);
    const uint8_t* rec = map ? map->Record(slot) : nullptr;
    if (rec) std::memcpy(out, rec, static_cast<size_t>(c.recordSize));
    else std::memset(out, 0, static_cast<size_t>(c.recordSize));
    return rec != nullptr;
}

void Database::ReadRecordPair(int64_t epochMs, uint8_t* out0, uint8_t* out1, bool& have0, bool& have1) {
    const DbConfig& c = Config();
    const int m = MonthIndexOf(epochMs);
    // The slot before the first of a month lives in the previous month's file.
    if (MonthIndexOf(epochMs - c.periodMs) != m) {
        have0 = ReadRecord(epochMs, out0);
        have1 = ReadRecord(epochMs - c.periodMs, out1);
        return;
    }
    const int64_t slot = (epochMs - MonthStartEpochMs(m)) / c.periodMs;
    const std::shared_ptr<const MonthMap> map = Month(m, slot);
    const uint8_t* rec0 = map ? map->Record(slot) : nullptr;
    const uint8_t* rec1 = map ? map->Record(slot - 1) : nullptr;
    const size_t size = static_cast<size_t>(c.recordSize);
    if (rec0) std::memcpy(out0, rec0, size);
    else std::memset(out0, 0, size);
    if (rec1) std::memcpy(out1, rec1, size);
    else std::memset(out1, 0, size);
    have0 = rec0 != nullptr;
    have1 = rec1 != nullptr;
}

// Pictures are looked for one hour back: far enough for any stall the
// operator should see as an old picture, near enough to stay cheap.
constexpr int64_t kPictureLookBackMs = 3600000;

bool Database::FindPicture(int64_t epochMs, int64_t& pictureInstant, std::vector<uint8_t>& jpeg) {
    return m_video.FindPicture(epochMs, kPictureLookBackMs, pictureInstant, jpeg);
}

bool Database::LocatePicture(int64_t epochMs, PictureRef& ref) {
    return m_video.LocatePicture(epochMs, kPictureLookBackMs, ref);
}

int64_t Database::PictureBoundMs() const {
    const double framePeriod = 1000.0 / Config().fps;
    const int64_t bound = static_cast<int64_t>(3 * framePeriod);
    return bound < 2000 ? 2000 : bound;
}

int64_t Database::NewestRecorded() {
    const DbConfig& c = Config();
    int64_t newest = INT64_MIN;
    for (int nn = 1; nn <= static_cast<int>(m_rings.size()); ++nn) {
        std::shared_ptr<const MonthMap> m;
        {
            Ring& ring = *m_rings[static_cast<size_t>(nn - 1)];
            std::lock_guard<std::mutex> lock(ring.mutex);
            m = CurrentMonth(ring, nn, platform::MonotonicMicros());
            if (m && m->File().CurrentSize() > static_cast<long long>(m->File().Size())) {
                if (std::shared_ptr<const MonthMap> grown = m->Remapped()) ring.month = m = grown;
            }
        }
        if (!m || !Matches(*m, m->Header().monthIndex)) continue;
        // The last slot may be in the middle of its write: step back a little.
        const int64_t last = m->EndSlot() - 1;
        for (int64_t k = last; k >= m->FirstSlot() && k > last - 64; --k) {
            const int64_t t = m->MonthStart() + k * c.periodMs;
            if (t <= newest) break;
            if (m->Record(k)) {
                newest = t;
                break;
            }
        }
    }
    return newest;
}

int64_t Database::OldestRecorded() {
    const DbConfig& c = Config();
    int64_t oldest = INT64_MAX;
    for (int nn = 1; nn <= static_cast<int>(m_rings.size()); ++nn) {
        std::shared_ptr<const MonthMap> m;
        {
            Ring& ring = *m_rings[static_cast<size_t>(nn - 1)];
            std::lock_guard<std::mutex> lock(ring.mutex);
            m = CurrentMonth(ring, nn, platform::MonotonicMicros());
        }
        if (!m || !Matches(*m, m->Header().monthIndex)) continue;
        // A month file starts at the slot of its first write; a slot torn
        // there is stepped over, a little way only.
        const int64_t first = m->FirstSlot();
        for (int64_t k = first; k < m->EndSlot() && k < first + 4096; ++k) {
            const int64_t t = m->MonthStart() + k * c.periodMs;
            if (t >= oldest) break;
            if (m->Record(k)) {
                oldest = t;
                break;
            }
        }
    }
    return oldest;
}

} // namespace dvrdb
