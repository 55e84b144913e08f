// The recording side of a database folder: samples into the month ring,
// pictures into the hourly AVI files, lines into Server.log.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/posfile.h"
#include "prm.h"
#include "store.h"
#include "summary.h"
#include "video.h"

namespace dvrdb {

class Writer {
public:
    Writer() = default;
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Makes a new database folder (Prm.cfg, video/, Server.log).
    bool Create(const std::string& folder, const DbConfig& config, std::string* error);
    // Opens an existing folder for further recording.
    bool Open(const std::string& folder, std::string* error);
    const DbConfig& Config() const { return m_config; }

    // Whether the summaries are written beside the month files (from the
    // next month file the writer opens on); on unless switched off.
    void SetSummaries(bool on) { m_summariesOn = on; }

    // Writes the record of the slot holding epochMs. A month file that
    // holds an older month of the ring is replaced by a new one (readers
    // keep the old file until they look again); a record up to a day older
    // than the month the file holds is refused, so a clock that steps back
    // over the start of a month never wipes that month.
    bool WriteRecord(int64_t epochMs, const uint8_t* record);
    bool WritePicture(int64_t epochMs, const uint8_t* jpeg, size_t size);
    void Log(int64_t epochMs, const std::string& message);
    // Completes the open AVI file (sizes and index for players).
    void Close();

private:
    // A ring file being written: the month file, its header, its summaries
    // and the lock that keeps other writers of the folder out of it.
    struct Month {
        platform::PositionedFile file;
        MonthFileHeader header;
        bool valid = false;
        SummaryWriter summary;
        platform::NamedLock lock;
    };
    bool EnsureMonth(int monthIndex, int64_t firstEpochMs);
    bool ReplaceMonthFile(int ringNumber, const MonthFileHeader& header, Month& month);
    static void DropSummary(const std::string& path);
    void FinishEarlierMonth(int monthIndex);
    bool StartVideoFile(int64_t epochMs);

    std::string m_folder;
    DbConfig m_config;
    std::unique_ptr<SummaryFormat> m_format;
    bool m_summariesOn = true;
    std::map<int, std::unique_ptr<Month>> m_months;  // by ring number
    int m_newestMonth = INT_MIN;                     // of the records written
    AviWriter m_avi;
    platform::PositionedFile m_index;
    int64_t m_aviHour = -1;
    int64_t m_lastPicture = INT64_MIN;
};

} // namespace dvrdb
