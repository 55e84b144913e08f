/*
 * Tests that a NamedLock is held by one holder at a time, both in this process and as seen by a
 * helper process, and that a SharedByte set by a helper is seen here. The fixture points
 * TRAKVUE_RUNTIME_DIR at a fresh temporary folder for each test and clears it afterwards.
 */
#include <gtest/gtest.h>

#include "platform/named.h"
#include "platform/process.h"
#include "system.h"
#include "tempdir.h"

namespace {

class Named : public ::testing::Test {
protected:
    void SetUp() override { testsupport::SetEnv("TRAKVUE_RUNTIME_DIR", dir.path().c_str()); }
    void TearDown() override { testsupport::SetEnv("TRAKVUE_RUNTIME_DIR", nullptr); }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(Named, LockIsHeldOnceAndFreedWithItsHolder) {
    const std::string name = "REG_CLIENT-088FA840-B10D-11D3-BC36-006067709674";
    platform::NamedLock first, second;
    ASSERT_TRUE(first.TryAcquire(name));
    EXPECT_FALSE(second.TryAcquire(name));

    // Another process sees it held as well.
    EXPECT_EQ(testsupport::Run({TRAKVUE_TEST_HELPER, "trylock", name}), 1);

    first.Release();
    EXPECT_TRUE(second.TryAcquire(name));
    second.Release();
    EXPECT_EQ(testsupport::Run({TRAKVUE_TEST_HELPER, "trylock", name}), 0);
}

TEST_F(Named, SharedByteIsSeenByAnotherProcess) {
    const std::string name = "TrakvueTest_" + std::to_string(platform::ProcessId());
    platform::SharedByte byte;
    ASSERT_TRUE(byte.Open(name));
    byte.Set(0);
    EXPECT_EQ(testsupport::Run({TRAKVUE_TEST_HELPER, "setbyte", name, "7"}), 0);
    EXPECT_EQ(byte.Get(), 7);
    byte.Close();
    // Once the byte is closed, Get reads 0.
    EXPECT_EQ(byte.Get(), 0);
    // Unlink removes the named byte after the test.
    EXPECT_TRUE(platform::SharedByte::Unlink(name));
}
