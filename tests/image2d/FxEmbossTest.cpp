// Emboss: uniform pictures, edges, the relief added in mode 1, settings,
// reports, and a direct 3x3 reference on seeded random pictures.
#include "image2d/FxEmboss.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

#include "support/FilterReferences.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace filterref;

void runEmboss(CImage32& image, int mode, int strength)
{
    FxEmboss emboss(image.getWidth(), image.getHeight());
    emboss.setScreen(&image);
    emboss.setStrength(strength);
    emboss.m_mode = mode;
    emboss.apply();
}

}  // namespace

TEST(FxEmboss, UniformPictureInModeZero)
{
    // Interior: the gradient is 0, so 128 in every channel. Top-left: left of
    // it lie the zero before the picture and, in the row below, the last pixel
    // of row 0, so G = v + v - v = v. Bottom-right: its right neighbours are
    // the first pixel of the last row (cancelling the row above) and zeros
    // past the end, so G = -v.
    struct Case {
        uint32_t v;
        uint32_t topLeft;
        uint32_t bottomRight;
    };
    const Case cases[] = {
        {0x40, splat(0xC0), splat(0x40)},
        {200, splat(255), splat(0)},
        {0, splat(128), splat(128)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        const int w = 7, h = 5;
        CImage32Buffered image(w, h);
        std::fill(image.getPixels(), image.getPixels() + w * h, splat(c.v));
        runEmboss(image, 0, 255);
        const std::vector<uint32_t> out = pixelsOf(image);
        EXPECT_EQ(out[0], c.topLeft);
        EXPECT_EQ(out[w * h - 1], c.bottomRight);
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x)
                EXPECT_EQ(out[y * w + x], 0x80808080u) << x << "," << y;
    }
}

TEST(FxEmboss, VerticalEdgesInModeZero)
{
    // Columns 0-3 one colour, 4-7 the other. Beside the edge the gradient is
    // +-3 * 255 in blue, green and red (clamped to 255 or 0); X is 0 on both
    // sides, so its relief stays 128. Away from the edge everything is 128.
    struct Case {
        uint32_t left, right, atEdge;
    };
    const Case cases[] = {
        {0x00000000u, 0x00FFFFFFu, 0x80FFFFFFu},
        {0x00FFFFFFu, 0x00000000u, 0x80000000u},
    };
    for (const Case& c : cases) {
        const int w = 8, h = 5;
        CImage32Buffered image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.getPixels()[y * w + x] = x < 4 ? c.left : c.right;
        runEmboss(image, 0, 255);
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                uint32_t expected = (x == 3 || x == 4) ? c.atEdge : 0x80808080u;
                EXPECT_EQ(image.getPixels()[y * w + x], expected) << x << "," << y;
            }
        }
    }
}

TEST(FxEmboss, ReliefAddedInModeOne)
{
    // Rows 0-2 carry a vertical edge between columns 3 and 4, rows 3-5 a
    // uniform base value b. At (3, 1) and (4, 1) the relief of blue, green
    // and red is 255 (dark to light) or 0 (light to dark), so its grey g is
    // 127 or -128; k = (g * strength) >> 8 is added to the base pixel two rows
    // down and one column right, which lies in the uniform part. At (2, 1) the
    // relief is flat (g = 0) and the base pixel comes through unchanged.
    struct Case {
        uint32_t left, right;
        int strength;
        uint32_t base;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x00000000u, 0x00FFFFFFu, 255, 100, splat(226)},  // k = (127 * 255) >> 8 = 126
        {0x00FFFFFFu, 0x00000000u, 255, 200, splat(72)},   // k = (-128 * 255) >> 8 = -128
        {0x00000000u, 0x00FFFFFFu, 128, 100, splat(163)},  // k = 63
        {0x00FFFFFFu, 0x00000000u, 128, 100, splat(36)},   // k = -64
        {0x00000000u, 0x00FFFFFFu, 255, 200, splat(255)},  // 200 + 126 saturates
        {0x00FFFFFFu, 0x00000000u, 255, 100, splat(0)},    // 100 - 128 saturates
        {0x00000000u, 0x00FFFFFFu, 0, 100, splat(100)},    // strength 0: k = 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.left << " " << std::dec << c.strength << " " << c.base);
        const int w = 8, h = 6;
        CImage32Buffered image(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.getPixels()[y * w + x] = y >= 3 ? splat(c.base) : (x < 4 ? c.left : c.right);
        runEmboss(image, 1, c.strength);
        EXPECT_EQ(image.getPixels()[1 * w + 3], c.expected);
        EXPECT_EQ(image.getPixels()[1 * w + 4], c.expected);
        EXPECT_EQ(image.getPixels()[1 * w + 2], splat(c.base));
    }
}

TEST(FxEmboss, StrengthZeroShowsTheBasePicture)
{
    // k = 0 everywhere: pixel i takes pixel i + 2 * 4 + 1 of a 4x4 picture,
    // and the last nine take zeros past the end.
    CImage32Buffered image(4, 4);
    for (uint32_t i = 0; i < 16; ++i)
        image.getPixels()[i] = 0x01020304u * (i + 1);
    runEmboss(image, 1, 0);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(image.getPixels()[i], i + 9 < 16 ? 0x01020304u * (i + 10) : 0u) << i;
}

TEST(FxEmboss, SettingsAndReports)
{
    RecordingSink sink;
    FxEmboss emboss(512, 256);
    EXPECT_EQ(emboss.getStrength(), 255);
    struct Clamp {
        int in, out;
    };
    for (Clamp c : {Clamp{300, 255}, Clamp{-4, 0}, Clamp{100, 100}, Clamp{0, 0}, Clamp{255, 255}}) {
        emboss.setStrength(c.in);
        EXPECT_EQ(emboss.getStrength(), c.out) << c.in;
    }
    emboss.apply();  // no target: silently nothing
    EXPECT_EQ(sink.count(), 0u);

    CImage32Buffered right(512, 256);
    CImage32Buffered wrong(512, 255);
    emboss.setScreen(&right);
    emboss.setScreen(&wrong);
    EXPECT_EQ(emboss.getScreen(), &right);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "FxEmboss : ");
    EXPECT_EQ(sink.messages()[0].text, "setScreen: not same dimensions as the constructor one");

    // Modes other than 0 and 1 leave the picture alone.
    std::mt19937 rng(3);
    const std::vector<uint32_t> in = randomPicture(rng, 512, 256);
    std::copy(in.begin(), in.end(), right.getPixels());
    emboss.m_mode = 3;
    emboss.apply();
    EXPECT_EQ(pixelsOf(right), in);
    EXPECT_FALSE(isQuitPosted());
}

TEST(FxEmboss, MatchesReferenceOnRandomPictures)
{
    std::mt19937 rng(1812);
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{1, 1}, {1, 5}, {5, 1}, {2, 2}, {3, 7}, {16, 9}, {31, 4}, {64, 3}};
    for (const Shape& shape : shapes) {
        for (int mode : {0, 1}) {
            for (int strength : {0, 1, 77, 128, 254, 255}) {
                SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h << " mode " << mode << " strength "
                                                << strength);
                std::vector<uint32_t> in = randomPicture(rng, shape.w, shape.h);
                // Exactly sized, no guard rows: a read outside the picture
                // would be caught by the address sanitizer.
                std::vector<uint32_t> memory = in;
                CImage32External image;
                image.setPixelData(shape.w, shape.h, memory.data());
                runEmboss(image, mode, strength);
                ASSERT_EQ(memory, referenceEmboss(in, shape.w, shape.h, mode, strength));
                if (mode == 0)
                    break;  // the strength plays no part in mode 0
            }
        }
    }
}
