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

}  // namespace PixelMath
