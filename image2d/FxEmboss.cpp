// Emboss: a 3x3 horizontal gradient computed with one running three-row sum
// per column, written over the picture row by row.
#include "image2d/FxEmboss.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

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
    }
}

FxEmboss::~FxEmboss()
{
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
    if (m_mode == 0)
        emboss<0>();
    else if (m_mode == 1)
        emboss<1>();
}
