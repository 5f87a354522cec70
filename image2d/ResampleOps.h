// Building blocks shared by the zoom loops and the rotation spans: which words
// of a picture may be read, how a sample is fetched (nearest or bilinear), and
// what each operation does to a destination pixel. The loops and spans are
// these pieces put together by templates, one instantiation per named routine.
#pragma once

#include "image2d/CImage32.h"
#include "image2d/PixelMath.h"

#include <cmath>
#include <cstdint>

namespace Resample {

// The words of an image that a sampler may read, as indices relative to its
// first pixel. An owned picture may be read into its zeroed guard rows (the
// bilinear fetch reads the row below the last one); wrapped memory only within
// the picture. The guarded reads give 0 outside, as a guard row would.
struct Readable {
    const uint32_t* pixels = nullptr;
    int64_t lo = 0;
    int64_t hi = 0;  // one past the last readable index

    bool covers(int64_t first, int64_t last) const { return pixels && first >= lo && last < hi; }
    uint32_t guarded(int64_t i) const { return (i >= lo && i < hi) ? pixels[i] : 0u; }
};

inline Readable readableOf(const CImage32* image)
{
    Readable r;
    if (!image || !image->hasPixels())
        return r;
    int64_t w = image->getWidth();
    int64_t h = image->getHeight();
    int64_t g = image->guardRows();
    r.pixels = image->getPixels();
    r.lo = -g * w;
    r.hi = (h + g) * w;
    return r;
}

template <bool Guarded>
inline uint32_t readWord(const Readable& r, int64_t i)
{
    if constexpr (Guarded)
        return r.guarded(i);
    else
        return r.pixels[i];
}

// How an operation is weighted: not at all, by the call's constant opacity,
// or per channel by the alpha map's texel at the sample's index.
enum class Weight { None, Opacity, Map };

// Nearest sampling: coordinates in 16.16, the texel is (u >> 16, v >> 16).
struct Nearest {
    static constexpr bool bilinear = false;
    static constexpr int fractionBits = 16;
    // The last word the fetch of a texel reads, from the texel's index.
    static constexpr int64_t reach(int64_t /*stride*/) { return 0; }

    template <bool Guarded>
    static uint32_t fetch(const Readable& src, int64_t stride, int32_t u, int32_t v, int64_t& index)
    {
        index = static_cast<int64_t>(v >> 16) * stride + (u >> 16);
        return readWord<Guarded>(src, index);
    }
};

// Bilinear sampling: coordinates in 20.12; the texel right of the sample is
// the next word in memory (the next row's first pixel past the last column)
// and the lower pair is one row further, with no clamping.
struct Bilinear {
    static constexpr bool bilinear = true;
    static constexpr int fractionBits = 12;
    static constexpr int64_t reach(int64_t stride) { return stride + 1; }

    template <bool Guarded>
    static uint32_t fetch(const Readable& src, int64_t stride, int32_t u, int32_t v, int64_t& index)
    {
        index = static_cast<int64_t>(v >> 12) * stride + (u >> 12);
        uint32_t fx = static_cast<uint32_t>(u) & 4095u;
        uint32_t fy = static_cast<uint32_t>(v) & 4095u;
        return PixelMath::bilinear(readWord<Guarded>(src, index), readWord<Guarded>(src, index + 1),
                                   readWord<Guarded>(src, index + stride),
                                   readWord<Guarded>(src, index + stride + 1), fx, fy);
    }
};

// The operations: d the destination pixel, s the sample, w the weight (the
// integer opacity a, or the map pixel m). Every byte is one channel.
struct Copy {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t, uint32_t s, uint32_t) { return s; }
};

struct Average {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::halfSum(d, s); }
};

// s * a / 256 + d * (255 - a) / 256: the two quotients never sum past 254.
struct Blend {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::scale(s, a) + PixelMath::scale(d, 255u - a);
    }
};

// The map's complement ~m is 255 - m in every byte at once.
struct BlendMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::scaleByMap(s, m) + PixelMath::scaleByMap(d, ~m);
    }
};

struct Add {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::addSaturate(d, s); }
};

struct AddOpacity {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a) { return PixelMath::addSaturate(d, PixelMath::scale(s, a)); }
};

struct AddMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::addSaturate(d, PixelMath::scaleByMap(s, m));
    }
};

struct Sub {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::subSaturate(d, s); }
};

struct SubOpacity {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a) { return PixelMath::subSaturate(d, PixelMath::scale(s, a)); }
};

struct SubMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::subSaturate(d, PixelMath::scaleByMap(s, m));
    }
};

// A float to 16.16 (or any scale), rounded to nearest, ties to even; false
// for a NaN, an infinity or a value that does not fit 32 bits, which the
// callers treat as nothing to draw.
inline bool toFixed(double value, double scale, int32_t& out)
{
    double v = std::nearbyint(value * scale);
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace Resample
