// Resampling to 256x256: the plain picture and the column-strip texture layout.
#include "image2d/CImage32.h"
#include "image2d/ResampleReference.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace reference;

// Pixel (x, y) of the 256x256 picture is word ((x >> 3) << 11) + y * 8 + (x & 7)
// of the tiled layout: 32 strips of 8 columns, 2048 words each.
size_t tiledWord(int x, int y) { return static_cast<size_t>(((x >> 3) << 11) + y * 8 + (x & 7)); }

// A 256x256 source is resampled at scale 1 with all bilinear fractions 0, so
// it arrives unchanged and only the layout moves it: pixel (9, 3) goes to
// word 2048 + 24 + 1 = 2073.
TEST(Image256, TiledLayoutStoresColumnStrips)
{
    std::mt19937 rng(256);
    CImage32Buffered src(256, 256), tiled(256, 256);
    fillRandom(src, rng);
    tiled.init256x256Tiled(&src);
    const uint32_t* t = tiled.getPixels();
    EXPECT_EQ(t[2073], src.getPixels()[3 * 256 + 9]);
    EXPECT_EQ(t[0], src.getPixels()[0]);
    EXPECT_EQ(t[8], src.getPixels()[256]);        // (0, 1): the next row of strip 0
    EXPECT_EQ(t[2048], src.getPixels()[8]);       // (8, 0): the start of strip 1
    EXPECT_EQ(t[65535], src.getPixels()[65535]);  // (255, 255): the last word
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(t[tiledWord(x, y)], src.getPixels()[y * 256 + x]) << x << "," << y;
}

TEST(Image256, TiledLayoutReportsBadDimensionsThenNullSource)
{
    RecordingSink sink;
    CImage32Buffered small(128, 128), right(256, 256), none;
    CImage32Buffered src(4, 4);
    fillWith(small, 0x11u);
    small.init256x256Tiled(nullptr);  // the size is tested first
    small.init256x256Tiled(&src);
    none.init256x256Tiled(&src);
    right.init256x256Tiled(nullptr);
    ASSERT_EQ(sink.count(), 4u);
    const char* texts[4] = {"init256x256Tiled: bad dimensions", "init256x256Tiled: bad dimensions",
                            "init256x256Tiled: bad dimensions", "init256x256Tiled: source NULL"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sink.messages()[i].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[i].caption, "CImage32Buffered");
        EXPECT_EQ(sink.messages()[i].text, texts[i]);
    }
    EXPECT_FALSE(isQuitPosted());
    EXPECT_EQ(pixelsOf(small), std::vector<uint32_t>(128 * 128, 0x11u));
    EXPECT_EQ(pixelsOf(right), std::vector<uint32_t>(256 * 256, 0u));
}

// A 512x256 picture at scale (0.5, 1) fills (0, 0) to (256, 256): du = 2 and
// dv = 1 texel exactly, every bilinear fraction is 0, so pixel (x, y) is
// source pixel (2x, y).
TEST(Image256, HalvesA512By256PictureColumnByColumn)
{
    std::mt19937 rng(512);
    CImage32Buffered src(512, 256), dst;
    fillRandom(src, rng);
    dst.init256x256(&src);
    ASSERT_EQ(dst.getWidth(), 256);
    ASSERT_EQ(dst.getHeight(), 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(dst.getPixels()[y * 256 + x], src.getPixels()[y * 512 + 2 * x]) << x << "," << y;
}

// The same quadrilateral drawn additively: every destination pixel is written
// exactly once.
TEST(Image256, EveryPixelIsWrittenOnce)
{
    CImage32Buffered src(512, 256), dst(256, 256);
    fillWith(src, 0x01010101u);
    src.blitRotation(&dst, 0.0f, 128.0f, 128.0f, 256.0f / 512.0f, 256.0f / 256.0f, 1, nullptr, 1.0f, 1);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(256 * 256, 0x01010101u));
}

// A 3x2 picture stretched by 256/3 and 128: du = 3 * 65536 / 256 = 768 and
// dv = 512, in 20.12 48 and 32 per pixel.
//   (128, 128): u = 6144 (texel 1, fraction 2048), v = 4096 (row 1, fraction 0):
//               half of (1, 1) and half of its right neighbour (2, 1):
//               (100 * 128 + 201 * 128) >> 8 = 150.
//   (255, 255): u = 12240 (texel 2, fraction 4048), v = 8160 (row 1, fraction
//               4064): w00 = (48 * 32) >> 16 = 0 and the other three texels lie
//               in the zeroed guard row, so the corner is black.
TEST(Image256, StretchesSmallPicturesBilinearly)
{
    CImage32Buffered src(3, 2), dst;
    const uint32_t s[6] = {grey(10), grey(20), grey(30), grey(40), grey(100), grey(201)};
    std::copy(s, s + 6, src.getPixels());
    dst.init256x256(&src);
    EXPECT_EQ(dst.getPixels()[0], grey(10));
    EXPECT_EQ(dst.getPixels()[128 * 256 + 128], grey(150));
    EXPECT_EQ(dst.getPixels()[255 * 256 + 255], 0u);
    // A second call replaces the picture (and frees the first buffer).
    CImage32Buffered other(256, 256);
    dst.init256x256(&other);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(256 * 256, 0u));
}

TEST(Image256, NullSourceLeavesABlackPicture)
{
    RecordingSink sink;
    CImage32Buffered dst;
    dst.init256x256(nullptr);
    EXPECT_EQ(dst.getWidth(), 256);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(256 * 256, 0u));
    EXPECT_EQ(sink.count(), 0u);
}

}  // namespace
