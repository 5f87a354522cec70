// Whole-image pixel operations: grey conversions, inversion, fills, colour
// arithmetic, masking, single pixels, rectangle copies and border clearing.
// Every byte of a pixel, the top one included, is an independent channel.
// The per-pixel operations have a portable one-pixel loop, the reference,
// and a packed form over four pixels a step that gives the same bytes.
#include "image2d/CImage32.h"
#include "image2d/PixelMath.h"
#include "image2d/SimdPixel.h"
#include "image2d/SimdTable.h"

#include <cstring>

namespace {

// Each operation is a small function object called on one pixel word and,
// where packed arithmetic exists, on four pixels in a register; both calls
// give the same bytes.

// Weights 5, 16 and 11 sum to 32, so the shifted sum never exceeds 255.
inline uint32_t grey(uint32_t p)
{
    uint32_t b = p & 0xFFu;
    uint32_t g = (p >> 8) & 0xFFu;
    uint32_t r = (p >> 16) & 0xFFu;
    return (5 * b + 16 * g + 11 * r) >> 5;
}

#if PLAYER_SIMD_SSE2
// The grey of four pixels, one per 32-bit lane. Blue and red sit in the two
// 16-bit halves of p & 0x00FF00FF, so one multiply-add gives 5b + 11r; green
// times 16 is its byte shifted down by four.
inline __m128i grey(__m128i p)
{
    const __m128i blueRed = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
    const __m128i green16 = _mm_srli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x0000FF00)), 4);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((11 << 16) | 5)), green16);
    return _mm_srli_epi32(sum, 5);
}
#endif

struct ToGrey {
    uint32_t operator()(uint32_t p) const { return grey(p) * 0x01010101u; }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const
    {
        const __m128i g = grey(p);
        const __m128i two = _mm_or_si128(g, _mm_slli_epi32(g, 8));
        return _mm_or_si128(two, _mm_slli_epi32(two, 16));
    }
#endif
};

// The grey in one channel, the others 0.
template <int Shift>
struct GreyTo {
    uint32_t operator()(uint32_t p) const { return grey(p) << Shift; }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_slli_epi32(grey(p), Shift); }
#endif
};

struct Invert {
    uint32_t operator()(uint32_t p) const { return ~p; }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_xor_si128(p, _mm_set1_epi32(-1)); }
#endif
};

struct Fill {
    uint32_t colour;
    uint32_t operator()(uint32_t) const { return colour; }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i) const { return _mm_set1_epi32(static_cast<int>(colour)); }
#endif
};

struct DoubleIntensity {
    uint32_t operator()(uint32_t p) const { return PixelMath::addSaturate(p, p); }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_adds_epu8(p, p); }
#endif
};

struct AddColor {
    uint32_t colour;
    uint32_t operator()(uint32_t p) const { return PixelMath::addSaturate(p, colour); }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_adds_epu8(p, _mm_set1_epi32(static_cast<int>(colour))); }
#endif
};

struct SubColor {
    uint32_t colour;
    uint32_t operator()(uint32_t p) const { return PixelMath::subSaturate(p, colour); }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_subs_epu8(p, _mm_set1_epi32(static_cast<int>(colour))); }
#endif
};

struct Mask {
    uint32_t mask;
    uint32_t operator()(uint32_t p) const { return p & mask; }
#if PLAYER_SIMD_SSE2
    __m128i operator()(__m128i p) const { return _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(mask))); }
#endif
};

// Applies op to every pixel word in place, one at a time. An image without
// pixels has a pixel count of 0, so every operation leaves it alone.
template <class Op>
void forEachPixel(CImage32& image, Op op)
{
    uint32_t* p = image.getPixels();
    size_t n = image.pixelCount();
    for (size_t i = 0; i < n; ++i)
        p[i] = op(p[i]);
}

// The same, four pixels a step where packed arithmetic exists; the last few
// pixels one at a time.
template <class Op>
void forEachPixelFast(CImage32& image, Op op)
{
    uint32_t* p = image.getPixels();
    size_t n = image.pixelCount();
    size_t i = 0;
#if PLAYER_SIMD_SSE2
    for (; i + 8 <= n; i += 8) {
        __m128i a = op(Simd::load(p + i));
        __m128i b = op(Simd::load(p + i + 4));
        Simd::store(p + i, a);
        Simd::store(p + i + 4, b);
    }
    for (; i + 4 <= n; i += 4)
        Simd::store(p + i, op(Simd::load(p + i)));
#endif
    for (; i < n; ++i)
        p[i] = op(p[i]);
}

}  // namespace

namespace PixelOpsReference {

void toGrey(CImage32& image)
{
    forEachPixel(image, ToGrey{});
}

void greyToRed(CImage32& image)
{
    forEachPixel(image, GreyTo<16>{});
}

void greyToGreen(CImage32& image)
{
    forEachPixel(image, GreyTo<8>{});
}

void greyToBlue(CImage32& image)
{
    forEachPixel(image, GreyTo<0>{});
}

void invert(CImage32& image)
{
    if (image.getWidth() & 1) {
        image.warning("invert: width must be even");
        return;
    }
    forEachPixel(image, Invert{});
}

void fill(CImage32& image, uint32_t colour)
{
    forEachPixel(image, Fill{colour});
}

void doubleIntensity(CImage32& image)
{
    forEachPixel(image, DoubleIntensity{});
}

void addColor(CImage32& image, uint32_t colour)
{
    forEachPixel(image, AddColor{colour});
}

void subColor(CImage32& image, uint32_t colour)
{
    forEachPixel(image, SubColor{colour});
}

void maskPixel(CImage32& image, uint32_t mask)
{
    if (image.getWidth() & 1) {
        image.warning("maskPixel: width must be even");
        return;
    }
    forEachPixel(image, Mask{mask});
}

}  // namespace PixelOpsReference

void CImage32::toGrey()
{
    forEachPixelFast(*this, ToGrey{});
}

void CImage32::greyToRed()
{
    forEachPixelFast(*this, GreyTo<16>{});
}

void CImage32::greyToGreen()
{
    forEachPixelFast(*this, GreyTo<8>{});
}

void CImage32::greyToBlue()
{
    forEachPixelFast(*this, GreyTo<0>{});
}

void CImage32::invert()
{
    // The packed form of the shows' inversion took two pixels a step, hence
    // the even width.
    if (m_width & 1) {
        warning("invert: width must be even");
        return;
    }
    forEachPixelFast(*this, Invert{});
}

void CImage32::fill(uint32_t colour)
{
    forEachPixelFast(*this, Fill{colour});
}

void CImage32::doubleIntensity()
{
    forEachPixelFast(*this, DoubleIntensity{});
}

void CImage32::addColor(uint32_t colour)
{
    forEachPixelFast(*this, AddColor{colour});
}

void CImage32::subColor(uint32_t colour)
{
    forEachPixelFast(*this, SubColor{colour});
}

void CImage32::maskPixel(uint32_t mask)
{
    // Two pixels a step in the shows' packed form, hence the even width.
    if (m_width & 1) {
        warning("maskPixel: width must be even");
        return;
    }
    forEachPixelFast(*this, Mask{mask});
}

void CImage32::setPixel(int x, int y, uint32_t colour)
{
    // Compared as unsigned, so negative coordinates fall out of range too.
    if (!m_pPixels || static_cast<unsigned>(x) >= static_cast<unsigned>(m_width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(m_height))
        return;
    m_pPixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)] = colour;
}

void CImage32::copyRect(const CImage32* source, int x, int y)
{
    if (!m_pPixels || !source || !source->m_pPixels)
        return;
    // A region that does not lie wholly inside the source would read outside
    // its pixels; such a copy is refused and this image stays as it was.
    if (x < 0 || y < 0 || x > source->m_width - m_width || y > source->m_height - m_height)
        return;
    size_t rowWords = static_cast<size_t>(m_width);
    size_t sourceStride = static_cast<size_t>(source->m_width);
    const uint32_t* from = source->m_pPixels + static_cast<size_t>(x) + static_cast<size_t>(y) * sourceStride;
    uint32_t* to = m_pPixels;
    for (int r = 0; r < m_height; ++r) {
        std::memmove(to, from, rowWords * sizeof(uint32_t));
        to += rowWords;
        from += sourceStride;
    }
}

void CImage32::clearFirstLine()
{
    if (!m_pPixels)
        return;
    std::memset(m_pPixels, 0, static_cast<size_t>(m_width) * sizeof(uint32_t));
}

void CImage32::clearLastLine()
{
    if (!m_pPixels)
        return;
    size_t w = static_cast<size_t>(m_width);
    std::memset(m_pPixels + w * static_cast<size_t>(m_height - 1), 0, w * sizeof(uint32_t));
}

void CImage32::clearFirstColumn()
{
    if (!m_pPixels)
        return;
    size_t w = static_cast<size_t>(m_width);
    for (size_t r = 0; r < static_cast<size_t>(m_height); ++r)
        m_pPixels[r * w] = 0;
}

void CImage32Buffered::copyFrom(const CImage32* source)
{
    // Copying an image onto itself would free the pixels it reads from.
    if (!source || source == this)
        return;
    create(source->getWidth(), source->getHeight());
    source->blit(this);
}
