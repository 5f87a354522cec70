#include "core/Messages.h"
#include "player/PlayerSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST(PlayerSink, AMessageRepeatedInARowGetsAFewBoxesAndACount)
{
    // A long broken script repeats one notice for each of its lines: every
    // box waits for a click, so only the first few are boxed; the rest are
    // counted, and the count goes to stderr once the run of repeats ends.
    std::vector<std::string> boxes;
    testing::internal::CaptureStderr();
    {
        PlayerSink sink([&](const Message& m) { boxes.push_back(m.caption + "|" + m.text); });
        for (int i = 0; i < 1000; ++i)
            showInformation("infinite loop", "searchExpression");
        // Another text, or the same words as another kind, is another message.
        showInformation("infinite loop", "other");
        showWarning("infinite loop", "other");
        showInformation("infinite loop", "searchExpression");
        showInformation("infinite loop", "searchExpression");
        for (int i = 0; i < 5; ++i)
            showWarning("Last", "again");
    }
    std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> expectedBoxes = {
        "infinite loop|searchExpression", "infinite loop|searchExpression", "infinite loop|searchExpression",
        "infinite loop|other", "infinite loop|other",
        "infinite loop|searchExpression", "infinite loop|searchExpression",
        "Last|again", "Last|again", "Last|again",
    };
    EXPECT_EQ(boxes, expectedBoxes);
    const std::string expectedErr =
        "infinite loop searchExpression\n"
        "infinite loop searchExpression\n"
        "infinite loop searchExpression\n"
        "infinite loop searchExpression (997 times more)\n"
        "infinite loop other\n"
        "infinite loop other\n"
        "infinite loop searchExpression\n"
        "infinite loop searchExpression\n"
        "Last again\n"
        "Last again\n"
        "Last again\n"
        "Last again (2 times more)\n";
    EXPECT_EQ(err, expectedErr);
}
