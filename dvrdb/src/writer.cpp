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
    if (!platform::ReadWholeFile(folder + "/Prm.cfg", text) || !ParsePrm(text, m_config, error)) {
        if (error && error->empty()) *error = folder + " is not a database folder";
        return false;
    }
    m_folder = folder;
    m_format = std::make_unique<SummaryFormat>(m_config);
    platform::MakeDirectory((folder + "/video").c_str());
    return true;
}

// A writer without summaries removes the summary of a month it writes:
// one that it did not keep up to date would disagree with the records.
void Writer::DropSummary(const std::string& path) {
    if (!platform::LstatPath(path.c_str()).isRegular) return;
    platform::PositionedFile old;
    if (old.OpenWrite(path)) MarkRetired(old);
    platform::RemoveFile(path.c_str());
}

bool Writer::ReplaceMonthFile(int nn, const MonthFileHeader& h, Month& month) {
    const std::string path = m_folder + "/" + MonthFileName(nn);
    std::string temp;
    std::FILE* f = platform::CreateFileBeside(path, temp);
    if (!f) return false;
    std::fclose(f);
    bool ok = false;
    {
        platform::PositionedFile fresh;
        ok = fresh.OpenWrite(temp) && WriteMonthHeader(fresh, h);
    }
    if (ok && !platform::RenameOver(temp, path)) {
        ok = platform::StatPath(path.c_str()).isDirectory && platform::RemoveDirectory(path.c_str()) &&
             platform::RenameOver(temp, path);
    }
    if (!ok) {
        platform::RemoveFile(temp.c_str());
        return false;
    }
    // Readers that have the old file mapped keep reading it until they find
    // this mark, then move on to the new one; the old file never shrinks
    // under them.
    if (month.file.IsOpen()) MarkRetired(month.file);
    month.file.Close();
    return month.file.OpenWrite(path);
}

bool Writer::EnsureMonth(int monthIndex, int64_t firstEpochMs) {
    const int nn = RingNumber(monthIndex, m_config.months);
    std::unique_ptr<Month>& slot = m_months[nn];
    if (!slot) slot = std::make_unique<Month>();
    Month& mo = *slot;
    if (mo.valid && mo.header.monthIndex == monthIndex) return true;
    if (!mo.lock.Held() && !mo.lock.TryAcquire(RingLockName(m_folder, nn))) return false;  // another writer has it
    const std::string path = m_folder + "/" + MonthFileName(nn);
    const std::string summaryPath = m_folder + "/" + SummaryFileName(nn);
    if (!mo.file.IsOpen() && platform::LstatPath(path.c_str()).isRegular) mo.file.OpenWrite(path);
    MonthFileHeader h;
    const bool usable = mo.file.IsOpen() && ReadMonthHeader(mo.file, h) &&
                        h.periodMs == static_cast<uint32_t>(m_config.periodMs) &&
                        h.recordSize == static_cast<uint32_t>(m_config.recordSize);
    if (usable && h.monthIndex == monthIndex) {
        if (m_summariesOn) mo.summary.Start(summaryPath, *m_format, h, path, mo.file, false);
        else DropSummary(summaryPath);
        mo.header = h;
        mo.valid = true;
        return true;
    }
    if (usable && h.monthIndex > monthIndex && MonthStartEpochMs(h.monthIndex) - firstEpochMs <= kDayMs) return false;
    // A new cycle of the ring: a new file takes the place of the one that
    // held an older month, and the videos of its number go.
    mo.summary.Stop();
    mo.valid = false;
    h = MonthFileHeader();
    h.monthIndex = monthIndex;
    h.periodMs = static_cast<uint32_t>(m_config.periodMs);
    h.recordSize = static_cast<uint32_t>(m_config.recordSize);
    // The file begins at the first recorded slot, so its size follows
    // the recorded time.
    h.baseSlot = SlotIndex(firstEpochMs, m_config.periodMs);
    h.version = kMonthVersion;
    h.fileId = NewFileId();
    if (!ReplaceMonthFile(nn, h, mo)) return false;
    platform::DirSearch search;
    platform::DirEntry e;
    char mask[64];
    std::snprintf(mask, sizeof mask, "/video/Arh1_*_%.2d_*.avi*", nn);
    std::vector<std::string> stale;
    for (bool ok = search.First((m_folder + mask).c_str(), e); ok; ok = search.Next(e)) {
        VideoFileName v;
        const std::string avi = e.name.size() > 4 && e.name.compare(e.name.size() - 4, 4, ".idx") == 0
                                    ? e.name.substr(0, e.name.size() - 4)
                                    : e.name;
        if (ParseVideoFileName(avi, v) && MonthIndexOf(v.startEpochMs) != monthIndex) stale.push_back(e.name);
    }
    for (const std::string& name : stale) platform::RemoveFile((m_folder + "/video/" + name).c_str());
    char line[96];
    std::snprintf(line, sizeof line, "month %d starts in %s", monthIndex, MonthFileName(nn).c_str());
    Log(MonthStartEpochMs(monthIndex), line);
    if (m_summariesOn) mo.summary.Start(summaryPath, *m_format, h, path, mo.file, true);
    else DropSummary(summaryPath);
    mo.header = h;
    mo.valid = true;
    return true;
}

void Writer::FinishEarlierMonth(int monthIndex) {
    const int nn = RingNumber(monthIndex, m_config.months);
    if (!m_summariesOn || nn == RingNumber(monthIndex + 1, m_config.months) || m_months.count(nn)) return;
    const std::string path = m_folder + "/" + MonthFileName(nn);
    platform::NamedLock lock;
    platform::PositionedFile file;
    MonthFileHeader h;
    if (!platform::LstatPath(path.c_str()).isRegular || !lock.TryAcquire(RingLockName(m_folder, nn)) ||
        !file.OpenRead(path) || !ReadMonthHeader(file, h) || h.monthIndex != monthIndex ||
        h.periodMs != static_cast<uint32_t>(m_config.periodMs) || h.recordSize != static_cast<uint32_t>(m_config.recordSize))
        return;
    SummaryWriter summary;
    if (summary.Start(m_folder + "/" + SummaryFileName(nn), *m_format, h, path, file, false)) summary.FinishMonth();
}

bool Writer::WriteRecord(int64_t epochMs, const uint8_t* record) {
    const int m = MonthIndexOf(epochMs);
    if (!EnsureMonth(m, epochMs)) return false;
    if (m > m_newestMonth) {
        // The months before are over: their summaries get every node, also
        // that of the month before when a recorder stopped in it.
        if (m_newestMonth == INT_MIN) FinishEarlierMonth(m - 1);
        for (auto& other : m_months)
            if (other.second->valid && other.second->header.monthIndex < m) other.second->summary.FinishMonth();
        m_newestMonth = m;
    }
    Month& mo = *m_months[RingNumber(m, m_config.months)];
    const int64_t slot = SlotIndex(epochMs, m_config.periodMs);
    if (slot < mo.header.baseSlot) return false;
    // The summary stops counting a node before its record changes.
    mo.summary.BeforeRecord(slot);
    if (!WriteSlot(mo.file, mo.header, epochMs, record)) return false;
    mo.summary.AfterRecord(slot, record);
    return true;
}

bool Writer::StartVideoFile(int64_t epochMs) {
    m_avi.Finish();
    m_index.Close();
    const int nn = RingNumber(MonthIndexOf(epochMs), m_config.months);
    const int64_t second = epochMs - ((epochMs % 1000) + 1000) % 1000;
    const std::string name = FormatVideoFileName(second, nn);
    const std::string path = m_folder + "/video/" + name;
    if (platform::StatPath(path.c_str()).exists) return false;  // that second is taken already
    if (!m_avi.Create(path, m_config.pictureWidth, m_config.pictureHeight, m_config.fps)) return false;
    if (!m_index.OpenWrite(path + ".idx") || !m_index.Truncate(0)) {
        m_avi.Finish();
        return false;
    }
    m_aviHour = epochMs / 3600000;
    return true;
}

bool Writer::WritePicture(int64_t epochMs, const uint8_t* jpeg, size_t size) {
    if (epochMs <= m_lastPicture) return false;  // pictures come in time order
    if (!EnsureMonth(MonthIndexOf(epochMs), epochMs)) return false;
    if (!m_avi.IsOpen() || epochMs / 3600000 != m_aviHour) {
        if (!StartVideoFile(epochMs)) return false;
    }
    uint64_t offset = 0;
    if (!m_avi.AddFrame(epochMs, jpeg, size, offset)) return false;
    uint8_t entry[kIndexEntrySize];
    EncodeIndexEntry(IndexEntry{epochMs, offset, static_cast<uint32_t>(size)}, entry);
    if (!m_index.Append(entry, sizeof entry)) return false;
    m_lastPicture = epochMs;
    return true;
}

void Writer::Log(int64_t epochMs, const std::string& message) {
    platform::CalendarTime t = platform::LocalFromEpochMs(epochMs);
    char line[512];
    std::snprintf(line, sizeof line, "%02d.%02d.%04d %02d:%02d:%02d -> %s\n", t.day, t.month, t.year, t.hour, t.minute,
                  t.second, message.c_str());
    if (std::FILE* f = platform::OpenFile(m_folder + "/Server.log", "a")) {  // never waits on a FIFO
        std::fputs(line, f);
        std::fclose(f);
    }
}

void Writer::Close() {
    m_avi.Finish();
    m_index.Close();
    m_aviHour = -1;
    for (auto& m : m_months) {
        m.second->summary.Stop();
        m.second->file.Close();
        m.second->lock.Release();
    }
    m_months.clear();
    m_newestMonth = INT_MIN;
}

} // namespace dvrdb
