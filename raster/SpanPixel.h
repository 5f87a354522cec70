// Per-pixel pieces of the span routines: the operations that combine a colour
// with the target, the texel combines, and the three texel fetches. All four
// bytes of a pixel, the top one included, are independent 8-bit channels.
#pragma once

#include "image2d/PixelMath.h"
#include "raster/SpanTypes.h"

#include <cstdint>

namespace SpanPixel {

// floor(c * w / 256) per channel for a 16-bit weight, as packed 16-bit
// products keep it: the low 16 bits of c * w, then their high byte. For
// w <= 256 this is the plain formula; larger weights (intensities beyond the
// palette's range) give the same wrapped bytes on every machine.
inline uint32_t scaleWide(uint32_t p, uint32_t w)
{
    if (w <= 256u)
        return PixelMath::scale(p, w);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t c = (p >> shift) & 0xFFu;
        out |= (((c * w) & 0xFFFFu) >> 8) << shift;
    }
    return out;
}

// floor(c * A / 256) + floor(d * (255 - A) / 256): the two products are
// truncated apart and their high bytes added byte by byte. With A <= 255 the
// sum is at most 254 and never carries.
inline uint32_t blend(uint32_t c, uint32_t d, uint32_t a)
{
    return PixelMath::scale(c, a) + PixelMath::scale(d, 255u - a);
}

// The same with a 16-bit weight; 255 - w is taken as a 16-bit number and the
// bytes add with wrap-around, as the packed form does.
inline uint32_t blendWide(uint32_t c, uint32_t d, uint32_t w)
{
    if (w <= 255u)
        return blend(c, d, w);
    uint32_t rest = (255u - w) & 0xFFFFu;
    uint32_t x = scaleWide(c, w);
    uint32_t y = scaleWide(d, rest);
    return (((x & 0x00FF00FFu) + (y & 0x00FF00FFu)) & 0x00FF00FFu)
           | (((x & 0xFF00FF00u) + (y & 0xFF00FF00u)) & 0xFF00FF00u);
}

// Each channel of c weighted by the same channel of t, the rest of d by the
// complement: floor(c * t / 256) + floor(d * (255 - t) / 256).
inline uint32_t blendByMap(uint32_t c, uint32_t d, uint32_t t)
{
    return PixelMath::scaleByMap(c, t) + PixelMath::scaleByMap(d, ~t);
}

// The texel nearest below 16.16 coordinates u, v; both repeat, negative ones included.
inline uint32_t fetchNearest(const SpanContext& ctx, const uint32_t* texels, uint32_t u, uint32_t v)
{
    uint32_t U = static_cast<uint32_t>(static_cast<int32_t>(u) >> 16);
    uint32_t V = static_cast<uint32_t>(static_cast<int32_t>(v) >> 16);
    uint32_t index = ((V & static_cast<uint32_t>(ctx.maskV)) << ctx.shiftU) + (U & static_cast<uint32_t>(ctx.maskU));
    return texels[index];
}

// The four texels around 20.12 coordinates u, v. The right and lower
// neighbours are not wrapped: the last column blends with the next row's
// first texel and the last row with the zeroed guard row below the image.
inline uint32_t fetchBilinear(const SpanContext& ctx, const uint32_t* texels, uint32_t u, uint32_t v)
{
    uint32_t fu = u & 0xFFFu;
    uint32_t fv = v & 0xFFFu;
    uint32_t U = static_cast<uint32_t>(static_cast<int32_t>(u) >> 12);
    uint32_t V = static_cast<uint32_t>(static_cast<int32_t>(v) >> 12);
    uint32_t index = ((V & static_cast<uint32_t>(ctx.maskV)) << ctx.shiftU) + (U & static_cast<uint32_t>(ctx.maskU));
    const uint32_t* t = texels + index;
    const uint32_t* below = t + ctx.texWidth;
    return PixelMath::bilinear(t[0], t[1], below[0], below[1], fu, fv);
}

// The tiled copy keeps texel (x, y) at ((x >> 3) << 11) | (y << 3) | (x & 7).
// u and v travel packed so that one addition of the two words gives that
// index in the top 16 bits:
//   PU: u's fraction (top 15 bits) in 0-14, integer bits 0-2 in 16-18 and
//       bits 3-7 in 27-31;
//   PV: v's fraction (top 15 bits) in 0-14, integer bits 0-7 in 19-26.
// The steps are packed alike with the gap bits set, so a carry out of one
// field runs through the gap into the next; the masks after each step clear
// the gaps again. The lowest fraction bit of start and step is dropped.
inline uint32_t packTiledU(int32_t u)
{
    uint32_t x = static_cast<uint32_t>(u);
    return (static_cast<uint32_t>(u >> 1) & 0x7FFFu) | (x & 0x70000u) | ((x & 0xFFF80000u) << 8);
}

inline uint32_t packTiledV(int32_t v)
{
    uint32_t x = static_cast<uint32_t>(v);
    return (static_cast<uint32_t>(v >> 1) & 0x7FFFu) | ((x & 0xFF0000u) << 3);
}

inline uint32_t packTiledStepU(int32_t du)
{
    uint32_t x = static_cast<uint32_t>(du);
    return (static_cast<uint32_t>(du >> 1) & 0x7FFFu) | (x & 0x70000u) | (((x & 0xFFFFF880u) | 0x7F880u) << 8);
}

inline uint32_t packTiledStepV(int32_t dv)
{
    uint32_t x = static_cast<uint32_t>(dv);
    return (static_cast<uint32_t>(dv >> 1) & 0x7FFFu) | (((x & 0xFF0000u) | 0xF000u) << 3);
}

constexpr uint32_t TILED_MASK_U = 0xF8077FFFu;
constexpr uint32_t TILED_MASK_V = 0x07F87FFFu;

}  // namespace SpanPixel
