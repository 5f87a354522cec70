// The rotation tracks: absolute keys along the shorter arc, relative keys
// with whole turns and squad tangents.
#include "TrackTestSupport.h"

#include "animation/TrackRotation.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

TrackKeyRotation rotationKey(float time, float angle, float x, float y, float z)
{
    TrackKeyRotation k;
    k.time = time;
    k.axisAngle.x = x;
    k.axisAngle.y = y;
    k.axisAngle.z = z;
    k.axisAngle.angle = angle;
    return k;
}

TrackKeyRotationTCB tcbKey(float time, float angle, float x = 0, float y = 0, float z = 1)
{
    TrackKeyRotationTCB k;
    k.time = time;
    k.axisAngle.x = x;
    k.axisAngle.y = y;
    k.axisAngle.z = z;
    k.axisAngle.angle = angle;
    return k;
}

void setKeys(TrackRotationTCB& track, const std::vector<TrackKeyRotationTCB>& keys)
{
    track.createKey(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        track.setKey(static_cast<int>(i), keys[i]);
    track.prepare();
}

bool isFinite(const Quaternion& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

}  // namespace

TEST(TrackRotationLinear, NegativeAnglesTurnTheAxisAround)
{
    TrackRotationLinear track;
    track.createKey(1);
    track.setKey(0, rotationKey(0, -1.0f, 0, 0, 1));
    track.prepare();
    const TrackKeyRotation k = track.getKey(0);
    EXPECT_EQ(k.axisAngle.angle, 1.0f);
    EXPECT_EQ(k.axisAngle.z, -1.0f);
    // (axis * sin(0.5), cos(0.5)) about -z.
    expectQuaternion(k.quaternion, 0, 0, -0.47942554f, 0.87758256f);
    expectQuaternion(track.getValue(123.0f), 0, 0, -0.47942554f, 0.87758256f);
}

TEST(TrackRotationLinear, InterpolatesAlongTheShorterArc)
{
    RecordingSink sink;
    TrackRotationLinear track;
    track.createKey(3);
    track.setKey(0, rotationKey(0, 0.0f, 0, 0, 1));
    track.setKey(1, rotationKey(10, 1.0f, 0, 0, 1));
    track.setKey(2, rotationKey(20, 4.0f, 0, 0, 1));
    track.prepare();
    // Halfway from the identity to 1 rad about z: 0.5 rad, (0, 0, sin 0.25, cos 0.25).
    expectQuaternion(track.getValue(5.0f), 0, 0, 0.24740396f, 0.96891242f);
    expectQuaternion(track.getValue(10.0f), 0, 0, 0.47942554f, 0.87758256f);
    // From 1 rad to 4 rad about z: the keys' dot product is cos(1.5) > 0, so
    // the straight way: 2.5 rad at the half, (0, 0, sin 1.25, cos 1.25).
    expectQuaternion(track.getValue(15.0f), 0, 0, 0.94898462f, 0.31532236f);
    // NaN and the ends.
    expectQuaternion(track.getValue(std::numeric_limits<float>::quiet_NaN()), 0, 0, 0, 1);
    expectQuaternion(track.getValue(99.0f), 0, 0, 0.90929743f, -0.41614684f);
    EXPECT_EQ(sink.count(), 0u);

    // Identity to 4 rad: dot cos(2) < 0, so the other way round, through
    // 4 - 2pi = -2.2831853; the half is -1.1415927 rad, (0, 0, sin -0.5707963, cos -0.5707963).
    TrackRotationLinear across;
    across.createKey(2);
    across.setKey(0, rotationKey(0, 0.0f, 0, 0, 1));
    across.setKey(1, rotationKey(10, 4.0f, 0, 0, 1));
    across.prepare();
    expectQuaternion(across.getValue(5.0f), 0, 0, -0.54030231f, 0.84147098f);
}

TEST(TrackRotationLinear, KeyChecks)
{
    RecordingSink sink;
    TrackRotationLinear track;
    const TrackKeyRotation none = track.getKey(0);
    EXPECT_EQ(none.quaternion.w, 0.0f);  // a zero key
    track.createKey(1);
    track.setKey(1, rotationKey(0, 1, 0, 0, 1));
    const std::vector<std::string> expected = {"getKey: pKey NULL", "setKey: not so much key"};
    EXPECT_EQ(sink.texts(), expected);
}

TEST(TrackRotationTCB, RelativeKeysAccumulate)
{
    TrackRotationTCB track;
    setKeys(track, {tcbKey(0, 0.5f), tcbKey(10, 0.5f), tcbKey(20, 0.5f)});
    EXPECT_TRUE(track.isSingleTurn());
    // 0.5, 1.0 and 1.5 rad about z at the keys: (0, 0, sin(a/2), cos(a/2)).
    expectQuaternion(track.getValue(0.0f), 0, 0, 0.24740396f, 0.96891242f);
    expectQuaternion(track.getValue(10.0f), 0, 0, 0.47942554f, 0.87758256f);
    expectQuaternion(track.getValue(20.0f), 0, 0, 0.68163876f, 0.73168887f);
    // Every relative rotation is the same 0.5 rad, so every logarithm is
    // (0, 0, 0.25) and La = Lb = (g- - g+) / 4 = 0: the tangents are the keys
    // themselves and the squad is the plain slerp: 0.75 rad at t = 5.
    for (int k = 0; k < 3; ++k) {
        const TrackKeyRotationTCB& key = track.getKeys()[k];
        expectQuaternion(key.tangentA, key.quaternion.x, key.quaternion.y, key.quaternion.z, key.quaternion.w);
        expectQuaternion(key.tangentB, key.quaternion.x, key.quaternion.y, key.quaternion.z, key.quaternion.w);
    }
    expectQuaternion(track.getValue(5.0f), 0, 0, 0.36627253f, 0.93050762f);
    expectQuaternion(track.getValue(std::numeric_limits<float>::quiet_NaN()), 0, 0, 0.24740396f, 0.96891242f);
    // The simple forms do nothing.
    EXPECT_EQ(track.getKey(0).time, 0.0f);
    EXPECT_EQ(track.getKey(0).quaternion.w, 0.0f);
}

TEST(TrackRotationTCB, TangentsFromTheParameters)
{
    // Keys 0, 1.0 and 0.5 rad about z at 0, 10, 30; tension 0.5 on the inner key.
    TrackRotationTCB track;
    TrackKeyRotationTCB inner = tcbKey(10, 1.0f);
    inner.tension = 0.5f;
    setKeys(track, {tcbKey(0, 0.0f), inner, tcbKey(30, 0.5f)});
    // Inner key: g- = (0, 0, 0.5), g+ = (0, 0, 0.25); aIn = 20/30, aOut = 40/30.
    // La = 1/2 * ((4/3 * 0.5 / 2 - 1) * 0.25 + 4/3 * 0.5 / 2 * 0.5) = 1/2 * (-1/6 + 1/6) = 0
    // Lb = 1/2 * (-2/3 * 0.5 / 2 * 0.25 + (1 - 2/3 * 0.5 / 2) * 0.5) = 1/2 * (-1/24 + 5/12) = 3/16
    // q(1) = 1 rad about z, so tangent a = q(1), tangent b = 1 + 2 * 3/16 = 1.375 rad.
    const TrackKeyRotationTCB& k = track.getKeys()[1];
    expectQuaternion(k.tangentA, 0, 0, 0.47942554f, 0.87758256f);
    expectQuaternion(k.tangentB, 0, 0, std::sin(0.6875f), std::cos(0.6875f));
    // First key: no predecessor, g- = g+ = (0, 0, 0.5), aOut = aIn = 1:
    // La = Lb = (g- - g+) / 4 = 0.
    expectQuaternion(track.getKeys()[0].tangentA, 0, 0, 0, 1);
}

TEST(TrackRotationTCB, WholeTurnsAndTheSingleTurnFlag)
{
    struct Case {
        float angle;
        int turns;
        float reduced;
        bool singleTurn;
    };
    const Case cases[] = {
        {15.0f, 2, 2.433629f, false},  // 15 - 2 * 6.2831855
        {6.27f, 0, 6.27f, false},      // above 6.265732
        {6.26f, 0, 6.26f, true},
        {-15.0f, 2, 2.433629f, false},  // the axis turns around first
        {6.2831855f, 1, 0.0f, false},   // exactly one turn
    };
    for (const Case& c : cases) {
        TrackRotationTCB track;
        setKeys(track, {tcbKey(0, 0.2f), tcbKey(10, c.angle)});
        const TrackKeyRotationTCB& k = track.getKeys()[1];
        EXPECT_EQ(k.turns, c.turns) << c.angle;
        EXPECT_NEAR(TrackRotationTCB::reducedAngle(k), c.reduced, 1e-5) << c.angle;
        EXPECT_EQ(track.isSingleTurn(), c.singleTurn) << c.angle;
    }
    // Only keys after the first count.
    TrackRotationTCB firstOnly;
    setKeys(firstOnly, {tcbKey(0, 15.0f), tcbKey(10, 0.2f)});
    EXPECT_TRUE(firstOnly.isSingleTurn());
    // Preparing again keeps the turns: the stored angle is left whole.
    firstOnly.prepare();
    EXPECT_EQ(firstOnly.getKeys()[0].turns, 2);
    EXPECT_EQ(firstOnly.getKeys()[0].axisAngle.angle, 15.0f);
}

TEST(TrackRotationTCB, AKeyOfSeveralTurnsTurnsAllTheWay)
{
    // From the identity, 15 rad about z over 10 time units. Between the
    // blended half turns at either end (c = pi/15 = 0.2094) the angle is
    // pi + (u - c)/(1 - 2c) * (15 - 2pi) = 15u (mod 2pi):
    // u = 0.25: 3.75 rad; u = 0.5: 7.5 - 2pi = 1.2168147; u = 0.75: 11.25 - 2pi = 4.9668147.
    TrackRotationTCB track;
    setKeys(track, {tcbKey(0, 0.0f), tcbKey(10, 15.0f)});
    EXPECT_FALSE(track.isSingleTurn());
    expectQuaternion(track.getValue(2.5f), 0, 0, 0.95408578f, -0.29953351f);
    expectQuaternion(track.getValue(5.0f), 0, 0, 0.57156132f, 0.82055936f);
    expectQuaternion(track.getValue(7.5f), 0, 0, 0.61168225f, -0.79110355f);
    // The end: 15 rad = 2 turns + 2.433629 rad, (0, 0, sin 1.2168145, cos 1.2168145).
    expectQuaternion(track.getValue(10.0f), 0, 0, 0.93799991f, 0.34663550f);
    for (float t = 0.0f; t <= 10.0f; t += 0.25f)
        EXPECT_TRUE(isFinite(track.getValue(t))) << t;
}

TEST(TrackRotationTCB, ExactlyOneTurnStaysFinite)
{
    // 2pi about z: one turn, reduced angle 0, c = e = 1/2, so the steady
    // part has no length. Both tangents are the keys (logarithms equal on
    // both sides). u = 0.25: halfway to the half turn, pi/2; u = 0.5: the
    // half turn; u = 0.75: halfway from the negated half turn to the
    // identity, 3pi/2 read as -pi/2.
    TrackRotationTCB track;
    setKeys(track, {tcbKey(0, 0.0f), tcbKey(10, 6.2831855f)});
    expectQuaternion(track.getValue(2.5f), 0, 0, 0.70710678f, 0.70710678f);
    expectQuaternion(track.getValue(5.0f), 0, 0, 1, 0);
    expectQuaternion(track.getValue(7.5f), 0, 0, -0.70710678f, 0.70710678f);
    for (float t = 0.0f; t <= 10.0f; t += 0.125f)
        EXPECT_TRUE(isFinite(track.getValue(t))) << t;
}
