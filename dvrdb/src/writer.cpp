/*
 * Records into a database folder: Create writes Prm.cfg and then opens the folder, and Open loads
 * the configuration that WriteRecord and WritePicture use. Both writes go first through
 * EnsureMonth, which opens the month file of the instant's ring number. When that file's header
 * belongs to another month or configuration, EnsureMonth restarts the file and deletes the ring
 * number's videos from other months. Pictures must arrive in strictly rising time; each hour since
 * the epoch gets its own AVI with a .idx beside it. Close completes the open AVI.
 */
#include "writer.h"

#include <cstdio>

#include "calendar.h"
#include "store.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"

namespace dvrdb {

Writer::~Writer() { Close(); }

bool Writer::Create(const std::string& folder, const DbConfig& config, std::string* error) {
    platform::MakeDirectory(folder.c_str());
    // MakeDirectory's result is not looked at; only this stat decides, so a folder that already
    // existed is accepted.
    if (!platform::StatPath(folder.c_str()).isDirectory) {
        if (error) *error = "cannot create " + folder;
        return false;
    }
    platform::MakeDirectory((folder + "/video").c_str());
    const std::string prm = FormatPrm(config);
    if (!platform::WriteFileAtomic(folder + "/Prm.cfg", prm.data(), prm.size())) {
        if (error) *error = "cannot write " + folder + "/Prm.cfg";
        return false;
    }
    return Open(folder, error);
}

bool Writer::Open(const std::string& folder, std::string* error) {
    Close();
    std::string text;
    // ParsePrm may already have put its own message in error; the generic one is used only when
    // error is still empty.
    if (!platform::ReadWholeFile(folder + "/Prm.cfg", text) || !ParsePrm(text, m_config, error)) {
        if (error && error->empty()) *error = folder + " is not a database folder";
        return false;
    }
    m_folder = folder;
    platform::MakeDirectory((folder + "/video").c_str());
    return true;
}

bool Writer::EnsureMonth(int monthIndex, int64_t firstEpochMs) {
    const int nn = RingNumber(monthIndex, m_config.months);
    auto known = m_headers.find(nn);
    // A header cached for this ring number and month means the file was checked or restarted
    // already, so the file is not read again.
    if (known != m_headers.end() && known->second.monthIndex == monthIndex) return true;
    auto& file = m_months[nn];
    if (!file) file = std::make_unique<platform::PositionedFile>();
    if (!file->IsOpen() && !file->OpenWrite(m_folder + "/" + MonthFileName(nn))) return false;
    MonthFileHeader h;
    // A header from another month, period or record size means the file's slots cannot be reused.
    if (!ReadMonthHeader(*file, h) || h.monthIndex != monthIndex ||
        h.periodMs != static_cast<uint32_t>(m_config.periodMs) || h.recordSize != static_cast<uint32_t>(m_config.recordSize)) {
        // A new cycle of the ring: this file and the videos of its number
        // belonged to an older month.
        if (!file->Truncate(0)) return false;
        h.monthIndex = monthIndex;
        h.periodMs = static_cast<uint32_t>(m_config.periodMs);
        h.recordSize = static_cast<uint32_t>(m_config.recordSize);
        // The file begins at the first recorded slot, so its size follows
        // the recorded time.
        h.baseSlot = SlotIndex(firstEpochMs, m_config.periodMs);
        if (!WriteMonthHeader(*file, h)) return false;
        platform::DirSearch search;
        platform::DirEntry e;
        char mask[64];
        // For nn = 3 the mask is "/video/Arh1_*_03_*.avi*", which matches both the AVIs and their
        // .idx files.
        std::snprintf(mask, sizeof mask, "/video/Arh1_*_%.2d_*.avi*", nn);
        std::vector<std::string> stale;
        for (bool ok = search.First((m_folder + mask).c_str(), e); ok; ok = search.Next(e)) {
            VideoFileName v;
            // A ".idx" name is cut back to its AVI name so that both parse alike.
            const std::string avi = e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".idx") == 0
                                        ? e.name.substr(0, e.name.size() - 4)
                                        : e.name;
            // Only files whose start lies in another month are listed, so this month's videos
            // survive. They are removed after the search ends, so the listing is not changed while
            // it is walked.
            if (ParseVideoFileName(avi, v) && MonthIndexOf(v.startEpochMs) != monthIndex) stale.push_back(e.name);
        }
        for (const std::string& name : stale) platform::RemoveFile((m_folder + "/video/" + name).c_str());
        char line[96];
        std::snprintf(line, sizeof line, "month %d starts in %s", monthIndex, MonthFileName(nn).c_str());
        Log(MonthStartEpochMs(monthIndex), line);
    }
    // The header is cached in both cases, whether it was kept or just written.
    m_headers[nn] = h;
    return true;
}

bool Writer::WriteRecord(int64_t epochMs, const uint8_t* record) {
    const int m = MonthIndexOf(epochMs);
    if (!EnsureMonth(m, epochMs)) return false;
    const int nn = RingNumber(m, m_config.months);
    return WriteSlot(*m_months[nn], m_headers[nn].baseSlot, epochMs, m_config.periodMs, m_config.recordSize, record);
}

bool Writer::StartVideoFile(int64_t epochMs) {
    m_avi.Finish();
    m_index.Close();
    const int nn = RingNumber(MonthIndexOf(epochMs), m_config.months);
    // Floors to the whole second even for negative instants: 12345 gives 12000, and -1500 gives
    // -1500 - 500 = -2000.
    const int64_t second = epochMs - ((epochMs % 1000) + 1000) % 1000;
    const std::string name = FormatVideoFileName(second, nn);
    const std::string path = m_folder + "/video/" + name;
    // A second already in use, for example after reopening within it, fails the picture.
    if (platform::StatPath(path.c_str()).exists) return false;  // that second is taken already
    if (!m_avi.Create(path, m_config.pictureWidth, m_config.pictureHeight, m_config.fps)) return false;
    // Truncate(0) clears entries left by an earlier file of the same name.
    if (!m_index.OpenWrite(path + ".idx") || !m_index.Truncate(0)) {
        // Finishing the AVI leaves it closed, so the next picture tries to start a file again.
        m_avi.Finish();
        return false;
    }
    m_aviHour = epochMs / 3600000;
    return true;
}

bool Writer::WritePicture(int64_t epochMs, const uint8_t* jpeg, size_t size) {
    // An equal instant is rejected too. m_lastPicture is not reset by Close or Open.
    if (epochMs <= m_lastPicture) return false;  // pictures come in time order
    if (!EnsureMonth(MonthIndexOf(epochMs), epochMs)) return false;
    // The hour is counted since the epoch, so a new file starts at each hour boundary.
    if (!m_avi.IsOpen() || epochMs / 3600000 != m_aviHour) {
        if (!StartVideoFile(epochMs)) return false;
    }
    uint64_t offset = 0;
    if (!m_avi.AddFrame(epochMs, jpeg, size, offset)) return false;
    uint8_t entry[kIndexEntrySize];
    EncodeIndexEntry(IndexEntry{epochMs, offset, static_cast<uint32_t>(size)}, entry);
    // The entry is appended only after the frame's bytes are written, which keeps the order that
    // readers rely on.
    if (!m_index.Append(entry, sizeof entry)) return false;
    // This is updated only on full success, so a failed picture can be offered again at the same
    // instant.
    m_lastPicture = epochMs;
    return true;
}

void Writer::Log(int64_t epochMs, const std::string& message) {
    platform::CalendarTime t = platform::LocalFromEpochMs(epochMs);
    char line[512];
    std::snprintf(line, sizeof line, "%02d.%02d.%04d %02d:%02d:%02d -> %s\n", t.day, t.month, t.year, t.hour, t.minute,
                  t.second, message.c_str());
    // The log is opened for each line and closed at once; no handle stays open.
    if (std::FILE* f = platform::OpenFile(m_folder + "/Server.log", "a")) {  // never waits on a FIFO
        std::fputs(line, f);
        std::fclose(f);
    }
}

void Writer::Close() {
    m_avi.Finish();
    m_index.Close();
    // With -1 no hour matches, so the next picture starts a new file.
    m_aviHour = -1;
    for (auto& f : m_months) f.second->Close();
    m_months.clear();
    m_headers.clear();
}

} // namespace dvrdb
