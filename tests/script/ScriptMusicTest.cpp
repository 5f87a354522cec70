// The music section and the clock it gives the show.
#include "core/AudioOut.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "script/ScriptEngine.h"
#include "support/Music.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>


TEST(ScriptMusic, StreamStartsAtTheOffsetAndItsPositionIsTheClock)
{
    RecordingSink sink;
    DrivenMusic music;
    TempFolder dir;
    TempFolder::makeFile("Music/Track.wav", constantWav(70, 0x80));
    // Authored on Windows: backslashes and another letter case.
    TempFolder::makeFile("show.kscx", scriptText({}, "file: music\\TRACK.WAV\noffset: 60000\n"));
    ScriptEngine engine;
    engine.load("show.kscx");
    ASSERT_NE(engine.getSoundManager(), nullptr);
    // The offset line is kept as milliseconds.
    EXPECT_EQ(engine.getMusicOffset(), 60000);
    engine.start();
    // Right after start, before any play, the clock is the offset alone.
    EXPECT_EQ(engine.getTime(), 60000);
    // 1 500 000 µs of play is 1500 ms, added to the offset: 61500.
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
    // The position the music reports is ignored when the file could not play, and the
    // SoundManager's message is the only one.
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
    // Without a music section, no sound manager is created.
    EXPECT_EQ(engine.getSoundManager(), nullptr);
    // The tick count since start: never negative, whatever the machine does.
    EXPECT_GE(engine.getTime(), 0);
    EXPECT_EQ(sink.count(), 0u);
}
