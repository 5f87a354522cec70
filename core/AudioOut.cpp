// The sound-device output on SDL, the output without device that follows a
// clock, and the one that follows the clock while SDL's disk driver keeps the
// samples.
#include "core/AudioOut.h"

#include "core/Clock.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// --- PlayedFrameCounter ---

void PlayedFrameCounter::handOver(int64_t nowMicros, int frames)
{
    m_base = m_handed;
    m_baseMicros = nowMicros;
    m_handed += std::max(frames, 0);
    m_started = true;
}

int64_t PlayedFrameCounter::played(int64_t nowMicros)
{
    if (!m_started)
        return m_last;
    int64_t elapsed = std::max<int64_t>(nowMicros - m_baseMicros, 0);
    int64_t estimate = m_base - m_latency + elapsed * AUDIO_RATE / 1000000;
    estimate = std::min(estimate, m_handed - m_latency);
    estimate = std::max(estimate, m_last);
    m_last = estimate;
    return estimate;
}

namespace {

constexpr int DEVICE_BUFFER_FRAMES = 1024;
constexpr int FRAME_BYTES = static_cast<int>(sizeof(float)) * AUDIO_CHANNELS;

int64_t framesIn(int64_t micros)
{
    return std::max<int64_t>(micros, 0) * AUDIO_RATE / 1000000;
}

SDL_AudioDeviceID openDevice(SDL_AudioCallback callback, void* user, int* bufferFrames)
{
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = AUDIO_CHANNELS;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = callback;
    want.userdata = user;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, so
    // the source always renders 44100 Hz stereo floats.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device && bufferFrames)
        *bufferFrames = have.samples;
    return device;
}

// One hold on SDL's audio subsystem, given back when it goes.
class AudioSubsystem {
public:
    AudioSubsystem() : m_held(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}
    AudioSubsystem(AudioSubsystem&& other) noexcept : m_held(std::exchange(other.m_held, false)) {}
    AudioSubsystem& operator=(AudioSubsystem&&) = delete;
    ~AudioSubsystem()
    {
        if (m_held)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool held() const { return m_held; }

private:
    bool m_held;
};

// --- through the sound device ---

class SdlAudioOut : public AudioOut {
public:
    SdlAudioOut(AudioSubsystem subsystem, AudioSource& source) : m_subsystem(std::move(subsystem)), m_source(source)
    {
    }

    ~SdlAudioOut() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
    }

    // The subsystem is already up and its driver is a sound card.
    bool open()
    {
        int bufferFrames = 0;
        m_device = openDevice(&SdlAudioOut::callback, this, &bufferFrames);
        if (!m_device)
            return false;
        m_counter = PlayedFrameCounter(bufferFrames);
        return true;
    }

    void start() override
    {
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
    }

    int64_t playedFrames() override
    {
        std::lock_guard<std::mutex> guard(m_counterMutex);
        return m_counter.played(Clock::steadyMicros());
    }

    void lockSource() override { SDL_LockAudioDevice(m_device); }
    void unlockSource() override { SDL_UnlockAudioDevice(m_device); }
    bool hasDevice() const override { return true; }

private:
    static void SDLCALL callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<SdlAudioOut*>(user);
        int64_t now = Clock::steadyMicros();
        int frames = length / FRAME_BYTES;
        self->m_source.renderAudio(reinterpret_cast<float*>(stream), frames);
        std::lock_guard<std::mutex> guard(self->m_counterMutex);
        self->m_counter.handOver(now, frames);
    }

    AudioSubsystem m_subsystem;  // first in, last out
    AudioSource& m_source;
    SDL_AudioDeviceID m_device = 0;
    std::mutex m_counterMutex;
    PlayedFrameCounter m_counter;
};

// --- without device ---

class SilentAudioOut : public AudioOut {
public:
    SilentAudioOut(AudioSource& source, std::function<int64_t()> clockMicros)
        : m_source(source), m_clock(std::move(clockMicros)), m_scratch(CHUNK_FRAMES * AUDIO_CHANNELS)
    {
    }

    void start() override
    {
        if (m_started)
            return;
        m_started = true;
        m_startMicros = m_clock();
    }

    int64_t playedFrames() override
    {
        if (!m_started)
            return 0;
        int64_t target = std::max(framesIn(m_clock() - m_startMicros), m_rendered);
        // The source is pulled as if a device had played it, so that its own
        // state (position, end, level) is the same as with sound.
        while (m_rendered < target) {
            int frames = static_cast<int>(std::min<int64_t>(CHUNK_FRAMES, target - m_rendered));
            m_source.renderAudio(m_scratch.data(), frames);
            m_rendered += frames;
        }
        return m_rendered;
    }

    void lockSource() override {}
    void unlockSource() override {}
    bool hasDevice() const override { return false; }

private:
    static constexpr int CHUNK_FRAMES = 1024;

    AudioSource& m_source;
    std::function<int64_t()> m_clock;
    std::vector<float> m_scratch;
    bool m_started = false;
    int64_t m_startMicros = 0;
    int64_t m_rendered = 0;
};

// --- the clock for the show, SDL's disk driver for the samples ---

// SDL's disk driver writes every buffer it takes to its file and sleeps
// between buffers for SDL_DISKAUDIODELAY ms (by default a buffer's length in
// whole ms, a little short of it), plus whatever a busy machine adds: its
// pace is no clock. The show follows the steady clock, as without a device,
// and the source is pulled by whichever of the two is ahead. What the clock
// pulled waits in a ring until the driver takes it, so the file holds the
// music frame after frame from the moment it started; a driver running early
// waits for the clock, so the file never runs more than a couple of buffers
// ahead of the show.
class ClockedDeviceAudioOut : public AudioOut {
public:
    ClockedDeviceAudioOut(AudioSubsystem subsystem, AudioSource& source)
        : m_subsystem(std::move(subsystem)), m_source(source), m_scratch(CHUNK_FRAMES * AUDIO_CHANNELS)
    {
    }

    ~ClockedDeviceAudioOut() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
    }

    void start() override
    {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_started)
                return;
            m_started = true;
            m_startMicros = Clock::steadyMicros();
            // Opened only now: SDL writes silence while a device is paused,
            // which would put the show's loading time in front of its music.
            // It starts at once, so only what the driver wrote in between
            // (nothing, or a buffer on a busy machine) comes before it.
            m_ring.reset(new float[static_cast<size_t>(RING_FRAMES) * AUDIO_CHANNELS]);
            m_device = openDevice(&ClockedDeviceAudioOut::callback, this, nullptr);
        }
        // Without its file the show still runs on the clock.
        if (m_device)
            SDL_PauseAudioDevice(m_device, 0);
    }

    int64_t playedFrames() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_started)
            return 0;
        int64_t target = framesIn(Clock::steadyMicros() - m_startMicros);
        while (m_pulled < target) {
            int64_t slot = m_pulled % RING_FRAMES;
            int frames = static_cast<int>(std::min({int64_t(CHUNK_FRAMES), target - m_pulled, RING_FRAMES - slot}));
            if (!m_device) {
                m_source.renderAudio(m_scratch.data(), frames);
                m_pulled += frames;
                continue;
            }
            m_source.renderAudio(m_ring.get() + slot * AUDIO_CHANNELS, frames);
            m_pulled += frames;
            // A driver a whole ring behind loses its oldest frames rather
            // than the ring growing.
            m_deviceFrames = std::max(m_deviceFrames, m_pulled - RING_FRAMES);
        }
        return target;
    }

    void lockSource() override { m_mutex.lock(); }
    void unlockSource() override { m_mutex.unlock(); }
    bool hasDevice() const override { return true; }

private:
    static constexpr int CHUNK_FRAMES = 1024;
    static constexpr int64_t RING_FRAMES = int64_t(1) << 20;  // about 24 s, 8 MB
    static constexpr int64_t LEAD_FRAMES = 2 * DEVICE_BUFFER_FRAMES;

    static void SDLCALL callback(void* user, Uint8* stream, int length)
    {
        auto* self = static_cast<ClockedDeviceAudioOut*>(user);
        int frames = length / FRAME_BYTES;
        auto* out = reinterpret_cast<float*>(stream);
        self->waitForTheClock(frames);
        std::lock_guard<std::mutex> guard(self->m_mutex);
        int done = 0;
        while (done < frames && self->m_deviceFrames < self->m_pulled) {
            int64_t slot = self->m_deviceFrames % RING_FRAMES;
            int count = static_cast<int>(
                std::min({int64_t(frames - done), self->m_pulled - self->m_deviceFrames, RING_FRAMES - slot}));
            std::memcpy(out + done * AUDIO_CHANNELS, self->m_ring.get() + slot * AUDIO_CHANNELS,
                        static_cast<size_t>(count) * FRAME_BYTES);
            done += count;
            self->m_deviceFrames += count;
        }
        if (done < frames) {
            self->m_source.renderAudio(out + done * AUDIO_CHANNELS, frames - done);
            self->m_pulled += frames - done;
            self->m_deviceFrames = self->m_pulled;
        }
    }

    // Until the clock is at most LEAD_FRAMES behind the end of the next
    // buffer; never longer than about a buffer, as the clock keeps moving.
    void waitForTheClock(int frames)
    {
        for (;;) {
            int64_t due;
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                due = m_startMicros + (m_deviceFrames + frames - LEAD_FRAMES) * 1000000 / AUDIO_RATE;
            }
            int64_t wait = due - Clock::steadyMicros();
            if (wait <= 0)
                return;
            std::this_thread::sleep_for(std::chrono::microseconds(wait));
        }
    }

    AudioSubsystem m_subsystem;  // first in, last out
    AudioSource& m_source;
    std::vector<float> m_scratch;
    std::mutex m_mutex;
    bool m_started = false;
    int64_t m_startMicros = 0;
    SDL_AudioDeviceID m_device = 0;
    std::unique_ptr<float[]> m_ring;  // frame f at f % RING_FRAMES
    int64_t m_pulled = 0;             // frames taken from the source
    int64_t m_deviceFrames = 0;       // frames given to the driver (or skipped)
};

}  // namespace

std::unique_ptr<AudioOut> openAudioOut(AudioSource& source)
{
    AudioSubsystem subsystem;
    const char* driver = subsystem.held() ? SDL_GetCurrentAudioDriver() : nullptr;
    // SDL's dummy driver is no sound card: it paces its callback with sleeps
    // that run late, so counting what it took would make the show's clock
    // lag real time. Without a card the music follows the steady clock.
    if (!driver || std::strcmp(driver, "dummy") == 0)
        return openSilentAudioOut(source, Clock::steadyMicros);
    // The disk driver paces itself no better, but it keeps what it is given.
    if (std::strcmp(driver, "disk") == 0)
        return std::make_unique<ClockedDeviceAudioOut>(std::move(subsystem), source);
    auto device = std::make_unique<SdlAudioOut>(std::move(subsystem), source);
    if (device->open())
        return device;
    device.reset();
    return openSilentAudioOut(source, Clock::steadyMicros);
}

std::unique_ptr<AudioOut> openSilentAudioOut(AudioSource& source, std::function<int64_t()> clockMicros)
{
    return std::make_unique<SilentAudioOut>(source, std::move(clockMicros));
}
