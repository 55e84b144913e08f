#include "tables/model/export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/sample.h"
#include "platform/files.h"
#include "platform/process.h"

const SamplingChoice kExportSampling[10] = {
    {"500 s", 500000}, {"300 s", 300000}, {"100 s", 100000}, {"60 s", 60000},   {"20 s", 20000},
    {"10 s", 10000},   {"1 s", 1000},     {"250 ms", 250},   {"100 ms", 100}, {"40 ms", 40},
};

int32_t ManualStep(const std::string& text) {
    // atoi without its undefined overflow: a value past the range of int
    // reads as not greater than 0.
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        if (v > INT32_MAX) return 0;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

const ExportMessage* CheckExport(const ExportInput& in) {
    if (in.manual && ManualStep(in.manualText) <= 0) return &kBadSampling;
    if (in.keys == 0 || !in.startSet || !in.endSet) return &kNotDefined;
    if (ToMs(in.start) > ToMs(in.end)) return &kStartAfterEnd;
    return nullptr;
}

int32_t ExportStep(const ExportInput& in) {
    if (in.manual) return ManualStep(in.manualText);
    const int c = in.choice >= 0 && in.choice < 10 ? in.choice : kExportInitialSampling;
    return kExportSampling[c].period;
}

int64_t ExportSeconds(const Instant& start, const Instant& end) { return IntervalSeconds(start, end); }

std::string ExportHeader(const ParamCatalogue& catalogue, const std::vector<std::string>& keys) {
    std::string line = "Date\tTime";
    for (const std::string& key : keys) {
        line += '\t';
        const ParamRecord* r = FindCatalogueEntry(catalogue, key.c_str());
        if (!r) continue;
        char buf[96];
        std::snprintf(buf, sizeof buf, "N%d: %s", ParameterNumber(key.c_str()) + 1, r->name);
        line += buf;
    }
    return line;
}

namespace {

// Writes v as exactly n digits (v is in range for the fields of an instant).
char* Digits(char* p, unsigned v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return p + n;
}

} // namespace

namespace {

// ExportInstantText appended to a line, without a string of its own.
void AppendInstantText(std::string& line, const Instant& at) {
    const DateParts p = Decompose(at);
    char buf[32];
    char* q = Digits(buf, p.day, 2);
    *q++ = '.';
    q = Digits(q, p.month, 2);
    *q++ = '.';
    q = Digits(q, p.year, 4);
    *q++ = '\t';
    q = Digits(q, p.hour, 2);
    *q++ = '.';
    q = Digits(q, p.minute, 2);
    *q++ = '.';
    q = Digits(q, p.second, 2);
    *q++ = '.';
    q = Digits(q, p.ms, 3);
    line.append(buf, q);
}

} // namespace

std::string ExportInstantText(const Instant& at) {
    // "%2.2d.%2.2d.%4.4d\t%2.2d.%2.2d.%2.2d.%3.3d", without printf: it runs
    // once per line of an export.
    std::string text;
    AppendInstantText(text, at);
    return text;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One key of the export, looked up once for the whole interval. Its value
// is prepared on the first sample of its database, and its text is kept
// while the value does not change.
struct ExportColumn {
    const ParamRecord* record;
    int database;
    bool prepared = false;
    PreparedValue value;
    DecodedValue last;
    std::string text;
};

bool SameValue(const DecodedValue& a, const DecodedValue& b) {
    return a.type == b.type && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

} // namespace

ExportResult RunExport(const DataSession& session, const ExportRequest& request, const StopToken& stop,
                       JobProgress& progress) {
    const int64_t total = ExportSeconds(request.start, request.end);
    progress.Range(total);
    // Only a regular file (or none) is written: a FIFO there would block
    // the worker for ever, and with it the dialog's Close.
    std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFile(request.path, "wb"));
    if (!file) return ExportResult::CannotCreate;
    std::setvbuf(file.get(), nullptr, _IOFBF, 1 << 20);

    // The catalogue of the moment, kept for as long as its records are used.
    const std::shared_ptr<const ParamCatalogue> catalogue = session.Catalogue();
    std::string line = ExportHeader(*catalogue, request.keys) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), file.get());

    std::vector<ExportColumn> columns;
    unsigned used = 0;
    for (const std::string& key : request.keys) {
        const int db = ParameterNumber(key.c_str());
        ExportColumn c;
        c.record = FindCatalogueEntry(*catalogue, key.c_str());
        c.database = db;
        c.last.type = -1;
        columns.push_back(std::move(c));
        if (IsDatabase(db)) used |= 1u << db;
    }

    Slice slice;
    const int64_t step = request.step > 0 ? request.step : 1;
    const int64_t endMs = ToMs(request.end);
    const int64_t reportEvery = total / 1000 > 1 ? total / 1000 : 1;  // seconds between gauge updates
    int64_t elapsed = 0, reported = 0;
    ExportResult result = ExportResult::Written;
    for (int64_t at = ToMs(request.start); at <= endMs; at += step) {
        if (stop.StopRequested()) {
            result = ExportResult::Stopped;
            break;
        }
        const Instant now = FromMs(at);
        line.clear();
        AppendInstantText(line, now);
        for (int d = 0; d < kDatabases; ++d)
            if (used & (1u << d)) ReadSlice(session, now, d, slice);
        // As ReadValue reads each key from its database's sample.
        for (ExportColumn& c : columns) {
            line += '\t';
            if (!c.record || c.database < 0 || c.database > 3) continue;
            const SampleBuffer& b = slice.buffers[c.database];
            if (!IsCurrent(StatusWord(b))) continue;
            const SampleSection& third = b.section[2];
            if (!c.prepared) {
                c.value = PreparedValue(third, c.record->progId);
                c.prepared = true;
            }
            const DecodedValue v = c.value.Decode(third);
            if (HasNoScale(*c.record)) {
                line += NumericValue(v) != 0 ? '1' : '0';
                continue;
            }
            if (!SameValue(v, c.last)) {
                c.value.Format(v, c.text);
                c.last = v;
            }
            line += c.text;
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), file.get());
        elapsed += step;
        if (elapsed / 1000 - reported >= reportEvery) {
            reported = elapsed / 1000;
            progress.Progress(reported);
        }
        if (at > endMs - step) break;  // the next step would pass the end (and at + step could overflow)
    }
    // A file that could not take every line (a full disk) is not reported as written.
    bool failed = std::fflush(file.get()) != 0 || std::ferror(file.get());
    failed = std::fclose(file.release()) != 0 || failed;
    if (failed && result == ExportResult::Written) result = ExportResult::CannotCreate;
    progress.Progress(elapsed / 1000);
    return result;
}

bool OpenExportFile(const std::string& path) {
    return platform::ShellOpen(platform::ShellTarget::Spreadsheet, path) ||
           platform::ShellOpen(platform::ShellTarget::TextEditor, path);
}
