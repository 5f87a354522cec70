// Building blocks shared by the zoom loops and the rotation spans: which words
// of a picture may be read, how a sample is fetched (nearest or bilinear), and
// what each operation does to a destination pixel. The loops and spans are
// these pieces put together by templates, one instantiation per named routine.
#pragma once

#include "image2d/CImage32.h"
#include "image2d/PixelMath.h"
#include "image2d/SimdPixel.h"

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
// integer opacity a, or the map pixel m). Every byte is one channel. With
// SSE2 each also has apply4, the same on four pixels at once: for Opacity a
// holds the weight in every 16-bit lane and rest 255 - a, for Map m holds
// the four map pixels.
struct Copy {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t, uint32_t s, uint32_t) { return s; }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i, __m128i s, __m128i, __m128i) { return s; }
#endif
};

struct Average {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::halfSum(d, s); }
#if PLAYER_SIMD_SSE2
    // Summed then halved per byte: (d & s) + ((d ^ s) >> 1), no carry between bytes.
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i)
    {
        __m128i half = _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(d, s), 1), _mm_set1_epi8(0x7F));
        return _mm_add_epi8(_mm_and_si128(d, s), half);
    }
#endif
};

// s * a / 256 + d * (255 - a) / 256: the two quotients never sum past 254.
struct Blend {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::scale(s, a) + PixelMath::scale(d, 255u - a);
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i a, __m128i rest)
    {
        return _mm_add_epi8(Simd::scale(s, a), Simd::scale(d, rest));
    }
#endif
};

// The map's complement ~m is 255 - m in every byte at once.
struct BlendMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::scaleByMap(s, m) + PixelMath::scaleByMap(d, ~m);
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i m, __m128i)
    {
        __m128i complement = _mm_xor_si128(m, _mm_set1_epi32(-1));
        return _mm_add_epi8(Simd::scaleByMap(s, m), Simd::scaleByMap(d, complement));
    }
#endif
};

struct Add {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::addSaturate(d, s); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i) { return _mm_adds_epu8(d, s); }
#endif
};

struct AddOpacity {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a) { return PixelMath::addSaturate(d, PixelMath::scale(s, a)); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i a, __m128i)
    {
        return _mm_adds_epu8(d, Simd::scale(s, a));
    }
#endif
};

struct AddMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::addSaturate(d, PixelMath::scaleByMap(s, m));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i m, __m128i)
    {
        return _mm_adds_epu8(d, Simd::scaleByMap(s, m));
    }
#endif
};

struct Sub {
    static constexpr Weight weight = Weight::None;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::subSaturate(d, s); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i) { return _mm_subs_epu8(d, s); }
#endif
};

struct SubOpacity {
    static constexpr Weight weight = Weight::Opacity;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a) { return PixelMath::subSaturate(d, PixelMath::scale(s, a)); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i a, __m128i)
    {
        return _mm_subs_epu8(d, Simd::scale(s, a));
    }
#endif
};

struct SubMap {
    static constexpr Weight weight = Weight::Map;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::subSaturate(d, PixelMath::scaleByMap(s, m));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i m, __m128i)
    {
        return _mm_subs_epu8(d, Simd::scaleByMap(s, m));
    }
#endif
};

// One destination pixel: the sample at (u, v), in the fetch's fixed point,
// combined into *d with the weight w (for a map, its texel at the sample's
// index). The loops and spans all come down to this per pixel.
template <class Op, class Fetch, bool Guarded>
inline void samplePixel(const Readable& src, const Readable& map, int64_t stride, uint32_t u, uint32_t v,
                        uint32_t w, uint32_t* d)
{
    int64_t index;
    uint32_t s = Fetch::template fetch<Guarded>(src, stride, static_cast<int32_t>(u), static_cast<int32_t>(v), index);
    if constexpr (Op::weight == Weight::Map)
        w = readWord<Guarded>(map, index);
    *d = Op::apply(*d, s, w);
}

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
