// The GUI test program: a wxApp for the process, then the tests. Without a
// display the tests that draw are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "gui_support.h"
#include "widgets/fonts.h"

#ifdef __WXGTK__
#include <glib.h>
#endif

namespace {
bool g_display = false;

// A failed toolkit assertion fails the test instead of opening a dialog
// that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << " at "
                  << file.utf8_string() << ":" << line << ": " << msg.utf8_string();
}
#ifdef __WXGTK__
// A GTK or GLib warning or critical message fails the running test: each
// one is a control the toolkit could not lay out or a call it refused.
GLogWriterOutput FailOnToolkitWarnings(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
        std::string domain, message;
        for (gsize i = 0; i < count; ++i) {
            const std::string key = fields[i].key;
            const char* value = static_cast<const char*>(fields[i].value);
            if (!value) continue;
            if (key == "GLIB_DOMAIN") domain = fields[i].length < 0 ? value : std::string(value, size_t(fields[i].length));
            if (key == "MESSAGE") message = fields[i].length < 0 ? value : std::string(value, size_t(fields[i].length));
        }
        ADD_FAILURE() << "toolkit message (" << domain << "): " << message;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}
#endif

// wxWidgets' own error and warning messages (a file it could not read, a
// call it refused) fail the running test: in the program they would open a
// message window of their own. The test output shows them either way.
class FailOnLoggedErrors : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override {
        std::fprintf(stderr, "%s\n", text.utf8_string().c_str());
        if (level <= wxLOG_Warning) ADD_FAILURE() << "wxWidgets message: " << text.utf8_string();
    }
};

// The last word on modal dialogs: a message box, file or folder dialog that
// no test answers fails the test instead of waiting for a user.
class FailUnexpectedDialogs : public wxModalDialogHook {
public:
    int Enter(wxDialog* dialog) override {
        if (auto* m = dynamic_cast<wxMessageDialog*>(dialog)) {
            ADD_FAILURE() << "unanswered message box: " << m->GetMessage().utf8_string();
            return wxID_CANCEL;
        }
        if (dynamic_cast<wxFileDialog*>(dialog) || dynamic_cast<wxDirDialog*>(dialog)) {
            ADD_FAILURE() << "unanswered file or folder dialog: " << dialog->GetTitle().utf8_string();
            return wxID_CANCEL;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

namespace guitest {

bool HaveDisplay() { return g_display; }

bool AnyPixelDiffers(const wxImage& img, const wxRect& r, const wxColour& colour) {
    for (int y = std::max(0, r.y); y < std::min(img.GetHeight(), r.GetBottom() + 1); ++y)
        for (int x = std::max(0, r.x); x < std::min(img.GetWidth(), r.GetRight() + 1); ++x)
            if (Pixel(img, x, y) != colour) return true;
    return false;
}

} // namespace guitest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef __WXGTK__
    g_log_set_writer_func(FailOnToolkitWarnings, nullptr, nullptr);
#endif
    if (std::getenv("DISPLAY")) {
        wxApp::SetInstance(new wxApp);
        g_display = wxInitialize(argc, argv);
        if (g_display) {
            InitUiDefaults();  // as the program does
            delete wxLog::SetActiveTarget(new FailOnLoggedErrors);
            wxInitAllImageHandlers();
        }
        wxSetAssertHandler(FailOnAssert);
    }
    FailUnexpectedDialogs fallback;
    fallback.Register();  // first registered, asked last
    int rc = RUN_ALL_TESTS();
    // Leave without tearing the toolkit down: windows the tests made on the
    // stack are gone already, and GTK's shutdown can wait on the display.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
