// Textures on the show's picture budget: a picture read for a texture that
// then refuses it gives its pixels back, the resampled copies of crops and
// of tiled videos are paid for, and a video texture that the budget cuts
// short says so once.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/S3DTextureAvi.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr size_t RESAMPLED = 256 * 256;

uint32_t frameColour(int k) { return 0x00102030u + static_cast<uint32_t>(k) * 0x00010101u; }

// Five 4x4 frames (16 pixels each), frame k of frameColour(k); with
// `dropped`, frames 1 to 3 are stored without a picture.
testdata::Bytes video(bool dropped)
{
    testdata::AviContent v;
    v.width = 4;
    v.height = 4;
    for (int k = 0; k < 5; ++k)
        v.frames.push_back(dropped && k >= 1 && k <= 3
                               ? testdata::Bytes{}
                               : testdata::aviFrame24(4, 4, std::vector<uint32_t>(16, frameColour(k))));
    return testdata::makeAvi(v);
}

}  // namespace

TEST(PictureBudgetTexture, ARefusedCropGivesItsPictureBack)
{
    // A picture of 8192 x 8192 takes the whole budget of 2^26 pixels. A crop
    // the texture refuses leaves nothing held, so the next picture of that
    // size still loads.
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(testdata::writeFile("big.tga", testdata::makeOneColourTga(8192, 0x00336699u)));
    struct Case {
        const char* what;
        float u, v, w, h;
    };
    const Case cases[] = {
        {"a width of 0.08 pixels", 0.0f, 0.0f, 0.00001f, 1.0f},
        {"a rectangle wholly right of the picture", 1.5f, 0.0f, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        PixelBudget budget(size_t(1) << 26);
        PixelBudget::Use use(budget);
        S3DTexture32 texture;
        texture.load(StringC("big.tga"), c.u, c.v, c.w, c.h);
        EXPECT_EQ(texture.getImage(), nullptr);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].caption, "S3DTexture32 warning !");
        EXPECT_EQ(sink.messages()[0].text, "load u v w h: bad dimension");
        EXPECT_EQ(budget.left(), size_t(1) << 26);

        CImage32FromData next("big.tga");
        ASSERT_TRUE(next.hasPixels());
        EXPECT_EQ(next.getPixels()[12345], 0x00336699u);
        EXPECT_EQ(sink.count(), 1u);
        EXPECT_EQ(budget.left(), 0u);
    }
}

TEST(PictureBudgetTexture, ACropIsPaidForByItsTwoResampledCopies)
{
    // A 64 x 64 picture (4096 pixels) cropped: while it is read it needs
    // 4096 pixels; what stays is two 256 x 256 images, 131072 pixels. One
    // pixel less and the crop is refused, saying why, with the texture left
    // as it was.
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(testdata::writeFile("tiny.bmp", testdata::makeBmp24(64, 64, std::vector<uint32_t>(4096, 0x00405060u))));
    ASSERT_TRUE(testdata::writeFile("side.bmp", testdata::makeBmp24(2, 2, std::vector<uint32_t>(4, 0x00010101u))));
    for (size_t pixels : {2 * RESAMPLED - 1, 2 * RESAMPLED}) {
        SCOPED_TRACE(pixels);
        const bool fits = pixels == 2 * RESAMPLED;
        RecordingSink sink;
        S3DTexture32 texture;
        texture.load(StringC("side.bmp"));
        const CImage32* before = texture.getImage();
        ASSERT_NE(before, nullptr);
        {
            PixelBudget budget(pixels);
            PixelBudget::Use use(budget);
            texture.load(StringC("tiny.bmp"), 0.0f, 0.0f, 0.5f, 0.5f);
            if (fits) {
                ASSERT_NE(texture.getImage(), nullptr);
                EXPECT_EQ(texture.getImage()->getWidth(), 256);
                EXPECT_NE(texture.getTiled(), nullptr);
                EXPECT_EQ(budget.left(), 0u);
                EXPECT_EQ(sink.count(), 0u);
            } else {
                EXPECT_EQ(texture.getImage(), before);
                EXPECT_EQ(texture.getTiled(), nullptr);
                EXPECT_EQ(budget.left(), pixels);
                ASSERT_EQ(sink.count(), 1u);
                EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
                EXPECT_EQ(sink.messages()[0].caption, "S3DTexture32 warning !");
                EXPECT_EQ(sink.messages()[0].text,
                          "too many pictures: cant load file tiny.bmp, over the show's picture budget");
            }
        }
    }
}

TEST(PictureBudgetTexture, AVideoTextureTheBudgetCutsShortWarnsOnce)
{
    // Five 4 x 4 frames. Taken as they are, the frames are the video's own
    // pictures, and a frame stored without a picture gets a copy of the one
    // before it; tiled, each frame becomes two 256 x 256 images in place of
    // its picture. Where the budget runs out the video ends, with one
    // warning: the reader's, or the texture's where the reader had room.
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(testdata::writeFile("clip.avi", video(false)));
    ASSERT_TRUE(testdata::writeFile("gaps.avi", video(true)));
    const char* cutClip = "too many pictures: file clip.avi cut to 3 of its 5 frames, over the show's picture budget";
    const char* cutGaps = "too many pictures: file gaps.avi cut to 2 of its 5 frames, over the show's picture budget";
    struct Case {
        const char* file;
        bool tiled;
        size_t budget;
        int frames;
        const char* caption;  // nullptr: no message
        const char* text;
    };
    const Case cases[] = {
        {"clip.avi", false, 5 * 16, 5, nullptr, nullptr},
        {"clip.avi", false, 3 * 16, 3, "CAvi error", cutClip},
        {"gaps.avi", false, 5 * 16, 5, nullptr, nullptr},
        // The reader holds two pictures; the copy for frame 2 has no room.
        {"gaps.avi", false, 3 * 16, 2, "S3DTextureAvi warning: ", cutGaps},
        {"clip.avi", true, 5 * 16 + 5 * 2 * RESAMPLED, 5, nullptr, nullptr},
        {"clip.avi", true, 5 * 16 + 3 * 2 * RESAMPLED, 3, "S3DTextureAvi warning: ", cutClip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << (c.tiled ? " tiled" : "") << " on a budget of " << c.budget);
        RecordingSink sink;
        PixelBudget budget(c.budget);
        PixelBudget::Use use(budget);
        {
            S3DTextureAvi texture;
            if (c.tiled)
                texture.loadTiled("clip.avi");
            else
                texture.load(c.file);
            ASSERT_EQ(texture.getNbFrame(), c.frames);
            for (int k = 0; k < c.frames; ++k) {
                ASSERT_NE(texture.getFrame(k), nullptr);
                ASSERT_TRUE(texture.getFrame(k)->hasPixels()) << k;
            }
            if (c.caption) {
                ASSERT_EQ(sink.count(), 1u);
                EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
                EXPECT_EQ(sink.messages()[0].caption, std::string(c.caption) +
                                                          (std::string(c.caption) == "CAvi error" ? "" : c.text));
                EXPECT_EQ(sink.messages()[0].text, c.text);
            } else {
                EXPECT_EQ(sink.count(), 0u);
            }
            EXPECT_FALSE(isQuitPosted());
        }
        EXPECT_EQ(budget.left(), c.budget);
    }
}
