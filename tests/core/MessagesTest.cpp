/*
 * Checks that messages reach a RecordingSink with their kind, caption and text in the order shown,
 * that an error posts a quit whose exit code a later quit cannot replace, and that Random repeats
 * a fixed linear congruential sequence from a seed.
 */
#include "core/Messages.h"
#include "core/Random.h"

#include <gtest/gtest.h>

TEST(Messages, RecordsKindCaptionAndTextInOrder)
{
    RecordingSink sink;
    showWarning("StringC", "making NULL copy");
    showInformation("FileTools:", "hello");
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "StringC");
    EXPECT_EQ(sink.messages()[0].text, "making NULL copy");
    EXPECT_EQ(sink.messages()[1].kind, MessageKind::Information);
    // A warning and an information message posted no quit.
    EXPECT_FALSE(isQuitPosted());
}

TEST(Messages, ErrorPostsQuitWithExitCodeOne)
{
    RecordingSink sink;
    showError("CImage32Buffered", "dimensions must be greater than zero");
    EXPECT_TRUE(isQuitPosted());
    EXPECT_EQ(quitExitCode(), 1);
    // A later quit does not replace the first one.
    postQuit(0);
    EXPECT_EQ(quitExitCode(), 1);
}

TEST(Random, FollowsTheRuntimeLibrarySequence)
{
    // Worked by hand: state 1 -> 1*214013 + 2531011 = 2745024, >> 16 = 41;
    // next state 2745024*214013 + 2531011 = 587517931723 mod 2^32 = 1210316419,
    // >> 16 = 18467 (0x4823).
    Random::seed(1);
    EXPECT_EQ(Random::next(), 41);
    EXPECT_EQ(Random::next(), 18467);
    // Reseeding restarts the sequence, so the same seed gives the same draws again.
    Random::seed(1);
    EXPECT_EQ(Random::next(), 41);
}
