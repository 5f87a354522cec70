// The rows of the span table as plain values: each names a routine and its
// depth-tested twin and says what they compute. The portable routines
// (SpanTable.cpp) and the packed fast forms (SpanFast*.cpp) are generated
// from this one list, so a row index means the same routine everywhere.
#pragma once

#include "raster/SpanTable.h"

#include <cstddef>

// One routine pair of the table as plain data: the routine without depth test, its depth-tested
// twin, and the five choices the loop templates are specialised on. ROWS fills these fields by
// position, so the order of the members is part of every row. Swapping two of the five enums,
// which differ in type, fails to compile. Swapping name and nameZ, both plain strings, would pass
// unnoticed.
struct SpanRow {
    // The routine that draws without looking at the depth buffer. The selection rules of
    // SpanSelection.cpp return names of this kind, for example "spanFlatHalf", so a name changed
    // here must change there too.
    const char* name;
    // The depth-tested twin. Before each pixel it compares the run's depth with the buffer entry
    // (z >= zbuf[k]) and skips the pixel when the run's depth is smaller. Depth and every
    // attribute still step on a skipped pixel, so the pixels after it keep their place on the
    // texture and shade.
    const char* nameZ;
    // Where the colour comes from. Flat uses the single colour. Shade, ShadeAlpha and TexShade
    // read the palette at the integer part of the intensity, masked to 8 bits, so intensity
    // 0x2A8000 reads entry 42. The four Tex families fetch a texel, and only TexPersp goes through
    // the perspective driver. ShadeAlpha makes the Alpha operations weigh by the alpha instead of
    // the intensity.
    SpanFamily family;
    // How the texel t and the family colour s merge before the operation. Minus takes t minus s,
    // Plus takes t plus s and RevMinus takes s minus t. Mask takes s and leaves a pixel untouched
    // when its texel is 0. AlphaMap weighs s per channel by t. None takes the texel in the
    // textured families and s otherwise. AlphaMapReversed, and AlphaMap with Normal, return the
    // blended pixel at once, so no operation is applied.
    SpanCombine combine;
    // What the merged colour c does to the target d. Copy writes c, Half takes halfSum, and Blend,
    // AddOpacity and SubOpacity weigh by the context's opacity. The Alpha operations weigh by w,
    // the 16-bit integer part of the intensity or alpha. With weight A a blend is floor(c*A/256) +
    // floor(d*(255-A)/256) per channel, so c 200, d 100, A 128 gives 100 + 49 = 149. Normal gives
    // a new pixel only with the AlphaMap combines. Nothing returns without touching the run.
    SpanOperation operation;
    // How u and v turn into a texel. Nearest reads 16.16 coordinates. Bilinear reads 20.12
    // coordinates, dropping the lowest four bits of start and step, and blends four neighbours.
    // Tiled adds two packed words whose sum indexes the tiled copy. NoTexture reads nothing. No
    // TexPersp row uses Tiled: the perspective driver only computes 16.16 or 20.12 coordinates.
    SpanFetch fetch;
    // Whether the depth-tested twin also stores depth. Only a Writes row with Z set writes z into
    // the buffer, and only for pixels it actually draws. A Mask pixel skipped for its zero texel
    // therefore leaves the buffer as it was. Tests rows only compare, and the plain routine
    // neither compares nor writes.
    SpanDepth depth;
};

namespace SpanRows {

using enum SpanFamily;
using enum SpanCombine;
using enum SpanOperation;
using enum SpanFetch;
using enum SpanDepth;

// The Alpha operations of the Shade family weight by the intensity; the
// ShadeAlpha family's whole purpose is to weight by the alpha, so its rows
// use the same operations and the family says where the weight comes from.
inline constexpr SpanRow ROWS[] = {
    {"spanFlatCopy", "spanFlatCopyZ", Flat, None, Copy, NoTexture, Writes},
    {"spanFlatHalf", "spanFlatHalfZ", Flat, None, Half, NoTexture, Tests},
    {"spanFlatBlend", "spanFlatBlendZ", Flat, None, Blend, NoTexture, Tests},
    {"spanFlatAdd", "spanFlatAddZ", Flat, None, Add, NoTexture, Tests},
    {"spanFlatSub", "spanFlatSubZ", Flat, None, Sub, NoTexture, Tests},

    {"spanShadeCopy", "spanShadeCopyZ", Shade, None, Copy, NoTexture, Writes},
    {"spanShadeHalf", "spanShadeHalfZ", Shade, None, Half, NoTexture, Tests},
    {"spanShadeBlend", "spanShadeBlendZ", Shade, None, Blend, NoTexture, Tests},
    {"spanShadeAdd", "spanShadeAddZ", Shade, None, Add, NoTexture, Tests},
    {"spanShadeSub", "spanShadeSubZ", Shade, None, Sub, NoTexture, Tests},
    {"spanShadeBlendAlpha", "spanShadeBlendAlphaZ", Shade, None, BlendAlpha, NoTexture, Tests},
    {"spanShadeAddAlpha", "spanShadeAddAlphaZ", Shade, None, AddAlpha, NoTexture, Tests},
    {"spanShadeSubAlpha", "spanShadeSubAlphaZ", Shade, None, SubAlpha, NoTexture, Tests},

    {"spanShadeAlphaBlend", "spanShadeAlphaBlendZ", ShadeAlpha, None, BlendAlpha, NoTexture, Tests},
    {"spanShadeAlphaAdd", "spanShadeAlphaAddZ", ShadeAlpha, None, AddAlpha, NoTexture, Tests},
    {"spanShadeAlphaSub", "spanShadeAlphaSubZ", ShadeAlpha, None, SubAlpha, NoTexture, Tests},

    {"spanTexShadeMinusCopy", "spanTexShadeMinusCopyZ", TexShade, Minus, Copy, Nearest, Writes},
    {"spanTexShadePlusCopy", "spanTexShadePlusCopyZ", TexShade, Plus, Copy, Nearest, Writes},
    {"spanTexShadeRevMinusCopy", "spanTexShadeRevMinusCopyZ", TexShade, RevMinus, Copy, Nearest, Writes},
    {"spanTexShadeMinusHalf", "spanTexShadeMinusHalfZ", TexShade, Minus, Half, Nearest, Tests},
    {"spanTexShadeMinusBlend", "spanTexShadeMinusBlendZ", TexShade, Minus, Blend, Nearest, Tests},
    {"spanTexShadeMinusAdd", "spanTexShadeMinusAddZ", TexShade, Minus, Add, Nearest, Writes},
    {"spanTexShadePlusAdd", "spanTexShadePlusAddZ", TexShade, Plus, Add, Nearest, Writes},
    {"spanTexShadeRevMinusAdd", "spanTexShadeRevMinusAddZ", TexShade, RevMinus, Add, Nearest, Writes},
    {"spanTexShadeMinusSub", "spanTexShadeMinusSubZ", TexShade, Minus, Sub, Nearest, Writes},
    {"spanTexShadePlusSub", "spanTexShadePlusSubZ", TexShade, Plus, Sub, Nearest, Writes},
    {"spanTexShadeMinusCopyTiled", "spanTexShadeMinusCopyTiledZ", TexShade, Minus, Copy, Tiled, Writes},
    {"spanTexShadeMinusAddTiled", "spanTexShadeMinusAddTiledZ", TexShade, Minus, Add, Tiled, Writes},
    {"spanTexShadeMinusSubTiled", "spanTexShadeMinusSubTiledZ", TexShade, Minus, Sub, Tiled, Writes},
    {"spanTexShadeMinusCopyBilinear", "spanTexShadeMinusCopyBilinearZ", TexShade, Minus, Copy, Bilinear, Writes},
    {"spanTexShadeMinusHalfBilinear", "spanTexShadeMinusHalfBilinearZ", TexShade, Minus, Half, Bilinear, Tests},
    {"spanTexShadeMinusBlendBilinear", "spanTexShadeMinusBlendBilinearZ", TexShade, Minus, Blend, Bilinear, Tests},
    {"spanTexShadeMinusAddBilinear", "spanTexShadeMinusAddBilinearZ", TexShade, Minus, Add, Bilinear, Tests},
    {"spanTexShadeRevMinusAddBilinear", "spanTexShadeRevMinusAddBilinearZ", TexShade, RevMinus, Add, Bilinear, Tests},
    {"spanTexShadeMinusSubBilinear", "spanTexShadeMinusSubBilinearZ", TexShade, Minus, Sub, Bilinear, Tests},
    {"spanTexShadeMaskCopy", "spanTexShadeMaskCopyZ", TexShade, Mask, Copy, Nearest, Writes},
    {"spanTexShadeMaskHalf", "spanTexShadeMaskHalfZ", TexShade, Mask, Half, Nearest, Tests},
    {"spanTexShadeMaskBlend", "spanTexShadeMaskBlendZ", TexShade, Mask, Blend, Nearest, Tests},
    {"spanTexShadeMaskAdd", "spanTexShadeMaskAddZ", TexShade, Mask, Add, Nearest, Tests},
    {"spanTexShadeMaskSub", "spanTexShadeMaskSubZ", TexShade, Mask, Sub, Nearest, Tests},
    {"spanTexShadeMaskCopyTiled", "spanTexShadeMaskCopyTiledZ", TexShade, Mask, Copy, Tiled, Writes},
    {"spanTexShadeMaskAddTiled", "spanTexShadeMaskAddTiledZ", TexShade, Mask, Add, Tiled, Tests},
    {"spanTexShadeMaskSubTiled", "spanTexShadeMaskSubTiledZ", TexShade, Mask, Sub, Tiled, Tests},
    {"spanTexShadeAlphaMap", "spanTexShadeAlphaMapZ", TexShade, AlphaMap, Normal, Nearest, Tests},
    {"spanTexShadeAlphaMapAdd", "spanTexShadeAlphaMapAddZ", TexShade, AlphaMap, Add, Nearest, Tests},
    {"spanTexShadeAlphaMapSub", "spanTexShadeAlphaMapSubZ", TexShade, AlphaMap, Sub, Nearest, Tests},
    {"spanTexShadeAlphaMapBilinear", "spanTexShadeAlphaMapBilinearZ", TexShade, AlphaMapReversed, Normal, Bilinear, Writes},
    {"spanTexShadeAlphaMapTiled", "spanTexShadeAlphaMapTiledZ", TexShade, AlphaMap, Normal, Tiled, Tests},
    {"spanTexShadeAlphaMapAddTiled", "spanTexShadeAlphaMapAddTiledZ", TexShade, AlphaMap, Add, Tiled, Tests},
    {"spanTexShadeAlphaMapSubTiled", "spanTexShadeAlphaMapSubTiledZ", TexShade, AlphaMap, Sub, Tiled, Tests},

    {"spanTexPerspCopy", "spanTexPerspCopyZ", TexPersp, None, Copy, Nearest, Writes},
    {"spanTexPerspHalf", "spanTexPerspHalfZ", TexPersp, None, Half, Nearest, Tests},
    {"spanTexPerspBlend", "spanTexPerspBlendZ", TexPersp, None, Blend, Nearest, Tests},
    {"spanTexPerspAdd", "spanTexPerspAddZ", TexPersp, None, Add, Nearest, Tests},
    {"spanTexPerspAddOpacity", "spanTexPerspAddOpacityZ", TexPersp, None, AddOpacity, Nearest, Tests},
    {"spanTexPerspSub", "spanTexPerspSubZ", TexPersp, None, Sub, Nearest, Tests},
    {"spanTexPerspSubOpacity", "spanTexPerspSubOpacityZ", TexPersp, None, SubOpacity, Nearest, Tests},
    {"spanTexPerspCopyBilinear", "spanTexPerspCopyBilinearZ", TexPersp, None, Copy, Bilinear, Writes},
    {"spanTexPerspHalfBilinear", "spanTexPerspHalfBilinearZ", TexPersp, None, Half, Bilinear, Tests},
    {"spanTexPerspBlendBilinear", "spanTexPerspBlendBilinearZ", TexPersp, None, Blend, Bilinear, Tests},
    {"spanTexPerspAddBilinear", "spanTexPerspAddBilinearZ", TexPersp, None, Add, Bilinear, Tests},
    {"spanTexPerspAddOpacityBilinear", "spanTexPerspAddOpacityBilinearZ", TexPersp, None, AddOpacity, Bilinear, Tests},
    {"spanTexPerspSubBilinear", "spanTexPerspSubBilinearZ", TexPersp, None, Sub, Bilinear, Tests},
    {"spanTexPerspSubOpacityBilinear", "spanTexPerspSubOpacityBilinearZ", TexPersp, None, SubOpacity, Bilinear, Tests},

    {"spanTexAffineCopy", "spanTexAffineCopyZ", TexAffine, None, Copy, Nearest, Writes},
    {"spanTexAffineHalf", "spanTexAffineHalfZ", TexAffine, None, Half, Nearest, Tests},
    {"spanTexAffineBlend", "spanTexAffineBlendZ", TexAffine, None, Blend, Nearest, Tests},
    {"spanTexAffineAdd", "spanTexAffineAddZ", TexAffine, None, Add, Nearest, Tests},
    {"spanTexAffineAddOpacity", "spanTexAffineAddOpacityZ", TexAffine, None, AddOpacity, Nearest, Tests},
    {"spanTexAffineCopyTiled", "spanTexAffineCopyTiledZ", TexAffine, None, Copy, Tiled, Writes},
    {"spanTexAffineHalfTiled", "spanTexAffineHalfTiledZ", TexAffine, None, Half, Tiled, Tests},
    {"spanTexAffineBlendTiled", "spanTexAffineBlendTiledZ", TexAffine, None, Blend, Tiled, Tests},
    {"spanTexAffineAddTiled", "spanTexAffineAddTiledZ", TexAffine, None, Add, Tiled, Tests},
    {"spanTexAffineAddOpacityTiled", "spanTexAffineAddOpacityTiledZ", TexAffine, None, AddOpacity, Tiled, Tests},
    {"spanTexAffineCopyBilinear", "spanTexAffineCopyBilinearZ", TexAffine, None, Copy, Bilinear, Writes},
    {"spanTexAffineHalfBilinear", "spanTexAffineHalfBilinearZ", TexAffine, None, Half, Bilinear, Tests},
    {"spanTexAffineBlendBilinear", "spanTexAffineBlendBilinearZ", TexAffine, None, Blend, Bilinear, Tests},
    {"spanTexAffineAddBilinear", "spanTexAffineAddBilinearZ", TexAffine, None, Add, Bilinear, Tests},
    {"spanTexAffineAddOpacityBilinear", "spanTexAffineAddOpacityBilinearZ", TexAffine, None, AddOpacity, Bilinear, Tests},
    // Installed for subtractive affine faces, which are not drawn.
    {"spanTexAffineNone", "spanTexAffineNoneZ", TexAffine, None, Nothing, NoTexture, Tests},

    {"spanTexColorMinusCopy", "spanTexColorMinusCopyZ", TexColor, Minus, Copy, Nearest, Writes},
    {"spanTexColorMinusHalf", "spanTexColorMinusHalfZ", TexColor, Minus, Half, Nearest, Tests},
    {"spanTexColorMinusBlend", "spanTexColorMinusBlendZ", TexColor, Minus, Blend, Nearest, Tests},
    {"spanTexColorMinusAdd", "spanTexColorMinusAddZ", TexColor, Minus, Add, Nearest, Tests},
    {"spanTexColorMinusSub", "spanTexColorMinusSubZ", TexColor, Minus, Sub, Nearest, Tests},
    {"spanTexColorMinusCopyBilinear", "spanTexColorMinusCopyBilinearZ", TexColor, Minus, Copy, Bilinear, Writes},
    {"spanTexColorMinusHalfBilinear", "spanTexColorMinusHalfBilinearZ", TexColor, Minus, Half, Bilinear, Tests},
    {"spanTexColorMinusBlendBilinear", "spanTexColorMinusBlendBilinearZ", TexColor, Minus, Blend, Bilinear, Tests},
    {"spanTexColorMinusAddBilinear", "spanTexColorMinusAddBilinearZ", TexColor, Minus, Add, Bilinear, Tests},
    {"spanTexColorMinusSubBilinear", "spanTexColorMinusSubBilinearZ", TexColor, Minus, Sub, Bilinear, Tests},
    {"spanTexColorMaskCopy", "spanTexColorMaskCopyZ", TexColor, Mask, Copy, Nearest, Writes},
    {"spanTexColorMaskHalf", "spanTexColorMaskHalfZ", TexColor, Mask, Half, Nearest, Tests},
    {"spanTexColorMaskBlend", "spanTexColorMaskBlendZ", TexColor, Mask, Blend, Nearest, Tests},
    {"spanTexColorMaskAdd", "spanTexColorMaskAddZ", TexColor, Mask, Add, Nearest, Tests},
    {"spanTexColorMaskSub", "spanTexColorMaskSubZ", TexColor, Mask, Sub, Nearest, Tests},
    {"spanTexColorAlphaMap", "spanTexColorAlphaMapZ", TexColor, AlphaMap, Normal, Nearest, Tests},
    {"spanTexColorAlphaMapAdd", "spanTexColorAlphaMapAddZ", TexColor, AlphaMap, Add, Nearest, Tests},
    {"spanTexColorAlphaMapSub", "spanTexColorAlphaMapSubZ", TexColor, AlphaMap, Sub, Nearest, Tests},
    {"spanTexColorAlphaMapBilinear", "spanTexColorAlphaMapBilinearZ", TexColor, AlphaMap, Normal, Bilinear, Tests},
    {"spanTexColorAlphaMapAddBilinear", "spanTexColorAlphaMapAddBilinearZ", TexColor, AlphaMap, Add, Bilinear, Tests},
    {"spanTexColorAlphaMapSubBilinear", "spanTexColorAlphaMapSubBilinearZ", TexColor, AlphaMap, Sub, Bilinear, Tests},
};

// The number of rows, taken from the array itself, so it follows any added or removed row without
// a separate edit. Valid row indexes run from 0 to COUNT - 1.
inline constexpr size_t COUNT = sizeof(ROWS) / sizeof(ROWS[0]);

}  // namespace SpanRows
