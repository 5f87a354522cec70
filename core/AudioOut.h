// The music's way to the speakers: pulls 44100 Hz stereo frames from a source
// and tells how far the listener has got. One kind plays through the sound
// device; one has no device and follows a clock, so that a show without sound
// still runs in real time; one follows the clock and hands the same frames to
// SDL's disk driver, which writes them to its file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

constexpr int AUDIO_RATE = 44100;
constexpr int AUDIO_CHANNELS = 2;

// What an output plays. Called from the output's own thread (sound device) or
// from the caller of playedFrames (no device); never from both at once.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Writes `frames` interleaved stereo frames of what comes next.
    virtual void renderAudio(float* out, int frames) = 0;
};

class AudioOut {
public:
    virtual ~AudioOut() = default;
    // Starts pulling from the source; until then nothing is played.
    virtual void start() = 0;
    // Frames the listener has heard since start. Grows only, and between two
    // hand-overs to the device it moves with the clock rather than in steps.
    virtual int64_t playedFrames() = 0;
    // Keeps the source from being pulled while it is changed (a seek).
    virtual void lockSource() = 0;
    virtual void unlockSource() = 0;
    // Whether the frames go to an SDL device (a sound card, or the disk driver).
    virtual bool hasDevice() const = 0;
};

// Opens the sound device; when there is none, or the driver is SDL's dummy
// driver, an output without device that follows the steady clock. Under SDL's
// disk driver the position follows the steady clock too, and the frames go to
// the driver's file (SDL_DISKAUDIOFILE, "sdlaudio.raw" by default: 44100 Hz
// stereo 32-bit floats in the machine's byte order) from the moment the music
// starts. Never null.
std::unique_ptr<AudioOut> openAudioOut(AudioSource& source);

// An output without device: it has played what the clock says since start,
// and pulls that much from the source whenever it is asked.
// clockMicros gives microseconds of a steady clock.
std::unique_ptr<AudioOut> openSilentAudioOut(AudioSource& source, std::function<int64_t()> clockMicros);

// The estimate of what the device has played, from the times and sizes of
// the hand-overs: a hand-over of n frames at time t starts playing
// `latency` frames after the frames handed over before it, and playback then
// runs at the output rate. Never moves back, never passes what was handed over.
class PlayedFrameCounter {
public:
    explicit PlayedFrameCounter(int latencyFrames = 0) : m_latency(latencyFrames) {}
    void handOver(int64_t nowMicros, int frames);
    int64_t played(int64_t nowMicros);

private:
    int64_t m_latency;
    int64_t m_handed = 0;      // frames given to the device so far
    int64_t m_base = 0;        // frames handed over before the last hand-over
    int64_t m_baseMicros = 0;  // when the last hand-over happened
    bool m_started = false;
    int64_t m_last = 0;        // the last answer, so that it never moves back
};
