// A slow reference for the resampling blitters, written from the per-channel
// formulas one channel at a time, and the seeded random pictures the tests
// feed both the blitters and the reference.
#pragma once

#include "image2d/CImage32.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace reference {

inline uint32_t grey(uint32_t v) { return v * 0x01010101u; }

// Channels biased towards 0 and 255, where saturation and rounding bite.
inline uint32_t randomPixel(std::mt19937& rng)
{
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t r = rng() % 8;
        uint32_t c = r == 0 ? 0u : r == 1 ? 255u : static_cast<uint32_t>(rng() % 256);
        p |= c << (8 * i);
    }
    return p;
}

// The image's own fill is another file's work; the tests need only this.
inline void fillWith(CImage32& image, uint32_t colour)
{
    std::fill_n(image.getPixels(), image.pixelCount(), colour);
}

inline void fillRandom(CImage32& image, std::mt19937& rng)
{
    uint32_t* p = image.getPixels();
    for (size_t i = 0; i < image.pixelCount(); ++i)
        p[i] = randomPixel(rng);
}

inline std::vector<uint32_t> pixelsOf(const CImage32& image)
{
    return std::vector<uint32_t>(image.getPixels(), image.getPixels() + image.pixelCount());
}

enum class RefOp { Copy, Average, Blend, Add, Sub };
enum class RefWeight { None, Alpha, Map };

// A word of an image by its index from the first pixel: owned pictures can
// be read two rows above and below; anything beyond the allocation reads 0.
inline uint32_t refRead(const CImage32& image, int64_t index)
{
    int64_t w = image.getWidth();
    int64_t g = image.guardRows();
    if (index < -g * w || index >= (image.getHeight() + g) * w)
        return 0;
    return image.getPixels()[index];
}

inline uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; }

inline uint32_t refBilinear(const CImage32& src, int64_t u12, int64_t v12, int64_t& index)
{
    int64_t w = src.getWidth();
    int64_t tx = u12 >> 12;
    int64_t ty = v12 >> 12;
    int64_t fx = u12 & 4095;
    int64_t fy = v12 & 4095;
    int64_t w00 = ((4096 - fx) * (4096 - fy)) >> 16;
    int64_t w01 = (fx * (4096 - fy)) >> 16;
    int64_t w10 = ((4096 - fx) * fy) >> 16;
    int64_t w11 = (fx * fy) >> 16;
    index = ty * w + tx;
    uint32_t c00 = refRead(src, index);
    uint32_t c01 = refRead(src, index + 1);
    uint32_t c10 = refRead(src, index + w);
    uint32_t c11 = refRead(src, index + w + 1);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        int64_t s = (channel(c00, c) * w00 + channel(c01, c) * w01 + channel(c10, c) * w10 + channel(c11, c) * w11) >> 8;
        out |= static_cast<uint32_t>(s) << (8 * c);
    }
    return out;
}

inline uint32_t refCombine(RefOp op, RefWeight weight, uint32_t d, uint32_t s, uint32_t a, uint32_t m)
{
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        int64_t dc = channel(d, c);
        int64_t sc = channel(s, c);
        int64_t wc = weight == RefWeight::Map ? channel(m, c) : a;
        int64_t r = 0;
        switch (op) {
        case RefOp::Copy: r = sc; break;
        case RefOp::Average: r = (dc + sc) >> 1; break;
        case RefOp::Blend: r = sc * wc / 256 + dc * (255 - wc) / 256; break;
        case RefOp::Add: r = std::min<int64_t>(255, dc + (weight == RefWeight::None ? sc : sc * wc / 256)); break;
        case RefOp::Sub: r = std::max<int64_t>(0, dc - (weight == RefWeight::None ? sc : sc * wc / 256)); break;
        }
        out |= static_cast<uint32_t>(r) << (8 * c);
    }
    return out;
}

}  // namespace reference
