// The window's frame pacing: unpaced presents wait out the display's period, presents that vsync
// already paces wait for nothing.
#include "engine/host/frame_pacer.h"

#include <gtest/gtest.h>

namespace engine::host {
namespace {

TEST(FramePacer, UnpacedPresentsWaitForTheNextFrameOfTheDisplay) {
    FramePacer pacer(50);  // 20 ms
    EXPECT_DOUBLE_EQ(pacer.WaitAfterPresent(0.0), 0.0);
    // The frame took 1 ms and presenting did not wait: the rest of the period is waited out.
    double now = 0.001;
    double total = 0;
    for (int frame = 1; frame <= 100; ++frame) {
        const double wait = pacer.WaitAfterPresent(now);
        EXPECT_NEAR(now + wait, 0.020 * frame, 1e-9) << "frame " << frame;
        total = now + wait;
        now = total + 0.001;
    }
    EXPECT_NEAR(total, 2.0, 1e-9);  // 100 frames at 50 per second, not 1000 per second
}

TEST(FramePacer, PresentsPacedByTheDisplayWaitForNothing) {
    FramePacer pacer(60);
    const double period = 1.0 / 60;
    // Vertical sync at a rate a little above the one reported, with jitter: never a wait that
    // would miss the next refresh.
    for (int frame = 0; frame < 2000; ++frame) {
        const double jitter = (frame % 3 - 1) * 0.0005;
        EXPECT_EQ(pacer.WaitAfterPresent(frame * period * 0.999 + jitter), 0.0) << frame;
    }
}

TEST(FramePacer, NoReportedRateMeansSixtyAndALateFrameRestartsTheSchedule) {
    FramePacer pacer(0);
    EXPECT_DOUBLE_EQ(pacer.period(), 1.0 / 60);
    pacer.WaitAfterPresent(0.0);
    EXPECT_EQ(pacer.WaitAfterPresent(0.5), 0.0);  // a slow frame: no hurry afterwards
    EXPECT_NEAR(pacer.WaitAfterPresent(0.501), 1.0 / 60 - 0.001, 1e-9);
}

}  // namespace
}  // namespace engine::host
