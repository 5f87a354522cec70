// The sample show rendered by the engine at chosen times, its pixels checked
// against values worked by hand from the rules of each operation.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"
#include "support/ImageWriters.h"
#include "support/TempFolder.h"
#include "tools/SampleShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Show {
    TempFolder dir;
    ScriptEngine engine;
    CImage32Buffered output{512, 256};
    int clock = 0;

    Show()
    {
        EXPECT_TRUE(SampleShow::write(dir.path()));
        engine.setClockOverride([this] { return clock; });
        engine.load((dir.path() + "/sample.kscx").c_str());
        engine.start();
    }

    uint32_t at(int t, int x, int y)
    {
        clock = t;
        engine.render(&output);
        return output.getPixels()[x + y * 512];
    }
};

}  // namespace

TEST(SampleShow, PixelsAtChosenTimes)
{
    RecordingSink sink;
    Show show;
    ASSERT_EQ(sink.count(), 0u) << sink.messages()[0].caption << sink.messages()[0].text;
    struct Case {
        int t, x, y;
        uint32_t expected;
        const char* working;
    } cases[] = {
        {1000, 100, 50, 0x00000080, "colour 0 0 128"},
        {3000, 100, 50, 0x003232CD, "sky: red 100/2 = 50, green 50, blue 255 - 50 = 205"},
        {5000, 100, 50, 0x0022228E,
         "logo black over sky at 0.3: a = round(0.3f * 255 = 76.500003) = 77; "
         "50 * 178 / 256 = 34.8 -> 34; 205 * 178 / 256 = 142.5 -> 142"},
        {5000, 10, 10, 0x004F2CAA,
         "orange over sky (5, 10, 245): red 255*77/256 = 76 + 5*178/256 = 3 -> 79; "
         "green 128*77/256 = 38 + 10*178/256 = 6 -> 44; blue 0 + 245*178/256 = 170"},
        {9000, 10, 10, 0x009D56F5,
         "added at 0.6: a = round(0.6f * 255 = 153.000006) = 153; red 5 + 255*153/256 = 5 + 152 = 157; "
         "green 10 + 128*153/256 = 10 + 76 = 86; blue 245 + 0"},
        {11000, 10, 10, 0x000000F5, "subtracted whole: 5 - 255 -> 0, 10 - 128 -> 0, 245 - 0"},
        {11000, 256, 128, 0x00000000, "white square subtracted: everything 0"},
        {13000, 200, 100, 0x009F9FC0,
         "white through the ramp (100 per channel, 0 in the top byte) over sky (100, 100, 155): "
         "255*100/256 = 99 + 100*155/256 = 60 -> 159; blue 99 + 155*155/256 = 93 -> 192; top byte 0"},
        {28500, 100, 50, 0xFFCDCD32, "sky inverted, top byte 0 -> 255: 205, 205, 50"},
        {30500, 100, 50, 0x4A4A4A4A, "grey (5*205 + 16*50 + 11*50) >> 5 = 2375 >> 5 = 74 in every byte"},
        {32500, 100, 50, 0x00654BCD,
         "tint: red 0.2f*255 = 51.0000008 -> 51, green 0.1f*255 = 25.5000004 -> 25; 50+51, 50+25, 205"},
        {42000, 100, 50, 0x00191966, "black averaged with sky: 50>>1 = 25, 25, 205>>1 = 102"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show.at(c.t, c.x, c.y), c.expected) << "t=" << c.t << " (" << c.x << ", " << c.y << "): " << c.working;
    EXPECT_EQ(sink.count(), 0u);
}

TEST(SampleShow, ControllersDriveTheMixOneFrameLate)
{
    RecordingSink sink;
    Show show;
    // The pulse mix copies its opacity into the mix before its controller
    // updates, so a frame blends with the value of the frame before.
    // At 43100 the key framer is 100 ms past its beat at 43000: the linear
    // track 0 -> 1 over 500 ms gives 0.2, which the first frame only stores.
    show.at(43100, 100, 50);
    // At 43250 the mix blends the sky (50, 50, 205) over black logo stripe
    // with a = round(0.2f * 255 = 51.0000008) = 51: 50*51/256 = 9.96 -> 9,
    // 205*51/256 = 40.8 -> 40; the black destination adds 0.
    EXPECT_EQ(show.at(43250, 100, 50), 0x00090928u);
    // At 43400 it uses the 43250 value, exactly 0.5, which averages:
    // (0 >> 1) + (50 >> 1) = 25, (205 >> 1) = 102.
    EXPECT_EQ(show.at(43400, 100, 50), 0x00191966u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(SampleShow, WholeShowAtTwentySixFramesPerSecondRaisesNoMessage)
{
    RecordingSink sink;
    Show show;
    for (int frame = 0;; ++frame) {
        int t = static_cast<int>(frame * 1000.0 / 26.0);
        if (t > SampleShow::MUSIC_SECONDS * 1000)
            break;
        show.at(t, 0, 0);
        ASSERT_EQ(sink.count(), 0u) << "t=" << t << ": " << sink.messages()[0].caption << " "
                                    << sink.messages()[0].text;
    }
    EXPECT_FALSE(isQuitPosted());
}

TEST(SampleShow, EndsWithAFadeToBlackAndStaysBlackWhereTheMusicStops)
{
    RecordingSink sink;
    Show show;
    // The fade mix also takes its opacity a frame late. It runs from 56 s to
    // 58 s: at 56960 the time left is 1040 ms: 1040 / 2000 = 0.52f, stored;
    // at 57000 the orange
    // stripe (255, 128, 0) over black with a = round(0.52f * 255 = 132.59999) = 133:
    // 255*133/256 = 132.5 -> 132, 128*133/256 = 66.5 -> 66, 0.
    show.at(56960, 10, 10);
    EXPECT_EQ(show.at(57000, 10, 10), 0x00844200u);
    // The music's last sample is played at 58 s; its clock stops there and
    // the frame is black everywhere, whatever came before.
    show.at(SampleShow::MUSIC_SECONDS * 1000, 0, 0);
    const uint32_t* pixels = show.output.getPixels();
    int lit = 0;
    for (int i = 0; i < 512 * 256; ++i)
        lit += pixels[i] != 0;
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(SampleShow, MusicFadesOutAtItsEnd)
{
    TempFolder dir;
    ASSERT_TRUE(SampleShow::write(dir.path()));
    std::vector<uint8_t> wav;
    ASSERT_TRUE(testdata::readFile(dir.path() + "/data/music/theme.wav", wav));
    // 16-bit mono at 22050 Hz after a 44-byte header: exactly the show's length.
    const size_t samples = (wav.size() - 44) / 2;
    EXPECT_EQ(samples, 22050u * SampleShow::MUSIC_SECONDS);
    auto peak = [&](size_t from, size_t to) {
        int most = 0;
        for (size_t i = from; i < to; ++i)
            most = std::max(most, std::abs(static_cast<int16_t>(wav[44 + 2 * i] | wav[45 + 2 * i] << 8)));
        return most;
    };
    // Loud a second before the fade, at most 1% of it in the last 20 ms
    // (the gain there is below 20 / 2000).
    const size_t rate = 22050, fadeStart = samples - rate * SampleShow::FADE_MS / 1000;
    const int before = peak(fadeStart - rate, fadeStart);
    EXPECT_GT(before, 5000);
    EXPECT_LE(peak(samples - rate / 50, samples), before / 100 + 1);
}
