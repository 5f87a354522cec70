// Music decoding (modules with libopenmpt, streams with libsndfile), its
// playback through the audio output, the playback clock and the level meter.
#include "core/SoundManager.h"

#include "core/AudioOut.h"
#include "core/Messages.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_stream_callbacks_file.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

SoundManager::AudioOutFactory g_audioOutFactory;

std::unique_ptr<AudioOut> makeAudioOut(AudioSource& source)
{
    if (g_audioOutFactory) {
        std::unique_ptr<AudioOut> out = g_audioOutFactory(source);
        if (out)
            return out;
    }
    return openAudioOut(source);
}

}  // namespace

// --- module ---

class SoundManager::Song {
public:
    ~Song()
    {
        if (m_module)
            openmpt_module_destroy(m_module);
    }

    bool open(const char* fileName)
    {
        std::FILE* file = std::fopen(fileName, "rb");
        if (!file)
            return false;
        m_module = openmpt_module_create2(openmpt_stream_get_file_callbacks(), file, openmpt_log_func_silent,
                                          nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (!m_module)
            return false;
        // A song plays on and on, as the tracker would loop it.
        openmpt_module_set_repeat_count(m_module, -1);
        return true;
    }

    // Fills frames; returns how many are music, the rest is silence.
    int render(float* out, int frames)
    {
        size_t done = openmpt_module_read_interleaved_float_stereo(m_module, AUDIO_RATE, static_cast<size_t>(frames), out);
        int music = static_cast<int>(std::min<size_t>(done, static_cast<size_t>(frames)));
        std::fill(out + music * AUDIO_CHANNELS, out + frames * AUDIO_CHANNELS, 0.0f);
        return music;
    }

private:
    openmpt_module* m_module = nullptr;
};

// --- stream ---

class SoundManager::Stream {
public:
    ~Stream()
    {
        if (m_converter)
            SDL_FreeAudioStream(m_converter);
        if (m_file)
            sf_close(m_file);
    }

    bool open(const char* fileName)
    {
        SF_INFO info{};
        m_file = sf_open(fileName, SFM_READ, &info);
        if (!m_file)
            return false;
        if (info.samplerate < MIN_RATE || info.samplerate > MAX_RATE || info.channels <= 0 || info.channels > 8
            || info.frames < 0 || info.frames > (int64_t(1) << 40))
            return false;
        m_rate = info.samplerate;
        m_channels = info.channels;
        m_frames = info.frames;
        // The device runs at one rate for both kinds of music; the stream is
        // converted on its way there.
        m_converter = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(m_channels), m_rate, AUDIO_F32SYS,
                                         AUDIO_CHANNELS, AUDIO_RATE);
        if (!m_converter)
            return false;
        m_readBuffer.resize(static_cast<size_t>(READ_FRAMES) * static_cast<size_t>(m_channels));
        m_expected = expectedOutput(m_frames);
        return true;
    }

    // Length in ms, for clamping seeks.
    int64_t lengthMs() const { return m_frames * 1000 / m_rate; }

    // Moves to ms (0 to the length) and returns where it went.
    int seek(int ms)
    {
        int64_t target = std::clamp<int64_t>(ms, 0, lengthMs());
        sf_count_t frame = std::min<sf_count_t>(target * m_rate / 1000, m_frames);
        if (sf_seek(m_file, frame, SEEK_SET) < 0) {
            sf_seek(m_file, 0, SEEK_END);
            frame = m_frames;
        }
        SDL_AudioStreamClear(m_converter);
        m_flushed = false;
        m_produced = 0;
        m_expected = expectedOutput(m_frames - frame);
        return static_cast<int>(target);
    }

    int render(float* out, int frames)
    {
        const int frameBytes = static_cast<int>(sizeof(float)) * AUDIO_CHANNELS;
        int wanted = static_cast<int>(std::clamp<int64_t>(m_expected - m_produced, 0, frames));
        int done = 0;
        while (done < wanted) {
            if (!m_flushed && SDL_AudioStreamAvailable(m_converter) < (wanted - done) * frameBytes) {
                sf_count_t read = sf_readf_float(m_file, m_readBuffer.data(), READ_FRAMES);
                if (read > 0) {
                    SDL_AudioStreamPut(m_converter, m_readBuffer.data(),
                                       static_cast<int>(read) * m_channels * static_cast<int>(sizeof(float)));
                } else {
                    // The converter keeps the last frames back for its filter
                    // and a flush does not give them all: silence pushes them
                    // out, and the count of expected frames cuts it off again.
                    std::fill(m_readBuffer.begin(), m_readBuffer.end(), 0.0f);
                    const int fileFrameBytes = m_channels * static_cast<int>(sizeof(float));
                    for (int silence = flushFrames(); silence > 0; silence -= READ_FRAMES)
                        SDL_AudioStreamPut(m_converter, m_readBuffer.data(),
                                           std::min(silence, READ_FRAMES) * fileFrameBytes);
                    SDL_AudioStreamFlush(m_converter);
                    m_flushed = true;
                }
                continue;
            }
            int got = SDL_AudioStreamGet(m_converter, out + done * AUDIO_CHANNELS, (wanted - done) * frameBytes);
            if (got <= 0)
                break;
            done += got / frameBytes;
        }
        m_produced += done;
        std::fill(out + done * AUDIO_CHANNELS, out + frames * AUDIO_CHANNELS, 0.0f);
        return done;
    }

private:
    static constexpr int READ_FRAMES = 1024;
    // Above any rate real audio is recorded at (384 kHz); a header that
    // claims more is damaged, and the converter's buffer sizes would wrap.
    static constexpr int MAX_RATE = 384000;
    // Below any rate real audio is recorded at (a few kHz at the least). The
    // converter works in blocks of 512 frames of the file whatever its rate,
    // so a block of a file at r Hz makes 512 x 44100 / r frames at once: 180
    // KB at 1 kHz, but 180 MB at 1 Hz, for a header of a few bytes.
    static constexpr int MIN_RATE = 1000;
    // Frames of the file the converter's filter holds back: 512 when it
    // raises the rate, as many as make 512 output frames when it lowers it.
    static constexpr int FILTER_HOLD = 512;

    SNDFILE* m_file = nullptr;
    SDL_AudioStream* m_converter = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    sf_count_t m_frames = 0;
    bool m_flushed = false;
    int64_t m_produced = 0;  // output frames since the start or the last seek
    int64_t m_expected = 0;  // output frames the rest of the file makes
    std::vector<float> m_readBuffer;

    // Silence that pushes the held-back frames out: twice what the filter
    // holds, which is at most about 1024 output frames above 44.1 kHz and 1024
    // frames of the file below it (45158 output frames at the lowest rate).
    int flushFrames() const
    {
        int64_t lowering = (int64_t(FILTER_HOLD) * m_rate + AUDIO_RATE - 1) / AUDIO_RATE;
        return 2 * static_cast<int>(std::max<int64_t>(FILTER_HOLD, lowering));
    }

    int64_t expectedOutput(int64_t sourceFrames) const
    {
        return (std::max<int64_t>(sourceFrames, 0) * AUDIO_RATE + m_rate - 1) / m_rate;
    }
};

// --- playback: what has been handed to the output, and when it ends ---

class SoundManager::Playback : public AudioSource {
public:
    Playback(Song* song, Stream* stream) : m_song(song), m_stream(stream) { m_out = makeAudioOut(*this); }
    ~Playback() override { m_out.reset(); }

    void renderAudio(float* out, int frames) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        int music = 0;
        if (m_song)
            music = m_song->render(out, frames);
        else if (m_stream)
            music = m_stream->render(out, frames);
        else
            std::fill(out, out + frames * AUDIO_CHANNELS, 0.0f);
        if (music < frames && m_musicEnd == NO_END)
            m_musicEnd = m_rendered + music;
        notePeaks(out, music);
        m_rendered += frames;
    }

    void start()
    {
        m_started = true;
        m_out->start();
    }

    bool started() const { return m_started; }

    // Called with the stream's new position in ms.
    void seekStream(int ms)
    {
        int64_t played = m_out->playedFrames();
        m_out->lockSource();
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_offsetMs = m_stream ? m_stream->seek(ms) : 0;
            m_seekBase = played;
            m_musicEnd = NO_END;
            m_lastMs = m_offsetMs;
        }
        m_out->unlockSource();
    }

    int timeMs()
    {
        int64_t played = m_out->playedFrames();
        std::lock_guard<std::mutex> guard(m_mutex);
        // A stream stops at its end; a module never ends.
        int64_t heard = std::min(played, m_musicEnd) - m_seekBase;
        int64_t ms = m_offsetMs + std::max<int64_t>(heard, 0) * 1000 / AUDIO_RATE;
        ms = std::clamp<int64_t>(ms, m_lastMs, std::numeric_limits<int>::max());
        m_lastMs = ms;
        return static_cast<int>(ms);
    }

    float level()
    {
        int64_t played = m_out->playedFrames();
        std::lock_guard<std::mutex> guard(m_mutex);
        if (played <= 0)
            return 0.0f;
        int64_t first = std::max<int64_t>(played - LEVEL_WINDOW_FRAMES, 0) / PEAK_BLOCK_FRAMES;
        int64_t last = (played - 1) / PEAK_BLOCK_FRAMES;
        float peak = 0.0f;
        for (int64_t block = first; block <= last; ++block) {
            const BlockPeak& entry = m_peaks[static_cast<size_t>(block % PEAK_BLOCKS)];
            if (entry.block == block)
                peak = std::max(peak, entry.peak);
        }
        return std::min(peak, 1.0f);
    }

private:
    static constexpr int64_t NO_END = std::numeric_limits<int64_t>::max();
    static constexpr int PEAK_BLOCK_FRAMES = 256;
    static constexpr int PEAK_BLOCKS = 256;  // about 1.5 s: more than any device keeps queued
    static constexpr int LEVEL_WINDOW_FRAMES = 1024;

    struct BlockPeak {
        int64_t block = -1;
        float peak = 0.0f;
    };

    void notePeaks(const float* samples, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            int64_t block = (m_rendered + i) / PEAK_BLOCK_FRAMES;
            BlockPeak& entry = m_peaks[static_cast<size_t>(block % PEAK_BLOCKS)];
            if (entry.block != block)
                entry = BlockPeak{block, 0.0f};
            for (int c = 0; c < AUDIO_CHANNELS; ++c) {
                float value = std::fabs(samples[i * AUDIO_CHANNELS + c]);
                if (value > entry.peak)  // false for NaN, which never counts
                    entry.peak = value;
            }
        }
    }

    Song* m_song;
    Stream* m_stream;
    std::unique_ptr<AudioOut> m_out;
    std::mutex m_mutex;
    bool m_started = false;
    int64_t m_rendered = 0;     // frames handed to the output
    int64_t m_musicEnd = NO_END;  // the frame where the music ran out
    int64_t m_seekBase = 0;     // frames heard when the stream was last moved
    int64_t m_offsetMs = 0;     // where the stream was moved to
    int64_t m_lastMs = 0;
    std::array<BlockPeak, PEAK_BLOCKS> m_peaks{};
};

// --- SoundManager ---

SoundManager::SoundManager()
    : m_fileName("NULL")
{
}

SoundManager::~SoundManager()
{
    stop();
}

void SoundManager::setAudioOutFactory(AudioOutFactory factory)
{
    g_audioOutFactory = std::move(factory);
}

void SoundManager::warning(const char* text) const
{
    showWarning("SoundManager", text);
}

bool SoundManager::load(const char* fileName)
{
    if (!fileName)
        return false;
    release();
    m_fileName = fileName;

    auto song = std::make_unique<Song>();
    if (song->open(fileName)) {
        m_pSong = song.release();
    } else {
        auto stream = std::make_unique<Stream>();
        if (stream->open(fileName))
            m_pStream = stream.release();
    }
    if (!m_pSong && !m_pStream) {
        warning((std::string(fileName) + ": load: FMod can t load file !").c_str());
        return false;
    }
    m_pPlayback = new Playback(m_pSong, m_pStream);
    return true;
}

void SoundManager::play()
{
    if (!m_pPlayback || m_pPlayback->started())
        return;
    if (m_pStream)
        m_streamChannel = 1;
    m_pPlayback->start();
}

void SoundManager::setTime(int ms)
{
    if (m_pStream && m_pPlayback)
        m_pPlayback->seekStream(ms);
}

int SoundManager::getTime()
{
    if (!m_pPlayback)
        return 0;
    return m_pPlayback->timeMs();
}

float SoundManager::getVU()
{
    if (!m_pStream || !m_pPlayback || !m_pPlayback->started())
        return 0.0f;
    return m_pPlayback->level();
}

void SoundManager::stop()
{
    release();
}

void SoundManager::release()
{
    // The output goes first: it stops pulling from the decoders.
    delete m_pPlayback;
    m_pPlayback = nullptr;
    delete m_pSong;
    m_pSong = nullptr;
    delete m_pStream;
    m_pStream = nullptr;
    m_streamChannel = 0;
}
