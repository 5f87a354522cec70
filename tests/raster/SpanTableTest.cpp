// The span table: its rows are the routines the rasteriser's design names,
// and every routine and its depth-tested twin draws, on seeded random runs,
// exactly what the per-channel reference draws.
#include "raster/SpanTable.h"
#include "support/BothWays.h"
#include "support/RandomPictures.h"

#include "SpanRandom.h"
#include "SpanReference.h"

#include "core/Random.h"
#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace spanrandom;
using spanref::Expected;
using enum SpanFamily;
using enum SpanCombine;
using enum SpanOperation;
using enum SpanFetch;

// Shorthand for the last column of kExpected, compared against each entry's SpanDepth.
constexpr bool W = true;   // the depth-tested twin writes depth
constexpr bool T = false;  // it only tests

// The members of every family, by the names the player gives them.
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

// Checks the table both ways: its rows are internally consistent, and each expected row is present
// with the expected columns.
TEST(SpanTable, HoldsEveryMemberOfTheFamiliesWithItsColumns)
{
    // Collects plain and Z names together, so a plain name colliding with another row's twin is
    // also caught.
    std::set<std::string> names;
    for (const SpanEntry& entry : spanTable()) {
        // insert's second member is false on a duplicate, which fails here.
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
        EXPECT_TRUE(names.insert(entry.nameZ).second) << entry.nameZ;
        EXPECT_EQ(std::string(entry.name) + "Z", entry.nameZ);
        EXPECT_NE(entry.span, nullptr);
        EXPECT_NE(entry.spanZ, nullptr);
        // The twin must be a separate routine, not the plain one reused.
        EXPECT_NE(entry.span, entry.spanZ) << entry.name;
    }
    // Equal sizes, unique names and every expected name being found together tie table rows to
    // kExpected one to one.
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
        // Lookup by name must return the same routine that chosenSpan gives for that entry, for
        // both the plain and the Z form.
        EXPECT_EQ(findSpan(e.name), chosenSpan(*entry, false));
        EXPECT_EQ(findSpan(std::string(e.name) + "Z"), chosenSpan(*entry, true));
        // The Z name resolves to the same row, not a separate one.
        EXPECT_EQ(findSpanEntry(std::string(e.name) + "Z"), entry);
    }
    // Lookup needs an exact, case-sensitive name: a doubled Z, lowercase and the empty name all
    // miss.
    EXPECT_EQ(findSpan("spanFlatCopyZZ"), nullptr);
    EXPECT_EQ(findSpan("spanflatcopy"), nullptr);
    EXPECT_EQ(findSpanEntry(""), nullptr);
}

// Runs both forms of the row's routine and the reference on the same runs;
// the pixels and depth entries (a margin on each side included) must agree.
void checkAgainstReference(const Expected& e, int rounds)
{
    SCOPED_TRACE(e.name);
    const SpanEntry* entry = findSpanEntry(e.name);
    ASSERT_NE(entry, nullptr);
    // The fixture supplies the context and texture, re-randomised for each run length.
    Fixture f;
    // Three untouched pixels and depths on each side reveal any write outside the run.
    constexpr int margin = 3;
    for (int round = 0; round < rounds; ++round) {
        for (int count : kCounts) {
            f.randomise();
            SpanArgs args = randomArgs(e, count, f);
            // For example, count 5 gives width 11, with the run occupying indices 3 to 7.
            int width = count + 2 * margin;
            // One picture and one set of arguments serve both depth modes, so the plain and Z
            // forms see the same inputs.
            std::vector<uint32_t> picture = testdata::randomPicture(static_cast<size_t>(width));
            for (bool depthTested : {false, true}) {
                SCOPED_TRACE(testing::Message() << "count " << count << " round " << round << (depthTested ? " Z" : ""));
                // The reference gets its own copy, so both start from identical depths and each
                // writes only to its own buffer.
                std::vector<uint32_t> zFast = depthsAround(args, e, margin, static_cast<size_t>(width));
                std::vector<uint32_t> zRef = zFast;
                testdata::expectSameBothWays({width, 1}, picture, [&](CImage32& image, bool fast) {
                    SpanArgs a = args;
                    // Offsetting dst and zbuf by the margin leaves the margins before and after
                    // the run.
                    a.dst = image.getPixels() + margin;
                    a.zbuf = (fast ? zFast.data() : zRef.data()) + margin;
                    // The fast path calls the table's routine; the other path draws the
                    // per-channel reference into the same layout.
                    if (fast)
                        (depthTested ? entry->spanZ : entry->span)(f.ctx, a);
                    else
                        spanref::drawReference(e, depthTested, f.ctx, f.tex, a, a.dst, a.zbuf);
                });
                // Compares whole buffers, margins included, so stray depth writes fail as well as
                // wrong ones.
                ASSERT_EQ(zFast, zRef);
                // A fatal failure inside the lambda or helper returns only from that call, so the
                // remaining rounds are skipped here.
                if (::testing::Test::HasFatalFailure())
                    return;
            }
        }
    }
}

TEST(SpanTable, EveryRoutineMatchesTheReferenceOnRandomRuns)
{
    // A fixed seed makes every run reproduce the same random arguments.
    Random::seed(20261215);
    for (const Expected& e : kExpected) {
        checkAgainstReference(e, 6);
        // ASSERTs inside checkAgainstReference return only from that function, so the loop stops
        // here after the first row that fails.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

}  // namespace
