// The table window used with the mouse and the keyboard: typing reaches
// its dialogs, which lie on it.
#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include "app/mainwnd.h"
#include "app/model/snapshot.h"
#include "gui_support.h"
#include "guards.h"
#include "tempdir.h"
#include "widgets/snapshot.h"
#include "widgets/text.h"
#include "widgets/windows.h"
#include "desktop.h"
#include "frames/createframe.h"
#include "tables/model/tablelayout.h"
#include "tables/tableswnd.h"
#include "widgets/datetimedlg.h"

namespace {

using desk::Script;

class TableWindow : public desk::Program {
protected:
    void Open(Script& s) {
        Choose(s, main->FindWindow(MainWnd::ID_VIEW_ARCHIVE), "Tables");
        s.Until("the table window in front", [this] { return Tables() && desk::InFront(Tables()); });
    }
};

} // namespace

// The begin button's date/time dialog takes a typed hour, and the table
// starts there.
TEST_F(TableWindow, BeginTimeTyped) {
    CSelectDateTime* d = nullptr;
    Script s;
    Open(s);
    s.Do([this] { desk::ClickOn(Tables()->BeginButton()); });
    s.UntilDialog("the date/time dialog on the table window", d, [this] { return Tables(); });
    s.TypeInto([&] { return d->Hour(); }, "9");
    s.Until("9 in the hour field", [&] { return d->Hour()->GetValue() == 9; });
    s.Do([&] { desk::ClickOn(d->FindWindow(CSelectDateTime::ID_OK)); });
    s.Until("the table starting at 9 o'clock",
            [this] { return !desk::ModalDialog<CSelectDateTime>() && Tables()->Model().Start().time / 3600000 == 9; });
    EXPECT_TRUE(s.Run());
}

// The modify button's frame editor takes a typed frame name.
TEST_F(TableWindow, FrameNameTyped) {
    CCreateFrame* d = nullptr;
    Script s;
    Open(s);
    s.Do([this] { desk::ClickOn(Tables()->FindWindow(CTables::ID_MODIFY)); });
    s.UntilDialog("the frame editor on the table window", d, [this] { return Tables(); });
    s.TypeInto([&] { return d->Name(); }, "Levels again");
    s.Until("the name typed", [&] { return d->Name()->GetValue() == "Levels again"; });
    s.Do([&] { d->EndModal(kDialogDone); });
    s.UntilClosed<CCreateFrame>("the editor closed");
    EXPECT_TRUE(s.Run());
}

// The keys through the toolkit: Right a sample on, PageDown a screen on,
// PageUp back, End live mode, Left there holds the table in archive mode
// and steps back.
TEST_F(TableWindow, KeysStepPageAndGoLive) {
    Instant start{};
    int64_t period = 0;
    const auto window = [this]() -> wxTopLevelWindow* { return Tables(); };
    Script s;
    Open(s);
    s.Do([&] {
        start = Tables()->Model().Start();
        period = Tables()->Model().Period();
    });
    s.Press(WXK_RIGHT, window);
    s.Until("a sample on", [&] { return ToMs(Tables()->Model().Start()) == ToMs(start) + period; });
    s.Press(WXK_PAGEDOWN, window);
    s.Until("a screen on", [&] {
        const TableModel& m = Tables()->Model();
        return ToMs(m.Start()) == ToMs(start) + period * (1 + m.TimeColumns());
    });
    s.Press(WXK_PAGEUP, window);
    s.Until("a screen back", [&] { return ToMs(Tables()->Model().Start()) == ToMs(start) + period; });
    s.Press(WXK_END, window);
    s.Until("live mode", [this] { return Tables()->Live() && Tables()->Timer().IsRunning(); });
    s.Do([&] { start = Tables()->Model().Start(); });
    s.Press(WXK_LEFT, window);
    s.Until("archive mode, a sample back from where live mode was", [&] {
        const TableModel& m = Tables()->Model();
        return !Tables()->Live() && !Tables()->Timer().IsRunning() && ToMs(m.Start()) < ToMs(start) + 5000 &&
               Tables()->BackButton()->IsEnabled();
    });
    EXPECT_TRUE(s.Run());
}

// Ctrl+S in the table window: the picture of its strip and grid, with the
// caption, where the file dialog says; read back it holds the grid's time
// row and the caption's texts.
TEST_F(TableWindow, PictureSavedWithCtrlS) {
    testsupport::TempDir folder;
    std::string offered;
    Script s;
    Open(s);
    s.Do([&] {
        Tables()->chooseFile = [&](wxWindow*, const std::string& suggested) {
            offered = suggested;
            return folder / "table.png";
        };
    });
    s.Until("the window takes the keys", [this] { return desk::TakesKeys(Tables()); });
    s.Do([] { desk::Key('S', wxMOD_CONTROL); });
    s.Until("the picture saved", [&] { return Tables()->SavedPicture() == folder / "table.png"; });
    s.Do([&] {
        EXPECT_EQ(offered, SnapshotFileName("Levels", Tables()->Model().Start()));
        wxImage png;
        ASSERT_TRUE(png.LoadFile(folder / "table.png", wxBITMAP_TYPE_PNG));
        const TableModel& m = Tables()->Model();
        const std::vector<std::string> caption =
            SnapshotCaption("Levels", m.Start(), m.ColumnTime(m.TimeColumns() - 1), FromUi(wxGetHostName()));
        for (size_t i = 0; i < caption.size(); ++i)
            EXPECT_TRUE(guitest::TextAt(png, caption[i], kSnapshotMargin, kSnapshotMargin + int(i) * kSnapshotLineHeight,
                                        SnapshotFont(), kSnapshotTextColour, kSnapshotBackground))
                << caption[i];
        // The grid below the strip, whole: its yellow time row across the
        // time columns, the first column's time written in it.
        int yellow = 0;
        for (int y = 0; y < png.GetHeight(); ++y)
            for (int x = 0; x < png.GetWidth(); x += 5) yellow += guitest::Pixel(png, x, y) == wxColour(255, 255, 0);
        EXPECT_GT(yellow, m.TimeColumns() * 10);
        EXPECT_GE(png.GetWidth(), Tables()->Grid()->GetRowLabelSize() + m.TimeColumns() * 78);
    });
    EXPECT_TRUE(s.Run());
}

// The main window's instant, changed there in archive mode, is offered to
// the open table window; "Show in tables" moves it there and brings it
// forward, and nothing moves it before.
TEST_F(TableWindow, ShowInTablesFromTheMainWindow) {
    Instant start;
    Script s;
    Open(s);
    s.Do([&] {
        start = Tables()->Model().Start();
        // The operator goes back to the main window (its buttons lie under the table window).
        BringToFront(*main);
    });
    s.Until("the main window in front", [this] { return desk::InFront(main); });
    s.Do([this] { desk::ClickOn(main->ArchiveButton()); });
    s.Until("archive mode, nothing offered yet", [this] {
        return !main->LiveMode() && main->BackButton()->IsEnabled() && !main->ShowInTablesButton()->IsEnabled();
    });
    s.Do([this] { desk::ClickOn(main->BackButton()); });
    s.Until("the instant offered to the table window", [this] { return main->ShowInTablesButton()->IsEnabled(); });
    s.Do([&] {
        EXPECT_EQ(ToMs(Tables()->Model().Start()), ToMs(start));
        EXPECT_FALSE(main->ShowInTrendsButton()->IsEnabled());  // no trend window open
        desk::ClickOn(main->ShowInTablesButton());
    });
    s.Until("the table window in front at the main window's instant", [this] {
        return desk::InFront(Tables()) && ToMs(Tables()->Model().Start()) == ToMs(main->ViewInstant()) &&
               !Tables()->Live() && Tables()->Strip()->Strip().Marked() == 0;
    });
    EXPECT_TRUE(s.Run());
}

// The grid's context menu: "Copy picture" puts the window's picture on the
// clipboard.
TEST_F(TableWindow, PictureCopiedFromTheGridMenu) {
    wxSize expected;
    Script s;
    Open(s);
    s.Retry("the grid's menu opened by a right-click",
            [this] { desk::RightClickOn(Tables()->Grid(), wxPoint(300, 30)); }, [] { return desk::MenuOpen(); });
    s.Until("\"Copy picture\" chosen", [] { return desk::ChooseMenuItem("Copy picture"); });
    s.Until("the window's picture on the clipboard", [&] {
        wxClipboardLocker locker;
        wxBitmapDataObject data;
        if (!locker || !wxTheClipboard->GetData(data)) return false;
        expected = Tables()->Picture().GetSize();
        return data.GetBitmap().GetSize() == expected;
    });
    EXPECT_TRUE(s.Run());
}

// The night the clock goes back (Berlin, 25 October 2026, 03:00 CEST to
// 02:00 CET): the time row shows each column of the repeated hour with its
// zone offset on a second line, the row high enough for both lines; on an
// ordinary day one line in a row of the usual height.
TEST_F(TableWindow, RepeatedHourColumnsShowTheirOffsetUnderTheTime) {
    testsupport::EnvGuard tz("TZ", std::string("Europe/Berlin"));
    Script s;
    Open(s);
    const int64_t change = platform::DaysFromCivil(2026, 10, 25) * kDayMs + 1 * 3600000LL;  // 03:00 CEST
    s.Do([&] {
        // 02:59:58.500 CEST at 250 ms: six columns before the change, seven after.
        Tables()->ShowInstant(InstantOfEpochMs(change - 1500, false));
    });
    s.Until("the header written", [this] { return Tables()->Grid()->GetCellValue(0, 0) == "02:59:58.500\n+02"; });
    s.Do([this, change] {
        wxGrid* g = Tables()->Grid();
        EXPECT_EQ(g->GetCellValue(0, 5), "02:59:59.750\n+02");
        EXPECT_EQ(g->GetCellValue(0, 6), "02:00:00.000\n+01");
        int w = 0, h = 0;
        const wxFont font = g->GetDefaultCellFont();
        g->GetTextExtent("02:00:00.000", &w, &h, nullptr, nullptr, &font);
        EXPECT_GE(g->GetRowSize(0), 2 * h) << "both lines fit";
        EXPECT_LE(w, kTimeColumnWidth) << "the time fits its column";
        Tables()->ShowInstant(InstantOfEpochMs(change - 1500 + kDayMs, false));
        EXPECT_EQ(g->GetCellValue(0, 0), "01:59:58.500");
        EXPECT_EQ(g->GetRowSize(0), kRowHeight);
    });
    EXPECT_TRUE(s.Run());
}
