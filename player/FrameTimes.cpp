// The player's timing of its frames.
#include "player/FrameTimes.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

FrameTimes::FrameTimes()
{
    const char* on = std::getenv("PLAYER_FRAME_TIMES");
    // Any non-empty value whose first character is not '0' turns timing on: "1" or "yes" does,
    // while "" or "0" or "01" does not.
    m_on = on && *on && *on != '0';
}

FrameTimes::~FrameTimes()
{
    // The report goes to stderr when the object ends, and only if timing was on.
    if (m_on)
        print(stderr);
}

FrameTimes::Stamp FrameTimes::now()
{
    Stamp s;
    s.wall = std::chrono::duration_cast<std::chrono::nanoseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count();
    timespec t{};
    // When the thread clock cannot be read, cpu stays 0 for this stamp.
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        s.cpu = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    return s;
}

void FrameTimes::beginFrame()
{
    if (!m_on)
        return;
    m_last = now();
    // The first begun frame marks the start of the span used for the frames-per-second figure.
    if (m_firstFrame < 0)
        m_firstFrame = m_last.wall;
}

void FrameTimes::endPhase(Phase phase)
{
    if (!m_on)
        return;
    Stamp t = now();
    // Each phase is charged the time since the previous stamp, so phases have to end in the order
    // Render, Scale, Present for each to get its own time.
    m_wall[phase] += t.wall - m_last.wall;
    m_cpu[phase] += t.cpu - m_last.cpu;
    m_last = t;
}

void FrameTimes::endFrame()
{
    if (!m_on)
        return;
    // The Present phase is closed here, not by a separate endPhase call.
    endPhase(Present);
    ++m_frames;
    m_lastFrameEnd = m_last.wall;
}

void FrameTimes::print(std::FILE* out) const
{
    if (m_frames == 0) {
        std::fprintf(out, "frame times: no frame shown\n");
        return;
    }
    // Seconds run from the first frame's start to the last frame's end: 260 frames over 10 s
    // prints 26.00 frames per second.
    const double seconds = static_cast<double>(m_lastFrameEnd - m_firstFrame) * 1e-9;
    const double frames = static_cast<double>(m_frames);
    std::fprintf(out, "frame times: %llu frames in %.2f s, %.2f frames per second\n",
                 static_cast<unsigned long long>(m_frames), seconds, seconds > 0.0 ? frames / seconds : 0.0);
    const char* names[PHASES] = {"render", "scale", "present"};
    double wallTotal = 0.0;
    double cpuTotal = 0.0;
    std::fprintf(out, "  %-8s %12s %12s\n", "phase", "ms/frame", "cpu ms/frame");
    for (int p = 0; p < PHASES; ++p) {
        // Nanosecond totals become milliseconds per frame: 200000000 ns of render over 100 frames
        // prints 2.000.
        const double wall = static_cast<double>(m_wall[p]) * 1e-6 / frames;
        const double cpu = static_cast<double>(m_cpu[p]) * 1e-6 / frames;
        wallTotal += wall;
        cpuTotal += cpu;
        std::fprintf(out, "  %-8s %12.3f %12.3f\n", names[p], wall, cpu);
    }
    std::fprintf(out, "  %-8s %12.3f %12.3f\n", "total", wallTotal, cpuTotal);
}
