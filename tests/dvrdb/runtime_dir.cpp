// The writers of these tests lock their ring files by name in the runtime
// folder: a folder of this test process's own, removed at its end.
#include <gtest/gtest.h>

#include <memory>

#include "system.h"
#include "tempdir.h"

namespace {

class RuntimeDir : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<testsupport::TempDir>();
        testsupport::SetEnv("TRAKVUE_RUNTIME_DIR", m_dir->path().c_str());
    }
    void TearDown() override {
        testsupport::SetEnv("TRAKVUE_RUNTIME_DIR", nullptr);
        m_dir.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
};

::testing::Environment* const kRuntimeDir = ::testing::AddGlobalTestEnvironment(new RuntimeDir);

} // namespace
