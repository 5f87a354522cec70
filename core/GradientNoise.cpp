#include "core/GradientNoise.h"

#include "core/Random.h"

#include <cmath>

int noisePermutation[NOISE_TABLE_SIZE];
float noiseGradient1[NOISE_TABLE_SIZE];
float noiseGradient2[NOISE_TABLE_SIZE][2];
float noiseGradient3[NOISE_TABLE_SIZE][3];

namespace {

constexpr uint32_t NOISE_SEED = 548485;

// A value in -1 .. 511/512 on a grid of 1/512.
float randomComponent()
{
    return static_cast<float>(Random::next() % (NOISE_SIZE + NOISE_SIZE) - NOISE_SIZE) / NOISE_SIZE;
}

// Draws a vector inside the unit ball and makes it a unit vector. The zero
// vector has no direction, so it is drawn again like one outside the ball.
template <int N>
void randomUnitVector(float (&v)[N])
{
    float squared;
    do {
        squared = 0.0f;
        for (int c = 0; c < N; ++c) {
            v[c] = randomComponent();
            squared += v[c] * v[c];
        }
    } while (squared > 1.0f || squared == 0.0f);
    const float len = static_cast<float>(std::sqrt(static_cast<double>(squared)));
    for (int c = 0; c < N; ++c)
        v[c] = v[c] / len;
}

// One axis of the lattice: the cell b0 (and the next, b1) and the offsets
// r0, r1 from their corners. The input is moved by 10000 so that the usual
// range of inputs floors like it truncates; below that, flooring keeps the
// noise continuous.
struct Lattice {
    int b0;
    int b1;
    float r0;
    float r1;
};

Lattice setup(float c)
{
    const float t = static_cast<float>(static_cast<double>(c) + 10000.0);
    Lattice l{0, 1, 0.0f, -1.0f};
    if (!std::isfinite(t))
        return l;
    const float cell = std::floor(t);
    // Whole floats beyond int range keep the cell's residue through fmod.
    const int wrapped = static_cast<int>(std::fmod(cell, static_cast<float>(NOISE_SIZE)));
    l.b0 = wrapped & NOISE_MASK;
    l.b1 = (l.b0 + 1) & NOISE_MASK;
    l.r0 = t - cell;
    l.r1 = l.r0 - 1.0f;
    return l;
}

float sCurve(float t) { return t * t * (3.0f - 2.0f * t); }

float lerp(float w, float a, float b) { return a + w * (b - a); }

float at2(const float (&q)[2], float a, float b) { return a * q[0] + b * q[1]; }

float at3(const float (&q)[3], float a, float b, float c) { return a * q[0] + b * q[1] + c * q[2]; }

}  // namespace

void initNoise()
{
    Random::seed(NOISE_SEED);
    for (int i = 0; i < NOISE_SIZE; ++i) {
        noisePermutation[i] = i;
        noiseGradient1[i] = randomComponent();
        randomUnitVector(noiseGradient2[i]);
        randomUnitVector(noiseGradient3[i]);
        // No noise of four dimensions is made, but its draws belong to the sequence.
        float unused[4];
        randomUnitVector(unused);
    }

    for (int k = NOISE_SIZE - 1; k > 0; --k) {
        const int j = Random::next() % NOISE_SIZE;
        const int swap = noisePermutation[k];
        noisePermutation[k] = noisePermutation[j];
        noisePermutation[j] = swap;
    }

    for (int i = 0; i < NOISE_SIZE + 2; ++i) {
        noisePermutation[NOISE_SIZE + i] = noisePermutation[i];
        noiseGradient1[NOISE_SIZE + i] = noiseGradient1[i];
        for (int c = 0; c < 2; ++c)
            noiseGradient2[NOISE_SIZE + i][c] = noiseGradient2[i][c];
        for (int c = 0; c < 3; ++c)
            noiseGradient3[NOISE_SIZE + i][c] = noiseGradient3[i][c];
    }
}

int getPermutation(int i) { return noisePermutation[i & NOISE_MASK]; }

float noise1(float x)
{
    const Lattice lx = setup(x);
    const float sx = sCurve(lx.r0);
    const float u = lx.r0 * noiseGradient1[noisePermutation[lx.b0]];
    const float v = lx.r1 * noiseGradient1[noisePermutation[lx.b1]];
    return lerp(sx, u, v);
}

float noise2(float x, float y)
{
    const Lattice lx = setup(x);
    const Lattice ly = setup(y);
    const int i = noisePermutation[lx.b0];
    const int j = noisePermutation[lx.b1];
    const int b00 = noisePermutation[i + ly.b0];
    const int b10 = noisePermutation[j + ly.b0];
    const int b01 = noisePermutation[i + ly.b1];
    const int b11 = noisePermutation[j + ly.b1];
    const float sx = sCurve(lx.r0);
    const float sy = sCurve(ly.r0);

    const float a = lerp(sx, at2(noiseGradient2[b00], lx.r0, ly.r0), at2(noiseGradient2[b10], lx.r1, ly.r0));
    const float b = lerp(sx, at2(noiseGradient2[b01], lx.r0, ly.r1), at2(noiseGradient2[b11], lx.r1, ly.r1));
    return lerp(sy, a, b);
}

float noise3(float x, float y, float z)
{
    const Lattice lx = setup(x);
    const Lattice ly = setup(y);
    const Lattice lz = setup(z);
    const int i = noisePermutation[lx.b0];
    const int j = noisePermutation[lx.b1];
    const int b00 = noisePermutation[i + ly.b0];
    const int b10 = noisePermutation[j + ly.b0];
    const int b01 = noisePermutation[i + ly.b1];
    const int b11 = noisePermutation[j + ly.b1];
    const float sx = sCurve(lx.r0);
    const float sy = sCurve(ly.r0);
    const float sz = sCurve(lz.r0);

    float a = lerp(sx, at3(noiseGradient3[b00 + lz.b0], lx.r0, ly.r0, lz.r0),
                   at3(noiseGradient3[b10 + lz.b0], lx.r1, ly.r0, lz.r0));
    float b = lerp(sx, at3(noiseGradient3[b01 + lz.b0], lx.r0, ly.r1, lz.r0),
                   at3(noiseGradient3[b11 + lz.b0], lx.r1, ly.r1, lz.r0));
    const float c = lerp(sy, a, b);

    a = lerp(sx, at3(noiseGradient3[b00 + lz.b1], lx.r0, ly.r0, lz.r1),
             at3(noiseGradient3[b10 + lz.b1], lx.r1, ly.r0, lz.r1));
    b = lerp(sx, at3(noiseGradient3[b01 + lz.b1], lx.r0, ly.r1, lz.r1),
             at3(noiseGradient3[b11 + lz.b1], lx.r1, ly.r1, lz.r1));
    const float d = lerp(sy, a, b);

    return lerp(sz, c, d);
}
