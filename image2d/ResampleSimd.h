// The packed form of a resampled row, shared by the zoom loops and the
// rotation spans: four destination pixels a step, their positions stepped in
// fixed point, their texels loaded one by one (SSE2 has no gather), the
// bilinear mix and the operation done on all four at once. It gives the same
// bytes as samplePixel pixel by pixel, and runs only where every read lies
// inside the readable words; the guarded reads stay with the portable loops.
#pragma once

#include "image2d/ResampleOps.h"
#include "image2d/SimdPixel.h"

#include <cstdint>

namespace Resample {

// Whether count destination words from d share memory with the readable
// words of a picture. The one-pixel loops may then read a texel they have
// just written, which a step that reads four before writing four would not.
inline bool overlaps(const Readable& r, const uint32_t* d, int64_t count)
{
    if (!r.pixels || !d || count <= 0)
        return false;
    auto base = static_cast<int64_t>(reinterpret_cast<uintptr_t>(r.pixels));
    auto first = static_cast<int64_t>(reinterpret_cast<uintptr_t>(d));
    int64_t lo = base + r.lo * 4;
    int64_t hi = base + r.hi * 4;
    return first < hi && first + count * 4 > lo;
}

#if PLAYER_SIMD_SSE2

namespace Packed {

// Four words at four indices as one register, lane k from idx[k].
inline __m128i gather4(const uint32_t* p, const int64_t (&idx)[4])
{
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(p[idx[0]]));
    __m128i b = _mm_cvtsi32_si128(static_cast<int>(p[idx[1]]));
    __m128i c = _mm_cvtsi32_si128(static_cast<int>(p[idx[2]]));
    __m128i d = _mm_cvtsi32_si128(static_cast<int>(p[idx[3]]));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

// One pixel of the bilinear mix: pair holds its texels interleaved byte by
// byte, c00 with c10 then c01 with c11; left and right the weight pairs
// w00 | w10 << 16 and w01 | w11 << 16 in every 32-bit lane. Each channel's
// c00 w00 + c10 w10 + c01 w01 + c11 w11 comes out whole in a 32-bit lane
// (at most 255 * 256), and >> 8 is the floor of the one-pixel form.
inline __m128i mixOne(__m128i pair, __m128i left, __m128i right)
{
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(Simd::widenLow(pair), left),
                                _mm_madd_epi16(Simd::widenHigh(pair), right));
    return _mm_srli_epi32(sum, 8);
}

// The samples of four pixels: the texels at idx[k] and, for bilinear, the
// fractions of u4 and v4 (the positions in 32-bit lanes).
template <class Fetch>
inline __m128i fetch4(const uint32_t* p, int64_t stride, const int64_t (&idx)[4], __m128i u4, __m128i v4)
{
    if constexpr (!Fetch::bilinear) {
        (void)stride;
        (void)u4;
        (void)v4;
        return gather4(p, idx);
    } else {
        // (4096 - fx)(4096 - fy) >> 16 and its sisters: the factors fit 16
        // bits (1..4096) and the high half of their product is the weight.
        const __m128i fraction = _mm_set1_epi32(4095);
        const __m128i one = _mm_set1_epi32(4096);
        __m128i fx = _mm_and_si128(u4, fraction);
        __m128i fy = _mm_and_si128(v4, fraction);
        __m128i gx = _mm_sub_epi32(one, fx);
        __m128i gy = _mm_sub_epi32(one, fy);
        __m128i left = _mm_or_si128(_mm_mulhi_epu16(gx, gy), _mm_slli_epi32(_mm_mulhi_epu16(gx, fy), 16));
        __m128i right = _mm_or_si128(_mm_mulhi_epu16(fx, gy), _mm_slli_epi32(_mm_mulhi_epu16(fx, fy), 16));

        // The right texel is the next word, so each row's pair is one 64-bit load.
        auto pixel = [&](int64_t i, __m128i l, __m128i r) {
            return mixOne(_mm_unpacklo_epi8(Simd::load2(p + i), Simd::load2(p + i + stride)), l, r);
        };
        __m128i mix01 = _mm_packs_epi32(
            pixel(idx[0], _mm_shuffle_epi32(left, _MM_SHUFFLE(0, 0, 0, 0)),
                  _mm_shuffle_epi32(right, _MM_SHUFFLE(0, 0, 0, 0))),
            pixel(idx[1], _mm_shuffle_epi32(left, _MM_SHUFFLE(1, 1, 1, 1)),
                  _mm_shuffle_epi32(right, _MM_SHUFFLE(1, 1, 1, 1))));
        __m128i mix23 = _mm_packs_epi32(
            pixel(idx[2], _mm_shuffle_epi32(left, _MM_SHUFFLE(2, 2, 2, 2)),
                  _mm_shuffle_epi32(right, _MM_SHUFFLE(2, 2, 2, 2))),
            pixel(idx[3], _mm_shuffle_epi32(left, _MM_SHUFFLE(3, 3, 3, 3)),
                  _mm_shuffle_epi32(right, _MM_SHUFFLE(3, 3, 3, 3))));
        return _mm_packus_epi16(mix01, mix23);
    }
}

inline __m128i positions4(uint32_t p, uint32_t step)
{
    return _mm_setr_epi32(static_cast<int>(p), static_cast<int>(p + step), static_cast<int>(p + 2 * step),
                          static_cast<int>(p + 3 * step));
}

}  // namespace Packed

// count pixels from d, the first sampled at (u, v) and each next one (du, dv)
// further, all in the fetch's fixed point; w the integer opacity. Turned
// spans step v per pixel, zoom rows keep it (dv is then ignored). With ZTest
// a pixel whose depth entry zrow[i] is above z keeps its value. Every read
// must lie inside src (and map) and d must not overlap them.
template <class Op, class Fetch, bool Turned, bool ZTest>
void packedRow(const Readable& src, const Readable& map, int64_t stride, uint32_t u, uint32_t v, uint32_t du,
               uint32_t dv, uint32_t w, uint32_t* d, int count, const uint32_t* zrow = nullptr, uint32_t z = 0)
{
    constexpr int fb = Fetch::fractionBits;
    const uint32_t* p = src.pixels;
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - w));
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i depth = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(z)), sign);
    __m128i u4 = Packed::positions4(u, du);
    __m128i v4 = Turned ? Packed::positions4(v, dv) : _mm_set1_epi32(static_cast<int>(v));
    const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * du));
    const __m128i dv4 = _mm_set1_epi32(static_cast<int>(4 * dv));
    const int64_t rowBase = static_cast<int64_t>(static_cast<int32_t>(v) >> fb) * stride;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        int64_t idx[4];
        for (int k = 0; k < 4; ++k) {
            int64_t row = rowBase;
            if constexpr (Turned) {
                row = static_cast<int64_t>(static_cast<int32_t>(v) >> fb) * stride;
                v += dv;
            }
            idx[k] = row + (static_cast<int32_t>(u) >> fb);
            u += du;
        }
        __m128i s = Packed::fetch4<Fetch>(p, stride, idx, u4, v4);
        __m128i wk = weight;
        if constexpr (Op::weight == Weight::Map)
            wk = Packed::gather4(map.pixels, idx);
        __m128i old = Simd::load(d + i);
        __m128i out = Op::apply4(old, s, wk, rest);
        if constexpr (ZTest) {
            // Unsigned zrow[i] > z as a signed compare with both sign bits flipped.
            __m128i keep = _mm_cmpgt_epi32(_mm_xor_si128(Simd::load(zrow + i), sign), depth);
            out = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, out));
        }
        Simd::store(d + i, out);
        u4 = _mm_add_epi32(u4, du4);
        if constexpr (Turned)
            v4 = _mm_add_epi32(v4, dv4);
    }
    for (; i < count; ++i, u += du) {
        if constexpr (ZTest) {
            if (zrow[i] > z) {
                if constexpr (Turned)
                    v += dv;
                continue;
            }
        }
        samplePixel<Op, Fetch, false>(src, map, stride, u, v, w, d + i);
        if constexpr (Turned)
            v += dv;
    }
}

#endif

}  // namespace Resample
