// Database archive creation without windows: which ring files the ticked
// months are, the name of the zip, the list of files to pack and the
// packing itself over an Arcvo archive.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/model/job.h"
#include "platform/clock.h"

namespace Arcvo {
class CZipArchive;
}

constexpr int kMonthCount = 12;
using MonthTicks = std::array<bool, kMonthCount>;

// The month names of the list, January first.
extern const char* const kMonthNames[kMonthCount];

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

// The folder the folder chooser opens in: the one the destination lies in
// when it exists, else the home folder (a chooser given none opened on its
// list of recent files, where no folder could be taken).
std::string FolderToBrowseFrom(const std::string& destination);

// "<folder>/DVR_Archive - [dd_mm_yyyy hh_mm_ss].zip" at the given local time.
std::string ArchiveFileName(const std::string& folder, const platform::CalendarTime& at);

// The destination chosen last, kept for the life of the process.
std::string& ArchiveDestination();

// A file to pack, with its size when the list was made.
struct PackFile {
    std::string path;
    uint64_t size = 0;
    // A video's index file ("<video>.idx") when there is one: the hour being
    // recorded has no index inside its AVI yet, and without this file its
    // pictures could not be found in the archive.
    std::string index;
};

struct PackMonth {
    RingMonth month;
    PackFile database;            // <folder>/Arh1_NN.pdb
    std::vector<PackFile> videos;  // <folder>/video/Arh1_*_NN_*.avi, in listing order, with their indexes
};

struct PackPlan {
    std::string folder;  // the camera's database folder
    int tickedMonths = 0;
    std::vector<PackMonth> months;
};

// Lists the files of the months in a database folder, as they are now.
PackPlan PlanArchive(const std::string& folder, int tickedMonths, const std::vector<RingMonth>& months);

// The gauge's range for packing the plan: one unit for the configuration,
// the log and the video folder, one per database file and one per video
// (an index goes with its video), so the gauge fills as the files go in.
int64_t PackUnits(const PackPlan& plan);

enum class PackStatus { Created, Failed, Stopped };

struct PackOutcome {
    PackStatus status = PackStatus::Failed;
    std::string file;  // the file that failed, when one did
    uint8_t code = 0;  // its Arcvo result
    int entries = 0;   // files and folders written
};

// Packs the plan into the archive (constructed with its name and the
// create mode): Prm.cfg, Server.log, the folder "video", then per month
// its database file (deflated) and its videos (stored), each video's index
// file just before the video, so that every picture the index names is in
// the video packed after it. A video or index that cannot be opened is
// left out, as are a missing Prm.cfg or Server.log; a file that cannot be
// added otherwise (a database file, a video, a write that fails) ends the
// packing with Failed. The stop token is checked before every file (an
// index and its video count as one), so a stop leaves the files added so
// far. The archive is closed in every case, so what was written is a
// valid zip; a close that fails (a full disk) is a failure.
PackOutcome PackArchive(Arcvo::CZipArchive& zip, const PackPlan& plan, const StopToken& stop, JobProgress& progress);

// What stands at the path chosen for the zip.
enum class DestinationState {
    New,       // nothing: the zip is created there
    Existing,  // a regular file, which the zip replaces once the operator agrees
    Refused,   // never written: something that is not a regular file (a
               // FIFO, a folder, a device), a place inside the database
               // folder being packed or another camera's, or one of the
               // files being packed
};
// folder: the camera's database folder; plan, when given: the files to
// pack; stationFolders: the database folders of the other cameras.
DestinationState CheckDestination(const std::string& destination, const std::string& folder,
                                  const PackPlan* plan = nullptr, const std::vector<std::string>& stationFolders = {});

// The whole job of the dialog's worker.
struct ArchiveRequest {
    std::string folder;       // the chosen camera's database folder
    MonthTicks months{};      // ticked months
    std::string destination;  // the zip to create
    std::vector<std::string> stationFolders;  // every camera's database folder: never written into
    std::function<int()> duration;         // the database's ring length
    std::function<void()> closeDatabases;  // so the files can be read
};

// Asks the ring length (0 fails at once), closes the databases, lists the
// files, sets the gauge range (PackUnits), refuses a destination that CheckDestination
// refuses, and packs into a new file beside the destination, which is
// renamed over it once the zip is closed (a stopped packing included): a
// failure leaves whatever stood at the destination untouched.
PackOutcome RunArchiveJob(const ArchiveRequest& request, const StopToken& stop, JobProgress& progress);
