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
            m_pRing = new (std::nothrow) uint32_t[(static_cast<size_t>(width) + 2) * 3]();
    }
}

FxEmboss::~FxEmboss()
{
    delete[] m_pRing;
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

// Adds (Sign 1) or subtracts (Sign -1) the pixels at linear indices start ..
// start + count - 1 into the work row's entries; indices outside the picture
// read 0 and so change nothing.
template <int Sign>
void accumulate(int16_t* sums, const uint32_t* pixels, ptrdiff_t total, ptrdiff_t start, ptrdiff_t count)
{
    ptrdiff_t j = start < 0 ? -start : 0;
    const ptrdiff_t end = std::min(count, total - start);
    auto apply = [](__m128i s, __m128i p) { return Sign > 0 ? _mm_add_epi16(s, p) : _mm_sub_epi16(s, p); };
    for (; j + 2 <= end; j += 2) {
        __m128i* at = reinterpret_cast<__m128i*>(sums + 4 * j);
        _mm_storeu_si128(at, apply(_mm_loadu_si128(at), Simd::widenLow(Simd::load2(pixels + start + j))));
    }
    for (; j < end; ++j) {
        __m128i* at = reinterpret_cast<__m128i*>(sums + 4 * j);
        _mm_storel_epi64(at, apply(_mm_loadl_epi64(at), Simd::widenLow(Simd::load1(pixels + start + j))));
    }
}

// The relief of the pixels whose sums start at entry x: 128 plus the gradient,
// still in 16-bit lanes, not yet clamped. Two pixels, or one in the low half.
template <bool Two>
inline __m128i relief(const int16_t* sums, ptrdiff_t x)
{
    const auto* right = reinterpret_cast<const __m128i*>(sums + 4 * (x + 2));
    const auto* left = reinterpret_cast<const __m128i*>(sums + 4 * x);
    const __m128i r = Two ? _mm_loadu_si128(right) : _mm_loadl_epi64(right);
    const __m128i l = Two ? _mm_loadu_si128(left) : _mm_loadl_epi64(left);
    return _mm_add_epi16(_mm_sub_epi16(r, l), _mm_set1_epi16(128));
}

// The relief's grey lifted by the strength, (g * strength) >> 8, in all four
// lanes of each of the two pixels. g * strength lies within -32640..32385,
// so the low half of the 16-bit product is the whole product.
inline __m128i greyLift(__m128i e, __m128i strength)
{
    e = _mm_min_epi16(_mm_max_epi16(e, _mm_setzero_si128()), _mm_set1_epi16(255));
    const __m128i weighted = _mm_madd_epi16(e, _mm_set_epi16(0, 11, 16, 5, 0, 11, 16, 5));
    const __m128i total = _mm_add_epi32(weighted, _mm_srli_epi64(weighted, 32));
    const __m128i g = _mm_sub_epi32(_mm_srli_epi32(total, 5), _mm_set1_epi32(128));
    const __m128i pairs = _mm_shuffle_epi32(g, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i packed = _mm_packs_epi32(pairs, pairs);
    const __m128i lanes = _mm_unpacklo_epi16(packed, packed);
    return _mm_srai_epi16(_mm_mullo_epi16(lanes, strength), 8);
}

// The same for four pixels whose reliefs, clamped, are packed as pixels: the
// grey of a packed pixel is one multiply-add of blue and red against 5 and
// 11 plus green times 16, and the four greys side by side share the shift,
// the multiply and the spread.
inline void greyLift4(__m128i reliefs, __m128i strength, __m128i& k0, __m128i& k1)
{
    const __m128i blueRed = _mm_and_si128(reliefs, _mm_set1_epi32(0x00FF00FF));
    const __m128i green16 = _mm_srli_epi32(_mm_and_si128(reliefs, _mm_set1_epi32(0x0000FF00)), 4);
    const __m128i total = _mm_add_epi32(_mm_madd_epi16(blueRed, _mm_set1_epi32((11 << 16) | 5)), green16);
    const __m128i g = _mm_sub_epi32(_mm_srli_epi32(total, 5), _mm_set1_epi32(128));
    const __m128i lifts = _mm_srai_epi16(_mm_mullo_epi16(_mm_packs_epi32(g, g), strength), 8);
    const __m128i twice = _mm_unpacklo_epi16(lifts, lifts);
    k0 = _mm_unpacklo_epi32(twice, twice);
    k1 = _mm_unpackhi_epi32(twice, twice);
}

}  // namespace

// The reference's sweep: the same running sums (each step adds row y + 1 and
// takes away row y - 2), then the outputs of row y two or four pixels a step.
template <int Mode>
void FxEmboss::embossFast()
{
    const ptrdiff_t w = m_width;
    const int h = m_height;
    const ptrdiff_t total = w * h;
    uint32_t* pixels = m_pScreen->getPixels();
    uint32_t* copy = m_pCopy->getPixels();
    int16_t* sums = m_pWorkRow;
    std::memset(sums, 0, (static_cast<size_t>(w) + 2) * 4 * sizeof(int16_t));
    const __m128i strength = _mm_set1_epi16(static_cast<short>(m_strength));

    // Only the steps near the top and bottom take rows away from the copy.
    auto keepRow = [&](int y) {
        if (y < h && (y <= 3 || y >= h - 7))
            std::memcpy(copy + y * w, pixels + y * w, static_cast<size_t>(w) * sizeof(uint32_t));
    };
    // The window step y adds, kept for step y + 3 to take away.
    auto windowOf = [&](int y) { return m_pRing + static_cast<ptrdiff_t>(y % 3) * (w + 2); };

    // Row -1 matters too: its column width is the first pixel of the picture.
    accumulate<1>(sums, pixels, total, -w - 1, w + 2);
    accumulate<1>(sums, pixels, total, -1, w + 2);
    keepRow(0);
    // The outputs of pixels x and x + 1 from their reliefs e, in 16-bit lanes.
    auto outputPair = [&]([[maybe_unused]] ptrdiff_t baseStart, [[maybe_unused]] ptrdiff_t x, __m128i e) {
        if constexpr (Mode == 0)
            return e;
        else
            return _mm_add_epi16(Simd::widenLow(Simd::load2(pixels + baseStart + x)), greyLift(e, strength));
    };

    for (int y = 0; y < h; ++y) {
        uint32_t* out = pixels + y * w;
        const ptrdiff_t baseStart = (y + 2) * w + 1;
        // Rows whose three reads (row y + 1 and its neighbours, row y - 2 and
        // its neighbours, and for mode 1 the base row) all lie inside the
        // picture: one pass updates the sums four entries a step and writes
        // the outputs two entries behind from the sums still in registers.
        if (y >= 3 && y <= h - 4 && w >= 4) {
            const uint32_t* entering = pixels + (y + 1) * w - 1;
            // Read, then replaced by the window entering now.
            uint32_t* leaving = windowOf(y);
            keepRow(y + 1);
            __m128i previous = _mm_setzero_si128();
            ptrdiff_t j = 0;
            for (; j + 4 <= w + 2; j += 4) {
                const __m128i in = Simd::load(entering + j);
                const __m128i off = Simd::load(leaving + j);
                Simd::store(leaving + j, in);
                auto* at = reinterpret_cast<__m128i*>(sums + 4 * j);
                const __m128i s0 = _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(at), Simd::widenLow(in)),
                                                 Simd::widenLow(off));
                const __m128i s1 = _mm_sub_epi16(_mm_add_epi16(_mm_loadu_si128(at + 1), Simd::widenHigh(in)),
                                                 Simd::widenHigh(off));
                _mm_storeu_si128(at, s0);
                _mm_storeu_si128(at + 1, s1);
                const __m128i e1 = _mm_add_epi16(_mm_sub_epi16(s1, s0), _mm_set1_epi16(128));
                if (j == 0) {
                    const __m128i v = outputPair(baseStart, 0, e1);
                    Simd::store2(out, _mm_packus_epi16(v, v));
                } else {
                    const __m128i e0 = _mm_add_epi16(_mm_sub_epi16(s0, previous), _mm_set1_epi16(128));
                    if constexpr (Mode == 0) {
                        Simd::store(out + j - 2, _mm_packus_epi16(e0, e1));
                    } else {
                        __m128i k0;
                        __m128i k1;
                        greyLift4(_mm_packus_epi16(e0, e1), strength, k0, k1);
                        const __m128i base = Simd::load(pixels + baseStart + j - 2);
                        const __m128i v0 = _mm_add_epi16(Simd::widenLow(base), k0);
                        const __m128i v1 = _mm_add_epi16(Simd::widenHigh(base), k1);
                        Simd::store(out + j - 2, _mm_packus_epi16(v0, v1));
                    }
                }
                previous = s1;
            }
            // The last entries one at a time, then the outputs not yet written.
            for (ptrdiff_t k = j; k < w + 2; ++k) {
                auto* at = reinterpret_cast<__m128i*>(sums + 4 * k);
                const __m128i in = Simd::widenLow(Simd::load1(entering + k));
                const __m128i off = Simd::widenLow(Simd::load1(leaving + k));
                leaving[k] = entering[k];
                _mm_storel_epi64(at, _mm_sub_epi16(_mm_add_epi16(_mm_loadl_epi64(at), in), off));
            }
            for (ptrdiff_t x = j == 0 ? 0 : j - 2; x < w; ++x) {
                __m128i v = relief<false>(sums, x);
                if constexpr (Mode == 1)
                    v = _mm_add_epi16(Simd::widenLow(Simd::load1(pixels + baseStart + x)), greyLift(v, strength));
                Simd::store1(out + x, _mm_packus_epi16(v, v));
            }
            continue;
        }

        uint32_t* window = windowOf(y);
        for (ptrdiff_t j = 0; j < w + 2; ++j) {
            const ptrdiff_t i = (y + 1) * w - 1 + j;
            window[j] = i >= 0 && i < total ? pixels[i] : 0u;
        }
        accumulate<1>(sums, pixels, total, (y + 1) * w - 1, w + 2);
        keepRow(y + 1);
        accumulate<-1>(sums, copy, total, (y - 2) * w - 1, w + 2);
        if constexpr (Mode == 0) {
            ptrdiff_t x = 0;
            for (; x + 4 <= w; x += 4)
                Simd::store(out + x, _mm_packus_epi16(relief<true>(sums, x), relief<true>(sums, x + 2)));
            for (; x < w; ++x) {
                const __m128i e = relief<false>(sums, x);
                Simd::store1(out + x, _mm_packus_epi16(e, e));
            }
        } else {
            // The base pixel lies two rows down and one column right; past
            // the picture it reads 0. Pixels below `covered` have one.
            const ptrdiff_t covered = std::clamp<ptrdiff_t>(total - baseStart, 0, w);
            ptrdiff_t x = 0;
            for (; x + 2 <= covered; x += 2) {
                const __m128i k = greyLift(relief<true>(sums, x), strength);
                const __m128i v = _mm_add_epi16(Simd::widenLow(Simd::load2(pixels + baseStart + x)), k);
                Simd::store2(out + x, _mm_packus_epi16(v, v));
            }
            for (; x < w; ++x) {
                const __m128i k = greyLift(relief<false>(sums, x), strength);
                const __m128i base =
                    x < covered ? Simd::widenLow(Simd::load1(pixels + baseStart + x)) : _mm_setzero_si128();
                const __m128i v = _mm_add_epi16(base, k);
                Simd::store1(out + x, _mm_packus_epi16(v, v));
            }
        }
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
    if (fast && m_pRing) {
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
