// The table window's model and the export to "Export.xls" without a
// window, on small stations whose every value the tests chose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "clock_change_fixture.h"
#include "faults.h"
#include "guards.h"
#include "platform/process.h"
#include "station_fixture.h"
#include "data/sample.h"
#include "tables/model/export.h"
#include "tables/model/tablelayout.h"
#include "tables/model/tablemodel.h"
#include "tables/model/tablestate.h"
#include "station_clock.h"
#include "tempdir.h"

namespace {

constexpr int32_t H(int h, int m = 0, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

Instant At(uint16_t day, int32_t time) {
    Instant i;
    i.day = day;
    i.time = time;
    return i;
}

const uint16_t kDay = testsupport::SampleDay();

class ExportStation : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::WriteSampleStation(dir.path());
        const std::string a = dir / "cam1", b = dir / "cam2";
        const char* paths[4] = {a.c_str(), b.c_str(), "", ""};
        session.Reconnect(paths);
    }
    void TearDown() override { session.CloseAllDatabases(); }

    ExportRequest Request(int32_t fromMs, int32_t toMs, int32_t step) {
        ExportRequest r;
        r.keys = {"N1: PT102", "N1: TP101", "N1: RUN117", "N1: DU116", "N2: LT104", "N1: GONE"};
        r.start = At(kDay, H(10) + fromMs);
        r.end = At(kDay, H(10) + toMs);
        r.step = step;
        r.path = dir / "Export.xls";
        return r;
    }

    testsupport::TempDir dir;
    DataSession session;
};

class Sink : public JobProgress {
public:
    void Range(int64_t total) override { range = total; }
    void Progress(int64_t done) override {
        last = done;
        if (stopAfter && done >= 1) stopAfter->RequestStop();
    }
    int64_t range = -1, last = -1;
    StopToken* stopAfter = nullptr;
};

size_t Lines(const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
    return n;
}

} // namespace

TEST_F(ExportStation, FileByteForByte) {
    StopToken stop;
    Sink progress;
    ASSERT_EQ(RunExport(session, Request(0, 1000, 250), stop, progress), ExportResult::Written);
    // Bit parameters read "1"/"0", the missing sample 2 and the parameter
    // the catalogue does not know are empty; N2 reads the second database
    // under the name of the first record with that ProgID.
    EXPECT_EQ(testsupport::ReadFile(dir / "Export.xls"),
              "Date\tTime\tN1: Steam pressure\tN1: Boiler temperature\tN1: Pump running\tN1: Density in kg/m3\t"
              "N2: Drum level\t\r\n"
              "05.03.2024\t10.00.00.000\t13.25\t21.5\t0\t0\t-120\t\r\n"
              "05.03.2024\t10.00.00.250\t14.25\t21.5\t1\t1\t-119\t\r\n"
              "05.03.2024\t10.00.00.500\t\t\t\t\t-118\t\r\n"
              "05.03.2024\t10.00.00.750\t16.25\t21.5\t1\t1\t-117\t\r\n"
              "05.03.2024\t10.00.01.000\t17.25\t21.5\t0\t0\t-116\t\r\n");
    EXPECT_EQ(progress.range, 1);
    EXPECT_EQ(progress.last, 1);
}

// The file as the export reads it line by line: one slice per database
// and instant, each value through ReadValue.
std::string LineByLine(const DataSession& session, const ExportRequest& r) {
    const std::shared_ptr<const ParamCatalogue> catalogue = session.Catalogue();
    std::string out = ExportHeader(*catalogue, r.keys) + "\r\n";
    Slice slice;
    for (int64_t at = ToMs(r.start); at <= ToMs(r.end); at += r.step) {
        const Instant now = FromMs(at);
        out += ExportInstantText(now);
        for (int d = 0; d < 2; ++d) ReadSlice(session, now, d, slice);
        for (const std::string& key : r.keys) {
            out += '\t';
            const ParamRecord* rec = FindCatalogueEntry(*catalogue, key.c_str());
            if (!rec) continue;
            std::string text;
            float number = 0;
            const uint16_t status = ReadValue(slice, rec->progId, ParameterNumber(key.c_str()), &text, &number);
            if (HasNoScale(*rec)) text = number != 0 ? "1" : "0";
            if (!IsCurrent(status)) text.clear();
            out += text;
        }
        out += "\r\n";
    }
    return out;
}

// Two cameras of the demo station's parameters (every value type) at 250
// and 1000 ms; camera 1 pauses for a minute, camera 2 leaves out every
// seventh record.
TEST(ExportFile, ReadsInBlocksWhatLineByLineReadsGive) {
    testsupport::TempDir dir;
    const uint16_t day = testsupport::SampleDay();
    const int64_t from = dvrdb::LocalInstantToEpochMs(day, H(10)), to = from + 10 * 60000;
    for (int cam = 1; cam <= 2; ++cam) {
        dvrdb::Writer w;
        std::string error;
        const int period = cam == 1 ? 250 : 1000;
        ASSERT_TRUE(w.Create(dir / ("cam" + std::to_string(cam)), station::MakeConfig(cam, period, 12, 64, 48, 1), &error));
        std::vector<uint8_t> record;
        for (int64_t t = from, k = 0; t < to; t += period, ++k) {
            if (cam == 1 ? t >= from + 180000 && t < from + 240000 : k % 7 == 3) continue;
            station::FillRecord(w.Config(), 7, t, record);
            ASSERT_TRUE(w.WriteRecord(t, record.data()));
        }
        w.Close();
    }
    DataSession session;
    const std::string a = dir / "cam1", b = dir / "cam2";
    const char* paths[4] = {a.c_str(), b.c_str(), "", ""};
    session.Reconnect(paths);

    ExportRequest r;
    for (const char* id : {"TP101", "PT102", "FT103", "LT104", "ST105", "CNT106", "VP107", "TR108", "EN109", "EV110",
                           "AL111", "ConfigUPO", "OH113", "ID114", "DN115", "DU116", "RUN117", "SP118"})
        r.keys.push_back(std::string("N1: ") + id);
    for (const char* key : {"N2: TP101", "N2: CNT106", "N2: EN109", "N2: RUN117", "N1: GONE"}) r.keys.push_back(key);
    r.path = dir / "Export.xls";
    struct Case { int32_t from, to, step; } cases[] = {
        {H(9, 59, 50, 100), H(10, 10, 5), 250},  // before, across and after the records
        {H(10, 2, 50), H(10, 4, 10, 7), 100},   // the pause, on steps between records
        {H(10), H(10, 10), 1000},
        {H(10, 1), H(10, 1, 30), 40},
        {H(10, 0, 0, 1), H(10, 9, 59), 333},
        {H(9), H(11), 60000},
    };
    for (const Case& c : cases) {
        r.start = At(day, c.from);
        r.end = At(day, c.to);
        r.step = c.step;
        StopToken stop;
        Sink progress;
        ASSERT_EQ(RunExport(session, r, stop, progress), ExportResult::Written);
        EXPECT_EQ(testsupport::ReadFile(r.path), LineByLine(session, r)) << "step " << c.step;
    }
    session.CloseAllDatabases();
}

namespace {

using testsupport::kAutumn;
using testsupport::kSpring;
using testsupport::WriteAroundMidnights;

// The session on one database, as its first.
void ConnectFirst(DataSession& session, const std::string& folder) {
    const char* paths[4] = {folder.c_str(), "", "", ""};
    session.Reconnect(paths);
}

} // namespace

// Berlin: on 25 October 2026 the clock goes back from 03:00 CEST to 02:00
// CET, on 29 March 2026 on from 02:00 CET to 03:00 CEST. The lines step in
// elapsed time: both passes of the repeated hour, nothing of the skipped
// one, each line the record of its own moment and the time the clock
// showed then.
TEST(ExportFile, StepsInElapsedTimeAcrossTheClockChanges) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAroundMidnights(dir / "cam1", {kSpring, kAutumn}));
    DataSession session;
    ConnectFirst(session, dir / "cam1");

    // The local instant and text the clock shows at epoch ms.
    auto local = [](int64_t epochMs, Instant* at) {
        const time_t seconds = static_cast<time_t>(epochMs / 1000);
        std::tm tm{};
        localtime_r(&seconds, &tm);
        if (at) *at = At(DayNumber(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900),
                         H(tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(epochMs % 1000)));
        char text[64];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d\t%02d.%02d.%02d.%03d", tm.tm_mday, tm.tm_mon + 1,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(epochMs % 1000));
        return std::string(text);
    };
    struct Case { int64_t midnight, from, to; int32_t step; int64_t lines; } cases[] = {
        // 01:50 CEST .. 03:10 CET: 02:00 .. 02:50 twice.
        {kAutumn, 110 * 60000, 250 * 60000, 600000, 15},
        // 02:58 CEST .. 03:00 CET a second apart, over several blocks.
        {kAutumn, 178 * 60000, 240 * 60000, 1000, 3721},
        // 01:50 CET .. 03:10 CEST: the next line after 01:50 is 03:00.
        {kSpring, 110 * 60000, 130 * 60000, 600000, 3},
    };
    for (const Case& c : cases) {
        ExportRequest r;
        r.keys = {"N1: CNT106"};
        local(c.midnight + c.from, &r.start);
        local(c.midnight + c.to, &r.end);
        r.step = c.step;
        r.path = dir / "Export.xls";
        StopToken stop;
        Sink progress;
        ASSERT_EQ(RunExport(session, r, stop, progress), ExportResult::Written);
        std::string expected = "Date\tTime\tN1: Units produced\r\n";
        for (int64_t k = 0; k < c.lines; ++k) {
            const int64_t t = c.midnight + c.from + k * c.step;
            expected += local(t, nullptr) + '\t';
            if ((t - c.midnight) % 60000 == 0) expected += std::to_string((t - c.midnight) / 1000);
            expected += "\r\n";
        }
        EXPECT_EQ(testsupport::ReadFile(r.path), expected) << "step " << c.step;
        EXPECT_EQ(progress.range, (c.to - c.from) / 1000);
    }
    // A trend's selection from 02:50 CEST to 02:10 CET, its ends' epoch ms
    // given: 02:50, 02:00 and 02:10 of the second pass (by the times of day
    // alone only the start's line).
    ExportRequest r;
    r.keys = {"N1: CNT106"};
    local(kAutumn + 170 * 60000, &r.start);
    local(kAutumn + 190 * 60000, &r.end);
    r.startEpochMs = kAutumn + 170 * 60000;
    r.endEpochMs = kAutumn + 190 * 60000;
    r.step = 600000;
    r.path = dir / "Export.xls";
    StopToken stop;
    Sink progress;
    ASSERT_EQ(RunExport(session, r, stop, progress), ExportResult::Written);
    std::string expected = "Date\tTime\tN1: Units produced\r\n";
    for (const int minutes : {170, 180, 190})
        expected += local(kAutumn + minutes * 60000, nullptr) + '\t' + std::to_string(minutes * 60) + "\r\n";
    EXPECT_EQ(testsupport::ReadFile(r.path), expected);
    session.CloseAllDatabases();
}

// The table's time columns step in elapsed time as the export's lines do:
// on the autumn night both runs of the repeated hour, each labelled with
// its offset, and on the spring night no skipped hour; each column shows
// the record of its own moment. Stepping moves by elapsed time, into the
// second run and back.
TEST(TableModel, ColumnsStepInElapsedTimeAcrossTheClockChanges) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAroundMidnights(dir / "cam1", {kSpring, kAutumn}));
    DataSession session;
    ConnectFirst(session, dir / "cam1");

    auto labels = [](const char* const (&texts)[13]) { return std::vector<std::string>(texts, texts + 13); };
    const char* const autumnLabels[13] = {
        "01:50:00.000",     "02:00:00.000 +02", "02:10:00.000 +02", "02:20:00.000 +02", "02:30:00.000 +02",
        "02:40:00.000 +02", "02:50:00.000 +02", "02:00:00.000 +01", "02:10:00.000 +01", "02:20:00.000 +01",
        "02:30:00.000 +01", "02:40:00.000 +01", "02:50:00.000 +01"};
    const char* const springLabels[13] = {"01:50:00.000", "03:00:00.000", "03:10:00.000", "03:20:00.000",
                                          "03:30:00.000", "03:40:00.000", "03:50:00.000", "04:00:00.000",
                                          "04:10:00.000", "04:20:00.000", "04:30:00.000", "04:40:00.000",
                                          "04:50:00.000"};
    struct Case { int64_t midnight; const char* const (&labels)[13]; } cases[] = {{kAutumn, autumnLabels},
                                                                                  {kSpring, springLabels}};
    for (const Case& c : cases) {
        TableModel model(14);
        model.SetPeriod(600000);
        // 01:50 local, an hour before the change either way.
        uint16_t day;
        int32_t time;
        dbEpochMsToInstant(c.midnight + 110 * 60000, 0, &day, &time);
        model.SetStart(At(day, time));
        model.SetRows(TableRows(*session.Catalogue(), {"N1: CNT106"}));
        model.ReadValues(session);
        EXPECT_EQ(model.TimeHeader(), labels(c.labels));
        std::vector<std::string> values, expected;
        for (int i = 0; i < 13; ++i) {
            values.push_back(model.Cells()[0][static_cast<size_t>(i)].text);
            expected.push_back(std::to_string((110 + 10 * i) * 60));  // the seconds of its own moment
        }
        EXPECT_EQ(values, expected);
        // Seven steps on: the first column is the seventh, in the second run
        // of a repeated hour; seven back: where it was.
        model.Step(7);
        model.ReadValues(session);
        EXPECT_EQ(model.TimeHeader()[0], c.labels[7]);
        EXPECT_EQ(model.Cells()[0][0].text, std::to_string((110 + 70) * 60));
        model.Step(-7);
        EXPECT_EQ(model.TimeHeader()[0], "01:50:00.000");
    }
    // The window's cells show the offset under the time.
    EXPECT_EQ(TimeHeaderCellText("02:00:00.000 +01"), "02:00:00.000\n+01");
    EXPECT_EQ(TimeHeaderCellText("02:00:00.000"), "02:00:00.000");
    session.CloseAllDatabases();
}

// The strip over the autumn night's columns: each slot shows the picture of
// its own moment, in the second pass of the repeated hour too (a slot read
// by its local time would show the first pass's picture there).
TEST(TableStrip, PicturesOfBothPassesOfTheRepeatedHour) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAroundMidnights(dir / "cam1", {kAutumn}, true));
    DataSession session;
    ConnectFirst(session, dir / "cam1");
    TableModel model(14);
    model.SetPeriod(600000);
    uint16_t day;
    int32_t time;
    dbEpochMsToInstant(kAutumn + 110 * 60000, 0, &day, &time);  // 01:50 CEST
    model.SetStart(At(day, time));
    // 2400 pixels: 13 slots ten minutes apart, 01:50 .. 02:50 CEST, 02:00 .. 02:50 CET.
    PictureStrip strip;
    SampleBuffer buffer;
    InitBuffer(buffer);
    PictureCache cache;
    ASSERT_EQ(FillTableStrip(session, 0, 2400, model, strip, buffer, cache), 13);
    std::vector<int> greys, expected;
    for (int j = 0; j < 13; ++j) {
        const PicturePixels& p = strip.Slot(j).Bitmap();
        greys.push_back(p.Empty() ? -1 : static_cast<int>(p.At(p.width / 2, p.height / 2) & 0xFF));
        expected.push_back(testsupport::PictureGrey(110 + 10 * j));
    }
    for (int j = 0; j < 13; ++j) EXPECT_NEAR(greys[static_cast<size_t>(j)], expected[static_cast<size_t>(j)], 3) << j;
    FreeBuffer(buffer);
    session.CloseAllDatabases();
}

TEST_F(ExportStation, LinesEndOnlyOnWholeSteps) {
    struct Case { int32_t from, to, step; size_t lines; int64_t seconds; } cases[] = {
        {500, 500, 250, 1, 0},              // start equal to end: one line
        {0, 1000000, 500000, 3, 1000},     // start, +500 s, +1000 s
        {0, 999000, 500000, 2, 999},
        {0, 999, 1000, 1, 0},
        {0, 1000, 40, 26, 1},
    };
    for (const Case& c : cases) {
        StopToken stop;
        Sink progress;
        ASSERT_EQ(RunExport(session, Request(c.from, c.to, c.step), stop, progress), ExportResult::Written);
        EXPECT_EQ(Lines(testsupport::ReadFile(dir / "Export.xls")), c.lines + 1) << c.to << " " << c.step;
        EXPECT_EQ(progress.range, c.seconds);
    }
    // Across midnight: the date changes with the instant.
    StopToken stop;
    Sink progress;
    ExportRequest r = Request(0, 0, 1000);
    r.start = At(kDay, H(23, 59, 59));
    r.end = At(kDay + 1, H(0, 0, 1));
    ASSERT_EQ(RunExport(session, r, stop, progress), ExportResult::Written);
    const std::string text = testsupport::ReadFile(dir / "Export.xls");
    EXPECT_NE(text.find("\r\n05.03.2024\t23.59.59.000\t"), std::string::npos);
    EXPECT_NE(text.find("\r\n06.03.2024\t00.00.01.000\t"), std::string::npos);
    EXPECT_EQ(Lines(text), 4u);
}

TEST_F(ExportStation, StopKeepsThePartialFileAndAFolderThatIsNotThereFails) {
    StopToken stop;
    Sink progress;
    progress.stopAfter = &stop;
    ASSERT_EQ(RunExport(session, Request(0, 100000, 1000), stop, progress), ExportResult::Stopped);
    const std::string text = testsupport::ReadFile(dir / "Export.xls");
    EXPECT_EQ(Lines(text), 2u);  // the header and the line before the stop
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    StopToken again;
    ExportRequest r = Request(0, 1000, 250);
    r.path = dir / "missing/Export.xls";
    EXPECT_EQ(RunExport(session, r, again, progress), ExportResult::CannotCreate);
    // A file that opens but cannot take the lines (a full disk, at any
    // point) is not reported as written.
    r.path = dir / "Export.xls";
    for (uint64_t room : {0, 10, 100, 200}) {
        const testsupport::ChildEnd end = testsupport::RunInChild([&] {
            testsupport::FileSizeLimit limit(room);
            StopToken s;
            return RunExport(session, r, s, progress) == ExportResult::CannotCreate ? 0 : 1;
        });
        ASSERT_TRUE(end.exited) << end.Describe();
        EXPECT_EQ(end.code, 0) << "room for " << room << " bytes";
    }
    // What is not a regular file is refused, and a FIFO never blocks the
    // worker (and with it the dialog's Close).
    testsupport::Fifo fifo(dir / "fifo.xls");
    ASSERT_TRUE(fifo.Made());
    for (const std::string& path : {fifo.Path(), std::string("/dev/full"), dir.MakeDir("folder.xls")}) {
        r.path = path;
        ExportResult result = ExportResult::Written;
        ASSERT_TRUE(testsupport::FinishesWithin(5000, fifo, [&] { result = RunExport(session, r, again, progress); }))
            << path << ": waited on a fifo";
        EXPECT_EQ(result, ExportResult::CannotCreate) << path;
    }
}

TEST(ExportInput, ChecksInOrderAndTheManualStep) {
    EXPECT_EQ(ManualStep("250"), 250);
    EXPECT_EQ(ManualStep("  12 ms"), 12);
    EXPECT_EQ(ManualStep(""), 0);
    EXPECT_EQ(ManualStep("abc"), 0);
    EXPECT_EQ(ManualStep("-40"), -40);
    EXPECT_EQ(ManualStep("99999999999"), 0);  // past int: refused, never undefined

    ExportInput ok;
    ok.keys = 1;
    ok.startSet = ok.endSet = true;
    ok.start = At(10, 5000);
    ok.end = At(10, 5000);
    EXPECT_EQ(CheckExport(ok), nullptr);  // equal instants are allowed
    EXPECT_EQ(ExportStep(ok), 250);
    struct Case { const char* manualText; bool manual; size_t keys; bool endSet; Instant end; const ExportMessage* m; };
    const Case cases[] = {
        {"0", true, 1, true, ok.end, &kBadSampling},
        {"", true, 0, false, ok.end, &kBadSampling},  // the step is checked first
        {"x9", true, 1, true, ok.end, &kBadSampling},
        {"0", false, 1, true, ok.end, nullptr},       // the text does not count without the tick
        {"40", true, 0, true, ok.end, &kNotDefined},
        {"40", true, 1, false, ok.end, &kNotDefined},
        {"40", true, 1, true, At(10, 4999), &kStartAfterEnd},
        {"40", true, 1, true, At(9, 86399999), &kStartAfterEnd},
    };
    for (const Case& c : cases) {
        ExportInput in = ok;
        in.manual = c.manual;
        in.manualText = c.manualText;
        in.keys = c.keys;
        in.endSet = c.endSet;
        in.end = c.end;
        EXPECT_EQ(CheckExport(in), c.m) << c.manualText << " " << c.keys;
    }
    // Ends whose epoch ms are known are checked by them: an interval from the
    // first pass of a repeated hour into the second ends after it starts.
    ExportInput across = ok;
    across.start = At(10, H(2, 50));
    across.end = At(10, H(2, 10));
    EXPECT_EQ(CheckExport(across), &kStartAfterEnd);
    across.startEpochMs = 1000000;
    across.endEpochMs = 1000000 + 20 * 60000;
    EXPECT_EQ(CheckExport(across), nullptr);
    across.endEpochMs = 1000000 - 1;
    EXPECT_EQ(CheckExport(across), &kStartAfterEnd);

    ExportInput manual = ok;
    manual.manual = true;
    manual.manualText = "40";
    EXPECT_EQ(ExportStep(manual), 40);
    ok.choice = 0;
    EXPECT_EQ(ExportStep(ok), 500000);
    EXPECT_EQ(ExportSeconds(At(1, 999), At(2, 1000)), 86401);
}

// The file read back by the spreadsheet engines the program opens it with,
// with the options the program passes, in a German desktop: 13.25 stays a
// number, the date and time stay what the file says.
TEST_F(ExportStation, SpreadsheetsReadNumbersInAGermanDesktop) {
    StopToken stop;
    Sink progress;
    ASSERT_EQ(RunExport(session, Request(0, 1000, 250), stop, progress), ExportResult::Written);
    const std::string file = dir / "Export.xls";

    // The German locale, made in the test's own folder when the system has none.
    int code = -1;
    const std::string locales = dir.MakeDir("locales");
    platform::RunAndWait(("localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8").c_str(), code);
    if (code != 0) GTEST_SKIP() << "localedef cannot make de_DE.UTF-8";
    testsupport::EnvGuard locpath("LOCPATH", locales);
    testsupport::EnvGuard lang("LANG", std::string("de_DE.UTF-8"));
    testsupport::EnvGuard all("LC_ALL", std::nullopt);
    testsupport::EnvGuard numeric("LC_NUMERIC", std::nullopt);
    testsupport::EnvGuard spreadsheet("TRAKVUE_SPREADSHEET", std::nullopt);

    const std::vector<std::vector<std::string>> commands =
        platform::ShellCommands(platform::ShellTarget::Spreadsheet, file);
    int engines = 0;
    // Gnumeric: the importer it picks for the file by itself, as the
    // program starts it with nothing but the file.
    if (platform::ProgramOnPath("ssconvert")) {
        ++engines;
        bool gnumericListed = false;
        for (const auto& c : commands) gnumericListed |= c.front() == "gnumeric" && c.back() == file;
        EXPECT_TRUE(gnumericListed);
        const std::string out = dir / "gnumeric.xml";
        ASSERT_TRUE(platform::RunAndWait(
            ("ssconvert -T Gnumeric_XmlIO:sax:0 \"" + file + "\" \"" + out + "\"").c_str(), code));
        ASSERT_EQ(code, 0);
        const std::string xml = testsupport::ReadFile(out);
        auto cell = [&](int row, int col) {
            std::smatch m;
            const std::regex re("<gnm:Cell Row=\"" + std::to_string(row) + "\" Col=\"" + std::to_string(col) +
                                "\" ValueType=\"([0-9]+)\"[^>]*>([^<]*)</gnm:Cell>");
            return std::regex_search(xml, m, re) ? m[1].str() + ":" + m[2].str() : std::string("none");
        };
        EXPECT_EQ(cell(0, 2), "60:N1: Steam pressure");
        EXPECT_EQ(cell(1, 2), "40:13.25");   // 40: a number
        EXPECT_EQ(cell(1, 3), "40:21.5");
        EXPECT_EQ(cell(2, 4), "40:1");
        EXPECT_EQ(cell(2, 6), "40:-119");
        EXPECT_EQ(cell(3, 1), "60:10.00.00.500");  // 60: a text
        EXPECT_EQ(cell(3, 2), "none");             // an empty cell
        EXPECT_EQ(cell(5, 2), "40:17.25");
    }
    // LibreOffice: its import filter, exactly as the program passes it.
    if (platform::ProgramOnPath("soffice")) {
        ++engines;
        std::string filter;
        for (const auto& c : commands)
            if (c.front() == "libreoffice")
                for (const std::string& a : c)
                    if (a.rfind("--infilter=", 0) == 0) filter = a;
        ASSERT_FALSE(filter.empty());
        const std::string profile = dir.MakeDir("profile");
        ASSERT_TRUE(platform::RunAndWait(("soffice -env:UserInstallation=file://" + profile + " --headless \"" +
                                          filter + "\" --convert-to fods --outdir \"" + dir.path() + "\" \"" +
                                          file + "\"").c_str(),
                                         code));
        ASSERT_EQ(code, 0);
        const std::string xml = testsupport::ReadFile(dir / "Export.fods");
        // The cells of the first data line, in order.
        const size_t row = xml.find("<table:table-row", xml.find("N1: Steam pressure"));
        const std::string line = xml.substr(row, xml.find("</table:table-row>", row) - row);
        std::vector<std::string> cells;
        auto attribute = [](const std::string& tag, const std::string& name) {
            std::smatch m;
            return std::regex_search(tag, m, std::regex(" " + name + "=\"([^\"]*)\"")) ? m[1].str() : std::string();
        };
        const std::regex re("<table:table-cell[^>]*>");
        for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it) {
            const std::string tag = it->str();
            const std::string repeated = attribute(tag, "table:number-columns-repeated");
            for (int n = repeated.empty() ? 1 : std::stoi(repeated); n > 0; --n)
                cells.push_back(attribute(tag, "office:value-type") + ":" + attribute(tag, "office:value"));
        }
        EXPECT_EQ(cells, (std::vector<std::string>{"string:", "string:", "float:13.25", "float:21.5", "float:0",
                                                   "float:0", "float:-120"}));
    }
    if (engines == 0) GTEST_SKIP() << "no spreadsheet engine (gnumeric or LibreOffice)";
}

TEST(TableModel, RowsOverrideAndDatabases) {
    std::vector<std::string> refs = {"N1: TP101", "N3: X", "N2:PT102"};
    ApplyDatabaseOverride(refs, 1);
    EXPECT_EQ(refs, (std::vector<std::string>{"N2: TP101", "N2: X", "N2: T102"}));  // two characters after ':'
    std::vector<std::string> kept = {"N1: TP101"};
    ApplyDatabaseOverride(kept, -1);
    EXPECT_EQ(kept[0], "N1: TP101");

    testsupport::TempDir dir;
    testsupport::SmallStation st(dir.path(), 1, 250);
    st.Close();
    DataSession session;
    const std::string a = st.Folder(1);
    const char* paths[4] = {a.c_str(), "", "", ""};
    session.Reconnect(paths);
    const std::vector<TableRow> rows = TableRows(*session.Catalogue(), {"N1: TP101", "N4: DN115", "N2: NONE"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "N1: Boiler temperature");
    EXPECT_EQ(rows[0].units, "\xC2\xB0" "C");
    EXPECT_EQ(rows[1].label, "N4: Density");
    EXPECT_EQ(rows[1].units, "kg/m3");
    EXPECT_FALSE(rows[2].found);
    EXPECT_EQ(rows[2].label, "");
    EXPECT_EQ(UsedDatabases(rows), 0b1011u);
    session.CloseAllDatabases();
}

TEST_F(ExportStation, TableValuesOneSlicePerDatabaseAndColumn) {
    TableModel model(14);
    model.SetPeriod(250);
    model.SetStart(At(kDay, H(10)));
    model.SetRows(TableRows(*session.Catalogue(), {"N1: PT102", "N1: RUN117", "N2: LT104", "N1: GONE", "N1: TP101"}));
    model.ReadValues(session);
    EXPECT_EQ(model.SliceReads(), 2 * 13);  // two databases, thirteen time columns, whatever the item count
    const auto& cells = model.Cells();
    EXPECT_EQ(cells[0][0].text, "13.25");
    EXPECT_EQ(cells[1][1].text, "1");
    EXPECT_EQ(cells[2][8].text, "-112");
    EXPECT_TRUE(cells[0][2].set);  // the missing sample: set, and empty
    EXPECT_EQ(cells[0][2].text, "");
    EXPECT_EQ(cells[2][9].text, "");  // past the recording
    EXPECT_FALSE(cells[3][0].set);    // not in the catalogue: left alone
    // A value that was shown and is not current after a step is cleared.
    EXPECT_EQ(cells[0][3].text, "16.25");
    model.Step(-1);
    model.Step(+1);
    model.Step(+1);  // column 2 is now 10:00:00.750, column 1 the missing sample
    model.ReadValues(session);
    EXPECT_TRUE(model.Cells()[0][1].set);
    EXPECT_EQ(model.Cells()[0][1].text, "");
    EXPECT_EQ(model.TimeHeader()[1], "10:00:00.500");

    // A frame without items reads nothing.
    model.SetRows({});
    model.ReadValues(session);
    EXPECT_EQ(model.SliceReads(), 0);
}

// The export and ReadValue print values without printf where the format
// allows it: the texts are printf's, for every value type of the station.
TEST(PreparedValue, PrintsWhatReadValuePrints) {
    testsupport::TempDir dir;
    testsupport::SmallStation st(dir.path(), 1, 250);
    const std::vector<std::map<std::string, double>> samples = {
        {{"TP101", 13.25}, {"PT102", 0.125}, {"FT103", -5}, {"LT104", -32768}, {"ST105", 65535}, {"CNT106", 4e9},
         {"VP107", 255}, {"TR108", -128}, {"EN109", 5e12}, {"EV110", -1e15}, {"AL111", 7}, {"ConfigUPO", 0x21},
         {"OH113", 4294967295.0}, {"DN115", -0.05}, {"SP118", 1e30}},
        {{"TP101", std::nan("")}, {"PT102", -0.0}, {"FT103", 2147483647}, {"DN115", 0.25}, {"SP118", -1e-30}},
        {{"TP101", 1e38}, {"PT102", 2.675}, {"CNT106", 3000000000.0}, {"DN115", 999.95}},
    };
    for (size_t k = 0; k < samples.size(); ++k) st.Record(1, At(kDay, H(10) + 250 * static_cast<int>(k)), samples[k]);
    st.Close();
    DataSession session;
    const std::string a = st.Folder(1);
    const char* paths[4] = {a.c_str(), "", "", ""};
    session.Reconnect(paths);
    const std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    Slice slice;
    for (size_t k = 0; k < samples.size(); ++k) {
        ReadSlice(session, At(kDay, H(10) + 250 * static_cast<int>(k)), 0, slice);
        for (int i = 0; i < cat->count; ++i) {
            const char* id = cat->records[i].progId;
            // printf's text of the value, through its format.
            std::string format, fast, read;
            const std::string expected =
                FormatValue(ValueByName(slice.buffers[0].section[2], id, &format), format.c_str());
            const PreparedValue prepared(slice.buffers[0].section[2], id);
            prepared.Format(prepared.Decode(slice.buffers[0].section[2]), fast);
            EXPECT_EQ(fast, expected) << id << " sample " << k;
            float number;
            ReadValue(slice, id, 0, &read, &number);
            EXPECT_EQ(read, expected) << id << " sample " << k;
        }
    }
    session.CloseAllDatabases();
}

// A number reader kept over the samples of two databases (their values
// laid out in opposite orders) and a sample that is not there reads what
// the parameter looked up by name in each sample gives, for every
// parameter of the station.
TEST(NumberReader, ReadsWhatTheLookupByNameReads) {
    // The number looked up by name, each sample anew, and the status.
    const auto byName = [](const SampleBuffer& b, const char* progId, float* number) -> uint16_t {
        if (!b.section[0].current) return 0;
        const SampleSection& third = b.section[2];
        *number = third.data ? static_cast<float>(NumericValue(ValueByName(third, progId, nullptr))) : 0.0f;
        return StatusWord(b);
    };
    testsupport::TempDir dir;
    testsupport::SmallStation st(dir.path(), 2, 250, 2);
    st.Record(1, At(kDay, H(10)), {{"TP101", 13.25}, {"FT103", -5}, {"ConfigUPO", 0x21}, {"EN109", 5e12}});
    st.Record(1, At(kDay, H(10) + 250), {{"TP101", 14.5}, {"LT104", -300}, {"ConfigUPO", 0x01}});
    st.Record(2, At(kDay, H(10) + 500), {{"TP101", -1}, {"ST105", 2999}, {"ConfigUPO", 0x20}});
    st.Close();
    DataSession session;
    const std::string a = st.Folder(1), b = st.Folder(2);
    const char* paths[4] = {a.c_str(), b.c_str(), "", ""};
    session.Reconnect(paths);
    const std::shared_ptr<const ParamCatalogue> cat = session.Catalogue();
    std::vector<NumberReader> readers;
    for (int i = 0; i < cat->count; ++i) readers.emplace_back(cat->records[i].progId);
    Slice slice;
    struct Read { int database, ms; } reads[] = {{0, 0}, {0, 250}, {1, 500}, {0, 750}, {1, 250}};
    for (const Read& r : reads) {
        ReadSlice(session, At(kDay, H(10) + r.ms), r.database, slice);
        SampleBuffer& shared = slice.buffers[0];
        if (r.database != 0) std::swap(shared, slice.buffers[r.database]);  // one buffer for both
        for (int i = 0; i < cat->count; ++i) {
            float expected = -7, got = -7;
            const uint16_t want = byName(shared, cat->records[i].progId, &expected);
            EXPECT_EQ(readers[static_cast<size_t>(i)].Read(shared, &got), want) << cat->records[i].progId;
            EXPECT_EQ(got, expected) << cat->records[i].progId << " at " << r.ms << " ms of database " << r.database;
        }
        if (r.database != 0) std::swap(shared, slice.buffers[r.database]);
    }
    session.CloseAllDatabases();
}

// The strip over the time columns: 399 pixels hold two pictures of 199,
// 400 pixels three of 133, each picture 2 pixels narrower than its slot and
// 132 high, read from the camera's database at the slot's instant.
TEST(TableStrip, SlotsAndPicturesOfTheCamera) {
    testsupport::TempDir t;
    ASSERT_EQ(std::system((std::string(DVRSTATION) + " create '" + t.path() +
                           "/st' --cameras 2 --hours 0.01 --picture 64x48" + testsupport::kStationClock + " > /dev/null").c_str()),
              0);
    DataSession session;
    const std::string a = t.path() + "/st/cam1", b = t.path() + "/st/cam2";
    const char* paths[4] = {a.c_str(), b.c_str(), "", ""};
    session.Reconnect(paths);
    Instant last;
    dbGetActualRecTime(session.Handle(0), &last.day, &last.time);
    TableModel model(14);
    model.SetPeriod(1000);
    // The last 12 s: after the recording pause the station leaves in its history.
    model.SetStart(FromMs(ToMs(last) - 12000));
    SampleBuffer buffer;
    InitBuffer(buffer);
    struct Case { int width; size_t slots; int slotWidth; } cases[] = {{399, 2, 199}, {400, 3, 133}};
    PictureCache cache;
    for (const Case& c : cases) {
        PictureStrip strip;
        const uint64_t decodes = cache.Decodes();
        EXPECT_EQ(FillTableStrip(session, 0, c.width, model, strip, buffer, cache), static_cast<int>(c.slots));
        EXPECT_EQ(cache.Decodes() - decodes, c.slots);
        // The same strip again decodes nothing.
        EXPECT_EQ(FillTableStrip(session, 0, c.width, model, strip, buffer, cache), static_cast<int>(c.slots));
        EXPECT_EQ(cache.Decodes() - decodes, c.slots);
        const std::vector<StripSlot> slots = TableStripSlots(c.width, 14, 1000, model.Start());
        ASSERT_EQ(slots.size(), c.slots);
        EXPECT_EQ(strip.ShownSlots(c.width), static_cast<int>(c.slots));
        for (size_t j = 0; j < c.slots; ++j) {
            const PictureSlot& s = strip.Slot(static_cast<int>(j));
            EXPECT_EQ(s.left, slots[j].left);
            EXPECT_EQ(s.width, c.slotWidth);
            EXPECT_EQ(s.day, slots[j].at.day);
            EXPECT_EQ(s.time, slots[j].at.time);
            EXPECT_EQ(s.hasPicture, 1) << j;
            EXPECT_EQ(s.status, 0xFFFF);
            EXPECT_EQ(s.Bitmap().width, c.slotWidth - 2);
            EXPECT_EQ(s.Bitmap().height, 132);
        }
        EXPECT_EQ(strip.Slot(static_cast<int>(c.slots)).left, -1);  // the strip ends there
    }
    // A camera whose database is not open: slots without pictures.
    PictureStrip none;
    FillTableStrip(session, 3, 400, model, none, buffer, cache);
    EXPECT_EQ(none.Slot(0).hasPicture, 0);
    EXPECT_EQ(none.Slot(2).hasPicture, 0);
    FreeBuffer(buffer);
    session.CloseAllDatabases();
}

// The table window's frame choice, modes and sampling, without a window.
TEST(TableState, FrameChoiceRefusesASecondLoadAndTheOverrideActsOnce) {
    FrameTable frames;
    for (const char* name : {"Boiler", "Empty", "Boiler"}) {
        FrameRecord r;
        r.name = name;
        r.kind = FRAME_TABLE;
        frames.records.push_back(r);
    }
    TableState s;
    s.databaseOverride = 2;
    TableAction a = ChooseFrame(s, "Boiler", frames);
    EXPECT_EQ(a.log, (std::vector<std::string>{kLogSelectStart, kLogBeforeHeader}));
    EXPECT_TRUE(a.rows && a.header && a.values && a.title);
    EXPECT_EQ(s.frameIndex, 2);  // the last match wins
    EXPECT_EQ(s.databaseOverride, 2);  // the rows are built with it
    // A second load while the first runs is refused.
    a = ChooseFrame(s, "Empty", frames);
    EXPECT_EQ(a.log, std::vector<std::string>{kLogSelectTwice});
    EXPECT_FALSE(a.rows || a.values);
    EXPECT_EQ(s.loadedFrame, "Boiler");
    a = FrameLoaded(s);
    EXPECT_EQ(a.log, std::vector<std::string>{kLogSelectDone});
    EXPECT_EQ(s.databaseOverride, -1);
    // The same frame again only logs.
    a = ChooseFrame(s, "Boiler", frames);
    EXPECT_EQ(a.log, (std::vector<std::string>{kLogSelectStart, kLogSelectSame}));
    EXPECT_FALSE(a.rows || a.header || a.values);
    EXPECT_FALSE(s.loading);
    // A frame that is gone loads no rows of a frame.
    ChooseFrame(s, "Gone", frames);
    EXPECT_EQ(s.frameIndex, -1);
    FrameLoaded(s);
    // Closing forgets the loaded frame: showing again loads it anew.
    a = CloseTable(s);
    EXPECT_TRUE(a.stopTimer);
    EXPECT_TRUE(s.hidden);
    EXPECT_TRUE(ChooseFrame(s, "Gone", frames).rows);
}

TEST(TableState, ModeSwitchesStartAgainAt250msAndSamplingOutsideTheTableIsRefused) {
    TableState s;
    TableAction a;
    ASSERT_TRUE(ChooseSampling(s, 4, a));
    EXPECT_EQ(kTableSampling[s.sampling].period, 60000);
    for (bool live : {true, false, true}) {
        a = SwitchMode(s, live);
        EXPECT_EQ(s.live, live);
        EXPECT_EQ(s.sampling, kTableInitialSampling);
        EXPECT_EQ(kTableSampling[s.sampling].period, 250);
        EXPECT_EQ(a.startTimer, live);
        EXPECT_EQ(a.stopTimer, !live);
        EXPECT_TRUE(a.refillSampling && a.lamps && a.header && a.values);
    }
    for (int bad : {-1, 11}) {
        TableAction none;
        EXPECT_FALSE(ChooseSampling(s, bad, none));
        EXPECT_FALSE(none.values);
        EXPECT_EQ(s.sampling, kTableInitialSampling);
    }
}
