#include "tables/model/export.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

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
    const bool after = in.startEpochMs && in.endEpochMs ? *in.startEpochMs > *in.endEpochMs
                                                        : ToMs(in.start) > ToMs(in.end);
    if (after) return &kStartAfterEnd;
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

// ExportInstantText appended to a line, without a string of its own.
void AppendExportInstantText(std::string& line, const Instant& at) {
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

std::string ExportInstantText(const Instant& at) {
    // "%2.2d.%2.2d.%4.4d\t%2.2d.%2.2d.%2.2d.%3.3d", without printf: it runs
    // once per line of an export.
    std::string text;
    AppendExportInstantText(text, at);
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
    bool bit = false;  // reads "1" or "0"
    bool prepared = false;
    PreparedValue value;
    DecodedValue last;
    std::string text;
};

bool SameValue(const DecodedValue& a, const DecodedValue& b) {
    return a.type == b.type && std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// The lines read per series call, and the bytes gathered per write.
constexpr int kBlockLines = 1024;
constexpr size_t kWriteBytes = size_t{1} << 20;

// The samples of one block of lines of one database, fitted to its
// descriptor once for the whole export.
class BlockBuffers {
public:
    BlockBuffers() = default;
    BlockBuffers(const BlockBuffers&) = delete;
    BlockBuffers& operator=(const BlockBuffers&) = delete;
    ~BlockBuffers() {
        for (SampleBuffer& b : m_buffers) FreeBuffer(b);
    }
    void Prepare(DbHandle handle, int lines) {
        m_buffers.resize(static_cast<size_t>(lines));
        for (SampleBuffer& b : m_buffers) {
            InitBuffer(b);
            PrepareBuffer(handle, b);
            m_pointers.push_back(&b);
        }
    }
    SampleBuffer* const* Pointers() const { return m_pointers.data(); }
    const SampleBuffer& operator[](int i) const { return m_buffers[static_cast<size_t>(i)]; }

private:
    std::vector<SampleBuffer> m_buffers;
    std::vector<SampleBuffer*> m_pointers;
};

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The session's instants of the lines of a block, which lie step ms of
// elapsed time apart from the epoch ms first. Where the clock keeps one
// offset from UTC over the block (every block of an ordinary day) they
// are the first's instant moved on by whole steps; a block the clock
// changes in converts each line through the zone, so both passes of a
// repeated hour are named as the clock showed them.
class BlockInstants {
public:
    BlockInstants(int64_t first, int64_t step, int lines, bool utc) : m_first(first), m_step(step), m_utc(utc) {
        const int64_t last = first + (lines - 1) * step;
        m_steady = utc || ((lines - 1) * step <= kDayMs && dbLocalOffsetMs(first) == dbLocalOffsetMs(last));
        Instant at;
        dbEpochMsToInstant(first, utc ? 1 : 0, &at.day, &at.time);
        m_firstMs = ToMs(at);
    }
    Instant operator()(int line) const {
        if (m_steady) return FromMs(m_firstMs + line * m_step);
        Instant at;
        dbEpochMsToInstant(m_first + line * m_step, m_utc ? 1 : 0, &at.day, &at.time);
        return at;
    }

private:
    int64_t m_first, m_step, m_firstMs = 0;
    bool m_utc, m_steady = false;
};

} // namespace

ExportResult RunExport(const DataSession& session, const ExportRequest& request, const StopToken& stop,
                       JobProgress& progress) {
    // The lines step in elapsed time from the start: on the night the clock
    // goes back both passes of the repeated hour are written, and none of
    // an hour it skips. An end in a repeated hour counts as its first pass
    // unless its epoch ms are given.
    const bool utc = session.Gmt();
    const int64_t step = request.step > 0 ? request.step : 1;
    const int64_t first = request.startEpochMs ? *request.startEpochMs
                                               : dbInstantToEpochMs(request.start.day, request.start.time, utc ? 1 : 0);
    const int64_t last =
        request.endEpochMs ? *request.endEpochMs : dbInstantToEpochMs(request.end.day, request.end.time, utc ? 1 : 0);
    // The start's line is always written (an end in an hour the clock
    // skips may lie before a start there).
    const int64_t lines = last > first ? (last - first) / step + 1 : 1;
    const int64_t total = last > first ? FloorDiv(last, 1000) - FloorDiv(first, 1000) : 0;
    progress.Range(total);
    // Only a regular file (or none) is written: a FIFO there would block
    // the worker for ever, and with it the dialog's Close.
    std::unique_ptr<std::FILE, FileCloser> file(platform::OpenFile(request.path, "wb"));
    if (!file) return ExportResult::CannotCreate;
    // The lines are gathered here and written in large pieces.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::string out;
    out.reserve(kWriteBytes + 4096);
    bool failed = false;
    auto write = [&] {
        if (!failed && !out.empty()) failed = std::fwrite(out.data(), 1, out.size(), file.get()) != out.size();
        out.clear();
    };

    // The catalogue of the moment, kept for as long as its records are used.
    const std::shared_ptr<const ParamCatalogue> catalogue = session.Catalogue();
    out = ExportHeader(*catalogue, request.keys) + "\r\n";

    std::vector<ExportColumn> columns;
    unsigned used = 0;
    for (const std::string& key : request.keys) {
        const int db = ParameterNumber(key.c_str());
        ExportColumn c;
        c.record = FindCatalogueEntry(*catalogue, key.c_str());
        c.database = db;
        c.bit = c.record && HasNoScale(*c.record);
        c.last.type = -1;
        columns.push_back(std::move(c));
        if (IsDatabase(db)) used |= 1u << db;
    }
    BlockBuffers blocks[kDatabases];
    for (int d = 0; d < kDatabases; ++d)
        if (used & (1u << d)) blocks[d].Prepare(session.Handle(d), static_cast<int>(lines < kBlockLines ? lines : kBlockLines));

    const int64_t reportEvery = total / 1000 > 1 ? total / 1000 : 1;  // seconds between gauge updates
    int64_t elapsed = 0, reported = 0;
    ExportResult result = ExportResult::Written;
    for (int64_t line0 = 0; line0 < lines && result == ExportResult::Written && !failed; line0 += kBlockLines) {
        const int n = static_cast<int>(lines - line0 < kBlockLines ? lines - line0 : kBlockLines);
        // Each block resumes the series at its first line's UTC instant,
        // which names the elapsed instant exactly.
        const int64_t blockFirst = first + line0 * step;
        Instant from;
        dbEpochMsToInstant(blockFirst, 1, &from.day, &from.time);
        for (int d = 0; d < kDatabases; ++d)
            if (used & (1u << d)) ReadSeriesUtc(session.Handle(d), from, step, n, blocks[d].Pointers(), true, kValuesOnly);
        const BlockInstants instants(blockFirst, step, n, utc);

        for (int i = 0; i < n; ++i) {
            if (stop.StopRequested()) {
                result = ExportResult::Stopped;
                break;
            }
            AppendExportInstantText(out, instants(i));
            // The sample of each used database, where it is current (the
            // values' section carries the sample's status).
            const SampleSection* current[kDatabases] = {};
            for (int d = 0; d < kDatabases; ++d) {
                if (!(used & (1u << d))) continue;
                const SampleSection& third = blocks[d][i].section[2];
                if (IsCurrent(SectionStatus(third))) current[d] = &third;
            }
            // As ReadValue reads each key from its database's sample.
            for (ExportColumn& c : columns) {
                out += '\t';
                if (!c.record || !IsDatabase(c.database) || !current[c.database]) continue;
                const SampleSection& third = *current[c.database];
                if (!c.prepared) {
                    c.value = PreparedValue(third, c.record->progId);
                    c.prepared = true;
                }
                const DecodedValue v = c.value.Decode(third);
                if (c.bit) {
                    out += NumericValue(v) != 0 ? '1' : '0';
                    continue;
                }
                if (!SameValue(v, c.last)) {
                    c.value.Format(v, c.text);
                    c.last = v;
                }
                out += c.text;
            }
            out += "\r\n";
            if (out.size() >= kWriteBytes) write();
            elapsed += step;
            if (elapsed / 1000 - reported >= reportEvery) {
                reported = elapsed / 1000;
                progress.Progress(reported);
            }
        }
    }
    write();
    // A file that could not take every line (a full disk) is not reported as written.
    failed = std::fflush(file.get()) != 0 || std::ferror(file.get()) || failed;
    failed = std::fclose(file.release()) != 0 || failed;
    if (failed && result == ExportResult::Written) result = ExportResult::CannotCreate;
    progress.Progress(elapsed / 1000);
    return result;
}

bool OpenExportFile(const std::string& path) {
    return platform::ShellOpen(platform::ShellTarget::Spreadsheet, path) ||
           platform::ShellOpen(platform::ShellTarget::TextEditor, path);
}
