// The main window on the desktop: its dialogs lie on it and take the keys;
// closing it asks first, and Yes ends the program.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/configdlg.h"
#include "app/mainwnd.h"
#include "app/model/config.h"
#include "archive/archivedlg.h"
#include "frames/createframe.h"
#include "frames/selectparams.h"
#include "clock_change_fixture.h"
#include "desktop.h"
#include "faults.h"
#include "frames/model/frametable.h"
#include "gui_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tables/exportdlg.h"
#include "tables/tableswnd.h"
#include "tempdir.h"
#include "widgets/datetimedlg.h"
#include "widgets/text.h"
#include "widgets/windows.h"

extern char** environ;

namespace {

using desk::Script;

class MainWindow : public desk::Program {};

// The program itself, started on a folder of its own, for the life of the
// object.
class RunningProgram {
public:
    RunningProgram() {
        const std::string home = m_folder.path() + "/home/";
        const std::string run = m_folder.path() + "/run";
        ::mkdir(home.c_str(), 0755);
        ::mkdir(run.c_str(), 0755);
        symlink((std::string(TRAKVUE_PROGRAM_DIR) + "/Res").c_str(), (home + "Res").c_str());
        ClientConfig config;
        config.SetPath(0, guitest::ClockedStation() + "/cam1");
        SaveConfig(home, config);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("TRAKVUE_HOME=" + home);
        env.push_back("TRAKVUE_RUNTIME_DIR=" + run);
        env.push_back("TRAKVUE_REGISTRY=" + m_folder.path() + "/registry.ini");
        env.push_back("TRAKVUE_EXCHANGE_NAME=TrakvueDesktopRun_" + std::to_string(getpid()));
        m_pid = desk::Spawn({std::string(TRAKVUE_PROGRAM_DIR) + "/Trakvue"}, env);
    }
    ~RunningProgram() {
        if (Running()) kill(m_pid, SIGKILL);
        Ended();
    }
    bool Started() const { return m_pid > 0; }
    bool Running() {
        if (m_pid <= 0 || m_ended) return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_ended = true;
            m_status = status;
        }
        return !m_ended;
    }
    // True once the program has ended; its exit status then.
    bool Ended() {
        Running();
        return m_ended;
    }
    int Status() const { return m_status; }

private:
    testsupport::TempDir m_folder;
    pid_t m_pid = 0;
    bool m_ended = false;
    int m_status = -1;
};

} // namespace

// "Configuration" of the service menu: the dialog lies on the main window
// and Escape closes it.
TEST_F(MainWindow, ConfigurationDialogOnTheMainWindow) {
    CConfig* d = nullptr;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_SERVICE), "Configuration");
    s.UntilDialog("the configuration dialog on the main window", d, [this] { return main; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CConfig>("the dialog closed");
    EXPECT_TRUE(s.Run());
}

// A database path typed into the configuration dialog and confirmed with
// Enter is taken as "Close" takes it; Escape leaves the path as it was.
TEST_F(MainWindow, ConfigurationPathTypedAndTakenWithEnter) {
    AppState& state = AppState::Get();
    const std::string before = state.Config().Path(1);
    const std::string typed = home + "camera2";
    CConfig* d = nullptr;
    Script s;
    for (const int key : {WXK_ESCAPE, WXK_RETURN}) {
        Choose(s, main->FindWindow(MainWnd::ID_SERVICE), "Configuration");
        s.UntilDialog("the configuration dialog on the main window", d, [this] { return main; });
        s.TypeInto([&] { return d->PathField(1); }, typed);
        s.Until("the path typed", [&] { return FromUi(d->PathField(1)->GetValue()) == typed; });
        s.Press(key, [&] { return d; });
        s.UntilClosed<CConfig>("the dialog closed");
        s.Do([&, key] { EXPECT_EQ(state.Config().Path(1), key == WXK_RETURN ? typed : before); });
    }
    EXPECT_TRUE(s.Run());
}

// A change in the configuration dialog that the disk does not take is
// reported when the dialog closes: the file keeps what it held, and the
// change stays for the save at shut-down.
TEST_F(MainWindow, AConfigurationTheDiskDoesNotTakeIsReported) {
    AppState& state = AppState::Get();
    state.Config().SetReferences(0, {"N1: TP101"});
    ASSERT_TRUE(SaveConfig(home, state.Config()));
    CConfig* d = nullptr;
    std::unique_ptr<testsupport::FileSizeLimit> fullDisk;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_SERVICE), "Configuration");
    s.UntilDialog("the configuration dialog on the main window", d, [this] { return main; });
    s.Do([&] { desk::ClickOn(d->List(), wxPoint(20, 8)); });
    s.Until("the parameter selected", [&] { return d->List()->GetSelection() == 0; });
    s.Do([&] { desk::ClickOn(d->FindWindow(CConfig::ID_REMOVE)); });
    s.Until("the parameter removed", [&] { return d->Refs(0).empty(); });
    s.Do([&] {
        fullDisk = std::make_unique<testsupport::FileSizeLimit>(16);
        desk::ClickOn(d->FindWindow(CConfig::ID_CLOSE));
    });
    s.Until("the failed save reported", [] {
        return desk::OpenMessageBox().text == kConfigurationNotSaved && desk::MessageBoxTakesKeys();
    });
    s.AnswerMessageBox();
    s.Until("the message gone", [] { return !desk::OpenMessageBox().open; });
    EXPECT_TRUE(s.Run());
    fullDisk.reset();
    ClientConfig stored;
    bool first = false;
    LoadConfig(home, stored, first);
    EXPECT_EQ(stored.Reference(0, 0), "N1: TP101");  // the file as it was
    EXPECT_EQ(state.Config().Count(0), 0);  // the change kept for the next save
    ASSERT_TRUE(SaveConfig(home, state.Config()));
    LoadConfig(home, stored, first);
    EXPECT_EQ(stored.Count(0), 0);
}

// "Keys" of the service menu: a message above the main window lists the
// keys of the trend and table windows from their key models.
TEST_F(MainWindow, KeysListedFromTheServiceMenu) {
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_SERVICE), "Keys");
    s.Until("the keys listed above the main window", [this] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.open && box.text.find("Trend window") != std::string::npos &&
               box.text.find("Ctrl+G: go to a date and time") != std::string::npos &&
               box.text.find("Table window") != std::string::npos && desk::MessageBoxAbove(box, main);
    });
    s.AnswerMessageBox();
    s.Until("the message gone", [] { return !desk::OpenMessageBox().open; });
    EXPECT_TRUE(s.Run());
}

// "Set time" in archive mode: the date/time dialog takes typed numbers and
// the main window shows the instant chosen, accepted with OK and, by the
// keys alone, with Enter.
TEST_F(MainWindow, SetTimeTyped) {
    CSelectDateTime* d = nullptr;
    Script s;
    s.Do([this] { desk::ClickOn(main->ArchiveButton()); });
    s.Until("archive mode", [this] { return !main->LiveMode() && main->SetTimeButton()->IsEnabled(); });
    for (const bool enter : {false, true}) {
        const int minute = enter ? 17 : 42;
        s.Do([this] { desk::ClickOn(main->SetTimeButton()); });
        s.UntilDialog("the date/time dialog on the main window", d);
        s.TypeInto([&] { return d->Minute(); }, std::to_string(minute));
        s.Until(std::to_string(minute) + " in the minute field",
                [&d, minute] { return d->Minute()->GetValue() == minute; });
        if (enter) s.Press(WXK_RETURN, [&] { return d; });
        else s.Do([&] { desk::ClickOn(d->FindWindow(CSelectDateTime::ID_OK)); });
        s.Until("the main window at minute " + std::to_string(minute), [this, minute] {
            return !desk::ModalDialog<CSelectDateTime>() && Decompose(main->ViewInstant()).minute == minute;
        });
    }
    EXPECT_TRUE(s.Run());
}

// "Create database archive" by the keys: Space ticks the month under the
// cursor, and a second archive made in the same dialog is made as the
// first (the client's databases stay closed after the first); the first
// is started with the button, the second with Enter in its typed name.
TEST_F(MainWindow, ArchiveCreatedTwiceWithTheKeys) {
    CArchiveData* d = nullptr;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_COPY_ARCHIVE), "Create database archive");
    s.UntilDialog("the archive dialog on the main window", d, [this] { return main; });
    // On the name, beside the check box: the click only moves the cursor.
    s.Do([&] { desk::ClickOn(d->Months(), wxPoint(d->Months()->GetClientSize().x - 20, 8)); });
    s.Until("the month list has the focus", [&] { return desk::Focused(d->Months()); });
    s.Do([] {
        desk::Key(WXK_DOWN);
        desk::Key(WXK_DOWN);  // March: the station's month
    });
    s.Until("the cursor on March", [&] { return d->Months()->GetSelection() == 2; });
    s.Do([] { desk::Key(WXK_SPACE); });
    s.Until("March ticked by Space, no other month", [&] {
        for (unsigned m = 0; m < 12; ++m)
            if (d->Months()->IsChecked(m) != (m == 2)) return false;
        return true;
    });
    for (const char* name : {"first.zip", "second.zip"}) {
        const std::string path = home + name;
        s.TypeInto([&] { return d->Destination(); }, path);
        if (name == std::string("second.zip")) s.Press(WXK_RETURN, [&] { return d; });
        else s.Do([&] { desk::ClickOn(d->CreateButton()); });
        s.Until(std::string("\"Database archive was created\" for ") + name, [] {
            const desk::MessageBox box = desk::OpenMessageBox();
            return box.open && box.text == "Database archive was created";
        });
        s.AnswerMessageBox();
        s.Until("the message gone, the dialog idle", [&] { return !desk::OpenMessageBox().open && !d->Packing(); });
        s.Until(std::string(name) + " written", [path] { return platform::StatPath(path.c_str()).size > 0; });
    }
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CArchiveData>("the dialog closed");
    EXPECT_TRUE(s.Run());
}

// A message box shows its caption whole in the window manager's title bar:
// it is at least as wide as the caption in a bold face and the icon and
// three buttons of the bar, each as wide as the bar is high.
TEST_F(MainWindow, MessageBoxWideEnoughForItsCaption) {
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "no title bar without a window manager";
    CArchiveData* d = nullptr;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_COPY_ARCHIVE), "Create database archive");
    s.UntilDialog("the archive dialog on the main window", d, [this] { return main; });
    s.Do([&] { desk::ClickOn(d->CreateButton()); });
    s.Until("\"Month is not selected\" wide enough for \"Create database archive\"", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        wxPoint close;
        if (!box.open || box.text != "Month is not selected" || !desk::CloseBoxAt(box.xwindow, close)) return false;
        const int bar = 2 * (box.screen.y - close.y);
        const wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
        wxClientDC dc(d);
        dc.SetFont(bold);
        const int caption = dc.GetTextExtent("Create database archive").x;
        return bar > 0 && box.screen.width >= caption + 4 * bar;
    });
    s.AnswerMessageBox();
    s.Until("the message gone", [] { return !desk::OpenMessageBox().open; });
    s.Press(WXK_ESCAPE, [&] { return d; });
    s.UntilClosed<CArchiveData>("the dialog closed");
    EXPECT_TRUE(s.Run());
}

// "New frame" and the parameter dialog it opens from "Add": Escape closes
// each as its close box does, the inner one first.
TEST_F(MainWindow, FrameEditorAndParameterDialogCloseOnEscape) {
    CCreateFrame* editor = nullptr;
    CSelectParameters* params = nullptr;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "New frame");
    s.UntilDialog("the frame editor on the main window", editor, [this] { return main; });
    s.Do([&] { desk::ClickOn(editor->FindWindow(CCreateFrame::ID_ADD_PARAM)); });
    s.UntilDialog("the parameter dialog on the editor", params, [&] { return editor; });
    s.Press(WXK_ESCAPE, [&] { return params; });
    s.UntilClosed<CSelectParameters>("the parameter dialog closed");
    s.Until("the editor still open", [&] { return desk::ModalDialog<CCreateFrame>() == editor; });
    s.Press(WXK_ESCAPE, [&] { return editor; });
    s.UntilClosed<CCreateFrame>("the frame editor closed");
    EXPECT_TRUE(s.Run());
}

// "Save frame" keeps what another client saved while the editor was open,
// and a save the disk does not take is reported: the editor keeps the
// change and offers it again on "Close", where Escape keeps the editor
// open and Yes then saves it.
TEST_F(MainWindow, FrameSaveKeepsOtherClientsFramesAndReportsAFullDisk) {
    CCreateFrame* editor = nullptr;
    std::unique_ptr<testsupport::FileSizeLimit> fullDisk;
    auto saveButton = [&] { return editor->FindWindow(CCreateFrame::ID_SAVE); };
    auto messageShown = [](const std::string& text) {
        return [text] { return desk::OpenMessageBox().text == text && desk::MessageBoxTakesKeys(); };
    };
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "New frame");
    s.UntilDialog("the frame editor on the main window", editor, [this] { return main; });
    s.TypeInto([&] { return editor->Name(); }, "Boiler house 2");
    s.Do([&] {
        // The other client on the workstation saves a frame of its own.
        FrameTable other;
        LoadFrames(home, other);
        FrameRecord r;
        r.name = "Saved elsewhere";
        r.kind = FRAME_TABLE;
        r.tableParams = {"N1: PT102"};
        other.records.push_back(r);
        ASSERT_TRUE(SaveFrames(home, other));
        fullDisk = std::make_unique<testsupport::FileSizeLimit>(16);
        desk::ClickOn(saveButton());
    });
    s.Until("the save reported as not written", messageShown(kFramesNotSaved));
    s.AnswerMessageBox();
    s.Until("the message gone", [] { return !desk::OpenMessageBox().open; });
    s.Do([&] {
        fullDisk.reset();
        desk::ClickOn(editor->FindWindow(CCreateFrame::ID_CLOSE));
    });
    s.Until("Close asks to save the change",
            messageShown("Frame has been changed. Do you want to save changes?"));
    // Escape puts the question away unanswered: the editor stays with the
    // change (Escape was taken for No, and the change was gone).
    s.Do([] { desk::Key(WXK_ESCAPE); });
    s.Until("the editor open with its change", [&] {
        return !desk::OpenMessageBox().open && desk::ModalDialog<CCreateFrame>() == editor &&
               editor->Name()->GetValue() == "Boiler house 2";
    });
    s.Do([&] { desk::ClickOn(editor->FindWindow(CCreateFrame::ID_CLOSE)); });
    s.Until("Close asks again", messageShown("Frame has been changed. Do you want to save changes?"));
    s.AnswerMessageBox();  // Yes
    s.UntilClosed<CCreateFrame>("the editor closed after the save");
    EXPECT_TRUE(s.Run());
    fullDisk.reset();
    FrameTable stored;
    LoadFrames(home, stored);
    std::vector<std::string> names;
    for (const FrameRecord& r : stored.records) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Two bands", "Pump", "Levels", "Saved elsewhere", "Boiler house 2"}));
}

// Steps for a dialog after a window it opened has closed: with a window
// manager it has the focus again, so that the manager's Alt+F4 closes it
// (xfwm4 gave the focus to the main window, where Alt+F4 did nothing);
// without one Escape closes it.
template <class T> void ClosesWithTheKeysAgain(Script& s, T*& dialog) {
    if (desk::UnderWindowManager()) {
        s.Until("the dialog has the focus again", [&] { return desk::HasFocus(dialog); });
        s.Do([] { desk::Key(WXK_F4, wxMOD_ALT); });
    } else {
        s.Press(WXK_ESCAPE, [&] { return dialog; });
    }
    s.template UntilClosed<T>("the dialog closed by the keys");
}

// "Set" of the export dialog opens the date/time dialog; closed with
// Escape, it leaves the export dialog with the keys.
TEST_F(MainWindow, DialogHasTheKeysAgainAfterTheDialogItOpened) {
    CExport* exportDlg = nullptr;
    CSelectDateTime* dateTime = nullptr;
    Script s;
    s.Retry("the export dialog opened by a click", [this] { desk::ClickOn(main->FindWindow(MainWnd::ID_EXPORT)); },
            [] { return desk::ModalDialog<CExport>() != nullptr; });
    s.UntilDialog("the export dialog on the main window", exportDlg, [this] { return main; });
    s.Do([&] { desk::ClickOn(exportDlg->FindWindow(CExport::ID_SET_START)); });
    s.UntilDialog("the date/time dialog on the export dialog", dateTime, [&] { return exportDlg; });
    s.Press(WXK_ESCAPE, [&] { return dateTime; });
    s.UntilClosed<CSelectDateTime>("the date/time dialog closed");
    ClosesWithTheKeysAgain(s, exportDlg);
    EXPECT_TRUE(s.Run());
}

// "Remove frame" asks first; answered No with Escape, the frame editor has
// the keys again.
TEST_F(MainWindow, DialogHasTheKeysAgainAfterItsQuestion) {
    CCreateFrame* editor = nullptr;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "New frame");
    s.UntilDialog("the frame editor on the main window", editor, [this] { return main; });
    s.Do([&] { desk::ClickOn(editor->FindWindow(CCreateFrame::ID_REMOVE_FRAME)); });
    s.Until("the question above the editor", [&] {
        const desk::MessageBox box = desk::OpenMessageBox();
        return box.open && desk::MessageBoxAbove(box, editor);
    });
    s.Until("the question takes the keys", [] { return desk::MessageBoxTakesKeys(); });
    s.Do([] { desk::Key(WXK_ESCAPE); });  // No
    s.Until("the question gone", [] { return !desk::OpenMessageBox().open; });
    ClosesWithTheKeysAgain(s, editor);
    EXPECT_TRUE(s.Run());
}

// Another program's window opened over the configuration dialog (as the
// exported file opens in the spreadsheet) and closed again: the dialog has
// the keys again (xfwm4 gave the focus to the main window, which the
// dialog keeps disabled, and every key was lost until a click).
TEST_F(MainWindow, DialogHasTheKeysAgainAfterAnotherProgramsWindow) {
    CConfig* d = nullptr;
    const std::string title = "Another program";
    int other = 0;
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_SERVICE), "Configuration");
    s.UntilDialog("the configuration dialog on the main window", d, [this] { return main; });
    s.Until("the dialog takes the keys", [&] { return desk::TakesKeys(d); });
    s.Do([&] { other = desk::Spawn({"xmessage", "-title", title, title}, {}, true); });
    s.Until("the other program's window on the screen", [&] { return other > 0 && desk::FindWindowTitled(title); });
    if (desk::UnderWindowManager())
        s.Until("the other program's window has the focus",
                [&] { return desk::HasFocus(desk::FindWindowTitled(title)); });
    s.Do([&] {
        kill(other, SIGTERM);
        waitpid(other, nullptr, 0);
    });
    s.Until("the other program's window gone", [&] { return !desk::FindWindowTitled(title); });
    ClosesWithTheKeysAgain(s, d);
    EXPECT_TRUE(s.Run());
}

// The program as it runs: closing its main window asks; No keeps it, Yes
// ends the program with code 0.
TEST(Program, ClosingTheMainWindowEndsTheProgram) {
    if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
    if (!desk::UnderWindowManager()) GTEST_SKIP() << "no close box without a window manager";
    RunningProgram program;
    ASSERT_TRUE(program.Started());
    const std::string title = "Digital Video Recording - client v2.1";
    auto closeIt = [&] {
        wxPoint box;
        if (desk::CloseBoxAt(desk::FindWindowTitled(title), box)) desk::Click(box);
    };
    auto asked = [] { return desk::FindWindowTitled("Completion of the program") != 0; };
    // The question on the screen with the keys going to it.
    auto askedWithKeys = [] {
        const unsigned long box = desk::FindWindowTitled("Completion of the program");
        return box != 0 && desk::HasFocus(box);
    };
    Script s;
    s.Until("the main window on the screen", [&] { return desk::FindWindowTitled(title) != 0; }, 20000);
    s.Retry("the close question after a click on the close box", closeIt, askedWithKeys);
    s.Do([] { desk::Key(WXK_RETURN); });  // No, the default
    s.Until("the question answered", [&] { return !asked(); });
    s.Until("the program still running", [&] { return program.Running(); });
    s.Retry("the close question again", closeIt, askedWithKeys);
    s.Retry("the program ended after Yes", [] { desk::Key('y', wxMOD_ALT); }, [&] { return program.Ended(); });
    EXPECT_TRUE(s.Run());
    EXPECT_TRUE(WIFEXITED(program.Status()) && WEXITSTATUS(program.Status()) == 0) << program.Status();
}

namespace {

// The main window in Berlin on a database recorded over the autumn night
// of 2026 (02:00-03:00 passes twice), with a picture every ten minutes
// whose grey tells its moment.
class MainWindowOnTheAutumnNight : public desk::Program {
protected:
    void SetUp() override {
        zone = "Europe/Berlin";
        camera1 = m_station.path() + "/cam1";
        ASSERT_NO_FATAL_FAILURE(testsupport::WriteAroundMidnights(camera1, {testsupport::kAutumn}, true));
        desk::Program::SetUp();
    }
    // The grey in the middle of camera 1's picture.
    int TileGrey() {
        const wxImage tile = main->View(0)->Picture();
        if (!tile.IsOk()) return -1;
        return tile.GetRed(tile.GetWidth() / 2, CameraPictureHeight(tile.GetHeight()) / 2);
    }
    testsupport::TempDir m_station;
};

} // namespace

// "->" a second on from 02:59:59 of the first pass (CEST) reaches 02:00:00
// of the second (CET) and shows its picture; "<-" goes back to the first.
TEST_F(MainWindowOnTheAutumnNight, ForwardStepsIntoTheRepeatedHour) {
    const uint16_t day = DayNumber(25, 10, 2026);
    const auto label = [this] { return FromUi(main->DateTimeText()->GetLabel()); };
    Script s;
    s.Do([this] { desk::ClickOn(main->ArchiveButton()); });
    s.Until("archive mode", [this] { return !main->LiveMode() && main->SetTimeButton()->IsEnabled(); });
    s.Do([this, day] { main->SetViewInstant(Instant{day, (2 * 60 + 59) * 60000 + 59000}); });
    s.Until("02:59:59 shown", [&] { return label() == " Date/time: 25.10.2026  02:59:59:000 +02"; });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_FORWARD)); });
    s.Until("02:00:00 of the second pass", [&] { return label() == " Date/time: 25.10.2026  02:00:00:000 +01"; });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_FORWARD)); });
    s.Until("02:00:01 of the second pass", [&] { return label() == " Date/time: 25.10.2026  02:00:01:000 +01"; });
    // The picture of 180 minutes after midnight, not of 120.
    s.Until("its picture", [&] { return std::abs(TileGrey() - testsupport::PictureGrey(180)) <= 3; });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_BACK)); });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_BACK)); });
    s.Until("back in the first pass", [&] { return label() == " Date/time: 25.10.2026  02:59:59:000 +02"; });
    EXPECT_TRUE(s.Run());
}

// "Use GMT time" ticked in the date/time dialog, then "Live": the main
// window shows the present in UTC (5 s back), not Berlin's time of day read
// as UTC an hour away.
TEST_F(MainWindowOnTheAutumnNight, LiveModeInGmtShowsThePresentInUtc) {
    CSelectDateTime* d = nullptr;
    Script s;
    s.Do([this] { desk::ClickOn(main->ArchiveButton()); });
    s.Until("archive mode", [this] { return !main->LiveMode() && main->SetTimeButton()->IsEnabled(); });
    s.Do([this] { desk::ClickOn(main->SetTimeButton()); });
    s.UntilDialog("the date/time dialog on the main window", d);
    s.Do([&] { desk::ClickOn(d->Gmt()); });
    s.Until("\"Use GMT time\" ticked", [&] { return d->Gmt()->GetValue(); });
    s.Do([&] { desk::ClickOn(d->FindWindow(CSelectDateTime::ID_OK)); });
    s.Until("the dialog closed", [] { return !desk::ModalDialog<CSelectDateTime>(); });
    s.Do([this] { desk::ClickOn(main->LiveButton()); });
    s.Until("live mode at the present in UTC", [this] {
        if (!main->LiveMode()) return false;
        const int64_t shown = EpochMsOf(main->ViewInstant(), true);
        const int64_t now = platform::NowEpochMs();
        return shown <= now - 4000 && shown >= now - 8000;
    });
    EXPECT_TRUE(s.Run());
}

// "Show in tables" from 02:00:01 of the second pass: the table starts
// there too (CET), not at 02:00:01 CEST an hour earlier.
TEST_F(MainWindowOnTheAutumnNight, ShowInTablesKeepsTheSecondPass) {
    const uint16_t day = DayNumber(25, 10, 2026);
    const auto label = [this] { return FromUi(main->DateTimeText()->GetLabel()); };
    Script s;
    Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Tables");
    s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    s.Do([this] { BringToFront(*main); });
    s.Until("the main window in front", [this] { return desk::InFront(main); });
    s.Do([this] { desk::ClickOn(main->ArchiveButton()); });
    s.Until("archive mode", [this] { return !main->LiveMode() && main->ForwardButton()->IsEnabled(); });
    s.Do([this, day] { main->SetViewInstant(Instant{day, (2 * 60 + 59) * 60000 + 59000}); });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_FORWARD)); });
    s.Do([this] { desk::ClickOn(main->FindWindow(MainWnd::ID_FORWARD)); });
    s.Until("02:00:01 of the second pass, offered to the table",
            [&] { return label() == " Date/time: 25.10.2026  02:00:01:000 +01" && main->ShowInTablesButton()->IsEnabled(); });
    s.Do([this] { desk::ClickOn(main->ShowInTablesButton()); });
    s.Until("the table window in front at 02:00:01 CET", [this] {
        return desk::InFront(Tables()) &&
               Tables()->Model().StartEpochMs() == testsupport::kAutumn + 3 * 3600000LL + 1000;
    });
    EXPECT_TRUE(s.Run());
}
