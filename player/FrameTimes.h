// Where the player's frames spend their time: render, scale and present, by
// the steady clock and by the thread's own processor time. Kept only when the
// environment variable PLAYER_FRAME_TIMES is set, and printed on stderr when
// the player ends, for the player benchmark.
#pragma once

#include <cstdint>
#include <cstdio>

class FrameTimes {
public:
    enum Phase { Render, Scale, Present, PHASES };

    FrameTimes();
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    bool isOn() const { return m_on; }
    // A frame begins; each phase then ends in turn, and the frame with the last.
    void beginFrame();
    void endPhase(Phase phase);
    void endFrame();

    uint64_t getFrames() const { return m_frames; }
    void print(std::FILE* out) const;

private:
    struct Stamp {
        int64_t wall = 0;
        int64_t cpu = 0;
    };
    static Stamp now();

    bool m_on = false;
    uint64_t m_frames = 0;
    Stamp m_last;
    int64_t m_firstFrame = -1;
    int64_t m_lastFrameEnd = 0;
    int64_t m_wall[PHASES] = {};
    int64_t m_cpu[PHASES] = {};
};
