/*
 * Checks that frame timing is kept only when PLAYER_FRAME_TIMES asks for it, and that the printed
 * report names each phase. The variable is changed around each construction and unset before on is
 * checked, so the choice is made once, when a FrameTimes is built. Three frames, each a begin, two
 * phases and an end, are then counted and printed.
 */
#include "player/FrameTimes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reads print's whole output back as a string: open_memstream sets text and size on fclose, so the
// string is built after the close and the buffer is freed with free.
std::string printed(const FrameTimes& times)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    times.print(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

}  // namespace

TEST(FrameTimes, KeptOnlyWhenTheEnvironmentAsks)
{
    unsetenv("PLAYER_FRAME_TIMES");
    {
        FrameTimes off;
        EXPECT_FALSE(off.isOn());
        off.beginFrame();
        off.endFrame();
        EXPECT_EQ(off.getFrames(), 0u);
    }
    setenv("PLAYER_FRAME_TIMES", "0", 1);
    EXPECT_FALSE(FrameTimes().isOn());
    setenv("PLAYER_FRAME_TIMES", "1", 1);
    FrameTimes on;
    // Unset at once, yet on stays on below.
    unsetenv("PLAYER_FRAME_TIMES");
    ASSERT_TRUE(on.isOn());
    EXPECT_EQ(printed(on), "frame times: no frame shown\n");
    for (int frame = 0; frame < 3; ++frame) {
        on.beginFrame();
        on.endPhase(FrameTimes::Render);
        on.endPhase(FrameTimes::Scale);
        on.endFrame();
    }
    EXPECT_EQ(on.getFrames(), 3u);
    // Every phase and the total have a line; the figures themselves are the
    // machine's and are not checked here.
    const std::string text = printed(on);
    EXPECT_EQ(text.rfind("frame times: 3 frames in ", 0), 0u) << text;
    for (const char* line : {"\n  render ", "\n  scale ", "\n  present ", "\n  total "})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}
