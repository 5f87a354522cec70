// Emboss: a 3x3 horizontal gradient computed with one running three-row sum
// per column, written over the picture row by row. The one-pixel loop is the
// reference; the packed pass keeps the same sums two columns a register.
#include "image2d/FxEmboss.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/SimdPixel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

inline int channel(uint32_t pixel, int i)
{
    return static_cast<int>((pixel >> (8 * i)) & 0xFFu);
}

inline int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

}  // namespace

FxEmboss::FxEmboss(int width, int height)
{
    m_width = width;
    m_height = height;
    // Without positive dimensions the filter has no buffers and does nothing.
    if (width > 0 && height > 0) {
        m_pCopy = new CImage32Buffered(width, height);
        if (m_pCopy->hasPixels())
            m_pWorkRow = new (std::nothrow) int16_t[(static_cast<size_t>(width) + 2) * 4]();
        if (m_pWorkRow)
            m_pGradients = new (std::nothrow) int16_t[(static_cast<size_t>(width) + 3) / 4 * 16 * 3]();
        if (m_pGradients)
            m_pPadded = new (std::nothrow) uint32_t[static_cast<size_t>(width) * 2 + 2]();
    }
}

FxEmboss::~FxEmboss()
{
    delete[] m_pPadded;
    delete[] m_pGradients;
    delete[] m_pWorkRow;
    delete m_pCopy;
}

void FxEmboss::setScreen(CImage32* image)
{
    if (!image || image->getWidth() != m_width || image->getHeight() != m_height) {
        showWarning("FxEmboss : ", "setScreen: not same dimensions as the constructor one");
        return;
    }
    m_pScreen = image;
}

void FxEmboss::setStrength(int strength)
{
    m_strength = strength < 0 ? 0 : (strength > 255 ? 255 : strength);
}

// Pixels are addressed linearly, so column -1 of a row is the last pixel of
// the row above and column width the first of the row below; anything before
// or after the picture reads as 0. Entry j of the work row holds, for column
// j - 1, the sum of rows y - 1, y and y + 1: each step adds row y + 1 from the
// target (not yet overwritten) and takes away row y - 2 from the copy.
template <int Mode>
void FxEmboss::emboss()
{
    const int w = m_width;
    const int h = m_height;
    const ptrdiff_t total = static_cast<ptrdiff_t>(w) * h;
    uint32_t* pixels = m_pScreen->getPixels();
    uint32_t* copy = m_pCopy->getPixels();
    int16_t* sums = m_pWorkRow;
    std::memset(sums, 0, (static_cast<size_t>(w) + 2) * 4 * sizeof(int16_t));

    auto current = [&](ptrdiff_t j) -> uint32_t { return j < 0 || j >= total ? 0u : pixels[j]; };
    auto saved = [&](ptrdiff_t j) -> uint32_t { return j < 0 || j >= total ? 0u : copy[j]; };
    auto keepRow = [&](int y) {
        if (y < h)
            std::memcpy(copy + static_cast<ptrdiff_t>(y) * w, pixels + static_cast<ptrdiff_t>(y) * w,
                        static_cast<size_t>(w) * sizeof(uint32_t));
    };
    auto addRow = [&](int y) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(y) * w - 1;
        for (int j = 0; j < w + 2; ++j) {
            uint32_t p = current(start + j);
            for (int i = 0; i < 4; ++i)
                sums[4 * j + i] = static_cast<int16_t>(sums[4 * j + i] + channel(p, i));
        }
    };
    auto subtractRow = [&](int y) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(y) * w - 1;
        for (int j = 0; j < w + 2; ++j) {
            uint32_t p = saved(start + j);
            for (int i = 0; i < 4; ++i)
                sums[4 * j + i] = static_cast<int16_t>(sums[4 * j + i] - channel(p, i));
        }
    };

    // Row -1 matters too: its column width is the first pixel of the picture.
    addRow(-1);
    addRow(0);
    keepRow(0);
    for (int y = 0; y < h; ++y) {
        addRow(y + 1);
        keepRow(y + 1);
        subtractRow(y - 2);
        uint32_t* out = pixels + static_cast<ptrdiff_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            int e[4];
            for (int i = 0; i < 4; ++i)
                e[i] = clampByte(128 + sums[4 * (x + 2) + i] - sums[4 * x + i]);
            uint32_t result = 0;
            if constexpr (Mode == 0) {
                for (int i = 0; i < 4; ++i)
                    result |= static_cast<uint32_t>(e[i]) << (8 * i);
            } else {
                // The relief's grey, scaled by the strength, lifts or lowers
                // every channel alike. The picture under it is read two rows
                // down and one column right, so it shows moved up and left,
                // as the shows were made with.
                const int g = ((5 * e[0] + 16 * e[1] + 11 * e[2]) >> 5) - 128;
                const int k = (g * m_strength) >> 8;
                const uint32_t base = current(static_cast<ptrdiff_t>(y + 2) * w + x + 1);
                for (int i = 0; i < 4; ++i)
                    result |= static_cast<uint32_t>(clampByte(channel(base, i) + k)) << (8 * i);
            }
            out[x] = result;
        }
    }
}

#if PLAYER_SIMD_SSE2
namespace {

// The packed pass works on the horizontal gradient of each original row,
// d(x) = pixel(x + 1) - pixel(x - 1) per channel, -255..255, and keeps the
// gradients of the last three rows: the reference's running sums at entry
// x + 2 minus entry x are exactly their sum, -765..765, well inside 16 bits.
// Four pixels make a block of two registers, blue and red of each pixel (the
// even bytes) in the first, green and alpha (the odd bytes) in the second, so
// a row splits into channels with a mask and a shift, without a shuffle.
constexpr ptrdiff_t kBlockLanes = 16;

// Where channel c (0 blue .. 3 alpha) of pixel x lies in a row of gradients.
inline ptrdiff_t gradientSlot(ptrdiff_t x, int c)
{
    return (x / 4) * kBlockLanes + (c & 1) * 8 + 2 * (x % 4) + (c >> 1);
}

// The gradients of four pixels whose window (the pixels from one column to
// their left) starts at `window`.
inline void gradient4(const uint32_t* window, __m128i& even, __m128i& odd)
{
    const __m128i right = Simd::load(window + 2);
    const __m128i left = Simd::load(window);
    const __m128i low = _mm_set1_epi16(0x00FF);
    even = _mm_sub_epi16(_mm_and_si128(right, low), _mm_and_si128(left, low));
    odd = _mm_sub_epi16(_mm_srli_epi16(right, 8), _mm_srli_epi16(left, 8));
}

void gradientRow(const uint32_t* window, int16_t* fresh, ptrdiff_t w)
{
    ptrdiff_t x = 0;
    for (; x + 4 <= w; x += 4) {
        __m128i even;
        __m128i odd;
        gradient4(window + x, even, odd);
        auto* at = reinterpret_cast<__m128i*>(fresh + x / 4 * kBlockLanes);
        _mm_storeu_si128(at, even);
        _mm_storeu_si128(at + 1, odd);
    }
    for (; x < w; ++x)
        for (int c = 0; c < 4; ++c)
            fresh[gradientSlot(x, c)] = static_cast<int16_t>(channel(window[x + 2], c) - channel(window[x], c));
}

// One pixel the reference's way, for the ends of rows that do not fill a
// step: stores its gradient in `fresh` and returns the output.
template <int Mode>
uint32_t embossOne(const uint32_t* window, const int16_t* older, const int16_t* old, int16_t* fresh,
                   [[maybe_unused]] const uint32_t* base, ptrdiff_t x, [[maybe_unused]] int strength)
{
    int e[4];
    for (int c = 0; c < 4; ++c) {
        const ptrdiff_t at = gradientSlot(x, c);
        const int d = channel(window[x + 2], c) - channel(window[x], c);
        fresh[at] = static_cast<int16_t>(d);
        e[c] = clampByte(128 + older[at] + old[at] + d);
    }
    uint32_t result = 0;
    if constexpr (Mode == 0) {
        for (int c = 0; c < 4; ++c)
            result |= static_cast<uint32_t>(e[c]) << (8 * c);
    } else {
        const int k = ((((5 * e[0] + 16 * e[1] + 11 * e[2]) >> 5) - 128) * strength) >> 8;
        for (int c = 0; c < 4; ++c)
            result |= static_cast<uint32_t>(clampByte(channel(base[x], c) + k)) << (8 * c);
    }
    return result;
}

// Row y: the window of row y + 1 (its w + 2 original pixels from column -1)
// gives that row's gradients, stored over those of row y - 2; added to those
// of rows y - 1 (`older`) and y (`old`) they give G, the relief less 128, of each
// channel. The window's first pixel is the last of row y itself, so it is
// read before that output is written, as every step reads before it stores.
//
// Mode 0 writes 128 + G clamped to 0..255: G saturated to a signed byte
// (-128..127) with the top bit flipped.
//
// Mode 1, with c = G clamped to -128..127 (e = c + 128 the reference's
// relief): its grey ((5 e0 + 16 e1 + 11 e2) >> 5) - 128 is
// (5 c0 + 16 c1 + 11 c2) >> 5, since the 128s make 32 * 128 inside the
// shift; the sum T lies in -4096..4064 and the grey g in -128..127, all in
// 16 bits. The lift k = (g * strength) >> 8: the product lies in
// -32640..32385, a 16-bit product whose high byte is k, -128..126, a signed
// byte. clamp(base + k, 0, 255) is then a signed saturating byte add with
// base's top bit flipped on the way in and out, four channels at once.
// Eight pixels a step, so the greys of the two blocks share one register.
template <int Mode>
void embossRow(const uint32_t* window, const int16_t* older, const int16_t* old, int16_t* fresh,
               const uint32_t* base, uint32_t* out, ptrdiff_t w, int strength)
{
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i lift = _mm_set1_epi16(static_cast<short>(strength));
    ptrdiff_t x = 0;
    for (; x + 8 <= w; x += 8) {
        __m128i even[2];
        __m128i odd[2];
        for (int half = 0; half < 2; ++half) {
            const ptrdiff_t block = (x / 4 + half) * kBlockLanes;
            __m128i newEven;
            __m128i newOdd;
            gradient4(window + x + 4 * half, newEven, newOdd);
            auto* at = reinterpret_cast<__m128i*>(fresh + block);
            _mm_storeu_si128(at, newEven);
            _mm_storeu_si128(at + 1, newOdd);
            const auto* a = reinterpret_cast<const __m128i*>(older + block);
            const auto* b = reinterpret_cast<const __m128i*>(old + block);
            even[half] = _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(a), _mm_loadu_si128(b)), newEven);
            odd[half] = _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(a + 1), _mm_loadu_si128(b + 1)), newOdd);
        }
        if constexpr (Mode == 0) {
            for (int half = 0; half < 2; ++half) {
                // b0 r0 b1 r1 b2 r2 b3 r3 | g0 a0 g1 a1 g2 a2 g3 a3, then in pixel order.
                const __m128i packed = _mm_packs_epi16(even[half], odd[half]);
                const __m128i ordered = _mm_unpacklo_epi8(packed, _mm_unpackhi_epi64(packed, packed));
                Simd::store(out + x + 4 * half, _mm_xor_si128(ordered, flip));
            }
        } else {
            // Blue and red clamped to -128..127 in their lanes, weighted and
            // summed per pixel (-2048..2032), then lane i (16 bits) holds pixel
            // x + i; green only needs its clamped byte moved up four bits.
            const __m128i low = _mm_set1_epi16(-128);
            const __m128i high = _mm_set1_epi16(127);
            const __m128i weights = _mm_set1_epi32((11 << 16) | 5);
            const __m128i blueRed0 = _mm_madd_epi16(_mm_min_epi16(_mm_max_epi16(even[0], low), high), weights);
            const __m128i blueRed1 = _mm_madd_epi16(_mm_min_epi16(_mm_max_epi16(even[1], low), high), weights);
            const __m128i greenAlpha = _mm_packs_epi16(odd[0], odd[1]);
            const __m128i green16 = _mm_srai_epi16(_mm_slli_epi16(greenAlpha, 8), 4);
            const __m128i total = _mm_add_epi16(_mm_packs_epi32(blueRed0, blueRed1), green16);
            const __m128i product = _mm_mullo_epi16(_mm_srai_epi16(total, 5), lift);
            // k's byte in both bytes of its lane (at most 255 * 257, no carry
            // out), then in all four of its pixel's.
            const __m128i k = _mm_mullo_epi16(_mm_srli_epi16(product, 8), _mm_set1_epi16(0x0101));
            const __m128i k0 = _mm_unpacklo_epi16(k, k);
            const __m128i k1 = _mm_unpackhi_epi16(k, k);
            const __m128i b0 = _mm_xor_si128(Simd::load(base + x), flip);
            const __m128i b1 = _mm_xor_si128(Simd::load(base + x + 4), flip);
            Simd::store(out + x, _mm_xor_si128(_mm_adds_epi8(b0, k0), flip));
            Simd::store(out + x + 4, _mm_xor_si128(_mm_adds_epi8(b1, k1), flip));
        }
    }
    for (; x < w; ++x)
        out[x] = embossOne<Mode>(window, older, old, fresh, base, x, strength);
}

}  // namespace

// The reference's sweep row by row, from the gradients of the original rows
// y - 1, y and y + 1 in place of its running sums. Rows whose window or base
// pixels reach outside the picture read them from a copy padded with zeros,
// so every row takes the same loop.
template <int Mode>
void FxEmboss::embossFast()
{
    const ptrdiff_t w = m_width;
    const ptrdiff_t h = m_height;
    const ptrdiff_t total = w * h;
    uint32_t* pixels = m_pScreen->getPixels();
    const ptrdiff_t rowLanes = (w + 3) / 4 * kBlockLanes;
    // The gradients of row r are in rows[(r + 1) % 3].
    int16_t* rows[3] = {m_pGradients, m_pGradients + rowLanes, m_pGradients + 2 * rowLanes};
    uint32_t* windowCopy = m_pPadded;
    uint32_t* baseCopy = m_pPadded + w + 2;

    // The pixels at linear indices start .. start + count - 1, 0 outside the
    // picture: in place when they are all inside, else copied into `copy`.
    auto clipped = [&](uint32_t* copy, ptrdiff_t start, ptrdiff_t count) -> const uint32_t* {
        if (start >= 0 && start + count <= total)
            return pixels + start;
        const ptrdiff_t from = std::clamp<ptrdiff_t>(start, 0, total);
        const ptrdiff_t to = std::clamp<ptrdiff_t>(start + count, 0, total);
        std::fill(copy, copy + count, 0u);
        if (from < to)
            std::memcpy(copy + (from - start), pixels + from, static_cast<size_t>(to - from) * sizeof(uint32_t));
        return copy;
    };

    // Row -1 matters too: its column width is the first pixel of the picture.
    gradientRow(clipped(windowCopy, -w - 1, w + 2), rows[0], w);
    gradientRow(clipped(windowCopy, -1, w + 2), rows[1], w);
    for (ptrdiff_t y = 0; y < h; ++y) {
        const uint32_t* window = clipped(windowCopy, (y + 1) * w - 1, w + 2);
        // The base pixel lies two rows down and one column right.
        const uint32_t* base = Mode == 1 ? clipped(baseCopy, (y + 2) * w + 1, w) : nullptr;
        embossRow<Mode>(window, rows[y % 3], rows[(y + 1) % 3], rows[(y + 2) % 3], base, pixels + y * w, w,
                        m_strength);
    }
}
#endif

void FxEmboss::apply()
{
    applyWith(true);
}

void FxEmboss::applyReference()
{
    applyWith(false);
}

void FxEmboss::applyWith([[maybe_unused]] bool fast)
{
    if (!m_pScreen || !m_pWorkRow || !m_pScreen->hasPixels())
        return;
#if PLAYER_SIMD_SSE2
    if (fast && m_pPadded) {
        if (m_mode == 0)
            embossFast<0>();
        else if (m_mode == 1)
            embossFast<1>();
        return;
    }
#endif
    if (m_mode == 0)
        emboss<0>();
    else if (m_mode == 1)
        emboss<1>();
}
