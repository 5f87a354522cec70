// The sound-device output on SDL, and the output without device that follows
// a clock.
#include "core/AudioOut.h"

#include "core/Clock.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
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

// --- through the sound device ---

class SdlAudioOut : public AudioOut {
public:
    explicit SdlAudioOut(AudioSource& source) : m_source(source) {}

    ~SdlAudioOut() override
    {
        if (m_device)
            SDL_CloseAudioDevice(m_device);
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open()
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return false;
        m_subsystem = true;
        // SDL's dummy and disk drivers are no sound card: they pace the
        // callback with sleeps that run late, so counting what they took
        // would make the show's clock lag real time. Without a card the
        // music follows the steady clock instead.
        const char* driver = SDL_GetCurrentAudioDriver();
        if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0)
            return false;
        SDL_AudioSpec want{};
        want.freq = AUDIO_RATE;
        want.format = AUDIO_F32SYS;
        want.channels = AUDIO_CHANNELS;
        want.samples = DEVICE_BUFFER_FRAMES;
        want.callback = &SdlAudioOut::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the hardware wants, so
        // the source always renders 44100 Hz stereo floats.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!m_device)
            return false;
        m_counter = PlayedFrameCounter(have.samples);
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
        int frames = length / static_cast<int>(sizeof(float) * AUDIO_CHANNELS);
        self->m_source.renderAudio(reinterpret_cast<float*>(stream), frames);
        std::lock_guard<std::mutex> guard(self->m_counterMutex);
        self->m_counter.handOver(now, frames);
    }

    AudioSource& m_source;
    bool m_subsystem = false;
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
        int64_t elapsed = std::max<int64_t>(m_clock() - m_startMicros, 0);
        int64_t target = std::max(elapsed * AUDIO_RATE / 1000000, m_rendered);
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

}  // namespace

std::unique_ptr<AudioOut> openAudioOut(AudioSource& source)
{
    auto device = std::make_unique<SdlAudioOut>(source);
    if (device->open())
        return device;
    device.reset();
    return openSilentAudioOut(source, Clock::steadyMicros);
}

std::unique_ptr<AudioOut> openSilentAudioOut(AudioSource& source, std::function<int64_t()> clockMicros)
{
    return std::make_unique<SilentAudioOut>(source, std::move(clockMicros));
}
