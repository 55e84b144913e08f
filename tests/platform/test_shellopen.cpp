// The shell "open" of a spreadsheet document: which program is started,
// with which arguments, in which order, on a PATH of stand-in programs.
#include <gtest/gtest.h>

#include "guards.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "system.h"
#include "tempdir.h"

// The programs tried for each kind, after the variable's program.
TEST(ShellOpen, ProgramsOfEachKind) {
    testsupport::EnvGuard over("TRAKVUE_TEXT_EDITOR", std::string("myedit --new"));
    using V = std::vector<std::string>;
    const auto edit = platform::ShellCommands(platform::ShellTarget::TextEditor, "doc.txt");
    ASSERT_GE(edit.size(), 2u);
    EXPECT_EQ(edit[0], (V{"myedit", "--new", "doc.txt"}));
    const auto help = platform::ShellCommands(platform::ShellTarget::HelpViewer, "Help.chm");
    const auto sheet = platform::ShellCommands(platform::ShellTarget::Spreadsheet, "Export.xls");
    if (testsupport::kWindows) {
        // Windows opens them with its own programs, found by the shell.
        EXPECT_EQ(edit[1], (V{"notepad.exe", "doc.txt"}));
        EXPECT_EQ(help, (std::vector<V>{{"hh.exe", "Help.chm"}}));
        EXPECT_EQ(sheet, (std::vector<V>{{"excel.exe", "Export.xls"}}));
    } else {
        EXPECT_EQ(edit[1], (V{"gedit", "doc.txt"}));
        EXPECT_EQ(help[0], (V{"xdg-open", "Help.chm"}));
        EXPECT_EQ(sheet.back(), (V{"gnumeric", "--no-warnings", "Export.xls"}));
    }
}

// Linux's desktop programs, as stand-in shell scripts on PATH.
#ifndef _WIN32

namespace {

// A stand-in program that writes its name and arguments, one per line; the
// log appears whole (renamed into place), never half written.
void StandIn(const testsupport::TempDir& bin, const std::string& name, const std::string& log) {
    const std::string path = bin.Write(name, "#!/bin/sh\n{ echo " + name + "; for a in \"$@\"; do echo \"$a\"; done; } > " +
                                                 log + ".part && /bin/mv " + log + ".part " + log + "\n");
    testsupport::MakeExecutable(path);
}

// The log of a started stand-in, waiting for it as long as a loaded
// machine may need.
std::string WaitFor(const std::string& file) {
    for (int i = 0; i < 2000 && testsupport::ReadFile(file).empty(); ++i) platform::SleepMs(10);
    return testsupport::ReadFile(file);
}

// A PATH of the stand-ins in `bin` and sh for them, nothing else of the
// system.
struct StandInPath {
    testsupport::TempDir bin;
    std::string sh = bin.MakeDir("sh");
    bool linked = testsupport::MakeSymlink("/bin/sh", sh + "/sh");
    testsupport::EnvGuard path{"PATH", bin.path() + ":" + sh};
};

} // namespace

TEST(ShellOpen, SpreadsheetInOneStepElseGnumericElseNothing) {
    StandInPath stand;
    testsupport::TempDir& bin = stand.bin;
    ASSERT_TRUE(stand.linked);
    testsupport::TempDir out;
    testsupport::EnvGuard over("TRAKVUE_SPREADSHEET", std::nullopt);
    const std::string doc = "/home/op/Export.xls";

    // LibreOffice first: tab the only separator, US English numbers, no
    // question, the document last.
    StandIn(bin, "libreoffice", out / "lo");
    StandIn(bin, "gnumeric", out / "gn");
    ASSERT_TRUE(platform::ShellOpen(platform::ShellTarget::Spreadsheet, doc));
    EXPECT_EQ(WaitFor(out / "lo"), "libreoffice\n--calc\n--infilter=Text - txt - csv (StarCalc):9,34,76,1,1/2/2/2,1033,"
                                   "false,false\n/home/op/Export.xls\n");
    EXPECT_EQ(std::string("--infilter=") + platform::SpreadsheetTextFilter(),
              platform::ShellCommands(platform::ShellTarget::Spreadsheet, doc)[0][2]);

    // Without LibreOffice: Gnumeric, which reads such a file as it is.
    ASSERT_TRUE(platform::RemoveFile((bin / "libreoffice").c_str()));
    ASSERT_TRUE(platform::ShellOpen(platform::ShellTarget::Spreadsheet, doc));
    EXPECT_EQ(WaitFor(out / "gn"), "gnumeric\n--no-warnings\n/home/op/Export.xls\n");

    // Without either: false, so the caller tries the text editor.
    ASSERT_TRUE(platform::RemoveFile((bin / "gnumeric").c_str()));
    EXPECT_FALSE(platform::ShellOpen(platform::ShellTarget::Spreadsheet, doc));
    StandIn(bin, "mousepad", out / "ed");
    ASSERT_TRUE(platform::ShellOpen(platform::ShellTarget::TextEditor, doc));
    EXPECT_EQ(WaitFor(out / "ed"), "mousepad\n/home/op/Export.xls\n");

    // The variable's program comes before every known one.
    StandIn(bin, "mycalc", out / "my");
    testsupport::EnvGuard mine("TRAKVUE_SPREADSHEET", std::string("mycalc --fast"));
    ASSERT_TRUE(platform::ShellOpen(platform::ShellTarget::Spreadsheet, doc));
    EXPECT_EQ(WaitFor(out / "my"), "mycalc\n--fast\n/home/op/Export.xls\n");
}

// A program that gives up at once opened nothing: the next is tried (with
// only sensible-browser on a machine without a browser, Help did nothing
// and no message said so).
TEST(ShellOpen, HelpViewerThatGivesUpIsPassedOver) {
    StandInPath stand;
    testsupport::TempDir& bin = stand.bin;
    ASSERT_TRUE(stand.linked);
    testsupport::TempDir out;
    testsupport::EnvGuard over("TRAKVUE_HELP_VIEWER", std::nullopt);
    const auto failing = [&](const std::string& name, int status) {
        testsupport::MakeExecutable(bin.Write(name, "#!/bin/sh\necho " + name + " >> " + (out / "tried") + "\nexit " +
                                                        std::to_string(status) + "\n"));
    };
    failing("xdg-open", 3);
    failing("sensible-browser", 1);
    EXPECT_FALSE(platform::ShellOpen(platform::ShellTarget::HelpViewer, "/x/Help.html"));
    EXPECT_EQ(testsupport::ReadFile(out / "tried"), "xdg-open\nsensible-browser\n");

    // A browser that stays open, and one that hands the page on and ends.
    const std::string browser =
        bin.Write("firefox-esr", "#!/bin/sh\necho \"$1\" > " + (out / "page") + "\nexec /bin/sleep 2 > /dev/null 2>&1\n");
    testsupport::MakeExecutable(browser);
    EXPECT_TRUE(platform::ShellOpen(platform::ShellTarget::HelpViewer, "/x/Help.html"));
    EXPECT_EQ(WaitFor(out / "page"), "/x/Help.html\n");
    StandIn(bin, "sensible-browser", out / "handed");
    EXPECT_TRUE(platform::ShellOpen(platform::ShellTarget::HelpViewer, "/x/Help.html"));
    EXPECT_EQ(WaitFor(out / "handed"), "sensible-browser\n/x/Help.html\n");
}

#endif
