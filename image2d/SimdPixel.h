// Packed 8- and 16-bit helpers for the fast forms of the pixel routines. On
// x86-64 SSE2 is always there, so the choice is made when compiling; other
// processors build only the portable loops, which are also the reference that
// every fast form must match byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#define PLAYER_SIMD_SSE2 1
#include <emmintrin.h>
#endif

namespace Simd {

// True when the two word ranges share memory without being the very same
// range. Element-wise loops may run in place, but a shifted overlap would make
// a wide step read words that a scalar loop had already rewritten.
inline bool overlapsShifted(const uint32_t* a, const uint32_t* b, size_t n)
{
    if (a == b || !a || !b)
        return false;
    auto x = reinterpret_cast<uintptr_t>(a);
    auto y = reinterpret_cast<uintptr_t>(b);
    size_t bytes = n * sizeof(uint32_t);
    return x < y + bytes && y < x + bytes;
}

#if PLAYER_SIMD_SSE2

inline __m128i load(const uint32_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store(uint32_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Two pixels (64 bits).
inline __m128i load2(const uint32_t* p)
{
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline void store2(uint32_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

inline __m128i load1(const uint32_t* p)
{
    return _mm_cvtsi32_si128(static_cast<int>(*p));
}

inline void store1(uint32_t* p, __m128i v)
{
    *p = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// The low or high two pixels of a register as 16-bit lanes, one per channel.
inline __m128i widenLow(__m128i v)
{
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

inline __m128i widenHigh(__m128i v)
{
    return _mm_unpackhi_epi8(v, _mm_setzero_si128());
}

// The same, each channel moved up eight bits (c * 256): ready for a high-half
// multiply, since pmulhuw(c * 256, w) = floor(c * w / 256).
inline __m128i widenLowShifted(__m128i v)
{
    return _mm_unpacklo_epi8(_mm_setzero_si128(), v);
}

inline __m128i widenHighShifted(__m128i v)
{
    return _mm_unpackhi_epi8(_mm_setzero_si128(), v);
}

// floor(c * w / 256) per channel for four pixels; w 0..255 in every 16-bit
// lane (a constant weight) or one lane per channel (a map).
inline __m128i scale(__m128i pixels, __m128i weightLow, __m128i weightHigh)
{
    __m128i lo = _mm_mulhi_epu16(widenLowShifted(pixels), weightLow);
    __m128i hi = _mm_mulhi_epu16(widenHighShifted(pixels), weightHigh);
    return _mm_packus_epi16(lo, hi);
}

inline __m128i scale(__m128i pixels, __m128i weight)
{
    return scale(pixels, weight, weight);
}

// floor(c * m / 256) with m the same channel of the map pixel.
inline __m128i scaleByMap(__m128i pixels, __m128i map)
{
    return scale(pixels, widenLow(map), widenHigh(map));
}

// (d >> 1) + (s >> 1) per channel; each half is at most 127, so no byte
// carries into the next.
inline __m128i average(__m128i d, __m128i s)
{
    const __m128i low7 = _mm_set1_epi8(0x7F);
    __m128i hd = _mm_and_si128(_mm_srli_epi16(d, 1), low7);
    __m128i hs = _mm_and_si128(_mm_srli_epi16(s, 1), low7);
    return _mm_add_epi8(hd, hs);
}

// min(x, limit) for unsigned 16-bit lanes (SSE2 has only the signed minimum).
inline __m128i minU16(__m128i x, __m128i limit)
{
    return _mm_sub_epi16(x, _mm_subs_epu16(x, limit));
}

// Every 16-bit lane of a pixel's four channels set to the 32-bit value held
// in the low half of its lane pair: [a, b, c, d] as 32-bit lanes, values
// 0..65535, to 16-bit lanes a a a a b b b b (for lanes 0 and 1).
inline __m128i broadcastPair(__m128i twoWeights)
{
    __m128i w = _mm_shuffle_epi32(twoWeights, _MM_SHUFFLE(1, 1, 0, 0));
    return _mm_or_si128(w, _mm_slli_epi32(w, 16));
}

#endif

}  // namespace Simd
