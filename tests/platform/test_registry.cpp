/*
 * Checks the platform registry calls against the INI-style file named by TRAKVUE_REGISTRY: values
 * under two roots are written and read back, one is rewritten, names match without regard to case,
 * a hand-written file with comments and CRLF endings is read, and a path that cannot be read is
 * left as it was.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "guards.h"
#include "platform/registry.h"
#include "system.h"
#include "tempdir.h"

TEST(Registry, ReadsWritesAndKeepsOtherValues) {
    testsupport::TempDir t;
    const std::string file = t / "conf/registry.ini";
    testsupport::SetEnv("TRAKVUE_REGISTRY", file.c_str());
    std::string v;
    // Before any write the value is not there, so the read returns false.
    EXPECT_FALSE(platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", v));

    ASSERT_TRUE(platform::RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", "/data/cam1"));
    ASSERT_TRUE(platform::RegistryWriteDword("HKEY_CURRENT_USER",
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                             "DisableTaskMgr", 0));
    // A value holding '=' must come back whole, not cut at that sign.
    ASSERT_TRUE(platform::RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Other", "x=y"));
    // The second write of the same name must replace the first, so the read below sees only
    // /data/new.
    ASSERT_TRUE(platform::RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", "/data/new"));

    // The name is given in lower case here, so names must match without regard to case.
    ASSERT_TRUE(platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\DVR", "cam1_databasepath", v));
    EXPECT_EQ(v, "/data/new");
    ASSERT_TRUE(platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Other", v));
    EXPECT_EQ(v, "x=y");
    ASSERT_TRUE(platform::RegistryReadString("HKEY_CURRENT_USER",
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                                             "DisableTaskMgr", v));
    // A DWORD read as a string comes back as its decimal text.
    EXPECT_EQ(v, "0");
    EXPECT_FALSE(platform::RegistryWriteString("HKEY_LOCAL_MACHINE", "Software\\DVR", "bad\nname", "v"));
    // Values belong to their key: the same name under Software\Other is not found.
    EXPECT_FALSE(platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\Other", "Cam1_DatabasePath", v));
    testsupport::SetEnv("TRAKVUE_REGISTRY", nullptr);
}

TEST(Registry, HandWrittenFileWithCrLf) {
    testsupport::TempDir t;
    // The file starts with a ';' comment line and ends its lines with CRLF; the value must come
    // back without the '\r'.
    const std::string file = t.Write("reg.ini", "; comment\r\n[HKEY_LOCAL_MACHINE\\Software\\DVR]\r\nCam1_DatabasePath=/srv/dvr/cam1\r\n");
    testsupport::SetEnv("TRAKVUE_REGISTRY", file.c_str());
    std::string v;
    ASSERT_TRUE(platform::RegistryReadString("HKEY_LOCAL_MACHINE", "Software\\DVR", "Cam1_DatabasePath", v));
    EXPECT_EQ(v, "/srv/dvr/cam1");
    testsupport::SetEnv("TRAKVUE_REGISTRY", nullptr);
}

#ifndef _WIN32
// A registry file that cannot be read is not replaced by one that holds
// only the value written (here a FIFO stands in for a file without read
// permission, which root could still read).
TEST(Registry, WhatCannotBeReadIsNotReplaced) {
    testsupport::TempDir t;
    const std::string file = t / "registry.ini";
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    testsupport::EnvGuard registry("TRAKVUE_REGISTRY", file);
    // The write fails, and lstat below shows the FIFO still in place rather than a regular file.
    EXPECT_FALSE(platform::RegistryWriteDword("HKEY_CURRENT_USER", "Software\\DVR", "DisableTaskMgr", 0));
    struct stat st{};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif
