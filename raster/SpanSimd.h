// The packed span loops: 4 pixels a step in 128-bit registers, 8 in 256-bit
// ones, each lane computing exactly what the portable loop computes for its
// pixel. Included by SpanFast128.cpp and SpanFast256.cpp only.
#pragma once

#include "raster/SpanFast.h"
#include "raster/SpanPixel.h"
#include "raster/SpanRows.h"
#include "raster/SpanTypes.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Everything here has internal linkage on purpose: SpanFast256.cpp compiles
// it for AVX2, and an out-of-line copy shared between the two files could
// otherwise be picked by the linker for a processor without AVX2. For the
// same reason the only inline functions of other headers called here are
// SpanPixel.h's scalar packing of the tiled coordinates, which set up a run;
// SpanTable.h's startOrder is only evaluated while compiling.
namespace {
namespace SpanSimd {

struct Lanes128 {
    using V = __m128i;
    static constexpr int N = 4;
    // No variable permute in SSE2: every texel is gathered (windowPick is
    // never reached).
    static constexpr bool WINDOW = false;
    static V windowPick(const uint32_t* base, V offsets) { return gather(base, offsets); }
    // SSE2's masked store bypasses the cache: kept lanes are blended instead.
    static constexpr bool MASKED_STORE = false;
    static V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set1(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
    static V set16(uint32_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
    // x, x + step, x + 2 step, ... with wrap-around.
    static V ramp(uint32_t x, uint32_t step)
    {
        return _mm_setr_epi32(static_cast<int>(x), static_cast<int>(x + step), static_cast<int>(x + 2u * step),
                              static_cast<int>(x + 3u * step));
    }
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    // The first count (1 to 3) words at p in fixed-size loads, fill in the
    // lanes past them: nothing beyond the count is read.
    static V loadTail(const uint32_t* p, unsigned count, uint32_t fill)
    {
        V v;
        if (count & 2u) {
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            if (count & 1u) {
                int last;
                std::memcpy(&last, p + 2, sizeof(last));
                v = _mm_unpacklo_epi64(v, _mm_cvtsi32_si128(last));
            }
        } else {
            int first;
            std::memcpy(&first, p, sizeof(first));
            v = _mm_cvtsi32_si128(first);
        }
        const V inRun = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(count)), _mm_setr_epi32(0, 1, 2, 3));
        return _mm_or_si128(_mm_and_si128(inRun, v), _mm_andnot_si128(inRun, set1(fill)));
    }
    // Stores the first count (1 to 3) lanes of v at p and nothing beyond.
    static void storeTail(uint32_t* p, V v, unsigned count)
    {
        if (count & 2u) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
            p += 2;
            v = _mm_srli_si128(v, 8);
        }
        if (count & 1u) {
            const int last = _mm_cvtsi128_si32(v);
            std::memcpy(p, &last, sizeof(last));
        }
    }
    static V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static V cmpgt32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static bool allSet(V a) { return _mm_movemask_epi8(a) == 0xFFFF; }
    template <int n>
    static V srli32(V a) { return _mm_srli_epi32(a, n); }
    template <int n>
    static V srai32(V a) { return _mm_srai_epi32(a, n); }
    template <int n>
    static V slli32(V a) { return _mm_slli_epi32(a, n); }
    static V sll32(V a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static V addsU8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V subsU8(V a, V b) { return _mm_subs_epu8(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V add8(V a, V b) { return _mm_add_epi8(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V srli16by8(V a) { return _mm_srli_epi16(a, 8); }
    static V bytesLow(V a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static V bytesHigh(V a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static V pack16(V lo, V hi) { return _mm_packus_epi16(lo, hi); }
    // Each 32-bit lane twice, in the order bytesLow / bytesHigh take pixels.
    static V lanesLow(V a) { return _mm_unpacklo_epi32(a, a); }
    static V lanesHigh(V a) { return _mm_unpackhi_epi32(a, a); }
    static V gather(const uint32_t* base, V index)
    {
        // The indices leave through two 64-bit moves rather than memory.
        const uint64_t k01 = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
        const uint64_t k23 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        const __m128i p0 = _mm_cvtsi32_si128(static_cast<int>(base[static_cast<uint32_t>(k01)]));
        const __m128i p1 = _mm_cvtsi32_si128(static_cast<int>(base[k01 >> 32]));
        const __m128i p2 = _mm_cvtsi32_si128(static_cast<int>(base[static_cast<uint32_t>(k23)]));
        const __m128i p3 = _mm_cvtsi32_si128(static_cast<int>(base[k23 >> 32]));
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(p0, p1), _mm_unpacklo_epi32(p2, p3));
    }
    // base[k] in first and base[k + 1] in second for every lane's index k:
    // each pair is one 64-bit load.
    static void gatherPairs(const uint32_t* base, V index, V& first, V& second)
    {
        const uint64_t k01 = static_cast<uint64_t>(_mm_cvtsi128_si64(index));
        const uint64_t k23 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(index, index)));
        const __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + static_cast<uint32_t>(k01)));
        const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (k01 >> 32)));
        const __m128i q2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + static_cast<uint32_t>(k23)));
        const __m128i q3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + (k23 >> 32)));
        const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(q0, q1));
        const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(q2, q3));
        first = _mm_castps_si128(_mm_shuffle_ps(a, b, 0x88));
        second = _mm_castps_si128(_mm_shuffle_ps(a, b, 0xDD));
    }
};

#if defined(__AVX2__)
// The unpacks and the pack work within each 128-bit half, so pixels 0, 1, 4,
// 5 travel in bytesLow and 2, 3, 6, 7 in bytesHigh; lanesLow and lanesHigh
// pair the weights the same way and the pack puts every pixel back.
struct Lanes256 {
    using V = __m256i;
    static constexpr int N = 8;
    static constexpr bool WINDOW = true;
    static constexpr bool MASKED_STORE = true;
    static V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set1(uint32_t x) { return _mm256_set1_epi32(static_cast<int>(x)); }
    static V set16(uint32_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
    static V ramp(uint32_t x, uint32_t step)
    {
        return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(x)),
                                _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)),
                                                   _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
    // The first count (1 to 7) words at p, fill in the lanes past them: the
    // masked load reads nothing beyond the count.
    static V tailMask(unsigned count)
    {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static V loadTail(const uint32_t* p, unsigned count, uint32_t fill)
    {
        const V inRun = tailMask(count);
        const V v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), inRun);
        return _mm256_or_si256(v, _mm256_andnot_si256(inRun, set1(fill)));
    }
    // Stores the first count (1 to 7) lanes of v at p and nothing beyond.
    static void storeTail(uint32_t* p, V v, unsigned count)
    {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), tailMask(count), v);
    }
    // Stores the lanes of v whose mask lane is all ones, and no others.
    static void storeWhere(uint32_t* p, V v, V mask)
    {
#if defined(__AVX512VL__) && defined(__AVX512DQ__)
        _mm256_mask_storeu_epi32(p, _mm256_movepi32_mask(mask), v);
#else
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
#endif
    }
    static V sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static V cmpgt32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static bool allSet(V a) { return _mm256_movemask_epi8(a) == -1; }
    template <int n>
    static V srli32(V a) { return _mm256_srli_epi32(a, n); }
    template <int n>
    static V srai32(V a) { return _mm256_srai_epi32(a, n); }
    template <int n>
    static V slli32(V a) { return _mm256_slli_epi32(a, n); }
    static V sll32(V a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static V addsU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V subsU8(V a, V b) { return _mm256_subs_epu8(a, b); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V add8(V a, V b) { return _mm256_add_epi8(a, b); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V srli16by8(V a) { return _mm256_srli_epi16(a, 8); }
    static V bytesLow(V a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
    static V bytesHigh(V a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
    static V pack16(V lo, V hi) { return _mm256_packus_epi16(lo, hi); }
    static V lanesLow(V a) { return _mm256_unpacklo_epi32(a, a); }
    static V lanesHigh(V a) { return _mm256_unpackhi_epi32(a, a); }
    static V gather(const uint32_t* base, V index)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
    }
    // base[k] in first and base[k + 1] in second for every lane's index k,
    // as two gathers of 64-bit pairs: lanes 0, 1, 4, 5 in one and 2, 3, 6, 7
    // in the other, so that the in-lane shuffles put the pixels back in order.
    static void gatherPairs(const uint32_t* base, V index, V& first, V& second)
    {
        const __m128i low = _mm256_castsi256_si128(index);
        const __m128i high = _mm256_extracti128_si256(index, 1);
        const long long* pairs = reinterpret_cast<const long long*>(base);
        const __m256 a = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm_unpacklo_epi64(low, high), 4));
        const __m256 b = _mm256_castsi256_ps(_mm256_i32gather_epi64(pairs, _mm_unpackhi_epi64(low, high), 4));
        first = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        second = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
    }
    // Where every lane's index k lies in the eight words from base[from],
    // their offsets from it; false (and nothing read) otherwise. A texture
    // drawn at about its own size or larger puts a step's samples there.
    static bool windowOffsets(V index, int from, V& offsets)
    {
        offsets = _mm256_sub_epi32(index, _mm256_set1_epi32(from));
        return _mm256_testz_si256(offsets, _mm256_set1_epi32(~7)) != 0;
    }
    // base[k] for every lane's offset k within the eight words at base: one
    // load and a permute instead of a gather.
    static V windowPick(const uint32_t* base, V offsets)
    {
        return _mm256_permutevar8x32_epi32(load(base), offsets);
    }
    static int first(V a) { return _mm256_cvtsi256_si32(a); }
};
#endif

// The rows whose whole run is one packed loop: every one but the perspective
// rows (whose driver divides per block and runs the packed loop in between,
// SpanFast128.cpp) and the row that draws nothing.
constexpr bool hasFastForm(const SpanRow& r)
{
    return r.family != SpanFamily::TexPersp && r.operation != SpanOperation::Nothing;
}

constexpr bool hasBlockForm(const SpanRow& r)
{
    return r.family == SpanFamily::TexPersp && r.operation != SpanOperation::Nothing;
}

// The tiled coordinates travel packed with gaps between their fields (see
// SpanPixel.h): one packed step is an addition of the gap-free numbers the
// fields form, 23 bits for u and for v. The stride of N pixels is that
// number times N, packed again with the gaps set, so a carry crosses them.
constexpr uint32_t tiledStrideU(uint32_t step, uint32_t n)
{
    uint32_t q = (step & 0x7FFFu) | (((step >> 16) & 7u) << 15) | (((step >> 27) & 0x1Fu) << 18);
    q = (q * n) & 0x7FFFFFu;
    return (q & 0x7FFFu) | (((q >> 15) & 7u) << 16) | (((q >> 18) & 0x1Fu) << 27) | ~SpanPixel::TILED_MASK_U;
}

constexpr uint32_t tiledStrideV(uint32_t step, uint32_t n)
{
    uint32_t q = (step & 0x7FFFu) | (((step >> 19) & 0xFFu) << 15);
    q = (q * n) & 0x7FFFFFu;
    return (q & 0x7FFFu) | (((q >> 15) & 0xFFu) << 19) | 0x78000u;
}

template <class L>
inline typename L::V scale(typename L::V c, typename L::V w16)
{
    return L::pack16(L::srli16by8(L::mullo16(L::bytesLow(c), w16)), L::srli16by8(L::mullo16(L::bytesHigh(c), w16)));
}

// floor(c x m / 256) channel by channel of a map pixel m.
template <class L>
inline typename L::V scaleByMap(typename L::V c, typename L::V m)
{
    return L::pack16(L::srli16by8(L::mullo16(L::bytesLow(c), L::bytesLow(m))),
                     L::srli16by8(L::mullo16(L::bytesHigh(c), L::bytesHigh(m))));
}

// The high byte of the low 16 bits of c x w per channel, for one 16-bit
// weight per pixel (lo and hi from spreadWeight): what scaleWide gives.
template <class L>
inline typename L::V scaleSpread(typename L::V c, typename L::V lo, typename L::V hi)
{
    return L::pack16(L::srli16by8(L::mullo16(L::bytesLow(c), lo)), L::srli16by8(L::mullo16(L::bytesHigh(c), hi)));
}

// A 16-bit number in the low half of each lane, in both halves.
template <class L>
inline typename L::V bothHalves(typename L::V w)
{
    return L::or_(w, L::template slli32<16>(w));
}

// One weight per pixel (16 bits, in the low half of each lane) on both halves
// and spread over the four channels of its pixel, for the low and high pixels.
template <class L>
inline void spreadWeight(typename L::V w, typename L::V& lo, typename L::V& hi)
{
    typename L::V both = bothHalves<L>(w);
    lo = L::lanesLow(both);
    hi = L::lanesHigh(both);
}

// The packed loop of one row of the table. Built from the steps a run (or a
// whole batch of runs) shares: every value that depends on the steps alone
// (the lane offsets, the strides, the constants) is made once, and run()
// draws count pixels from where a run stands (u, v, du, dv in the fetch's own
// form) and leaves it after them; the texels, palette and colour come from
// the argument block, the intensity and alpha of the run's first pixel are
// handed in. Tiled coordinates are not carried on: no driver continues a
// tiled run.
// Inlined into a whole run's entry and a batch's loop, so the state stays in
// registers: called out of line, the state went through memory, and the
// argument block's fields, just written one by one, were read back in wider
// loads, which stall on every short run.
template <class L, SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
struct Drawer {
    using V = typename L::V;
    static constexpr int N = L::N;
    static constexpr bool textured = F == SpanFamily::TexShade || F == SpanFamily::TexAffine
                                     || F == SpanFamily::TexColor || F == SpanFamily::TexPersp;
    static constexpr bool readsPalette = F == SpanFamily::Shade || F == SpanFamily::ShadeAlpha
                                         || F == SpanFamily::TexShade;
    static constexpr bool bilinear = Fe == SpanFetch::Bilinear;
    static constexpr bool writesDepth = Z && D == SpanDepth::Writes;
    // A copy whose lanes are kept by the depth test or the mask writes only
    // the others where the width has a masked store: the target is not read.
    static constexpr bool storesWhere = L::MASKED_STORE && (Z || C == SpanCombine::Mask)
                                        && O == SpanOperation::Copy && C != SpanCombine::AlphaMapReversed;
    static constexpr uint32_t n = static_cast<uint32_t>(N);
    // One texel in the fetch's coordinates (16.16, or 20.12 for bilinear).
    static constexpr uint32_t texelUnit = bilinear ? 4096u : 65536u;
    static uint32_t magnitude(uint32_t step)
    {
        const int32_t s = static_cast<int32_t>(step);
        return s < 0 ? 0u - step : step;
    }

    const SpanContext& ctx;
    const SpanArgs& args;
    const uint32_t du;
    const uint32_t dv;
    const uint32_t dz;
    // The steps of lanes 0 to N - 1 from the first, and of N pixels.
    const V zLanes;
    const V iLanes;
    const V aLanes;
    const V uLanes;
    const V vLanes;
    const V zStep;
    const V iStep;
    const V aStep;
    V uStep;
    V vStep;
    const V tiledMaskU = L::set1(SpanPixel::TILED_MASK_U);
    const V tiledMaskV = L::set1(SpanPixel::TILED_MASK_V);
    const V bias = L::set1(0x80000000u);
    const V colour = L::set1(args.colour);
    const V byteMask = L::set1(0xFFu);
    const V maskU = L::set1(static_cast<uint32_t>(ctx.maskU));
    const V maskV = L::set1(static_cast<uint32_t>(ctx.maskV));
    const V fraction = L::set1(0xFFFu);
    // One texel (4096) in both 16-bit halves, and the low byte of each half.
    const V one = L::set1(0x10001000u);
    const V evenBytes = L::set1(0x00FF00FFu);
    const V low7 = L::set1(0x7F7F7F7Fu);
    const V opacity = L::set16(ctx.opacity);
    const V rest = L::set16(255u - ctx.opacity);
    const int shiftU = ctx.shiftU;
    const uint32_t* texels = args.texels;
    const uint32_t* below = textured ? texels + ctx.texWidth : nullptr;
    const uint32_t* palette = args.palette;
    // The window of a step's texels: N words from the first lane's sample,
    // or from N - 1 words before it when the samples run leftwards. It is
    // read only where it lies within the image (the bilinear pair's second
    // word then lies at most one past it, and the row below within the rows
    // the bilinear gathers read too), and tried only where the steps make a
    // hit likely: at most a texel a pixel across, and a new texel row in at
    // most one step of four.
    const int windowBack = static_cast<int32_t>(du) < 0 ? N - 1 : 0;
    const int windowLimit = ctx.texWidth * ctx.texHeight - N;
    const bool windowTried = L::WINDOW && magnitude(du) <= texelUnit && magnitude(dv) * 4u * n <= texelUnit;

    [[gnu::always_inline]] Drawer(const SpanContext& context, const SpanArgs& block, uint32_t stepU, uint32_t stepV,
                                  uint32_t stepZ)
        : ctx(context), args(block), du(stepU), dv(stepV), dz(stepZ), zLanes(L::ramp(0u, stepZ)),
          iLanes(L::ramp(0u, static_cast<uint32_t>(block.di))), aLanes(L::ramp(0u, static_cast<uint32_t>(block.da))),
          uLanes(L::ramp(0u, stepU)), vLanes(L::ramp(0u, stepV)), zStep(L::set1(stepZ * n)),
          iStep(L::set1(static_cast<uint32_t>(block.di) * n)), aStep(L::set1(static_cast<uint32_t>(block.da) * n)),
          uStep(L::set1(stepU * n)), vStep(L::set1(stepV * n))
    {
        if constexpr (Fe == SpanFetch::Tiled) {
            uStep = L::set1(tiledStrideU(stepU, n));
            vStep = L::set1(tiledStrideV(stepV, n));
        }
    }

    // Whether a step's texel indices k all lie in the window, which then
    // starts at from, each lane's offset in offsets.
    [[gnu::always_inline]] bool windowed(V k, int& from, V& offsets) const
    {
        if constexpr (L::WINDOW) {
            if (!windowTried)
                return false;
            from = L::first(k) - windowBack;
            return from >= 0 && from <= windowLimit && L::windowOffsets(k, from, offsets);
        } else {
            return false;
        }
    }

    [[gnu::always_inline]] void run(SpanPackedRun& r, uint32_t i0, uint32_t a0, int count) const
    {
        const uint32_t u0 = r.u;
        const uint32_t v0 = r.v;
        V zs = L::add32(L::set1(r.z), zLanes);
        V is = L::add32(L::set1(i0), iLanes);
        V as = L::add32(L::set1(a0), aLanes);
        V us = L::add32(L::set1(u0), uLanes);
        V vs = L::add32(L::set1(v0), vLanes);
        if constexpr (Fe == SpanFetch::Tiled) {
            // The first N pixels' coordinates stepped one by one as the
            // portable loop steps them, then N at a time.
            uint32_t pu = u0;
            uint32_t pv = v0;
            uint32_t lanesU[N];
            uint32_t lanesV[N];
            for (int k = 0; k < N; ++k) {
                lanesU[k] = pu;
                lanesV[k] = pv;
                pu = (pu + du) & SpanPixel::TILED_MASK_U;
                pv = (pv + dv) & SpanPixel::TILED_MASK_V;
            }
            us = L::load(lanesU);
            vs = L::load(lanesV);
        }
        auto index = [&](V U, V Vc) { return L::add32(L::sll32(L::and_(Vc, maskV), shiftU), L::and_(U, maskU)); };

        auto advance = [&] {
            zs = L::add32(zs, zStep);
            is = L::add32(is, iStep);
            as = L::add32(as, aStep);
            if constexpr (Fe == SpanFetch::Tiled) {
                us = L::and_(L::add32(us, uStep), tiledMaskU);
                vs = L::and_(L::add32(vs, vStep), tiledMaskV);
            } else {
                us = L::add32(us, uStep);
                vs = L::add32(vs, vStep);
            }
        };

        // A full step of N pixels, or (full false) the run's last tail pixels,
        // whose lanes past the run read and write nothing: their depth is the
        // farthest entry, so they count as hidden and a tail whose own pixels are
        // all hidden fetches nothing. The lanes beyond the run fetch texels and
        // palette entries too, whose indices are masked into range.
        auto loadAt = [](auto full, const uint32_t* p, unsigned tail, uint32_t fill) {
            if constexpr (decltype(full)::value)
                return L::load(p);
            else
                return L::loadTail(p, tail, fill);
        };
        auto storeAt = [](auto full, uint32_t* p, V v, unsigned tail) {
            if constexpr (decltype(full)::value)
                L::store(p, v);
            else
                L::storeTail(p, v, tail);
        };
        auto step = [&](auto full, uint32_t* d, uint32_t* zp, unsigned tail) __attribute__((always_inline)) {
            // Lanes that keep the target: a nearer entry in the z-buffer
            // (unsigned, so both sides are flipped into signed order), and a
            // zero texel under a mask. Hidden steps fetch nothing.
            V keep = L::zero();
            V entries = L::zero();
            if constexpr (Z) {
                entries = loadAt(full, zp, tail, 0xFFFFFFFFu);
                keep = L::cmpgt32(L::xor_(entries, bias), L::xor_(zs, bias));
                if (L::allSet(keep)) {
                    advance();
                    return;
                }
            }
            V target = L::zero();
            if constexpr (!storesWhere)
                target = loadAt(full, d, tail, 0u);
            V s = colour;
            if constexpr (readsPalette)
                s = L::gather(palette, L::and_(L::template srli32<16>(is), byteMask));
            V t = L::zero();
            if constexpr (Fe == SpanFetch::Nearest) {
                const V k = index(L::template srai32<16>(us), L::template srai32<16>(vs));
                int from = 0;
                V offsets;
                t = windowed(k, from, offsets) ? L::windowPick(texels + from, offsets) : L::gather(texels, k);
            } else if constexpr (Fe == SpanFetch::Tiled) {
                t = L::gather(ctx.pTiled, L::template srli32<16>(L::add32(us, vs)));
            } else if constexpr (bilinear) {
                const V k = index(L::template srai32<12>(us), L::template srai32<12>(vs));
                V c00, c01, c10, c11;
                int from = 0;
                V offsets;
                if (windowed(k, from, offsets)) {
                    c00 = L::windowPick(texels + from, offsets);
                    c01 = L::windowPick(texels + from + 1, offsets);
                    c10 = L::windowPick(below + from, offsets);
                    c11 = L::windowPick(below + from + 1, offsets);
                } else {
                    L::gatherPairs(texels, k, c00, c01);
                    L::gatherPairs(below, k, c10, c11);
                }
                // The fractions in both 16-bit halves of their lane, so that
                // each weight, floor(a b / 65536) of numbers up to 4096 (the
                // high half of a 16-bit product, as the portable weights
                // are), stands in both halves too.
                const V fu = bothHalves<L>(L::and_(us, fraction));
                const V fv = bothHalves<L>(L::and_(vs, fraction));
                const V gu = L::sub16(one, fu);
                const V gv = L::sub16(one, fv);
                const V w00 = L::mulhiU16(gu, gv);
                const V w01 = L::mulhiU16(fu, gv);
                const V w10 = L::mulhiU16(gu, fv);
                const V w11 = L::mulhiU16(fu, fv);
                // Each pixel's blue and red in the low bytes of its two 16-bit
                // halves, and its green and alpha shifted into them: weighted
                // in place, with no unpacking. The weights sum to at most 256,
                // so a channel's sum stays below 65536 and its high byte is
                // the portable result.
                auto sum = [&](auto channels) {
                    return L::add16(L::add16(L::mullo16(channels(c00), w00), L::mullo16(channels(c01), w01)),
                                    L::add16(L::mullo16(channels(c10), w10), L::mullo16(channels(c11), w11)));
                };
                const V blueRed = sum([&](V c) { return L::and_(c, evenBytes); });
                const V greenAlpha = sum([](V c) { return L::srli16by8(c); });
                t = L::or_(L::srli16by8(blueRed), L::andnot(evenBytes, greenAlpha));
            }

            // The weight of the Alpha operations: the integer part of the
            // intensity (Shade) or of the alpha (ShadeAlpha), as a 16-bit number.
            V wlo = L::zero();
            V whi = L::zero();
            V restLo = L::zero();
            V restHi = L::zero();
            constexpr bool weighted = O == SpanOperation::BlendAlpha || O == SpanOperation::AddAlpha
                                      || O == SpanOperation::SubAlpha;
            if constexpr (weighted) {
                const V w = L::template srli32<16>(F == SpanFamily::ShadeAlpha ? as : is);
                spreadWeight<L>(w, wlo, whi);
                // 255 - w as a 16-bit number.
                spreadWeight<L>(L::and_(L::sub32(L::set1(255u), w), L::set1(0xFFFFu)), restLo, restHi);
            }

            const V inverse = L::set1(0xFFFFFFFFu);
            V out;
            if constexpr (C == SpanCombine::AlphaMapReversed) {
                // 255 keeps the target, 0 gives the shade.
                out = L::add32(scaleByMap<L>(target, t), scaleByMap<L>(s, L::xor_(t, inverse)));
            } else if constexpr (C == SpanCombine::AlphaMap && O == SpanOperation::Normal) {
                out = L::add32(scaleByMap<L>(s, t), scaleByMap<L>(target, L::xor_(t, inverse)));
            } else {
                V c;
                if constexpr (C == SpanCombine::Minus)
                    c = L::subsU8(t, s);
                else if constexpr (C == SpanCombine::Plus)
                    c = L::addsU8(t, s);
                else if constexpr (C == SpanCombine::RevMinus)
                    c = L::subsU8(s, t);
                else if constexpr (C == SpanCombine::Mask)
                    c = s;
                else if constexpr (C == SpanCombine::AlphaMap)
                    c = scaleByMap<L>(s, t);
                else
                    c = textured ? t : s;

                if constexpr (O == SpanOperation::Copy)
                    out = c;
                else if constexpr (O == SpanOperation::Half)  // (d & s) + ((d ^ s) >> 1): no byte carries
                    out = L::add32(L::and_(target, c), L::and_(L::template srli32<1>(L::xor_(target, c)), low7));
                else if constexpr (O == SpanOperation::Blend)  // sums to at most 254 per byte
                    out = L::add32(scale<L>(c, opacity), scale<L>(target, rest));
                else if constexpr (O == SpanOperation::Add)
                    out = L::addsU8(target, c);
                else if constexpr (O == SpanOperation::Sub)
                    out = L::subsU8(target, c);
                else if constexpr (O == SpanOperation::AddOpacity)
                    out = L::addsU8(target, scale<L>(c, opacity));
                else if constexpr (O == SpanOperation::SubOpacity)
                    out = L::subsU8(target, scale<L>(c, opacity));
                else if constexpr (O == SpanOperation::BlendAlpha)  // bytes add with wrap-around beyond 255
                    out = L::add8(scaleSpread<L>(c, wlo, whi), scaleSpread<L>(target, restLo, restHi));
                else if constexpr (O == SpanOperation::AddAlpha)
                    out = L::addsU8(target, scaleSpread<L>(c, wlo, whi));
                else
                    out = L::subsU8(target, scaleSpread<L>(c, wlo, whi));
            }

            if constexpr (C == SpanCombine::Mask)
                keep = L::or_(keep, L::cmpeq32(t, L::zero()));
            if constexpr (storesWhere) {
                // The lanes drawn, and nothing else, are written.
                const V drawn = L::andnot(keep, decltype(full)::value ? L::set1(0xFFFFFFFFu) : L::tailMask(tail));
                L::storeWhere(d, out, drawn);
                if constexpr (writesDepth)
                    L::storeWhere(zp, zs, drawn);
                advance();
                return;
            }
            if constexpr (Z || C == SpanCombine::Mask)
                out = L::or_(L::and_(keep, target), L::andnot(keep, out));
            storeAt(full, d, out, tail);
            if constexpr (writesDepth)
                storeAt(full, zp, L::or_(L::and_(keep, entries), L::andnot(keep, zs)), tail);
            advance();
        };

        uint32_t* dst = r.dst;
        uint32_t* zbuf = r.zbuf;
        int left = count;
        for (; left >= N; left -= N) {
            step(std::true_type{}, dst, zbuf, 0u);
            dst += N;
            if constexpr (Z)
                zbuf += N;
        }
        if (left > 0)
            step(std::false_type{}, dst, zbuf, static_cast<unsigned>(left));
        const uint32_t drawn = static_cast<uint32_t>(count);
        r.dst += count;
        if constexpr (Z)
            r.zbuf += count;
        r.z += drawn * dz;
        if constexpr (Fe != SpanFetch::Tiled) {
            r.u += drawn * du;
            r.v += drawn * dv;
        }
    }
};

// One run drawn from where it stands; the perspective driver's block form.
template <class L, SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
void drawRun(const SpanContext& ctx, const SpanArgs& args, SpanPackedRun& r, int count)
{
    Drawer<L, F, C, O, Fe, D, Z>(ctx, args, r.du, r.dv, r.dz)
        .run(r, static_cast<uint32_t>(args.i), static_cast<uint32_t>(args.a), count);
}

// A run's start in the form the row's fetch steps it.
template <SpanFetch Fe>
[[gnu::always_inline]] inline SpanPackedRun packedStart(uint32_t* dst, uint32_t* zbuf, uint32_t z, int32_t dz, int32_t u,
                                                        int32_t v, int32_t du, int32_t dv)
{
    SpanPackedRun r{dst, zbuf, z, static_cast<uint32_t>(dz), 0, 0, 0, 0};
    if constexpr (Fe == SpanFetch::Bilinear) {
        // 20.12: the four lowest bits of start and step dropped.
        r.u = static_cast<uint32_t>(u >> 4);
        r.v = static_cast<uint32_t>(v >> 4);
        r.du = static_cast<uint32_t>(du >> 4);
        r.dv = static_cast<uint32_t>(dv >> 4);
    } else if constexpr (Fe == SpanFetch::Tiled) {
        r.u = SpanPixel::packTiledU(u);
        r.v = SpanPixel::packTiledV(v);
        r.du = SpanPixel::packTiledStepU(du);
        r.dv = SpanPixel::packTiledStepV(dv);
    } else {
        r.u = static_cast<uint32_t>(u);
        r.v = static_cast<uint32_t>(v);
        r.du = static_cast<uint32_t>(du);
        r.dv = static_cast<uint32_t>(dv);
    }
    return r;
}

// A whole run of a row that has no perspective driver.
template <class L, SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
void span(const SpanContext& ctx, const SpanArgs& args)
{
    SpanPackedRun r = packedStart<Fe>(args.dst, args.zbuf, args.z, args.dz, args.u, args.v, args.du, args.dv);
    Drawer<L, F, C, O, Fe, D, Z>(ctx, args, r.du, r.dv, r.dz)
        .run(r, static_cast<uint32_t>(args.i), static_cast<uint32_t>(args.a), args.count);
}

// A batch run's start value at index, 0 where the family has none
// (SpanTable.h's startValue, kept here with internal linkage).
[[gnu::always_inline]] inline uint32_t startAt(const uint32_t* start, int index)
{
    return index >= 0 ? start[index] : 0u;
}

// A batch of runs sharing their steps: one set-up for all of them.
template <class L, SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
void spanRuns(const SpanContext& ctx, const SpanArgs& common, const SpanRunStart* runs, int count)
{
    if (count <= 0)
        return;
    const SpanPackedRun steps = packedStart<Fe>(nullptr, nullptr, 0u, common.dz, 0, 0, common.du, common.dv);
    const Drawer<L, F, C, O, Fe, D, Z> drawer(ctx, common, steps.du, steps.dv, steps.dz);
    constexpr SpanStartOrder order = startOrder(F);
    for (int k = 0; k < count; ++k) {
        const SpanRunStart& s = runs[k];
        SpanPackedRun r = packedStart<Fe>(
            common.dst + s.offset, Z ? common.zbuf + s.offset : nullptr, startAt(s.start, order.z), common.dz,
            static_cast<int32_t>(startAt(s.start, order.u)), static_cast<int32_t>(startAt(s.start, order.v)),
            common.du, common.dv);
        drawer.run(r, startAt(s.start, order.i), startAt(s.start, order.a), s.count);
    }
}

template <class L, size_t K>
constexpr SpanFastForms fastRow()
{
    constexpr SpanRow R = SpanRows::ROWS[K];
    if constexpr (hasFastForm(R))
        return {&span<L, R.family, R.combine, R.operation, R.fetch, R.depth, false>,
                &span<L, R.family, R.combine, R.operation, R.fetch, R.depth, true>,
                &spanRuns<L, R.family, R.combine, R.operation, R.fetch, R.depth, false>,
                &spanRuns<L, R.family, R.combine, R.operation, R.fetch, R.depth, true>};
    else
        return {nullptr, nullptr, nullptr, nullptr};
}

// A plain array, whose use calls no member function of a library template.
struct FastRows {
    SpanFastForms rows[SpanRows::COUNT];
};

template <class L, size_t... K>
constexpr FastRows fastRows(std::index_sequence<K...>)
{
    return {{fastRow<L, K>()...}};
}

template <class L, size_t K>
constexpr SpanBlockForms blockRow()
{
    constexpr SpanRow R = SpanRows::ROWS[K];
    if constexpr (hasBlockForm(R))
        return {&drawRun<L, R.family, R.combine, R.operation, R.fetch, R.depth, false>,
                &drawRun<L, R.family, R.combine, R.operation, R.fetch, R.depth, true>};
    else
        return {nullptr, nullptr};
}

struct BlockRows {
    SpanBlockForms rows[SpanRows::COUNT];
};

template <class L, size_t... K>
constexpr BlockRows blockRows(std::index_sequence<K...>)
{
    return {{blockRow<L, K>()...}};
}

}  // namespace SpanSimd
}  // namespace
