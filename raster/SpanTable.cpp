// The table of span routines. Each row is written once here, with the names
// the fillers select by; the templates of SpanLoops.h make the routine and its
// depth-tested twin from the row's columns.
#include "raster/SpanTable.h"

#include "raster/SpanLoops.h"

#include <array>

namespace {

using enum SpanFamily;
using enum SpanCombine;
using enum SpanOperation;
using enum SpanFetch;
using enum SpanDepth;

template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D>
constexpr SpanEntry row(const char* name, const char* nameZ)
{
    return {name, nameZ, F, C, O, Fe, D, &SpanLoops::span<F, C, O, Fe, D, false>, &SpanLoops::span<F, C, O, Fe, D, true>};
}

// The Alpha operations of the Shade family weight by the intensity; the
// ShadeAlpha family's whole purpose is to weight by the alpha, so its rows
// use the same operations and the family says where the weight comes from.
constexpr auto kSpans = std::to_array<SpanEntry>({
    row<Flat, None, Copy, NoTexture, Writes>("spanFlatCopy", "spanFlatCopyZ"),
    row<Flat, None, Half, NoTexture, Tests>("spanFlatHalf", "spanFlatHalfZ"),
    row<Flat, None, Blend, NoTexture, Tests>("spanFlatBlend", "spanFlatBlendZ"),
    row<Flat, None, Add, NoTexture, Tests>("spanFlatAdd", "spanFlatAddZ"),
    row<Flat, None, Sub, NoTexture, Tests>("spanFlatSub", "spanFlatSubZ"),

    row<Shade, None, Copy, NoTexture, Writes>("spanShadeCopy", "spanShadeCopyZ"),
    row<Shade, None, Half, NoTexture, Tests>("spanShadeHalf", "spanShadeHalfZ"),
    row<Shade, None, Blend, NoTexture, Tests>("spanShadeBlend", "spanShadeBlendZ"),
    row<Shade, None, Add, NoTexture, Tests>("spanShadeAdd", "spanShadeAddZ"),
    row<Shade, None, Sub, NoTexture, Tests>("spanShadeSub", "spanShadeSubZ"),
    row<Shade, None, BlendAlpha, NoTexture, Tests>("spanShadeBlendAlpha", "spanShadeBlendAlphaZ"),
    row<Shade, None, AddAlpha, NoTexture, Tests>("spanShadeAddAlpha", "spanShadeAddAlphaZ"),
    row<Shade, None, SubAlpha, NoTexture, Tests>("spanShadeSubAlpha", "spanShadeSubAlphaZ"),

    row<ShadeAlpha, None, BlendAlpha, NoTexture, Tests>("spanShadeAlphaBlend", "spanShadeAlphaBlendZ"),
    row<ShadeAlpha, None, AddAlpha, NoTexture, Tests>("spanShadeAlphaAdd", "spanShadeAlphaAddZ"),
    row<ShadeAlpha, None, SubAlpha, NoTexture, Tests>("spanShadeAlphaSub", "spanShadeAlphaSubZ"),

    row<TexShade, Minus, Copy, Nearest, Writes>("spanTexShadeMinusCopy", "spanTexShadeMinusCopyZ"),
    row<TexShade, Plus, Copy, Nearest, Writes>("spanTexShadePlusCopy", "spanTexShadePlusCopyZ"),
    row<TexShade, RevMinus, Copy, Nearest, Writes>("spanTexShadeRevMinusCopy", "spanTexShadeRevMinusCopyZ"),
    row<TexShade, Minus, Half, Nearest, Tests>("spanTexShadeMinusHalf", "spanTexShadeMinusHalfZ"),
    row<TexShade, Minus, Blend, Nearest, Tests>("spanTexShadeMinusBlend", "spanTexShadeMinusBlendZ"),
    row<TexShade, Minus, Add, Nearest, Writes>("spanTexShadeMinusAdd", "spanTexShadeMinusAddZ"),
    row<TexShade, Plus, Add, Nearest, Writes>("spanTexShadePlusAdd", "spanTexShadePlusAddZ"),
    row<TexShade, RevMinus, Add, Nearest, Writes>("spanTexShadeRevMinusAdd", "spanTexShadeRevMinusAddZ"),
    row<TexShade, Minus, Sub, Nearest, Writes>("spanTexShadeMinusSub", "spanTexShadeMinusSubZ"),
    row<TexShade, Plus, Sub, Nearest, Writes>("spanTexShadePlusSub", "spanTexShadePlusSubZ"),
    row<TexShade, Minus, Copy, Tiled, Writes>("spanTexShadeMinusCopyTiled", "spanTexShadeMinusCopyTiledZ"),
    row<TexShade, Minus, Add, Tiled, Writes>("spanTexShadeMinusAddTiled", "spanTexShadeMinusAddTiledZ"),
    row<TexShade, Minus, Sub, Tiled, Writes>("spanTexShadeMinusSubTiled", "spanTexShadeMinusSubTiledZ"),
    row<TexShade, Minus, Copy, Bilinear, Writes>("spanTexShadeMinusCopyBilinear", "spanTexShadeMinusCopyBilinearZ"),
    row<TexShade, Minus, Half, Bilinear, Tests>("spanTexShadeMinusHalfBilinear", "spanTexShadeMinusHalfBilinearZ"),
    row<TexShade, Minus, Blend, Bilinear, Tests>("spanTexShadeMinusBlendBilinear", "spanTexShadeMinusBlendBilinearZ"),
    row<TexShade, Minus, Add, Bilinear, Tests>("spanTexShadeMinusAddBilinear", "spanTexShadeMinusAddBilinearZ"),
    row<TexShade, RevMinus, Add, Bilinear, Tests>("spanTexShadeRevMinusAddBilinear", "spanTexShadeRevMinusAddBilinearZ"),
    row<TexShade, Minus, Sub, Bilinear, Tests>("spanTexShadeMinusSubBilinear", "spanTexShadeMinusSubBilinearZ"),
    row<TexShade, Mask, Copy, Nearest, Writes>("spanTexShadeMaskCopy", "spanTexShadeMaskCopyZ"),
    row<TexShade, Mask, Half, Nearest, Tests>("spanTexShadeMaskHalf", "spanTexShadeMaskHalfZ"),
    row<TexShade, Mask, Blend, Nearest, Tests>("spanTexShadeMaskBlend", "spanTexShadeMaskBlendZ"),
    row<TexShade, Mask, Add, Nearest, Tests>("spanTexShadeMaskAdd", "spanTexShadeMaskAddZ"),
    row<TexShade, Mask, Sub, Nearest, Tests>("spanTexShadeMaskSub", "spanTexShadeMaskSubZ"),
    row<TexShade, Mask, Copy, Tiled, Writes>("spanTexShadeMaskCopyTiled", "spanTexShadeMaskCopyTiledZ"),
    row<TexShade, Mask, Add, Tiled, Tests>("spanTexShadeMaskAddTiled", "spanTexShadeMaskAddTiledZ"),
    row<TexShade, Mask, Sub, Tiled, Tests>("spanTexShadeMaskSubTiled", "spanTexShadeMaskSubTiledZ"),
    row<TexShade, AlphaMap, Normal, Nearest, Tests>("spanTexShadeAlphaMap", "spanTexShadeAlphaMapZ"),
    row<TexShade, AlphaMap, Add, Nearest, Tests>("spanTexShadeAlphaMapAdd", "spanTexShadeAlphaMapAddZ"),
    row<TexShade, AlphaMap, Sub, Nearest, Tests>("spanTexShadeAlphaMapSub", "spanTexShadeAlphaMapSubZ"),
    row<TexShade, AlphaMapReversed, Normal, Bilinear, Writes>("spanTexShadeAlphaMapBilinear", "spanTexShadeAlphaMapBilinearZ"),
    row<TexShade, AlphaMap, Normal, Tiled, Tests>("spanTexShadeAlphaMapTiled", "spanTexShadeAlphaMapTiledZ"),
    row<TexShade, AlphaMap, Add, Tiled, Tests>("spanTexShadeAlphaMapAddTiled", "spanTexShadeAlphaMapAddTiledZ"),
    row<TexShade, AlphaMap, Sub, Tiled, Tests>("spanTexShadeAlphaMapSubTiled", "spanTexShadeAlphaMapSubTiledZ"),

    row<TexPersp, None, Copy, Nearest, Writes>("spanTexPerspCopy", "spanTexPerspCopyZ"),
    row<TexPersp, None, Half, Nearest, Tests>("spanTexPerspHalf", "spanTexPerspHalfZ"),
    row<TexPersp, None, Blend, Nearest, Tests>("spanTexPerspBlend", "spanTexPerspBlendZ"),
    row<TexPersp, None, Add, Nearest, Tests>("spanTexPerspAdd", "spanTexPerspAddZ"),
    row<TexPersp, None, AddOpacity, Nearest, Tests>("spanTexPerspAddOpacity", "spanTexPerspAddOpacityZ"),
    row<TexPersp, None, Sub, Nearest, Tests>("spanTexPerspSub", "spanTexPerspSubZ"),
    row<TexPersp, None, SubOpacity, Nearest, Tests>("spanTexPerspSubOpacity", "spanTexPerspSubOpacityZ"),
    row<TexPersp, None, Copy, Bilinear, Writes>("spanTexPerspCopyBilinear", "spanTexPerspCopyBilinearZ"),
    row<TexPersp, None, Half, Bilinear, Tests>("spanTexPerspHalfBilinear", "spanTexPerspHalfBilinearZ"),
    row<TexPersp, None, Blend, Bilinear, Tests>("spanTexPerspBlendBilinear", "spanTexPerspBlendBilinearZ"),
    row<TexPersp, None, Add, Bilinear, Tests>("spanTexPerspAddBilinear", "spanTexPerspAddBilinearZ"),
    row<TexPersp, None, AddOpacity, Bilinear, Tests>("spanTexPerspAddOpacityBilinear", "spanTexPerspAddOpacityBilinearZ"),
    row<TexPersp, None, Sub, Bilinear, Tests>("spanTexPerspSubBilinear", "spanTexPerspSubBilinearZ"),
    row<TexPersp, None, SubOpacity, Bilinear, Tests>("spanTexPerspSubOpacityBilinear", "spanTexPerspSubOpacityBilinearZ"),

    row<TexAffine, None, Copy, Nearest, Writes>("spanTexAffineCopy", "spanTexAffineCopyZ"),
    row<TexAffine, None, Half, Nearest, Tests>("spanTexAffineHalf", "spanTexAffineHalfZ"),
    row<TexAffine, None, Blend, Nearest, Tests>("spanTexAffineBlend", "spanTexAffineBlendZ"),
    row<TexAffine, None, Add, Nearest, Tests>("spanTexAffineAdd", "spanTexAffineAddZ"),
    row<TexAffine, None, AddOpacity, Nearest, Tests>("spanTexAffineAddOpacity", "spanTexAffineAddOpacityZ"),
    row<TexAffine, None, Copy, Tiled, Writes>("spanTexAffineCopyTiled", "spanTexAffineCopyTiledZ"),
    row<TexAffine, None, Half, Tiled, Tests>("spanTexAffineHalfTiled", "spanTexAffineHalfTiledZ"),
    row<TexAffine, None, Blend, Tiled, Tests>("spanTexAffineBlendTiled", "spanTexAffineBlendTiledZ"),
    row<TexAffine, None, Add, Tiled, Tests>("spanTexAffineAddTiled", "spanTexAffineAddTiledZ"),
    row<TexAffine, None, AddOpacity, Tiled, Tests>("spanTexAffineAddOpacityTiled", "spanTexAffineAddOpacityTiledZ"),
    row<TexAffine, None, Copy, Bilinear, Writes>("spanTexAffineCopyBilinear", "spanTexAffineCopyBilinearZ"),
    row<TexAffine, None, Half, Bilinear, Tests>("spanTexAffineHalfBilinear", "spanTexAffineHalfBilinearZ"),
    row<TexAffine, None, Blend, Bilinear, Tests>("spanTexAffineBlendBilinear", "spanTexAffineBlendBilinearZ"),
    row<TexAffine, None, Add, Bilinear, Tests>("spanTexAffineAddBilinear", "spanTexAffineAddBilinearZ"),
    row<TexAffine, None, AddOpacity, Bilinear, Tests>("spanTexAffineAddOpacityBilinear", "spanTexAffineAddOpacityBilinearZ"),
    // Installed for subtractive affine faces, which are not drawn.
    row<TexAffine, None, Nothing, NoTexture, Tests>("spanTexAffineNone", "spanTexAffineNoneZ"),

    row<TexColor, Minus, Copy, Nearest, Writes>("spanTexColorMinusCopy", "spanTexColorMinusCopyZ"),
    row<TexColor, Minus, Half, Nearest, Tests>("spanTexColorMinusHalf", "spanTexColorMinusHalfZ"),
    row<TexColor, Minus, Blend, Nearest, Tests>("spanTexColorMinusBlend", "spanTexColorMinusBlendZ"),
    row<TexColor, Minus, Add, Nearest, Tests>("spanTexColorMinusAdd", "spanTexColorMinusAddZ"),
    row<TexColor, Minus, Sub, Nearest, Tests>("spanTexColorMinusSub", "spanTexColorMinusSubZ"),
    row<TexColor, Minus, Copy, Bilinear, Writes>("spanTexColorMinusCopyBilinear", "spanTexColorMinusCopyBilinearZ"),
    row<TexColor, Minus, Half, Bilinear, Tests>("spanTexColorMinusHalfBilinear", "spanTexColorMinusHalfBilinearZ"),
    row<TexColor, Minus, Blend, Bilinear, Tests>("spanTexColorMinusBlendBilinear", "spanTexColorMinusBlendBilinearZ"),
    row<TexColor, Minus, Add, Bilinear, Tests>("spanTexColorMinusAddBilinear", "spanTexColorMinusAddBilinearZ"),
    row<TexColor, Minus, Sub, Bilinear, Tests>("spanTexColorMinusSubBilinear", "spanTexColorMinusSubBilinearZ"),
    row<TexColor, Mask, Copy, Nearest, Writes>("spanTexColorMaskCopy", "spanTexColorMaskCopyZ"),
    row<TexColor, Mask, Half, Nearest, Tests>("spanTexColorMaskHalf", "spanTexColorMaskHalfZ"),
    row<TexColor, Mask, Blend, Nearest, Tests>("spanTexColorMaskBlend", "spanTexColorMaskBlendZ"),
    row<TexColor, Mask, Add, Nearest, Tests>("spanTexColorMaskAdd", "spanTexColorMaskAddZ"),
    row<TexColor, Mask, Sub, Nearest, Tests>("spanTexColorMaskSub", "spanTexColorMaskSubZ"),
    row<TexColor, AlphaMap, Normal, Nearest, Tests>("spanTexColorAlphaMap", "spanTexColorAlphaMapZ"),
    row<TexColor, AlphaMap, Add, Nearest, Tests>("spanTexColorAlphaMapAdd", "spanTexColorAlphaMapAddZ"),
    row<TexColor, AlphaMap, Sub, Nearest, Tests>("spanTexColorAlphaMapSub", "spanTexColorAlphaMapSubZ"),
    row<TexColor, AlphaMap, Normal, Bilinear, Tests>("spanTexColorAlphaMapBilinear", "spanTexColorAlphaMapBilinearZ"),
    row<TexColor, AlphaMap, Add, Bilinear, Tests>("spanTexColorAlphaMapAddBilinear", "spanTexColorAlphaMapAddBilinearZ"),
    row<TexColor, AlphaMap, Sub, Bilinear, Tests>("spanTexColorAlphaMapSubBilinear", "spanTexColorAlphaMapSubBilinearZ"),
});

}  // namespace

std::span<const SpanEntry> spanTable()
{
    return kSpans;
}

const SpanEntry* findSpanEntry(std::string_view name)
{
    for (const SpanEntry& entry : kSpans) {
        if (name == entry.name || name == entry.nameZ)
            return &entry;
    }
    return nullptr;
}

SpanFn findSpan(std::string_view name)
{
    const SpanEntry* entry = findSpanEntry(name);
    if (!entry)
        return nullptr;
    return name == entry->name ? entry->span : entry->spanZ;
}
