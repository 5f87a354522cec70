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

#endif

#if PLAYER_SIMD_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define PLAYER_RESAMPLE_AVX2 1

namespace Wide {

#define PLAYER_AVX2_TARGET __attribute__((target("avx2")))

// Two pixels' texel pairs (each 64 bits: the texel and its right neighbour)
// as one 128-bit half.
PLAYER_AVX2_TARGET inline __m128i pairs2(const uint32_t* a, const uint32_t* b)
{
    __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(b)));
}

PLAYER_AVX2_TARGET inline __m256i pairs4(const uint32_t* p, const int64_t (&idx)[8], int a, int b, int c, int e)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pairs2(p + idx[a], p + idx[b])),
                                   pairs2(p + idx[c], p + idx[e]), 1);
}

// One texel pair per 128-bit lane, widened to 16 bits (the left texel's four
// channels, then the right one's), times its weights and plus the same for
// the row below. A weight is at most 256 and the four weights of a pixel sum
// to at most 256, so every product and every partial sum of a channel fits
// 16 bits: the 32-bit sums of the one-pixel form come out the same.
PLAYER_AVX2_TARGET inline __m256i mixPair(__m256i top, __m256i bottom, __m256i topWeights, __m256i bottomWeights)
{
    return _mm256_add_epi16(_mm256_mullo_epi16(top, topWeights), _mm256_mullo_epi16(bottom, bottomWeights));
}

// Pixel j of each lane's weight pair spread over its texels' channels: the
// low word to the left texel's four, the high word to the right one's.
PLAYER_AVX2_TARGET inline __m256i spread(int j)
{
    const char a = static_cast<char>(4 * j);
    const char b = static_cast<char>(4 * j + 1);
    const char c = static_cast<char>(4 * j + 2);
    const char e = static_cast<char>(4 * j + 3);
    return _mm256_setr_epi8(a, b, a, b, a, b, a, b, c, e, c, e, c, e, c, e, a, b, a, b, a, b, a, b, c, e, c, e, c, e,
                            c, e);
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
    const __m256i fy = _mm256_set1_epi32(static_cast<int>(v & 4095u));
    const __m256i gy = _mm256_sub_epi32(one, fy);
    __m256i u8 = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)),
                                  _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(du)),
                                                     _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    const __m256i du8 = _mm256_set1_epi32(static_cast<int>(8 * du));
    const __m256i spread0 = spread(0);
    const __m256i spread1 = spread(1);
    const __m256i spread2 = spread(2);
    const __m256i spread3 = spread(3);
    const __m256i zero = _mm256_setzero_si256();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - w));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        int64_t idx[8];
        for (int k = 0; k < 8; ++k) {
            idx[k] = static_cast<int32_t>(u) >> 12;
            u += du;
        }
        // w00 | w01 << 16 above, w10 | w11 << 16 below, per pixel: the
        // factors fit 16 bits (1..4096) and the high half of their product
        // is the weight.
        const __m256i fx = _mm256_and_si256(u8, fraction);
        const __m256i gx = _mm256_sub_epi32(one, fx);
        const __m256i topWeights =
            _mm256_or_si256(_mm256_mulhi_epu16(gx, gy), _mm256_slli_epi32(_mm256_mulhi_epu16(fx, gy), 16));
        const __m256i bottomWeights =
            _mm256_or_si256(_mm256_mulhi_epu16(gx, fy), _mm256_slli_epi32(_mm256_mulhi_epu16(fx, fy), 16));
        u8 = _mm256_add_epi32(u8, du8);

        // Lanes hold pixels 0 and 1 | 4 and 5, and 2 and 3 | 6 and 7, so the
        // unpacked halves meet the weights of their lane's pixel j.
        const __m256i topA = pairs4(top, idx, 0, 1, 4, 5);
        const __m256i topB = pairs4(top, idx, 2, 3, 6, 7);
        const __m256i bottomA = pairs4(bottom, idx, 0, 1, 4, 5);
        const __m256i bottomB = pairs4(bottom, idx, 2, 3, 6, 7);
        const __m256i s0 = mixPair(_mm256_unpacklo_epi8(topA, zero), _mm256_unpacklo_epi8(bottomA, zero),
                                   _mm256_shuffle_epi8(topWeights, spread0),
                                   _mm256_shuffle_epi8(bottomWeights, spread0));
        const __m256i s1 = mixPair(_mm256_unpackhi_epi8(topA, zero), _mm256_unpackhi_epi8(bottomA, zero),
                                   _mm256_shuffle_epi8(topWeights, spread1),
                                   _mm256_shuffle_epi8(bottomWeights, spread1));
        const __m256i s2 = mixPair(_mm256_unpacklo_epi8(topB, zero), _mm256_unpacklo_epi8(bottomB, zero),
                                   _mm256_shuffle_epi8(topWeights, spread2),
                                   _mm256_shuffle_epi8(bottomWeights, spread2));
        const __m256i s3 = mixPair(_mm256_unpackhi_epi8(topB, zero), _mm256_unpackhi_epi8(bottomB, zero),
                                   _mm256_shuffle_epi8(topWeights, spread3),
                                   _mm256_shuffle_epi8(bottomWeights, spread3));
        // Left and right halves summed: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7.
        const __m256i p01 = _mm256_add_epi16(_mm256_unpacklo_epi64(s0, s1), _mm256_unpackhi_epi64(s0, s1));
        const __m256i p23 = _mm256_add_epi16(_mm256_unpacklo_epi64(s2, s3), _mm256_unpackhi_epi64(s2, s3));
        const __m256i s = _mm256_packus_epi16(_mm256_srli_epi16(p01, 8), _mm256_srli_epi16(p23, 8));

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
