// The table window used with the mouse and the keyboard: typing reaches
// its dialogs, which lie on it.
#include <gtest/gtest.h>

#include "app/mainwnd.h"
#include "desktop.h"
#include "frames/createframe.h"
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
