#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The tables rebuilt on their own from the construction rule, with a private
// copy of the runtime generator and the gradients in double.
struct ReferenceTables {
    uint32_t state = 548485;
    int permutation[512];
    int gradient1[512];  // in 512ths
    double gradient2[512][2];
    double gradient3[512][3];

    int rand()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
    int component() { return rand() % 1024 - 512; }

    void unitVector(int n, double* out)
    {
        int v[4];
        long squared;
        do {
            squared = 0;
            for (int c = 0; c < n; ++c) {
                v[c] = component();
                squared += static_cast<long>(v[c]) * v[c];
            }
        } while (squared > 512L * 512L);
        for (int c = 0; c < n; ++c)
            out[c] = v[c] / std::sqrt(static_cast<double>(squared));
    }

    ReferenceTables()
    {
        for (int i = 0; i < 512; ++i) {
            permutation[i] = i;
            gradient1[i] = component();
            unitVector(2, gradient2[i]);
            unitVector(3, gradient3[i]);
            double unused[4];
            unitVector(4, unused);
        }
        for (int k = 511; k > 0; --k) {
            const int j = rand() % 512;
            std::swap(permutation[k], permutation[j]);
        }
    }

    double g1(int i) const { return gradient1[i & 511] / 512.0; }
    int p(int i) const { return permutation[i & 511]; }
};

double fade(double t) { return t * t * (3 - 2 * t); }

// Gradient noise as a weighted sum over the corners of the cell, in double.
// dims 1..3; corner gradient index: P[P[bx] + by] + bz, as in the tables' chaining.
double referenceNoise(const ReferenceTables& ref, int dims, const double* in)
{
    int b[3];
    double r[3];
    for (int d = 0; d < dims; ++d) {
        const double t = in[d] + 10000.0;
        b[d] = static_cast<int>(std::floor(t)) & 511;
        r[d] = t - std::floor(t);
    }
    double sum = 0;
    for (int corner = 0; corner < (1 << dims); ++corner) {
        double weight = 1;
        double dot = 0;
        int cell[3];
        for (int d = 0; d < dims; ++d) {
            const int bit = (corner >> d) & 1;
            cell[d] = (b[d] + bit) & 511;
            weight *= bit ? fade(r[d]) : 1 - fade(r[d]);
        }
        const double offset[3] = {r[0] - (corner & 1), dims > 1 ? r[1] - ((corner >> 1) & 1) : 0,
                                  dims > 2 ? r[2] - ((corner >> 2) & 1) : 0};
        if (dims == 1) {
            dot = offset[0] * ref.g1(ref.p(cell[0]));
        } else if (dims == 2) {
            const int g = ref.p(ref.p(cell[0]) + cell[1]);
            dot = offset[0] * ref.gradient2[g][0] + offset[1] * ref.gradient2[g][1];
        } else {
            const int g = (ref.p(ref.p(cell[0]) + cell[1]) + cell[2]) & 511;
            dot = offset[0] * ref.gradient3[g][0] + offset[1] * ref.gradient3[g][1] + offset[2] * ref.gradient3[g][2];
        }
        sum += weight * dot;
    }
    return sum;
}

class NoiseTest : public ::testing::Test {
protected:
    void SetUp() override { noise = std::make_unique<FractalNoise>(); }

    std::unique_ptr<FractalNoise> noise;
    ReferenceTables ref;
};

}  // namespace

TEST_F(NoiseTest, TablesFollowTheSeededConstruction)
{
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(noisePermutation[i], ref.permutation[i]) << i;
        ASSERT_EQ(noiseGradient1[i], static_cast<float>(ref.gradient1[i] / 512.0)) << i;
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(noiseGradient2[i][c], ref.gradient2[i][c], 2e-7) << i;
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(noiseGradient3[i][c], ref.gradient3[i][c], 2e-7) << i;
    }
    // The first draw, by hand, pins G1[0]: 548485 * 214013 + 2531011 = 117385451316;
    // mod 2^32 (- 27 * 4294967296) = 1421334324; >> 16 = 21687; mod 1024 = 183;
    // (183 - 512) / 512 = -329/512.
    EXPECT_EQ(noiseGradient1[0], -329.0f / 512.0f);

    // The generator goes on from where the construction left it.
    EXPECT_EQ(Random::next(), ref.rand());
    EXPECT_EQ(Random::next(), ref.rand());
}

TEST_F(NoiseTest, TablesAreAPermutationAndUnitGradientsWithRepeats)
{
    std::vector<int> seen(512, 0);
    for (int i = 0; i < 512; ++i) {
        ASSERT_GE(noisePermutation[i], 0);
        ASSERT_LT(noisePermutation[i], 512);
        ++seen[noisePermutation[i]];
        EXPECT_NEAR(std::hypot(noiseGradient2[i][0], noiseGradient2[i][1]), 1.0, 1e-6);
        EXPECT_NEAR(std::sqrt(noiseGradient3[i][0] * noiseGradient3[i][0] + noiseGradient3[i][1] * noiseGradient3[i][1] +
                              noiseGradient3[i][2] * noiseGradient3[i][2]),
                    1.0, 1e-6);
    }
    for (int v = 0; v < 512; ++v)
        EXPECT_EQ(seen[v], 1) << v;

    // Entries 512 .. 1025 repeat 0 .. 513, so 1024 and 1025 repeat 0 and 1.
    for (int i = 0; i < 514; ++i) {
        EXPECT_EQ(noisePermutation[512 + i], noisePermutation[i]);
        EXPECT_EQ(noiseGradient1[512 + i], noiseGradient1[i]);
        EXPECT_EQ(noiseGradient2[512 + i][1], noiseGradient2[i][1]);
        EXPECT_EQ(noiseGradient3[512 + i][2], noiseGradient3[i][2]);
    }
    EXPECT_EQ(noisePermutation[1024], noisePermutation[0]);
    EXPECT_EQ(noisePermutation[1025], noisePermutation[1]);
}

TEST_F(NoiseTest, EveryConstructionRebuildsAndReseeds)
{
    Random::next();  // move the generator on, so that only a reseed brings the same tables
    for (int i = 0; i < 512; ++i) {
        noisePermutation[i] = 0;
        noiseGradient1[i] = 0.0f;
    }
    FractalNoise again;
    for (int i = 0; i < 1026; ++i) {
        ASSERT_EQ(noisePermutation[i], ref.permutation[i % 512]) << i;
        ASSERT_EQ(noiseGradient1[i], static_cast<float>(ref.gradient1[i % 512] / 512.0)) << i;
    }
    EXPECT_EQ(Random::next(), ref.rand());
}

TEST_F(NoiseTest, PermutationLookupWraps)
{
    EXPECT_EQ(getPermutation(-1), getPermutation(511));  // edge case
    EXPECT_EQ(getPermutation(-1), ref.permutation[511]);
    EXPECT_EQ(getPermutation(0), ref.permutation[0]);
    EXPECT_EQ(getPermutation(512), ref.permutation[0]);
    EXPECT_EQ(getPermutation(1000), ref.permutation[488]);
    EXPECT_EQ(getPermutation(-512), ref.permutation[0]);
}

TEST_F(NoiseTest, NoiseVanishesAtLatticePoints)
{
    for (float x : {0.0f, 1.0f, -3.0f, 17.0f, 511.0f, 512.0f, 1000.0f, -9999.0f, -10001.0f, -20000.0f}) {
        EXPECT_EQ(noise1(x), 0.0f) << x;
        EXPECT_EQ(noise2(x, 5.0f), 0.0f) << x;
        EXPECT_EQ(noise2(-2.0f, x), 0.0f) << x;
        EXPECT_EQ(noise3(x, 3.0f, -8.0f), 0.0f) << x;
        EXPECT_EQ(noise3(1.0f, 2.0f, x), 0.0f) << x;
    }
}

TEST_F(NoiseTest, NoiseMatchesTheCornerSum)
{
    // noise1(0.5): t = 10000.5, cell 10000 & 511 = 272, r0 = 0.5, r1 = -0.5, s = 0.5:
    // u = 0.5 g(272), v = -0.5 g(273), result u + 0.5 (v - u) = 0.25 (g(272) - g(273)).
    EXPECT_FLOAT_EQ(noise1(0.5f), static_cast<float>(0.25 * (ref.g1(ref.p(272)) - ref.g1(ref.p(273)))));

    const double points[][3] = {{0.5, 0.25, 0.75},  {3.3, -7.9, 12.01}, {-0.2, 100.6, 511.5},
                                {250.1, 0.9, -40.4}, {-9000.3, 7.7, 1.2}, {0.001, 0.999, 0.5}};
    for (const auto& p : points) {
        const float x = static_cast<float>(p[0]);
        const float y = static_cast<float>(p[1]);
        const float z = static_cast<float>(p[2]);
        // The inputs as the lattice sees them: moved by 10000 and rounded to float.
        const double in[3] = {static_cast<float>(x + 10000.0) - 10000.0, static_cast<float>(y + 10000.0) - 10000.0,
                              static_cast<float>(z + 10000.0) - 10000.0};
        EXPECT_NEAR(noise1(x), referenceNoise(ref, 1, in), 2e-6) << x;
        EXPECT_NEAR(noise2(x, y), referenceNoise(ref, 2, in), 2e-6) << x << " " << y;
        EXPECT_NEAR(noise3(x, y, z), referenceNoise(ref, 3, in), 2e-6) << x << " " << y << " " << z;
    }
}

TEST_F(NoiseTest, NoiseRepeatsEvery512AndStaysInRange)
{
    // On a grid of 1/1024 both inputs move to exact floats, so the values agree exactly.
    for (float x : {0.25f, 3.5f, 100.125f, -7.75f}) {
        EXPECT_EQ(noise1(x), noise1(x + 512.0f)) << x;
        EXPECT_EQ(noise2(x, 1.5f), noise2(x + 512.0f, 1.5f + 512.0f)) << x;
        EXPECT_EQ(noise3(x, 1.5f, -2.25f), noise3(x, 1.5f + 512.0f, -2.25f - 512.0f)) << x;
    }
    // Elsewhere they agree up to the rounding of the moved input.
    for (float x : {0.3f, 17.77f, -123.456f})
        EXPECT_NEAR(noise1(x), noise1(x + 512.0f), 0.01f) << x;

    float lowest = 0;
    float highest = 0;
    for (int i = 0; i < 4000; ++i) {
        const float x = i * 0.173f - 300.0f;
        for (float v : {noise1(x), noise2(x, x * 0.37f), noise3(x, -x * 0.61f, x * 0.29f)}) {
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    }
    EXPECT_GE(lowest, -1.1f);
    EXPECT_LE(highest, 1.1f);
    EXPECT_LT(lowest, -0.2f);  // not flat
    EXPECT_GT(highest, 0.2f);
}

TEST_F(NoiseTest, FarInputsStayContinuousAndDefined)
{
    // Below -10000 the cell is still the floor: -10000.5 moves to -0.5, cell -1 = 511, r0 = 0.5,
    // so the value is 0.25 (g(511) - g(0)) and the noise goes to 0 on both sides of -10001.
    EXPECT_FLOAT_EQ(noise1(-10000.5f), static_cast<float>(0.25 * (ref.g1(ref.p(511)) - ref.g1(ref.p(0)))));
    EXPECT_NEAR(noise1(-10000.999f), 0.0f, 0.01f);
    EXPECT_NEAR(noise1(-10001.001f), 0.0f, 0.01f);

    // Whole floats far outside int range and values without a number give 0, not garbage.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float x : {1e30f, -1e30f, 3e9f, inf, -inf, nan}) {
        EXPECT_EQ(noise1(x), 0.0f) << x;
        EXPECT_EQ(noise2(x, x), 0.0f) << x;
        EXPECT_EQ(noise3(x, x, x), 0.0f) << x;
    }
}

TEST_F(NoiseTest, ExponentsAreSpectralWeights)
{
    // Construction: H 0.875, lacunarity 2, octaves 6: weight i = 2^(-0.875 i), entries 0..6.
    EXPECT_EQ(noise->getH(), 0.875f);
    for (int i = 0; i <= 6; ++i)
        EXPECT_FLOAT_EQ(noise->getExponent(i), static_cast<float>(std::pow(2.0, -0.875 * i))) << i;
    EXPECT_EQ(noise->getExponent(7), 0.0f);

    // Octaves 2.5 fill entries 0..2; lacunarity 3, H 0.5: 1, 3^-0.5, 9^-0.5 = 1/3.
    noise->setExponents(0.5f, 3.0f, 2.5f);
    EXPECT_EQ(noise->getH(), 0.5f);
    EXPECT_FLOAT_EQ(noise->getExponent(0), 1.0f);
    EXPECT_FLOAT_EQ(noise->getExponent(1), 0.57735027f);
    EXPECT_FLOAT_EQ(noise->getExponent(2), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(noise->getExponent(3), static_cast<float>(std::pow(2.0, -0.875 * 3)));  // untouched

    // Negative octaves fill nothing but H is kept.
    noise->setExponents(0.25f, 2.0f, -1.0f);
    EXPECT_EQ(noise->getH(), 0.25f);
    EXPECT_FLOAT_EQ(noise->getExponent(0), 1.0f);
    EXPECT_FLOAT_EQ(noise->getExponent(1), 0.57735027f);

    // More octaves than the table holds stop at its last entry.
    noise->setExponents(0.1f, 1.5f, 80.0f);
    EXPECT_FLOAT_EQ(noise->getExponent(FractalNoise::MAX_OCTAVES),
                    static_cast<float>(std::pow(std::pow(1.5, 50), -0.1)));
}

TEST_F(NoiseTest, FractalSumOverOctaves)
{
    const float x = 3.3f;
    // Octaves 2.5, H 1, lacunarity 2. setExponents fills entries 0..floor(2.5) = 0..2
    // with 1, 1/2, 1/4. The loop runs i = 0, 1, 2 (each below 2.5): three whole
    // octaves at x, 2x, 4x. It leaves i = 3 and x = 8x, so the remainder
    // 2.5 - 2 = 0.5 adds 0.5 * noise1(8x) * entry 3. Entry 3 was not refilled:
    // it still holds the construction's weight 2^(-0.875 * 3) = 2^-2.625.
    const float entry3 = static_cast<float>(std::pow(2.0, -2.625));
    const float expected = noise1(x) * 1.0f + noise1(2 * x) * 0.5f + noise1(4 * x) * 0.25f +
                           0.5f * noise1(8 * x) * entry3;
    EXPECT_NEAR(noise->fBm(x, 1.0f, 2.0f, 2.5f), expected, 1e-6);
    EXPECT_EQ(noise->getH(), 1.0f);

    // Octaves 0: no i is below 0 and the remainder is 0.
    EXPECT_EQ(noise->fBm(x, 1.0f, 2.0f, 0.0f), 0.0f);

    // Octaves 0.5: the loop runs i = 0 only (0 < 0.5), then half of an octave
    // at 2x with entry 1, which the H 1 rebuild for 0.5 octaves (entry 0 only)
    // left at 1/2 from the call above.
    EXPECT_NEAR(noise->fBm(x, 1.0f, 2.0f, 0.5f), noise1(x) + 0.5f * noise1(2 * x) * 0.5f, 1e-6);

    // H 0 keeps the last weights: those of H 1 above, over three whole octaves.
    const float kept = noise1(x) + noise1(2 * x) * 0.5f + noise1(4 * x) * 0.25f;
    EXPECT_NEAR(noise->fBm(x, 0.0f, 2.0f, 3.0f), kept, 1e-6);

    // Octaves above the table's capacity count as its capacity.
    EXPECT_EQ(noise->fBm(x, 0.5f, 2.0f, 70.5f), noise->fBm(x, 0.5f, 2.0f, 50.0f));
}

TEST(Noise, FractalSumRemainderStopsAtTheLastWeight)
{
    FractalNoise noise;
    const float x = 0.3f;
    // Octaves 49.5: setExponents fills entries 0..49, the loop runs i = 0..49
    // (fifty octaves) and the remainder reads entry 50, the table's last. On a
    // fresh table the construction filled entries 0..6 only, so entry 50 is
    // still 0 and the sum equals the fifty whole octaves of octaves 50, taken
    // afterwards (which also fills entry 50).
    const float withRemainder = noise.fBm(x, 0.5f, 2.0f, 49.5f);
    EXPECT_EQ(noise.getExponent(FractalNoise::MAX_OCTAVES), 0.0f);
    EXPECT_EQ(withRemainder, noise.fBm(x, 0.5f, 2.0f, 50.0f));

    // A NaN count runs no octave; only the NaN remainder term, at entry 0, is left.
    EXPECT_TRUE(std::isnan(noise.fBm(x, 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN())));
}

TEST(Noise, FreshFractalNoiseUsesTheConstructionWeights)
{
    FractalNoise noise;
    const float x = 0.7f;
    // H 0: the construction's table, 2^(-0.875 i).
    const float w1 = static_cast<float>(std::pow(2.0, -0.875));
    const float w2 = static_cast<float>(std::pow(2.0, -1.75));
    EXPECT_NEAR(noise.fBm(x, 0.0f, 2.0f, 3.0f), noise1(x) + noise1(2 * x) * w1 + noise1(4 * x) * w2, 1e-6);
}
