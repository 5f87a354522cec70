// Directional box blur: running sums along rows or columns, divided by a shift
// or by a multiply-and-shift with a reciprocal computed once per size.
#include "image2d/FxHVBlur.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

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

void FxHVBlur::apply()
{
    if (!m_pScreen) {
        warning("m_pScreen NULL");
        return;
    }
    if (m_size < 1) {
        // What add and subtract give when the blur of a pixel is the pixel itself.
        if (m_mode == MODE_ADD)
            m_pScreen->doubleIntensity();
        else if (m_mode == MODE_SUB)
            m_pScreen->fill(0);
        return;
    }
    if (!hasBuffers() || !m_pScreen->hasPixels())
        return;
    if (m_isPowerOfTwo)
        runPass(DivideByShift{m_log2Size});
    else
        runPass(DivideByMultiplier{m_divMultiplier, m_divShift});
}

void FxHVBlur::blurRowDivide(int row)
{
    if (!m_pScreen || !hasBuffers() || !m_pScreen->hasPixels() || m_size < 1)
        return;
    if (row < 0 || row >= m_height)
        return;
    blurRow<MODE_REPLACE>(row, DivideByMultiplier{m_divMultiplier, m_divShift});
}
