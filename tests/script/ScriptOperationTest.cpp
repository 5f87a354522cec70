// The four operation kinds as a show runs them: clear, write, mix, effect.
#include "core/Messages.h"
#include "script/ScriptEngine.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Layer "src" holds a colour; the output layer "out" is built from it.
std::string showWith(const std::string& outLines, const std::map<std::string, std::string>& extra = {})
{
    std::map<std::string, std::string> bodies = {
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"SCREEN_LAYER", "desc: src full\ndesc: out full\n"},
        {"MIX", "desc: blit BLIT\n"},
        {"EFFECT", "desc: colour COLOR\n"},
        {"MIX_DESC", "desc: add blit NULL TRANSADD 1.0 NULL\n"
                     "desc: sub blit NULL TRANSSUB 1.0 NULL\n"
                     "desc: half blit NULL NORMAL 0.5 NULL\n"},
        {"EFFECT_DESC", "desc: invert colour NULL INVERT 0 0 0\n"
                        "desc: plus colour NULL ADD 0.0627451 0 1\n"},
        {"LAYER_MANAGER", "desc: src 1 0 100000 c 16 32 200\n" + outLines},
    };
    for (auto& [k, v] : extra)
        bodies[k] = v;
    return scriptText(bodies);
}

}  // namespace

TEST(ScriptOperations, EachKindDrawsItsLayer)
{
    // Worked per channel (X, R, G, B) from the source colour 16, 32, 200 = 0x001020C8:
    struct Row {
        const char* lines;
        uint32_t expected;
    } rows[] = {
        // write: a same-size copy of the source layer
        {"desc: out 1 0 100 w src\n", 0x001020C8},
        // add: 100+16=116 (0x74), 100+32=132 (0x84), 100+200=300 -> 255; X 0+0
        {"desc: out 1 0 100 c 100 100 100\ndesc: out 2 0 100 m add src\n", 0x007484FF},
        // subtract: 100-16=84 (0x54), 100-32=68 (0x44), 100-200 -> 0
        {"desc: out 1 0 100 c 100 100 100\ndesc: out 2 0 100 m sub src\n", 0x00544400},
        // average: (100>>1)+(16>>1)=58 (0x3A), 50+16=66 (0x42), 50+100=150 (0x96)
        {"desc: out 1 0 100 c 100 100 100\ndesc: out 2 0 100 m half src\n", 0x003A4296},
        // invert every byte, X included: 255-0, 255-16, 255-32, 255-200
        {"desc: out 1 0 100 w src\ndesc: out 2 0 100 e invert\n", 0xFFEFDF37},
        // add colour: red 0.0627451*255 = 16.00000 truncated to 16 (0x10), blue 1*255;
        // 16+16=32, 32+0=32, 200+255 -> 255
        {"desc: out 1 0 100 w src\ndesc: out 2 0 100 e plus\n", 0x002020FF},
    };
    for (const Row& row : rows) {
        RecordingSink sink;
        LoadedScript show(showWith(row.lines));
        EXPECT_EQ(show.renderAt(50), row.expected) << row.lines;
        EXPECT_EQ(sink.count(), 0u) << row.lines << sink.texts()[0];
    }
}

TEST(ScriptOperations, WriteGivesItsRenderDataTheClockAndTheLocalTime)
{
    RecordingSink sink;
    LoadedScript show(showWith("desc: out 1 5000 9000 w src\ndesc: out 2 7000 8000 w src\n"));
    RenderDataScreenLayer* src = show.engine.getScreenLayer(0);
    show.renderAt(7500);
    // Both operations ran; the one at position 2 ran last: local time 7500 - 7000.
    EXPECT_EQ(src->m_time, 7500);
    EXPECT_EQ(src->m_localTime, 500);
    show.renderAt(8500);
    EXPECT_EQ(src->m_time, 8500);
    EXPECT_EQ(src->m_localTime, 3500);
}

TEST(ScriptOperations, MissingTargetsWarnInEveryFrame)
{
    RecordingSink sink;
    LoadedScript show(showWith("desc: out 1 0 100 m add nosuchlayer\n"
                               "desc: out 2 0 100 w nosuchdata\n"
                               "desc: out 3 0 100 e nosuchdesc\n"
                               "desc: out 4 0 100 m nosuchmix src\n"));
    std::vector<std::string> atLoad = {
        "Can't find IMAGE/SCREEN_LAYER Ptr: nosuchlayer",
        "Can't find SCREEN_LAYER/SPE_LAYER/IMAGE/2D_DESC/3D_DESC/SKYBOX_DESC: nosuchdata",
        "Can't find EffectDesc: nosuchdesc",
        "Can't find MixDesc: nosuchmix",
    };
    EXPECT_EQ(sink.texts(), atLoad);
    sink.clear();
    show.renderAt(10);
    show.renderAt(20);
    std::vector<std::pair<std::string, std::string>> perFrame = {
        {"ScriptLayerOperationMix :", "no src buffer set"},
        {"ScriptLayerOperationWrite :", "m_pRenderData NULL"},
        {"ScriptLayerOperationEffect :", "m_pEffect NULL"},
        {"ScriptLayerOperationMix :", "m_pMix NULL"},
    };
    ASSERT_EQ(sink.count(), 8u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(sink.messages()[i].caption, perFrame[i % 4].first);
        EXPECT_EQ(sink.messages()[i].text, perFrame[i % 4].second);
    }
}

TEST(ScriptOperations, MixWithoutDestinationWarnsAndOthersStaySilent)
{
    // A screen layer without a buffer has no destination: its mix warns, its
    // write and effect do nothing.
    RecordingSink sink;
    LoadedScript show(showWith("desc: out 1 0 100 c 1 1 1\n",
                               {{"SCREEN_LAYER", "desc: src full\ndesc: empty none\ndesc: out full\n"},
                                {"LAYER_MANAGER", "desc: empty 1 0 100 m add src\n"
                                                  "desc: empty 2 0 100 w src\n"
                                                  "desc: empty 3 0 100 e invert\n"}}));
    sink.clear();
    show.renderAt(10);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "ScriptLayerOperationMix :");
    EXPECT_EQ(sink.messages()[0].text, "no destination buffer set");
}
