// The five effects: colour operations, the filters of the image library, and
// the special per-row blur driven by noise or a wave.
#include "script/ScriptEffect.h"

#include "core/Clock.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "image2d/CImage32.h"
#include "image2d/FxEmboss.h"
#include "image2d/FxHVBlur.h"
#include "image2d/FxRadial.h"

#include <cmath>

namespace {

// Truncation toward zero, kept within lo..hi (NaN gives lo).
int truncateClamped(double v, int lo, int hi)
{
    if (!(v > lo))
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(v);
}

// A float times 255, truncated; the product is formed in double as the
// platform the shows were made on did.
int truncatedTimes255(float factor, int lo, int hi)
{
    return truncateClamped(static_cast<double>(factor) * 255.0, lo, hi);
}

}  // namespace

// --- COLOR ---

int ScriptEffectColor::toComponent(float factor)
{
    return truncatedTimes255(factor, 0, 255);
}

void ScriptEffectColor::apply(CImage32* destination)
{
    if (!destination)
        return;
    uint32_t colour = static_cast<uint32_t>(m_red) * 65536u + static_cast<uint32_t>(m_green) * 256u +
                      static_cast<uint32_t>(m_blue);
    switch (m_mode) {
    case 0:
        if (colour)
            destination->addColor(colour);
        break;
    case 1:
        if (colour)
            destination->subColor(colour);
        break;
    case 2: destination->maskPixel(colour); break;
    case 3: destination->invert(); break;
    case 4: destination->toGrey(); break;
    case 5: destination->greyToRed(); break;
    case 6: destination->greyToGreen(); break;
    case 7: destination->greyToBlue(); break;
    default: break;
    }
}

// --- RADIAL ---

ScriptEffectRadial::ScriptEffectRadial(const ScriptLayerDim& dim)
    : ScriptEffect("RADIAL"), m_pRadial(std::make_unique<FxRadial>(dim.m_width, dim.m_height))
{
    m_layerDim.m_width = dim.m_width;
    m_layerDim.m_height = dim.m_height;
}

ScriptEffectRadial::~ScriptEffectRadial() = default;

void ScriptEffectRadial::apply(CImage32* destination)
{
    if (!destination)
        return;
    // A destination of another size is refused by the filter and left alone.
    m_pRadial->setScreen(destination);
    if (m_pRadial->getScreen() != destination)
        return;
    m_pRadial->setStrength(m_strength);
    m_pRadial->setBrightness(m_brightness);
    m_pRadial->setCenter(m_centreX, m_centreY);
    m_pRadial->m_mode = m_mode;
    m_pRadial->apply();
}

// --- EMBOSS ---

ScriptEffectEmboss::ScriptEffectEmboss(const ScriptLayerDim& dim)
    : ScriptEffect("EMBOSS"), m_pEmboss(std::make_unique<FxEmboss>(dim.m_width, dim.m_height))
{
    m_layerDim.m_width = dim.m_width;
    m_layerDim.m_height = dim.m_height;
}

ScriptEffectEmboss::~ScriptEffectEmboss() = default;

void ScriptEffectEmboss::setStrength(float factor)
{
    // Truncated here; the filter clamps to 0..255.
    m_strength = truncatedTimes255(factor, -65536, 65536);
}

void ScriptEffectEmboss::apply(CImage32* destination)
{
    if (!destination)
        return;
    m_pEmboss->setScreen(destination);
    if (m_pEmboss->getScreen() != destination)
        return;
    m_pEmboss->setStrength(m_strength);
    m_pEmboss->m_mode = m_mode;
    m_pEmboss->apply();
}

// --- HVBLUR ---

ScriptEffectHVBlur::ScriptEffectHVBlur(const ScriptLayerDim& dim)
    : ScriptEffect("HVBLUR"), m_pBlur(std::make_unique<FxHVBlur>(dim.m_width, dim.m_height))
{
    m_layerDim.m_width = dim.m_width;
    m_layerDim.m_height = dim.m_height;
}

ScriptEffectHVBlur::~ScriptEffectHVBlur() = default;

void ScriptEffectHVBlur::apply(CImage32* destination)
{
    if (!destination)
        return;
    m_pBlur->setScreen(destination);
    if (m_pBlur->getScreen() != destination)
        return;
    m_pBlur->setSize(m_size);
    m_pBlur->m_direction = m_direction != 0 ? 1 : 0;
    m_pBlur->m_mode = m_drawMode == 0 ? FxHVBlur::MODE_REPLACE
                      : m_drawMode == 2 ? FxHVBlur::MODE_SUB
                                        : FxHVBlur::MODE_ADD;
    m_pBlur->apply();
}

// --- DEMOSPE01 ---

ScriptEffectDemoSpe01::ScriptEffectDemoSpe01()
    : ScriptEffect("DEMOSPE01"), m_pBlur(std::make_unique<FxHVBlur>(512, 256)),
      m_pNoise(std::make_unique<FractalNoise>()), m_tickSource(&Clock::tickCountMs)
{
}

ScriptEffectDemoSpe01::~ScriptEffectDemoSpe01() = default;

void ScriptEffectDemoSpe01::apply(CImage32* destination)
{
    if (!destination)
        return;
    // The blur only takes a 512x256 layer; any other is refused (with the
    // blur's warning) and left as it is.
    m_pBlur->setScreen(destination);
    if (m_pBlur->getScreen() != destination)
        return;
    if (m_mode != 0 && m_mode != 1)
        return;
    const int height = destination->getHeight();
    // The wave's time term is read once per apply and kept as a float; the
    // products before a truncation are formed in double, as the extended
    // precision of the machine the shows were made on formed them.
    const float wavePhase =
        static_cast<float>(static_cast<double>(m_tickSource ? m_tickSource() : 0u) * 0.001 * 3.1415927);
    const double noiseBase = static_cast<double>(noisePermutation[0]);
    for (int y = 0; y < height; ++y) {
        int size;
        if (m_mode == 0) {
            float rowPhase = static_cast<float>(y) + m_phase;
            float x = static_cast<float>(noiseBase + static_cast<double>(rowPhase) * 0.00062469);
            double v = std::fabs(static_cast<double>(m_pNoise->fBm(x, 0.067466f, 2.0f, 6.0f))) * 200.0;
            size = truncateClamped(v * static_cast<double>(m_intensity), -65536, 65536);
        } else {
            double angle = static_cast<double>(y) / static_cast<double>(height) * 25.132742 +
                           static_cast<double>(wavePhase);
            size = truncateClamped(std::cos(angle) * 33.0 + 14.0, -65536, 65536);
        }
        if (size > 1) {
            m_pBlur->setSize(size);
            m_pBlur->computeDivisor();
            m_pBlur->blurRowDivide(y);
        }
    }
}
