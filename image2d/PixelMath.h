// Per-channel arithmetic on 32-bit pixels. All four bytes (blue, green, red
// and the top byte X) are independent unsigned 8-bit channels; nothing
// carries from one byte into the next.
#pragma once

#include <cmath>
#include <cstdint>

namespace PixelMath {

// The high byte of each channel times an 8-bit weight: floor(c * w / 256).
inline uint32_t scale(uint32_t p, uint32_t w)
{
    uint32_t rb = (((p & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    uint32_t ga = ((((p >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    return rb | (ga << 8);
}

// Each channel weighted by the same channel of a map pixel.
inline uint32_t scaleByMap(uint32_t p, uint32_t m)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t c = (p >> shift) & 0xFFu;
        uint32_t w = (m >> shift) & 0xFFu;
        out |= ((c * w) >> 8) << shift;
    }
    return out;
}

// (d >> 1) + (s >> 1) per channel: each halved first, then added.
inline uint32_t average(uint32_t d, uint32_t s)
{
    return ((d >> 1) & 0x7F7F7F7Fu) + ((s >> 1) & 0x7F7F7F7Fu);
}

// min(255, d + s) per channel.
inline uint32_t addSaturate(uint32_t d, uint32_t s)
{
    uint32_t sum = (d & 0x7F7F7F7Fu) + (s & 0x7F7F7F7Fu);
    uint32_t carry = ((d & s) | ((d | s) & sum)) & 0x80808080u;
    uint32_t mask = (carry >> 7) * 0xFFu;
    return ((sum ^ ((d ^ s) & 0x80808080u)) | mask);
}

// max(0, d - s) per channel.
inline uint32_t subSaturate(uint32_t d, uint32_t s)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int c = static_cast<int>((d >> shift) & 0xFFu) - static_cast<int>((s >> shift) & 0xFFu);
        out |= static_cast<uint32_t>(c < 0 ? 0 : c) << shift;
    }
    return out;
}

// An opacity becomes the weight round(alpha * 255), ties to even. The product
// is formed in double: the platform the shows were made on kept it in extended
// precision, so 0.3f * 255 gives 76.500003 and rounds to 77.
inline uint32_t opacityWeight(float alpha)
{
    double w = static_cast<double>(alpha) * 255.0;
    if (!(w > 0.0))
        return 0;
    if (w >= 255.0)
        return 255;
    return static_cast<uint32_t>(std::nearbyint(w));
}

// (d + s) >> 1 per channel: summed first, then halved, so 255 and 255 stay
// 255 (unlike average, which halves each side first and gives 254).
inline uint32_t halfSum(uint32_t d, uint32_t s)
{
    return (d & s) + (((d ^ s) >> 1) & 0x7F7F7F7Fu);
}

// Bilinear mix of four texels with 12-bit fractions fx, fy (0..4095): the
// weights are floor((4096 - fx)(4096 - fy) / 65536) and its three sisters,
// each 0..256 and summing to at most 256, so per channel
// (c00 w00 + c01 w01 + c10 w10 + c11 w11) >> 8 never passes 255 and two
// channels can share one 32-bit word without carrying into each other.
inline uint32_t bilinear(uint32_t c00, uint32_t c01, uint32_t c10, uint32_t c11, uint32_t fx, uint32_t fy)
{
    uint32_t w00 = ((4096u - fx) * (4096u - fy)) >> 16;
    uint32_t w01 = (fx * (4096u - fy)) >> 16;
    uint32_t w10 = ((4096u - fx) * fy) >> 16;
    uint32_t w11 = (fx * fy) >> 16;
    uint32_t rb = (c00 & 0x00FF00FFu) * w00 + (c01 & 0x00FF00FFu) * w01 + (c10 & 0x00FF00FFu) * w10
                  + (c11 & 0x00FF00FFu) * w11;
    uint32_t ga = ((c00 >> 8) & 0x00FF00FFu) * w00 + ((c01 >> 8) & 0x00FF00FFu) * w01
                  + ((c10 >> 8) & 0x00FF00FFu) * w10 + ((c11 >> 8) & 0x00FF00FFu) * w11;
    return ((rb >> 8) & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

}  // namespace PixelMath
