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
#include <cstring>
#include <type_traits>

#if PLAYER_SIMD_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// A bilinear zoom row four pixels a step, all on the row of v: the texel
// pairs of two pixels in a register, taken apart into their even and odd
// bytes as 16-bit words and weighted there. A weight is at most 256 and a
// pixel's four weights sum to at most 256, so every product and partial sum
// of a channel fits 16 bits and the 32-bit sums of the one-pixel form come
// out the same. Returns how many pixels it did, a multiple of four. Every
// read must lie inside src (and map), and d must not overlap them.
namespace Rows {

// Two pixels' mixes, one per 64-bit half (its low 32 bits), from their texel
// pairs above and below and their weights: w00 w00 w01 w01 above and
// w10 w10 w11 w11 below per half.
inline __m128i mix2(__m128i top, __m128i bottom, __m128i topWeights, __m128i bottomWeights)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    __m128i even = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(top, low), topWeights),
                                 _mm_mullo_epi16(_mm_and_si128(bottom, low), bottomWeights));
    __m128i odd = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(top, 8), topWeights),
                                _mm_mullo_epi16(_mm_srli_epi16(bottom, 8), bottomWeights));
    // The right texel's part onto the left one's.
    even = _mm_add_epi16(even, _mm_srli_epi64(even, 32));
    odd = _mm_add_epi16(odd, _mm_srli_epi64(odd, 32));
    return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, _mm_set1_epi16(-256)));
}

inline __m128i pairs2(const uint32_t* a, const uint32_t* b)
{
    __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(first), reinterpret_cast<const double*>(b)));
}

template <class Op>
int bilinearZoomRow(const Readable& src, const Readable& map, int64_t stride, uint32_t u, uint32_t v, uint32_t du,
                    uint32_t w, uint32_t* d, int count)
{
    const int64_t rowBase = static_cast<int64_t>(static_cast<int32_t>(v) >> 12) * stride;
    const uint32_t* top = src.pixels + rowBase;
    const uint32_t* bottom = top + stride;
    const __m128i fraction = _mm_set1_epi32(4095);
    const __m128i one = _mm_set1_epi32(4096);
    const __m128i fy = _mm_set1_epi16(static_cast<short>(v & 4095u));
    const __m128i gy = _mm_set1_epi16(static_cast<short>(4096u - (v & 4095u)));
    __m128i u4 = Packed::positions4(u, du);
    const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * du));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - w));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        int64_t idx[4];
        for (int k = 0; k < 4; ++k) {
            idx[k] = static_cast<int32_t>(u) >> 12;
            u += du;
        }
        // 4096 - fx and fx as gx gx fx fx per pixel (0 to 4096, 16 bits); the
        // high half of a product is the weight.
        const __m128i fx = _mm_and_si128(u4, fraction);
        const __m128i gf = _mm_or_si128(_mm_sub_epi32(one, fx), _mm_slli_epi32(fx, 16));
        u4 = _mm_add_epi32(u4, du4);
        const __m128i factors01 = _mm_unpacklo_epi16(gf, gf);
        const __m128i factors23 = _mm_unpackhi_epi16(gf, gf);
        const __m128i a = mix2(pairs2(top + idx[0], top + idx[1]), pairs2(bottom + idx[0], bottom + idx[1]),
                               _mm_mulhi_epu16(factors01, gy), _mm_mulhi_epu16(factors01, fy));
        const __m128i b = mix2(pairs2(top + idx[2], top + idx[3]), pairs2(bottom + idx[2], bottom + idx[3]),
                               _mm_mulhi_epu16(factors23, gy), _mm_mulhi_epu16(factors23, fy));
        const __m128i s =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
        if constexpr (std::is_same_v<Op, Copy>) {
            Simd::store(d + i, s);
        } else {
            __m128i wk = weight;
            if constexpr (Op::weight == Weight::Map) {
                const int64_t at[4] = {rowBase + idx[0], rowBase + idx[1], rowBase + idx[2], rowBase + idx[3]};
                wk = Packed::gather4(map.pixels, at);
            }
            Simd::store(d + i, Op::apply4(Simd::load(d + i), s, wk, rest));
        }
    }
    return i;
}

}  // namespace Rows

#endif

#if PLAYER_SIMD_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define PLAYER_RESAMPLE_AVX2 1

namespace Wide {

#define PLAYER_AVX2_TARGET __attribute__((target("avx2")))

// A texel and its right neighbour (64 bits) in every quarter of a register:
// a broadcast load, which takes no shuffle unit.
PLAYER_AVX2_TARGET inline __m256i pairEverywhere(const uint32_t* p)
{
    long long pair;
    std::memcpy(&pair, p, sizeof pair);
    return _mm256_set1_epi64x(pair);
}

// The texel pairs of pixels a, b | c, e, one per quarter.
PLAYER_AVX2_TARGET inline __m256i pairs4(const uint32_t* p, const int64_t (&idx)[8], int a, int b, int c, int e)
{
    const __m256i ab = _mm256_blend_epi32(pairEverywhere(p + idx[a]), pairEverywhere(p + idx[b]), 0x0C);
    const __m256i ce = _mm256_blend_epi32(pairEverywhere(p + idx[c]), pairEverywhere(p + idx[e]), 0xC0);
    return _mm256_blend_epi32(ab, ce, 0xF0);
}

// Four pixels' bilinear mixes, one per quarter, from their texel pairs above
// and below and their weights (w00 w00 w01 w01 above, w10 w10 w11 w11 below,
// 16 bits each). The even bytes of a pair (channels 0 and 2 of both texels)
// and the odd ones are taken apart as 16-bit words; a weight is at most 256
// and a pixel's four weights sum to at most 256, so every product and every
// partial sum of a channel fits 16 bits, and the 32-bit sums of the
// one-pixel form come out the same. Each quarter's low 32 bits end as the
// pixel, its high ones are left over.
PLAYER_AVX2_TARGET inline __m256i mix4(__m256i top, __m256i bottom, __m256i topWeights, __m256i bottomWeights)
{
    const __m256i low = _mm256_set1_epi16(0x00FF);
    __m256i even = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(top, low), topWeights),
                                    _mm256_mullo_epi16(_mm256_and_si256(bottom, low), bottomWeights));
    __m256i odd = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(top, 8), topWeights),
                                   _mm256_mullo_epi16(_mm256_srli_epi16(bottom, 8), bottomWeights));
    // The right texel's part onto the left one's.
    even = _mm256_add_epi16(even, _mm256_srli_epi64(even, 32));
    odd = _mm256_add_epi16(odd, _mm256_srli_epi64(odd, 32));
    return _mm256_or_si256(_mm256_srli_epi16(even, 8), _mm256_and_si256(odd, _mm256_set1_epi16(-256)));
}

// A bilinear zoom row eight pixels a step: positions from u by du in 20.12,
// all on the row of v, combined into d by Op with the weight w (or the map's
// texel at each sample's index). Returns how many pixels it did, a multiple
// of eight; the caller does the rest. Every read must lie inside src (and
// map), and d must not overlap them.
template <class Op>
PLAYER_AVX2_TARGET int bilinearZoomRow(const Readable& src, const Readable& map, int64_t stride, uint32_t u,
                                       uint32_t v, uint32_t du, uint32_t w, uint32_t* d, int count)
{
    const int64_t rowBase = static_cast<int64_t>(static_cast<int32_t>(v) >> 12) * stride;
    const uint32_t* top = src.pixels + rowBase;
    const uint32_t* bottom = top + stride;
    const __m256i fraction = _mm256_set1_epi32(4095);
    const __m256i one = _mm256_set1_epi32(4096);
    const __m256i fy = _mm256_set1_epi16(static_cast<short>(v & 4095u));
    const __m256i gy = _mm256_set1_epi16(static_cast<short>(4096u - (v & 4095u)));
    __m256i u8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                                  _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(du)),
                                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i du8 = _mm256_set1_epi32(static_cast<int>(8 * du));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - w));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        int64_t idx[8];
        for (int k = 0; k < 8; ++k) {
            idx[k] = static_cast<int32_t>(u) >> 12;
            u += du;
        }
        // 4096 - fx and fx per pixel, as gx gx fx fx in each quarter: the
        // pixels 0, 1 | 4, 5 and 2, 3 | 6, 7. The factors fit 16 bits
        // (0..4096) and the high half of a product is the weight.
        const __m256i fx = _mm256_and_si256(u8, fraction);
        const __m256i gf = _mm256_or_si256(_mm256_sub_epi32(one, fx), _mm256_slli_epi32(fx, 16));
        u8 = _mm256_add_epi32(u8, du8);
        const __m256i factorsA = _mm256_unpacklo_epi16(gf, gf);
        const __m256i factorsB = _mm256_unpackhi_epi16(gf, gf);
        const __m256i a = mix4(pairs4(top, idx, 0, 1, 4, 5), pairs4(bottom, idx, 0, 1, 4, 5),
                               _mm256_mulhi_epu16(factorsA, gy), _mm256_mulhi_epu16(factorsA, fy));
        const __m256i b = mix4(pairs4(top, idx, 2, 3, 6, 7), pairs4(bottom, idx, 2, 3, 6, 7),
                               _mm256_mulhi_epu16(factorsB, gy), _mm256_mulhi_epu16(factorsB, fy));
        // The low halves of the quarters, in order: pixels 0 1 2 3 | 4 5 6 7.
        const __m256i s = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));

        if constexpr (std::is_same_v<Op, Copy>) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), s);
        } else {
            __m128i w0 = weight;
            __m128i w1 = weight;
            if constexpr (Op::weight == Weight::Map) {
                const int64_t low[4] = {rowBase + idx[0], rowBase + idx[1], rowBase + idx[2], rowBase + idx[3]};
                const int64_t high[4] = {rowBase + idx[4], rowBase + idx[5], rowBase + idx[6], rowBase + idx[7]};
                w0 = Packed::gather4(map.pixels, low);
                w1 = Packed::gather4(map.pixels, high);
            }
            Simd::store(d + i, Op::apply4(Simd::load(d + i), _mm256_castsi256_si128(s), w0, rest));
            Simd::store(d + i + 4, Op::apply4(Simd::load(d + i + 4), _mm256_extracti128_si256(s, 1), w1, rest));
        }
    }
    return i;
}

}  // namespace Wide

#endif

}  // namespace Resample
