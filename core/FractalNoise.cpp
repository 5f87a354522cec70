#include "core/FractalNoise.h"

#include "core/GradientNoise.h"

#include <cmath>

FractalNoise::FractalNoise()
{
    initNoise();
    setExponents(0.875f, 2.0f, 6.0f);
}

void FractalNoise::setExponents(float H, float lacunarity, float octaves)
{
    // The table holds weights for octaves 0 .. MAX_OCTAVES only.
    if (octaves > MAX_OCTAVES)
        octaves = MAX_OCTAVES;
    float frequency = 1.0f;
    for (int i = 0; i <= octaves; ++i) {
        m_exponent[i] = static_cast<float>(std::pow(static_cast<double>(frequency), static_cast<double>(-H)));
        frequency *= lacunarity;
    }
    m_H = H;
}

float FractalNoise::fBm(float x, float H, float lacunarity, float octaves)
{
    if (octaves > MAX_OCTAVES)
        octaves = MAX_OCTAVES;
    if (H != 0.0f)
        setExponents(H, lacunarity, octaves);

    // The whole octaves, then the fraction of the next one with its own weight,
    // which setExponents has filled for the same octaves.
    const float whole = std::trunc(octaves);
    float value = 0.0f;
    int i = 0;
    for (; i < whole; ++i) {
        value += noise1(x) * m_exponent[i];
        x = x * lacunarity;
    }
    const float remainder = octaves - whole;
    if (remainder != 0.0f)
        value += remainder * noise1(x) * m_exponent[i];
    return value;
}
