// The music section and the clock it gives the show.
#include "core/AudioOut.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "script/ScriptEngine.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A mono 8-bit 8000 Hz WAV of silence, written byte by byte.
std::string silentWav(int seconds)
{
    const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(seconds);
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    out += "RIFF";
    u32(36 + samples);
    out += "WAVEfmt ";
    u32(16);
    u16(1);     // PCM
    u16(1);     // mono
    u32(rate);
    u32(rate);  // bytes per second
    u16(1);     // block align
    u16(8);     // bits
    out += "data";
    u32(samples);
    out.append(samples, static_cast<char>(0x80));
    return out;
}

// Music whose clock the test moves.
struct DrivenMusic {
    int64_t micros = 0;
    DrivenMusic()
    {
        SoundManager::setAudioOutFactory(
            [this](AudioSource& source) { return openSilentAudioOut(source, [this] { return micros; }); });
    }
    ~DrivenMusic() { SoundManager::setAudioOutFactory({}); }
};

}  // namespace

TEST(ScriptMusic, StreamStartsAtTheOffsetAndItsPositionIsTheClock)
{
    RecordingSink sink;
    DrivenMusic music;
    TempFolder dir;
    TempFolder::makeFile("Music/Track.wav", silentWav(70));
    // Authored on Windows: backslashes and another letter case.
    TempFolder::makeFile("show.kscx", scriptText({}, "file: music\\TRACK.WAV\noffset: 60000\n"));
    ScriptEngine engine;
    engine.load("show.kscx");
    ASSERT_NE(engine.getSoundManager(), nullptr);
    EXPECT_EQ(engine.getMusicOffset(), 60000);
    engine.start();
    EXPECT_EQ(engine.getTime(), 60000);
    music.micros = 1500000;
    EXPECT_EQ(engine.getTime(), 61500);
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(ScriptMusic, MusicThatCannotPlayKeepsTheClockAtZero)
{
    RecordingSink sink;
    DrivenMusic music;
    TempFolder dir;
    TempFolder::makeFile("noise.bin", "this is not music");
    TempFolder::makeFile("show.kscx", scriptText({}, "file: noise.bin\noffset: 0\n"));
    ScriptEngine engine;
    engine.load("show.kscx");
    engine.start();
    music.micros = 5000000;
    EXPECT_EQ(engine.getTime(), 0);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "SoundManager");
}

TEST(ScriptMusic, NoMusicMeansNoSoundManager)
{
    RecordingSink sink;
    TempFolder dir;
    TempFolder::makeFile("show.kscx", scriptText({}));
    ScriptEngine engine;
    engine.load("show.kscx");
    engine.start();
    EXPECT_EQ(engine.getSoundManager(), nullptr);
    // The tick count since start: never negative, whatever the machine does.
    EXPECT_GE(engine.getTime(), 0);
    EXPECT_EQ(sink.count(), 0u);
}
