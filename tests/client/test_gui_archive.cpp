// The "Create database archive" dialog: its controls, messages, the zip's
// name, packing a station's month with the databases closed, and Close
// while the worker packs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/sizer.h>

#include "app/model/appstate.h"
#include "app/mainwnd.h"
#include "archive/archivedlg.h"
#include "faults.h"
#include "gui_support.h"
#include "guards.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "station_clock.h"
#include "tempdir.h"
#include "widgets/text.h"

namespace {

const char kCaption[] = "Create database archive";

std::string RingName(const char* format) {
    char name[64];
    std::snprintf(name, sizeof name, format, testsupport::kStationMonth);  // a ring of 12: NN is the month
    return name;
}

} // namespace

class ArchiveDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        const std::string cmd = std::string(DVRSTATION) + " create '" + station +
                                "' --cameras 2 --hours 0.01 --picture 64x48" + testsupport::kStationClock +
                                " > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        AppState& s = AppState::Get();
        s.SetProgramFolder(home.path());
        s.Config() = ClientConfig();
        s.Config().SetPath(0, station + "/cam1");
        s.Config().SetPath(1, station + "/cam2");
        s.ConnectDatabases();
        s.OpenDialogs() = 0;
        s.WorkLogFile().Open(home / "Reg_Client.log");
        ArchiveDestination().clear();
    }
    void TearDown() override {
        AppState::Get().Session().CloseAllDatabases();
        AppState::Get().WorkLogFile().Close();
    }
    // Ticks the month being recorded (the ring is 12 months long).
    static void TickThisMonth(CArchiveData& dlg) { dlg.Months()->Check(testsupport::kStationMonth - 1); }
    std::function<void()> Reconnect() {
        return [this] {
            ++reconnects;
            AppState::Get().ConnectDatabases();
        };
    }

    testsupport::TempDir home, dir;
    std::string station = dir.path() + "/st";
    int reconnects = 0;
};

TEST_F(ArchiveDialog, ControlsAndTheMessagesOfBadInput) {
    AppState& s = AppState::Get();
    CArchiveData dlg(nullptr, s, Reconnect());
    EXPECT_EQ(s.OpenDialogs(), 1);
    EXPECT_EQ(dlg.GetTitle(), kCaption);
    EXPECT_EQ(dlg.GetSize(), wxSize(460, 420));
    ASSERT_EQ(dlg.Months()->GetCount(), 12u);
    EXPECT_EQ(dlg.Months()->GetString(0), "January");
    EXPECT_EQ(dlg.Months()->GetString(11), "December");
    ASSERT_EQ(dlg.Camera()->GetCount(), 4u);
    EXPECT_EQ(dlg.Camera()->GetString(3), "#4");
    EXPECT_EQ(dlg.Camera()->GetSelection(), 0);
    EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Create archive");
    EXPECT_EQ(dlg.CloseButton()->GetLabel(), "Close");
    EXPECT_TRUE(dlg.FileField()->IsMultiLine());
    EXPECT_FALSE(dlg.FileField()->IsEditable());
    // Every control lies inside the dialog's client area.
    dlg.Show();
    ASSERT_TRUE(guitest::WaitShown(&dlg));
    const wxRect client(wxPoint(0, 0), dlg.GetClientSize());
    for (wxWindow* w : {static_cast<wxWindow*>(dlg.Gauge()), static_cast<wxWindow*>(dlg.CreateButton()),
                        static_cast<wxWindow*>(dlg.CloseButton())}) {
        const wxRect r(dlg.ScreenToClient(w->GetScreenPosition()), w->GetSize());
        EXPECT_TRUE(client.Contains(r)) << w->GetLabel();
    }
    dlg.Hide();
    // With room to spare for a window manager's title bar inside the 420 pixels.
    EXPECT_LE(dlg.GetSizer()->CalcMin().GetHeight(), 420 - 40);

    {
        guitest::ExpectMessages expect({{"Month is not selected", wxID_OK, kCaption},
                                        {"Destination archive file path is not selected", wxID_OK, kCaption}});
        dlg.OnCreate();
        dlg.Months()->Check(2);
        dlg.OnCreate();
    }
    EXPECT_FALSE(dlg.Packing());
    EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Create archive");
    dlg.OnClose();
    EXPECT_EQ(s.OpenDialogs(), 0);
    EXPECT_EQ(reconnects, 1);
}

TEST_F(ArchiveDialog, SelectComposesTheNameAtTheClockAndKeepsIt) {
    AppState& s = AppState::Get();
    {
        testsupport::ClockGuard clock(testsupport::ClockGuard::Local(2012, 2, 3, 14, 5, 9));
        CArchiveData dlg(nullptr, s, nullptr);
        dlg.chooseFolder = [] { return wxString("/Backup"); };
        dlg.OnSelect();
        EXPECT_EQ(dlg.Destination()->GetValue(), "/Backup/DVR_Archive - [03_02_2012 14_05_09].zip");
        // A cancelled folder dialog changes nothing.
        dlg.chooseFolder = [] { return wxString(); };
        dlg.OnSelect();
        EXPECT_EQ(dlg.Destination()->GetValue(), "/Backup/DVR_Archive - [03_02_2012 14_05_09].zip");
    }
    // The destination outlives the dialog.
    CArchiveData again(nullptr, s, nullptr);
    EXPECT_EQ(again.Destination()->GetValue(), "/Backup/DVR_Archive - [03_02_2012 14_05_09].zip");
}

TEST_F(ArchiveDialog, PacksTheMonthWithTheDatabasesClosedAndReconnectsOnClose) {
    AppState& s = AppState::Get();
    ASSERT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);
    CArchiveData dlg(nullptr, s, Reconnect());
    TickThisMonth(dlg);
    dlg.chooseFolder = [this] { return wxString::FromUTF8(dir.path()); };
    dlg.OnSelect();
    const std::string zip = FromUi(dlg.Destination()->GetValue());
    {
        guitest::ExpectMessages expect({{"Database archive was created", wxID_OK, kCaption}});
        dlg.OnCreate();
        EXPECT_TRUE(dlg.Packing());
        EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Wait...");
        EXPECT_FALSE(dlg.CreateButton()->IsEnabled());
        ASSERT_TRUE(guitest::WaitUntil([&] { return !dlg.Packing(); }));
    }
    EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Create archive");
    EXPECT_TRUE(dlg.CreateButton()->IsEnabled());
    EXPECT_EQ(dlg.FileField()->GetValue(), "");
    EXPECT_EQ(dlg.Gauge()->GetValue(), 0);
    // One unit a file: the month's database and at most a video an hour.
    EXPECT_GE(dlg.Gauge()->GetRange(), 1 + 1);
    EXPECT_LE(dlg.Gauge()->GetRange(), 1 + 1 + 31 * 24);
    // Closed for the packing, and closed until the dialog closes.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(s.Session().Handle(c), DB_INVALID_HANDLE);
    EXPECT_NE(testsupport::ReadFile(home / "Reg_Client.log").find(" -> Database archive was created\r\n"),
              std::string::npos);
    EXPECT_EQ(std::system(("unzip -tqq '" + zip + "'").c_str()), 0);
    const std::string pdb = RingName("Arh1_%.2d.pdb");
    ASSERT_EQ(std::system(("unzip -qq '" + zip + "' -d '" + dir.path() + "/x'").c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(dir.path() + "/x/" + pdb), testsupport::ReadFile(station + "/cam1/" + pdb));

    dlg.OnClose();
    EXPECT_EQ(reconnects, 1);
    EXPECT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);
    EXPECT_EQ(s.OpenDialogs(), 0);
}

TEST_F(ArchiveDialog, NoRingEndsWithTheErrorAndTheButtonBack) {
    AppState& s = AppState::Get();
    CArchiveData dlg(nullptr, s, Reconnect());
    dlg.Months()->Check(0);
    dlg.Camera()->SetSelection(2);  // camera 3 has no database
    dlg.Destination()->SetValue(wxString::FromUTF8(dir / "a.zip"));
    {
        guitest::ExpectMessages expect({{"An error occurred during archive creating", wxID_OK, kCaption}});
        dlg.OnCreate();
        ASSERT_TRUE(guitest::WaitUntil([&] { return !dlg.Packing(); }));
    }
    EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Create archive");
    EXPECT_TRUE(dlg.CreateButton()->IsEnabled());
    EXPECT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);  // nothing was closed
    EXPECT_FALSE(platform::StatPath((dir / "a.zip").c_str()).exists);
    EXPECT_EQ(testsupport::ReadFile(home / "Reg_Client.log").find("Database archive was created"), std::string::npos);
}

TEST_F(ArchiveDialog, CloseWhilePackingStopsBetweenFilesAndReconnects) {
    AppState& s = AppState::Get();
    // Two large videos at the head of this month's list: storing each takes a while.
    const std::string first = station + "/cam1/video/" + RingName("Arh1_20000101_%.2d_000000.avi");
    const std::string second = station + "/cam1/video/" + RingName("Arh1_20000101_%.2d_010000.avi");
    for (const std::string& path : {first, second}) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        ASSERT_EQ(truncate(path.c_str(), 300ll << 20), 0);
    }
    CArchiveData dlg(nullptr, s, Reconnect());
    TickThisMonth(dlg);
    const std::string zip = dir / "partial.zip";
    dlg.Destination()->SetValue(wxString::FromUTF8(zip));
    guitest::ExpectMessages none({});  // a stopped packing shows nothing
    dlg.OnCreate();
    ASSERT_TRUE(guitest::WaitUntil([&] { return FromUi(dlg.FileField()->GetValue()) == first; }));
    EXPECT_EQ(s.Session().Handle(0), DB_INVALID_HANDLE);  // closed while packing
    dlg.OnClose();
    EXPECT_FALSE(dlg.CloseButton()->IsEnabled());
    EXPECT_EQ(reconnects, 0);  // not before the worker has stopped
    ASSERT_TRUE(guitest::WaitUntil([&] { return reconnects > 0; }));
    EXPECT_FALSE(dlg.Packing());
    EXPECT_EQ(reconnects, 1);
    EXPECT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);
    EXPECT_EQ(s.OpenDialogs(), 0);
    // The zip holds what was added before the stop, and is whole.
    EXPECT_EQ(std::system(("unzip -tqq '" + zip + "'").c_str()), 0);
    const std::string listing = "unzip -Z1 '" + zip + "' > '" + dir.path() + "/list'";
    ASSERT_EQ(std::system(listing.c_str()), 0);
    const std::string names = testsupport::ReadFile(dir.path() + "/list");
    EXPECT_NE(names.find(RingName("Arh1_%.2d.pdb")), std::string::npos);
    EXPECT_NE(names.find(RingName("video/Arh1_20000101_%.2d_000000.avi")), std::string::npos);
    EXPECT_EQ(names.find(RingName("video/Arh1_20000101_%.2d_010000.avi")), std::string::npos);
}

// The destination typed is checked before anything is closed or written:
// the station's own files and folder and what is no regular file are
// refused with the error message; an existing archive is replaced only
// after the operator agrees.
TEST_F(ArchiveDialog, DestinationsAreCheckedBeforePacking) {
    AppState& s = AppState::Get();
    const std::string pdb = station + "/cam1/" + RingName("Arh1_%.2d.pdb");
    const std::string held = testsupport::ReadFile(pdb);
    CArchiveData dlg(nullptr, s, Reconnect());
    // Made after the dialog, so it goes first: a worker that waited on it
    // is let go before the dialog joins it.
    testsupport::Fifo fifo(dir / "fifo.zip");
    ASSERT_TRUE(fifo.Made());
    TickThisMonth(dlg);
    for (const std::string& refused : {pdb, station + "/cam1/video/new.zip", fifo.Path(), dir.path()}) {
        dlg.Destination()->SetValue(wxString::FromUTF8(refused));
        {
            guitest::ExpectMessages expect({{"An error occurred during archive creating", wxID_OK, kCaption}});
            dlg.OnCreate();
        }
        EXPECT_FALSE(dlg.Packing()) << refused;
        EXPECT_NE(s.Session().Handle(0), DB_INVALID_HANDLE) << refused;  // nothing was closed
    }
    EXPECT_TRUE(testsupport::ReadFile(pdb) == held) << "the station's month file was changed";

    const std::string zip = dir / "earlier.zip";
    dir.Write("earlier.zip", "an earlier archive");
    dlg.Destination()->SetValue(wxString::FromUTF8(zip));
    {
        guitest::ExpectMessages expect({{"File already exist. Replace?", wxID_NO, kCaption}});
        dlg.OnCreate();
    }
    EXPECT_FALSE(dlg.Packing());
    EXPECT_EQ(testsupport::ReadFile(zip), "an earlier archive");
    {
        guitest::ExpectMessages expect({{"File already exist. Replace?", wxID_YES, kCaption},
                                        {"Database archive was created", wxID_OK, kCaption}});
        dlg.OnCreate();
        ASSERT_TRUE(guitest::WaitUntil([&] { return !dlg.Packing(); }));
    }
    EXPECT_EQ(std::system(("unzip -tqq '" + zip + "'").c_str()), 0);
    dlg.OnClose();
}

TEST_F(ArchiveDialog, MainWindowMenuEntryOpensTheDialog) {
    AppState& s = AppState::Get();
    SaveConfig(s.ProgramFolder(), s.Config());  // not a first run
    MainWnd wnd(s, "TrakvueTestExchange3_" + std::to_string(getpid()));
    // Runs modally and is answered at once; its kind is taken while it lives.
    struct Hook : wxModalDialogHook {
        int archiveDialogs = 0, counted = 0;
        int Enter(wxDialog* d) override {
            if (dynamic_cast<CArchiveData*>(d)) ++archiveDialogs;
            counted = AppState::Get().OpenDialogs();
            return 0;
        }
        void Exit(wxDialog*) override {}
    } hook;
    hook.Register();
    wxCommandEvent menu(wxEVT_MENU, MainWnd::ID_CREATE_ARCHIVE);
    menu.SetEventObject(&wnd);
    wnd.ProcessWindowEvent(menu);
    hook.Unregister();
    EXPECT_EQ(hook.archiveDialogs, 1);
    EXPECT_EQ(hook.counted, 1);
    EXPECT_EQ(s.OpenDialogs(), 0);
    wnd.EndWithoutQuestion();
}
