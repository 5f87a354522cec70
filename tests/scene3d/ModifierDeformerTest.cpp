// The single-axis deformers and the noise: the worked cases along Y, each
// deformer's own quarter turns for axes X and Z against a reference written
// here from the formulas, the degenerate extents, and the noise's use of the
// shared generator.
#include "ModifierRoundTrip.h"
#include "ModifierTestSupport.h"

#include "animation/TrackManager.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Random.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace recordbytes;

namespace {

constexpr float TOL = 1e-4f;
constexpr float PI = 3.14159265f;

// Row-vector turns, as the scene's matrices apply them.
Point3D rz(Point3D p, float a)
{
    // Turns about Z by a; a quarter turn (a = pi/2) sends (1, 0, 0) to (0, 1, 0), since x c - y s
    // = 0 and x s + y c = 1.
    const float c = std::cos(a), s = std::sin(a);
    return Point3D(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
}
// Turns Y toward Z; a quarter turn sends (0, 1, 0) to (0, 0, 1).
Point3D rx(Point3D p, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Point3D(p.x, p.y * c - p.z * s, p.y * s + p.z * c);
}
// Turns Z toward X; a quarter turn sends (1, 0, 0) to (0, 0, -1) and (0, 0, 1) to (1, 0, 0).
Point3D ry(Point3D p, float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Point3D(p.x * c + p.z * s, p.y, -p.x * s + p.z * c);
}

// A box of side 10 around the origin: extent 10 along every axis.
template <class T>
void box10(T& modifier)
{
    // Templated so the same helper serves any modifier type that has setBoundingBox.
    modifier.setBoundingBox(Point3D(-5, -5, -5), Point3D(5, 5, 5));
}

// The frame of a single-axis deformer with an identity gizmo: the quarter
// turn for axis X (about Z) or Z (about X), then the direction turn.
struct Frame {
    // 0 picks the turn about Z, 2 the turn about X; any other value, such as 1 for Y, applies only
    // the direction turn.
    int axis;
    // Signed quarter turns; each deformer's signs are given in its row of
    // EachDeformerHasItsOwnSigns.
    float turnX, turnZ;
    float direction;
    // Maps an object point into the gizmo frame where the reference formulas work along Y.
    Point3D to(Point3D p) const
    {
        if (axis == 0)
            p = rz(p, turnX);
        else if (axis == 2)
            p = rx(p, turnZ);
        return ry(p, -direction);
    }
    // Undoes to() step by step in reverse order, so from(to(p)) returns p and a reference result
    // can be mapped back to object space.
    Point3D from(Point3D g) const
    {
        g = ry(g, direction);
        if (axis == 0)
            g = rz(g, -turnX);
        else if (axis == 2)
            g = rx(g, -turnZ);
        return g;
    }
};

// The formulas in the gizmo frame, for a box of extent 10 (from lo to lo + 10
// along the axis, for the stretch).
Point3D skewRef(Point3D g, float amount) { return Point3D(g.x + amount / 10.0f * g.y, g.y, g.z); }
// u is g.y over the extent of 10, measured from the origin rather than from the box's low end.
// With amount 1 and curve 0, g.y = 5 gives f = 1.5. The curve term vanishes at u = 0 and u = 1.
Point3D taperRef(Point3D g, float amount, float curve)
{
    const float u = g.y / 10.0f;
    const float f = 1.0f + amount * u + curve * u * (1.0f - u);
    return Point3D(f * g.x, g.y, f * g.z);
}
// The angle grows linearly with height and reaches the full angle at g.y = 10; the turn has the
// same sense as ry.
Point3D twistRef(Point3D g, float angle)
{
    const float t = g.y * angle / 10.0f;
    return Point3D(g.x * std::cos(t) + g.z * std::sin(t), g.y, g.z * std::cos(t) - g.x * std::sin(t));
}
// f is 1 at both ends (m = 0 and m = 1) and r at the middle, where 4 m (1 - m) = 1. For s = 1 that
// gives 0.5 across, while Y is doubled.
Point3D stretchRef(Point3D g, float s, float lo)
{
    const float m = (g.y - lo) / 10.0f;
    const float r = 1.0f / (s + 1.0f);
    const float f = 1.0f - 4.0f * (1.0f - r) * m * (1.0f - m);
    return Point3D(f * g.x, (s + 1.0f) * g.y, f * g.z);
}
// At g.y = 0, t = pi, so cos t = -1 and the point comes back unchanged. A zero angle would divide
// by zero; the rows call this only with 1.
Point3D bendRef(Point3D g, float angle)
{
    const float r = 10.0f / angle;
    const float t = PI - g.y / r;
    return Point3D(r + (r - g.x) * std::cos(t), (r - g.x) * std::sin(t), g.z);
}

}  // namespace

// The factor is amount over extent, 10 / 20 = 0.5. For (1, 4, 3), x becomes 1 + 0.5 * 4 = 3; for
// (0, -2, 0), x becomes -1.
TEST(ModifierSkew, TenOverTwentyMovesTwoAtFour)
{
    S3DModifierSkew skew;
    skew.m_first = 10.0f;
    skew.setBoundingBox(Point3D(-1, -10, -1), Point3D(1, 10, 1));
    skew.prepare();
    EXPECT_FLOAT_EQ(skew.m_factor, 0.5f);
    EXPECT_POINT_NEAR(deform(skew, Point3D(1, 4, 3)), 3, 4, 3, TOL);
    EXPECT_POINT_NEAR(deform(skew, Point3D(0, -2, 0)), -1, -2, 0, TOL);
}

// A zero extent is treated as one millionth: 1 / 1e-6 * 0.5 = 500000. Points at y = 0 are not
// moved at all.
TEST(ModifierSkew, FlatBoxUsesOneMillionth)
{
    S3DModifierSkew skew;
    skew.m_first = 1.0f;
    skew.setBoundingBox(Point3D(-1, 0, -1), Point3D(1, 0, 1));
    skew.prepare();
    const Point3D out = deform(skew, Point3D(0, 0.5f, 0));
    EXPECT_NEAR(out.x, 500000.0f, 1.0f);
    EXPECT_POINT_NEAR(deform(skew, Point3D(2, 0, 0)), 2, 0, 0, 0.0f);
}

TEST(ModifierSkew, DirectionTurnsTheShearAboutY)
{
    // Direction pi/2: the shear moves points along the object's -Z or +Z
    // rather than X; the reference turns by -direction about Y.
    S3DModifierSkew skew;
    skew.m_first = 10.0f;
    skew.m_second = PI / 2;
    box10(skew);
    skew.prepare();
    // Axis 1 takes no quarter turn, so only the direction acts. Traced: (0, 4, 0) shears to (4, 4,
    // 0) in the gizmo frame, and ry by pi/2 maps that to about (0, 4, -4).
    const Frame frame{1, 0, 0, PI / 2};
    const Point3D p(0, 4, 0);
    const Point3D expected = frame.from(skewRef(frame.to(p), 10.0f));
    EXPECT_POINT_NEAR(deform(skew, p), expected.x, expected.y, expected.z, TOL);
    EXPECT_NEAR(std::fabs(expected.z), 4.0f, TOL);
}

TEST(ModifierTaper, OneAndAHalfAtPlusAndMinusFive)
{
    struct Case {
        uint8_t effect, symmetry;
        float gy;
        float sx, sz;  // expected factors on X and Z
    };
    // Box 0..10 with amount 1, so gy = 5 gives 1.5 and gy = -5 gives 0.5. Symmetry 1 makes -5 act
    // like +5. Effect 0 scales only X, effect 2 only Z, and effects 1 and 7 scale both.
    const Case cases[] = {
        {1, 0, 5, 1.5f, 1.5f},  {1, 1, -5, 1.5f, 1.5f}, {1, 0, -5, 0.5f, 0.5f},
        {0, 0, 5, 1.5f, 1.0f},  {2, 0, 5, 1.0f, 1.5f},  {7, 0, 5, 1.5f, 1.5f},
    };
    // A fresh taper is built for each case so that no prepared state carries over; the trace names
    // the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << int(c.effect) << " symmetry " << int(c.symmetry) << " gy "
                                        << c.gy);
        S3DModifierTape taper;
        taper.m_first = 1.0f;
        taper.m_effect = c.effect;
        taper.m_symmetry = c.symmetry;
        taper.setBoundingBox(Point3D(-1, 0, -1), Point3D(1, 10, 1));
        taper.prepare();
        EXPECT_POINT_NEAR(deform(taper, Point3D(2, c.gy, 4)), 2 * c.sx, c.gy, 4 * c.sz, TOL);
    }
}

// With lo and hi equal along Y, points pass through exactly, with zero tolerance.
TEST(ModifierTaper, ZeroExtentLeavesPoints)
{
    S3DModifierTape taper;
    taper.m_first = 3.0f;
    taper.setBoundingBox(Point3D(-1, 2, -1), Point3D(1, 2, 1));
    taper.prepare();
    EXPECT_POINT_NEAR(deform(taper, Point3D(2, 7, 4)), 2, 7, 4, 0.0f);
}

// Extent 2 with angle pi/2: at y = 1 the turn is (1/2) * pi/2 = pi/4, so (1, 1, 0) goes to (h, 1,
// -h) and (0, 1, 1) goes to (h, 1, h). At y = 0 nothing turns.
TEST(ModifierTwist, QuarterOfPiAtOne)
{
    S3DModifierTwist twist;
    twist.m_first = PI / 2;
    twist.setBoundingBox(Point3D(-1, -1, -1), Point3D(1, 1, 1));
    twist.prepare();
    const float h = std::sqrt(0.5f);
    EXPECT_POINT_NEAR(deform(twist, Point3D(1, 1, 0)), h, 1, -h, TOL);
    EXPECT_POINT_NEAR(deform(twist, Point3D(0, 1, 1)), h, 1, h, TOL);
    EXPECT_POINT_NEAR(deform(twist, Point3D(1, 0, 0)), 1, 0, 0, TOL);
}

TEST(ModifierTwist, BiasFiftyGivesExponentTwo)
{
    S3DModifierTwist twist;
    twist.m_first = PI / 2;
    twist.m_second = 50.0f;
    twist.setBoundingBox(Point3D(-1, -1, -1), Point3D(1, 1, 1));
    twist.prepare();
    // Any nonzero bias here switches the twist onto the biased path, with the exponent worked out
    // in prepare.
    EXPECT_TRUE(twist.m_bBias);
    EXPECT_NEAR(twist.m_biasExponent, 2.0f, 1e-5f);
    // u = 1 / 2, angle (pi / 2) x u^2 = pi / 8, negated below the middle.
    const float t = PI / 8;
    EXPECT_POINT_NEAR(deform(twist, Point3D(1, 1, 0)), std::cos(t), 1, -std::sin(t), TOL);
    EXPECT_POINT_NEAR(deform(twist, Point3D(1, -1, 0)), std::cos(t), -1, std::sin(t), TOL);
}

// The test shows prepare itself writes 0 into m_first when the extent is zero, discarding the
// caller's angle.
TEST(ModifierTwist, FlatBoxClearsTheAngleUntilTheNextUpdate)
{
    S3DModifierTwist twist;
    twist.m_first = 1.0f;
    twist.setBoundingBox(Point3D(-1, 3, -1), Point3D(1, 3, 1));
    twist.prepare();
    EXPECT_EQ(twist.m_first, 0.0f);
    EXPECT_POINT_NEAR(deform(twist, Point3D(1, 3, 2)), 1, 3, 2, 0.0f);
}

TEST(ModifierStretch, HalfAcrossAndTwiceAlongAtTheMiddle)
{
    S3DModifierStretch stretch;
    stretch.m_first = 1.0f;
    stretch.setBoundingBox(Point3D(-1, 0, -1), Point3D(1, 10, 1));
    stretch.prepare();
    // s = 1 on box 0..10: the middle scales X and Z by 0.5 (2 to 1, 4 to 2) and doubles Y (5 to
    // 10).
    EXPECT_POINT_NEAR(deform(stretch, Point3D(2, 5, 4)), 1, 10, 2, TOL);
    // At the ends X and Z keep their size.
    EXPECT_POINT_NEAR(deform(stretch, Point3D(2, 0, 4)), 2, 0, 4, TOL);
    EXPECT_POINT_NEAR(deform(stretch, Point3D(2, 10, 4)), 2, 20, 4, TOL);
}

TEST(ModifierStretch, NegativeStretchAndAmplify)
{
    // s = -1, amplify 1: a = 2, r = 1 + 2 = 3, c = -1 / -2 = 0.5; at the
    // middle f = 1 - 4 (1 - 3) / 4 = 3.
    S3DModifierStretch stretch;
    stretch.m_first = -1.0f;
    stretch.m_second = 1.0f;
    stretch.setBoundingBox(Point3D(-1, 0, -1), Point3D(1, 10, 1));
    stretch.prepare();
    // The same object is prepared again below, so m_amplify is worked out afresh from the new
    // m_second.
    EXPECT_POINT_NEAR(deform(stretch, Point3D(1, 5, 1)), 3, 2.5f, 3, TOL);
    // Amplify -1 gives a = 1 / 2.
    stretch.m_second = -1.0f;
    stretch.prepare();
    EXPECT_FLOAT_EQ(stretch.m_amplify, 0.5f);
}

TEST(ModifierBend, TinyAngleDoesNotBend)
{
    S3DModifierBend bend;
    // An angle this small leaves m_radius at 0, and prepare treats that as no bend.
    bend.m_first = 0.00005f;
    box10(bend);
    bend.prepare();
    EXPECT_EQ(bend.m_radius, 0.0f);
    EXPECT_POINT_NEAR(deform(bend, Point3D(1, 4, 2)), 1, 4, 2, 0.0f);
}

TEST(ModifierBend, QuarterBendAroundTheRadius)
{
    S3DModifierBend bend;
    bend.m_first = PI / 2;
    box10(bend);
    bend.prepare();
    // r = 10 / (pi/2), about 6.366. For the top point, t = pi - 10 / r = pi/2, which gives (r, r,
    // 0). The looser 1e-3 tolerance absorbs the single-precision pi.
    const float r = 10.0f / (PI / 2);
    EXPECT_NEAR(bend.m_radius, r, 1e-4f);
    EXPECT_POINT_NEAR(deform(bend, Point3D(0, 10, 0)), r, r, 0, 1e-3f);
    EXPECT_POINT_NEAR(deform(bend, Point3D(1, 0, 2)), 1, 0, 2, 1e-5f);
}

TEST(ModifierAxisTurns, EachDeformerHasItsOwnSigns)
{
    // Axis X and Z against the reference with each deformer's row of the
    // table, on a box from 0 to 10 (so the stretch's ends are not
    // symmetric) and with a direction for the two that turn by it. Where
    // the other sign gives another result, the same reference with the signs
    // exchanged must miss, so the case tells the two apart. The twist cannot
    // tell: a half turn about the gizmo's X or Z commutes with a twist about
    // its Y.
    struct Row {
        const char* name;
        int type;
        float turnX, turnZ;
        float first, second;
        bool observable;
        std::function<Point3D(Point3D)> formula;
    };
    // pi/2 rounded to float.
    const float q = 1.5707964f;
    // Each row holds the type, the signs of its quarter turns about Z (axis X) and about X (axis
    // Z), its two parameters, whether a sign swap can be seen, and its formula in the gizmo frame.
    const Row rows[] = {
        {"skew", S3DModifier::TYPE_SKEW, +q, -q, 3.0f, 0.7f, true, [](Point3D g) { return skewRef(g, 3.0f); }},
        {"taper", S3DModifier::TYPE_TAPE, +q, -q, 1.0f, 0.5f, true,
         [](Point3D g) { return taperRef(g, 1.0f, 0.5f); }},
        {"twist", S3DModifier::TYPE_TWIST, -q, +q, 1.0f, 0.0f, false, [](Point3D g) { return twistRef(g, 1.0f); }},
        {"stretch", S3DModifier::TYPE_STRETCH, -q, +q, 1.0f, 0.0f, true,
         [](Point3D g) { return stretchRef(g, 1.0f, 0.0f); }},
        {"bend", S3DModifier::TYPE_BEND, +q, -q, 1.0f, 0.7f, true, [](Point3D g) { return bendRef(g, 1.0f); }},
    };
    for (const Row& r : rows) {
        for (int axis : {0, 2}) {
            SCOPED_TRACE(testing::Message() << r.name << " axis " << axis);
            // The type code builds the concrete deformer; the cast checks that it is a single-axis
            // deformer, and the ASSERT ends the test if not.
            std::unique_ptr<S3DModifier> modifier(S3DModifier::create(r.type));
            auto* deformer = dynamic_cast<S3DModifierAxis*>(modifier.get());
            ASSERT_NE(deformer, nullptr);
            deformer->m_axis = uint8_t(axis);
            deformer->m_first = r.first;
            deformer->m_second = r.second;
            // Box 0..10 matches what the reference formulas assume: an extent of 10 and, for the
            // stretch, lo = 0.
            deformer->setBoundingBox(Point3D(0, 0, 0), Point3D(10, 10, 10));
            deformer->prepare();
            // Distinct nonzero coordinates on every axis, so a wrong turn shows up in the output.
            const Point3D p(1.5f, 2.5f, 3.5f);
            // Only the skew and the bend turn by their direction.
            const float direction = r.type == S3DModifier::TYPE_SKEW || r.type == S3DModifier::TYPE_BEND ? r.second : 0.0f;
            const Frame frame{axis, r.turnX, r.turnZ, direction};
            // Same frame with both quarter-turn signs reversed, giving the result that a deformer
            // with the other signs would produce.
            const Frame flipped{axis, -r.turnX, -r.turnZ, direction};
            const Point3D expected = frame.from(r.formula(frame.to(p)));
            const Point3D wrong = flipped.from(r.formula(flipped.to(p)));
            const Point3D out = deform(*deformer, p);
            EXPECT_POINT_NEAR(out, expected.x, expected.y, expected.z, 1e-3f);
            // Sum of absolute differences; for observable rows it must exceed 1e-2, so agreeing
            // with the flipped reference counts as a failure.
            const float miss = std::fabs(wrong.x - out.x) + std::fabs(wrong.y - out.y) + std::fabs(wrong.z - out.z);
            if (r.observable) {
                EXPECT_GT(miss, 1e-2f);
            }
        }
    }
}

TEST(ModifierAxisRecords, ParametersAndTracksFromBytes)
{
    // Chunk 201 holds the tracks: 302 feeds the second parameter, and no 301 is written. Chunk 50
    // holds the parameters: 100 is the axis byte, 101 first, 102 second, and 103 is unknown.
    ModifierBytes bytes(S3DModifier::TYPE_TWIST);
    bytes.b.begin(201);
    floatTrack(bytes.b, 302, 0.75f);
    bytes.b.end();
    bytes.b.begin(50);
    bytes.b.begin(100).u8(2).end();
    floatChunk(bytes.b, 101, 1.25f);
    floatChunk(bytes.b, 102, -4.0f);
    bytes.b.begin(103).u32(0).end();  // unknown, skipped
    bytes.b.end();
    auto modifier = bytes.load();
    auto* twist = as<S3DModifierTwist>(modifier);
    ASSERT_NE(twist, nullptr);
    EXPECT_EQ(twist->m_axis, 2);
    EXPECT_FLOAT_EQ(twist->m_first, 1.25f);
    EXPECT_FLOAT_EQ(twist->m_second, -4.0f);
    EXPECT_EQ(twist->m_pFirstTrack, nullptr);
    ASSERT_NE(twist->m_pSecondTrack, nullptr);
    // update takes m_second from its track (0.75), while m_first keeps its stored 1.25 because it
    // has no track.
    twist->update(10.0f);
    EXPECT_FLOAT_EQ(twist->m_first, 1.25f);
    EXPECT_FLOAT_EQ(twist->m_second, 0.75f);
}

TEST(ModifierAxisRecords, TaperParametersFromBytes)
{
    ModifierBytes bytes(S3DModifier::TYPE_TAPE);
    bytes.b.begin(50);
    // Chunk 104 is written before 100, and loading still fills every field, so the order of chunks
    // within 50 does not matter. In the taper, 101 and 102 are bytes for effect and symmetry, and
    // 103 is the first parameter.
    bytes.b.begin(104).f32(0.5f).end();
    bytes.b.begin(100).u8(0).end();
    bytes.b.begin(101).u8(2).end();
    bytes.b.begin(102).u8(1).end();
    bytes.b.begin(103).f32(2.0f).end();
    bytes.b.end();
    bytes.b.begin(201);
    floatTrack(bytes.b, 301, 6.0f);
    emptyTrack(bytes.b, 302);
    bytes.b.end();
    auto modifier = bytes.load();
    auto* taper = as<S3DModifierTape>(modifier);
    ASSERT_NE(taper, nullptr);
    EXPECT_EQ(taper->m_axis, 0);
    EXPECT_EQ(taper->m_effect, 2);
    EXPECT_EQ(taper->m_symmetry, 1);
    EXPECT_FLOAT_EQ(taper->m_first, 2.0f);
    EXPECT_FLOAT_EQ(taper->m_second, 0.5f);
    // The first track overrides the stored 2.0 with 6.0; the empty second track overrides 0.5 with
    // 0.
    taper->update(0.0f);
    EXPECT_FLOAT_EQ(taper->m_first, 6.0f);
    EXPECT_FLOAT_EQ(taper->m_second, 0.0f);  // a holder without a track
}

TEST(ModifierAxisRecords, SaveThenLoadKeepsEverything)
{
    S3DModifierSkew skew;
    skew.m_axis = 0;
    skew.m_first = 3.5f;
    skew.m_second = 0.25f;
    skew.m_position = Point3D(1, 2, 3);
    // Left empty so that the copy can show a track surviving save and load even with no keys; the
    // second track stays null.
    skew.m_pFirstTrack = new TrackManagerFloat;
    std::unique_ptr<S3DModifier> loaded = savedAndLoaded(skew, S3DModifier::TYPE_SKEW);
    ASSERT_TRUE(loaded);
    auto* copy = dynamic_cast<S3DModifierSkew*>(loaded.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_axis, 0);
    EXPECT_FLOAT_EQ(copy->m_first, 3.5f);
    EXPECT_FLOAT_EQ(copy->m_second, 0.25f);
    EXPECT_POINT_NEAR(copy->m_position, 1, 2, 3, 0.0f);
    EXPECT_NE(copy->m_pFirstTrack, nullptr);
    EXPECT_EQ(copy->m_pSecondTrack, nullptr);
}

TEST(ModifierNoise, ConstructionReseedsTheSharedGenerator)
{
    // Builds the generator state that the noise's constructor is expected to reproduce: seed 1,
    // one draw, then a FractalNoise construction.
    Random::seed(1);
    Random::next();
    FractalNoise reference;
    const int afterReference = Random::next();
    // The earlier seed is replaced, so any match below comes from the noise's constructor
    // reseeding the generator.
    Random::seed(777);
    S3DModifierNoise noise;
    EXPECT_EQ(Random::next(), afterReference);
}

TEST(ModifierNoise, StrengthZeroAndPhaseWithoutItsFlag)
{
    S3DModifierNoise noise;
    noise.m_seed = 7;
    noise.prepare();
    // With the default zero strength the point passes through exactly.
    EXPECT_POINT_NEAR(deform(noise, Point3D(12, -3, 40)), 12, -3, 40, 0.0f);
    // The offset is the permutation entry for the seed.
    EXPECT_FLOAT_EQ(noise.m_noiseOffset, float(getPermutation(7)));
    EXPECT_FLOAT_EQ(noise.m_inverseScale, 0.01f);

    noise.m_strength = Point3D(10, 20, 30);
    noise.prepare();
    const Point3D before = deform(noise, Point3D(12, -3, 40));
    noise.m_phase = 5.0f;
    noise.prepare();
    const Point3D after = deform(noise, Point3D(12, -3, 40));
    // Without the animate flag the phase changes nothing, down to the last bit.
    EXPECT_POINT_NEAR(after, before.x, before.y, before.z, 0.0f);

    // With the flag, the phase moves the noise: offset + rate x phase x 0.19999999.
    noise.m_bAnimatePhase = 1;
    noise.prepare();
    // The rate is never set in this test, and 0.25 is the value it is expected to hold; 0.25 * 5 *
    // 0.19999999 is about 0.25.
    EXPECT_FLOAT_EQ(noise.m_noiseOffset, float(getPermutation(7)) + 0.25f * 5.0f * 0.19999999f);
}

TEST(ModifierNoise, DisplacementFollowsTheArgumentOrder)
{
    S3DModifierNoise noise;
    noise.m_strength = Point3D(10, 20, 30);
    noise.m_noiseScale = 50.0f;
    noise.prepare();
    const Point3D p(12, -3, 40);
    const float q = 1.0f / 50.0f;
    // Each coordinate is scaled by 1/50 and shifted by 0.5 before sampling.
    const float x = p.x * q + 0.5f, y = p.y * q + 0.5f, z = p.z * q + 0.5f;
    // Seed 0 gives this offset, which is the fourth argument to each noise3 call.
    const float w = float(getPermutation(0));
    // Each axis samples the other two coordinates: X uses (z, y), Y uses (x, z), Z uses (x, y).
    EXPECT_POINT_NEAR(deform(noise, p), p.x + 10 * noise3(z, y, w), p.y + 20 * noise3(x, z, w),
                      p.z + 30 * noise3(x, y, w), 1e-4f);
    // Scale 0 uses the reciprocal 0.00001.
    noise.m_noiseScale = 0.0f;
    noise.prepare();
    EXPECT_FLOAT_EQ(noise.m_inverseScale, 0.00001f);
}

TEST(ModifierNoise, RecordFromBytesSkipsChunk105)
{
    ModifierBytes bytes(S3DModifier::TYPE_NOISE);
    bytes.b.begin(50);
    // 100 is the seed, 101 the second byte, 102 the animate-phase flag, 103 the phase rate, 104
    // and 105 the stored values, 106 the scale, 107 the phase, and 108 the strength point.
    bytes.b.begin(100).u8(9).end();
    bytes.b.begin(101).u8(4).end();
    bytes.b.begin(102).u8(1).end();
    floatChunk(bytes.b, 103, 0.5f);
    floatChunk(bytes.b, 104, 3.0f);
    floatChunk(bytes.b, 105, 99.0f);
    floatChunk(bytes.b, 106, 20.0f);
    floatChunk(bytes.b, 107, 2.0f);
    pointChunk(bytes.b, 108, 1, 2, 3);
    bytes.b.end();
    bytes.b.begin(201);
    // Track 303 drives the strength, overriding the stored (1, 2, 3) once update runs.
    pointTrack(bytes.b, 303, 4, 5, 6);
    bytes.b.end();
    auto modifier = bytes.load();
    auto* noise = as<S3DModifierNoise>(modifier);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->m_seed, 9);
    EXPECT_EQ(noise->m_secondByte, 4);
    EXPECT_EQ(noise->m_bAnimatePhase, 1);
    EXPECT_FLOAT_EQ(noise->m_phaseRate, 0.5f);
    EXPECT_FLOAT_EQ(noise->m_stored104, 3.0f);
    // 99 was written to chunk 105 but the field stays 0, so the loader passes over it.
    EXPECT_FLOAT_EQ(noise->m_stored105, 0.0f);
    EXPECT_FLOAT_EQ(noise->m_noiseScale, 20.0f);
    EXPECT_FLOAT_EQ(noise->m_phase, 2.0f);
    EXPECT_POINT_NEAR(noise->m_strength, 1, 2, 3, 0.0f);
    noise->update(0.0f);
    EXPECT_POINT_NEAR(noise->m_strength, 4, 5, 6, 0.0f);
    // The noise works from position alone and asks for no bounding box.
    EXPECT_FALSE(noise->needsBoundingBox());
}
