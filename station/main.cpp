// dvrstation: creates demo station databases and records into them.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calendar.h"
#include "database.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "prm.h"
#include "scene.h"
#include "signals.h"
#include "summary.h"
#include "video.h"
#include "writer.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  dvrstation create ROOT [--cameras N] [--hours H] [--seed S] [--period MS]\n"
    "                         [--picture WxH] [--fps F] [--months D] [--summaries on|off]\n"
    "                         [--picture-hours P] [--spike M]\n"
    "      creates ROOT/cam1 .. ROOT/camN and records H hours of history ending now\n"
    "      (defaults: 4 cameras, 1 hour, seed 1, period 200 ms, 640x480, 1 fps, 12 months,\n"
    "      the per-period summaries written beside the month files); pictures at F fps\n"
    "      in the last P hours of the history only and one a minute before (default: all),\n"
    "      so that a long history is recorded quickly; --spike M: PT102 of every camera\n"
    "      jumps by 8 MPa for 600 ms M minutes before the end of the history\n"
    "  dvrstation record ROOT [--summaries on|off]\n"
    "      records live into the databases of ROOT until SIGINT or SIGTERM\n"
    "  dvrstation summarize ROOT\n"
    "      builds the summaries of every month file of ROOT's databases again\n"
    "  create and record take --clock YYYY-MM-DDTHH:MM:SS (UTC): the station's clock\n"
    "  starts there instead of at the real time, and runs on in real time\n"
    "  dvrstation --help\n";

// The defaults match the usage text. Record and summarize replace seed and cameras with the values
// from station.cfg.
struct Options {
    std::string root;
    int cameras = 4;
    double hours = 1;
    uint32_t seed = 1;
    // Milliseconds between records; ParseOptions accepts only values that divide a day evenly.
    int period = 200;
    int width = 640, height = 480;
    double fps = 1;
    int months = 12;
    bool summaries = true;
    int64_t clockStart = INT64_MIN;  // epoch ms the station's clock starts at
    double pictureHours = -1;        // pictures at full rate in the last hours only; -1: all
    double spikeMinutes = -1;        // a short PT102 spike this long before the end; -1: none
};

// The whole text must be a number within lo..hi: "12x" and "" fail, and NaN fails the range test.
bool ParseNumber(const char* s, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end != s && *end == '\0' && out >= lo && out <= hi;
}

// "YYYY-MM-DDTHH:MM:SS" in UTC, within the archive's calendar.
bool ParseClock(const char* s, int64_t& out) {
    int y, mo, d, h, mi, sec;
    char end;
    // A seventh conversion means there is text after the seconds, so only exactly 6 conversions
    // are accepted.
    if (std::sscanf(s, "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &sec, &end) != 6) return false;
    if (y < 2001 || y > 2179 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 59) return false;
    int cy, cm, cd;
    const int64_t days = dvrdb::DaysFromCivil(y, mo, d);
    dvrdb::CivilFromDays(days, cy, cm, cd);
    // A day past the month's end comes back in another month (2023-02-30 lands in March), so it is
    // refused.
    if (cm != mo) return false;  // 31 April and the like
    out = days * dvrdb::kDayMs + ((h * 60 + mi) * 60 + sec) * 1000LL;
    return true;
}

// Sets the station's clock to start at clockStart and run in real time.
void StartClock(const Options& o) {
    if (o.clockStart == INT64_MIN) return;
    using namespace std::chrono;
    auto real = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
    // The offset is taken once, so the installed clock keeps the real clock's pace. For example, a
    // start one hour back gives an offset of -3600000 ms for the whole run.
    const int64_t offset = o.clockStart - real();
    platform::SetClock([real, offset] { return static_cast<int64_t>(real()) + offset; });
}

bool ParseOptions(int argc, char** argv, int first, Options& o, std::string& error) {
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // The first word without a leading -- is ROOT; a second such word is an error.
        if (a.compare(0, 2, "--") != 0) {
            if (!o.root.empty()) {
                error = "unexpected argument " + a;
                return false;
            }
            o.root = a;
            continue;
        }
        // Every option takes a value, and a last option without one is an error.
        if (i + 1 >= argc) {
            error = a + " needs a value";
            return false;
        }
        const char* v = argv[++i];
        double d = 0;
        // Each branch both matches the option and checks its value. For --period the value must
        // divide 86400000 so a day holds whole periods: 200 gives 432000, while 7 is refused.
        if (a == "--cameras" && ParseNumber(v, 1, 4, d) && d == std::floor(d)) o.cameras = static_cast<int>(d);
        else if (a == "--hours" && ParseNumber(v, 0.0001, 24 * 62, d)) o.hours = d;
        else if (a == "--seed" && ParseNumber(v, 0, 4294967295.0, d) && d == std::floor(d)) o.seed = static_cast<uint32_t>(d);
        else if (a == "--period" && ParseNumber(v, 10, 3600000, d) && d == std::floor(d) && 86400000 % static_cast<int>(d) == 0)
            o.period = static_cast<int>(d);
        else if (a == "--fps" && ParseNumber(v, 0.01, 50, d)) o.fps = d;
        else if (a == "--months" && ParseNumber(v, 1, 12, d) && dvrdb::ValidRingLength(static_cast<int>(d)) && d == std::floor(d))
            o.months = static_cast<int>(d);
        else if (a == "--summaries" && (std::strcmp(v, "on") == 0 || std::strcmp(v, "off") == 0))
            o.summaries = std::strcmp(v, "on") == 0;
        else if (a == "--picture-hours" && ParseNumber(v, 0, 24 * 62, d)) o.pictureHours = d;
        else if (a == "--spike" && ParseNumber(v, 0, 24 * 62 * 60, d)) o.spikeMinutes = d;
        else if (a == "--clock" && ParseClock(v, o.clockStart)) {
        } else if (a == "--picture" && std::sscanf(v, "%dx%d", &o.width, &o.height) == 2 && o.width >= 16 &&
                 o.height >= 16 && o.width <= 4096 && o.height <= 4096 && o.width % 2 == 0 && o.height % 2 == 0) {
        } else {
            // Unknown options also land here. A hint is added only for options whose rule is not
            // plain from the value.
            error = "bad value for " + a + ": " + v +
                    (a == "--period" ? " (a period in ms that divides a day)" : "") +
                    (a == "--months" ? " (1, 2, 3, 4, 6 or 12)" : "") + (a == "--picture" ? " (even WxH, 16..4096)" : "") +
                    (a == "--clock" ? " (YYYY-MM-DDTHH:MM:SS, UTC, 2001..2179)" : "") +
                    (a == "--summaries" ? " (on or off)" : "");
            return false;
        }
    }
    // ROOT is checked only after all options, since it may appear anywhere in the list.
    if (o.root.empty()) {
        error = "ROOT is missing";
        return false;
    }
    return true;
}

std::string CameraFolder(const std::string& root, int camera) { return root + "/cam" + std::to_string(camera); }

bool WriteStationFile(const Options& o) {
    // Seed and camera count are saved so that record and summarize use the same ones as create.
    // ReadStationFile expects exactly this layout.
    const std::string text = "seed=" + std::to_string(o.seed) + "\ncameras=" + std::to_string(o.cameras) + "\n";
    return platform::WriteFileAtomic(o.root + "/station.cfg", text.data(), text.size());
}

bool ReadStationFile(Options& o) {
    std::string text;
    if (!platform::ReadWholeFile(o.root + "/station.cfg", text)) return false;
    unsigned seed = 0;
    int cameras = 0;
    if (std::sscanf(text.c_str(), "seed=%u\ncameras=%d", &seed, &cameras) != 2 || cameras < 1 || cameras > 4) return false;
    o.seed = seed;
    o.cameras = cameras;
    return true;
}

// Pictures are taken at whole multiples of the frame period.
int64_t FramePeriodMs(double fps) { return std::max<int64_t>(20, static_cast<int64_t>(std::llround(1000.0 / fps))); }

// Renders the camera's scene at the database's picture size into rgb, encodes it at quality 80 and
// writes it at t. False is returned if encoding or writing fails, and the buffers are reused
// between calls.
bool RecordPicture(dvrdb::Writer& w, int camera, int64_t t, std::vector<uint8_t>& rgb, std::vector<uint8_t>& jpeg) {
    const dvrdb::DbConfig& c = w.Config();
    station::RenderScene(camera, t, c.pictureWidth, c.pictureHeight, rgb);
    return dvrdb::EncodeJpeg(rgb.data(), c.pictureWidth, c.pictureHeight, 80, jpeg) &&
           w.WritePicture(t, jpeg.data(), jpeg.size());
}

int Create(const Options& o) {
    // The folder is checked afterwards, so one that already exists is accepted.
    platform::MakeDirectory(o.root.c_str());
    if (!platform::StatPath(o.root.c_str()).isDirectory) {
        std::fprintf(stderr, "dvrstation: cannot create %s\n", o.root.c_str());
        return 1;
    }
    if (!WriteStationFile(o)) {
        std::fprintf(stderr, "dvrstation: cannot write %s/station.cfg\n", o.root.c_str());
        return 1;
    }
    // The history ends at the last period boundary before now, and its length is cut to whole
    // periods: 1 hour at 200 ms gives 3600000 ms.
    const int64_t end = platform::NowEpochMs() / o.period * o.period;
    const int64_t span = static_cast<int64_t>(o.hours * 3600000.0) / o.period * o.period;
    const int64_t start = end - span;
    // A recording pause (gaps in every database) and a camera stall
    // (records go on, pictures stop) somewhere in the history.
    const int64_t pauseFrom = start + span * 6 / 10 / o.period * o.period;
    // The pause starts 60% into the history and lasts span/20, at most 3 minutes, cut to whole
    // periods. A 1-hour history pauses for 180000 ms.
    const int64_t pauseTo = pauseFrom + std::min<int64_t>(180000, span / 20) / o.period * o.period;
    // The stall starts 30% in and lasts span/20, at most 2 minutes. It is on camera 2, or on
    // camera 1 when there is only one camera.
    const int stallCamera = o.cameras >= 2 ? 2 : 1;
    const int64_t stallFrom = start + span * 3 / 10;
    const int64_t stallTo = stallFrom + std::min<int64_t>(120000, span / 20);
    // Before this instant the history gets one picture a minute.
    const int64_t fullPictures =
        o.pictureHours < 0 ? start : end - static_cast<int64_t>(o.pictureHours * 3600000.0);
    // A spike shorter than a column of the long trend screens, between
    // their column instants, to be seen through the min/max envelope.
    constexpr int64_t kSpikeMs = 600;
    // Rounded down to a period so the spike begins on a record; INT64_MIN means there is no spike.
    const int64_t spikeFrom =
        o.spikeMinutes < 0 ? INT64_MIN : (end - static_cast<int64_t>(o.spikeMinutes * 60000.0)) / o.period * o.period;
    std::printf("history %lld .. %lld (epoch ms, UTC)\n", static_cast<long long>(start), static_cast<long long>(end));
    std::printf("pause %lld .. %lld\n", static_cast<long long>(pauseFrom), static_cast<long long>(pauseTo));
    std::printf("stall camera %d %lld .. %lld\n", stallCamera, static_cast<long long>(stallFrom),
                static_cast<long long>(stallTo));
    if (spikeFrom != INT64_MIN) std::printf("spike %lld .. %lld\n", static_cast<long long>(spikeFrom), static_cast<long long>(spikeFrom + kSpikeMs));
    std::fflush(stdout);

    // Camera numbers are handed out through next: each thread takes the next number until the
    // numbers run out or some thread fails.
    std::atomic<int> next{1};
    std::atomic<bool> failed{false};
    std::mutex printMutex;
    auto work = [&] {
        std::vector<uint8_t> record, rgb, jpeg;
        for (int cam = next++; cam <= o.cameras && !failed; cam = next++) {
            dvrdb::Writer w;
            w.SetSummaries(o.summaries);
            std::string error;
            dvrdb::DbConfig config = station::MakeConfig(cam, o.period, o.months, o.width, o.height, o.fps);
            // A failed create stops every thread, since the others see failed at their next record
            // or camera.
            if (!w.Create(CameraFolder(o.root, cam), config, &error)) {
                std::lock_guard<std::mutex> lock(printMutex);
                std::fprintf(stderr, "dvrstation: %s\n", error.c_str());
                failed = true;
                return;
            }
            w.Log(start, "history recording started");
            // Frame periods are 1000/fps rounded to milliseconds, at least 20: 1 fps gives 1000
            // and 50 fps gives 20.
            const int64_t frame = FramePeriodMs(o.fps);
            // The first picture is at the first multiple of the frame period at or after start:
            // start 1000500 with a 1000 ms frame gives 1001000.
            int64_t nextPicture = (start + frame - 1) / frame * frame;
            int lastTenth = -1;
            for (int64_t t = start; t < end && !failed; t += o.period) {
                // Paused instants write no record, which leaves a gap in the database.
                const bool paused = t >= pauseFrom && t < pauseTo;
                if (!paused) {
                    station::FillRecord(w.Config(), o.seed, t, record);
                    // Records within 600 ms from spikeFrom get the spike, which is three records
                    // at a 200 ms period, since start and spikeFrom both lie on period boundaries.
                    if (t >= spikeFrom && t < spikeFrom + kSpikeMs) station::AddSpike(w.Config(), record);
                    if (!w.WriteRecord(t, record.data())) failed = true;
                }
                // Every picture instant before the next record's instant is handled in this step,
                // and none at or after end.
                while (nextPicture < t + o.period && nextPicture < end) {
                    const bool stalled = cam == stallCamera && nextPicture >= stallFrom && nextPicture < stallTo;
                    const bool pausedPicture = nextPicture >= pauseFrom && nextPicture < pauseTo;
                    // Before fullPictures, only instants in the first frame period of each minute
                    // are kept; with a 1000 ms frame, those are the whole minutes.
                    const bool sparse = nextPicture < fullPictures && nextPicture % 60000 >= frame;
                    if (!stalled && !pausedPicture && !sparse && !RecordPicture(w, cam, nextPicture, rgb, jpeg))
                        failed = true;
                    nextPicture += frame;
                }
                // Progress is counted in tenths of the history and printed on each change, from 0%
                // to 90%. The max prevents a division by zero when the span rounds to 0.
                const int tenth = static_cast<int>((t - start) * 10 / std::max<int64_t>(span, 1));
                if (tenth != lastTenth) {
                    lastTenth = tenth;
                    std::lock_guard<std::mutex> lock(printMutex);
                    std::printf("camera %d: %d%%\n", cam, tenth * 10);
                    std::fflush(stdout);
                }
            }
            // The log entries for the pause and the stall are written after the records, at their
            // own past instants.
            w.Log(pauseFrom, "recording paused");
            w.Log(pauseTo, "recording resumed");
            if (cam == stallCamera) w.Log(stallFrom, "camera stalled");
            w.Log(end, "history recording finished");
            w.Close();
            std::lock_guard<std::mutex> lock(printMutex);
            std::printf("camera %d: done\n", cam);
            std::fflush(stdout);
        }
    };
    // There is at most one thread per camera. hardware_concurrency may report 0, so at least 1
    // thread is used.
    const unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), static_cast<unsigned>(o.cameras)));
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    if (failed) {
        std::fprintf(stderr, "dvrstation: recording the history failed\n");
        return 1;
    }
    return 0;
}

int Record(Options o) {
    // Seed and camera count come from station.cfg, replacing any given on the command line.
    if (!ReadStationFile(o)) {
        std::fprintf(stderr, "dvrstation: %s is not a station made by 'dvrstation create'\n", o.root.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<dvrdb::Writer>> writers;
    for (int cam = 1; cam <= o.cameras; ++cam) {
        auto w = std::make_unique<dvrdb::Writer>();
        w->SetSummaries(o.summaries);
        std::string error;
        if (!w->Open(CameraFolder(o.root, cam), &error)) {
            std::fprintf(stderr, "dvrstation: %s\n", error.c_str());
            return 1;
        }
        writers.push_back(std::move(w));
    }
    // Static, because InstallStopSignals keeps the flag's address for the rest of the run.
    static volatile int stop = 0;
    platform::InstallStopSignals(&stop);
    // Period and frame period come from camera 1's configuration and are used for every camera.
    const int period = writers[0]->Config().periodMs;
    const int64_t frame = FramePeriodMs(writers[0]->Config().fps);
    int64_t t = platform::NowEpochMs() / period * period + period;
    int64_t nextPicture = (t + frame - 1) / frame * frame;
    for (auto& w : writers) w->Log(t, "live recording started");
    std::printf("recording live into %s (%d cameras), stop with Ctrl-C\n", o.root.c_str(), o.cameras);
    std::fflush(stdout);
    std::vector<uint8_t> record, rgb, jpeg;
    while (!stop) {
        const int64_t now = platform::NowEpochMs();
        if (now < t) {
            // Sleeps at most 50 ms at a time so that a stop is noticed quickly.
            platform::SleepMs(static_cast<int>(std::min<int64_t>(t - now, 50)));
            continue;
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            station::FillRecord(writers[i]->Config(), o.seed, t, record);
            writers[i]->WriteRecord(t, record.data());
        }
        // Every picture instant up to this record's instant is written for each camera in turn;
        // camera numbers are index + 1.
        while (nextPicture <= t) {
            for (size_t i = 0; i < writers.size(); ++i)
                RecordPicture(*writers[i], static_cast<int>(i) + 1, nextPicture, rgb, jpeg);
            nextPicture += frame;
        }
        t += period;
        // After a long sleep of the machine, go on from now rather than
        // filling the missed time at once.
        if (platform::NowEpochMs() - t > 10000) t = platform::NowEpochMs() / period * period;
    }
    // Each writer logs the stop at the current time before it is closed.
    for (auto& w : writers) {
        w->Log(platform::NowEpochMs(), "live recording stopped");
        w->Close();
    }
    std::printf("stopped\n");
    return 0;
}

int Summarize(Options o) {
    if (!ReadStationFile(o)) {
        std::fprintf(stderr, "dvrstation: %s is not a station made by 'dvrstation create'\n", o.root.c_str());
        return 1;
    }
    // A camera that fails is counted and the others are still summarised; any failure makes the
    // exit code 1.
    int failed = 0;
    for (int cam = 1; cam <= o.cameras; ++cam) {
        const std::string folder = CameraFolder(o.root, cam);
        const std::shared_ptr<dvrdb::Database> db = dvrdb::Database::Open(folder);
        // A folder that does not open as a database gets -1 and is reported the same way as a
        // failed rebuild; otherwise n is the number of month files.
        const int n = db ? dvrdb::RebuildSummaries(db->Folder(), db->Config()) : -1;
        if (n < 0) {
            std::fprintf(stderr, "dvrstation: %s is not a database folder\n", folder.c_str());
            ++failed;
        } else {
            std::printf("camera %d: %d month files summarised\n", cam, n);
        }
    }
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // Without arguments, the usage goes to stderr with exit code 2; --help or -h prints it to
    // stdout and exits with 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    Options o;
    std::string error;
    // An unknown command skips ParseOptions, so error is still empty and gets the unknown-command
    // text.
    if ((command != "create" && command != "record" && command != "summarize") || !ParseOptions(argc, argv, 2, o, error)) {
        if (error.empty()) error = "unknown command " + command;
        std::fprintf(stderr, "dvrstation: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // The clock is set before any command runs. Every command accepts the same options, though the
    // usage describes --clock only for create and record.
    StartClock(o);
    if (command == "summarize") return Summarize(o);
    return command == "create" ? Create(o) : Record(o);
}
