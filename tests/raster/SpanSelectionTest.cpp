// The fillers' span selection: every filler over every combination of mode,
// blend, opacity, sampling, tiling and combine, against a reference written
// as plain decisions straight from the selection tables; then the worked
// cases, and the untextured names against the span table.
#include "raster/SpanSelection.h"
#include "raster/SpanTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using F = FillerKind;

// One combination of the inputs the selection reads: the filler plus the six material settings.
// The exhaustive test builds a Key and a MaterialSettings from the same values, so the reference
// and selectSpan see identical inputs.
struct Key {
    F filler;
    int mode;
    int blend;
    float opacity;
    int bilinear;
    bool tiled;
    int combine;
};

// Builds the failure message for a case. std::to_string prints a float with six decimals, so
// 0.99999994f shows as 1.000000 and 0.50000006f as 0.500000; telling those cases apart from exact
// 1 and 0.5 takes the other fields.
std::string describe(const Key& k)
{
    return "filler " + std::to_string(int(k.filler)) + " mode " + std::to_string(k.mode) + " blend " +
           std::to_string(k.blend) + " opacity " + std::to_string(k.opacity) + " bilinear " +
           std::to_string(k.bilinear) + " tiled " + std::to_string(k.tiled) + " combine " + std::to_string(k.combine);
}

// The tables, one decision at a time.
std::string reference(const Key& k)
{
    // Exact comparisons: 0.99999994f is not one and 0.50000006f is not half, so both fall to
    // Blend, as the worked case for spanFlatBlend expects.
    bool half = k.opacity == 0.5f;
    bool one = k.opacity == 1.0f;
    // Any nonzero value counts as bilinear, so 7 selects the same routines as 1.
    bool bil = k.bilinear != 0;
    // Flat, Gouraud, vertex-opacity, perspective, affine: 0 normal, 3 sub,
    // else add. Textured Gouraud and colour-textured: 1 add, 3 sub, else
    // normal.
    bool texLike = k.filler == F::TexShade || k.filler == F::TexColor;
    // Blend 3 is Sub for every filler. Unknown codes follow the fallback branch: blend -1 or 4
    // gives Add for Flat, but Normal for TexShade and TexColor.
    std::string blend = k.blend == 3 ? "Sub" : (texLike ? (k.blend == 1 ? "Add" : "Normal") : (k.blend == 0 ? "Normal" : "Add"));
    // Only the Normal blend consults opacity; e.g. 0.3 gives Blend and 1.0 gives Copy.
    std::string op3 = half ? "Half" : (one ? "Copy" : "Blend");  // normal blend by opacity
    switch (k.filler) {
    case F::Flat:
        // Flat with blend 0 at opacity 0.3 gives spanFlatBlend; blend 2 gives spanFlatAdd at any
        // opacity.
        return "spanFlat" + (blend == "Normal" ? op3 : blend);
    case F::Shade:
        // Mode 20 takes the Alpha variants, and Normal is always Blend there: opacity 1.0 still
        // yields spanShadeBlendAlpha.
        if (k.mode == 20)
            return "spanShade" + (blend == "Normal" ? std::string("Blend") : blend) + "Alpha";
        return "spanShade" + (blend == "Normal" ? op3 : blend);
    case F::ShadeAlpha:
        // Ignores mode and opacity entirely.
        return "spanShadeAlpha" + (blend == "Normal" ? std::string("Blend") : blend);
    case F::TexPersp: {
        std::string s = "spanTexPersp";
        // Tiling is never consulted for the perspective filler.
        if (blend == "Normal")
            s += op3;
        else
            s += blend + (one ? "" : "Opacity");
        return s + (bil ? "Bilinear" : "");
    }
    case F::TexAffine: {
        // Sub selects the routine that draws nothing, whatever the sampling or tiling.
        if (blend == "Sub")
            return "spanTexAffineNone";
        std::string s = "spanTexAffine";
        s += blend == "Normal" ? op3 : (one ? "Add" : "AddOpacity");
        // Bilinear wins over tiling, so a tiled bilinear run gets no Tiled suffix.
        return s + (bil ? "Bilinear" : (k.tiled ? "Tiled" : ""));
    }
    case F::TexColor: {
        // Mode 103 ignores opacity; the Normal blend adds no word, giving spanTexColorAlphaMap.
        if (k.mode == 103)
            return "spanTexColorAlphaMap" + (blend == "Normal" ? std::string() : blend) + (bil ? "Bilinear" : "");
        // The mask form has no bilinear variant, so sampling is ignored.
        if (k.mode == 102)
            return "spanTexColorMask" + (blend == "Normal" ? op3 : blend);
        return "spanTexColorMinus" + (blend == "Normal" ? op3 : blend) + (bil ? "Bilinear" : "");
    }
    case F::TexShade: {
        // For the alpha map, bilinear suppresses Tiled. Non-normal blends have no bilinear form:
        // blend 1 with bilinear 1 and tiled gives spanTexShadeAlphaMapAdd.
        if (k.mode == 3) {
            if (blend == "Normal")
                return std::string("spanTexShadeAlphaMap") + (bil ? "Bilinear" : (k.tiled ? "Tiled" : ""));
            return "spanTexShadeAlphaMap" + blend + (!bil && k.tiled ? "Tiled" : "");
        }
        if (k.mode == 2) {
            // Half and Blend masks have no tiled form; bilinear is ignored for the whole mask
            // mode.
            if (blend == "Normal" && half)
                return "spanTexShadeMaskHalf";
            if (blend == "Normal" && !one)
                return "spanTexShadeMaskBlend";
            return "spanTexShadeMask" + (blend == "Normal" ? std::string("Copy") : blend) + (k.tiled ? "Tiled" : "");
        }
        // With bilinear, combine matters only for Add, where 3 picks the RevMinus routine; Sub
        // always uses Minus.
        if (bil) {
            if (blend == "Normal")
                return "spanTexShadeMinus" + op3 + "Bilinear";
            if (blend == "Add")
                return k.combine == 3 ? "spanTexShadeRevMinusAddBilinear" : "spanTexShadeMinusAddBilinear";
            return "spanTexShadeMinusSubBilinear";
        }
        // With combine 0 under Normal, only Copy takes Tiled; Half and Blend stay untiled.
        if (k.combine == 0) {
            if (blend == "Normal")
                return "spanTexShadeMinus" + op3 + (one && k.tiled ? "Tiled" : "");
            return "spanTexShadeMinus" + blend + (k.tiled ? "Tiled" : "");
        }
        // With any nonzero combine, tiling and opacity are ignored. Sub always uses Plus;
        // otherwise combine 1 is Plus and 2, 3 or 4 is RevMinus, with Normal giving Copy even at
        // opacity 0.5.
        if (blend == "Sub")
            return "spanTexShadePlusSub";
        std::string combine = k.combine == 1 ? "Plus" : "RevMinus";
        return "spanTexShade" + combine + (blend == "Normal" ? "Copy" : "Add");
    }
    }
    // Reached only by a filler outside the switch; the empty name then fails the comparison.
    return "";
}

// The value lists deliberately include codes outside the named ones (mode 100, blend 4 and -1,
// bilinear 7, combine 4), so fallback branches are exercised too.
TEST(SpanSelection, EveryCaseOfEveryFillerFollowsTheTables)
{
    int cases = 0;
    for (F filler : {F::Flat, F::Shade, F::ShadeAlpha, F::TexShade, F::TexPersp, F::TexAffine, F::TexColor})
        for (int mode : {0, 1, 2, 3, 20, 100, 101, 102, 103, 200, 201})
            for (int blend : {0, 1, 2, 3, 4, -1})
                for (float opacity : {0.5f, 1.0f, 0.99999994f, 0.50000006f, 0.3f, 0.0f})
                    for (int bilinear : {0, 1, 7})
                        for (bool tiled : {false, true})
                            for (int combine : {0, 1, 2, 3, 4}) {
                                Key k{filler, mode, blend, opacity, bilinear, tiled, combine};
                                MaterialSettings s;
                                s.mode = mode;
                                s.blend = blend;
                                s.opacity = opacity;
                                s.bilinear = bilinear;
                                s.tiled = tiled;
                                s.combine = combine;
                                // Checking for null first matters: comparing a null pointer with
                                // the reference string would be undefined, and ASSERT stops at the
                                // first mismatch.
                                const char* chosen = selectSpan(filler, s);
                                ASSERT_NE(chosen, nullptr) << describe(k);
                                ASSERT_EQ(chosen, reference(k)) << describe(k);
                                ++cases;
                            }
    // The count proves every loop ran to the end: 7 × 11 × 6 × 6 × 3 × 2 = 16632, times 5 = 83160
    // cases.
    EXPECT_EQ(cases, 7 * 11 * 6 * 6 * 3 * 2 * 5);
}

TEST(SpanSelection, WorkedCases)
{
    struct Case {
        F filler;
        MaterialSettings s;
        const char* span;
    };
    // Defaults leave sampling nearest, combine 0 and the run untiled, so most cases need only
    // three arguments.
    auto set = [](int mode, int blend, float opacity, int bilinear = 0, int combine = 0, bool tiled = false) {
        MaterialSettings s;
        s.mode = mode;
        s.blend = blend;
        s.opacity = opacity;
        s.bilinear = bilinear;
        s.combine = combine;
        s.tiled = tiled;
        return s;
    };
    const Case cases[] = {
        {F::Flat, set(100, 0, 1.0f), "spanFlatCopy"},
        {F::Flat, set(100, 0, 0.99999994f), "spanFlatBlend"},
        {F::Shade, set(1, 2, 1.0f), "spanShadeAdd"},
        {F::TexShade, set(1, 2, 1.0f), "spanTexShadeMinusCopy"},
        {F::TexColor, set(101, 2, 1.0f), "spanTexColorMinusCopy"},
        {F::Shade, set(20, 0, 0.37f), "spanShadeBlendAlpha"},
        {F::Shade, set(20, 0, 1.0f), "spanShadeBlendAlpha"},
        {F::TexAffine, set(200, 3, 1.0f), "spanTexAffineNone"},
        {F::TexShade, set(2, 0, 1.0f, 1), "spanTexShadeMaskCopy"},
        {F::TexShade, set(2, 0, 1.0f, 1, 0, true), "spanTexShadeMaskCopyTiled"},
        {F::TexShade, set(1, 0, 0.5f, 0, 1), "spanTexShadePlusCopy"},
        {F::TexShade, set(1, 3, 0.5f, 0, 1), "spanTexShadePlusSub"},
        {F::TexShade, set(3, 1, 1.0f, 1, 0, true), "spanTexShadeAlphaMapAdd"},
        {F::TexShade, set(1, 1, 1.0f, 1, 3), "spanTexShadeRevMinusAddBilinear"},
        {F::TexAffine, set(200, 1, 0.5f, 0, 0, true), "spanTexAffineAddOpacityTiled"},
        {F::TexPersp, set(201, 3, 0.5f, 1), "spanTexPerspSubOpacityBilinear"},
        {F::TexColor, set(103, 0, 0.2f, 1), "spanTexColorAlphaMapBilinear"},
        {F::TexColor, set(102, 1, 0.2f, 1), "spanTexColorMaskAdd"},
    };
    // STREQ compares the characters, not the pointers.
    for (const Case& c : cases)
        EXPECT_STREQ(selectSpan(c.filler, c.s), c.span);
}

// Every routine a filler can choose exists in the span table with its
// depth-tested twin.
TEST(SpanSelection, ChosenRoutinesExistInTheSpanTable)
{
    // Each rule's span must resolve three ways: to an entry, to a routine, and with a Z appended
    // to its depth-tested twin.
    for (const SpanRule& rule : spanRules()) {
        EXPECT_NE(findSpanEntry(rule.span), nullptr) << rule.span;
        EXPECT_NE(findSpan(rule.span), nullptr) << rule.span;
        EXPECT_NE(findSpan(std::string(rule.span) + "Z"), nullptr) << rule.span;
    }
}

}  // namespace
