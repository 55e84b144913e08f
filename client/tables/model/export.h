// The export of an interval of parameters to "Export.xls", without a
// window: the sampling choices, the checks of the dialog's input, and the
// job that samples every parameter at every step and writes the
// tab-separated file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/job.h"
#include "data/catalogue.h"
#include "data/instant.h"
#include "data/session.h"
#include "tables/model/tablelayout.h"

// The sampling choice of the export dialog, in order (label and step).
extern const SamplingChoice kExportSampling[10];
constexpr int kExportInitialSampling = 7;  // "250 ms"

// The manual step as the C library's atoi reads it: leading blanks and
// digits, "12 ms" is 12, "" and "abc" are 0.
int32_t ManualStep(const std::string& text);

struct ExportMessage {
    const char* text;
    const char* caption;
};
inline constexpr ExportMessage kBadSampling{"Discrete sampling is incorrect", "Error"};
inline constexpr ExportMessage kNotDefined{"Initial data is not defined", "Operation fault"};
inline constexpr ExportMessage kStartAfterEnd{"The start time is bigger than end time", "Error"};
inline constexpr ExportMessage kCannotCreate{"Can not create file", "Error"};
inline constexpr ExportMessage kCannotOpen{"Can not open file", "Export"};

// What the export dialog holds when "Export" is pressed.
struct ExportInput {
    bool manual = false;
    std::string manualText;
    int choice = kExportInitialSampling;
    size_t keys = 0;
    bool startSet = false, endSet = false;
    Instant start, end;
    // Their epoch ms where known: they tell the passes of an hour the clock
    // repeats apart (an interval across the change ends "before" it starts
    // by its times of day alone).
    std::optional<int64_t> startEpochMs, endEpochMs;
};
// The checks of "Export", in their order; nullptr when the export may start.
const ExportMessage* CheckExport(const ExportInput& input);
// The step of valid input: the manual value or the choice.
int32_t ExportStep(const ExportInput& input);

// The gauge's range: the interval in whole seconds.
int64_t ExportSeconds(const Instant& start, const Instant& end);

// The file's header line (without its line end): "Date\tTime", then per
// key a tab and "N%d: %s" of its database number and the parameter's name;
// a key whose parameter is not in the catalogue has an empty name.
std::string ExportHeader(const ParamCatalogue& catalogue, const std::vector<std::string>& keys);
// "dd.mm.yyyy\thh.mm.ss.mmm" of an instant.
std::string ExportInstantText(const Instant& at);
// The same text appended to a line.
void AppendExportInstantText(std::string& line, const Instant& at);

// What the worker is given, read from the dialog before it starts.
struct ExportRequest {
    std::vector<std::string> keys;  // ParameterRef texts, in list order
    Instant start, end;
    std::optional<int64_t> startEpochMs, endEpochMs;  // where known: used instead of the instants
    int32_t step = 250;             // ms, greater than 0
    std::string path;               // the file to write
};

enum class ExportResult {
    Written,       // the whole interval is in the file
    Stopped,       // stopped between two lines; the lines so far stay
    CannotCreate,  // the file could not be created or opened
};

// Samples every key at start, start + step, ... up to the last step not
// after the end, and writes the file: the header, one line per instant,
// CR LF line ends. The instants step in elapsed time (on the night the
// clock goes back both passes of the repeated hour are written) and are
// read in blocks of consecutive samples per used database; bit parameters
// read "1" or "0", samples that are not current read empty. Reports the
// interval's elapsed seconds as the range and the elapsed seconds as the
// progress.
ExportResult RunExport(const DataSession& session, const ExportRequest& request, const StopToken& stop,
                       JobProgress& progress);

// Opens the written file in the spreadsheet program, else in the text
// editor; false when neither could be started.
bool OpenExportFile(const std::string& path);
