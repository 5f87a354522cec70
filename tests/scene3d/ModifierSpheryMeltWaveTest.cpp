// Spherify, melt and wave: the worked cases, the melt's axis byte and its
// solidity of 0, the wave's amplitudes, and their records read from bytes.
#include "ModifierTestSupport.h"

#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace recordbytes;

namespace {

constexpr float TOL = 1e-4f;
const float ROOT2 = std::sqrt(2.0f);

}  // namespace

// Each case builds a fresh modifier on the box (-1, -1, -1) to (1, 1, 1); at 100 the corner (1, 1,
// 1) lands at distance 1 from the centre, 1/sqrt 3 = 0.57735 per axis, and at 50 it lands half
// way, (1 + 0.57735) / 2 = 0.788675.
TEST(ModifierSphery, CornerOfACubeOntoTheSphere)
{
    struct Case {
        float percent;
        Point3D point;
        Point3D expected;
    };
    const Case cases[] = {
        {100.0f, {1, 1, 1}, {0.57735f, 0.57735f, 0.57735f}},
        {50.0f, {1, 1, 1}, {0.788675f, 0.788675f, 0.788675f}},
        {0.0f, {1, 1, 1}, {1, 1, 1}},
        {100.0f, {-1, 1, -1}, {-0.57735f, 0.57735f, -0.57735f}},
        // A face centre is already on the sphere.
        {100.0f, {0, 1, 0}, {0, 1, 0}},
        // The box centre moves as if it lay at (1, 1, 1) from it.
        {100.0f, {0, 0, 0}, {0.57735f, 0.57735f, 0.57735f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        S3DModifierSphery sphery;
        sphery.m_percent = c.percent;
        // The box is set before prepare, the order every melt case below also keeps.
        sphery.setBoundingBox(Point3D(-1, -1, -1), Point3D(1, 1, 1));
        sphery.prepare();
        EXPECT_POINT_NEAR(deform(sphery, c.point), c.expected.x, c.expected.y, c.expected.z, TOL);
    }
}

// The loaded constant 75 is replaced by the track's value 40 only once update runs, so the asserts
// before update see the chunk and those after see the track.
TEST(ModifierSphery, RecordHasNoGizmo)
{
    // Chunk 1 holds the parameters here, not a gizmo record.
    ModifierBytes bytes(S3DModifier::TYPE_SPHERY);
    bytes.b.begin(1);
    floatChunk(bytes.b, 100, 75.0f);
    bytes.b.end();
    bytes.b.begin(201);
    floatTrack(bytes.b, 301, 40.0f);
    bytes.b.end();
    auto modifier = bytes.load();
    auto* sphery = as<S3DModifierSphery>(modifier);
    ASSERT_NE(sphery, nullptr);
    EXPECT_FLOAT_EQ(sphery->m_percent, 75.0f);
    // A zero tolerance checks that the scale keeps its exact default when no gizmo chunk is read.
    EXPECT_POINT_NEAR(sphery->m_scale, 1, 1, 1, 0.0f);
    sphery->update(0.0f);
    EXPECT_FLOAT_EQ(sphery->m_percent, 40.0f);
    // Sphery reports no need for a bounding box, unlike melt below.
    EXPECT_FALSE(sphery->needsBoundingBox());
}

TEST(ModifierMelt, DownToTheFloor)
{
    // Axis byte 2 melts along Z. Box (-1, -1, 0) to (1, 1, 4): centre
    // (0, 0, 2), horizontal radius sqrt 2.
    struct Case {
        const char* what;
        uint8_t flip;
        float spread;
        Point3D point;
        Point3D expected;
    };
    // Amount 100 and solidity 1 make a point on the axis drop by the horizontal radius: z 3 goes
    // to 3 - 1.414 = 1.586, z 1 would reach -0.414 and stops at the box floor 0, and with flip z 3
    // would reach 4.414 and stops at the top 4.
    const Case cases[] = {
        {"on the axis drops by H", 0, 0, {0, 0, 3}, {0, 0, 3 - ROOT2}},
        {"stops on the floor", 0, 0, {0, 0, 1}, {0, 0, 0}},
        {"below the floor stays", 0, 0, {0, 0, -1}, {0, 0, -1}},
        {"outside H sags by a x h", 0, 0, {2, 0, 3}, {2, 0, 1}},
        {"flip rises to the top", 1, 0, {0, 0, 3}, {0, 0, 4}},
        {"flip below H", 1, 0, {0, 0, 1}, {0, 0, 1 + ROOT2}},
        // Spread 50: x = 0.5 + 0.5 |k dx| with k = 2 / |(0.5, 0, 1)|; the
        // sag uses the spread x.
        {"spread", 0, 50, {0.5f, 0, 3}, {0.5f + 0.5f * (2.0f / std::sqrt(1.25f)) * 0.5f, 0, 3 - ROOT2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3DModifierMelt melt;
        melt.m_axis = 2;
        melt.m_flip = c.flip;
        melt.m_amount = 100.0f;
        melt.m_spread = c.spread;
        melt.m_solidity = 1.0f;
        melt.setBoundingBox(Point3D(-1, -1, 0), Point3D(1, 1, 4));
        melt.prepare();
        // The horizontal radius is derived at prepare from the 2 by 2 horizontal extent, half its
        // diagonal sqrt(1 + 1).
        EXPECT_NEAR(melt.m_horizontalRadius, ROOT2, 1e-6f);
        EXPECT_POINT_NEAR(deform(melt, c.point), c.expected.x, c.expected.y, c.expected.z, TOL);
    }
}

TEST(ModifierMelt, AxisByteAsItsTableGives)
{
    // 0 melts along Y, 1 (the default) along X, 2 along Z; each box is long
    // along that axis, and a point one unit below the top on its axis drops
    // by the horizontal radius sqrt 2.
    struct Case {
        uint8_t axis;
        Point3D boxMin, boxMax;
        Point3D point;
        Point3D expected;
    };
    const Case cases[] = {
        {0, {-1, 0, -1}, {1, 4, 1}, {0, 3, 0}, {0, 3 - ROOT2, 0}},
        {1, {0, -1, -1}, {4, 1, 1}, {3, 0, 0}, {3 - ROOT2, 0, 0}},
        {2, {-1, -1, 0}, {1, 1, 4}, {0, 0, 3}, {0, 0, 3 - ROOT2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.axis));
        S3DModifierMelt melt;
        melt.m_axis = c.axis;
        melt.m_amount = 100.0f;
        melt.m_solidity = 1.0f;
        melt.setBoundingBox(c.boxMin, c.boxMax);
        melt.prepare();
        EXPECT_POINT_NEAR(deform(melt, c.point), c.expected.x, c.expected.y, c.expected.z, TOL);
    }
    // A default-constructed melt carries axis byte 1, so it melts along X.
    EXPECT_EQ(S3DModifierMelt().m_axis, 1);
}

TEST(ModifierMelt, SolidityZeroMakesNoNaN)
{
    // The inner part collapses onto the floor (the top with flip) at once;
    // outside the horizontal radius the sag is a x h; without an amount
    // nothing moves.
    struct Case {
        float amount;
        uint8_t flip;
        Point3D point;
        Point3D expected;
    };
    // With solidity 0 a point at z 3 or 3.5 inside the radius falls straight to 0, the flipped one
    // at z 1 to the top 4, the outside one still sags by 2, amount 0 leaves z 3 alone, and amount
    // -50 lifts the outside point by 1 while the inner one stays.
    const Case cases[] = {
        {100, 0, {0, 0, 3}, {0, 0, 0}},     {100, 0, {0.5f, 0.5f, 3.5f}, {0.5f, 0.5f, 0}},
        {100, 1, {0, 0, 1}, {0, 0, 4}},     {100, 0, {2, 0, 3}, {2, 0, 1}},
        {0, 0, {0, 0, 3}, {0, 0, 3}},       {-50, 0, {2, 0, 3}, {2, 0, 4}},
        {-50, 0, {0, 0, 3}, {0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " flip " << int(c.flip) << " z " << c.point.z);
        S3DModifierMelt melt;
        melt.m_axis = 2;
        melt.m_flip = c.flip;
        melt.m_amount = c.amount;
        melt.m_solidity = 0.0f;
        melt.setBoundingBox(Point3D(-1, -1, 0), Point3D(1, 1, 4));
        melt.prepare();
        const Point3D out = deform(melt, c.point);
        // ASSERT rather than EXPECT ends the case before a non-finite point is compared.
        ASSERT_TRUE(isFinite(out));
        EXPECT_POINT_NEAR(out, c.expected.x, c.expected.y, c.expected.z, TOL);
    }
}

// Chunk 50 carries axis 100, flip 101, amount 102, spread 103 and solidity 104, each matched by
// the asserts below; track 303 in chunk 201 drives the solidity.
TEST(ModifierMelt, RecordFromBytes)
{
    ModifierBytes bytes(S3DModifier::TYPE_MELT);
    bytes.b.begin(50);
    floatChunk(bytes.b, 104, 0.5f);
    bytes.b.begin(100).u8(0).end();
    bytes.b.begin(101).u8(1).end();
    floatChunk(bytes.b, 102, 30.0f);
    floatChunk(bytes.b, 103, 20.0f);
    bytes.b.end();
    bytes.b.begin(201);
    floatTrack(bytes.b, 303, 2.0f);
    bytes.b.end();
    auto modifier = bytes.load();
    auto* melt = as<S3DModifierMelt>(modifier);
    ASSERT_NE(melt, nullptr);
    EXPECT_EQ(melt->m_axis, 0);
    EXPECT_EQ(melt->m_flip, 1);
    EXPECT_FLOAT_EQ(melt->m_amount, 30.0f);
    EXPECT_FLOAT_EQ(melt->m_spread, 20.0f);
    EXPECT_FLOAT_EQ(melt->m_solidity, 0.5f);
    melt->update(0.0f);
    EXPECT_FLOAT_EQ(melt->m_solidity, 2.0f);
    // No track targets the amount, so update leaves the loaded 30 in place.
    EXPECT_FLOAT_EQ(melt->m_amount, 30.0f);
    EXPECT_TRUE(melt->needsBoundingBox());
}

TEST(ModifierWave, AmplitudesOfCircularAndLinearWaves)
{
    struct Case {
        const char* what;
        uint8_t linear;
        float amplitude1, amplitude2, length, decay, phase;
        Point3D point;
        float rise;
    };
    // Both decay cases reach the same exponent: 0.1 over a distance of 12.5 and 0.5 over |gz| 2.5
    // each give -1.25.
    const float e = std::exp(-1.25f);
    // With length 50 a quarter wave lies 12.5 out in x or z and gives the full amplitude, half a
    // wave gives 0, and a phase of 0.25 turns that 0 into -10; y plays no part in the distance.
    const Case cases[] = {
        {"circular, a quarter wave out", 0, 10, 10, 50, 0, 0, {12.5f, 3, 0}, 10},
        {"circular, along z", 0, 10, 10, 50, 0, 0, {0, 3, 12.5f}, 10},
        {"circular, half a wave out", 0, 10, 10, 50, 0, 0, {25, 3, 0}, 0},
        {"circular, phase a quarter", 0, 10, 10, 50, 0, 0.25f, {25, 3, 0}, -10},
        {"circular, decay", 0, 10, 10, 50, 0.1f, 0, {12.5f, 3, 0}, 10 * e},
        {"circular, amplitude 1 along x", 0, 2, 6, 50, 0, 0, {12.5f, 0, 0}, 2},
        {"circular, amplitude 2 along z", 0, 2, 6, 50, 0, 0, {0, 0, 12.5f}, 6},
        {"linear at gx = 5", 1, 2, 6, 10, 0, 0, {5, 0, 2.5f}, 3},
        {"linear at gx = 20", 1, 2, 6, 10, 0, 0, {20, 0, 2.5f}, 18},
        {"linear, decay on |gz|", 1, 2, 2, 10, 0.5f, 0, {0, 0, 2.5f}, 2 * e},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3DModifierWave wave;
        wave.m_bLinear = c.linear;
        wave.m_amplitude1 = c.amplitude1;
        wave.m_amplitude2 = c.amplitude2;
        wave.m_waveLength = c.length;
        wave.m_decay = c.decay;
        wave.m_phase = c.phase;
        wave.prepare();
        // Only y may move; x and z are expected back unchanged, within a looser 1e-3.
        EXPECT_POINT_NEAR(deform(wave, c.point), c.point.x, c.point.y + c.rise, c.point.z, 1e-3f);
    }
}

TEST(ModifierWave, WaveLengthZeroBecomesATenThousandth)
{
    S3DModifierWave wave;
    wave.m_waveLength = 0.0f;
    wave.m_amplitude1 = wave.m_amplitude2 = 1.0f;
    // Prepare replaces a zero wave length with 0.0001, so the later deform divides by a non-zero
    // length and stays finite.
    wave.prepare();
    EXPECT_FLOAT_EQ(wave.m_waveLength, 0.0001f);
    EXPECT_TRUE(isFinite(deform(wave, Point3D(1, 2, 3))));
}

TEST(ModifierWave, RecordFromBytes)
{
    ModifierBytes bytes(S3DModifier::TYPE_WAVE);
    // Unlike sphery, chunk 1 here holds a gizmo record, whose sub-chunk 103 sets the position (0,
    // 7, 0).
    bytes.b.begin(1);
    bytes.b.begin(100);
    pointChunk(bytes.b, 103, 0, 7, 0);
    bytes.b.end();
    bytes.b.end();
    bytes.b.begin(50);
    bytes.b.begin(100).u8(1).end();
    floatChunk(bytes.b, 101, 1.0f);
    floatChunk(bytes.b, 102, 2.0f);
    floatChunk(bytes.b, 103, 0.0f);
    floatChunk(bytes.b, 104, 0.5f);
    floatChunk(bytes.b, 105, 0.25f);
    bytes.b.end();
    bytes.b.begin(201);
    floatTrack(bytes.b, 304, 0.75f);
    emptyTrack(bytes.b, 305);
    bytes.b.end();
    auto modifier = bytes.load();
    auto* wave = as<S3DModifierWave>(modifier);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->m_bLinear, 1);
    EXPECT_FLOAT_EQ(wave->m_amplitude1, 1.0f);
    EXPECT_FLOAT_EQ(wave->m_amplitude2, 2.0f);
    // The zero length is kept as read, since prepare has not run.
    EXPECT_FLOAT_EQ(wave->m_waveLength, 0.0f);
    EXPECT_FLOAT_EQ(wave->m_phase, 0.5f);
    EXPECT_FLOAT_EQ(wave->m_decay, 0.25f);
    EXPECT_POINT_NEAR(wave->m_position, 0, 7, 0, 0.0f);
    wave->update(0.0f);
    EXPECT_FLOAT_EQ(wave->m_phase, 0.75f);
    // The empty track 305 still sets the decay on update, to 0, while the amplitudes keep their
    // loaded values.
    EXPECT_FLOAT_EQ(wave->m_decay, 0.0f);
    EXPECT_FLOAT_EQ(wave->m_amplitude1, 1.0f);
}
