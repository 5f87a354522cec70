#include "core/Messages.h"
#include "player/PlayerSink.h"

#include <gtest/gtest.h>

TEST(PlayerSink, WithoutADisplayMessagesGoToStderrOnlyAndNeverBlock)
{
    // The tests run under SDL's dummy video driver: no box can be shown.
    ASSERT_FALSE(PlayerSink::canShowBoxes());
    RecordingSink outer;
    {
        PlayerSink sink;
        testing::internal::CaptureStderr();
        showWarning("SoundManager", "x.ogg: load: FMod can t load file !");
        showInformation("Varnoth:", "Can't load File: a.txt");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("SoundManager x.ogg: load: FMod can t load file !"), std::string::npos) << err;
        EXPECT_NE(err.find("Varnoth: Can't load File: a.txt"), std::string::npos) << err;
        EXPECT_EQ(outer.count(), 0u);
    }
    // Gone with its lifetime: the sink before it is back.
    showWarning("c", "t");
    EXPECT_EQ(outer.count(), 1u);
}
