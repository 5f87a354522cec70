// The span table: its rows are the routines the rasteriser's design names,
// and every routine and its depth-tested twin draws, on seeded random runs,
// exactly what the per-channel reference draws.
#include "raster/SpanTable.h"
#include "support/BothWays.h"
#include "support/RandomPictures.h"

#include "SpanReference.h"

#include "core/Random.h"
#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using spanref::Expected;
using enum SpanFamily;
using enum SpanCombine;
using enum SpanOperation;
using enum SpanFetch;

constexpr bool W = true;   // the depth-tested twin writes depth
constexpr bool T = false;  // it only tests

// The members of every family as the design's tables list them.
const Expected kExpected[] = {
    {"spanFlatCopy", Flat, None, Copy, NoTexture, W},
    {"spanFlatHalf", Flat, None, Half, NoTexture, T},
    {"spanFlatBlend", Flat, None, Blend, NoTexture, T},
    {"spanFlatAdd", Flat, None, Add, NoTexture, T},
    {"spanFlatSub", Flat, None, Sub, NoTexture, T},

    {"spanShadeCopy", Shade, None, Copy, NoTexture, W},
    {"spanShadeHalf", Shade, None, Half, NoTexture, T},
    {"spanShadeBlend", Shade, None, Blend, NoTexture, T},
    {"spanShadeAdd", Shade, None, Add, NoTexture, T},
    {"spanShadeSub", Shade, None, Sub, NoTexture, T},
    {"spanShadeBlendAlpha", Shade, None, BlendAlpha, NoTexture, T},
    {"spanShadeAddAlpha", Shade, None, AddAlpha, NoTexture, T},
    {"spanShadeSubAlpha", Shade, None, SubAlpha, NoTexture, T},

    {"spanShadeAlphaBlend", ShadeAlpha, None, BlendAlpha, NoTexture, T},
    {"spanShadeAlphaAdd", ShadeAlpha, None, AddAlpha, NoTexture, T},
    {"spanShadeAlphaSub", ShadeAlpha, None, SubAlpha, NoTexture, T},

    {"spanTexShadeMinusCopy", TexShade, Minus, Copy, Nearest, W},
    {"spanTexShadePlusCopy", TexShade, Plus, Copy, Nearest, W},
    {"spanTexShadeRevMinusCopy", TexShade, RevMinus, Copy, Nearest, W},
    {"spanTexShadeMinusHalf", TexShade, Minus, Half, Nearest, T},
    {"spanTexShadeMinusBlend", TexShade, Minus, Blend, Nearest, T},
    {"spanTexShadeMinusAdd", TexShade, Minus, Add, Nearest, W},
    {"spanTexShadePlusAdd", TexShade, Plus, Add, Nearest, W},
    {"spanTexShadeRevMinusAdd", TexShade, RevMinus, Add, Nearest, W},
    {"spanTexShadeMinusSub", TexShade, Minus, Sub, Nearest, W},
    {"spanTexShadePlusSub", TexShade, Plus, Sub, Nearest, W},
    {"spanTexShadeMinusCopyTiled", TexShade, Minus, Copy, Tiled, W},
    {"spanTexShadeMinusAddTiled", TexShade, Minus, Add, Tiled, W},
    {"spanTexShadeMinusSubTiled", TexShade, Minus, Sub, Tiled, W},
    {"spanTexShadeMinusCopyBilinear", TexShade, Minus, Copy, Bilinear, W},
    {"spanTexShadeMinusHalfBilinear", TexShade, Minus, Half, Bilinear, T},
    {"spanTexShadeMinusBlendBilinear", TexShade, Minus, Blend, Bilinear, T},
    {"spanTexShadeMinusAddBilinear", TexShade, Minus, Add, Bilinear, T},
    {"spanTexShadeRevMinusAddBilinear", TexShade, RevMinus, Add, Bilinear, T},
    {"spanTexShadeMinusSubBilinear", TexShade, Minus, Sub, Bilinear, T},
    {"spanTexShadeMaskCopy", TexShade, Mask, Copy, Nearest, W},
    {"spanTexShadeMaskHalf", TexShade, Mask, Half, Nearest, T},
    {"spanTexShadeMaskBlend", TexShade, Mask, Blend, Nearest, T},
    {"spanTexShadeMaskAdd", TexShade, Mask, Add, Nearest, T},
    {"spanTexShadeMaskSub", TexShade, Mask, Sub, Nearest, T},
    {"spanTexShadeMaskCopyTiled", TexShade, Mask, Copy, Tiled, W},
    {"spanTexShadeMaskAddTiled", TexShade, Mask, Add, Tiled, T},
    {"spanTexShadeMaskSubTiled", TexShade, Mask, Sub, Tiled, T},
    {"spanTexShadeAlphaMap", TexShade, AlphaMap, Normal, Nearest, T},
    {"spanTexShadeAlphaMapAdd", TexShade, AlphaMap, Add, Nearest, T},
    {"spanTexShadeAlphaMapSub", TexShade, AlphaMap, Sub, Nearest, T},
    {"spanTexShadeAlphaMapBilinear", TexShade, AlphaMapReversed, Normal, Bilinear, W},
    {"spanTexShadeAlphaMapTiled", TexShade, AlphaMap, Normal, Tiled, T},
    {"spanTexShadeAlphaMapAddTiled", TexShade, AlphaMap, Add, Tiled, T},
    {"spanTexShadeAlphaMapSubTiled", TexShade, AlphaMap, Sub, Tiled, T},

    {"spanTexPerspCopy", TexPersp, None, Copy, Nearest, W},
    {"spanTexPerspHalf", TexPersp, None, Half, Nearest, T},
    {"spanTexPerspBlend", TexPersp, None, Blend, Nearest, T},
    {"spanTexPerspAdd", TexPersp, None, Add, Nearest, T},
    {"spanTexPerspAddOpacity", TexPersp, None, AddOpacity, Nearest, T},
    {"spanTexPerspSub", TexPersp, None, Sub, Nearest, T},
    {"spanTexPerspSubOpacity", TexPersp, None, SubOpacity, Nearest, T},
    {"spanTexPerspCopyBilinear", TexPersp, None, Copy, Bilinear, W},
    {"spanTexPerspHalfBilinear", TexPersp, None, Half, Bilinear, T},
    {"spanTexPerspBlendBilinear", TexPersp, None, Blend, Bilinear, T},
    {"spanTexPerspAddBilinear", TexPersp, None, Add, Bilinear, T},
    {"spanTexPerspAddOpacityBilinear", TexPersp, None, AddOpacity, Bilinear, T},
    {"spanTexPerspSubBilinear", TexPersp, None, Sub, Bilinear, T},
    {"spanTexPerspSubOpacityBilinear", TexPersp, None, SubOpacity, Bilinear, T},

    {"spanTexAffineCopy", TexAffine, None, Copy, Nearest, W},
    {"spanTexAffineHalf", TexAffine, None, Half, Nearest, T},
    {"spanTexAffineBlend", TexAffine, None, Blend, Nearest, T},
    {"spanTexAffineAdd", TexAffine, None, Add, Nearest, T},
    {"spanTexAffineAddOpacity", TexAffine, None, AddOpacity, Nearest, T},
    {"spanTexAffineCopyTiled", TexAffine, None, Copy, Tiled, W},
    {"spanTexAffineHalfTiled", TexAffine, None, Half, Tiled, T},
    {"spanTexAffineBlendTiled", TexAffine, None, Blend, Tiled, T},
    {"spanTexAffineAddTiled", TexAffine, None, Add, Tiled, T},
    {"spanTexAffineAddOpacityTiled", TexAffine, None, AddOpacity, Tiled, T},
    {"spanTexAffineCopyBilinear", TexAffine, None, Copy, Bilinear, W},
    {"spanTexAffineHalfBilinear", TexAffine, None, Half, Bilinear, T},
    {"spanTexAffineBlendBilinear", TexAffine, None, Blend, Bilinear, T},
    {"spanTexAffineAddBilinear", TexAffine, None, Add, Bilinear, T},
    {"spanTexAffineAddOpacityBilinear", TexAffine, None, AddOpacity, Bilinear, T},
    {"spanTexAffineNone", TexAffine, None, Nothing, NoTexture, T},

    {"spanTexColorMinusCopy", TexColor, Minus, Copy, Nearest, W},
    {"spanTexColorMinusHalf", TexColor, Minus, Half, Nearest, T},
    {"spanTexColorMinusBlend", TexColor, Minus, Blend, Nearest, T},
    {"spanTexColorMinusAdd", TexColor, Minus, Add, Nearest, T},
    {"spanTexColorMinusSub", TexColor, Minus, Sub, Nearest, T},
    {"spanTexColorMinusCopyBilinear", TexColor, Minus, Copy, Bilinear, W},
    {"spanTexColorMinusHalfBilinear", TexColor, Minus, Half, Bilinear, T},
    {"spanTexColorMinusBlendBilinear", TexColor, Minus, Blend, Bilinear, T},
    {"spanTexColorMinusAddBilinear", TexColor, Minus, Add, Bilinear, T},
    {"spanTexColorMinusSubBilinear", TexColor, Minus, Sub, Bilinear, T},
    {"spanTexColorMaskCopy", TexColor, Mask, Copy, Nearest, W},
    {"spanTexColorMaskHalf", TexColor, Mask, Half, Nearest, T},
    {"spanTexColorMaskBlend", TexColor, Mask, Blend, Nearest, T},
    {"spanTexColorMaskAdd", TexColor, Mask, Add, Nearest, T},
    {"spanTexColorMaskSub", TexColor, Mask, Sub, Nearest, T},
    {"spanTexColorAlphaMap", TexColor, AlphaMap, Normal, Nearest, T},
    {"spanTexColorAlphaMapAdd", TexColor, AlphaMap, Add, Nearest, T},
    {"spanTexColorAlphaMapSub", TexColor, AlphaMap, Sub, Nearest, T},
    {"spanTexColorAlphaMapBilinear", TexColor, AlphaMap, Normal, Bilinear, T},
    {"spanTexColorAlphaMapAddBilinear", TexColor, AlphaMap, Add, Bilinear, T},
    {"spanTexColorAlphaMapSubBilinear", TexColor, AlphaMap, Sub, Bilinear, T},
};

TEST(SpanTable, HoldsEveryMemberOfTheFamiliesWithItsColumns)
{
    std::set<std::string> names;
    for (const SpanEntry& entry : spanTable()) {
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.nameZ).second) << entry.nameZ;
        EXPECT_EQ(std::string(entry.name) + "Z", entry.nameZ);
        EXPECT_NE(entry.span, nullptr);
        EXPECT_NE(entry.spanZ, nullptr);
        EXPECT_NE(entry.span, entry.spanZ) << entry.name;
    }
    EXPECT_EQ(spanTable().size(), std::size(kExpected));
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.name);
        const SpanEntry* entry = findSpanEntry(e.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->family, e.family);
        EXPECT_EQ(entry->combine, e.combine);
        EXPECT_EQ(entry->operation, e.operation);
        EXPECT_EQ(entry->fetch, e.fetch);
        EXPECT_EQ(entry->depth, e.writesDepth ? SpanDepth::Writes : SpanDepth::Tests);
        EXPECT_EQ(findSpan(e.name), entry->span);
        EXPECT_EQ(findSpan(std::string(e.name) + "Z"), entry->spanZ);
        EXPECT_EQ(findSpanEntry(std::string(e.name) + "Z"), entry);
    }
    EXPECT_EQ(findSpan("spanFlatCopyZZ"), nullptr);
    EXPECT_EQ(findSpan("spanflatcopy"), nullptr);
    EXPECT_EQ(findSpanEntry(""), nullptr);
}

uint32_t random32()
{
    return (static_cast<uint32_t>(Random::next()) << 17) ^ (static_cast<uint32_t>(Random::next()) << 2)
           ^ static_cast<uint32_t>(Random::next());
}

// An integer in [lo, hi].
int randomIn(int lo, int hi)
{
    return lo + static_cast<int>(random32() % static_cast<uint32_t>(hi - lo + 1));
}

// The run lengths every routine sees: single pixels, the edges of the
// perspective blocks (15, 16, 17, 31, 32, 33) and longer runs.
const int kCounts[] = {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 48, 100};

// Texels lean towards 0 (the mask spans skip them), 0x01000000 (only the
// fourth byte) and the extremes of each byte.
uint32_t randomTexel()
{
    switch (Random::next() % 6) {
    case 0:
        return 0;
    case 1:
        return 0x01000000u;
    default:
        return testdata::randomPixel();
    }
}

struct Fixture {
    std::unique_ptr<CImage32Buffered> texture;
    std::vector<uint32_t> tiled = std::vector<uint32_t>(65536);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    SpanContext ctx;
    spanref::Texture tex;

    Fixture()
    {
        for (uint32_t& t : tiled)
            t = randomTexel();
    }

    // A texture of random power-of-two size (1 to 256 each way) with its guard
    // rows, a random palette and a random opacity.
    void randomise()
    {
        int width = 1 << randomIn(0, 8);
        int height = 1 << randomIn(0, 8);
        texture = std::make_unique<CImage32Buffered>(width, height);
        uint32_t* p = texture->getPixels();
        for (size_t k = 0; k < texture->pixelCount(); ++k)
            p[k] = randomTexel();
        for (uint32_t& c : palette)
            c = testdata::randomPixel();
        const uint32_t opacities[] = {0, 1, 127, 128, 254, 255};
        ctx.opacity = Random::next() % 2 ? opacities[Random::next() % 6] : static_cast<uint32_t>(Random::next() % 256);
        ctx.pTiled = tiled.data();
        ctx.texWidth = width;
        ctx.texHeight = height;
        ctx.shiftU = spanref::log2Of(width);
        ctx.shiftV = spanref::log2Of(height);
        ctx.maskU = width - 1;
        ctx.maskV = height - 1;
        tex = {texture->getPixels(), width, height, tiled.data()};
    }
};

// Random run arguments for the family. Intensities of the Alpha operations
// stay within the palette's range (their weights mean nothing outside it);
// every other value may be anything, so palette indices and coordinates wrap.
SpanArgs randomArgs(const Expected& e, int count, const Fixture& f)
{
    SpanArgs a;
    a.count = count;
    a.palette = f.palette.data();
    a.texels = f.texture->getPixels();
    a.colour = testdata::randomPixel();
    bool weighted = e.operation == BlendAlpha || e.operation == AddAlpha || e.operation == SubAlpha;
    auto inRange = [&](int32_t& value, int32_t& step) {
        int32_t first = randomIn(0, 255 * 65536);
        int32_t last = randomIn(0, 255 * 65536);
        value = first;
        step = (last - first) / count;
    };
    if (weighted && e.family == Shade)
        inRange(a.i, a.di);
    else {
        a.i = static_cast<int32_t>(random32());
        a.di = static_cast<int32_t>(random32()) >> randomIn(0, 20);
    }
    if (weighted && e.family == ShadeAlpha)
        inRange(a.a, a.da);
    else {
        a.a = static_cast<int32_t>(random32());
        a.da = static_cast<int32_t>(random32()) >> randomIn(0, 20);
    }
    a.u = static_cast<int32_t>(random32());
    a.v = static_cast<int32_t>(random32());
    a.du = static_cast<int32_t>(random32()) >> randomIn(4, 20);
    a.dv = static_cast<int32_t>(random32()) >> randomIn(4, 20);
    a.z = random32();
    a.dz = static_cast<int32_t>(random32()) >> randomIn(0, 24);
    // Perspective: 1/z positive along the whole run, texel coordinates within
    // a few thousand texels.
    float qw0 = 0.001f + static_cast<float>(Random::next()) / 40000.0f;
    float qw1 = 0.001f + static_cast<float>(Random::next()) / 40000.0f;
    float u0 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float u1 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float v0 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float v1 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    a.qw = qw0;
    a.qu = u0 * qw0;
    a.qv = v0 * qw0;
    a.dqw = (qw1 - qw0) / static_cast<float>(count);
    a.dqu = (u1 * qw1 - a.qu) / static_cast<float>(count);
    a.dqv = (v1 * qw1 - a.qv) / static_cast<float>(count);
    return a;
}

// Depth entries around the run's own depths: equal, one nearer, one farther,
// cleared, or anything.
std::vector<uint32_t> depthsAround(const SpanArgs& a, const Expected& e, size_t margin, size_t size)
{
    std::vector<uint32_t> zs(size);
    uint32_t z0 = a.z;
    uint32_t dz = static_cast<uint32_t>(a.dz);
    if (e.family == TexPersp) {
        z0 = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(double(a.qw) * 4294967296.0)));
        dz = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(double(a.dqw) * 4294967296.0)));
    }
    for (size_t k = 0; k < size; ++k) {
        uint32_t z = z0 + static_cast<uint32_t>(k - margin) * dz;
        switch (Random::next() % 5) {
        case 0:
            zs[k] = z;
            break;
        case 1:
            zs[k] = z + 1;
            break;
        case 2:
            zs[k] = z - 1;
            break;
        case 3:
            zs[k] = 0;
            break;
        default:
            zs[k] = random32();
        }
    }
    return zs;
}

// Runs both forms of the row's routine and the reference on the same runs;
// the pixels and depth entries (a margin on each side included) must agree.
void checkAgainstReference(const Expected& e, int rounds)
{
    SCOPED_TRACE(e.name);
    const SpanEntry* entry = findSpanEntry(e.name);
    ASSERT_NE(entry, nullptr);
    Fixture f;
    constexpr int margin = 3;
    for (int round = 0; round < rounds; ++round) {
        for (int count : kCounts) {
            f.randomise();
            SpanArgs args = randomArgs(e, count, f);
            int width = count + 2 * margin;
            std::vector<uint32_t> picture = testdata::randomPicture(static_cast<size_t>(width));
            for (bool depthTested : {false, true}) {
                SCOPED_TRACE(testing::Message() << "count " << count << " round " << round << (depthTested ? " Z" : ""));
                std::vector<uint32_t> zFast = depthsAround(args, e, margin, static_cast<size_t>(width));
                std::vector<uint32_t> zRef = zFast;
                testdata::expectSameBothWays({width, 1}, picture, [&](CImage32& image, bool fast) {
                    SpanArgs a = args;
                    a.dst = image.getPixels() + margin;
                    a.zbuf = (fast ? zFast.data() : zRef.data()) + margin;
                    if (fast)
                        (depthTested ? entry->spanZ : entry->span)(f.ctx, a);
                    else
                        spanref::drawReference(e, depthTested, f.ctx, f.tex, a, a.dst, a.zbuf);
                });
                ASSERT_EQ(zFast, zRef);
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(SpanTable, EveryRoutineMatchesTheReferenceOnRandomRuns)
{
    Random::seed(20261215);
    for (const Expected& e : kExpected) {
        checkAgainstReference(e, 6);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
