// Radial blur, in place, quadrant by quadrant from the centre outwards. The
// one-pixel loop is the reference; the packed pass computes the same pixels
// two at a time in an order that respects the same dependencies.
#include "image2d/FxRadial.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/SimdPixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// A float setting as a pixel index 0..last, truncated toward zero; NaN gives 0.
int toIndex(float v, int last)
{
    if (!(v > 0.0f) || last <= 0)
        return 0;
    if (v >= static_cast<float>(last))
        return last;
    return static_cast<int>(v);
}

float clampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// 256 * cos 2t / (sin 2t + cos 2t), t the angle between the offset and the
// nearer axis: 256 on an axis, 0 on a diagonal. The length and its reciprocal
// are single precision and the rest is carried in double, which is what the
// shows were made with.
int32_t tableWeight(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return 256;
    int64_t squared = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
    float r = std::sqrt(static_cast<float>(squared));
    float inverse = 1.0f / r;
    double c = static_cast<double>(std::max(dx, dy)) * inverse;
    double s = static_cast<double>(std::min(dx, dy)) * inverse;
    double cos2 = 2.0 * c * c - 1.0;
    double sin2 = 2.0 * s * c;
    return static_cast<int32_t>(cos2 / (std::fabs(sin2) + std::fabs(cos2)) * 256.0);
}

// One pixel t from its axis neighbour a and diagonal neighbour d towards the
// centre with weight m (0..256), every channel alike. Mode 0: 14-bit gains,
// selfGain E and prevGain F; mode 1: 8-bit gains on what were 16-bit lanes.
template <int Mode>
inline uint32_t radialPixel(uint32_t a, uint32_t d, uint32_t t, int32_t m, int selfGain, int prevGain)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t ca = static_cast<int32_t>((a >> (8 * i)) & 0xFFu);
        const int32_t cd = static_cast<int32_t>((d >> (8 * i)) & 0xFFu);
        const int32_t ct = static_cast<int32_t>((t >> (8 * i)) & 0xFFu);
        const int32_t mix = m * ca + (256 - m) * cd;
        int32_t v;
        if constexpr (Mode == 0) {
            v = (selfGain * ct + ((prevGain * mix) >> 8)) >> 14;
            v = std::min(v, 255);
        } else {
            const int32_t p = mix >> 1;
            const int32_t q = std::min((p * prevGain) >> 8, 32767);
            v = std::min(ct * selfGain + 2 * q, 65535) >> 8;
        }
        out |= static_cast<uint32_t>(v) << (8 * i);
    }
    return out;
}

#if PLAYER_SIMD_SSE2
// The packed kernels take 16-bit lanes, one per channel, two pixels a
// register: axis neighbour a, diagonal neighbour d, the pixel t and its
// weight m in all four lanes of each pixel. They give the new channels,
// 0..255, still in 16-bit lanes.

// m * a + (256 - m) * d: at most 256 * 255, so it fits an unsigned lane.
inline __m128i radialMix(__m128i a, __m128i d, __m128i m)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), m);
    return _mm_add_epi16(_mm_mullo_epi16(a, m), _mm_mullo_epi16(d, rest));
}

// Mode 1. floor(p * F / 256) with p = mix >> 1 (at most 32640) is the high
// half of 2p times F << 7, for F up to 511; F = 512 (strength and brightness
// both 1) gives 2p itself. Up to F = 256 the quotient never passes 32767 and
// needs no clamp. The gain range is chosen once per frame.
enum class GainRange { UpTo256, Below512, Is512 };

template <GainRange Range>
struct PackedRadial8 {
    __m128i selfGain;
    __m128i prevGain;
    PackedRadial8(int e, int f)
        : selfGain(_mm_set1_epi16(static_cast<short>(e))),
          prevGain(_mm_set1_epi16(static_cast<short>(Range == GainRange::Is512 ? 0 : f << 7)))
    {
    }
    __m128i operator()(__m128i a, __m128i d, __m128i t, __m128i m) const
    {
        const __m128i p2 = _mm_and_si128(radialMix(a, d, m), _mm_set1_epi16(-2));
        __m128i q;
        if constexpr (Range == GainRange::UpTo256)
            q = _mm_mulhi_epu16(p2, prevGain);
        else if constexpr (Range == GainRange::Below512)
            q = Simd::minU16(_mm_mulhi_epu16(p2, prevGain), _mm_set1_epi16(32767));
        else
            q = Simd::minU16(p2, _mm_set1_epi16(32767));
        const __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(t, selfGain), _mm_add_epi16(q, q));
        return _mm_srli_epi16(sum, 8);
    }
};

// Mode 0 without 32-bit lanes. (E t + ((F mix) >> 8)) >> 14 is
// floor((E * 256t + F * mix) / 2^22): both products are of unsigned 16-bit
// numbers (E <= 16384, F <= 32768, 256t and mix <= 65280) and their sum stays
// below 2^32. Its high half is the two high halves plus the carry out of the
// two low halves, and the result is that high half shifted down by six.
struct PackedRadial14 {
    __m128i selfGain;
    __m128i prevGain;
    PackedRadial14(int e, int f)
        : selfGain(_mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(e)))),
          prevGain(_mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(f))))
    {
    }
    __m128i operator()(__m128i a, __m128i d, __m128i t, __m128i m) const
    {
        const __m128i mix = radialMix(a, d, m);
        const __m128i t256 = _mm_slli_epi16(t, 8);
        const __m128i lowSelf = _mm_mullo_epi16(t256, selfGain);
        const __m128i lowPrev = _mm_mullo_epi16(mix, prevGain);
        const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(t256, selfGain), _mm_mulhi_epu16(mix, prevGain));
        // The low halves carry when lowPrev > 65535 - lowSelf; the mask is -1
        // where they do not, so high + 1 + mask adds the carry.
        const __m128i room = _mm_xor_si128(lowSelf, _mm_set1_epi16(-1));
        const __m128i noCarry = _mm_cmpeq_epi16(_mm_subs_epu16(lowPrev, room), _mm_setzero_si128());
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(high, _mm_set1_epi16(1)), noCarry);
        // Up to 765 here; the columns kept for the next step need the
        // clamped channel itself.
        return _mm_min_epi16(_mm_srli_epi16(sum, 6), _mm_set1_epi16(255));
    }
};

// A pixel's weight in its four lanes; two weights at w[0], w[1] as 32-bit.
inline __m128i weightPair(const uint16_t* w)
{
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(w[0] | (static_cast<uint32_t>(w[1]) << 16)));
    const __m128i twice = _mm_unpacklo_epi16(v, v);
    return _mm_unpacklo_epi32(twice, twice);
}
#endif

}  // namespace

FxRadial::FxRadial(int width, int height)
{
    m_width = width;
    m_height = height;
    m_centerX = width / 2;
    m_centerY = height / 2;
    if (width <= 0 || height <= 0)
        return;
    size_t w = static_cast<size_t>(width);
    size_t h = static_cast<size_t>(height);
    // No layer can be larger than an image may be; such a filter stays inert.
    if (w > CImage32::MAX_PIXELS || h > CImage32::MAX_PIXELS || w * h > CImage32::MAX_PIXELS)
        return;
    m_pWeights = new (std::nothrow) int32_t[w * h];
    if (!m_pWeights)
        return;
    for (int dy = 0; dy < height; ++dy)
        for (int dx = 0; dx < width; ++dx)
            m_pWeights[static_cast<size_t>(dy) * w + static_cast<size_t>(dx)] = tableWeight(dx, dy);
    // Entries are 0..256; without this table the packed pass is not used.
    m_pColumnWeights = new (std::nothrow) uint16_t[w * h + 16]();
    if (m_pColumnWeights)
        for (size_t dy = 0; dy < h; ++dy)
            for (size_t dx = 0; dx < w; ++dx)
                m_pColumnWeights[dx * h + dy] = static_cast<uint16_t>(m_pWeights[dy * w + dx]);
}

FxRadial::~FxRadial()
{
    delete[] m_pWeights;
    delete[] m_pColumnWeights;
}

void FxRadial::setScreen(CImage32* image)
{
    if (!image || image->getWidth() != m_width || image->getHeight() != m_height) {
        showWarning("FxRadial : ", "setScreen: not same dimensions as the constructor one");
        return;
    }
    m_pScreen = image;
}

void FxRadial::setCenter(float x, float y)
{
    m_centerX = toIndex(x, m_width - 1);
    m_centerY = toIndex(y, m_height - 1);
}

void FxRadial::setStrength(float strength)
{
    m_strength = clampUnit(strength);
}

void FxRadial::setBrightness(float brightness)
{
    m_brightness = clampUnit(brightness);
}

int FxRadial::weight(int dx, int dy) const
{
    if (!m_pWeights || dx < 0 || dy < 0 || dx >= m_width || dy >= m_height)
        return 0;
    return m_pWeights[static_cast<size_t>(dy) * static_cast<size_t>(m_width) + static_cast<size_t>(dx)];
}

// One quadrant, rows from the one nearest the centre outwards and each row
// from the column nearest the centre outwards; stepX and stepY (+1 or -1) say
// which way is outwards. A pixel mixes with its neighbour one step closer to
// the centre along the nearer axis (A) and the diagonal one (D), both already
// processed when they lie in this or an earlier quadrant. Pixels outside the
// picture (row -1 or column -1 when the centre is on the border) read as 0;
// they only ever come with weight 0 except for the centre pixel itself.
template <int Mode>
void FxRadial::applyQuadrant(int stepX, int stepY, int selfGain, int prevGain)
{
    const int w = m_width;
    const int h = m_height;
    const int firstX = stepX > 0 ? m_centerX : m_centerX - 1;
    const int columns = stepX > 0 ? w - m_centerX : m_centerX - 1;
    const int firstY = stepY > 0 ? m_centerY : m_centerY - 1;
    const int rows = stepY > 0 ? h - m_centerY : m_centerY;
    uint32_t* pixels = m_pScreen->getPixels();
    auto at = [&](int x, int y) -> uint32_t {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };

    for (int dy = 0; dy < rows; ++dy) {
        const int y = firstY + stepY * dy;
        const int yCloser = y - stepY;
        const int32_t* weights = m_pWeights + static_cast<size_t>(dy) * static_cast<size_t>(w);
        uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int dx = 0; dx < columns; ++dx) {
            const int x = firstX + stepX * dx;
            const int xCloser = x - stepX;
            const uint32_t a = dx <= dy ? at(x, yCloser) : at(xCloser, y);
            const uint32_t d = at(xCloser, yCloser);
            const int32_t m = weights[dx];
            row[x] = radialPixel<Mode>(a, d, row[x], m, selfGain, prevGain);
        }
    }
}

#if PLAYER_SIMD_SSE2
// The same quadrant in another order. A pixel with dx <= dy (on or below
// the diagonal) depends on (dx, dy - 1) and (dx - 1, dy - 1), the row before
// it; one with dx > dy on (dx - 1, dy) and (dx - 1, dy - 1), the column
// before it. The two halves meet only along the diagonal.
//
// The quadrant is taken in strips of eight rows. Below the diagonal a row is
// done two pixels a register once the row before it is complete. Above it
// the strip advances one column a step, its eight pixels of a column four
// registers wide: each needs only the column before, whose results stay in
// the registers, so a step reads the picture only for the pixels it
// replaces. Row i of the strip joins at the step after the one where its
// diagonal pixel is done. Walking down columns of the whole quadrant instead
// would touch rows 2048 bytes apart, which share a handful of cache sets.
// Pixels whose neighbours may lie outside the quadrant or the picture (the
// first of each row, the row above the strip) are read with bounds checks.
template <class Kernel>
void FxRadial::applyQuadrantFast(int stepX, int stepY, const Kernel& kernel)
{
    constexpr int K = 16;
    const int w = m_width;
    const int h = m_height;
    const size_t stride = static_cast<size_t>(w);
    const int firstX = stepX > 0 ? m_centerX : m_centerX - 1;
    const int columns = stepX > 0 ? w - m_centerX : m_centerX - 1;
    const int firstY = stepY > 0 ? m_centerY : m_centerY - 1;
    const int rows = stepY > 0 ? h - m_centerY : m_centerY;
    uint32_t* pixels = m_pScreen->getPixels();
    auto rowAt = [&](int y) { return pixels + static_cast<size_t>(y) * stride; };
    auto at = [&](int x, int y) -> __m128i {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return _mm_setzero_si128();
        return Simd::widenLow(Simd::load1(rowAt(y) + x));
    };

    auto single = [&](int dx, int dy) {
        const int x = firstX + stepX * dx;
        const int y = firstY + stepY * dy;
        const int xCloser = x - stepX;
        const int yCloser = y - stepY;
        const __m128i a = dx <= dy ? at(x, yCloser) : at(xCloser, y);
        const __m128i d = at(xCloser, yCloser);
        const __m128i m = _mm_set1_epi16(static_cast<short>(m_pWeights[static_cast<size_t>(dy) * stride + dx]));
        const __m128i r = kernel(a, d, at(x, y), m);
        Simd::store1(rowAt(y) + x, _mm_packus_epi16(r, r));
    };

    // Row dy up to the diagonal: (dx, dy) for dx <= min(dy, columns - 1).
    auto belowDiagonal = [&](int dy) {
        const int count = std::min(dy + 1, columns);
        const int y = firstY + stepY * dy;
        uint32_t* row = rowAt(y);
        const int32_t* weights = m_pWeights + static_cast<size_t>(dy) * stride;
        single(0, dy);
        int dx = 1;
        if (dy >= 1) {
            const uint32_t* closer = rowAt(y - stepY);
            // Words quadX .. quadX + 3 hold dx .. dx + 3, in this order on the
            // right and the other way round on the left.
            for (; dx + 4 <= count; dx += 4) {
                const int quadX = stepX > 0 ? firstX + dx : firstX - dx - 3;
                const __m128i t = Simd::load(row + quadX);
                const __m128i a = Simd::load(closer + quadX);
                const __m128i d = Simd::load(closer + quadX - stepX);
                __m128i four = Simd::load(reinterpret_cast<const uint32_t*>(weights + dx));
                if (stepX < 0)
                    four = _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 1, 2, 3));
                const __m128i r0 = kernel(Simd::widenLow(a), Simd::widenLow(d), Simd::widenLow(t),
                                          Simd::broadcastPair(four));
                const __m128i r1 = kernel(Simd::widenHigh(a), Simd::widenHigh(d), Simd::widenHigh(t),
                                          Simd::broadcastPair(_mm_unpackhi_epi64(four, four)));
                Simd::store(row + quadX, _mm_packus_epi16(r0, r1));
            }
            for (; dx + 2 <= count; dx += 2) {
                // Words pairX and pairX + 1 hold dx and dx + 1, in this order
                // on the right and the other way round on the left.
                const int pairX = stepX > 0 ? firstX + dx : firstX - dx - 1;
                const __m128i t = Simd::widenLow(Simd::load2(row + pairX));
                const __m128i a = Simd::widenLow(Simd::load2(closer + pairX));
                const __m128i d = Simd::widenLow(Simd::load2(closer + pairX - stepX));
                const __m128i two = Simd::load2(reinterpret_cast<const uint32_t*>(weights + dx));
                const __m128i ordered = stepX > 0 ? two : _mm_shuffle_epi32(two, _MM_SHUFFLE(3, 2, 0, 1));
                const __m128i r = kernel(a, d, t, Simd::broadcastPair(ordered));
                Simd::store2(row + pairX, _mm_packus_epi16(r, r));
            }
        }
        for (; dx < count; ++dx)
            single(dx, dy);
    };

    for (int dy0 = 0; dy0 < rows; dy0 += K) {
        const int strip = std::min(K, rows - dy0);
        // Step j does column dy0 + 1 + j above the diagonal.
        const int steps = std::max(0, columns - dy0 - 1);
        uint32_t* rowOf[K];
        for (int i = 0; i < K; ++i)
            rowOf[i] = rowAt(firstY + stepY * (dy0 + std::min(i, strip - 1)));
        // The strip's last results, rows 2p and 2p + 1 in register p.
        __m128i state[K / 2];
        for (__m128i& v : state)
            v = _mm_setzero_si128();

        for (int j = 0; j < std::max(strip, steps); ++j) {
            if (j < strip)
                belowDiagonal(dy0 + j);
            if (j >= steps)
                continue;
            const int x = firstX + stepX * (dy0 + 1 + j);
            const int active = std::min(j + 1, strip);
            if (j < strip) {
                // Row j joins: its axis neighbour is its diagonal pixel.
                const __m128i diagonal = Simd::widenLow(Simd::load1(rowOf[j] + x - stepX));
                __m128i& v = state[j / 2];
                if (j % 2 == 0)
                    v = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(v), _mm_castsi128_pd(diagonal)));
                else
                    v = _mm_unpacklo_epi64(v, diagonal);
            }
            const __m128i above = at(x - stepX, firstY + stepY * (dy0 - 1));
            const uint16_t* columnWeights =
                m_pColumnWeights + static_cast<size_t>(dy0 + 1 + j) * static_cast<size_t>(h) + dy0;
            // Every pair is computed, rows not yet joined (or past the strip,
            // which read its last row) with values that are never stored.
            // From the last pair down, so that each diagonal neighbour (the
            // row above, one column back) is still last step's result.
            // Eight weights a load, spread to two pixels' lanes a register.
            __m128i weights[K / 2];
#pragma GCC unroll 4
            for (int q = 0; q < K / 8; ++q) {
                const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnWeights + 8 * q));
                const __m128i low = _mm_unpacklo_epi16(eight, eight);
                const __m128i high = _mm_unpackhi_epi16(eight, eight);
                weights[4 * q] = _mm_unpacklo_epi32(low, low);
                weights[4 * q + 1] = _mm_unpackhi_epi32(low, low);
                weights[4 * q + 2] = _mm_unpacklo_epi32(high, high);
                weights[4 * q + 3] = _mm_unpackhi_epi32(high, high);
            }
#pragma GCC unroll 16
            for (int p = K / 2 - 1; p >= 0; --p) {
                const __m128i weight = weights[p];
                const __m128i d = p == 0 ? _mm_unpacklo_epi64(above, state[0])
                                         : _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(state[p - 1]),
                                                                           _mm_castsi128_pd(state[p]), 1));
                const __m128i t = Simd::widenLow(
                    _mm_unpacklo_epi32(Simd::load1(rowOf[2 * p] + x), Simd::load1(rowOf[2 * p + 1] + x)));
                const __m128i r = kernel(state[p], d, t, weight);
                state[p] = r;
                const __m128i packed = _mm_packus_epi16(r, r);
                if (2 * p < active)
                    Simd::store1(rowOf[2 * p] + x, packed);
                if (2 * p + 1 < active)
                    Simd::store1(rowOf[2 * p + 1] + x, _mm_srli_si128(packed, 4));
            }
        }
    }
}

template <class Kernel>
void FxRadial::applyFast(const Kernel& kernel)
{
    applyQuadrantFast(1, 1, kernel);
    if (m_centerX >= 2)
        applyQuadrantFast(-1, 1, kernel);
    if (m_centerY >= 1) {
        applyQuadrantFast(1, -1, kernel);
        if (m_centerX >= 2)
            applyQuadrantFast(-1, -1, kernel);
    }
}
#endif

void FxRadial::apply()
{
    applyWith(true);
}

void FxRadial::applyReference()
{
    applyWith(false);
}

void FxRadial::applyWith([[maybe_unused]] bool fast)
{
    if (!m_pScreen || !m_pWeights || !m_pScreen->hasPixels())
        return;
    // Formed in double, as the shows' platform kept these in extended precision.
    const double strength = m_strength;
    const double brightness = m_brightness;
    m_prevGain = static_cast<int>((brightness + strength) * 256.0);
    m_selfGain = static_cast<int>((1.0 - strength) * 256.0);

#if PLAYER_SIMD_SSE2
    if (fast && m_pColumnWeights) {
        if (m_mode == 0)
            applyFast(PackedRadial14(static_cast<int>((1.0 - strength) * 16384.0),
                                     static_cast<int>((strength + brightness) * 16384.0)));
        else if (m_mode == 1 && m_prevGain <= 256)
            applyFast(PackedRadial8<GainRange::UpTo256>(m_selfGain, m_prevGain));
        else if (m_mode == 1 && m_prevGain < 512)
            applyFast(PackedRadial8<GainRange::Below512>(m_selfGain, m_prevGain));
        else if (m_mode == 1)
            applyFast(PackedRadial8<GainRange::Is512>(m_selfGain, m_prevGain));
        return;
    }
#endif
    if (m_mode == 0) {
        const int e = static_cast<int>((1.0 - strength) * 16384.0);
        const int f = static_cast<int>((strength + brightness) * 16384.0);
        applyQuadrant<0>(1, 1, e, f);
        if (m_centerX >= 2)
            applyQuadrant<0>(-1, 1, e, f);
        if (m_centerY >= 1) {
            applyQuadrant<0>(1, -1, e, f);
            if (m_centerX >= 2)
                applyQuadrant<0>(-1, -1, e, f);
        }
    } else if (m_mode == 1) {
        applyQuadrant<1>(1, 1, m_selfGain, m_prevGain);
        if (m_centerX >= 2)
            applyQuadrant<1>(-1, 1, m_selfGain, m_prevGain);
        if (m_centerY >= 1) {
            applyQuadrant<1>(1, -1, m_selfGain, m_prevGain);
            if (m_centerX >= 2)
                applyQuadrant<1>(-1, -1, m_selfGain, m_prevGain);
        }
    }
}
