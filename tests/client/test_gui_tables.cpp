// The export dialog and the table window on a small station whose values
// the tests chose.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/log.h>

#include "app/windowcontext.h"
#include "app/model/appstate.h"
#include "gui_support.h"
#include "guards.h"
#include "platform/clock.h"
#include "station_fixture.h"
#include "tables/exportdlg.h"
#include "tables/model/tablelayout.h"
#include "tables/tableswnd.h"
#include "widgets/messages.h"
#include "tempdir.h"

namespace {

// Converts a wall-clock time to milliseconds since midnight, the unit of Instant::time; for
// example, H(10, 0, 2) = ((10 * 60 + 0) * 60 + 2) * 1000 = 36,002,000. A whole day, 86,400,000,
// fits in int32_t.
constexpr int32_t H(int h, int m = 0, int s = 0, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// Pumps events until the export has ended and shown its end.
void WaitForExport(CExport& dlg) { ASSERT_TRUE(guitest::WaitUntil([&dlg] { return !dlg.Exporting(); })); }

// Builds a local wxDateTime on the given day of March 2024 with whole seconds only, so Local(5,
// 10, 0, 1) is 5 March 2024 10:00:01, one second after Local(5, 10, 0, 0).
wxDateTime Local(int day, int hour, int minute, int second) {
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

// Counts "\r\n" pairs, resuming two characters past each one found. An empty text gives 0, and a
// last line without its "\r\n" is not counted.
size_t Lines(const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
    return n;
}

} // namespace

// AppState is one object shared by every test, so SetUp rebuilds all of it that the tests read:
// station files, program folder, open databases, dialog and frame counters, log file and frame
// table.
class TablesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        // The station files must exist before Reconnect opens them.
        testsupport::WriteSampleStation(station.path());
        AppState& s = AppState::Get();
        // Export.xls and the client log are written to the program folder, so both land in the
        // temporary home.
        s.SetProgramFolder(home.path());
        const std::string a = station / "cam1", b = station / "cam2";
        // Four database slots, with unused ones left as empty strings: cam1 fills the first slot
        // and cam2 the second.
        const char* paths[4] = {a.c_str(), b.c_str(), "", ""};
        s.Session().Reconnect(paths);
        // Set to zero because earlier tests may leave them counted; the tests assert exact values
        // such as 1 and 0.
        s.OpenDialogs() = 0;
        s.OpenFrames() = 0;
        s.DebugLogFile().Open(home / "ClientLog.log");
        FrameTable& f = s.Frames();
        // Cleared first so frames left by an earlier test cannot appear in the combo.
        f.records.clear();
        FrameRecord t1;
        t1.kind = FRAME_TABLE;
        t1.name = "Boiler";
        // "N1: GONE" has no catalogue entry, so its row label stays empty.
        t1.tableParams = {"N1: PT102", "N1: RUN117", "N2: LT104", "N1: GONE"};
        FrameRecord trend;
        trend.kind = FRAME_TREND;
        trend.name = "Trend only";
        FrameRecord empty;
        empty.kind = FRAME_TABLE;
        empty.name = "Empty";
        // Order matters: "Boiler" is the first table frame and is loaded by default. The trend
        // record is left out of the table combo, which therefore lists two frames.
        f.records = {t1, trend, empty};
    }
    // Closing every database leaves the next SetUp's Reconnect starting from nothing.
    void TearDown() override { AppState::Get().Session().CloseAllDatabases(); }

    WindowContext Context() { return WindowContextOf(AppState::Get()); }
    std::string Log() { return testsupport::ReadFile(home / "ClientLog.log"); }

    testsupport::TempDir station, home;
};

TEST_F(TablesFixture, ExportWritesTheFileAndOpensIt) {
    AppState& s = AppState::Get();
    // A leftover entry shows that constructing the dialog clears the shared export list.
    s.ExportList() = {"N1: LEFT OVER"};
    CExport dlg(nullptr, WindowContextOf(s), Local(5, 10, 0, 0),
                Local(5, 10, 0, 1));
    EXPECT_TRUE(s.ExportList().empty());  // every dialog starts without parameters
    EXPECT_EQ(s.OpenDialogs(), 1);
    EXPECT_EQ(dlg.Sampling()->GetSelection(), 7);
    EXPECT_FALSE(dlg.ManualText()->IsEnabled());
    EXPECT_EQ(dlg.StartText()->GetLabel(), Local(5, 10, 0, 0).Format("%c"));
    EXPECT_EQ(dlg.Add("N1: Steam pressure", "N1: PT102"), AddResult::Added);
    // Adding a reference already in the list is refused and does not duplicate it.
    EXPECT_EQ(dlg.Add("N1: Steam pressure", "N1: PT102"), AddResult::AlreadyInFrame);
    EXPECT_EQ(dlg.Add("N2: Drum level", "N2: LT104"), AddResult::Added);
    EXPECT_EQ(dlg.Add("N1: Pump running", "N1: RUN117"), AddResult::Added);
    // Removes the second entry, "N2: Drum level", from both the list box and the shared export
    // list.
    dlg.RemoveEntry(1);
    EXPECT_EQ(s.ExportList(), (std::vector<std::string>{"N1: PT102", "N1: RUN117"}));
    EXPECT_EQ(dlg.List()->GetString(1), "N1: Pump running");
    // Manual sampling enables the text field and disables the sampling combo.
    dlg.SetManual(true);
    EXPECT_TRUE(dlg.ManualText()->IsEnabled());
    EXPECT_FALSE(dlg.Sampling()->IsEnabled());
    // With 500 ms steps from 10:00:00 to 10:00:01, the file gets three rows: 0, 500 and 1000 ms.
    // The station has no sample at 10:00:00.500, so both cells of that row are empty.
    dlg.ManualText()->SetValue("500");

    std::vector<std::string> opened;
    // Stands in for starting an external program: it records the path and reports success.
    dlg.openFile = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    // Returns at once with the worker running; the button reads "Wait..." until the export ends.
    dlg.StartExport();
    EXPECT_FALSE(dlg.ExportButton()->IsEnabled());
    EXPECT_EQ(dlg.ExportButton()->GetLabel(), "Wait...");
    WaitForExport(dlg);
    EXPECT_EQ(opened, std::vector<std::string>{home / "Export.xls"});
    // Columns are tab-separated, lines end in CRLF, the header uses display names rather than
    // references, and times use dots.
    EXPECT_EQ(testsupport::ReadFile(home / "Export.xls"),
              "Date\tTime\tN1: Steam pressure\tN1: Pump running\r\n"
              "05.03.2024\t10.00.00.000\t13.25\t0\r\n"
              "05.03.2024\t10.00.00.500\t\t\r\n"
              "05.03.2024\t10.00.01.000\t17.25\t0\r\n");
    EXPECT_TRUE(dlg.ExportButton()->IsEnabled());
    EXPECT_TRUE(dlg.AddButton()->IsEnabled());
    EXPECT_EQ(dlg.ExportButton()->GetLabel(), "Export");
    EXPECT_EQ(dlg.Gauge()->GetValue(), 0);

    // Neither program starts: the file stays, the operator is told.
    dlg.openFile = [](const std::string&) { return false; };
    {
        // When no program opens the file, the operator gets a message and the file is left in
        // place.
        guitest::ExpectMessages expect({{"Can not open file", wxID_OK, "Export"}});
        dlg.StartExport();
        WaitForExport(dlg);
    }
    // Closing decrements the open-dialog counter that the constructor incremented.
    dlg.CloseDialog();
    EXPECT_EQ(s.OpenDialogs(), 0);
}

TEST_F(TablesFixture, ExportRefusesBadInputAndLetsTheOperatorRetry) {
    AppState& s = AppState::Get();
    CExport dlg(nullptr, WindowContextOf(s));
    dlg.openFile = [](const std::string&) { return true; };
    {
        guitest::ExpectMessages expect({
            {"Initial data is not defined", wxID_OK, "Operation fault"},
            {"Discrete sampling is incorrect", wxID_OK, "Error"},
            {"Discrete sampling is incorrect", wxID_OK, "Error"},
            {"Discrete sampling is incorrect", wxID_OK, "Error"},
            {"Initial data is not defined", wxID_OK, "Operation fault"},
            {"The start time is bigger than end time", wxID_OK, "Error"},
        });
        // The expected messages must appear in the order of the calls below: first no parameters,
        // then three bad samplings, then a start without an end, then an end before the start.
        dlg.StartExport();
        dlg.SetManual(true);
        // Zero, empty and non-numeric sampling are each refused with the same message.
        for (const char* text : {"0", "", "ten"}) {
            dlg.ManualText()->SetValue(text);
            dlg.StartExport();
        }
        dlg.ManualText()->SetValue("250");
        dlg.Add("N1: Steam pressure", "N1: PT102");
        dlg.SetStart(Local(5, 10, 0, 1));
        dlg.StartExport();
        dlg.SetEnd(Local(5, 10, 0, 0));
        dlg.StartExport();
    }
    // No refused request leaves the Export button disabled.
    EXPECT_TRUE(dlg.ExportButton()->IsEnabled());

    // A file that cannot be created: told, and both buttons work again.
    dlg.SetEnd(Local(5, 10, 0, 2));
    // The folder does not exist, so a dialog created afterwards cannot create Export.xls.
    AppState::Get().SetProgramFolder(home / "missing");
    CExport other(nullptr, WindowContextOf(s), Local(5, 10, 0, 0), Local(5, 10, 0, 2));
    other.Add("N1: Steam pressure", "N1: PT102");
    {
        guitest::ExpectMessages expect({{"Can not create file", wxID_OK, "Error"}});
        other.StartExport();
        // The failure is reported and the dialog returns to its idle state, with both buttons
        // enabled.
        WaitForExport(other);
    }
    EXPECT_TRUE(other.ExportButton()->IsEnabled());
    EXPECT_TRUE(other.AddButton()->IsEnabled());
    EXPECT_EQ(other.ExportButton()->GetLabel(), "Export");
    other.CloseDialog();
    dlg.CloseDialog();
}

// The worker posts its progress and never sets the controls itself; Close
// stops it between two lines and the lines written so far stay.
TEST_F(TablesFixture, ExportReportsThroughTheEventLoopAndStopsOnClose) {
    AppState& s = AppState::Get();
    CExport dlg(nullptr, WindowContextOf(s), Local(5, 0, 0, 0),
                Local(6, 0, 0, 0));
    dlg.Add("N1: Steam pressure", "N1: PT102");
    dlg.SetManual(true);
    // One day at 10 ms is 86,400,000 / 10 = 8,640,000 steps, plus the end instant, giving
    // 8,640,001 lines.
    dlg.ManualText()->SetValue("10");  // 8,640,001 lines: far more than the test waits for
    bool opened = false;
    dlg.openFile = [&](const std::string&) { return opened = true; };
    dlg.StartExport();
    // No events are pumped during this sleep, so the worker's posted progress cannot reach the
    // gauge yet.
    platform::SleepMs(300);
    EXPECT_EQ(dlg.Gauge()->GetValue(), 0);  // nothing reaches the gauge without the event loop
    EXPECT_TRUE(guitest::WaitUntil([&dlg] { return dlg.Gauge()->GetValue() > 0; }));
    // The range equals the interval's length in seconds: 24 × 3600 = 86,400.
    EXPECT_EQ(dlg.Gauge()->GetRange(), 86400);
    EXPECT_TRUE(dlg.Exporting());
    // Closing stops and joins the worker, so Exporting is false as soon as the call returns.
    dlg.CloseDialog();
    EXPECT_FALSE(dlg.Exporting());
    // What the worker posted before it stopped is handled: the file is not opened.
    EXPECT_TRUE(guitest::WaitUntil([] { return !wxTheApp->HasPendingEvents(); }));
    // The export never reached its end, so the file is not opened.
    EXPECT_FALSE(opened);
    const std::string text = testsupport::ReadFile(home / "Export.xls");
    EXPECT_GT(Lines(text), 10u);
    // The partial file keeps its header and starts at midnight with an empty value, because there
    // is no sample then.
    EXPECT_EQ(text.rfind("Date\tTime\tN1: Steam pressure\r\n05.03.2024\t00.00.00.000\t\r\n", 0), 0u);
    EXPECT_EQ(s.OpenDialogs(), 0);
}

TEST_F(TablesFixture, TableGridValuesAndSteps) {
    const wxRect work = wxDisplay(0u).GetClientArea();
    // The column count is derived from the display's work-area width less 9, the same input the
    // window is expected to use.
    const int columns = TableColumns(work.width - 9);
    // An empty frame name loads the first table frame; -1 means no database override and false
    // means archive mode, starting at 10:00 on the sample day.
    CTables t(nullptr, Context(), std::string(), -1, false, testsupport::SampleDay(), H(10));
    wxGrid* g = t.Grid();
    EXPECT_EQ(t.FrameCombo()->GetCount(), 2u);  // the table frames only
    EXPECT_EQ(t.FrameCombo()->GetStringSelection(), "Boiler");
    EXPECT_EQ(t.GetTitle(), "Table - Boiler");
    EXPECT_EQ(g->GetNumberCols(), columns);
    // One time-header row plus one row per frame parameter: 1 + 4 = 5.
    EXPECT_EQ(g->GetNumberRows(), 5);
    EXPECT_EQ(g->GetColSize(0), 78);
    EXPECT_EQ(g->GetColSize(columns - 1), 40);
    EXPECT_EQ(g->GetRowLabelSize(), 290);
    EXPECT_EQ(g->GetColLabelSize(), 0);
    // Each parameter row takes 20 pixels on top of 35; the "Empty" frame below therefore measures
    // 35.
    EXPECT_EQ(g->GetSize().y, 20 * 4 + 35);
    EXPECT_EQ(t.SampleCombo()->GetStringSelection(), "Sample = 250 ms");
    EXPECT_TRUE(t.BeginButton()->IsEnabled());

    // At the default 250 ms, column 3 is 3 × 250 = 750 ms after the start.
    EXPECT_EQ(g->GetCellValue(0, 0), "10:00:00.000");
    EXPECT_EQ(g->GetCellValue(0, 3), "10:00:00.750");
    EXPECT_EQ(g->GetCellBackgroundColour(0, 0), wxColour(255, 255, 0));
    EXPECT_EQ(g->GetRowLabelValue(1), "N1: Steam pressure");
    EXPECT_EQ(g->GetRowLabelValue(3), "N2: Drum level");
    EXPECT_EQ(g->GetRowLabelValue(4), "");  // not in the catalogue
    EXPECT_EQ(g->GetCellValue(1, columns - 1), "MPa");
    EXPECT_EQ(g->GetCellBackgroundColour(1, columns - 1), wxColour(208, 255, 208));
    EXPECT_EQ(g->GetCellValue(1, 0), "13.25");
    EXPECT_EQ(g->GetCellValue(1, 1), "14.25");
    EXPECT_EQ(g->GetCellValue(1, 2), "");     // the missing sample
    EXPECT_EQ(g->GetCellValue(2, 1), "1");
    // Column 8 is 8 × 250 = 2000 ms after the start, 10:00:02.000.
    EXPECT_EQ(g->GetCellValue(3, 8), "-112");
    EXPECT_EQ(g->GetCellBackgroundColour(1, 0), *wxWHITE);

    // The picture strip: W - 410 by 140, its slots over the time columns
    // (this station records no pictures).
    CVideoDiagram* strip = t.Strip();
    EXPECT_EQ(strip->GetSize(), wxSize(t.StoredWidth() - 410, 140));
    // Recomputed from the strip's width, the column count, 250 ms and the start time; the strip's
    // own slots must match these.
    const std::vector<StripSlot> slots =
        TableStripSlots(strip->GetClientSize().x, columns, 250, Instant{testsupport::SampleDay(), H(10)});
    EXPECT_EQ(strip->Strip().ShownSlots(strip->GetClientSize().x), static_cast<int>(slots.size()));
    EXPECT_EQ(strip->Slot(1).left, slots[1].left);
    EXPECT_EQ(strip->Slot(1).time, slots[1].at.time);
    EXPECT_EQ(strip->Slot(0).hasPicture, 0);
    // Selecting camera index 1 points the strip at database 1 and updates the combo.
    t.SetCamera(1);
    EXPECT_EQ(strip->Database(), 1);
    EXPECT_EQ(t.CameraCombo()->GetSelection(), 1);

    // One step on: the cell that showed 14.25 now stands on the missing
    // sample and is emptied.
    t.Step(+1);
    EXPECT_EQ(g->GetCellValue(0, 0), "10:00:00.250");
    EXPECT_EQ(g->GetCellValue(1, 1), "");
    EXPECT_EQ(g->GetCellValue(1, 0), "14.25");
    t.Step(-1);
    // From 10:00:00.250, two steps back give 10:00:00.250 − 500 ms = 09:59:59.750.
    t.Step(-1);
    EXPECT_EQ(g->GetCellValue(0, 0), "09:59:59.750");
    // A begin time from the date/time dialog; another sampling.
    t.ApplyBeginTime(Local(5, 10, 0, 1));
    EXPECT_EQ(g->GetCellValue(0, 0), "10:00:01.000");
    EXPECT_EQ(g->GetCellValue(1, 0), "17.25");
    // Sampling index 8 puts the columns one second apart: 10:00:01.000, then 10:00:02.000.
    t.SetSampling(8);
    EXPECT_EQ(g->GetCellValue(0, 1), "10:00:02.000");
}

// A value wider than its 78-pixel cell (an energy counter's 13 digits) ends
// in an ellipsis: centred and cut at both ends it read as another number.
// The narrow values beside it, and a cell whose long value gave way to a
// short one, are drawn as they are.
TEST_F(TablesFixture, ValueWiderThanItsCellIsEllipsized) {
    testsupport::TempDir wide;
    {
        testsupport::SmallStation st(wide.path(), 1, 250);
        // Nine samples 250 ms apart: k from 0 to 3 hold a 13-digit counter value, and k from 4 to
        // 8 hold 5.0.
        for (int k = 0; k <= 8; ++k)
            st.Record(1, Instant{testsupport::SampleDay(), H(10) + 250 * k},
                      {{"EN109", k < 4 ? 1797889999000.0 + k : 5.0}, {"PT102", 13.25}});
        st.Close();
    }
    const std::string cam = wide / "cam1";
    const char* paths[4] = {cam.c_str(), "", "", ""};
    // Replaces the fixture's two databases with this one-camera station alone.
    AppState::Get().Session().Reconnect(paths);
    FrameRecord energy;
    energy.kind = FRAME_TABLE;
    energy.name = "Energy";
    energy.tableParams = {"N1: EN109", "N1: PT102"};
    AppState::Get().Frames().records = {energy};
    CTables t(nullptr, Context(), std::string(), -1, false, testsupport::SampleDay(), H(10));
    wxGrid* g = t.Grid();
    // The cell keeps the full text; only its drawing is ellipsized.
    EXPECT_EQ(g->GetCellValue(1, 0), "1797889999000");
    EXPECT_EQ(g->GetCellFitMode(1, 0).GetEllipsizeMode(), wxELLIPSIZE_END);
    EXPECT_EQ(g->GetCellValue(2, 0), "13.25");
    EXPECT_FALSE(g->GetCellFitMode(2, 0).GetEllipsizeMode() != wxELLIPSIZE_NONE);
    // Four samples on, the counter's column 0 holds a short value again.
    t.Step(4);
    EXPECT_EQ(g->GetCellValue(1, 0), "5");
    EXPECT_EQ(g->GetCellFitMode(1, 0).GetEllipsizeMode(), wxELLIPSIZE_NONE);
    // The fit mode returns to the grid default rather than keeping the earlier ellipsis.
    EXPECT_EQ(g->GetCellFitMode(1, 0).IsOverflow(), g->GetDefaultCellFitMode().IsOverflow());
}

TEST_F(TablesFixture, FramesLogLinesZeroItemsAndModify) {
    CTables t(nullptr, Context(), "Empty", -1, false, testsupport::SampleDay(), H(10));
    EXPECT_EQ(t.GetTitle(), "Table - Empty");
    EXPECT_EQ(t.Grid()->GetNumberRows(), 1);
    EXPECT_EQ(t.Grid()->GetSize().y, 35);
    // A frame without parameters never reads a data slice.
    EXPECT_EQ(t.Model().SliceReads(), 0);

    // The same name again only logs; a second entry is refused.
    const size_t before = Log().size();
    t.OnSelectFrame();
    // With loading set, the call below is treated as a re-entry: it logs and returns without
    // loading "Boiler".
    t.State().loading = true;
    t.FrameCombo()->SetSelection(0);
    t.OnSelectFrame();
    t.State().loading = false;
    EXPECT_EQ(t.LoadedFrame(), "Empty");
    t.OnSelectFrame();
    EXPECT_EQ(t.LoadedFrame(), "Boiler");
    const std::string log = Log().substr(before);
    EXPECT_NE(log.find(" > OnSelectFrame start\n"), std::string::npos);
    EXPECT_NE(log.find(" > OnSelectFrame complete (LoadedFrame == fName)\n"), std::string::npos);
    EXPECT_NE(log.find(" > OnSelectFrame double entered, return\n"), std::string::npos);
    EXPECT_NE(log.find(" > Before DrawTimeHeader()\n"), std::string::npos);
    EXPECT_NE(log.find(" > OnSelectFrame complete\n"), std::string::npos);

    // The editor removes the shown frame: it leaves the combo, and the
    // first remaining frame is loaded.
    class RemoveFrame : public wxModalDialogHook {
    public:
        int Enter(wxDialog*) override {
            FrameTable& f = AppState::Get().Frames();
            f.records.erase(f.records.begin());
            return kDialogDone;
        }
        void Exit(wxDialog*) override {}
    } editor;
    editor.Register();
    t.ModifyFrame();
    // Unregistered so later dialogs are shown normally.
    editor.Unregister();
    EXPECT_EQ(t.FrameCombo()->GetCount(), 1u);
    EXPECT_EQ(t.LoadedFrame(), "Empty");
    EXPECT_NE(Log().find(" > Frame modify complete\n"), std::string::npos);
}

TEST_F(TablesFixture, DatabaseOverrideActsOnce) {
    // Override 1 rewrites the shared frame record's references from N1 to N2, so the table reads
    // camera 2.
    CTables t(nullptr, Context(), "Boiler", 1, false, testsupport::SampleDay(), H(10));
    EXPECT_EQ(AppState::Get().Frames().records[0].tableParams[0], "N2: PT102");
    EXPECT_EQ(t.Grid()->GetRowLabelValue(1), "N2: Steam pressure");
    EXPECT_EQ(t.Grid()->GetCellValue(1, 0), "0.00");  // camera 2 records it as 0
    EXPECT_EQ(t.Grid()->GetCellValue(3, 0), "-120");
}

TEST_F(TablesFixture, LiveModeFollowsTheClockUnlessADialogIsOpen) {
    // The clock is pinned at 10:00:32 local time; live mode shows the table 30 seconds behind it.
    testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2024, 3, 5, 10, 0, 32, 0));
    CTables t(nullptr, Context(), std::string(), -1, true, 0, 0);
    EXPECT_TRUE(t.Live());
    EXPECT_TRUE(t.Timer().IsRunning());
    EXPECT_FALSE(t.BeginButton()->IsEnabled());
    EXPECT_FALSE(t.ForwardButton()->IsEnabled());
    t.SetSampling(8);
    t.LiveRefresh();
    const int last = t.Model().TimeColumns() - 1;
    EXPECT_EQ(t.Grid()->GetCellValue(0, last), "10:00:02.000");  // 30 s before the clock
    EXPECT_EQ(t.Grid()->GetCellValue(0, last - 1), "10:00:01.000");
    t.SetSampling(9);
    t.LiveRefresh();
    EXPECT_EQ(t.Grid()->GetCellValue(0, last), "10:00:02.000");
    EXPECT_EQ(t.Grid()->GetCellValue(1, last - 8), "13.25");

    // While the shared counter reports an open dialog, a live refresh leaves the grid unchanged
    // even though the clock moved.
    AppState::Get().OpenDialogs() = 1;
    clock.Set(testsupport::ClockGuard::Local(2024, 3, 5, 10, 0, 33, 0));
    t.LiveRefresh();
    EXPECT_EQ(t.Grid()->GetCellValue(0, last), "10:00:02.000");  // a dialog is open: the table stands
    AppState::Get().OpenDialogs() = 0;
    t.LiveRefresh();
    EXPECT_EQ(t.Grid()->GetCellValue(0, last), "10:00:03.000");

    // Switching modes starts again at 250 ms.
    t.SetSampling(2);
    // Leaving live mode resets sampling to 250 ms, stops the timer and enables Begin again.
    t.EnterArchive();
    EXPECT_EQ(t.SampleCombo()->GetStringSelection(), "Sample = 250 ms");
    EXPECT_FALSE(t.Timer().IsRunning());
    EXPECT_TRUE(t.BeginButton()->IsEnabled());
}

TEST_F(TablesFixture, CloseHidesAndTheMainWindowShowsItAgain) {
    AppState& s = AppState::Get();
    wxFrame main(nullptr, wxID_ANY, "main");
    Instant view{testsupport::SampleDay(), H(9)};
    // Writes back into view the last recorded instant of the first database, 10:00:02, and starts
    // the table there.
    CTables* t = ShowTablesWindow(&main, WindowContextOf(s), view);
    EXPECT_EQ(s.OpenFrames(), 1);
    EXPECT_EQ(view.day, testsupport::SampleDay());
    EXPECT_EQ(view.time, H(10, 0, 2));  // the last recorded instant of the first database
    EXPECT_EQ(t->Grid()->GetCellValue(0, 0), "10:00:02.000");
    EXPECT_FALSE(t->Live());
    t->EnterLive();
    // Close hides the window rather than destroying it: the timer stops, the frame is unloaded and
    // the counter drops.
    t->Close();
    EXPECT_TRUE(t->Hidden());
    EXPECT_FALSE(t->IsShown());
    EXPECT_FALSE(t->Timer().IsRunning());
    EXPECT_EQ(t->LoadedFrame(), "");
    EXPECT_EQ(s.OpenFrames(), 0);
    // The hidden window is reused; it reloads "Boiler" and restarts the timer because it was live
    // when hidden.
    EXPECT_EQ(ShowTablesWindow(&main, WindowContextOf(s), view), t);
    EXPECT_EQ(s.OpenFrames(), 1);
    EXPECT_FALSE(t->Hidden());
    EXPECT_TRUE(t->Timer().IsRunning());
    EXPECT_EQ(t->LoadedFrame(), "Boiler");
    EXPECT_EQ(ShowTablesWindow(&main, WindowContextOf(s), view), t);  // shown: not counted twice
    EXPECT_EQ(s.OpenFrames(), 1);
    // The hidden window outlives Close, so the test deletes it itself.
    delete t;
}
