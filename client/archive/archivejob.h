// Database archive creation without windows: which ring files the ticked
// months are, the name of the zip, the list of files to pack and the
// packing itself over an Arcvo archive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/job.h"
#include "platform/clock.h"

namespace Arcvo {
class CZipArchive;
}

constexpr int kMonthCount = 12;
using MonthTicks = std::array<bool, kMonthCount>;

// The month names of the list, January first.
extern const char* const kMonthNames[kMonthCount];

// Gauge units per ticked month; one unit per packed file.
constexpr int64_t kGaugePerMonth = 648001;

// The ring number NN of a calendar month (0 = January) in a ring of
// duration monthly files: (month mod duration) + 1. duration > 0.
int RingNumber(int month, int duration);

struct RingMonth {
    int month;  // 0 = January
    int ring;   // NN
};

// The ticked months to pack, in calendar order: at most duration of them,
// and a month whose ring file is already taken by an earlier ticked month
// is left out rather than packed twice.
std::vector<RingMonth> MonthsToPack(const MonthTicks& ticked, int duration);

// "<folder>/DVR_Archive - [dd_mm_yyyy hh_mm_ss].zip" at the given local time.
std::string ArchiveFileName(const std::string& folder, const platform::CalendarTime& at);

// The destination chosen last, kept for the life of the process.
std::string& ArchiveDestination();

// A file to pack, with its size when the list was made.
struct PackFile {
    std::string path;
    uint64_t size = 0;
};

struct PackMonth {
    RingMonth month;
    PackFile database;            // <folder>/Arh1_NN.pdb
    std::vector<PackFile> videos;  // <folder>/video/Arh1_*_NN_*.avi, in listing order
};

struct PackPlan {
    std::string folder;  // the camera's database folder
    int tickedMonths = 0;
    std::vector<PackMonth> months;
};

// Lists the files of the months in a database folder, as they are now.
PackPlan PlanArchive(const std::string& folder, int tickedMonths, const std::vector<RingMonth>& months);

enum class PackStatus { Created, Failed, Stopped };

struct PackOutcome {
    PackStatus status = PackStatus::Failed;
    std::string file;  // the file that failed, when one did
    uint8_t code = 0;  // its Arcvo result
    int entries = 0;   // files and folders written
};

// Packs the plan into the archive (constructed with its name and the
// create mode): Prm.cfg, Server.log, the folder "video", then per month
// its database file (deflated) and its videos (stored). A video that
// cannot be opened is left out; a database or video file that cannot be
// added ends the packing with Failed. The stop token is checked before
// every file, so a stop leaves the files added so far. The archive is
// closed in every case, so what was written is a valid zip.
PackOutcome PackArchive(Arcvo::CZipArchive& zip, const PackPlan& plan, const StopToken& stop, JobProgress& progress);

// The whole job of the dialog's worker.
struct ArchiveRequest {
    std::string folder;       // the chosen camera's database folder
    MonthTicks months{};      // ticked months
    std::string destination;  // the zip to create
    std::function<int()> duration;         // the database's ring length
    std::function<void()> closeDatabases;  // so the files can be read
};

// Asks the ring length (0 fails at once), sets the gauge range, closes the
// databases, lists the files, refuses a file too large for the zip format
// before anything is written, and packs.
PackOutcome RunArchiveJob(const ArchiveRequest& request, const StopToken& stop, JobProgress& progress);
