#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "ZorbUtils.h"

#ifndef _WIN32
#include <unistd.h>
#endif

using ZorbUtils::CLocalMutex;

namespace {

// Ends a death test's child that hangs.
void LimitChildTime() {
#ifndef _WIN32
    alarm(10);
#endif
}

} // namespace

TEST(LocalMutex, TryLockHeldByAnotherThreadFailsAtOnce) {
    CLocalMutex m;
    m.Lock();
    m.Lock();  // recursive for its owner
    EXPECT_TRUE(m.TryLock());
    bool other = true;
    std::thread([&] { other = m.TryLock(); }).join();
    EXPECT_FALSE(other);
    m.Unlock();
    m.Unlock();
    m.Unlock();
    std::thread([&] {
        other = m.TryLock();
        if (other) m.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(LocalMutex, GuardsACounter) {
    CLocalMutex m;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                m.Lock();
                ++counter;
                m.Unlock();
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(counter, 80000);
}

TEST(LocalMutex, DestroyingFromAnotherThreadLeavesTheHolderAlone) {
    auto* m = new CLocalMutex;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        m->Lock();
        held = true;
        while (!release) std::this_thread::yield();
    });
    while (!held) std::this_thread::yield();
    // Unlock from a thread that does not hold it is ignored.
    m->Unlock();
    EXPECT_FALSE(m->TryLock());
    release = true;
    holder.join();
    // The holder has ended without unlocking; destroying it here must not
    // release a lock that this thread does not hold (nor crash).
    delete m;
}

TEST(LocalMutex, DestroyingWhileHeldByTheCaller) {
    // Destroying a mutex the caller holds twice releases both holds first:
    // the process goes on and ends normally, neither aborted by the
    // underlying mutex nor stuck (the alarm ends a child that hangs).
    EXPECT_EXIT(
        {
            LimitChildTime();
            auto* m = new CLocalMutex;
            m->Lock();
            m->Lock();
            delete m;
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
