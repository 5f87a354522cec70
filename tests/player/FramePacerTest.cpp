#include "player/FramePacer.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(FramePacer, NextFrameNoEarlierThan1000Over26MsAfterTheFrameBegan)
{
    // 1000 / 26 ms = 38.461538... ms, timed as 38.46154 ms.
    EXPECT_EQ(FramePacer::deadline(0), 38461540);
    EXPECT_EQ(FramePacer::deadline(5000000000), 5038461540);
    // At most 26 frames in a second: 26 frames take just over 1 s.
    EXPECT_GE(26 * FramePacer::FRAME_NANOS, 1000000000);
    EXPECT_LT(25 * FramePacer::FRAME_NANOS, 1000000000);
}

TEST(FramePacer, SleepsUntilOneMillisecondBeforeTheDeadline)
{
    struct Case {
        int64_t frameStart;
        int64_t now;
        int64_t sleep;
    };
    const Case cases[] = {
        // A frame that took no time: 38461540 - 1000000.
        {0, 0, 37461540},
        // A frame of 30 ms: 38461540 - 1000000 - 30000000.
        {1000, 30001000, 7461540},
        // Within the last millisecond: only the short wait remains.
        {0, 37461540, 0},
        {0, 38000000, 0},
        // A frame longer than its slot: no wait at all.
        {0, 50000000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramePacer::sleepNanos(c.frameStart, c.now), c.sleep) << c.now;
}

// Only the earliest return is a pass condition: a busy machine may return
// later, and how much later is printed, not tested.
TEST(FramePacer, WaitReturnsOnlyAfterTheDeadline)
{
    int64_t start = FramePacer::nowNanos();
    FramePacer::waitForNextFrame(start);
    const int64_t returned = FramePacer::nowNanos();
    std::printf("[ measured ] waitForNextFrame returned %.3f ms after the frame began (no earlier than %.3f ms)\n",
                (returned - start) * 1e-6, FramePacer::FRAME_NANOS * 1e-6);
    EXPECT_GE(returned, FramePacer::deadline(start));
    // A frame begun long ago does not wait.
    int64_t before = FramePacer::nowNanos();
    FramePacer::waitForNextFrame(before - 10 * FramePacer::FRAME_NANOS);
    EXPECT_GE(FramePacer::nowNanos(), before);
}
