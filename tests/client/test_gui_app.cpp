// The configuration block and file, the logs, the configuration dialog and
// the main window's modes, stepping and reconnection.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "app/windowcontext.h"
#include "app/model/appstate.h"
#include "app/configdlg.h"
#include "clock_change_fixture.h"
#include "gui_support.h"
#include "guards.h"
#include "app/model/mainlogic.h"
#include "app/mainwnd.h"
#include "platform/files.h"
#include "platform/named.h"
#include "platform/registry.h"
#include "tempdir.h"

namespace {

const std::string& Station() { return guitest::TestStation(); }

} // namespace

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
        AppState& s = guitest::FreshAppState(home.path(), {Station() + "/cam1", Station() + "/cam2"});
        s.ConnectDatabases();
        setenv("TRAKVUE_REGISTRY", (home.path() + "/reg.ini").c_str(), 1);
    }
    void TearDown() override {
        AppState::Get().Session().CloseAllDatabases();
        unsetenv("TRAKVUE_REGISTRY");
    }
    testsupport::TempDir home;
};

TEST_F(AppFixture, ConfigDialogCancelDuplicatesAndClose) {
    AppState& s = AppState::Get();
    int reconnects = 0;
    CConfig dlg(nullptr, s, [&] { ++reconnects; });
    EXPECT_EQ(s.OpenDialogs(), 1);
    // Cancelling camera 2's folder dialog leaves its field and its path as
    // they were, also through Close.
    dlg.chooseFolder = [](int, const wxString&) { return wxString(); };
    dlg.OnSelect(1);
    EXPECT_EQ(dlg.PathField(1)->GetValue(), wxString::FromUTF8(Station() + "/cam2"));
    EXPECT_EQ(s.Config().Path(1), Station() + "/cam2");
    // A confirmed folder goes into the block at once and reconnects.
    dlg.chooseFolder = [](int, const wxString&) { return wxString::FromUTF8(Station() + "/cam1"); };
    dlg.OnSelect(2);
    EXPECT_EQ(s.Config().Path(2), Station() + "/cam1");
    EXPECT_EQ(reconnects, 1);

    // The same parameter twice on one camera is refused; on another camera it is fine.
    EXPECT_EQ(dlg.Add("N1: Boiler temperature", "N1: TP101"), AddResult::Added);
    EXPECT_EQ(dlg.Add("N1: Boiler temperature", "N1: TP101"), AddResult::AlreadyInFrame);
    EXPECT_EQ(dlg.List()->GetCount(), 1u);
    dlg.Camera()->SetSelection(1);
    dlg.ShowCameraList();
    EXPECT_EQ(dlg.List()->GetCount(), 0u);
    EXPECT_EQ(dlg.Add("N2: Boiler temperature", "N2: TP101"), AddResult::Added);
    for (const char* id : {"PT102", "FT103", "LT104", "ST105"})
        EXPECT_EQ(dlg.Add("x", std::string("N2: ") + id), AddResult::Added);
    EXPECT_EQ(dlg.Refs(1).size(), 5u);

    // Remove: the messages for an empty list and for no selection.
    guitest::AnswerDialogs answers(wxID_OK);
    dlg.Camera()->SetSelection(3);
    dlg.ShowCameraList();
    dlg.OnRemove();
    dlg.Camera()->SetSelection(1);
    dlg.ShowCameraList();
    dlg.OnRemove();
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[0], "No parameters in list");
    EXPECT_EQ(answers.messages[1], "Select parameter, please");
    EXPECT_EQ(answers.captions[0], "Remove parameter");
    dlg.List()->SetSelection(4);
    dlg.OnRemove();
    EXPECT_EQ(dlg.Refs(1).size(), 4u);

    dlg.OnCloseButton();
    EXPECT_EQ(s.Config().Path(1), Station() + "/cam2");  // the cancelled field kept
    EXPECT_EQ(s.Config().Count(0), 1);
    EXPECT_EQ(s.Config().Count(1), 4);
    EXPECT_EQ(s.Config().Reference(1, 0), "N2: TP101");
    EXPECT_EQ(s.OpenDialogs(), 0);
    EXPECT_EQ(reconnects, 2);
}

// A camera folder whose name is not UTF-8 (Latin-1 "Kamera_ü"): the
// configuration dialog shows it legibly, and "Close" with nothing touched
// keeps it byte for byte and connected.
TEST_F(AppFixture, Latin1PathThroughConfigurationStaysAsItWas) {
    AppState& s = AppState::Get();
    const std::string latin = home.path() + "/Kamera_\xFC";
    ASSERT_EQ(symlink((Station() + "/cam1").c_str(), latin.c_str()), 0);
    s.Config().SetPath(0, latin);
    s.ConnectDatabases();
    ASSERT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);
    CConfig dlg(nullptr, s, [&] { s.ConnectDatabases(); });
    const wxString shown = dlg.PathField(0)->GetValue();
    EXPECT_TRUE(shown.EndsWith(wxString("Kamera_") + wxUniChar(0xFFFD) + wxUniChar(0xE017C)));
    dlg.OnCloseButton();
    EXPECT_EQ(s.Config().Path(0), latin);
    EXPECT_NE(s.Session().Handle(0), DB_INVALID_HANDLE);
    // Edited around the byte, the byte stays.
    dlg.PathField(0)->SetValue(shown + "/");
    dlg.OnCloseButton();
    EXPECT_EQ(s.Config().Path(0), latin + "/");
}

TEST_F(AppFixture, ConfigDialogDropsReferencesThatAreGone) {
    AppState& s = AppState::Get();
    s.Config().SetReferences(0, {"N1: TP101", "N1: NOSUCH", "N1: PT102"});
    CConfig dlg(nullptr, s, nullptr);
    EXPECT_EQ(dlg.Refs(0).size(), 2u);
    EXPECT_EQ(dlg.List()->GetCount(), 2u);
    // The close box keeps the block as it was.
    dlg.OnCloseBox();
    EXPECT_EQ(s.Config().Count(0), 3);
    EXPECT_EQ(s.OpenDialogs(), 0);
}

TEST_F(AppFixture, SelectionDialogTreeMarksAndMessages) {
    AppState& s = AppState::Get();
    struct Owner : IParameterListOwner {
        std::vector<std::string> refs;
        bool Contains(const std::string& r) override { return std::find(refs.begin(), refs.end(), r) != refs.end(); }
        AddResult Add(const std::string&, const std::string& r) override {
            if (Contains(r)) return AddResult::AlreadyInFrame;
            refs.push_back(r);
            return AddResult::Added;
        }
    } owner;
    owner.refs = {"N2: PT102"};
    std::shared_ptr<const ParamCatalogue> cat = s.Session().Catalogue();
    CSelectParameters::Request request;
    request.frameName = "Boiler";
    request.band = 1;
    request.owner = &owner;
    CSelectParameters dlg(nullptr, WindowContextOf(s), request);
    EXPECT_EQ(s.OpenDialogs(), 1);
    // A trend band: no table-only parameters.
    const std::vector<int> band = TreeEntries(*cat, 0, 0);
    const std::vector<int> all = TreeEntries(*cat, 0, 1);
    EXPECT_LT(band.size(), all.size());
    for (int i : band) EXPECT_NE(cat->records[i].view, 0);
    EXPECT_EQ(dlg.Tree()->GetCount(), band.size() + 1);  // the group node and the parameters
    const int pt1 = 1, pt2 = 18 + 1;  // PT102 of camera 1 and of camera 2
    EXPECT_FALSE(dlg.IsBold(pt1));
    dlg.SetCamera(1);
    EXPECT_TRUE(dlg.IsBold(pt2));  // bold for camera 2, normal for camera 1

    dlg.SelectEntry(pt2);
    std::vector<std::string> lines = dlg.Lines();
    EXPECT_EQ(lines[0], "Name:                       Steam pressure");
    EXPECT_EQ(lines[2], "ProgID:                    PT102");
    EXPECT_EQ(lines[3], "Range:                     [0.000000 - 25.000000]");
    EXPECT_EQ(lines[5], "View:                        table, trend");
    EXPECT_EQ(lines[7], "Status:                     parameter for archive");
    guitest::AnswerDialogs answers;
    dlg.AddSelected();
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0], "Parameters already in frame");
    EXPECT_EQ(answers.captions[0], "Add a parameter");
    dlg.SelectEntry(18);  // TP101 of camera 2
    dlg.AddSelected();
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(owner.refs.back(), "N2: TP101");
    EXPECT_TRUE(dlg.IsBold(18));
    dlg.SelectEntry(-1);
    EXPECT_EQ(dlg.Lines()[0], "");
    EXPECT_EQ(SelectionHeader(0, "Boiler", 1), "Frame: < Boiler > , band #2");
    EXPECT_EQ(SelectionHeader(1, "Microsoft Excel", 0), "Frame: < Microsoft Excel > , table");
}

TEST_F(AppFixture, MainWindowModesSteppingAndReconnection) {
    AppState& s = AppState::Get();
    const std::string exchange = "TrakvueTestExchange_" + std::to_string(getpid());
    platform::SharedByte::Unlink(exchange);
    {
        ClientConfig c = s.Config();
        SaveConfig(s.ProgramFolder(), c);  // not a first run
    }
    MainWnd wnd(s, exchange);
    EXPECT_TRUE(wnd.LiveMode());
    EXPECT_FALSE(wnd.ForwardButton()->IsEnabled());
    EXPECT_FALSE(wnd.SetTimeButton()->IsEnabled());
    EXPECT_EQ(wnd.SamplePeriod(), 1000);
    wnd.Reconnect();
    const int before = wnd.Reconnections();

    // Another process sets the exchange byte: one tick reconnects and resets it.
    pid_t pid = fork();
    if (pid == 0) {
        platform::SharedByte b;
        _exit(b.Open(exchange) ? (b.Set(1), 0) : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    platform::SharedByte mine;
    ASSERT_TRUE(mine.Open(exchange));
    EXPECT_EQ(mine.Get(), 1);
    wnd.ClockTick();
    EXPECT_EQ(wnd.Reconnections(), before + 1);
    EXPECT_EQ(mine.Get(), 0);

    // Archive mode and stepping across midnight: each step a period on.
    wnd.EnterArchive();
    EXPECT_FALSE(wnd.LiveMode());
    EXPECT_TRUE(wnd.ForwardButton()->IsEnabled());
    Instant at;
    at.day = 100;
    at.time = 86399000;
    wnd.SetViewInstant(at);
    wnd.StepForward();
    EXPECT_EQ(wnd.ViewInstant().day, 101);
    EXPECT_EQ(wnd.ViewInstant().time, 0);
    EXPECT_EQ(wnd.DateTimeText()->GetLabel().utf8_string(), DateTimeLabel(wnd.ViewInstant()));
    wnd.StepForward();
    EXPECT_EQ(wnd.ViewInstant().day, 101);
    EXPECT_EQ(wnd.ViewInstant().time, 1000);
    wnd.StepBack();
    wnd.StepBack();
    EXPECT_EQ(wnd.ViewInstant().day, 100);
    EXPECT_EQ(wnd.ViewInstant().time, 86399000);
    wnd.SetSampling(0);
    EXPECT_EQ(wnd.SamplePeriod(), 3600000);
    wnd.ApplyChosenTime(2004, 3, 1, 1, 2, 3, 0);
    EXPECT_EQ(wnd.ViewInstant().day, 1156);
    EXPECT_EQ(wnd.ViewInstant().time, 3723000);

    // With a dialog open the clock and text run, the views stay as they are.
    s.OpenDialogs() = 1;
    wxImage beforeImg = wnd.View(0)->Offscreen().ConvertToImage().GetSubImage(wxRect(0, 0, 200, 150));
    wnd.StepForward();
    wxImage afterImg = wnd.View(0)->Offscreen().ConvertToImage().GetSubImage(wxRect(0, 0, 200, 150));
    EXPECT_EQ(std::memcmp(beforeImg.GetData(), afterImg.GetData(), 200 * 150 * 3), 0);
    s.OpenDialogs() = 0;

    // "No" to the close question keeps everything; "Yes" saves and logs.
    {
        guitest::AnswerDialogs no(wxID_NO);
        EXPECT_FALSE(wnd.AskAndShutDown());
        ASSERT_EQ(no.messages.size(), 1u);
        EXPECT_EQ(no.messages[0], "Do you want to close client program?");
        EXPECT_EQ(no.captions[0], "Completion of the program");
    }
    {
        guitest::AnswerDialogs yes(wxID_YES);
        EXPECT_TRUE(wnd.AskAndShutDown());
    }
    EXPECT_EQ(platform::StatPath((s.ProgramFolder() + "Reg_Client.ini").c_str()).size, ClientConfig::kSize);
    const std::string log = testsupport::ReadFile(s.ProgramFolder() + "Reg_Client.log");
    EXPECT_NE(log.find("Start of working DVR Client"), std::string::npos);
    EXPECT_NE(log.find("Finishing of DVR Client working"), std::string::npos);
    std::string v;
    EXPECT_TRUE(platform::RegistryReadString("HKEY_CURRENT_USER",
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                             "DisableTaskMgr", v));
    EXPECT_EQ(v, "0");
    platform::SharedByte::Unlink(exchange);
}

TEST_F(AppFixture, LiveRefreshShowsPicturesAndValues) {
    AppState& s = AppState::Get();
    s.Config().SetReferences(0, {"N1: TP101"});
    SaveConfig(s.ProgramFolder(), s.Config());
    MainWnd wnd(s, "TrakvueTestExchange2_" + std::to_string(getpid()));
    wnd.Reconnect();
    wnd.EnterArchive();
    uint16_t day;
    int32_t time;
    dbGetActualRecTime(s.Session().Handle(0), &day, &time);
    Instant at;
    at.day = day;
    at.time = time - 2000;
    wnd.SetViewInstant(at);
    const wxSize size = wnd.View(0)->GetClientSize();
    wxImage img = wnd.View(0)->Offscreen().ConvertToImage();
    // A picture in the frame (not the grey fill), and the parameter line.
    const int ph = size.y - 84, pw = static_cast<int>(64.0 / 48 * ph);
    const int px = ((size.x - 20) - pw - 4) / 2 + 12;
    EXPECT_NE(guitest::Pixel(img, px + pw / 2, 12 + ph / 2), wxColour(221, 221, 221));
    EXPECT_TRUE(guitest::AnyPixelDiffers(img, wxRect(20, size.y - 50, 150, 12), wxColour(221, 221, 221)));
    // Camera 3 has no database: its view shows "No image".
    wxImage none = wnd.View(2)->Offscreen().ConvertToImage();
    const wxSize s3 = wnd.View(2)->GetClientSize();
    EXPECT_EQ(guitest::Pixel(none, s3.x / 2, 12 + (s3.y - 84) / 4), wxColour(221, 221, 221));
    wnd.EndWithoutQuestion();
}

// Live mode in the second pass of Berlin's repeated hour: at 02:30:05 CET
// on 25 October 2026 (01:30:05 UTC) the tile shows the picture of 02:30:00
// CET, 210 minutes after midnight, not that of 02:30 CEST an hour earlier.
TEST(MainWindowLive, SecondPassOfTheRepeatedHour) {
    if (!guitest::HaveDisplay()) GTEST_SKIP() << "no display";
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    testsupport::TempDir station, home;
    ASSERT_NO_FATAL_FAILURE(testsupport::WriteAroundMidnights(station / "cam1", {testsupport::kAutumn}, true));
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", home.path() + "/reg.ini");
    AppState& s = guitest::FreshAppState(home.path(), {station / "cam1"});
    SaveConfig(s.ProgramFolder(), s.Config());
    s.ConnectDatabases();
    const int64_t now = testsupport::kAutumn + 210 * 60000LL + 5000;
    platform::SetClock([now] { return now; });
    {
        MainWnd wnd(s, "TrakvueTestExchange_" + std::to_string(getpid()));
        ASSERT_TRUE(wnd.LiveMode());
        wnd.Show();
        guitest::WaitShown(&wnd);
        wnd.RefreshMainView();
        const wxImage tile = wnd.View(0)->Offscreen().ConvertToImage();
        const wxSize size = wnd.View(0)->GetClientSize();
        const int grey = tile.GetRed(size.x / 2, CameraPictureHeight(size.y) / 2);
        EXPECT_NEAR(grey, testsupport::PictureGrey(210), 3);
        EXPECT_EQ(wnd.ViewInstant().time, 2 * 3600000 + 30 * 60000);
    }
    platform::SetClock(nullptr);
    s.Session().CloseAllDatabases();
}
