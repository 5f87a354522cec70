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
    while (nowNanos() < deadline(frameStart))
        std::this_thread::yield();
}

}  // namespace FramePacer
