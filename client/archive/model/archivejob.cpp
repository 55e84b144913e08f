#include "archive/model/archivejob.h"

#include <cstdio>

#include "Arcvo.h"
#include "data/stationfiles.h"
#include "platform/safefile.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"

const char* const kMonthNames[kMonthCount] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

int RingNumber(int month, int duration) { return month % duration + 1; }

std::vector<RingMonth> MonthsToPack(const MonthTicks& ticked, int duration) {
    std::vector<RingMonth> out;
    if (duration <= 0) return out;
    std::vector<bool> taken(static_cast<size_t>(duration) + 1, false);
    for (int m = 0; m < kMonthCount && static_cast<int>(out.size()) < duration; ++m) {
        if (!ticked[m]) continue;
        const int ring = RingNumber(m, duration);
        if (taken[ring]) continue;
        taken[ring] = true;
        out.push_back({m, ring});
    }
    return out;
}

namespace {

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

PackFile FileAt(const std::string& path) {
    PackFile f;
    f.path = path;
    const platform::PathInfo info = platform::StatPath(path.c_str());
    if (info.isRegular) f.size = info.size;
    return f;
}

// Only regular files are handed to the zip library: it would open a fifo
// and wait on it for ever, with no way to stop the worker.
bool IsRegular(const std::string& path) { return platform::StatPath(path.c_str()).isRegular; }

// The recorder's files are never locked; what cannot be opened is a file
// gone since the listing, a dangling link or no regular file at all.
bool CanOpen(const std::string& path) {
    if (!IsRegular(path)) return false;
    platform::PositionedFile f;
    return f.OpenRead(path);
}

} // namespace

std::string FolderToBrowseFrom(const std::string& destination) {
    const auto isFolder = [](const std::string& path) {
        return !path.empty() && platform::StatPath(path.c_str()).isDirectory;
    };
    const size_t slash = destination.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? "/" : destination.substr(0, slash);
        if (isFolder(folder)) return folder;
    }
    const std::string home = platform::GetEnv("HOME");
    return isFolder(home) ? home : "/";
}

std::string ArchiveFileName(const std::string& folder, const platform::CalendarTime& at) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%2.2d_%2.2d_%4.4d %2.2d_%2.2d_%2.2d", at.day, at.month, at.year, at.hour,
                  at.minute, at.second);
    return Join(folder, std::string("DVR_Archive - [") + stamp + "].zip");
}

std::string& ArchiveDestination() {
    static std::string destination;
    return destination;
}

PackPlan PlanArchive(const std::string& folder, int tickedMonths, const std::vector<RingMonth>& months) {
    PackPlan plan;
    plan.folder = folder;
    plan.tickedMonths = tickedMonths;
    for (const RingMonth& m : months) {
        PackMonth pm;
        pm.month = m;
        char name[32];
        std::snprintf(name, sizeof name, "Arh1_%.2d.pdb", m.ring);
        pm.database = FileAt(Join(folder, name));
        std::snprintf(name, sizeof name, "Arh1_*_%.2d_*.avi", m.ring);
        const std::string videoFolder = Join(folder, "video");
        platform::DirSearch search;
        platform::DirEntry e;
        for (bool ok = search.First(Join(videoFolder, name).c_str(), e); ok; ok = search.Next(e)) {
            PackFile video = FileAt(Join(videoFolder, e.name));
            if (platform::LstatPath((video.path + ".idx").c_str()).exists) video.index = video.path + ".idx";
            pm.videos.push_back(std::move(video));
        }
        plan.months.push_back(std::move(pm));
    }
    return plan;
}

int64_t PackUnits(const PackPlan& plan) {
    int64_t units = 1;
    for (const PackMonth& m : plan.months) units += 1 + static_cast<int64_t>(m.videos.size());
    return units;
}

PackOutcome PackArchive(Arcvo::CZipArchive& zip, const PackPlan& plan, const StopToken& stop, JobProgress& progress) {
    using Arcvo::CZip;
    PackOutcome out;
    int64_t done = 0;
    auto finish = [&](PackStatus status) {
        // The central directory is written here: a zip that cannot be
        // completed is no archive, whatever was added before.
        const uint8_t closed = zip.CloseArchive();
        if (closed != 0 && status != PackStatus::Failed) {
            status = PackStatus::Failed;
            out.file.clear();
            out.code = closed;
        }
        out.status = status;
        return out;
    };
    auto add = [&](const std::string& path, CZip::ECompressionMethod method, const char* folder) {
        if (!IsRegular(path)) return uint8_t{8};  // the library's "not found or not readable"
        const uint8_t code = zip.AddFile(path.c_str(), method, folder);
        if (code == 0) ++out.entries;
        return code;
    };
    auto fail = [&](const std::string& path, uint8_t code) {
        out.file = path;
        out.code = code;
        return finish(PackStatus::Failed);
    };
    // A source that is missing or cannot be read (4, 5, 8) is left out;
    // anything else is the archive failing to take it.
    auto unreadable = [](uint8_t code) { return code == 4 || code == 5 || code == 8; };

    zip.OpenArchive();
    if (stop.StopRequested()) return finish(PackStatus::Stopped);
    // The configuration and the log are packed when they are there.
    for (const char* name : {"Prm.cfg", "Server.log"}) {
        const std::string path = Join(plan.folder, name);
        const uint8_t code = add(path, CZip::COMPRESSION_DEFAULT, nullptr);
        if (code != 0 && !unreadable(code)) return fail(path, code);
    }
    progress.Progress(++done);
    if (const uint8_t code = zip.CreateDir("video")) return fail(Join(plan.folder, "video"), code);
    ++out.entries;

    for (const PackMonth& m : plan.months) {
        if (stop.StopRequested()) return finish(PackStatus::Stopped);
        progress.Text(m.database.path);
        if (const uint8_t code = add(m.database.path, CZip::COMPRESSION_DEFAULT, nullptr)) return fail(m.database.path, code);
        progress.Progress(++done);
        for (const PackFile& v : m.videos) {
            if (stop.StopRequested()) return finish(PackStatus::Stopped);
            if (CanOpen(v.path)) {
                if (!v.index.empty() && CanOpen(v.index)) {
                    progress.Text(v.index);
                    if (const uint8_t code = add(v.index, CZip::COMPRESSION_STORE, "video")) return fail(v.index, code);
                }
                progress.Text(v.path);
                if (const uint8_t code = add(v.path, CZip::COMPRESSION_STORE, "video")) return fail(v.path, code);
            }
            progress.Progress(++done);
        }
    }
    return finish(PackStatus::Created);
}

namespace {

bool SameFile(const platform::PathInfo& a, const std::string& path) {
    const platform::PathInfo b = platform::StatPath(path.c_str());
    return b.exists && a.device == b.device && a.inode == b.inode;
}

} // namespace

DestinationState CheckDestination(const std::string& destination, const std::string& folder, const PackPlan* plan,
                                  const std::vector<std::string>& stationFolders) {
    if (destination.empty() || destination.back() == '/') return DestinationState::Refused;
    const platform::PathInfo at = platform::StatPath(destination.c_str());
    const platform::PathInfo link = platform::LstatPath(destination.c_str());
    if (link.exists && !at.exists) return DestinationState::Refused;  // a link to nothing, or a loop
    if (at.exists && !at.isRegular) return DestinationState::Refused;
    // The folder it goes into, and a link's target, against the database
    // folders: the station's files live there and below.
    std::vector<std::string> folders = stationFolders;
    folders.push_back(folder);
    if (InStationFolder(destination, folders)) return DestinationState::Refused;
    if (at.exists && plan) {
        // Another name of a file being packed (a hard link or a link to it).
        std::vector<std::string> packed = {Join(plan->folder, "Prm.cfg"), Join(plan->folder, "Server.log")};
        for (const PackMonth& m : plan->months) {
            packed.push_back(m.database.path);
            for (const PackFile& v : m.videos) {
                packed.push_back(v.path);
                if (!v.index.empty()) packed.push_back(v.index);
            }
        }
        for (const std::string& p : packed) {
            if (SameFile(at, p)) return DestinationState::Refused;
        }
    }
    return at.exists ? DestinationState::Existing : DestinationState::New;
}

PackOutcome RunArchiveJob(const ArchiveRequest& request, const StopToken& stop, JobProgress& progress) {
    PackOutcome out;
    const int duration = request.duration ? request.duration() : 0;
    if (duration <= 0) return out;  // no ring: nothing can be mapped
    int ticked = 0;
    for (bool t : request.months) ticked += t ? 1 : 0;
    if (request.closeDatabases) request.closeDatabases();
    const PackPlan plan = PlanArchive(request.folder, ticked, MonthsToPack(request.months, duration));
    progress.Range(PackUnits(plan));
    if (stop.StopRequested()) {
        out.status = PackStatus::Stopped;
        return out;
    }
    const DestinationState destination = CheckDestination(request.destination, request.folder, &plan, request.stationFolders);
    if (destination == DestinationState::Refused) {
        out.file = request.destination;
        return out;
    }
    // The zip is written to a new file of its own beside the destination
    // and takes the destination's place only once it is complete.
    std::string temp;
    std::FILE* created = platform::CreateFileBeside(request.destination, temp);
    if (!created) {
        out.file = request.destination;
        return out;
    }
    std::fclose(created);
    {
        Arcvo::CZipArchive zip(temp.c_str(), Arcvo::CZipArchive::OPEN_MODE_CREATE);
        out = PackArchive(zip, plan, stop, progress);
    }
    // A stopped job leaves the zip of what it added, but never in place of
    // an archive that was there before: the operator agreed to replace it
    // with a complete one.
    const bool keepEarlier = out.status == PackStatus::Stopped && destination == DestinationState::Existing;
    if (out.status != PackStatus::Failed && !keepEarlier && !platform::RenameOver(temp, request.destination)) {
        out.status = PackStatus::Failed;
        out.file = request.destination;
        out.code = 0;
    }
    if (out.status == PackStatus::Failed || keepEarlier) platform::RemoveFile(temp.c_str());
    return out;
}
