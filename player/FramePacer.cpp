// The wait between frames.
#include "player/FramePacer.h"

#include <chrono>
#include <thread>

namespace FramePacer {

int64_t nowNanos()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

void waitForNextFrame(int64_t frameStart)
{
    int64_t sleep = sleepNanos(frameStart, nowNanos());
    if (sleep > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
    // The last moment in shorter sleeps, each ending a little before the
    // deadline, and only the final tenth of a millisecond spent spinning:
    // a whole millisecond of spinning in every frame was a few percent of a
    // processor.
    constexpr int64_t FINAL_SPIN_NANOS = 100000;
    const int64_t end = deadline(frameStart);
    for (int64_t now = nowNanos(); now < end; now = nowNanos()) {
        if (end - now > 2 * FINAL_SPIN_NANOS)
            std::this_thread::sleep_for(std::chrono::nanoseconds(end - now - FINAL_SPIN_NANOS));
        else
            std::this_thread::yield();
    }
}

}  // namespace FramePacer
