// The GUI test program: a wxApp for the process, then the tests. Without a
// display the tests that draw are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "gui_support.h"

namespace {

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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    guitest::StartToolkit(argc, argv);
    FailUnexpectedDialogs fallback;
    fallback.Register();  // first registered, asked last
    int rc = RUN_ALL_TESTS();
    // Leave without tearing the toolkit down: windows the tests made on the
    // stack are gone already, and GTK's shutdown can wait on the display.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(rc);
}
