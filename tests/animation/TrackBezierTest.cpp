// The Bezier float track: the slopes each tangent type derives, the cubic in
// time, steps, and custom handles with their root finding.
#include "animation/TrackFloatBezier.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

struct BezierKey {
    float time;
    float value;
    uint16_t inType;
    uint16_t outType;
    float inSlope = 0.0f;
    float inLength = 0.001f;
    float outSlope = 0.0f;
    float outLength = 0.001f;
};

void setKeys(TrackFloatBezier& track, const std::vector<BezierKey>& keys)
{
    track.createKey(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        const BezierKey& k = keys[i];
        track.setKey(static_cast<int>(i), k.time, k.value, k.inType, k.outType, k.inSlope, k.inLength, k.outSlope,
                     k.outLength);
    }
    track.prepare();
}

struct TimeCase {
    float t;
    float expected;
};

}  // namespace

TEST(TrackFloatBezier, NewKeysAndTheSimpleForms)
{
    RecordingSink sink;
    TrackFloatBezier track;
    track.createKey(2);
    const TrackKeyFloatBezier& k = track.getKeys()[1];
    EXPECT_EQ(k.inType, 0);
    EXPECT_EQ(k.outType, 0);
    EXPECT_EQ(k.inSlope, 0.0f);
    EXPECT_EQ(k.outSlope, 0.0f);
    EXPECT_EQ(k.inLength, 0.001f);
    EXPECT_EQ(k.outLength, 0.001f);

    track.setKey(1, 0.0f, 0.0f, 5, 3, 1.0f, 0.5f, 2.0f, 0.25f);
    track.setKey(1, 4.0f, 9.0f);  // time and value only
    EXPECT_EQ(k.time, 4.0f);
    EXPECT_EQ(k.value, 9.0f);
    EXPECT_EQ(k.inType, 5);
    EXPECT_EQ(k.outSlope, 2.0f);
    EXPECT_EQ(track.getKey(1).value, 9.0f);
    track.setKey(2, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"setKey: not so much key"});
}

TEST(TrackFloatBezier, LinearKeysGiveTheStraightLine)
{
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 1, 1}, {10, 10, 1, 1}});
    // Out slope of key 0: its neighbour's in type is linear, (10 - 0) / 10 = 1;
    // in slope of key 1: key 0's out type is linear, (0 - 10) / 10 = -1.
    EXPECT_EQ(track.getKeys()[0].outSlope, 1.0f);
    EXPECT_EQ(track.getKeys()[1].inSlope, -1.0f);
    // Control values 0, 10/3, 20/3, 10: evenly spaced, so the value is 10u.
    for (const TimeCase& c : {TimeCase{0, 0}, {2.5f, 2.5f}, {5, 5}, {7.5f, 7.5f}, {10, 10}})
        EXPECT_NEAR(track.getValue(c.t), c.expected, 1e-5) << c.t;
}

TEST(TrackFloatBezier, SmoothKeysFollowTheParabola)
{
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 0, 0, 0}});
    const TrackKeyFloatBezier* k = track.getKeys();
    // First key: the parabola through the three keys, a = b = 10, e = 0.5:
    // 10 * 1.5 / 10 - (-10) * 0.5 / 10 = 2. Middle key: chord slopes 1 and -1
    // weighted equally: 0. Last key: d = 0.5, -(10 * -0.5 / 10 + -10 * 1.5 / 10) = 2.
    EXPECT_FLOAT_EQ(k[0].outSlope, 2.0f);
    EXPECT_EQ(k[0].inSlope, 0.0f);
    EXPECT_FLOAT_EQ(k[1].inSlope, 0.0f);
    EXPECT_FLOAT_EQ(k[1].outSlope, 0.0f);
    EXPECT_FLOAT_EQ(k[2].inSlope, 2.0f);
    EXPECT_EQ(k[2].outSlope, 0.0f);
    // t = 5: control values 0, 2 * 10/3, 10, 10 at u = 0.5:
    // 0.375 * 20/3 + 0.375 * 10 + 0.125 * 10 = 7.5; t = 15 mirrors it.
    // t = 2.5: 3 * 0.25 * 0.5625 * 20/3 + 3 * 0.0625 * 0.75 * 10 + 0.015625 * 10 = 4.375.
    for (const TimeCase& c : {TimeCase{5, 7.5f}, {15, 7.5f}, {2.5f, 4.375f}, {10, 10}, {-3, 0}, {30, 0}})
        EXPECT_NEAR(track.getValue(c.t), c.expected, 1e-5) << c.t;
}

TEST(TrackFloatBezier, SmoothBesideOtherTypes)
{
    struct Case {
        uint16_t inType, outType;
        float inSlope, outSlope;  // as given before prepare
        float expectedIn, expectedOut;
    };
    // The middle of keys 0, 10, 0 at 0, 10, 20 with one side smooth: the
    // smooth side mirrors the other (in = -out), or is 0 beside a step.
    // Linear in beside key 0's smooth out: the in rule for k = 1, the chord
    // (0 - 10) / 10 = -1; the smooth out becomes 1.
    // Fast out: 2 * (0 - 10) / 10 = -2; the smooth in becomes 2.
    // Slow and step: 0 on both sides. Custom: the given slope, mirrored.
    const Case cases[] = {
        {1, 0, 0, 0, -1.0f, 1.0f},
        {0, 3, 0, 0, 2.0f, -2.0f},
        {4, 0, 7, 7, 0.0f, 0.0f},
        {0, 4, 7, 7, 0.0f, 0.0f},
        {5, 0, 0.5f, 9, 0.5f, -0.5f},
        {0, 5, 9, 0.5f, -0.5f, 0.5f},
        {2, 0, 7, 7, 0.0f, 0.0f},
        {0, 2, 7, 7, 0.0f, 0.0f},
        {9, 0, 7, 8, 7.0f, 8.0f},  // unknown types leave the slopes alone
    };
    for (const Case& c : cases) {
        TrackFloatBezier track;
        BezierKey middle{10, 10, c.inType, c.outType, c.inSlope, 0.5f, c.outSlope, 0.5f};
        setKeys(track, {{0, 0, 0, 0}, middle, {20, 0, 0, 0}});
        EXPECT_FLOAT_EQ(track.getKeys()[1].inSlope, c.expectedIn) << c.inType << "/" << c.outType;
        EXPECT_FLOAT_EQ(track.getKeys()[1].outSlope, c.expectedOut) << c.inType << "/" << c.outType;
    }
}

TEST(TrackFloatBezier, FastSlowAndStepSlopes)
{
    struct Case {
        uint16_t type;
        float out0, in1;  // slopes of key 0 (out) and key 1 (in)
        float at2_5;      // the value at t = 2.5
    };
    // Keys 0 -> 10 at 0 and 10, both sides of the one type.
    // Linear: 1, -1, the line: 2.5.
    // Fast: 2 and -2; control values 0, 20/3, 10/3, 10 at u = 0.25:
    // 3 * 0.25 * 0.5625 * 20/3 + 3 * 0.0625 * 0.75 * 10/3 + 0.015625 * 10 = 3.4375.
    // Slow: 0, 0; control values 0, 0, 10, 10: 1.40625 + 0.15625 = 1.5625.
    // Step: 0, 0, and the first value for the whole segment.
    const Case cases[] = {
        {1, 1.0f, -1.0f, 2.5f},
        {3, 2.0f, -2.0f, 3.4375f},
        {4, 0.0f, 0.0f, 1.5625f},
        {2, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        TrackFloatBezier track;
        setKeys(track, {{0, 0, c.type, c.type, 5, 0.3f, 5, 0.3f}, {10, 10, c.type, c.type, 5, 0.3f, 5, 0.3f}});
        EXPECT_FLOAT_EQ(track.getKeys()[0].outSlope, c.out0) << c.type;
        EXPECT_FLOAT_EQ(track.getKeys()[1].inSlope, c.in1) << c.type;
        EXPECT_NEAR(track.getValue(2.5f), c.at2_5, 1e-5) << c.type;
    }
}

TEST(TrackFloatBezier, EndKeysReadNoMissingNeighbour)
{
    // Types that look at the neighbour on their side, on the first key's in
    // side and the last key's out side: those slopes are never used and
    // stay as they were; one key and two keys.
    for (uint16_t type : {uint16_t(1), uint16_t(3)}) {
        TrackFloatBezier one;
        setKeys(one, {{4, 6, type, type, 0.7f, 0.3f, 0.9f, 0.3f}});
        EXPECT_EQ(one.getKeys()[0].inSlope, 0.7f) << type;
        EXPECT_EQ(one.getKeys()[0].outSlope, 0.9f) << type;
        EXPECT_EQ(one.getValue(0.0f), 6.0f);
        EXPECT_EQ(one.getValue(9.0f), 6.0f);

        TrackFloatBezier two;
        setKeys(two, {{0, 0, type, type, 0.7f, 0.3f, 0.9f, 0.3f}, {10, 10, type, type, 0.7f, 0.3f, 0.9f, 0.3f}});
        EXPECT_EQ(two.getKeys()[0].inSlope, 0.7f) << type;
        EXPECT_EQ(two.getKeys()[1].outSlope, 0.9f) << type;
    }
    // A single smooth key: both slopes 0.
    TrackFloatBezier single;
    setKeys(single, {{4, 6, 0, 0, 0.7f, 0.3f, 0.9f, 0.3f}});
    EXPECT_EQ(single.getKeys()[0].inSlope, 0.0f);
    EXPECT_EQ(single.getKeys()[0].outSlope, 0.0f);
}

TEST(TrackFloatBezier, LinearBesideASmoothNeighbourUsesTheParabola)
{
    // Keys 0, 10, 0 at 0, 10, 20. Key 0 out linear with key 1's in smooth:
    // the parabola rule, 2 (as the smooth first key). Key 2 in linear with
    // key 1's out smooth: minus the parabola's derivative at key 2, 2, and
    // its out slope 0.
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 0, 1, 0, 0.3f, 0, 0.3f}, {10, 10, 0, 0}, {20, 0, 1, 0, 0, 0.3f, 0.6f, 0.3f}});
    EXPECT_FLOAT_EQ(track.getKeys()[0].outSlope, 2.0f);
    EXPECT_FLOAT_EQ(track.getKeys()[2].inSlope, 2.0f);
    EXPECT_EQ(track.getKeys()[2].outSlope, 0.0f);
}

TEST(TrackFloatBezier, StepHoldsTheFirstValueUntilTheSegmentEnds)
{
    for (int stepOnKey1In = 0; stepOnKey1In < 2; ++stepOnKey1In) {
        TrackFloatBezier track;
        const uint16_t out0 = stepOnKey1In ? 1 : 2;
        const uint16_t in1 = stepOnKey1In ? 2 : 1;
        setKeys(track, {{0, 0, 1, out0}, {10, 10, in1, 1}, {20, 20, 1, 1}});
        for (const TimeCase& c : {TimeCase{0.1f, 0}, {5, 0}, {9.99f, 0}, {10, 10}})
            EXPECT_EQ(track.getValue(c.t), c.expected) << c.t;
    }
}

TEST(TrackFloatBezier, CustomHandleBendsTheTimeCurve)
{
    // Key 0: custom out handle of length 0.5 and slope 0, so Q1 = (0 + 10/2, 0).
    // Key 1 (last, smooth in): in slope (0 - 10) / 10 = -1, Q2 = (10 - 10/3, 10 - 10/3).
    // X(s) = 3s(1-s)^2 * 5 + 3s^2(1-s) * 20/3 + 10s^3 has X(0.5) = 1.875 + 2.5 + 1.25
    // = 5.625 and rises everywhere (X' = 15 - 20s + 15s^2 > 0), so t = 5.625 is
    // s = 0.5, where the value is 3 * 0.125 * 20/3 + 0.125 * 10 = 3.75.
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 0, 5, 0, 0.001f, 0, 0.5f}, {10, 10, 0, 0}});
    EXPECT_FLOAT_EQ(track.getKeys()[1].inSlope, -1.0f);
    EXPECT_EQ(track.getKeys()[0].outSlope, 0.0f);  // custom slopes are kept
    EXPECT_NEAR(track.getValue(5.625f), 3.75f, 1e-5);
    EXPECT_EQ(track.getValue(0.0f), 0.0f);
    EXPECT_EQ(track.getValue(10.0f), 10.0f);
}

TEST(TrackFloatBezier, NegativeHandleLengthIsStoredAsAThird)
{
    // Both handles custom with slope 0; key 0's length -1 acts as one third
    // (0.33333334) and is written back as 0.3333; key 1's is a third already.
    // The time curve is then (nearly) linear, s = u, and the value at u = 0.5
    // is 3 * 0.25 * 0.5 * 10 + 0.125 * 10 = 5.
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 5, 5, 0, 0.5f, 0, -1.0f}, {10, 10, 5, 5, 0, 0.33333334f, 0, 0.5f}});
    EXPECT_EQ(track.getKeys()[0].outLength, -1.0f);  // prepare leaves it
    EXPECT_NEAR(track.getValue(5.0f), 5.0f, 1e-5);
    EXPECT_EQ(track.getKeys()[0].outLength, 0.3333f);
}

TEST(TrackFloatBezier, TimeCurveWithoutACubicTerm)
{
    // Times 0 and 3; handles 0.5 and 1/6 of D (1.5 and 0.5), slopes 0.
    // X0 = 0, X1 = 1.5, X2 = 2.5, X3 = 3: c1 = 4.5, c2 = 3 * (0 - 3 + 2.5) = -1.5,
    // c3 = 3 - 0 + 4.5 - 7.5 = 0. The time curve is X(s) = 4.5s - 1.5s^2.
    // s = 0.5: X = 1.875, value 3 * 0.25 * 0.5 * 10 + 0.125 * 10 = 5.
    // s = 0.2: X = 0.84, value 3 * 0.04 * 0.8 * 10 + 0.008 * 10 = 1.04.
    TrackFloatBezier track;
    setKeys(track, {{0, 0, 5, 5, 0, 0.5f, 0, 0.5f}, {3, 10, 5, 5, 0, 1.0f / 6.0f, 0, 0.5f}});
    EXPECT_NEAR(track.getValue(1.875f), 5.0f, 1e-5);
    EXPECT_NEAR(track.getValue(0.84f), 1.04f, 1e-5);
    for (float t = 0.0f; t <= 3.0f; t += 0.0625f)
        EXPECT_TRUE(std::isfinite(track.getValue(t))) << t;
}

TEST(TrackFloatBezier, CubicRoots)
{
    struct Case {
        double c0, c1, c2, c3;
        std::vector<double> roots;
    };
    const Case cases[] = {
        // (s-1)(s-2)(s-3) = s^3 - 6s^2 + 11s - 6: three real roots.
        {-6, 11, -6, 1, {1, 2, 3}},
        // s^3 - 1: one real root.
        {-1, 0, 0, 1, {1}},
        // (s-1)^2 (s+2) = s^3 - 3s + 2: p3 = -1, q2 = 1, discriminant 0:
        // r = cbrt(-1) = -1, roots 2r = -2 and -r = 1.
        {2, -3, 0, 1, {-2, 1}},
        // s^3: a triple root at 0.
        {0, 0, 0, 1, {0}},
        // 2(s - 0.5)^3 = 2s^3 - 3s^2 + 1.5s - 0.25: triple root 0.5.
        {-0.25, 1.5, -3, 2, {0.5}},
    };
    for (const Case& c : cases) {
        double roots[3];
        const int count = TrackFloatBezier::solveCubic(c.c0, c.c1, c.c2, c.c3, roots);
        ASSERT_EQ(count, static_cast<int>(c.roots.size())) << c.c0;
        std::vector<double> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        for (int r = 0; r < count; ++r)
            EXPECT_NEAR(found[r], c.roots[r], 1e-6) << c.c0 << " root " << r;
    }
}

TEST(TrackFloatBezier, OddTimesStayInsideTheKeys)
{
    TrackFloatBezier track;
    setKeys(track, {{0, 1, 0, 0}, {10, 10, 0, 0}, {20, 3, 0, 0}});
    EXPECT_EQ(track.getValue(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(track.getValue(std::numeric_limits<float>::infinity()), 3.0f);
    EXPECT_EQ(track.getValue(-std::numeric_limits<float>::infinity()), 1.0f);

    // Keys at one time: no division by a zero gap in prepare.
    TrackFloatBezier same;
    setKeys(same, {{5, 1, 1, 1}, {5, 2, 0, 0}, {5, 3, 3, 3}});
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isfinite(same.getKeys()[k].inSlope)) << k;
        EXPECT_TRUE(std::isfinite(same.getKeys()[k].outSlope)) << k;
    }
    EXPECT_EQ(same.getValue(5.0f), 1.0f);
    EXPECT_EQ(same.getValue(6.0f), 3.0f);
}
