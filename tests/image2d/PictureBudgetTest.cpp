// The picture budget seen from the picture readers: a picture over it is
// refused with a message that says why, a video it cuts short says so once,
// and a picture let go while its budget is in use gives its pixels back.
#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// An 8x8 frame of one colour.
testdata::Bytes frame8(uint32_t colour) { return testdata::aviFrame24(8, 8, std::vector<uint32_t>(64, colour)); }

uint32_t frameColour(int k) { return 0x00203040u + static_cast<uint32_t>(k) * 0x00080808u; }

}  // namespace

TEST(PictureBudget, APictureOverTheBudgetIsRefusedWithTheReason)
{
    // A 16 x 16 picture (256 pixels) against a budget of 255, then of 256:
    // refused the first time, without taking anything, with a message that
    // names the file and the budget; loaded the second time.
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::vector<uint32_t> pixels(256, 0x00123456u);
    ASSERT_TRUE(testdata::writeFile("p.bmp", testdata::makeBmp24(16, 16, pixels)));
    ASSERT_TRUE(testdata::writeFile("p.tga", testdata::makeTga24(16, 16, pixels, false)));
    ASSERT_TRUE(testdata::writeFile("r.tga", testdata::makeTga24(16, 16, pixels, true)));
    for (const char* name : {"p.bmp", "p.tga", "r.tga"}) {
        SCOPED_TRACE(name);
        {
            RecordingSink sink;
            PixelBudget budget(255);
            PixelBudget::Use use(budget);
            CImage32FromData picture(name);
            EXPECT_FALSE(picture.hasPixels());
            EXPECT_EQ(budget.left(), 255u);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
            EXPECT_EQ(sink.messages()[0].text,
                      std::string("too many pictures: cant load file ") + name + ", over the show's picture budget");
            EXPECT_FALSE(isQuitPosted());
        }
        RecordingSink sink;
        PixelBudget budget(256);
        PixelBudget::Use use(budget);
        CImage32FromData picture(name);
        ASSERT_TRUE(picture.hasPixels());
        EXPECT_EQ(picture.getPixels()[17], 0x00123456u);
        EXPECT_EQ(budget.left(), 0u);
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(PictureBudget, APictureLetGoWhileItsBudgetIsInUseGivesItsPixelsBack)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(testdata::writeFile("p.bmp", testdata::makeBmp24(16, 16, std::vector<uint32_t>(256, 0x00010203u))));
    RecordingSink sink;
    PixelBudget budget(1000);
    {
        PixelBudget::Use use(budget);
        {
            CImage32FromData picture("p.bmp");
            EXPECT_EQ(budget.left(), 744u);
            // Loaded again: the first picture goes back before the second is paid.
            picture.load("p.bmp");
            EXPECT_EQ(budget.left(), 744u);
            // Taken over by another image, the pixels stay paid for once.
            CImage32Buffered holder;
            holder.takeFrom(picture);
            EXPECT_EQ(budget.left(), 744u);
            CImage32Buffered copy;
            copy.copyFrom(&holder);
            ASSERT_TRUE(PixelBudget::pay(copy));
            EXPECT_EQ(budget.left(), 488u);
            // A size that does not fit takes nothing.
            CImage32Buffered large(32, 32);
            EXPECT_FALSE(PixelBudget::pay(large));
            EXPECT_EQ(budget.left(), 488u);
        }
        EXPECT_EQ(budget.left(), 1000u);
    }
    // A picture kept past its budget's use costs a later budget nothing
    // when it is let go.
    CImage32FromData* kept = nullptr;
    {
        PixelBudget::Use use(budget);
        kept = new CImage32FromData("p.bmp");
    }
    PixelBudget later(50);
    {
        PixelBudget::Use use(later);
        delete kept;
        EXPECT_EQ(later.left(), 50u);
    }
    EXPECT_EQ(budget.left(), 744u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(PictureBudget, AVideoTheBudgetCutsShortWarnsOnce)
{
    // Five 8x8 frames (64 pixels each). Where the budget holds fewer
    // pictures, the video ends with the last one that fits, and says so once;
    // frames stored without a picture (positions 1 to 3 of the second video)
    // share the picture before them and cost nothing.
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    testdata::AviContent whole;
    whole.width = 8;
    whole.height = 8;
    for (int k = 0; k < 5; ++k)
        whole.frames.push_back(frame8(frameColour(k)));
    testdata::AviContent dropped = whole;
    for (int k = 1; k <= 3; ++k)
        dropped.frames[size_t(k)].clear();
    ASSERT_TRUE(testdata::writeFile("whole.avi", testdata::makeAvi(whole)));
    ASSERT_TRUE(testdata::writeFile("dropped.avi", testdata::makeAvi(dropped)));

    struct Case {
        const char* file;
        size_t budget;
        int frames;            // what the reader keeps
        std::vector<int> shown;  // the colour index of each frame kept
        const char* message;   // nullptr: none
    };
    const Case cases[] = {
        {"whole.avi", 5 * 64, 5, {0, 1, 2, 3, 4}, nullptr},
        {"whole.avi", 3 * 64 + 63, 3, {0, 1, 2},
         "too many pictures: file whole.avi cut to 3 of its 5 frames, over the show's picture budget"},
        {"whole.avi", 64, 1, {0}, "too many pictures: file whole.avi cut to 1 of its 5 frames, over the show's picture budget"},
        {"dropped.avi", 2 * 64, 5, {0, 0, 0, 0, 4}, nullptr},
        {"dropped.avi", 64, 4, {0, 0, 0, 0},
         "too many pictures: file dropped.avi cut to 4 of its 5 frames, over the show's picture budget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " on a budget of " << c.budget);
        RecordingSink sink;
        PixelBudget budget(c.budget);
        PixelBudget::Use use(budget);
        {
            CAvi video(c.file);
            ASSERT_EQ(video.getNbFrame(), c.frames);
            for (int k = 0; k < c.frames; ++k) {
                ASSERT_NE(video.getFrame(k), nullptr);
                EXPECT_EQ(video.getFrame(k)->getPixels()[9], frameColour(c.shown[size_t(k)])) << "frame " << k;
            }
            EXPECT_EQ(video.isCutByBudget(), c.message != nullptr);
            if (c.message) {
                ASSERT_EQ(sink.count(), 1u);
                EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
                EXPECT_EQ(sink.messages()[0].caption, "CAvi error");
                EXPECT_EQ(sink.messages()[0].text, c.message);
            } else {
                EXPECT_EQ(sink.count(), 0u);
            }
            EXPECT_FALSE(isQuitPosted());
        }
        // The reader let go while the budget is in use: all of it is back.
        EXPECT_EQ(budget.left(), c.budget);
    }

    // Without room for one picture the video is passed over, also saying why.
    RecordingSink sink;
    PixelBudget budget(63);
    PixelBudget::Use use(budget);
    CAvi video("whole.avi");
    EXPECT_EQ(video.getNbFrame(), 0);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].text, "too many pictures: can't open file whole.avi, over the show's picture budget");
    EXPECT_FALSE(isQuitPosted());
}
