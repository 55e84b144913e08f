/*
 * Turns ticked months into the archive's ring files and packs them into a zip. RunArchiveJob asks
 * the request for the ring length, closes the client's databases, maps ticked months to rings with
 * MonthsToPack, lists each ring's database and videos with PlanArchive, and hands that plan to
 * PackArchive. PackArchive checks the stop token before each file, reports progress and the
 * current path, and closes the zip on every return, turning a failed close into a failure.
 * ArchiveDestination holds one destination path shared across calls.
 */
#include "archive/archivejob.h"

#include <cstdio>

#include "Arcvo.h"
#include "platform/clock.h"
#include "platform/dirsearch.h"
#include "platform/files.h"
#include "platform/posfile.h"

const char* const kMonthNames[kMonthCount] = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

// Maps a zero-based month to a one-based ring: with a ring of 6, August (7) gives 7 % 6 + 1 = 2,
// the same ring as February (1). duration must be above zero.
int RingNumber(int month, int duration) { return month % duration + 1; }

std::vector<RingMonth> MonthsToPack(const MonthTicks& ticked, int duration) {
    std::vector<RingMonth> out;
    if (duration <= 0) return out;
    // Rings run from 1 to duration, so index 0 stays unused.
    std::vector<bool> taken(static_cast<size_t>(duration) + 1, false);
    // No more months than rings are taken, and a ticked month landing on a ring already taken is
    // skipped, since PlanArchive would list the same files again. With a ring of 3 and January,
    // April and May ticked: January takes ring 1, April (3 % 3 + 1 = 1) is skipped, May takes ring
    // 2.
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
    // An empty folder yields the bare name.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

PackFile FileAt(const std::string& path) {
    PackFile f;
    f.path = path;
    const platform::PathInfo info = platform::StatPath(path.c_str());
    // The size stays at its default for anything that is not a regular file, a missing one
    // included.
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

std::string ArchiveFileName(const std::string& folder, const platform::CalendarTime& at) {
    char stamp[64];
    // Day, month, four-digit year, then hour, minute and second, joined by underscores, so the
    // name holds no colon or slash.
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
        // Both names carry the ring as two digits; the videos are every match of the ring's
        // pattern in the "video" subfolder, in the order the search returns them.
        std::snprintf(name, sizeof name, "Arh1_%.2d.pdb", m.ring);
        pm.database = FileAt(Join(folder, name));
        std::snprintf(name, sizeof name, "Arh1_*_%.2d_*.avi", m.ring);
        const std::string videoFolder = Join(folder, "video");
        platform::DirSearch search;
        platform::DirEntry e;
        for (bool ok = search.First(Join(videoFolder, name).c_str(), e); ok; ok = search.Next(e))
            pm.videos.push_back(FileAt(Join(videoFolder, e.name)));
        plan.months.push_back(std::move(pm));
    }
    return plan;
}

PackOutcome PackArchive(Arcvo::CZipArchive& zip, const PackPlan& plan, const StopToken& stop, JobProgress& progress) {
    using Arcvo::CZip;
    PackOutcome out;
    // The range equals what RunArchiveJob gave the gauge; done starts at a fortieth of it after
    // the two side files, then grows by one per database and per video, packed or skipped.
    const int64_t range = kGaugePerMonth * plan.tickedMonths;
    int64_t done = 0;
    auto finish = [&](PackStatus status) {
        // A zip that cannot be completed (a full disk) is a failure, not
        // an archive created.
        const uint8_t closed = zip.CloseArchive();
        // An earlier failure keeps its own file and code.
        if (closed != 0 && status != PackStatus::Failed) {
            status = PackStatus::Failed;
            out.file = zip.ArchiveFileName();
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

    zip.OpenArchive();
    if (stop.StopRequested()) return finish(PackStatus::Stopped);
    // The configuration and the log are packed when they are there.
    add(Join(plan.folder, "Prm.cfg"), CZip::COMPRESSION_DEFAULT, nullptr);
    add(Join(plan.folder, "Server.log"), CZip::COMPRESSION_DEFAULT, nullptr);
    done = range / 40;
    progress.Progress(done);
    // The folder entry is counted only when the library made it.
    if (zip.CreateDir("video") == 0) ++out.entries;

    for (const PackMonth& m : plan.months) {
        if (stop.StopRequested()) return finish(PackStatus::Stopped);
        progress.Text(m.database.path);
        // A database that cannot be added fails the whole archive, while a video that cannot be
        // opened is skipped.
        if (const uint8_t code = add(m.database.path, CZip::COMPRESSION_DEFAULT, nullptr)) {
            out.file = m.database.path;
            out.code = code;
            return finish(PackStatus::Failed);
        }
        progress.Progress(++done);
        for (const PackFile& v : m.videos) {
            if (stop.StopRequested()) return finish(PackStatus::Stopped);
            if (CanOpen(v.path)) {
                progress.Text(v.path);
                // Videos are stored uncompressed into the archive's "video" folder.
                if (const uint8_t code = add(v.path, CZip::COMPRESSION_STORE, "video")) {
                    out.file = v.path;
                    out.code = code;
                    return finish(PackStatus::Failed);
                }
            }
            progress.Progress(++done);
        }
    }
    return finish(PackStatus::Created);
}

PackOutcome RunArchiveJob(const ArchiveRequest& request, const StopToken& stop, JobProgress& progress) {
    PackOutcome out;
    const int duration = request.duration ? request.duration() : 0;
    if (duration <= 0) return out;  // no ring: nothing can be mapped
    int ticked = 0;
    for (bool t : request.months) ticked += t ? 1 : 0;
    // The gauge range is set from all ticked months, including those MonthsToPack later drops.
    progress.Range(kGaugePerMonth * ticked);
    // Runs on this worker thread, before the ring files are listed.
    if (request.closeDatabases) request.closeDatabases();
    const PackPlan plan = PlanArchive(request.folder, ticked, MonthsToPack(request.months, duration));
    // A stop asked during planning returns before the zip object is constructed.
    if (stop.StopRequested()) {
        out.status = PackStatus::Stopped;
        return out;
    }
    Arcvo::CZipArchive zip(request.destination.c_str(), Arcvo::CZipArchive::OPEN_MODE_CREATE);
    return PackArchive(zip, plan, stop, progress);
}
