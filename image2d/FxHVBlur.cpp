// Directional box blur: running sums along rows or columns, divided by a shift
// or by a multiply-and-shift with a reciprocal computed once per size. The
// one-pixel loops are the reference; packed passes over 16-bit channel sums
// give the same bytes and are chosen once per call where they apply.
#include "image2d/FxHVBlur.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/SimdPixel.h"
#include "image2d/SimdTable.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Four channel sums (blue, green, red, X), each an unsigned 16-bit value whose
// additions saturate at 65535. A window of up to 256 pixels plus the one
// entering it stays below that, so within those sizes the sums are exact.
struct ChannelSums {
    uint32_t c[4] = {0, 0, 0, 0};

    void add(uint32_t pixel)
    {
        for (int i = 0; i < 4; ++i) {
            uint32_t v = c[i] + ((pixel >> (8 * i)) & 0xFFu);
            c[i] = v > 0xFFFFu ? 0xFFFFu : v;
        }
    }
    void sub(uint32_t pixel)
    {
        for (int i = 0; i < 4; ++i) {
            uint32_t v = (pixel >> (8 * i)) & 0xFFu;
            c[i] = c[i] > v ? c[i] - v : 0;
        }
    }
    // A column's sums live in two words of the row buffer, two lanes each.
    void load(const uint32_t* pair)
    {
        c[0] = pair[0] & 0xFFFFu;
        c[1] = pair[0] >> 16;
        c[2] = pair[1] & 0xFFFFu;
        c[3] = pair[1] >> 16;
    }
    void store(uint32_t* pair) const
    {
        pair[0] = c[0] | (c[1] << 16);
        pair[1] = c[2] | (c[3] << 16);
    }
};

// Power-of-two sizes: the mean is the sum shifted.
struct DivideByShift {
    int log2Size;
    uint32_t operator()(uint32_t sum) const
    {
        uint32_t v = sum >> log2Size;
        return v > 255u ? 255u : v;
    }
};

// Other sizes: the sum, taken as a signed 16-bit value, times the reciprocal
// forms a 32-bit product that is shifted logically, clamped to 32767 and then
// to a byte. Sums of 32768 and more therefore give 255, not a mean.
struct DivideByMultiplier {
    int multiplier;
    int shift;
    uint32_t operator()(uint32_t sum) const
    {
        int32_t product = static_cast<int32_t>(static_cast<int16_t>(static_cast<uint16_t>(sum))) * multiplier;
        uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(product)) >> shift;
        if (v > 32767u)
            v = 32767u;
        return v > 255u ? 255u : static_cast<uint32_t>(v);
    }
};

template <int Mode, class Divide>
inline uint32_t blurredPixel(uint32_t original, const ChannelSums& sums, const Divide& divide)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t b = divide(sums.c[i]);
        uint32_t p = (original >> (8 * i)) & 0xFFu;
        uint32_t v;
        if constexpr (Mode == FxHVBlur::MODE_ADD)
            v = p + b > 255u ? 255u : p + b;
        else if constexpr (Mode == FxHVBlur::MODE_SUB)
            v = p > b ? p - b : 0u;
        else
            v = b;
        out |= v << (8 * i);
    }
    return out;
}

#if PLAYER_SIMD_SSE2
// The packed dividers take eight 16-bit channel sums (two pixels) and give
// eight blurred channels, 0..255, still in 16-bit lanes.

struct PackedDivideByShift {
    __m128i count;
    explicit PackedDivideByShift(int log2Size) : count(_mm_cvtsi32_si128(log2Size)) {}
    // A sum over an even number of pixels shifted by at least one bit stays
    // within 32767, which the final signed pack clamps to 255.
    __m128i operator()(__m128i sums) const { return _mm_srl_epi16(sums, count); }
};

// With multiplier m <= 256 and shift 9..16, floor(S * m / 2^shift) is the
// high half of S times m << (16 - shift). A sum of 32768 or more is negative
// as a signed 16-bit value: its product shifted logically passes 32767 and
// ends as 255.
struct PackedDivideByMultiplier {
    __m128i factor;
    PackedDivideByMultiplier(int multiplier, int shift)
        : factor(_mm_set1_epi16(static_cast<short>(multiplier << (16 - shift))))
    {
    }
    __m128i operator()(__m128i sums) const
    {
        const __m128i quotient = _mm_mulhi_epu16(sums, factor);
        const __m128i negative = _mm_srai_epi16(sums, 15);
        const __m128i saturated = _mm_and_si128(negative, _mm_set1_epi16(255));
        return _mm_or_si128(_mm_andnot_si128(negative, quotient), saturated);
    }
};

template <int Mode>
inline __m128i combine(__m128i original, __m128i blurred)
{
    if constexpr (Mode == FxHVBlur::MODE_ADD)
        return _mm_adds_epu8(original, blurred);
    else if constexpr (Mode == FxHVBlur::MODE_SUB)
        return _mm_subs_epu8(original, blurred);
    else
        return blurred;
}
#endif

}  // namespace

FxHVBlur::FxHVBlur(int width, int height)
{
    if (width <= 0)
        warning("width <= 0");
    if (height <= 0)
        warning("height <= 0");
    m_width = width;
    m_height = height;
    // Without positive dimensions the filter has no buffers and never blurs.
    if (width > 0 && height > 0) {
        m_pCopy = new CImage32Buffered(width, height);
        if (m_pCopy->hasPixels())
            m_pRowBuffer = new (std::nothrow) uint32_t[2 * static_cast<size_t>(width)]();
    }
    setSize(64);
}

FxHVBlur::~FxHVBlur()
{
    delete[] m_pRowBuffer;
    delete m_pCopy;
}

void FxHVBlur::warning(const char* text) const
{
    showWarning("FxHVBlur : ", text);
}

void FxHVBlur::setScreen(CImage32* image)
{
    if (!image || image->getWidth() != m_width || image->getHeight() != m_height) {
        warning("setScreen: not same dimensions as the constructor one");
        return;
    }
    m_pScreen = image;
}

void FxHVBlur::setSize(int n)
{
    int size = n;
    if (n % 2 != 0)
        size = n == INT_MAX ? n - 1 : n + 1;
    m_size = size;
    uint32_t bits = static_cast<uint32_t>(size);
    m_log2Size = std::countr_zero(bits);
    m_isPowerOfTwo = (size > 0 && std::has_single_bit(bits)) ? 1 : 0;
    if (size >= 1 && !m_isPowerOfTwo)
        computeDivisor();
}

void FxHVBlur::computeDivisor()
{
    if (m_size < 1)
        return;
    int highestBit = std::bit_width(static_cast<uint32_t>(m_size)) - 1;
    m_divShift = highestBit + 8;
    double q = std::ldexp(1.0, m_divShift) / static_cast<double>(m_size);
    double whole = std::floor(q);
    // Halves round down.
    m_divMultiplier = static_cast<int>(q - whole > 0.5 ? whole + 1.0 : whole);
}

// The window of position k holds pixels k - h + 1 .. k + h of the line as it
// was before the pass (h = size / 2, pixels beyond the ends count as 0), so
// it is not centred and the ends of a line darken.
template <int Mode, class Divide>
void FxHVBlur::blurRow(int row, Divide divide)
{
    const int n = m_width;
    const int h = m_size / 2;
    uint32_t* line = m_pScreen->getPixels() + static_cast<size_t>(row) * static_cast<size_t>(n);
    // The row is overwritten behind the window, so the window reads a copy.
    uint32_t* copy = m_pRowBuffer;
    std::memcpy(copy, line, static_cast<size_t>(n) * sizeof(uint32_t));

    ChannelSums sums;
    for (int i = 0; i < h && i < n; ++i)
        sums.add(copy[i]);
    for (int k = 0; k < n; ++k) {
        if (h < n - k)
            sums.add(copy[k + h]);
        if (k >= h)
            sums.sub(copy[k - h]);
        line[k] = blurredPixel<Mode>(copy[k], sums, divide);
    }
}

// The same window down every column at once: the rows are swept from the top
// with one running sum per column, and the output row trails the read row by
// h rows. Rows that leave the window are read back from the copy.
template <int Mode, class Divide>
void FxHVBlur::blurColumns(Divide divide)
{
    const int w = m_width;
    const int n = m_height;
    const int h = m_size / 2;
    const size_t stride = static_cast<size_t>(w);
    uint32_t* pixels = m_pScreen->getPixels();
    uint32_t* copy = m_pCopy->getPixels();
    uint32_t* columnSums = m_pRowBuffer;
    std::memset(columnSums, 0, 2 * stride * sizeof(uint32_t));

    auto readRow = [&](int r) {
        const uint32_t* src = pixels + static_cast<size_t>(r) * stride;
        uint32_t* dst = copy + static_cast<size_t>(r) * stride;
        for (int x = 0; x < w; ++x) {
            ChannelSums sums;
            sums.load(columnSums + 2 * x);
            sums.add(src[x]);
            sums.store(columnSums + 2 * x);
            dst[x] = src[x];
        }
    };

    for (int r = 0; r < h && r < n; ++r)
        readRow(r);
    for (int k = 0; k < n; ++k) {
        if (h < n - k)
            readRow(k + h);
        const uint32_t* leaving = k >= h ? copy + static_cast<size_t>(k - h) * stride : nullptr;
        const uint32_t* original = copy + static_cast<size_t>(k) * stride;
        uint32_t* out = pixels + static_cast<size_t>(k) * stride;
        for (int x = 0; x < w; ++x) {
            ChannelSums sums;
            sums.load(columnSums + 2 * x);
            if (leaving) {
                sums.sub(leaving[x]);
                sums.store(columnSums + 2 * x);
            }
            out[x] = blurredPixel<Mode>(original[x], sums, divide);
        }
    }
}

template <class Divide>
void FxHVBlur::runPass(Divide divide)
{
    if (m_direction == 0) {
        for (int row = 0; row < m_height; ++row) {
            if (m_mode == MODE_ADD)
                blurRow<MODE_ADD>(row, divide);
            else if (m_mode == MODE_SUB)
                blurRow<MODE_SUB>(row, divide);
            else
                blurRow<MODE_REPLACE>(row, divide);
        }
    } else {
        if (m_mode == MODE_ADD)
            blurColumns<MODE_ADD>(divide);
        else if (m_mode == MODE_SUB)
            blurColumns<MODE_SUB>(divide);
        else
            blurColumns<MODE_REPLACE>(divide);
    }
}

// Sums wider than 16 bits saturate in the reference's running sum; the packed
// row pass forms each sum from differences instead, which agrees only while
// no sum can reach 65536: up to 256 pixels (257 * 255 is 65535). Its padded
// copy of the row needs the row buffer's 2 * width words.
bool FxHVBlur::fastRowsCovered() const
{
    return m_size >= 2 && m_size <= 256 && m_size <= m_width;
}

bool FxHVBlur::fastDivisorCovered() const
{
    return m_divMultiplier >= 1 && m_divMultiplier <= 256 && m_divShift >= 9 && m_divShift <= 16;
}

#if PLAYER_SIMD_SSE2
// The row is copied into the row buffer between h zero pixels on each side,
// so pixel i of the row is word i + h of the copy. The window sum moves by
// the pixel entering minus the pixel leaving; four such differences are
// summed as a prefix within the step and added to the running sum, which
// is exact modulo 2^16 and therefore exact, since no sum passes 65535.
template <int Mode, class Divide>
void FxHVBlur::blurRowFast(int row, Divide divide)
{
    const size_t n = static_cast<size_t>(m_width);
    const size_t h = static_cast<size_t>(m_size / 2);
    uint32_t* line = m_pScreen->getPixels() + static_cast<size_t>(row) * n;
    uint32_t* padded = m_pRowBuffer;
    std::memset(padded, 0, h * sizeof(uint32_t));
    std::memcpy(padded + h, line, n * sizeof(uint32_t));
    std::memset(padded + h + n, 0, h * sizeof(uint32_t));

    // The sum before pixel 0: its window without the pixel h ahead.
    __m128i running = _mm_setzero_si128();
    for (size_t i = 0; i < h; ++i)
        running = _mm_add_epi16(running, Simd::widenLow(Simd::load1(padded + h + i)));
    running = _mm_unpacklo_epi64(running, running);

    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i entering = Simd::load(padded + k + 2 * h);
        const __m128i leaving = Simd::load(padded + k);
        __m128i d0 = _mm_sub_epi16(Simd::widenLow(entering), Simd::widenLow(leaving));
        __m128i d1 = _mm_sub_epi16(Simd::widenHigh(entering), Simd::widenHigh(leaving));
        d0 = _mm_add_epi16(d0, _mm_slli_si128(d0, 8));
        d1 = _mm_add_epi16(d1, _mm_slli_si128(d1, 8));
        d1 = _mm_add_epi16(d1, _mm_unpackhi_epi64(d0, d0));
        const __m128i s0 = _mm_add_epi16(running, d0);
        const __m128i s1 = _mm_add_epi16(running, d1);
        running = _mm_add_epi16(running, _mm_unpackhi_epi64(d1, d1));
        __m128i out = _mm_packus_epi16(divide(s0), divide(s1));
        Simd::store(line + k, combine<Mode>(Simd::load(padded + h + k), out));
    }
    for (; k < n; ++k) {
        const __m128i d = _mm_sub_epi16(Simd::widenLow(Simd::load1(padded + k + 2 * h)),
                                        Simd::widenLow(Simd::load1(padded + k)));
        running = _mm_add_epi16(running, _mm_unpacklo_epi64(d, d));
        __m128i out = _mm_packus_epi16(divide(running), divide(running));
        Simd::store1(line + k, combine<Mode>(Simd::load1(padded + h + k), out));
    }
}

// The reference's sweep with the per-column work of each row done two
// columns a register. Reading row k + h and writing row k touch each column
// in the same order as the reference's two row loops, and the saturating
// 16-bit adds and subtracts are the reference's own arithmetic, so every
// kernel size is covered.
template <int Mode, class Divide>
void FxHVBlur::blurColumnsFast(Divide divide)
{
    const size_t w = static_cast<size_t>(m_width);
    const int n = m_height;
    const int h = m_size / 2;
    uint32_t* pixels = m_pScreen->getPixels();
    uint32_t* copy = m_pCopy->getPixels();
    uint32_t* sums = m_pRowBuffer;
    std::memset(sums, 0, 2 * w * sizeof(uint32_t));

    auto readRow = [&](int r) {
        const uint32_t* src = pixels + static_cast<size_t>(r) * w;
        uint32_t* dst = copy + static_cast<size_t>(r) * w;
        std::memcpy(dst, src, w * sizeof(uint32_t));
        size_t x = 0;
        for (; x + 2 <= w; x += 2) {
            const __m128i p = Simd::load2(src + x);
            Simd::store(sums + 2 * x, _mm_adds_epu16(Simd::load(sums + 2 * x), Simd::widenLow(p)));
        }
        if (x < w) {
            const __m128i p = Simd::widenLow(Simd::load1(src + x));
            Simd::store2(sums + 2 * x, _mm_adds_epu16(Simd::load2(sums + 2 * x), p));
        }
    };

    for (int r = 0; r < h && r < n; ++r)
        readRow(r);
    for (int k = 0; k < n; ++k) {
        const bool reading = h < n - k;
        const uint32_t* src = reading ? pixels + static_cast<size_t>(k + h) * w : nullptr;
        uint32_t* saved = reading ? copy + static_cast<size_t>(k + h) * w : nullptr;
        const uint32_t* leaving = k >= h ? copy + static_cast<size_t>(k - h) * w : nullptr;
        const uint32_t* original = copy + static_cast<size_t>(k) * w;
        uint32_t* out = pixels + static_cast<size_t>(k) * w;
        auto step = [&](__m128i s, size_t x, int count) {
            if (reading) {
                const __m128i p = count == 2 ? Simd::load2(src + x) : Simd::load1(src + x);
                if (count == 2)
                    Simd::store2(saved + x, p);
                else
                    Simd::store1(saved + x, p);
                s = _mm_adds_epu16(s, Simd::widenLow(p));
            }
            if (leaving) {
                const __m128i p = count == 2 ? Simd::load2(leaving + x) : Simd::load1(leaving + x);
                s = _mm_subs_epu16(s, Simd::widenLow(p));
            }
            return s;
        };
        size_t x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i s0 = step(Simd::load(sums + 2 * x), x, 2);
            const __m128i s1 = step(Simd::load(sums + 2 * x + 4), x + 2, 2);
            Simd::store(sums + 2 * x, s0);
            Simd::store(sums + 2 * x + 4, s1);
            const __m128i blurred = _mm_packus_epi16(divide(s0), divide(s1));
            Simd::store(out + x, combine<Mode>(Simd::load(original + x), blurred));
        }
        for (; x < w; ++x) {
            const __m128i s = step(Simd::load2(sums + 2 * x), x, 1);
            Simd::store2(sums + 2 * x, s);
            const __m128i blurred = _mm_packus_epi16(divide(s), divide(s));
            Simd::store1(out + x, combine<Mode>(Simd::load1(original + x), blurred));
        }
    }
}

template <class Divide>
void FxHVBlur::runFastPass(Divide divide)
{
    if (m_direction == 0) {
        for (int row = 0; row < m_height; ++row) {
            if (m_mode == MODE_ADD)
                blurRowFast<MODE_ADD>(row, divide);
            else if (m_mode == MODE_SUB)
                blurRowFast<MODE_SUB>(row, divide);
            else
                blurRowFast<MODE_REPLACE>(row, divide);
        }
    } else {
        if (m_mode == MODE_ADD)
            blurColumnsFast<MODE_ADD>(divide);
        else if (m_mode == MODE_SUB)
            blurColumnsFast<MODE_SUB>(divide);
        else
            blurColumnsFast<MODE_REPLACE>(divide);
    }
}
#endif

bool FxHVBlur::runFastPass()
{
#if PLAYER_SIMD_SSE2
    if (m_direction == 0 && !fastRowsCovered())
        return false;
    if (m_isPowerOfTwo) {
        runFastPass(PackedDivideByShift(m_log2Size));
        return true;
    }
    if (!fastDivisorCovered())
        return false;
    runFastPass(PackedDivideByMultiplier(m_divMultiplier, m_divShift));
    return true;
#else
    return false;
#endif
}

void FxHVBlur::applyWith(bool fast)
{
    if (!m_pScreen) {
        warning("m_pScreen NULL");
        return;
    }
    if (m_size < 1) {
        // What add and subtract give when the blur of a pixel is the pixel itself.
        if (m_mode == MODE_ADD)
            fast ? m_pScreen->doubleIntensity() : PixelOpsReference::doubleIntensity(*m_pScreen);
        else if (m_mode == MODE_SUB)
            fast ? m_pScreen->fill(0) : PixelOpsReference::fill(*m_pScreen, 0);
        return;
    }
    if (!hasBuffers() || !m_pScreen->hasPixels())
        return;
    if (fast && runFastPass())
        return;
    if (m_isPowerOfTwo)
        runPass(DivideByShift{m_log2Size});
    else
        runPass(DivideByMultiplier{m_divMultiplier, m_divShift});
}

void FxHVBlur::apply()
{
    applyWith(true);
}

void FxHVBlur::applyReference()
{
    applyWith(false);
}

void FxHVBlur::blurRowDivide(int row)
{
    if (!m_pScreen || !hasBuffers() || !m_pScreen->hasPixels() || m_size < 1)
        return;
    if (row < 0 || row >= m_height)
        return;
#if PLAYER_SIMD_SSE2
    if (fastRowsCovered() && fastDivisorCovered()) {
        blurRowFast<MODE_REPLACE>(row, PackedDivideByMultiplier(m_divMultiplier, m_divShift));
        return;
    }
#endif
    blurRow<MODE_REPLACE>(row, DivideByMultiplier{m_divMultiplier, m_divShift});
}

void FxHVBlur::blurRowDivideReference(int row)
{
    if (!m_pScreen || !hasBuffers() || !m_pScreen->hasPixels() || m_size < 1)
        return;
    if (row < 0 || row >= m_height)
        return;
    blurRow<MODE_REPLACE>(row, DivideByMultiplier{m_divMultiplier, m_divShift});
}
