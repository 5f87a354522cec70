// The tension-continuity-bias tracks: tangents, ease, the Hermite blend, and
// the key forms they accept and refuse.
#include "animation/TrackFloatTCB.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TrackKeyFloatTCB key(float time, float value, float bias = 0, float continuity = 0, float tension = 0,
                     float easeFrom = 0, float easeTo = 0)
{
    TrackKeyFloatTCB k;
    k.time = time;
    k.value = value;
    k.bias = bias;
    k.continuity = continuity;
    k.tension = tension;
    k.easeFrom = easeFrom;
    k.easeTo = easeTo;
    return k;
}

void setKeys(TrackFloatTCB& track, const std::vector<TrackKeyFloatTCB>& keys)
{
    track.createKey(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        track.setKey(static_cast<int>(i), keys[i]);
    track.prepare();
}

struct TimeCase {
    float t;
    float expected;
};

}  // namespace

TEST(TrackTCB, Ease)
{
    struct Case {
        float u, a, b, expected;
    };
    const Case cases[] = {
        // No ease: u itself.
        {0.3f, 0.0f, 0.0f, 0.3f},
        // a = b = 0.5: h = 1 / (2 - 1) = 1; 2u^2 below 0.5, 1 - 2(1 - u)^2 above.
        {0.25f, 0.5f, 0.5f, 0.125f},
        {0.5f, 0.5f, 0.5f, 0.5f},
        {0.75f, 0.5f, 0.5f, 0.875f},
        // A sum above 1 is scaled down to 1: 1 and 1 act as 0.5 and 0.5.
        {0.25f, 1.0f, 1.0f, 0.125f},
        {0.75f, 3.0f, 3.0f, 0.875f},
        // a = 0.5, b = 0: h = 1 / 1.5. u = 0.25: h * 0.0625 / 0.5 = 1/12;
        // u = 0.75: h * (1.5 - 0.5) = 2/3; u = 1 lies in the last piece, whose
        // formula would be 0/0 with b = 0: the curve ends at 1.
        {0.25f, 0.5f, 0.0f, 1.0f / 12.0f},
        {0.75f, 0.5f, 0.0f, 2.0f / 3.0f},
        {1.0f, 0.5f, 0.0f, 1.0f},
        // a = 0, b = 0.5: h = 1 / 1.5; u = 0.25: h * 0.5 = 1/3; u = 1: 1.
        {0.25f, 0.0f, 0.5f, 1.0f / 3.0f},
        {1.0f, 0.0f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TrackSupport::ease(c.u, c.a, c.b), c.expected, 1e-6) << c.u << " " << c.a << " " << c.b;
}

TEST(TrackFloatTCB, TwoKeysGiveTheStraightLine)
{
    TrackFloatTCB track;
    setKeys(track, {key(0, 0), key(10, 10)});
    // Out tangent of key 0 and in tangent of key 1: (1 - 0) * (10 - 0).
    EXPECT_EQ(track.getKeys()[0].tangentOut, 10.0f);
    EXPECT_EQ(track.getKeys()[1].tangentIn, 10.0f);
    EXPECT_EQ(track.getKeys()[0].tangentIn, 0.0f);
    EXPECT_EQ(track.getKeys()[1].tangentOut, 0.0f);
    // Hermite of 0 and 10 with both tangents 10 is 10u.
    for (const TimeCase& c : {TimeCase{2.5f, 2.5f}, {5.0f, 5.0f}, {7.5f, 7.5f}, {-1.0f, 0.0f}, {11.0f, 10.0f}})
        EXPECT_NEAR(track.getValue(c.t), c.expected, 1e-5) << c.t;
}

TEST(TrackFloatTCB, ThreeEvenKeysGiveTheStraightLine)
{
    TrackFloatTCB track;
    setKeys(track, {key(0, 0), key(10, 1), key(20, 2)});
    // Inner key: d- = d+ = 1, equal intervals so aIn = aOut = 1; both
    // tangents 1/2 + 1/2 = 1. End keys: 1.5 * 1 - 2 * 10 / (2 * 20) = 1.
    const TrackKeyFloatTCB* k = track.getKeys();
    EXPECT_FLOAT_EQ(k[0].tangentOut, 1.0f);
    EXPECT_FLOAT_EQ(k[1].tangentIn, 1.0f);
    EXPECT_FLOAT_EQ(k[1].tangentOut, 1.0f);
    EXPECT_FLOAT_EQ(k[2].tangentIn, 1.0f);
    for (const TimeCase& c : {TimeCase{2.5f, 0.25f}, {5.0f, 0.5f}, {10.0f, 1.0f}, {12.5f, 1.25f}, {17.5f, 1.75f}})
        EXPECT_NEAR(track.getValue(c.t), c.expected, 1e-6) << c.t;
}

TEST(TrackFloatTCB, BiasContinuityTensionAndUnevenIntervals)
{
    TrackFloatTCB track;
    setKeys(track, {key(0, 0), key(10, 10, 0.25f, 0.5f, 0.2f), key(30, 0)});
    // Inner key 1: d- = 10, d+ = -10; intervals 10 and 20 give aIn = 20/30,
    // aOut = 40/30, opened by |c| = 0.5: aIn = 2/3 + 0.5 - 1/3 = 5/6,
    // aOut = 4/3 + 0.5 - 2/3 = 7/6.
    // in  = 5/6 * 0.8 * (0.5 * 1.25 / 2 * 10 + 1.5 * 0.75 / 2 * -10) = 2/3 * -2.5 = -5/3
    // out = 7/6 * 0.8 * (1.5 * 1.25 / 2 * 10 + 0.5 * 0.75 / 2 * -10) = 14/15 * 7.5 = 7
    // Ends: out(0) = 1.5 * 10 - (0 - 0) * 10 / 60 = 15; in(2) = 1.5 * -10 - 0 = -15.
    const TrackKeyFloatTCB* k = track.getKeys();
    EXPECT_NEAR(k[0].tangentOut, 15.0f, 1e-5);
    EXPECT_NEAR(k[1].tangentIn, -5.0f / 3.0f, 1e-5);
    EXPECT_NEAR(k[1].tangentOut, 7.0f, 1e-5);
    EXPECT_NEAR(k[2].tangentIn, -15.0f, 1e-5);
    // t = 5, u = 0.5: 0.125 * 15 + 0.5 * 10 - 0.125 * (-5/3) = 7.0833333.
    EXPECT_NEAR(track.getValue(5.0f), 7.0833333f, 1e-5);
    // t = 20, u = 0.5 of the second segment: 0.5 * 10 + 0.125 * 7 - 0.125 * -15 = 7.75.
    EXPECT_NEAR(track.getValue(20.0f), 7.75f, 1e-5);
}

TEST(TrackFloatTCB, FullTensionEasesBetweenValues)
{
    TrackFloatTCB track;
    setKeys(track, {key(0, 0, 0, 0, 1), key(10, 10, 0, 0, 1), key(20, 0, 0, 0, 1)});
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(track.getKeys()[i].tangentIn, 0.0f) << i;
        EXPECT_EQ(track.getKeys()[i].tangentOut, 0.0f) << i;
    }
    // Zero tangents leave (3u^2 - 2u^3): u = 0.25 gives 0.15625 of the step.
    EXPECT_NEAR(track.getValue(2.5f), 1.5625f, 1e-5);
    EXPECT_NEAR(track.getValue(12.5f), 10.0f - 1.5625f, 1e-5);
}

TEST(TrackFloatTCB, EaseShapesTheSegment)
{
    {
        // Ease-from 0.5 on key 0 and ease-to 0.5 on key 1 on the line 10u:
        // s = 2u^2 below u = 0.5 and 1 - 2(1 - u)^2 above.
        TrackFloatTCB track;
        setKeys(track, {key(0, 0, 0, 0, 0, 0.5f, 0), key(10, 10, 0, 0, 0, 0, 0.5f)});
        EXPECT_NEAR(track.getValue(2.5f), 1.25f, 1e-5);
        EXPECT_NEAR(track.getValue(5.0f), 5.0f, 1e-5);
        EXPECT_NEAR(track.getValue(7.5f), 8.75f, 1e-5);
    }
    {
        // Ease-from 0.5 with no ease-to, evaluated at the inner key's time
        // (u = 1 of the first segment): exactly the key's value, not a NaN.
        TrackFloatTCB track;
        setKeys(track, {key(0, 0, 0, 0, 0, 0.5f, 0), key(10, 10), key(20, 20)});
        EXPECT_EQ(track.getValue(10.0f), 10.0f);
        EXPECT_FALSE(std::isnan(track.getValue(9.9999f)));
    }
}

TEST(TrackFloatTCB, KeysAtOneTimeGiveFiniteTangents)
{
    // Three keys at one time would divide by the zero sum of the intervals.
    TrackFloatTCB track;
    setKeys(track, {key(5, 0), key(5, 1), key(5, 2)});
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(track.getKeys()[i].tangentIn)) << i;
        EXPECT_TRUE(std::isfinite(track.getKeys()[i].tangentOut)) << i;
    }
    EXPECT_EQ(track.getValue(5.0f), 0.0f);
    EXPECT_EQ(track.getValue(6.0f), 2.0f);
    EXPECT_EQ(track.getValue(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(TrackFloatTCB, SimpleFormsAreIgnoredAndTheFullFormClearsTangents)
{
    RecordingSink sink;
    TrackFloatTCB track;
    setKeys(track, {key(0, 0), key(10, 10)});
    TrackFloat& asFloat = track;
    asFloat.setKey(0, 3.0f, 4.0f);
    EXPECT_EQ(track.getKeys()[0].time, 0.0f);
    const TrackKeyFloat zero = asFloat.getKey(1);
    EXPECT_EQ(zero.time, 0.0f);
    EXPECT_EQ(zero.value, 0.0f);
    EXPECT_EQ(sink.count(), 0u);

    TrackKeyFloatTCB full = key(1, 2);
    full.tangentOut = 9.0f;
    full.tangentIn = 9.0f;
    track.setKey(0, full);
    EXPECT_EQ(track.getKeys()[0].time, 1.0f);
    EXPECT_EQ(track.getKeys()[0].tangentOut, 0.0f);
    EXPECT_EQ(track.getKeys()[0].tangentIn, 0.0f);

    track.setKey(-1, full);
    track.setKey(2, full);
    const std::vector<std::string> expected = {"setKey: index < 0", "setKey: not so much key"};
    EXPECT_EQ(sink.texts(), expected);
}

TEST(TrackPoint3DTCB, TangentsPerComponentWithTheKeysParameters)
{
    TrackPoint3DTCB track;
    track.createKey(3);
    TrackKeyPoint3DTCB k;
    k.time = 0;
    k.value = Point3D(0, 0, 5);
    track.setKey(0, k);
    k.time = 10;
    k.value = Point3D(10, 1, 5);
    k.bias = 0.25f;
    k.continuity = 0.5f;
    k.tension = 0.2f;
    track.setKey(1, k);
    k.time = 30;
    k.value = Point3D(0, 2, 5);
    k.bias = k.continuity = k.tension = 0;
    track.setKey(2, k);
    track.prepare();
    // x repeats the float case above (0, 10, 0 at 0, 10, 30 with the same
    // parameters). y: d- = d+ = 1: in = 5/6 * 0.8 * (0.3125 + 0.5625) = 7/12,
    // out = 7/6 * 0.8 * (0.9375 + 0.1875) = 1.05; end out = 1.5 - 2 * 10 / 60 = 7/6.
    // z is constant: all tangents 0.
    const TrackKeyPoint3DTCB* keys = track.getKeys();
    EXPECT_NEAR(keys[1].tangentIn.x, -5.0f / 3.0f, 1e-5);
    EXPECT_NEAR(keys[1].tangentOut.x, 7.0f, 1e-5);
    EXPECT_NEAR(keys[1].tangentIn.y, 7.0f / 12.0f, 1e-5);
    EXPECT_NEAR(keys[1].tangentOut.y, 1.05f, 1e-5);
    EXPECT_NEAR(keys[0].tangentOut.y, 7.0f / 6.0f, 1e-5);
    EXPECT_EQ(keys[1].tangentOut.z, 0.0f);

    const Point3D v = track.getValue(5.0f);
    EXPECT_NEAR(v.x, 7.0833333f, 1e-5);
    // y at u = 0.5: 0.125 * 7/6 + 0.5 * 1 - 0.125 * 7/12 = 0.5729167.
    EXPECT_NEAR(v.y, 0.5729167f, 1e-5);
    EXPECT_NEAR(v.z, 5.0f, 1e-6);

    const TrackKeyPoint3D zero = track.getKey(1);
    EXPECT_EQ(zero.time, 0.0f);
    EXPECT_EQ(zero.value.x, 0.0f);
}
