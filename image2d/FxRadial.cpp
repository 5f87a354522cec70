// Radial blur, in place, quadrant by quadrant from the centre outwards. The
// one-pixel loop is the reference; the packed pass computes the same pixels
// four at a time in an order that respects the same dependencies.
#include "image2d/FxRadial.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/SimdLevel.h"
#include "image2d/SimdPixel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#if PLAYER_SIMD_SSE2 && defined(__x86_64__) && defined(__GNUC__)
#define PLAYER_RADIAL_AVX2 1
#include <immintrin.h>
#endif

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

// The packed pass reads the weight tables with aligned loads.
uint64_t* allocateWeights(size_t entries)
{
    return static_cast<uint64_t*>(
        ::operator new[](entries * sizeof(uint64_t), std::align_val_t{16}, std::nothrow));
}

void freeWeights(uint64_t* p)
{
    if (p)
        ::operator delete[](p, std::align_val_t{16});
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
// register. Between steps a channel v is kept in the kernel's own form
// (v itself, or v - 128 where the kernel works on signed lanes), so a column
// of results feeds the next column without being unpacked again. A kernel
// gets the axis neighbour a and the diagonal neighbour d in that form (only
// a - d is used, so plain channels do as well), dHigh = (d ^ kBias) << 8, the
// pixel itself as tHigh = (t ^ kBias) << 8, and the weight m (0..256) in the
// four lanes of each pixel; it gives the new channels in its own form.
//
// Both modes start from mix = m a + (256 - m) d = 256 d + m (a - d). Taken
// modulo 2^16 the one product m (a - d) is enough: the true value lies in
// 0..65280 and so is the lane itself.
inline __m128i radialMix(__m128i a, __m128i d, __m128i dHigh, __m128i m)
{
    return _mm_add_epi16(dHigh, _mm_mullo_epi16(_mm_sub_epi16(a, d), m));
}

// Mode 1: v = min(t E + 2 q, 65535) >> 8 with q = min(floor(p F / 256), 32767)
// and p = mix >> 1. Since 2q is even, that is floor((floor(t E / 2) + q) / 128)
// as long as floor(t E / 2) + q stays below 32768, and 255 exactly when it
// does not; a signed saturating add reaching 32767 gives the same 255.
// floor(t E / 2) is the high half of 256t times E << 7 (E <= 256), floor(p F /
// 256) the high half of 2p times F << 7 for F up to 511; F = 512 (strength
// and brightness both 1, so E = 0) gives 2p itself. Up to F = 256 the quotient
// never passes 32767 and needs no clamp. The gain range is chosen once per
// frame.
enum class GainRange { UpTo256, Below512, Is512 };

template <GainRange Range>
struct PackedRadial8 {
    static constexpr int kBias = 0;
    __m128i selfHalf;
    __m128i prevGain;
    PackedRadial8(int e, int f)
        : selfHalf(_mm_set1_epi16(static_cast<short>(e << 7))),
          prevGain(_mm_set1_epi16(static_cast<short>(Range == GainRange::Is512 ? 0 : f << 7)))
    {
    }
    __m128i operator()(__m128i a, __m128i d, __m128i dHigh, __m128i tHigh, __m128i m) const
    {
        const __m128i p2 = _mm_and_si128(radialMix(a, d, dHigh, m), _mm_set1_epi16(-2));
        __m128i q;
        if constexpr (Range == GainRange::UpTo256)
            q = _mm_mulhi_epu16(p2, prevGain);
        else if constexpr (Range == GainRange::Below512)
            q = Simd::minU16(_mm_mulhi_epu16(p2, prevGain), _mm_set1_epi16(32767));
        else
            q = Simd::minU16(p2, _mm_set1_epi16(32767));
        if constexpr (Range != GainRange::Is512)
            q = _mm_adds_epi16(_mm_mulhi_epu16(tHigh, selfHalf), q);
        return _mm_srli_epi16(q, 7);
    }
    static __m128i fromPlain(__m128i v) { return v; }
    static __m128i pack(__m128i low, __m128i high) { return _mm_packus_epi16(low, high); }
};

// Mode 0: v = min((E 256t + F mix) >> 22, 255), E <= 16384, F < 32768. With
// x = 256t - 32768 and y = mix - 32768 (both fit signed lanes) one pmaddwd
// forms E x + F y per channel in 32 bits; adding 32768 (E + F) back gives the
// sum, at most 32768 * 65280 since E + F <= 32768. The kernel keeps v - 128,
// so 2^29 comes off as well: the shift then gives v - 128 in -128..382, and
// v - 128 clamped to 127 packs to a signed byte that is v with its top bit
// flipped. dHigh = (d - 128) << 8 makes radialMix give y directly.
struct PackedRadial14 {
    static constexpr int kBias = 0x80;
    __m128i gains;
    __m128i offset;
    PackedRadial14(int e, int f)
        : gains(_mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(e) | (static_cast<uint32_t>(f) << 16)))),
          offset(_mm_set1_epi32(32768 * (e + f) - (1 << 29)))
    {
    }
    __m128i operator()(__m128i a, __m128i d, __m128i dHigh, __m128i tHigh, __m128i m) const
    {
        const __m128i y = radialMix(a, d, dHigh, m);
        const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(tHigh, y), gains);
        const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(tHigh, y), gains);
        const __m128i v = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, offset), 22),
                                          _mm_srai_epi32(_mm_add_epi32(high, offset), 22));
        return _mm_min_epi16(v, _mm_set1_epi16(127));
    }
    static __m128i fromPlain(__m128i v) { return _mm_sub_epi16(v, _mm_set1_epi16(128)); }
    static __m128i pack(__m128i low, __m128i high)
    {
        return _mm_xor_si128(_mm_packs_epi16(low, high), _mm_set1_epi8(static_cast<char>(0x80)));
    }
};

// Mode 0 with F = 32768, which only strength and brightness both 1 give (so
// E = 0): v = min(mix >> 7, 255), and with y = mix - 32768,
// v - 128 = (y >> 7) + 128 with an arithmetic shift.
struct PackedRadial14Whole {
    static constexpr int kBias = 0x80;
    __m128i operator()(__m128i a, __m128i d, __m128i dHigh, __m128i, __m128i m) const
    {
        const __m128i y = radialMix(a, d, dHigh, m);
        return _mm_min_epi16(_mm_add_epi16(_mm_srai_epi16(y, 7), _mm_set1_epi16(128)), _mm_set1_epi16(127));
    }
    static __m128i fromPlain(__m128i v) { return PackedRadial14::fromPlain(v); }
    static __m128i pack(__m128i low, __m128i high) { return PackedRadial14::pack(low, high); }
};

template <class Kernel>
inline __m128i biased(__m128i bytes)
{
    if constexpr (Kernel::kBias != 0)
        return _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(Kernel::kBias)));
    else
        return bytes;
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
    // Entries are 0..256; without these tables the packed pass is not used.
    const size_t longer = std::max(w, h);
    m_weightStride = (std::min(w, h) + 15) / 16 * 16;
    const size_t entries = longer * m_weightStride;
    m_pRowWeights = allocateWeights(entries);
    m_pColumnWeights = allocateWeights(entries);
    if (!m_pRowWeights || !m_pColumnWeights) {
        freeWeights(m_pRowWeights);
        freeWeights(m_pColumnWeights);
        m_pRowWeights = nullptr;
        m_pColumnWeights = nullptr;
        return;
    }
    for (size_t hi = 0; hi < longer; ++hi) {
        uint64_t* row = m_pRowWeights + hi * m_weightStride;
        uint64_t* column = m_pColumnWeights + hi * m_weightStride;
        for (size_t lo = 0; lo < m_weightStride; ++lo) {
            const auto entry = static_cast<uint64_t>(tableWeight(static_cast<int>(hi), static_cast<int>(lo)));
            const uint64_t spread = entry * 0x0001000100010001ull;
            row[lo] = spread;
            column[(lo & ~size_t{15}) + 2 * (lo & 7) + ((lo >> 3) & 1)] = spread;
        }
    }
#if PLAYER_RADIAL_AVX2
    // The wider registers are used where the processor has them and they are
    // not switched off (SimdLevel.h), decided here once for the filter's life.
    if (Simd::wideRegisters()) {
        m_pQuadWeights = allocateWeights(entries);
        if (m_pQuadWeights)
            for (size_t i = 0; i < entries; ++i) {
                const size_t lo = i % m_weightStride;
                m_pQuadWeights[i - lo + (lo & ~size_t{15}) + 4 * (lo & 3) + ((lo >> 2) & 3)] = m_pRowWeights[i];
            }
        m_wide = m_pQuadWeights != nullptr;
    }
#endif
}

FxRadial::~FxRadial()
{
    delete[] m_pWeights;
    freeWeights(m_pRowWeights);
    freeWeights(m_pColumnWeights);
    freeWeights(m_pQuadWeights);
}

void FxRadial::setScreen(CImage32* image)
{
    if (!image || image->getWidth() != m_width || image->getHeight() != m_height) {
        showWarning("FxRadial : ", "setScreen: not same dimensions as the constructor one");
        return;
    }
    m_pScreen = image;
}

void FxRadial::setWideRegisters(bool on)
{
    m_wide = on && m_pQuadWeights;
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
// The steps of a tile must stay in registers, not behind a call.
#if defined(__GNUC__)
#define PLAYER_INLINE __attribute__((always_inline))
#else
#define PLAYER_INLINE
#endif

namespace {

// A quadrant is taken in strips of K rows, and above the diagonal in
// columns of K rows, so that a column step has eight independent pairs to
// work on while each waits for its own result of the column before.
constexpr int K = 16;

// The rows of a strip (a last strip repeats its last row), the row above it
// (none for the first) and the column weights, for the tiles.
template <int Rows>
struct StripView {
    uint32_t* row[Rows];
    const uint32_t* above = nullptr;
    const uint64_t* columnWeights = nullptr;
    size_t weightStride = 0;
    int dy0 = 0;
    int firstX = 0;
};

// Columns dx .. end - 1 of a strip, all above the diagonal, stored for its
// first limit rows: four at a time as tiles, the last ones one by one. The
// strip's state is read from column dx - 1 first. Everything a step touches
// is local here, so that it stays in registers.
//
// Register p holds rows p and p + 8: the diagonal neighbours of rows p and
// p + 8 are rows p - 1 and p + 7 of the column before, register p - 1 as it
// was, with no shuffle; only register 0 takes the row above the strip and
// row 7.
template <int StepX, class Kernel>
void stripColumns(const StripView<K>& view, const Kernel& kernelIn, int dx, int end, int limit)
{
    constexpr int P = K / 2;
    const Kernel kernel = kernelIn;
    uint32_t* row[K];
    for (int i = 0; i < K; ++i)
        row[i] = view.row[i];
    const uint32_t* const above = view.above;
    const uint64_t* const columnWeights = view.columnWeights + view.dy0;
    const size_t weightStride = view.weightStride;
    const int firstX = view.firstX;
    const __m128i zero = _mm_setzero_si128();
    auto wordOf = [&](int c) { return firstX + StepX * c; };
    auto quadOf = [&](int c) { return StepX > 0 ? firstX + c : firstX - c - 3; };
    // Rows p, p + 8 of the last column done, in the kernel's form.
    __m128i state[P];

    auto gather = [&](int p, int x) PLAYER_INLINE {
        return _mm_unpacklo_epi32(Simd::load1(row[p] + x), Simd::load1(row[p + P] + x));
    };
    auto reload = [&](int c) PLAYER_INLINE {
        for (int p = 0; p < P; ++p)
            state[p] = Kernel::fromPlain(Simd::widenLow(gather(p, wordOf(c))));
    };
    // Column c of the strip from the column before: t[p] is (t ^ bias) << 8
    // of rows p, p + 8, aboveLast the row above the strip at c - 1 (low
    // half). From the last register down, so that each diagonal neighbour is
    // still the column before's.
    auto column = [&](int c, const __m128i* t, __m128i aboveLast) PLAYER_INLINE {
        const auto* weights = reinterpret_cast<const __m128i*>(columnWeights + static_cast<size_t>(c) * weightStride);
        const __m128i d0 = _mm_unpacklo_epi64(aboveLast, state[P - 1]);
#pragma GCC unroll 8
        for (int p = P - 1; p >= 0; --p) {
            const __m128i d = p == 0 ? d0 : state[p - 1];
            state[p] = kernel(state[p], d, _mm_slli_epi16(d, 8), t[p], _mm_load_si128(weights + p));
        }
    };
    auto store = [&](int i, int x, __m128i v) PLAYER_INLINE {
        if (i < limit)
            Simd::store(row[i] + x, v);
    };
    // Four columns dx .. dx + 3 of the strip, stored for rows below limit.
    auto tile = [&](int c) PLAYER_INLINE {
        const int quadX = quadOf(c);
        // Word j of the four columns (column c + j on the right, c + 3 - j
        // on the left), its pairs of rows as t.
        __m128i t[4][P];
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) {
            const __m128i r0 = biased<Kernel>(Simd::load(row[p] + quadX));
            const __m128i r1 = biased<Kernel>(Simd::load(row[p + P] + quadX));
            const __m128i low = _mm_unpacklo_epi32(r0, r1);
            const __m128i high = _mm_unpackhi_epi32(r0, r1);
            t[0][p] = Simd::widenLowShifted(low);
            t[1][p] = Simd::widenHighShifted(low);
            t[2][p] = Simd::widenLowShifted(high);
            t[3][p] = Simd::widenHighShifted(high);
        }
        // The row above at c - 1 .. c + 2, words in the same order, so that
        // column c + k (word j) finds its own at word j.
        __m128i aboveLow = zero;
        __m128i aboveHigh = zero;
        if (above) {
            const __m128i a = Simd::load(above + quadX - StepX);
            aboveLow = Kernel::fromPlain(Simd::widenLow(a));
            aboveHigh = Kernel::fromPlain(Simd::widenHigh(a));
        }
        __m128i out[4][P];
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const int j = StepX > 0 ? k : 3 - k;
            const __m128i half = j < 2 ? aboveLow : aboveHigh;
            column(c + k, t[j], j % 2 == 0 ? half : _mm_unpackhi_epi64(half, half));
#pragma GCC unroll 8
            for (int p = 0; p < P; ++p)
                out[j][p] = state[p];
        }
        // Back to rows: a packed pair holds rows p and p + 8 of two words,
        // row p in the even words.
#pragma GCC unroll 8
        for (int p = 0; p < P; ++p) {
            const __m128 low = _mm_castsi128_ps(Kernel::pack(out[0][p], out[1][p]));
            const __m128 high = _mm_castsi128_ps(Kernel::pack(out[2][p], out[3][p]));
            store(p, quadX, _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))));
            store(p + P, quadX, _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))));
        }
    };
    // Columns from c up to end one at a time, the same way.
    auto columnsOneByOne = [&](int c) PLAYER_INLINE {
        for (; c < end; ++c) {
            const int x = wordOf(c);
            __m128i t[P];
            for (int p = 0; p < P; ++p)
                t[p] = Simd::widenLowShifted(biased<Kernel>(gather(p, x)));
            const __m128i aboveLast =
                above ? Kernel::fromPlain(Simd::widenLow(Simd::load1(above + x - StepX))) : zero;
            column(c, t, aboveLast);
            for (int p = 0; p < P; ++p) {
                const __m128i packed = Kernel::pack(state[p], state[p]);
                if (p < limit)
                    Simd::store1(row[p] + x, packed);
                if (p + P < limit)
                    Simd::store1(row[p + P] + x, _mm_srli_si128(packed, 4));
            }
        }
    };
    reload(dx - 1);
    for (; dx + 4 <= end; dx += 4)
        tile(dx);
    columnsOneByOne(dx);
}


#if PLAYER_RADIAL_AVX2
// The packed pass with 256-bit registers, for processors that have them
// (decided once, when the filter is made); the 128-bit kernels' arithmetic on
// each half. Above the diagonal, the same strips of K rows and the same steps
// as stripColumns, four rows a register: register p holds rows p, p + 4,
// p + 8 and p + 12, one pixel's four channels a 64-bit lane. The diagonal
// neighbours of register p are register p - 1 as it was; those of register 0
// are register 3 moved up one lane, with the row above the strip in lane 0.
// Weights come from m_pQuadWeights, whose runs of 16 entries are in the order
// 0, 4, 8, 12, 1, 5, ...: one load gives a register's four. Below the
// diagonal, rows eight pixels a step.
#define PLAYER_AVX2 __attribute__((target("avx2")))

// The kernels of 128 bits on each 128-bit half, with their forms of a
// channel; made from the narrow kernel's gains.
template <class Narrow>
struct Wide;

// dHigh is (d ^ kBias) << 8: d << 8 when d is in the kernel's form; a and d
// may be in either form, only a - d is used.
PLAYER_AVX2 inline __m256i wideMix(__m256i a, __m256i d, __m256i dHigh, __m256i m)
{
    return _mm256_add_epi16(dHigh, _mm256_mullo_epi16(_mm256_sub_epi16(a, d), m));
}

template <>
struct Wide<PackedRadial14> {
    static constexpr int kBias = PackedRadial14::kBias;
    __m256i gains;
    __m256i offset;
    PLAYER_AVX2 explicit Wide(const PackedRadial14& narrow)
        : gains(_mm256_broadcastsi128_si256(narrow.gains)), offset(_mm256_broadcastsi128_si256(narrow.offset))
    {
    }
    PLAYER_AVX2 __m256i operator()(__m256i a, __m256i d, __m256i dHigh, __m256i tHigh, __m256i m) const
    {
        const __m256i y = wideMix(a, d, dHigh, m);
        const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(tHigh, y), gains);
        const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(tHigh, y), gains);
        const __m256i v = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, offset), 22),
                                             _mm256_srai_epi32(_mm256_add_epi32(high, offset), 22));
        return _mm256_min_epi16(v, _mm256_set1_epi16(127));
    }
    PLAYER_AVX2 static __m256i fromPlain(__m256i v) { return _mm256_sub_epi16(v, _mm256_set1_epi16(128)); }
    PLAYER_AVX2 static __m128i fromPlain(__m128i v) { return PackedRadial14::fromPlain(v); }
    PLAYER_AVX2 static __m256i pack(__m256i low, __m256i high)
    {
        return _mm256_xor_si256(_mm256_packs_epi16(low, high), _mm256_set1_epi8(static_cast<char>(0x80)));
    }
};

template <GainRange Range>
struct Wide<PackedRadial8<Range>> {
    static constexpr int kBias = 0;
    __m256i selfHalf;
    __m256i prevGain;
    PLAYER_AVX2 explicit Wide(const PackedRadial8<Range>& narrow)
        : selfHalf(_mm256_broadcastsi128_si256(narrow.selfHalf)),
          prevGain(_mm256_broadcastsi128_si256(narrow.prevGain))
    {
    }
    PLAYER_AVX2 static __m256i minU16(__m256i x, __m256i limit)
    {
        return _mm256_sub_epi16(x, _mm256_subs_epu16(x, limit));
    }
    PLAYER_AVX2 __m256i operator()(__m256i a, __m256i d, __m256i dHigh, __m256i tHigh, __m256i m) const
    {
        const __m256i p2 = _mm256_and_si256(wideMix(a, d, dHigh, m), _mm256_set1_epi16(-2));
        __m256i q;
        if constexpr (Range == GainRange::UpTo256)
            q = _mm256_mulhi_epu16(p2, prevGain);
        else if constexpr (Range == GainRange::Below512)
            q = minU16(_mm256_mulhi_epu16(p2, prevGain), _mm256_set1_epi16(32767));
        else
            q = minU16(p2, _mm256_set1_epi16(32767));
        if constexpr (Range != GainRange::Is512)
            q = _mm256_adds_epi16(_mm256_mulhi_epu16(tHigh, selfHalf), q);
        return _mm256_srli_epi16(q, 7);
    }
    PLAYER_AVX2 static __m256i fromPlain(__m256i v) { return v; }
    PLAYER_AVX2 static __m128i fromPlain(__m128i v) { return v; }
    PLAYER_AVX2 static __m256i pack(__m256i low, __m256i high) { return _mm256_packus_epi16(low, high); }
};

// Two pixels (rows r and r + 4 of one word) into the low 64 bits of each
// half: rows r, r + 4 in the low half and r + 8, r + 12 in the high one.
PLAYER_AVX2 inline __m256i gatherRows(uint32_t* const* row, int r, int x)
{
    const __m128i low = _mm_unpacklo_epi32(Simd::load1(row[r] + x), Simd::load1(row[r + 4] + x));
    const __m128i high = _mm_unpacklo_epi32(Simd::load1(row[r + 8] + x), Simd::load1(row[r + 12] + x));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

PLAYER_AVX2 inline __m256i widenLow256(__m256i v)
{
    return _mm256_unpacklo_epi8(v, _mm256_setzero_si256());
}

PLAYER_AVX2 inline __m256i widenLowShifted256(__m256i v)
{
    return _mm256_unpacklo_epi8(_mm256_setzero_si256(), v);
}

PLAYER_AVX2 inline __m256i widenHighShifted256(__m256i v)
{
    return _mm256_unpackhi_epi8(_mm256_setzero_si256(), v);
}

// The pixels of register r's rows r, r + 4, r + 8, r + 12 from a pack of the
// register with itself (rows r, r + 4 in words 0, 1 of each half), for the
// rows below limit.
PLAYER_AVX2 inline void storeColumn(uint32_t* const* row, int r, int x, int limit, __m256i packed)
{
    const __m128i low = _mm256_castsi256_si128(packed);
    const __m128i high = _mm256_extracti128_si256(packed, 1);
    if (r < limit)
        Simd::store1(row[r] + x, low);
    if (r + 4 < limit)
        Simd::store1(row[r + 4] + x, _mm_srli_si128(low, 4));
    if (r + 8 < limit)
        Simd::store1(row[r + 8] + x, high);
    if (r + 12 < limit)
        Simd::store1(row[r + 12] + x, _mm_srli_si128(high, 4));
}

// One column step: t[p] the pixels (t ^ 0x80) << 8 of register p's rows,
// aboveLast the row above the strip at the column before (low 64 bits).
template <class Kernel>
PLAYER_AVX2 inline void wideColumn(__m256i* state, const __m256i* t, __m128i aboveLast, const uint64_t* weights,
                                   const Kernel& kernel)
{
    const __m256i moved = _mm256_permute4x64_epi64(state[3], _MM_SHUFFLE(2, 1, 0, 3));
    const __m256i d0 = _mm256_blend_epi32(moved, _mm256_castsi128_si256(aboveLast), 0x03);
    const auto* w = reinterpret_cast<const __m256i*>(weights);
    state[3] = kernel(state[3], state[2], _mm256_slli_epi16(state[2], 8), t[3], _mm256_loadu_si256(w + 3));
    state[2] = kernel(state[2], state[1], _mm256_slli_epi16(state[1], 8), t[2], _mm256_loadu_si256(w + 2));
    state[1] = kernel(state[1], state[0], _mm256_slli_epi16(state[0], 8), t[1], _mm256_loadu_si256(w + 1));
    state[0] = kernel(state[0], d0, _mm256_slli_epi16(d0, 8), t[0], _mm256_loadu_si256(w));
}

PLAYER_AVX2 inline __m256i load8(const uint32_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Entries 0 and 1 in the low half and 4, 5 in the high one.
PLAYER_AVX2 inline __m256i weightPairs(const uint64_t* entries)
{
    const auto* w = reinterpret_cast<const __m128i*>(entries);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(w)), _mm_loadu_si128(w + 2), 1);
}

// Columns dx .. end - 1 of a row below the diagonal (dx >= 1, so that every
// diagonal neighbour lies in the quadrant), eight pixels a step from the
// finished row before, as belowQuad does four; weights is the row's run of
// m_pRowWeights. Returns the first column not done.
template <int StepX, class Narrow>
PLAYER_AVX2 int rowWide(uint32_t* row, const uint32_t* closer, const uint64_t* weights, int firstX, int dx, int end,
                        const Narrow& narrow)
{
    using Kernel = Wide<Narrow>;
    const Kernel kernel(narrow);
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(Kernel::kBias));
    for (; dx + 8 <= end; dx += 8) {
        // On the left the eight words hold dx + 7 down to dx.
        const int octX = StepX > 0 ? firstX + dx : firstX - dx - 7;
        const __m256i a = load8(closer + octX);
        const __m256i d = load8(closer + octX - StepX);
        const __m256i t = _mm256_xor_si256(load8(row + octX), bias);
        const __m256i dBiased = _mm256_xor_si256(d, bias);
        // Words 0, 1 | 4, 5 and 2, 3 | 6, 7, as the widening takes them.
        __m256i mLow;
        __m256i mHigh;
        if constexpr (StepX > 0) {
            mLow = weightPairs(weights + dx);
            mHigh = weightPairs(weights + dx + 2);
        } else {
            mLow = _mm256_permute4x64_epi64(weightPairs(weights + dx + 2), _MM_SHUFFLE(0, 1, 2, 3));
            mHigh = _mm256_permute4x64_epi64(weightPairs(weights + dx), _MM_SHUFFLE(0, 1, 2, 3));
        }
        const __m256i zero = _mm256_setzero_si256();
        const __m256i r0 = kernel(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(d, zero),
                                  _mm256_unpacklo_epi8(zero, dBiased), _mm256_unpacklo_epi8(zero, t), mLow);
        const __m256i r1 = kernel(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(d, zero),
                                  _mm256_unpackhi_epi8(zero, dBiased), _mm256_unpackhi_epi8(zero, t), mHigh);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + octX), Kernel::pack(r0, r1));
    }
    return dx;
}

template <int StepX, class Narrow>
PLAYER_AVX2 void stripColumnsWide(const StripView<K>& view, const uint64_t* quadWeights, const Narrow& narrow,
                                  int dx, int end, int limit)
{
    using Kernel = Wide<Narrow>;
    constexpr int P = 4;
    const Kernel kernel(narrow);
    uint32_t* row[K];
    for (int i = 0; i < K; ++i)
        row[i] = view.row[i];
    const uint32_t* const above = view.above;
    const uint64_t* const weights = quadWeights + view.dy0;
    const size_t weightStride = view.weightStride;
    const int firstX = view.firstX;
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(Kernel::kBias));
    __m256i state[P];

    for (int p = 0; p < P; ++p)
        state[p] = Kernel::fromPlain(widenLow256(gatherRows(row, p, firstX + StepX * (dx - 1))));

    for (; dx + 4 <= end; dx += 4) {
        const int quadX = StepX > 0 ? firstX + dx : firstX - dx - 3;
        // t[j][p]: word j of the four columns, rows of register p.
        __m256i t[4][P];
        for (int p = 0; p < P; ++p) {
            const __m256i r08 = _mm256_inserti128_si256(
                _mm256_castsi128_si256(Simd::load(row[p] + quadX)), Simd::load(row[p + 8] + quadX), 1);
            const __m256i r4c = _mm256_inserti128_si256(
                _mm256_castsi128_si256(Simd::load(row[p + 4] + quadX)), Simd::load(row[p + 12] + quadX), 1);
            const __m256i a = _mm256_xor_si256(r08, bias);
            const __m256i b = _mm256_xor_si256(r4c, bias);
            const __m256i low = _mm256_unpacklo_epi32(a, b);
            const __m256i high = _mm256_unpackhi_epi32(a, b);
            t[0][p] = widenLowShifted256(low);
            t[1][p] = widenHighShifted256(low);
            t[2][p] = widenLowShifted256(high);
            t[3][p] = widenHighShifted256(high);
        }
        __m128i aboveLow = _mm_setzero_si128();
        __m128i aboveHigh = _mm_setzero_si128();
        if (above) {
            const __m128i a = Simd::load(above + quadX - StepX);
            aboveLow = Kernel::fromPlain(Simd::widenLow(a));
            aboveHigh = Kernel::fromPlain(Simd::widenHigh(a));
        }
        __m256i out[4][P];
        for (int k = 0; k < 4; ++k) {
            const int j = StepX > 0 ? k : 3 - k;
            const __m128i half = j < 2 ? aboveLow : aboveHigh;
            wideColumn(state, t[j], j % 2 == 0 ? half : _mm_unpackhi_epi64(half, half),
                       weights + static_cast<size_t>(dx + k) * weightStride, kernel);
            for (int p = 0; p < P; ++p)
                out[j][p] = state[p];
        }
        // Per half, words 0..3 of row p (or p + 8) and of row p + 4 (p + 12).
        for (int p = 0; p < P; ++p) {
            const __m256 low = _mm256_castsi256_ps(Kernel::pack(out[0][p], out[1][p]));
            const __m256 high = _mm256_castsi256_ps(Kernel::pack(out[2][p], out[3][p]));
            const __m256i rows0 = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m256i rows4 = _mm256_castps_si256(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
            if (p < limit)
                Simd::store(row[p] + quadX, _mm256_castsi256_si128(rows0));
            if (p + 4 < limit)
                Simd::store(row[p + 4] + quadX, _mm256_castsi256_si128(rows4));
            if (p + 8 < limit)
                Simd::store(row[p + 8] + quadX, _mm256_extracti128_si256(rows0, 1));
            if (p + 12 < limit)
                Simd::store(row[p + 12] + quadX, _mm256_extracti128_si256(rows4, 1));
        }
    }
    for (; dx < end; ++dx) {
        const int x = firstX + StepX * dx;
        __m256i t[P];
        for (int p = 0; p < P; ++p)
            t[p] = widenLowShifted256(_mm256_xor_si256(gatherRows(row, p, x), bias));
        const __m128i aboveLast =
            above ? Kernel::fromPlain(Simd::widenLow(Simd::load1(above + x - StepX)))
                  : _mm_setzero_si128();
        wideColumn(state, t, aboveLast, weights + static_cast<size_t>(dx) * weightStride, kernel);
        for (int p = 0; p < P; ++p)
            storeColumn(row, p, x, limit, Kernel::pack(state[p], state[p]));
    }
}
#endif
}  // namespace

// The same quadrant in another order. A pixel with dx <= dy (on or below
// the diagonal) depends on (dx, dy - 1) and (dx - 1, dy - 1), the row before
// it; one with dx > dy on (dx - 1, dy) and (dx - 1, dy - 1), the column
// before it. The two halves meet only along the diagonal.
//
// The quadrant is taken in strips of K rows, each finished before the next,
// and a strip in groups of four rows gy .. gy + 3. For each group in turn:
// - columns dx < gy lie below the diagonal in all its rows: row by row, four
//   pixels a step, from the finished row before;
// - the earlier groups of the strip go on across columns gy .. gy + 3,
//   above the diagonal in all their rows;
// - the 4 x 4 block at dx = gy .. gy + 3 holds both halves: four pixels a
//   step, row i up to the diagonal, then column i + 1 down to row i.
// From column dy0 + K on, the whole strip lies above the diagonal: four
// columns a step, a K x 4 tile read as rows and turned into columns in
// registers. Each column needs only the one before, whose results stay in
// registers in the kernel's own form, and for the strip's first row the row
// above it. A last strip of fewer rows repeats its last row and stores only
// its own rows. StepX (+1 or -1) says which way is outwards; on the left the
// words of a load hold dx in falling order.
template <int StepX, class Kernel>
void FxRadial::applyQuadrantFast(int stepY, const Kernel& kernel)
{
    const int w = m_width;
    const int h = m_height;
    const size_t stride = static_cast<size_t>(w);
    const int firstX = StepX > 0 ? m_centerX : m_centerX - 1;
    const int columns = StepX > 0 ? w - m_centerX : m_centerX - 1;
    const int firstY = stepY > 0 ? m_centerY : m_centerY - 1;
    const int rows = stepY > 0 ? h - m_centerY : m_centerY;
    uint32_t* pixels = m_pScreen->getPixels();
    const uint64_t* rowWeights = m_pRowWeights;
    const size_t weightStride = m_weightStride;
    // Weights of four pixels lo .. lo + 3 at hi, for the words of a load:
    // on the left the first register holds lo + 3, lo + 2.
    auto rowWeightsOf = [&](int hi, int lo, __m128i& low, __m128i& high) PLAYER_INLINE {
        const auto* w = reinterpret_cast<const __m128i*>(rowWeights + static_cast<size_t>(hi) * weightStride +
                                                         static_cast<size_t>(lo));
        if (StepX > 0) {
            low = _mm_load_si128(w);
            high = _mm_load_si128(w + 1);
        } else {
            low = _mm_shuffle_epi32(_mm_load_si128(w + 1), _MM_SHUFFLE(1, 0, 3, 2));
            high = _mm_shuffle_epi32(_mm_load_si128(w), _MM_SHUFFLE(1, 0, 3, 2));
        }
    };
    const __m128i zero = _mm_setzero_si128();
    auto rowAt = [&](int dy) { return pixels + static_cast<size_t>(firstY + stepY * dy) * stride; };
    // The word of column dx in a row, and the first word of four columns
    // dx .. dx + 3.
    auto wordOf = [&](int dx) { return firstX + StepX * dx; };
    auto quadOf = [&](int dx) { return StepX > 0 ? firstX + dx : firstX - dx - 3; };
    auto at = [&](int x, int y) -> __m128i {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return zero;
        return Simd::load1(pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x));
    };

    // One pixel, its neighbours read with bounds checks: the only place
    // where they may lie outside the quadrant or the picture.
    auto single = [&](int dx, int dy) {
        const int x = wordOf(dx);
        const int y = firstY + stepY * dy;
        const int xCloser = x - StepX;
        const int yCloser = y - stepY;
        const __m128i a = dx <= dy ? at(x, yCloser) : at(xCloser, y);
        const __m128i d = at(xCloser, yCloser);
        const __m128i t = at(x, y);
        const __m128i m = _mm_set1_epi16(static_cast<short>(m_pWeights[static_cast<size_t>(dy) * stride + dx]));
        const __m128i r = kernel(Simd::widenLow(a), Simd::widenLow(d), Simd::widenLowShifted(biased<Kernel>(d)),
                                 Simd::widenLowShifted(biased<Kernel>(t)), m);
        Simd::store1(pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x), Kernel::pack(r, r));
    };

    // Row dy >= 1, columns 0 .. end - 1, all on or below the diagonal.
    // Four pixels dx .. dx + 3 of row dy >= 1 from the row before, as below
    // the diagonal; the packed result, and the row's words as they were.
    auto belowQuad = [&](int dy, int dx, __m128i& before) PLAYER_INLINE {
        const int quadX = quadOf(dx);
        const uint32_t* closer = rowAt(dy - 1);
        const __m128i a = Simd::load(closer + quadX);
        // Column 0 mixes nothing of its diagonal neighbour (its weight is
        // 256), which may lie outside the picture; it gets a neighbour's.
        __m128i d;
        if (dx == 0)
            d = StepX > 0 ? _mm_slli_si128(a, 4) : _mm_srli_si128(a, 4);
        else
            d = Simd::load(closer + quadX - StepX);
        before = Simd::load(rowAt(dy) + quadX);
        const __m128i t = biased<Kernel>(before);
        const __m128i dBiased = biased<Kernel>(d);
        __m128i mLow;
        __m128i mHigh;
        rowWeightsOf(dy, dx, mLow, mHigh);
        const __m128i r0 = kernel(Simd::widenLow(a), Simd::widenLow(d), Simd::widenLowShifted(dBiased),
                                  Simd::widenLowShifted(t), mLow);
        const __m128i r1 = kernel(Simd::widenHigh(a), Simd::widenHigh(d), Simd::widenHighShifted(dBiased),
                                  Simd::widenHighShifted(t), mHigh);
        return Kernel::pack(r0, r1);
    };

    // Row dy >= 1, columns 0 .. end - 1, all on or below the diagonal.
    auto belowDiagonal = [&](int dy, int end) {
        int dx = 0;
#if PLAYER_RADIAL_AVX2
        if constexpr (!std::is_same_v<Kernel, PackedRadial14Whole>) {
            if (m_wide && end >= 12) {
                __m128i before;
                Simd::store(rowAt(dy) + quadOf(0), belowQuad(dy, 0, before));
                dx = rowWide<StepX>(rowAt(dy), rowAt(dy - 1), rowWeights + static_cast<size_t>(dy) * weightStride,
                                    firstX, 4, end, kernel);
            }
        }
#endif
        for (; dx + 4 <= end; dx += 4) {
            __m128i before;
            const __m128i r = belowQuad(dy, dx, before);
            Simd::store(rowAt(dy) + quadOf(dx), r);
        }
        for (; dx < end; ++dx)
            single(dx, dy);
    };

    // The 4 x 4 block on the diagonal of the rows gy .. gy + band - 1: row i
    // up to the diagonal, then column i + 1 down to row i, which that row's
    // diagonal pixel starts. Four pixels a step where the block lies inside
    // the quadrant and has a row above it, the other pixels computed but
    // left as they were.
    auto diagonalBlock = [&](int gy, int band) {
        if (gy == 0 || gy + 4 > columns) {
            for (int i = 0; i < 4; ++i) {
                if (i < band)
                    for (int c = 0; c <= i && gy + c < columns; ++c)
                        single(gy + c, gy + i);
                if (i < 3 && gy + i + 1 < columns)
                    for (int r = 0; r <= std::min(i, band - 1); ++r)
                        single(gy + i + 1, gy + r);
            }
            return;
        }
        uint32_t* blockRow[4];
        for (int r = 0; r < 4; ++r)
            blockRow[r] = rowAt(gy + std::min(r, band - 1));
        const uint32_t* aboveRow = rowAt(gy - 1);
        // Word w of a quad holds column gy + w on the right, gy + 3 - w on
        // the left.
        const __m128i wordIndex = StepX > 0 ? _mm_setr_epi32(0, 1, 2, 3) : _mm_setr_epi32(3, 2, 1, 0);
        for (int i = 0; i < 4; ++i) {
            if (i < band) {
                __m128i before;
                const __m128i r = belowQuad(gy + i, gy, before);
                const __m128i keep = _mm_cmpgt_epi32(wordIndex, _mm_set1_epi32(i));
                Simd::store(rowAt(gy + i) + quadOf(gy),
                            _mm_or_si128(_mm_and_si128(keep, before), _mm_andnot_si128(keep, r)));
            }
            if (i == 3)
                break;
            const int x = wordOf(gy + i + 1);
            const int xCloser = x - StepX;
            auto pairAt = [&](int r, int at) {
                return _mm_unpacklo_epi32(Simd::load1(blockRow[r] + at), Simd::load1(blockRow[r + 1] + at));
            };
            const __m128i a01 = Kernel::fromPlain(Simd::widenLow(pairAt(0, xCloser)));
            const __m128i a23 = Kernel::fromPlain(Simd::widenLow(pairAt(2, xCloser)));
            const __m128i aboveLast = Kernel::fromPlain(Simd::widenLow(Simd::load1(aboveRow + xCloser)));
            const __m128i d01 = _mm_unpacklo_epi64(aboveLast, a01);
            const __m128i d23 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(a01), _mm_castsi128_pd(a23), 1));
            // Rows gy .. gy + 3 of column gy + i + 1 are, the table being
            // symmetric, entries gy .. gy + 3 of its row gy + i + 1.
            const auto* four = reinterpret_cast<const __m128i*>(
                rowWeights + static_cast<size_t>(gy + i + 1) * weightStride + static_cast<size_t>(gy));
            const __m128i r01 = kernel(a01, d01, _mm_slli_epi16(d01, 8),
                                       Simd::widenLowShifted(biased<Kernel>(pairAt(0, x))), _mm_load_si128(four));
            const __m128i r23 = kernel(a23, d23, _mm_slli_epi16(d23, 8),
                                       Simd::widenLowShifted(biased<Kernel>(pairAt(2, x))), _mm_load_si128(four + 1));
            const __m128i packed = Kernel::pack(r01, r23);
            const int last = std::min(i, band - 1);
            Simd::store1(blockRow[0] + x, packed);
            if (last >= 1)
                Simd::store1(blockRow[1] + x, _mm_srli_si128(packed, 4));
            if (last >= 2)
                Simd::store1(blockRow[2] + x, _mm_srli_si128(packed, 8));
        }
    };

    StripView<K> strip;
    strip.columnWeights = m_pColumnWeights;
    strip.weightStride = weightStride;
    strip.firstX = firstX;
    int stripRows = 0;
    int dy0 = 0;
    auto columns4 = [&](int dx, int end, int limit) {
#if PLAYER_RADIAL_AVX2
        if constexpr (!std::is_same_v<Kernel, PackedRadial14Whole>) {
            if (m_wide) {
                stripColumnsWide<StepX>(strip, m_pQuadWeights, kernel, dx, end, limit);
                return;
            }
        }
#endif
        stripColumns<StepX>(strip, kernel, dx, end, limit);
    };

    for (dy0 = 0; dy0 < rows; dy0 += K) {
        stripRows = std::min(K, rows - dy0);
        strip.dy0 = dy0;
        for (int i = 0; i < K; ++i)
            strip.row[i] = rowAt(dy0 + std::min(i, stripRows - 1));
        strip.above = dy0 > 0 ? rowAt(dy0 - 1) : nullptr;
        for (int g = 0; 4 * g < stripRows; ++g) {
            const int gy = dy0 + 4 * g;
            const int band = std::min(4, rows - gy);
            if (gy > 0)
                for (int i = 0; i < band; ++i)
                    belowDiagonal(gy + i, std::min(gy, columns));
            // The groups above this one, across its four columns: above the
            // diagonal in all their rows, and what this group's block needs.
            if (g > 0 && gy < columns)
                columns4(gy, std::min(gy + 4, columns), 4 * g);
            diagonalBlock(gy, band);
        }
        // Past the last group's block every row of the strip is above the
        // diagonal.
        const int start = dy0 + 4 * ((stripRows + 3) / 4);
        if (start < columns)
            columns4(start, columns, stripRows);
    }
}

template <class Kernel>
void FxRadial::applyFast(const Kernel& kernel)
{
    applyQuadrantFast<1>(1, kernel);
    if (m_centerX >= 2)
        applyQuadrantFast<-1>(1, kernel);
    if (m_centerY >= 1) {
        applyQuadrantFast<1>(-1, kernel);
        if (m_centerX >= 2)
            applyQuadrantFast<-1>(-1, kernel);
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
    if (fast && m_pRowWeights) {
        const int e = static_cast<int>((1.0 - strength) * 16384.0);
        const int f = static_cast<int>((strength + brightness) * 16384.0);
        if (m_mode == 0 && f == 32768)
            applyFast(PackedRadial14Whole());
        else if (m_mode == 0)
            applyFast(PackedRadial14(e, f));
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
