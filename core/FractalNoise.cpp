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

    // Every i below octaves is a whole octave (2.5 runs i = 0, 1, 2); the
    // fraction then takes one octave more at the entry the loop stopped on.
    // That entry may lie beyond what setExponents just filled and then holds
    // an older weight, as the sums of the shows were made with. With octaves
    // at most MAX_OCTAVES the loop ends by i = MAX_OCTAVES, the table's last
    // entry; a NaN runs no octave at all.
    float value = 0.0f;
    int i = 0;
    for (; i < octaves; ++i) {
        value += noise1(x) * m_exponent[i];
        x = x * lacunarity;
    }
    const float remainder = octaves - std::trunc(octaves);
    if (remainder != 0.0f)
        value += remainder * noise1(x) * m_exponent[i];
    return value;
}
