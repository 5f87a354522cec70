// Radial blur, in place, quadrant by quadrant from the centre outwards.
#include "image2d/FxRadial.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

#include <algorithm>
#include <cmath>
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
}

FxRadial::~FxRadial()
{
    delete[] m_pWeights;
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
            const uint32_t t = row[x];
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                const int32_t ca = static_cast<int32_t>((a >> (8 * i)) & 0xFFu);
                const int32_t cd = static_cast<int32_t>((d >> (8 * i)) & 0xFFu);
                const int32_t ct = static_cast<int32_t>((t >> (8 * i)) & 0xFFu);
                const int32_t mix = m * ca + (256 - m) * cd;
                int32_t v;
                if constexpr (Mode == 0) {
                    // 14-bit weights: E = selfGain, F = prevGain.
                    v = (selfGain * ct + ((prevGain * mix) >> 8)) >> 14;
                    v = std::min(v, 255);
                } else {
                    // 8-bit gains on 16-bit lanes.
                    const int32_t p = mix >> 1;
                    const int32_t q = std::min((p * prevGain) >> 8, 32767);
                    v = std::min(ct * selfGain + 2 * q, 65535) >> 8;
                }
                out |= static_cast<uint32_t>(v) << (8 * i);
            }
            row[x] = out;
        }
    }
}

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
