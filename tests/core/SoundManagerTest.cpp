#include "core/AudioOut.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

void putU16(std::string& out, unsigned value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void putU32(std::string& out, uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

// A 16-bit PCM WAV file written byte by byte: header, then the samples
// (already interleaved when stereo).
std::string wavBytes(int rate, int channels, const std::vector<int16_t>& samples)
{
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    putU32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    putU32(out, 16);
    putU16(out, 1);  // PCM
    putU16(out, static_cast<unsigned>(channels));
    putU32(out, static_cast<uint32_t>(rate));
    putU32(out, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * 2u);
    putU16(out, static_cast<unsigned>(channels * 2));
    putU16(out, 16);
    out += "data";
    putU32(out, dataBytes);
    for (int16_t s : samples)
        putU16(out, static_cast<uint16_t>(s));
    return out;
}

// 44100 Hz stereo, 2 s: the first second silent, the second a square wave of
// amplitude 29491 (29491 / 32768 = 0.9000).
std::string quietThenLoudWav()
{
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
        samples.push_back(0);
        samples.push_back(0);
    }
    for (int i = 0; i < 44100; ++i) {
        int16_t v = (i / 50) % 2 ? 29491 : -29491;
        samples.push_back(v);
        samples.push_back(v);
    }
    return wavBytes(44100, 2, samples);
}

// A ProTracker module written byte by byte: one looping 32-byte square-wave
// sample at full volume, one pattern that plays it on channel 1, row 0.
std::string tinyModule()
{
    std::string out(20, '\0');  // title
    for (int s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = 0;    // length in words, big-endian: 16
            header[23] = 16;
            header[24] = 0;    // finetune
            header[25] = 64;   // volume
            header[26] = 0;    // loop start 0
            header[27] = 0;
            header[28] = 0;    // loop length 16 words
            header[29] = 16;
        } else {
            header[29] = 1;  // loop length 1: no loop
        }
        out += header;
    }
    out += static_cast<char>(1);     // song length: one order
    out += static_cast<char>(0x7F);  // restart byte
    out += std::string(128, '\0');   // orders: pattern 0
    out += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    // Row 0, channel 1: sample 1, period 428 (0x1AC), no effect.
    pattern[0] = 0x01;
    pattern[1] = static_cast<char>(0xAC);
    pattern[2] = 0x10;
    pattern[3] = 0x00;
    out += pattern;
    for (int i = 0; i < 32; ++i)
        out += static_cast<char>(i < 16 ? 100 : -100);
    return out;
}

void writeFile(const std::string& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

// Sets an environment variable for one test, and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* previous = std::getenv(name);
        m_had = previous != nullptr;
        if (previous)
            m_previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name.c_str(), m_previous.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    bool m_had = false;
    std::string m_previous;
};

// Chooses SDL's audio driver for one test, and restores the one before.
class AudioDriver : public ScopedEnv {
public:
    explicit AudioDriver(const char* name) : ScopedEnv("SDL_AUDIODRIVER", name) {}
};

// The drivers without a sound card: SDL's dummy driver, and its disk driver
// writing to a file in the test's folder, with SDL's own delay between
// buffers (a buffer's length), none, and one that makes the driver run at
// less than half the music's pace.
struct NoCardDriver {
    const char* driver;
    const char* diskDelay;  // SDL_DISKAUDIODELAY, null for SDL's own
};
const NoCardDriver NO_CARD_DRIVERS[] = {{"dummy", nullptr}, {"disk", nullptr}, {"disk", "0"}, {"disk", "50"}};

// Sets one of them up for one case, the disk driver's file at `file`.
class NoCardSetup {
public:
    NoCardSetup(const NoCardDriver& chosen, const std::string& file)
        : m_driver(chosen.driver), m_file("SDL_DISKAUDIOFILE", file.c_str()),
          m_delay("SDL_DISKAUDIODELAY", chosen.diskDelay)
    {
    }

private:
    AudioDriver m_driver;
    ScopedEnv m_file;
    ScopedEnv m_delay;
};

std::string describe(const NoCardDriver& chosen)
{
    return std::string(chosen.driver) + (chosen.diskDelay ? std::string(", delay ") + chosen.diskDelay : "");
}

int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Every manager of a test plays through an output without device whose
// clock the test moves.
class SilentMusic : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundManager::setAudioOutFactory([this](AudioSource& source) {
            return openSilentAudioOut(source, [this] { return m_micros; });
        });
    }
    void TearDown() override { SoundManager::setAudioOutFactory(nullptr); }

    int64_t m_micros = 0;
    TempFolder m_folder;
    RecordingSink m_sink;
};

}  // namespace

TEST(PlayedFrameCounter, MovesWithTheClockBetweenHandOversAndNeverBack)
{
    PlayedFrameCounter counter(1024);
    EXPECT_EQ(counter.played(0), 0);
    // First buffer handed over at 0: it is still queued behind the latency.
    counter.handOver(0, 1024);
    EXPECT_EQ(counter.played(10000), 0);
    // Second buffer at 23220 us: the first one plays from then on.
    counter.handOver(23220, 1024);
    EXPECT_EQ(counter.played(23220), 0);
    EXPECT_EQ(counter.played(23220 + 10000), 441);  // 10 ms at 44100 Hz
    EXPECT_EQ(counter.played(23220 + 20000), 882);
    // The device starved: the estimate waits at what was handed over.
    EXPECT_EQ(counter.played(23220 + 50000), 1024);
    // A clock read from before the last hand-over does not move it back.
    EXPECT_EQ(counter.played(0), 1024);
    // The late third buffer: playback goes on from where it waited.
    counter.handOver(100000, 1024);
    EXPECT_EQ(counter.played(100000), 1024);
    EXPECT_EQ(counter.played(110000), 1024 + 441);
}

TEST(SilentAudioOut, PullsWhatTheClockSaysOnceStarted)
{
    struct CountingSource : AudioSource {
        void renderAudio(float* out, int frames) override
        {
            EXPECT_LE(frames, 44100);
            for (int i = 0; i < frames * AUDIO_CHANNELS; ++i)
                out[i] = 0.0f;
            pulled += frames;
        }
        int64_t pulled = 0;
    } source;
    int64_t micros = 5000000;
    auto out = openSilentAudioOut(source, [&] { return micros; });
    EXPECT_FALSE(out->hasDevice());
    micros += 1000000;
    EXPECT_EQ(out->playedFrames(), 0);
    EXPECT_EQ(source.pulled, 0);
    out->start();
    micros += 1000000;  // one second after start
    EXPECT_EQ(out->playedFrames(), 44100);
    EXPECT_EQ(source.pulled, 44100);
    micros += 500000;
    EXPECT_EQ(out->playedFrames(), 66150);
    EXPECT_EQ(source.pulled, 66150);
}

TEST_F(SilentMusic, StreamPlaysFromStartReportsTimeAndLevelAndStopsAtItsEnd)
{
    writeFile("song.wav", quietThenLoudWav());
    SoundManager music;
    ASSERT_TRUE(music.load("song.wav"));
    EXPECT_TRUE(music.hasStream());
    EXPECT_FALSE(music.hasSong());
    EXPECT_EQ(m_sink.count(), 0u);
    EXPECT_STREQ(music.getFileName().getName(), "song.wav");

    EXPECT_EQ(music.getTime(), 0);
    EXPECT_EQ(music.getVU(), 0.0f);
    music.play();
    EXPECT_EQ(music.getTime(), 0);

    m_micros = 500000;  // 22050 frames heard
    EXPECT_EQ(music.getTime(), 500);
    EXPECT_EQ(music.getVU(), 0.0f);  // the silent first second

    m_micros = 1500000;
    EXPECT_EQ(music.getTime(), 1500);
    EXPECT_NEAR(music.getVU(), 29491.0f / 32768.0f, 0.001f);

    // Past the end of the 2 s file the position stays at its end.
    m_micros = 3000000;
    EXPECT_EQ(music.getTime(), 2000);
    EXPECT_EQ(music.getVU(), 0.0f);
    m_micros = 5000000;
    EXPECT_EQ(music.getTime(), 2000);
}

TEST_F(SilentMusic, StreamStartsAtTheOffsetGivenBeforePlay)
{
    writeFile("song.wav", quietThenLoudWav());
    SoundManager music;
    ASSERT_TRUE(music.load("song.wav"));
    music.setTime(1000);
    EXPECT_EQ(music.getTime(), 1000);
    music.play();
    m_micros = 250000;
    EXPECT_EQ(music.getTime(), 1250);
    // Already in the loud second, though only a quarter second was heard.
    EXPECT_NEAR(music.getVU(), 0.9f, 0.001f);
}

TEST_F(SilentMusic, StreamOffsetPastItsEndStaysAtTheEnd)
{
    writeFile("song.wav", quietThenLoudWav());
    SoundManager music;
    ASSERT_TRUE(music.load("song.wav"));
    music.setTime(60000);
    music.play();
    m_micros = 1000000;
    EXPECT_EQ(music.getTime(), 2000);
    EXPECT_EQ(music.getVU(), 0.0f);
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(SilentMusic, StreamOfAnotherRateKeepsRealTime)
{
    // 22050 Hz mono, 1 s of a loud square wave.
    std::vector<int16_t> samples;
    for (int i = 0; i < 22050; ++i)
        samples.push_back((i / 25) % 2 ? 30000 : -30000);
    writeFile("mono.wav", wavBytes(22050, 1, samples));
    SoundManager music;
    ASSERT_TRUE(music.load("mono.wav"));
    music.play();
    m_micros = 500000;
    EXPECT_EQ(music.getTime(), 500);
    EXPECT_GT(music.getVU(), 0.8f);
    // 22050 frames at 22050 Hz end after one second.
    m_micros = 2000000;
    EXPECT_EQ(music.getTime(), 1000);
    EXPECT_EQ(music.getVU(), 0.0f);
}

TEST_F(SilentMusic, ModuleIgnoresTheOffsetHasNoLevelAndRunsOn)
{
    writeFile("tiny.mod", tinyModule());
    SoundManager music;
    ASSERT_TRUE(music.load("tiny.mod"));
    EXPECT_TRUE(music.hasSong());
    EXPECT_FALSE(music.hasStream());
    music.setTime(5000);
    EXPECT_EQ(music.getTime(), 0);
    music.play();
    m_micros = 1000000;
    EXPECT_EQ(music.getTime(), 1000);
    EXPECT_EQ(music.getVU(), 0.0f);
    // The pattern lasts 64 rows x 6 ticks x 20 ms = 7.68 s; the song plays on.
    m_micros = 20000000;
    EXPECT_EQ(music.getTime(), 20000);
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(SilentMusic, FileThatIsNeitherModuleNorStreamWarnsOnceAndGivesNothing)
{
    writeFile("notes.txt", "this is not music at all, just some words in a file\n");
    for (const char* name : {"notes.txt", "missing.ogg"}) {
        m_sink.clear();
        SoundManager music;
        EXPECT_FALSE(music.load(name));
        ASSERT_EQ(m_sink.count(), 1u);
        EXPECT_EQ(m_sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(m_sink.messages()[0].caption, "SoundManager");
        EXPECT_EQ(m_sink.messages()[0].text, std::string(name) + ": load: FMod can t load file !");
        music.setTime(1000);
        music.play();
        m_micros += 1000000;
        EXPECT_EQ(music.getTime(), 0);
        EXPECT_EQ(music.getVU(), 0.0f);
        EXPECT_FALSE(music.hasSong());
        EXPECT_FALSE(music.hasStream());
    }
}

// A 16-bit mono WAV of 16 samples whose header says 1,867,994,658 Hz
// (0x6F575622): the converter to the output rate was sized from it and its
// arithmetic wrapped. A rate no real stream has is refused like any file
// that is no music.
TEST_F(SilentMusic, StreamWithAnImpossibleRateIsRefused)
{
    const unsigned char bytes[] = {
        'R', 'I', 'F', 'F', 0x44, 0x00, 0x00, 0x00,  // 36 + 32 bytes follow
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        0x10, 0x00, 0x00, 0x00,  // format chunk of 16 bytes
        0x01, 0x00,              // PCM
        0x01, 0x00,              // mono
        0x22, 0x56, 0x57, 0x6F,  // 1867994658 Hz
        0x44, 0xAC, 0xAE, 0xDE,  // bytes per second: twice that, wrapped
        0x02, 0x00,              // block align
        0x10, 0x00,              // 16 bits
        'd', 'a', 't', 'a', 0x20, 0x00, 0x00, 0x00,  // 32 bytes: 16 samples
        0x00, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00, 0x50, 0x00, 0x60, 0x00, 0x70,
        0x00, 0x80, 0x00, 0x90, 0x00, 0xA0, 0x00, 0xB0, 0x00, 0xC0, 0x00, 0xD0, 0x00, 0xE0, 0x00, 0xF0,
    };
    writeFile("rate.wav", std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    SoundManager music;
    EXPECT_FALSE(music.load("rate.wav"));
    EXPECT_EQ(m_sink.texts(), std::vector<std::string>{"rate.wav: load: FMod can t load file !"});
    EXPECT_FALSE(music.hasStream());
    music.play();
    m_micros = 1000000;
    EXPECT_EQ(music.getTime(), 0);
}

// Rates that real recordings use play, to their very end: half a second of
// the file lasts 500 ms, so the silence that pushes the converter's last
// frames out is enough at every rate. A rate of a megahertz and more, or
// below a kilohertz, is refused with the music's warning: a 76-byte file of
// 16 samples at 1 Hz asked the converter for more than a gigabyte.
TEST_F(SilentMusic, StreamRatesFromAKilohertzToAFewHundredKilohertzPlayToTheirEnd)
{
    const struct {
        int rate;
        bool plays;
    } cases[] = {
        {1, false},     {10, false},      {999, false},   {1000, true},   {4000, true},
        {8000, true},   {22050, true},    {44100, true},  {96000, true},  {192000, true},
        {384000, true}, {384001, false},  {1000000, false}, {1867994658, false}, {0x7FFFFFFF, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        m_sink.clear();
        m_micros = 0;
        const size_t frames = c.plays ? static_cast<size_t>(c.rate / 2) : 16;
        const std::string bytes = wavBytes(c.rate, 1, std::vector<int16_t>(frames, 1000));
        if (!c.plays) {
            EXPECT_EQ(bytes.size(), 76u);
        }
        writeFile("rate.wav", bytes);
        SoundManager music;
        EXPECT_EQ(music.load("rate.wav"), c.plays);
        EXPECT_EQ(music.hasStream(), c.plays);
        if (!c.plays) {
            EXPECT_EQ(m_sink.texts(), std::vector<std::string>{"rate.wav: load: FMod can t load file !"});
            continue;
        }
        EXPECT_EQ(m_sink.count(), 0u);
        music.play();
        m_micros = 400000;
        EXPECT_EQ(music.getTime(), 400);
        m_micros = 2000000;
        EXPECT_EQ(music.getTime(), 500);
    }
}

TEST(SoundManager, EmptyManagerGivesNothing)
{
    RecordingSink sink;
    SoundManager music;
    EXPECT_STREQ(music.getFileName().getName(), "NULL");
    music.play();
    music.setTime(100);
    EXPECT_EQ(music.getTime(), 0);
    EXPECT_EQ(music.getVU(), 0.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(AudioOut, WithoutASoundCardTheSilentOutputIsUsed)
{
    struct Silence : AudioSource {
        void renderAudio(float* out, int frames) override
        {
            for (int i = 0; i < frames * AUDIO_CHANNELS; ++i)
                out[i] = 0.0f;
        }
    } source;
    // No such driver: the device cannot open. The dummy driver opens one,
    // but no sound card keeps its time.
    for (const char* driver : {"no-such-driver", "dummy"}) {
        SCOPED_TRACE(driver);
        AudioDriver chosen(driver);
        auto out = openAudioOut(source);
        EXPECT_FALSE(out->hasDevice());
    }
}

TEST(AudioOut, WithoutASoundCardThePositionNeverMovesBack)
{
    for (const NoCardDriver& chosen : NO_CARD_DRIVERS) {
        SCOPED_TRACE(describe(chosen));
        TempFolder folder;
        NoCardSetup setup(chosen, folder.path() + "/capture.raw");
        RecordingSink sink;
        writeFile("song.wav", quietThenLoudWav());
        SoundManager music;
        ASSERT_TRUE(music.load("song.wav"));
        music.play();
        int last = 0;
        for (int i = 0; i < 200; ++i) {
            int now = music.getTime();
            EXPECT_GE(now, last);
            last = now;
        }
        EXPECT_EQ(sink.count(), 0u);
    }
}

// Without a sound card the music's position is real time since play, from
// the offset, however the driver paces itself. Each reading is bracketed by
// steady-clock reads: a busy machine may delay a reading, but the position
// must still lie between the time before and the time after it (with play's
// own bracket, and a little slack for whole milliseconds).
TEST(AudioOut, WithoutASoundCardTheMusicKeepsRealTime)
{
    for (const NoCardDriver& chosen : NO_CARD_DRIVERS) {
        SCOPED_TRACE(describe(chosen));
        TempFolder folder;
        NoCardSetup setup(chosen, folder.path() + "/capture.raw");
        RecordingSink sink;
        // 8000 Hz mono, 8 s, from 1 s in: the 3 s of sampling stay inside it.
        writeFile("long.wav", wavBytes(8000, 1, std::vector<int16_t>(8 * 8000, 12000)));
        SoundManager music;
        ASSERT_TRUE(music.load("long.wav"));
        const int offset = 1000;
        const int64_t slack = 50;
        music.setTime(offset);
        const int64_t playBefore = steadyMs();
        music.play();
        const int64_t playAfter = steadyMs();
        int readings = 0, outside = 0;
        int64_t worstBelow = 0, worstAbove = 0;  // ms outside the bracket, either way
        int last = 0;
        for (;;) {
            const int64_t before = steadyMs();
            const int position = music.getTime();
            const int64_t after = steadyMs();
            const int64_t lowest = offset + (before - playAfter);
            const int64_t highest = offset + (after - playBefore);
            worstBelow = std::max(worstBelow, lowest - position);
            worstAbove = std::max(worstAbove, position - highest);
            if (position < lowest - slack || position > highest + slack)
                ++outside;
            ++readings;
            last = position;
            if (before - playAfter >= 3000)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::printf("%s driver: %d readings over %lld ms, last position %d ms; worst %lld ms behind, %lld ms "
                    "ahead of the steady clock's bracket\n",
                    describe(chosen).c_str(), readings, static_cast<long long>(steadyMs() - playBefore), last,
                    static_cast<long long>(worstBelow), static_cast<long long>(worstAbove));
        EXPECT_EQ(outside, 0) << "worst " << worstBelow << " ms behind, " << worstAbove << " ms ahead";
        EXPECT_GE(last, offset + 3000 - slack);
        EXPECT_EQ(sink.count(), 0u);
    }
}

// The stream's end still stops the clock when it follows real time.
TEST(AudioOut, WithoutASoundCardTheStreamsEndStopsTheClock)
{
    for (const NoCardDriver& chosen : NO_CARD_DRIVERS) {
        SCOPED_TRACE(describe(chosen));
        TempFolder folder;
        NoCardSetup setup(chosen, folder.path() + "/capture.raw");
        RecordingSink sink;
        // 8000 Hz mono, 1 s, from 0.4 s in: 0.6 s to play.
        writeFile("short.wav", wavBytes(8000, 1, std::vector<int16_t>(8000, 12000)));
        SoundManager music;
        ASSERT_TRUE(music.load("short.wav"));
        music.setTime(400);
        const int64_t start = steadyMs();
        music.play();
        while (steadyMs() - start < 900)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(music.getTime(), 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(music.getTime(), 1000);
        EXPECT_EQ(music.getVU(), 0.0f);
        EXPECT_EQ(sink.count(), 0u);
    }
}

// SDL's disk driver writes what it plays to SDL_DISKAUDIOFILE as raw 44100 Hz
// stereo 32-bit floats (the format the device is opened with). The music is
// 44100 Hz stereo 16-bit, so no rate or channel conversion touches it: the
// file must hold exactly its samples / 32768, frame after frame from its
// first, then silence. Before that, only what SDL writes while a device is
// paused: whole buffers of silence between the device's opening, as the
// music starts, and its start a moment later (none on an idle machine, a
// buffer or so on a busy one). This holds whether the driver runs at the
// music's pace, as fast as it can (delay 0: it waits for the show's clock,
// and never runs more than a few buffers ahead of it) or slower than the
// music (delay 50 ms a 1024-frame buffer: what the clock has played waits
// for the driver).
TEST(AudioOut, UnderTheDiskDriverTheFileHoldsTheMusic)
{
    const int frames = 22050;  // half a second
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<int16_t>((i * 37) % 2001 * 16 - 16000));  // left: a sawtooth
        samples.push_back(static_cast<int16_t>(i % 3 == 0 ? 20000 : -i));        // right: another shape
    }
    const int64_t deadlineMs = 20000;  // against a hang only: idle, a second at most
    for (const NoCardDriver& chosen : NO_CARD_DRIVERS) {
        if (std::string(chosen.driver) != "disk")
            continue;
        SCOPED_TRACE(describe(chosen));
        TempFolder folder;
        const std::string file = folder.path() + "/capture.raw";
        NoCardSetup setup(chosen, file);
        RecordingSink sink;
        writeFile("song.wav", wavBytes(44100, 2, samples));
        SoundManager music;
        ASSERT_TRUE(music.load("song.wav"));
        // Loading opens nothing yet: the time between loading and playing
        // is not in the file.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int64_t playBefore = steadyMs();
        music.play();
        // The file's frames, and the silent ones before the music's first
        // (which is not silent).
        auto readFile = [&file] {
            std::ifstream in(file, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::vector<float> floats(bytes.size() / 8 * 2);
            if (!floats.empty())
                std::memcpy(floats.data(), bytes.data(), floats.size() * sizeof(float));
            return floats;
        };
        auto silenceBefore = [](const std::vector<float>& floats) {
            size_t lead = 0;
            while (lead * 2 < floats.size() && floats[lead * 2] == 0.0f && floats[lead * 2 + 1] == 0.0f)
                ++lead;
            return lead;
        };
        // Until the music and a little silence are in the file. The show
        // reads its clock meanwhile, as a frame would.
        for (;;) {
            const std::vector<float> floats = readFile();
            if (floats.size() / 2 >= silenceBefore(floats) + frames + 2048 || steadyMs() - playBefore >= deadlineMs)
                break;
            music.getTime();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        music.stop();  // closes the driver's file
        const int64_t elapsed = steadyMs() - playBefore;

        const std::vector<float> floats = readFile();
        const size_t written = floats.size() / 2;
        const size_t lead = silenceBefore(floats);
        std::printf("disk driver (%s): %zu frames written in %lld ms, %zu of them silence before the music\n",
                    describe(chosen).c_str(), written, static_cast<long long>(elapsed), lead);
        EXPECT_EQ(lead % 1024, 0u) << lead;
        ASSERT_GE(written - lead, static_cast<size_t>(frames)) << "waited " << elapsed << " ms";
        int wrong = 0, firstWrong = -1;
        for (size_t i = 0; i < floats.size() - lead * 2; ++i) {
            const float expected = i < samples.size() ? samples[i] / 32768.0f : 0.0f;
            if (floats[lead * 2 + i] != expected && wrong++ == 0)
                firstWrong = static_cast<int>(i);
        }
        EXPECT_EQ(wrong, 0) << "first wrong sample " << firstWrong << " of " << floats.size() - lead * 2;
        // Never more than the driver's next buffer and the lead ahead of the
        // clock at the moment the file was closed.
        EXPECT_LE(written - lead, static_cast<size_t>(elapsed * 441 / 10 + 4096));
        EXPECT_EQ(sink.count(), 0u);
    }
}
