#include "engine/core/load_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace engine::load_gate {
namespace {

TEST(LoadGate, OpenWhenNoUrgentLoadIsInProgress) {
    WaitForUrgent();  // returns at once
    { Urgent done; }
    WaitForUrgent();
}

TEST(LoadGate, AWaitingLoadGoesOnlyAfterEveryUrgentLoadEnded) {
    auto first = std::make_unique<Urgent>();
    auto second = std::make_unique<Urgent>();
    std::atomic<bool> waiting{false}, passed{false}, released{false}, passedAfterRelease{false};
    std::thread later([&] {
        waiting = true;
        WaitForUrgent();
        passedAfterRelease = released.load();
        passed = true;
    });
    while (!waiting) std::this_thread::yield();
    first.reset();
    // The waiter is at the gate: with one urgent load left it must stay there.
    for (int i = 0; i < 2000 && !passed; ++i) std::this_thread::yield();
    EXPECT_FALSE(passed);
    released = true;
    second.reset();
    later.join();
    EXPECT_TRUE(passedAfterRelease);
}

}  // namespace
}  // namespace engine::load_gate
