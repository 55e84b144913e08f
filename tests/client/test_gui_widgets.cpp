// Drawing of the camera view and the bitmap text button, and the date/time
// dialog, checked on bitmaps and through the handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "widgets/bitmaptextbutton.h"
#include "video/cameraview.h"
#include "widgets/datetimedlg.h"
#include "gui_support.h"
#include "platform/clock.h"
#include "widgets/splashabout.h"
#include "widgets/fonts.h"
#include "widgets/text.h"
#include "widgets/textsprites.h"
#include "widgets/timefields.h"
#include "tempdir.h"

using guitest::AnyPixelDiffers;
using guitest::Pixel;

namespace {

const wxColour kFill(221, 221, 221);
const wxColour kFrame(0, 128, 0);

const DbValueInfo* Resolve(uint32_t, const char** name) {
    static std::map<std::string, DbValueInfo> table = {{"TP101", {9, "%.1f", 0}}, {"FT103", {6, "%d", 4}}};
    auto it = table.find(*name);
    return it == table.end() ? nullptr : &it->second;
}

// A sample with TP101 = 12.5 and FT103 = 7, and the given status.
struct Sample {
    explicit Sample(uint16_t status) {
        std::memset(&b, 0, sizeof b);
        DbDescriptor d{};
        d.recordSize = 8;
        d.resolver = &Resolve;
        for (int i = 0; i < 3; ++i) {
            blocks[i].assign(24, 0);
            std::memcpy(b.section[i].descriptor, &d, sizeof d);
            b.section[i].data = blocks[i].data();
            b.section[i].capacity = 24;
            b.section[i].current = b.section[i].data;
            std::memcpy(blocks[i].data(), &status, 2);
            float t = 12.5f;
            int32_t f = 7;
            std::memcpy(blocks[i].data() + 16, &t, 4);
            std::memcpy(blocks[i].data() + 20, &f, 4);
        }
    }
    SampleBuffer b;
    std::vector<uint8_t> blocks[3];
};

ParamCatalogue* Catalogue() {
    static ParamCatalogue* cat = [] {
        auto* c = new ParamCatalogue;
        std::memset(c->records, 0, sizeof c->records);
        std::strcpy(c->records[0].progId, "TP101");
        std::strcpy(c->records[0].label, "Temperature");
        std::strcpy(c->records[1].progId, "FT103");
        std::strcpy(c->records[1].label, "Flow");
        c->count = 2;
        return c;
    }();
    return cat;
}

wxImage Draw(const CameraFrame& f, int w = 400, int h = 300) {
    wxBitmap bmp(w, h, 24);
    {
        wxMemoryDC dc(bmp);
        PicturePixels scratch;
        DrawCameraView(dc, w, h, f, scratch);
    }
    return bmp.ConvertToImage();
}

bool HasLineColour(const wxImage& img, const wxRect& r) {
    for (int y = r.y; y <= r.GetBottom(); ++y)
        for (int x = r.x; x <= r.GetRight(); ++x) {
            wxColour c = Pixel(img, x, y);
            if (c.Green() > c.Red() + 15 && c.Green() < 150) return true;  // (34,68,34) text
        }
    return false;
}

} // namespace

TEST(CameraView, NewViewShowsNoImageAndCaption) {
    REQUIRE_DISPLAY();
    CameraFrame f;
    f.camera = 2;
    const int w = 400, h = 300;
    wxImage img = Draw(f, w, h);
    EXPECT_EQ(Pixel(img, 3, 3), kFill);
    EXPECT_EQ(Pixel(img, 10, 100), kFrame);           // left edge of the picture frame
    EXPECT_EQ(Pixel(img, 10 + w - 20 - 1, 100), kFrame);  // right edge
    EXPECT_EQ(Pixel(img, 50, 50), kFill);             // inside the frame
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(w / 2 - 20, (h - 80) / 2, 60, 14), kFill));  // "No image"
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(w / 2 - 20, h - 20, 60, 14), kFill));        // "Camera 3"
    EXPECT_FALSE(AnyPixelDiffers(img, wxRect(20, h - 50, 100, 25), kFill));             // no parameter lines
}

TEST(CameraView, PictureExpiredBoxAndParameterLines) {
    REQUIRE_DISPLAY();
    const int w = 400, h = 300;
    std::vector<uint8_t> rgb(64 * 48 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) rgb[i] = 200;
    CameraFrame f;
    f.picture = rgb.data();
    f.width = 64;
    f.height = 48;
    f.catalogue = Catalogue();
    f.references = {"N1: TP101", "N1: GONE", "N1: FT103"};

    Sample current(0xFFFF);
    f.sample = &current.b;
    wxImage img = Draw(f, w, h);
    const int ph = h - 84, pw = static_cast<int>(64.0 / 48 * ph);
    const int px = ((w - 20) - pw - 4) / 2 + 12;
    EXPECT_EQ(Pixel(img, px + pw / 2, 12 + ph / 2), wxColour(200, 0, 0));  // centred picture
    EXPECT_EQ(Pixel(img, px - 2, 12 + ph / 2), kFill);
    EXPECT_EQ(Pixel(img, px + pw + 1, 12 + ph / 2), kFill);
    EXPECT_TRUE(HasLineColour(img, wxRect(20, h - 50, 150, 14)));       // line 0
    EXPECT_FALSE(HasLineColour(img, wxRect(20, h - 30, 150, 6)));       // line 1: record gone, left empty
    EXPECT_TRUE(HasLineColour(img, wxRect(w / 2 + 50, h - 50, 100, 14)));  // line 2 keeps its place
    EXPECT_EQ(ParameterLineText(f, 0), "Temperature = 12.5");
    EXPECT_EQ(ParameterLineText(f, 1), "");
    EXPECT_EQ(ParameterLineText(f, 2), "Flow = 7");

    Sample expired(0);
    f.sample = &expired.b;
    img = Draw(f, w, h);
    EXPECT_EQ(Pixel(img, w / 2 - 60, (h - 80) / 2 + 5), kFrame);  // the box's left edge
    EXPECT_EQ(Pixel(img, w / 2 - 55, (h - 80) / 2 - 1), kFill);   // its inside
    EXPECT_FALSE(HasLineColour(img, wxRect(20, h - 50, 150, 30)));
}

// Texts drawn from kept glyphs give the pixels of the same texts laid out
// and drawn (DrawTextFast), the first time (the font and head shaped) and
// later, in the fonts of the windows; the live values of the UI font are
// drawn from kept glyphs, not laid out again.
TEST(GlyphTexts, KeptGlyphsGiveTheLaidOutTextsPixels) {
    REQUIRE_DISPLAY();
    const char* texts[] = {"Boiler temperature = 237.8", "Steam pressure = -13.30", "N2: Count= 1,234:+7",
                           "1111.11", "   7", "Camera 3", "No image", "Density in kg/m3 = 0", "Value = 1.2e+03",
                           "Gr\xc3\xb6\xc3\x9f" "e = 12,5", "x\xff = 3", "Flow = 0.00 ", ""};
    struct Case {
        wxFont font;
        wxColour colour, background;
        bool composes;  // the numeric texts come from kept glyphs
    } cases[] = {{UiFont(kUiPoints), wxColour(34, 68, 34), kFill, true},
                 {UiFont(7, true), wxColour(0, 0, 255), wxColour(238, 238, 238), true},
                 {UiFont(10), *wxBLACK, *wxWHITE, false},
                 {UiFont(9, false, FontFace::Roman), *wxRED, *wxWHITE, false}};
    GlyphTexts glyphs;
    for (const Case& c : cases) {
        const uint64_t before = glyphs.Composed();
        for (const char* text : texts) {
            auto draw = [&](const std::function<void(wxDC&)>& how) {
                Canvas canvas;
                canvas.Create(240, 30);
                wxMemoryDC& dc = canvas.Dc();
                dc.SetBackground(wxBrush(c.background));
                dc.Clear();
                dc.SetFont(c.font);
                dc.SetTextForeground(c.colour);
                how(dc);
                return canvas.ToImage();
            };
            const wxImage laidOut = draw([&](wxDC& dc) { DrawTextFast(dc, ToUi(text), 5, 6); });
            for (int k = 0; k < 2; ++k) {
                const wxImage kept = draw([&](wxDC& dc) { glyphs.Draw(dc, text, 5, 6); });
                int differ = 0;
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 240; ++x) differ += Pixel(laidOut, x, y) != Pixel(kept, x, y);
                EXPECT_EQ(differ, 0) << c.font.GetNativeFontInfoDesc() << ": " << text << " " << k;
            }
        }
        // Twice each of the six texts with a numeric ending.
        if (c.composes) {
            EXPECT_GE(glyphs.Composed() - before, 12u) << c.font.GetNativeFontInfoDesc();
        }
    }
}

TEST(CameraView, WindowKeepsItsOffscreenBitmap) {
    REQUIRE_DISPLAY();
    wxFrame frame(nullptr, wxID_ANY, "t");
    CCameraView view(&frame, wxDefaultPosition, wxSize(300, 200), 0);
    EXPECT_EQ(view.Offscreen().GetWidth(), 1920);
    EXPECT_EQ(view.Offscreen().GetHeight(), 1080);
}

TEST(BitmapTextButton, FaceIconTextPressedAndDisabled) {
    REQUIRE_DISPLAY();
    wxImage iconImg(16, 16);
    iconImg.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    ButtonLook look = MakeButtonLook(wxBitmap(iconImg), "View archive", kBtnAutoDraw | kBtnLeft);
    const wxSize size(110, 30);
    EXPECT_EQ(ButtonIconPosition(look, size, false), wxPoint(4, 7));
    EXPECT_EQ(ButtonTextPosition(look, size, false), wxPoint(23, 7));
    EXPECT_EQ(ButtonIconPosition(look, size, true), wxPoint(5, 8));
    EXPECT_EQ(ButtonTextPosition(look, size, true), wxPoint(24, 8));

    wxImage up = RenderButton(look, size, false, true);
    EXPECT_EQ(Pixel(up, 100, 4), wxColour(224, 224, 255));  // the face
    EXPECT_EQ(Pixel(up, 0, 15), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    EXPECT_EQ(Pixel(up, 109, 15), wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
    EXPECT_EQ(Pixel(up, 4, 7), wxColour(255, 0, 0));        // icon at (4, 7)
    EXPECT_NE(Pixel(up, 4, 6), wxColour(255, 0, 0));
    EXPECT_TRUE(AnyPixelDiffers(up, wxRect(23, 7, 60, 14), wxColour(224, 224, 255)));  // the name

    wxImage down = RenderButton(look, size, true, true);
    EXPECT_EQ(Pixel(down, 5, 8), wxColour(255, 0, 0));      // shifted by one pixel
    EXPECT_NE(Pixel(down, 4, 7), wxColour(255, 0, 0));
    EXPECT_EQ(Pixel(down, 0, 15), wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));  // edges swapped

    // Disabled: every other pixel inside the margins ORed with the face.
    wxImage off = RenderButton(look, size, false, false);
    EXPECT_EQ(Pixel(off, 5, 8), wxColour(255, 224, 255));   // red icon | lavender
    EXPECT_EQ(Pixel(off, 4, 8), wxColour(255, 0, 0));       // the black square leaves it
    // A new background colour is what the pattern uses next time.
    look.background = wxColour(0, 0, 128);
    off = RenderButton(look, size, false, false);
    EXPECT_EQ(Pixel(off, 5, 8), wxColour(255, 0, 128));

    // An empty name draws the icon alone.
    ButtonLook iconOnly = MakeButtonLook(wxBitmap(iconImg), "", kBtnAutoDraw | kBtnLeft);
    wxImage plain = RenderButton(iconOnly, wxSize(23, 23), false, true);
    EXPECT_EQ(Pixel(plain, 4, 3), wxColour(255, 0, 0));
    EXPECT_FALSE(AnyPixelDiffers(plain, wxRect(20, 3, 1, 16), wxColour(224, 224, 255)));
}

TEST(BitmapTextButton, ClickSendsTheButtonEvent) {
    REQUIRE_DISPLAY();
    wxFrame frame(nullptr, wxID_ANY, "t");
    auto* b = new wxBitmapTextButton(&frame, 3000, wxBitmap(), wxDefaultPosition, wxSize(120, 23),
                                     kBtnAutoDraw | kBtnLeft, wxDefaultValidator, "Live streaming");
    int clicks = 0;
    frame.Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) { clicks += e.GetId() == 3000; });
    wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
    down.SetPosition(wxPoint(5, 5));
    up.SetPosition(wxPoint(5, 5));
    b->GetEventHandler()->ProcessEvent(down);
    EXPECT_TRUE(b->Pressed());
    b->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(clicks, 1);
    b->Enable(false);
    b->GetEventHandler()->ProcessEvent(down);
    b->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->GetName(), "Live streaming");
}

TEST(DateTimeDialog, StartWrapAndGmt) {
    REQUIRE_DISPLAY();
    DataSession session;
    std::atomic<int> open{0};
    // Day 0 and time 0: the local time now, to the second.
    platform::CalendarTime at;
    at.year = 2026; at.month = 12; at.day = 11; at.hour = 23; at.minute = 59; at.second = 58;
    const int64_t ms = platform::EpochMsFromLocal(at);
    platform::SetClock([ms] { return ms; });
    {
        CSelectDateTime dlg(nullptr, guitest::Context(session, open), "Select date/time", 0, 0);
        EXPECT_EQ(open, 1);
        EXPECT_EQ(dlg.Hour()->GetValue(), 23);
        EXPECT_EQ(dlg.Minute()->GetValue(), 59);
        EXPECT_EQ(dlg.Second()->GetValue(), 58);
        EXPECT_EQ(dlg.Picker()->GetValue().GetDay(), 11);
        EXPECT_TRUE(dlg.Minute()->HasFlag(wxSP_WRAP));
        EXPECT_EQ(dlg.GetSize(), wxSize(350, 220));
        // Accepting with the box ticked switches the whole session to GMT.
        dlg.Gmt()->SetValue(true);
        dlg.Minute()->SetValue(0);  // as the arrow wraps 59 -> 0, the hour stays
        wxCommandEvent ok(wxEVT_BUTTON, CSelectDateTime::ID_OK);
        dlg.OnOk(ok);
        EXPECT_TRUE(session.Gmt());
        EXPECT_EQ(open, 0);
        EXPECT_EQ(dlg.DateTimeText(), "11.12.2026 23:00:58");
        EXPECT_EQ(dlg.Chosen().GetMillisecond(), 0);
    }
    EXPECT_EQ(open, 0);
    platform::SetClock(nullptr);

    // From a given instant; the close box changes nothing.
    CSelectDateTime dlg(nullptr, guitest::Context(session, open), "Set the start time", DayNumber(1, 3, 2004), 3723000);
    EXPECT_TRUE(dlg.Gmt()->GetValue());
    EXPECT_EQ(dlg.Picker()->GetValue().GetMonth(), wxDateTime::Mar);
    EXPECT_EQ(dlg.Hour()->GetValue(), 1);
    EXPECT_EQ(dlg.Second()->GetValue(), 3);
    dlg.Gmt()->SetValue(false);
    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    dlg.OnClose(close);
    EXPECT_TRUE(session.Gmt());
    EXPECT_FALSE(dlg.Chosen().IsValid());
    EXPECT_EQ(open, 0);
}

// The number field: arrows, keys, wheel and digits change it within its
// range, wrapping with wxSP_WRAP; the arrows are where SpinLayout puts them.
TEST(TimeFields, NumberFieldKeysArrowsAndDigits) {
    SpinModel m(58, 0, 59, true);
    m.Step(1);
    EXPECT_EQ(m.Value(), 59);
    m.Step(1);
    EXPECT_EQ(m.Value(), 0);  // wraps, as the minute does past 59
    m.Step(-1);
    EXPECT_EQ(m.Value(), 59);
    SpinModel h(5, 0, 23, false);
    h.Step(-10);
    EXPECT_EQ(h.Value(), 0);  // without wrap it stops at the end
    struct Typed {
        std::vector<int> digits;
        int value;
    };
    const Typed typed[] = {{{1, 7}, 17}, {{2, 3}, 23}, {{2, 5}, 5}, {{9}, 9}, {{0, 0, 7}, 7}, {{1, 2, 3}, 3}};
    for (const Typed& t : typed) {
        SpinModel f(12, 0, 23, true);
        for (int d : t.digits) f.Type(d);
        EXPECT_EQ(f.Value(), t.value);
    }
    SpinModel b(0, 0, 59, true);
    b.Type(4);
    b.Type(2);
    b.Back();
    EXPECT_EQ(b.Value(), 4);

    REQUIRE_DISPLAY();
    wxFrame frame(nullptr, wxID_ANY, "t");
    auto* f = new CSpinField(&frame, 7, 59, 0, 59, wxDefaultPosition, wxSize(50, 30), wxSP_ARROW_KEYS | wxSP_WRAP);
    std::vector<int> events;
    frame.Bind(wxEVT_SPINCTRL, [&](wxSpinEvent& e) { events.push_back(e.GetPosition()); });
    const SpinGeometry g = SpinLayout(f->GetClientSize());
    EXPECT_EQ(g.up.GetRight(), 48);
    EXPECT_LT(g.up.GetBottom(), g.down.y);
    auto click = [&](const wxRect& r) {
        wxMouseEvent down(wxEVT_LEFT_DOWN), up(wxEVT_LEFT_UP);
        down.SetPosition(r.GetPosition() + wxPoint(r.width / 2, r.height / 2));
        f->GetEventHandler()->ProcessEvent(down);
        f->GetEventHandler()->ProcessEvent(up);
    };
    click(g.up);
    EXPECT_EQ(f->GetValue(), 0);
    click(g.down);
    EXPECT_EQ(f->GetValue(), 59);
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_UP;
    f->GetEventHandler()->ProcessEvent(key);
    key.m_keyCode = '3';
    f->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(f->GetValue(), 3);
    EXPECT_EQ(f->Text(), "3");
    EXPECT_EQ(events, (std::vector<int>{0, 59, 0, 3}));
    // The number in the field, dark arrows in the middle of their buttons.
    wxBitmap bmp(50, 30, 24);
    {
        wxMemoryDC dc(bmp);
        DrawSpinField(dc, f, wxSize(50, 30), "59", SpinState());
    }
    const wxImage img = bmp.ConvertToImage();
    const wxColour field = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    EXPECT_EQ(Pixel(img, g.text.x + g.text.width * 3 / 4, g.text.y + 2), field);
    EXPECT_TRUE(AnyPixelDiffers(img, wxRect(g.text.x + 2, g.text.y, 20, g.text.height), field));
    for (const wxRect& r : {g.up, g.down}) {
        const wxColour c = Pixel(img, r.x + r.width / 2, r.y + r.height / 2);
        EXPECT_LT(c.Red() + c.Green() + c.Blue(), 3 * 100);  // the arrow
    }
}

// The date field reads and writes day.month.year; a typed date that is
// not one gives way to the last good date when the field is left.
TEST(TimeFields, DateFieldReadsDayMonthYear) {
    wxDateTime d;
    EXPECT_TRUE(ParseDate("29.02.2004", d));
    EXPECT_EQ(d, wxDateTime(29, wxDateTime::Feb, 2004));
    EXPECT_FALSE(ParseDate("29.02.2003", d));
    EXPECT_FALSE(ParseDate("12/11/26", d));
    EXPECT_FALSE(ParseDate("1.13.2026", d));
    EXPECT_EQ(FormatDate(wxDateTime(1, wxDateTime::Mar, 2004)), "01.03.2004");

    REQUIRE_DISPLAY();
    wxFrame frame(nullptr, wxID_ANY, "t");
    auto* f = new CDateField(&frame, wxID_ANY, wxDateTime(11, wxDateTime::Dec, 2026), wxDefaultPosition,
                             wxSize(130, 30), "datectrl");
    EXPECT_EQ(f->GetName(), "datectrl");
    EXPECT_EQ(f->Combo()->GetValue(), "11.12.2026");
    f->Combo()->SetValue("05.01.2027");  // typed
    EXPECT_EQ(f->GetValue(), wxDateTime(5, wxDateTime::Jan, 2027));
    f->Combo()->SetValue("5.1.20x");
    EXPECT_EQ(f->GetValue(), wxDateTime(5, wxDateTime::Jan, 2027));
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    f->Combo()->GetTextCtrl()->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(f->Combo()->GetValue(), "05.01.2027");
    f->SetValue(wxDateTime(28, wxDateTime::Feb, 2026, 13, 14, 15));
    EXPECT_EQ(f->GetValue(), wxDateTime(28, wxDateTime::Feb, 2026));
    EXPECT_EQ(f->Combo()->GetValue(), "28.02.2026");
}

TEST(SplashAbout, TextLogoAndMissingLogo) {
    REQUIRE_DISPLAY();
    wxFrame frame(nullptr, wxID_ANY, "t");
    CSplashWnd splash(&frame);
    splash.SetText("Connection to database...");  // hidden: changes the text only
    EXPECT_FALSE(splash.IsShown());
    EXPECT_EQ(splash.Text(), "Connection to database...");
    EXPECT_EQ(splash.GetSize(), wxSize(350, 35));

    CAboutDialog about(nullptr, wxString::FromUTF8(std::string(TRAKVUE_PROGRAM_DIR) + "/"));
    EXPECT_TRUE(about.Logo()->Bitmap().IsOk());
    EXPECT_EQ(about.Logo()->Bitmap().GetWidth(), 320);
    testsupport::TempDir empty;
    CAboutDialog noLogo(nullptr, wxString::FromUTF8(empty.path() + "/"));
    EXPECT_FALSE(noLogo.Logo()->Bitmap().IsOk());
    EXPECT_EQ(noLogo.GetTitle(), "About program");
    EXPECT_EQ(noLogo.GetName(), "About DVR Client program");
}

// Bytes to controls and back: valid UTF-8 as it is; every byte that is not
// part of valid UTF-8 shown as a replacement character and given back
// unchanged, also when the text around it was edited.
TEST(Texts, EveryByteStringRoundTrips) {
    REQUIRE_DISPLAY();
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    struct Case {
        std::string bytes;
        int replaced;  // replacement characters shown
    };
    const Case cases[] = {
        {"Boiler temperature", 0},
        {"\xD0\xA2=", 0},                      // Cyrillic Te
        {"Kamera_\xFC", 1},                     // Latin-1
        {"\xC3\xBC\xFC", 1},                    // valid and invalid side by side
        {"\xC3", 1},                             // cut off
        {"\xE2\x82", 2},                         // cut off after two
        {"\xC0\xAF", 2},                         // overlong
        {"\xED\xA0\x80", 3},                     // a surrogate
        {"\xF4\x90\x80\x80", 4},                 // above U+10FFFF
        {"\xEF\xBF\xBD", 1},                     // a real replacement character stays one
        {all, 128},                              // every byte once: those from 0x80 stand alone
        {"", 0},
    };
    for (const Case& c : cases) {
        const wxString shown = ToUi(c.bytes);
        EXPECT_EQ(FromUi(shown), c.bytes);
        if (!c.bytes.empty()) {
            EXPECT_FALSE(shown.empty());
        }
        int replaced = 0;
        for (wxUniChar ch : shown) replaced += ch == wxUniChar(0xFFFD);
        EXPECT_EQ(replaced, c.replaced) << c.bytes;
        EXPECT_EQ(wxString::FromUTF8(shown.utf8_string()), shown);  // what the toolkit can show
    }
    // Text typed around a kept byte, and text typed by the user.
    EXPECT_EQ(FromUi("x" + ToUi("Kamera_\xFC") + "2"), "xKamera_\xFC" "2");
    EXPECT_EQ(FromUi(wxString::FromUTF8("K\xC3\xA4se")), "K\xC3\xA4se");
}

// Texts that change with every live step, composed from the coverage of
// single characters after a head of their own, give the pixels of the
// text drawn whole: readout values in the readout's font and colours, where
// the composition is used, and texts it leaves to the whole drawing.
TEST(TextSprites, ChangingTextsComposedGiveTheWholeTextsPixels) {
    const wxColour grey(238, 238, 238), white(255, 255, 255);
    struct Case {
        wxFont font;
        wxColour colour, background;
        const char* text;
        bool composed;  // in the readout's font, where the composition is used
    } cases[] = {{UiFont(7, true), wxColour(0, 0, 255), grey, "N1: TP101 temperature= 123.45", true},
                 {UiFont(7, true), wxColour(255, 0, 0), grey, "N4: Flow= -0.5", true},
                 {UiFont(7, true), wxColour(0, 128, 0), grey, "N2: Level= ", false},
                 {UiFont(7, true), wxColour(0, 128, 0), grey, "N2: Count= 1,234:+7", true},
                 {UiFont(7, true), wxColour(0, 128, 0), grey, "Steam= 1.2e+03", false},
                 {UiFont(8), wxColour(0, 0, 0), white, "13.12.2026  16:02:27.123", false},
                 // The picture strip's time stamps: the font kerns "11".
                 {UiFont(7), wxColour(0, 0, 128), wxColour(128, 128, 255), "13.12.2026  16:02:27.123", true},
                 {UiFont(7), wxColour(0, 0, 128), wxColour(128, 128, 255), "11.11.2011  11:11:11.111", true},
                 {UiFont(10), wxColour(0, 0, 0), white, "01.01.1999  00:00:00.000", false}};
    TextSprites texts;
    EXPECT_TRUE(texts.Composes(UiFont(7, true), wxColour(0, 0, 255), grey));
    for (const Case& c : cases) {
        auto blank = [&](Canvas& canvas) {
            canvas.Create(260, 30);
            canvas.Dc().SetBackground(wxBrush(c.background));
            canvas.Dc().Clear();
        };
        Canvas direct;
        blank(direct);
        wxMemoryDC& dc = direct.Dc();
        dc.SetFont(c.font);
        dc.SetTextForeground(c.colour);
        dc.DrawText(c.text, 6, 7);
        const wxImage a = direct.ToImage();
        const uint64_t before = texts.Composed();
        // Three times: with the glyphs and heads still to check, and after.
        for (int k = 0; k < 3; ++k) {
            Canvas composed;
            blank(composed);
            texts.DrawChanging(composed, c.font, c.colour, c.background, c.text, 6, 7);
            const wxImage b = composed.ToImage();
            int differ = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 260; ++x) differ += Pixel(a, x, y) != Pixel(b, x, y);
            EXPECT_EQ(differ, 0) << c.text << " " << k;
        }
        if (c.composed) {
            EXPECT_EQ(texts.Composed() - before, 3u) << c.text;
        }
    }
}

// A text drawn from the sprites gives the pixels the context's own drawing
// gives on the same plain background, in each style, and is rendered once,
// when it is drawn the second time.
TEST(TextSprites, SamePixelsAsDrawingAndRenderedOnce) {
    const wxColour grey(238, 238, 238), blue(0, 0, 255), black(0, 0, 0);
    struct Case {
        TextSprites::Style style;
        const char* text;
        int x, y;
    } cases[] = {{TextSprites::Style::Plain, "TP101 = 12.5 [bar]", 7, 5},
                 {TextSprites::Style::Solid, "-1.25e+03", 20, 30},
                 {TextSprites::Style::Upright, "Steam pressure", 60, 75}};
    TextSprites texts;
    for (const Case& c : cases) {
        Canvas direct, sprite;
        for (Canvas* canvas : {&direct, &sprite}) {
            canvas->Create(120, 80);
            wxMemoryDC& dc = canvas->Dc();
            dc.SetBackground(wxBrush(grey));
            dc.Clear();
            // Something under a solid text, which it covers.
            dc.SetPen(wxPen(black));
            if (c.style == TextSprites::Style::Solid) dc.DrawLine(0, c.y + 4, 120, c.y + 4);
        }
        wxMemoryDC& dc = direct.Dc();
        dc.SetFont(UiFont(8, true));
        dc.SetTextForeground(blue);
        dc.SetTextBackground(grey);
        dc.SetBackgroundMode(c.style == TextSprites::Style::Solid ? wxBRUSHSTYLE_SOLID : wxBRUSHSTYLE_TRANSPARENT);
        if (c.style == TextSprites::Style::Upright) dc.DrawRotatedText(c.text, c.x, c.y, 90);
        else dc.DrawText(c.text, c.x, c.y);
        // Seen once (drawn straight), then rendered, then copied.
        Canvas warm;
        warm.Create(120, 80);
        for (int k = 0; k < 2; ++k) texts.Draw(warm, UiFont(8, true), blue, grey, c.text, c.x, c.y, c.style);
        texts.Draw(sprite, UiFont(8, true), blue, grey, c.text, c.x, c.y, c.style);
        const wxImage a = direct.ToImage(), b = sprite.ToImage();
        int differ = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) differ += Pixel(a, x, y) != Pixel(b, x, y);
        EXPECT_EQ(differ, 0) << c.text;
    }
    EXPECT_EQ(texts.Renders(), 3u);
    // Clipped: nothing outside the rectangle changes.
    Canvas clipped;
    clipped.Create(120, 80);
    clipped.Dc().SetBackground(wxBrush(grey));
    clipped.Dc().Clear();
    const wxRect inside(0, 0, 30, 80);
    texts.Draw(clipped, UiFont(8, true), blue, grey, "TP101 = 12.5 [bar]", 7, 5, TextSprites::Style::Plain, &inside);
    const wxImage img = clipped.ToImage();
    for (int y = 0; y < 80; ++y)
        for (int x = 30; x < 120; ++x) ASSERT_EQ(Pixel(img, x, y), grey) << x << "," << y;
    EXPECT_EQ(texts.Renders(), 3u);
}
