// The textured spans on runs worked out by hand: the three fetches (repeat,
// bilinear halves, the tiled layout and its wrap at 256), the texel combines
// (inverted palette, masks, alpha maps), the perspective blocks and their
// rounding, and which twins write depth.
#include "raster/SpanTable.h"

#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Texel (x, y) of a texture made by this helper is x + 256 * y unless a
// test sets it; the tiled copy holds 0x100000 + its word index.
struct Textured : ::testing::Test {
    CImage32Buffered texture{64, 32};
    std::vector<uint32_t> tiled = std::vector<uint32_t>(65536);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256, 0);
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depths;
    SpanContext ctx;
    SpanArgs args;

    Textured()
    {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                texel(x, y) = static_cast<uint32_t>(x + 256 * y);
        for (uint32_t k = 0; k < 65536; ++k)
            tiled[k] = 0x100000u + k;
        ctx.opacity = 255;
        ctx.pTiled = tiled.data();
        ctx.texWidth = 64;
        ctx.texHeight = 32;
        ctx.shiftU = 6;
        ctx.shiftV = 5;
        ctx.maskU = 63;
        ctx.maskV = 31;
        args.texels = texture.getPixels();
        args.palette = palette.data();
        setRun(1, 0u);
    }

    uint32_t& texel(int x, int y) { return texture.getPixels()[y * 64 + x]; }

    void setRun(int count, uint32_t target, uint32_t depth = 0)
    {
        pixels.assign(static_cast<size_t>(count), target);
        depths.assign(static_cast<size_t>(count), depth);
        args.dst = pixels.data();
        args.zbuf = depths.data();
        args.count = count;
    }

    void draw(const std::string& name)
    {
        SpanFn fn = findSpan(name);
        ASSERT_NE(fn, nullptr) << name;
        fn(ctx, args);
    }
};

// u = -1.0 reads the last column; coordinates repeat in both directions.
TEST_F(Textured, NearestRepeatsNegativeCoordinates)
{
    setRun(3, 0u);
    args.u = -65536;
    args.v = -65536 * 33;  // row -33 is row 31
    args.du = 65536;
    draw("spanTexAffineCopy");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{63u + 256u * 31u, 0u + 256u * 31u, 1u + 256u * 31u}));
}

// A texture 64 wide repeats from column 0 past u = 64.0, nearest and bilinear
// alike; a tiled span repeats only after 256.
TEST_F(Textured, AffineRepeatAt64AndTiledRepeatAt256)
{
    setRun(3, 0u);
    args.u = 63 << 16;
    args.v = 2 << 16;
    args.du = 65536;
    draw("spanTexAffineCopy");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{63u + 512u, 0u + 512u, 1u + 512u}));

    setRun(2, 0u);
    draw("spanTexAffineCopyBilinear");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{63u + 512u, 0u + 512u}));

    // Tiled: (x, y) is word ((x >> 3) << 11) | (y << 3) | (x & 7).
    auto word = [](uint32_t x, uint32_t y) { return 0x100000u + (((x >> 3) << 11) | (y << 3) | (x & 7)); };
    setRun(4, 0u);
    args.u = 63 << 16;
    draw("spanTexAffineCopyTiled");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{word(63, 2), word(64, 2), word(65, 2), word(66, 2)}));
    args.u = 254 << 16;
    args.v = 255 << 16;
    draw("spanTexAffineCopyTiled");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{word(254, 255), word(255, 255), word(0, 255), word(1, 255)}));
}

// u = 9.0, v = 3.0 is word 2073 (strip 1, row 3, column 1); from u = 255.5 in
// steps of 1.0 the columns are 255, then 0. v steps by 1.0 down to 0 after 255.
TEST_F(Textured, TiledLayoutAndStepping)
{
    setRun(1, 0u);
    args.u = 9 << 16;
    args.v = 3 << 16;
    draw("spanTexAffineCopyTiled");
    EXPECT_EQ(pixels[0], 0x100000u + 2073u);

    setRun(3, 0u);
    args.u = (255 << 16) | 0x8000;
    args.v = 255 << 16;
    args.du = 65536;
    args.dv = 65536;
    draw("spanTexAffineCopyTiled");
    // (255, 255), then (0, 0) and (1, 1).
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x100000u + ((31u << 11) | (255u << 3) | 7u), 0x100000u, 0x100000u + 9u}));

    // The lowest fraction bit of start and step is dropped: from one unit
    // short of column 1, a step of one unit stays on column 0.
    setRun(2, 0u);
    args.u = 0xFFFF;
    args.v = 0;
    args.du = 0x1;
    args.dv = 0;
    draw("spanTexAffineCopyTiled");
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x100000u, 0x100000u}));
}

// Zero fractions return the texel; halfway along a row averages it with its
// right neighbour; the right neighbour of the last column is the next row's
// first texel and the row below the last is the zeroed guard row.
TEST_F(Textured, BilinearWeightsAndNeighbours)
{
    texel(10, 4) = 0xFF00FF10u;
    texel(11, 4) = 0x01FF0020u;
    texel(63, 4) = 0x000000FFu;
    texel(0, 5) = 0x00000001u;
    texel(7, 31) = 0xC8C8C8C8u;
    setRun(1, 0u);
    args.u = 10 << 16;
    args.v = 4 << 16;
    draw("spanTexAffineCopyBilinear");
    EXPECT_EQ(pixels[0], 0xFF00FF10u);

    args.u = (10 << 16) | 0x8000;  // fu = 2048
    draw("spanTexAffineCopyBilinear");
    EXPECT_EQ(pixels[0], 0x807F7F18u);  // floor((a + b) / 2) per channel

    args.u = (63 << 16) | 0x8000;
    draw("spanTexAffineCopyBilinear");
    EXPECT_EQ(pixels[0], 0x00000080u);  // (255 + 1) / 2

    args.u = 7 << 16;
    args.v = (31 << 16) | 0x8000;  // fv = 2048 on the last row: half of the guard row's 0
    draw("spanTexAffineCopyBilinear");
    EXPECT_EQ(pixels[0], 0x64646464u);
}

// AddOpacity with opacity 128 adds floor(t / 2) to each channel.
TEST_F(Textured, AddOpacityHalfTheTexel)
{
    texel(5, 0) = 0xFF0301FFu;
    ctx.opacity = 128;
    for (const char* name : {"spanTexAffineAddOpacity", "spanTexAffineAddOpacityTiled"}) {
        setRun(1, 0x01F00100u);
        args.u = 5 << 16;
        args.v = 0;
        if (std::string(name).ends_with("Tiled"))
            tiled[5] = 0xFF0301FFu;
        draw(name);
        EXPECT_EQ(pixels[0], 0x80F1017Fu) << name;
    }
    // The perspective form: q_w = 1, so the coordinates are q_u and q_v.
    setRun(1, 0x01F00100u);
    args.qu = 5.0f;
    args.qv = 0.0f;
    args.qw = 1.0f;
    draw("spanTexPerspAddOpacity");
    EXPECT_EQ(pixels[0], 0x80F1017Fu);
}

TEST_F(Textured, AffineNoneLeavesEverythingAlone)
{
    setRun(4, 0x12345678u, 7u);
    args.z = 0xFFFFFFFFu;
    draw("spanTexAffineNone");
    draw("spanTexAffineNoneZ");
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0x12345678u));
    EXPECT_EQ(depths, std::vector<uint32_t>(4, 7u));
}

// Minus with the inverted palette's black (0xFFFFFF) clears every colour
// channel and keeps the fourth byte; with entry 0 (white) it keeps the texel.
TEST_F(Textured, MinusWithTheInvertedPalette)
{
    texel(3, 1) = 0x7F80FF01u;
    palette[200] = 0x00FFFFFFu;
    palette[10] = 0;
    setRun(1, 0xAAAAAAAAu);
    args.u = 3 << 16;
    args.v = 1 << 16;
    args.i = 200 << 16;
    draw("spanTexShadeMinusCopy");
    EXPECT_EQ(pixels[0], 0x7F000000u);
    args.i = 10 << 16;
    draw("spanTexShadeMinusCopy");
    EXPECT_EQ(pixels[0], 0x7F80FF01u);

    // The colour-textured counterpart takes the colour argument.
    args.colour = 0x00FFFFFFu;
    draw("spanTexColorMinusCopy");
    EXPECT_EQ(pixels[0], 0x7F000000u);
    args.colour = 0;
    draw("spanTexColorMinusCopy");
    EXPECT_EQ(pixels[0], 0x7F80FF01u);
}

// A mask skips a texel of 0 (pixel and depth untouched, also where the depth
// test passes); 0x01000000, only the fourth byte, is not 0.
TEST_F(Textured, MaskSkipsOnlyTheZeroTexel)
{
    texel(0, 0) = 0;
    texel(1, 0) = 0x01000000u;
    palette[0] = 0x00405060u;
    for (std::string name : {"spanTexShadeMaskCopyZ", "spanTexShadeMaskAddZ", "spanTexColorMaskCopyZ",
                             "spanTexColorMaskAddZ"}) {
        SCOPED_TRACE(name);
        bool add = name.find("Add") != std::string::npos;
        bool writes = name.find("Copy") != std::string::npos;
        setRun(2, 0x01010101u, 5u);
        args.colour = 0x00405060u;
        args.u = 0;
        args.v = 0;
        args.du = 65536;
        args.z = 9;
        draw(name);
        EXPECT_EQ(pixels[0], 0x01010101u);
        EXPECT_EQ(pixels[1], add ? 0x01415161u : 0x00405060u);
        EXPECT_EQ(depths, (std::vector<uint32_t>{5u, writes ? 9u : 5u}));
    }
}

// The alpha map weights the shade by the texel channel by channel; the
// bilinear normal form weights the other way round.
TEST_F(Textured, AlphaMapWeights)
{
    texel(0, 0) = 0x00FFFFFFu;
    palette[0] = 0x40808080u;
    setRun(1, 0xC8646464u);
    draw("spanTexShadeAlphaMap");
    // Colour: floor(128 * 255 / 256) + floor(100 * 0 / 256) = 127;
    // fourth: floor(64 * 0 / 256) + floor(200 * 255 / 256) = 199.
    EXPECT_EQ(pixels[0], 0xC77F7F7Fu);
    setRun(1, 0xC8646464u);
    draw("spanTexShadeAlphaMapBilinear");
    // Colour: floor(100 * 255 / 256) + floor(128 * 0 / 256) = 99;
    // fourth: floor(200 * 0 / 256) + floor(64 * 255 / 256) = 63.
    EXPECT_EQ(pixels[0], 0x3F636363u);

    texel(0, 0) = 0x00808080u;
    setRun(1, 0xC8646464u);
    args.colour = 0x40FF80C8u;
    draw("spanTexColorAlphaMap");
    // floor(k * 128 / 256) + floor(d * 127 / 256): 127 + 49, 64 + 49, 100 + 49;
    // fourth: 0 + floor(200 * 255 / 256) = 199.
    EXPECT_EQ(pixels[0], 0xC7B07195u);
}

// The twins that write depth and those that only test, as their tables say.
TEST_F(Textured, DepthWritesFollowTheTable)
{
    texel(0, 0) = 0x01010101u;
    for (auto [name, writes] : {std::pair{"spanTexShadeMinusAddZ", true}, {"spanTexShadeMinusAddBilinearZ", false},
                                {"spanTexShadeMaskCopyTiledZ", true}, {"spanTexShadeMaskAddTiledZ", false},
                                {"spanTexShadeAlphaMapBilinearZ", true}, {"spanTexShadeAlphaMapZ", false},
                                {"spanTexAffineCopyTiledZ", true}, {"spanTexColorMinusAddZ", false}}) {
        SCOPED_TRACE(name);
        tiled[0] = 0x01010101u;
        setRun(1, 0u, 3u);
        args.u = 0;
        args.v = 0;
        args.z = 11;
        draw(name);
        EXPECT_EQ(depths[0], writes ? 11u : 3u);
    }
}

// Perspective runs with 1/z = 1 throughout, so the texture coordinates are
// u/z itself, stepping by -1/16 of a unit (1/65536 texel) per pixel: a block
// ends one unit below its start and steps by -1 (the shift rounds down), so
// from its second pixel on it reads column 9; a remainder of 15 ends less than
// 15 units below and steps by 0 (the division truncates), staying on column 10.
TEST_F(Textured, PerspectiveBlocksAndRemainderRoundAsTheyShould)
{
    struct Case {
        int count;
        std::vector<uint32_t> columns;
    };
    std::vector<uint32_t> nines(15, 9u);
    std::vector<uint32_t> block = {10u};
    block.insert(block.end(), nines.begin(), nines.end());
    std::vector<uint32_t> seventeen = block;
    seventeen.push_back(9u);
    const Case cases[] = {{15, std::vector<uint32_t>(15, 10u)}, {16, block}, {17, seventeen}};
    for (const Case& c : cases) {
        for (const char* name : {"spanTexPerspCopy", "spanTexPerspCopyZ"}) {
            SCOPED_TRACE(testing::Message() << name << " count " << c.count);
            setRun(c.count, 0u);
            args.qu = 10.0f;
            args.qv = 0.0f;
            args.qw = 1.0f;
            args.dqu = -1.0f / 1048576.0f;
            args.dqv = 0.0f;
            args.dqw = 0.0f;
            draw(name);
            EXPECT_EQ(pixels, c.columns);
        }
    }
}

// With a constant 1/z the coordinates advance by the same step in every block.
TEST_F(Textured, PerspectiveWithConstantDepthStepsLikeAffine)
{
    setRun(48, 0u);
    args.qu = 0.0f;
    args.qv = 2.0f;
    args.qw = 1.0f;
    args.dqu = 0.25f;
    args.dqv = 0.0f;
    args.dqw = 0.0f;
    draw("spanTexPerspCopy");
    for (int k = 0; k < 48; ++k)
        EXPECT_EQ(pixels[static_cast<size_t>(k)], static_cast<uint32_t>(k / 4 + 512)) << k;
}

// Depth of pixel 20 is Z0 + 20 * DZ in the nearest and bilinear forms alike:
// 1/z = 0.5 gives 2^31 and a step of 2^-20 gives 4096 per pixel.
TEST_F(Textured, PerspectiveDepthStepsOverTheWholeRun)
{
    for (const char* name : {"spanTexPerspCopyZ", "spanTexPerspCopyBilinearZ"}) {
        SCOPED_TRACE(name);
        setRun(24, 0u, 0u);
        args.qu = 1.0f;
        args.qv = 1.0f;
        args.qw = 0.5f;
        args.dqu = 0.01f;
        args.dqv = 0.0f;
        args.dqw = 1.0f / 1048576.0f;
        draw(name);
        EXPECT_EQ(depths[20], 0x80000000u + 20u * 4096u);
        EXPECT_EQ(depths[0], 0x80000000u);
    }
}

// 1/z running to 0 or past the integer range of the coordinates draws
// without undefined conversions: the helper keeps every value in range.
TEST_F(Textured, PerspectiveSurvivesDegenerateDepth)
{
    for (float qw : {0.0f, 1e-30f, -1e-30f}) {
        for (const char* name : {"spanTexPerspCopy", "spanTexPerspCopyBilinearZ", "spanTexPerspAddOpacity"}) {
            setRun(20, 0u);
            args.qu = 1000.0f;
            args.qv = -1000.0f;
            args.qw = qw;
            args.dqu = 3.0f;
            args.dqv = 1e30f;
            args.dqw = 0.0f;
            draw(name);
        }
    }
}

}  // namespace
