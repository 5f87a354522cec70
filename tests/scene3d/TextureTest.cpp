// Textures: masks and shifts of power-of-two images, the refusals, the crop
// to 256x256 with its tiled copy, video frames, and the sprite slot that
// follows the scene time.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/S3DTextureAvi.h"
#include "scene3d/S3DTextureSlot.h"
#include "support/AllocationWatch.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t RED = 0x00FF0000;
constexpr uint32_t GREEN = 0x0000FF00;
constexpr uint32_t BLUE = 0x000000FF;
constexpr uint32_t WHITE = 0x00FFFFFF;

// A picture of four quadrants: red, green on top; blue, white below.
std::vector<uint32_t> quadrants(int width, int height)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] =
                y < height / 2 ? (x < width / 2 ? RED : GREEN) : (x < width / 2 ? BLUE : WHITE);
    return pixels;
}

void writeBmp(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels)
{
    ASSERT_TRUE(testdata::writeFile(name, testdata::makeBmp24(width, height, pixels)));
}

void writeBmp(const std::string& name, int width, int height, uint32_t colour)
{
    writeBmp(name, width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, colour));
}

uint32_t frameColour(int k) { return 0x00102030u + static_cast<uint32_t>(k) * 0x00010101u; }

// Ten 4x4 frames, frame k all of frameColour(k).
void writeVideo(const std::string& name, int frames = 10)
{
    testdata::AviContent video;
    video.width = 4;
    video.height = 4;
    for (int k = 0; k < frames; ++k)
        video.frames.push_back(testdata::aviFrame24(4, 4, std::vector<uint32_t>(16, frameColour(k))));
    ASSERT_TRUE(testdata::writeFile(name, testdata::makeAvi(video)));
}

uint32_t pixel(const CImage32* image, int x, int y) { return image->getPixels()[y * image->getWidth() + x]; }

// What the image classes make of a 4x4 picture of one colour, resampled
// to 256x256 (plain and tiled): the reference for video frames taken in.
struct Resampled {
    CImage32Buffered plain;
    CImage32Buffered tiled{256, 256};
    explicit Resampled(uint32_t colour)
    {
        CImage32Buffered source(4, 4);
        source.fill(colour);
        plain.init256x256(&source);
        tiled.init256x256Tiled(&source);
    }
};

// Word of texel (x, y) in the 256x256 column-strip layout.
uint32_t tiledTexel(const CImage32* tiled, int x, int y)
{
    return tiled->getPixels()[((x >> 3) << 11) + y * 8 + (x & 7)];
}

class TextureTest : public ::testing::Test {
protected:
    TempFolder folder;
    RecordingSink sink;

    void expectOneWarning(const std::string& caption, const std::string& text)
    {
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, caption);
        EXPECT_EQ(sink.messages()[0].text, text);
    }
};

}  // namespace

TEST_F(TextureTest, MasksAndShiftsFollowThePowersOfTwo)
{
    S3DTexture32 texture;
    EXPECT_EQ(texture.getMaskU(), 255);
    EXPECT_EQ(texture.getMaskV(), 255);
    EXPECT_EQ(texture.getShiftU(), 8);
    EXPECT_EQ(texture.getShiftV(), 8);
    EXPECT_EQ(texture.getImage(), nullptr);

    CImage32Buffered image(256, 128);
    texture.setImage(&image);
    EXPECT_EQ(texture.getImage(), &image);
    EXPECT_EQ(texture.getTiled(), nullptr);
    EXPECT_EQ(texture.getMaskU(), 255);
    EXPECT_EQ(texture.getMaskV(), 127);
    EXPECT_EQ(texture.getShiftU(), 8);
    EXPECT_EQ(texture.getShiftV(), 7);

    CImage32Buffered small(1, 64);
    texture.setImage(&small);
    EXPECT_EQ(texture.getMaskU(), 0);
    EXPECT_EQ(texture.getShiftU(), 0);
    EXPECT_EQ(texture.getShiftV(), 6);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, PowerOfTwoTestEndsOnEveryValue)
{
    // Zero has no set bit: the shift count must not run forever on it.
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(0), -1);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(-256), -1);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(1), 0);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(2), 1);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(320), -1);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(1 << 30), 30);
    EXPECT_EQ(S3DTexture32::powerOfTwoShift(0x7FFFFFFF), -1);
}

TEST_F(TextureTest, SidesThatAreNoPowerOfTwoWarnAndLeaveNoImage)
{
    writeBmp("wide.bmp", 320, 256, RED);
    S3DTexture32 texture;
    texture.load(StringC("wide.bmp"));
    expectOneWarning("S3DTexture32 warning !", "width is not a power of 2");
    EXPECT_EQ(texture.getImage(), nullptr);
    EXPECT_EQ(texture.getMaskU(), 255);

    sink.clear();
    writeBmp("tall.bmp", 64, 48, RED);
    texture.load(StringC("tall.bmp"));
    expectOneWarning("S3DTexture32 warning !", "height is not a power of 2");
    EXPECT_EQ(texture.getImage(), nullptr);

    // An image left by an earlier load stays when setImage refuses.
    sink.clear();
    CImage32Buffered good(16, 16);
    CImage32Buffered bad(16, 12);
    texture.setImage(&good);
    texture.setImage(&bad);
    EXPECT_EQ(texture.getImage(), &good);
    EXPECT_EQ(texture.getMaskV(), 15);
}

TEST_F(TextureTest, LoadsAPictureByName)
{
    writeBmp("tex.bmp", 32, 16, quadrants(32, 16));
    S3DTexture32 texture;
    texture.load(StringC("NULL"));
    EXPECT_EQ(texture.getImage(), nullptr);
    texture.load(StringC("tex.bmp"));
    ASSERT_NE(texture.getImage(), nullptr);
    EXPECT_EQ(texture.getImage()->getWidth(), 32);
    EXPECT_EQ(texture.getMaskU(), 31);
    EXPECT_EQ(texture.getShiftV(), 4);
    EXPECT_EQ(pixel(texture.getImage(), 31, 0), GREEN);
    EXPECT_EQ(pixel(texture.getImage(), 0, 15), BLUE);
    // The bilinear fetch reads one row past the last: guard rows are there.
    EXPECT_EQ(texture.getImage()->guardRows(), 2);
    EXPECT_EQ(sink.count(), 0u);
    texture.release();
    EXPECT_EQ(texture.getImage(), nullptr);
    EXPECT_EQ(texture.getMaskU(), 31);
}

TEST_F(TextureTest, CropBecomes256x256WithItsTiledCopy)
{
    writeBmp("quad.bmp", 64, 32, quadrants(64, 32));
    S3DTexture32 texture;
    // The top-right quadrant: green all over.
    texture.load(StringC("quad.bmp"), 0.5f, 0.0f, 0.5f, 0.5f);
    ASSERT_NE(texture.getImage(), nullptr);
    ASSERT_NE(texture.getTiled(), nullptr);
    EXPECT_EQ(texture.getImage()->getWidth(), 256);
    EXPECT_EQ(texture.getImage()->getHeight(), 256);
    for (int y : {0, 100, 200})
        for (int x : {0, 128, 250}) {
            EXPECT_EQ(pixel(texture.getImage(), x, y), GREEN) << x << " " << y;
            EXPECT_EQ(tiledTexel(texture.getTiled(), x, y), GREEN) << x << " " << y;
        }
    EXPECT_EQ(texture.getMaskU(), 255);
    EXPECT_EQ(texture.getShiftV(), 8);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, CropTooSmallWarnsAndKeepsTheTexture)
{
    writeBmp("quad.bmp", 512, 16, quadrants(512, 16));
    S3DTexture32 texture;
    texture.load(StringC("quad.bmp"), 0.0f, 0.0f, 0.5f, 1.0f);
    const CImage32* before = texture.getImage();
    ASSERT_NE(before, nullptr);
    // 512 x 0.001 is 0.512 pixels: nothing.
    texture.load(StringC("quad.bmp"), 0.0f, 0.0f, 0.001f, 1.0f);
    expectOneWarning("S3DTexture32 warning !", "load u v w h: bad dimension");
    EXPECT_EQ(texture.getImage(), before);
    sink.clear();
    texture.load(StringC("quad.bmp"), 0.0f, 0.0f, 0.5f, -1.0f);
    expectOneWarning("S3DTexture32 warning !", "load u v w h: bad dimension");
}

TEST_F(TextureTest, CropReachingOutOfThePictureIsClipped)
{
    // Columns 0..47 red, 48..63 blue.
    std::vector<uint32_t> pixels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            pixels[y * 64 + x] = x < 48 ? RED : BLUE;
    writeBmp("edge.bmp", 64, 64, pixels);
    S3DTexture32 texture;
    // From column 48 on, half the width: it runs 16 columns past the edge
    // and keeps only columns 48..63.
    texture.load(StringC("edge.bmp"), 0.75f, 0.5f, 0.5f, 0.75f);
    ASSERT_NE(texture.getImage(), nullptr);
    EXPECT_EQ(sink.count(), 0u);
    for (int y : {0, 128, 200})
        for (int x : {0, 64, 128, 200})
            EXPECT_EQ(pixel(texture.getImage(), x, y), BLUE) << x << " " << y;
    // Starting before the picture: only the part inside is taken.
    texture.load(StringC("edge.bmp"), -0.5f, 0.0f, 1.0f, 1.0f);
    ASSERT_NE(texture.getImage(), nullptr);
    EXPECT_EQ(pixel(texture.getImage(), 128, 128), RED);
    EXPECT_EQ(sink.count(), 0u);
    // Wholly outside: nothing is left to copy.
    texture.load(StringC("edge.bmp"), 1.5f, 0.0f, 0.25f, 0.25f);
    expectOneWarning("S3DTexture32 warning !", "load u v w h: bad dimension");
}

TEST_F(TextureTest, VideoTextureTakesTheFirstFrame)
{
    writeVideo("clip.avi");
    S3DTexture32 texture;
    texture.load(StringC("clip.avi"));
    ASSERT_NE(texture.getImage(), nullptr);
    EXPECT_EQ(texture.getImage()->getWidth(), 4);
    EXPECT_EQ(texture.getMaskU(), 3);
    EXPECT_EQ(texture.getShiftV(), 2);
    EXPECT_EQ(pixel(texture.getImage(), 2, 2), frameColour(0));
    EXPECT_EQ(texture.getTiled(), nullptr);

    // Cropped: the rectangle is not used; the first frame comes resampled and tiled.
    S3DTexture32 cropped;
    cropped.load(StringC("clip.avi"), 0.9f, 0.9f, 0.001f, 0.001f);
    ASSERT_NE(cropped.getImage(), nullptr);
    ASSERT_NE(cropped.getTiled(), nullptr);
    EXPECT_EQ(cropped.getImage()->getWidth(), 256);
    const Resampled first(frameColour(0));
    for (int y : {0, 128, 255}) {
        EXPECT_EQ(pixel(cropped.getImage(), 100, y), pixel(&first.plain, 100, y)) << y;
        EXPECT_EQ(tiledTexel(cropped.getTiled(), 100, y), tiledTexel(&first.tiled, 100, y)) << y;
    }
    const Resampled second(frameColour(1));
    EXPECT_NE(pixel(cropped.getImage(), 100, 128), pixel(&second.plain, 100, 128));
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, OnlyLowerCaseAviIsAVideo)
{
    writeVideo("CLIP.AVI");
    S3DTexture32 texture;
    texture.load(StringC("CLIP.AVI"));
    // Taken for a picture, whose reader knows no such extension.
    ASSERT_GE(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
    EXPECT_NE(sink.messages()[0].text.find("extension not supported"), std::string::npos);
    EXPECT_EQ(texture.getImage(), nullptr);
}

TEST_F(TextureTest, VideoFramesByIndex)
{
    writeVideo("clip.avi");
    S3DTextureAvi video;
    EXPECT_EQ(video.getFrame(0), nullptr);
    video.load("clip.avi");
    ASSERT_EQ(video.getNbFrame(), 10);
    EXPECT_EQ(pixel(video.getFrame(13), 0, 0), frameColour(3));
    EXPECT_EQ(pixel(video.getFrame(-1), 0, 0), frameColour(9));
    EXPECT_EQ(video.getTiledFrame(0), nullptr);
    video.loadTiled("clip.avi");
    ASSERT_NE(video.getTiledFrame(4), nullptr);
    EXPECT_EQ(video.getFrame(4)->getWidth(), 256);
    const Resampled fifth(frameColour(4));
    EXPECT_EQ(tiledTexel(video.getTiledFrame(4), 7, 128), tiledTexel(&fifth.tiled, 7, 128));
    EXPECT_EQ(pixel(video.getFrame(14), 7, 128), pixel(&fifth.plain, 7, 128));
    video.release();
    EXPECT_EQ(video.getNbFrame(), 0);
    EXPECT_EQ(video.getFrame(0), nullptr);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, VideoWithoutFramesWarns)
{
    S3DTexture32 texture;
    texture.load(StringC("missing.avi"));
    // The reader's own error, then the texture's warning.
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].caption, "CAvi error");
    EXPECT_EQ(sink.messages()[1].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[1].caption, "S3DTextureAvi warning: no frame");
    EXPECT_EQ(sink.messages()[1].text, "no frame");
    EXPECT_EQ(texture.getImage(), nullptr);
}

TEST_F(TextureTest, SlotVideoFollowsTheSceneTime)
{
    writeVideo("sprite.avi");
    S3DTextureSlot slot;
    EXPECT_EQ(slot.getName(), "NULL");
    slot.open();
    EXPECT_EQ(slot.getCurrent(), nullptr);
    slot.setName("sprite.avi");
    slot.open();
    ASSERT_NE(slot.getCurrent(), nullptr);
    EXPECT_EQ(pixel(slot.getCurrent(), 0, 0), frameColour(0));
    // 13.7 frames: frame 13, which is frame 3 of ten.
    slot.setTime(13.7f);
    EXPECT_EQ(pixel(slot.getCurrent(), 0, 0), frameColour(3));
    slot.setTime(9.99f);
    EXPECT_EQ(pixel(slot.getCurrent(), 1, 1), frameColour(9));
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, SlotStillImageDoesNotChange)
{
    writeBmp("dot.bmp", 8, 8, RED);
    S3DTextureSlot slot;
    slot.setName("dot.bmp");
    slot.open();
    ASSERT_NE(slot.getCurrent(), nullptr);
    const CImage32* still = slot.getCurrent();
    slot.setTime(25.0f);
    EXPECT_EQ(slot.getCurrent(), still);
    EXPECT_EQ(pixel(still, 3, 3), RED);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, APictureWithoutPixelsLeavesTheTextureAsItWas)
{
    // The picture reader accepts JPEG names and leaves them empty: nothing
    // is copied (an empty copy would be an image error) and nothing changes.
    writeBmp("good.bmp", 16, 16, RED);
    ASSERT_TRUE(testdata::writeFile("photo.jpg", testdata::Bytes{0xFF, 0xD8, 0xFF}));
    S3DTexture32 texture;
    texture.load(StringC("good.bmp"));
    const CImage32* before = texture.getImage();
    ASSERT_NE(before, nullptr);
    texture.load(StringC("photo.jpg"));
    texture.load(StringC("photo.jpg"), 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(texture.getImage(), before);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, APictureIsHeldOnceWhileItBecomesATexture)
{
    // The texture keeps the picture its file decoded to: the load asks for
    // one picture's buffer (width x (height + 4) words), not a second one for
    // a copy. A crop of the whole picture adds only its two 256 x 256 images.
    if (!AllocationWatch::available())
        GTEST_SKIP() << "allocations are only seen under AddressSanitizer";
    const int side = 1024;
    testdata::Bytes tga = testdata::makeTga24(side, side, std::vector<uint32_t>(size_t(side) * side, GREEN), true);
    ASSERT_TRUE(testdata::writeFile("big.tga", tga));
    const size_t pictureBytes = size_t(side) * (side + 4) * 4;
    const size_t resampledBytes = size_t(256) * (256 + 4) * 4;
    struct Case {
        const char* name;
        bool crop;
        size_t kept;  // what the texture holds afterwards
    };
    for (const Case& c : {Case{"whole", false, pictureBytes}, Case{"crop", true, 2 * resampledBytes}}) {
        SCOPED_TRACE(c.name);
        S3DTexture32 texture;
        size_t total = 0;
        {
            AllocationWatch watch;
            if (c.crop)
                texture.load(StringC("big.tga"), 0.0f, 0.0f, 1.0f, 1.0f);
            else
                texture.load(StringC("big.tga"));
            total = watch.total();
        }
        ASSERT_NE(texture.getImage(), nullptr);
        EXPECT_EQ(pixel(texture.getImage(), 200, 100), GREEN);
        std::printf("%s: %zu bytes asked for, picture %zu\n", c.name, total, pictureBytes);
        EXPECT_GE(total, pictureBytes);
        // Half a picture leaves room for the reader's small buffers and names.
        EXPECT_LT(total, pictureBytes + (c.crop ? 2 * resampledBytes : 0) + pictureBytes / 2);
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(TextureTest, CropTakesItsRegionRowByRow)
{
    // Every pixel of a 40 x 24 picture differs; the crop (0.25, 0.5, 0.5,
    // 0.25) is columns 10..29 of rows 12..17. The texture is that region,
    // copied out here by hand, resampled to 256 x 256 as the image classes do.
    const int width = 40, height = 24;
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] = (static_cast<uint32_t>(x * 6) << 16) | (static_cast<uint32_t>(y * 10) << 8) |
                                            static_cast<uint32_t>((x + y) & 0xFF);
    writeBmp("grid.bmp", width, height, pixels);
    CImage32Buffered region(20, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 20; ++x)
            region.getPixels()[y * 20 + x] = pixels[size_t(12 + y) * width + 10 + x];
    CImage32Buffered expected;
    expected.init256x256(&region);
    CImage32Buffered expectedTiled(256, 256);
    expectedTiled.init256x256Tiled(&region);

    S3DTexture32 texture;
    texture.load(StringC("grid.bmp"), 0.25f, 0.5f, 0.5f, 0.25f);
    ASSERT_NE(texture.getImage(), nullptr);
    ASSERT_NE(texture.getTiled(), nullptr);
    ASSERT_EQ(texture.getImage()->getWidth(), 256);
    for (int i = 0; i < 256 * 256; ++i) {
        ASSERT_EQ(texture.getImage()->getPixels()[i], expected.getPixels()[i]) << "pixel " << i;
        ASSERT_EQ(texture.getTiled()->getPixels()[i], expectedTiled.getPixels()[i]) << "tiled word " << i;
    }
    EXPECT_EQ(sink.count(), 0u);
}
