// The reading side of a database folder.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "dvrdb.h"
#include "platform/posfile.h"
#include "prm.h"
#include "store.h"
#include "summary.h"
#include "video.h"

namespace dvrdb {

// The parameters of a database and their value information. Catalogues
// are kept for the life of the process (one per distinct folder and
// Prm.cfg), so that every pointer the library hands out stays valid.
class Catalogue {
public:
    explicit Catalogue(DbConfig config);
    const DbConfig& Config() const { return m_config; }
    const std::vector<DbParameterInfo>& Parameters() const { return m_infos; }
    // Value information of a ProgID, or of "name|bit" for a parameter with
    // an integer value; null for any other name.
    const DbValueInfo* Resolve(const char* name) const;

    static std::shared_ptr<const Catalogue> Intern(const std::string& folder, const std::string& prmText,
                                                   const DbConfig& config);

private:
    DbConfig m_config;
    std::vector<DbParameterInfo> m_infos;
    std::unordered_map<std::string, DbValueInfo> m_values;
    mutable std::mutex m_bitsMutex;
    mutable std::map<std::string, std::unique_ptr<std::pair<std::string, DbValueInfo>>> m_bits;
};

// One month of the ring as a reader sees it for the length of one call:
// the mapped month file (null: nothing recorded that month) and its
// summary (null: none that belongs to it).
struct MonthSnapshot {
    int monthIndex = 0;
    int64_t monthStart = 0, monthEnd = 0;  // epoch ms
    std::shared_ptr<const MonthMap> month;
    std::shared_ptr<const SummaryMap> summary;
    SummaryShape shape;
};

class Database {
public:
    static std::shared_ptr<Database> Open(const std::string& folder);

    const Catalogue& Cat() const { return *m_catalogue; }
    const DbConfig& Config() const { return m_catalogue->Config(); }
    const SummaryFormat& Format() const { return m_format; }
    const std::string& Folder() const { return m_folder; }

    // The record of the slot holding epochMs; false (and out zeroed) when
    // nothing complete was recorded there.
    bool ReadRecord(int64_t epochMs, uint8_t* out);
    // The record of epochMs and the one a period before it.
    void ReadRecordPair(int64_t epochMs, uint8_t* out0, uint8_t* out1, bool& have0, bool& have1);
    bool FindPicture(int64_t epochMs, int64_t& pictureInstant, std::vector<uint8_t>& jpeg);
    bool LocatePicture(int64_t epochMs, PictureRef& ref);
    bool NeighbourPicture(int64_t epochMs, int direction, int64_t& pictureInstant) {
        return m_video.NeighbourPicture(epochMs, direction, pictureInstant);
    }
    bool ReadPicture(const PictureRef& ref, std::vector<uint8_t>& jpeg) { return m_video.ReadPicture(ref, jpeg); }
    bool FindLocatedPicture(int64_t instant, uint64_t fileHash, uint64_t offset, uint32_t size, PictureRef& ref) {
        return m_video.FindLocated(instant, fileHash, offset, size, ref);
    }
    // The newest recorded instant, or INT64_MIN when there is none.
    int64_t NewestRecorded();
    // The oldest recorded instant, or INT64_MAX when there is none.
    int64_t OldestRecorded();
    // How old a picture may be at the asked instant and still be current.
    int64_t PictureBoundMs() const;

    // The mapped file of month index m if it holds that month; null when
    // it is missing or holds another. A slot at or past the end of the
    // mapping (needSlot) makes it look whether the file has grown.
    std::shared_ptr<const MonthMap> Month(int monthIndex, int64_t needSlot = -1);
    // The month file and its summary. Where a slot at or past the end of
    // the month file's mapping is needed (needSlot), or the summary's
    // mapping ends before the nodes of the mapped slots, the files are
    // looked at again for growth.
    MonthSnapshot Snapshot(int monthIndex, int64_t needSlot);

    std::atomic<size_t> parameterCursor{0};

private:
    Database(std::string folder, std::shared_ptr<const Catalogue> catalogue);

    // What the library knows of one ring file. A missing file is
    // remembered for a while instead of being looked for on every read;
    // every mapping is checked against its path again after a while, at
    // once when its writer marks it replaced.
    struct Ring {
        std::mutex mutex;
        std::shared_ptr<const MonthMap> month;
        int64_t monthCheckedAt = INT64_MIN;  // monotonic µs
        std::shared_ptr<const SummaryMap> summary;
        int64_t summaryCheckedAt = INT64_MIN;
    };
    std::shared_ptr<const MonthMap> CurrentMonth(Ring& ring, int ringNumber, int64_t now);
    std::shared_ptr<const SummaryMap> CurrentSummary(Ring& ring, int ringNumber, int64_t now);
    bool Matches(const MonthMap& m, int monthIndex) const;

    std::string m_folder;
    std::shared_ptr<const Catalogue> m_catalogue;
    SummaryFormat m_format;
    std::vector<std::unique_ptr<Ring>> m_rings;  // by ring number - 1
    VideoLibrary m_video;
};

} // namespace dvrdb
