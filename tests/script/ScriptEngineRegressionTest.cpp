// Scripts that once made the engine misbehave, kept as written.
#include "core/Messages.h"
#include "script/ScriptEngine.h"
#include "support/AllocationWatch.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A few lines naming the largest picture for many screen layers used to ask
// for 256 MB per layer, gigabytes in all. The layers share one budget of
// 2^26 pixels: after a 1x1 layer, an 8192x8192 one (2^26 pixels) no longer
// fits and is a layer of bad dimensions; so is every later one.
TEST(ScriptEngineRegression, ScreenLayersShareOnePixelBudget)
{
    RecordingSink sink;
    AllocationWatch heap;
    LoadedScript show(scriptText({{"LAYER_DIMENSION", "desc: dot 1 1\ndesc: big 8192 8192\n"},
                                  {"SCREEN_LAYER", "desc: first dot\ndesc: second big\ndesc: third big\n"}}));
    EXPECT_NE(show.engine.getScreenLayer(0)->getBuffer(), nullptr);
    EXPECT_EQ(show.engine.getScreenLayer(1)->getBuffer(), nullptr);
    EXPECT_EQ(show.engine.getScreenLayer(2)->getBuffer(), nullptr);
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].caption, "SCREEN_LAYER second :");
    EXPECT_EQ(sink.messages()[0].text, "bad dimensions for creating buffer");
    EXPECT_EQ(sink.messages()[1].caption, "SCREEN_LAYER third :");
    EXPECT_EQ(sink.messages()[1].kind, MessageKind::Warning);
    if (AllocationWatch::available()) {
        EXPECT_LT(heap.largest(), size_t(64) << 20);
    }
}

// Layers of ordinary sizes all get their buffers: 2048x2048 twice is
// 2^23 pixels, far below the budget.
TEST(ScriptEngineRegression, OrdinaryLayersAllGetBuffers)
{
    RecordingSink sink;
    LoadedScript show(scriptText({{"LAYER_DIMENSION", "desc: full 512 256\ndesc: mid 2048 2048\n"},
                                  {"SCREEN_LAYER", "desc: a mid\ndesc: b mid\ndesc: c full\n"}}));
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(show.engine.getScreenLayer(i)->getBuffer(), nullptr) << i;
    EXPECT_EQ(sink.count(), 0u);
}
