// Same-size blits: copy, average, weighted blend, saturating add and subtract,
// each from one loop template over a per-pixel operation, and blitBlend,
// which picks one from a blend mode, an alpha map and an opacity. Every
// operation has a portable one-pixel form, the reference, and a four-pixel
// packed form that must give the same bytes (the average, add and subtract
// also an eight-pixel one, where the processor has 256-bit registers).
#include "image2d/BlitTable.h"
#include "image2d/PixelMath.h"
#include "image2d/SimdLevel.h"
#include "image2d/SimdPixel.h"

#include <cstring>
#include <string>
#include <type_traits>

#if PLAYER_SIMD_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define PLAYER_BLIT_AVX2 1
#include <immintrin.h>
#define PLAYER_AVX2 __attribute__((target("avx2")))
#endif

namespace {

// Per-pixel operations. d is the destination pixel, s the source pixel and w
// the weight: the opacity weight for Opacity operations, the map pixel for
// Map operations, unused otherwise. All four bytes are channels.

struct OpCopy {
    static constexpr const char* operation = "blit";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = false;
    static uint32_t apply(uint32_t, uint32_t s, uint32_t) { return s; }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i, __m128i s, __m128i, __m128i) { return s; }
#endif
};

struct OpTransDiv {
    static constexpr const char* operation = "blitTransDiv";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::average(d, s); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i) { return Simd::average(d, s); }
#endif
#if PLAYER_BLIT_AVX2
    PLAYER_AVX2 static __m256i apply8(__m256i d, __m256i s)
    {
        const __m256i low7 = _mm256_set1_epi8(0x7F);
        return _mm256_add_epi8(_mm256_and_si256(_mm256_srli_epi16(d, 1), low7),
                               _mm256_and_si256(_mm256_srli_epi16(s, 1), low7));
    }
#endif
};

// floor(s * a / 256) + floor(d * (255 - a) / 256). Each quotient is at most
// floor(255 * weight / 256), and the two weights sum to 255, so a channel's
// sum stays within 254 and adding the two words carries into no other byte.
struct OpAlpha {
    static constexpr const char* operation = "blitAlpha";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::scale(s, a) + PixelMath::scale(d, 255 - a);
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i rest)
    {
        return _mm_add_epi8(Simd::scale(s, w), Simd::scale(d, rest));
    }
#endif
};

// The same blend with a weight per channel; 255 - m in every byte is ~m.
struct OpAlphaMap {
    static constexpr const char* operation = "blitAlpha";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::scaleByMap(s, m) + PixelMath::scaleByMap(d, ~m);
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i)
    {
        const __m128i inverse = _mm_xor_si128(w, _mm_set1_epi32(-1));
        return _mm_add_epi8(Simd::scaleByMap(s, w), Simd::scaleByMap(d, inverse));
    }
#endif
};

struct OpTransAdd {
    static constexpr const char* operation = "blitTransAdd";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::addSaturate(d, s); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i) { return _mm_adds_epu8(d, s); }
#endif
#if PLAYER_BLIT_AVX2
    PLAYER_AVX2 static __m256i apply8(__m256i d, __m256i s) { return _mm256_adds_epu8(d, s); }
#endif
};

struct OpAlphaTransAdd {
    static constexpr const char* operation = "blitAlphaTransAdd";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::addSaturate(d, PixelMath::scale(s, a));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i)
    {
        return _mm_adds_epu8(d, Simd::scale(s, w));
    }
#endif
};

struct OpAlphaTransAddMap {
    static constexpr const char* operation = "blitAlphaTransAdd";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::addSaturate(d, PixelMath::scaleByMap(s, m));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i)
    {
        return _mm_adds_epu8(d, Simd::scaleByMap(s, w));
    }
#endif
};

struct OpTransSub {
    static constexpr const char* operation = "blitTransSub";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::subSaturate(d, s); }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i, __m128i) { return _mm_subs_epu8(d, s); }
#endif
#if PLAYER_BLIT_AVX2
    PLAYER_AVX2 static __m256i apply8(__m256i d, __m256i s) { return _mm256_subs_epu8(d, s); }
#endif
};

struct OpAlphaTransSub {
    static constexpr const char* operation = "blitAlphaTransSub";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::subSaturate(d, PixelMath::scale(s, a));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i)
    {
        return _mm_subs_epu8(d, Simd::scale(s, w));
    }
#endif
};

struct OpAlphaTransSubMap {
    static constexpr const char* operation = "blitAlphaTransSub";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::subSaturate(d, PixelMath::scaleByMap(s, m));
    }
#if PLAYER_SIMD_SSE2
    static __m128i apply4(__m128i d, __m128i s, __m128i w, __m128i)
    {
        return _mm_subs_epu8(d, Simd::scaleByMap(s, w));
    }
#endif
};

// The portable loop: one pixel per step. w is the opacity weight; m the map
// pixels for Map operations, null otherwise.
template <class Op>
void referenceLoop(uint32_t* d, const uint32_t* s, const uint32_t* m, size_t n, uint32_t w)
{
    if constexpr (Op::weight == BlitWeight::Map) {
        for (size_t i = 0; i < n; ++i)
            d[i] = Op::apply(d[i], s[i], m[i]);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = Op::apply(d[i], s[i], w);
    }
}

#if PLAYER_BLIT_AVX2
// The average, saturating add and subtract are bound by memory, which 256-bit
// loads and stores reach sooner; used where the processor has them (SimdLevel.h).
template <class Op>
concept HasWideForm = requires(__m256i v) { Op::apply8(v, v); };

// Sixteen pixels a step; returns how many were done.
template <class Op>
PLAYER_AVX2 size_t wideLoop(uint32_t* d, const uint32_t* s, size_t n)
{
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        auto* dv = reinterpret_cast<__m256i*>(d + i);
        const auto* sv = reinterpret_cast<const __m256i*>(s + i);
        const __m256i r0 = Op::apply8(_mm256_loadu_si256(dv), _mm256_loadu_si256(sv));
        const __m256i r1 = Op::apply8(_mm256_loadu_si256(dv + 1), _mm256_loadu_si256(sv + 1));
        _mm256_storeu_si256(dv, r0);
        _mm256_storeu_si256(dv + 1, r1);
    }
    return i;
}
#endif

// Sixteen pixels a step, then four, and the last one to three pixels go
// through the one-pixel form. Source or map may be the
// destination itself (each pixel is read before it is written), but not a
// shifted view of it, which only the one-pixel loop reproduces.
template <class Op>
void fastLoop(uint32_t* d, const uint32_t* s, const uint32_t* m, size_t n, uint32_t w)
{
    if (Simd::overlapsShifted(d, s, n) || Simd::overlapsShifted(d, m, n)) {
        referenceLoop<Op>(d, s, m, n, w);
        return;
    }
    if constexpr (std::is_same_v<Op, OpCopy>) {
        std::memmove(d, s, n * sizeof(uint32_t));
        return;
    }
    size_t i = 0;
#if PLAYER_BLIT_AVX2
    if constexpr (HasWideForm<Op>) {
        if (Simd::wideRegisters())
            i = wideLoop<Op>(d, s, n);
    }
#endif
#if PLAYER_SIMD_SSE2
    const __m128i weight = _mm_set1_epi16(static_cast<short>(w));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(255 - w));
    for (; i + 16 <= n; i += 16) {
        __m128i r[4];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            __m128i wk = weight;
            if constexpr (Op::weight == BlitWeight::Map)
                wk = Simd::load(m + i + 4 * k);
            r[k] = Op::apply4(Simd::load(d + i + 4 * k), Simd::load(s + i + 4 * k), wk, rest);
        }
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            Simd::store(d + i + 4 * k, r[k]);
    }
    for (; i + 4 <= n; i += 4) {
        __m128i w0 = weight;
        if constexpr (Op::weight == BlitWeight::Map)
            w0 = Simd::load(m + i);
        Simd::store(d + i, Op::apply4(Simd::load(d + i), Simd::load(s + i), w0, rest));
    }
#endif
    referenceLoop<Op>(d + i, s + i, m ? m + i : nullptr, n - i, w);
}

template <class Op, bool Fast>
void runBlit(const CImage32* source, CImage32* destination, float alpha, const CImage32* alphaMap)
{
    if (!source || !destination)
        return;
    if (source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight()) {
        source->error((std::string(Op::operation) + ": must be same dimensions").c_str());
        return;
    }
    if (Op::evenWidth && (source->getWidth() & 1)) {
        source->error((std::string(Op::operation) + ": width must be even").c_str());
        return;
    }
    size_t n = source->pixelCount();
    const uint32_t* s = source->getPixels();
    uint32_t* d = destination->getPixels();
    if (n == 0 || !s || !d)
        return;

    const uint32_t* m = nullptr;
    if constexpr (Op::weight == BlitWeight::Map) {
        // The map is read at the source's pixel indices; a smaller map would
        // be read outside its pixels, so the blit is refused like any other
        // wrong size. A missing map, like a missing image, is ignored.
        if (!alphaMap)
            return;
        if (!alphaMap->getPixels() || alphaMap->pixelCount() < n) {
            source->error((std::string(Op::operation) + ": alpha map too small").c_str());
            return;
        }
        m = alphaMap->getPixels();
    }
    // The opacity becomes its integer weight once per call, not per pixel.
    uint32_t w = Op::weight == BlitWeight::Opacity ? PixelMath::opacityWeight(alpha) : 0;
    if constexpr (Fast)
        fastLoop<Op>(d, s, m, n, w);
    else
        referenceLoop<Op>(d, s, m, n, w);
}

template <class Op>
constexpr BlitEntry entry(const char* name)
{
    return BlitEntry{name, Op::operation, Op::weight, Op::evenWidth, &runBlit<Op, true>, &runBlit<Op, false>};
}

constexpr BlitEntry kBlits[] = {
    entry<OpCopy>("blit"),
    entry<OpTransDiv>("blitTransDiv"),
    entry<OpAlpha>("blitAlpha"),
    entry<OpAlphaMap>("blitAlphaMap"),
    entry<OpTransAdd>("blitTransAdd"),
    entry<OpAlphaTransAdd>("blitAlphaTransAdd"),
    entry<OpAlphaTransAddMap>("blitAlphaTransAddMap"),
    entry<OpTransSub>("blitTransSub"),
    entry<OpAlphaTransSub>("blitAlphaTransSub"),
    entry<OpAlphaTransSubMap>("blitAlphaTransSubMap"),
};

}  // namespace

std::span<const BlitEntry> blitTable()
{
    return kBlits;
}

const BlitEntry* findBlit(std::string_view name)
{
    for (const BlitEntry& e : kBlits)
        if (name == e.name)
            return &e;
    return nullptr;
}

void CImage32::blit(CImage32* destination) const
{
    runBlit<OpCopy, true>(this, destination, 1.0f, nullptr);
}

void CImage32::blitTransDiv(CImage32* destination) const
{
    runBlit<OpTransDiv, true>(this, destination, 0.5f, nullptr);
}

void CImage32::blitAlpha(CImage32* destination, float alpha) const
{
    runBlit<OpAlpha, true>(this, destination, alpha, nullptr);
}

void CImage32::blitAlpha(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaMap, true>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitTransAdd(CImage32* destination) const
{
    runBlit<OpTransAdd, true>(this, destination, 1.0f, nullptr);
}

void CImage32::blitAlphaTransAdd(CImage32* destination, float alpha) const
{
    runBlit<OpAlphaTransAdd, true>(this, destination, alpha, nullptr);
}

void CImage32::blitAlphaTransAdd(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaTransAddMap, true>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitTransSub(CImage32* destination) const
{
    runBlit<OpTransSub, true>(this, destination, 1.0f, nullptr);
}

void CImage32::blitAlphaTransSub(CImage32* destination, float alpha) const
{
    runBlit<OpAlphaTransSub, true>(this, destination, alpha, nullptr);
}

void CImage32::blitAlphaTransSub(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaTransSubMap, true>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitBlend(CImage32* destination, int mode, const CImage32* alphaMap, float alpha) const
{
    // Written as "not above 0" so that a NaN opacity draws nothing, as 0 does,
    // instead of blending with weight 0.
    if (!(alpha > 0.0f) && !alphaMap)
        return;
    if (!destination)
        return;
    // The map is tested before the exact opacities: with a map the opacity is
    // not used at all. 0.5 and 1.0 are exact float values, not ranges.
    if (mode == 0) {
        if (alphaMap)
            blitAlpha(destination, alphaMap);
        else if (alpha == 0.5f)
            blitTransDiv(destination);
        else if (alpha == 1.0f)
            blit(destination);
        else
            blitAlpha(destination, alpha);
    } else if (mode == 3) {
        if (alphaMap)
            blitAlphaTransSub(destination, alphaMap);
        else if (alpha == 1.0f)
            blitTransSub(destination);
        else
            blitAlphaTransSub(destination, alpha);
    } else {
        if (alphaMap)
            blitAlphaTransAdd(destination, alphaMap);
        else if (alpha == 1.0f)
            blitTransAdd(destination);
        else
            blitAlphaTransAdd(destination, alpha);
    }
}
