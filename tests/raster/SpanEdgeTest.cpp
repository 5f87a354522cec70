// The span routines on runs worked out by hand: the depth test and its ties,
// stepping over skipped pixels, the ends of the weighted operations, the
// fourth channel, and palette indices and weights from the intensity.
#include "raster/SpanTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A row of target pixels and depth entries and the arguments of one run on it.
struct RowRun {
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depths;
    SpanContext ctx;
    SpanArgs args;

    RowRun(std::vector<uint32_t> target, std::vector<uint32_t> zs = {})
        : pixels(std::move(target)), depths(std::move(zs))
    {
        if (depths.empty())
            depths.assign(pixels.size(), 0);
        args.dst = pixels.data();
        args.zbuf = depths.data();
        args.count = static_cast<int>(pixels.size());
    }

    void draw(const char* name)
    {
        SpanFn fn = findSpan(name);
        ASSERT_NE(fn, nullptr) << name;
        fn(ctx, args);
    }
};

// Palette entry k is grey k with the fourth byte k as well.
std::vector<uint32_t> greyPalette()
{
    std::vector<uint32_t> palette(256);
    for (uint32_t k = 0; k < 256; ++k)
        palette[k] = k * 0x01010101u;
    return palette;
}

TEST(SpanDepth, EqualDepthIsDrawnAndNearerIsKept)
{
    RowRun run({0x11u, 0x22u, 0x33u, 0x44u}, {1000u, 1001u, 0u, 999u});
    run.args.colour = 0xABCDEFu;
    run.args.z = 1000;
    run.args.dz = 0;
    run.draw("spanFlatCopyZ");
    EXPECT_EQ(run.pixels, (std::vector<uint32_t>{0xABCDEFu, 0x22u, 0xABCDEFu, 0xABCDEFu}));
    EXPECT_EQ(run.depths, (std::vector<uint32_t>{1000u, 1001u, 1000u, 1000u}));
}

TEST(SpanDepth, ClearedBufferDrawsEveryPixelAndTestOnlySpansLeaveIt)
{
    RowRun run({0u, 0u, 0u}, {0u, 0u, 0u});
    run.args.colour = 0x00FF00FFu;
    run.args.z = 5;
    run.args.dz = 7;
    run.draw("spanFlatAddZ");
    EXPECT_EQ(run.pixels, (std::vector<uint32_t>(3, 0x00FF00FFu)));
    EXPECT_EQ(run.depths, (std::vector<uint32_t>(3, 0u)));
}

// The first pixel fails the depth test; the second gets intensity 1.0 and
// depth z + dz, as if the first had been drawn.
TEST(SpanDepth, SkippedPixelsStillStepEveryAttribute)
{
    std::vector<uint32_t> palette = greyPalette();
    RowRun run({0u, 0u, 0u}, {0xFFFFFFFFu, 0u, 0u});
    run.args.palette = palette.data();
    run.args.i = 0;
    run.args.di = 1 << 16;
    run.args.z = 100;
    run.args.dz = -10;
    run.draw("spanShadeCopyZ");
    EXPECT_EQ(run.pixels, (std::vector<uint32_t>{0u, 0x01010101u, 0x02020202u}));
    EXPECT_EQ(run.depths, (std::vector<uint32_t>{0xFFFFFFFFu, 90u, 80u}));

    RowRun alpha({0u, 0u}, {0xFFFFFFFFu, 0u});
    alpha.args.palette = palette.data();
    alpha.args.i = 255 << 16;
    alpha.args.a = 0;
    alpha.args.da = 128 << 16;
    alpha.args.z = 1;
    alpha.draw("spanShadeAlphaAddZ");
    // floor(255 * 128 / 256) = 127 in every channel; no depth written.
    EXPECT_EQ(alpha.pixels, (std::vector<uint32_t>{0u, 0x7F7F7F7Fu}));
    EXPECT_EQ(alpha.depths, (std::vector<uint32_t>{0xFFFFFFFFu, 0u}));
}

struct OperationCase {
    const char* span;
    uint32_t opacity;
    uint32_t colour;
    uint32_t target;
    uint32_t expected;
};

// Blend truncates both products: 255 at full opacity gives 254 and 1 gives 0
// whatever the target; at opacity 0 the target's 255 becomes 254 and 0 stays.
// Half of 255 and 0 is 127; Add saturates at 255, Sub at 0; the fourth
// channel takes part like the others.
const OperationCase kOperations[] = {
    {"spanFlatBlend", 255, 0xFF01FF01u, 0x12345678u, 0xFE00FE00u},
    {"spanFlatBlend", 255, 0xFF01FF01u, 0xFFFFFFFFu, 0xFE00FE00u},
    {"spanFlatBlend", 0, 0x12345678u, 0xFF00FF00u, 0xFE00FE00u},
    {"spanFlatBlend", 128, 0x000000FFu, 0x000000FFu, 0x000000FDu},  // 127 + 126
    {"spanFlatHalf", 0, 0x000000FFu, 0x00000000u, 0x0000007Fu},
    {"spanFlatHalf", 0, 0x80000000u, 0x00000000u, 0x40000000u},
    {"spanFlatAdd", 0, 0x000000C8u, 0x00000064u, 0x000000FFu},
    {"spanFlatAdd", 0, 0x01010101u, 0xFF7F00FEu, 0xFF8001FFu},
    {"spanFlatSub", 0, 0x000000C8u, 0x00000064u, 0x00000000u},
    {"spanFlatSub", 0, 0x01020304u, 0x10101010u, 0x0F0E0D0Cu},
    {"spanFlatCopy", 0, 0x89ABCDEFu, 0x01234567u, 0x89ABCDEFu},
};

TEST(SpanOperation, WorkedValuesPerChannel)
{
    for (const OperationCase& c : kOperations) {
        for (const char* suffix : {"", "Z"}) {
            std::string name = std::string(c.span) + suffix;
            SCOPED_TRACE(name);
            RowRun run({c.target, c.target});
            run.ctx.opacity = c.opacity;
            run.args.colour = c.colour;
            run.draw(name.c_str());
            EXPECT_EQ(run.pixels, (std::vector<uint32_t>{c.expected, c.expected}));
        }
    }
}

// The integer part of the intensity, masked to 8 bits, indexes the palette:
// 256.0 reads entry 0 and -1.0 entry 255.
TEST(SpanShade, IntensityWrapsIntoThePalette)
{
    std::vector<uint32_t> palette = greyPalette();
    RowRun run({0u, 0u, 0u});
    run.args.palette = palette.data();
    run.args.i = 256 << 16;
    run.args.di = -(257 << 16);
    run.draw("spanShadeCopy");
    EXPECT_EQ(run.pixels, (std::vector<uint32_t>{0u, 0xFFFFFFFFu, 0xFEFEFEFEu}));
}

// The Alpha spans take the intensity's integer part as the weight as well:
// below 1.0 it is 0, so Add adds nothing and Blend keeps floor(d * 255 / 256).
TEST(SpanShade, AlphaFormsWeightByTheIntensity)
{
    std::vector<uint32_t> palette(256, 0xFFFFFFFFu);
    RowRun add({0x10203040u});
    add.args.palette = palette.data();
    add.args.i = 0xFFFF;
    add.draw("spanShadeAddAlpha");
    EXPECT_EQ(add.pixels[0], 0x10203040u);

    RowRun blend({0xFF804000u});
    blend.args.palette = palette.data();
    blend.args.i = 0x8000;
    blend.draw("spanShadeBlendAlpha");
    EXPECT_EQ(blend.pixels[0], 0xFE7F3F00u);

    // Weight 128 from intensity 128.5: palette entry 128 is 0x80 in every
    // byte, floor(128 * 128 / 256) = 64 taken off.
    std::vector<uint32_t> grey = greyPalette();
    RowRun sub({0xFF808040u});
    sub.args.palette = grey.data();
    sub.args.i = (128 << 16) | 0x8000;
    sub.draw("spanShadeSubAlpha");
    EXPECT_EQ(sub.pixels[0], 0xBF404000u);
}

// The vertex-alpha family weights by the interpolated alpha, not by the opacity.
TEST(SpanShade, ShadeAlphaWeightsByTheAlpha)
{
    std::vector<uint32_t> palette(256, 0x00FF8000u);
    RowRun run({0x00000000u, 0x00000000u});
    run.ctx.opacity = 255;
    run.args.palette = palette.data();
    run.args.a = 64 << 16;
    run.args.da = 192 << 16;  // 256: in range only for the first pixel's weight
    run.args.count = 1;
    run.draw("spanShadeAlphaBlend");
    // floor(255 * 64 / 256) = 63, floor(128 * 64 / 256) = 32.
    EXPECT_EQ(run.pixels[0], 0x003F2000u);
    EXPECT_EQ(run.pixels[1], 0u);
}

}  // namespace
