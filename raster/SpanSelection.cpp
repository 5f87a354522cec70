// The selection tables of the fillers: blend, opacity, mode, sampling, tiling
// and combine to span routine.
#include "raster/SpanSelection.h"

#include <bit>

using namespace sel;
using F = FillerKind;

namespace {

// Read top to bottom; the first row that accepts every class wins.
constexpr SpanRule RULES[] = {
    // Flat faces.
    {F::Flat, MODE_ANY, NORMAL, HALF, SAMPLING_ANY, COMBINE_ANY, "spanFlatHalf"},
    {F::Flat, MODE_ANY, NORMAL, ONE, SAMPLING_ANY, COMBINE_ANY, "spanFlatCopy"},
    {F::Flat, MODE_ANY, NORMAL, OTHER, SAMPLING_ANY, COMBINE_ANY, "spanFlatBlend"},
    {F::Flat, MODE_ANY, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanFlatSub"},
    {F::Flat, MODE_ANY, ADD, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanFlatAdd"},

    // Gouraud faces; mode 20 weights the colour by the intensity.
    {F::Shade, MODE_A, NORMAL, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeBlendAlpha"},
    {F::Shade, MODE_A, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeSubAlpha"},
    {F::Shade, MODE_A, ADD, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeAddAlpha"},
    {F::Shade, MODE_O, NORMAL, HALF, SAMPLING_ANY, COMBINE_ANY, "spanShadeHalf"},
    {F::Shade, MODE_O, NORMAL, ONE, SAMPLING_ANY, COMBINE_ANY, "spanShadeCopy"},
    {F::Shade, MODE_O, NORMAL, OTHER, SAMPLING_ANY, COMBINE_ANY, "spanShadeBlend"},
    {F::Shade, MODE_O, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeSub"},
    {F::Shade, MODE_O, ADD, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeAdd"},

    // Faces with vertex opacity: the blend alone decides.
    {F::ShadeAlpha, MODE_ANY, NORMAL, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeAlphaBlend"},
    {F::ShadeAlpha, MODE_ANY, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeAlphaSub"},
    {F::ShadeAlpha, MODE_ANY, ADD, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanShadeAlphaAdd"},

    // Perspective-textured faces (no tiled forms).
    {F::TexPersp, MODE_ANY, NORMAL, HALF, NEAREST_ANY, COMBINE_ANY, "spanTexPerspHalf"},
    {F::TexPersp, MODE_ANY, NORMAL, ONE, NEAREST_ANY, COMBINE_ANY, "spanTexPerspCopy"},
    {F::TexPersp, MODE_ANY, NORMAL, OTHER, NEAREST_ANY, COMBINE_ANY, "spanTexPerspBlend"},
    {F::TexPersp, MODE_ANY, NORMAL, HALF, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspHalfBilinear"},
    {F::TexPersp, MODE_ANY, NORMAL, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspCopyBilinear"},
    {F::TexPersp, MODE_ANY, NORMAL, OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspBlendBilinear"},
    {F::TexPersp, MODE_ANY, SUB, ONE, NEAREST_ANY, COMBINE_ANY, "spanTexPerspSub"},
    {F::TexPersp, MODE_ANY, SUB, HALF | OTHER, NEAREST_ANY, COMBINE_ANY, "spanTexPerspSubOpacity"},
    {F::TexPersp, MODE_ANY, SUB, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspSubBilinear"},
    {F::TexPersp, MODE_ANY, SUB, HALF | OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspSubOpacityBilinear"},
    {F::TexPersp, MODE_ANY, ADD, ONE, NEAREST_ANY, COMBINE_ANY, "spanTexPerspAdd"},
    {F::TexPersp, MODE_ANY, ADD, HALF | OTHER, NEAREST_ANY, COMBINE_ANY, "spanTexPerspAddOpacity"},
    {F::TexPersp, MODE_ANY, ADD, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspAddBilinear"},
    {F::TexPersp, MODE_ANY, ADD, HALF | OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexPerspAddOpacityBilinear"},

    // Affine-textured faces; the tiled copy serves nearest sampling only, and
    // a subtractive material draws nothing.
    {F::TexAffine, MODE_ANY, NORMAL, HALF, BILINEAR_ANY, COMBINE_ANY, "spanTexAffineHalfBilinear"},
    {F::TexAffine, MODE_ANY, NORMAL, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexAffineCopyBilinear"},
    {F::TexAffine, MODE_ANY, NORMAL, OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexAffineBlendBilinear"},
    {F::TexAffine, MODE_ANY, NORMAL, HALF, NEAR_TILED, COMBINE_ANY, "spanTexAffineHalfTiled"},
    {F::TexAffine, MODE_ANY, NORMAL, ONE, NEAR_TILED, COMBINE_ANY, "spanTexAffineCopyTiled"},
    {F::TexAffine, MODE_ANY, NORMAL, OTHER, NEAR_TILED, COMBINE_ANY, "spanTexAffineBlendTiled"},
    {F::TexAffine, MODE_ANY, NORMAL, HALF, NEAR, COMBINE_ANY, "spanTexAffineHalf"},
    {F::TexAffine, MODE_ANY, NORMAL, ONE, NEAR, COMBINE_ANY, "spanTexAffineCopy"},
    {F::TexAffine, MODE_ANY, NORMAL, OTHER, NEAR, COMBINE_ANY, "spanTexAffineBlend"},
    {F::TexAffine, MODE_ANY, ADD, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexAffineAddBilinear"},
    {F::TexAffine, MODE_ANY, ADD, HALF | OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexAffineAddOpacityBilinear"},
    {F::TexAffine, MODE_ANY, ADD, ONE, NEAR_TILED, COMBINE_ANY, "spanTexAffineAddTiled"},
    {F::TexAffine, MODE_ANY, ADD, HALF | OTHER, NEAR_TILED, COMBINE_ANY, "spanTexAffineAddOpacityTiled"},
    {F::TexAffine, MODE_ANY, ADD, ONE, NEAR, COMBINE_ANY, "spanTexAffineAdd"},
    {F::TexAffine, MODE_ANY, ADD, HALF | OTHER, NEAR, COMBINE_ANY, "spanTexAffineAddOpacity"},
    {F::TexAffine, MODE_ANY, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanTexAffineNone"},

    // Colour-textured faces: mode 103 (A) alpha map, 102 (B) mask, others
    // texel minus colour. The combine is not read.
    {F::TexColor, MODE_A, NORMAL, OPACITY_ANY, NEAREST_ANY, COMBINE_ANY, "spanTexColorAlphaMap"},
    {F::TexColor, MODE_A, NORMAL, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexColorAlphaMapBilinear"},
    {F::TexColor, MODE_A, ADD, OPACITY_ANY, NEAREST_ANY, COMBINE_ANY, "spanTexColorAlphaMapAdd"},
    {F::TexColor, MODE_A, ADD, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexColorAlphaMapAddBilinear"},
    {F::TexColor, MODE_A, SUB, OPACITY_ANY, NEAREST_ANY, COMBINE_ANY, "spanTexColorAlphaMapSub"},
    {F::TexColor, MODE_A, SUB, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexColorAlphaMapSubBilinear"},
    {F::TexColor, MODE_B, NORMAL, HALF, SAMPLING_ANY, COMBINE_ANY, "spanTexColorMaskHalf"},
    {F::TexColor, MODE_B, NORMAL, ONE, SAMPLING_ANY, COMBINE_ANY, "spanTexColorMaskCopy"},
    {F::TexColor, MODE_B, NORMAL, OTHER, SAMPLING_ANY, COMBINE_ANY, "spanTexColorMaskBlend"},
    {F::TexColor, MODE_B, ADD, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanTexColorMaskAdd"},
    {F::TexColor, MODE_B, SUB, OPACITY_ANY, SAMPLING_ANY, COMBINE_ANY, "spanTexColorMaskSub"},
    {F::TexColor, MODE_O, NORMAL, HALF, NEAREST_ANY, COMBINE_ANY, "spanTexColorMinusHalf"},
    {F::TexColor, MODE_O, NORMAL, ONE, NEAREST_ANY, COMBINE_ANY, "spanTexColorMinusCopy"},
    {F::TexColor, MODE_O, NORMAL, OTHER, NEAREST_ANY, COMBINE_ANY, "spanTexColorMinusBlend"},
    {F::TexColor, MODE_O, ADD, OPACITY_ANY, NEAREST_ANY, COMBINE_ANY, "spanTexColorMinusAdd"},
    {F::TexColor, MODE_O, SUB, OPACITY_ANY, NEAREST_ANY, COMBINE_ANY, "spanTexColorMinusSub"},
    {F::TexColor, MODE_O, NORMAL, HALF, BILINEAR_ANY, COMBINE_ANY, "spanTexColorMinusHalfBilinear"},
    {F::TexColor, MODE_O, NORMAL, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexColorMinusCopyBilinear"},
    {F::TexColor, MODE_O, NORMAL, OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexColorMinusBlendBilinear"},
    {F::TexColor, MODE_O, ADD, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexColorMinusAddBilinear"},
    {F::TexColor, MODE_O, SUB, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexColorMinusSubBilinear"},

    // Textured Gouraud faces, mode 3 (A): alpha map. Only the normal blend
    // samples bilinearly.
    {F::TexShade, MODE_A, NORMAL, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexShadeAlphaMapBilinear"},
    {F::TexShade, MODE_A, NORMAL, OPACITY_ANY, NEAR_TILED, COMBINE_ANY, "spanTexShadeAlphaMapTiled"},
    {F::TexShade, MODE_A, NORMAL, OPACITY_ANY, NEAR, COMBINE_ANY, "spanTexShadeAlphaMap"},
    {F::TexShade, MODE_A, ADD, OPACITY_ANY, NEAR_TILED, COMBINE_ANY, "spanTexShadeAlphaMapAddTiled"},
    {F::TexShade, MODE_A, ADD, OPACITY_ANY, NEAR | BILINEAR_ANY, COMBINE_ANY, "spanTexShadeAlphaMapAdd"},
    {F::TexShade, MODE_A, SUB, OPACITY_ANY, NEAR_TILED, COMBINE_ANY, "spanTexShadeAlphaMapSubTiled"},
    {F::TexShade, MODE_A, SUB, OPACITY_ANY, NEAR | BILINEAR_ANY, COMBINE_ANY, "spanTexShadeAlphaMapSub"},
    // Mode 2 (B): mask; bilinear is ignored.
    {F::TexShade, MODE_B, NORMAL, HALF, SAMPLING_ANY, COMBINE_ANY, "spanTexShadeMaskHalf"},
    {F::TexShade, MODE_B, NORMAL, ONE, TILED_ANY, COMBINE_ANY, "spanTexShadeMaskCopyTiled"},
    {F::TexShade, MODE_B, NORMAL, ONE, UNTILED_ANY, COMBINE_ANY, "spanTexShadeMaskCopy"},
    {F::TexShade, MODE_B, NORMAL, OTHER, SAMPLING_ANY, COMBINE_ANY, "spanTexShadeMaskBlend"},
    {F::TexShade, MODE_B, ADD, OPACITY_ANY, TILED_ANY, COMBINE_ANY, "spanTexShadeMaskAddTiled"},
    {F::TexShade, MODE_B, ADD, OPACITY_ANY, UNTILED_ANY, COMBINE_ANY, "spanTexShadeMaskAdd"},
    {F::TexShade, MODE_B, SUB, OPACITY_ANY, TILED_ANY, COMBINE_ANY, "spanTexShadeMaskSubTiled"},
    {F::TexShade, MODE_B, SUB, OPACITY_ANY, UNTILED_ANY, COMBINE_ANY, "spanTexShadeMaskSub"},
    // Mode 1 and every other mode, bilinear: drawn as Minus, but for the
    // additive shade minus texel with combine 3.
    {F::TexShade, MODE_O, NORMAL, HALF, BILINEAR_ANY, COMBINE_ANY, "spanTexShadeMinusHalfBilinear"},
    {F::TexShade, MODE_O, NORMAL, ONE, BILINEAR_ANY, COMBINE_ANY, "spanTexShadeMinusCopyBilinear"},
    {F::TexShade, MODE_O, NORMAL, OTHER, BILINEAR_ANY, COMBINE_ANY, "spanTexShadeMinusBlendBilinear"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, BILINEAR_ANY, C3, "spanTexShadeRevMinusAddBilinear"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, BILINEAR_ANY, C0 | C1 | C_OTHER, "spanTexShadeMinusAddBilinear"},
    {F::TexShade, MODE_O, SUB, OPACITY_ANY, BILINEAR_ANY, COMBINE_ANY, "spanTexShadeMinusSubBilinear"},
    // Nearest, texel minus shade (combine 0); the tiled copy serves this
    // combine only, and has no halving form.
    {F::TexShade, MODE_O, NORMAL, HALF, NEAREST_ANY, C0, "spanTexShadeMinusHalf"},
    {F::TexShade, MODE_O, NORMAL, ONE, NEAR_TILED, C0, "spanTexShadeMinusCopyTiled"},
    {F::TexShade, MODE_O, NORMAL, ONE, NEAR, C0, "spanTexShadeMinusCopy"},
    {F::TexShade, MODE_O, NORMAL, OTHER, NEAREST_ANY, C0, "spanTexShadeMinusBlend"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, NEAR_TILED, C0, "spanTexShadeMinusAddTiled"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, NEAR, C0, "spanTexShadeMinusAdd"},
    {F::TexShade, MODE_O, SUB, OPACITY_ANY, NEAR_TILED, C0, "spanTexShadeMinusSubTiled"},
    {F::TexShade, MODE_O, SUB, OPACITY_ANY, NEAR, C0, "spanTexShadeMinusSub"},
    // Nearest, texel plus shade (1) and shade minus texel (any other): the
    // normal blend ignores the opacity, and one subtractive routine serves
    // both.
    {F::TexShade, MODE_O, NORMAL, OPACITY_ANY, NEAREST_ANY, C1, "spanTexShadePlusCopy"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, NEAREST_ANY, C1, "spanTexShadePlusAdd"},
    {F::TexShade, MODE_O, NORMAL, OPACITY_ANY, NEAREST_ANY, C3 | C_OTHER, "spanTexShadeRevMinusCopy"},
    {F::TexShade, MODE_O, ADD, OPACITY_ANY, NEAREST_ANY, C3 | C_OTHER, "spanTexShadeRevMinusAdd"},
    {F::TexShade, MODE_O, SUB, OPACITY_ANY, NEAREST_ANY, C1 | C3 | C_OTHER, "spanTexShadePlusSub"},
};

// Sorts a material mode into a class bit. Only the Gouraud, colour-textured and textured Gouraud
// fillers tell modes apart. Each other filler gets MODE_O, and all of its rules accept MODE_ANY,
// so its mode never changes the pick.
uint8_t modeClass(FillerKind filler, int mode)
{
    switch (filler) {
    case F::Shade:
        // Mode 20 selects the intensity-weighted Alpha routines; every other mode selects the
        // plain Shade ones.
        return mode == 20 ? MODE_A : MODE_O;
    case F::TexColor:
        // Here 103 and 102 are special, while a mode of 3 or 2 means nothing to this filler and
        // falls to MODE_O.
        return mode == 103 ? MODE_A : (mode == 102 ? MODE_B : MODE_O);
    case F::TexShade:
        // The same pattern with 3 and 2, so mode 103 on a textured Gouraud face is MODE_O, while
        // mode 1, 0 or any other value also gives MODE_O.
        return mode == 3 ? MODE_A : (mode == 2 ? MODE_B : MODE_O);
    default:
        return MODE_O;
    }
}

// Four sampling classes from two flags. A material that is both bilinear and tiled gets
// BILINEAR_TILED, apart from plain BILINEAR. The rules shown reach it only through wider masks and
// never name it alone.
uint8_t samplingClass(const MaterialSettings& s)
{
    // Any nonzero bilinear value counts as on; tiled is read as a truth value.
    if (s.bilinear != 0)
        return s.tiled ? BILINEAR_TILED : BILINEAR;
    return s.tiled ? NEAR_TILED : NEAR;
}

// Only 0, 1 and 3 get their own bit; 2, negative values and everything else share C_OTHER. Only
// the textured Gouraud rules narrow by combine. There, combine 2 picks the same routines as 3,
// except the additive bilinear case, where 3 alone picks spanTexShadeRevMinusAddBilinear.
uint8_t combineClass(int combine)
{
    switch (combine) {
    case 0:
        return C0;
    case 1:
        return C1;
    case 3:
        return C3;
    default:
        return C_OTHER;
    }
}

}  // namespace

// A read-only view of the rules in match order. RULES has static storage, so the view stays valid
// for the whole run of the program.
std::span<const SpanRule> spanRules() { return RULES; }

// Blend 3 is tested first and is subtractive for every filler. For the other values, blend 2 is
// normal on a textured Gouraud or colour-textured face but additive on a flat or Gouraud one, and
// blend 0 is normal everywhere.
uint8_t blendClass(FillerKind filler, int blend)
{
    if (blend == 3)
        return SUB;
    // The textured Gouraud and colour-textured fillers read 1 as additive and
    // every other value as normal; the others read 0 as normal and every
    // other value as additive.
    if (filler == F::TexShade || filler == F::TexColor)
        return blend == 1 ? ADD : NORMAL;
    return blend == 0 ? NORMAL : ADD;
}

// Compares exact bit patterns, so only exactly 0.5f and 1.0f get their own class. A value that
// merely lies next to them, such as 0.99999994f, is OTHER. On a flat face that value takes
// spanFlatBlend with that weight instead of spanFlatCopy.
uint8_t opacityClass(float opacity)
{
    uint32_t bits = std::bit_cast<uint32_t>(opacity);
    if (bits == std::bit_cast<uint32_t>(0.5f))
        return HALF;
    if (bits == std::bit_cast<uint32_t>(1.0f))
        return ONE;
    return OTHER;
}

// Classifies each setting into a class and returns the name of the first rule that has this filler
// and whose masks accept every class. Example: a textured Gouraud face with mode 1, blend 0,
// opacity 1.0, nearest untiled sampling and combine 0 gives MODE_O, NORMAL, ONE, NEAR, C0. The
// alpha-map, mask, bilinear, halving and tiled rows fail, and spanTexShadeMinusCopy is the first
// match.
const char* selectSpan(FillerKind filler, const MaterialSettings& settings)
{
    // The five classes are computed once, before the scan, and then tested against every rule.
    uint8_t mode = modeClass(filler, settings.mode);
    uint8_t blend = blendClass(filler, settings.blend);
    uint8_t opacity = opacityClass(settings.opacity);
    uint8_t sampling = samplingClass(settings);
    uint8_t combine = combineClass(settings.combine);
    // Where two rules overlap, the earlier one wins, so a new, narrower row must go above any
    // wider row it is meant to override.
    for (const SpanRule& rule : RULES) {
        // Each class value is ANDed with the rule's mask for that setting. A field such as HALF |
        // OTHER accepts either class.
        if (rule.filler == filler && (rule.mode & mode) && (rule.blend & blend) && (rule.opacity & opacity) &&
            (rule.sampling & sampling) && (rule.combine & combine))
            return rule.span;
    }
    // No rule accepted this combination. The result is null, not a fallback routine, so callers
    // must check it.
    return nullptr;
}
