// Frame pacing: at most 26 frames per second, measured from the start of each
// frame, without keeping a processor busy: the wait sleeps until shortly
// before the deadline and only waits out the last moment.
#pragma once

#include <cstdint>

namespace FramePacer {

// 1000/26 ms, as the shows were timed.
constexpr int64_t FRAME_NANOS = 38461540;
// The part of the wait that is not slept, against the sleep's lateness.
constexpr int64_t SPIN_NANOS = 1000000;

int64_t nowNanos();

// The earliest time the next frame may start.
constexpr int64_t deadline(int64_t frameStart) { return frameStart + FRAME_NANOS; }

// How long to sleep at `now` for the frame begun at frameStart; 0 once within
// the last moment before the deadline or past it.
constexpr int64_t sleepNanos(int64_t frameStart, int64_t now)
{
    int64_t left = deadline(frameStart) - SPIN_NANOS - now;
    return left > 0 ? left : 0;
}

// Returns once deadline(frameStart) has passed.
void waitForNextFrame(int64_t frameStart);

}  // namespace FramePacer
