// The compression library is found beside the zip library; when it or one
// of its entry points is missing, every operation answers 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arcvo.h"
#include "arcvo_test_util.h"
#include "guards.h"
#include "platform/dynlib.h"
#include "platform/files.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// The probe with the libraries it links, copied into a folder of their
// own, run where the system finds nothing else: no library path on Linux
// (it looks beside itself through its RPATH), only the system's folders on
// PATH on Windows (which looks beside the program first).
std::string ProbeIn(const TempDir& t, const std::string& folder, bool withZlib, const std::string& zlib) {
    const std::string dir = t.MakeDir(folder);
    const std::string bin = std::string(ARCVO_PROGRAM_DIR) + "/";
#ifdef _WIN32
    const std::vector<std::string> libraries{"Arcvo.dll", "ZorbUtils.dll", "TrakvuePlatform.dll",
                                             "libstdc++-6.dll", "libgcc_s_seh-1.dll", "libwinpthread-1.dll"};
    testsupport::EnvGuard path("PATH", platform::GetEnv("SystemRoot") + "\\system32;" + platform::GetEnv("SystemRoot"));
#else
    const std::vector<std::string> libraries{"libArcvo.so.0", "libZorbUtils.so.0", "libTrakvuePlatform.so"};
    testsupport::EnvGuard path("LD_LIBRARY_PATH", std::nullopt);
#endif
    for (const std::string& l : libraries) EXPECT_TRUE(platform::CopyFileOverwrite((bin + l).c_str(), (dir + "/" + l).c_str())) << l;
    const std::string probe = dir + "/" + testsupport::ProgramFile("arcvo_probe");
    EXPECT_TRUE(platform::CopyFileOverwrite(ARCVO_PROBE, probe.c_str()));
    testsupport::MakeExecutable(probe);
    if (withZlib) {
        const std::string to = dir + "/" + platform::LibraryFileName("ZorbZlib");
        EXPECT_TRUE(platform::CopyFileOverwrite(zlib.c_str(), to.c_str()));
    }
    const std::string out = dir + "/out.txt";
    EXPECT_EQ(testsupport::RunToFile({probe, dir + "/p.zip"}, out), 0);
    std::string text = ReadFile(out);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.erase(text.size() - 2, 1);  // a text line on Windows
    return text;
}

} // namespace

TEST(Binding, MissingLibraryAnswers3) {
    TempDir t;
    EXPECT_EQ(ProbeIn(t, "nolib", false, ""), "3 3 3 3 3\n");
}

TEST(Binding, MissingEntryPointAnswers3) {
    TempDir t;
    EXPECT_EQ(ProbeIn(t, "partial", true, ARCVO_PARTIAL_ZLIB), "3 3 3 3 3\n");
}

TEST(Binding, RealLibraryBesideIt) {
    TempDir t;
    EXPECT_EQ(ProbeIn(t, "real", true, std::string(ARCVO_PROGRAM_DIR) + "/" + platform::LibraryFileName("ZorbZlib")),
              "0 0 0 0 0\n");
}
